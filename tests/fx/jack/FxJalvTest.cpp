// jalv, a host outside JUCE, runs the built LV2 bundle on the JACK dummy server: a sine from the
// test's client goes through Tonvik FX and comes back.
#include "engine/JackTestClient.h"
#include "support/TestSupport.h"

#include <csignal>

namespace
{
class FxJalvTest : public TempHomeTest
{
};

juce::StringArray portsOf (jack_client_t* client, const juce::String& owner, unsigned long flags)
{
    juce::StringArray names;
    if (auto** ports =
            jack_get_ports (client, ("^" + owner + ":").toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, flags))
    {
        for (int i = 0; ports[i] != nullptr; ++i)
            names.add (ports[i]);
        jack_free (ports);
    }
    return names;
}
} // namespace

TEST_F (FxJalvTest, JalvPlaysAudioThroughTheLv2Bundle)
{
    TONVIK_REQUIRE_JACK();
    tonvik::test::JackTestClient tester (440.0f, 0.25f, 2);
    ASSERT_TRUE (tester.isOpen());

    const auto jalvName = tester.getName() + "fx";
    juce::String environment = "LV2_PATH=" + juce::String (TONVIK_FX_PLUGIN_DIR) + "/LV2";
    tonvik::test::Process jalv;
    // jalv reads commands from its standard input; "sleep" keeps it open for the test's length.
    ASSERT_TRUE (jalv.start (
        {"/bin/sh", "-c",
         "sleep 60 | env " + environment + " jalv -x -n " + jalvName + " https://tonvik.invalid/fx"},
        home().getChildFile ("jalv.log")));

    jack_status_t status;
    auto* client = jack_client_open ((tester.getName() + "c").toRawUTF8(), JackNoStartServer, &status);
    ASSERT_NE (client, nullptr);
    const std::unique_ptr<jack_client_t, int (*) (jack_client_t*)> closer (client, jack_client_close);
    ASSERT_TRUE (tonvik::test::pumpUntil (
        [&] { return portsOf (client, jalvName, JackPortIsOutput).size() >= 2; }, 20000))
        << home().getChildFile ("jalv.log").loadFileAsString();

    const auto inputs = portsOf (client, jalvName, JackPortIsInput);
    const auto outputs = portsOf (client, jalvName, JackPortIsOutput);
    ASSERT_GE (inputs.size(), 1);
    const auto sine = tester.getName() + ":sine";
    for (const auto& input : inputs)
        ASSERT_EQ (jack_connect (client, sine.toRawUTF8(), input.toRawUTF8()), 0) << input;
    ASSERT_EQ (jack_connect (client, outputs[0].toRawUTF8(), (tester.getName() + ":rec_1").toRawUTF8()), 0);
    ASSERT_EQ (jack_connect (client, outputs[1].toRawUTF8(), (tester.getName() + ":rec_2").toRawUTF8()), 0);

    // An empty rig passes the input at unity gain once it has faded in.
    ASSERT_TRUE (tester.record (1000));
    EXPECT_NEAR (tester.medianBlockPeak (0, 24000), 0.25f, 0.02f);
    EXPECT_NEAR (tester.medianBlockPeak (1, 24000), 0.25f, 0.02f);
    jalv.signal (SIGTERM);
    jalv.waitForExit (5000);
}

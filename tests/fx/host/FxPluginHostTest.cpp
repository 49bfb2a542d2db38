// The built Tonvik FX bundles, loaded the way a DAW loads them: through JUCE's VST3 and LV2 hosts
// in this process, with the message loop running while the plug-in works.
#include "engine/RigFixturePlugins.h"
#include "engine/rig/RigPreset.h"
#include "fx/FxTestRig.h"
#include "support/TestSupport.h"

#include <cstring>

namespace
{
using Set = juce::AudioChannelSet;

juce::File pluginFolder()
{
    return juce::File (TONVIK_FX_PLUGIN_DIR);
}

// The fixtures' formats, with the built FX's LV2 bundle made known to the LV2 world too.
juce::AudioPluginFormatManager& hostFormats()
{
    static const bool fxBundleKnown = []
    {
        for (auto* format : rigtest::formats().getFormats())
            if (format->getName() == "LV2")
                format->searchPathsForPlugins (
                    juce::FileSearchPath (pluginFolder().getChildFile ("LV2").getFullPathName()), true,
                    false);
        return true;
    }();
    juce::ignoreUnused (fxBundleKnown);
    return rigtest::formats();
}

std::unique_ptr<juce::AudioPluginInstance> loadFx (const juce::String& format, double rate = 48000.0,
                                                   int block = 256)
{
    const auto identifier = format == "LV2"
                                ? juce::String ("https://tonvik.invalid/fx")
                                : pluginFolder().getChildFile ("VST3/Tonvik FX.vst3").getFullPathName();
    auto& formats = hostFormats();
    const auto description = rigtest::find (format, identifier);
    if (description.name.isEmpty())
        return {};
    juce::String error;
    auto instance = formats.createPluginInstance (description, rate, block, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

// The FX's project state for a rig, as the FX writes it.
juce::MemoryBlock projectFor (const RigPreset& rig)
{
    juce::XmlElement root ("TONVIK_FX");
    root.setAttribute ("stateVersion", 1);
    root.setAttribute ("minReaderVersion", 1);
    root.setAttribute ("version", "1.1.2");
    root.createNewChildElement ("SOURCE")->setAttribute ("preset", rig.name);
    RigPreset::writeXml (root, rig);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (root, block);
    return block;
}

RigPreset latencyRig (int slots)
{
    RigPreset rig;
    rig.name = "Latency";
    for (int i = 0; i < slots; ++i)
        rig.slots.add (fxtest::slotOf (rigtest::testFx(), rigtest::fxState (1.0f, rigtest::reportsLatency)));
    return rig;
}

bool isLv2 (juce::AudioPluginInstance& fx)
{
    return fx.getPluginDescription().pluginFormatName == "LV2";
}

// Where the plug-in's own bytes sit in a host's state: base 64 in the VST3 host's IComponent
// element, or in the LV2 state's StateString property.
juce::Range<int> lv2StateText (const juce::String& turtle)
{
    const auto property = turtle.indexOf ("StateString>");
    const auto open = turtle.indexOfChar (property, '"');
    const auto close = turtle.indexOfChar (open + 1, '"');
    return property < 0 || open < 0 || close < 0 ? juce::Range<int>() : juce::Range<int> (open + 1, close);
}

juce::MemoryBlock ownBytes (juce::AudioPluginInstance& fx)
{
    juce::MemoryBlock hostState, own;
    fx.getStateInformation (hostState);
    if (isLv2 (fx))
    {
        const auto turtle = hostState.toString();
        const auto range = lv2StateText (turtle);
        own.fromBase64Encoding (turtle.substring (range.getStart(), range.getEnd()));
        return own;
    }
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int)hostState.getSize());
    if (xml != nullptr && xml->getChildByName ("IComponent") != nullptr)
        own.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText());
    return own;
}

void setOwnBytes (juce::AudioPluginInstance& fx, const juce::MemoryBlock& own)
{
    juce::MemoryBlock hostState;
    if (isLv2 (fx))
    {
        fx.getStateInformation (hostState);
        const auto turtle = hostState.toString();
        const auto range = lv2StateText (turtle);
        ASSERT_FALSE (range.isEmpty()) << turtle;
        const auto replaced =
            turtle.replaceSection (range.getStart(), range.getLength(), own.toBase64Encoding());
        hostState.reset();
        hostState.append (replaced.toRawUTF8(), replaced.getNumBytesAsUTF8() + 1);
    }
    else
    {
        juce::XmlElement wrapper ("VST3PluginState");
        wrapper.createNewChildElement ("IComponent")->addTextElement (own.toBase64Encoding());
        juce::AudioProcessor::copyXmlToBinary (wrapper, hostState);
    }
    fx.setStateInformation (hostState.getData(), (int)hostState.getSize());
}

std::unique_ptr<juce::XmlElement> decode (juce::AudioPluginInstance& fx)
{
    const auto state = ownBytes (fx);
    return juce::AudioProcessor::getXmlFromBinary (state.getData(), (int)state.getSize());
}

// Hosts may hand a state over on any thread; the plug-in applies it on its message thread.
bool restore (juce::AudioPluginInstance& fx, const juce::MemoryBlock& project, int expectedSlots)
{
    setOwnBytes (fx, project);
    return tonvik::test::pumpUntil (
        [&]
        {
            const auto xml = decode (fx);
            auto* preset = xml != nullptr ? xml->getChildByName ("PRESET") : nullptr;
            int slots = 0;
            if (preset != nullptr)
                for ([[maybe_unused]] auto* slot : preset->getChildWithTagNameIterator ("SLOT"))
                    ++slots;
            return preset != nullptr && slots == expectedSlots;
        },
        10000);
}

juce::AudioBuffer<float> sine (int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    rigtest::fillSine (buffer, 220.0, 0.3f, 0);
    return buffer;
}

class FxPluginHostTest : public TempHomeTest
{
};
} // namespace

TEST_F (FxPluginHostTest, Vst3PlaysARigOfRealLv2PluginsAndKeepsItInTheProject)
{
    RigPreset rig;
    rig.name = "Amp and delay";
    rig.slots.add (fxtest::slotOf (rigtest::systemLv2 (rigtest::guitarixAmp)));
    rig.slots.add (fxtest::slotOf (rigtest::systemLv2 (rigtest::mdaDelay)));
    const auto project = projectFor (rig);

    for (const auto format : {"VST3"})
    {
        SCOPED_TRACE (format);
        auto fx = loadFx (format);
        ASSERT_NE (fx, nullptr);
        EXPECT_EQ (fx->getName(), "Tonvik FX");
        fx->prepareToPlay (48000.0, 256);
        ASSERT_TRUE (restore (*fx, project, 2));

        const auto input = sine (2, 48000 / 2);
        const auto output = fxtest::runBlocks (*fx, input, 256);
        EXPECT_GT (output.getMagnitude (0, 12000, 12000), 0.01f);
        float difference = 0.0f;
        for (int i = 12000; i < 24000; ++i)
            difference = juce::jmax (difference, std::abs (output.getSample (0, i) - input.getSample (0, i)));
        EXPECT_GT (difference, 0.01f) << "the rig changed nothing";

        const auto xml = decode (*fx);
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->hasTagName ("TONVIK_FX"));
        EXPECT_EQ (xml->getChildByName ("SOURCE")->getStringAttribute ("preset"), "Amp and delay");
        fx->releaseResources();
    }
}

TEST_F (FxPluginHostTest, Vst3OffersEveryBusLayoutWithNoMoreInputsThanOutputs)
{
    auto fx = loadFx ("VST3");
    ASSERT_NE (fx, nullptr);
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    const Case cases[] = {
        {Set::mono(), Set::mono(), true},
        {Set::mono(), Set::stereo(), true},
        {Set::stereo(), Set::stereo(), true},
        {Set::stereo(), Set::mono(), false},
    };
    ASSERT_TRUE (restore (*fx, projectFor (latencyRig (1)), 1));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.in.getDescription() + " -> " + c.out.getDescription());
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (fx->setBusesLayout (layout), c.accepted);
        if (!c.accepted)
            continue;
        fx->prepareToPlay (48000.0, 128);
        // A preparation the host makes off the plug-in's message thread completes there.
        ASSERT_TRUE (tonvik::test::pumpUntil (
            [&]
            {
                auto probe = sine (juce::jmax (c.in.size(), c.out.size()), 128);
                juce::MidiBuffer none;
                fx->processBlock (probe, none);
                return probe.getMagnitude (0, 0, 128) > 0.0f;
            },
            5000));
        const auto channels = juce::jmax (c.in.size(), c.out.size());
        auto input = sine (channels, 4096);
        const auto output = fxtest::runBlocks (*fx, input, 128);
        // The rig's effect reports latency but plays at unity: every output carries the first input.
        for (int channel = 0; channel < c.out.size(); ++channel)
            for (const auto i : {1000, 2345, 4000})
                EXPECT_NEAR (output.getSample (channel, i), input.getSample (0, i), 1.0e-4f)
                    << channel << " " << i;
        fx->releaseResources();
    }
}

TEST_F (FxPluginHostTest, LatencyIsTheRigsSumAndTheHostBypassDelaysTheDryInputByIt)
{
    auto fx = loadFx ("VST3");
    ASSERT_NE (fx, nullptr);
    fx->prepareToPlay (48000.0, 128);
    ASSERT_TRUE (restore (*fx, projectFor (latencyRig (2)), 2));
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return fx->getLatencySamples() == 1024; }, 5000))
        << fx->getLatencySamples();
    EXPECT_EQ (fx->getTailLengthSeconds(), 0.0);

    const auto input = sine (2, 4096);
    const auto output = fxtest::runBlocks (*fx, input, 128, true);
    float worst = 0.0f;
    for (int i = 1024; i < 4096; ++i)
        worst = juce::jmax (worst, std::abs (output.getSample (0, i) - input.getSample (0, i - 1024)));
    EXPECT_EQ (worst, 0.0f);
    EXPECT_EQ (output.getMagnitude (0, 0, 1024), 0.0f);
}

TEST_F (FxPluginHostTest, ARefusedStateIsReturnedByteForByte)
{
    juce::MemoryBlock newer;
    {
        juce::XmlElement root ("TONVIK_FX");
        root.setAttribute ("minReaderVersion", 2);
        root.setAttribute ("version", "9.0");
        root.createNewChildElement ("FUTURE")->setAttribute ("x", juce::String::repeatedString ("z", 5000));
        juce::AudioProcessor::copyXmlToBinary (root, newer);
    }
    for (const auto format : {"VST3", "LV2"})
    {
        SCOPED_TRACE (format);
        auto fx = loadFx (format);
        ASSERT_NE (fx, nullptr);
        fx->prepareToPlay (48000.0, 128);
        setOwnBytes (*fx, newer);
        // The VST3 wrapper appends its own data after the plug-in's bytes.
        EXPECT_TRUE (tonvik::test::pumpUntil (
            [&]
            {
                const auto state = ownBytes (*fx);
                return state.getSize() >= newer.getSize() &&
                       std::memcmp (state.getData(), newer.getData(), newer.getSize()) == 0;
            },
            5000));
        fx->releaseResources();
    }
}

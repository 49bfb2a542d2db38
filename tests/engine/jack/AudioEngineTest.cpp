#include "engine/AudioEngine.h"
#include "controls/MidiManager.h"
#include "engine/JackTestClient.h"
#include "engine/RigFixturePlugins.h"
#include "storage/UserProfileManager.h"
#include "support/TestSupport.h"
#include "support/Waits.h"
#include "tools/Tuner.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>

namespace
{
using tonvik::test::JackTestClient;

juce::PluginDescription lv2Plugin (const juce::String& uri)
{
    juce::LV2PluginFormat lv2;
    juce::OwnedArray<juce::PluginDescription> found;
    lv2.findAllTypesForFile (found, uri);
    return found.isEmpty() ? juce::PluginDescription() : *found[0];
}

const juce::String guitarixAmp = "http://guitarix.sourceforge.net/plugins/gx_amp#GUITARIX";
const juce::String mdaPiano = "http://drobilla.net/plugins/mda/Piano";

class AudioEngineTest : public TempHomeTest
{
protected:
    void writeSettings (const juce::String& xml)
    {
        const auto file = AudioEngine::getAudioSettingsFile();
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText (xml));
    }

    static bool waitForDevice (AudioEngine& engine)
    {
        return tonvik::test::pumpUntil ([&] { return engine.isDeviceRunning(); },
                                        tonvik::test::deviceStartWaitMs);
    }

    juce::AudioPluginFormatManager formats;

    void SetUp() override
    {
        TempHomeTest::SetUp();
        formats.addDefaultFormats();
    }
};
} // namespace

TEST (AudioEngineGains, DecibelsBecomeLinearFactors)
{
    EXPECT_EQ (AudioEngine::gainFactor (-100.0f), 0.0f);
    EXPECT_EQ (AudioEngine::gainFactor (-140.0f), 0.0f);
    EXPECT_NEAR (AudioEngine::gainFactor (-99.9f), 1.0e-5f, 2.0e-7f);
    EXPECT_FLOAT_EQ (AudioEngine::gainFactor (0.0f), 1.0f);
    EXPECT_NEAR (AudioEngine::gainFactor (6.0f), 1.995f, 0.001f);
}

TEST_F (AudioEngineTest, FreshEngineIsMutedSilentAndHasNoDevice)
{
    AudioEngine engine;
    EXPECT_TRUE (engine.isOutputMuted());
    for (int channel : {-1, 0, 1, 2})
    {
        EXPECT_EQ (engine.getInputLevel (channel), 0.0f);
        EXPECT_EQ (engine.getOutputLevel (channel), 0.0f);
    }
    EXPECT_EQ (engine.getDeviceManager().getCurrentAudioDevice(), nullptr);
    EXPECT_FALSE (engine.hasChosenAudioDevice());
}

TEST_F (AudioEngineTest, WithoutAServerTheEngineReportsNoDeviceAndKeepsRunning)
{
    // A JACK server name nobody serves; this machine has no sound card either.
    const juce::String previous = std::getenv ("JACK_DEFAULT_SERVER");
    ::setenv ("JACK_DEFAULT_SERVER",
              ("tonvik-absent-" + juce::String (juce::Random().nextInt64())).toRawUTF8(), 1);

    {
        AudioEngine engine;
        engine.initialise();
        tonvik::test::pumpMessages (200);
        EXPECT_EQ (engine.getDeviceManager().getCurrentAudioDevice(), nullptr);
        EXPECT_FALSE (engine.isDeviceRunning());
        EXPECT_FALSE (engine.hasChosenAudioDevice());
        engine.shutdown();
    }
    EXPECT_FALSE (AudioEngine::getAudioSettingsFile().exists());
    ::setenv ("JACK_DEFAULT_SERVER", previous.toRawUTF8(), 1);
}

TEST_F (AudioEngineTest, FirstStartOpensTheDefaultJackDeviceAndRemembersIt)
{
    TONVIK_REQUIRE_JACK();
    AudioEngine engine;
    engine.initialise();
    engine.initialise(); // opens once
    ASSERT_TRUE (waitForDevice (engine));

    auto* device = engine.getDeviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getTypeName(), "JACK");
    EXPECT_EQ (device->getCurrentSampleRate(), 48000.0);
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 128);
    EXPECT_TRUE (engine.getAudioDeviceError().isEmpty());
    EXPECT_TRUE (engine.hasChosenAudioDevice());
    EXPECT_FALSE (engine.isUsingFallbackDevice());

    engine.shutdown();
    const auto saved = juce::parseXML (AudioEngine::getAudioSettingsFile());
    ASSERT_NE (saved, nullptr);
    EXPECT_TRUE (saved->hasTagName ("DEVICESETUP"));
    EXPECT_EQ (saved->getStringAttribute ("deviceType"), "JACK");
    EXPECT_EQ (saved->getStringAttribute ("audioOutputDeviceName"), device == nullptr ? "" : "system");
}

TEST_F (AudioEngineTest, SettingsFileThatIsNoDeviceStateOpensTheDefaults)
{
    TONVIK_REQUIRE_JACK();
    const juce::String refused[] = {
        "<DEVICESETUP",
        "",
        "<!DOCTYPE x [<!ENTITY e \"JACK\">]><DEVICESETUP deviceType=\"&e;\"/>",
        // The framework's parser loops for ever on the first and overflows the stack on the second.
        "<DEVICESETUP deviceType=\"JACK\"><?x?>n</DEVICESETUP>",
        "<DEVICESETUP deviceType=\"JACK\">" + juce::String::repeatedString ("<a>", 30000) +
            juce::String::repeatedString ("</a>", 30000) + "</DEVICESETUP>",
    };
    for (auto& text : refused)
    {
        writeSettings (text);
        AudioEngine engine;
        engine.initialise();
        ASSERT_TRUE (waitForDevice (engine)) << text << engine.getAudioDeviceError();
        EXPECT_EQ (engine.getDeviceManager().getCurrentAudioDevice()->getCurrentSampleRate(), 48000.0);
    }
}

TEST_F (AudioEngineTest, SineThroughARealGuitarixAmpWithGainsMutesAndMeters)
{
    TONVIK_REQUIRE_JACK();
    JackTestClient interface (440.0f, 0.25f);
    ASSERT_TRUE (interface.isOpen());
    writeSettings (interface.settingsXml());

    AudioEngine engine;
    engine.initialise();
    ASSERT_TRUE (waitForDevice (engine));
    auto* device = engine.getDeviceManager().getCurrentAudioDevice();
    ASSERT_EQ (device->getName(), interface.getName());
    // JACK reports the ports' connections a moment after the start.
    EXPECT_TRUE (tonvik::test::pumpUntil ([&] { return engine.getActiveOutputChannelCount() == 2; }, 3000));
    EXPECT_EQ (engine.getActiveInputChannelCount(), 1);
    EXPECT_EQ (engine.getChosenDeviceName(), interface.getName());

    const auto amp = lv2Plugin (guitarixAmp);
    ASSERT_TRUE (amp.name.isNotEmpty());
    ASSERT_EQ (engine.getPluginChain().addPlugin (amp, formats, {}, false, -1), "");

    // Muted at start: silence, output meters at 0, input metered all the same.
    ASSERT_TRUE (interface.record (300));
    EXPECT_EQ (interface.peak (0), 0.0f);
    EXPECT_EQ (engine.getOutputLevel (0), 0.0f);
    EXPECT_NEAR (engine.getInputLevel (0), 0.25f, 0.01f);
    EXPECT_EQ (engine.getInputLevel (1), 0.0f); // a mono device

    engine.setOutputMuted (false);
    ASSERT_TRUE (interface.record (300)); // the amp settles
    ASSERT_TRUE (interface.record (500));
    const auto ampRms = interface.rms (0, 2400);
    const auto ampCrest = interface.medianBlockPeak (0, 2400) / ampRms;
    EXPECT_GT (ampRms, 0.001f);
    float sidesApart = 0.0f; // the mono input feeds both sides
    for (int i = 2400; i < interface.getNumRecorded(); ++i)
        sidesApart = juce::jmax (
            sidesApart, std::abs (interface.channel (0)[(size_t)i] - interface.channel (1)[(size_t)i]));
    EXPECT_EQ (sidesApart, 0.0f);
    // The meter holds one block's peak: its median over many blocks is the recording's.
    std::vector<float> meterReads;
    for (int i = 0; i < 21 && interface.waitForAudio (3); ++i)
        meterReads.push_back (engine.getOutputLevel (0));
    ASSERT_EQ (meterReads.size(), 21u);
    std::nth_element (meterReads.begin(), meterReads.begin() + 10, meterReads.end());
    EXPECT_NEAR (meterReads[10], interface.medianBlockPeak (0, 2400), 0.05f * ampRms);

    // The amp changes the sound (its harmonics change the crest factor): bypassed, the dry sine
    // comes back.
    engine.setGuitarBypassed (true);
    ASSERT_TRUE (interface.waitForAudio (100)); // the change reaches the audio thread and settles
    ASSERT_TRUE (interface.record (300));
    EXPECT_NEAR (interface.peak (0, 2400), 0.25f, 0.01f);
    EXPECT_NEAR (interface.medianBlockPeak (0, 2400) / interface.rms (0, 2400), std::sqrt (2.0f), 0.01f);
    EXPECT_GT (std::abs (ampCrest - std::sqrt (2.0f)), 0.05f);
    engine.setGuitarBypassed (false);

    // The guitar gain scales the amp's output, after it.
    engine.setGuitarGain (6.0f);
    ASSERT_TRUE (interface.waitForAudio (100));
    ASSERT_TRUE (interface.record (300));
    EXPECT_NEAR (interface.rms (0, 2400) / ampRms, 1.995f, 0.06f);
    engine.setGuitarGain (0.0f);

    // Silence from each gain at -100 dB, and from the tuner mute (no tone on).
    const std::function<void (float)> silencers[] = {
        [&] (float db) { engine.setInputGain (db); },
        [&] (float db) { engine.setGuitarGain (db); },
        [&] (float db) { engine.setOutputGain (db); },
        [&] (float db) { engine.setTunerMuteActive (db < 0.0f); },
    };
    for (auto& silence : silencers)
    {
        silence (-100.0f);
        ASSERT_TRUE (interface.waitForAudio (100));
        ASSERT_TRUE (interface.record (200));
        EXPECT_LT (interface.peak (0, 2400), 1.0e-4f); // the amp's own residue may remain
        EXPECT_LT (engine.getOutputLevel (0), 1.0e-4f);
        silence (0.0f);
    }

    // The reference tone alone while the tuner mutes the rig.
    engine.setTunerMuteActive (true);
    engine.getTuner().setToneEnabled (true);
    ASSERT_TRUE (interface.waitForAudio (100));
    ASSERT_TRUE (interface.record (300));
    EXPECT_NEAR (interface.peak (0, 2400), 0.122f, 0.01f); // the drone of A4 at full level
    EXPECT_GT (engine.getOutputLevel (0), 0.1f);
}

TEST_F (AudioEngineTest, KeysRigLinesUpWithASlowerGuitarRig)
{
    TONVIK_REQUIRE_JACK();
    JackTestClient interface (440.0f, 0.0f, 2);
    ASSERT_TRUE (interface.isOpen());
    writeSettings (interface.settingsXml());

    AudioEngine engine;
    engine.initialise();
    ASSERT_TRUE (waitForDevice (engine));
    engine.setOutputMuted (false);

    // The guitar rig reports 512 samples of latency (without delaying); the keys rig has none.
    ASSERT_EQ (engine.getPluginChain().addPlugin (
                   rigtest::testFx(), formats, rigtest::fxState (1.0f, rigtest::reportsLatency), false, -1),
               "");
    const auto piano = lv2Plugin (mdaPiano);
    ASSERT_TRUE (piano.isInstrument);
    ASSERT_EQ (engine.keysChain.addPlugin (piano, formats, {}, false, 0), "");
    engine.keysChain.setMidiRouted (0, true);
    engine.setInstrumentEnabled (true);
    // The plug-in tells the host its new latency through the message thread.
    ASSERT_TRUE (tonvik::test::pumpUntil (
        [&] { return engine.getPluginChain().getTotalLatencySamples() == 512; }, 3000));

    // Each onset is measured from the interface's cycle that started it.
    auto onsetAfterTrigger = [&] (bool sine, bool note)
    {
        interface.setAmplitude (0.0f);
        engine.midiManager.queueForInstrument (juce::MidiMessage::allNotesOff (1));
        // The last onset's sound (a piano note's tail, the latency of the rig) has died away.
        EXPECT_TRUE (interface.waitForSilence (200));
        const auto result = interface.measureOnset (
            [&]
            {
                if (sine)
                    interface.setAmplitude (0.25f);
                if (note)
                    engine.midiManager.queueForInstrument (
                        juce::MidiMessage::noteOn (1, 60, (juce::uint8)127));
            });
        return result;
    };

    // A trigger can miss its cycle on a loaded machine and land one block late, never early:
    // the earliest of a few onsets is the one the engine's alignment decides.
    auto earliestOnset = [&] (bool sine, bool note)
    {
        int earliest = -1;
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            const auto onset = onsetAfterTrigger (sine, note);
            if (onset >= 0 && (earliest < 0 || onset < earliest))
                earliest = onset;
        }
        return earliest;
    };

    const auto guitarOnset = earliestOnset (true, false);
    const auto keysOnset = earliestOnset (false, true);
    ASSERT_GE (guitarOnset, 0);
    ASSERT_GE (keysOnset, 0);
    EXPECT_NEAR (keysOnset - guitarOnset, 512, 24);

    // A bypassed guitar rig counts as no latency: the keys come straight through.
    engine.setGuitarBypassed (true);
    const auto bypassedKeysOnset = earliestOnset (false, true);
    EXPECT_NEAR (bypassedKeysOnset - guitarOnset, 0, 24);
}

TEST_F (AudioEngineTest, ChosenInterfaceIsKeptWhileTheDeviceLayerFallsBack)
{
    TONVIK_REQUIRE_JACK();
    juce::String interfaceName;
    {
        JackTestClient interface;
        ASSERT_TRUE (interface.isOpen());
        interfaceName = interface.getName();
        writeSettings (interface.settingsXml());
        AudioEngine engine;
        engine.initialise();
        ASSERT_TRUE (waitForDevice (engine));
        EXPECT_TRUE (engine.isChosenDeviceAvailable());
        EXPECT_FALSE (engine.isUsingFallbackDevice());
    }

    // The interface is gone ("unplugged"): the device manager opens the defaults instead.
    AudioEngine engine;
    engine.initialise();
    ASSERT_TRUE (waitForDevice (engine));
    auto& devices = engine.getDeviceManager();
    EXPECT_NE (devices.getCurrentAudioDevice()->getName(), interfaceName);
    EXPECT_TRUE (engine.hasChosenAudioDevice());
    EXPECT_TRUE (engine.isUsingFallbackDevice());
    EXPECT_FALSE (engine.isChosenDeviceAvailable());
    EXPECT_EQ (engine.getChosenDeviceName(), interfaceName);

    // Choosing exactly the default devices meanwhile is the fallback again, not a new choice.
    auto setup = devices.getAudioDeviceSetup();
    auto* type = devices.getCurrentDeviceTypeObject();
    setup.inputDeviceName = type->getDeviceNames (true)[type->getDefaultDeviceIndex (true)];
    setup.outputDeviceName = type->getDeviceNames (false)[type->getDefaultDeviceIndex (false)];
    ASSERT_EQ (devices.setAudioDeviceSetup (setup, true), "");
    EXPECT_EQ (engine.getChosenDeviceName(), interfaceName);

    // Another interface is a choice: it is adopted and written.
    JackTestClient other;
    ASSERT_TRUE (other.isOpen());
    type->scanForDevices();
    setup.inputDeviceName = setup.outputDeviceName = other.getName();
    ASSERT_EQ (devices.setAudioDeviceSetup (setup, true), "");
    EXPECT_EQ (engine.getChosenDeviceName(), other.getName());
    EXPECT_FALSE (engine.isUsingFallbackDevice());
    engine.persistAudioSettings();
    const auto saved = juce::parseXML (AudioEngine::getAudioSettingsFile());
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getStringAttribute ("audioOutputDeviceName"), other.getName());
    engine.shutdown();
}

TEST_F (AudioEngineTest, ChosenInputNamedMicrophoneIsNoInstrumentInput)
{
    TONVIK_REQUIRE_JACK();
    struct Case
    {
        const char* document;
        bool instrumentInput;
    };
    // A single audioDeviceName stands for input and output; the other names are then unused.
    const Case cases[] = {
        {"<DEVICESETUP deviceType=\"JACK\" audioDeviceName=\"Built-in MICROPHONE\" "
         "audioInputDeviceName=\"Guitar\"/>",
         false},
        {"<DEVICESETUP deviceType=\"JACK\" audioInputDeviceName=\"USB Microphone\" "
         "audioOutputDeviceName=\"system\"/>",
         false},
        {"<DEVICESETUP deviceType=\"JACK\" audioInputDeviceName=\"system\" "
         "audioOutputDeviceName=\"Microphone\"/>",
         true},
    };
    for (auto& c : cases)
    {
        writeSettings (c.document);
        AudioEngine engine;
        engine.initialise();
        ASSERT_TRUE (waitForDevice (engine));
        EXPECT_EQ (engine.hasChosenInstrumentInput(), c.instrumentInput) << c.document;
    }
}

namespace
{
// A JACK dummy server of this test alone, which it can stop and start again; the engine finds it
// through JACK_DEFAULT_SERVER for as long as the object lives.
juce::String onPath (const juce::String& program)
{
    for (const auto& folder : juce::StringArray::fromTokens (std::getenv ("PATH"), ":", {}))
        if (const auto file = juce::File (folder).getChildFile (program); file.existsAsFile())
            return file.getFullPathName();
    return program;
}

class OwnJackServer
{
public:
    OwnJackServer() : name ("tonvik-restart-" + juce::String (juce::Random().nextInt64() & 0xffffff))
    {
        previous = std::getenv ("JACK_DEFAULT_SERVER");
        ::setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
        ::setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
    }

    ~OwnJackServer()
    {
        stop();
        ::setenv ("JACK_DEFAULT_SERVER", previous.toRawUTF8(), 1);
    }

    bool start()
    {
        server = std::make_unique<tonvik::test::Process>();
        if (!server->start (
                {onPath ("jackd"), "--no-realtime", "-n", name, "-d", "dummy", "-r", "48000", "-p", "128"}))
            return false;
        return tonvik::test::pumpUntil ([this] { return lsp().contains ("system:playback_1"); }, 10000);
    }

    bool stop()
    {
        if (server == nullptr)
            return true;
        server->signal (SIGTERM);
        const auto stopped = server->waitForExit (10000);
        server.reset();
        return stopped;
    }

    // The ports with their connections, as jack_lsp lists them.
    juce::String lsp() const
    {
        juce::ChildProcess tool;
        if (!tool.start (juce::StringArray{"jack_lsp", "-s", name, "-c"}))
            return {};
        return tool.readAllProcessOutput();
    }

private:
    juce::String name, previous;
    std::unique_ptr<tonvik::test::Process> server;
};
} // namespace

TEST_F (AudioEngineTest, ReopensTheJackDeviceAfterTheServerRestartsAsTonvikWithItsConnections)
{
    OwnJackServer server;
    ASSERT_TRUE (server.start());
    writeSettings (
        R"(<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                       audioDeviceRate="48000" audioDeviceBufferSize="128" audioDeviceInChans="11"
                       audioDeviceOutChans="11"/>)");

    AudioEngine engine;
    engine.initialise();
    ASSERT_TRUE (waitForDevice (engine));

    // What the main window does every status tick: reopen once the chosen device is back.
    const auto tick = [&]
    {
        if (engine.isChosenDeviceDown() && engine.isChosenDeviceAvailable())
            engine.reloadAudioSettings();
        return engine.isDeviceRunning();
    };
    const auto connected = [&]
    {
        const auto ports = server.lsp();
        return ports.contains ("Tonvik:in_1\n   system:capture_1") &&
               ports.contains ("Tonvik:in_2\n   system:capture_2") &&
               ports.contains ("Tonvik:out_1\n   system:playback_1") &&
               ports.contains ("Tonvik:out_2\n   system:playback_2");
    };
    EXPECT_TRUE (tonvik::test::pumpUntil (connected, 5000)) << server.lsp();
    EXPECT_FALSE (engine.isChosenDeviceDown());
    EXPECT_FALSE (server.lsp().contains ("JUCEJack"));

    ASSERT_TRUE (server.stop());
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return !engine.isDeviceRunning(); }, 5000));
    // Scanning for the device right after the server went must not touch the dead client.
    EXPECT_TRUE (engine.isChosenDeviceDown());
    EXPECT_FALSE (engine.isChosenDeviceAvailable());
    tonvik::test::pumpMessages (300);
    EXPECT_FALSE (tick());

    ASSERT_TRUE (server.start());
    EXPECT_TRUE (tonvik::test::pumpUntil (tick, 10000));
    EXPECT_TRUE (tonvik::test::pumpUntil (connected, 5000)) << server.lsp();
    EXPECT_FALSE (engine.isChosenDeviceDown());
    // The restored device stays the user's choice.
    EXPECT_EQ (engine.getChosenDeviceName(), "system");
    engine.shutdown();
}

#include "MidiTestRig.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
// A real instrument played block by block with what the manager hands the keys chain.
class Piano
{
public:
    Piano()
    {
        formats.addFormat (new juce::LV2PluginFormat());
        juce::OwnedArray<juce::PluginDescription> found;
        formats.getFormat (0)->findAllTypesForFile (found, "http://drobilla.net/plugins/mda/Piano");
        if (found.isEmpty())
            return;
        juce::String error;
        instance = formats.createPluginInstance (*found[0], 48000.0, 128, error);
        if (instance != nullptr)
            instance->prepareToPlay (48000.0, 128);
    }
    ~Piano()
    {
        if (instance != nullptr)
            instance->releaseResources();
    }
    bool isLoaded() const { return instance != nullptr; }

    // Plays the given time block by block and answers the loudest sample of its last 100 ms.
    float play (MidiManager& manager, int milliseconds)
    {
        juce::AudioBuffer<float> buffer (juce::jmax (2, instance->getTotalNumOutputChannels()), 128);
        const auto blocks = milliseconds * 48 / 128;
        auto tailPeak = 0.0f;
        for (int block = 0; block < blocks; ++block)
        {
            juce::MidiBuffer midi;
            manager.drainInstrument (midi);
            buffer.clear();
            instance->processBlock (buffer, midi);
            if (block >= blocks - 100 * 48 / 128)
                tailPeak = juce::jmax (tailPeak, buffer.getMagnitude (0, 128));
        }
        return tailPeak;
    }

private:
    juce::AudioPluginFormatManager formats;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

constexpr float silence = 1.0e-4f; // -80 dB

class KeysInstrumentTest : public TempHomeTest
{
};
} // namespace

TEST_F (KeysInstrumentTest, HeldKeysFallSilentWhenTheRoutingChangesOrTheQueueOverflows)
{
    Piano piano;
    ASSERT_TRUE (piano.isLoaded()) << "mda-lv2 is installed by devtools/install-deps.sh";
    MidiTestRig rig;
    rig.plug ("Keys", "20-0", false, false);
    rig.plug ("Pedal", "24-0", true, false);
    rig.learn (actionCommand (ShortcutManager::nextPreset), "24-0",
               juce::MidiMessage::controllerEvent (1, 20, 127));
    rig.manager.setInstrumentRouting ("20-0", 0, true);
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return rig.inputs->isOpen ("20-0"); }, 5000));
    piano.play (rig.manager, 50);

    // A chord held with the sustain pedal down, then the footswitch steps to a preset whose keys
    // rig listens on another channel: the main window re-routes and nothing keeps ringing.
    for (const auto& message :
         {juce::MidiMessage::noteOn (1, 60, 0.9f), juce::MidiMessage::noteOn (1, 64, 0.9f),
          juce::MidiMessage::controllerEvent (1, 64, 127)})
        rig.send ("20-0", message);
    EXPECT_GT (piano.play (rig.manager, 200), 0.01f);
    rig.send ("24-0", juce::MidiMessage::controllerEvent (1, 20, 127));
    ASSERT_TRUE (rig.waitForCommands (1));
    rig.manager.setInstrumentRouting ("20-0", 2, true);
    EXPECT_LT (piano.play (rig.manager, 1000), silence);

    // The same routing again: a key held across an overflowing flood still stops.
    rig.manager.setInstrumentRouting ("20-0", 0, true);
    piano.play (rig.manager, 50);
    rig.send ("20-0", juce::MidiMessage::noteOn (1, 67, 0.9f));
    EXPECT_GT (piano.play (rig.manager, 200), 0.01f);
    for (int i = 0; i < 1100; ++i)
        rig.send ("20-0", juce::MidiMessage::controllerEvent (1, 1, i % 128));
    EXPECT_LT (piano.play (rig.manager, 1000), silence);

    // And a key released after being played reaches the piano as usual.
    rig.send ("20-0", juce::MidiMessage::noteOn (1, 72, 0.9f));
    EXPECT_GT (piano.play (rig.manager, 200), 0.01f);
    rig.send ("20-0", juce::MidiMessage::noteOff (1, 72));
    EXPECT_LT (piano.play (rig.manager, 2500), silence);
}

// Renders the keyboard and MIDI control pages for review: the KEYBOARD & MIDI page with keys and
// MIDI controls of a footswitch and a disconnected pedal, the MIDI DEVICES page, the guided
// footswitch setup half-way, and the key-hint badges over the main window, the Practice page and
// the Jam page:
//   ControlsSheet <output folder>
#include "controls/MidiManager.h"
#include "controls_window/ControllerSetupComponent.h"
#include "controls_window/ControlsComponent.h"
#include "controls_window/MidiSettingsComponent.h"
#include "engine/AudioEngine.h"
#include "engine/PluginManager.h"
#include "jam_window/RiffRecorderComponent.h"
#include "main/AppModes.h"
#include "practice/PracticeLibrary.h"
#include "practice_window/PracticeComponent.h"
#include "practice_window/PracticeComponentParts.h"
#include "storage/UserProfileManager.h"
#include "ReviewSheet.h"

namespace
{
// Two inputs that are always there and never send anything: the sheets show no machine's own.
struct SheetInputs : public MidiInputs
{
    // An open port with nothing behind it: the manager gets an object to hold, and no device is
    // touched.
    struct Open : public Port
    {
    };
    // The ids are the ones writeMidiSettings() gives its first three devices, which is how saved
    // settings and inputs meet. waitForDevices() expects exactly this many entries, so a change
    // here needs one there too.
    std::vector<Info> list() override
    {
        return {{"FBV Express Mk II", "20-0"},
                {"MIDIIN2 (FBV Express Mk II)", "20-1"},
                {"Keystation 49", "24-0"}};
    }
    // The receiver is dropped, so no message can ever arrive through these ports.
    std::unique_ptr<Port> open (const juce::String&, Receiver) override { return std::make_unique<Open>(); }
};

// The file the pages read: the footswitch's switches in two sets, and a pedal that is not plugged in.
void writeMidiSettings()
{
    // Builds one element for a control change on channel 1 that runs a shortcut; only device,
    // number, action, set and trigger vary. mapping ("20-0", 5, "tapTempo", 0), for example, gives
    // controller 5 in set 0 with the default "press" trigger.
    const auto mapping =
        [] (const char* device, int number, const char* action, int set, const char* trigger = "press")
    {
        return juce::String ("<MAPPING device=\"") + device + "\" channel=\"1\" type=\"cc\" number=\"" +
               juce::String (number) + "\" trigger=\"" + trigger + "\" set=\"" + juce::String (set) +
               "\" command=\"shortcut\" action=\"" + action + "\"/>";
    };
    // The id 9-0 is missing from SheetInputs::list(), which is what makes Old Pedal the
    // disconnected one.
    juce::String xml (
        "<?xml version=\"1.0\"?>\n<MIDI_SETTINGS version=\"4\">"
        "<DEVICE id=\"20-0\" name=\"FBV Express Mk II\" host=\"1\" plugin=\"0\" setupOffered=\"1\"/>"
        "<DEVICE id=\"20-1\" name=\"MIDIIN2 (FBV Express Mk II)\" host=\"0\" plugin=\"0\"/>"
        "<DEVICE id=\"24-0\" name=\"Keystation 49\" host=\"0\" plugin=\"1\"/>"
        "<DEVICE id=\"9-0\" name=\"Old Pedal\" host=\"1\" plugin=\"0\"/>");
    // Controller 1 of the footswitch appears twice, as sceneA in set 1 and as play in set 2, so
    // the two sets show different actions for the same switch.
    xml << mapping ("20-0", 1, "sceneA", 1) << mapping ("20-0", 2, "sceneB", 1)
        << mapping ("20-0", 3, "sceneC", 1) << mapping ("20-0", 4, "sceneD", 1)
        << mapping ("20-0", 5, "tapTempo", 0) << mapping ("20-0", 6, "switchControlSet", 0, "hold")
        << mapping ("20-0", 1, "play", 2) << mapping ("9-0", 64, "record", 0, "release")
        << "</MIDI_SETTINGS>\n";
    // Writing the text does not create missing folders, and the sheet's profile may not have this
    // one yet.
    MidiManager::settingsFile().getParentDirectory().createDirectory();
    MidiManager::settingsFile().replaceWithText (xml);
}

// A practice song with a short generated track, so the Practice page shows its transport.
void writePracticeSong()
{
    const auto file = UserProfileManager::currentDirectory().getChildFile ("Backing Track.wav");
    const double rate = 22050.0;
    // 22050 frames a second for 8 seconds makes 176400 frames, filled below with the same 110 Hz
    // sine in both channels.
    const int frames = (int)(rate * 8.0);
    juce::AudioBuffer<float> buffer (2, frames);
    for (int i = 0; i < frames; ++i)
    {
        const auto sample = (float)(0.3 * std::sin (juce::MathConstants<double>::twoPi * 110.0 * i / rate));
        buffer.setSample (0, i, sample);
        buffer.setSample (1, i, sample);
    }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), rate, 2, 16, {}, 0));
    if (writer == nullptr || !writer->writeFromAudioSampleBuffer (buffer, 0, frames))
        return;
    // Destroying the writer completes the WAV header and closes the file, which has to happen
    // before anything opens the song.
    writer.reset();
    PracticeSong song;
    song.title = "Midnight Run";
    song.artist = "The Practice Band";
    song.audio = file.getFullPathName();
    PracticeLibrary library (UserProfileManager::currentDirectory().getChildFile ("practice.xml"));
    library.songs = {song};
    library.selected = song.id;
    library.save();
}

bool writeHints (juce::Component& root, const juce::File& file)
{
    // The main window gives each page its overlay on a later tick.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (800);
    return ReviewSheet::write (root, file);
}

// Runs the message loop until the three inputs of SheetInputs count as connected, for at most 100
// rounds of 50 ms, about 5 seconds. Old Pedal is in the settings but not connected, so it must not
// be counted.
bool waitForDevices (MidiManager& midi)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        auto connected = 0;
        for (const auto& device : midi.getDevices())
            connected += device.connected ? 1 : 0;
        if (connected == 3)
            return true;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }
    std::cerr << "The sheet's MIDI inputs were not listed\n";
    return false;
}

// Writes the sheets into the folder: 0, or 1 when one was not written.
int renderSheets (const juce::File& folder)
{
    int result = 0;
    // Both files are in place before the engine and the pages that read them are created.
    writeMidiSettings();
    writePracticeSong();
    ShortcutManager::load();
    {
        PluginManager manager;
        AudioEngine engine;
        // The inputs are replaced before start(), so that the manager starts on these and not on
        // the machine's own.
        engine.midiManager.setInputs (std::make_shared<SheetInputs>());
        engine.midiManager.start();
        // A failure here or in a later sheet is only added to the result; the remaining sheets are
        // still rendered.
        result |= waitForDevices (engine.midiManager) ? 0 : 1;
        {
            ControlsComponent page (&engine.midiManager, nullptr, &engine.getPluginChain());
            page.setVisible (true);
            page.startKeyCapture (ShortcutManager::sceneD);
            result |= ReviewSheet::write (page, folder.getChildFile ("controls-keyboard-midi.png")) ? 0 : 1;
            page.refresh();
            page.showSet (2);
            // The settings give set 2 only the play action, so sceneB is shown waiting for a
            // control it does not have in this set.
            page.startMidiLearn (ShortcutManager::sceneB);
            result |=
                ReviewSheet::write (page, folder.getChildFile ("controls-keyboard-midi-set2.png")) ? 0 : 1;
            page.setVisible (false);
        }
        {
            MidiSettingsComponent page (engine.midiManager, engine.getPluginChain(), &engine.keysChain);
            result |= ReviewSheet::write (page, folder.getChildFile ("controls-midi-devices.png")) ? 0 : 1;
        }
        {
            // Without a MIDI manager and chains the page has only its keyboard side to show.
            ControlsComponent keysOnly (nullptr, nullptr, nullptr);
            result |= ReviewSheet::write (keysOnly, folder.getChildFile ("controls-keys-only.png")) ? 0 : 1;
        }
        {
            ControllerSetupComponent setup (engine.midiManager, "20-0", "FBV Express Mk II");
            setup.setVisible (true);
            // triggerClick() only posts the click; the message loop run after these two steps
            // delivers them, and without it the sheet would show the first step.
            for (int step = 0; step < 2; ++step)
                setup.skipButton().triggerClick();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
            result |=
                ReviewSheet::write (setup, folder.getChildFile ("controls-footswitch-setup.png")) ? 0 : 1;
            setup.setVisible (false);
        }

        // Lives to the end of this block, and is destroyed before the engine and manager it refers
        // to. The key hints stay on for the three sheets below and are switched off again after
        // them.
        MainComponent main (engine, manager, false);
        auto& modes = main.getModes();
        ShortcutManager::setShowsKeyHints (true);
        result |= writeHints (main, folder.getChildFile ("key-hints-main.png")) ? 0 : 1;
        main.applyAppMode (MainComponent::AppMode::Practice);
        modes.openPracticeWindow (false);
        if (auto* practice = modes.practiceContent())
        {
            // Waits until the song is loaded and its waveform complete, for at most 200 rounds of
            // 25 ms, 5 seconds. When the time runs out the sheet is written as the page then
            // stands.
            for (int i = 0; i < 200 && (practice->player.loading || !practice->thumbnail.isFullyLoaded());
                 ++i)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (25);
            result |= writeHints (*practice, folder.getChildFile ("key-hints-practice.png")) ? 0 : 1;
        }
        else
            result = 1;
        main.applyAppMode (MainComponent::AppMode::Jam);
        if (auto* jam = modes.jamContent())
            result |= writeHints (*jam, folder.getChildFile ("key-hints-jam.png")) ? 0 : 1;
        else
            result = 1;
        ShortcutManager::setShowsKeyHints (false);
        main.applyAppMode (MainComponent::AppMode::Play);
        engine.midiManager.stop();
    }
    return result;
}
} // namespace

int main (int argc, char* argv[])
{
    return ReviewSheet::run (argc, argv, "ControlsSheet", renderSheets);
}

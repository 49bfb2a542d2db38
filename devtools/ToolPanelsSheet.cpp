// Renders the METRONOME, TUNER and RECORDER panels in their states into PNG sheets for review:
//   ToolPanelsSheet <output folder>
#include "engine/AudioEngine.h"
#include "look/CorvaleLookAndFeel.h"
#include "tool_panels/MetronomeComponent.h"
#include "tool_panels/RecorderComponent.h"
#include "tool_panels/TunerComponent.h"
#include "ReviewSheet.h"
#include "tools/AudioRecorder.h"
#include "tools/Metronome.h"
#include "tools/Tuner.h"

#include <cstdlib>
#include <iostream>

namespace
{

// Blocks the caller while the message loop runs, so timers and asynchronous updates due on the
// message thread are delivered. Only the tuner steps use it; the other panels are brought up to
// date by direct calls.
void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// The caller works out the height before this sets the width, and each sheet asks for the
// preferred height anew because the panel's state may have changed it.
bool writeSheet (juce::Component& panel, int width, int height, const juce::File& file)
{
    panel.setSize (width, height);
    return ReviewSheet::write (panel, file);
}

// A second of a sine into the tuner's ring, as the audio thread would feed it.
void feedTuner (Tuner& tuner, float hz)
{
    // 480 samples are 10 ms at 48 kHz, so the loop pushes 100 blocks, all at once rather than in
    // real time.
    std::vector<float> block (480);
    for (int start = 0; start < 48000; start += (int)block.size())
    {
        // The phase comes from the absolute sample index, so the second block starts at sample 480
        // and the sine runs on without a jump at the block edges.
        for (size_t i = 0; i < block.size(); ++i)
            block[i] =
                0.3f * std::sin (juce::MathConstants<float>::twoPi * hz * (float)(start + (int)i) / 48000.0f);
        tuner.pushSamples (block.data(), (int)block.size());
    }
}

// Writes a silent stereo take; 2.0 seconds make 96000 frames. The writer is destroyed on return,
// which completes the WAV header and closes the file, so the caller can set the modification time
// afterwards.
void writeTake (const juce::File& file, double seconds)
{
    // An output stream does not create missing folders.
    file.getParentDirectory().createDirectory();
    juce::AudioBuffer<float> buffer (2, (int)(48000 * seconds));
    buffer.clear();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 32, {}, 0));
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

// Writes the sheets into the folder: 0, or 1 when one was not written.
int renderSheets (const juce::File& folder)
{
    int result = 0;
    // A failure sticks: once the result is 1 a later success keeps it, and the remaining sheets
    // are still attempted.
    auto check = [&result] (bool written) { result = written ? result : 1; };
    {
        // Declared before the panels, so it outlives each of them; they work on its transport,
        // metronome, tuner and recorder.
        AudioEngine engine;
        auto& transport = engine.getTransport();
        auto& metronome = engine.getMetronome();

        {
            MetronomeComponent panel (transport, metronome);
            check (writeSheet (panel, 560, panel.getPreferredContentHeight(),
                               folder.getChildFile ("metronome.png")));
            panel.setExpanded (true);
            metronome.setShuffleEnabled (true);
            metronome.setClickEnabled (true, false);
            transport.setBpm (96.0);
            // The settings above were changed behind the panel's back and no message loop runs
            // here, so the panel is told to read them again.
            panel.syncFromEngine();
            check (writeSheet (panel, 560, panel.getPreferredContentHeight(),
                               folder.getChildFile ("metronome-expanded.png")));
            transport.setTimeSignature (12, 4);
            metronome.setClickMuted (true);
            panel.syncFromEngine();
            check (writeSheet (panel, 420, panel.getPreferredContentHeight(),
                               folder.getChildFile ("metronome-twelve-muted.png")));
            // The recorder panel below shares this metronome, so the click is switched off first.
            // The tempo and the 12/4 signature are not put back here.
            metronome.setClickEnabled (false, false);
        }

        {
            auto& tuner = engine.getTuner();
            // Must match the 48000 in feedTuner, or the detected pitch would be off by the ratio
            // of the two rates.
            tuner.prepare (48000.0);
            TunerComponent panel (engine);
            panel.setSize (620, panel.getPreferredContentHeight());
            check (writeSheet (panel, 620, panel.getPreferredContentHeight(),
                               folder.getChildFile ("tuner.png")));
            panel.setPanelActive (true);
            // Each round feeds one second of signal and then runs the message loop for 50 ms, so
            // the panel gets ten chances to follow the reading.
            for (int i = 0; i < 10; ++i)
            {
                // With A4 at 440 Hz the nearest note is A2 at 110 Hz, and 113 Hz lies about 47
                // cents above it.
                feedTuner (tuner, 113.0f);
                pump (50);
            }
            check (writeSheet (panel, 620, panel.getPreferredContentHeight(),
                               folder.getChildFile ("tuner-sharp.png")));
            for (int i = 0; i < 10; ++i)
            {
                // This is E flat 3 almost exactly in tune: the sheet shows a note with an
                // accidental, not a pitch that is too low.
                feedTuner (tuner, 155.56f);
                pump (50);
            }
            check (writeSheet (panel, 620, panel.getPreferredContentHeight(),
                               folder.getChildFile ("tuner-flat-note.png")));
            panel.setExpanded (true);
            check (writeSheet (panel, 620, panel.getPreferredContentHeight(),
                               folder.getChildFile ("tuner-expanded.png")));
            panel.setPanelActive (false);
        }

        {
            auto& recorder = engine.getAudioRecorder();
            recorder.prepare (48000.0, 128, 2);
            RecorderComponent panel (recorder, transport, metronome);
            check (writeSheet (panel, 600, panel.getPreferredContentHeight(),
                               folder.getChildFile ("recorder.png")));
            panel.setExpanded (true);
            // Drawn before the loop below writes its takes.
            check (writeSheet (panel, 600, panel.getPreferredContentHeight(),
                               folder.getChildFile ("recorder-empty.png")));

            const auto recordings = recorder.getRecordingsDirectory();
            const char* names[] = {"Take 1", "Take 2", "Verse riff", "Take 3 - Mix"};
            for (int i = 0; i < 4; ++i)
            {
                const auto file = recordings.getChildFile (juce::String (names[i]) + ".wav");
                // The takes last 2, 9.5, 17 and 24.5 seconds.
                writeTake (file, 2.0 + 7.5 * i);
                // The files are written moments apart, so their times are set apart by hand: "Take
                // 1" becomes 10 minutes old and "Take 3 - Mix", the newest, 7.
                file.setLastModificationTime (juce::Time::getCurrentTime() -
                                              juce::RelativeTime::minutes (10 - i));
            }
            recorder.loadFile (recordings.getChildFile ("Verse riff.wav"), nullptr);
            // The takes were written and loaded without the panel, so both its list and its state
            // need refreshing.
            panel.refreshTakeList();
            panel.updateFromState();
            check (writeSheet (panel, 600, panel.getPreferredContentHeight(),
                               folder.getChildFile ("recorder-takes.png")));

            recorder.clearTake();
            panel.handleRecord();
            check (writeSheet (panel, 600, panel.getPreferredContentHeight(),
                               folder.getChildFile ("recorder-waiting.png")));
            panel.handleStop();
            // Only the start of a drag is played, with no drop, so the sheet catches the panel
            // while a file hovers over it.
            panel.fileDragEnter ({recordings.getChildFile ("Take 1.wav").getFullPathName()}, 10, 10);
            check (writeSheet (panel, 600, panel.getPreferredContentHeight(),
                               folder.getChildFile ("recorder-drop.png")));
            panel.fileDragExit ({});
        }
    }
    return result;
}
} // namespace

int main (int argc, char* argv[])
{
    // The recorder keeps its takes in the media folder: a home of the sheet's own.
    return ReviewSheet::run (argc, argv, "ToolPanelsSheet", renderSheets);
}

#include "ToolPanelHarness.h"

#include "engine/AudioEngine.h"
#include "engine/JackTestClient.h"
#include "../storage/helpers/MediaDrive.h"
#include "storage/MediaFolderChoice.h"
#include "storage/UserMediaPaths.h"
#include "platform/Trash.h"
#include "tool_panels/RecorderComponent.h"
#include "tools/AudioRecorder.h"
#include "support/FileDialogs.h"
#include "support/PointerInput.h"
#include "tools/Metronome.h"

#include <cstdlib>

struct RecorderPanelProbe
{
    RecorderComponent& panel;
    juce::TextButton& rec() { return panel.recButton; }
    juce::TextButton& countIn() { return panel.countInButton; }
    juce::Label& clock() { return panel.clock; }
    juce::Label& takesLabel() { return panel.takesLabel; }
    juce::ListBox& list() { return panel.takeList; }
    void rename (const juce::File& file) { panel.renameTakeFile (file); }
    void remove (const juce::Array<juce::File>& files) { panel.deleteTakeFiles (files); }
    void load (const juce::File& file) { panel.loadAudioFile (file); }
    void save() { panel.saveTake(); }
    void close() { panel.closeTake(); }
    double seconds (const juce::File& file) { return panel.takeSeconds (file); }
    juce::String trashTooltip() { return panel.trashButton.getTooltip(); }
    juce::Point<int> rowOnScreen (int row)
    {
        return panel.takeList.getScreenPosition() + panel.takeList.getRowPosition (row, true).getCentre();
    }
};

namespace
{
using State = AudioRecorder::State;

bool menuOpen()
{
    for (auto& menu : CorvaleLookAndFeel::openMenuWindows())
        if (menu != nullptr && menu->isShowing())
            return true;
    return false;
}

// A 32-bit float WAV of a sine, as the recorder writes its takes.
void writeWav (const juce::File& file, double seconds, float hz = 220.0f)
{
    file.getParentDirectory().createDirectory();
    juce::AudioBuffer<float> buffer (2, (int)(48000 * seconds));
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            buffer.setSample (c, i,
                              0.2f * std::sin (juce::MathConstants<float>::twoPi * hz * (float)i / 48000.0f));
    file.deleteFile();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 32, {}, 0));
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

class RecorderPanelTest : public ToolPanelTest
{
protected:
    void TearDown() override
    {
        closeDialogs();
        window.reset();
        engine.shutdown();
        interface.reset();
        ToolPanelTest::TearDown();
    }

    // The panel, expanded, on the engine's recorder. With a JACK client the engine plays its sine
    // through the rig into the recorder; without one the recorder is prepared offline.
    void build (bool onJack)
    {
        if (onJack)
        {
            interface = std::make_unique<tonvik::test::JackTestClient> (440.0f, 0.25f, 2);
            ASSERT_TRUE (interface->isOpen());
            ASSERT_TRUE (interface->startEngine (engine));
            ASSERT_TRUE (tonvik::test::pumpUntil ([this] { return recorder().getCapacity() > 0; }, 5000));
            // The device settles before a take starts; a restart would end the take early.
            interface->waitForAudio (300);
        }
        else
            recorder().prepare (48000.0, 128, 2);
        panel = new RecorderComponent (recorder(), engine.getTransport(), engine.getMetronome());
        panel->setExpanded (true);
        show (panel, 600, panel->getPreferredContentHeight());
    }

    AudioRecorder& recorder() { return engine.getAudioRecorder(); }
    RecorderPanelProbe probe() { return {*panel}; }
    juce::File recordings() { return recorder().getRecordingsDirectory(); }

    bool capturing()
    {
        const auto state = recorder().getState();
        return state != State::idle && state != State::playing;
    }

    // REC, half a second of the sine, STOP, all with the real pointer. The time is the server's:
    // a loaded machine stretches it, and a device restart may end the take early by itself.
    void recordASecond()
    {
        ASSERT_TRUE (clickOn (probe().rec()));
        ASSERT_TRUE (tonvik::test::pumpUntil (
            [this] {
                return recorder().getRecordingElapsedSeconds() >= 0.5 ||
                       (recorder().hasTake() && !capturing());
            },
            20000))
            << "state " << (int)recorder().getState();
        if (capturing())
        {
            EXPECT_EQ (probe().rec().getButtonText(), "STOP");
            ASSERT_TRUE (clickOn (probe().rec()));
        }
        ASSERT_TRUE (
            tonvik::test::pumpUntil ([this] { return recorder().getState() == State::playing; }, 10000));
    }

    // DUB, a tenth of a second of input as the device would bring it, STOP.
    void dubATenthOfASecond()
    {
        panel->handleRecord();
        ASSERT_EQ (recorder().getState(), State::waitingForInput);
        juce::AudioBuffer<float> input (2, 4800);
        for (int i = 0; i < input.getNumSamples(); ++i)
            for (int channel = 0; channel < 2; ++channel)
                input.setSample (channel, i, 0.3f * std::sin (0.07f * (float)i));
        recorder().prepareCaptureBlock (engine.getTransport(), input.getNumSamples());
        recorder().pushSamples (input.getArrayOfReadPointers(), 2, input.getNumSamples());
        ASSERT_EQ (recorder().getState(), State::overdubbing);
        panel->handleRecord();
    }

    AudioEngine engine;
    std::unique_ptr<tonvik::test::JackTestClient> interface;
    RecorderComponent* panel = nullptr;
};

// REC, play into it, STOP: the take is written at once, holds what was fed, plays, heads the
// TAKES list as the current take and REC turns into DUB.
TEST_F (RecorderPanelTest, RecordedTakeIsWrittenListedAndHoldsWhatWasFed)
{
    TONVIK_REQUIRE_DISPLAY();
    TONVIK_REQUIRE_JACK();
    build (true);
    EXPECT_EQ (probe().clock().getText(), "00:00");
    recordASecond();

    ASSERT_EQ (panel->getTakeFiles().size(), 1);
    const auto take = panel->getTakeFiles()[0];
    EXPECT_EQ (take, panel->getCurrentTakeFile());
    EXPECT_EQ (take.getParentDirectory(), recordings());
    EXPECT_EQ (take.getFileName(), "Take 1.wav");
    EXPECT_EQ (probe().rec().getButtonText(), "DUB");
    EXPECT_FALSE (recorder().hasUnsavedTake());
    EXPECT_TRUE (probe().list().isRowSelected (1));
    EXPECT_EQ (probe().takesLabel().getText(), "TAKES");

    std::unique_ptr<juce::AudioFormatReader> reader (
        juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (take), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_EQ (reader->sampleRate, interface->getSampleRate());
    juce::AudioBuffer<float> audio (2, (int)reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    EXPECT_GE (audio.getNumSamples(), (int)interface->getSampleRate() / 10);
    EXPECT_NEAR (audio.getMagnitude (0, 0, audio.getNumSamples()), 0.25f, 0.003f);
    int crossings = 0;
    for (int i = 1; i < audio.getNumSamples(); ++i)
        crossings += audio.getSample (0, i - 1) < 0.0f && audio.getSample (0, i) >= 0.0f ? 1 : 0;
    // A loaded machine can make the dummy server miss cycles; each miss may break the sine once.
    auto* device = engine.getDeviceManager().getCurrentAudioDevice();
    const auto xruns = device != nullptr ? device->getXRunCount() : 0;
    EXPECT_NEAR (crossings, 440.0 * audio.getNumSamples() / reader->sampleRate, 2.0 + xruns);
}

// A dub is written as a mix beside the take; undo moves the mix to the trash and makes the
// take and its label current again.
TEST_F (RecorderPanelTest, DubWritesAMixBesideTheTakeAndUndoTrashesIt)
{
    TONVIK_REQUIRE_DISPLAY();
    TONVIK_REQUIRE_JACK();
    build (true);
    recordASecond();
    const auto take = recordings().getChildFile ("Take 1.wav");
    ASSERT_EQ (panel->getCurrentTakeFile(), take);

    ASSERT_TRUE (clickOn (probe().rec()));
    ASSERT_TRUE (
        tonvik::test::pumpUntil ([this] { return recorder().getState() == State::overdubbing; }, 15000));
    tonvik::test::pumpUntil ([this] { return recorder().getRecordingElapsedSeconds() >= 0.3; }, 10000);
    if (recorder().getState() == State::overdubbing)
    {
        ASSERT_TRUE (clickOn (probe().rec()));
    }
    const auto mix = recordings().getChildFile ("Take 1 - Mix.wav");
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return panel->getCurrentTakeFile() == mix; }, 10000));
    EXPECT_TRUE (mix.existsAsFile());
    EXPECT_TRUE (take.existsAsFile());
    EXPECT_EQ (panel->getTakeFiles().size(), 2);
    ASSERT_TRUE (recorder().canUndoLastDub());

    EXPECT_TRUE (panel->undoFromShortcut());
    EXPECT_FALSE (mix.exists());
    EXPECT_TRUE (Trash::homeTrash().getChildFile ("files/Take 1 - Mix.wav").existsAsFile());
    EXPECT_EQ (panel->getCurrentTakeFile(), take);
    EXPECT_EQ (recorder().getTakeLabel(), "Take 1");
    EXPECT_EQ (panel->getTakeFiles(), juce::Array<juce::File>{take});
}

// With the take's own file gone before the undo, the undo keeps the mix on disk and leaves the
// take in the recorder unsaved, so that nothing drops it without asking.
TEST_F (RecorderPanelTest, UndoingADubWhoseTakeFileIsGoneKeepsTheMixAndTheTakeUnsaved)
{
    TONVIK_REQUIRE_DISPLAY();
    build (false);
    struct Case
    {
        const char* name;
        bool inTheApp; // Delete... on its row, else removed by another program
    };
    for (const auto& c : {Case{"Trashed", true}, Case{"Removed", false}})
    {
        SCOPED_TRACE (c.name);
        const auto take = recordings().getChildFile (juce::String (c.name) + ".wav");
        writeWav (take, 0.3);
        probe().load (take);
        ASSERT_EQ (panel->getCurrentTakeFile(), take);

        ASSERT_NO_FATAL_FAILURE (dubATenthOfASecond());
        const auto mix = recordings().getChildFile (juce::String (c.name) + " - Mix.wav");
        ASSERT_EQ (panel->getCurrentTakeFile(), mix);
        ASSERT_TRUE (recorder().canUndoLastDub());

        if (c.inTheApp)
        {
            probe().remove ({take});
            EXPECT_EQ (dialogText(), "Delete Take | Move \"" + juce::String (c.name) + "\" to the Trash?");
            answerDialog (1);
        }
        else
            ASSERT_TRUE (take.deleteFile());
        ASSERT_FALSE (take.exists());

        EXPECT_TRUE (panel->undoFromShortcut());
        EXPECT_TRUE (mix.existsAsFile());
        EXPECT_TRUE (recorder().hasTake());
        EXPECT_TRUE (recorder().hasUnsavedTake());
        EXPECT_EQ (panel->getCurrentTakeFile(), juce::File());
        EXPECT_EQ (recorder().getTakeLabel(), c.name);
        EXPECT_TRUE (panel->getTakeFiles().contains (mix));

        // A new take asks before the pre-dub audio goes.
        EXPECT_TRUE (panel->undoFromShortcut());
        EXPECT_EQ (dialogText(), "Discard Take | This take isn't saved. Discard it?");
        answerDialog (1);
        EXPECT_FALSE (recorder().hasTake());
    }
}

// Save through the real file dialog with a name typed without ".wav" over an existing take: the
// question names the file really written; Cancel leaves it byte-equal, Replace writes the take
// there. Another extension typed stays part of the name.
TEST_F (RecorderPanelTest, ASaveTypedWithoutWavAsksBeforeReplacingTheFileItWrites)
{
    TONVIK_REQUIRE_DISPLAY();
    build (false);
    const auto first = recordings().getChildFile ("Take 1.wav");
    const auto second = recordings().getChildFile ("Take 2.wav");
    writeWav (first, 0.3, 220.0f);
    writeWav (second, 0.5, 330.0f);
    juce::MemoryBlock before;
    ASSERT_TRUE (first.loadFileAsData (before));
    probe().load (second);
    ASSERT_EQ (panel->getCurrentTakeFile(), second);

    probe().save();
    ASSERT_TRUE (tonvik::test::answerFileDialog (recordings().getChildFile ("Take 1")));
    EXPECT_EQ (dialogText(), "Replace file | \"Take 1.wav\" already exists in " +
                                 recordings().getFullPathName() + ". Replace it?");
    answerDialog (0);
    juce::MemoryBlock after;
    ASSERT_TRUE (first.loadFileAsData (after));
    EXPECT_EQ (after, before);
    EXPECT_EQ (panel->getCurrentTakeFile(), second);
    EXPECT_TRUE (second.existsAsFile());

    probe().save();
    ASSERT_TRUE (tonvik::test::answerFileDialog (recordings().getChildFile ("Take 1")));
    EXPECT_TRUE (dialogText().startsWith ("Replace file | "));
    answerDialog (1);
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return panel->getCurrentTakeFile() == first; }, 5000));
    std::unique_ptr<juce::AudioFormatReader> written (
        juce::WavAudioFormat().createReaderFor (first.createInputStream().release(), true));
    ASSERT_NE (written, nullptr);
    EXPECT_NEAR ((double)written->lengthInSamples / written->sampleRate, 0.5, 0.01);

    probe().save();
    ASSERT_TRUE (tonvik::test::answerFileDialog (recordings().getChildFile ("Take 1.mp3")));
    const auto typed = recordings().getChildFile ("Take 1.mp3.wav");
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return panel->getCurrentTakeFile() == typed; }, 5000));
    EXPECT_TRUE (typed.existsAsFile());
    EXPECT_FALSE (recordings().getChildFile ("Take 1.mp3").exists());
}

// A take saved under an upper- or mixed-case ".wav" is found by the rule the save used: each is
// listed at once in place of the take's old file, and by a new panel over the same folder.
TEST_F (RecorderPanelTest, TakesSavedWithAnyCaseOfWavStayListedAfterARestart)
{
    TONVIK_REQUIRE_DISPLAY();
    build (false);
    const struct
    {
        const char* source;
        const char* typed;
    } saves[] = {{"Source 1.wav", "Take 1.WAV"}, {"Source 2.wav", "Take 2.Wav"}};
    auto listedNames = [this]
    {
        juce::StringArray names;
        for (const auto& file : panel->getTakeFiles())
            names.add (file.getFileName());
        names.sort (false);
        return names.joinIntoString (", ");
    };
    juce::StringArray saved;
    for (const auto& save : saves)
    {
        SCOPED_TRACE (save.typed);
        const auto source = recordings().getChildFile (save.source);
        writeWav (source, 0.3);
        probe().load (source);
        ASSERT_EQ (panel->getCurrentTakeFile(), source);
        probe().save();
        const auto target = recordings().getChildFile (save.typed);
        ASSERT_TRUE (tonvik::test::answerFileDialog (target));
        ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return panel->getCurrentTakeFile() == target; }, 5000));
        EXPECT_TRUE (target.existsAsFile());
        EXPECT_FALSE (source.exists());
        saved.add (save.typed);
        EXPECT_EQ (listedNames(), saved.joinIntoString (", "));
        ASSERT_TRUE (panel->getTakeFiles().contains (target));
        EXPECT_EQ (probe().list().getSelectedRow(), panel->getTakeFiles().indexOf (target) + 1);
    }

    panel = new RecorderComponent (recorder(), engine.getTransport(), engine.getMetronome());
    panel->setExpanded (true);
    show (panel, 600, panel->getPreferredContentHeight());
    EXPECT_EQ (listedNames(), saved.joinIntoString (", "));
    EXPECT_EQ (probe().list().getModel()->getNumRows(), 3);
}

// Save Mix chosen onto the take's own file (the file dialog's "Overwrite"): that file now holds the
// mix, so the undo of the dub keeps it and leaves the pre-dub take unsaved; "+ New take" and a
// click on another take each ask before it goes.
TEST_F (RecorderPanelTest, UndoingADubSavedOverItsOwnTakeKeepsTheMixAndTheTakeUnsaved)
{
    TONVIK_REQUIRE_DISPLAY();
    build (false);
    const auto take = recordings().getChildFile ("Take 1.wav");
    const auto other = recordings().getChildFile ("Other.wav");
    writeWav (take, 0.3);
    writeWav (other, 0.3, 330.0f);
    probe().load (take);
    ASSERT_EQ (panel->getCurrentTakeFile(), take);

    ASSERT_NO_FATAL_FAILURE (dubATenthOfASecond());
    ASSERT_TRUE (recorder().canUndoLastDub());

    // Save, Save Mix, "Take 1.wav" chosen in the file dialog, Overwrite.
    juce::MemoryBlock before;
    ASSERT_TRUE (take.loadFileAsData (before));
    probe().save();
    EXPECT_TRUE (dialogText().startsWith ("Save dubbed take | "));
    answerDialog (1);
    ASSERT_TRUE (tonvik::test::answerFileDialog (take));
    EXPECT_EQ (waitForDialog()->getName(), "File already exists");
    answerDialog (1);
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return panel->getCurrentTakeFile() == take; }, 5000));
    juce::MemoryBlock mixed;
    ASSERT_TRUE (take.loadFileAsData (mixed));
    ASSERT_NE (mixed, before);
    EXPECT_EQ (panel->getCurrentTakeFile(), take);

    EXPECT_TRUE (panel->undoFromShortcut());
    juce::MemoryBlock after;
    ASSERT_TRUE (take.loadFileAsData (after));
    EXPECT_EQ (after, mixed);
    EXPECT_TRUE (recorder().hasTake());
    EXPECT_TRUE (recorder().hasUnsavedTake());
    EXPECT_EQ (panel->getCurrentTakeFile(), juce::File());
    EXPECT_EQ (recorder().getTakeLabel(), "Take 1");

    // "+ New take" asks (Cancel keeps the take), and so does a click on another take.
    ASSERT_TRUE (clickAt (probe().rowOnScreen (0)));
    EXPECT_EQ (dialogText(), "Discard Take | This take isn't saved. Discard it?");
    answerDialog (0);
    EXPECT_TRUE (recorder().hasUnsavedTake());
    const auto row = panel->getTakeFiles().indexOf (other) + 1;
    ASSERT_GE (row, 1);
    ASSERT_TRUE (clickAt (probe().rowOnScreen (row)));
    EXPECT_EQ (dialogText(), "Replace Take | The current take isn't saved. Replace it with Other.wav?");
    answerDialog (0);
    EXPECT_TRUE (recorder().hasUnsavedTake());
}

// A song change closes a saved take (its file stays listed); the list follows the new song's
// folder and holds at most the 200 newest takes.
TEST_F (RecorderPanelTest, SongChangeClosesASavedTakeAndTheListKeepsThe200Newest)
{
    TONVIK_REQUIRE_DISPLAY();
    juce::String song;
    build (false);
    panel->getSongTitle = [&song] { return song; };
    const auto take = recordings().getChildFile ("Take 1.wav");
    writeWav (take, 0.2);
    probe().load (take);
    ASSERT_TRUE (recorder().hasTake());
    panel->updateFromState();

    song = "Blue Train";
    panel->updateFromState();
    EXPECT_FALSE (recorder().hasTake());
    EXPECT_EQ (panel->getCurrentTakeFile(), juce::File());
    EXPECT_EQ (probe().takesLabel().getText(), "TAKES  -  BLUE TRAIN");

    const auto folder = recorder().getTakeFolder (song);
    const auto now = juce::Time::getCurrentTime();
    for (int i = 0; i < 205; ++i)
    {
        const auto file = folder.getChildFile ("Take " + juce::String (i) + ".wav");
        writeWav (file, 0.01);
        file.setLastModificationTime (now - juce::RelativeTime::seconds (1000 - i));
    }
    panel->refreshTakeList();
    EXPECT_EQ (panel->getTakeFiles().size(), 200);
    EXPECT_EQ (probe().list().getModel()->getNumRows(), 201);
    EXPECT_EQ (panel->getTakeFiles().getFirst().getFileName(), "Take 204.wav");
    EXPECT_EQ (panel->getTakeFiles().getLast().getFileName(), "Take 5.wav");
}

// A finished take that cannot be written says so and stays unsaved in the recorder.
TEST_F (RecorderPanelTest, ATakeThatCannotBeWrittenSaysSo)
{
    TONVIK_REQUIRE_DISPLAY();
    TONVIK_REQUIRE_JACK();
    build (true);
    // The Recordings folder is a plain file now: no take can go into it.
    const auto folder = recordings();
    ASSERT_TRUE (folder.deleteRecursively());
    ASSERT_TRUE (folder.replaceWithText ("not a folder"));
    recordASecond();
    EXPECT_TRUE (dialogText().startsWith ("Take not saved | The take could not be written")) << dialogText();
    answerDialog (0);
    EXPECT_TRUE (recorder().hasUnsavedTake());
    EXPECT_EQ (panel->getCurrentTakeFile(), juce::File());
}

// With the media drive away (moved away, or unmounted with its empty mount point left), the take
// stays in the recorder and the save button's dialog opens in a folder that exists and says why;
// the save goes there, and nothing is made where the drive was, so the media folder still reads
// missing.
TEST_F (RecorderPanelTest, WhileTheMediaDriveIsAwayTheSaveGoesElsewhereAndMakesNoFolderInItsPlace)
{
    TONVIK_REQUIRE_DISPLAY();
    TONVIK_REQUIRE_JACK();
    const auto drive = home().getChildFile ("Drive");
    ASSERT_TRUE (drive.getChildFile ("Recordings/Old take.wav").create().wasOk());
    ASSERT_TRUE (UserMediaPaths::setChosenRoot (drive));
    build (true);
    int saves = 0;
    const auto ways = {MediaDrive::Away::movedAway, MediaDrive::Away::emptyFolderLeft,
                       MediaDrive::Away::unmounted};
    const auto cannot = MediaDrive::forEachWay (
        drive, ways,
        [&] (MediaDrive& media)
        {
            ASSERT_TRUE (media.takeAway());
            recordASecond();
            EXPECT_TRUE (dialogText().startsWith ("Take not saved | The media folder is missing"))
                << dialogText();
            answerDialog (0);
            ASSERT_TRUE (recorder().hasUnsavedTake());

            // A file under the missing folder is refused, not made on the local disk.
            EXPECT_FALSE (panel->saveTakeTo (drive.getChildFile ("Recordings/Take.wav"), AudioRecorder::mix));
            EXPECT_TRUE (media.placeUntouched());

            probe().save();
            juce::FileChooserDialogBox* dialog = nullptr;
            ASSERT_TRUE (tonvik::test::pumpUntil (
                [&]
                {
                    auto& modal = *juce::ModalComponentManager::getInstance();
                    for (int i = 0; i < modal.getNumModalComponents() && dialog == nullptr; ++i)
                        dialog = dynamic_cast<juce::FileChooserDialogBox*> (modal.getModalComponent (i));
                    return dialog != nullptr;
                },
                5000));
            EXPECT_EQ (dialog->getName(), "Save take (the media folder is missing)");
            auto* browser = tonvik::test::findChild<juce::FileBrowserComponent> (*dialog);
            ASSERT_NE (browser, nullptr);
            EXPECT_EQ (browser->getRoot(), home().getChildFile ("Music")) << "a folder that exists";
            const auto saved = home().getChildFile ("Music/Saved " + juce::String (++saves) + ".wav");
            ASSERT_TRUE (tonvik::test::answerFileDialog (saved));
            ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return saved.existsAsFile(); }, 5000));
            EXPECT_GT (saved.getSize(), 44);
            EXPECT_TRUE (media.placeUntouched()) << "nothing made where the drive was";
            EXPECT_TRUE (UserMediaPaths::chosenRootMissing()) << "the warning stays";

            ASSERT_TRUE (media.putBack());
            EXPECT_FALSE (UserMediaPaths::chosenRootMissing());
            EXPECT_TRUE (drive.getChildFile ("Recordings/Old take.wav").existsAsFile());
            EXPECT_FALSE (drive.getChildFile ("Recordings/Take.wav").exists());
            probe().close(); // the next way records a take of its own
        });
    if (cannot.isNotEmpty())
        GTEST_SKIP() << "The unmounted drive was not tried: " << cannot;
}

// Renaming trims, makes a legal name and drops trailing dots; an existing name is refused in
// words; the current take follows its file.
TEST_F (RecorderPanelTest, RenameMovesTheFileOrSaysWhyNot)
{
    TONVIK_REQUIRE_DISPLAY();
    const auto take = recordings().getChildFile ("Take 2.wav");
    writeWav (take, 0.5);
    writeWav (recordings().getChildFile ("Solo.wav"), 0.5);
    build (false);
    probe().load (take);
    ASSERT_EQ (panel->getCurrentTakeFile(), take);

    auto renameTo = [this] (const juce::File& file, const juce::String& typed)
    {
        probe().rename (file);
        auto* dialog = waitForDialog();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getName(), "Rename take");
        dialog->getTextEditor ("name")->setText (typed);
        answerDialog (1);
    };
    renameTo (take, "  My riff.  ");
    const auto renamed = recordings().getChildFile ("My riff.wav");
    EXPECT_TRUE (renamed.existsAsFile());
    EXPECT_FALSE (take.exists());
    EXPECT_EQ (panel->getCurrentTakeFile(), renamed);
    EXPECT_EQ (recorder().getTakeLabel(), "My riff");

    renameTo (renamed, "Solo");
    EXPECT_EQ (dialogText(), "Could not rename take | A take with that name already exists.");
    answerDialog (0);
    EXPECT_TRUE (renamed.existsAsFile());

    // A file that vanished meanwhile cannot be moved: that is said too, not shown as done.
    const auto gone = recordings().getChildFile ("Gone.wav");
    writeWav (gone, 0.2);
    probe().rename (gone);
    ASSERT_NE (waitForDialog(), nullptr);
    waitForDialog()->getTextEditor ("name")->setText ("Found");
    gone.deleteFile();
    answerDialog (1);
    EXPECT_EQ (dialogText(), "Could not rename take | The file is in use or read-only.");
    answerDialog (0);
    EXPECT_FALSE (recordings().getChildFile ("Found.wav").exists());
}

// In the TAKES list Ctrl+click only selects and the right button opens the menu, whose delete
// moves every selected take to the freedesktop trash with its .trashinfo.
TEST_F (RecorderPanelTest, CtrlClickSelectsAndTheRightButtonDeletesTheSelectionToTheTrash)
{
    TONVIK_REQUIRE_DISPLAY();
    const auto older = recordings().getChildFile ("Older.wav"),
               newer = recordings().getChildFile ("Newer.wav");
    writeWav (older, 0.5);
    writeWav (newer, 0.5);
    older.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (5));
    build (false);
    ASSERT_EQ (panel->getTakeFiles(), (juce::Array<juce::File>{newer, older}));

    ASSERT_TRUE (clickAt (probe().rowOnScreen (1)));
    ASSERT_TRUE (
        tonvik::test::pumpUntil ([this, newer] { return panel->getCurrentTakeFile() == newer; }, 3000));
    ASSERT_TRUE (clickAt (probe().rowOnScreen (2), 1, "ctrl"));
    EXPECT_TRUE (tonvik::test::pumpUntil ([this] { return probe().list().isRowSelected (2); }, 10000));
    EXPECT_TRUE (probe().list().isRowSelected (1));
    EXPECT_TRUE (probe().list().isRowSelected (2));
    EXPECT_EQ (panel->getCurrentTakeFile(), newer);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);

    ASSERT_TRUE (clickAt (probe().rowOnScreen (2), 3));
    ASSERT_TRUE (tonvik::test::pumpUntil (menuOpen, 3000));
    // Up from the top of the menu reaches its last item, "Delete 2 takes...".
    ASSERT_TRUE (xdotool ({"key", "Up", "sleep", "0.1", "key", "Return"}));
    EXPECT_EQ (dialogText(), "Delete Takes | Move these 2 takes to the Trash?");
    answerDialog (1);
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return !older.exists() && !newer.exists(); }, 3000));
    for (auto* name : {"Older", "Newer"})
    {
        EXPECT_TRUE (Trash::homeTrash()
                         .getChildFile ("files")
                         .getChildFile (juce::String (name) + ".wav")
                         .existsAsFile());
        const auto info =
            Trash::homeTrash().getChildFile ("info").getChildFile (juce::String (name) + ".wav.trashinfo");
        ASSERT_TRUE (info.existsAsFile()) << name;
        EXPECT_TRUE (info.loadFileAsString().contains (
            "Path=" +
            recordings().getChildFile (juce::String (name) + ".wav").getFullPathName().replace (" ", "%20")));
    }
    EXPECT_TRUE (panel->getTakeFiles().isEmpty());
    EXPECT_FALSE (recorder().hasTake());
    EXPECT_EQ (panel->getCurrentTakeFile(), juce::File());
}

// "Show in file manager" starts xdg-open with the folder as its one argument: a take named
// with shell syntax never reaches a shell.
TEST_F (RecorderPanelTest, RevealPassesTheFolderAsOneArgumentWhateverTheTakeIsCalled)
{
    TONVIK_REQUIRE_DISPLAY();
    const auto bin = home().getChildFile ("bin");
    const auto argvFile = home().getChildFile ("xdg-open.argv");
    bin.createDirectory();
    const auto standIn = bin.getChildFile ("xdg-open");
    ASSERT_TRUE (standIn.replaceWithText (
        "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + argvFile.getFullPathName() + "'\n", false, false, "\n"));
    ASSERT_TRUE (standIn.setExecutePermission (true));
    const juce::String oldPath (std::getenv ("PATH"));
    setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);

    build (false);
    const juce::String song ("Song $(touch pwned) `touch pwned2` \"q\"");
    const auto folder = recorder().getTakeFolder (song);
    const auto take = folder.getChildFile ("Take $(touch pwned3) `touch pwned4`.wav");
    writeWav (take, 0.3);
    panel->getSongTitle = [song] { return song; };
    panel->refreshTakeList();
    ASSERT_EQ (panel->getTakeFiles().size(), 1);

    ASSERT_TRUE (clickAt (probe().rowOnScreen (1), 3));
    ASSERT_TRUE (tonvik::test::pumpUntil (menuOpen, 3000));
    // Up reaches the last item, "Delete...", from the hovered first item or from none; one more
    // is "Show in file manager".
    ASSERT_TRUE (xdotool ({"key", "Up", "sleep", "0.1", "key", "Up", "sleep", "0.1", "key", "Return"}));
    const auto started = tonvik::test::pumpUntil ([&] { return argvFile.existsAsFile(); }, 3000);
    setenv ("PATH", oldPath.toRawUTF8(), 1);
    ASSERT_TRUE (started) << dialogText() << " state " << (int)recorder().getState() << " menu "
                          << menuOpen();
    EXPECT_EQ (argvFile.loadFileAsString(), folder.getFullPathName() + "\n");
    for (auto* name : {"pwned", "pwned2", "pwned3", "pwned4"})
        EXPECT_TRUE (juce::File::getCurrentWorkingDirectory()
                         .findChildFiles (juce::File::findFiles, true, name)
                         .isEmpty() &&
                     !home().getChildFile (name).exists() && !folder.getChildFile (name).exists())
            << name;
}

// Save as: a new name inside Recordings renames the take (the old file goes to the trash); a
// copy elsewhere leaves it; a write that fails changes nothing.
TEST_F (RecorderPanelTest, SaveAsRenamesInsideRecordingsAndCopiesElsewhere)
{
    TONVIK_REQUIRE_DISPLAY();
    const auto take = recordings().getChildFile ("Take 1.wav");
    writeWav (take, 0.5);
    build (false);
    probe().load (take);
    ASSERT_EQ (panel->getCurrentTakeFile(), take);

    const auto outside = home().getChildFile ("Elsewhere/Copy.wav");
    outside.getParentDirectory().createDirectory();
    ASSERT_TRUE (panel->saveTakeTo (outside, AudioRecorder::mix));
    EXPECT_TRUE (outside.existsAsFile());
    EXPECT_TRUE (take.existsAsFile());
    EXPECT_EQ (panel->getCurrentTakeFile(), take);

    const auto blocked = home().getChildFile ("a file/inside.wav");
    ASSERT_TRUE (blocked.getParentDirectory().replaceWithText ("x"));
    EXPECT_FALSE (panel->saveTakeTo (blocked, AudioRecorder::mix));
    EXPECT_EQ (panel->getCurrentTakeFile(), take);
    EXPECT_EQ (panel->getTakeFiles().size(), 1);

    const auto renamed = recordings().getChildFile ("Keeper.wav");
    ASSERT_TRUE (panel->saveTakeTo (renamed, AudioRecorder::mix));
    EXPECT_FALSE (take.exists());
    EXPECT_TRUE (Trash::homeTrash().getChildFile ("files/Take 1.wav").existsAsFile());
    EXPECT_EQ (panel->getCurrentTakeFile(), renamed);
    EXPECT_EQ (panel->getTakeFiles(), juce::Array<juce::File>{renamed});
    EXPECT_TRUE (probe().list().isRowSelected (1));
}

// Damaged audio files in the take folder list with 0:00 and, loaded, say they could not be
// read while the take in the recorder stays.
TEST_F (RecorderPanelTest, DamagedTakeFilesAreListedAndRefusedInWords)
{
    TONVIK_REQUIRE_DISPLAY();
    const auto good = recordings().getChildFile ("Good.wav");
    writeWav (good, 0.5);
    juce::MemoryBlock header;
    good.loadFileAsData (header);
    header.setSize (30);
    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> make;
    };
    const Case cases[] = {
        {"Empty.wav", [] (const juce::File& f) { f.create(); }},
        {"Text.wav", [] (const juce::File& f) { f.replaceWithText ("not audio at all"); }},
        {"Cut header.wav",
         [&header] (const juce::File& f) { f.replaceWithData (header.getData(), header.getSize()); }},
        {"Noise.flac",
         [] (const juce::File& f)
         {
             juce::MemoryBlock noise (4096);
             juce::Random random (7);
             random.fillBitsRandomly (noise.getData(), noise.getSize());
             f.replaceWithData (noise.getData(), noise.getSize());
         }},
    };
    for (auto& c : cases)
        c.make (recordings().getChildFile (c.name));
    build (false);
    probe().load (good);
    ASSERT_EQ (panel->getCurrentTakeFile(), good);
    EXPECT_EQ (panel->getTakeFiles().size(), 5);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = recordings().getChildFile (c.name);
        EXPECT_EQ (probe().seconds (file), 0.0);
        probe().load (file);
        EXPECT_EQ (dialogText(),
                   "Could not open audio | That file could not be read. The current take was kept.");
        answerDialog (0);
        EXPECT_EQ (panel->getCurrentTakeFile(), good);
        EXPECT_TRUE (recorder().hasTake());
    }
}

// Of the dropped files the first readable audio file loads; one from outside Recordings plays
// as a take with no file, so the trash button only closes it.
TEST_F (RecorderPanelTest, DroppedAudioLoadsTheFirstAudioFile)
{
    TONVIK_REQUIRE_DISPLAY();
    build (false);
    const auto text = home().getChildFile ("notes.txt"), wav = home().getChildFile ("Outside.wav");
    text.replaceWithText ("hello");
    writeWav (wav, 0.5);
    EXPECT_FALSE (panel->isInterestedInFileDrag ({text.getFullPathName()}));
    EXPECT_TRUE (panel->isInterestedInFileDrag ({text.getFullPathName(), wav.getFullPathName()}));
    panel->filesDropped ({text.getFullPathName(), wav.getFullPathName()}, 10, 10);
    ASSERT_TRUE (recorder().hasTake());
    EXPECT_EQ (recorder().getState(), State::playing);
    EXPECT_EQ (panel->getCurrentTakeFile(), juce::File());
    EXPECT_EQ (probe().trashTooltip(), "Discard take / clear");
}

// The clock, its count-down and the suggested save names follow their rules.
TEST (RecorderClock, FormatsAndSuggestedNames)
{
    struct Case
    {
        double seconds;
        bool countDown;
        const char* text;
    };
    const Case cases[] = {{59.6, false, "01:00"},  {59.6, true, "-01:00"},   {0.0, true, "-00:00"},
                          {300.0, true, "-05:00"}, {3725.0, false, "62:05"}, {-3.2, false, "00:03"}};
    for (auto& c : cases)
        EXPECT_EQ (RecorderComponent::formatClock (c.seconds, c.countDown), c.text) << c.seconds;
}

TEST_F (RecorderPanelTest, SuggestedNamesStripOldEndings)
{
    build (false);
    struct Case
    {
        const char* label;
        AudioRecorder::SaveContent content;
        const char* name;
    };
    const Case cases[] = {{"Riff_dub2", AudioRecorder::mix, "Riff.wav"},
                          {"Take 3 - Mix", AudioRecorder::practiceMix, "Take 3 - Practice Mix.wav"},
                          {"Take 3 - Mix - dub 12", AudioRecorder::dubOnly, "Take 3 - Dub 1.wav"},
                          {"Jam_practice_mix_mix", AudioRecorder::mix, "Jam.wav"},
                          {"", AudioRecorder::mix, "Take.wav"},
                          {"Take 4 - dub x", AudioRecorder::mix, "Take 4 - dub x.wav"}};
    for (auto& c : cases)
    {
        recorder().setTakeLabel (c.label);
        EXPECT_EQ (panel->suggestedSaveName (c.content), c.name) << c.label;
    }
}

// With no take and no count-in REC waits for input; STOP cancels it and nothing is written.
// With one bar of count-in in 4/4 the recorder is armed with four beats and the click turns on.
TEST_F (RecorderPanelTest, WaitingAndCountInStates)
{
    TONVIK_REQUIRE_DISPLAY();
    build (false);
    // The key map above the panel says Escape is the stop action.
    panel->shortcuts.actionFor = [] (const juce::KeyPress& key)
    { return key == juce::KeyPress::escapeKey ? juce::String ("stop") : juce::String(); };
    panel->handleRecord();
    EXPECT_EQ (recorder().getState(), State::waitingForInput);
    EXPECT_EQ (probe().rec().getButtonText(), "STOP");
    EXPECT_EQ (probe().clock().getText(), "WAITING");
    EXPECT_EQ (probe().clock().getTooltip(), "Play to start recording; STOP or Escape cancels.");
    ASSERT_TRUE (tonvik::test::pumpUntil ([this] { return panel->hasKeyboardFocus (true); }, 2000));
    // The window manager may hand the window the X focus only now, and JUCE then moves the
    // keyboard focus to the window itself: the key goes in once both foci are the panel's.
    ASSERT_TRUE (tonvik::test::pressKeyUntil (*panel, "Escape",
                                              [this] { return recorder().getState() == State::idle; }));
    EXPECT_EQ (recorder().getState(), State::idle);
    EXPECT_FALSE (recorder().hasTake());
    EXPECT_EQ (probe().rec().getButtonText(), "REC");
    EXPECT_TRUE (recordings().findChildFiles (juce::File::findFiles, false, "*.wav").isEmpty());

    engine.getMetronome().setCountInBars (2);
    panel->updateFromState();
    EXPECT_EQ (probe().countIn().getButtonText(), "2 BARS");
    probe().countIn().triggerClick();
    tonvik::test::drainMessages();
    EXPECT_EQ (engine.getMetronome().getCountInBars(), 0);
    EXPECT_EQ (probe().countIn().getButtonText(), "OFF");
    probe().countIn().triggerClick();
    tonvik::test::drainMessages();
    EXPECT_EQ (probe().countIn().getButtonText(), "1 BAR");

    panel->handleRecord();
    EXPECT_EQ (recorder().getState(), State::countingIn);
    EXPECT_EQ (recorder().getCountInBeatsLeft(), 4);
    EXPECT_EQ (probe().clock().getText(), "COUNT IN  4");
    EXPECT_TRUE (engine.getMetronome().isClickEnabled());
    EXPECT_FALSE (panel->saveFromShortcut());
    EXPECT_FALSE (panel->undoFromShortcut());
    panel->handleStop();
    EXPECT_TRUE (tonvik::test::pumpUntil ([this] { return !engine.getMetronome().isClickEnabled(); }, 10000));
    EXPECT_FALSE (recorder().hasTake());
}
} // namespace

// When some takes of a multi-delete cannot be moved to the trash, the message counts those
// takes, not the ones chosen; the others are in the trash.
TEST_F (RecorderPanelTest, AFailedDeleteCountsTheTakesThatStayed)
{
    TONVIK_REQUIRE_DISPLAY();
    build (false);
    struct Case
    {
        int vanished;
        const char* title;
    };
    for (const auto& c : {Case{1, "Could not delete take"}, Case{2, "Could not delete 2 takes"}})
    {
        SCOPED_TRACE (c.vanished);
        juce::Array<juce::File> takes;
        for (auto* name : {"One", "Two", "Three"})
        {
            takes.add (recordings().getChildFile (juce::String (name) + ".wav"));
            writeWav (takes.getLast(), 0.2);
        }
        panel->refreshTakeList();
        probe().remove (takes);
        EXPECT_EQ (dialogText(), "Delete Takes | Move these 3 takes to the Trash?");
        // Gone from the folder while the question was open: these cannot be moved.
        for (int i = 0; i < c.vanished; ++i)
            ASSERT_TRUE (takes[i].deleteFile());
        answerDialog (1);
        EXPECT_EQ (dialogText(), juce::String (c.title) + " | The file is in use or read-only.");
        answerDialog (0);
        for (int i = c.vanished; i < takes.size(); ++i)
            EXPECT_FALSE (takes[i].exists()) << takes[i].getFileName();
        EXPECT_TRUE (panel->getTakeFiles().isEmpty());
    }
}

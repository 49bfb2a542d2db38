// The FILE menu's exports: loop and mix WAVs in one folder per jam under Jams/Exports, compared
// sample by sample with the parts; the folder asked for once, named safely and removed again when
// an export leaves it empty; a full disk leaves no file behind; a mix sent to Practice.
#include "jam_window/JamWindowFixture.h"
#include "jam/RiffManager.h"
#include "look/ThemedDialogs.h"
#include "storage/UserMediaPaths.h"
#include "storage/UserProfileManager.h"
#include "support/FileDialogs.h"
#include "support/Waits.h"

#include "storage/helpers/ScopedTmpfs.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <deque>

using R = RiffRecorder;
using tonvik::test::pumpUntil;

namespace
{
// The file dialog: records what was asked and answers from a queue; with the queue empty it
// takes the suggested file when told to, else it is cancelled.
struct Dialogs
{
    std::vector<RiffRecorderComponent::FileRequest> asked;
    std::deque<juce::File> answers;
    bool takeSuggested = false;

    void install (RiffRecorderComponent& w)
    {
        w.chooseFile = [this] (const RiffRecorderComponent::FileRequest& request,
                               std::function<void (juce::File)> answer)
        {
            asked.push_back (request);
            auto file = takeSuggested ? request.start : juce::File();
            if (!answers.empty())
            {
                file = answers.front();
                answers.pop_front();
            }
            answer (file);
        };
    }
};

int openDialogs()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents();
}

juce::AlertWindow* waitForDialog()
{
    pumpUntil ([] { return openDialogs() > 0; }, 3000);
    return openDialogs() > 0 ? dynamic_cast<juce::AlertWindow*> (
                                   juce::ModalComponentManager::getInstance()->getModalComponent (0))
                             : nullptr;
}

void answer (int result, const juce::String& name = {})
{
    auto* dialog = waitForDialog();
    ASSERT_NE (dialog, nullptr);
    if (name.isNotEmpty())
        dialog->getTextEditor ("name")->setText (name);
    dialog->exitModalState (result);
    tonvik::test::drainMessages();
}

std::vector<float> sine (int samples, double frequency, float level)
{
    std::vector<float> out ((size_t)samples);
    for (int i = 0; i < samples; ++i)
        out[(size_t)i] =
            level * (float)std::sin (juce::MathConstants<double>::twoPi * frequency * i / 48000.0);
    return out;
}

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio ((int)reader->numChannels, (int)reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

// The largest difference between a file's left channel from an offset and the expected samples.
float worstDifference (const juce::AudioBuffer<float>& audio, int offset, const std::vector<float>& expected)
{
    if (audio.getNumSamples() < offset + (int)expected.size())
        return 1.0f;
    float worst = 0.0f;
    for (size_t i = 0; i < expected.size(); ++i)
        worst = juce::jmax (worst, std::abs (audio.getSample (0, offset + (int)i) - expected[i]));
    return worst;
}

juce::File exportsRoot()
{
    return UserMediaPaths::jamSubfolder (true);
}

int filesUnder (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*");
}
} // namespace

TEST_F (JamWindowTest, ExportedLoopsAndMixesHoldThePartsSampleForSample)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& w = open();
    Dialogs dialogs;
    dialogs.install (w);
    transport.setBpm (120.0); // a 4/4 bar is two seconds
    w.setFormHasSectionB (true);
    const auto a = sine (96000, 220.0, 0.4f), b = sine (96000, 330.0, 0.3f);
    ASSERT_TRUE (looper.restoreSectionContent (R::sectionA, a.data(), a.data(), 96000, 1));
    ASSERT_TRUE (looper.restoreSectionContent (R::sectionB, b.data(), b.data(), 96000, 1));
    looper.setDrumsEnabled (R::sectionA, false);
    looper.setDrumsEnabled (R::sectionB, false);
    looper.setLoopLevelDb (0.0f);

    // No jam loaded: the first export asks for a name, which loses its trailing dot and space.
    w.saveLoop();
    answer (1, "Riff 7. ");
    const auto folder = exportsRoot().getChildFile ("Riff 7");
    EXPECT_TRUE (folder.isDirectory());
    auto* which = waitForDialog();
    ASSERT_NE (which, nullptr);
    EXPECT_EQ (which->getName(), "Export loops");
    dialogs.takeSuggested = true;
    answer (3); // both
    ASSERT_EQ (dialogs.asked.size(), 2u);
    EXPECT_EQ (dialogs.asked[0].title, "Export loop A");
    EXPECT_EQ (dialogs.asked[0].start, folder.getChildFile ("Riff 7-Verse.wav"));
    EXPECT_TRUE (dialogs.asked[0].save);
    EXPECT_EQ (dialogs.asked[1].start, folder.getChildFile ("Riff 7-Chorus.wav"));
    EXPECT_EQ (w.getStatusText(), "Exported  Riff 7-Chorus.wav");
    EXPECT_EQ (looper.unsavedMask.load(), 0) << "exported parts count as saved";
    EXPECT_EQ (worstDifference (readWav (folder.getChildFile ("Riff 7-Verse.wav")), 0, a), 0.0f);
    EXPECT_EQ (worstDifference (readWav (folder.getChildFile ("Riff 7-Chorus.wav")), 0, b), 0.0f);

    // The mix goes to the same folder without asking; a name typed without extension gets .wav.
    dialogs.answers.push_back (folder.getChildFile ("take one"));
    w.saveMix();
    EXPECT_EQ (openDialogs(), 0);
    EXPECT_EQ (dialogs.asked.back().title, "Export mix");
    EXPECT_EQ (dialogs.asked.back().start, folder.getChildFile ("Riff 7-mix.wav"));
    EXPECT_EQ (w.getStatusText(), "Exported mix  take one.wav");
    const auto mix = readWav (folder.getChildFile ("take one.wav"));
    EXPECT_EQ (mix.getNumSamples(), 192000);
    EXPECT_LT (worstDifference (mix, 0, a), 1.0e-5f) << "A, then B, at the loop level";
    EXPECT_LT (worstDifference (mix, 96000, b), 1.0e-5f);

    // Sent to Practice twice: two practice mixes, the second numbered.
    std::vector<juce::StringArray> sent;
    w.onSendMixToPractice =
        [&sent] (const juce::File& file, const juce::String& jam, const juce::String& preset)
    {
        sent.push_back (juce::StringArray (file.getFullPathName(), jam, preset));
        return sent.size() == 1;
    };
    w.getCurrentPresetName = [] { return juce::String ("Crunch"); };
    w.sendMixToPractice();
    EXPECT_EQ (w.getStatusText(), "Added to Practice  Riff 7");
    w.sendMixToPractice();
    EXPECT_EQ (w.getStatusText(), "Mix saved, but Practice could not add it  Riff 7-practice2.wav");
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (sent[0][0], folder.getChildFile ("Riff 7-practice.wav").getFullPathName());
    EXPECT_EQ (sent[0][1], "Riff 7");
    EXPECT_EQ (sent[0][2], "Crunch");
    EXPECT_EQ (sent[1][0], folder.getChildFile ("Riff 7-practice2.wav").getFullPathName());
    EXPECT_LT (worstDifference (readWav (folder.getChildFile ("Riff 7-practice2.wav")), 96000, b), 1.0e-5f);
}

TEST_F (JamWindowTest, ExportFoldersAreAskedForOnceAndRemovedWhenAnExportLeavesThemEmpty)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& w = open();
    Dialogs dialogs;
    dialogs.install (w);
    putTake (R::sectionA, 2.0);

    // Cancelled, or a name of dots and spaces: nothing is made and nothing is said.
    w.saveLoop();
    answer (0);
    w.saveLoop();
    answer (1, " . . ");
    EXPECT_EQ (openDialogs(), 0);
    EXPECT_TRUE (dialogs.asked.empty());
    EXPECT_EQ (filesUnder (exportsRoot()), 0);

    // One part: no question; cancelling its dialog removes the folder this export made.
    w.saveLoop();
    answer (1, "Demo");
    ASSERT_EQ (dialogs.asked.size(), 1u);
    EXPECT_EQ (dialogs.asked[0].start.getFileName(), "Demo-Verse.wav");
    EXPECT_FALSE (exportsRoot().getChildFile ("Demo").exists());

    // The name is kept: a folder that was there already stays, even left empty.
    ASSERT_TRUE (exportsRoot().getChildFile ("Demo").createDirectory().wasOk());
    w.saveLoop();
    EXPECT_EQ (openDialogs(), 0);
    EXPECT_EQ (dialogs.asked.size(), 2u);
    EXPECT_TRUE (exportsRoot().getChildFile ("Demo").isDirectory());

    // "Both" into a new folder: cancelling A still offers B; cancelling both removes the folder.
    ASSERT_TRUE (exportsRoot().getChildFile ("Demo").deleteRecursively());
    w.setFormHasSectionB (true);
    putTake (R::sectionB, 2.0);
    w.saveLoop();
    answer (3);
    ASSERT_EQ (dialogs.asked.size(), 4u);
    EXPECT_EQ (dialogs.asked[2].title, "Export loop A");
    EXPECT_EQ (dialogs.asked[3].title, "Export loop B");
    EXPECT_FALSE (exportsRoot().getChildFile ("Demo").exists());

    // On the LOOPER page the files are named after the loops.
    w.setLoopMode (true);
    EXPECT_EQ (w.loopExportName (R::sectionA, exportsRoot().getChildFile ("Demo")), "Demo-Loop A");
    EXPECT_EQ (w.loopExportName (R::sectionB, exportsRoot().getChildFile ("Demo")), "Demo-Loop B");

    // Clearing unsaved loops asks first, then empties both parts and the undo history.
    w.confirmClearEverything();
    auto* confirm = waitForDialog();
    ASSERT_NE (confirm, nullptr);
    EXPECT_EQ (confirm->getName(), "Clear all loops");
    answer (1);
    EXPECT_FALSE (looper.hasSection (R::sectionA));
    EXPECT_FALSE (looper.hasSection (R::sectionB));
    EXPECT_TRUE (w.getUndoSteps().empty());
    EXPECT_EQ (w.getStatusText(), "Cleared");
}

// A take that belongs to no saved jam is exported as the "New jam" it is shown as, never under the
// name of the jam exported before it: after "+", and after a restore that kept the take.
TEST_F (JamWindowTest, ATakeOfNoSavedJamIsExportedAsNewJamNotAsTheJamBefore)
{
    TONVIK_REQUIRE_DISPLAY();
    UserProfileManager::ensureInitialised();
    RiffManager library;
    const auto q110 = library.addJam ("Q110", {});
    ASSERT_GE (q110, 0);
    auto& w = open();
    Dialogs dialogs;
    dialogs.install (w);
    w.attachLibrary (library);
    const auto newJamFile = exportsRoot().getChildFile ("New jam").getChildFile ("New jam-Verse.wav");

    // Q110 loaded with a take, its loops exported (the dialog cancelled).
    auto exportQ110 = [&]
    {
        w.loadSidebarEntry (true, library.findJamIndex ("Q110"));
        ASSERT_EQ (w.getJamManager()->findLoadedJam(), library.findJamIndex ("Q110"));
        putTake (R::sectionA, 1.0);
        w.saveLoop();
        EXPECT_EQ (openDialogs(), 0) << "a saved jam's name is not asked for";
        ASSERT_FALSE (dialogs.asked.empty());
        EXPECT_EQ (dialogs.asked.back().start,
                   exportsRoot().getChildFile ("Q110").getChildFile ("Q110-Verse.wav"));
    };
    // The export of the take that follows proposes "New jam", and goes there.
    auto expectNewJamExport = [&]
    {
        EXPECT_EQ (w.jamNameLabel.getText(), "New jam");
        const auto before = dialogs.asked.size();
        w.saveLoop();
        auto* prompt = waitForDialog();
        ASSERT_NE (prompt, nullptr) << "the take's name is asked for";
        EXPECT_EQ (prompt->getName(), "Name this jam");
        EXPECT_EQ (prompt->getTextEditorContents ("name"), "New jam");
        answer (1);
        ASSERT_EQ (dialogs.asked.size(), before + 1);
        EXPECT_EQ (dialogs.asked.back().start, newJamFile);
    };

    {
        SCOPED_TRACE ("a new jam started with +");
        exportQ110();
        ASSERT_TRUE (w.startNewJam());
        putTake (R::sectionA, 1.0);
        expectNewJamExport();
    }
    {
        SCOPED_TRACE ("a take kept through a restore");
        exportQ110();
        const auto backup = library.getJamIndexFile().loadFileAsString();
        ASSERT_TRUE (w.startNewJam());
        putTake (R::sectionA, 1.0);
        ASSERT_TRUE (w.pollJamAutoSave (juce::Time::getMillisecondCounter(), true)) << "saved as a jam";
        const auto saved = w.getJamManager()->findLoadedJam();
        ASSERT_GE (saved, 0);
        // Exported under the jam it was saved as, which the backup does not hold.
        w.saveLoop();
        EXPECT_EQ (dialogs.asked.back().start.getParentDirectory(),
                   exportsRoot().getChildFile (library.getJamName (saved)));
        // The restore, as the main window does it: the library read again, the jam reopened.
        w.noteTakeBeforeLibraryReload();
        ASSERT_TRUE (library.getJamIndexFile().replaceWithText (backup));
        library.loadFromDisk();
        w.refreshLibraryBrowser();
        w.reopenJamFromReloadedLibrary();
        ASSERT_LT (w.getJamManager()->findLoadedJam(), 0);
        expectNewJamExport();
    }
}

TEST_F (JamWindowTest, AFullDiskFailsTheExportAndLeavesNoFileBehind)
{
    TONVIK_REQUIRE_DISPLAY();
    ScopedTmpfs exports (exportsRoot(), "64k");
    TONVIK_REQUIRE_TMPFS (exports);
    auto& w = open();
    Dialogs dialogs;
    dialogs.install (w);
    dialogs.takeSuggested = true;
    transport.setBpm (120.0);
    putTake (R::sectionA, 2.0); // 750 KiB as a float WAV
    bool sent = false;
    w.onSendMixToPractice = [&sent] (const juce::File&, const juce::String&, const juce::String&)
    {
        sent = true;
        return true;
    };

    w.saveLoop();
    answer (1, "Full");
    EXPECT_EQ (w.getStatusText(), "Loop export failed");
    w.saveMix();
    EXPECT_EQ (w.getStatusText(), "Mix export failed");
    w.sendMixToPractice();
    EXPECT_EQ (w.getStatusText(), "Mix export failed");
    EXPECT_FALSE (sent);

    // No half-written WAV and no temporary file; the folder made for the export is gone again.
    juce::StringArray left;
    for (const auto& entry :
         juce::RangedDirectoryIterator (exportsRoot(), true, "*", juce::File::findFilesAndDirectories))
        left.add (entry.getFile().getFullPathName());
    EXPECT_TRUE (left.isEmpty()) << left.joinIntoString ("\n");
    EXPECT_EQ (looper.unsavedMask.load(), 1) << "the take is still the unsaved one";
}

// On a read-only media drive the export says which folder is read-only and the way out.
TEST_F (JamWindowTest, AnExportOnAReadOnlyMediaFolderSaysWhy)
{
    TONVIK_REQUIRE_DISPLAY();
    ScopedTmpfs music (home().getChildFile ("Music"), "2m");
    TONVIK_REQUIRE_TMPFS (music);
    const auto media = UserMediaPaths::root();
    ASSERT_TRUE (exportsRoot().isDirectory());
    ASSERT_TRUE (music.makeReadOnly());
    auto& w = open();
    Dialogs dialogs;
    dialogs.install (w);
    dialogs.takeSuggested = true;
    putTake (R::sectionA, 1.0);

    w.saveLoop();
    answer (1, "Song");
    auto* failed = waitForDialog();
    ASSERT_NE (failed, nullptr);
    EXPECT_EQ (ThemedDialogs::messageOf (*failed),
               "The jam's export folder could not be created: " + media.getFullPathName() +
                   " is read-only. Choose another folder in Settings > FILES & BACKUP.");
    failed->exitModalState (0);
    tonvik::test::drainMessages();
    EXPECT_EQ (looper.unsavedMask.load(), 1) << "the take is still the unsaved one";
}

// A Jam window closed while its export's file dialog is open takes the dialog with it: nothing is
// left modal, and nothing outlives the window for the framework's shutdown to free.
TEST_F (JamWindowTest, ClosingTheWindowWithItsFileDialogOpenClosesTheDialog)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& w = open();
    putTake (R::sectionA, 2.0);
    auto& modal = *juce::ModalComponentManager::getInstance();
    const auto dialogOpen = [&]
    {
        for (int i = 0; i < modal.getNumModalComponents(); ++i)
            if (dynamic_cast<juce::FileChooserDialogBox*> (modal.getModalComponent (i)) != nullptr)
                return true;
        return false;
    };
    w.saveMix();
    answer (1, "Demo");
    ASSERT_TRUE (pumpUntil (dialogOpen, 5000));

    window.reset();
    EXPECT_TRUE (pumpUntil ([&] { return modal.getNumModalComponents() == 0; }, 5000))
        << modal.getNumModalComponents() << " left modal, the file dialog "
        << (dialogOpen() ? "among them" : "not");
}

// Through the real file dialog, names typed without ".wav": the export asks before it replaces a
// file under the name it really writes (Cancel leaves it byte-equal and says nothing exported),
// and a name starting with a dot is written whole, in a new folder that stays.
TEST_F (JamWindowTest, ExportsAskBeforeReplacingTheFileTheyWriteAndKeepADotName)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& w = open();
    putTake (R::sectionA, 2.0);
    const auto folder = exportsRoot().getChildFile ("Demo");

    w.saveMix();
    answer (1, "Demo");
    ASSERT_TRUE (tonvik::test::answerFileDialog (folder.getChildFile (".hidden mix")));
    const auto hidden = folder.getChildFile (".hidden mix.wav");
    EXPECT_TRUE (hidden.existsAsFile());
    EXPECT_GT (readWav (hidden).getNumSamples(), 0);
    EXPECT_EQ (w.getStatusText(), "Exported mix  .hidden mix.wav");
    EXPECT_EQ (filesUnder (folder), 1);

    const auto earlierLoop = folder.getChildFile ("Verse take.wav");
    const auto earlierMix = folder.getChildFile ("Full mix.wav");
    ASSERT_TRUE (earlierLoop.replaceWithText ("an earlier loop export"));
    ASSERT_TRUE (earlierMix.replaceWithText ("an earlier mix export"));
    struct Case
    {
        const char* name;
        std::function<void()> start;
        juce::File existing;
        juce::String exported;
    };
    const Case cases[] = {
        {"loop", [&w] { w.saveLoop(); }, earlierLoop, "Exported  Verse take.wav"},
        {"mix", [&w] { w.saveMix(); }, earlierMix, "Exported mix  Full mix.wav"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto before = c.existing.loadFileAsString();
        c.start();
        ASSERT_TRUE (tonvik::test::answerFileDialog (c.existing.withFileExtension ({})));
        auto* question = waitForDialog();
        ASSERT_NE (question, nullptr);
        EXPECT_EQ (question->getName(), "Replace file");
        EXPECT_EQ (ThemedDialogs::messageOf (*question), "\"" + c.existing.getFileName() +
                                                             "\" already exists in " +
                                                             folder.getFullPathName() + ". Replace it?");
        answer (0);
        EXPECT_EQ (c.existing.loadFileAsString(), before);
        EXPECT_NE (w.getStatusText(), c.exported);

        c.start();
        ASSERT_TRUE (tonvik::test::answerFileDialog (c.existing.withFileExtension ({})));
        answer (1);
        EXPECT_GT (readWav (c.existing).getNumSamples(), 0);
        EXPECT_EQ (w.getStatusText(), c.exported);
    }
    EXPECT_TRUE (hidden.existsAsFile());
}

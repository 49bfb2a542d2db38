// The jam saves itself into the library 500 ms after its last change, retries a failed save
// after 5 s, shows what it wrote under LOOPS, and comes back after a restart.
#include "JamPartFiles.h"
#include "JamWindowFixture.h"
#include "jam/RiffManager.h"
#include "storage/UserMediaPaths.h"

#include "../storage/helpers/ScopedTmpfs.h"

using R = RiffRecorder;

namespace
{
// The bytes of a file, empty when it cannot be read.
juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

juce::File jamFolder (const RiffManager& library)
{
    return library.getJamFolder ("Jam 1");
}

// The LOOPS row reached by opening each named row along the path; null when one is missing.
juce::TreeViewItem* loopRow (RiffRecorderComponent& w, const juce::StringArray& path)
{
    auto* item = w.getSidebar()->loops.tree.getRootItem();
    for (const auto& name : path)
    {
        juce::TreeViewItem* found = nullptr;
        for (int i = 0; item != nullptr && i < item->getNumSubItems() && found == nullptr; ++i)
            if (item->getSubItem (i)->getAccessibilityName() == name)
                found = item->getSubItem (i);
        if (found == nullptr)
            return nullptr;
        found->setOpen (true);
        item = found;
    }
    return item;
}
} // namespace

TEST_F (JamWindowTest, AutoSaveWritesTheJamHalfASecondAfterItsLastChange)
{
    TONVIK_REQUIRE_DISPLAY();
    RiffManager library;
    auto& w = open();
    w.attachLibrary (library);
    const juce::uint32 t0 = 100000;
    const auto jamsAtStart = library.getNumJams(); // the profile's first-run jams
    EXPECT_TRUE (w.pollJamAutoSave (t0, false));
    EXPECT_EQ (library.getNumJams(), jamsAtStart) << "an empty jam is not kept";

    putTake (R::sectionA, 1.0);
    EXPECT_TRUE (w.pollJamAutoSave (t0, false));
    transport.setBpm (100.0); // a second change 200 ms later re-arms the wait
    EXPECT_TRUE (w.pollJamAutoSave (t0 + 200, false));
    EXPECT_TRUE (w.pollJamAutoSave (t0 + 699, false));
    EXPECT_EQ (library.getNumJams(), jamsAtStart);
    EXPECT_TRUE (w.pollJamAutoSave (t0 + 700, false));
    ASSERT_EQ (library.getNumJams(), jamsAtStart + 1);
    const auto saved = library.findJamIndex ("Jam 1");
    ASSERT_GE (saved, 0);
    EXPECT_TRUE (jamFolder (library).getChildFile ("A.wav").existsAsFile());
    EXPECT_FALSE (looper.hasUnsavedLoop());
    EXPECT_DOUBLE_EQ (library.getJam (saved)->bpm, 100.0);
    EXPECT_EQ (w.getJamManager()->getStatusText(), "Saved jam  Jam 1");

    // Changed and changed back within the wait: nothing more is written.
    const auto written = jamFolder (library).getChildFile ("A.wav").getLastModificationTime();
    transport.setBpm (110.0);
    EXPECT_TRUE (w.pollJamAutoSave (t0 + 1000, false));
    transport.setBpm (100.0);
    EXPECT_TRUE (w.pollJamAutoSave (t0 + 1200, false));
    EXPECT_TRUE (w.pollJamAutoSave (t0 + 2000, false));
    EXPECT_EQ (jamFolder (library).getChildFile ("A.wav").getLastModificationTime(), written);

    // While capturing the timer waits; a forced save fails.
    looper.setCountInBars (1);
    looper.beginOverdub();
    ASSERT_TRUE (w.isCapturingAny());
    EXPECT_TRUE (w.pollJamAutoSave (t0 + 3000, false));
    EXPECT_FALSE (w.pollJamAutoSave (t0 + 3000, true));
}

// A take on part A whose automatic save, half a second after it, fails; the take stays.
class JamAutoSaveFailureTest : public JamWindowTest
{
protected:
    static constexpr juce::uint32 t0 = 200000;

    RiffRecorderComponent& takeWithAFailedAutoSave (RiffManager& library)
    {
        auto& w = open();
        w.attachLibrary (library);
        putTake (R::sectionA, 1.0);
        EXPECT_TRUE (w.pollJamAutoSave (t0, false));
        EXPECT_FALSE (w.pollJamAutoSave (t0 + 500, false));
        EXPECT_TRUE (looper.hasSection (R::sectionA));
        return w;
    }
};

TEST_F (JamAutoSaveFailureTest, AFailedAutoSaveKeepsTheTakeShowsItAndRetriesAfterFiveSeconds)
{
    TONVIK_REQUIRE_DISPLAY();
    ScopedTmpfs music (home().getChildFile ("Music"), "2m");
    TONVIK_REQUIRE_TMPFS (music);
    const auto filler = home().getChildFile ("Music/filler");
    {
        juce::FileOutputStream out (filler);
        juce::HeapBlock<char> block (4096, true);
        while (out.write (block, 4096) && out.getPosition() < 4 * 1024 * 1024)
            out.flush();
    }
    RiffManager library;
    auto& w = takeWithAFailedAutoSave (library);
    EXPECT_EQ (w.getStatusText(), "Automatic save failed; your take is still here and Jam keeps retrying.");
    EXPECT_TRUE (looper.hasUnsavedLoop()) << "nothing is reported saved that is not";
    w.updateFromState();
    EXPECT_EQ (w.getStatusText(), "Automatic save failed; your take is still here and Jam keeps retrying.")
        << "the failure stays on the status line, not just until the next tick";

    filler.deleteFile(); // the disk has room again, but the next try waits its 5 s
    EXPECT_TRUE (w.pollJamAutoSave (t0 + 5499, false));
    EXPECT_TRUE (looper.hasUnsavedLoop());
    EXPECT_TRUE (w.pollJamAutoSave (t0 + 5500, false));
    EXPECT_FALSE (looper.hasUnsavedLoop());
    EXPECT_TRUE (jamFolder (library).getChildFile ("A.wav").existsAsFile());
    w.updateFromState();
    EXPECT_EQ (w.getStatusText(), "READY");
}

// On a read-only media drive the take stays and the status line names the folder, that it is
// read-only, and the way out.
TEST_F (JamAutoSaveFailureTest, AnAutoSaveOnAReadOnlyMediaFolderSaysWhy)
{
    TONVIK_REQUIRE_DISPLAY();
    ScopedTmpfs music (home().getChildFile ("Music"), "2m");
    TONVIK_REQUIRE_TMPFS (music);
    const auto media = UserMediaPaths::root();
    ASSERT_FALSE (UserMediaPaths::chosenRootMissing());
    ASSERT_TRUE (UserMediaPaths::jamSubfolder (false).isDirectory());
    ASSERT_TRUE (music.makeReadOnly());
    RiffManager library;
    auto& w = takeWithAFailedAutoSave (library);
    EXPECT_EQ (w.getStatusText(),
               "Not saved: " + media.getFullPathName() +
                   " is read-only. Choose another folder in Settings > FILES & BACKUP. Your "
                   "take is still here.");
    EXPECT_TRUE (looper.hasUnsavedLoop());
}

TEST_F (JamWindowTest, TheSavedJamComesBackAfterARestart)
{
    TONVIK_REQUIRE_DISPLAY();
    {
        RiffManager library;
        auto& w = open();
        w.attachLibrary (library);
        w.setFormHasSectionB (true);
        putTake (R::sectionA, 1.0, 0.25f);
        putTake (R::sectionB, 0.5, 0.5f);
        w.setPartName (R::sectionB, "Bridge");
        transport.setBpm (90.0);
        ASSERT_TRUE (w.pollJamAutoSave (1000, true));
        window.reset();
    }
    RiffRecorder restarted;
    restarted.prepare (48000.0, 512, 2);
    Transport newTransport;
    newTransport.prepare (48000.0);
    RiffManager library;
    const auto index = library.findJamIndex ("Jam 1");
    ASSERT_GE (index, 0);
    RiffRecorderComponent w (restarted, newTransport, metronome);
    w.attachLibrary (library);
    w.getJamManager()->loadLibraryEntry (true, index);
    EXPECT_EQ (restarted.getContentSamples (R::sectionA), 48000);
    EXPECT_EQ (restarted.getContentSamples (R::sectionB), 24000);
    EXPECT_TRUE (restarted.isSectionBEnabled());
    EXPECT_DOUBLE_EQ (newTransport.getBpm(), 90.0);
    EXPECT_EQ (w.partName (R::sectionB), "Bridge");
    EXPECT_FALSE (restarted.hasUnsavedLoop());
    EXPECT_TRUE (w.pollJamAutoSave (5000, false)) << "a loaded jam counts as saved";
}

TEST_F (JamWindowTest, ANewJamFromAutoSaveTakesTheOpenJamManagerSoTheNextEditLandsThere)
{
    TONVIK_REQUIRE_DISPLAY();
    RiffManager library;
    auto& w = open();
    w.getCurrentPresetName = [] { return juce::String ("  Clean Amp  "); };
    w.attachLibrary (library);
    const auto rock = library.findJamIndex ("Rock Groove");
    ASSERT_GE (rock, 0);
    w.showManager (true);
    w.getJamManager()->editLibraryEntry (true, rock);
    const auto rockBars = library.getJam (rock)->barsA;

    putTake (R::sectionA, 1.0);
    ASSERT_TRUE (w.pollJamAutoSave (1000, true));
    const auto added = library.findJamIndex ("Jam 1");
    ASSERT_GE (added, 0);
    EXPECT_EQ (library.getJam (added)->preset, "Clean Amp");
    auto& manager = *w.getJamManager();
    EXPECT_EQ (manager.getSelectedJam(), added);
    EXPECT_EQ (manager.nameEditor.getText(), "Jam 1");

    const auto newBars = rockBars == 3 ? 5 : 3;
    manager.barsBoxA.setSelectedId (newBars, juce::sendNotificationSync);
    EXPECT_EQ (library.getJam (added)->barsA, newBars);
    EXPECT_EQ (library.getJam (rock)->barsA, rockBars) << "the jam shown before is left alone";
}

TEST_F (JamWindowTest, EveryAutomaticSaveShowsTheAudioItWroteUnderLoops)
{
    TONVIK_REQUIRE_DISPLAY();
    RiffManager library;
    auto& w = open();
    ASSERT_GE (loadFromLibrary (w, library, "Rock Groove"), 0);
    w.getSidebar()->showSidebarTab (true);
    ASSERT_EQ (loopRow (w, {"Jams", "Rock Groove"}), nullptr) << "a jam without audio has no folder";

    // A take in a jam the library already held: its folder shows once the save wrote A.wav.
    putTake (R::sectionA, 1.0);
    ASSERT_TRUE (w.pollJamAutoSave (1000, false));
    ASSERT_TRUE (w.pollJamAutoSave (1500, false));
    ASSERT_TRUE (library.getJamFolder ("Rock Groove").getChildFile ("A.wav").existsAsFile());
    EXPECT_NE (loopRow (w, {"Jams", "Rock Groove", w.partName (R::sectionA)}), nullptr);
    EXPECT_EQ (loopRow (w, {"Jams", "Rock Groove", w.partName (R::sectionB)}), nullptr);

    // B recorded later while the jam's folder is open: the folder lists it after the save.
    w.setFormHasSectionB (true);
    putTake (R::sectionB, 0.5);
    ASSERT_TRUE (w.pollJamAutoSave (3000, false));
    ASSERT_TRUE (w.pollJamAutoSave (3500, false));
    ASSERT_TRUE (library.getJamFolder ("Rock Groove").getChildFile ("B.wav").existsAsFile());
    EXPECT_NE (loopRow (w, {"Jams", "Rock Groove", w.partName (R::sectionB)}), nullptr);
}

TEST_F (JamWindowTest, BarsChangedInTheJamManagerDuringATakeReachTheLooperWhenTheTakeEnds)
{
    TONVIK_REQUIRE_DISPLAY();
    RiffManager library;
    auto& w = open();
    const auto rock = loadFromLibrary (w, library, "Rock Groove");
    ASSERT_GE (rock, 0);
    auto& manager = *w.getJamManager();
    const auto barsBefore = library.getJam (rock)->barsA;
    putTake (R::sectionA, 1.0, 0.5f, barsBefore);
    ASSERT_TRUE (w.pollJamAutoSave (1000, true));

    // An overdub counts in; meanwhile the Manager gives part A another bar count.
    looper.setCountInBars (1);
    looper.beginOverdub();
    ASSERT_TRUE (w.isCapturingAny());
    w.showManager (true);
    manager.editLibraryEntry (true, rock);
    const auto newBars = barsBefore == 2 ? 4 : 2;
    manager.barsBoxA.setSelectedId (newBars, juce::sendNotificationSync);
    EXPECT_EQ (library.getJam (rock)->barsA, newBars);
    w.tick();
    EXPECT_EQ (looper.getBars (R::sectionA), barsBefore) << "the take in progress keeps its length";

    // The take ends: the looper takes the new count, the take stays, and the next save keeps both.
    w.showManager (false);
    w.handleStop();
    ASSERT_FALSE (w.isCapturingAny());
    EXPECT_EQ (looper.getBars (R::sectionA), newBars);
    EXPECT_TRUE (looper.hasSection (R::sectionA));
    ASSERT_TRUE (w.pollJamAutoSave (5000, true));
    EXPECT_EQ (library.getJam (rock)->barsA, newBars);
    EXPECT_TRUE (library.getJamFolder ("Rock Groove").getChildFile ("A.wav").existsAsFile());
}

TEST_F (JamWindowTest, TempoAndPatternChangedInTheJamManagerDuringATakeAreKeptAfterIt)
{
    TONVIK_REQUIRE_DISPLAY();
    RiffManager library;
    auto& w = open();
    const auto rock = loadFromLibrary (w, library, "Rock Groove");
    ASSERT_GE (rock, 0);
    auto& manager = *w.getJamManager();
    const auto bpmBefore = transport.getBpm();
    const auto styleBefore = looper.getStyle (R::sectionA);
    ASSERT_TRUE (looper.isDrumsEnabled (R::sectionA));

    // A take of part A starts; meanwhile the Manager gives the jam another tempo and part A another
    // pattern.
    metronome.setCountInBars (0);
    looper.setCountInBars (0);
    looper.startRecording();
    ASSERT_TRUE (runLooper (4000 * 512, [this] { return looper.isRecording(); }));
    w.showManager (true);
    manager.editLibraryEntry (true, rock);
    const auto newBpm = bpmBefore == 97.0 ? 98.0 : 97.0;
    const auto newStyle = styleBefore == 3 ? 2 : 3;
    manager.tempoLabel.setText (juce::String ((int)newBpm), juce::sendNotificationSync);
    manager.patternBoxA.setSelectedId (newStyle + 1, juce::sendNotificationSync);
    ASSERT_DOUBLE_EQ (library.getJam (rock)->bpm, newBpm);
    ASSERT_EQ (library.getJam (rock)->styleA, newStyle);
    w.tick();
    EXPECT_DOUBLE_EQ (transport.getBpm(), bpmBefore) << "the take in progress keeps its setup";
    EXPECT_EQ (looper.getStyle (R::sectionA), styleBefore);
    w.showManager (false);

    // The take ends on its own, and a save comes before the window's next tick (as when another jam
    // is chosen at once): it applies the edit first, keeps it, and keeps the take as recorded.
    ASSERT_TRUE (runLooper (4000 * 512, [&w] { return !w.isCapturingAny(); }));
    ASSERT_TRUE (looper.hasSection (R::sectionA));
    const auto takeSamples = looper.getContentSamples (R::sectionA);
    ASSERT_TRUE (w.pollJamAutoSave (juce::Time::getMillisecondCounter(), true));
    EXPECT_DOUBLE_EQ (transport.getBpm(), newBpm);
    EXPECT_EQ (looper.getStyle (R::sectionA), newStyle);
    EXPECT_DOUBLE_EQ (w.tempoStepper.getValue(), newBpm);
    EXPECT_EQ (w.patternBoxA.getSelectedId(), newStyle + 1);
    EXPECT_DOUBLE_EQ (library.getJam (rock)->bpm, newBpm);
    EXPECT_EQ (library.getJam (rock)->styleA, newStyle);
    EXPECT_EQ (looper.getContentSamples (R::sectionA), takeSamples);
    EXPECT_TRUE (library.getJamFolder ("Rock Groove").getChildFile ("A.wav").existsAsFile());

    // jams.xml holds them, and reopening the jam brings them back with its take.
    {
        RiffManager reread;
        const auto* stored = reread.getJam (reread.findJamIndex ("Rock Groove"));
        ASSERT_NE (stored, nullptr);
        EXPECT_DOUBLE_EQ (stored->bpm, newBpm);
        EXPECT_EQ (stored->styleA, newStyle);
    }
    looper.stop();
    manager.loadLibraryEntry (true, library.findJamIndex ("Slow Blues"));
    ASSERT_NE (transport.getBpm(), newBpm);
    manager.loadLibraryEntry (true, library.findJamIndex ("Rock Groove"));
    EXPECT_DOUBLE_EQ (transport.getBpm(), newBpm);
    EXPECT_EQ (looper.getStyle (R::sectionA), newStyle);
    EXPECT_EQ (looper.getContentSamples (R::sectionA), takeSamples);
}

TEST_F (JamWindowTest, ATempoChangedInTheJamManagerDuringATakeOnBLeavesTheTakesFormAndLevels)
{
    TONVIK_REQUIRE_DISPLAY();
    RiffManager library;
    auto& w = open();
    const auto rock = loadFromLibrary (w, library, "Rock Groove");
    ASSERT_GE (rock, 0);
    auto& manager = *w.getJamManager();
    w.setFormHasSectionB (true);
    transport.setBpm (120.0);
    putTake (R::sectionA, 2.0);
    ASSERT_TRUE (w.pollJamAutoSave (1000, true));
    ASSERT_FALSE (library.getJam (rock)->armB);

    // REC on B, which plays A first; during B's take the Manager changes only the tempo and the
    // player moves the LOOP level.
    metronome.setCountInBars (0);
    w.pressLoopRec (R::sectionB);
    ASSERT_TRUE (runLooper (48000 * 60, [this] { return looper.isRecording(); }));
    w.showManager (true);
    manager.editLibraryEntry (true, rock);
    manager.tempoLabel.setText ("100", juce::sendNotificationSync);
    ASSERT_DOUBLE_EQ (library.getJam (rock)->bpm, 100.0);
    w.showManager (false);
    w.loopLevelSlider.setValue (-17.5, juce::sendNotificationSync);
    ASSERT_TRUE (runLooper (48000 * 60, [&w] { return !w.isCapturingAny(); }));
    const auto afterTake = RiffManager::captureJamFromRecorder (looper);
    ASSERT_TRUE (afterTake.hasB);
    ASSERT_EQ (afterTake.playMode, (int)R::aThenB);
    const auto takeSamples = looper.getContentSamples (R::sectionB);

    // The save after the take applies the tempo and nothing else over what the take left.
    ASSERT_TRUE (w.pollJamAutoSave (juce::Time::getMillisecondCounter(), true));
    EXPECT_DOUBLE_EQ (transport.getBpm(), 100.0);
    EXPECT_DOUBLE_EQ (w.tempoStepper.getValue(), 100.0);
    const auto now = RiffManager::captureJamFromRecorder (looper);
    EXPECT_EQ (now.playMode, afterTake.playMode);
    EXPECT_EQ (now.activePart, afterTake.activePart);
    EXPECT_EQ (now.armA, afterTake.armA);
    EXPECT_EQ (now.armB, afterTake.armB);
    EXPECT_EQ (now.looping, afterTake.looping);
    EXPECT_FLOAT_EQ (now.loopDb, -17.5f);
    EXPECT_EQ (now.barsB, afterTake.barsB);
    EXPECT_EQ (looper.getContentSamples (R::sectionB), takeSamples);

    RiffManager reread;
    const auto* stored = reread.getJam (reread.findJamIndex ("Rock Groove"));
    ASSERT_NE (stored, nullptr);
    EXPECT_DOUBLE_EQ (stored->bpm, 100.0);
    EXPECT_EQ (stored->playMode, (int)R::aThenB);
    EXPECT_EQ (stored->armB, afterTake.armB);
    EXPECT_EQ (stored->activePart, afterTake.activePart);
    EXPECT_FLOAT_EQ (stored->loopDb, -17.5f);
    EXPECT_TRUE (stored->hasB);
    EXPECT_TRUE (library.getJamSectionFile ("Rock Groove", R::sectionB).existsAsFile());
}

TEST_F (JamWindowTest, APartEmptiedInTheWindowStaysEmptyAfterARestartAndAFailedSaveKeepsItsFile)
{
    TONVIK_REQUIRE_DISPLAY();
    struct Case
    {
        const char* what;
        const char* jam;
        R::Section part;
        std::function<void (RiffRecorderComponent&)> empty;
    };
    const Case cases[] = {
        {"Clear Verse", "Rock Groove", R::sectionA,
         [] (RiffRecorderComponent& w) { w.clearPart (R::sectionA); }},
        {"Undo of B's first take", "Slow Blues", R::sectionB,
         [] (RiffRecorderComponent& w) { ASSERT_TRUE (w.undoLastJamEdit()); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RiffManager library;
        auto& w = open();
        ASSERT_GE (loadFromLibrary (w, library, c.jam), 0);
        w.setFormHasSectionB (true);
        putTake (R::sectionA, 1.0);
        // B's first take, recorded through its REC after a lead-in through A.
        metronome.setCountInBars (0);
        w.pressLoopRec (R::sectionB);
        ASSERT_TRUE (runLooper (48000 * 60, [this] { return looper.isRecording(); }));
        w.updateFromState();
        ASSERT_TRUE (runLooper (48000 * 60, [&w] { return !w.isCapturingAny(); }));
        w.updateFromState();
        w.handleStop();
        ASSERT_TRUE (looper.hasSection (R::sectionB));
        ASSERT_TRUE (w.pollJamAutoSave (1000, true));
        const auto emptied = library.getJamSectionFile (c.jam, c.part);
        const auto kept =
            library.getJamSectionFile (c.jam, c.part == R::sectionA ? R::sectionB : R::sectionA);
        ASSERT_TRUE (emptied.existsAsFile() && kept.existsAsFile());
        juce::MemoryBlock savedBytes;
        ASSERT_TRUE (emptied.loadFileAsData (savedBytes));

        c.empty (w);
        ASSERT_FALSE (looper.hasSection (c.part));

        // The library cannot write jams.xml (a folder stands in its place): the file stays as it was.
        const auto index = library.getJamIndexFile();
        const auto aside = index.getSiblingFile ("jams.xml.aside");
        ASSERT_TRUE (index.moveFileTo (aside));
        ASSERT_TRUE (index.getChildFile ("blocker").create().wasOk());
        EXPECT_FALSE (w.pollJamAutoSave (2000, true));
        juce::MemoryBlock bytes;
        EXPECT_TRUE (emptied.loadFileAsData (bytes) && bytes == savedBytes);
        EXPECT_TRUE (kept.existsAsFile());
        ASSERT_TRUE (index.deleteRecursively());
        ASSERT_TRUE (aside.moveFileTo (index));

        // The next save takes the file away with the entry, into the Trash with its audio; a
        // restart reads the part as empty.
        ASSERT_TRUE (w.pollJamAutoSave (8000, true));
        EXPECT_FALSE (emptied.exists());
        const auto trashed = jam_parts::trashedCopyOf (emptied);
        juce::MemoryBlock trashedBytes;
        EXPECT_TRUE (trashed.loadFileAsData (trashedBytes) && trashedBytes == savedBytes);
        EXPECT_TRUE (kept.existsAsFile());
        RiffManager reread;
        const auto* stored = reread.getJam (reread.findJamIndex (c.jam));
        ASSERT_NE (stored, nullptr);
        EXPECT_FALSE (c.part == R::sectionA ? stored->hasA : stored->hasB);
        EXPECT_TRUE (c.part == R::sectionA ? stored->hasB : stored->hasA);
        window.reset();
        looper.clearAllSections();
    }
}

TEST_F (JamWindowTest, APartFilePutBackAfterALoadFoundItMissingIsKeptUntilThePartIsEmptiedHere)
{
    TONVIK_REQUIRE_DISPLAY();
    RiffManager library;
    auto& w = open();
    ASSERT_GE (loadFromLibrary (w, library, "Rock Groove"), 0);
    putTake (R::sectionA, 1.0);
    ASSERT_TRUE (w.pollJamAutoSave (1000, true));
    const auto fileA = library.getJamSectionFile ("Rock Groove", R::sectionA);
    ASSERT_TRUE (fileA.existsAsFile());
    const auto savedA = contentOf (fileA);

    // A.wav moved out of its folder, the jam clicked: its loop A loads empty.
    w.loadSidebarEntry (true, library.findJamIndex ("Slow Blues"));
    const auto aside = home().getChildFile ("A aside.wav");
    ASSERT_TRUE (fileA.moveFileTo (aside));
    w.loadSidebarEntry (true, library.findJamIndex ("Rock Groove"));
    ASSERT_EQ (w.getStatusText(), "Loop A of \"Rock Groove\" was missing; it is now empty.");
    ASSERT_FALSE (looper.hasSection (R::sectionA));

    // Put back, then a tempo change saves the jam: the file stays, also after a restart.
    ASSERT_TRUE (aside.moveFileTo (fileA));
    transport.setBpm (transport.getBpm() + 2.0);
    ASSERT_TRUE (w.pollJamAutoSave (5000, false));
    ASSERT_TRUE (w.pollJamAutoSave (5600, false));
    EXPECT_DOUBLE_EQ (library.getJam (library.findJamIndex ("Rock Groove"))->bpm, transport.getBpm())
        << "the save ran";
    ASSERT_TRUE (w.pollJamAutoSave (9000, true));
    ASSERT_TRUE (fileA.existsAsFile());
    EXPECT_TRUE (contentOf (fileA) == savedA);
    {
        RiffManager reread;
        EXPECT_TRUE (reread.getJam (reread.findJamIndex ("Rock Groove"))->hasA);
    }

    // A new take on A is saved over it; Clear all loops empties A here, and the next save takes
    // its file away.
    putTake (R::sectionA, 0.5);
    ASSERT_TRUE (w.pollJamAutoSave (10000, true));
    ASSERT_FALSE (contentOf (fileA) == savedA);
    w.clearLoops();
    ASSERT_TRUE (w.pollJamAutoSave (12000, true));
    EXPECT_FALSE (fileA.exists());
    RiffManager reread;
    EXPECT_FALSE (reread.getJam (reread.findJamIndex ("Rock Groove"))->hasA);
}

// A take replaces outright only the part file the looper loaded or saved; a file at the part's
// place that the looper never loaded goes to the Trash, whatever the entry says of it and whatever
// reloaded the library.
TEST_F (JamWindowTest, ATakeSavedOverAPartFileTheLooperDidNotLoadKeepsThatFileInTheTrash)
{
    TONVIK_REQUIRE_DISPLAY();
    RiffManager library;
    auto& w = open();
    const auto index = loadFromLibrary (w, library, "Rock Groove");
    ASSERT_GE (index, 0);
    auto loadJam = [&]
    {
        w.loadSidebarEntry (true, library.findJamIndex ("Slow Blues"));
        w.loadSidebarEntry (true, library.findJamIndex ("Rock Groove"));
        ASSERT_FALSE (looper.hasSection (R::sectionA));
    };
    auto forgetA = [&]
    {
        auto forgotten = *library.getJam (library.findJamIndex ("Rock Groove"));
        forgotten.hasA = false;
        forgotten.audioNameA = {};
        ASSERT_TRUE (library.updateJam (library.findJamIndex ("Rock Groove"), forgotten));
    };
    struct Case
    {
        const char* what;
        std::function<void (const juce::File& fileA)> leaveItUnloaded;
    };
    const Case cases[] = {
        {"the entry does not claim it (a load from a stand-in media folder left it so)",
         [&] (const juce::File&)
         {
             forgetA();
             loadJam();
         }},
        {"it was missing at the load and came back: the entry still claims it",
         [&] (const juce::File& fileA)
         {
             const auto aside = home().getChildFile ("A aside.wav");
             ASSERT_TRUE (fileA.moveFileTo (aside));
             loadJam();
             ASSERT_TRUE (aside.moveFileTo (fileA));
         }},
        {"the media folder moved and the reloaded library claims the file it found",
         [&] (const juce::File&)
         {
             forgetA();
             loadJam();
             const auto moved = home().getChildFile ("Moved media");
             ASSERT_TRUE (UserMediaPaths::root().moveFileTo (moved));
             ASSERT_TRUE (UserMediaPaths::setChosenRoot (moved));
             library.loadFromDisk();
             w.getJamManager()->refreshLibrary();
             ASSERT_TRUE (library.getJam (library.findJamIndex ("Rock Groove"))->hasA);
         }},
    };
    juce::uint32 now = 1000;
    float level = 0.1f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        w.loadSidebarEntry (true, library.findJamIndex ("Rock Groove"));
        putTake (R::sectionA, 1.0, level += 0.1f);
        ASSERT_TRUE (w.pollJamAutoSave (now += 2000, true));
        const auto earlier = contentOf (library.getJamSectionFile ("Rock Groove", R::sectionA));
        ASSERT_GT (earlier.getSize(), 0u);
        ASSERT_TRUE (Trash::homeTrash().deleteRecursively());

        c.leaveItUnloaded (library.getJamSectionFile ("Rock Groove", R::sectionA));
        const auto fileA = library.getJamSectionFile ("Rock Groove", R::sectionA);
        ASSERT_TRUE (contentOf (fileA) == earlier);

        // A take is saved over it: the earlier take is in the Trash, not gone.
        putTake (R::sectionA, 1.0, level += 0.1f);
        ASSERT_TRUE (w.pollJamAutoSave (now += 2000, true));
        EXPECT_FALSE (contentOf (fileA) == earlier);
        EXPECT_TRUE (contentOf (jam_parts::trashedCopyOf (fileA)) == earlier);
        RiffManager reread;
        EXPECT_TRUE (reread.getJam (reread.findJamIndex ("Rock Groove"))->hasA);

        // The take now at the part's place is the looper's own: the next take replaces it.
        ASSERT_TRUE (Trash::homeTrash().deleteRecursively());
        putTake (R::sectionA, 1.0, level += 0.1f);
        ASSERT_TRUE (w.pollJamAutoSave (now += 2000, true));
        EXPECT_EQ (jam_parts::trashedCopyOf (fileA), juce::File());
    }
}

TEST_F (JamWindowTest, TakesClearedOnAMediaDriveGoToThatDrivesTrashOrStayAsideInTheJamsFolder)
{
    TONVIK_REQUIRE_DISPLAY();
    ScopedTmpfs music (home().getChildFile ("Music"), "16m");
    TONVIK_REQUIRE_TMPFS (music);
    const auto drive = home().getChildFile ("Music");
    const auto driveTrash = drive.getChildFile (".Trash-" + juce::String ((juce::int64)::getuid()));
    RiffManager library;
    auto& w = open();
    ASSERT_GE (loadFromLibrary (w, library, "Slow Blues"), 0);
    putTake (R::sectionA, 1.0, 0.25f);
    ASSERT_TRUE (w.pollJamAutoSave (1000, true));
    ASSERT_GE (loadFromLibrary (w, library, "Rock Groove"), 0);
    putTake (R::sectionA, 1.0);
    ASSERT_TRUE (w.pollJamAutoSave (3000, true));
    const auto loadedA = library.getJamSectionFile ("Rock Groove", R::sectionA),
               otherA = library.getJamSectionFile ("Slow Blues", R::sectionA);
    const auto loadedBytes = contentOf (loadedA), otherBytes = contentOf (otherA);
    ASSERT_TRUE (loadedBytes.getSize() > 0 && otherBytes.getSize() > 0);

    // The Jam Manager's CLEAR on the jam that is not loaded.
    auto& m = *w.getJamManager();
    m.editLibraryEntry (true, library.findJamIndex ("Slow Blues"));
    m.clearAudioButtonA.onClick();
    EXPECT_FALSE (otherA.exists());
    EXPECT_TRUE (contentOf (jam_parts::trashedCopyOf (otherA, driveTrash, drive)) == otherBytes);

    // Clear all loops on the loaded jam: its file goes with the next save.
    w.clearLoops();
    ASSERT_TRUE (w.pollJamAutoSave (5000, true));
    EXPECT_FALSE (loadedA.exists());
    EXPECT_TRUE (contentOf (jam_parts::trashedCopyOf (loadedA, driveTrash, drive)) == loadedBytes);
    EXPECT_EQ (jam_parts::trashedCopyOf (loadedA), juce::File()) << "the home trash is on another drive";

    // No trash can be made on the drive: the next cleared take stays in the jam's folder.
    ASSERT_TRUE (driveTrash.deleteRecursively() && driveTrash.replaceWithText ("in the way"));
    putTake (R::sectionA, 1.0, 0.75f);
    ASSERT_TRUE (w.pollJamAutoSave (7000, true));
    const auto takeBytes = contentOf (loadedA);
    ASSERT_GT (takeBytes.getSize(), 0u);
    w.clearLoops();
    ASSERT_TRUE (w.pollJamAutoSave (9000, true));
    EXPECT_FALSE (loadedA.exists());
    const auto kept =
        loadedA.getParentDirectory().findChildFiles (juce::File::findFiles, false, "A (kept *).wav");
    ASSERT_EQ (kept.size(), 1);
    EXPECT_TRUE (contentOf (kept[0]) == takeBytes);
    EXPECT_EQ (w.getStatusText(),
               "No trash could take the earlier take; it was kept at " + kept[0].getFullPathName() + ".");
    RiffManager reread;
    EXPECT_FALSE (reread.getJam (reread.findJamIndex ("Rock Groove"))->hasA);
}

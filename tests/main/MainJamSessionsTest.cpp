// The jam sessions as the user meets them from the main window: opening and closing the Jam window
// (mode buttons, Escape, quitting) keeps or starts jams by the preset that plays, and its edits
// reach the loaded jam's record when jams are opened from the sessions list and the Jam Manager.
#include "MainHarness.h"

#include "../storage/helpers/MediaDrive.h"

#include "jam/RiffManager.h"
#include "jam/RiffRecorder.h"
#include "jam/UnsavedJamTake.h"
#include "jam_window/JamSessionsSidebar.h"
#include "jam_window/RiffEditorComponent.h"
#include "jam_window/RiffRecorderComponent.h"
#include "main/AppModes.h"
#include "main/JamWindow.h"
#include "storage/PresetManager.h"
#include "storage/UserMediaPaths.h"
#include "storage/UserProfileBackups.h"
#include "storage/UserProfileManager.h"
#include "support/PointerInput.h"
#include "support/TrashedFiles.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

using tonvik::test::pumpUntil;
using Mode = MainComponent::AppMode;
using R = RiffRecorder;

class MainJamSessionsTest : public MainComponentTest
{
protected:
    void SetUp() override
    {
        MainComponentTest::SetUp();
        savePresets ({threePluginRig ("Alpha"), threePluginRig ("Beta")});
        buildMain (profileFlagHooks());
        // Room on the left of the main window for the Jam window, so it covers none of its buttons.
        window->setTopLeftPosition (1000, 60);
        tonvik::test::pumpMessages (100);
        // No device runs in these tests: the looper is prepared as the device would.
        engine->getRiffRecorder().prepare (48000.0, 512, 2);
    }

    const RiffManager& library() { return main().getModes().getJamLibrary(); }
    RiffRecorderComponent& jam() { return *main().getModes().jamContent(); }
    JamWindow* jamWindow() { return main().getModes().getJamWindow(); }
    R& looper() { return engine->getRiffRecorder(); }

    const RiffManager::Jam* record (const juce::String& name)
    {
        return library().getJam (library().findJamIndex (name));
    }

    // Real clicks on the sessions-list row that shows the jam, until what the click does shows.
    bool clickJamRow (const juce::String& name, std::function<bool()> done)
    {
        auto* sidebar = jam().getSidebar();
        if (sidebar == nullptr || !sidebar->isShowing())
            return false;
        for (int attempt = 0; attempt < 4 && !done(); ++attempt)
        {
            const auto row = sidebar->rowForJam (library().findJamIndex (name));
            if (row < 0)
                return false;
            sidebar->sessionList.scrollToEnsureRowIsOnscreen (row);
            tonvik::test::drainMessages();
            const auto where = sidebar->sessionList.getRowPosition (row, true);
            if (tonvik::test::waitUntilUnderPointer (sidebar->sessionList) &&
                tonvik::test::clickAt (
                    sidebar->sessionList.localPointToGlobal (where.getCentre()).translated (-40, 0)))
                pumpUntil (done, 2000);
        }
        return done();
    }

    // BACKUP and RESTORE, as the settings page does them.
    void backUpTo (const juce::File& zip)
    {
        juce::String error;
        main().persistActiveProfile();
        ASSERT_TRUE (UserProfileManager::writeBackup (zip, error)) << error;
    }
    void restoreFrom (const juce::File& zip)
    {
        juce::String error;
        main().persistActiveProfile();
        ASSERT_TRUE (UserProfileManager::restoreBackupToDefault (zip, error)) << error;
        main().reloadActiveProfile();
    }

    // A jams.xml's entries; the list's selection and the last loaded jam aside.
    static juce::String jamEntries (const juce::String& text)
    {
        auto xml = juce::parseXML (text);
        if (xml == nullptr)
            return {};
        for (const auto* attribute : {"selected", "lastLoadedId", "lastLoadedName"})
            xml->removeAttribute (attribute);
        return xml->toString();
    }

    // The level of a file's audio, 0 when it holds none.
    static float levelOf (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        juce::AudioBuffer<float> audio (2, 1);
        return reader != nullptr && reader->read (&audio, 0, 1, 100, true, true) ? audio.getSample (0, 0)
                                                                                 : 0.0f;
    }

    // An append-only folder takes new entries and lets none be renamed or removed, root's neither.
    static bool setAppendOnly (const juce::File& folder, bool on)
    {
        const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool set = ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (set)
        {
            flags = on ? (flags | FS_APPEND_FL) : (flags & ~FS_APPEND_FL);
            set = ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close (fd);
        return set;
    }

    void putTake (R::Section section, float level)
    {
        std::vector<float> take (48000, level);
        ASSERT_TRUE (looper().restoreSectionContent (section, take.data(), take.data(), 48000, 1));
    }
};

TEST_F (MainJamSessionsTest, LeavingOrQuittingSavesTheJamAndOnlyAnotherPresetStartsANewOne)
{
    TONVIK_REQUIRE_DISPLAY();
    main().loadPreset (indexOf ("Alpha"));
    const auto jamsAtStart = library().getNumJams();

    // The first visit starts a new jam; leaving by the PLAY button saves the take, linked to Alpha.
    ASSERT_TRUE (clickMode (Mode::Jam));
    EXPECT_EQ (jam().getJamManager()->findLoadedJam(), -1);
    putTake (R::sectionA, 0.3f);
    ASSERT_TRUE (clickMode (Mode::Play));
    ASSERT_EQ (library().getNumJams(), jamsAtStart + 1) << "leaving saves the take at once";
    const auto saved = library().findJamIndex ("Jam 1");
    ASSERT_GE (saved, 0);
    EXPECT_EQ (record ("Jam 1")->preset, "Alpha");
    EXPECT_TRUE (library().getJamFolder ("Jam 1").getChildFile ("A.wav").existsAsFile());

    // Back on the same preset: the same jam, with its take.
    ASSERT_TRUE (clickMode (Mode::Jam));
    EXPECT_TRUE (looper().hasSection (R::sectionA));
    EXPECT_EQ (jam().getJamManager()->findLoadedJam(), saved);

    // A second take, then the window is closed with Escape: that too saves before it goes.
    putTake (R::sectionB, 0.4f);
    ASSERT_TRUE (tonvik::test::pressKeyIntoWindowUntil (
        *jamWindow(), "Escape", [this] { return main().getAppMode() == Mode::Play; }));
    EXPECT_FALSE (jamWindow()->isVisible());
    EXPECT_TRUE (record ("Jam 1")->hasB) << "closing the window saves the jam";
    EXPECT_TRUE (library().getJamFolder ("Jam 1").getChildFile ("B.wav").existsAsFile());

    // Another preset now plays: the window opens on a new, empty jam; the old one is kept.
    main().loadPreset (indexOf ("Beta"));
    ASSERT_EQ (main().getCurrentPresetName(), "Beta");
    ASSERT_TRUE (clickMode (Mode::Jam));
    EXPECT_FALSE (looper().hasSection (R::sectionA));
    EXPECT_FALSE (looper().hasSection (R::sectionB));
    EXPECT_EQ (jam().getJamManager()->findLoadedJam(), -1);
    EXPECT_EQ (library().getNumJams(), jamsAtStart + 1);
    EXPECT_TRUE (record ("Jam 1")->hasA && record ("Jam 1")->hasB);

    // Quitting while in JAM keeps a take made seconds before, linked to the preset that plays.
    putTake (R::sectionA, 0.5f);
    closeMain();
    RiffManager afterRestart;
    const auto* kept = afterRestart.getJam (afterRestart.findJamIndex ("Jam 2"));
    ASSERT_NE (kept, nullptr);
    EXPECT_TRUE (kept->hasA);
    EXPECT_EQ (kept->preset, "Beta");
    EXPECT_TRUE (afterRestart.getJamFolder ("Jam 2").getChildFile ("A.wav").existsAsFile());
}

TEST_F (MainJamSessionsTest, TheJamWindowsEditsReachTheLoadedJamAndAPendingTempoStaysWithItsJam)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& transport = engine->getTransport();
    ASSERT_TRUE (clickMode (Mode::Jam));
    auto& w = jam();
    auto loaded = [&] (const juce::String& name)
    { return w.getJamManager()->findLoadedJam() == library().findJamIndex (name); };
    ASSERT_TRUE (clickJamRow ("Slow Blues", [&] { return loaded ("Slow Blues"); }));
    ASSERT_DOUBLE_EQ (transport.getBpm(), 76.0);

    // The meter, the bars and the loop mode are written into the jam's record at once.
    w.meterBox.setSelectedId (608, juce::sendNotificationSync);
    EXPECT_EQ (record ("Slow Blues")->numerator, 6);
    EXPECT_EQ (record ("Slow Blues")->denominator, 8);
    w.barsBoxA.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (record ("Slow Blues")->barsA, 4);
    w.looperTabButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return looper().freeMode.load(); }, 2000));
    EXPECT_TRUE (record ("Slow Blues")->looperMode);
    w.songTabButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return !looper().freeMode.load(); }, 2000));
    EXPECT_FALSE (record ("Slow Blues")->looperMode);

    // A tempo is written once it has rested a moment.
    w.tempoStepper.setValue (90.0, juce::sendNotificationSync);
    ASSERT_DOUBLE_EQ (transport.getBpm(), 90.0);
    EXPECT_TRUE (pumpUntil ([&] { return record ("Slow Blues")->bpm == 90.0; }, 5000));

    // Another jam opened from the list before a new tempo was written: the tempo stays with the jam
    // it was played in, and the opened jam keeps its own.
    w.tempoStepper.setValue (100.0, juce::sendNotificationSync);
    ASSERT_TRUE (clickJamRow ("Metal Riffs", [&] { return loaded ("Metal Riffs"); }));
    EXPECT_DOUBLE_EQ (record ("Slow Blues")->bpm, 100.0);
    EXPECT_DOUBLE_EQ (record ("Metal Riffs")->bpm, 150.0);
    EXPECT_DOUBLE_EQ (transport.getBpm(), 150.0);

    // The same through the Jam Manager: pick the first jam there and press DONE.
    w.tempoStepper.setValue (160.0, juce::sendNotificationSync);
    w.showManager (true);
    ASSERT_TRUE (
        clickJamRow ("Slow Blues", [&] { return w.getJamManager()->selectionName() == "Slow Blues"; }));
    w.doneButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return loaded ("Slow Blues"); }, 5000));
    EXPECT_DOUBLE_EQ (record ("Metal Riffs")->bpm, 160.0);
    EXPECT_DOUBLE_EQ (transport.getBpm(), 100.0);
    EXPECT_EQ (transport.getBeatsPerBar(), 6);
    EXPECT_EQ (transport.getTimeSignatureDenominator(), 8);
    EXPECT_EQ (looper().getBars (R::sectionA), 4);
    EXPECT_DOUBLE_EQ (record ("Slow Blues")->bpm, 100.0) << "opening a jam writes nothing into it";
}

// A restored backup replaces the profile under the open jam: the window opens the restored jam as
// the backup holds it, and writes nothing of the replaced profile into it or into a new jam.
TEST_F (MainJamSessionsTest, ARestoredBackupReopensTheJamAsBackedUpAndWritesNothingOfTheReplacedOne)
{
    TONVIK_REQUIRE_DISPLAY();
    // The tempo is kept in the profile, as the metronome's preferences are: a restore brings it back.
    MainComponent::ShellHooks hooks;
    const auto tempoFile = UserProfileManager::currentDirectory().getChildFile ("test_tempo.txt");
    hooks.saveMetronomePreferences = [tempoFile] (const Metronome&, const Transport& t)
    { tempoFile.replaceWithText (juce::String (t.getBpm())); };
    hooks.loadMetronomePreferences = [tempoFile] (Metronome&, Transport& t)
    {
        if (tempoFile.existsAsFile())
            t.setBpm (tempoFile.loadFileAsString().getDoubleValue());
    };
    buildMain (hooks);
    window->setTopLeftPosition (1000, 60);
    auto& transport = engine->getTransport();
    ASSERT_TRUE (clickMode (Mode::Jam));
    auto& w = jam();
    const auto jamsFile = PresetManager::getPresetFile().getSiblingFile ("jams.xml");
    auto loaded = [&] (const juce::String& name)
    { return w.getJamManager()->findLoadedJam() == library().findJamIndex (name); };
    auto saved = [&] (double bpm, float loopDb)
    {
        return pumpUntil (
            [&] { return record ("Slow Blues")->bpm == bpm && record ("Slow Blues")->loopDb == loopDb; },
            5000);
    };
    ASSERT_NE (record ("Slow Blues"), nullptr);
    ASSERT_TRUE (clickJamRow ("Slow Blues", [&] { return loaded ("Slow Blues"); }));
    w.tempoStepper.setValue (100.0, juce::sendNotificationSync);
    w.loopLevelSlider.setValue (-8.0, juce::sendNotificationSync);
    ASSERT_TRUE (saved (100.0, -8.0f));

    // BACKUP, as the settings page does it.
    const auto zip = home().getChildFile ("jam.zip");
    backUpTo (zip);
    const auto backedUp = jamsFile.loadFileAsString();
    const auto jamsBackedUp = library().getNumJams();
    auto restore = [&] { restoreFrom (zip); };
    // Nothing touched: a save that would write anything writes it now.
    auto saveNow = [&] { w.pollJamAutoSave (juce::Time::getMillisecondCounter() + 60000, true); };
    // The automatic save's timer, long after the last change.
    auto timerTick = [&] { w.pollJamAutoSave (juce::Time::getMillisecondCounter() + 60000, false); };

    // Changed and saved after the backup, then RESTORE.
    w.tempoStepper.setValue (140.0, juce::sendNotificationSync);
    w.loopLevelSlider.setValue (-17.5, juce::sendNotificationSync);
    ASSERT_TRUE (saved (140.0, -17.5f));
    restore();
    EXPECT_EQ (jamsFile.loadFileAsString(), backedUp);
    EXPECT_TRUE (loaded ("Slow Blues"));
    EXPECT_DOUBLE_EQ (transport.getBpm(), 100.0);
    EXPECT_DOUBLE_EQ (w.tempoStepper.getValue(), 100.0);
    EXPECT_FLOAT_EQ (looper().getLoopLevelDb(), -8.0f);
    EXPECT_DOUBLE_EQ (w.loopLevelSlider.getValue(), -8.0);
    saveNow();
    EXPECT_EQ (jamsFile.loadFileAsString(), backedUp);

    // A jam made after the backup has no entry in it: nothing of it is saved as another jam. Its
    // take, four bars at 120 BPM, stays in the window at its own tempo and bars, not at the restored
    // session's 100 BPM, and no jam of the restored list is selected as if it were that jam.
    ASSERT_TRUE (w.startNewJam());
    w.tempoStepper.setValue (120.0, juce::sendNotificationSync);
    const auto rate = looper().getSampleRate();
    const auto fourBars = (int)(rate * 60.0 / 120.0 * 4.0 * 4.0);
    std::vector<float> take ((size_t)fourBars, 0.3f);
    ASSERT_TRUE (looper().restoreSectionContent (R::sectionA, take.data(), take.data(), fourBars, 4));
    ASSERT_TRUE (pumpUntil (
        [&]
        { return record ("Jam 1") != nullptr && record ("Jam 1")->bpm == 120.0 && record ("Jam 1")->hasA; },
        5000));
    restore();
    EXPECT_DOUBLE_EQ (transport.getBpm(), 120.0);
    EXPECT_EQ (looper().getBars (R::sectionA), 4);
    EXPECT_EQ (w.jamNameLabel.getText(), "New jam");
    EXPECT_EQ (library().getSelectedJamIndex(), -1);
    EXPECT_LT (w.getSidebar()->jamForRow (w.getSidebar()->sessionList.getSelectedRow()), 0);
    timerTick();
    EXPECT_EQ (library().getNumJams(), jamsBackedUp);
    EXPECT_LT (library().findJamIndex ("Jam 1"), 0);
    // The restored entries as backed up; only the list's selection is none.
    auto withoutSelection = [] (juce::String text)
    {
        const auto at = text.indexOf (" selected=\"");
        return at < 0 ? text : text.substring (0, at) + text.substring (text.indexOf (at + 11, "\"") + 1);
    };
    EXPECT_EQ (withoutSelection (jamsFile.loadFileAsString()), withoutSelection (backedUp));

    // What the user changes next is saved again, with the take's tempo and bars.
    w.loopLevelSlider.setValue (-12.0, juce::sendNotificationSync);
    EXPECT_TRUE (pumpUntil ([&] { return library().findJamIndex ("Jam 1") >= 0; }, 5000));
    ASSERT_NE (record ("Jam 1"), nullptr);
    EXPECT_DOUBLE_EQ (record ("Jam 1")->bpm, 120.0);
    EXPECT_EQ (record ("Jam 1")->barsA, 4);
    // The take lasts the bars the entry gives it at the entry's tempo.
    const auto* entry = record ("Jam 1");
    EXPECT_NEAR (looper().getContentSamples (R::sectionA), rate * 60.0 / entry->bpm * 4.0 * entry->barsA, 1.0)
        << "the loop fills its bars";
}

// A restore writes nothing into the restored library by itself; a take it keeps as "New jam" stays
// unsaved, so the next click on a jam saves it as a jam of its own, with its audio, and its own
// Clear asks first.
TEST_F (MainJamSessionsTest, ARestoreWritesNothingByItselfAndATakeItKeepsIsSavedAtTheNextLoad)
{
    TONVIK_REQUIRE_DISPLAY();
    ASSERT_TRUE (clickMode (Mode::Jam));
    auto& w = jam();
    const auto jamsFile = PresetManager::getPresetFile().getSiblingFile ("jams.xml");
    auto loaded = [&] (const juce::String& name)
    { return w.getJamManager()->findLoadedJam() == library().findJamIndex (name); };
    ASSERT_NE (record ("Slow Blues"), nullptr);
    ASSERT_TRUE (clickJamRow ("Slow Blues", [&] { return loaded ("Slow Blues"); }));
    putTake (R::sectionA, 0.3f);
    ASSERT_TRUE (pumpUntil ([&] { return record ("Slow Blues")->hasA && !looper().hasUnsavedLoop(); }, 5000));

    const auto zip = home().getChildFile ("jam.zip");
    backUpTo (zip);
    const auto backedUp = jamsFile.loadFileAsString();
    const auto jamsBackedUp = library().getNumJams();
    auto restore = [&] { restoreFrom (zip); };

    // A jam made after the backup, kept through the restore as "New jam".
    ASSERT_TRUE (w.startNewJam());
    putTake (R::sectionA, 0.45f);
    ASSERT_TRUE (pumpUntil ([&] { return record ("Jam 1") != nullptr && record ("Jam 1")->hasA; }, 5000));
    const auto samples = looper().getContentSamples (R::sectionA);
    restore();
    EXPECT_EQ (jamEntries (jamsFile.loadFileAsString()), jamEntries (backedUp));
    EXPECT_EQ (w.jamNameLabel.getText(), "New jam");
    EXPECT_TRUE (looper().hasUnsavedLoop());

    // Its own Clear asks first.
    auto& modal = *juce::ModalComponentManager::getInstance();
    w.clearPart (R::sectionA);
    ASSERT_TRUE (pumpUntil ([&modal] { return modal.getNumModalComponents() > 0; }, 3000));
    modal.getModalComponent (0)->exitModalState (0);
    tonvik::test::drainMessages();
    ASSERT_TRUE (looper().hasSection (R::sectionA));

    // A click on a jam saves it first, as a new jam with its audio.
    // (The restored session may hide the Jam window: the row's click handler is called.)
    w.loadSidebarEntry (true, library().findJamIndex ("Slow Blues"));
    EXPECT_TRUE (loaded ("Slow Blues"));
    EXPECT_EQ (library().getNumJams(), jamsBackedUp + 1);
    const auto* kept = record ("Jam 1");
    ASSERT_NE (kept, nullptr);
    EXPECT_TRUE (kept->hasA);
    RiffRecorder restarted;
    restarted.prepare (48000.0, 512, 2);
    ASSERT_TRUE (restarted.loadSectionsFromFiles (library().getJamSectionFile ("Jam 1", R::sectionA),
                                                  library().getJamSectionFile ("Jam 1", R::sectionB),
                                                  kept->hasA, kept->hasB, kept->bpm, kept->numerator,
                                                  kept->denominator));
    EXPECT_GE (restarted.getContentSamples (R::sectionA), samples);
}

// A take the window holds unsaved when a restore begins (its save failed with the media drive away,
// or was not due yet) is kept through it as "New jam", unsaved, whatever its jam's restored entry
// holds; the next click on a jam saves it as a jam of its own, with its audio, once the drive is back.
TEST_F (MainJamSessionsTest, ATakeNotSavedWhenARestoreBeginsIsKeptAsANewJamWhateverItsRestoredJamHolds)
{
    TONVIK_REQUIRE_DISPLAY();
    const auto drive = home().getChildFile ("Drive/Tonvik"), away = home().getChildFile ("Away");
    ASSERT_TRUE (drive.createDirectory());
    ASSERT_TRUE (UserMediaPaths::setChosenRoot (drive));
    ASSERT_TRUE (clickMode (Mode::Jam));
    auto& w = jam();
    const auto jamsFile = PresetManager::getPresetFile().getSiblingFile ("jams.xml");
    auto loaded = [&] (const juce::String& name)
    { return w.getJamManager()->findLoadedJam() == library().findJamIndex (name); };
    // The level of the looper's take on A; 0 when it holds none.
    auto takeLevel = [&]
    {
        juce::HeapBlock<float> left, right;
        int samples = 0, bars = 0;
        return looper().copySectionContent (R::sectionA, left, right, samples, bars) && samples > 0 ? left[0]
                                                                                                    : 0.0f;
    };
    struct Case
    {
        const char* what;
        float backedUpTake; // the jam's take in the backup; 0: none
        bool driveAway;
    };
    const Case cases[] = {
        {"the drive away, the jam backed up empty", 0.0f, true},
        {"the save not due yet, the jam backed up with a take", 0.3f, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (clickJamRow ("Slow Blues", [&] { return loaded ("Slow Blues"); }));
        if (c.backedUpTake > 0.0f)
        {
            putTake (R::sectionA, c.backedUpTake);
            ASSERT_TRUE (
                pumpUntil ([&] { return record ("Slow Blues")->hasA && !looper().hasUnsavedLoop(); }, 5000));
        }
        const auto zip = home().getChildFile ("backup.zip");
        zip.deleteFile();
        backUpTo (zip);
        const auto backedUp = jamsFile.loadFileAsString();
        const auto jamsBackedUp = library().getNumJams();

        if (c.driveAway)
        {
            ASSERT_TRUE (drive.moveFileTo (away));
            putTake (R::sectionA, 0.6f);
            ASSERT_TRUE (pumpUntil ([&] { return w.getStatusText().startsWith ("Not saved: "); }, 5000));
        }
        else
            putTake (R::sectionA, 0.6f);
        ASSERT_TRUE (looper().hasUnsavedLoop());

        restoreFrom (zip);
        EXPECT_EQ (jamEntries (jamsFile.loadFileAsString()), jamEntries (backedUp))
            << "nothing written into the restored library";
        EXPECT_EQ (w.jamNameLabel.getText(), "New jam");
        EXPECT_FALSE (loaded ("Slow Blues"));
        EXPECT_FLOAT_EQ (takeLevel(), 0.6f);
        EXPECT_TRUE (looper().hasUnsavedLoop());

        // With the drive back, a click on the jam saves the take first as a jam of its own.
        if (c.driveAway)
        {
            ASSERT_TRUE (away.moveFileTo (drive));
        }
        ASSERT_TRUE (clickJamRow ("Slow Blues", [&] { return loaded ("Slow Blues"); }));
        EXPECT_FLOAT_EQ (takeLevel(), c.backedUpTake) << "the jam as the backup holds it";
        ASSERT_EQ (library().getNumJams(), jamsBackedUp + 1);
        const auto* kept = library().getJam (library().getNumJams() - 1);
        ASSERT_TRUE (kept->hasA) << kept->name;
        RiffRecorder restarted;
        restarted.prepare (48000.0, 512, 2);
        ASSERT_TRUE (restarted.loadSectionsFromFiles (library().getJamSectionFile (kept->name, R::sectionA),
                                                      library().getJamSectionFile (kept->name, R::sectionB),
                                                      kept->hasA, kept->hasB, kept->bpm, kept->numerator,
                                                      kept->denominator));
        EXPECT_GE (restarted.getContentSamples (R::sectionA), 48000);
        EXPECT_EQ (record ("Slow Blues")->hasA, c.backedUpTake > 0.0f);
    }
}

// A take the window cannot save when the app quits (its media drive away, however it went) is kept
// in the profile on the home drive, back in its jam at the next start, and saved to that jam once
// the drive is back; the take it replaces there is kept too (Trash or aside), never dropped.
TEST_F (MainJamSessionsTest,
        ATakeThatCannotBeSavedAtTheQuitComesBackAtTheNextStartAndIsSavedOnceTheDriveIsBack)
{
    TONVIK_REQUIRE_DISPLAY();
    const auto drive = home().getChildFile ("Drive");
    ASSERT_TRUE (drive.createDirectory());
    ASSERT_TRUE (UserMediaPaths::setChosenRoot (drive));
    const auto jamsFile = PresetManager::getPresetFile().getSiblingFile ("jams.xml");
    auto loaded = [&] (const juce::String& name)
    { return jam().getJamManager()->findLoadedJam() == library().findJamIndex (name); };
    auto takeLevel = [&]
    {
        juce::HeapBlock<float> left, right;
        int samples = 0, bars = 0;
        return looper().copySectionContent (R::sectionA, left, right, samples, bars) && samples > 0
                   ? left[100]
                   : 0.0f;
    };
    ASSERT_TRUE (clickMode (Mode::Jam));
    putTake (R::sectionA, 0.3f);
    ASSERT_TRUE (pumpUntil ([&] { return record ("Jam 1") != nullptr && !looper().hasUnsavedLoop(); }, 5000));
    const auto fileA = library().getJamSectionFile ("Jam 1", R::sectionA);
    const auto fileB = library().getJamSectionFile ("Jam 1", R::sectionB);
    ASSERT_FLOAT_EQ (levelOf (fileA), 0.3f);

    auto level = 0.3f;
    const auto ways = {MediaDrive::Away::movedAway, MediaDrive::Away::emptyFolderLeft,
                       MediaDrive::Away::unmounted};
    const auto cannot = MediaDrive::forEachWay (
        drive, ways,
        [&] (MediaDrive& media)
        {
            const auto earlier = level;
            ASSERT_TRUE (Trash::homeTrash().deleteRecursively());
            // A take on B, saved, then cleared with the drive away: it stays cleared after the quit.
            putTake (R::sectionB, 0.05f);
            ASSERT_TRUE (
                pumpUntil ([&] { return record ("Jam 1")->hasB && !looper().hasUnsavedLoop(); }, 5000));
            const auto entries = jamEntries (jamsFile.loadFileAsString());
            ASSERT_TRUE (media.takeAway());
            jam().clearPart (R::sectionB);
            ASSERT_FALSE (looper().hasSection (R::sectionB));
            // Taken at a tempo the jam's entry does not hold: its length comes back whole at the tempo
            // of the next start, as a bar and a half by the rule there, neither cropped nor padded.
            auto& tempo = jam().tempoStepper;
            tempo.setValue (tempo.getValue() == 60.0 ? 100.0 : 60.0, juce::sendNotificationSync);
            const auto takeSeconds = 1.5 * 4.0 * 60.0 / tempo.getValue();
            std::vector<float> take ((size_t)(takeSeconds * looper().getSampleRate()), level += 0.1f);
            ASSERT_TRUE (looper().restoreSectionContent (R::sectionA, take.data(), take.data(),
                                                         (int)take.size(), 1, (int)take.size()));
            ASSERT_TRUE (pumpUntil ([&] { return jam().getStatusText().startsWith ("Not saved: "); }, 5000));

            // The quit: the take is in the profile, and nowhere else changed.
            closeMain();
            looper().clearAllSections(); // the next start's looper is empty
            EXPECT_EQ (jamEntries (jamsFile.loadFileAsString()), entries);
            EXPECT_TRUE (media.placeUntouched());
            UnsavedJamTake::Kept kept;
            ASSERT_TRUE (UnsavedJamTake::readOldest (kept));
            EXPECT_TRUE (kept.folder.isAChildOf (UserProfileManager::currentDirectory()));
            EXPECT_EQ (kept.jamName, "Jam 1");
            EXPECT_FLOAT_EQ (levelOf (kept.parts[0]), level);
            EXPECT_EQ (kept.parts[1], juce::File());

            // The next start: the take is back in its jam, unsaved while the drive is away.
            buildMain (profileFlagHooks());
            window->setTopLeftPosition (1000, 60);
            tonvik::test::pumpMessages (100);
            // The start restores JAM as the mode; the Jam window opens at the user's click.
            ASSERT_TRUE (clickMode (Mode::Play));
            ASSERT_TRUE (clickMode (Mode::Jam));
            EXPECT_TRUE (loaded ("Jam 1"));
            EXPECT_FLOAT_EQ (takeLevel(), level);
            EXPECT_TRUE (looper().hasUnsavedLoop());
            EXPECT_EQ (jamEntries (jamsFile.loadFileAsString()), entries);
            const auto barSeconds = 4.0 * 60.0 / engine->getTransport().getBpm();
            EXPECT_TRUE (pumpUntil (
                [&] { return std::abs (looper().getKeptSeconds (R::sectionA) - takeSeconds) < 0.01; }, 2000))
                << looper().getKeptSeconds (R::sectionA) << " s kept of a take of " << takeSeconds << " s";
            EXPECT_EQ (looper().getBars (R::sectionA), (int)std::ceil (takeSeconds / barSeconds - 0.01))
                << "at " << engine->getTransport().getBpm() << " BPM";

            // The drive back: the take is saved into its jam, and the profile's copy goes.
            ASSERT_TRUE (media.putBack());
            ASSERT_TRUE (pumpUntil ([&] { return !looper().hasUnsavedLoop(); }, 15000))
                << jam().getStatusText();
            EXPECT_FLOAT_EQ (levelOf (fileA), level);
            EXPECT_NEAR (record ("Jam 1")->keptA, takeSeconds, 0.01);
            EXPECT_FALSE (record ("Jam 1")->hasB) << "the part cleared before the quit";
            EXPECT_FALSE (fileB.existsAsFile());
            EXPECT_FALSE (UnsavedJamTake::readOldest (kept));
            // In the home trash, or where the drive is a mount of its own, in the mount's trash.
            const auto driveTrash = drive.getChildFile (".Trash-" + juce::String ((juce::int64)::getuid()));
            const auto trashed = tonvik::test::trashedCopyOf (fileA).existsAsFile()
                                     ? tonvik::test::trashedCopyOf (fileA)
                                     : tonvik::test::trashedCopyOf (fileA, driveTrash, drive);
            EXPECT_EQ (levelOf (trashed), earlier) << "the take it replaced is kept";
            const auto trashedB = tonvik::test::trashedCopyOf (fileB).existsAsFile()
                                      ? tonvik::test::trashedCopyOf (fileB)
                                      : tonvik::test::trashedCopyOf (fileB, driveTrash, drive);
            EXPECT_FLOAT_EQ (levelOf (trashedB), 0.05f) << "the cleared take is in the Trash";
            driveTrash.deleteRecursively();
        });
    if (cannot.isNotEmpty())
        GTEST_SKIP() << "The unmounted drive was not tried: " << cannot;
}

// A kept take whose audio cannot be read is kept under "Failed …" and never offered again: the
// take kept after it comes back at the next start.
TEST_F (MainJamSessionsTest, AKeptTakeThatCannotBeLoadedIsSetAsideAndTheOneAfterItComesBack)
{
    TONVIK_REQUIRE_DISPLAY();
    auto restart = [&]
    {
        closeMain();
        looper().clearAllSections();
        buildMain (profileFlagHooks());
        window->setTopLeftPosition (1000, 60);
        tonvik::test::pumpMessages (100);
        ASSERT_TRUE (clickMode (Mode::Play));
        ASSERT_TRUE (clickMode (Mode::Jam));
    };
    // The first take belongs to a jam of its own and its part B cannot be read: nothing of it is
    // applied, its jam neither loaded nor chosen.
    closeMain();
    looper().clearAllSections();
    RiffManager::Jam slow;
    {
        RiffManager jams;
        const auto index = jams.addJam ("Slow", {});
        ASSERT_GE (index, 0);
        slow = *jams.getJam (index);
    }
    putTake (R::sectionA, 0.2f);
    putTake (R::sectionB, 0.25f);
    ASSERT_EQ (UnsavedJamTake::keep (looper(), slow.storageId, slow.name, 0, 0), "");
    UnsavedJamTake::Kept broken;
    ASSERT_TRUE (UnsavedJamTake::readOldest (broken));
    ASSERT_TRUE (broken.parts[1].replaceWithText ("not audio"));
    looper().clearAllSections();
    putTake (R::sectionA, 0.4f);
    ASSERT_EQ (UnsavedJamTake::keep (looper(), {}, {}, 0, 0), "");

    restart();
    EXPECT_TRUE (jam().getStatusText().startsWith ("Could not bring back the take kept at the last quit: "))
        << jam().getStatusText();
    EXPECT_FALSE (looper().hasSection (R::sectionA));
    EXPECT_NE (library().getLastLoadedJamIndex(), library().findJamIndex ("Slow"));
    EXPECT_NE (library().getSelectedJamIndex(), library().findJamIndex ("Slow"));
    const auto failed = UnsavedJamTake::root().getChildFile ("Failed " + broken.folder.getFileName());
    EXPECT_TRUE (failed.getChildFile ("Loop A.wav").existsAsFile()) << "kept for the user";
    EXPECT_FALSE (broken.folder.exists());

    restart();
    EXPECT_TRUE (jam().getStatusText().startsWith ("Your take from the last session was not saved"))
        << jam().getStatusText();
    // Saved as a jam of its own at once (the drive is here), and no longer kept in the profile.
    ASSERT_TRUE (pumpUntil ([&] { return record ("Jam 1") != nullptr && record ("Jam 1")->hasA; }, 5000));
    UnsavedJamTake::Kept next;
    EXPECT_FALSE (UnsavedJamTake::readOldest (next)) << next.folder.getFullPathName();
    EXPECT_TRUE (failed.isDirectory());
}

// A take kept at the quit, back at the next start and cleared there while it still cannot be saved,
// goes to the trash at the next quit: it is not offered again.
TEST_F (MainJamSessionsTest, AKeptTakeClearedAfterItCameBackGoesToTheTrashAtTheQuit)
{
    TONVIK_REQUIRE_DISPLAY();
    const auto drive = home().getChildFile ("Drive");
    ASSERT_TRUE (drive.createDirectory());
    ASSERT_TRUE (UserMediaPaths::setChosenRoot (drive));
    closeMain();
    looper().clearAllSections();
    putTake (R::sectionA, 0.3f);
    ASSERT_EQ (UnsavedJamTake::keep (looper(), {}, {}, 0, 0), "");
    UnsavedJamTake::Kept kept;
    ASSERT_TRUE (UnsavedJamTake::readOldest (kept));
    looper().clearAllSections();
    ASSERT_TRUE (drive.moveFileTo (home().getChildFile ("Away")));

    buildMain (profileFlagHooks());
    window->setTopLeftPosition (1000, 60);
    ASSERT_TRUE (clickMode (Mode::Play));
    ASSERT_TRUE (clickMode (Mode::Jam));
    ASSERT_TRUE (looper().hasSection (R::sectionA)) << jam().getStatusText();
    jam().clearLoops();
    ASSERT_FALSE (looper().hasSection (R::sectionA));
    closeMain();

    UnsavedJamTake::Kept again;
    EXPECT_FALSE (UnsavedJamTake::readOldest (again)) << again.folder.getFullPathName();
    EXPECT_TRUE (tonvik::test::trashedCopyOf (kept.folder).getChildFile ("Loop A.wav").existsAsFile());
}

// A take written whole at the quit whose folder cannot be given its name stays where it was
// written, said so, and is offered at the next start all the same: the only copy is never dropped.
TEST_F (MainJamSessionsTest, AKeptTakeWhoseFolderCannotBeRenamedStaysWholeAndIsOfferedAllTheSame)
{
    TONVIK_REQUIRE_DISPLAY();
    closeMain();
    looper().clearAllSections();
    putTake (R::sectionA, 0.3f);
    // The kept takes' folder takes new entries and lets none be renamed or removed.
    const auto root = UnsavedJamTake::root();
    ASSERT_TRUE (root.createDirectory());
    if (!setAppendOnly (root, true))
        GTEST_SKIP() << "This file system cannot make a folder append-only";
    const juce::ScopeGuard writable{[&] { EXPECT_TRUE (setAppendOnly (root, false)); }};

    const auto error = UnsavedJamTake::keep (looper(), "jam-1", "Jam 1", 0, 0);
    EXPECT_TRUE (error.startsWith ("could not put it in place at ")) << error;
    UnsavedJamTake::Kept kept;
    ASSERT_TRUE (UnsavedJamTake::readOldest (kept)) << "the take is lost: " << error;
    EXPECT_TRUE (error.endsWith ("it is kept at " + kept.folder.getFullPathName())) << error;
    EXPECT_EQ (kept.jamName, "Jam 1");
    EXPECT_FLOAT_EQ (levelOf (kept.parts[0]), 0.3f);
    EXPECT_EQ (kept.parts[1], juce::File());
}

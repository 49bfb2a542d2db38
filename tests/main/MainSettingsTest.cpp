// The settings page in the main window: how it opens and closes, the keys rig switch, backups and
// restores of the profile, and the media folder move, on real files in a temporary home.
#include "MainHarness.h"
#include "audio_bus/Transport.h"
#include "help/SettingsComponent.h"
#include "help/UpdateChecker.h"
#include "look/CorvaleLookAndFeel.h"
#include "jam/JamUiPreferences.h"
#include "journal/PracticeJournal.h"
#include "main/AppModes.h"
#include "practice/PracticeLibrary.h"
#include "practice_window/PracticeComponent.h"
#include "tool_panels/MetronomeComponent.h"
#include "main/PluginListPanel.h"
#include "main/UtilityWindow.h"
#include "storage/MediaFolderMover.h"
#include "storage/UserMediaPaths.h"
#include "storage/UserProfileBackups.h"
#include "storage/UserProfileManager.h"
#include "support/PointerInput.h"
#include "support/Waits.h"

#include <map>

using tonvik::test::pumpMessages;
using tonvik::test::pumpUntil;

namespace
{
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

// A short mono tone as a WAV file, in folders made as needed.
bool writeTone (const juce::File& file)
{
    if (!file.getParentDirectory().createDirectory())
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), 48000.0, 1, 16, {}, 0));
    if (writer == nullptr)
        return false;
    juce::AudioBuffer<float> sine (1, 4800);
    for (int i = 0; i < sine.getNumSamples(); ++i)
        sine.setSample (0, i, 0.5f * std::sin (0.05f * (float)i));
    return writer->writeFromAudioSampleBuffer (sine, 0, sine.getNumSamples());
}

class MainSettingsTest : public MainComponentTest
{
protected:
    // The interface preferences in memory, as the shell keeps them.
    MainComponent::ShellHooks hooks()
    {
        MainComponent::ShellHooks shellHooks;
        shellHooks.loadFlag = [this] (const char* key, bool fallback)
        { return flags.count (key) != 0 ? flags[key] : fallback; };
        shellHooks.saveFlag = [this] (const char* key, bool value) { flags[key] = value; };
        return shellHooks;
    }

    // Opens the page with the header's settings button, by a click.
    SettingsComponent* openByClick()
    {
        auto* gear = showingWithId (main(), "toolSettings");
        EXPECT_NE (gear, nullptr);
        if (gear == nullptr || !tonvik::test::waitUntilUnderPointer (*gear) ||
            !tonvik::test::clickAt (gear->getScreenBounds().getCentre()))
            return nullptr;
        UtilityWindow* window = nullptr;
        if (!pumpUntil ([&] { return (window = shownUtilityWindow ("Settings")) != nullptr; }, 5000))
            return nullptr;
        return dynamic_cast<SettingsComponent*> (window->getContentComponent());
    }

    // The page's file choices answered with these files, in order.
    void answerChoicesWith (SettingsComponent& page, juce::Array<juce::File> files)
    {
        page.chooseFile = [files] (SettingsComponent::FileChoice, const juce::File&,
                                   std::function<void (juce::File)> answer) mutable
        {
            auto file = files.isEmpty() ? juce::File() : files.removeAndReturn (0);
            juce::MessageManager::callAsync ([answer, file] { answer (file); });
        };
    }

    std::map<juce::String, bool> flags;
};
} // namespace

TEST_F (MainSettingsTest, TheGearAndTheKeyOpenAndCloseThePageWhichOffersOnlyWhatIsBuilt)
{
    TONVIK_REQUIRE_DISPLAY();
    buildMain (hooks());
    auto* page = openByClick();
    ASSERT_NE (page, nullptr);
    EXPECT_GE (page->getHeight(), 100);

    for (auto* offered :
         {"AUDIO SETTINGS", "KEYS RIG: OFF", "PRESETS", "SETLISTS", "PLUGINS", "PRACTICE", "JAM", "CHANGE...",
          "BACKUP", "RESTORE", "OPEN FOLDER", "KEYBOARD & MIDI", "MIDI DEVICES", "GETTING STARTED",
          "USER GUIDE", "ABOUT TONVIK", "SEND FEEDBACK", "CHECK NOW"})
    {
        auto* button = buttonWithText (*page, offered);
        EXPECT_TRUE (button != nullptr && button->isVisible()) << offered;
    }
    for (auto* absent : {"REPORT A PROBLEM"})
    {
        auto* button = buttonWithText (*page, absent);
        EXPECT_TRUE (button == nullptr || !button->isVisible())
            << absent << " is shown without anything behind it";
    }
    EXPECT_TRUE (page->getStatus().startsWith ("Backups are saved in ")) << page->getStatus();
    EXPECT_TRUE (page->getMediaFolderText().startsWith ("Recordings & jams: ")) << page->getMediaFolderText();

    // PLUGINS opens the Plugin Manager; the settings key closes the page again.
    buttonWithText (*page, "PLUGINS")->triggerClick();
    ASSERT_TRUE (pumpUntil ([] { return shownUtilityWindow ("Plugins") != nullptr; }, 5000));
    shownUtilityWindow ("Plugins")->closeButtonPressed();
    auto* window = shownUtilityWindow ("Settings");
    ASSERT_NE (window, nullptr);
    ASSERT_TRUE (
        tonvik::test::pressKeyUntil (*page, "F5", [] { return shownUtilityWindow ("Settings") == nullptr; }));

    // F5 on the main window opens the same page again; Escape hides it through the close path.
    ASSERT_TRUE (tonvik::test::pressKeyUntil (main(), "F5",
                                              [] { return shownUtilityWindow ("Settings") != nullptr; }));
    EXPECT_EQ (shownUtilityWindow ("Settings")->getContentComponent(), page);
    ASSERT_TRUE (tonvik::test::pressKeyUntil (*page, "Escape",
                                              [] { return shownUtilityWindow ("Settings") == nullptr; }));

    // GETTING STARTED opens the Welcome again.
    buttonWithText (*page, "GETTING STARTED")->triggerClick();
    EXPECT_TRUE (pumpUntil ([] { return shownUtilityWindow ("Welcome to Tonvik") != nullptr; }, 5000));
}

TEST_F (MainSettingsTest, KeysRigSwitchShowsTheKeysRigFromAFreshProfile)
{
    TONVIK_REQUIRE_DISPLAY();
    buildMain (hooks());
    auto* page = openByClick();
    ASSERT_NE (page, nullptr);
    auto* keysRig = buttonWithText (*page, "KEYS RIG: OFF");
    ASSERT_NE (keysRig, nullptr);
    // The GUITAR / KEYS switch above the chain is what the user sees of the keys rig.
    auto keysTabShown = [this]
    {
        auto* tab = buttonWithText (main(), "KEYS");
        return tab != nullptr && tab->isShowing();
    };
    EXPECT_FALSE (keysTabShown());

    keysRig->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return keysRig->getButtonText() == "KEYS RIG: ON"; }, 2000));
    EXPECT_TRUE (flags[MainComponent::Flags::keysRigEnabled]);
    EXPECT_TRUE (keysTabShown());

    keysRig->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return keysRig->getButtonText() == "KEYS RIG: OFF"; }, 2000));
    EXPECT_FALSE (flags[MainComponent::Flags::keysRigEnabled]);
    EXPECT_FALSE (keysTabShown());
}

// True when the button, as it is drawn now, shows text in the accent colour.
static bool drawnInAccent (juce::Component& button)
{
    const juce::Image image = button.createComponentSnapshot (button.getLocalBounds(), true, 1.0f);
    const auto accent = CorvaleLookAndFeel::accent;
    int matching = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            if (std::abs (pixel.getRed() - accent.getRed()) < 12 &&
                std::abs (pixel.getGreen() - accent.getGreen()) < 12 &&
                std::abs (pixel.getBlue() - accent.getBlue()) < 12)
                ++matching;
        }
    return matching >= 10;
}

TEST_F (MainSettingsTest, AutomaticUpdateChecksAreAToggleDrawnInTheAccentWhileOn)
{
    TONVIK_REQUIRE_DISPLAY();
    UpdateChecker::setAutomaticChecks (false);
    buildMain (hooks());
    auto* page = openByClick();
    ASSERT_NE (page, nullptr);
    page->setKeysRigEnabled (true);
    auto* keysRig = buttonWithText (*page, "KEYS RIG: ON");
    auto* automatic = buttonWithText (*page, "AUTO: OFF");
    ASSERT_TRUE (keysRig != nullptr && automatic != nullptr && automatic->isShowing());
    EXPECT_TRUE (drawnInAccent (*keysRig));
    EXPECT_FALSE (automatic->getToggleState());
    EXPECT_FALSE (drawnInAccent (*automatic));

    for (const bool on : {true, false})
    {
        automatic->triggerClick();
        // The click flashes the button down for a moment: its look at rest is what is checked.
        ASSERT_TRUE (pumpUntil (
            [&]
            { return automatic->getButtonText() == (on ? "AUTO: ON" : "AUTO: OFF") && !automatic->isDown(); },
            2000));
        ASSERT_FALSE (automatic->isOver());
        EXPECT_EQ (UpdateChecker::automaticChecks(), on);
        EXPECT_EQ (automatic->getToggleState(), on);
        EXPECT_EQ (drawnInAccent (*automatic), on);
    }

    // A profile that comes back with checks on shows them on when the page is shown again.
    UpdateChecker::setAutomaticChecks (true);
    page->refresh();
    EXPECT_TRUE (automatic->getToggleState());
    EXPECT_EQ (automatic->getButtonText(), "AUTO: ON");
}

TEST_F (MainSettingsTest, ABackupRestoresThroughThePageAndAHostileZipIsRefused)
{
    TONVIK_REQUIRE_DISPLAY();
    savePresets ({threePluginRig ("Kept")});
    buildMain (hooks());
    auto* page = openByClick();
    ASSERT_NE (page, nullptr);

    // BACKUP writes a zip that the restore's validation accepts.
    const auto zip = home().getChildFile ("mine.zip");
    answerChoicesWith (*page, {zip});
    buttonWithText (*page, "BACKUP")->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return page->getStatus() == "Backup saved"; }, 5000)) << page->getStatus();
    {
        juce::ZipFile archive (zip);
        const auto check = home().getChildFile ("check");
        juce::String error;
        EXPECT_TRUE (UserProfileManager::extractValidatedBackup (archive, check, error)) << error;
        EXPECT_TRUE (check.getChildFile ("presets.xml").existsAsFile());
    }

    // A preset saved after the backup is gone once the backup is restored, in the store too.
    ASSERT_TRUE (main().saveCurrentChainAsPreset ("Later"));
    answerChoicesWith (*page, {zip});
    buttonWithText (*page, "RESTORE")->triggerClick();
    ASSERT_TRUE (answerDialog ("Restore Default profile", 1));
    ASSERT_TRUE (pumpUntil ([&] { return page->getStatus() == "Restored into Default"; }, 10000))
        << page->getStatus();
    auto& store = main().getPresetManager();
    bool later = false, kept = false;
    for (int i = 0; i < store.getNumPresets(); ++i)
    {
        later = later || store.getPresetName (i) == "Later";
        kept = kept || store.getPresetName (i) == "Kept";
    }
    EXPECT_FALSE (later);
    EXPECT_TRUE (kept);

    // A zip whose entry climbs out of the profile is refused; the profile and the zip stay as they were.
    const auto hostile = home().getChildFile ("hostile.zip");
    {
        const auto payload = home().getChildFile ("payload.xml");
        payload.replaceWithText ("<PRESETS/>");
        juce::ZipFile::Builder builder;
        builder.addFile (payload, 0, "presets.xml");
        builder.addFile (payload, 0, "../evil.xml");
        juce::FileOutputStream out (hostile);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }
    const auto hostileBytes = bytesOf (hostile);
    const auto presetsFile = UserProfileManager::currentDirectory().getChildFile ("presets.xml");
    const auto presetsBefore = bytesOf (presetsFile);
    answerChoicesWith (*page, {hostile});
    buttonWithText (*page, "RESTORE")->triggerClick();
    ASSERT_TRUE (answerDialog ("Restore Default profile", 1));
    ASSERT_TRUE (pumpUntil ([&] { return page->statusIsError(); }, 5000)) << page->getStatus();
    EXPECT_EQ (page->getStatus(), "That backup contains an unsafe file path.");
    EXPECT_EQ (bytesOf (presetsFile), presetsBefore);
    EXPECT_EQ (bytesOf (hostile), hostileBytes);
    EXPECT_FALSE (
        UserProfileManager::currentDirectory().getParentDirectory().getChildFile ("evil.xml").exists());
}

// The Practice page is open the whole time: a backup holds what it shows, and a restore brings
// back the backup's songs, journal, session and panels with nothing of the replaced profile
// written over them afterwards.
TEST_F (MainSettingsTest, ABackupHoldsThePracticePageAndARestoreBringsBackOnlyTheBackup)
{
    TONVIK_REQUIRE_DISPLAY();
    savePresets ({threePluginRig ("Kept"), threePluginRig ("Other")});
    buildMain (profileFlagHooks());
    auto& practiceButton = main().getModeButton (MainComponent::AppMode::Practice);
    ASSERT_TRUE (tonvik::test::clickAt (practiceButton.getScreenBounds().getCentre()));
    ASSERT_TRUE (pumpUntil ([&] { return main().getAppMode() == MainComponent::AppMode::Practice; }, 3000));
    auto* practice = main().getModes().practiceContent();
    ASSERT_NE (practice, nullptr);
    practice->addNewSong();
    ASSERT_NE (practice->song(), nullptr);
    const auto songId = practice->song()->id;
    // The song has no preset of its own: the rig chosen now stays.
    waitForLoad();
    main().loadPreset (indexOf ("Kept"));
    waitForLoad();
    ASSERT_EQ (main().getCurrentPresetName(), "Kept");
    // The setlists' change message still queued as the note is typed, as after the page's first
    // opening on a new profile (which writes them) on a slow machine: the page refreshes before
    // the note's own change message comes.
    main().getSetlistManager().saveToDisk();
    practice->notesEditor.setText ("backed up", true);
    practice->logSongPractice (*practice->song(), 60.0);
    // The page writes edited songs within seconds, the journal with them; more time on the same
    // log line alone waits for the page's minute.
    const auto profile = UserProfileManager::currentDirectory();
    auto secondsIn = [&songId] (const juce::File& folder)
    {
        return PracticeJournal (folder.getChildFile ("journal.xml"))
            .practisedSeconds (JournalSession::Kind::song, songId);
    };
    ASSERT_TRUE (pumpUntil ([&] { return secondsIn (profile) == 60.0; }, 10000));
    practice->logSongPractice (*practice->song(), 30.0);

    // The settings key: the Practice window beside the main window may hide the gear.
    ASSERT_TRUE (tonvik::test::pressKeyUntil (main(), "F5",
                                              [] { return shownUtilityWindow ("Settings") != nullptr; }));
    auto* page = dynamic_cast<SettingsComponent*> (shownUtilityWindow ("Settings")->getContentComponent());
    ASSERT_NE (page, nullptr);
    const auto zip = home().getChildFile ("practice.zip");
    answerChoicesWith (*page, {zip});
    buttonWithText (*page, "BACKUP")->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return page->getStatus() == "Backup saved"; }, 5000)) << page->getStatus();
    {
        juce::ZipFile archive (zip);
        const auto check = home().getChildFile ("check");
        juce::String error;
        ASSERT_TRUE (UserProfileManager::extractValidatedBackup (archive, check, error)) << error;
        EXPECT_TRUE (check.getChildFile ("practice.xml").loadFileAsString().contains ("backed up"));
        EXPECT_DOUBLE_EQ (secondsIn (check), 90.0);
    }

    // After the backup: more practice, another preset and the metronome expanded.
    practice->logSongPractice (*practice->song(), 45.0);
    main().loadPreset (indexOf ("Other"));
    waitForLoad();
    auto* metronome = findChild<MetronomeComponent> (main());
    ASSERT_NE (metronome, nullptr);
    metronome->setExpanded (true);

    answerChoicesWith (*page, {zip});
    buttonWithText (*page, "RESTORE")->triggerClick();
    ASSERT_TRUE (answerDialog ("Restore Default profile", 1));
    ASSERT_TRUE (pumpUntil ([&] { return page->getStatus() == "Restored into Default"; }, 10000))
        << page->getStatus();

    EXPECT_EQ (main().getCurrentPresetName(), "Kept");
    EXPECT_FALSE (metronome->isExpanded());
    ASSERT_EQ (main().getAppMode(), MainComponent::AppMode::Practice);
    auto* restored = main().getModes().practiceContent();
    ASSERT_NE (restored, nullptr);
    const PracticeSong* song = nullptr;
    for (const auto& candidate : restored->library.songs)
        if (candidate.id == songId)
            song = &candidate;
    ASSERT_NE (song, nullptr);
    EXPECT_EQ (song->notes, "backed up");
    EXPECT_DOUBLE_EQ (restored->journal.practisedSeconds (JournalSession::Kind::song, songId), 90.0);
    EXPECT_DOUBLE_EQ (secondsIn (profile), 90.0);
    // The replaced profile, kept beside the backups, has every second of it.
    const auto previous = UserProfileManager::backupsRoot().findChildFiles (
        juce::File::findDirectories, false, "Previous-Default-restore-*");
    ASSERT_EQ (previous.size(), 1);
    EXPECT_DOUBLE_EQ (secondsIn (previous[0]), 135.0);
}

TEST_F (MainSettingsTest, MovingTheMediaFolderKeepsTakesPlayable)
{
    TONVIK_REQUIRE_DISPLAY();
    // One real take in the media folder's Recordings.
    const auto take = UserMediaPaths::subfolder ("Recordings").getChildFile ("Take 1.wav");
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (take.createOutputStream().release(), 48000.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> sine (1, 4800);
        for (int i = 0; i < sine.getNumSamples(); ++i)
            sine.setSample (0, i, 0.5f * std::sin (0.05f * (float)i));
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (sine, 0, sine.getNumSamples()));
    }
    buildMain (hooks());
    auto* page = openByClick();
    ASSERT_NE (page, nullptr);

    const auto newRoot = home().getChildFile ("Elsewhere");
    answerChoicesWith (*page, {newRoot});
    buttonWithText (*page, "CHANGE...")->triggerClick();
    ASSERT_TRUE (answerDialog ("Move Files", 1));
    ASSERT_TRUE (
        pumpUntil ([&] { return page->getStatus().startsWith ("Moved") || page->statusIsError(); }, 10000));
    // The take and whatever the starter profile keeps in the media folder.
    EXPECT_TRUE (page->getStatus().startsWith ("Moved ") && !page->statusIsError()) << page->getStatus();
    EXPECT_EQ (UserMediaPaths::root(), newRoot);
    EXPECT_TRUE (page->getMediaFolderText().endsWith ("Elsewhere")) << page->getMediaFolderText();
    EXPECT_FALSE (take.exists());

    const auto moved = newRoot.getChildFile ("Recordings/Take 1.wav");
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (moved));
    ASSERT_NE (reader, nullptr) << moved.getFullPathName();
    EXPECT_EQ (reader->lengthInSamples, 4800);

    // Choosing the folder in use again moves nothing and says why.
    answerChoicesWith (*page, {newRoot});
    buttonWithText (*page, "CHANGE...")->triggerClick();
    ASSERT_NE (waitForDialog(), nullptr);
    EXPECT_TRUE (answerDialog ("Recordings Folder", 0));
    EXPECT_EQ (UserMediaPaths::root(), newRoot);
}

// The drive's own media folder, back after the user chose another folder meanwhile, is taken as it
// is: its takes and jams stay, nothing moves from the other folder. Chosen again while it reads as
// missing (back without its mark), it is marked and in use again.
TEST_F (MainSettingsTest, TheMediaFolderOfADriveBackIsTakenAsItIs)
{
    TONVIK_REQUIRE_DISPLAY();
    const auto drive = home().getChildFile ("Drive");
    ASSERT_TRUE (writeTone (drive.getChildFile ("Recordings/Take 1.wav")));
    ASSERT_TRUE (writeTone (drive.getChildFile ("Jams/Sessions/entry-a/A.wav")));
    ASSERT_TRUE (UserMediaPaths::setChosenRoot (drive));
    const auto elsewhere = home().getChildFile ("Elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory().wasOk());
    ASSERT_TRUE (UserMediaPaths::setChosenRoot (elsewhere));
    ASSERT_TRUE (writeTone (elsewhere.getChildFile ("Recordings/Take 2.wav")));
    buildMain (hooks());
    auto* page = openByClick();
    ASSERT_NE (page, nullptr);

    answerChoicesWith (*page, {drive});
    buttonWithText (*page, "CHANGE...")->triggerClick();
    ASSERT_TRUE (answerDialog ("Use Folder", 1));
    ASSERT_TRUE (pumpUntil ([&] { return page->getStatus().isNotEmpty(); }, 5000));
    EXPECT_EQ (page->getStatus(), "Recordings and jams are in " + drive.getFullPathName());
    EXPECT_FALSE (page->statusIsError());
    EXPECT_EQ (UserMediaPaths::root(), drive);
    EXPECT_FALSE (UserMediaPaths::chosenRootMissing());
    EXPECT_TRUE (drive.getChildFile ("Recordings/Take 1.wav").existsAsFile());
    EXPECT_TRUE (drive.getChildFile ("Jams/Sessions/entry-a/A.wav").existsAsFile());
    EXPECT_FALSE (drive.getChildFile ("Jams/Sessions/Sessions").exists());
    EXPECT_FALSE (drive.getChildFile ("Recordings/Take 2.wav").exists()) << "nothing merged";
    EXPECT_TRUE (elsewhere.getChildFile ("Recordings/Take 2.wav").existsAsFile()) << "nothing moved";

    ASSERT_TRUE (drive.getChildFile (".tonvik-media-folder").deleteFile());
    ASSERT_TRUE (UserMediaPaths::chosenRootMissing());
    page->setStatus ({}, false);
    answerChoicesWith (*page, {drive});
    buttonWithText (*page, "CHANGE...")->triggerClick();
    ASSERT_TRUE (answerDialog ("Use Folder", 1));
    ASSERT_TRUE (pumpUntil ([&] { return page->getStatus().isNotEmpty(); }, 5000));
    EXPECT_FALSE (UserMediaPaths::chosenRootMissing());
    EXPECT_TRUE (drive.getChildFile (".tonvik-media-folder").existsAsFile());
    EXPECT_TRUE (drive.getChildFile ("Recordings/Take 1.wav").existsAsFile());
}

// A take written again between its copy and the removal of the originals (as a jam's automatic
// save after a dub would) stays in the old folder, and the status line names it.
TEST_F (MainSettingsTest, AMoveKeepsAnOriginalChangedAfterItsCopyAndNamesIt)
{
    TONVIK_REQUIRE_DISPLAY();
    const auto oldRoot = UserMediaPaths::root();
    const auto take = oldRoot.getChildFile ("Recordings/Take 1.wav");
    const auto other = oldRoot.getChildFile ("Recordings/Take 2.wav");
    ASSERT_TRUE (writeTone (take));
    ASSERT_TRUE (writeTone (other));
    const auto copied = bytesOf (take);
    juce::MemoryBlock rewritten;
    MediaFolderMover::setBeforeDeletingOriginalsForTesting (
        [&]
        {
            auto bytes = bytesOf (take);
            static_cast<char*> (bytes.getData())[bytes.getSize() - 1] ^= 0x55;
            take.replaceWithData (bytes.getData(), bytes.getSize());
            rewritten = bytes;
        });
    buildMain (hooks());
    auto* page = openByClick();
    ASSERT_NE (page, nullptr);

    const auto newRoot = home().getChildFile ("Elsewhere");
    answerChoicesWith (*page, {newRoot});
    buttonWithText (*page, "CHANGE...")->triggerClick();
    ASSERT_TRUE (answerDialog ("Move Files", 1));
    const auto ok = pumpUntil ([&] { return page->getStatus().startsWith ("Moved"); }, 10000);
    MediaFolderMover::setBeforeDeletingOriginalsForTesting ({});
    ASSERT_TRUE (ok) << page->getStatus();
    EXPECT_EQ (UserMediaPaths::root(), newRoot);
    EXPECT_TRUE (page->statusIsError());
    EXPECT_TRUE (page->getStatus().contains (
        "; Recordings/Take 1.wav changed during the move and stayed in " + oldRoot.getFullPathName() + "."))
        << page->getStatus();
    EXPECT_EQ (bytesOf (take), rewritten);
    EXPECT_EQ (bytesOf (newRoot.getChildFile ("Recordings/Take 1.wav")), copied);
    EXPECT_FALSE (other.exists());
    EXPECT_TRUE (newRoot.getChildFile ("Recordings/Take 2.wav").existsAsFile());
}

// CHANGE... is refused while a jam dub waits for its part or runs: its part file is saved when it
// ends, in the folder the jam was loaded from.
TEST_F (MainSettingsTest, TheMediaFolderIsNotChangedDuringAJamDub)
{
    TONVIK_REQUIRE_DISPLAY();
    buildMain (hooks());
    auto* page = openByClick();
    ASSERT_NE (page, nullptr);
    const auto oldRoot = UserMediaPaths::root();

    // No audio device runs here: the looper is driven block by block as a device would drive it.
    auto& looper = main().getAudioEngine().getRiffRecorder();
    Transport transport;
    transport.prepare (48000.0);
    transport.setPlaying (true);
    looper.prepare (48000.0, 256, 2);
    // SONG mode: a dub waits for its part's start before it runs.
    looper.setFreeMode (false, 0.0);
    looper.setBars (RiffRecorder::sectionA, 1);
    const auto bar = looper.samplesForBars (1);
    juce::AudioBuffer<float> in (2, 256), out (2, 256);
    const auto run = [&] (const std::function<bool()>& until)
    {
        for (juce::int64 done = 0; done < 4 * bar && !until(); done += 256)
        {
            for (int i = 0; i < 256; ++i)
                in.setSample (0, i, 0.3f), in.setSample (1, i, 0.3f);
            out.clear();
            looper.pushSamples (in.getArrayOfReadPointers(), 2, 256, &transport);
            looper.mixInto (out.getArrayOfWritePointers(), 2, 256, transport);
            transport.advance (256);
        }
        return until();
    };
    looper.startRecording();
    ASSERT_TRUE (run ([&] { return looper.getMode() == RiffRecorder::playing; }));
    // One block into the loop: a dub asked for now waits for the part's next start.
    int blocks = 0;
    run ([&] { return blocks++ == 1; });
    looper.beginOverdub();
    ASSERT_TRUE (run ([&] { return looper.isOverdubPending(); }));

    const auto newRoot = home().getChildFile ("Elsewhere");
    for (auto* stage : {"pending", "dubbing"})
    {
        SCOPED_TRACE (stage);
        if (juce::String (stage) == "dubbing")
        {
            ASSERT_TRUE (run ([&] { return looper.isOverdubbing(); }));
        }
        answerChoicesWith (*page, {newRoot});
        buttonWithText (*page, "CHANGE...")->triggerClick();
        ASSERT_TRUE (tonvik::test::drainMessages());
        EXPECT_EQ (page->getStatus(), "Stop recording before changing the folder.");
        EXPECT_TRUE (page->statusIsError());
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
        EXPECT_EQ (UserMediaPaths::root(), oldRoot);
    }
}

// The Jam window's LOOPS folder, chosen inside the media folder, moves with it; a choice that
// does not name a folder inside the moved one stays as it was.
TEST_F (MainSettingsTest, MovingTheMediaFolderTakesTheLoopFolderChosenInsideIt)
{
    TONVIK_REQUIRE_DISPLAY();
    JamUiPreferences::resetToMemory();
    const auto firstRoot = UserMediaPaths::root();
    ASSERT_TRUE (writeTone (firstRoot.getChildFile ("Recordings/Bass loops/groove.wav")));
    const auto otherDrive = home().getChildFile ("Other drive/Loops");
    ASSERT_TRUE (otherDrive.createDirectory());
    buildMain (hooks());
    auto* page = openByClick();
    ASSERT_NE (page, nullptr);

    struct Case
    {
        const char* what;
        juce::String setting;  // the loop folder before the move
        const char* newRoot;   // under the home folder
        juce::String expected; // empty: the setting as it was
    };
    const auto second = home().getChildFile ("Second"), third = home().getChildFile ("Third");
    const Case cases[] = {
        {"inside the old root", firstRoot.getChildFile ("Recordings/Bass loops").getFullPathName(), "Second",
         second.getChildFile ("Recordings/Bass loops").getFullPathName()},
        {"the old root itself", second.getFullPathName(), "Third", third.getFullPathName()},
        {"on another drive", otherDrive.getFullPathName(), "Fourth", {}},
        {"relative", "Recordings/Bass loops", "Fifth", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        JamUiPreferences::saveLoopFolder (c.setting);
        const auto target = home().getChildFile (c.newRoot);
        answerChoicesWith (*page, {target});
        buttonWithText (*page, "CHANGE...")->triggerClick();
        ASSERT_TRUE (answerDialog ("Move Files", 1));
        // The new root, the loop folder and the page's line all change in one step.
        ASSERT_TRUE (
            pumpUntil ([&] { return UserMediaPaths::root() == target || page->statusIsError(); }, 10000))
            << page->getStatus();
        ASSERT_TRUE (page->getStatus().startsWith ("Moved ")) << page->getStatus();
        EXPECT_EQ (JamUiPreferences::loadLoopFolder(), c.expected.isNotEmpty() ? c.expected : c.setting);
    }
    JamUiPreferences::resetToMemory();
}

// A Practice song whose track and PDF lie in the media folder (a mix the Jam window sent) follows
// a move: in the library file while the page was never opened, on the page once it is. Its
// sections and loop stay, and it plays from the new place.
TEST_F (MainSettingsTest, MovingTheMediaFolderKeepsPracticeSongsPlayable)
{
    TONVIK_REQUIRE_DISPLAY();
    const auto mix = UserMediaPaths::jamSubfolder (true).getChildFile ("Riff - Mix.wav");
    ASSERT_TRUE (writeTone (mix));
    const auto chart = UserMediaPaths::subfolder ("Recordings").getChildFile ("Riff chart.pdf");
    ASSERT_TRUE (chart.replaceWithText ("%PDF-1.4"));
    const auto libraryFile = UserProfileManager::currentDirectory().getChildFile ("practice.xml");
    {
        PracticeLibrary library (libraryFile);
        PracticeSong song;
        song.title = "Riff";
        song.audio = mix.getFullPathName();
        song.pdf = chart.getFullPathName();
        song.sections = {{"Verse", 0.0, 0}, {"Chorus", 0.05, 1}};
        song.loopA = 0.02;
        song.loopB = 0.08;
        song.looping = true;
        library.songs.push_back (song);
        ASSERT_TRUE (library.save());
    }
    buildMain (hooks());
    auto* page = openByClick();
    ASSERT_NE (page, nullptr);

    const auto moveTo = [&] (const juce::File& target)
    {
        answerChoicesWith (*page, {target});
        buttonWithText (*page, "CHANGE...")->triggerClick();
        return answerDialog ("Move Files", 1) &&
               pumpUntil ([&] { return UserMediaPaths::root() == target || page->statusIsError(); }, 10000) &&
               page->getStatus().startsWith ("Moved ");
    };
    const auto riffIn = [] (std::vector<PracticeSong>& songs) -> PracticeSong*
    {
        for (auto& song : songs)
            if (song.title == "Riff")
                return &song;
        return nullptr;
    };
    const auto followed = [] (const PracticeSong& song, const juce::File& root)
    {
        EXPECT_EQ (song.audio, root.getChildFile ("Jams/Exports/Riff - Mix.wav").getFullPathName());
        EXPECT_EQ (song.pdf, root.getChildFile ("Recordings/Riff chart.pdf").getFullPathName());
        EXPECT_EQ (song.sections.size(), 2u);
        EXPECT_TRUE (song.looping);
        EXPECT_DOUBLE_EQ (song.loopB, 0.08);
    };

    // The page was never opened: the library file follows.
    const auto second = home().getChildFile ("Second");
    ASSERT_TRUE (moveTo (second)) << page->getStatus();
    {
        PracticeLibrary onDisk (libraryFile);
        const auto* song = riffIn (onDisk.songs);
        ASSERT_NE (song, nullptr);
        SCOPED_TRACE ("in the file");
        followed (*song, second);
    }

    main().applyAppMode (MainComponent::AppMode::Practice);
    auto* practice = main().getModes().practiceContent();
    ASSERT_NE (practice, nullptr);
    const auto* song = riffIn (practice->library.songs);
    ASSERT_NE (song, nullptr);
    practice->selectSong ((int)(song - practice->library.songs.data()));
    auto& player = practice->player;
    const auto loaded = [&]
    {
        return pumpUntil ([&] { return !player.loading && player.durationSeconds.load() > 0.0; }, 15000) &&
               player.error.isEmpty();
    };
    ASSERT_TRUE (loaded()) << player.error;
    practice->handlePlay();
    ASSERT_TRUE (player.playing.load());

    // On the open page the song follows, and its track plays on from the new place.
    const auto third = home().getChildFile ("Third");
    ASSERT_TRUE (moveTo (third)) << page->getStatus();
    ASSERT_EQ (practice->song(), song);
    {
        SCOPED_TRACE ("on the page");
        followed (*song, third);
    }
    EXPECT_EQ (practice->loadedAudioPath, song->audio);
    ASSERT_TRUE (loaded()) << player.error;
    EXPECT_TRUE (pumpUntil ([&] { return player.playing.load(); }, 5000));
    EXPECT_TRUE (third.getChildFile ("Jams/Exports/Riff - Mix.wav").existsAsFile());
}

TEST_F (MainSettingsTest, ContinueScanAndTheAddMenusScanItemOpenThePluginManagerScanning)
{
    TONVIK_REQUIRE_DISPLAY();
    buildMain (hooks());
    closeDialogs();
    struct Way
    {
        const char* what;
        std::function<void()> ask;
    };
    const Way ways[] = {
        {"the scan-crash offer's Continue Scan",
         [this]
         {
             main().showScanCrashOffer ({"/usr/lib/vst3/Broken Amp.vst3"}, {});
             EXPECT_TRUE (answerDialog ("Plugin Scan", 1));
         }},
        {"the add menu's scan item", [this] { main().getGuitarChainPanel().onScanForPlugins(); }},
        {"the keys chain's scan item", [this] { main().getKeysChainPanel().onScanForPlugins(); }},
    };
    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.what);
        way.ask();
        ASSERT_TRUE (pumpUntil ([] { return shownUtilityWindow ("Plugins") != nullptr; }, 5000));
        // The scan asks for the VST3 folders, then for LV2's once that dialog is gone.
        EXPECT_TRUE (answerDialog ("Scan for VST3 plugins", 0));
        EXPECT_TRUE (answerDialog ("Scan for LV2 plugins", 0));
        auto* panel = dynamic_cast<PluginListPanel*> (shownUtilityWindow ("Plugins")->getContentComponent());
        ASSERT_NE (panel, nullptr);
        EXPECT_TRUE (pumpUntil ([panel] { return !panel->isScanning(); }, 3000));
        shownUtilityWindow ("Plugins")->closeButtonPressed();
        pumpMessages (100);
    }
}

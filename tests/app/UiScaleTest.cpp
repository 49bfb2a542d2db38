/*
 * Checks how the interface preferences survive in one XML settings file inside a temporary home.
 * Most tests plant a file by hand, call the static loads and saves of UiScale, then read the XML
 * directly, so that a value corrected on reading can't pass for one written correctly. A load that
 * finds nothing usable falls back to a default, while a save changes one preference and keeps the
 * others that could be read. The last test needs no file and checks the scaling arithmetic.
 */
#include "app/UiScale.h"
#include "jam/JamUiPreferences.h"
#include "storage/UserProfileManager.h"

#include "core/Log.h"
#include "support/FifoWatch.h"
#include "support/TestSupport.h"

#include <unistd.h>

class UiScaleTest : public TempHomeTest
{
protected:
    juce::File file() const { return UiScale::settingsFile(); }
    void writeFile (const juce::String& text) const
    {
        // The folder has to exist first, because a fresh home may not have it and the write would
        // then fail.
        file().getParentDirectory().createDirectory();
        file().replaceWithText (text);
    }
};

TEST_F (UiScaleTest, WithoutAFileEveryLoadGivesItsDefaultAndNothingIsWritten)
{
    EXPECT_FLOAT_EQ (1.0f, UiScale::load());
    EXPECT_FALSE (UiScale::loadMiniMode());
    EXPECT_TRUE (UiScale::loadTunerMute());
    EXPECT_TRUE (UiScale::loadUpdateAutoCheck());
    EXPECT_TRUE (UiScale::loadKeysRigEnabled (true));
    // The key rig switch and the window size have no default of their own here: the caller's
    // argument comes back.
    EXPECT_EQ (juce::Point<int> (640, 480), UiScale::loadJamWindowSize (640, 480));
    EXPECT_EQ (0, UiScale::loadLastUpdateCheckMs());
    EXPECT_FALSE (UiScale::hasOnboardingState());
    EXPECT_FALSE (UiScale::settingsFileExists());
    // Comes last so that it covers the loads above: reading must not create the file.
    EXPECT_FALSE (file().exists());
}

TEST_F (UiScaleTest, FactorsAreClampedWhenReadAndWhenWritten)
{
    // The two factors have different ranges, 0.75 to 1.75 and 0.85 to 1.5, so 0.5 reads as 0.75
    // and 0.85. NaN and the infinities give 1.0 instead of a limit. 1e300 is finite as a double
    // but too large for a float, so it has to be limited before it is narrowed to end at 1.75.
    const struct
    {
        const char* stored;
        float scale, sidebar;
    } cases[] = {{"2.0", 1.75f, 1.5f}, {"0.5", 0.75f, 0.85f}, {"3", 1.75f, 1.5f},   {"1.2", 1.2f, 1.2f},
                 {"nan", 1.0f, 1.0f},  {"inf", 1.0f, 1.0f},   {"-inf", 1.0f, 1.0f}, {"1e300", 1.75f, 1.5f}};
    for (const auto& c : cases)
    {
        writeFile (juce::String ("<UiSettings scale=\"") + c.stored + "\" jamSidebarScale=\"" + c.stored +
                   "\"/>");
        EXPECT_FLOAT_EQ (c.scale, UiScale::load()) << c.stored;
        EXPECT_FLOAT_EQ (c.sidebar, UiScale::loadJamSidebarScale()) << c.stored;
    }

    // Read from the XML and not through load(), whose own clamp would hide an unclamped 2.0 in the
    // file.
    UiScale::save (2.0f);
    EXPECT_FLOAT_EQ (1.75f, static_cast<float> (juce::parseXML (file())->getDoubleAttribute ("scale")));
}

TEST_F (UiScaleTest, WhatASaveWritesReadsBack)
{
    // An element whose name is overlong UTF-8: the framework would write the name cut short, and
    // the file it wrote would then be refused with every preference in it.
    file().getParentDirectory().createDirectory();
    // Written as raw bytes with an explicit length, 44 without the terminating zero, so that no
    // text conversion alters the malformed name.
    file().replaceWithData ("<UiSettings miniMode=\"1\"><X\xc1\xba/></UiSettings>", 44);
    UiScale::saveTunerMute (false);
    EXPECT_FALSE (UiScale::loadTunerMute());
    // The second save must carry over the tuner setting written by the first.
    UiScale::saveMiniMode (true);
    EXPECT_TRUE (UiScale::loadMiniMode());
    EXPECT_FALSE (UiScale::loadTunerMute());
}

TEST_F (UiScaleTest, SavingAStoredValueLeavesTheFileUntouched)
{
    UiScale::saveMiniMode (true);
    const auto written = file().getLastModificationTime();
    // Set back an hour so that a rewrite shows even where file times are coarse. The time is then
    // read again, as the file system may round it.
    file().setLastModificationTime (written - juce::RelativeTime::hours (1));
    const auto before = file().getLastModificationTime();

    UiScale::saveMiniMode (true);
    EXPECT_EQ (before, file().getLastModificationTime());

    // Shows that the time does move when the value differs, so the check above can fail.
    UiScale::saveMiniMode (false);
    EXPECT_NE (before, file().getLastModificationTime());
}

TEST_F (UiScaleTest, ADamagedOrForeignFileReadsAsDefaultsAndIsReplacedByTheNextSave)
{
    for (const auto* text :
         {"<Other miniMode=\"1\"/>", "not xml", "<!DOCTYPE x><UiSettings miniMode=\"1\"/>", ""})
    {
        writeFile (text);
        EXPECT_FALSE (UiScale::loadMiniMode()) << text;
    }
    writeFile ("<Other miniMode=\"1\"/>");
    UiScale::saveMiniMode (true);
    const auto xml = juce::parseXML (file());
    ASSERT_NE (nullptr, xml);
    EXPECT_TRUE (xml->hasTagName ("UiSettings"));
    // A count of one proves that nothing of the foreign root was merged into the new file.
    EXPECT_EQ (1, xml->getNumAttributes());
    EXPECT_EQ (juce::String ("1"), xml->getStringAttribute ("miniMode"));
}

// A file the loads refused would lose every preference in it to the next save's one attribute.
TEST_F (UiScaleTest, ARefusedFileIsKeptAsideOnceBeforeTheFirstSaveReplacesIt)
{
    const auto aside = file().getSiblingFile ("ui_settings_unreadable.xml");
    // One Latin-1 byte in a folder name, a foreign root, a name in overlong UTF-8.
    const std::string damaged[] = {
        "<UiSettings scale=\"1.5\" jamLoopFolder=\"/home/M\xfcller\" miniMode=\"1\"/>",
        "<Other miniMode=\"1\"/>", "<UiSettings miniMode=\"1\"><X\xc1\xba/></UiSettings>"};
    for (const auto& bytes : damaged)
    {
        SCOPED_TRACE (bytes);
        // A copy left by the previous round would be kept, and the comparison below would then see
        // the wrong bytes.
        aside.deleteFile();
        file().getParentDirectory().createDirectory();
        ASSERT_TRUE (file().replaceWithData (bytes.data(), bytes.size()));

        EXPECT_FALSE (UiScale::loadMiniMode());
        EXPECT_FALSE (aside.exists()) << "loading alone changes nothing";
        UiScale::saveTunerMute (false);
        const auto notes = CrashReporter::lastActions();
        EXPECT_TRUE (notes.strings.getLast().contains ("ui_settings_unreadable.xml"));
        // By now the file is readable again, so this save has nothing to set aside and adds no
        // note.
        UiScale::saveJamSidebarCollapsed (true);
        EXPECT_EQ (CrashReporter::lastActions(), notes) << "said once";

        juce::MemoryBlock kept;
        EXPECT_TRUE (aside.loadFileAsData (kept));
        EXPECT_EQ (kept, juce::MemoryBlock (bytes.data(), bytes.size()));
        EXPECT_FALSE (UiScale::loadTunerMute());
        EXPECT_TRUE (UiScale::loadJamSidebarCollapsed());
    }

    // A later damaged file does not replace the first copy.
    file().replaceWithText ("garbage");
    // The save still goes through although "garbage" is not kept: the copy from the loop's last
    // round holds the place.
    UiScale::saveMiniMode (true);
    EXPECT_EQ (aside.loadFileAsString(), "<UiSettings miniMode=\"1\"><X\xc1\xba/></UiSettings>");
    EXPECT_TRUE (UiScale::loadMiniMode());
}

TEST_F (UiScaleTest, AFileOverTheLimitIsMovedAsideAndAFifoIsNeverOpened)
{
    const auto aside = file().getSiblingFile ("ui_settings_unreadable.xml");
    file().getParentDirectory().createDirectory();
    ASSERT_TRUE (file().create());
    // Grows the empty file to 2 GiB without writing data. The LL suffix matters, since 2147483648
    // is one more than a 32-bit int holds.
    ASSERT_EQ (::truncate (file().getFullPathName().toRawUTF8(), 2LL * 1024 * 1024 * 1024), 0);
    UiScale::saveMiniMode (true);
    EXPECT_EQ (aside.getSize(), 2LL * 1024 * 1024 * 1024);
    EXPECT_TRUE (UiScale::loadMiniMode());

    // The copy must go too, or the check below could not tell whether the FIFO was moved aside.
    ASSERT_TRUE (aside.deleteFile() && file().deleteFile());
    // Opening a FIFO for reading normally blocks until a writer appears, so a load that tried it
    // could hang the application.
    tonvik::test::FifoWatch watch (file());
    ASSERT_TRUE (watch.isMade());
    EXPECT_FALSE (UiScale::loadMiniMode());
    UiScale::saveMiniMode (true);
    EXPECT_FALSE (watch.wasOpened());
    EXPECT_FALSE (aside.exists());
    EXPECT_TRUE (UiScale::loadMiniMode());
}

TEST_F (UiScaleTest, DrumFavouritesKeepPlainDigitsOnceInOrder)
{
    // The second 3 is a duplicate, and " 4", "x", "-2" and the empty entry are not plain digits,
    // which leaves 3, 1, 7.
    writeFile ("<UiSettings drumFavorites=\"3,1,3, 4,x,-2,,7\"/>");
    EXPECT_EQ (juce::Array<int> ({3, 1, 7}), UiScale::loadDrumFavorites());

    UiScale::saveDrumFavorites ({5, -1, 5, 2});
    EXPECT_EQ (juce::String ("5,2"), juce::parseXML (file())->getStringAttribute ("drumFavorites"));
}

TEST_F (UiScaleTest, TheLegacyLoopFolderFileMovesIntoTheSettingsOnce)
{
    writeFile ("<UiSettings/>");
    const auto legacy = file().getSiblingFile ("jam_loop_folder.txt");
    legacy.replaceWithText ("  /media/loops \n");

    // The load itself does the move: it trims the text, stores it as an attribute and deletes the
    // old file, so the second load below can draw on the settings alone.
    EXPECT_EQ (juce::String ("/media/loops"), UiScale::loadJamLoopFolder());
    EXPECT_FALSE (legacy.exists());
    EXPECT_EQ (juce::String ("/media/loops"), juce::parseXML (file())->getStringAttribute ("jamLoopFolder"));
    EXPECT_EQ (juce::String ("/media/loops"), UiScale::loadJamLoopFolder());
}

TEST_F (UiScaleTest, NumbersWithoutDigitsOrBelowZeroReadAsZero)
{
    // "yes" counts as true, while the absent answered flag reads as false.
    writeFile ("<UiSettings lastUpdateCheck=\"soon\" feedbackLaunches=\"-4\" feedbackDontAsk=\"yes\"/>");
    EXPECT_EQ (0, UiScale::loadLastUpdateCheckMs());
    const auto state = UiScale::loadFeedbackState();
    EXPECT_EQ (0, state.launches);
    EXPECT_TRUE (state.dontAsk);
    EXPECT_FALSE (state.answered);
}

TEST_F (UiScaleTest, TheJamWindowsPreferencesLiveInThisFileOnceInstalled)
{
    UiScale::installJamPreferences();
    EXPECT_TRUE (JamUiPreferences::loadDrumFills()) << "the table's default";
    JamUiPreferences::saveDrumFills (false);
    // Index 1 is the B side, so A must keep its default of true below.
    JamUiPreferences::saveDrumsEnabled (1, false);
    JamUiPreferences::saveSectionBEnabled (true);
    JamUiPreferences::saveDrumFavorites ({4, 2});
    JamUiPreferences::saveSidebarScale (1.25f);
    // Drops the connection to the file, so the values must come from disk when it is installed
    // again.
    JamUiPreferences::resetToMemory();

    // What a new run reads back from the file.
    EXPECT_FALSE (UiScale::loadJamDrumFills());
    EXPECT_FALSE (UiScale::loadJamDrumsB());
    EXPECT_TRUE (UiScale::loadJamDrumsA());
    EXPECT_TRUE (UiScale::loadJamSectionBEnabled());
    EXPECT_EQ (UiScale::loadDrumFavorites(), juce::Array<int> ({4, 2}));
    UiScale::installJamPreferences();
    EXPECT_FALSE (JamUiPreferences::loadDrumFills());
    EXPECT_FLOAT_EQ (JamUiPreferences::loadSidebarScale(), 1.25f);
    JamUiPreferences::resetToMemory();
}

TEST (UiScaleArithmetic, LargestFittingFactorAndScaledSizes)
{
    // Height is the tighter side, 875 / 700 = 1.25 against 1440 / 1000 = 1.44, and the result
    // stays below even that, so part of the area is held back.
    EXPECT_NEAR (1.18f, UiScale::maxFactorForArea (1000, 700, {0, 0, 1440, 875}), 0.005f);
    // 720 / 1500 is 0.48, but the factor stops at 0.75 even though the window then exceeds the
    // area. An empty area gives the upper limit.
    EXPECT_FLOAT_EQ (0.75f, UiScale::maxFactorForArea (2000, 1500, {0, 0, 1280, 720}));
    EXPECT_FLOAT_EQ (1.75f, UiScale::maxFactorForArea (100, 100, {}));

    UiScale::WindowScale scale;
    // Zero and negative sizes become 1, so a base size is never below one pixel.
    scale.setBaseSize (0, -5);
    EXPECT_EQ (1, scale.baseWidth);
    EXPECT_EQ (1, scale.baseHeight);
    scale.setBaseSize (580, 101);
    scale.setScale (1.5f);
    EXPECT_EQ (870, scale.getScaledWidth());
    EXPECT_EQ (152, scale.getScaledHeight()); // 151.5 rounds half to even
    scale.setScale (9.0f);
    EXPECT_FLOAT_EQ (1.75f, scale.scale);
}

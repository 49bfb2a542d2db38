/*
 * Checks UserProfileManager and UserMediaPaths against the files they leave in a temporary home.
 * The first call of currentDirectory or ensureInitialised sets the folders up, so a test lays out
 * earlier profiles, legacy settings or old jam folders before it makes that call. Other tests
 * switch from a Studio profile to Default, write folder zips and read the chosen media folder
 * back. The expected paths are built here by configRoot and defaultFolder, apart from the code
 * under test.
 */
#include "support/TestSupport.h"

#include "engine/rig/RigPreset.h"
#include "storage/MediaFolderChoice.h"
#include "storage/UserProfileManager.h"
#include "storage/ZipWriter.h"
#include "helpers/ScopedTmpfs.h"

#include <unistd.h>

namespace
{
juce::File configRoot()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Tonvik");
}

juce::File defaultFolder()
{
    return configRoot().getChildFile ("Profiles/Default");
}

juce::StringArray zipEntryNames (const juce::File& zipFile)
{
    juce::ZipFile zip (zipFile);
    juce::StringArray names;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        names.add (zip.getEntry (i)->filename);
    names.sort (false);
    return names;
}
// A second profile, "Studio", made the active one.
juce::File activateStudioProfile()
{
    // Comes first for two reasons: it fills Default with the starter files that a later switch
    // must set aside, and it writes Default to active_profile.txt, which is then changed to Studio
    // below.
    UserProfileManager::ensureInitialised();
    const auto studio = configRoot().getChildFile ("Profiles/Studio");
    studio.createDirectory();
    studio.getChildFile ("presets.xml").replaceWithText ("studio presets");
    configRoot().getChildFile ("active_profile.txt").replaceWithText ("Studio");
    return studio;
}
} // namespace

using UserProfileManagerTest = TempHomeTest;

TEST_F (UserProfileManagerTest, FirstRunCreatesTheFoldersAndTheStarterProfile)
{
    const auto current = UserProfileManager::currentDirectory();

    EXPECT_EQ (current, defaultFolder());
    EXPECT_EQ (configRoot().getChildFile ("active_profile.txt").loadFileAsString(), "Default");
    EXPECT_TRUE (home().getChildFile ("Music/Tonvik/Backups").isDirectory());

    for (const juce::String name : {"presets.xml", "setlists.xml", "jams.xml"})
    {
        auto xml = juce::parseXML (current.getChildFile (name));
        ASSERT_NE (xml, nullptr) << name;
    }

    // The starter library is a real library: nine presets that read, in three groups.
    auto presets = juce::parseXML (current.getChildFile ("presets.xml"));
    EXPECT_EQ (presets->getStringAttribute ("version"), "2");
    juce::StringArray names;
    for (auto* element : presets->getChildWithTagNameIterator ("PRESET"))
    {
        RigPreset preset;
        ASSERT_TRUE (RigPreset::readXml (*element, preset));
        names.add (preset.group + "/" + preset.name);
        EXPECT_EQ (preset.sceneNames.joinIntoString (","), "VER,CHO,SOL,DLY");
    }
    EXPECT_EQ (names.joinIntoString (";"),
               "Clean/Ambient;Clean/Deluxe;Clean/Edge of Breakup;Crunch/Blues Drive;"
               "Crunch/British Rock;Crunch/Hot Rod;High Gain/Hard Rock;"
               "High Gain/Modern Metal;High Gain/Lead");

    auto jams = juce::parseXML (current.getChildFile ("jams.xml"));
    juce::StringArray ids;
    for (auto* jam : jams->getChildWithTagNameIterator ("JAM"))
    {
        const auto id = jam->getStringAttribute ("storageId");
        EXPECT_TRUE (id.startsWith ("entry-")) << id;
        // The id is read into a Uuid and written out again. Only text already in lower-case dashed
        // form comes back unchanged, so a malformed id fails.
        EXPECT_EQ (juce::Uuid (id.fromFirstOccurrenceOf ("entry-", false, false)).toDashedString(),
                   id.fromFirstOccurrenceOf ("entry-", false, false));
        ids.addIfNotAlreadyThere (id);
    }
    EXPECT_EQ (ids.size(), 3);
}

TEST_F (UserProfileManagerTest, LegacySettingsAreCopiedInsteadOfTheStarterContent)
{
    const auto legacy = home().getChildFile (".config/Corvale");
    legacy.createDirectory();
    legacy.getChildFile ("presets.xml").replaceWithText ("<PRESETS version=\"2\"/>");
    // Copying goes by known settings names: this file must stay behind. The missing jams.xml shows
    // that the starter set is not mixed into legacy settings.
    legacy.getChildFile ("notes.txt").replaceWithText ("not a settings file");

    const auto current = UserProfileManager::currentDirectory();

    EXPECT_EQ (current.getChildFile ("presets.xml").loadFileAsString(), "<PRESETS version=\"2\"/>");
    EXPECT_FALSE (current.getChildFile ("jams.xml").exists());
    EXPECT_FALSE (current.getChildFile ("notes.txt").exists());
}

// Default exists already, which makes this a later run: a file that is there wins over the legacy
// one, a missing one is filled in from it, and presets.xml stays absent as neither side has it.
TEST_F (UserProfileManagerTest, LaterRunCopiesOnlyMissingLegacyFilesAndInstallsNoStarter)
{
    defaultFolder().createDirectory(); // an empty Default from an earlier run
    defaultFolder().getChildFile ("shortcuts.xml").replaceWithText ("mine");
    const auto legacy = home().getChildFile (".config/Corvale");
    legacy.createDirectory();
    legacy.getChildFile ("shortcuts.xml").replaceWithText ("legacy");
    legacy.getChildFile ("midi_settings.xml").replaceWithText ("legacy midi");

    const auto current = UserProfileManager::currentDirectory();

    EXPECT_EQ (current.getChildFile ("shortcuts.xml").loadFileAsString(), "mine");
    EXPECT_EQ (current.getChildFile ("midi_settings.xml").loadFileAsString(), "legacy midi");
    EXPECT_FALSE (current.getChildFile ("presets.xml").exists());
}

TEST_F (UserProfileManagerTest, ActiveNameIsTrimmedAndRefusedNamesFallBackToDefault)
{
    configRoot().getChildFile ("Profiles/Live Rig").createDirectory();
    // The CON folder really exists, so the fall back to Default comes from the reserved name and
    // not from a missing folder.
    configRoot().getChildFile ("Profiles/CON").createDirectory();
    const auto file = configRoot().getChildFile ("active_profile.txt");

    const struct
    {
        const char* content;
        const char* expected;
    } cases[] = {
        {"  Live Rig \n", "Live Rig"},
        {"../Live Rig", "Default"},
        {"CON", "Default"},
        {"Missing", "Default"},
        {"", "Default"},
        {"..", "Default"},
    };
    for (const auto& c : cases)
    {
        file.replaceWithText (c.content);
        EXPECT_EQ (UserProfileManager::getActiveName(), c.expected) << c.content;
    }
}

// legalName gives a good name back unchanged and an empty string for a refused one; it doesn't
// trim, so " Lead" is refused. Reserved device names are matched without regard to case and by the
// part before the dot, as Lpt9 and com1.txt show. The digit must be a single 1 to 9, so COM10 and
// LPT0 pass.
TEST_F (UserProfileManagerTest, LegalNamesFollowTheComponentRules)
{
    const struct
    {
        const char* name;
        const char* expected;
    } cases[] = {
        {" Lead", ""},      {"Lead.", ""},    {"com1.txt", ""}, {"Lpt9", ""},   {"aux", ""},
        {"COM10", "COM10"}, {"LPT0", "LPT0"}, {"a/b", ""},      {"Gig: 2", ""}, {"Live Rig", "Live Rig"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (UserProfileManager::legalName (c.name), juce::String (c.expected)) << c.name;
}

// The Studio files become Default and the Studio folder stays. The old Default isn't lost: it is
// kept as a folder and zipped, and Studio is zipped as well before the switch.
TEST_F (UserProfileManagerTest, ActivatingDefaultFoldsTheActiveProfileIn)
{
    const auto other = activateStudioProfile();

    juce::String error;
    ASSERT_TRUE (UserProfileManager::activateDefaultProfile (error)) << error;

    EXPECT_EQ (defaultFolder().getChildFile ("presets.xml").loadFileAsString(), "studio presets");
    EXPECT_TRUE (other.getChildFile ("presets.xml").existsAsFile());
    EXPECT_EQ (configRoot().getChildFile ("active_profile.txt").loadFileAsString(), "Default");

    const auto backups = UserProfileManager::backupsRoot();
    auto previous = backups.findChildFiles (juce::File::findDirectories, false, "Previous-Default-*");
    ASSERT_EQ (previous.size(), 1);
    EXPECT_TRUE (previous[0].getChildFile ("jams.xml").existsAsFile()); // the old starter Default
    EXPECT_EQ (
        backups.findChildFiles (juce::File::findFiles, false, "Tonvik-Studio-before-default-*.zip").size(),
        1);
    EXPECT_EQ (
        backups.findChildFiles (juce::File::findFiles, false, "Tonvik-Default-before-migration-*.zip").size(),
        1);
    // 17 is the length of a stamp such as 2026-01-02-120000: 10 for the date, 1 for the hyphen and
    // 6 for the time.
    EXPECT_EQ (UserProfileManager::stampOf (previous[0]).length(), 17);
}

TEST_F (UserProfileManagerTest, ActivatingDefaultWorksWhenBackupsAreOnAnotherDisk)
{
    // Mounted before the profiles are set up, so the backups folder is created on the second file
    // system. A plain rename can't cross file systems, so the old Default has to get there by
    // copying.
    ScopedTmpfs music (home().getChildFile ("Music"), "32m");
    if (!music.isMounted())
        GTEST_SKIP() << "Needs root to mount a tmpfs as a second file system (as CI runs)";

    activateStudioProfile();

    juce::String error;
    ASSERT_TRUE (UserProfileManager::activateDefaultProfile (error)) << error;

    EXPECT_EQ (defaultFolder().getChildFile ("presets.xml").loadFileAsString(), "studio presets");
    auto previous = UserProfileManager::backupsRoot().findChildFiles (juce::File::findDirectories, false,
                                                                      "Previous-Default-*");
    ASSERT_EQ (previous.size(), 1);
    EXPECT_TRUE (previous[0].getChildFile ("jams.xml").existsAsFile());
}

TEST_F (UserProfileManagerTest, FolderZipFollowsLinksWithoutStoringThemOrLooping)
{
    const auto source = home().getChildFile ("source");
    source.getChildFile ("sub").createDirectory();
    source.getChildFile ("a.txt").replaceWithText ("alpha");
    source.getChildFile (".hidden").replaceWithText ("hidden");
    source.getChildFile ("sub/b.txt").replaceWithText ("beta");
    const auto outside = home().getChildFile ("outside.txt");
    outside.replaceWithText ("linked content");
    ASSERT_EQ (::symlink (outside.getFullPathName().toRawUTF8(),
                          source.getChildFile ("link.txt").getFullPathName().toRawUTF8()),
               0);
    // The target is relative to the link's own folder, so sub/loop leads back to source. Following
    // it without a check would go round without end.
    ASSERT_EQ (::symlink ("..", source.getChildFile ("sub/loop").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("/nowhere", source.getChildFile ("broken").getFullPathName().toRawUTF8()), 0);
    // Opening a pipe for reading waits until something writes to it, so the walk has to pass over
    // it instead of trying to read it.
    ASSERT_EQ (::mkfifo (source.getChildFile ("pipe").getFullPathName().toRawUTF8(), 0600), 0);
    source.getChildFile ("empty").createDirectory();

    const auto zipFile = home().getChildFile ("out/backup.zip");
    juce::String error;
    ASSERT_TRUE (UserProfileManager::writeFolderBackup (source, zipFile, error)) << error;

    // Four entries remain: the link to a file is stored under its own name, while the loop, the
    // broken link, the pipe and the empty folder leave no entry.
    EXPECT_EQ (zipEntryNames (zipFile).joinIntoString (","), ".hidden,a.txt,link.txt,sub/b.txt");
    juce::ZipFile zip (zipFile);
    const auto* linkEntry = zip.getEntry ("link.txt");
    ASSERT_NE (linkEntry, nullptr);
    EXPECT_FALSE (linkEntry->isSymbolicLink);
    std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (*linkEntry));
    EXPECT_EQ (stream->readEntireStreamAsString(), "linked content");
    EXPECT_TRUE (zipFile.getParentDirectory().findChildFiles (juce::File::findFiles, false, ".*").isEmpty());
}

TEST_F (UserProfileManagerTest, FolderZipFailuresKeepThePreviousZip)
{
    const auto zipFile = home().getChildFile ("backup.zip");
    zipFile.replaceWithText ("previous");
    juce::String error;

    EXPECT_FALSE (UserProfileManager::writeFolderBackup (home().getChildFile ("missing"), zipFile, error));
    EXPECT_EQ (error, "Profile folder is missing.");
    EXPECT_EQ (zipFile.loadFileAsString(), "previous");
}

TEST_F (UserProfileManagerTest, ChosenMediaFolderRoundTrip)
{
    EXPECT_EQ (UserMediaPaths::chosenRoot(), juce::File());

    const auto external = home().getChildFile ("External/Media");
    ASSERT_TRUE (UserMediaPaths::setChosenRoot (external));
    EXPECT_EQ (UserMediaPaths::chosenRoot(), external);

    // Choosing the default documents folder counts as no choice: the attribute is taken out
    // instead of storing the path, and chosenRoot returns an empty File again.
    ASSERT_TRUE (UserMediaPaths::setChosenRoot (UserProfileManager::documentsRoot()));
    EXPECT_EQ (UserMediaPaths::chosenRoot(), juce::File());
    auto xml = juce::parseXML (configRoot().getChildFile ("storage.xml"));
    ASSERT_NE (xml, nullptr);
    EXPECT_FALSE (xml->hasAttribute ("mediaFolder"));

    const auto storage = configRoot().getChildFile ("storage.xml");
    // Each text must read as no choice. The third would give the absolute path /etc if its entity
    // were expanded, so it passes only when that value is refused or never built.
    for (const char* text : {"<Storage mediaFolder=\"relative/path\"/>", "<Storage mediaFolder=\"\"/>",
                             "<!DOCTYPE x [<!ENTITY e \"/etc\">]><Storage mediaFolder=\"&e;\"/>", "garbage"})
    {
        storage.replaceWithText (text);
        EXPECT_EQ (UserMediaPaths::chosenRoot(), juce::File()) << text;
    }
}

// Old copies sit directly under Jams, new ones under Sessions. entry-a has the same file in both
// and moves to the trash; entry-b still has B.wav in the old copy alone, so the old copy stays.
TEST_F (UserProfileManagerTest, StaleJamCopiesGoToTheTrashOnlyWhenFullyCopied)
{
    const auto jams = home().getChildFile ("Music/Tonvik/Jams");
    jams.getChildFile ("Sessions/entry-a").createDirectory();
    jams.getChildFile ("Sessions/entry-b").createDirectory();
    jams.getChildFile ("entry-a").createDirectory();
    jams.getChildFile ("entry-b").createDirectory();
    jams.getChildFile (".sessions-and-exports").replaceWithText ("");
    jams.getChildFile ("entry-a/A.wav").replaceWithText ("a");
    jams.getChildFile ("Sessions/entry-a/A.wav").replaceWithText ("a");
    jams.getChildFile ("entry-b/A.wav").replaceWithText ("b");
    jams.getChildFile ("entry-b/B.wav").replaceWithText ("only in the old copy");
    jams.getChildFile ("Sessions/entry-b/A.wav").replaceWithText ("b");

    UserProfileManager::ensureInitialised();

    EXPECT_FALSE (jams.getChildFile ("entry-a").exists());
    EXPECT_TRUE (jams.getChildFile ("entry-b/B.wav").existsAsFile());
    const auto trash = home().getChildFile (".local/share/Trash");
    // The trash follows the freedesktop layout: the folder goes under files, and a .trashinfo file
    // under info records the absolute path it came from.
    EXPECT_TRUE (trash.getChildFile ("files/entry-a/A.wav").existsAsFile());
    EXPECT_TRUE (trash.getChildFile ("info/entry-a.trashinfo").loadFileAsString().contains ("Path=/"));
}

#include "storage/UserMediaPaths.h"
#include "storage/UserProfileManager.h"
#include "support/TestSupport.h"

namespace
{
class UserMediaPathsTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        UserProfileManager::ensureInitialised();
        documents = UserProfileManager::documentsRoot();
    }

    void writeStorage (const juce::String& text)
    {
        ASSERT_TRUE (UserProfileManager::settingsRoot().getChildFile ("storage.xml").replaceWithText (text));
    }

    juce::File documents;
};

TEST_F (UserMediaPathsTest, ADemoProfileKeepsItsMediaInsideItself)
{
    const auto elsewhere = home().getChildFile ("Elsewhere");
    ASSERT_TRUE (UserMediaPaths::setChosenRoot (elsewhere));
    UserProfileManager::currentDirectory().getChildFile ("demo_profile.xml").replaceWithText ("<DEMO/>");

    EXPECT_EQ (UserMediaPaths::root(), UserProfileManager::currentDirectory().getChildFile ("Media"));
    EXPECT_TRUE (UserMediaPaths::root().isDirectory());
    EXPECT_FALSE (UserMediaPaths::chosenRootMissing());
}

TEST_F (UserMediaPathsTest, AnUnusableChoiceMeansTheDocumentsRoot)
{
    for (const auto& text : {"<Storage mediaFolder=\"relative/path\"/>", "<Storage mediaFolder=\"  \"/>",
                             "<Storage/>", "not xml"})
    {
        writeStorage (text);
        EXPECT_EQ (UserMediaPaths::root(), documents);
        EXPECT_FALSE (UserMediaPaths::chosenRootMissing());
    }
}

// A folder on a disk that is not mounted: the paths point there, but nothing is created,
// copied or migrated until it comes back.
TEST_F (UserMediaPathsTest, AMissingChosenRootIsNeverCreated)
{
    const auto unplugged = home().getChildFile ("Unplugged/Tonvik");
    ASSERT_TRUE (UserMediaPaths::setChosenRoot (unplugged));

    EXPECT_EQ (UserMediaPaths::root(), unplugged);
    EXPECT_TRUE (UserMediaPaths::chosenRootMissing());
    EXPECT_EQ (UserMediaPaths::subfolder ("Recordings"), unplugged.getChildFile ("Recordings"));
    EXPECT_EQ (UserMediaPaths::jamSubfolder (false), unplugged.getChildFile ("Jams/Sessions"));
    EXPECT_FALSE (home().getChildFile ("Unplugged").exists());

    unplugged.createDirectory();
    EXPECT_FALSE (UserMediaPaths::chosenRootMissing());
    EXPECT_TRUE (UserMediaPaths::jamSubfolder (false).isDirectory());
}

TEST_F (UserMediaPathsTest, LegacyMediaAreCopiedOnceAndNeverReplaced)
{
    const auto legacy = UserProfileManager::legacySettingsFolder().getChildFile ("Recordings");
    legacy.getChildFile ("take 1.wav").create();
    legacy.getChildFile ("take 1.wav").replaceWithText ("legacy take");
    legacy.getChildFile ("Song/take 2.wav").create();

    const auto recordings = UserProfileManager::documentsRoot().getChildFile ("Recordings");
    recordings.getChildFile ("take 2.wav").create();
    EXPECT_EQ (UserMediaPaths::subfolder ("Recordings"), recordings);
    EXPECT_EQ (recordings.getChildFile ("take 1.wav").loadFileAsString(), "legacy take");
    EXPECT_TRUE (recordings.getChildFile ("Song/take 2.wav").existsAsFile());

    recordings.getChildFile ("take 1.wav").replaceWithText ("edited take");
    UserMediaPaths::subfolder ("Recordings");
    EXPECT_EQ (recordings.getChildFile ("take 1.wav").loadFileAsString(), "edited take");
    EXPECT_EQ (legacy.getChildFile ("take 1.wav").loadFileAsString(), "legacy take");
}

TEST_F (UserMediaPathsTest, AnEmptyRiffsFolderDisappearsWithoutLegacyRiffs)
{
    documents.getChildFile ("Riffs").createDirectory();
    EXPECT_EQ (UserMediaPaths::riffs(), documents.getChildFile ("Riffs"));
    EXPECT_FALSE (documents.getChildFile ("Riffs").exists());

    UserProfileManager::legacySettingsFolder().getChildFile ("Riffs/riff.wav").create();
    EXPECT_TRUE (UserMediaPaths::riffs().getChildFile ("riff.wav").existsAsFile());
}

// Storage ids come from jams.xml: only a single plain folder name becomes a jam folder.
TEST_F (UserMediaPathsTest, OnlySafeStorageIdsNameAJamFolder)
{
    const auto sessions = UserMediaPaths::jamSubfolder (false);
    EXPECT_EQ (UserMediaPaths::jamFolder ("entry-1f0c9a7b-0000-4000-8000-000000000001"),
               sessions.getChildFile ("entry-1f0c9a7b-0000-4000-8000-000000000001"));
    for (auto* unsafe : {"", ".", "..", "../../.config", "a/b", "/etc", "a\\b", "CON", ".hidden", "name."})
        EXPECT_EQ (UserMediaPaths::jamFolder (unsafe), juce::File()) << unsafe;
}
} // namespace

/*
 * Checks that two separate ways of resolving the active profile agree. For each content of
 * active_profile.txt the test writes the file, asks both classes for the folder and compares the
 * answers with the expected one. All cases run in one process, so an answer remembered from the
 * previous case would fail.
 */
#include "support/TestSupport.h"

#include "engine/rig/RigLibraryPaths.h"
#include "storage/UserProfileManager.h"

// The FX plug-in (through RigLibraryPaths) and the application (through UserProfileManager) must
// read and write the same presets.xml whatever active_profile.txt names.
TEST_F (TempHomeTest, TheApplicationAndTheFxResolveTheSameProfileFolder)
{
    UserProfileManager::ensureInitialised();
    const auto profiles = UserProfileManager::profilesRoot();
    // CON, lead. and Lpt1 exist as folders here, so their fallback to Default comes from the name
    // itself and not from a missing folder.
    for (const auto* existing : {"Lead", "CON", "lead.", ".hidden", "Lpt1", "trailing "})
        ASSERT_TRUE (profiles.getChildFile (existing).createDirectory().wasOk()) << existing;

    // Whitespace around a name is dropped, as the second case shows. A path, a colon, an empty
    // text or a name without a folder gives Default.
    const struct
    {
        const char* activeName;
        const char* expectedFolder;
    } cases[] = {
        {"Lead", "Lead"},         {" Lead\n", "Lead"},    {"CON", "Default"},
        {"lead.", "Default"},     {".hidden", ".hidden"}, {"Lpt1", "Default"},
        {"trailing ", "Default"}, {"..", "Default"},      {"../Profiles/Lead", "Default"},
        {"Missing", "Default"},   {"", "Default"},        {"Le:ad", "Default"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("active_profile.txt: \"") + c.activeName + "\"");
        ASSERT_TRUE (UserProfileManager::settingsRoot()
                         .getChildFile ("active_profile.txt")
                         .replaceWithText (c.activeName));

        const auto expected = profiles.getChildFile (c.expectedFolder);
        EXPECT_EQ (expected, RigLibraryPaths::activeProfileDirectory());
        EXPECT_EQ (expected, UserProfileManager::currentDirectory());
        EXPECT_EQ (juce::String (c.expectedFolder), UserProfileManager::getActiveName());
        EXPECT_EQ (RigLibraryPaths::presetLibraryFile().getParentDirectory(),
                   UserProfileManager::currentDirectory());
    }
}

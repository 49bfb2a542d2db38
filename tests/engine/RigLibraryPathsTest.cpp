/*
 * Checks where RigLibraryPaths looks for the shared settings, the active profile and the Tonvik
 * program, all inside a temporary home folder. The fixture's helpers put setting files, small
 * programs and links in place, and the tests then compare the paths that come back. The program
 * tests cover both directions: reading the path recorded in app_location.txt, with the user's own
 * install as the fallback, and writing that file through recordStandaloneExecutable.
 */
#include "engine/rig/RigLibraryPaths.h"

#include "support/TestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

class RigLibraryPathsTest : public TempHomeTest
{
protected:
    juce::File settings() const { return home().getChildFile (".config/Tonvik"); }
    juce::File profiles() const { return settings().getChildFile ("Profiles"); }

    // A failed assertion leaves only this helper, so the calling test still runs on.
    void writeSetting (const char* name, const juce::String& text) const
    {
        settings().createDirectory();
        ASSERT_TRUE (settings().getChildFile (name).replaceWithText (text));
    }

    // A stand-in program: a small file with the given mode.
    static juce::File makeProgram (const juce::File& file, mode_t mode = 0755)
    {
        file.getParentDirectory().createDirectory();
        // The file has to exist before its mode can be set. chmod applies the mode exactly,
        // whatever the umask, so 0644 really leaves the file without an execute bit.
        file.replaceWithText ("#!/bin/true\n");
        ::chmod (file.getFullPathName().toRawUTF8(), mode);
        return file;
    }

    // symlink does not create folders, so the link's parent is made first. The target is stored as
    // an absolute path and does not depend on where the link lies.
    static void makeLink (const juce::File& link, const juce::File& target)
    {
        link.getParentDirectory().createDirectory();
        ASSERT_EQ (0, ::symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()));
    }

    juce::File userInstall() const { return home().getChildFile (".local/bin/Tonvik"); }

    void SetUp() override
    {
        TempHomeTest::SetUp();
        // This path lies outside the temporary home, so the tests cannot hide it. A fatal failure
        // in SetUp keeps the test body from running.
        ASSERT_FALSE (juce::File ("/usr/local/bin/Tonvik").exists())
            << "this machine has Tonvik installed system-wide, which hides the fallbacks under test";
    }
};

namespace
{
// Remembers every line given to the framework logger while it lives.
struct CapturingLogger : juce::Logger
{
    // JUCE keeps only a plain pointer to the current logger, so the destructor must unset it
    // before this object goes away. It sets none instead of bringing back an earlier one.
    CapturingLogger() { juce::Logger::setCurrentLogger (this); }
    ~CapturingLogger() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }
    juce::StringArray lines;
};
} // namespace

TEST_F (RigLibraryPathsTest, NamesTheSharedFilesUnderTheConfigFolderWithoutCreatingThem)
{
    const auto defaultProfile = profiles().getChildFile ("Default");
    EXPECT_EQ (home().getChildFile (".config"), RigLibraryPaths::applicationDataBase());
    EXPECT_EQ (settings(), RigLibraryPaths::settingsRoot());
    EXPECT_EQ (defaultProfile, RigLibraryPaths::activeProfileDirectory());
    EXPECT_EQ (defaultProfile.getChildFile ("presets.xml"), RigLibraryPaths::presetLibraryFile());
    EXPECT_EQ (defaultProfile.getChildFile ("plugin_list.xml"), RigLibraryPaths::pluginListFile());
    EXPECT_EQ (defaultProfile.getChildFile ("plugin_prefs.xml"), RigLibraryPaths::pluginPrefsFile());
    EXPECT_EQ (settings().getChildFile ("Logs"), RigLibraryPaths::logsFolder());
    // With nothing recorded and no install present, the answer is an empty File.
    EXPECT_EQ (juce::File(), RigLibraryPaths::standaloneExecutable());

    // Checked last, so that a folder created by one of the calls above would be noticed.
    EXPECT_FALSE (settings().exists());
}

TEST_F (RigLibraryPathsTest, ActiveProfileIsAPlainFolderNameWhoseFolderExists)
{
    // These folders exist so that a bad name is refused for its form and not because its folder is
    // absent. Outside lies next to Profiles, which makes "../Outside" lead to a real folder.
    profiles().getChildFile ("Gig Rig").createDirectory();
    profiles().getChildFile ("Bad:Name").createDirectory();
    profiles().getChildFile ("a/b").createDirectory();
    settings().getChildFile ("Outside").createDirectory();

    // Surrounding white space is removed, so the first text selects Gig Rig. "Missing" is a proper
    // name but has no folder. The Default folder is not created in this test, so the fallback does
    // not depend on it existing.
    const struct
    {
        const char* text;
        const char* expectedFolder;
    } cases[] = {
        {"  Gig Rig \n", "Gig Rig"},
        {"Missing", "Default"},
        {"../Outside", "Default"},
        {"a/b", "Default"},
        {"..", "Default"},
        {".", "Default"},
        {"", "Default"},
        {"Bad:Name", "Default"},
        {"a\\b", "Default"},
    };
    for (const auto& c : cases)
    {
        writeSetting ("active_profile.txt", c.text);
        EXPECT_EQ (profiles().getChildFile (c.expectedFolder), RigLibraryPaths::activeProfileDirectory())
            << "active_profile.txt: \"" << c.text << "\"";
    }

    // Read again at every call: the profile files follow a change made by the other process.
    writeSetting ("active_profile.txt", "Gig Rig");
    EXPECT_EQ (profiles().getChildFile ("Gig Rig/presets.xml"), RigLibraryPaths::presetLibraryFile());
}

TEST_F (RigLibraryPathsTest, RecordedTonvikExecutableIsFound)
{
    const auto program = makeProgram (home().getChildFile ("opt/tonvik/Tonvik"));
    // The space and the line end around the path must be trimmed before it is used. A user install
    // is present as well, which shows that the recorded path comes first.
    writeSetting ("app_location.txt", " " + program.getFullPathName() + "\n");
    makeProgram (userInstall());

    EXPECT_EQ (program, RigLibraryPaths::standaloneExecutable());
}

TEST_F (RigLibraryPathsTest, RecordedPathIsRefusedUnlessItIsAnExecutableFileNamedTonvik)
{
    const auto folder = home().getChildFile ("candidates");
    // This program is executable, so the link to it can only be refused because of the target's
    // name.
    const auto elsewhere = makeProgram (folder.getChildFile ("other-program"));
    const auto realTonvik = makeProgram (folder.getChildFile ("real/Tonvik"));

    const auto wrongName = makeProgram (folder.getChildFile ("tonvik-old"));
    const auto notExecutable = makeProgram (folder.getChildFile ("plain/Tonvik"), 0644);
    // Folders normally carry execute bits, so a test of the mode alone would let this one through.
    const auto directory = folder.getChildFile ("dir/Tonvik");
    directory.createDirectory();
    const auto linkToOther = folder.getChildFile ("link/Tonvik");
    makeLink (linkToOther, elsewhere);
    const auto linkRenamed = folder.getChildFile ("renamed/Tonvik");
    // The name must match in full: TonvikReal starts with the right word but is still refused,
    // even through a link called Tonvik.
    makeLink (linkRenamed, makeProgram (folder.getChildFile ("renamed/TonvikReal")));
    const auto deleted = makeProgram (folder.getChildFile ("gone/Tonvik"));
    deleted.deleteFile();

    const struct
    {
        const char* why;
        juce::String recorded;
    } refused[] = {
        {"not named Tonvik", wrongName.getFullPathName()},
        {"not executable", notExecutable.getFullPathName()},
        {"a directory", directory.getFullPathName()},
        {"a link to another program", linkToOther.getFullPathName()},
        {"a link to a file of another name", linkRenamed.getFullPathName()},
        {"deleted", deleted.getFullPathName()},
        {"relative", "real/Tonvik"},
        {"empty", ""},
    };

    for (const auto& c : refused)
    {
        // The previous round left a user install behind. It has to go first, or the check for an
        // empty result would find it.
        userInstall().deleteFile();
        writeSetting ("app_location.txt", c.recorded);
        EXPECT_EQ (juce::File(), RigLibraryPaths::standaloneExecutable()) << c.why;

        // The same bad record is tried again with an install in place, to show that a refusal
        // moves on to the fallback instead of ending the search.
        makeProgram (userInstall());
        EXPECT_EQ (userInstall(), RigLibraryPaths::standaloneExecutable())
            << c.why << ", with a user install";
    }

    // A link to a real Tonvik is followed, and the real file is what gets started.
    const auto linkToTonvik = folder.getChildFile ("bin/Tonvik");
    makeLink (linkToTonvik, realTonvik);
    writeSetting ("app_location.txt", linkToTonvik.getFullPathName());
    EXPECT_EQ (realTonvik, RigLibraryPaths::standaloneExecutable());
}

TEST_F (RigLibraryPathsTest, RecordingWritesThePathOnlyWhenItChanges)
{
    const auto first = makeProgram (home().getChildFile ("one/Tonvik"));
    const auto moved = makeProgram (home().getChildFile ("two/Tonvik"));
    const auto location = settings().getChildFile ("app_location.txt");

    RigLibraryPaths::recordStandaloneExecutable (first);
    ASSERT_TRUE (location.existsAsFile());
    EXPECT_EQ (first.getFullPathName(), location.loadFileAsString()); // no BOM, no line end
    EXPECT_EQ (first, RigLibraryPaths::standaloneExecutable());

    // JUCE counts months from 0, so this is 1 January 2020. With a time so far back, any rewrite
    // of the file would show as a changed modification time.
    const auto longAgo = juce::Time (2020, 0, 1, 0, 0);
    location.setLastModificationTime (longAgo);
    RigLibraryPaths::recordStandaloneExecutable (first);
    EXPECT_EQ (longAgo, location.getLastModificationTime());

    RigLibraryPaths::recordStandaloneExecutable (moved);
    EXPECT_EQ (moved.getFullPathName(), location.loadFileAsString());
    // app_location.txt must be the only entry in the settings folder.
    EXPECT_EQ (1, settings().getNumberOfChildFiles (juce::File::findFilesAndDirectories))
        << "the temporary file was left behind";

    // No program exists at this path, so the call must leave the earlier record as it was.
    RigLibraryPaths::recordStandaloneExecutable (home().getChildFile ("missing/Tonvik"));
    EXPECT_EQ (moved.getFullPathName(), location.loadFileAsString());
}

TEST_F (RigLibraryPathsTest, FailureToRecordIsLoggedAndNotFatal)
{
    // A file where the settings folder should be makes every write fail.
    home().getChildFile (".config").deleteRecursively();
    // With a plain file called .config, the settings folder below it cannot be created.
    home().getChildFile (".config").replaceWithText ("in the way");
    const auto program = makeProgram (home().getChildFile ("bin/Tonvik"));

    // The logger is installed just before the call. Comparing the whole list demands exactly one
    // line, so a repeated or additional message would fail the test too.
    CapturingLogger logger;
    RigLibraryPaths::recordStandaloneExecutable (program);
    EXPECT_EQ (juce::StringArray{"Could not record the Tonvik location for Tonvik FX."}, logger.lines);
}

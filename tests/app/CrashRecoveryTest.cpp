/*
 * Checks how a start learns from earlier failures: the count of launches that did not succeed, the
 * safe mode choice built on it, the crash and restore markers, and the rules tying a crashed
 * module to a plugin. The counter and markers are files in the settings folder, so those tests
 * plant or read the files around each call. The safe mode choice and the blame rule work on their
 * arguments and run as tables without the fixture.
 */
#include "app/CrashRecovery.h"
#include "engine/rig/RigLibraryPaths.h"

#include "support/TestSupport.h"

class CrashRecoveryTest : public TempHomeTest
{
protected:
    // Creates the folder on each call, so a test can plant a file before the code under test has
    // run.
    juce::File root() const
    {
        const auto folder = RigLibraryPaths::settingsRoot();
        folder.createDirectory();
        return folder;
    }
};

TEST_F (CrashRecoveryTest, LaunchCounterCountsLaunchesThatNeverSucceeded)
{
    // Each launch returns the count it stores: 0 without a file, otherwise the stored number plus
    // one. Three launches without a success therefore leave 2 in the file, not 3.
    EXPECT_EQ (0, CrashRecovery::beginLaunch());
    EXPECT_EQ (1, CrashRecovery::beginLaunch());
    EXPECT_EQ (2, CrashRecovery::beginLaunch());
    EXPECT_EQ (juce::String ("2"), root().getChildFile ("launch.pending").loadFileAsString());
    CrashRecovery::launchSucceeded();
    EXPECT_EQ (0, CrashRecovery::beginLaunch());

    const struct
    {
        const char* stored;
        // An existing file counts as a failed launch even when its text is no usable number:
        // "garbage" and "-7" are taken as 0 and give 1, while " 4\n" gives 5.
        int count;
    } damaged[] = {{"garbage", 1}, {"-7", 1}, {" 4\n", 5}, {"", 1}};
    for (const auto& c : damaged)
    {
        root().getChildFile ("launch.pending").replaceWithText (c.stored);
        EXPECT_EQ (c.count, CrashRecovery::beginLaunch()) << c.stored;
    }
}

TEST (CrashRecoverySafeMode, ShiftOrTheExactOptionAskForItTwoFailedLaunchesChooseIt)
{
    using M = CrashRecovery::SafeMode;
    // A request wins over the counter, so Shift with 3 failed launches gives requested. The option
    // has to be the whole command line apart from surrounding blanks; with an extra "x" the
    // counter decides, giving none at 0 and afterFailedLaunches at 2.
    const struct
    {
        bool shift;
        const char* commandLine;
        int launches;
        M expected;
    } cases[] = {
        {true, "--safe-mode x", 3, M::requested},
        {false, "  --safe-mode \t", 0, M::requested},
        {false, "--safe-mode x", 0, M::none},
        {false, "--safe-mode x", 2, M::afterFailedLaunches},
        {false, "", 1, M::none},
        {false, "", 2, M::afterFailedLaunches},
        {false, "--SAFE-MODE", 0, M::none},
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.expected, CrashRecovery::chooseSafeMode (c.shift, c.commandLine, c.launches))
            << c.commandLine << " " << c.launches;
}

TEST_F (CrashRecoveryTest, TakingTheMarkerReadsItOnceAndKeepsACopy)
{
    CrashRecovery::Report report{"untouched", "untouched"};
    EXPECT_FALSE (CrashRecovery::takePendingReport (report));
    EXPECT_EQ (juce::String ("untouched"), report.module);

    // Of two module lines the later one wins, and the blanks around its value are dropped.
    root()
        .getChildFile ("crash_report.txt")
        .replaceWithText ("module=/a/old.so\ncode=SIGBUS\nmodule= /plug/X.vst3/x.so \n");
    ASSERT_TRUE (CrashRecovery::takePendingReport (report));
    EXPECT_EQ (juce::String ("/plug/X.vst3/x.so"), report.module);
    EXPECT_EQ (juce::String ("SIGBUS"), report.code);
    EXPECT_FALSE (root().getChildFile ("crash_report.txt").exists());
    EXPECT_TRUE (root().getChildFile ("last_crash.txt").existsAsFile());

    // A marker without a known line still counts as a crash. Both fields are emptied, so values
    // from the first take do not linger in the reused report.
    root().getChildFile ("crash_report.txt").replaceWithText ("nothing useful");
    ASSERT_TRUE (CrashRecovery::takePendingReport (report));
    EXPECT_TRUE (report.module.isEmpty());
    EXPECT_TRUE (report.code.isEmpty());
}

TEST_F (CrashRecoveryTest, RestoreMarkerLivesWhileTheRestoreRuns)
{
    EXPECT_FALSE (CrashRecovery::restoreWasInterrupted());
    CrashRecovery::beginRestore();
    // True as soon as this run's own restore begins, so a start has to ask before it calls
    // beginRestore.
    EXPECT_TRUE (CrashRecovery::restoreWasInterrupted());
    EXPECT_EQ (juce::String ("Last-session restore in progress."),
               root().getChildFile ("session_restore.pending").loadFileAsString());
    CrashRecovery::endRestore();
    EXPECT_FALSE (CrashRecovery::restoreWasInterrupted());
}

TEST (CrashRecoveryBlame, PluginFoldersCountSystemLibrariesDoNot)
{
    // The folder decides: /usr/lib is a system path, yet its lv2 and vst3 subfolders hold plugins.
    // The application's own binary counts too, so true does not yet name a plugin.
    const struct
    {
        const char* path;
        bool blamed;
    } cases[] = {
        {"/usr/lib/x86_64-linux-gnu/libc.so.6", false},
        {"/lib/x86_64-linux-gnu/libm.so.6", false},
        {"/usr/lib/lv2/gx_amp.lv2/gx_amp.so", true},
        {"/usr/lib/vst3/Amp.vst3/Contents/x86_64-linux/Amp.so", true},
        {"/home/me/.vst3/Amp.vst3/Contents/x86_64-linux/Amp.so", true},
        {"/System/Library/Components/X.component/Contents/MacOS/X", true},
        {"/System/Library/Frameworks/AppKit", false},
        {"/opt/tonvik/Tonvik", true},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.blamed, CrashRecovery::isBlameworthyImage (c.path)) << c.path;
}

TEST_F (CrashRecoveryTest, AModuleBelongsToTheBundleHoldingItOrTheLv2BundleDeclaringTheUri)
{
    const auto vst3 = home().getChildFile (".vst3/Y.vst3");
    const auto executable = vst3.getChildFile ("Contents/x86_64-linux/Y.so");
    executable.create();

    // An LV2 plugin is identified by a URI instead of a path, so the manifest beside the module
    // has to link the two.
    const auto lv2 = home().getChildFile (".lv2/amp.lv2");
    lv2.getChildFile ("amp.so").create();
    lv2.getChildFile ("manifest.ttl").replaceWithText ("<urn:test:amp> a lv2:Plugin ; lv2:binary <amp.so> .");

    juce::PluginDescription vst3Plugin;
    vst3Plugin.pluginFormatName = "VST3";
    vst3Plugin.fileOrIdentifier = vst3.getFullPathName();
    juce::PluginDescription lv2Plugin;
    lv2Plugin.pluginFormatName = "LV2";
    lv2Plugin.fileOrIdentifier = "urn:test:amp";
    juce::PluginDescription otherLv2 = lv2Plugin;
    otherLv2.fileOrIdentifier = "urn:test:other";

    const struct
    {
        juce::String module;
        const juce::PluginDescription& plugin;
        bool belongs;
    } cases[] = {
        {executable.getFullPathName(), vst3Plugin, true},
        {vst3.getFullPathName(), vst3Plugin, true},
        {"Y.vst3/Contents/x86_64-linux/Y.so", vst3Plugin, false},
        {"", vst3Plugin, false},
        {home().getChildFile (".vst3/Z.vst3/z.so").getFullPathName(), vst3Plugin, false},
        {lv2.getChildFile ("amp.so").getFullPathName(), lv2Plugin, true},
        {lv2.getChildFile ("amp.so").getFullPathName(), otherLv2, false},
        {executable.getFullPathName(), lv2Plugin, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.belongs, CrashRecovery::moduleBelongsToPlugin (c.module, c.plugin))
            << c.module << " / " << c.plugin.fileOrIdentifier;
}

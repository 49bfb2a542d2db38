/*
 * Follows a report from the failure that causes it to the start that picks it up. A helper process
 * crashes or hangs on request, and the tests read what it left: the marker in the settings folder,
 * the report, and pending.txt, which names the report to hand over. Other tests install the
 * reporting in their own process to play the next start, to prune old reports or to write a
 * diagnostic one. There install comes before installReports, and shutdownReports before shutdown.
 * The pending name is the link between two runs.
 */
#include "app/CrashReportWriter.h"
#include "app/CrashReporter.h"
#include "core/ThreadContracts.h"
#include "engine/rig/RigLibraryPaths.h"

#include "support/TestSupport.h"

#include <cstdlib>
#include <sys/stat.h>

// The helper process installs the reporting as the application does, notes "step 1" to
// "step 45", names an activity under the home folder and then fails as asked.
class CrashReportsTest : public TempHomeTest
{
protected:
    juce::File root() const { return RigLibraryPaths::settingsRoot(); }
    juce::File reports() const { return root().getChildFile ("Crash Reports"); }

    // Runs the helper to its end and returns its exit code; the helper inherits this test's
    // environment and so writes into the test's home. The checks are EXPECT because GoogleTest's
    // ASSERT macros cannot be used in a function that returns a value.
    int runHelper (const juce::String& mode, int timeoutMs = 20000)
    {
        tonvik::test::Process helper;
        EXPECT_TRUE (
            helper.start ({tonvik::test::helperExecutable ("TonvikCrashHelper").getFullPathName(), mode}));
        EXPECT_TRUE (helper.waitForExit (timeoutMs)) << mode;
        return helper.exitCode();
    }

    juce::Array<juce::File> reportFiles (const juce::String& pattern) const
    {
        return reports().findChildFiles (juce::File::findFiles, false, pattern);
    }

    static int modeOf (const juce::File& file)
    {
        // The keyword struct is needed because the function stat hides the type of the same name.
        struct stat info
        {
        };
        ::stat (file.getFullPathName().toRawUTF8(), &info);
        // Keeps the permission bits and drops the file type that st_mode also carries, so the
        // result can be compared with 0600.
        return static_cast<int> (info.st_mode & 0777);
    }
};

TEST_F (CrashReportsTest, FatalSignalsLeaveAMarkerAReportAndItsPendingName)
{
    const struct
    {
        const char* mode;
        int signalNumber;
        const char* code;
        const char* happened;
        // Whether the report has an Address line; of these failures only the bad memory access
        // does.
        bool address;
    } cases[] = {
        {"segv", SIGSEGV, "SIGSEGV", "What happened: Bad memory access (SIGSEGV)", true},
        {"abort", SIGABRT, "SIGABRT", "What happened: abort() was called (SIGABRT)", false},
        {"terminate", SIGABRT, "SIGABRT", "What happened: std::terminate (unhandled C++ exception)", false},
        {"trap", SIGTRAP, "SIGTRAP", "What happened: Trap: a failed check (SIGTRAP)", false},
    };
    for (const auto& c : cases)
    {
        // Clears what the previous mode left, so that the single report and the marker found below
        // belong to this mode.
        reports().deleteRecursively();
        root().getChildFile ("crash_report.txt").deleteFile();

        // The code is 128 plus the signal number, for example 128 + 11 = 139 for SIGSEGV on Linux.
        // The terminate case also ends in SIGABRT, so only the report text tells it from abort.
        EXPECT_EQ (128 + c.signalNumber, runHelper (c.mode)) << c.mode;

        const auto marker = root().getChildFile ("crash_report.txt");
        ASSERT_TRUE (marker.existsAsFile()) << c.mode;
        // The marker holds a module line followed by a code line, the two keys that
        // CrashRecovery::takePendingReport reads at the next start.
        EXPECT_TRUE (marker.loadFileAsString().endsWith (juce::String ("\ncode=") + c.code + "\n")) << c.mode;
        EXPECT_TRUE (marker.loadFileAsString().startsWith ("module=/")) << c.mode;
        // Only the owner may read or write the marker; the report and the pending name are held to
        // the same mode below.
        EXPECT_EQ (0600, modeOf (marker));

        const auto crashes = reportFiles ("Tonvik-crash-*.txt");
        ASSERT_EQ (1, crashes.size()) << c.mode;
        const auto text = crashes[0].loadFileAsString();
        EXPECT_TRUE (text.startsWith ("TONVIK CRASH REPORT\r\nTime: ")) << text;
        EXPECT_TRUE (text.contains (juce::String (c.happened) + "\r\n")) << text;
        EXPECT_EQ (c.address, text.contains ("\r\nAddress: 0x")) << c.mode;
        // strcmp gives 0 only for "terminate", so the other three modes must have a Where line and
        // this one must not.
        EXPECT_EQ (std::strcmp (c.mode, "terminate") != 0, text.contains ("\r\nWhere: ")) << c.mode;
        EXPECT_TRUE (text.contains (" (UI thread)\r\nDoing: Loading ~/plug.vst3\r\n")) << text;
        EXPECT_TRUE (text.contains ("\r\n00  ")) << text;
        EXPECT_TRUE (text.contains ("== SESSION ==\r\nPreset: Clean\r\n")) << text;
        EXPECT_TRUE (text.contains ("== SYSTEM ==\r\nApp: Tonvik 1.1.2 (Release build)")) << text;
        // The helper noted 45 steps and the ring holds 40, so the report starts at step 6 and ends
        // at step 45.
        const auto actions = text.fromFirstOccurrenceOf ("== LAST ACTIONS ==\r\n", false, false);
        EXPECT_TRUE (actions.contains (" step 6\r\n")) << actions;
        EXPECT_FALSE (actions.contains (" step 5\r\n")) << actions;
        EXPECT_TRUE (actions.trimEnd().endsWith (" step 45")) << actions;
        EXPECT_EQ (0600, modeOf (crashes[0]));

        const auto pending = reports().getChildFile ("pending.txt");
        // The pending file holds the bare report name, without folder, extension or line end; the
        // reader has to add the rest.
        EXPECT_EQ (crashes[0].getFileNameWithoutExtension(), pending.loadFileAsString()) << c.mode;
        EXPECT_EQ (0600, modeOf (pending));
    }
}

TEST_F (CrashReportsTest, ABreakpointTrapThatResumesLeavesNoCrashBehind)
{
    // Exit code 0 and the log line below together show that the helper ran on past the trap.
    EXPECT_EQ (0, runHelper ("breakpoint"));
    EXPECT_FALSE (root().getChildFile ("crash_report.txt").exists());
    // The pattern has no extension, so a leftover of another type beside a report would be noticed
    // too.
    EXPECT_EQ (0, reportFiles ("Tonvik-crash-*").size());
    EXPECT_TRUE (
        root().getChildFile ("Logs/tonvik.log").loadFileAsString().contains ("resumed after the trap"));
}

TEST_F (CrashReportsTest, AHangThatRecoversLeavesAReportButNoPendingName)
{
    // Two runs side by side, each with its own home: a plain one, and one that starts while the
    // previous run's crash report is still waiting to be handed over.
    const auto otherHome = home().getChildFile ("other");
    // Spelled out because reports() follows this test's own home, not the second one.
    const auto otherReports = otherHome.getChildFile (".config/Tonvik/Crash Reports");
    otherReports.createDirectory();
    otherReports.getChildFile ("Tonvik-crash-2026-01-01-000000.txt")
        .replaceWithText ("TONVIK CRASH REPORT\r\n");
    otherReports.getChildFile ("pending.txt").replaceWithText ("Tonvik-crash-2026-01-01-000000");

    const auto helper = tonvik::test::helperExecutable ("TonvikCrashHelper").getFullPathName();
    tonvik::test::Process plain, withPrevious;
    ASSERT_TRUE (plain.start ({helper, "hang"}));
    // Copied into strings before the variables change, since the pointers that getenv returns may
    // not survive a setenv.
    const juce::String savedHome = ::getenv ("HOME"), savedConfig = ::getenv ("XDG_CONFIG_HOME");
    ::setenv ("HOME", otherHome.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", otherHome.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    // A child takes its environment at the moment it starts, so the other home needs to be set
    // only around this call. The result is checked after both variables are restored, because a
    // failing ASSERT leaves the test at once and would skip that.
    const bool started = withPrevious.start ({helper, "hang"});
    ::setenv ("HOME", savedHome.toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", savedConfig.toRawUTF8(), 1);
    ASSERT_TRUE (started);
    ASSERT_TRUE (plain.waitForExit (60000));
    ASSERT_TRUE (withPrevious.waitForExit (60000));
    EXPECT_EQ (0, plain.exitCode());
    EXPECT_EQ (0, withPrevious.exitCode());

    const auto hangs = reportFiles ("Tonvik-hang-*.txt");
    ASSERT_EQ (1, hangs.size());
    const auto text = hangs[0].loadFileAsString();
    EXPECT_TRUE (text.startsWith ("TONVIK HANG REPORT\r\n")) << text;
    // The text stops after the first digit of the duration, so the check passes for 10 as well as
    // for 12 seconds.
    EXPECT_TRUE (text.contains ("What happened: the app stopped responding (UI thread busy for 1")) << text;
    EXPECT_TRUE (text.contains (" (UI thread)\r\n")) << text;
    // The message thread's own stack, sampled where it waits.
    EXPECT_TRUE (text.contains ("\r\n00  ")) << text;
    // The run went on after the hang, so nothing is left for a later start to hand over.
    EXPECT_FALSE (reports().getChildFile ("pending.txt").exists());
    EXPECT_TRUE (root()
                     .getChildFile ("Logs/tonvik.log")
                     .loadFileAsString()
                     .contains (" s, then recovered (hang report saved)"));

    // The hang is reported, but the previous run's report stays the one to hand over.
    EXPECT_EQ (1, otherReports.findChildFiles (juce::File::findFiles, false, "Tonvik-hang-*.txt").size());
    EXPECT_EQ (juce::String ("Tonvik-crash-2026-01-01-000000"),
               otherReports.getChildFile ("pending.txt").loadFileAsString());
}

TEST_F (CrashReportsTest, TheNextStartCompletesThePreviousReportOnce)
{
    // Produces a real crash in this home; the installs below then act as the next start.
    ASSERT_EQ (128 + SIGSEGV, runHelper ("segv"));
    const auto report = reportFiles ("Tonvik-crash-*.txt")[0];

    CrashReporter::install ("Tonvik", "1.1.2");
    CrashReporter::installReports ("Tonvik", "1.1.2");
    // Install has already set the crashed run's log aside, and this call adds its last lines to
    // the report. It then removes the pending name, which is why the second call below returns an
    // empty File.
    const auto finished = CrashReporter::finishPendingReport();
    EXPECT_EQ (report, finished);
    const auto text = report.loadFileAsString();
    EXPECT_TRUE (text.contains ("== LOG (session that crashed, last lines) ==\r\n")) << text;
    EXPECT_TRUE (text.contains ("step 45")) << text;
    // The log lines added later have to be masked as well, not just the part written during the
    // crash.
    EXPECT_FALSE (text.contains (home().getFullPathName())) << text;
    EXPECT_FALSE (reports().getChildFile ("pending.txt").exists());
    EXPECT_EQ (juce::File(), CrashReporter::finishPendingReport());
    CrashReporter::shutdownReports();
    CrashReporter::shutdown();
}

TEST_F (CrashReportsTest, PendingNamesThatLeaveTheReportsFolderOrCameFromThisRunAreRefused)
{
    reports().createDirectory();
    root().getChildFile ("secret.txt").replaceWithText ("keep me");
    // The names try a way up, an absolute path, and both a way up and a subfolder behind the
    // proper prefix. With ".txt" added, "../secret" leads to the file planted above, so a missing
    // target cannot be the reason for its refusal.
    const char* names[] = {"../secret", "/etc/passwd", "Tonvik-crash-../../secret", "Tonvik-crash-a/b"};
    for (auto* name : names)
    {
        // Written before install, so that the name counts as the previous run's and only its form
        // can lead to the refusal.
        reports().getChildFile ("pending.txt").replaceWithText (name);
        CrashReporter::install ("Tonvik", "1.1.2");
        CrashReporter::installReports ("Tonvik", "1.1.2");
        EXPECT_EQ (juce::File(), CrashReporter::finishPendingReport()) << name;
        CrashReporter::shutdownReports();
        CrashReporter::shutdown();
    }
    EXPECT_EQ (juce::String ("keep me"), root().getChildFile ("secret.txt").loadFileAsString());

    // Written after install: this run's own marker, not the previous run's.
    CrashReporter::install ("Tonvik", "1.1.2");
    CrashReporter::installReports ("Tonvik", "1.1.2");
    // Both the report and a well-formed name exist here, so only the time of writing can make the
    // call refuse.
    reports().getChildFile ("Tonvik-crash-2026-01-01-000000.txt").replaceWithText ("x");
    reports().getChildFile ("pending.txt").replaceWithText ("Tonvik-crash-2026-01-01-000000");
    EXPECT_EQ (juce::File(), CrashReporter::finishPendingReport());
    // The refused name stays in place, still there for a later start to find.
    EXPECT_TRUE (reports().getChildFile ("pending.txt").exists());
    CrashReporter::shutdownReports();
    CrashReporter::shutdown();
}

TEST_F (CrashReportsTest, InstallPrunesAllButTheTenNewestAndNeverThePendingOne)
{
    reports().createDirectory();
    const auto now = juce::Time::getCurrentTime();
    juce::Array<juce::File> files;
    for (int i = 0; i < 12; ++i) // index 0 is the oldest
    {
        auto file = reports().getChildFile ("Tonvik-crash-" + juce::String (i) + ".txt");
        file.replaceWithText ("r");
        // Sets the ages explicitly, as files written in one quick loop could share a time stamp.
        // File 0 becomes 100 minutes old and file 11 becomes 89.
        file.setLastModificationTime (now - juce::RelativeTime::minutes (100 - i));
        files.add (file);
    }
    // Files 2 to 11 are the ten newest, which leaves 0 and 1 to go. File 0 is spared because it is
    // pending; file 1 goes, together with the dump of the same name.
    files[1].withFileExtension ("dmp").replaceWithText ("d");
    reports().getChildFile ("pending.txt").replaceWithText ("Tonvik-crash-0");

    CrashReporter::install ("Tonvik", "1.1.2");
    CrashReporter::installReports ("Tonvik", "1.1.2");
    CrashReporter::shutdownReports();
    CrashReporter::shutdown();

    EXPECT_TRUE (files[0].exists());
    EXPECT_FALSE (files[1].exists());
    EXPECT_FALSE (files[1].withFileExtension ("dmp").exists());
    for (int i = 2; i < 12; ++i)
        EXPECT_TRUE (files[i].exists()) << i;
}

TEST_F (CrashReportsTest, DiagnosticReportAndTheMailSummary)
{
    CrashReporter::install ("Tonvik", "1.1.2");
    CrashReporter::installReports ("Tonvik", "1.1.2");
    for (int i = 1; i <= 45; ++i)
        CrashReporter::note ("note " + juce::String (i));
    // Context is trimmed and masked before it reaches the report, so this appears under AUDIO as
    // "Device: ~/x".
    CrashReporter::setContext (CrashReporter::Section::audio,
                               "  Device: " + home().getFullPathName() + "/x  ");

    const auto report = CrashReporter::writeDiagnosticReport();
    const auto text = report.loadFileAsString();
    EXPECT_TRUE (report.getFileName().startsWith ("Tonvik-diagnostic-"));
    EXPECT_TRUE (text.startsWith ("TONVIK DIAGNOSTIC REPORT\r\nTime: ")) << text;
    EXPECT_TRUE (text.contains ("\r\nDoing: idle\r\n")) << text;
    EXPECT_TRUE (text.contains ("== AUDIO ==\r\nDevice: ~/x\r\n\r\n")) << text;
    const auto actions = text.fromFirstOccurrenceOf ("== LAST ACTIONS ==\r\n", false, false)
                             .upToFirstOccurrenceOf ("\r\n\r\n", false, false);
    juce::StringArray lines;
    lines.addLines (actions);
    ASSERT_EQ (40, lines.size()) << actions;
    EXPECT_TRUE (lines[0].endsWith (" note 6"));
    EXPECT_TRUE (lines[39].endsWith (" note 45"));
    EXPECT_TRUE (text.contains ("== LOG (this session, last lines) ==\r\n")) << text;

    // The mail carries the lines before the stack, cut once the summary passes 900 characters.
    const auto crash = CrashReporter::reportsFolder().getChildFile ("Tonvik-crash-2026-01-01-000000.txt");
    juce::String body = "TONVIK CRASH REPORT\n";
    for (int i = 0; i < 20; ++i)
        body << "line " << i << " " << juce::String::repeatedString ("x", 90) << "\n";
    crash.replaceWithText (body + "== STACK (x) ==\n00  a\n");
    const auto link = CrashReporter::emailLink (crash);
    EXPECT_TRUE (link.startsWith ("mailto:")) << link;
    // The link is percent-encoded, so the body has to be decoded before plain text can be found in
    // it.
    const auto decoded = juce::URL::removeEscapeChars (link.fromFirstOccurrenceOf ("&body=", false, false));
    EXPECT_TRUE (decoded.contains ("line 8 ")) << decoded;
    EXPECT_FALSE (decoded.contains ("line 9 ")) << decoded;
    EXPECT_TRUE (juce::URL::removeEscapeChars (link).contains (
        "subject=Tonvik report Tonvik-crash-2026-01-01-000000"));

    CrashReporter::shutdownReports();
    CrashReporter::shutdown();
}

namespace
{
// The breach message quotes this function's name, so renaming it means changing the pattern at the
// end of the test below.
void playsOnlyOnTheAudioThread()
{
    TONVIK_ASSERT_AUDIO_THREAD();
}

int linesWithBreach (const juce::String& text)
{
    int count = 0;
    // Counts lines, not occurrences: a line that held the phrase twice would add one.
    for (const auto& line : juce::StringArray::fromLines (text))
        count += line.contains ("Thread contract broken: ") ? 1 : 0;
    return count;
}
} // namespace

// Where a broken thread contract does not stop the run, the log says so once and every report
// written later quotes it in its context.
TEST_F (CrashReportsTest, ABreachThatGoesOnReachesTheLogAndTheReportsOnce)
{
    // In this style GoogleTest runs the test program anew for the child instead of going on in a
    // bare fork, which suits code that may have threads running.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // With the device marked as running, both calls on the message thread break the contract, and
    // breaches are set not to stop the run. A failed EXPECT inside the child would not reach the
    // parent, so the child prints its counts to stderr and the pattern checks them: two breaches,
    // but one line in the log and one in the SYSTEM section.
    EXPECT_EXIT (
        {
            CrashReporter::install ("Tonvik", "1.1.2");
            CrashReporter::installReports ("Tonvik", "1.1.2");
            ThreadContracts::setBreachStops (false);
            ThreadContracts::setAudioDeviceRunning (true);
            playsOnlyOnTheAudioThread();
            playsOnlyOnTheAudioThread();
            const auto report = CrashReporter::writeDiagnosticReport().loadFileAsString();
            const auto system = report.fromFirstOccurrenceOf ("== SYSTEM ==", false, false)
                                    .upToFirstOccurrenceOf ("\r\n\r\n", false, false);
            const auto log = root().getChildFile ("Logs/tonvik.log").loadFileAsString();
            std::fprintf (stderr, "log %d, system %d: %s\n", linesWithBreach (log), linesWithBreach (system),
                          system.fromFirstOccurrenceOf ("Thread contract", true, false).toRawUTF8());
            std::exit (0);
        },
        ::testing::ExitedWithCode (0),
        "log 1, system 1: Thread contract broken: .*playsOnlyOnTheAudioThread.* runs on the audio thread, "
        "but "
        "ran on the message thread");
}

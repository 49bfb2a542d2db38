#include "AppProcess.h"

#include <csignal>
#include <optional>
#include <string>
#include <cstdlib>
#include <unistd.h>

using namespace tonvik::test;

// The real executable with the test's own HOME: crashes, safe mode, a second launch, the quit
// and the window's remembered scale.
class ApplicationShellTest : public TempHomeTest
{
protected:
    juce::File root() const { return settingsRoot(); }
    juce::File reports() const { return root().getChildFile ("Crash Reports"); }
    juce::File uiSettings() const { return root().getChildFile ("Profiles/Default/ui_settings.xml"); }
};

TEST_F (ApplicationShellTest, AKilledRunLeavesAReportThatTheNextStartOffers)
{
    TONVIK_REQUIRE_DISPLAY();
    for (auto signalNumber : {SIGSEGV, SIGABRT})
    {
        Process app;
        ASSERT_TRUE (startTonvik (app)) << signalNumber;
        app.signal (signalNumber);
        ASSERT_TRUE (app.waitForExit (15000));
        EXPECT_EQ (128 + signalNumber, app.exitCode());

        EXPECT_TRUE (root()
                         .getChildFile ("crash_report.txt")
                         .loadFileAsString()
                         .contains (signalNumber == SIGSEGV ? "code=SIGSEGV\n" : "code=SIGABRT\n"));
        const auto pendingName = reports().getChildFile ("pending.txt").loadFileAsString();
        const auto report = reports().getChildFile (pendingName + ".txt");
        ASSERT_TRUE (report.existsAsFile()) << pendingName;
        EXPECT_TRUE (report.loadFileAsString().startsWith ("TONVIK CRASH REPORT"));
        EXPECT_TRUE (root().getChildFile ("launch.pending").existsAsFile()); // this launch never succeeded

        Process next;
        ASSERT_TRUE (startTonvik (next));
        EXPECT_TRUE (pumpUntil ([&] { return processShowsWindow (next.pid(), "Crash Report"); }, 10000));
        EXPECT_TRUE (
            appLog().contains ("The previous session crashed; report saved as " + report.getFileName()));
        EXPECT_TRUE (report.loadFileAsString().contains ("== LOG (session that crashed, last lines) =="));
        EXPECT_FALSE (reports().getChildFile ("pending.txt").exists());
        ASSERT_TRUE (quitTonvik (next));
        EXPECT_FALSE (root().getChildFile ("launch.pending").exists());
    }
}

// DISPLAY as given (unset for null) for as long as it lives; then as it was.
class ScopedDisplayVariable
{
public:
    explicit ScopedDisplayVariable (const char* value)
    {
        if (const auto* old = std::getenv ("DISPLAY"))
            saved = old;
        set (value);
    }
    ~ScopedDisplayVariable() { set (saved.has_value() ? saved->c_str() : nullptr); }

private:
    static void set (const char* value)
    {
        if (value != nullptr)
            ::setenv ("DISPLAY", value, 1);
        else
            ::unsetenv ("DISPLAY");
    }

    std::optional<std::string> saved;
};

// From a text console or an SSH shell: one line on the terminal, a failed exit, and nothing written
// into HOME (no profile, no log, no crash report, no launch counted), with or without a link.
TEST_F (ApplicationShellTest, WithoutADisplayItSaysSoAndLeavesNothingBehind)
{
    const auto filesInHome = [this]
    {
        juce::StringArray paths;
        for (const auto& file : home().findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
            paths.add (file.getRelativePathFrom (home()));
        paths.sort (false);
        return paths;
    };
    const auto before = filesInHome();
    const struct
    {
        const char* display;
        juce::StringArray arguments;
        const char* expected;
    } cases[] = {
        {nullptr,
         {},
         "Tonvik needs a graphical desktop: no X display could be opened (DISPLAY is not set).\n"},
        {":64999",
         {},
         "Tonvik needs a graphical desktop: no X display could be opened (DISPLAY is \":64999\", which "
         "refused "
         "the connection).\n"},
        {nullptr,
         {"tonvik://practice?song=42"},
         "Tonvik needs a graphical desktop: no X display could be opened (DISPLAY is not set).\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.display != nullptr ? c.display : "unset");
        const ScopedDisplayVariable display (c.display);
        const juce::TemporaryFile output;
        juce::StringArray command{tonvikExecutable().getFullPathName()};
        command.addArray (c.arguments);
        Process app;
        ASSERT_TRUE (app.start (command, output.getFile()));
        ASSERT_TRUE (app.waitForExit (30000));
        EXPECT_EQ (1, app.exitCode());
        EXPECT_EQ (juce::String (c.expected), output.getFile().loadFileAsString());
        EXPECT_EQ (before.joinIntoString ("\n"), filesInHome().joinIntoString ("\n"));
    }
}

TEST_F (ApplicationShellTest, SafeModeFromFailedLaunchesOrTheCommandLine)
{
    TONVIK_REQUIRE_DISPLAY();
    const struct
    {
        const char* storedCounter;
        juce::StringArray arguments;
        const char* expected;
    } cases[] = {
        {"2", {}, "Safe mode after 3 failed launches"},
        {"1", {}, "Safe mode after 2 failed launches"},
        {nullptr, {" --safe-mode "}, "Safe mode requested"},
        {nullptr, {"--safe-mode", "x"}, nullptr},
        {"0", {}, nullptr},
    };
    for (const auto& c : cases)
    {
        root().createDirectory();
        if (c.storedCounter != nullptr)
            root().getChildFile ("launch.pending").replaceWithText (c.storedCounter);
        Process app;
        ASSERT_TRUE (startTonvik (app, c.arguments));
        const auto log = appLog();
        ASSERT_TRUE (quitTonvik (app));
        if (c.expected != nullptr)
            EXPECT_TRUE (log.contains (c.expected)) << log;
        else
            EXPECT_FALSE (log.contains ("Safe mode")) << log;
    }
}

// Starts an X server of the test's own and sets its display name; null when none started.
// Other tests (of this run or another) start servers on numbers of the same range and stop them
// at any time, so a display that answers is this server's only when the lock file holds its pid;
// a number taken makes the server exit, and the next one is tried.
static std::unique_ptr<Process> startOwnDisplay (juce::String& display)
{
    const auto first = 300 + static_cast<int> (::getpid() % 600);
    for (int number = first; number < first + 20; ++number)
    {
        display = ":" + juce::String (number);
        const auto lockFile = juce::File ("/tmp/.X" + juce::String (number) + "-lock");
        auto server = std::make_unique<Process>();
        if (!server->start (
                {"/usr/bin/Xvfb", display, "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"}))
            return nullptr;
        const auto ownsDisplay = [&]
        {
            return lockFile.loadFileAsString().trim().getIntValue() == server->pid() &&
                   outputOf ({"xdpyinfo", "-display", display}).contains ("name of display");
        };
        if (!pumpUntil ([&] { return !server->isRunning() || ownsDisplay(); }, 10000) || !server->isRunning())
            continue;
        return server;
    }
    return nullptr;
}

TEST_F (ApplicationShellTest, HoldingShiftAtStartAsksForSafeMode)
{
    // A display of its own: a held Shift key is global to the X server and would reach every
    // other test running on the shared one.
    juce::String display;
    const auto server = startOwnDisplay (display);
    ASSERT_NE (nullptr, server);
    const ScopedDisplayVariable ownDisplay (display.toRawUTF8());

    const auto pressed = outputOf ({"xdotool", "keydown", "shift"});
    ASSERT_TRUE (pressed.isEmpty()) << pressed;
    Process app;
    const bool started = startTonvik (app);
    outputOf ({"xdotool", "keyup", "shift"});
    ASSERT_TRUE (started);
    EXPECT_TRUE (appLog().contains ("Safe mode requested")) << appLog();
    ASSERT_TRUE (quitTonvik (app));
}

TEST_F (ApplicationShellTest, ASecondLaunchHandsItsLinkOverAndLeaves)
{
    TONVIK_REQUIRE_DISPLAY();
    Process first;
    ASSERT_TRUE (startTonvik (first));

    Process second;
    ASSERT_TRUE (second.start ({tonvikExecutable().getFullPathName(), "tonvik://practice?song=42"}));
    ASSERT_TRUE (second.waitForExit (30000));
    EXPECT_EQ (0, second.exitCode());
    // The first instance takes the link once its start-up has finished, which may be well after
    // its window shows.
    EXPECT_TRUE (
        pumpUntil ([] { return appLog().contains ("Opened with: tonvik://practice?song=42"); }, 60000))
        << appLog();

    const auto tooLong = "tonvik://" + juce::String::repeatedString ("q", 12065 - 9);
    Process third;
    ASSERT_TRUE (third.start ({tonvikExecutable().getFullPathName(), tooLong}));
    ASSERT_TRUE (third.waitForExit (30000));
    Process fourth;
    ASSERT_TRUE (fourth.start ({tonvikExecutable().getFullPathName(), "tonvik://after"}));
    ASSERT_TRUE (fourth.waitForExit (30000));
    EXPECT_TRUE (pumpUntil ([] { return appLog().contains ("Opened with: tonvik://after"); }, 60000));
    EXPECT_FALSE (appLog().contains ("qqqq"));

    // From a shell without a display, a link still reaches the instance on the desktop.
    {
        const ScopedDisplayVariable noDisplay (nullptr);
        Process fromShell;
        ASSERT_TRUE (fromShell.start ({tonvikExecutable().getFullPathName(), "tonvik://from-a-shell"}));
        ASSERT_TRUE (fromShell.waitForExit (30000));
        EXPECT_EQ (0, fromShell.exitCode());
    }
    EXPECT_TRUE (pumpUntil ([] { return appLog().contains ("Opened with: tonvik://from-a-shell"); }, 60000));

    // Only the first instance ever started: no second log, no counted launch.
    EXPECT_EQ (appLog().indexOf ("Started Tonvik"), appLog().lastIndexOf ("Started Tonvik"));
    // Only the first launch counted (the file goes once that launch has run for 15 s).
    const auto counter = root().getChildFile ("launch.pending");
    EXPECT_TRUE (!counter.exists() || counter.loadFileAsString().trim() == "0") << counter.loadFileAsString();
    ASSERT_TRUE (quitTonvik (first));
}

TEST_F (ApplicationShellTest, AQuitWritesTheShutdownTraceInOrder)
{
    TONVIK_REQUIRE_DISPLAY();
    Process app;
    ASSERT_TRUE (startTonvik (app));
    ASSERT_TRUE (quitTonvik (app));

    juce::StringArray lines;
    lines.addLines (root().getChildFile ("Logs/shutdown.log").loadFileAsString().trimEnd());
    const char* expected[] = {"shutdown started",
                              "main window closed (audio device and plugins released)",
                              "app log closed",
                              "shutdown finished; JUCE closes the message loop next",
                              "application object destroyed",
                              "exit handlers ran; static teardown and DLL unload next"};
    ASSERT_EQ (7, lines.size()) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines[0].startsWith ("Tonvik quit at 20")) << lines[0];
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE (lines[i + 1].endsWith (juce::String (" ms  ") + expected[i])) << lines[i + 1];
    EXPECT_TRUE (appLog().contains ("Closed normally"));
}

TEST_F (ApplicationShellTest, ScaleAndMiniViewSurviveARestart)
{
    TONVIK_REQUIRE_DISPLAY();
    uiSettings().getParentDirectory().createDirectory();
    uiSettings().replaceWithText ("<UiSettings scale=\"2.0\" miniMode=\"1\"/>");

    for (int run = 0; run < 2; ++run)
    {
        Process app;
        ASSERT_TRUE (startTonvik (app));
        const auto window = windowOf (app.pid(), "Tonvik");
        ASSERT_TRUE (window.isNotEmpty());
        // The mini view at 1.75: 580 x 288 content units (the header and the preset bar). The
        // window manager applies a size the window asks for a moment after the window maps.
        juce::String info;
        EXPECT_TRUE (pumpUntil (
            [&]
            {
                info = outputOf ({"xwininfo", "-id", window});
                return info.contains ("Width: 1015") && info.contains ("Height: 504");
            },
            30000))
            << info;
        ASSERT_TRUE (quitTonvik (app));

        const auto xml = juce::parseXML (uiSettings());
        ASSERT_NE (nullptr, xml);
        EXPECT_FLOAT_EQ (1.75f, static_cast<float> (xml->getDoubleAttribute ("scale")));
        EXPECT_TRUE (xml->getBoolAttribute ("miniMode"));
    }
}

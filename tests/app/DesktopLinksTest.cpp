#include "AppProcess.h"

#include "support/ImportLinks.h"

#include <csignal>
#include <string>

using namespace tonvik::test;

// Links and files opened through the desktop: the install step's entry and file type in this
// test's own XDG_DATA_HOME, xdg-open as a browser or file manager calls it, the real Tonvik.
class DesktopLinksTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        juce::ChildProcess install;
        ASSERT_TRUE (install.start (juce::StringArray{juce::File (TONVIK_SOURCE_DIR)
                                                          .getChildFile ("devtools/install-desktop-entry.sh")
                                                          .getFullPathName(),
                                                      tonvikExecutable().getFullPathName()}));
        install.waitForProcessToFinish (30000);
        ASSERT_EQ (install.getExitCode(), 0u) << install.readAllProcessOutput();
    }

    // Opens the text as the desktop does. Without a desktop environment xdg-open waits for the
    // program it starts: a second launch hands over and leaves, the first one keeps running.
    bool xdgOpenFirst (const juce::String& text)
    {
        return firstLaunch.start (juce::StringArray{"xdg-open", text});
    }

    static bool xdgOpen (const juce::String& text)
    {
        juce::ChildProcess open;
        if (!open.start (juce::StringArray{"xdg-open", text}))
            return false;
        return open.waitForProcessToFinish (20000) && open.getExitCode() == 0;
    }

    // The Tonvik processes of this test's HOME: xdg-open started them, so they have no Process.
    juce::Array<int> ourTonviks() const
    {
        juce::Array<int> running;
        for (auto& pid : juce::StringArray::fromLines (outputOf ({"pgrep", "-x", "Tonvik"})))
        {
            juce::MemoryBlock data;
            juce::File ("/proc/" + pid.trim() + "/environ").loadFileAsData (data);
            const std::string environment (static_cast<const char*> (data.getData()), data.getSize());
            const auto ours = "HOME=" + home().getFullPathName().toStdString() + '\0';
            if (pid.trim().isNotEmpty() && environment.find (ours) != std::string::npos)
                running.add (pid.trim().getIntValue());
        }
        return running;
    }

    void TearDown() override
    {
        for (auto pid : ourTonviks())
            ::kill (pid, SIGKILL);
        firstLaunch.waitForProcessToFinish (10000);
        TempHomeTest::TearDown();
    }

    juce::ChildProcess firstLaunch;

    static int count (const juce::String& text, const juce::String& part)
    {
        int found = 0;
        for (auto at = text.indexOf (part); at >= 0; at = text.indexOf (at + 1, part))
            ++found;
        return found;
    }

    static bool logShows (const juce::String& line, int times = 1)
    {
        return pumpUntil ([&] { return count (appLog(), line) >= times; }, 45000);
    }
};

TEST_F (DesktopLinksTest, LinksAndFilesReachTheRunningTonvikInTheirModeAndStartItWhenItIsNotRunning)
{
    TONVIK_REQUIRE_DISPLAY();
    // Nothing runs yet: the beat link starts Tonvik, which opens it in JAM.
    ASSERT_TRUE (xdgOpenFirst (beatLink()));
    ASSERT_TRUE (logShows ("Main window shown"));
    ASSERT_TRUE (logShows ("Mode: Jam")) << appLog();

    // The running Tonvik gets the practice link, then a practice file, in PRACTICE.
    ASSERT_TRUE (xdgOpen (practiceLink()));
    ASSERT_TRUE (logShows ("Opened with: " + practiceLink()));
    ASSERT_TRUE (logShows ("Mode: Practice")) << appLog();

    const auto file = home().getChildFile ("Bridge loop.tonvik-practice");
    ASSERT_TRUE (file.replaceWithText (practiceLoopJson()));
    ASSERT_TRUE (xdgOpen (file.getFullPathName()));
    // The log names the home folder "~".
    ASSERT_TRUE (logShows ("/Bridge loop.tonvik-practice")) << appLog();
    ASSERT_TRUE (logShows ("Mode: Practice", 2)) << appLog();

    // A link that does not parse is refused by the shell: no mode changes.
    const auto modesBefore = count (appLog(), "Mode: ");
    ASSERT_TRUE (xdgOpen ("tonvik://practice/save?data=not-a-loop"));
    ASSERT_TRUE (logShows ("Opened with: tonvik://practice/save?data=not-a-loop"));
    pumpMessages (500);
    EXPECT_EQ (count (appLog(), "Mode: "), modesBefore) << appLog();

    // Only one Tonvik of this HOME ran: the later links went over the single-instance socket.
    const auto running = ourTonviks();
    ASSERT_EQ (running.size(), 1);

    // Quit it through its own pid.
    ::kill (running[0], SIGTERM);
    EXPECT_TRUE (pumpUntil ([&] { return ourTonviks().isEmpty(); }, 30000));
}

// A web loop handed over by a second launch and by xdg-open lands in a song through the import
// dialog, is written to practice.xml, and is still there after Tonvik was quit and started again.
TEST_F (DesktopLinksTest, WebLoopsHandedToTonvikLandInASongAndSurviveARestart)
{
    TONVIK_REQUIRE_DISPLAY();
    const auto practiceFile = []() -> juce::String
    {
        for (const auto& file : settingsRoot().findChildFiles (juce::File::findFiles, true, "practice.xml"))
            return file.loadFileAsString();
        return {};
    };
    const auto saveInDialog = [] (int pid, const juce::String& loopName, std::function<juce::String()> stored)
    {
        if (!pumpUntil ([&] { return processShowsWindow (pid, "Import YouTube Loop"); }, 45000))
            return false;
        return pressKeyUntil (windowOf (pid, "Import YouTube Loop"), "Return",
                              [&] { return stored().contains (loopName); });
    };

    // The first launch takes the link itself.
    ASSERT_TRUE (xdgOpenFirst (practiceLink()));
    ASSERT_TRUE (logShows ("Main window shown"));
    ASSERT_TRUE (pumpUntil ([&] { return ourTonviks().size() == 1; }, 30000));
    const int pid = ourTonviks()[0];
    ASSERT_TRUE (saveInDialog (pid, "Bridge", practiceFile)) << practiceFile();

    // A file opened with xdg-open reaches the running Tonvik over the single-instance socket.
    const auto file = home().getChildFile ("Outro loop.tonvik-practice");
    ASSERT_TRUE (file.replaceWithText (practiceLoopJson().replace ("\"Bridge\"", "\"Outro\"")));
    ASSERT_TRUE (xdgOpen (file.getFullPathName()));
    ASSERT_TRUE (saveInDialog (pid, "Outro", practiceFile)) << practiceFile();
    EXPECT_EQ (ourTonviks().size(), 1);

    ::kill (pid, SIGTERM);
    ASSERT_TRUE (pumpUntil ([&] { return ourTonviks().isEmpty(); }, 30000));
    firstLaunch.waitForProcessToFinish (10000);

    // Started again, Tonvik reads both loops and writes them back when it quits.
    juce::ChildProcess again;
    ASSERT_TRUE (again.start (tonvikExecutable().getFullPathName()));
    ASSERT_TRUE (pumpUntil ([&] { return ourTonviks().size() == 1; }, 30000));
    const int second = ourTonviks()[0];
    ASSERT_TRUE (pumpUntil ([&] { return processShowsWindow (second, "Tonvik"); }, 45000));
    ASSERT_TRUE (logShows ("Main window shown"));
    ::kill (second, SIGTERM);
    ASSERT_TRUE (pumpUntil ([&] { return ourTonviks().isEmpty(); }, 30000));
    const auto stored = practiceFile();
    EXPECT_TRUE (stored.contains ("Bridge")) << stored;
    EXPECT_TRUE (stored.contains ("Outro")) << stored;
}

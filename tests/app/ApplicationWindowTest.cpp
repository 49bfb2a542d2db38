#include "support/TestSupport.h"

#include <csignal>

// The real executable under the test display: it opens its window and quits cleanly when the
// system asks it to.
class ApplicationWindowTest : public TempHomeTest
{
};

namespace
{
juce::String outputOf (const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (! process.start (command))
        return {};
    return process.readAllProcessOutput();
}

// True when a window with this exact title belongs to the given process: other tests may run
// their own Tonvik on the same display at the same time.
bool processShowsWindow (int pid, const juce::String& title)
{
    juce::StringArray lines;
    lines.addLines (outputOf ({ "xwininfo", "-root", "-tree" }));
    for (auto& line : lines)
    {
        if (! line.contains ("\"" + title + "\""))
            continue;
        const auto windowId = line.trim().upToFirstOccurrenceOf (" ", false, false);
        const auto pidText = outputOf ({ "xprop", "-id", windowId, "_NET_WM_PID" });
        if (pidText.fromLastOccurrenceOf ("=", false, false).trim().getIntValue() == pid)
            return true;
    }
    return false;
}
} // namespace

TEST_F (ApplicationWindowTest, OpensTitledWindowAndQuitsOnSigterm)
{
    TONVIK_REQUIRE_DISPLAY();

    const auto executable = tonvik::test::helperExecutable ("Tonvik");
    ASSERT_TRUE (executable.existsAsFile()) << executable.getFullPathName();

    tonvik::test::Process app;
    ASSERT_TRUE (app.start ({ executable.getFullPathName() }));

    EXPECT_TRUE (tonvik::test::pumpUntil ([&] { return processShowsWindow (app.pid(), "Tonvik"); }, 15000))
        << "no window titled Tonvik appeared";

    app.signal (SIGTERM);
    ASSERT_TRUE (app.waitForExit (10000)) << "Tonvik did not quit on SIGTERM";
    EXPECT_EQ (0, app.exitCode());
}

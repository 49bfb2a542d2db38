#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace tonvik::test
{
// Points HOME and the XDG folders at a fresh temporary folder for as long as it lives, so a
// test never reads or writes the user's own settings, media or logs.
class TempHome
{
public:
    TempHome();
    ~TempHome();

    juce::File home() const { return root; }
    juce::File configFolder() const { return root.getChildFile (".config"); }
    juce::File musicFolder() const { return root.getChildFile ("Music"); }

private:
    juce::File root;
    juce::StringPairArray saved;
};

// A child process with its pid, for tests that signal or kill it (juce::ChildProcess hides it).
class Process
{
public:
    Process() = default;
    ~Process(); // kills the child if it still runs
    Process (const Process&) = delete;
    Process& operator= (const Process&) = delete;

    // Starts argv[0] with the arguments; stdout and stderr go to outputFile when given.
    bool start (const juce::StringArray& arguments, const juce::File& outputFile = {});
    int pid() const { return processId; }
    bool isRunning();
    void signal (int signalNumber);
    // Waits for the exit; answers false on time-out. exitCode() is the code, or 128 + signal.
    bool waitForExit (int timeoutMilliseconds);
    int exitCode() const { return status; }

private:
    int processId = -1;
    int status = -1;
};

// True when an X display answers (the test command starts Xvfb with openbox).
bool displayAvailable();
// True when a JACK server answers on the configured server name (the test command starts one).
bool jackAvailable();

// Runs the JUCE message loop of this thread for the given time.
void pumpMessages (int milliseconds);
// Runs the message loop until the condition holds or the time is up; answers the condition.
bool pumpUntil (std::function<bool()> condition, int timeoutMilliseconds);

// Real input through the X server: runs xdotool with the arguments while the message loop runs,
// then lets the window answer; false when xdotool failed or did not finish.
bool xdotool (const juce::StringArray& arguments);
// Shows a window made off the desktop (addToDesktop false) once its size and place are set: its
// native window is made then, at those bounds. Resizing a native window made earlier races with a
// slow window manager, whose late answer about the old size JUCE then keeps.
void showOnDesktop (juce::ResizableWindow& window);
// Shows the content in a window with the system's title bar at the position, with the pointer
// moved away first, and returns once the window manager has stopped moving it: a click aimed
// before that lands elsewhere.
std::unique_ptr<juce::DocumentWindow> openTestWindow (juce::Component& content, bool owned,
                                                      juce::Point<int> position);

// Folder holding the built fixture plug-ins: VST3/ and LV2/ below it.
juce::File fixturePluginFolder();
// An executable built in this build tree (helper processes of the tests), by target name.
juce::File helperExecutable (const juce::String& targetName);
// Real third-party LV2 plug-ins installed from Debian.
juce::File systemLv2Folder();
} // namespace tonvik::test

// Each test gets its own temporary HOME.
class TempHomeTest : public ::testing::Test
{
protected:
    juce::File home() const { return tempHome->home(); }

    void SetUp() override { tempHome = std::make_unique<tonvik::test::TempHome>(); }
    void TearDown() override { tempHome.reset(); }

private:
    std::unique_ptr<tonvik::test::TempHome> tempHome;
};

// A test that needs a service fails loudly when it is missing, never passes silently.
#define TONVIK_REQUIRE_DISPLAY()                                                                             \
    if (!tonvik::test::displayAvailable())                                                                   \
    FAIL() << "No X display: run the tests through devtools/run-tests.sh, which starts Xvfb"

#define TONVIK_REQUIRE_JACK()                                                                                \
    if (!tonvik::test::jackAvailable())                                                                      \
    FAIL() << "No JACK server: run the tests through devtools/run-tests.sh, which starts jackd"

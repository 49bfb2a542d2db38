#pragma once

#include <juce_core/juce_core.h>

#include <csignal>
#include <cstdlib>

namespace tonvik::test
{
// The tests' window manager (started beside the display by the test command) stopped until the
// object goes: it takes a new window on late, as on a loaded machine.
class PausedWindowManager
{
public:
    PausedWindowManager()
    {
        const auto* folder = std::getenv ("TONVIK_SERVICES_DIR");
        if (folder != nullptr)
            pid = juce::File (folder).getChildFile ("openbox.pid").loadFileAsString().trim().getIntValue();
        paused = pid > 0 && ::kill (pid, SIGSTOP) == 0;
    }
    ~PausedWindowManager() { resume(); }
    PausedWindowManager (const PausedWindowManager&) = delete;
    PausedWindowManager& operator= (const PausedWindowManager&) = delete;

    bool isPaused() const { return paused; }
    void resume()
    {
        if (paused)
            ::kill (pid, SIGCONT);
        paused = false;
    }

private:
    int pid = 0;
    bool paused = false;
};
} // namespace tonvik::test

/*
 * Copies the media folder on a background thread behind a progress window without a cancel button,
 * then passes the Result to the callback. copyWithProgress creates and launches the window, run
 * does the copying, and threadComplete reports on the message thread and deletes the window.
 */
#include "help/MediaFolderMoveWindow.h"

#include "core/ThreadContracts.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
class MoveWindow : public juce::ThreadWithProgressWindow
{
public:
    MoveWindow (const juce::File& fromRoot, const juce::File& toRoot,
                std::function<void (MediaFolderMover::Result)> done)
        : juce::ThreadWithProgressWindow ("Moving recordings and jams", true, false, 10000), from (fromRoot),
          to (toRoot), callback (std::move (done))
    {
    }

    void run() override
    {
        result = MediaFolderMover::copyForMove (from, to, [this] (double value) { setProgress (value); });
    }

    void threadComplete (bool) override
    {
        if (callback)
            callback (result);
        // launchThread returns at once and copyWithProgress keeps no pointer, so the window frees
        // itself here; no member may be used after this.
        delete this;
    }

private:
    juce::File from, to;
    std::function<void (MediaFolderMover::Result)> callback;
    MediaFolderMover::Result result;
};
} // namespace

namespace MediaFolderMover
{
void copyWithProgress (const juce::File& from, const juce::File& to, std::function<void (Result)> callback)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    auto* window = new MoveWindow (from, to, std::move (callback));
    window->setStatusMessage ("Moving to " + to.getFullPathName());
    window->launchThread (juce::Thread::Priority::normal);
}
} // namespace MediaFolderMover

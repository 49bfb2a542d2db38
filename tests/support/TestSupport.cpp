/*
 * Gives tests a private home folder, child processes, a message loop they can wait on, and windows
 * checked against the X server. The waits rest on pumpUntil, which keeps dispatching messages
 * while it polls a condition, so they belong on the message thread. Questions to the server go
 * through command line tools or a separate Xlib connection, because JUCE's own idea of a window's
 * place or focus may lag behind. A test window is opened, shown and then waited for until JUCE and
 * the server agree on its bounds.
 */
#include "support/TestSupport.h"
#include "support/Waits.h"

#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

#include <atomic>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to each spawned child, so a process started while a TempHome lives gets the temporary
// home too.
extern char** environ;

namespace tonvik::test
{
namespace
{
// Whatever the constructor of TempHome sets must be listed here, or the destructor would not put
// it back. XDG_RUNTIME_DIR is saved and restored although the constructor leaves it alone.
const char* const homeVariables[] = {"HOME",           "XDG_CONFIG_HOME", "XDG_DATA_HOME",  "XDG_CACHE_HOME",
                                     "XDG_STATE_HOME", "XDG_MUSIC_DIR",   "XDG_RUNTIME_DIR"};

// An empty value removes the variable. The destructor relies on this: a name that was not set
// before has no saved entry, reads back as empty and is unset again.
void setVariable (const char* name, const juce::String& value)
{
    if (value.isEmpty())
        ::unsetenv (name);
    else
        ::setenv (name, value.toRawUTF8(), 1);
}
} // namespace

TempHome::TempHome()
{
    // createTempFile only picks an unused name; the folder itself is made by the next call.
    root = juce::File::createTempFile ("tonvik-home");
    root.createDirectory();

    // The old values must be read before the first setVariable below, or the temporary paths would
    // be saved in their place.
    for (auto* name : homeVariables)
        if (auto* value = std::getenv (name))
            saved.set (name, juce::String::fromUTF8 (value));

    const auto path = root.getFullPathName();
    setVariable ("HOME", path);
    setVariable ("XDG_CONFIG_HOME", path + "/.config");
    setVariable ("XDG_DATA_HOME", path + "/.local/share");
    setVariable ("XDG_CACHE_HOME", path + "/.cache");
    setVariable ("XDG_STATE_HOME", path + "/.local/state");
    setVariable ("XDG_MUSIC_DIR", path + "/Music");
    root.getChildFile (".config").createDirectory();
    root.getChildFile ("Music").createDirectory();
    // JUCE reads the music folder from user-dirs.dirs, not from the environment.
    root.getChildFile (".config/user-dirs.dirs").replaceWithText ("XDG_MUSIC_DIR=\"$HOME/Music\"\n");
}

// Each TempHome restores what it found, so nested ones must end in reverse order.
TempHome::~TempHome()
{
    for (auto* name : homeVariables)
        setVariable (name, saved[name]);

    root.deleteRecursively();
}

namespace
{
bool commandSucceeds (const juce::StringArray& command, int timeoutMs)
{
    juce::ChildProcess process;
    // No stream is asked for, so the command cannot stall on a pipe that nobody reads.
    if (!process.start (command, 0))
        return false;
    if (!process.waitForProcessToFinish (timeoutMs))
    {
        process.kill();
        return false;
    }
    return process.getExitCode() == 0;
}
} // namespace

bool displayAvailable()
{
    auto* display = std::getenv ("DISPLAY");
    // xdpyinfo is run only when DISPLAY names something; its exit code then tells whether a server
    // answers there.
    return display != nullptr && *display != 0 && commandSucceeds ({"xdpyinfo"}, 5000);
}

bool jackAvailable()
{
    // jack_wait -c exits with 0 either way; only its word tells. A loaded server can miss the
    // time a client gives it to answer an open, so "not running" is asked again before it counts.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        juce::ChildProcess process;
        // A command that cannot be started will not start later either, so this ends the attempts
        // at once.
        if (!process.start (juce::StringArray{"jack_wait", "-c"}, juce::ChildProcess::wantStdOut))
            return false;
        const auto output = process.readAllProcessOutput().trim();
        process.waitForProcessToFinish (5000);
        if (output == "running")
            return true;
        juce::Thread::sleep (500);
    }
    return false;
}

Process::~Process()
{
    // isRunning also collects a child that has already ended. One still alive is killed and waited
    // for, so it neither outlives the test nor stays a zombie.
    if (processId > 0 && isRunning())
    {
        ::kill (processId, SIGKILL);
        waitForExit (5000);
    }
}

// The first argument must be the path of the executable, as posix_spawn does not search PATH.
// Without an output file the child shares the test's own streams.
bool Process::start (const juce::StringArray& arguments, const juce::File& outputFile)
{
    std::vector<std::string> storage;
    for (auto& argument : arguments)
        storage.push_back (argument.toStdString());
    // Pointers are taken only once storage is complete, since a growing vector moves its strings.
    // The list must end with a null pointer.
    std::vector<char*> argv;
    for (auto& argument : storage)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    if (outputFile != juce::File())
    {
        const auto path = outputFile.getFullPathName().toStdString();
        // The actions run in this order in the child: stdout is opened on the emptied file first,
        // then stderr is made a copy of it, so both land in one file.
        posix_spawn_file_actions_addopen (&actions, 1, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    }

    pid_t child = -1;
    const auto result = posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    if (result != 0)
        return false;

    processId = child;
    // -1 means not yet collected; every collected status is 0 or more.
    status = -1;
    return true;
}

bool Process::isRunning()
{
    if (processId <= 0 || status >= 0)
        return false;
    // A timeout of 0 asks once without waiting, and keeps the status if the child has ended.
    return !waitForExit (0);
}

void Process::signal (int signalNumber)
{
    // Once the child is collected the system may give its number to another process, so no signal
    // is sent after that.
    if (processId > 0 && status < 0)
        ::kill (processId, signalNumber);
}

// True at once for a process never started or already collected.
bool Process::waitForExit (int timeoutMilliseconds)
{
    if (processId <= 0)
        return true;
    if (status >= 0)
        return true;

    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMilliseconds;
    for (;;)
    {
        int raw = 0;
        // Asked before the clock is looked at, so even a timeout of 0 gets one try.
        const auto waited = ::waitpid (processId, &raw, WNOHANG);
        if (waited == processId)
        {
            // An exit code is kept as it is; death by a signal gives 128 plus its number, as in a
            // shell: SIGKILL, 9, gives 137.
            status = WIFEXITED (raw) ? WEXITSTATUS (raw) : 128 + WTERMSIG (raw);
            return true;
        }
        if (waited < 0 || juce::Time::getMillisecondCounter() >= end)
            return false;
        juce::Thread::sleep (5);
    }
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// The condition is tested before any message is dispatched, so one that already holds returns
// without running the loop.
bool pumpUntil (std::function<bool()> condition, int timeoutMilliseconds)
{
    // The limit only ends a wait that went wrong, so none is shorter than a loaded machine needs:
    // a wait that passes only when the machine was quick enough is a flaky test.
    const auto limit = juce::jmax (timeoutMilliseconds, shortestConditionWaitMs);
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)limit;
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return condition();
        pumpMessages (5);
    }
    return true;
}

bool drainMessages()
{
    // The callback queues behind the messages already posted, so its arrival shows they were
    // handled. The flag is shared because the callback may still run after a wait that timed out.
    auto delivered = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([delivered] { delivered->store (true); });
    return pumpUntil ([delivered] { return delivered->load(); }, 60000);
}

bool xdotool (const juce::StringArray& arguments)
{
    juce::StringArray command ("xdotool");
    command.addArray (arguments);
    juce::ChildProcess process;
    if (!process.start (command, 0))
        return false;
    // The window answers X events while xdotool works, so the message loop keeps running.
    const auto finished = pumpUntil ([&process] { return !process.isRunning(); }, 10000);
    // Events may still be on their way when xdotool exits; this gives the window time to handle
    // them.
    pumpMessages (80);
    return finished && process.getExitCode() == 0;
}

// (xwininfo, as "xdotool getwindowgeometry" counts the window manager's frame offset twice.)
juce::Rectangle<int> serverBounds (juce::ComponentPeer& peer)
{
    juce::ChildProcess process;
    const auto id = juce::String ((juce::pointer_sized_int)peer.getNativeHandle());
    if (!process.start (juce::StringArray{"xwininfo", "-id", id}, juce::ChildProcess::wantStdOut))
        return {};
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (5000);
    // Each line is split at its first colon: "Width: 640" is stored as 640 under "Width".
    juce::StringPairArray values;
    for (auto& line : juce::StringArray::fromLines (output))
        values.set (line.upToFirstOccurrenceOf (":", false, false).trim(),
                    line.fromFirstOccurrenceOf (":", false, false).trim());
    // An empty rectangle tells the caller that the server gave no geometry, as when the window is
    // gone.
    if (!values.containsKey ("Width"))
        return {};
    return {values["Absolute upper-left X"].getIntValue(), values["Absolute upper-left Y"].getIntValue(),
            values["Width"].getIntValue(), values["Height"].getIntValue()};
}

juce::String describeWindow (juce::Component& window)
{
    auto* peer = window.getPeer();
    juce::String text;
    text << "window \"" << window.getName() << "\" showing " << (int)window.isShowing() << " at "
         << window.getScreenBounds().toString();
    if (peer == nullptr)
        return text + ", no peer";
    const auto server = serverBounds (*peer);
    text << ", peer " << peer->getBounds().toString() << ", server " << server.toString() << ", framed "
         << (int)(bool)peer->getFrameSizeIfPresent() << ", focused " << (int)hasServerFocus (window);
    juce::ChildProcess active;
    if (active.start (juce::StringArray{"xdotool", "getactivewindow"}, juce::ChildProcess::wantStdOut))
        text << ", active X window " << active.readAllProcessOutput().trim() << " (this one "
             << juce::String ((juce::pointer_sized_int)peer->getNativeHandle()) << ")";
    return text;
}

bool hasServerFocus (juce::Component& component)
{
    // One connection for the test process, used on the message thread only.
    static Display* display = XOpenDisplay (nullptr);
    auto* peer = component.getTopLevelComponent()->getPeer();
    if (display == nullptr || peer == nullptr)
        return false;
    // The native handle is the X window id, compared below with the focused window and its
    // ancestors.
    const auto handle = (::Window) (juce::pointer_sized_uint)peer->getNativeHandle();
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus (display, &focus, &revert);
    // The focus may sit on a window inside ours: walk up to the root.
    while (focus != None && focus != PointerRoot)
    {
        if (focus == handle)
            return true;
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, focus, &root, &parent, &children, &count) == 0)
            return false;
        if (children != nullptr)
            XFree (children);
        // A child of the root is the outermost window, often the window manager's frame, so ours
        // is not among the ancestors.
        if (parent == root)
            return false;
        focus = parent;
    }
    return false;
}

bool waitUntilSettled (juce::Component& window, int timeoutMilliseconds)
{
    // Now and then JUCE never hears of the move that reparenting into the frame made, and keeps
    // the position it asked for (asking for it again changes nothing): after a run of such
    // answers the window is moved by a pixel, and the window manager reports that move.
    int disagreements = 0;
    return pumpUntil (
        [&window, &disagreements]
        {
            auto* peer = window.getPeer();
            // Until the window manager reports a frame size, it may still reparent and move the
            // window, so matching bounds would prove nothing yet.
            if (peer == nullptr || !window.isShowing() || !peer->getFrameSizeIfPresent())
                return false;
            const auto known = peer->getBounds();
            const auto server = serverBounds (*peer);
            // Component, peer and server must all agree. The server counts physical pixels: at
            // scale 2, a logical 300 by 200 must be 600 by 400 there.
            if (window.getScreenBounds() == known &&
                server == juce::Desktop::getInstance().getDisplays().logicalToPhysical (known))
                return true;
            // The nudge comes at the 20th, 40th and each further 20th disagreement, leaving the
            // usual late report time to arrive. Answers without geometry are not counted.
            if (!server.isEmpty() && ++disagreements % 20 == 0)
                window.setTopLeftPosition (window.getX(), window.getY() + 1);
            return false;
        },
        timeoutMilliseconds);
}

void showOnDesktop (juce::ResizableWindow& window)
{
    if (!window.isOnDesktop())
        window.addToDesktop();
    window.setVisible (true);
}

std::unique_ptr<juce::DocumentWindow> openTestWindow (juce::Component& content, bool owned,
                                                      juce::Point<int> position)
{
    // No hover or tooltip is left over where the window opens.
    xdotool ({"mousemove", "5", "5"});
    // Kept off the desktop until title bar, content and position are set, so the native window is
    // created with them.
    auto window = std::make_unique<juce::DocumentWindow> (content.getName(), juce::Colours::black, 0, false);
    window->setUsingNativeTitleBar (true);
    // An owned content is deleted by the window; otherwise the caller must keep it alive for as
    // long as the window uses it. Either way the window takes its size from the content, which
    // needs one beforehand.
    if (owned)
        window->setContentOwned (&content, true);
    else
        window->setContentNonOwned (&content, true);
    window->setTopLeftPosition (position.x, position.y);
    showOnDesktop (*window);
    waitUntilSettled (*window);
    return window;
}

juce::File fixturePluginFolder()
{
    // The path is fixed when the tests are built, as is the binary folder below.
    return juce::File (TONVIK_FIXTURE_PLUGIN_DIR);
}

juce::File helperExecutable (const juce::String& targetName)
{
    return juce::File (TONVIK_BINARY_DIR).getChildFile ("bin").getChildFile (targetName);
}

juce::File systemLv2Folder()
{
    return juce::File ("/usr/lib/lv2");
}
} // namespace tonvik::test

// Start-up time and idle CPU of Tonvik's PLAY window against a bare JUCE window built by the
// project (bench/bare), measured from outside, the sides alternating in one run. A third side, the
// bare window that opens the JACK server's ports and plays silence before it shows, gives what any
// JUCE application with a running JACK client costs; Tonvik's goals are set against the bare window.
// Start-up: from the spawn to the window showing its content: found through the window manager's
// client list and _NET_WM_PID, viewable at its settled size, and its pixels (a few rows across it)
// those of the same side's window captured settled in a warm-up run. Being viewable alone is not
// enough: a window is mapped before its first frame is drawn, and the two sides draw their first
// frames at very different costs. Idle: CPU time of every thread over a quiet stretch after the
// window settled, from /proc/<pid>/task/*/schedstat (nanoseconds), given per thread name.
// Needs the test display and JACK server (devtools/services.sh); skips without a display.
#include "BenchFigures.h"

#include <juce_core/juce_core.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <map>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{
using Clock = std::chrono::steady_clock;

// The window of the process that the window manager lists and that is viewable, or 0.
Window viewableWindow (Display* display, pid_t pid)
{
    const auto clientList = XInternAtom (display, "_NET_CLIENT_LIST", False);
    const auto pidAtom = XInternAtom (display, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty (display, DefaultRootWindow (display), clientList, 0, 4096, False, XA_WINDOW,
                            &type, &format, &count, &after, &data) != Success ||
        data == nullptr)
        return 0;
    Window found = 0;
    const auto* windows = reinterpret_cast<Window*> (data);
    for (unsigned long i = 0; i < count && found == 0; ++i)
    {
        unsigned char* pidData = nullptr;
        unsigned long pidCount = 0;
        if (XGetWindowProperty (display, windows[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                                &pidCount, &after, &pidData) == Success &&
            pidData != nullptr && pidCount == 1 &&
            (pid_t) * reinterpret_cast<unsigned long*> (pidData) == pid)
        {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes (display, windows[i], &attributes) != 0 &&
                attributes.map_state == IsViewable)
                found = windows[i];
        }
        if (pidData != nullptr)
            XFree (pidData);
    }
    XFree (data);
    return found;
}

// What a window shows: its size and a few of its pixel rows.
struct Looks
{
    static constexpr int rows = 8;
    int width = 0, height = 0;
    std::vector<unsigned long> pixels; // rows x width

    static Looks of (Display* display, Window window)
    {
        Looks looks;
        XWindowAttributes attributes{};
        if (window == 0 || XGetWindowAttributes (display, window, &attributes) == 0 || attributes.width < 2 ||
            attributes.height < 2)
            return looks;
        looks.width = attributes.width;
        looks.height = attributes.height;
        for (int row = 0; row < rows; ++row)
        {
            const auto y = (2 * row + 1) * looks.height / (2 * rows);
            auto* image = XGetImage (display, window, 0, y, (unsigned)looks.width, 1, AllPlanes, ZPixmap);
            if (image == nullptr)
                return {};
            for (int x = 0; x < looks.width; ++x)
                looks.pixels.push_back (XGetPixel (image, x, 0) & 0xffffff);
            XDestroyImage (image);
        }
        return looks;
    }

    bool valid() const { return !pixels.empty(); }

    // The same size, and nearly every sampled pixel the same colour: a settled window's text or a
    // hover highlight may differ a little from run to run, an undrawn window differs everywhere.
    bool matches (const Looks& settled) const
    {
        if (!valid() || width != settled.width || height != settled.height)
            return false;
        size_t same = 0;
        for (size_t i = 0; i < pixels.size(); ++i)
            same += pixels[i] == settled.pixels[i] ? 1 : 0;
        return (double)same >= 0.97 * (double)pixels.size();
    }
};

struct Side
{
    std::string name;
    juce::File program;
    std::string argument;      // on its command line, or none
    Looks settled;             // the window settled after a warm-up start
    juce::File home;           // the profile each run starts from (a copy of it)
    bool hiddenAtRest = false; // the window is minimised before the idle stretch
};

pid_t spawn (const juce::File& program, const juce::File& home, std::string argument = {})
{
    std::vector<std::string> variables;
    for (auto** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text (*entry);
        if (text.rfind ("HOME=", 0) != 0 && text.rfind ("XDG_CONFIG_HOME=", 0) != 0)
            variables.push_back (text);
    }
    variables.push_back ("HOME=" + home.getFullPathName().toStdString());
    variables.push_back ("XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName().toStdString());
    std::vector<char*> envp;
    for (auto& text : variables)
        envp.push_back (text.data());
    envp.push_back (nullptr);
    const auto path = program.getFullPathName().toStdString();
    char* argv[] = {const_cast<char*> (path.c_str()), argument.empty() ? nullptr : argument.data(), nullptr};
    pid_t pid = -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto failed = posix_spawn (&pid, path.c_str(), &actions, nullptr, argv, envp.data()) != 0;
    posix_spawn_file_actions_destroy (&actions);
    return failed ? -1 : pid;
}

// Asks the process to quit (Tonvik quits on SIGTERM as on closing its window), then makes sure.
void stop (pid_t pid)
{
    kill (pid, SIGTERM);
    for (int i = 0; i < 500; ++i)
    {
        if (waitpid (pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    kill (pid, SIGKILL);
    waitpid (pid, nullptr, 0);
}

// Nanoseconds on a CPU per thread: the main thread is the message thread; threads sharing a name
// (JACK's, which keep the program's) are told apart by their order of creation.
std::map<std::string, double> threadCpu (pid_t pid)
{
    const juce::File tasks ("/proc/" + juce::String (pid) + "/task");
    std::map<int, juce::File> byId;
    for (const auto& task : tasks.findChildFiles (juce::File::findDirectories, false))
        byId[task.getFileName().getIntValue()] = task;
    std::map<std::string, double> byName;
    std::map<std::string, int> seen;
    for (const auto& [id, task] : byId)
    {
        auto name = task.getChildFile ("comm").loadFileAsString().trim().toStdString();
        if (id == pid)
            name = "message thread";
        else if (const auto n = ++seen[name]; n > 1)
            name += " #" + std::to_string (n);
        const auto ns =
            task.getChildFile ("schedstat").loadFileAsString().upToFirstOccurrenceOf (" ", false, false);
        byName[name] += ns.getDoubleValue();
    }
    return byName;
}

struct Run
{
    double viewableMs = -1.0;
    double startupMs = -1.0;                    // until the window showed its settled content
    std::map<std::string, double> startupCpuMs; // per thread name, until then
    std::map<std::string, double> idlePercent;  // of one core, per thread name; "" is the whole process
};

Run measure (Display* display, const Side& side, double idleSeconds)
{
    Run run;
    const auto home = juce::File::createTempFile ("window-bench-home");
    side.home.copyDirectoryTo (home);
    const auto start = Clock::now();
    const auto pid = spawn (side.program, home, side.argument);
    if (pid <= 0)
        return run;
    while (Clock::now() - start < std::chrono::seconds (30))
    {
        const auto window = viewableWindow (display, pid);
        if (window != 0 && run.viewableMs < 0.0)
            run.viewableMs = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
        if (window != 0 && Looks::of (display, window).matches (side.settled))
        {
            run.startupMs = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
            for (const auto& [name, ns] : threadCpu (pid))
                run.startupCpuMs[name] = ns / 1.0e6;
            break;
        }
        if (waitpid (pid, nullptr, WNOHANG) == pid)
            break;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    if (run.startupMs >= 0.0 && idleSeconds > 0.0 && side.hiddenAtRest)
    {
        const auto window = viewableWindow (display, pid);
        XIconifyWindow (display, window, DefaultScreen (display));
        XSync (display, False);
        const auto asked = Clock::now();
        while (viewableWindow (display, pid) != 0 && Clock::now() - asked < std::chrono::seconds (5))
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        if (viewableWindow (display, pid) != 0)
            idleSeconds = 0.0; // not hidden: no figure rather than a wrong one
    }
    if (run.startupMs >= 0.0 && idleSeconds > 0.0)
    {
        std::this_thread::sleep_for (std::chrono::seconds (3)); // what start-up left to do
        const auto before = threadCpu (pid);
        const auto from = Clock::now();
        std::this_thread::sleep_for (std::chrono::duration<double> (idleSeconds));
        const auto after = threadCpu (pid);
        const auto wallNs =
            (double)std::chrono::duration_cast<std::chrono::nanoseconds> (Clock::now() - from).count();
        double total = 0.0;
        for (const auto& [name, ns] : after)
        {
            const auto used = ns - (before.count (name) != 0 ? before.at (name) : 0.0);
            run.idlePercent[name] = 100.0 * used / wallNs;
            total += used;
        }
        run.idlePercent[""] = 100.0 * total / wallNs;
    }
    stop (pid);
    home.deleteRecursively();
    return run;
}
Looks settledLooks (Display* display, const Side& side)
{
    const auto home = juce::File::createTempFile ("window-bench-home");
    side.home.copyDirectoryTo (home);
    const auto pid = spawn (side.program, home, side.argument);
    Looks looks;
    const auto started = Clock::now();
    while (pid > 0 && viewableWindow (display, pid) == 0 &&
           Clock::now() - started < std::chrono::seconds (30))
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    if (pid > 0)
    {
        std::this_thread::sleep_for (std::chrono::seconds (2));
        looks = Looks::of (display, viewableWindow (display, pid));
        stop (pid);
    }
    home.deleteRecursively();
    return looks;
}
} // namespace

int main (int argc, char** argv)
{
    const auto smoke = benchfigures::isSmokeRun (argc, argv);
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::printf ("No X display: start-up and idle figures skipped (start devtools/services.sh)\n");
        return 0;
    }
    // A window of the client list can be gone by the time it is asked about (a closing run's):
    // the failed request answers as a missing property instead of ending the bench.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    // The pointer rests in the screen's corner, off both windows, as a player's would while they
    // play: over one of Tonvik's buttons it raises a tooltip, a window of its own that JUCE
    // refreshes at 100 Hz, which the bare window (it has no tooltips) never shows.
    XWarpPointer (display, None, DefaultRootWindow (display), 0, 0, 0, 0, 0, 0);
    XSync (display, False);
    const auto folder =
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    // The last two sides play a three-plug-in rig (guitarix's amp, cabinet and stereo delay) with
    // the window shown and with it minimised: at rest, showing the rig should cost little more.
    constexpr int numSides = 5, rigShown = 3, rigHidden = 4;
    Side sides[numSides] = {
        {"Tonvik", folder.getChildFile ("Tonvik"), {}, {}, {}, false},
        {"bare JUCE window", folder.getChildFile ("tonvik_bare_window"), {}, {}, {}, false},
        {"bare JUCE window with a JACK client",
         folder.getChildFile ("tonvik_bare_window"),
         "--audio",
         {},
         {},
         false},
        {"Tonvik with a three-plug-in rig", folder.getChildFile ("Tonvik"), {}, {}, {}, false},
        {"Tonvik with a three-plug-in rig, window minimised",
         folder.getChildFile ("Tonvik"),
         {},
         {},
         {},
         false}};
    for (const auto& side : sides)
        if (!side.program.existsAsFile())
        {
            std::printf ("Missing %s\n", side.program.getFullPathName().toRawUTF8());
            return 1;
        }

    // A profile that has been through its first start, copied fresh for every run so that no run
    // finds what the one before left (a session, a crash marker).
    const auto homeTemplate = juce::File::createTempFile ("window-bench-template");
    homeTemplate.createDirectory();
    // Its audio goes to the JACK server's system ports, as a guitarist's interface would.
    for (int start = 0; start < 2; ++start)
    {
        const auto pid = spawn (sides[0].program, homeTemplate);
        const auto started = Clock::now();
        while (viewableWindow (display, pid) == 0 && Clock::now() - started < std::chrono::seconds (30))
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        std::this_thread::sleep_for (std::chrono::seconds (2));
        stop (pid);
        for (const auto& library : homeTemplate.findChildFiles (juce::File::findFiles, true, "presets.xml"))
            if (!library.getSiblingFile ("audio_settings.xml")
                     .replaceWithText (
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DEVICESETUP deviceType=\"JACK\" "
                         "audioOutputDeviceName=\"system\" audioInputDeviceName=\"system\"/>\n"))
                std::printf ("Could not choose the JACK device in %s\n",
                             library.getFullPathName().toRawUTF8());
    }
    const auto rigTemplate = juce::File::createTempFile ("window-bench-rig-template");
    homeTemplate.copyDirectoryTo (rigTemplate);
    const auto slot = [] (const char* name, const char* uri, int channels)
    {
        return juce::String ("<SLOT bypassed=\"0\" displayName=\"") + name +
               "\" midiRouted=\"0\" scenesEnabled=\"1\"><PLUGIN name=\"" + name +
               "\" format=\"LV2\" file=\"" + uri + "\" numInputs=\"" + juce::String (channels) +
               "\" numOutputs=\"" + juce::String (channels) + "\"/></SLOT>";
    };
    for (const auto& library : rigTemplate.findChildFiles (juce::File::findFiles, true, "presets.xml"))
        if (!library.getSiblingFile ("last_session.xml")
                 .replaceWithText (
                     "<SESSION version=\"1\" outputMuted=\"0\" selectedPreset=\"\"><PRESET name=\"\">" +
                     slot ("GxAmplifier-X", "http://guitarix.sourceforge.net/plugins/gx_amp#GUITARIX", 1) +
                     slot ("GxCabinet", "http://guitarix.sourceforge.net/plugins/gx_cabinet#CABINET", 1) +
                     slot ("GxDelay-Stereo",
                           "http://guitarix.sourceforge.net/plugins/gx_delay_stereo#_delay_stereo", 2) +
                     "</PRESET></SESSION>"))
            std::printf ("Could not write the rig in %s\n", library.getFullPathName().toRawUTF8());
    for (int s = 0; s < numSides; ++s)
        sides[s].home = s >= rigShown ? rigTemplate : homeTemplate;
    sides[rigHidden].hiddenAtRest = true;

    // Each side once more as it is measured, to see its window settled (and to warm both alike).
    for (auto& side : sides)
    {
        side.settled = settledLooks (display, side);
        if (!side.settled.valid())
        {
            std::printf ("%s showed no window\n", side.name.c_str());
            return 1;
        }
    }

    // --startup-only leaves out the idle stretches (a quick start-up figure while working on it).
    const auto startupOnly = argc > 1 && std::string (argv[argc - 1]) == "--startup-only";
    const auto startupRuns = smoke ? 1 : 12;
    const auto idleRuns = smoke ? 1 : startupOnly ? 0 : 5;
    const auto idleSeconds = smoke ? 1.0 : 10.0;
    // Start-up and idle figures are kept by round, so that a round a side did not finish leaves a
    // gap instead of pairing the rounds after it with its peer's next ones.
    using ByRound = std::map<int, double>;
    std::vector<double> viewable[numSides];
    ByRound startup[numSides], idle[numSides];
    std::map<std::string, std::vector<double>> threads[numSides], startupThreads[numSides];
    for (int i = 0; i < startupRuns; ++i)
        for (int k = 0; k < numSides; ++k)
        {
            const auto s = (i + k) % numSides; // which side goes first rotates
            // The rig's two sides are there for their rest: they start only in the idle rounds.
            if (s >= rigShown && i >= idleRuns)
                continue;
            const auto run = measure (display, sides[s], i < idleRuns ? idleSeconds : 0.0);
            if (run.viewableMs >= 0.0)
                viewable[s].push_back (run.viewableMs);
            if (run.startupMs >= 0.0)
                startup[s][i] = run.startupMs;
            for (const auto& [name, ms] : run.startupCpuMs)
                startupThreads[s][name].push_back (ms);
            for (const auto& [name, percent] : run.idlePercent)
                if (name.empty())
                    idle[s][i] = percent;
                else
                    threads[s][name].push_back (percent);
        }

    const auto listed = [] (const ByRound& byRound)
    {
        std::vector<double> result;
        for (const auto& [round, value] : byRound)
            result.push_back (value);
        return result;
    };
    // Round by round against the peer measured in the same round.
    const auto ratios = [] (const ByRound& mine, const ByRound& peer)
    {
        std::vector<double> result;
        for (const auto& [round, value] : mine)
            if (const auto other = peer.find (round); other != peer.end())
                result.push_back (value / std::max (other->second, 1.0e-6));
        return result;
    };
    for (int s = 0; s < numSides; ++s)
    {
        benchfigures::printValues ("Start-up to a viewable window, " + sides[s].name, viewable[s], "ms");
        benchfigures::printValues ("Start-up to the window's content drawn, " + sides[s].name,
                                   listed (startup[s]), "ms");
        for (const auto& [name, values] : startupThreads[s])
            if (benchfigures::median (values) >= 0.5)
                benchfigures::printValues ("    CPU until then, thread " + name, values, "ms");
    }
    benchfigures::printRatio ("Start-up to the content drawn, Tonvik / bare JUCE window",
                              ratios (startup[0], startup[1]), "at most 2");
    benchfigures::printRatio ("Start-up to the content drawn, Tonvik / bare JUCE window with a JACK client",
                              ratios (startup[0], startup[2]));
    for (int s = 0; s < numSides; ++s)
    {
        benchfigures::printValues ("Idle CPU, " + sides[s].name + " (% of one core)", listed (idle[s]), "%");
        for (const auto& [name, values] : threads[s])
            if (benchfigures::median (values) >= 0.005)
                benchfigures::printValues ("    thread " + name, values, "%");
    }
    benchfigures::printRatio ("Idle CPU Tonvik / bare JUCE window", ratios (idle[0], idle[1]),
                              "Tonvik at most 2 % of one core");
    benchfigures::printRatio ("Idle CPU Tonvik / bare JUCE window with a JACK client",
                              ratios (idle[0], idle[2]));
    benchfigures::printRatio ("Idle CPU with a three-plug-in rig, window shown / minimised",
                              ratios (idle[rigShown], idle[rigHidden]), "at most 1.5");
    homeTemplate.deleteRecursively();
    rigTemplate.deleteRecursively();
    XCloseDisplay (display);
    return 0;
}

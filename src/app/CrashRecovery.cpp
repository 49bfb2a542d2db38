/*
 * Leaves small files in the settings root so that a start can tell how the run before it ended.
 * install prepares a fixed path, an alternate stack and the signal handlers; on a crash the
 * handler picks an image to blame, writes the marker, lets CrashReporter write the full report and
 * then gives the signal back to its previous action. The next start reads the marker with
 * takePendingReport and can match the image to a plug-in. The launch counter and the restore
 * marker work by presence: a file still there means the step it guards did not finish.
 */
#include "app/CrashRecovery.h"

#include "app/CrashReportWriter.h"
#include "app/ReportState.h"
#include "core/SettingsRoot.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace CrashRecovery
{
namespace
{
constexpr size_t markerPathBytes = 2048;
// The 64 bytes beyond the path length hold the two keys, the signal name and the line breaks.
constexpr size_t markerBytes = 2112;
// 128 KiB, because the handler formats a whole report on this stack, with a 4096-byte output
// buffer among its locals. A stack overflow leaves no room on the thread's own stack for that.
constexpr size_t alternateStackBytes = 131072;
const int crashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGABRT};

char markerPath[markerPathBytes];
alignas (16) char alternateStack[alternateStackBytes];
// Indexed directly by signal number; Linux numbers its signals up to 64, hence 65 entries.
struct sigaction previousActions[65];
char markerText[markerBytes];
// Set by the first crash and never cleared, so a fault inside the handler skips the reporting and
// goes straight to the previous action.
std::atomic<bool> handled{false};
std::atomic<int> safeMode{static_cast<int> (SafeMode::none)};

juce::File root()
{
    const auto folder = SettingsRoot::folder();
    folder.createDirectory();
    return folder;
}

const char* shortName (int signalNumber)
{
    switch (signalNumber)
    {
    case SIGILL:
        return "SIGILL";
    case SIGTRAP:
        return "SIGTRAP";
    case SIGABRT:
        return "SIGABRT";
    case SIGFPE:
        return "SIGFPE";
    case SIGBUS:
        return "SIGBUS";
    case SIGSEGV:
        return "SIGSEGV";
    default:
        return "signal";
    }
}

bool startsWith (const char* text, const char* prefix)
{
    return std::strncmp (text, prefix, std::strlen (prefix)) == 0;
}

// Returns a string owned by the dynamic linker, so nothing is allocated in the handler; null when
// the address is zero or lies in no loaded image.
const char* imageOf (uintptr_t address)
{
    Dl_info info{};
    if (address == 0 || ::dladdr (reinterpret_cast<void*> (address), &info) == 0)
        return nullptr;
    return info.dli_fname != nullptr && info.dli_fname[0] != 0 ? info.dli_fname : nullptr;
}

// The image most likely at fault: the failing instruction's, else the first frame's outside the
// system folders, else the failing system library.
const char* blameImage (uintptr_t pc, uintptr_t fp)
{
    const char* fallback = imageOf (pc);
    if (fallback != nullptr && isBlameworthyImage (fallback))
        return fallback;

    // The failing instruction is in a system library or in no known image, so the callers decide.
    // With pc in libc and return addresses in libc, then /opt/amp.so, the walk answers
    // /opt/amp.so.
    uintptr_t low = 0, high = 0;
    CrashReporter::ReportState::stackRangeFor (fp, low, high);
    uintptr_t returnAddresses[64];
    const auto count = CrashReporter::ReportState::walkFrames (fp, low, high, returnAddresses, 0, 64);
    for (int i = 0; i < count; ++i)
    {
        if (const auto* image = imageOf (returnAddresses[i]))
        {
            // Reached when pc had no image, as after a call through a bad pointer: the first frame
            // with an image then stands in for it.
            if (fallback == nullptr)
                fallback = image;
            if (isBlameworthyImage (image))
                return image;
        }
    }
    return fallback != nullptr ? fallback : "";
}

// Works from static buffers and locals without allocating, since the crash may have interrupted
// the allocator. The short marker is written before the full report, so it survives if writing the
// report faults.
extern "C" void onCrashSignal (int signalNumber, siginfo_t* info, void* contextPointer)
{
    // A breakpoint trap returns to the next instruction and the process goes on: no crash.
    if (signalNumber == SIGTRAP && info != nullptr && info->si_code > 0)
        return;

    if (!handled.exchange (true))
    {
        CrashReporter::CrashRecord record;
        record.signalNumber = signalNumber;
        record.faultAddress = info != nullptr ? reinterpret_cast<uintptr_t> (info->si_addr) : 0;
        uintptr_t pc = 0, fp = 0;
        CrashReporter::ReportState::interruptedRegisters (contextPointer, pc, fp);
        record.instructionAddress = pc;
        record.framePointer = fp;
        const auto* blamed = blameImage (pc, fp);
        using CrashReporter::ReportState::appendText;
        auto used = appendText (markerText, 0, markerBytes, "module=");
        used = appendText (markerText, used, markerBytes, blamed);
        used = appendText (markerText, used, markerBytes, "\ncode=");
        used = appendText (markerText, used, markerBytes, shortName (signalNumber));
        used = appendText (markerText, used, markerBytes, "\n");

        // The path is empty until install has filled it.
        if (markerPath[0] != 0)
        {
            const auto fd = CrashReporter::ReportState::createPrivate (markerPath);
            if (fd >= 0)
            {
                (void)::write (fd, markerText, used);
                ::close (fd);
            }
        }
        CrashReporter::writeFromHandler (&record, nullptr);
    }

    // With the old action back, a hardware fault needs nothing more: returning runs the failing
    // instruction again and the signal reaches that action. A signal sent by raise or abort, with
    // si_code at or below zero, would not recur, so it is raised again; it stays blocked until
    // this handler returns.
    if (signalNumber > 0 && signalNumber < 65)
        ::sigaction (signalNumber, &previousActions[signalNumber], nullptr);
    if (info == nullptr || info->si_code <= 0)
        ::raise (signalNumber);
}

// Markers tell what a run did: only the user may read them.
void writePrivate (const juce::File& file, const juce::String& text)
{
    const auto fd = CrashReporter::ReportState::createPrivate (file.getFullPathName().toRawUTF8());
    if (fd < 0)
        return;
    const auto* data = text.toRawUTF8();
    (void)::write (fd, data, std::strlen (data));
    ::close (fd);
}

juce::String trimmedText (const juce::File& file)
{
    return file.existsAsFile() ? file.loadFileAsString().trim() : juce::String();
}
} // namespace

// Decides by path prefix, with the plug-in exceptions tested before the system folders that
// contain them. /usr/lib/lv2/amp.lv2/amp.so and /usr/local/lib/amp.so are blameworthy,
// /usr/lib/libc.so.6 is not.
bool isBlameworthyImage (const char* path)
{
    if (path == nullptr || path[0] == 0)
        return false;
    if (std::strstr (path, ".component/") != nullptr)
        return true;
    // Plug-in folders of the system are a plug-in's, not a system library's.
    if (startsWith (path, "/usr/lib/lv2/") || startsWith (path, "/usr/lib/vst3/"))
        return true;
    return !startsWith (path, "/usr/lib/") && !startsWith (path, "/System/") && !startsWith (path, "/lib/") &&
           !startsWith (path, "/usr/lib64/") && !startsWith (path, "/lib64/");
}

// A second call would store onCrashSignal itself as the previous action, and the handler would
// then hand the signal back to itself.
void install()
{
    const auto path = root().getChildFile ("crash_report.txt").getFullPathName();
    // The path is computed now because the handler cannot build a juce::String. The static array
    // starts zeroed and its last byte is never written, so it stays terminated.
    std::strncpy (markerPath, path.toRawUTF8(), markerPathBytes - 1);

    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = alternateStackBytes;
    ::sigaltstack (&stack, nullptr);

    struct sigaction action
    {
    };
    action.sa_sigaction = onCrashSignal;
    action.sa_flags = SA_ONSTACK | SA_SIGINFO;
    sigemptyset (&action.sa_mask);
    for (auto signalNumber : crashSignals)
        ::sigaction (signalNumber, &action, &previousActions[signalNumber]);

    // Calling dladdr once here gets its symbol bound before a crash needs it.
    Dl_info info{};
    ::dladdr (reinterpret_cast<void*> (&onCrashSignal), &info);
}

// Leaves report untouched when there is no marker; a marker without one of the keys leaves that
// field empty.
bool takePendingReport (Report& report)
{
    const auto marker = root().getChildFile ("crash_report.txt");
    if (!marker.existsAsFile())
        return false;
    report = {};
    juce::StringArray lines;
    lines.addLines (marker.loadFileAsString());
    for (auto& line : lines)
    {
        // Cuts at the first equals sign only, so a path such as /opt/a=b.so comes through whole.
        if (line.startsWith ("module="))
            report.module = line.fromFirstOccurrenceOf ("=", false, false).trim();
        else if (line.startsWith ("code="))
            report.code = line.fromFirstOccurrenceOf ("=", false, false).trim();
    }
    // Moving the marker away makes each crash count once. If the move fails the marker is deleted,
    // or the same crash would come back at the next start.
    const auto last = root().getChildFile ("last_crash.txt");
    last.deleteFile();
    if (!marker.moveFileTo (last))
        marker.deleteFile();
    return true;
}

bool moduleBelongsToPlugin (const juce::String& modulePath, const juce::PluginDescription& plugin)
{
    // LV2 takes the Audio Unit branch: the plug-in is named by its URI, and the crashing image
    // belongs to it when the bundle holding the image declares that URI.
    const auto identifier = plugin.fileOrIdentifier;
    if (plugin.pluginFormatName == "LV2" || identifier.startsWith ("urn:") || identifier.startsWith ("http"))
    {
        if (!juce::File::isAbsolutePath (modulePath) || identifier.isEmpty())
            return false;
        auto bundle = juce::File (modulePath);
        // Climbs from the image to its bundle: /usr/lib/lv2/amp.lv2/amp.so stops at amp.lv2. The
        // root is its own parent, which ends the loop when there is no bundle.
        while (bundle.getFileExtension() != ".lv2" && bundle.getParentDirectory() != bundle)
            bundle = bundle.getParentDirectory();
        if (bundle.getFileExtension() != ".lv2")
            return false;
        // Looks at the bundle's top level and skips files of 1 MiB or more. The angle brackets
        // make the match exact, so urn:amp is not found in a bundle that declares urn:amp2.
        for (auto& ttl : bundle.findChildFiles (juce::File::findFiles, false, "*.ttl"))
            if (ttl.getSize() < (1 << 20) && ttl.loadFileAsString().contains ("<" + identifier + ">"))
                return true;
        return false;
    }

    if (modulePath.isEmpty() || identifier.isEmpty() || !juce::File::isAbsolutePath (modulePath) ||
        !juce::File::isAbsolutePath (identifier))
        return false;
    const juce::File module (modulePath), pluginFile (identifier);
    // A plug-in may be a single file or a bundle folder with the image somewhere inside it.
    return module == pluginFile || module.isAChildOf (pluginFile);
}

// Must be asked before beginRestore, which creates the same file for the current run.
bool restoreWasInterrupted()
{
    return root().getChildFile ("session_restore.pending").existsAsFile();
}

void beginRestore()
{
    writePrivate (root().getChildFile ("session_restore.pending"), "Last-session restore in progress.");
}

void endRestore()
{
    root().getChildFile ("session_restore.pending").deleteFile();
}

// Call once per launch. No file gives 0 and stores 0; if the file is still there next time the
// answer is 1, then 2. Unreadable text counts as 0 and a negative number is treated like it, so
// both give 1.
int beginLaunch()
{
    const auto file = root().getChildFile ("launch.pending");
    int count = 0;
    if (file.existsAsFile())
    {
        const auto stored = trimmedText (file).getIntValue();
        count = stored < 0 ? 1 : stored + 1;
    }
    writePrivate (file, juce::String (count));
    return count;
}

// A request by the user wins over the counter. Two failed launches in a row put the third start
// into safe mode.
SafeMode chooseSafeMode (bool shiftHeld, const juce::String& commandLine, int failedLaunches)
{
    if (shiftHeld || commandLine.trim() == "--safe-mode")
        return SafeMode::requested;
    return failedLaunches >= 2 ? SafeMode::afterFailedLaunches : SafeMode::none;
}

void setSafeMode (SafeMode mode)
{
    safeMode.store (static_cast<int> (mode));
}

SafeMode getSafeMode()
{
    return static_cast<SafeMode> (safeMode.load());
}
} // namespace CrashRecovery

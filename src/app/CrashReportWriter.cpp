/*
 * Writes crash, hang and diagnostic reports as text files and hands a finished one to the next
 * start. installReports prepares what a signal handler cannot obtain: paths, time offset, the
 * message thread's stack and the context text. writeFromHandler then builds a report from these
 * with fixed buffers and plain system calls, and leaves its name in pending.txt. At the next start
 * installReports remembers that name, and finishPendingReport later appends the old session's log
 * to the report. Functions that use juce::String belong to normal running, not to the handler
 * path.
 */
#include "app/CrashReportWriter.h"

#include "app/HangWatchdog.h"
#include "app/ReportState.h"
#include "core/SettingsRoot.h"
#include "core/ThreadContracts.h"
#include "platform/DesktopOpen.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <exception>
#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

namespace CrashReporter
{
namespace ReportState
{
// Plain character arrays, so the handler can use them without allocating. An empty reportsPath
// means reports are not installed, and writeFromHandler does nothing.
char reportsPath[pathBytes];
char pendingPath[pathBytes];
ContextBuffer context;
// Admits one writer at a time. A hang report clears it again, while a crash report leaves it set
// for the rest of the run.
std::atomic<bool> reportInProgress{false};
std::atomic<bool> hangInProgress{false};
std::atomic<int> hangSeconds{0};
// True from installReports until finishPendingReport has taken the previous run's report;
// meanwhile a hang leaves pending.txt alone.
std::atomic<bool> previousReportUnread{false};
uintptr_t frames[maxFrames];
// Number of valid entries in frames, or -1 when no stack was captured beforehand and the report
// has to walk one itself.
std::atomic<int> preCapturedFrameCount{-1};
pid_t messageThreadId = 0;
// Both bounds stay 0 if the thread's attributes cannot be read; stackRangeFor then falls back to
// an estimate.
uintptr_t messageStackLow = 0;
uintptr_t messageStackHigh = 0;
long utcOffsetSeconds = 0;

// Returns the new length so that calls can be chained. Text that does not fit is cut and the
// result stays terminated: with capacity 4, "abcdef" becomes "abc" and the answer is 3. used must
// be below capacity on entry.
size_t appendText (char* target, size_t used, size_t capacity, const char* text)
{
    while (*text != 0 && used + 1 < capacity)
        target[used++] = *text++;
    target[used] = 0;
    return used;
}

// Mode 0600 takes effect when the file is created; an existing file is emptied and keeps the mode
// it has.
int createPrivate (const char* path)
{
    return ::open (path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

// Copies the word through the kernel, which answers an unmapped address with an error, where a
// direct read would raise another signal.
bool readWord (uintptr_t address, uintptr_t& value)
{
    iovec local{&value, sizeof (value)};
    iovec remote{reinterpret_cast<void*> (address), sizeof (value)};
    return ::syscall (SYS_process_vm_readv, ::getpid(), &local, 1ul, &remote, 1ul, 0ul) ==
           static_cast<long> (sizeof (value));
}

// Gives walkFrames its limits. On the message thread these are the recorded stack bounds.
void stackRangeFor (uintptr_t framePointer, uintptr_t& low, uintptr_t& high)
{
    if (messageStackHigh != 0 && framePointer >= messageStackLow && framePointer < messageStackHigh)
    {
        low = messageStackLow;
        high = messageStackHigh;
        return;
    }
    // The bounds of another thread's stack are not known here, so the range is the 64 MiB above
    // the frame. readWord catches what is unmapped within it.
    low = framePointer;
    high = framePointer + (uintptr_t (64) << 20);
}

// Follows the chain of saved frame pointers: the word at fp is the caller's frame pointer and the
// next word the return address. Appends from index count and returns the new total, so a caller
// can put an entry of its own in front. Code built without frame pointers ends the chain early.
int walkFrames (uintptr_t framePointer, uintptr_t low, uintptr_t high, uintptr_t* out, int count,
                int maxCount)
{
    auto fp = framePointer;
    while (count < maxCount)
    {
        // Both words of the frame must lie inside the range, and fp must be aligned to 8 bytes.
        if (fp == 0 || (fp & 7) != 0 || fp < low || fp + 2 * sizeof (uintptr_t) > high)
            break;
        // A frame pointer that is really some other value must not fault the reporter.
        uintptr_t next = 0, returnAddress = 0;
        if (!readWord (fp, next) || !readWord (fp + sizeof (uintptr_t), returnAddress))
            break;
        returnAddress = codeAddress (returnAddress);
        if (returnAddress == 0)
            break;
        out[count++] = returnAddress;
        // The stack grows downwards, so a caller's frame lies higher. Insisting on this also stops
        // a corrupt chain from looping.
        if (next <= fp)
            break;
        fp = next;
    }
    return count;
}
} // namespace ReportState

namespace
{
using namespace ReportState;

constexpr int maxReportFiles = 10;
// In the order of the Section values, which index both this table and sections.
const char* const headings[] = {"SYSTEM", "SESSION", "AUDIO", "PLUGINS"};

juce::String sections[4];
// The name pending.txt held at start. It tells the previous run's report from one that a hang in
// this run has written.
juce::String startupPendingName;

// ---- Signal-safe formatting: every piece goes into a fixed buffer and out with write().

struct Out
{
    // Does not own the descriptor and has no destructor that flushes: call flush before closing,
    // or the last bytes are lost.
    explicit Out (int descriptor) : fd (descriptor) {}

    int fd;
    char buffer[4096];
    size_t used = 0;

    void flush()
    {
        size_t done = 0;
        while (done < used)
        {
            // write may take only part of the data, so the loop goes on from where it stopped. On
            // an error the rest is dropped, since the handler has no way to recover.
            const auto written = ::write (fd, buffer + done, used - done);
            if (written <= 0)
                break;
            done += static_cast<size_t> (written);
        }
        used = 0;
    }
    void put (const char* text, size_t length)
    {
        while (length > 0)
        {
            // Flushes only when another byte has to go into a full buffer, so up to 4096 bytes
            // stay in memory until flush is called.
            if (used == sizeof (buffer))
                flush();
            const auto chunk = std::min (length, sizeof (buffer) - used);
            std::memcpy (buffer + used, text, chunk);
            used += chunk;
            text += chunk;
            length -= chunk;
        }
    }
    void put (const char* text) { put (text, std::strlen (text)); }
    void line (const char* text = "")
    {
        put (text);
        put ("\r\n", 2);
    }
    // Collects the digits from the lowest up and emits them in reverse. The value 7 with two
    // digits gives "07", and 0 still gives one digit. The 24 places are enough for the 20 digits
    // of a 64-bit value.
    void decimal (unsigned long long value, int minDigits = 1)
    {
        char digits[24];
        int n = 0;
        do
        {
            digits[n++] = static_cast<char> ('0' + value % 10);
            value /= 10;
        } while (value != 0 || n < minDigits);
        while (n > 0)
            put (&digits[--n], 1);
    }
    // Fixed width, at most 16 digits. Higher digits that do not fit are dropped: 0x1A3 with 8
    // digits gives 000001A3.
    void hex (unsigned long long value, int digits)
    {
        const char* const alphabet = "0123456789ABCDEF";
        char text[16];
        for (int i = digits - 1; i >= 0; --i)
        {
            text[i] = alphabet[value & 15];
            value >>= 4;
        }
        put (text, static_cast<size_t> (digits));
    }
};

struct CivilTime
{
    long long year;
    unsigned month, day, hour, minute, second;
};

// The local time from time() and the offset recorded at install (civil-from-days), because
// time-zone calls are not safe in a signal handler.
CivilTime localNow()
{
    const long long seconds = static_cast<long long> (::time (nullptr)) + utcOffsetSeconds;
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    // Division rounds towards zero, so a negative time must borrow a day: -3600 seconds becomes
    // day -1 with 82800 seconds left, which is 23:00 on the day before.
    if (rest < 0)
    {
        rest += 86400;
        --days;
    }
    // Counts days from 1 March of year 0, which puts the leap day at the end of a year; an era is
    // 400 years or 146097 days. For 1 January 1970, days is 719468, era 4, dayOfEra 135080,
    // yearOfEra 369 and dayOfYear 306. That makes mp 10, so day 1, month 1 and year 369 + 1600 + 1
    // = 1970.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned> (days - era * 146097);
    const auto yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const auto dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const auto mp = (5 * dayOfYear + 2) / 153;
    const auto day = dayOfYear - (153 * mp + 2) / 5 + 1;
    // mp counts months from March as 0, so 10 and 11 are January and February, which belong to the
    // next calendar year.
    const auto month = mp < 10 ? mp + 3 : mp - 9;
    const auto year = static_cast<long long> (yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
    return {year,
            month,
            day,
            static_cast<unsigned> (rest / 3600),
            static_cast<unsigned> (rest % 3600 / 60),
            static_cast<unsigned> (rest % 60)};
}

// Prints the image's file name and the offset from its load address. The offset stays the same
// from run to run although images load at changing addresses, so it can be looked up in the debug
// symbols. An address in no image is printed whole after a question mark.
void putLocation (Out& out, uintptr_t address)
{
    Dl_info info{};
    if (::dladdr (reinterpret_cast<void*> (address), &info) != 0 && info.dli_fname != nullptr &&
        info.dli_fname[0] != 0)
    {
        const char* base = info.dli_fname;
        for (const char* p = info.dli_fname; *p != 0; ++p)
            if (*p == '/')
                base = p + 1;
        out.put (base);
        out.put ("+0x");
        out.hex ((address - reinterpret_cast<uintptr_t> (info.dli_fbase)) & 0xffffffffu, 8);
        return;
    }
    out.put ("?0x");
    out.hex (address, 16);
}

const char* describeSignal (int signalNumber)
{
    switch (signalNumber)
    {
    case SIGILL:
        return "Illegal instruction (SIGILL)";
    case SIGTRAP:
        return "Trap: a failed check (SIGTRAP)";
    case SIGABRT:
        return "abort() was called (SIGABRT)";
    case SIGFPE:
        return "Arithmetic error (SIGFPE)";
    case SIGBUS:
        return "Bad memory access (SIGBUS)";
    case SIGSEGV:
        return "Bad memory access (SIGSEGV)";
    default:
        return "Signal";
    }
}

// The kernel's thread id, the number that debuggers and system tools show, and not the pthread
// handle.
pid_t currentThreadId()
{
    return static_cast<pid_t> (::syscall (SYS_gettid));
}

[[noreturn]] void onTerminate()
{
    // The report comes first because abort raises SIGABRT. If the crash handler is installed it
    // calls writeFromHandler again, which finds reportInProgress still set and returns, so the
    // report keeps the text given here.
    writeFromHandler (nullptr, "std::terminate (unhandled C++ exception)");
    std::abort();
}

// Sections without text are left out with their heading; the others keep the order of headings.
juce::String combinedContext()
{
    juce::String text;
    for (int i = 0; i < 4; ++i)
        if (sections[i].isNotEmpty())
            text << "== " << headings[i] << " ==\r\n" << sections[i] << "\r\n\r\n";
    return text;
}

juce::String logTail (const juce::File& log)
{
    juce::StringArray lines;
    lines.addLines (log.loadFileAsString());
    // Empty lines at the end go first, so that they do not use up the 300 lines kept. Of 450
    // remaining lines the first 150 are removed.
    while (lines.size() > 0 && lines[lines.size() - 1].isEmpty())
        lines.remove (lines.size() - 1);
    if (lines.size() > 300)
        lines.removeRange (0, lines.size() - 300);
    return redactPaths (lines.joinIntoString ("\r\n"));
}

juce::String systemDescription (const juce::String& name, const juce::String& version)
{
    using juce::SystemStats;
    const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    juce::StringArray lines;
    lines.add ("App: " + name + " " + version + " (Release build)");
    lines.add ("Executable: " + executable.getFileName() + ", built " +
               executable.getLastModificationTime().formatted ("%Y-%m-%d %H:%M:%S") + ", " +
               juce::String (executable.getSize()) + " bytes");
    lines.add ("JUCE: " + SystemStats::getJUCEVersion());
    lines.add ("OS: " + SystemStats::getOperatingSystemName() +
               (SystemStats::isOperatingSystem64Bit() ? " (64-bit)" : " (32-bit)"));
    lines.add ("CPU: " + SystemStats::getCpuModel().trim() + ", " +
               juce::String (SystemStats::getNumPhysicalCpus()) + " cores / " +
               juce::String (SystemStats::getNumCpus()) + " threads, " +
               juce::String (SystemStats::getCpuSpeedInMegahertz()) + " MHz");
    lines.add ("Memory: " + juce::String (SystemStats::getMemorySizeInMegabytes()) + " MB");
    lines.add ("Language: " + SystemStats::getUserLanguage() + "-" + SystemStats::getUserRegion());
    lines.add ("Started: " + juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H:%M:%S"));
    // The display is only asked for when a message manager exists, since the desktop classes
    // depend on it.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            lines.add ("Display: " + juce::String (display->totalArea.getWidth()) + " x " +
                       juce::String (display->totalArea.getHeight()) + " at " +
                       juce::String (juce::roundToInt (display->scale * 100.0)) + "% (" +
                       juce::String (juce::Desktop::getInstance().getDisplays().displays.size()) +
                       " display(s))");
    return lines.joinIntoString ("\r\n");
}

// A name from pending.txt is only ever a report's base name in Crash Reports.
bool isReportBaseName (const juce::String& name)
{
    // No dot or slash passes, so the name cannot lead out of the reports folder. 63 characters is
    // what the 64-byte name buffer of writeFromHandler can hold.
    return name.isNotEmpty() && name.length() <= 63 && name.startsWith ("Tonvik-") &&
           name.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_");
}

// Reads pendingPath, so installReports must fill that first. Diagnostic and hang reports match the
// pattern too and count towards the ten.
void pruneReports()
{
    auto reports = reportsFolder().findChildFiles (juce::File::findFiles, false, "Tonvik-*.txt");
    if (reports.size() <= maxReportFiles)
        return;
    std::sort (reports.begin(), reports.end(),
               [] (const juce::File& a, const juce::File& b)
               { return a.getLastModificationTime() > b.getLastModificationTime(); });
    // The report waiting to be handed over is kept even when it is older than the ten newest, so
    // eleven files can remain.
    const auto pending = juce::File (juce::String::fromUTF8 (pendingPath)).loadFileAsString().trim();
    for (int i = maxReportFiles; i < reports.size(); ++i)
    {
        if (reports[i].getFileNameWithoutExtension() == pending)
            continue;
        reports[i].deleteFile();
        reports[i].withFileExtension ("dmp").deleteFile();
    }
}

// Must run on the message thread, because it records the thread it is called on.
void recordMessageThread()
{
    messageThreadId = currentThreadId();
    pthread_attr_t attributes;
    if (pthread_getattr_np (pthread_self(), &attributes) == 0)
    {
        void* low = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack (&attributes, &low, &size) == 0)
        {
            messageStackLow = reinterpret_cast<uintptr_t> (low);
            messageStackHigh = messageStackLow + size;
        }
        pthread_attr_destroy (&attributes);
    }
}

void copyPath (char* target, const juce::File& file)
{
    appendText (target, 0, pathBytes, file.getFullPathName().toRawUTF8());
}

// "%Y-%m-%d %H:%M:%S" with the separators given: " " and ":" for a report's time line, "-" and ""
// for the stamp in a report's name.
void putTime (Out& out, const CivilTime& time, const char* dateTimeSeparator, const char* timeSeparator)
{
    out.decimal (static_cast<unsigned long long> (time.year), 4);
    out.put ("-");
    out.decimal (time.month, 2);
    out.put ("-");
    out.decimal (time.day, 2);
    out.put (dateTimeSeparator);
    out.decimal (time.hour, 2);
    out.put (timeSeparator);
    out.decimal (time.minute, 2);
    out.put (timeSeparator);
    out.decimal (time.second, 2);
}

// Writes the whole report into out. A crash record takes precedence, then the hang flag, and
// otherwise text describes the failure. The caller flushes and closes.
void writeReportBody (Out& out, const CivilTime& now, const CrashRecord* crash, const char* text, bool hang,
                      const char* contextText)
{
    out.line (hang ? "TONVIK HANG REPORT" : "TONVIK CRASH REPORT");
    out.put ("Time: ");
    putTime (out, now, " ", ":");
    out.line();

    if (crash != nullptr)
    {
        out.put ("What happened: ");
        out.line (describeSignal (crash->signalNumber));
        out.put ("Where: ");
        putLocation (out, codeAddress (crash->instructionAddress));
        out.line();
        // For these two signals the fault address is the memory that could not be accessed, so it
        // is printed only for them.
        if (crash->signalNumber == SIGBUS || crash->signalNumber == SIGSEGV)
        {
            out.put ("Address: 0x");
            out.hex (crash->faultAddress, 16);
            out.line();
        }
    }
    else if (hang)
    {
        out.put ("What happened: the app stopped responding (UI thread busy for ");
        out.decimal (static_cast<unsigned long long> (hangSeconds.load()));
        out.line (" seconds)");
    }
    else
    {
        out.put ("What happened: ");
        out.line (text != nullptr ? text : "Unknown failure");
    }

    const auto writer = currentThreadId();
    out.put ("Thread: ");
    // A hang report names the message thread, which is the one that is stuck, whichever thread
    // does the writing.
    out.decimal (static_cast<unsigned long long> (hang ? messageThreadId : writer));
    if (hang || writer == messageThreadId)
        out.put (" (UI thread)");
    out.line();

    char doing[512];
    copyActivityForCrash (doing, sizeof (doing));
    out.put ("Doing: ");
    out.line (doing[0] != 0 ? doing : "idle");
    out.line();

    out.line ("== STACK (module+offset; symbolicate with the build's debug symbols, e.g. addr2line) ==");
    uintptr_t collected[maxFrames];
    const uintptr_t* stack = collected;
    int count = 0;
    // Uses a stack captured beforehand if there is one; otherwise this thread walks its own.
    if (preCapturedFrameCount.load() >= 0)
    {
        stack = frames;
        count = preCapturedFrameCount.load();
    }
    else
    {
        // Without a crash record, as after std::terminate, the walk starts at this function's own
        // frame and the callers follow.
        uintptr_t fp = reinterpret_cast<uintptr_t> (__builtin_frame_address (0));
        if (crash != nullptr)
        {
            // The failing instruction becomes entry 00 and the walk appends the return addresses
            // behind it. It is left out when the address is 0.
            if (crash->instructionAddress != 0)
                collected[count++] = codeAddress (crash->instructionAddress);
            fp = crash->framePointer;
        }
        uintptr_t low = 0, high = 0;
        stackRangeFor (fp, low, high);
        count = walkFrames (fp, low, high, collected, count, maxFrames);
    }
    for (int i = 0; i < count; ++i)
    {
        out.decimal (static_cast<unsigned> (i), 2);
        out.put ("  ");
        putLocation (out, stack[i]);
        out.line();
    }
    out.line();

    out.put (contextText);
    out.line ("== LAST ACTIONS ==");
    // The lambda captures nothing, so it converts to a plain function pointer; out travels through
    // the untyped argument.
    visitLastActionsForCrash (
        [] (const char* entry, void* target) { static_cast<Out*> (target)->line (entry); }, &out);
    out.line();
}
} // namespace

juce::File reportsFolder()
{
    return SettingsRoot::folder().getChildFile ("Crash Reports");
}

// record points to a CrashRecord for a signal and is null otherwise; text is used when there is
// neither a record nor a hang. A crash keeps its claim on the context and on reportInProgress to
// the end, while a hang gives both back because the run goes on.
void writeFromHandler (const void* record, const char* text)
{
    // The path is tested first, so a call before installReports does not set the flag.
    if (reportsPath[0] == 0 || reportInProgress.exchange (true))
        return;

    const bool hang = hangInProgress.load();
    const auto reader = hang ? ContextBuffer::Reader::report : ContextBuffer::Reader::crash;
    const char* contextText = context.beginRead (reader);

    const auto now = localNow();
    char name[64];
    size_t length = appendText (name, 0, sizeof (name), hang ? "Tonvik-hang-" : "Tonvik-crash-");
    {
        char stamp[24];
        // Serves as a formatter only: descriptor -1 is never written to, because the short stamp
        // stays far below the buffer size. The result has the form 2024-03-05-140709, and the name
        // becomes Tonvik-crash-2024-03-05-140709.
        Out format (-1);
        putTime (format, now, "-", "");
        const auto stampLength = std::min (format.used, sizeof (stamp) - 1);
        std::memcpy (stamp, format.buffer, stampLength);
        stamp[stampLength] = 0;
        length = appendText (name, length, sizeof (name), stamp);
    }
    char path[2128];
    auto pathLength = appendText (path, 0, sizeof (path), reportsPath);
    pathLength = appendText (path, pathLength, sizeof (path), "/");
    pathLength = appendText (path, pathLength, sizeof (path), name);
    appendText (path, pathLength, sizeof (path), ".txt");

    const auto fd = createPrivate (path);
    if (fd < 0)
    {
        // The claims must be given back here too, or one failed hang report would block the later
        // ones.
        if (hang)
        {
            context.endRead (reader);
            reportInProgress.store (false);
        }
        return;
    }

    Out out (fd);
    writeReportBody (out, now, static_cast<const CrashRecord*> (record), text, hang, contextText);
    out.flush();
    ::close (fd);

    // A hang must not take the place of the previous run's report before it was handed over.
    if (!(hang && previousReportUnread.load()))
    {
        const auto pending = createPrivate (pendingPath);
        if (pending >= 0)
        {
            Out marker (pending);
            // Stores the name without its extension, as finishPendingReport and pruneReports
            // expect it.
            marker.put (name, length);
            marker.flush();
            ::close (pending);
        }
    }

    if (hang)
    {
        context.endRead (reader);
        reportInProgress.store (false);
    }
}

// Call on the message thread. The order matters: the old pending name is read before this run can
// replace it, and the paths are copied before pruneReports uses them.
void installReports (const juce::String& applicationName, const juce::String& version)
{
    const auto folder = reportsFolder();
    folder.createDirectory();
    const auto pendingFile = folder.getChildFile ("pending.txt");
    startupPendingName = pendingFile.existsAsFile() ? pendingFile.loadFileAsString().trim() : juce::String();
    previousReportUnread.store (startupPendingName.isNotEmpty());

    copyPath (reportsPath, folder);
    copyPath (pendingPath, pendingFile);
    pruneReports();

    recordMessageThread();
    reportInProgress.store (false);
    context.clearMarks();

    // The offset is fixed for the whole run, so report times do not follow a clock change that
    // happens while the application is open.
    const auto now = std::time (nullptr);
    std::tm local{};
    ::localtime_r (&now, &local);
    utcOffsetSeconds = local.tm_gmtoff;

    std::set_terminate (onTerminate);
    // Has dladdr bound now, so that putLocation does not trigger its first lookup in a signal
    // handler.
    Dl_info info{};
    ::dladdr (reinterpret_cast<void*> (&onTerminate), &info);

    setContext (Section::system, systemDescription (applicationName, version));
    // A run that goes on past a broken thread contract says so in every report it writes later.
    ThreadContracts::setBreachListener ([] (const juce::String& message)
                                        { addContextLine (Section::system, message); });
    // Started last, when the paths, the message thread's data and the first context are in place.
    HangWatchdog::start();
}

void shutdownReports()
{
    HangWatchdog::stop();
}

// Replaces one section and publishes all of them as a single text. Paths are redacted here, before
// the text reaches the buffer, because the handler could not do it.
void setContext (Section section, const juce::String& text)
{
    const auto index = static_cast<int> (section);
    // Once a crash report is reading the context, updates are dropped, so the text does not change
    // under the reader.
    if (index < 0 || index > 3 || context.isBeingRead (ContextBuffer::Reader::crash))
        return;
    sections[index] = redactPaths (text.trim());
    context.publish (combinedContext().toRawUTF8());
}

// The line break in front of a first line vanishes again, because setContext trims the text: an
// empty section plus "a" gives "a", and adding "b" gives two lines.
void addContextLine (Section section, const juce::String& line)
{
    const auto index = static_cast<int> (section);
    if (index >= 0 && index <= 3)
        setContext (section, sections[index] + "\r\n" + line);
}

juce::String publishedContext()
{
    // The text is copied into a juce::String before endRead gives the buffer back.
    const auto text = juce::String::fromUTF8 (context.beginRead (ContextBuffer::Reader::report));
    context.endRead (ContextBuffer::Reader::report);
    return text;
}

// Returns the previous run's report with the log added, or an empty File. It relies on
// installReports having read the pending name.
juce::File finishPendingReport()
{
    const auto pendingFile = reportsFolder().getChildFile ("pending.txt");
    if (!pendingFile.existsAsFile())
        return {};
    const auto name = pendingFile.loadFileAsString().trim();
    // A different name means that a hang in this run has written pending.txt since the start; that
    // one is left for the next start.
    if (name != startupPendingName)
        return {};

    // The pending state is cleared before the name is checked, so an unusable name is not tried
    // again at each start.
    startupPendingName.clear();
    previousReportUnread.store (false);
    pendingFile.deleteFile();

    if (!isReportBaseName (name))
        return {};
    const auto report = reportsFolder().getChildFile (name + ".txt");
    if (!report.existsAsFile() || report.getParentDirectory() != reportsFolder())
        return {};

    const auto previousLog = SettingsRoot::logsFolder().getChildFile ("tonvik-previous.log");
    report.appendText ("== LOG (session that crashed, last lines) ==\r\n" + logTail (previousLog) + "\r\n",
                       false, false, "\r\n");
    note ("The previous session crashed; report saved as " + report.getFileName());
    return report;
}

// Runs in normal operation, so it may build the report as a juce::String; only the output goes
// through createPrivate and Out.
juce::File writeDiagnosticReport()
{
    const auto now = juce::Time::getCurrentTime();
    const auto folder = reportsFolder();
    folder.createDirectory();
    // Two reports within the same second get different names.
    const auto file = folder.getNonexistentChildFile (
        "Tonvik-diagnostic-" + now.formatted ("%Y-%m-%d-%H%M%S"), ".txt", false);
    const auto doing = currentActivity();
    const auto contextText = publishedContext();

    juce::String text;
    text << "TONVIK DIAGNOSTIC REPORT\r\n"
         << "Time: " << now.formatted ("%Y-%m-%d %H:%M:%S") << "\r\n"
         << "Doing: " << (doing.isNotEmpty() ? doing : "idle") << "\r\n\r\n"
         << contextText << "== LAST ACTIONS ==\r\n";
    for (auto& action : lastActions())
        text << action << "\r\n";
    text << "\r\n== LOG (this session, last lines) ==\r\n"
         << logTail (SettingsRoot::logsFolder().getChildFile ("tonvik.log")) << "\r\n";

    const auto fd = createPrivate (file.getFullPathName().toRawUTF8());
    if (fd >= 0)
    {
        Out out (fd);
        out.put (text.toRawUTF8());
        out.flush();
        ::close (fd);
    }
    note ("Diagnostic report saved as " + file.getFileName());
    return file;
}

juce::String emailLink (const juce::File& report)
{
    juce::StringArray lines;
    lines.addLines (report.loadFileAsString());
    juce::String summary;
    for (auto& line : lines)
    {
        // Stops at the stack, which is too long for a link. The length is tested before a line is
        // added, so the summary can exceed 900 characters by up to one line.
        if (line.startsWith ("== STACK") || summary.length() > 900)
            break;
        summary << line << "\n";
    }

    const auto dump = report.withFileExtension ("dmp");
    juce::String body =
        "What I was doing when it happened:\n\n\n\nPlease attach from the folder that opened: " +
        report.getFileName() + (dump.existsAsFile() ? " and " + dump.getFileName() : juce::String()) +
        "\n\n---- Summary ----\n" + summary;
    // Both texts are escaped as parameters; an unescaped ampersand or line break in the summary
    // would cut the body short.
    return "mailto:support@tonvik.app?subject=" +
           juce::URL::addEscapeChars ("Tonvik report " + report.getFileNameWithoutExtension(), true) +
           "&body=" + juce::URL::addEscapeChars (body, true);
}

void emailReport (const juce::File& report)
{
    // A mail link carries no attachment, so the folder is shown for the user to attach the report
    // by hand, as the message body asks.
    DesktopOpen::reveal (report);
    DesktopOpen::openLink (emailLink (report));
}
} // namespace CrashReporter

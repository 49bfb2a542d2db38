/*
 * Appends one entry per call. The text is stamped and redacted before the lock is taken; the
 * folder check, rotation and append then run under it, so threads of one process cannot mix their
 * entries.
 */
#include "fx/TonvikFxLog.h"

#include "core/Log.h"
#include "engine/rig/RigLibraryPaths.h"

namespace
{
constexpr juce::int64 rotateAboveBytes = 1048576;

// A function-local static is built on first use, so the lock is ready however early an entry is
// written.
juce::CriticalSection& logLock()
{
    static juce::CriticalSection lock;
    return lock;
}

// Read and written only under logLock.
bool rotationChecked = false;
} // namespace

namespace TonvikFxLog
{
juce::File file()
{
    return RigLibraryPaths::logsFolder().getChildFile ("tonvikfx.log");
}

void write (const juce::String& text)
{
    try
    {
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();
        const auto entry = CrashReporter::redactHome (
            juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H:%M:%S  ") + text, home);

        const juce::ScopedLock lock (logLock());
        const auto log = file();
        if (!log.getParentDirectory().createDirectory().wasOk())
            return;

        if (!rotationChecked)
        {
            // Set before the attempt, so a failed move is not retried on each entry. The size is
            // tested once per process, and later growth does not rotate the file.
            rotationChecked = true;
            if (log.getSize() > rotateAboveBytes)
            {
                const auto previous = log.getSiblingFile ("tonvikfx-previous.log");
                previous.deleteFile();
                log.moveFileTo (previous);
            }
        }

        // FileOutputStream starts at the end of an existing file, so this appends.
        juce::FileOutputStream out (log, 16384);
        if (out.openedOk())
        {
            out.writeText (entry + "\r\n", false, false, nullptr);
            out.flush();
        }
    }
    catch (...)
    {
        // The log never fails towards its caller.
    }
}
} // namespace TonvikFxLog

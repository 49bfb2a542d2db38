/*
 * Decides when the last session may be written and hands the writing to a background writer. A
 * change sets a deadline; once it is due, claimSessionWrite clears it and gives the verdict, and
 * writeSession, which does not check again, queues the job. The jobs and the message thread share
 * two atomic flags, one for an unreadable file and one for the failure to keep it aside.
 */
#include "main/PresetSession.h"

#include "core/FileAside.h"
#include "core/Log.h"

namespace
{
// Keeps the unreadable session beside itself before the first write replaces it; an earlier copy
// stays. False when it could not be kept: the file must not be replaced then.
bool keepUnreadableSession (const juce::File& session)
{
    const auto copy = session.getSiblingFile (PresetSession::unreadableCopyName);
    switch (FileAside::keep (session, copy, PresetManager::maxFileBytes, FileAside::Earlier::keep,
                             FileAside::OverLimit::moveAside))
    {
    case FileAside::Result::copied:
    case FileAside::Result::moved:
        CrashReporter::note ("The unreadable last session was kept as " + copy.getFileName() +
                             "; the session is saved again");
        return true;
    case FileAside::Result::earlierKept:
        CrashReporter::note ("The unreadable last session is replaced; an earlier copy stays in " +
                             copy.getFileName());
        return true;
    case FileAside::Result::missing:
    case FileAside::Result::notRegular:
    case FileAside::Result::tooLarge:
        return true;
    case FileAside::Result::failed:
        break;
    }
    CrashReporter::note ("Could not keep a copy of the unreadable last session; it is not overwritten");
    return false;
}
} // namespace

PresetSession::~PresetSession()
{
    waitForSave();
}

void PresetSession::waitForSave()
{
    if (saveTask != nullptr)
    {
        // -1 waits without a limit, and the task is not asked to stop, so a save under way is
        // finished. Deleting a juce::Thread that still runs is an error, hence the wait before the
        // reset.
        saveTask->waitForThreadToExit (-1);
        saveTask.reset();
    }
}

juce::String PresetSession::presetNameAt (int index) const
{
    return juce::isPositiveAndBelow (index, presetManager.getNumPresets())
               ? presetManager.getPresetName (index)
               : juce::String();
}

void PresetSession::beginSave (std::unique_ptr<juce::Thread> task)
{
    // The caller checks isSaving() first, because the assignment below deletes a task held before.
    jassert (saveTask == nullptr);
    saveTask = std::move (task);
}

void PresetSession::deferSessionWrite (juce::uint32 now, juce::uint32 delayMs)
{
    // 0 means no write is waiting, so a deadline that wraps to 0 becomes 1.
    const auto deadline = now + delayMs;
    sessionWriteDeadline = deadline <= 1 ? 1 : deadline;
}

bool PresetSession::isSessionWriteDue (juce::uint32 now) const
{
    // The signed difference keeps the order right when the counter wraps: with a deadline of 204
    // just past the wrap, a now of 4294967200 gives -300 (not due) and 210 gives 6 (due).
    return sessionWriteDeadline != 0 && (juce::int32) (now - sessionWriteDeadline) >= 0;
}

bool PresetSession::claimSessionWrite (bool rigBusy, bool rigEmpty)
{
    // Cleared even when the answer is no, so a refused write does not come due again by itself.
    sessionWriteDeadline = 0;
    if (saveTask != nullptr || rigBusy || sessionFileProtected)
        return false;
    if (safeModeHold || unreadableHold)
    {
        if (rigEmpty)
            return false;
        // The first rig that is not empty lifts both holds, so an empty rig may be written after
        // it.
        safeModeHold = unreadableHold = false;
    }
    return true;
}

void PresetSession::setSessionFileUnreadable (bool unreadable)
{
    // A job clears the first flag once the file is dealt with; the second falls earlier, at the
    // first claim that passes with a rig in place.
    sessionFileUnreadable = unreadable;
    unreadableHold = unreadable;
}

void PresetSession::writeSession (RigPreset rig, bool outputMuted, const juce::String& selectedPreset,
                                  bool presetModified)
{
    auto* store = &presetManager;
    auto* unreadable = &sessionFileUnreadable;
    auto* notKept = &unreadableNotKept;
    sessionWriter.writeSession (
        [store, unreadable, notKept, rig = std::move (rig), outputMuted, selectedPreset, presetModified]
        {
            // Asked when the job runs, not when it is queued, as an earlier job may have kept the
            // file by then. After a failure the flag stays set, so the next session write tries
            // again.
            if (unreadable->load())
            {
                if (!keepUnreadableSession (store->sessionFile()))
                {
                    notKept->store (true);
                    return;
                }
                unreadable->store (false);
            }
            if (!store->saveLastSession (rig, outputMuted, selectedPreset, presetModified))
                CrashReporter::note ("The last session could not be written.");
        });
}

bool PresetSession::takeSessionNotSavedNotice()
{
    // The writer's flag is not cleared again, so the second flag limits the notice to one.
    if (notSavedNoticeTaken || !unreadableNotKept.load())
        return false;
    notSavedNoticeTaken = true;
    return true;
}

void PresetSession::writeSceneSelection (int scene, std::function<void()> failed)
{
    // A protected file drops the request without calling failed.
    if (sessionFileProtected)
        return;
    auto* store = &presetManager;
    auto* unreadable = &sessionFileUnreadable;
    sessionWriter.writeSceneSelection (
        [store, unreadable, scene, failed = std::move (failed)]
        {
            // A scene is never stamped on an unreadable session: the whole session is written instead.
            if ((unreadable->load() || !store->saveLastSceneSelection (scene)) && failed != nullptr)
                failed();
        });
}

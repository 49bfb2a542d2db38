#pragma once

#include "engine/rig/RigPreset.h"
#include "storage/PresetManager.h"
#include "storage/SessionWriter.h"
#include "storage/SetlistManager.h"

#include <atomic>
#include <functional>
#include <memory>

// The preset side of the main window without its buttons: the preset and setlist stores, the
// background writer of the last session, the one background preset save, and the rules of when
// the last session may be written. Message thread only, apart from the writer's jobs.
class PresetSession
{
public:
    PresetSession() = default;
    ~PresetSession();

    PresetManager& presets() { return presetManager; }
    const PresetManager& presets() const { return presetManager; }
    SetlistManager& setlists() { return setlistManager; }
    const SetlistManager& setlists() const { return setlistManager; }
    SessionWriter& writer() { return sessionWriter; }

    // The preset's name at index, or empty when the index names none.
    juce::String presetNameAt (int index) const;

    // One background preset save at a time; while it runs nothing else writes the stores.
    bool isSaving() const { return saveTask != nullptr; }
    void beginSave (std::unique_ptr<juce::Thread> task);
    void endSave() { saveTask.reset(); }
    // Waits for a running save to end (at quit).
    void waitForSave();

    // A knob's turn ends in one write: the write waits until this long after the last change.
    void deferSessionWrite (juce::uint32 now, juce::uint32 delayMs = 500);
    bool isSessionWriteDue (juce::uint32 now) const;
    // A chain edit writes the session once the chain has settled.
    void writeSessionAfterChainSettles() { writeAfterSettling = true; }
    bool takeWriteAfterChainSettles() { return std::exchange (writeAfterSettling, false); }

    // A session file that must survive this run as it is (a crashed restore that could not be copied).
    void protectSessionFile() { sessionFileProtected = true; }
    bool isSessionFileProtected() const { return sessionFileProtected; }
    // After a safe-mode start the previous session stays until the user builds or loads a rig.
    void holdSessionForSafeMode() { safeModeHold = true; }
    // A session file that could not be read, or that a newer version wrote, stays as it is until
    // the user builds or loads a rig; the first session written then keeps it beside itself once,
    // as unreadableCopyName, and replaces it. False: the file read is the one to write over.
    void setSessionFileUnreadable (bool unreadable);
    bool isSessionFileUnreadable() const { return sessionFileUnreadable.load(); }
    static constexpr const char* unreadableCopyName = "last_session_unreadable.xml";
    // True once in a run, after a session write found that the unreadable file could not be kept
    // aside (so the session is not being saved): the user is told then.
    bool takeSessionNotSavedNotice();

    // Clears a deferred write and answers whether the session may be written now: never while a
    // save runs, the rig is busy or the file is protected, and after safe mode or an unreadable
    // session file not for an empty rig.
    bool claimSessionWrite (bool rigBusy, bool rigEmpty);
    // Queues the rig as the last session on the writer.
    void writeSession (RigPreset rig, bool outputMuted, const juce::String& selectedPreset,
                       bool presetModified = false);
    // Queues the active scene alone; failed is called on the writer's thread when it fails.
    void writeSceneSelection (int scene, std::function<void()> failed);

private:
    PresetManager presetManager{juce::File()};
    // Read and cleared by the writer's jobs, so it outlives the writer.
    std::atomic<bool> sessionFileUnreadable{false};
    std::atomic<bool> unreadableNotKept{false};
    SessionWriter sessionWriter{false};
    SetlistManager setlistManager;
    std::unique_ptr<juce::Thread> saveTask;
    juce::uint32 sessionWriteDeadline = 0;
    bool writeAfterSettling = false;
    bool sessionFileProtected = false;
    bool safeModeHold = false;
    bool unreadableHold = false;
    bool notSavedNoticeTaken = false;

    JUCE_DECLARE_NON_COPYABLE (PresetSession)
};

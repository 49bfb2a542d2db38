#include "main/PresetSession.h"

#include "core/Log.h"

PresetSession::~PresetSession()
{
    waitForSave();
}

void PresetSession::waitForSave()
{
    if (saveTask != nullptr)
    {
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
    return sessionWriteDeadline != 0 && (juce::int32) (now - sessionWriteDeadline) >= 0;
}

bool PresetSession::claimSessionWrite (bool rigBusy, bool rigEmpty)
{
    sessionWriteDeadline = 0;
    if (saveTask != nullptr || rigBusy || sessionFileProtected)
        return false;
    if (safeModeHold)
    {
        if (rigEmpty)
            return false;
        safeModeHold = false;
    }
    return true;
}

void PresetSession::writeSession (RigPreset rig, bool outputMuted, const juce::String& selectedPreset,
                                  bool presetModified)
{
    auto* store = &presetManager;
    sessionWriter.writeSession (
        [store, rig = std::move (rig), outputMuted, selectedPreset, presetModified]
        {
            if (!store->saveLastSession (rig, outputMuted, selectedPreset, presetModified))
                CrashReporter::note ("The last session could not be written.");
        });
}

void PresetSession::writeSceneSelection (int scene, std::function<void()> failed)
{
    if (sessionFileProtected)
        return;
    auto* store = &presetManager;
    sessionWriter.writeSceneSelection (
        [store, scene, failed = std::move (failed)]
        {
            if (!store->saveLastSceneSelection (scene) && failed != nullptr)
                failed();
        });
}

#include "main/StartupRestore.h"

#include "core/FileAside.h"

bool StartupRestore::keepCopy (const juce::File& session, const juce::String& copyName)
{
    // The session stays where it is whatever happens: only a copy within the reader's limit is kept.
    return FileAside::keep (session, session.getSiblingFile (copyName), PresetManager::maxFileBytes,
                            FileAside::Earlier::replace,
                            FileAside::OverLimit::leave) == FileAside::Result::copied;
}

StartupRestore::Plan StartupRestore::plan (PresetManager& presets, const Hooks& hooks)
{
    Plan plan;
    const auto file = presets.sessionFile();
    if (!presets.loadLastSession (plan.rig, plan.outputMuted, plan.selectedPreset, &plan.presetModified))
    {
        plan.outputMuted = true;
        plan.outcome = file.existsAsFile() ? Outcome::unreadable : Outcome::noSession;
        return plan;
    }

    juce::String crashedModule;
    if (hooks.takeCrashedModule != nullptr && hooks.moduleBelongsToPlugin != nullptr &&
        hooks.takeCrashedModule (crashedModule) && crashedModule.isNotEmpty())
    {
        for (auto* slots : {&plan.rig.slots, &plan.rig.instrumentSlots})
            for (const auto& slot : *slots)
                if (hooks.moduleBelongsToPlugin (crashedModule, slot.description))
                {
                    if (hooks.disablePlugin != nullptr)
                        hooks.disablePlugin (slot.description);
                    plan.crashDisabled.addIfNotAlreadyThere (
                        slot.displayName.isNotEmpty() ? slot.displayName : slot.description.name);
                }
    }

    // A restore that crashed is not repeated, unless the plug-in that crashed it is now disabled.
    if (hooks.restoreWasInterrupted != nullptr && hooks.restoreWasInterrupted() &&
        plan.crashDisabled.isEmpty())
    {
        // The copy comes before the marker goes: should it fail, this run never writes the
        // session, so the rig that crashed is still there for the next start.
        plan.outcome = Outcome::interrupted;
        plan.protectSessionFile = !keepCopy (file, copyBeforeCrash);
        return plan;
    }
    plan.outcome = Outcome::restore;
    return plan;
}

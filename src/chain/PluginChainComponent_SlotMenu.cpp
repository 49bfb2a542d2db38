/*
 * Builds the menu of a plug-in slot and carries out its choices: replace, remove, duplicate,
 * rename, set an icon, disable, enable and retry. Menus and dialogs are asynchronous, so their
 * callbacks hold a weak reference and find the slot again, by instance for a loaded plug-in.
 * Changes to the chain follow one pattern: read what must survive, call the listeners around the
 * change, push an undo entry where one applies, then call rebuildRows and chainChanged. Undo
 * entries pair an added instance with a removed record, and either may be null.
 */
#include "chain/PluginChainComponent.h"

#include "core/Log.h"
#include "engine/rig/PluginChain.h"
#include "engine/PluginManager.h"
#include "engine/rig/RigChainLoader.h"
#include "look/CorvaleLookAndFeel.h"
#include "look/SlotIcons.h"
#include "look/ThemedDialogs.h"

using LF = CorvaleLookAndFeel;

namespace
{
// Menu results share one number space, where 0 means the menu was dismissed. Icon i has id 100 + i
// and replacement k has id 1000 + k, so icon 3 is 103 and choice 5 is 1005. Icon ids must stay
// below 1000, which leaves room for 900, because the callback tests the icon range first.
enum MenuIds
{
    duplicateId = 1,
    renameId = 2,
    removeId = 3,
    enableId = 4,
    retryId = 5,
    disableId = 6,
    noIconId = 99,
    firstIconId = 100,
    firstReplaceId = 1000
};
} // namespace

// Names the plug-in being loaded for as long as this object lives, so a crash during the load can
// be put down to it. The callers open a block around the load to end the activity right after it,
// before any warning is shown.
PluginChainComponent::LoadingActivity::LoadingActivity (const juce::PluginDescription& d)
{
    CrashReporter::setActivity ("Loading plugin " + d.name + " (" + d.fileOrIdentifier + ")");
}

PluginChainComponent::LoadingActivity::~LoadingActivity()
{
    // Clears the text instead of putting back an earlier one, so these objects must not be nested.
    CrashReporter::setActivity ({});
}

int PluginChainComponent::indexOfPlugin (const juce::AudioProcessor* instance) const
{
    // Slots without a loaded plug-in return null from getPlugin, so a null argument would
    // otherwise match the first of them.
    if (instance == nullptr)
        return -1;
    for (int slot = 0; slot < chain.getNumPlugins(); ++slot)
        if (chain.getPlugin (slot) == instance)
            return slot;
    return -1;
}

// Gives the focus to the nearest parent that wants it. This component itself is skipped, and
// nothing happens if no parent qualifies.
void PluginChainComponent::restoreKeyboardFocus()
{
    for (auto* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        if (parent->getWantsKeyboardFocus())
        {
            parent->grabKeyboardFocus();
            return;
        }
}

void PluginChainComponent::showPluginMenu (int slot)
{
    if (!juce::isPositiveAndBelow (slot, chain.getNumPlugins()))
        return;

    juce::PopupMenu menu;
    // Shared with the callbacks, because this function has returned by the time the user picks an
    // entry. An id only has meaning together with this list.
    auto choices = std::make_shared<juce::Array<juce::PluginDescription>>();
    juce::WeakReference<PluginChainComponent> weak (this);
    const auto options = juce::PopupMenu::Options().withTargetComponent (getRow (slot)).withMousePosition();

    if (auto* instance = chain.getPlugin (slot))
    {
        menu.addItem (renameId, "Rename plugin...");
        appendReplaceMenu (menu, slot, *choices, firstReplaceId);

        juce::PopupMenu icons;
        const auto current = chain.getPluginIcon (slot);
        icons.addItem (noIconId, "None", true, current.isEmpty());
        const auto& entries = SlotIcons::all();
        for (int i = 0; i < entries.size(); ++i)
        {
            juce::PopupMenu::Item item (entries[i].label);
            item.itemID = firstIconId + i;
            item.isTicked = current == entries[i].key;
            item.image = std::make_unique<juce::DrawableImage> (
                SlotIcons::menuImage (entries[i].key, LF::textPrimary, 36));
            icons.addItem (std::move (item));
        }
        menu.addSubMenu ("Assign icon", icons);
        // The instrument in the first slot cannot be duplicated; duplicatePlugin makes the same
        // test again.
        menu.addItem (duplicateId, "Duplicate plugin", !(chain.isInstrumentChain() && slot == 0));
        menu.addSeparator();
        menu.addItem (removeId, "Remove plugin...");

        menu.showMenuAsync (options,
                            [weak, instance, choices] (int result)
                            {
                                if (weak == nullptr)
                                    return;
                                // The plug-in may have been moved or removed while the menu was
                                // open, so the slot is looked up from the instance.
                                const auto index = weak->indexOfPlugin (instance);
                                if (index < 0 || result == 0)
                                    return;
                                const auto& entries = SlotIcons::all();
                                if (result == noIconId)
                                    weak->setPluginIcon (index, {});
                                else if (result >= firstIconId && result < firstIconId + entries.size())
                                    weak->setPluginIcon (index, entries[result - firstIconId].key);
                                else if (result == renameId)
                                    weak->renamePlugin (index);
                                else if (result == duplicateId)
                                    weak->duplicatePlugin (index);
                                else if (result == removeId)
                                    weak->requestRemovePlugin (index);
                                else if (result >= firstReplaceId &&
                                         result < firstReplaceId + choices->size())
                                    weak->replacePlugin (index, (*choices)[result - firstReplaceId]);
                            });
        return;
    }

    juce::PluginDescription description;
    chain.getPluginDescription (slot, description);
    // A slot without an instance is in one of three states: a placeholder whose plug-in is
    // disabled, a placeholder that failed for another reason, or a plug-in that is not missing but
    // has no usable instance, such as a crashed one. Retrying a disabled plug-in would do nothing,
    // so that case is offered enabling instead.
    if (chain.isMissing (slot) && manager.isDisabled (description))
        menu.addItem (enableId, "Enable plugin");
    else if (chain.isMissing (slot))
        menu.addItem (retryId, "Try loading again");
    else
        menu.addItem (disableId, "Disable plugin");
    appendReplaceMenu (menu, slot, *choices, firstReplaceId);
    menu.addSeparator();
    menu.addItem (removeId, "Remove plugin...");

    // There is no instance to find this slot by later, so the callback compares this number
    // instead.
    const auto generation = rowsGeneration;
    menu.showMenuAsync (options,
                        [weak, slot, generation, choices] (int result)
                        {
                            // The rows were rebuilt meanwhile: this slot index may now mean another plug-in.
                            if (weak == nullptr || weak->rowsGeneration != generation ||
                                slot >= weak->chain.getNumPlugins())
                                return;
                            if (result == removeId)
                                weak->requestRemovePlugin (slot);
                            else if (result == enableId)
                                weak->setPluginDisabled (slot, false);
                            else if (result == retryId)
                                weak->retryPlaceholder (slot);
                            else if (result == disableId)
                                weak->setPluginDisabled (slot, true);
                            else if (result >= firstReplaceId && result < firstReplaceId + choices->size())
                                weak->replacePlugin (slot, (*choices)[result - firstReplaceId]);
                        });
}

// Adds a "Replace with" submenu, or nothing if no plug-in fits. Ids and choices have to line up,
// as the callbacks read choices[result - firstId].
void PluginChainComponent::appendReplaceMenu (juce::PopupMenu& menu, int slot,
                                              juce::Array<juce::PluginDescription>& choices, int firstId)
{
    juce::PluginDescription current;
    chain.getPluginDescription (slot, current);
    // Only an instrument in an instrument chain is offered instruments. An effect in the same
    // chain, or any slot of another chain, gets effects only. The plug-in already in the slot is
    // left out of its own list.
    const auto wantInstrument = chain.isInstrumentChain() && current.isInstrument;
    auto fits = [current, wantInstrument] (const juce::PluginDescription& d)
    { return d.isInstrument == wantInstrument && !d.isDuplicateOf (current); };

    juce::Array<juce::PluginDescription> candidates;
    for (const auto& type : manager.getKnownPluginList().getTypes())
        if (fits (type))
            candidates.add (type);
    candidates = manager.forMenus (candidates);
    if (candidates.isEmpty())
        return;

    juce::PopupMenu submenu;
    appendPluginChoices (submenu, candidates, choices, firstId, fits, [] {});
    menu.addSubMenu ("Replace with", submenu);
}

// Swaps the plug-in in a slot as a single undo step. The old one is removed before the new one is
// loaded, so whatever is needed to bring it back is saved first. Icon, bypass and MIDI routing
// carry over to the new plug-in; the display name does not.
void PluginChainComponent::replacePlugin (int slot, const juce::PluginDescription& description)
{
    if (!juce::isPositiveAndBelow (slot, chain.getNumPlugins()))
        return;

    juce::WeakReference<PluginChainComponent> weak (this);
    if (manager.isDisabled (description))
    {
        auto* instance = chain.getPlugin (slot);
        ThemedDialogs::showConfirm (
            juce::MessageBoxIconType::QuestionIcon, "Enable plugin",
            description.name + " is disabled, so Tonvik does not load it. Enable it and use it here?", this,
            juce::ModalCallbackFunction::create (
                [weak, description, instance, slot] (int result)
                {
                    if (result == 0 || weak == nullptr)
                        return;
                    // Enabling comes first, so that the second call gets past the disabled check
                    // instead of asking again. If the instance has gone meanwhile, index is -1 and
                    // the range check at the top ends that call.
                    weak->manager.setDisabled (description, false);
                    const auto index = instance != nullptr ? weak->indexOfPlugin (instance) : slot;
                    weak->replacePlugin (index, description);
                }));
        return;
    }

    const auto icon = chain.getPluginIcon (slot);
    const auto bypassed = chain.isBypassed (slot);
    const auto midiRouted = chain.isMidiRouted (slot);
    const auto wasLoaded = chain.getPlugin (slot) != nullptr;

    RemovedPlugin placeholder;
    juce::String placeholderReason;
    // A placeholder has no instance to reopen, so its description, state, name and reason are
    // copied here and put back as they were if the new plug-in fails to load.
    if (chain.isMissing (slot))
    {
        chain.getPluginDescription (slot, placeholder.description);
        chain.getPluginState (slot, placeholder.state);
        placeholder.displayName = chain.getPluginDisplayName (slot);
        placeholder.icon = icon;
        placeholder.bypassed = bypassed;
        placeholderReason = chain.getMissingReason (slot);
        if (onCaptureSlotScenes)
            placeholder.sceneToken = onCaptureSlotScenes (slot);
    }

    removePlugin (slot, true);
    std::shared_ptr<RemovedPlugin> record;
    // removePlugin has just pushed its own undo entry. It is taken off again and its record kept,
    // either to restore the old plug-in on failure or to join the new instance in one entry. Left
    // on the stack, it would make undo take two steps for one replacement.
    if (wasLoaded && !undoStack.empty())
    {
        record = undoStack.back().removed;
        undoStack.pop_back();
    }

    if (onBeforeSlotInserted)
        onBeforeSlotInserted (slot);
    juce::String error;
    {
        LoadingActivity activity (description);
        error = chain.addPlugin (description, manager.getFormatManager(), {}, bypassed, slot);
    }

    if (error.isNotEmpty())
    {
        // A record exists only if a loaded plug-in was removed. Otherwise a file or identifier in
        // the saved description shows that the slot held a placeholder, which goes back to the
        // same slot with its captured scenes.
        if (record != nullptr)
        {
            // Should the old plug-in not open again either, it stays as a placeholder, never lost.
            restoreOrKeepAsPlaceholder (*record);
        }
        else if (!wasLoaded && placeholder.description.fileOrIdentifier.isNotEmpty())
        {
            chain.addMissingPlugin (
                placeholder.description, placeholder.state, placeholder.bypassed,
                placeholderReason.isEmpty() ? juce::String ("Not installed") : placeholderReason, slot);
            chain.setPluginDisplayName (slot, placeholder.displayName);
            chain.setPluginIcon (slot, placeholder.icon);
            if (onSlotScenesRestored)
                onSlotScenesRestored (slot, placeholder.sceneToken);
            rebuildRows();
            chainChanged();
        }
        showWarning ("Could not load plugin", error);
        return;
    }

    const auto instrumentFirst = chain.isInstrumentChain() && description.isInstrument;
    // An instrument in an instrument chain sits at slot 0 whatever slot was asked for, so the
    // settings below must go there. It is also routed to MIDI even if the old plug-in was not.
    const auto target = instrumentFirst ? 0 : slot;
    chain.setPluginIcon (target, icon);
    chain.setMidiRouted (target, midiRouted || instrumentFirst);
    // The empty token means that nothing captured from the old plug-in is handed to the new one.
    if (onSlotScenesRestored)
        onSlotScenesRestored (target, {});
    CrashReporter::note ("Replaced plugin with: " + description.name);
    manager.addRecent (description);
    if (record != nullptr)
        pushUndoEntry ({chain.getPlugin (target), record});
    rebuildRows();
    chainChanged();
}

// Asks before removing. The dialog deletes itself when dismissed, and only the Remove button
// returns 1, so Escape leaves the chain untouched.
void PluginChainComponent::requestRemovePlugin (int slot)
{
    if (!juce::isPositiveAndBelow (slot, chain.getNumPlugins()))
        return;

    auto* instance = chain.getPlugin (slot);
    const auto title = juce::String ("Remove Plugin");
    const auto message = "Remove \"" + chain.getPluginName (slot) + "\"?";
    auto* dialog = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, this);
    dialog->addButton ("Remove", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    ThemedDialogs::compact (*dialog, title, message);
    keepAbovePinnedWindow (*dialog);

    juce::WeakReference<PluginChainComponent> weak (this);
    dialog->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [weak, instance, slot] (int result)
                                 {
                                     if (result != 1 || weak == nullptr)
                                         return;
                                     // A loaded plug-in is found again by its instance and gives
                                     // -1 if it has gone; a slot without one can only be named by
                                     // its number. The range check below covers both.
                                     const auto index =
                                         instance != nullptr ? weak->indexOfPlugin (instance) : slot;
                                     if (juce::isPositiveAndBelow (index, weak->chain.getNumPlugins()))
                                     {
                                         weak->removePlugin (index, true);
                                         weak->restoreKeyboardFocus();
                                     }
                                 }),
                             true);
}

// The order matters. Crashed editors are let go first, and the undo record and the name are read
// while the slot still exists. The editor is closed before the chain unloads the instance, because
// an editor must not outlive its processor. One listener is called before the slot goes and one
// after it.
void PluginChainComponent::removePlugin (int slot, bool recordUndo)
{
    if (!juce::isPositiveAndBelow (slot, chain.getNumPlugins()))
        return;

    quarantineCrashedEditors();
    auto* instance = chain.getPlugin (slot);
    // Entries from a duplicate or a replacement hold a pointer to the instance they added, which
    // would dangle once that instance is unloaded.
    pruneUndoEntriesFor (instance);
    const auto record = recordUndo ? recordSlot (slot) : nullptr;
    closeEditorFor (instance);
    CrashReporter::note ("Removed plugin: " + chain.getPluginName (slot));

    if (onBeforeSlotUnloaded)
        onBeforeSlotUnloaded (slot);
    chain.removePlugin (slot);
    if (onPluginRemoved)
        onPluginRemoved (slot);

    if (record != nullptr)
        pushUndoEntry ({nullptr, record});
    rebuildRows();
    chainChanged();
}

// Inserts a copy with the same state, name, icon, bypass and MIDI routing right after the
// original: duplicating slot 2 puts the copy at 3 and moves later plug-ins up by one. Slots
// without a loaded instance are ignored.
void PluginChainComponent::duplicatePlugin (int slot)
{
    auto* instance = chain.getPlugin (slot);
    if (instance == nullptr || (chain.isInstrumentChain() && slot == 0))
        return;

    juce::MemoryBlock state;
    chain.getPluginState (slot, state);
    const auto description = instance->getPluginDescription();
    const auto displayName = chain.getPluginDisplayName (slot);
    const auto icon = chain.getPluginIcon (slot);
    const auto bypassed = chain.isBypassed (slot);
    const auto midiRouted = chain.isMidiRouted (slot);

    if (onBeforeDuplicate)
        onBeforeDuplicate (slot);
    juce::String error;
    {
        LoadingActivity activity (description);
        error = chain.addPlugin (description, manager.getFormatManager(), state, bypassed, slot + 1);
    }
    if (error.isNotEmpty())
    {
        showWarning ("Could not duplicate plugin", error);
        return;
    }

    chain.setPluginDisplayName (slot + 1, displayName);
    chain.setPluginIcon (slot + 1, icon);
    chain.setMidiRouted (slot + 1, midiRouted);
    if (onPluginDuplicated)
        onPluginDuplicated (slot, slot + 1);
    // With no removed record, the entry stands for an addition alone.
    pushUndoEntry ({chain.getPlugin (slot + 1), nullptr});
    rebuildRows();
    chainChanged();
}

// Renames this instance in the chain, not the plug-in itself. The field starts with the current
// name.
void PluginChainComponent::renamePlugin (int slot)
{
    auto* instance = chain.getPlugin (slot);
    if (instance == nullptr)
        return;

    auto* dialog = new juce::AlertWindow ("Rename Plugin", "Enter a name for this plugin instance.",
                                          juce::MessageBoxIconType::NoIcon, this);
    dialog->addTextEditor ("name", chain.getPluginName (slot), "NAME");
    dialog->addButton ("Rename", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    ThemedDialogs::compactForm (*dialog, 320);
    keepAbovePinnedWindow (*dialog);

    juce::WeakReference<PluginChainComponent> weak (this);
    juce::Component::SafePointer<juce::AlertWindow> safeDialog (dialog);
    dialog->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [weak, instance, safeDialog] (int result)
                                 {
                                     // The text is read out of the dialog, so the dialog must
                                     // still exist as well as this component.
                                     if (result != 1 || weak == nullptr || safeDialog == nullptr)
                                         return;
                                     const auto name = safeDialog->getTextEditorContents ("name").trim();
                                     const auto index = weak->indexOfPlugin (instance);
                                     // Names are trimmed, so "  Lead " becomes "Lead" and a name
                                     // of blanks only leaves the old one in place.
                                     if (index < 0 || name.isEmpty())
                                         return;
                                     weak->chain.setPluginDisplayName (index, name);
                                     // An open editor window got its title when it was created and
                                     // does not follow the chain, so it is updated here.
                                     for (auto* window : weak->editorWindows)
                                         if (window->getInstance() == instance)
                                             window->setName (name);
                                     weak->rebuildRows();
                                     weak->chainChanged();
                                 }),
                             true);
}

void PluginChainComponent::setPluginIcon (int slot, const juce::String& key)
{
    // Picking the icon that is already ticked ends here, so the chain is not reported as changed.
    // An empty key stands for no icon.
    if (!juce::isPositiveAndBelow (slot, chain.getNumPlugins()) || chain.getPluginIcon (slot) == key)
        return;
    chain.setPluginIcon (slot, key);
    rebuildRows();
    chainChanged();
}

// The disabled flag belongs to the plug-in's description and is kept by the manager, while only
// the given slot is unloaded or retried here.
void PluginChainComponent::setPluginDisabled (int slot, bool disabled)
{
    quarantineCrashedEditors();
    juce::PluginDescription description;
    if (!chain.getPluginDescription (slot, description))
        return;

    manager.setDisabled (description, disabled);
    CrashReporter::note ((disabled ? "Disabled plugin: " : "Enabled plugin: ") + description.name);
    if (!disabled)
    {
        // The flag must be cleared before this call, since retryPlaceholder returns at once for a
        // disabled plug-in. It also does the rebuilding of the rows.
        retryPlaceholder (slot);
        return;
    }

    // A crashed slot has no instance here; its windows were let go by the quarantine above.
    if (auto* instance = chain.getPlugin (slot))
    {
        closeEditorFor (instance);
        pruneUndoEntriesFor (instance);
    }
    if (onBeforeSlotUnloaded)
        onBeforeSlotUnloaded (slot);
    chain.unloadToPlaceholder (slot, "Disabled");
    if (onSlotInstanceChanged)
        onSlotInstanceChanged (slot);
    rebuildRows();
    chainChanged();
}

// Tries to load the plug-in of a placeholder into its slot. Slots that are not missing and
// plug-ins that are still disabled are left alone.
void PluginChainComponent::retryPlaceholder (int slot)
{
    juce::PluginDescription description;
    if (!chain.isMissing (slot) || !chain.getPluginDescription (slot, description) ||
        manager.isDisabled (description))
        return;

    juce::String error;
    {
        LoadingActivity activity (description);
        error = chain.reloadPlaceholder (slot, manager.getFormatManager());
    }

    if (error.isEmpty())
    {
        if (onSlotInstanceChanged)
            onSlotInstanceChanged (slot);
    }
    else
    {
        // The slot stays a placeholder with one of two short reasons. If the reason is exactly
        // "Not installed", the warning names the file or identifier that was looked for; for any
        // other reason the row says "Could not load" and the warning shows the loader's own error.
        const auto reason =
            RigChainLoader::unavailableReason (description, error, manager.getFormatManager());
        const auto notInstalled = reason == "Not installed";
        chain.unloadToPlaceholder (slot, notInstalled ? "Not installed" : "Could not load");
        showWarning ("Could not load plugin",
                     description.name + ": " +
                         (notInstalled ? "not installed (" + description.fileOrIdentifier + ")" : error));
    }
    // Done after a failure too, since the placeholder's reason may have changed.
    rebuildRows();
    chainChanged();
}

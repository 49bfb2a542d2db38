// Scene editing from the preset bar: the scene buttons and their tooltips, adding, naming and
// renaming scenes, the scene context menu, copying one scene's settings onto another, and the
// one-time guide. Names go to the library at once; copied settings wait for the next save.
#include "main/MainComponent.h"

#include "look/ComponentIds.h"
#include "main/PresetBarDialogs.h"

namespace
{
// Works on a copy, so the caller's list stays as it was. The result can be empty, and callers then
// fall back to the scene's letter or treat the scene as unnamed.
juce::String paddedName (const juce::StringArray& names, int scene)
{
    auto padded = names;
    RigPreset::ensureSceneNameList (padded);
    return RigPreset::sanitiseSceneName (padded[scene]);
}
} // namespace

// Builds the tooltip in up to three parts: the letter, the custom name if it differs from the
// letter, and the shortcut. Scene 1 named CH starts as "B  CH", while scene 1 named B stays plain
// "B". An index outside 0 to 3 gives an empty string.
juce::String MainComponent::sceneTooltip (int scene) const
{
    if (!juce::isPositiveAndBelow (scene, 4))
        return {};
    const auto letter = RigPreset::defaultSceneName (scene);
    const auto name = paddedName (sceneTracker.sceneNames(), scene);
    auto text = name.isNotEmpty() && name != letter ? letter + "  " + name : letter;
    text = ShortcutManager::withShortcut (ShortcutManager::sceneAction (scene), text);
    // A scene that is not shown has no settings of its own to explain, so it gets the first line
    // only. The hint names the first shown scene, which need not be A.
    if (isSceneShownOnMainUi (scene))
    {
        const auto first = firstSceneIndex();
        const auto firstName = paddedName (sceneTracker.sceneNames(), first);
        text << "\n"
             << (scene == first ? juce::String ("New scenes start as a copy of this one.")
                                : "Keeps its own settings. To start it again from " + firstName +
                                      ", right-click " + firstName + " > Copy to scene.");
    }
    return text;
}

// Brings every scene button, the add button and the panels that show scene names into line with
// the tracker. Call it after a change to the names, the shown scenes or the active scene.
void MainComponent::updateSceneButtons()
{
    // Needs a pass of its own, because the first button's visibility depends on whether any of the
    // later scenes is shown.
    bool anyShown = false;
    for (int i = 0; i < 4; ++i)
        anyShown = anyShown || isSceneShownOnMainUi (i);

    bool visibilityChanged = false;
    for (int i = 0; i < 4; ++i)
    {
        auto& button = presetBar.sceneButtons[(size_t)i];
        const bool shown = isSceneShownOnMainUi (i);
        // With no scenes at all, A's button stays as a placeholder so the bar is not empty. With
        // only B and C shown, A is hidden like any other scene.
        const bool visible = shown || (i == 0 && !anyShown);
        visibilityChanged = visibilityChanged || button.isVisible() != visible;
        button.setVisible (visible);
        const auto name = paddedName (sceneTracker.sceneNames(), i);
        button.setButtonText (name.isNotEmpty() ? name : RigPreset::defaultSceneName (i));
        // The tracker has an active index even when the preset has no scenes. Requiring anyShown
        // keeps the placeholder A from looking selected.
        const bool active = anyShown && i == sceneTracker.activeScene();
        // The toggle only mirrors the tracker. Sending a notification here could run the button's
        // handlers as if the user had pressed it.
        button.setToggleState (active && visible, juce::dontSendNotification);
        auto& properties = button.getProperties();
        properties.set (PropertyKeys::sceneIndex, i);
        properties.set (PropertyKeys::sceneEnabled, true);
        properties.set (PropertyKeys::sceneActive, active);
        properties.set (PropertyKeys::sceneBar, true);
        button.setTooltip (i == 0 && !anyShown ? juce::String ("Scene A. Use + to add scenes.")
                                               : sceneTooltip (i));
        // Changing a component's property set does not redraw it, so the new drawing hints need an
        // explicit repaint.
        button.repaint();
    }
    // The add button is there only while at least one of the four scenes is free.
    bool fewer = false;
    for (int i = 0; i < 4; ++i)
        fewer = fewer || !isSceneShownOnMainUi (i);
    visibilityChanged = visibilityChanged || presetBar.addSceneButton.isVisible() != fewer;
    presetBar.addSceneButton.setVisible (fewer);
    guitarChainPanel.refreshSceneUi();
    // The layout is redone only when a button appeared or vanished; a changed name or highlight
    // needs no new positions.
    refreshJamSceneChoices();
    if (visibilityChanged)
        resized();
}

// Checks a batch of scene index and name pairs, then writes it to the preset library. Returns an
// empty string on success, otherwise a message for the user. Indices must be 0 to 3. An empty
// batch writes nothing and succeeds as long as the preset exists, which copySceneTo relies on when
// both scenes already have names.
juce::String MainComponent::nameScenes (int presetIndex,
                                        const std::vector<std::pair<int, juce::String>>& names)
{
    const auto* preset = presetSession.presets().getPreset (presetIndex);
    if (preset == nullptr)
        return "The preset is no longer in the library.";
    // The checks run on a copy with the new names merged in, so a blank or clashing name is turned
    // down before anything is written.
    auto list = preset->sceneNames;
    RigPreset::ensureSceneNameList (list);
    for (const auto& [scene, name] : names)
    {
        const auto clean = RigPreset::sanitiseSceneName (name);
        if (clean.isEmpty())
            return "Enter a name for scene " + RigPreset::defaultSceneName (scene) + ".";
        list.set (scene, clean);
    }
    // Compares each pair once, ignoring case and outer spaces, so "vs" clashes with "VS ". Blank
    // entries are skipped because several scenes may be unnamed at the same time.
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            if (list[a].trim().isNotEmpty() && list[a].trim().equalsIgnoreCase (list[b].trim()))
                return "Two scenes can't share the name \"" + list[a].trim() + "\".";
    // Writing starts only after the whole batch has passed. If the library still refuses a name,
    // lastWriteFailed() separates a storage failure from a name conflict.
    for (const auto& [scene, name] : names)
        if (!presetSession.presets().setSceneName (presetIndex, scene, name.trim()))
            return presetSession.presets().lastWriteFailed()
                       ? juce::String ("The preset library could not be written, so the name was not saved.")
                       : juce::String ("Another scene already has that name.");
    return {};
}

// Follows a successful nameScenes: takes the names back from the library into the tracker, then
// updates snapshots, buttons and session. The scene argument is used only if the active scene
// turns out not to be shown.
void MainComponent::applySceneNamesChanged (int scene)
{
    const auto* preset = presetSession.presets().getPreset (currentPresetIndex);
    if (preset == nullptr)
        return;
    sceneTracker.sceneNames() = preset->sceneNames;
    RigPreset::ensureSceneNameList (sceneTracker.sceneNames());
    // Has to come after the names are copied in, since it works from the names the tracker holds.
    ensureNamedSceneSnapshots();
    // Adding a scene while a shown scene is active leaves the player where they are. Only when the
    // active scene has no button does the view move to the newly named one.
    if (!isSceneShownOnMainUi (sceneTracker.activeScene()))
        switchToScene (scene);
    updateSceneButtons();
    persistSession();
    // Names are already in the library, so a rig without edits gets a new clean reference point.
    // With unsaved edits this is skipped, or those edits would be taken as saved.
    if (!sceneTracker.isDirty())
        markCleanFromCurrentState();
}

// Returns true only on the call that really shows the guide. The flag is stored before the dialog
// opens, so a second call while it is still open does nothing.
bool MainComponent::showSceneGuideOnce()
{
    if (loadFlag (Flags::sceneGuideShown, false))
        return false;
    saveFlag (Flags::sceneGuideShown, true);
    PresetBarDialogs::inform (
        "How scenes work",
        "Each scene is its own version of every plugin's settings in this preset. Switch scenes with the "
        "scene "
        "buttons, the keys 1 to 4, or a MIDI footswitch.\n\n- A new scene starts as a copy of scene A. After "
        "that it "
        "is independent: changing A doesn't change it.\n- Change a plugin while on a scene and the change "
        "stays on "
        "that scene. Press SAVE to keep it.\n- A letter on a plugin's row shows the scenes whose settings "
        "for it "
        "differ from A's.\n- To start a scene again from A, right-click A and choose Copy to scene.",
        this);
    return true;
}

// A manager window that exists but is hidden does not count, so scene dialogs still open then.
bool MainComponent::libraryManagerShown() const
{
    return libraryManagerWindow != nullptr && libraryManagerWindow->isVisible();
}

// Chooses which scene to add, asks for its name, and hands the answer to nameScenes and
// applySceneNamesChanged. The work after the dialog happens in a callback, so this method returns
// before a scene exists.
void MainComponent::promptToAddScene()
{
    if (!presetIndexStillNames (currentPresetIndex, currentPresetName))
    {
        PresetBarDialogs::inform (
            "Add a Scene",
            "Scenes belong to a preset. Save this rig as a preset first, then add scenes to it.", this);
        return;
    }
    // The open Preset Manager edits the same names: a second dialog over it would disagree with it.
    if (libraryManagerShown())
    {
        openSceneSetup();
        return;
    }
    // One pass finds both whether the preset has scenes and the lowest free index. With A and C
    // shown, added becomes 1, so the gap at B is filled before D.
    bool hadScenes = false;
    int added = -1;
    for (int i = 0; i < 4; ++i)
    {
        hadScenes = hadScenes || isSceneShownOnMainUi (i);
        if (added < 0 && !isSceneShownOnMainUi (i))
            added = i;
    }
    // Without scenes the loop picks 0, but the present sound is to become A. The new scene is
    // therefore B, and the form asks for both names.
    if (!hadScenes)
        added = 1;
    // All four scenes are in use, so there is nothing to add.
    if (added < 0)
        return;

    const auto letter = RigPreset::defaultSceneName (added);
    auto* window = PresetBarDialogs::form (
        "Add a Scene",
        hadScenes
            ? "Scene " + letter +
                  " starts as a copy of the first scene, then keeps its own settings for every plugin. Name "
                  "it "
                  "with up to 3 characters."
            : juce::String ("Scenes switch between sounds in this preset. Name the sound you have now (scene "
                            "A) and the new scene B, up to 3 characters each. B starts as a copy of A."),
        this);
    if (!hadScenes)
        PresetBarDialogs::addField (*window, "first", "SCENE A (NOW)", "A", 3);
    PresetBarDialogs::addField (*window, "name", hadScenes ? "SCENE " + letter : juce::String ("NEW SCENE B"),
                                letter, 3);
    // The component can be destroyed while the form is open. The callback reaches it through this
    // pointer, which turns null in that case.
    juce::Component::SafePointer<MainComponent> weak (this);
    PresetBarDialogs::show (
        window, {"Add", "Preset Manager..."},
        [weak, hadScenes, added, presetName = currentPresetName] (int result, juce::AlertWindow& form)
        {
            auto* self = weak.getComponent();
            // The preset name was captured when the form opened. If another preset has been loaded
            // since, the answer belongs to the old one and is dropped.
            if (self == nullptr || self->currentPresetName != presetName)
                return;
            // Results follow the order of the buttons, 1 for Add and 2 for the manager. Closing
            // the form any other way falls through to the next test and changes nothing.
            if (result == 2)
                self->openSceneSetup();
            if (result != 1)
                return;
            std::vector<std::pair<int, juce::String>> names;
            // The "first" field exists only when the preset had no scenes, so it must be read
            // under the same condition that added it.
            if (!hadScenes)
                names.emplace_back (0, form.getTextEditorContents ("first"));
            names.emplace_back (added, form.getTextEditorContents ("name"));
            // Both names go in one batch, so a clash between the names for A and B is caught
            // before either is written.
            const auto error = self->nameScenes (self->currentPresetIndex, names);
            if (error.isNotEmpty())
            {
                PresetBarDialogs::warn ("Could not add the scene", error, self);
                return;
            }
            self->applySceneNamesChanged (added);
            self->showSceneGuideOnce();
        });
}

// Serves both for renaming a shown scene and for giving a hidden one its first name, which makes
// it appear. Does nothing for a bad index or when the current preset can no longer be matched to
// the library.
void MainComponent::promptToRenameScene (int scene)
{
    if (!juce::isPositiveAndBelow (scene, 4) ||
        !presetIndexStillNames (currentPresetIndex, currentPresetName))
        return;
    // The open manager edits the same names, so the user is sent there instead of getting a second
    // editor.
    if (libraryManagerShown())
    {
        openSceneSetup();
        return;
    }
    const bool shown = isSceneShownOnMainUi (scene);
    const auto letter = RigPreset::defaultSceneName (scene);
    auto* window = PresetBarDialogs::form (shown ? "Rename Scene" : "Name Scene " + letter,
                                           "Up to 3 characters (like VS, CH, SOL).", this);
    // The field starts with the present name, or with the letter for a scene that has none yet, so
    // confirming at once gives a valid name.
    PresetBarDialogs::addField (*window, "name", "SCENE " + letter,
                                shown ? paddedName (sceneTracker.sceneNames(), scene) : letter, 3);
    juce::Component::SafePointer<MainComponent> weak (this);
    PresetBarDialogs::show (
        window, {shown ? "Rename" : "Name"},
        [weak, scene, presetName = currentPresetName] (int result, juce::AlertWindow& form)
        {
            auto* self = weak.getComponent();
            // Cancelling, a destroyed component or a different preset each end here, before any
            // name is touched.
            if (result != 1 || self == nullptr || self->currentPresetName != presetName)
                return;
            const auto error =
                self->nameScenes (self->currentPresetIndex, {{scene, form.getTextEditorContents ("name")}});
            if (error.isNotEmpty())
                PresetBarDialogs::warn ("Could not rename the scene", error, self);
            else
                self->applySceneNamesChanged (scene);
        });
}

// Item ids tie the menu to the callback: 1 and 2 are the learn commands, 3 to 5 the scene
// commands, and 10 to 13 a copy to scene id minus 10. Keep these ranges apart when adding items.
void MainComponent::showSceneContextMenu (int scene)
{
    if (!juce::isPositiveAndBelow (scene, 4))
        return;
    const bool loaded = presetIndexStillNames (currentPresetIndex, currentPresetName);
    const bool shown = isSceneShownOnMainUi (scene);
    juce::PopupMenu menu;
    menu.addSectionHeader ("Scene " + RigPreset::defaultSceneName (scene));
    menu.addItem (3, shown ? "Rename scene..." : "Name scene...", loaded);
    menu.addItem (4, "Set up scenes in Preset Manager...", loaded);
    juce::PopupMenu copies;
    // The scene itself is left out, so for scene 1 the ids are 10, 12 and 13. Hidden scenes are
    // offered as "(new)", because copying onto one gives it a name and a button.
    for (int other = 0; other < 4; ++other)
        if (other != scene)
            copies.addItem (10 + other, isSceneShownOnMainUi (other)
                                            ? "Scene " + paddedName (sceneTracker.sceneNames(), other)
                                            : "Scene " + RigPreset::defaultSceneName (other) + " (new)");
    // Copying reads and writes plugin settings, so it is off while the rig is being restored or
    // the chain is changing. copySceneTo tests this again, since the state can change while the
    // menu is open.
    menu.addSubMenu ("Copy to scene", copies, loaded && !startupRestoring && !sceneTracker.isChainMutating());
    menu.addItem (5, "Show scene letters on plugins", true, guitarChainPanel.areSceneLettersVisible());
    menu.addSeparator();
    menu.addItem (1, "Learn keyboard shortcut...", menuTargets.learnKeyboardShortcut != nullptr);
    menu.addItem (2, "Learn MIDI control...", menuTargets.learnMidiControl != nullptr);

    juce::Component::SafePointer<MainComponent> weak (this);
    menu.showMenuAsync (
        juce::PopupMenu::Options().withTargetComponent (&presetBar.sceneButtons[(size_t)scene]),
        [weak, scene, presetName = currentPresetName] (int result)
        {
            auto* self = weak.getComponent();
            if (self == nullptr)
                return;
            // Scene letters and the learn commands are not tied to a preset, so they are handled
            // before the preset name is compared.
            if (result == 5)
            {
                // Reads the setting again at the moment of choice, not when the menu was built,
                // and stores the flipped value for later sessions.
                const bool letters = !self->guitarChainPanel.areSceneLettersVisible();
                self->guitarChainPanel.setSceneLettersVisible (letters);
                self->saveFlag (Flags::showPluginSceneLetters, letters);
                return;
            }
            if (result == 1 || result == 2)
            {
                self->applyShortcutContextMenuResult (result, ShortcutManager::sceneAction (scene));
                return;
            }
            // From here on the commands act on the preset the menu was opened for, so they are
            // dropped if another one is loaded now.
            if (self->currentPresetName != presetName)
                return;
            if (result == 3)
                self->promptToRenameScene (scene);
            else if (result == 4)
                self->openSceneSetup();
            else if (result >= 10 && result < 14)
                self->promptToCopyScene (scene, result - 10);
        });
}

// Asks for confirmation when the destination is already in use, then lets copySceneTo do the work
// and reports its message.
void MainComponent::promptToCopyScene (int from, int to)
{
    if (libraryManagerShown())
    {
        PresetBarDialogs::inform ("Copy Scene", "Close the Preset Manager before copying a scene.", this);
        return;
    }
    // Switching or copying scenes raises this number. Comparing it when the user confirms drops a
    // request whose scenes have moved on since the question was asked.
    const auto revision = sceneTracker.revision();
    juce::Component::SafePointer<MainComponent> weak (this);
    auto copy = [weak, from, to, revision, presetName = currentPresetName]
    {
        auto* self = weak.getComponent();
        if (self == nullptr || self->currentPresetName != presetName ||
            self->sceneTracker.revision() != revision)
            return;
        if (const auto error = self->copySceneTo (from, to); error.isNotEmpty())
            PresetBarDialogs::warn ("Could not copy scene", error, self);
    };
    // A hidden destination has no visible settings to lose, so the copy runs at once without a
    // question.
    if (!isSceneShownOnMainUi (to))
    {
        copy();
        return;
    }
    const auto fromName = isSceneShownOnMainUi (from) ? paddedName (sceneTracker.sceneNames(), from)
                                                      : RigPreset::defaultSceneName (from);
    PresetBarDialogs::confirm (juce::MessageBoxIconType::QuestionIcon, "Copy Scene",
                               "Replace scene " + paddedName (sceneTracker.sceneNames(), to) +
                                   " with the settings from scene " + fromName +
                                   "? The destination keeps its name. Save the preset to keep this change.",
                               this, copy);
}

// Copies the state, parameters and bypass of one scene onto another for every slot, and loads them
// into the live plugins if the destination is active. Returns an empty string on success or a
// message. The settings stay in the tracker until the preset is saved; only names made up here go
// to the library.
juce::String MainComponent::copySceneTo (int from, int to)
{
    if (!juce::isPositiveAndBelow (from, 4) || !juce::isPositiveAndBelow (to, 4) || from == to ||
        !presetIndexStillNames (currentPresetIndex, currentPresetName))
        return "Choose two different scenes in a saved preset.";
    if (startupRestoring || sceneTracker.isChainMutating() || loadingPreset)
        return "Wait for the preset to finish loading, then try again.";

    // Names are prepared on a copy and reach the tracker only once the library has accepted them.
    auto names = sceneTracker.sceneNames();
    RigPreset::ensureSceneNameList (names);
    std::vector<std::pair<int, juce::String>> generated;
    // Both scenes need a name to be shown, so an unnamed one gets its letter. If another scene
    // already uses that letter in either case, a number is added: with A named "b", scene B
    // becomes "B1".
    for (const auto scene : {from, to})
    {
        if (RigPreset::sanitiseSceneName (names[scene]).isNotEmpty())
            continue;
        const auto letter = RigPreset::defaultSceneName (scene);
        auto taken = [&names] (const juce::String& candidate)
        {
            for (const auto& name : names)
                if (name.trim().equalsIgnoreCase (candidate))
                    return true;
            return false;
        };
        auto name = letter;
        for (int n = 1; taken (name); ++n)
            name = letter + juce::String (n);
        names.set (scene, name);
        generated.emplace_back (scene, name);
    }

    ensureSlotSceneCount();
    ensureNamedSceneSnapshots();
    // The active scene's record can lag behind the knobs. Capturing it first makes the copy use
    // what is heard now, and gives the rollback below the current settings to return to.
    if (sceneTracker.activeScene() == from || sceneTracker.activeScene() == to)
        for (int slot = 0; slot < guitarChain().getNumPlugins(); ++slot)
            if (guitarChain().getPlugin (slot) != nullptr)
                captureSlotSceneFromLive (slot, sceneTracker.activeScene());

    // Taken after the capture and before the copy. Taken any earlier, a rollback would bring back
    // older settings than the ones in use.
    const auto before = sceneTracker.slots();
    const auto count = juce::jmin ((int)sceneTracker.slots().size(), guitarChain().getNumPlugins());
    const auto f = (size_t)from, t = (size_t)to;
    for (int slot = 0; slot < count; ++slot)
    {
        auto& record = sceneTracker.slots()[(size_t)slot];
        record.sceneState[t] = record.sceneState[f];
        record.sceneParams[t] = record.sceneParams[f];
        record.sceneBypassed[t] = record.sceneBypassed[f];
    }

    // An inactive destination needs only its records changed. An active one must also be loaded
    // into the running plugins.
    if (to == sceneTracker.activeScene())
    {
        // Ends any fade that applySlotScene starts, on the error returns as well.
        const SceneFadeScope fade{*this};
        // Loading settings makes plugins report changes. Muting keeps these from being taken for
        // user edits, and both ways out of this block must unmute.
        sceneTracker.muteChanges();
        int failed = -1;
        for (int slot = 0; slot < count && failed < 0; ++slot)
            if (guitarChain().getPlugin (slot) != nullptr && !applySlotScene (slot, to, false))
                failed = slot;
        if (failed >= 0)
        {
            // The records go back first, because applySlotScene loads from them.
            sceneTracker.slots() = before;
            bool restored = true;
            // Slots after the failed one were never touched. The call stands before "&& restored",
            // so each remaining plugin is tried even after one could not be restored.
            for (int slot = 0; slot <= failed; ++slot)
                if (guitarChain().getPlugin (slot) != nullptr)
                    restored = applySlotScene (slot, sceneTracker.activeScene(), false) && restored;
            sceneTracker.unmuteChanges();
            return restored
                       ? "A plugin could not load the copied scene. The original settings were restored."
                       : "A plugin could not load or restore its settings. Reload the preset before saving.";
        }
        sceneTracker.unmuteChanges();
    }

    if (const auto error = nameScenes (currentPresetIndex, generated); error.isNotEmpty())
    {
        sceneTracker.slots() = before;
        return error;
    }
    sceneTracker.sceneNames() = names;
    // Edit watching on the active scene starts again from the copied values. Clearing
    // watchBaselineTaken keeps later checks from comparing against the baseline taken before the
    // copy.
    if (to == sceneTracker.activeScene())
        for (auto& record : sceneTracker.slots())
        {
            record.watchSceneState = record.sceneState[t];
            record.watchSceneParams = record.sceneParams[t];
            record.watchSceneBypass = record.sceneBypassed[t];
            record.dirtyAtWatchStart = true;
            record.watchBaselineTaken = false;
        }
    // Makes any copy question that is still open out of date.
    sceneTracker.setRevision (sceneTracker.revision() + 1);
    sceneTracker.latchEdit();
    updateSaveGlow();
    updateSceneButtons();
    persistSession();
    return {};
}

// Returns the scene names with "*" after those that differ from the saved preset, such as "CH*".
// An unnamed scene is left blank unless it is active and changed, when it reads like "Scene A*".
juce::StringArray MainComponent::getJamSceneNames() const
{
    auto names = sceneTracker.sceneNames();
    RigPreset::ensureSceneNameList (names);
    for (int scene = 0; scene < 4; ++scene)
    {
        const auto name = names[scene];
        if ((scene != sceneTracker.activeScene() && name.isEmpty()) || !jamSceneHasUnsavedChanges (scene))
            continue;
        names.set (scene, (name.isEmpty() ? "Scene " + RigPreset::defaultSceneName (scene) : name) + "*");
    }
    return names;
}

// Compares names first, then stored settings. A missing preset or a bad index counts as changed,
// since there is nothing saved to match.
bool MainComponent::jamSceneHasUnsavedChanges (int scene) const
{
    const auto* preset = presetSession.presets().getPreset (currentPresetIndex);
    if (preset == nullptr || !juce::isPositiveAndBelow (scene, 4))
        return true;
    if (paddedName (sceneTracker.sceneNames(), scene) != paddedName (preset->sceneNames, scene))
        return true;
    // Names are compared even on a clean rig, but settings only on a dirty one. Equal slot counts
    // keep the loop index valid in both lists.
    if (!sceneTracker.isDirty() || (int)sceneTracker.slots().size() != preset->slots.size() ||
        sceneTracker.slots().empty())
        return false;
    for (int slot = 0; slot < preset->slots.size(); ++slot)
    {
        const auto& record = sceneTracker.slots()[(size_t)slot];
        const auto& stored = preset->slots.getReference (slot);
        const auto s = (size_t)scene;
        // An empty state means nothing was captured for that scene, so it is not a difference.
        // Bypass is compared regardless.
        if ((!record.sceneState[s].isEmpty() && record.sceneState[s] != stored.stateForScene (scene)) ||
            record.sceneBypassed[s] != stored.bypassedForScene (scene))
            return true;
        // For the active scene, an edit may show in the parameters while the stored state still
        // matches. This counts only after an edit and with a baseline to compare against.
        if (scene == sceneTracker.activeScene() && record.editedInScene && record.watchBaselineTaken &&
            !record.sceneParams[s].isEmpty() && record.sceneParams[s] != record.watchBaselineParams)
            return true;
    }
    return false;
}

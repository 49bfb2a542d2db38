/*
 * Fills the preset box from the Tonvik library and carries out the commands that load, reload and
 * save presets or start Tonvik. The box works with item ids, while the processor is addressed by
 * preset name; presetNames translates between them and must be filled in step with the box.
 * Commands that would discard edits or overwrite a different preset go through confirm first, and
 * the action runs from its callback. The preset and settings menus offer the same commands under
 * different item numbers, so each has its own handler.
 */
#include "fx/TonvikFxEditor.h"

#include "engine/rig/RigLibraryPaths.h"
#include "fx/TonvikFxLog.h"
#include "platform/DesktopOpen.h"

namespace
{
// ComboBox reserves id 0 for "nothing selected", so real items start at 1. Preset ids are 100 plus
// the position in presetNames: id 103 is presetNames[3].
constexpr int emptyRigId = 1;
constexpr int firstPresetId = 100;
} // namespace

// Reads the library and rebuilds the box only if its contents changed or force is set; otherwise
// just the shown selection is updated.
void TonvikFxEditor::refreshPresetList (bool force)
{
    auto& library = processor.getLibrary();
    library.refresh (force);
    const auto entries = library.getEntries();
    // The group is part of the key, so moving a preset to another group also triggers a rebuild.
    juce::StringArray keys;
    for (const auto& entry : entries)
        keys.add (entry.group + "/" + entry.name);

    // With an empty library both key lists are empty and equal from the start; the item count
    // makes sure the box is still filled the first time.
    if (!force && keys == presetListKeys && presetBox.getNumItems() > 0)
    {
        showCurrentPreset();
        return;
    }

    presetListKeys = keys;
    // Cleared without notification, so that refilling the box is not taken for a choice by the
    // user.
    presetBox.clear (juce::dontSendNotification);
    presetNames.clear();
    presetBox.addItem ("Empty rig (no plugins)", emptyRigId);

    // Adds one group's presets. The heading waits for the first match, so a group without entries
    // leaves no bare heading. The id is taken from the size of presetNames before the name is
    // added, which keeps the two aligned.
    const auto addGroup = [&] (const juce::String& group, const juce::String& heading)
    {
        bool headed = false;
        for (const auto& entry : entries)
            if (entry.group == group)
            {
                if (!headed)
                    presetBox.addSectionHeading (heading);
                headed = true;
                presetBox.addItem (entry.name, firstPresetId + presetNames.size());
                presetNames.add (entry.name);
            }
    };
    // Empty group names are skipped here because ungrouped presets are added once, after all the
    // named groups.
    for (const auto& group : library.getGroups())
        if (group.isNotEmpty())
            addGroup (group, group);
    addGroup ({}, library.getUngroupedLabel());
    showCurrentPreset();
}

// Makes the box follow the processor: nothing selected without a rig, the source preset if it is
// listed, or else the rig's own name as free text.
void TonvikFxEditor::showCurrentPreset()
{
    if (!processor.hasLoadedRig())
    {
        presetBox.setSelectedId (0, juce::dontSendNotification);
        return;
    }
    const auto source = processor.getSourcePreset();
    // The lookup is by name alone, so if two groups hold the same name the first one listed is
    // selected.
    if (const auto index = presetNames.indexOf (source); source.isNotEmpty() && index >= 0)
    {
        presetBox.setSelectedId (firstPresetId + index, juce::dontSendNotification);
        return;
    }
    const auto name = processor.getRig().name;
    presetBox.setText ((name.isEmpty() ? juce::String ("New rig") : name) + "  (not in library)",
                       juce::dontSendNotification);
}

void TonvikFxEditor::presetChosen()
{
    const auto id = presetBox.getSelectedId();
    // The name is taken now: the list is read again while the question shows, and an id may then
    // stand for another preset. A preset gone meanwhile is reported by the load.
    const auto index = id - firstPresetId;
    // Id 0 and the empty rig's id give a negative index and so an empty name; choose then clears
    // the rig for the latter and does nothing for the former.
    const auto name =
        juce::isPositiveAndBelow (index, presetNames.size()) ? presetNames[index] : juce::String();
    const auto choose = [this, id, name]
    {
        if (id == emptyRigId)
            processor.clearRig();
        else if (name.isNotEmpty())
            processor.loadLibraryPreset (name);
    };

    if (!processor.isEdited())
    {
        choose();
        return;
    }
    // The box already displays the new choice. It is set back to the current rig before asking, so
    // it stays right if the user cancels.
    showCurrentPreset();
    confirm (
        "Replace the edited rig?",
        "Your changes to this rig have not been saved to the Tonvik library. They stay in this project only "
        "until you choose another preset.",
        "REPLACE", choose);
}

// A rig can remember a source preset that the library no longer holds, so both conditions are
// needed before reloading or saving in place.
bool TonvikFxEditor::sourceInLibrary()
{
    const auto source = processor.getSourcePreset();
    return source.isNotEmpty() && processor.getLibrary().contains (source);
}

juce::PopupMenu TonvikFxEditor::buildPresetMenu()
{
    // Refreshed before the menu is built, so the reload item is enabled according to the library
    // as it is now.
    refreshPresetList (false);
    const auto inLibrary = sourceInLibrary();
    juce::PopupMenu menu;
    menu.addItem (1,
                  inLibrary ? "Reload \"" + processor.getSourcePreset() + "\" from Tonvik"
                            : juce::String ("Reload from Tonvik"),
                  inLibrary);
    menu.addItem (2, "Refresh preset list");
    menu.addSeparator();
    menu.addItem (3, "Save as new preset...", processor.hasLoadedRig());
    return menu;
}

void TonvikFxEditor::presetMenuChosen (int result)
{
    if (result == 1)
        reloadFromTonvik();
    else if (result == 2)
        refreshPresetList (true);
    else if (result == 3)
        showSaveAsDialog();
}

void TonvikFxEditor::showPresetMenu()
{
    showMenu (buildPresetMenu(), &presetBox,
              [] (TonvikFxEditor& editor, int result) { editor.presetMenuChosen (result); });
}

// A library problem takes the place of the preset count. The number of skipped presets follows in
// either case, as in "12 presets in your Tonvik library (2 could not be read)".
juce::String TonvikFxEditor::librarySummary()
{
    auto& library = processor.getLibrary();
    auto summary = library.getProblem().isNotEmpty()
                       ? library.getProblem()
                       : juce::String (library.getEntries().size()) + " presets in your Tonvik library";
    if (library.getNumSkipped() > 0)
        summary << " (" << library.getNumSkipped() << " could not be read)";
    return summary;
}

juce::PopupMenu TonvikFxEditor::buildSettingsMenu()
{
    auto& inventory = processor.getInventory();
    // Brings the plugin count shown under ABOUT up to date.
    inventory.refresh();
    const auto source = processor.getSourcePreset();
    juce::PopupMenu menu;
    menu.addItem (5, "Save as new preset...", processor.hasLoadedRig());
    menu.addItem (1,
                  source.isNotEmpty() ? "Reload \"" + source + "\" from Tonvik"
                                      : juce::String ("Reload preset from Tonvik"),
                  sourceInLibrary());
    menu.addItem (2, "Refresh preset list");
    menu.addSeparator();
    // Both file items are enabled only while their file exists, as there would be nothing to
    // reveal.
    menu.addItem (3, "Show preset library in file manager", processor.getLibrary().getFile().existsAsFile());
    menu.addItem (4, "Show Tonvik FX log", TonvikFxLog::file().existsAsFile());
    menu.addSeparator();
    menu.addSectionHeader ("ABOUT");
    // The ABOUT lines are disabled items, so settingsMenuChosen needs no cases for their numbers.
    menu.addItem (10, librarySummary(), false);
    menu.addItem (11, juce::String (inventory.getNumKnownPlugins()) + " plugins found by Tonvik's scan",
                  false);
    menu.addItem (13, "Tonvik FX " + juce::String (TonvikFxProcessor::version), false);
    return menu;
}

void TonvikFxEditor::settingsMenuChosen (int result)
{
    switch (result)
    {
    case 1:
        reloadFromTonvik();
        break;
    case 2:
        refreshPresetList (true);
        break;
    case 3:
        DesktopOpen::reveal (processor.getLibrary().getFile());
        break;
    case 4:
        DesktopOpen::reveal (TonvikFxLog::file());
        break;
    case 5:
        showSaveAsDialog();
        break;
    default:
        break;
    }
}

void TonvikFxEditor::showSettingsMenu()
{
    showMenu (buildSettingsMenu(), &settingsButton,
              [] (TonvikFxEditor& editor, int result) { editor.settingsMenuChosen (result); });
}

// Overwrites the source preset without a question, keeping the rig's group. A rig whose source is
// absent from the library has to be named first.
void TonvikFxEditor::save()
{
    if (sourceInLibrary())
        processor.saveToLibrary (processor.getSourcePreset(), processor.getRig().group);
    else
        showSaveAsDialog();
}

void TonvikFxEditor::showSaveAsDialog()
{
    if (!processor.hasLoadedRig())
        return;
    auto& library = processor.getLibrary();
    // Picks up groups added since the last read before they are offered as choices.
    library.refresh (false);
    const auto groups = library.getGroups();
    juce::StringArray choices (library.getUngroupedLabel());
    choices.addArray (groups);
    const auto& rig = processor.getRig();
    // Choice 0 is the ungrouped label, so groups are shifted by one: the group at position 1 is
    // choice 2. A group the library no longer has gives -1 + 1 = 0 and falls back to ungrouped.
    const auto selected = rig.group.isEmpty() ? 0 : groups.indexOf (rig.group) + 1;

    auto savePrompt = std::make_unique<TonvikFxPrompt> (
        "Save to Tonvik", "Save this rig as a preset in your Tonvik library.", "SAVE", "CANCEL");
    savePrompt->addNameFields (rig.name.isEmpty() ? juce::String ("New rig") : rig.name, choices, selected,
                               0);
    showPrompt (std::move (savePrompt),
                [this] (const juce::String& name, const juce::String& group) { saveAs (name, group); });
}

void TonvikFxEditor::saveAs (const juce::String& name, const juce::String& group)
{
    if (name.isEmpty())
        return;
    // Saving under the source preset's own name is an ordinary save and needs no question; only
    // another preset's name does.
    if (processor.getLibrary().contains (name) && name != processor.getSourcePreset())
    {
        confirm ("Replace \"" + name + "\"?",
                 "Your Tonvik library already has a preset called \"" + name +
                     "\". Replace it with this rig?",
                 "REPLACE", [this, name, group] { processor.saveToLibrary (name, group); });
        return;
    }
    processor.saveToLibrary (name, group);
}

void TonvikFxEditor::reloadFromTonvik()
{
    const auto name = processor.getSourcePreset();
    if (!sourceInLibrary())
        return;
    if (!processor.isEdited())
    {
        processor.loadLibraryPreset (name);
        return;
    }
    // The name is captured, so the preset loaded is the one named in the question, even if the
    // rig's source changes while it shows.
    confirm ("Reload \"" + name + "\"?",
             "Your changes to this rig will be replaced by the preset saved in Tonvik.", "RELOAD",
             [this, name] { processor.loadLibraryPreset (name); });
}

void TonvikFxEditor::openTonvik()
{
    const auto application = RigLibraryPaths::standaloneExecutable();
    // A default File means that no Tonvik executable is known.
    if (application == juce::File())
    {
        inform ("Open Tonvik",
                "Tonvik FX could not find Tonvik on this computer. Start Tonvik once and this button "
                "will open it from then on.");
        return;
    }
    TonvikFxLog::write ("Opening Tonvik: " + application.getFullPathName());
    // An argument list, never a shell; the application outlives this process handle.
    juce::ChildProcess process;
    // The 0 asks JUCE not to capture the output of the started application.
    if (!process.start (juce::StringArray (application.getFullPathName()), 0))
        TonvikFxLog::write ("  could not start Tonvik");
}

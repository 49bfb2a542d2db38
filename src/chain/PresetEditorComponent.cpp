/*
 * Runs the page that edits preset groups, presets and the four scene names of the chosen preset.
 * User actions go to the PresetManager first, and the lists, the group box and the fields are then
 * refilled from it. The library can reorder itself, so the selection is kept as an index together
 * with a name, and findSelectionAgain uses the name to repair the index. While the page refills
 * controls, listGuard silences list callbacks and fieldGuard stops scene names from being saved. A
 * timer compares revision, count and names to pick up edits made elsewhere.
 */
#include "chain/PresetEditorComponent.h"

#include "chain/LibraryPageLayout.h"
#include "chain/LibraryPrompts.h"
#include "engine/rig/RigPreset.h"
#include "look/BarlowFonts.h"
#include "look/ComponentIds.h"
#include "look/CorvaleLookAndFeel.h"
#include "storage/PresetManager.h"

namespace
{
const juce::String refusedName ("Enter a unique non-empty name.");

// Why the store refused an edit: a name it does not take, or a library it could not write (a
// full disk, or a file it could not read or that a newer Tonvik wrote, which it never replaces).
juce::String refusal (const PresetManager& library)
{
    // The order matters: a library that may not be written is reported first, then a failed write,
    // and a refused name is what remains.
    if (!library.isWritable())
        return "The preset library was written by a newer version of Tonvik or could not be read, so "
               "Tonvik does not change it. Nothing was changed.";
    if (library.lastWriteFailed())
        return "The preset library could not be written (the disk may be full or read-only). Nothing was "
               "changed.";
    return refusedName;
}

void styleSectionLabel (juce::Label& label)
{
    label.setFont (CorvaleLookAndFeel::displayFont (10.5f, juce::Font::bold));
    label.setColour (juce::Label::textColourId, CorvaleLookAndFeel::textDim);
    label.setJustificationType (juce::Justification::centredLeft);
    label.setBorderSize ({});
}

std::unique_ptr<juce::TextButton> makeButton (const juce::String& text, const juce::String& tooltip)
{
    auto button = std::make_unique<juce::TextButton> (text);
    button->setTooltip (tooltip);
    button->setColour (juce::TextButton::buttonColourId, CorvaleLookAndFeel::field);
    button->setColour (juce::TextButton::textColourOffId, CorvaleLookAndFeel::textPrimary);
    return button;
}

using LibraryPageLayout::takeRight;
} // namespace

int PresetEditorComponent::GroupListModel::getNumRows()
{
    // The ungrouped row is left out when it is hidden. With no groups it is always present, so the
    // list has at least one row.
    return page.library.getNumGroups() + (page.ungroupedHidden() ? 0 : 1);
}

void PresetEditorComponent::GroupListModel::paintListBoxItem (int row, juce::Graphics& g, int width,
                                                              int height, bool selected)
{
    // A bucket is the page's own numbering: 0 for the ungrouped presets and g + 1 for group g. It
    // equals the list row except when the ungrouped row is hidden, where row 0 is bucket 1.
    const auto bucket = row + (page.ungroupedHidden() ? 1 : 0);
    const auto name = bucket == 0 ? page.library.getUngroupedLabel() : page.library.getGroupName (bucket - 1);
    LibraryPageLayout::paintNameRow (g, name, width, height, selected);
}

void PresetEditorComponent::GroupListModel::selectedRowsChanged (int lastRowSelected)
{
    // A negative row means the selection was cleared. The guard is set when the page itself moves
    // the selection, so only the user's choice goes further.
    if (lastRowSelected < 0 || page.listGuard)
        return;
    page.selectGroupRow (lastRowSelected + (page.ungroupedHidden() ? 1 : 0));
}

int PresetEditorComponent::PresetListModel::getNumRows()
{
    return page.visiblePresets.size();
}

void PresetEditorComponent::PresetListModel::paintListBoxItem (int row, juce::Graphics& g, int width,
                                                               int height, bool selected)
{
    if (selected)
        RoundedListBox::paintRowHighlight (g, width, height);
    // A row beyond the visible presets is not looked up, so a repaint that comes before the list
    // is updated stays within the array.
    if (juce::isPositiveAndBelow (row, page.visiblePresets.size()))
        RoundedListBox::paintRowText (g, page.library.getPresetName (page.visiblePresets[row]),
                                      {0, 0, width, height}, CorvaleLookAndFeel::textPrimary);
}

void PresetEditorComponent::PresetListModel::selectedRowsChanged (int lastRowSelected)
{
    if (lastRowSelected < 0 || page.listGuard)
        return;
    page.selectPresetRow (lastRowSelected);
}

PresetEditorComponent::PresetEditorComponent (PresetManager& store) : library (store)
{
    for (auto* label : {&groupsLabel, &presetsLabel, &moveLabel, &scenesLabel})
    {
        styleSectionLabel (*label);
        addAndMakeVisible (*label);
    }
    for (auto* list : {&groupList, &presetList})
    {
        list->setRowHeight (28);
        list->setOutlineThickness (1);
        addAndMakeVisible (*list);
    }

    // The button constants used below index these arrays, so the order here must match them.
    groupButtons = {makeButton ("ADD", "Add group"), makeButton ("RENAME", "Rename group"),
                    makeButton ("DELETE", "Delete group")};
    presetButtons = {makeButton ("DONE", {}), makeButton ("RENAME", "Rename preset"),
                     makeButton ("DELETE", "Delete preset")};
    for (auto& button : groupButtons)
        addAndMakeVisible (*button);
    for (auto& button : presetButtons)
        addAndMakeVisible (*button);
    groupButtons[addGroupButton]->onClick = [this] { promptAddGroup(); };
    groupButtons[renameGroupButton]->onClick = [this] { promptRenameGroup(); };
    groupButtons[deleteGroupButton]->onClick = [this] { deleteSelectedGroup(); };
    presetButtons[doneButton]->onClick = [this] { hideWindow(); };
    presetButtons[renamePresetButton]->onClick = [this] { promptRenamePreset(); };
    presetButtons[deletePresetButton]->onClick = [this] { deleteSelectedPreset(); };

    groupAssign.getProperties().set (PropertyKeys::nameDropdown, true);
    addAndMakeVisible (groupAssign);
    groupAssign.onChange = [this] { applyPresetGroupAssignment(); };

    for (int i = 0; i < 4; ++i)
    {
        auto& letter = sceneLetters[(size_t)i];
        letter.setText (RigPreset::defaultSceneName (i), juce::dontSendNotification);
        letter.setFont (CorvaleLookAndFeel::displayFont (13.0f, juce::Font::bold));
        letter.setColour (juce::Label::textColourId, CorvaleLookAndFeel::sceneColour (i));
        letter.setJustificationType (juce::Justification::centred);
        addAndMakeVisible (letter);
        auto& field = sceneFields[(size_t)i];
        field.setInputRestrictions (3);
        field.setFont (BarlowFonts::font ("SemiBold", 18.515f));
        field.setColour (juce::TextEditor::textColourId, CorvaleLookAndFeel::sceneColour (i));
        field.setTitle ("Scene " + RigPreset::defaultSceneName (i) + " name");
        // Return and loss of focus both save the field. The second of the two normally finds the
        // name unchanged and does nothing.
        field.onReturnKey = [this, i] { applySceneName (i); };
        field.onFocusLost = [this, i] { applySceneName (i); };
        addAndMakeVisible (field);
    }

    {
        // Filling the list for the first time must not reach selectGroupRow; showPreset below sets
        // up the selection.
        const juce::ScopedValueSetter<bool> guard (listGuard, true);
        groupList.updateContent();
    }
    showPreset (-1);
    setSize (720, 580);
    startTimer (250);
}

void PresetEditorComponent::timerCallback()
{
    // Edits made elsewhere (the preset bar, a save that took in the FX plug-in's presets) move the
    // revision or the count; a reload that reorders the library moves the names under the indexes.
    if (!isShowing())
        return;
    // The flag is cleared first because focusSceneNames may set it again, and cleared once more
    // afterwards so that the focus is retried just once, not on every tick.
    if (auto* peer = getPeer(); sceneFocusPending && peer != nullptr && peer->isFocused())
    {
        sceneFocusPending = false;
        focusSceneNames();
        sceneFocusPending = false;
    }
    // findSelectionAgain comes last because it also repairs the selection. When the revision or
    // count already differs it is skipped here, and libraryChanged calls it itself.
    if (library.getRevision() != seenRevision || library.getNumPresets() != seenCount || findSelectionAgain())
        libraryChanged();
}

PresetEditorComponent::~PresetEditorComponent()
{
    // The lists let go of their models here, before the members are destroyed, so neither can call
    // a model that is gone.
    groupList.setModel (nullptr);
    presetList.setModel (nullptr);
}

// Hidden only when there is at least one group and no preset is outside them.
bool PresetEditorComponent::ungroupedHidden() const
{
    return library.getNumGroups() > 0 && library.getPresetIndexesInGroup ({}).isEmpty();
}

// Counts buckets, not list rows: the ungrouped bucket is included even while its row is hidden.
// Use it to check a bucketRow.
int PresetEditorComponent::groupCountWithUngrouped() const
{
    return library.getNumGroups() + 1;
}

// Takes a bucket number. Zero and the negative values for "no bucket" give an empty string, which
// is also the group name under which the library lists ungrouped presets.
juce::String PresetEditorComponent::groupNameForRow (int row) const
{
    return row < 1 ? juce::String() : library.getGroupName (row - 1);
}

juce::Array<int> PresetEditorComponent::presetsOfBucket (int row) const
{
    return library.getPresetIndexesInGroup (groupNameForRow (row));
}

// The index and the name have to change together, because findSelectionAgain trusts the name when
// the two disagree. An index out of range clears both.
void PresetEditorComponent::setSelectedPreset (int index)
{
    selectedPreset = juce::isPositiveAndBelow (index, library.getNumPresets()) ? index : -1;
    selectedPresetName = selectedPreset >= 0 ? library.getPresetName (selectedPreset) : juce::String();
}

void PresetEditorComponent::setBucketRow (int row)
{
    bucketRow = row;
    bucketGroup = groupNameForRow (row);
}

// Compares the remembered names with what the library now has at their indexes and returns true
// when something moved. With "Jazz" at group 0, bucketRow is 1; if a reload puts "Blues" before
// it, group 0 no longer matches, "Jazz" is found at 1 and bucketRow becomes 2. A group or preset
// that is gone leaves -1.
bool PresetEditorComponent::findSelectionAgain()
{
    bool moved = false;
    if (bucketRow > 0 && library.getGroupName (bucketRow - 1) != bucketGroup)
    {
        const auto group = library.findGroupIndex (bucketGroup);
        bucketRow = group >= 0 ? group + 1 : -1;
        moved = true;
    }
    if (selectedPreset >= 0 && library.getPresetName (selectedPreset) != selectedPresetName)
    {
        selectedPreset = library.findPreset (selectedPresetName);
        if (selectedPreset < 0)
            selectedPresetName = {};
        moved = true;
    }
    // This only detects a change in the visible presets; their indexes stay as they are until
    // refreshPresetBox rebuilds both arrays, which run in parallel.
    for (int row = 0; row < visiblePresets.size(); ++row)
        moved = moved || library.getPresetName (visiblePresets[row]) != visibleNames[row];
    return moved;
}

void PresetEditorComponent::libraryChanged()
{
    // The new revision and count are noted first, so the next timer tick does not report the same
    // change again.
    seenRevision = library.getRevision();
    seenCount = library.getNumPresets();
    findSelectionAgain();
    if (bucketRow < 0 || bucketRow >= groupCountWithUngrouped() || (bucketRow == 0 && ungroupedHidden()))
    {
        // The shown group is gone: show the chosen preset (or the first group) as an opening does.
        const auto keep = selectedPreset;
        // With no preset selected, showPreset skips its saving step, so the old text in the fields
        // is not written during this reset. The value -2 matches no bucket.
        selectedPreset = -1;
        bucketRow = -2;
        showPreset (keep);
        return;
    }
    const juce::ScopedValueSetter<bool> fields (fieldGuard, true);
    refreshGroupBox();
    refreshPresetBox();
    refreshGroupAssignCombo();
    // The field being typed in keeps its text, so a change elsewhere does not wipe out a
    // half-typed name.
    for (int i = 0; i < 4; ++i)
        if (auto& field = sceneFields[(size_t)i]; !field.hasKeyboardFocus (true) && selectedPreset >= 0)
            field.setText (library.getSceneName (selectedPreset, i), juce::dontSendNotification);
    updateGroupButtons();
}

void PresetEditorComponent::refreshGroupBox()
{
    const juce::ScopedValueSetter<bool> guard (listGuard, true);
    // The rows are updated before one is selected, so a group that was just added already has its
    // row.
    groupList.updateContent();
    groupList.repaint();
    selectGroupListRow (bucketRow);
}

void PresetEditorComponent::selectGroupListRow (int bucket)
{
    const juce::ScopedValueSetter<bool> guard (listGuard, true);
    // Converts a bucket back to a list row. Bucket 0 while hidden gives row -1, which clears the
    // selection, as a negative bucket does.
    const auto row = bucket - (ungroupedHidden() ? 1 : 0);
    if (bucket >= 0 && row >= 0)
    {
        groupList.selectRow (row);
        groupList.scrollToEnsureRowIsOnscreen (row);
    }
    else
        groupList.deselectAllRows();
}

void PresetEditorComponent::updateGroupButtons()
{
    // The ungrouped bucket can be renamed, since it has a label of its own, but it cannot be
    // deleted.
    groupButtons[renameGroupButton]->setEnabled (bucketRow >= 0);
    groupButtons[deleteGroupButton]->setEnabled (bucketRow > 0);
}

// Takes a bucket number despite its name; the list model has already added the offset for a hidden
// ungrouped row.
void PresetEditorComponent::selectGroupRow (int row)
{
    if (row == bucketRow)
        return;
    // Saves the typed scene names while the old preset is still selected. It must come before
    // fieldGuard is set, since the guard turns saving off.
    commitSceneEditors();
    const juce::ScopedValueSetter<bool> fields (fieldGuard, true);
    setBucketRow (row);
    setSelectedPreset (-1);
    refreshPresetBox();
    refreshGroupAssignCombo();
    refreshSceneEditors();
    updateGroupButtons();
    if (!visiblePresets.isEmpty())
    {
        {
            // The row is marked silently and selectPresetRow is then called directly, so the
            // selection is handled once. fieldGuard is still on, so that call saves nothing.
            const juce::ScopedValueSetter<bool> guard (listGuard, true);
            presetList.selectRow (0);
        }
        selectPresetRow (0);
    }
}

void PresetEditorComponent::selectPresetRow (int row)
{
    const auto next = juce::isPositiveAndBelow (row, visiblePresets.size()) ? visiblePresets[row] : -1;
    // Choosing the selected preset again would only reload the fields and could discard text not
    // saved yet.
    if (next >= 0 && next == selectedPreset)
        return;
    // Leaving a preset saves its four names first; under fieldGuard the fields are being refilled
    // and do not hold the user's input.
    if (!fieldGuard && selectedPreset >= 0)
        for (int i = 0; i < 4; ++i)
            applySceneName (i);
    const juce::ScopedValueSetter<bool> fields (fieldGuard, true);
    setSelectedPreset (next);
    refreshGroupAssignCombo();
    refreshSceneEditors();
}

void PresetEditorComponent::refreshPresetBox()
{
    // A negative bucketRow falls back to the ungrouped bucket, so the list is still filled when no
    // group is chosen.
    visiblePresets = presetsOfBucket (juce::jmax (0, bucketRow));
    visibleNames.clear();
    for (const auto index : visiblePresets)
        visibleNames.add (library.getPresetName (index));
    const juce::ScopedValueSetter<bool> guard (listGuard, true);
    presetList.updateContent();
    presetList.repaint();
    // The selection survives only if its preset is in the shown bucket. Otherwise it is cleared,
    // and the group box and scene fields are refilled to match.
    if (const auto row = visiblePresets.indexOf (selectedPreset); selectedPreset >= 0 && row >= 0)
    {
        presetList.selectRow (row);
        return;
    }
    setSelectedPreset (-1);
    presetList.deselectAllRows();
    refreshGroupAssignCombo();
    refreshSceneEditors();
}

// Opens the page on a preset: its group becomes the shown bucket and its row is selected. An index
// out of range selects the first preset of the first visible bucket, or nothing if that bucket is
// empty.
void PresetEditorComponent::showPreset (int presetIndex)
{
    commitSceneEditors();
    const juce::ScopedValueSetter<bool> fields (fieldGuard, true);

    auto bucket = ungroupedHidden() ? 1 : 0;
    if (juce::isPositiveAndBelow (presetIndex, library.getNumPresets()))
    {
        // A preset without a group, or whose group is not found, keeps the default bucket.
        if (const auto group = library.getPresetGroup (presetIndex); group.isNotEmpty())
            if (const auto g = library.findGroupIndex (group); g >= 0)
                bucket = g + 1;
    }
    else
        presetIndex = -1;

    // The bucket must be set before refreshPresetBox, which lists the presets of bucketRow and
    // drops a selection that is not among them.
    setBucketRow (bucket);
    {
        const juce::ScopedValueSetter<bool> guard (listGuard, true);
        groupList.updateContent();
        groupList.repaint();
        selectGroupListRow (bucket);
    }
    setSelectedPreset (presetIndex);
    refreshPresetBox();
    refreshGroupAssignCombo();
    refreshSceneEditors();
    updateGroupButtons();

    if (selectedPreset < 0 && !visiblePresets.isEmpty())
    {
        {
            const juce::ScopedValueSetter<bool> guard (listGuard, true);
            presetList.selectRow (0);
        }
        selectPresetRow (0);
    }
    else if (const auto row = visiblePresets.indexOf (selectedPreset); row >= 0)
        presetList.scrollToEnsureRowIsOnscreen (row);
}

void PresetEditorComponent::focusSceneNames()
{
    auto& field = sceneFields[0];
    if (!field.isShowing() || !field.isEnabled())
        return;
    // Selecting the whole text lets typing replace the first scene's name at once.
    field.grabKeyboardFocus();
    field.selectAll();
    // A window that was just shown gets the focus from the window manager a little later, and
    // then gives it to its own first control: the field asks again once the window has it.
    sceneFocusPending = !field.hasKeyboardFocus (false);
}

void PresetEditorComponent::refreshGroupAssignCombo()
{
    groupAssign.clear (juce::dontSendNotification);
    const auto groups = library.getNumGroups();
    // The ungrouped choice is offered when there are no groups or some preset is still ungrouped.
    // Item id 1 stands for it and g + 2 for group g, so group 0 has id 2;
    // applyPresetGroupAssignment relies on the same numbering.
    if (groups == 0 || !library.getPresetIndexesInGroup ({}).isEmpty())
        groupAssign.addItem (library.getUngroupedLabel(), 1);
    for (int g = 0; g < groups; ++g)
        groupAssign.addItem (library.getGroupName (g), g + 2);
    auto id = 1;
    // An ungrouped preset keeps id 1, and that item exists because the preset itself keeps the
    // ungrouped bucket filled.
    if (selectedPreset >= 0)
        if (const auto g = library.findGroupIndex (library.getPresetGroup (selectedPreset));
            g >= 0 && library.getPresetGroup (selectedPreset).isNotEmpty())
            id = g + 2;
    groupAssign.setSelectedId (id, juce::dontSendNotification);
    groupAssign.setEnabled (selectedPreset >= 0);
}

void PresetEditorComponent::refreshSceneEditors()
{
    const juce::ScopedValueSetter<bool> fields (fieldGuard, true);
    for (int i = 0; i < 4; ++i)
    {
        auto& field = sceneFields[(size_t)i];
        // Without a selected preset the fields are emptied and disabled, so nothing can be typed
        // that has no preset to go to.
        field.setEnabled (selectedPreset >= 0);
        field.setText (selectedPreset >= 0 ? library.getSceneName (selectedPreset, i) : juce::String(),
                       juce::dontSendNotification);
    }
}

void PresetEditorComponent::commitSceneEditors()
{
    // Under fieldGuard the fields may already show another preset's names, and saving them would
    // write them to the wrong one.
    if (fieldGuard || selectedPreset < 0)
        return;
    for (int i = 0; i < 4; ++i)
        applySceneName (i);
}

void PresetEditorComponent::applySceneName (int field)
{
    if (fieldGuard || !juce::isPositiveAndBelow (field, 4) || selectedPreset < 0)
        return;
    // The names were typed for the preset shown, wherever a reload has put it since.
    const auto preset = library.findPreset (selectedPresetName);
    if (preset < 0)
        return;
    auto& editor = sceneFields[(size_t)field];
    const auto name = RigPreset::sanitiseSceneName (editor.getText());
    // An unchanged name ends here, so repeated saves do not write the library or fire the
    // callback.
    if (name == library.getSceneName (preset, field))
        return;
    const auto stored = library.setSceneName (preset, field, name);
    // Storing may move the preset, so it is found again by name before its index is used. The
    // field then shows what the library holds, which is the old name after a refusal.
    const auto index = library.findPreset (selectedPresetName);
    editor.setText (library.getSceneName (index, field), juce::dontSendNotification);
    // A name refused while the library can be written is simply reverted in the field; a message
    // appears only when the library could not be changed.
    if (stored && onSceneNamesChanged != nullptr)
        onSceneNamesChanged (index);
    else if (!stored && (!library.isWritable() || library.lastWriteFailed()))
        LibraryPrompts::refuse (*this, "Could not name the scene", refusal (library));
}

void PresetEditorComponent::applyPresetGroupAssignment()
{
    if (selectedPreset < 0)
        return;
    const auto id = groupAssign.getSelectedId();
    // Id 3 gives group 1. Id 1, or 0 when nothing is chosen, gives the empty name that means
    // ungrouped.
    const auto target = id > 1 ? library.getGroupName (id - 2) : juce::String();
    const auto preset = library.findPreset (selectedPresetName);
    if (preset < 0 || target == library.getPresetGroup (preset))
        return;
    if (!library.setPresetGroup (preset, target))
    {
        // Puts the box back to the group the preset still has, since the move did not happen.
        refreshGroupAssignCombo();
        LibraryPrompts::refuse (*this, "Could not move preset", refusal (library));
        return;
    }
    findSelectionAgain();
    refreshGroupBox();
    // Moving the last ungrouped preset hides the bucket being shown, so the page follows the
    // preset to its new group. In other cases the page stays on its bucket, and the moved preset
    // loses its selection because it is no longer listed there.
    if (bucketRow == 0 && library.getNumGroups() > 0 && library.getPresetIndexesInGroup ({}).isEmpty())
        showPreset (selectedPreset);
    else
        refreshPresetBox();
    notifyChanged();
}

void PresetEditorComponent::notifyChanged()
{
    if (onPresetsChanged != nullptr)
        onPresetsChanged();
}

void PresetEditorComponent::promptAddGroup()
{
    juce::Component::SafePointer<PresetEditorComponent> weak (this);
    LibraryPrompts::askName (
        *this, "Add Group", "Name a genre or custom group for organising presets.", "GROUP NAME", {}, "Add",
        [weak] (const juce::String& text)
        {
            auto& self = *weak;
            // A negative result means the group was refused; otherwise it is the new group's
            // index, and its bucket is one higher.
            const auto added = self.library.addGroup (text);
            if (added < 0)
            {
                LibraryPrompts::refuse (self, "Could not add group", refusal (self.library));
                return;
            }
            // The new group may have shifted the others, so the shown bucket is found again before
            // the list is refilled.
            self.findSelectionAgain();
            self.refreshGroupBox();
            self.selectGroupListRow (added + 1);
            // The row was selected under listGuard, so the list did not report it; this call does
            // the actual change of bucket.
            self.selectGroupRow (added + 1);
            self.notifyChanged();
        });
}

void PresetEditorComponent::promptRenameGroup()
{
    findSelectionAgain();
    if (bucketRow < 0)
        return;
    juce::Component::SafePointer<PresetEditorComponent> weak (this);
    // Shared ending of both renames below: a refusal shows the reason, and success refills the
    // lists and tells the listener.
    const auto after = [weak] (bool ok)
    {
        auto& self = *weak;
        if (!ok)
        {
            LibraryPrompts::refuse (self, "Could not rename group", refusal (self.library));
            return;
        }
        self.findSelectionAgain();
        // For the ungrouped bucket bucketGroup stays empty, since its label is not a group name.
        if (self.bucketRow > 0)
            self.bucketGroup = self.library.getGroupName (self.bucketRow - 1);
        self.refreshGroupBox();
        self.refreshPresetBox();
        self.refreshGroupAssignCombo();
        self.notifyChanged();
    };
    if (bucketRow == 0)
    {
        LibraryPrompts::askName (
            *this, "Rename Default Group", "Rename the bucket for presets that are not in a custom group.",
            "GROUP NAME", library.getUngroupedLabel(), "Rename",
            [weak, after] (const juce::String& text) { after (weak->library.setUngroupedLabel (text)); });
        return;
    }
    // The group is found again by its name when the answer comes.
    LibraryPrompts::askName (*this, "Rename Group", "Enter a new name for this group.", "GROUP NAME",
                             bucketGroup, "Rename",
                             [weak, after, group = bucketGroup] (const juce::String& text)
                             {
                                 auto& self = *weak;
                                 // The group may have vanished while the prompt was open; then the
                                 // answer is dropped without a message.
                                 const auto index = self.library.findGroupIndex (group);
                                 if (index < 0)
                                     return;
                                 const auto renamed = self.library.renameGroup (index, text);
                                 // The page follows the group it was showing to its new name.
                                 if (renamed >= 0 && self.bucketGroup == group)
                                     self.bucketGroup = self.library.getGroupName (renamed);
                                 after (renamed >= 0);
                             });
}

void PresetEditorComponent::deleteSelectedGroup()
{
    findSelectionAgain();
    // Covers both no group and the ungrouped bucket, which is not a group that can be deleted.
    if (bucketRow <= 0)
        return;
    juce::Component::SafePointer<PresetEditorComponent> weak (this);
    LibraryPrompts::confirm (
        *this, "Delete Group",
        "Delete \"" + bucketGroup + "\"? Presets in it move to " + library.getUngroupedLabel() + ".",
        [weak, group = bucketGroup]
        {
            auto& self = *weak;
            const auto index = self.library.findGroupIndex (group);
            if (index < 0)
                return;
            if (!self.library.deleteGroup (index))
            {
                LibraryPrompts::refuse (self, "Could not delete group", refusal (self.library));
                return;
            }
            // Typed scene names are saved before the selection is cleared. The preset still
            // exists, since deleting a group only moves its presets.
            self.commitSceneEditors();
            // Without a bucket number that matches none, selectGroupRow could take the new bucket
            // for the one already shown and return early.
            self.bucketRow = -2;
            self.setSelectedPreset (-1);
            {
                const juce::ScopedValueSetter<bool> guard (self.listGuard, true);
                self.groupList.updateContent();
                self.groupList.repaint();
                self.groupList.selectRow (0);
            }
            // List row 0 is bucket 1 when the ungrouped row is hidden and bucket 0 otherwise.
            self.selectGroupRow (self.ungroupedHidden() ? 1 : 0);
            self.notifyChanged();
        });
}

void PresetEditorComponent::promptRenamePreset()
{
    findSelectionAgain();
    if (selectedPreset < 0)
        return;
    juce::Component::SafePointer<PresetEditorComponent> weak (this);
    LibraryPrompts::askName (*this, "Rename Preset", "Enter a new name for this preset.", "PRESET NAME",
                             selectedPresetName, "Rename",
                             [weak, oldName = selectedPresetName] (const juce::String& text)
                             {
                                 auto& self = *weak;
                                 // The preset is looked up by the name it had when the prompt
                                 // opened, because its index may have changed since.
                                 const auto index = self.library.findPreset (oldName);
                                 if (index < 0)
                                     return;
                                 const auto newName = text.trim();
                                 const auto renamed = self.library.renamePreset (index, newName);
                                 if (renamed < 0)
                                 {
                                     LibraryPrompts::refuse (self, "Could not rename preset",
                                                             refusal (self.library));
                                     return;
                                 }
                                 // The remembered name must change before findSelectionAgain runs.
                                 // That would otherwise search for the old name, find nothing and
                                 // drop the selection.
                                 if (self.selectedPresetName == oldName)
                                     self.selectedPresetName = newName;
                                 self.findSelectionAgain();
                                 // Reported with both names, ahead of the general change notice,
                                 // so a listener that refers to the preset by name can follow it.
                                 if (self.onPresetRenamed != nullptr)
                                     self.onPresetRenamed (oldName, newName);
                                 self.refreshPresetBox();
                                 self.notifyChanged();
                             });
}

void PresetEditorComponent::deleteSelectedPreset()
{
    findSelectionAgain();
    if (selectedPreset < 0)
        return;
    juce::Component::SafePointer<PresetEditorComponent> weak (this);
    LibraryPrompts::confirm (*this, "Delete Preset", "Delete \"" + selectedPresetName + "\"?",
                             [weak, name = selectedPresetName]
                             {
                                 auto& self = *weak;
                                 const auto index = self.library.findPreset (name);
                                 if (index < 0)
                                     return;
                                 if (!self.library.deletePreset (index))
                                 {
                                     LibraryPrompts::refuse (self, "Could not delete preset",
                                                             refusal (self.library));
                                     return;
                                 }
                                 // If another preset was selected meanwhile it stays selected, and
                                 // findSelectionAgain corrects its index: with preset 2 deleted,
                                 // one at 5 is found at 4.
                                 if (self.selectedPresetName == name)
                                     self.setSelectedPreset (-1);
                                 self.findSelectionAgain();
                                 // Rebuilds the visible indexes, which may have shifted with the
                                 // deletion. No other preset is selected in place of the deleted
                                 // one.
                                 self.refreshPresetBox();
                                 self.notifyChanged();
                             });
}

void PresetEditorComponent::hideWindow()
{
    // Scene names still in the fields are saved while the page is open, so DONE does not lose the
    // last one typed.
    commitSceneEditors();
    LibraryPageLayout::hideWindow (*this);
}

void PresetEditorComponent::resized()
{
    auto [groupsHeading, presetsHeading, left, right, leftFooter, footer] =
        LibraryPageLayout::split (getLocalBounds());
    groupsLabel.setBounds (groupsHeading);
    presetsLabel.setBounds (presetsHeading);
    // The buttons are cut from the right edge inwards, so they are placed in the reverse of their
    // reading order.
    groupButtons[deleteGroupButton]->setBounds (takeRight (leftFooter, 70, 4));
    groupButtons[renameGroupButton]->setBounds (takeRight (leftFooter, 80, 4));
    groupButtons[addGroupButton]->setBounds (takeRight (leftFooter, 60, 0));
    presetButtons[deletePresetButton]->setBounds (takeRight (footer, 70, 4));
    presetButtons[renamePresetButton]->setBounds (takeRight (footer, 80, 4));
    presetButtons[doneButton]->setBounds (takeRight (footer, 60, 0));
    groupList.setBounds (left);

    // The slices are limited to the space that is left, so a small window squeezes controls down
    // to nothing instead of giving them negative sizes.
    auto moveRow = right.removeFromBottom (juce::jmin (28, right.getHeight()));
    moveLabel.setBounds (moveRow.removeFromLeft (juce::jmin (110, moveRow.getWidth())));
    groupAssign.setBounds (moveRow);
    right.removeFromBottom (juce::jmin (8, right.getHeight()));
    // The 138 pixels hold the 18 pixel heading and four rows of 24 with a gap of 6 above each: 18
    // + 4 * 30. Change the rows below and this figure together.
    auto scenes = right.removeFromBottom (juce::jmin (138, right.getHeight()));
    right.removeFromBottom (juce::jmin (8, right.getHeight()));
    presetList.setBounds (right);
    scenesLabel.setBounds (scenes.removeFromTop (juce::jmin (18, scenes.getHeight())));
    for (int i = 0; i < 4; ++i)
    {
        scenes.removeFromTop (juce::jmin (6, scenes.getHeight()));
        auto row = scenes.removeFromTop (juce::jmin (24, scenes.getHeight()));
        sceneLetters[(size_t)i].setBounds (row.removeFromLeft (juce::jmin (22, row.getWidth())));
        row.removeFromLeft (juce::jmin (8, row.getWidth()));
        sceneFields[(size_t)i].setBounds (row);
    }
}

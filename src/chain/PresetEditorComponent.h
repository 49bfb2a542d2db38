#pragma once

#include "look/RoundedListBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

class PresetManager;

// The Preset Manager page: the groups of the preset library with the bucket of ungrouped
// presets, the presets of the chosen group, moving a preset to another group, its four scene
// names, and renaming and deleting groups and presets. Every edit goes straight to the store,
// which saves presets.xml at once. The page keeps library indexes for speed but remembers the
// chosen group and preset by name, so a reload of the library (the FX plug-in writes the same
// file) never makes it act on another preset.
class PresetEditorComponent : public juce::Component, private juce::Timer
{
public:
    explicit PresetEditorComponent (PresetManager& library);
    ~PresetEditorComponent() override;

    // A group was added, renamed or deleted, or a preset moved, renamed or deleted.
    std::function<void()> onPresetsChanged;
    std::function<void (const juce::String& oldName, const juce::String& newName)> onPresetRenamed;
    std::function<void (int presetIndex)> onSceneNamesChanged;

    // Shows the preset in its group; -1 or an index past the end shows the first listed group.
    void showPreset (int presetIndex);
    void focusSceneNames();
    // The library was reloaded or changed elsewhere: the lists are rebuilt and the chosen group
    // and preset are found again by name.
    void libraryChanged();

    void resized() override;

    // For the window's owner and the tests.
    int getSelectedPreset() const { return selectedPreset; }
    int getSelectedBucketRow() const { return bucketRow; }
    int getPresetAtRow (int row) const { return visiblePresets[row]; }
    juce::ListBox& getGroupList() { return groupList; }
    juce::ListBox& getPresetList() { return presetList; }
    juce::ComboBox& getGroupAssignBox() { return groupAssign; }
    juce::TextEditor& getSceneField (int scene) { return sceneFields[(size_t)scene]; }
    juce::TextButton& getGroupButton (int which) { return *groupButtons[(size_t)which]; }
    juce::TextButton& getPresetButton (int which) { return *presetButtons[(size_t)which]; }
    enum GroupButton
    {
        addGroupButton,
        renameGroupButton,
        deleteGroupButton
    };
    enum PresetButton
    {
        doneButton,
        renamePresetButton,
        deletePresetButton
    };

private:
    struct GroupListModel : juce::ListBoxModel
    {
        explicit GroupListModel (PresetEditorComponent& p) : page (p) {}
        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
        void selectedRowsChanged (int lastRowSelected) override;
        PresetEditorComponent& page;
    };
    struct PresetListModel : juce::ListBoxModel
    {
        explicit PresetListModel (PresetEditorComponent& p) : page (p) {}
        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
        void selectedRowsChanged (int lastRowSelected) override;
        PresetEditorComponent& page;
    };

    bool ungroupedHidden() const;
    int groupCountWithUngrouped() const;
    juce::String groupNameForRow (int row) const;
    juce::Array<int> presetsOfBucket (int row) const;
    void setSelectedPreset (int index);
    void setBucketRow (int row);
    bool findSelectionAgain();
    void timerCallback() override;

    void selectGroupRow (int row);
    void selectPresetRow (int row);
    void refreshGroupBox();
    void selectGroupListRow (int bucket);
    void refreshPresetBox();
    void refreshGroupAssignCombo();
    void refreshSceneEditors();
    void commitSceneEditors();
    void applySceneName (int field);
    void applyPresetGroupAssignment();
    void updateGroupButtons();
    void notifyChanged();

    void promptAddGroup();
    void promptRenameGroup();
    void deleteSelectedGroup();
    void promptRenamePreset();
    void deleteSelectedPreset();
    void hideWindow();

    PresetManager& library;
    int bucketRow = -1;
    juce::String bucketGroup; // the group of bucketRow > 0, to find it again after a reload
    int selectedPreset = -1;
    juce::String selectedPresetName;
    juce::Array<int> visiblePresets;
    juce::StringArray visibleNames;
    juce::int64 seenRevision = -1;
    int seenCount = -1;
    bool listGuard = false;
    bool fieldGuard = false;
    bool sceneFocusPending = false;

    GroupListModel groupModel{*this};
    PresetListModel presetModel{*this};
    juce::Label groupsLabel{{}, "GROUPS"}, presetsLabel{{}, "PRESETS"}, moveLabel{{}, "MOVE TO GROUP"},
        scenesLabel{{}, "SCENES"};
    RoundedListBox groupList{"groups", &groupModel};
    RoundedListBox presetList{"presets", &presetModel};
    std::array<std::unique_ptr<juce::TextButton>, 3> groupButtons, presetButtons;
    juce::ComboBox groupAssign;
    std::array<juce::Label, 4> sceneLetters;
    std::array<juce::TextEditor, 4> sceneFields;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetEditorComponent)
};

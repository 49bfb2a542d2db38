#pragma once

#include "chain/PluginEditorWindow.h"
#include "look/ShowingWatcher.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class PluginChain;
class PluginManager;

// The SIGNAL CHAIN panel: one row per slot of a live chain, an add button, a short undo stack,
// drag to reorder, the plug-ins' editor windows and a slot menu. It never calls its owner's
// classes: edits and scene questions go through the callbacks the owner sets once.
class PluginChainComponent : public juce::Component,
                             public juce::DragAndDropContainer,
                             public juce::DragAndDropTarget,
                             public juce::Timer
{
public:
    // What the owner keeps of a slot's scenes while it is out of the chain.
    using SceneToken = std::shared_ptr<void>;

    std::function<void()> onChainChanged;
    std::function<void()> onPluginAdded;
    std::function<void()> onScanForPlugins;
    std::function<void (int slot)> onBeforeDuplicate;
    std::function<void (int source, int copy)> onPluginDuplicated;
    std::function<void()> onUndoEntryPushed;
    std::function<void (int slot)> onPluginRemoved;
    std::function<void (int slot)> onSlotInstanceChanged;
    std::function<void (int slot)> onBeforeSlotUnloaded;
    std::function<SceneToken (int slot)> onCaptureSlotScenes;
    std::function<void (int slot)> onBeforeSlotInserted;
    std::function<void (int slot, SceneToken)> onSlotScenesRestored;
    std::function<void (int from, int to)> onPluginMoved;
    std::function<void (int slot)> onBypassToggled;
    std::function<bool (int slot)> hasDistinctScenes;
    std::function<bool (int slot, int scene)> sceneDiffersForSlot;
    std::function<bool (int scene)> isSceneShown;
    std::function<int()> getActiveScene;
    std::function<juce::String (int scene)> sceneNameFor;
    std::function<void (int slot, int scene)> onSceneLetterClicked;
    std::function<void (int slot)> onEditorShown;
    std::function<void (int slot)> onEditorClosed;
    std::function<void (int slot)> onEditorTouched;

    // Set by the owner when the first-run welcome completes; cleared once the chain holds a slot.
    bool firstPluginPrompt = false;

    struct RemovedPlugin
    {
        juce::PluginDescription description;
        juce::MemoryBlock state;
        juce::String displayName;
        juce::String icon;
        bool bypassed = false;
        bool midiRouted = false;
        int index = 0;
        SceneToken sceneToken;
    };

    struct UndoEntry
    {
        juce::AudioPluginInstance* instance = nullptr;
        std::shared_ptr<RemovedPlugin> removed;
    };

    class Row;
    class DragHandle;

    PluginChainComponent (PluginChain& chain, PluginManager& manager);
    ~PluginChainComponent() override;

    void setAddButtonText (const juce::String& baseText);
    void updateAddButtonText();
    int getPreferredHeight() const;
    void setHeavyUpdatesSuspended (bool suspended);
    void refresh();
    void setSceneLettersVisible (bool visible);
    bool areSceneLettersVisible() const { return sceneLettersVisible; }
    void refreshSceneUi();
    void toggleBypass (int slot);

    // Add menu
    void showAddPluginMenu();
    void appendPluginChoices (juce::PopupMenu& menu, const juce::Array<juce::PluginDescription>& candidates,
                              juce::Array<juce::PluginDescription>& choices, int firstId,
                              std::function<bool (const juce::PluginDescription&)> accept,
                              std::function<void()> onStarChanged);
    void addStarMenuItem (juce::PopupMenu& menu, const juce::PluginDescription& description, int id,
                          std::function<void()> onStarChanged, const juce::StringArray& siblingNames = {});
    void addPlugin (const juce::PluginDescription& description);
    bool fitsChain (const juce::PluginDescription& description) const;

    // Undo
    void pushUndoEntry (UndoEntry entry);
    bool undoLastEdit();
    bool restoreRemovedPlugin (const RemovedPlugin& record);
    int getNumUndoEntries() const { return (int)undoStack.size(); }

    // Drag to reorder
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    void setDragInsertIndex (int index);
    int getDragInsertIndex() const { return dragInsertIndex; }
    int insertIndexAtY (int y) const;
    void updateDragInsertFromY (int y);
    void finishDrop (int from, int insertIndex);
    void movePlugin (int from, int to);

    // Editor windows
    void showEditor (int slot);
    void closeEditorFor (juce::AudioPluginInstance* instance);
    void closeAllEditors();
    void setEditorWindowsAlwaysOnTop (bool onTop);
    bool hasOpenEditor (int slot) const;
    void quarantineCrashedEditors();
    void keepAbovePinnedWindow (juce::Component& component);
    PluginEditorWindow* findEditorWindow (juce::AudioPluginInstance* instance) const;

    // Slot menu and commands
    void showPluginMenu (int slot);
    void appendReplaceMenu (juce::PopupMenu& menu, int slot, juce::Array<juce::PluginDescription>& choices,
                            int firstId);
    void replacePlugin (int slot, const juce::PluginDescription& description);
    void requestRemovePlugin (int slot);
    void removePlugin (int slot, bool recordUndo);
    void duplicatePlugin (int slot);
    void renamePlugin (int slot);
    void setPluginIcon (int slot, const juce::String& key);
    void setPluginDisabled (int slot, bool disabled);
    void retryPlaceholder (int slot);
    int indexOfPlugin (const juce::AudioProcessor* instance) const;
    void restoreKeyboardFocus();

    // For the owner's layout and for tests.
    juce::TextButton& getAddButton() { return addButton; }
    int getNumRows() const { return (int)rows.size(); }
    Row* getRow (int slot) const;
    juce::uint64 getRowsGeneration() const { return rowsGeneration; }
    PluginChain& getChain() { return chain; }

    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    class DragHandle : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        DragHandle (Row& row, int slot);
        void paint (juce::Graphics&) override;
        void mouseDrag (const juce::MouseEvent&) override;

    private:
        Row& row;
        int slot;
    };

    class Row : public juce::Component
    {
    public:
        Row (PluginChainComponent& owner, int slot);
        ~Row() override;

        void paint (juce::Graphics&) override;
        void resized() override;
        void mouseDown (const juce::MouseEvent&) override;

        void updatePresetName();
        void updateBypassUi();
        // True when a letter appeared or disappeared.
        bool updateSceneUi();
        int getNumVisibleLetters() const;
        int getSlot() const { return slot; }
        // Width of the right-hand group of letters and buttons.
        int trailingWidth() const;

        DragHandle handle;
        juce::Label nameLabel;
        juce::Label reasonLabel;
        juce::TextButton letters[4];
        juce::TextButton powerButton;
        juce::TextButton editButton;
        juce::Rectangle<float> iconArea;

    private:
        PluginChainComponent& owner;
        int slot;
    };

private:
    friend class Row;
    friend class DragHandle;

    // The crash report names the plug-in being opened for as long as it opens.
    struct LoadingActivity
    {
        explicit LoadingActivity (const juce::PluginDescription& description);
        ~LoadingActivity();
    };

    void rebuildRows();
    void chainChanged();
    void pruneUndoEntriesFor (juce::AudioPluginInstance* instance);
    std::shared_ptr<RemovedPlugin> recordSlot (int slot);
    // True when the plug-in itself came back; otherwise it is reported, or kept as a placeholder.
    bool restoreRecord (const RemovedPlugin& record, bool keepAsPlaceholder);
    // Puts a record back, as a placeholder when it will not open, so nothing of it is lost.
    void restoreOrKeepAsPlaceholder (const RemovedPlugin& record);
    void showWarning (const juce::String& title, const juce::String& text);
    bool isTopLevelAlwaysOnTop();

    PluginChain& chain;
    PluginManager& manager;
    juce::TextButton addButton;
    juce::String addButtonBaseText = "+   ADD PLUGIN";
    std::vector<std::unique_ptr<Row>> rows;
    juce::OwnedArray<PluginEditorWindow> editorWindows;
    juce::uint64 rowsGeneration = 0;
    int dragInsertIndex = -1;
    bool heavyUpdatesSuspended = false;
    bool sceneLettersVisible = true;
    std::vector<UndoEntry> undoStack;
    juce::Array<juce::PluginDescription> menuChoices;
    // Plug-in preset names and scenes are followed only while the chain can be seen (the keys
    // chain is hidden in most modes); shown again, it catches up at once.
    ShowingWatcher showing{*this, [this] (bool shown) { followWhileShown (shown); }};
    void followWhileShown (bool shown);

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginChainComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginChainComponent)
};

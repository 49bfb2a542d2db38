#pragma once

#include "fx/TonvikFxLookAndFeel.h"
#include "fx/TonvikFxPrompt.h"
#include "fx/TonvikFxProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The window the host shows for the FX plug-in: title and level lights, the preset box, the scene
// buttons, one row per slot of the rig, the status footer and the OPEN TONVIK, SAVE and SETTINGS
// buttons. It never changes the rig itself: every command is an operation of the processor, whose
// change messages rebuild what the editor shows. Questions and notices are an overlay inside it.
// Message thread only.
class TonvikFxEditor : public juce::AudioProcessorEditor, private juce::ChangeListener, private juce::Timer
{
public:
    static constexpr int editorWidth = 460;
    static constexpr int rowHeight = 42;

    explicit TonvikFxEditor (TonvikFxProcessor& processorToEdit);
    ~TonvikFxEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void parentHierarchyChanged() override;
    int preferredHeight() const;

    // Preset commands
    void refreshPresetList (bool force);
    void showCurrentPreset();
    void presetChosen();
    void showPresetMenu();
    void showSettingsMenu();
    void save();
    void showSaveAsDialog();
    void saveAs (const juce::String& name, const juce::String& group);
    void reloadFromTonvik();
    void openTonvik();

    // Chain rows
    void rebuildRows();
    void layoutChain();
    void rowDragged (int index, int deltaY);
    void rowDropped (int index);

    // Menus and scene controls
    void refreshControls();
    void showAddPluginMenu();
    void showSlotMenu (int index);
    void askSlotName (int index);
    void addScene();
    void askSceneName (int scene, const juce::String& title, const juce::String& confirmText,
                       const juce::String& initialName, const juce::String& message);
    void showSceneMenu (int scene);

    // The menus are built apart from showing them, and their answers handled apart from the menu,
    // so a menu's items can be read and its answers given without a pointer on the screen.
    juce::PopupMenu buildPresetMenu();
    void presetMenuChosen (int result);
    juce::PopupMenu buildSettingsMenu();
    void settingsMenuChosen (int result);
    juce::PopupMenu buildAddPluginMenu();
    void addPluginMenuChosen (int result);
    juce::PopupMenu buildSlotMenu (int index);
    void slotMenuChosen (int index, const juce::String& name, int result);
    juce::PopupMenu buildSceneMenu (int scene);
    void sceneMenuChosen (int scene, const juce::String& label, int result);

    // Prompt overlay: at most one shows; a newer one replaces it without calling its callback.
    void showPrompt (std::unique_ptr<TonvikFxPrompt> newPrompt,
                     std::function<void (const juce::String& name, const juce::String& group)> callback);
    void confirm (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                  std::function<void()> action);
    void inform (const juce::String& title, const juce::String& message);
    TonvikFxPrompt* getPrompt() const { return prompt.get(); }

    // What the window shows, for its review sheet and its tests.
    juce::ComboBox& getPresetBox() { return presetBox; }
    juce::TextButton& getButton (const juce::String& text);
    juce::Button& getSceneButton (int scene);
    juce::Component& getRow (int index) { return *rows[index]; }
    int getNumRows() const { return rows.size(); }
    juce::Component& getChainList() { return chainList; }
    int getDropIndicatorY() const { return chainList.dropIndicatorY; }
    juce::Rectangle<int> getFooterBounds() const { return footerBounds; }
    int footerStatusHeight() const;
    // What the chain area says while the rig has no plugins.
    juce::String getEmptyChainText() const;

    // A press that opens a context menu: the right button, or any button with Control held.

    class PresetBox : public juce::ComboBox
    {
    public:
        std::function<void()> onRightClick;
        void mouseDown (const juce::MouseEvent&) override;
    };

    class SceneButton : public juce::TextButton
    {
    public:
        std::function<void()> onRightClick;
        void mouseDown (const juce::MouseEvent&) override;
    };

    class PlusButton : public juce::TextButton
    {
    public:
        void paintButton (juce::Graphics&, bool over, bool down) override;
    };

    class ChainList : public juce::Component
    {
    public:
        int dropIndicatorY = -1;
        void paintOverChildren (juce::Graphics&) override;
    };

    class PowerButton : public juce::Button
    {
    public:
        PowerButton();
        void paintButton (juce::Graphics&, bool over, bool down) override;
    };

    class SlotRow : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        SlotRow (TonvikFxEditor& owner, int slotIndex);
        ~SlotRow() override;
        void update();

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        void resized() override;

        TonvikFxEditor& editor;
        TonvikFxProcessor& processor;
        const int index;
        juce::String name, pluginName, badge, detail;
        bool bypassed = false;
        bool loaded = false;
        PowerButton powerButton;
        std::unique_ptr<juce::TextButton> editButton;
        juce::OwnedArray<juce::Button> sceneLetters;
        juce::Rectangle<int> gripArea, textArea;
        bool dragging = false;
    };

private:
    // Keys that climb unused to the outermost component of the FX's window (the host wrapper's):
    // to the prompt while one shows, else back to the host.
    class UnusedKeys : public juce::KeyListener
    {
    public:
        explicit UnusedKeys (TonvikFxEditor& owner) : editor (owner) {}
        bool keyPressed (const juce::KeyPress&, juce::Component*) override;

    private:
        TonvikFxEditor& editor;
    };

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;
    void showMenu (juce::PopupMenu menu, juce::Component* target,
                   std::function<void (TonvikFxEditor&, int)> answer);
    juce::String librarySummary();
    bool sourceInLibrary();

    TonvikFxProcessor& processor;
    TonvikFxLookAndFeel lookAndFeel;
    juce::TooltipWindow tooltipWindow{this, 600};
    PresetBox presetBox;
    juce::TextButton reloadButton{"RELOAD"};
    juce::StringArray presetNames;
    juce::StringArray presetListKeys;
    SceneButton sceneButtons[4];
    PlusButton plusButton;
    juce::Viewport chainViewport;
    ChainList chainList;
    juce::OwnedArray<SlotRow> rows;
    juce::TextButton addPluginButton{"+ ADD PLUGIN"};
    juce::TextButton openButton{"OPEN TONVIK"};
    juce::TextButton saveButton{"SAVE"};
    juce::TextButton settingsButton{"SETTINGS"};
    std::unique_ptr<TonvikFxPrompt> prompt;
    UnusedKeys unusedKeys{*this};
    juce::Component::SafePointer<juce::Component> keyListenedWindow;
    juce::Array<juce::PluginDescription> addablePlugins;
    juce::Rectangle<int> meterBounds, presetLabelBounds, scenesLabelBounds, sceneHintBounds, chainLabelBounds,
        footerBounds;
    float shownInputLevel = 0.0f;
    float shownOutputLevel = 0.0f;
    int timerTicks = 0;
    int dragStartY = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TonvikFxEditor)
};

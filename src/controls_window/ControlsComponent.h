#pragma once

#include "controls/MidiManager.h"
#include "controls_window/ShortcutManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class PresetManager;
class PluginChain;

// The KEYBOARD & MIDI page: a key and a MIDI control for each action, and a MIDI control for
// loading each preset and for the bypass of each guitar-chain slot. Keys go to the key map, MIDI
// mappings through the MIDI manager; without a manager the page edits keys only. Message thread.
class ControlsComponent : public juce::Component, private juce::Timer
{
public:
    // A key or MIDI button: fires on mouse down, never takes the focus, and hands a popup-menu
    // click to onPopupMenu.
    class LearnButton : public juce::TextButton
    {
    public:
        LearnButton();
        std::function<void()> onPopupMenu;
        void mouseDown (const juce::MouseEvent& event) override;
    };

    struct Row
    {
        MidiManager::Command command;
        juce::Label name;
        std::unique_ptr<LearnButton> key;
        LearnButton midi;
    };

    ControlsComponent (MidiManager* midi, PresetManager* presets, PluginChain* guitarChain);
    ~ControlsComponent() override;

    std::function<void()> onOpenMidiDevices;

    void startKeyCapture (int action);
    void startMidiLearn (int action);
    void refresh();

    // For tests and the review sheets.
    int rowCount() const { return (int)rows.size(); }
    Row& row (int index) { return *rows[(size_t)index]; }
    int rowIndexOf (const MidiManager::Command& command) const;
    juce::String statusText() const { return status.getText(); }
    bool statusIsError() const;
    int captureRowIndex() const { return captureRow; }
    int learnRowIndex() const { return learnRow; }
    int shownSet() const { return shownControlSet; }
    void showSet (int set);
    juce::TextButton& resetKeysButton() { return resetKeys; }
    juce::TextButton& keyHintsButton() { return keyHints; }
    juce::TextButton& setButton (int set) { return set == 2 ? set2 : set1; }
    juce::PopupMenu createKeyMenu (int rowIndex) const;
    void applyKeyMenuResult (int result, int action);
    juce::PopupMenu createMidiMenu (int rowIndex) const;
    void applyMidiMenuResult (int result, const MidiManager::Command& command);
    void clearMidi (int rowIndex);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    struct ListArea : public juce::Component
    {
    };

    void timerCallback() override;
    void addActionRows();
    void rebuildItemRows();
    void configureRow (Row& row, const juce::String& text, bool withKey);
    void layoutList();
    void refreshKeyButtons();
    void refreshMidiButtons();
    void refreshKeyHintsButton();
    void setStatus (const juce::String& text, bool error = false);
    void showDefaultHint();
    juce::String rowName (int rowIndex) const;
    void beginKeyCapture (int rowIndex);
    void endKeyCapture();
    void assignKey (int action, const juce::KeyPress& key);
    void beginMidiLearn (int rowIndex, bool hold);
    void cancelMidiLearn (bool say);
    void finishMidiLearn();
    void scrollToRow (int rowIndex);
    void showKeyMenu (int rowIndex);
    void showMidiMenu (int rowIndex);
    int shownMappingIndex (const MidiManager::Command& command,
                           const std::vector<MidiManager::Mapping>& mappings) const;
    juce::String rowsSignature() const;
    juce::String mappingsSignature() const;

    MidiManager* midi;
    PresetManager* presets;
    PluginChain* chain;
    std::vector<std::unique_ptr<Row>> rows;
    int captureRow = -1, learnRow = -1;
    int shownControlSet = 1;
    std::vector<MidiManager::Mapping> mappingsAtLearnStart;
    juce::String lastRowsSignature, lastMappingsSignature;

    juce::Label title, keyHeader, midiHeader, presetHeader, slotHeader;
    juce::OwnedArray<juce::Label> categoryHeaders;
    juce::Viewport viewport;
    ListArea list;
    juce::TextButton resetKeys, keyHints, midiDevices, set1, set2;
    juce::Label status;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ControlsComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlsComponent)
};

// The text the controls pages show for a mapping: "CC 64 ch 1 (hold)", "MMC Play".
juce::String mappingText (const MidiManager::Mapping& mapping);

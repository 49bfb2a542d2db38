#pragma once

#include "controls/MidiManager.h"
#include "controls_window/ShortcutManager.h"

#include <array>
#include <functional>
#include <optional>

// Where keys and MIDI commands become actions. The main window fills the handler table and the
// hooks once after construction and hands key presses and the MIDI manager's commands here;
// everything runs on the message thread.
class ShortcutDispatch
{
public:
    static constexpr juce::uint32 presetCommandGapMilliseconds = 250;

    // One handler per action; it answers whether the action was handled. An action without a
    // handler is not handled. switchControlSet and toggleKeyHints are performed here.
    std::array<std::function<bool()>, ShortcutManager::numActions> actions;

    // True while the main window's start-up is pending: every key and command is swallowed.
    std::function<bool()> isStartupPending;
    // A key the page of the current mode answers for before anything else (forward delete): its
    // answer is final; no answer lets the key go on.
    std::function<std::optional<bool> (const juce::KeyPress&)> pageKey;
    // Keys the main window takes before the key map (chain undo).
    std::function<bool (const juce::KeyPress&)> beforeKeyMap;
    // Keys without an action (the recorder's and the Jam panel's own keys).
    std::function<bool (const juce::KeyPress&)> unmappedKey;
    // Loads the first preset of this name, if any.
    std::function<void (const juce::String&)> loadPresetNamed;
    // Toggles the bypass of a guitar-chain slot when it holds a plug-in.
    std::function<void (int)> toggleSlotBypass;
    // After the control set changed (the main window shows its notice), and after the key hints
    // were switched (the main window repaints them).
    std::function<void (int)> onControlSetChanged;
    std::function<void()> onKeyHintsToggled;

    explicit ShortcutDispatch (MidiManager* midi = nullptr) : midiManager (midi) {}

    bool performShortcut (ShortcutManager::Action action);
    // The target of MidiManager::onCommand. Preset steps and loads closer than 250 ms to the last
    // accepted one are dropped; everything else runs at once.
    void performMidiCommand (const MidiManager::CommandEvent& event);
    bool keyPressed (const juce::KeyPress& key);

private:
    bool startupPending() const { return isStartupPending != nullptr && isStartupPending(); }

    MidiManager* midiManager;
    bool presetCommandSeen = false;
    juce::uint32 lastPresetCommandMs = 0;
};

/*
 * Routes key presses and MIDI commands to one table of action handlers. keyPressed() asks its
 * hooks first, then maps the key and goes through performShortcut(), which performMidiCommand()
 * also uses for actions; presets and slots have callbacks of their own. While startupPending()
 * holds, nothing is carried out: keys are reported as handled and MIDI commands are dropped.
 */
#include "controls_window/ShortcutDispatch.h"

#include "core/ThreadContracts.h"

bool ShortcutDispatch::performShortcut (ShortcutManager::Action action)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (startupPending())
        return true;

    if (action == ShortcutManager::switchControlSet)
    {
        if (midiManager == nullptr)
            return false;
        // Set 1 gives 2, and any other value gives 1.
        const auto set = midiManager->getControlSet() == 1 ? 2 : 1;
        midiManager->setControlSet (set);
        if (onControlSetChanged != nullptr)
            onControlSetChanged (set);
        return true;
    }
    if (action == ShortcutManager::toggleKeyHints)
    {
        ShortcutManager::setShowsKeyHints (!ShortcutManager::showsKeyHints());
        if (onKeyHintsToggled != nullptr)
            onKeyHintsToggled();
        return true;
    }
    if (!ShortcutManager::isAction (action))
        return false;
    const auto& handler = actions[(size_t)action];
    return handler != nullptr && handler();
}

void ShortcutDispatch::performMidiCommand (const MidiManager::CommandEvent& event)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (startupPending())
        return;

    const auto& command = event.command;
    const auto isPresetStep = command.kind == 0 && (command.action == ShortcutManager::previousPreset ||
                                                    command.action == ShortcutManager::nextPreset);
    if (command.kind == 0 && !isPresetStep)
    {
        performShortcut (command.action);
        return;
    }
    if (isPresetStep || command.kind == 1)
    {
        const auto now = juce::Time::getMillisecondCounter();
        // A footswitch that bounces must not step through two presets.
        if (presetCommandSeen && now - lastPresetCommandMs < presetCommandGapMilliseconds)
            return;
        if (isPresetStep)
            performShortcut (command.action);
        else if (loadPresetNamed != nullptr)
            loadPresetNamed (command.preset);
        presetCommandSeen = true;
        // The clock is read again after the load, so a slow load does not use up the gap: a bounce
        // that waited behind it is still dropped.
        lastPresetCommandMs = juce::Time::getMillisecondCounter();
        return;
    }
    if (command.kind == 2 && toggleSlotBypass != nullptr)
        toggleSlotBypass (command.slot);
}

bool ShortcutDispatch::keyPressed (const juce::KeyPress& key)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (startupPending())
        return true;
    if (ShortcutManager::isTextInputFocused())
        return false;
    // An answer ends the search even when it is false; only an empty one lets the key go on.
    if (pageKey != nullptr)
        if (const auto answer = pageKey (key))
            return *answer;
    if (beforeKeyMap != nullptr && beforeKeyMap (key))
        return true;
    const auto action = ShortcutManager::actionFor (key);
    // A mapped key whose handler returns false does not go on to unmappedKey.
    if (action != ShortcutManager::none)
        return performShortcut (action);
    return unmappedKey != nullptr && unmappedKey (key);
}

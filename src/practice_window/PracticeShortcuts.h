#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// What the Practice window needs of the shortcut table and the key-hint overlay. The owner
// installs the controls subsystem's functions; until then keys carry no action and tooltips and
// controls show no key.
struct PracticeShortcuts
{
    // The shared action numbers the window handles itself; every other action goes to the owner.
    enum Action
    {
        play = 0,
        stop = 1,
        loop = 3,
        none = 39
    };

    std::function<int (const juce::KeyPress&)> actionFor;
    std::function<juce::String (int action, const juce::String& text)> withShortcut;
    std::function<void (juce::Graphics&, juce::Component& root)> paintKeyHints;
    // Where the control's badge stands in the root, so that the window can repaint it there.
    std::function<juce::Rectangle<int> (juce::Component& root, const juce::Component& control)> keyHintArea;

    int actionForKey (const juce::KeyPress& key) const { return actionFor ? actionFor (key) : none; }
    juce::String tooltip (int action, const juce::String& text) const
    {
        return withShortcut ? withShortcut (action, text) : text;
    }

    // True while a text editor, a label being edited or a combo box has the keyboard focus.
    static bool isTextInputFocused();
};

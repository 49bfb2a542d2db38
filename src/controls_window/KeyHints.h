#pragma once

#include "controls_window/ShortcutManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The key-hint overlay: while the switch is on, a window paints a small badge with the bound key
// over the first visible, enabled component of each action. Stateless; message thread only.
namespace KeyHints
{
// From the "shortcutAction" property, else the component id of a transport or metronome button;
// none for a null pointer or an unmarked component.
ShortcutManager::Action actionFor (const juce::Component* component);
// Called at the end of a window's painting, over its children.
void paint (juce::Graphics& g, juce::Component& root);
// Where the control's badge stands, in the root's coordinates, whether or not it is drawn now;
// empty for a control without an action or a key. The badge reaches out of the control, whose own
// repaint does not cover it.
juce::Rectangle<int> badgeArea (juce::Component& root, const juce::Component& control);
// Changes whenever the switch or any key changes, so windows repaint only then.
juce::String signature();
juce::String capText (const juce::KeyPress& key);
} // namespace KeyHints

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The set-ups the three tool panels share, so their captions, buttons and knobs look alike.
namespace ToolPanelKit
{
// A caption: centred, displayFont 9.5 bold, textDim, ignoring the mouse; added visible.
void setupCaption (juce::Component& parent, juce::Label& label, const juce::String& text);
// A panel title: displayFont 12 bold, textDim, ignoring the mouse; added visible.
void setupTitle (juce::Component& parent, juce::Label& label, const juce::String& text);
// A flat button: field background, textPrimary when off and accent when on.
void setupFlatButton (juce::TextButton& button);
// A rotary knob without a text box whose value shows in a popup within the panel while it is
// dragged; a double-click (or alt-click) returns to resetValue.
void setupRotaryKnob (juce::Component& panel, juce::Slider& knob, double minimum, double maximum, double step,
                      double midPoint, double resetValue);
// An editable label for a number: displayFont bold of the size, centred, edited in place.
void setupNumberEditor (juce::Label& label, float fontSize, bool editOnSingleClick);

// The width of the text in the label's own font, rounded up.
int textWidth (const juce::Label& label);
// The rectangle of this size centred in the area.
juce::Rectangle<int> centredIn (juce::Rectangle<int> area, int width, int height);
// Sets a component property, repainting only when it changed.
void setFlag (juce::Component& component, const char* key, bool value);
} // namespace ToolPanelKit

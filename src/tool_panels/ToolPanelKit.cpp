/*
 * Applies one look to controls that the tool panels own. Each set-up function only configures the
 * reference it is given, and the caption and title ones also add the label to their parent, so the
 * caller keeps ownership and places the control later. Two helpers support layout, and the last
 * stores a flag on a component and repaints it.
 */
#include "tool_panels/ToolPanelKit.h"

#include "look/ComponentIds.h"
#include "look/CorvaleLookAndFeel.h"

namespace ToolPanelKit
{
using LF = CorvaleLookAndFeel;

void setupCaption (juce::Component& parent, juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (LF::displayFont (9.5f, 1));
    label.setColour (juce::Label::textColourId, LF::textDim);
    label.setJustificationType (juce::Justification::centred);
    label.setInterceptsMouseClicks (false, false);
    parent.addAndMakeVisible (label);
}

void setupTitle (juce::Component& parent, juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (LF::displayFont (12.0f, 1));
    label.setColour (juce::Label::textColourId, LF::textDim);
    label.setInterceptsMouseClicks (false, false);
    parent.addAndMakeVisible (label);
}

void setupFlatButton (juce::TextButton& button)
{
    button.setColour (juce::TextButton::buttonColourId, LF::field);
    button.setColour (juce::TextButton::textColourOffId, LF::textPrimary);
    button.setColour (juce::TextButton::textColourOnId, LF::accent);
}

void setupRotaryKnob (juce::Component& panel, juce::Slider& knob, double minimum, double maximum, double step,
                      double midPoint, double resetValue)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The knob sweeps from 1.25 pi to 2.75 pi, which is 270 degrees with the gap at the bottom;
    // true stops a drag at either end.
    knob.setRotaryParameters (1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi,
                              true);
    knob.setRange (minimum, maximum, step);
    // Comes after setRange because the skew is worked out from the range. midPoint must lie
    // strictly inside it: with 20 to 20000 and 1000, the middle of the sweep reads 1000.
    knob.setSkewFactorFromMidPoint (midPoint);
    knob.setDoubleClickReturnValue (true, resetValue);
    knob.setPopupDisplayEnabled (true, true, &panel, 2000);
}

void setupNumberEditor (juce::Label& label, float fontSize, bool editOnSingleClick)
{
    label.setFont (LF::displayFont (fontSize, 1));
    label.setJustificationType (juce::Justification::centred);
    // A double-click edits in either case. The final false means that losing focus commits the
    // typed text instead of discarding it.
    label.setEditable (editOnSingleClick, true, false);
    label.setColour (juce::Label::textColourId, LF::textPrimary);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    label.setColour (juce::Label::textWhenEditingColourId, LF::textPrimary);
    label.setColour (juce::Label::backgroundWhenEditingColourId, LF::field);
    label.setColour (juce::Label::outlineWhenEditingColourId, LF::accent);
    // The label hands colours set on it to the text editor it opens, so these TextEditor ids take
    // effect during editing.
    label.setColour (juce::TextEditor::backgroundColourId, LF::field);
    label.setColour (juce::TextEditor::textColourId, LF::textPrimary);
    label.setColour (juce::TextEditor::highlightColourId, LF::accent.withAlpha (0.35f));
    label.setColour (juce::TextEditor::focusedOutlineColourId, LF::accent);
}

int textWidth (const juce::Label& label)
{
    return (int)std::ceil (label.getFont().getStringWidthFloat (label.getText()));
}

juce::Rectangle<int> centredIn (juce::Rectangle<int> area, int width, int height)
{
    // The size is not limited to the area, so a larger rectangle overhangs it on both sides.
    return juce::Rectangle<int> (width, height).withCentre (area.getCentre());
}

void setFlag (juce::Component& component, const char* key, bool value)
{
    auto& properties = component.getProperties();
    // A missing key reads as false, so clearing a flag that was never set stores nothing and skips
    // the repaint.
    if ((bool)properties.getWithDefault (key, false) == value)
        return;
    properties.set (key, value);
    component.repaint();
}
} // namespace ToolPanelKit

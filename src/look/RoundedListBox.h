#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A list box drawn as a rounded card with a thin outline; its rows and viewport are see-through
// so the rounded corners show the parent.
class RoundedListBox : public juce::ListBox
{
public:
    using juce::ListBox::ListBox;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void colourChanged() override;

    // The highlight of a selected row and the row's text, as every rounded list paints them.
    static void paintRowHighlight (juce::Graphics& g, int width, int height);
    static void paintRowText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                              juce::Colour colour);
};

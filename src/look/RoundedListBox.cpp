/*
 * Paints the card in two passes: the background before the rows and the outline after them, so
 * that rows cannot cover the border. The static helpers paint a row's parts inside that card.
 */
#include "look/RoundedListBox.h"

#include "look/BarlowFonts.h"
#include "look/CorvaleLookAndFeel.h"

void RoundedListBox::paint (juce::Graphics& g)
{
    g.setColour (findColour (juce::ListBox::backgroundColourId));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
}

void RoundedListBox::paintOverChildren (juce::Graphics& g)
{
    // A 1 px line is centred on its path, so the half-pixel inset keeps it within the bounds: 100
    // px wide runs from 0.5 to 99.5.
    auto area = getLocalBounds().toFloat().translated (0.5f, 0.5f);
    area.setSize (juce::jmax (0.0f, area.getWidth() - 1.0f), juce::jmax (0.0f, area.getHeight() - 1.0f));
    g.setColour (findColour (juce::ListBox::outlineColourId));
    g.drawRoundedRectangle (area, 6.0f, 1.0f);
}

void RoundedListBox::colourChanged()
{
    // The base class sets opacity from the background colour, so it must run before both are made
    // non-opaque again.
    juce::ListBox::colourChanged();
    setOpaque (false);
    if (auto* viewport = getViewport())
        viewport->setOpaque (false);
}

void RoundedListBox::paintRowHighlight (juce::Graphics& g, int width, int height)
{
    g.setColour (CorvaleLookAndFeel::accent.withAlpha (0.3f));
    g.fillRoundedRectangle (3.0f, 1.0f, (float)juce::jmax (0, width - 6), (float)juce::jmax (0, height - 2),
                            5.0f);
}

void RoundedListBox::paintRowText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                                   juce::Colour colour)
{
    g.setColour (colour);
    g.setFont (BarlowFonts::font ("SemiBold", 18.515f));
    // Text too long for the row, less 8 px on each side, ends in an ellipsis.
    g.drawText (text, area.getX() + 8, area.getY(), juce::jmax (0, area.getWidth() - 16), area.getHeight(),
                juce::Justification::centredLeft, true);
}

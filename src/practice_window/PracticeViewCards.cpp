/*
 * Paints a rounded panel with a heading at its top left, as a stand-alone card that a view class
 * can derive from.
 */
#include "practice_window/PracticeViewCards.h"

#include "look/CorvaleLookAndFeel.h"

PracticeViewCard::PracticeViewCard (const juce::String& headingText) : heading (headingText)
{
    // The corners outside the rounded shape stay unpainted, so the parent has to be drawn behind
    // the card.
    setOpaque (false);
}

void PracticeViewCard::paint (juce::Graphics& g)
{
    // The half-pixel inset keeps the 1-pixel outline inside the bounds.
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (CorvaleLookAndFeel::panel);
    g.fillRoundedRectangle (area, 10.0f);
    g.setColour (CorvaleLookAndFeel::panelOutline);
    g.drawRoundedRectangle (area, 10.0f, 1.0f);
    g.setColour (CorvaleLookAndFeel::textDim);
    g.setFont (CorvaleLookAndFeel::displayFont (12.0f, 1));
    g.drawText (heading, getLocalBounds().reduced (16).removeFromTop (24), juce::Justification::centredLeft);
}

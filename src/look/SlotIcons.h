#pragma once

#include <juce_graphics/juce_graphics.h>

// The pictures a plug-in slot can carry to say what kind of processor it holds. The key is what
// a chain slot and a preset slot store; the empty key means no icon.
namespace SlotIcons
{
struct Entry
{
    juce::String key;
    juce::String label;
};

// The kinds in menu order.
const juce::Array<Entry>& all();
bool isKnown (const juce::String& key);
// The label of a key, or empty text for a key that is not known (keys are case-sensitive).
juce::String labelFor (const juce::String& key);

// Fits the picture into area, proportions kept and centred; an unknown key or an empty area
// draws nothing.
void draw (juce::Graphics&, const juce::String& key, juce::Rectangle<float> area, juce::Colour colour);
// A size x size picture for a menu item, drawn at twice the size and scaled down; null for an
// unknown key or a size below 1.
juce::Image menuImage (const juce::String& key, juce::Colour colour, int size);
} // namespace SlotIcons

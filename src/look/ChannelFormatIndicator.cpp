/*
 * Draws each format as one or two rings, with an arrow between the two formats of a plug-in. The
 * setters store state and ask for a repaint only when a value changes; paint() then picks the
 * layout from the style and hands each format to the static glyph functions, which keep no state
 * and centre their rings in the area given.
 */
#include "look/ChannelFormatIndicator.h"

#include "look/CorvaleLookAndFeel.h"

namespace
{
constexpr float ringThickness = 1.4f;

// Leaves one unit of height free and stops at 11: a height of 14 gives 11, a height of 10 gives 9.
float ringDiameter (juce::Rectangle<float> area)
{
    return juce::jmin (area.getHeight() - 1.0f, 11.0f);
}
} // namespace

void ChannelFormatIndicator::setStyle (Style newStyle)
{
    if (style == newStyle)
        return;
    style = newStyle;
    repaint();
}

void ChannelFormatIndicator::setHostInputStereo (bool stereo)
{
    if (hostInputStereo == stereo)
        return;
    hostInputStereo = stereo;
    repaint();
}

void ChannelFormatIndicator::setPluginChannels (int inputs, int outputs)
{
    // Clamping comes before the comparison, so -1 after 0 counts as no change.
    inputs = juce::jmax (inputs, 0);
    outputs = juce::jmax (outputs, 0);
    if (inputs == pluginInputs && outputs == pluginOutputs)
        return;
    pluginInputs = inputs;
    pluginOutputs = outputs;
    repaint();
}

int ChannelFormatIndicator::preferredWidth (Style s)
{
    return s == Style::hostInput ? 28 : 56;
}

void ChannelFormatIndicator::drawMonoGlyph (juce::Graphics& g, juce::Rectangle<float> area,
                                            juce::Colour colour)
{
    const auto d = ringDiameter (area);
    g.setColour (colour);
    g.drawEllipse (juce::Rectangle<float> (d, d).withCentre (area.getCentre()), ringThickness);
}

void ChannelFormatIndicator::drawStereoGlyph (juce::Graphics& g, juce::Rectangle<float> area,
                                              juce::Colour colour)
{
    const auto d = ringDiameter (area);
    // The second ring starts 0.62 of a diameter along, leaving 0.38 to overlap. The two factors
    // must add up to 1 or the pair goes off centre.
    const auto pairWidth = 2.0f * d - 0.38f * d;
    const auto left = area.getCentreX() - pairWidth / 2.0f;
    const auto top = area.getCentreY() - d / 2.0f;
    g.setColour (colour);
    g.drawEllipse (left, top, d, d, ringThickness);
    g.drawEllipse (left + 0.62f * d, top, d, d, ringThickness);
}

void ChannelFormatIndicator::drawFormatGlyph (juce::Graphics& g, juce::Rectangle<float> area, bool stereo,
                                              juce::Colour colour)
{
    if (stereo)
        drawStereoGlyph (g, area, colour);
    else
        drawMonoGlyph (g, area, colour);
}

void ChannelFormatIndicator::paint (juce::Graphics& g)
{
    const auto colour = CorvaleLookAndFeel::textDim;
    const auto bounds = getLocalBounds().toFloat();

    if (style == Style::hostInput)
    {
        drawFormatGlyph (g, juce::Rectangle<float> (22.0f, 14.0f).withCentre (bounds.getCentre()),
                         hostInputStereo, colour);
        return;
    }

    const auto x = bounds.getX();
    const auto y = bounds.getY();
    const auto w = bounds.getWidth();
    const auto h = bounds.getHeight();
    // The input slot takes its width first: at 56 both get 22 and 12 remain for the arrow; at 30
    // the output gets 8.
    const auto e = juce::jmin (w, 22.0f);
    const auto f = juce::jmin (w - e, 22.0f);
    // Zero channels draw as mono, more than two as stereo.
    drawFormatGlyph (g, {x, y, e, h}, pluginInputs > 1, colour);
    drawFormatGlyph (g, {x + w - f, y, f, h}, pluginOutputs > 1, colour);

    const auto c = x + e + (w - e - f) / 2.0f;
    const auto m = y + h / 2.0f;
    g.setColour (colour);
    // The shaft ends one unit inside the head, so no gap shows between them.
    g.drawLine (c - 4.0f, m, c + 2.0f, m, 1.2f);
    juce::Path arrowHead;
    arrowHead.addTriangle (c + 5.0f, m, c + 1.0f, m - 3.0f, c + 1.0f, m + 3.0f);
    g.fillPath (arrowHead);
}

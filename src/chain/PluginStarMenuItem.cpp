#include "chain/PluginStarMenuItem.h"

#include "engine/PluginManager.h"
#include "look/CorvaleLookAndFeel.h"

PluginStarMenuItem::PluginStarMenuItem (PluginManager& pluginManager, const juce::PluginDescription& plugin)
    : CustomComponent (false), manager (pluginManager), description (plugin)
{
    setRepaintsOnMouseActivity (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void PluginStarMenuItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = 280;
    idealHeight = 30;
}

juce::Rectangle<float> PluginStarMenuItem::starBox (juce::Rectangle<int> item)
{
    const auto width = juce::jmax (0, juce::jmin (item.getWidth() - 8, 24));
    return juce::Rectangle<int> (item.getX() + 8, item.getY(), width, item.getHeight())
        .reduced (4, 7)
        .toFloat();
}

juce::Path PluginStarMenuItem::makeStar (juce::Rectangle<float> box)
{
    const auto centre = box.getCentre();
    const auto outer = juce::jmin (box.getWidth(), box.getHeight()) * 0.5f;
    const auto inner = outer * 0.42f;
    juce::Path star;
    for (int point = 0; point < 10; ++point)
    {
        const auto radius = point % 2 == 0 ? outer : inner;
        const auto angle = juce::degreesToRadians (36.0f * (float)point);
        const juce::Point<float> p (centre.x + radius * std::sin (angle),
                                    centre.y - radius * std::cos (angle));
        if (point == 0)
            star.startNewSubPath (p);
        else
            star.lineTo (p);
    }
    star.closeSubPath();
    return star;
}

void PluginStarMenuItem::paint (juce::Graphics& g)
{
    CorvaleLookAndFeel::drawMenuRow (g, getLocalBounds(), description.name, {},
                                     hovered || isItemHighlighted(), false, {}, false, true, juce::Colour(),
                                     false);

    const auto star = makeStar (starBox (getLocalBounds()));
    if (manager.isFavorite (description))
    {
        g.setColour (CorvaleLookAndFeel::accent);
        g.fillPath (star);
    }
    else
    {
        g.setColour (CorvaleLookAndFeel::textDim);
        g.strokePath (star, juce::PathStrokeType (1.2f));
    }
}

void PluginStarMenuItem::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void PluginStarMenuItem::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    starPressed = false;
    repaint();
}

void PluginStarMenuItem::mouseDown (const juce::MouseEvent& e)
{
    starPressed = e.x < starColumnWidth;
    if (!starPressed)
        return;
    manager.toggleFavorite (description);
    if (onChanged)
        onChanged();
    else
        repaint();
}

void PluginStarMenuItem::mouseUp (const juce::MouseEvent& e)
{
    const auto wasStar = starPressed;
    starPressed = false;
    if (!wasStar && e.mouseWasClicked() && e.x >= starColumnWidth)
        triggerMenuItem();
}

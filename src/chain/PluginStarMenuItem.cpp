/*
 * Draws a menu row with a favourite star and a name, and splits mouse input between the two. A
 * press in the star column toggles the favourite through the manager, while a click elsewhere
 * triggers the menu item. Names too wide for the row are cut in the middle by elideApart, and the
 * result is cached for the width it was made for.
 */
#include "chain/PluginStarMenuItem.h"

#include "engine/PluginManager.h"
#include "look/CorvaleLookAndFeel.h"

// False turns off the menu's own triggering on a click, which is what lets a star press leave the
// menu open; mouseUp triggers the item itself.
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
    // A 280 by 30 item gives a strip 24 wide from x 8, reduced to a 16 by 16 box at (12, 7). It
    // ends at x 28, inside the star column. The limits keep the width from going negative in a
    // very narrow item.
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
        // Ten points 36 degrees apart alternate between tip and notch. Point 0 has angle 0, so it
        // lies straight above the centre, since y grows downwards.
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

namespace
{
const juce::String ellipsis ("...");

// The longest start of `name` (at most `limit` characters) that fits before `tail`; with
// `wholeWords` it ends at a word's end.
juce::String longestHead (const juce::String& name, int limit, const juce::String& tail,
                          const juce::Font& font, float width, bool wholeWords)
{
    juce::Array<int> lengths;
    // A whole-word cut needs a space right after the head: "Big Comp Stereo" offers lengths 3 and
    // 8.
    for (int length = 1; length <= limit; ++length)
        if (!wholeWords || name[length] == ' ')
            lengths.add (length);

    // A longer head is never narrower, so the longest one that fits is found by halving.
    juce::String best;
    int low = 0, high = lengths.size() - 1;
    while (low <= high)
    {
        const auto middle = (low + high) / 2;
        const auto head = name.substring (0, lengths[middle]).trimEnd();
        if (font.getStringWidthFloat (head + ellipsis + tail) <= width)
        {
            best = head;
            low = middle + 1;
        }
        else
        {
            high = middle - 1;
        }
    }
    return best;
}
} // namespace

juce::String PluginStarMenuItem::elideApart (const juce::String& name, const juce::StringArray& siblings,
                                             const juce::Font& font, float width)
{
    if (font.getStringWidthFloat (name) <= width)
        return name;

    const auto matchesSibling = [&] (const juce::String& head, const juce::String& tail)
    {
        // The length test rules out siblings in which head and tail would overlap, since they
        // could not be shortened to this text.
        for (const auto& other : siblings)
            if (other != name && other.length() >= head.length() + tail.length() && other.startsWith (head) &&
                other.endsWith (tail))
                return true;
        return false;
    };

    // Names of one maker share their start and differ at the end (mode, channel layout), so the end
    // gets the room first; a head cut between words reads better, so it is tried first.
    const auto length = name.length();
    // For a name without spaces this is the full length, which no head reaches, so such a name
    // ends up with firstFit.
    const auto firstWord = name.upToFirstOccurrenceOf (" ", false, false).length();
    juce::String firstFit;
    // The tail starts as long as possible and shrinks by one character per round. The head may use
    // at most tailStart - 1 characters, so at least one is cut out: in "ABCDEF" with tailStart 3,
    // the tail is "DEF" and the head at most "AB".
    for (int tailStart = 1; tailStart < length; ++tailStart)
    {
        const auto tail = name.substring (tailStart).trimStart();
        if (tail.isEmpty() || font.getStringWidthFloat (ellipsis + tail) > width)
            continue;
        for (const auto wholeWords : {true, false})
        {
            const auto head = longestHead (name, tailStart - 1, tail, font, width, wholeWords);
            if (head.isEmpty())
                continue;
            if (head.length() >= firstWord && !matchesSibling (head, tail))
                return head + ellipsis + tail;
            if (firstFit.isEmpty())
                firstFit = head + ellipsis + tail;
        }
    }
    // When no cut is distinct, the first one that fitted is used; when none fits at all, the full
    // name is returned although it is too wide.
    return firstFit.isNotEmpty() ? firstFit : name;
}

juce::String PluginStarMenuItem::getShownName() const
{
    // setSiblingNames resets the cached width to -1, which no real width equals, so new siblings
    // force a new cut.
    if (shownForWidth != getWidth())
    {
        shownForWidth = getWidth();
        shownName = elideApart (description.name, siblingNames, CorvaleLookAndFeel::menuRowFont(),
                                (float)CorvaleLookAndFeel::menuRowTextWidth (getWidth()));
    }
    return shownName;
}

void PluginStarMenuItem::paint (juce::Graphics& g)
{
    CorvaleLookAndFeel::drawMenuRow (g, getLocalBounds(), getShownName(), {}, hovered || isItemHighlighted(),
                                     false, {}, false, true, juce::Colour(), false);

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
    // The favourite changes on the press, not on the release. With onChanged set, redrawing is
    // left to that callback.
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
    // The item is chosen only when the press began outside the star column, the mouse did not
    // drag, and the release is outside the column too.
    if (!wasStar && e.mouseWasClicked() && e.x >= starColumnWidth)
        triggerMenuItem();
}

/*
 * Chooses a display for an editor window and moves the window so that its frame lies in that
 * display's usable area. place collects the native frame and the desktop's screens, placeOuter
 * does the arithmetic on plain rectangles, and screenFor picks the screen. The screen is chosen by
 * its total area, but the window is fitted to its user area.
 */
#include "chain/PluginEditorPlacement.h"

namespace PluginEditorPlacement
{
namespace
{
// The result points into `screens`, so it is valid only while that array lives unchanged. It is
// null only for an empty array.
const Screen* screenFor (juce::Rectangle<int> reference, const juce::Array<Screen>& screens)
{
    if (screens.isEmpty())
        return nullptr;

    // An empty reference overlaps nothing, so the main screen stands in, or the first when none is
    // marked main.
    if (reference.getWidth() <= 0 || reference.getHeight() <= 0)
    {
        for (auto& screen : screens)
            if (screen.isMain)
                return &screen;
        return &screens.getReference (0);
    }

    const Screen* best = nullptr;
    juce::int64 bestShare = 0;
    for (auto& screen : screens)
    {
        const auto overlap = screen.totalArea.getIntersection (reference);
        const auto share = (juce::int64)overlap.getWidth() * overlap.getHeight();
        // The strict comparison leaves a tie with the earlier screen and keeps `best` null when
        // nothing overlaps.
        if (share > bestShare)
        {
            bestShare = share;
            best = &screen;
        }
    }
    if (best != nullptr)
        return best;

    // Off every screen: the one nearest to the reference's centre takes it.
    const auto centre = reference.getCentre();
    double nearest = std::numeric_limits<double>::max();
    for (auto& screen : screens)
    {
        const auto distance = screen.totalArea.getConstrainedPoint (centre).getDistanceFrom (centre);
        if (distance < nearest)
        {
            nearest = distance;
            best = &screen;
        }
    }
    return best;
}
} // namespace

std::optional<juce::Point<int>> placeOuter (juce::Rectangle<int> outer,
                                            std::optional<juce::Rectangle<int>> anchor,
                                            const juce::Array<Screen>& screens)
{
    const auto* screen = screenFor (anchor.value_or (outer), screens);
    if (screen == nullptr)
        return std::nullopt;

    const auto area = screen->userArea;
    auto wanted = outer.getPosition();
    if (anchor.has_value())
        wanted = {area.getX() + area.getWidth() / 2 - outer.getWidth() / 2,
                  area.getY() + area.getHeight() / 2 - outer.getHeight() / 2};

    // Too large for the area: the left or top edge stays visible.
    const auto x = juce::jmax (
        area.getX(), juce::jmin (wanted.x, juce::jmax (area.getX(), area.getRight() - outer.getWidth())));
    // For an area from 40 to 1040, a height of 300 and a wanted y of 900, the limit is 740 and y
    // becomes 740. A height of 1200 lowers the limit to 40, the top edge.
    const auto y = juce::jmax (
        area.getY(), juce::jmin (wanted.y, juce::jmax (area.getY(), area.getBottom() - outer.getHeight())));
    return juce::Point<int> (x, y);
}

juce::Array<Screen> desktopScreens()
{
    juce::Array<Screen> screens;
    for (auto& display : juce::Desktop::getInstance().getDisplays().displays)
        screens.add ({display.totalArea, display.userArea, display.isMain});
    return screens;
}

void place (juce::DocumentWindow& window, std::optional<juce::Rectangle<int>> anchor)
{
    juce::BorderSize<int> frame;
    if (window.isOnDesktop())
        if (auto* peer = window.getPeer())
            if (auto size = peer->getFrameSizeIfPresent())
                frame = *size;

    // The window's own position excludes the frame, so the frame's left and top are added back
    // after placing the outer rectangle.
    if (auto topLeft = placeOuter (frame.addedTo (window.getBounds()), anchor, desktopScreens()))
        window.setTopLeftPosition (topLeft->x + frame.getLeft(), topLeft->y + frame.getTop());
}
} // namespace PluginEditorPlacement

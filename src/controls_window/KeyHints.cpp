/*
 * Finds the components that stand for a shortcut action and draws the bound key at their corner.
 * paint() fixes the visible part of the window, then walk() goes depth first through the children,
 * narrowing the clip at each level and drawing at most one badge per action. badgeArea() uses the
 * same badgeBounds() and visibleArea() as the painting, so a repaint of that area matches what
 * walk() draws. Bindings and the on/off switch are read from ShortcutManager on each call.
 */
#include "controls_window/KeyHints.h"

#include "core/ThreadContracts.h"
#include "look/ComponentIds.h"
#include "look/CorvaleLookAndFeel.h"

#include <bitset>

namespace KeyHints
{
namespace
{
using LF = CorvaleLookAndFeel;

ShortcutManager::Action actionForId (const juce::String& id)
{
    namespace Ids = ComponentIds;
    if (id == Ids::recorderRecBtn || id == Ids::riffDubRec)
        return ShortcutManager::record;
    if (id == Ids::recorderPlay || id == Ids::riffPlay)
        return ShortcutManager::play;
    if (id == Ids::riffStop)
        return ShortcutManager::stop;
    if (id == Ids::recorderLoop || id == Ids::riffLoop)
        return ShortcutManager::loop;
    if (id == Ids::metronomePlay)
        return ShortcutManager::metronomeClick;
    if (id == Ids::metronomeTap)
        return ShortcutManager::tapTempo;
    return ShortcutManager::none;
}

// Cuts the root's bounds by those of each ancestor, converted to root coordinates: a root 600 px
// high at the top of a parent 400 px high keeps 400. If nothing is left, the full bounds are
// returned, so badges still have an area to be placed in.
juce::Rectangle<int> visibleArea (juce::Component& root)
{
    auto area = root.getLocalBounds();
    for (auto* ancestor = root.getParentComponent(); ancestor != nullptr;
         ancestor = ancestor->getParentComponent())
        area = area.getIntersection (root.getLocalArea (ancestor, ancestor->getLocalBounds()));
    return area.getWidth() > 0 && area.getHeight() > 0 ? area : root.getLocalBounds();
}

juce::Font badgeFont()
{
    return LF::uiFont (9.0f, 1);
}

// The badge of a component at r in a window whose visible part is v.
juce::Rectangle<int> badgeBounds (const juce::String& text, juce::Rectangle<int> r, juce::Rectangle<int> v)
{
    // The text counts as at least 16 px, plus 8 px of padding: a 10 px wide text gives a 24 px
    // badge, which spans 180 to 204 on a component whose right edge is at 200.
    const auto textWidth = juce::jmax (16, (int)std::ceil (badgeFont().getStringWidthFloat (text)));
    const auto width = juce::jmin (textWidth + 8, v.getWidth());
    const auto height = juce::jmin (14, v.getHeight());
    // A badge of full width ends 4 px right of the component and sits 5 px above it, pushed
    // inside the visible part of the window.
    const auto left = juce::jlimit (v.getX(), juce::jmax (v.getX(), v.getRight() - width),
                                    r.getRight() + 4 - textWidth - 8);
    // With the visible area starting at 0, a component at y 2 would give -3 and is lifted to 0.
    // The height was capped to that area above, so the upper limit cannot fall below the lower
    // one, which jlimit requires.
    const auto top = juce::jlimit (v.getY(), juce::jmax (v.getY(), v.getBottom() - height), r.getY() - 5);
    return {left, top, width, height};
}

void drawBadge (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> r, juce::Rectangle<int> v)
{
    const auto badge = badgeBounds (text, r, v);
    // Moved in by half a pixel, so that the 1 px outline falls on whole pixels instead of blurring
    // over two.
    const juce::Rectangle<float> outline ((float)badge.getX() + 0.5f, (float)badge.getY() + 0.5f,
                                          (float)juce::jmax (0, badge.getWidth() - 1),
                                          (float)juce::jmax (0, badge.getHeight() - 1));
    g.setColour (LF::panel);
    g.fillRoundedRectangle (outline, 3.5f);
    g.setColour (LF::accent.withAlpha (0.8f));
    g.drawRoundedRectangle (outline, 3.5f, 1.0f);
    g.setColour (LF::textPrimary);
    g.setFont (badgeFont());
    g.drawText (text, badge, juce::Justification::centred, false);
}

void walk (juce::Graphics& g, juce::Component& root, juce::Component& parent, juce::Rectangle<int> clip,
           juce::Rectangle<int> visible, std::bitset<ShortcutManager::numActions>& drawn)
{
    for (auto* child : parent.getChildren())
    {
        const auto& properties = child->getProperties();
        if (!child->isVisible() || properties.contains (PropertyKeys::keyHintRoot))
            continue;
        const auto bounds = root.getLocalArea (&parent, child->getBounds());
        const auto shown = bounds.getIntersection (clip);
        // A child with no part inside the clip is skipped together with its whole subtree.
        // Otherwise the part that shows becomes the clip for its own children.
        if (shown.getWidth() <= 0 || shown.getHeight() <= 0)
            continue;

        const auto action = actionFor (child);
        if (action != ShortcutManager::none && !drawn.test ((size_t)action) &&
            properties[PropertyKeys::keyHint].toString().isEmpty() &&
            !(bool)properties.getWithDefault (PropertyKeys::keyHintSkip, false) && child->isEnabled())
        {
            const auto key = ShortcutManager::get (action);
            if (key.isValid())
            {
                drawBadge (g, capText (key), bounds, visible);
                // Marked only after drawing, so a disabled component or one that opts out leaves
                // the action open for a later component.
                drawn.set ((size_t)action);
            }
        }
        walk (g, root, *child, shown, visible, drawn);
    }
}
} // namespace

ShortcutManager::Action actionFor (const juce::Component* component)
{
    if (component == nullptr)
        return ShortcutManager::none;
    const auto& property = component->getProperties()[PropertyKeys::shortcutAction];
    // The property wins only when it is a number and a known action; otherwise the component id
    // decides.
    if (property.isInt() || property.isInt64() || property.isDouble())
        if (ShortcutManager::isAction ((int)property))
            return (ShortcutManager::Action) (int)property;
    return actionForId (component->getComponentID());
}

void paint (juce::Graphics& g, juce::Component& root)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (!ShortcutManager::showsKeyHints())
        return;
    const auto visible = visibleArea (root);
    std::bitset<ShortcutManager::numActions> drawn;
    walk (g, root, root, visible, visible, drawn);
}

juce::Rectangle<int> badgeArea (juce::Component& root, const juce::Component& control)
{
    const auto action = actionFor (&control);
    if (action == ShortcutManager::none || !root.isParentOf (&control))
        return {};
    const auto key = ShortcutManager::get (action);
    if (!key.isValid())
        return {};
    const auto bounds = root.getLocalArea (control.getParentComponent(), control.getBounds());
    return badgeBounds (capText (key), bounds, visibleArea (root));
}

juce::String signature()
{
    // Bindings changed while the hints are off leave the signature as it is, so they cause no
    // repaint.
    if (!ShortcutManager::showsKeyHints())
        return "off";
    juce::String result;
    for (int action = 0; action < ShortcutManager::numActions; ++action)
        result << ShortcutManager::describe ((ShortcutManager::Action)action) << ";";
    return result;
}

juce::String capText (const juce::KeyPress& key)
{
    return ShortcutManager::describe (key);
}
} // namespace KeyHints

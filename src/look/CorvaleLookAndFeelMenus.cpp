/*
 * Draws popup menus and tooltips, and keeps track of the menu windows that are open. JUCE's item
 * and header callbacks forward to shared row and header painters that can also be called directly.
 * Each menu window passes through preparePopupMenuWindow, which records it in a function-level
 * list and as the latest window; the methods that replace or raise menus work from those records.
 * The records are weak pointers, so a window may vanish at any time and has to be checked before
 * use. Tooltip measuring and painting share one layout function so that the text fits its box.
 */
#include "look/CorvaleLookAndFeel.h"

#include "look/BarlowFonts.h"
#include "look/MacWindowChrome.h"

#include <algorithm>

namespace
{
using WindowPointer = juce::Component::SafePointer<juce::Component>;

// Holds menu windows without owning them; an entry turns null when its window is deleted. Being
// shared by the whole process, the list belongs to the message thread, like the components in it.
std::vector<WindowPointer>& rememberedMenuWindows()
{
    static std::vector<WindowPointer> windows;
    return windows;
}

WindowPointer& latestMenuWindow()
{
    static WindowPointer window;
    return window;
}

// Wraps at 320 px with lines of similar length. getTooltipBounds and drawTooltip must both use
// this, or the wrapping could differ from the measured size.
juce::TextLayout tooltipLayout (const juce::String& text)
{
    juce::AttributedString string;
    string.setJustification (juce::Justification::topLeft);
    string.append (text, BarlowFonts::font ("Regular", 13.3055f), CorvaleLookAndFeel::textPrimary);

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (string, 320.0f);
    return layout;
}

// Looks the window up when it runs, not when it was scheduled, so a deleted or hidden menu is
// skipped. Passing false leaves the keyboard focus alone.
void raiseLatestMenuWindow()
{
    if (auto* window = latestMenuWindow().getComponent(); window != nullptr && window->isShowing())
        window->toFront (false);
}
} // namespace

// ---- Menu rows ---------------------------------------------------------------------------------

juce::Font CorvaleLookAndFeel::menuRowFont()
{
    return BarlowFonts::font ("SemiBold", 19.8375f);
}

// Width left for text after a left gutter of up to 36 px and a right margin of 12. A 200 px row
// gives 152, a 40 px row gives 0, and the inner minimum of 12 keeps the result from going
// negative.
int CorvaleLookAndFeel::menuRowTextWidth (int rowWidth)
{
    return juce::jmax (rowWidth - juce::jmin (rowWidth, 36), 12) - 12;
}

// Lays the row out from both ends: the gutter holds the tick bar and tag, then the submenu arrow
// and shortcut take their share from the right, and the text gets what is left in a. Those steps
// must keep their order, since each one reduces a for the next.
void CorvaleLookAndFeel::drawMenuRow (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text,
                                      const juce::String& shortcutText, bool highlighted, bool ticked,
                                      const juce::String& tag, bool emphasiseShortcut, bool active,
                                      juce::Colour textColour, bool hasSubMenu)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    // An inactive row shows no highlight, even under the mouse.
    if (highlighted && active)
    {
        g.setColour (accent.withAlpha (0.3f));
        g.fillRoundedRectangle ((float)x + 3.0f, (float)y + 1.0f, (float)juce::jmax (w - 6, 0),
                                (float)juce::jmax (h - 2, 0), 5.0f);
    }

    if (ticked)
    {
        g.setColour (accent);
        // A 3 by 16 px bar, centred vertically at the row's left edge.
        g.fillRoundedRectangle ((float)x + 3.0f, (float)y + 1.0f + (float)juce::jmax (h - 2, 0) / 2.0f - 8.0f,
                                3.0f, 16.0f, 1.5f);
    }

    const auto c = juce::jmin (w, 36);
    if (tag.isNotEmpty())
    {
        g.setColour (ticked ? accent : textDim);
        g.setFont (displayFont (11.0f, 1));
        g.drawText (tag, x + 8, y, juce::jmax (c - 8, 0), h, juce::Justification::centred, false);
    }

    const auto tx = x + c;
    auto a = menuRowTextWidth (w);

    if (hasSubMenu)
    {
        // The arrow's slot is at most 10 px. A 200 px row starting at 0 has a = 152, so the 5 px
        // arrow is drawn from 180.5 to 185.5, and the slot plus an 8 px gap leave 134.
        const auto aw = a < 10 ? a : 10;
        const auto ax = (float)(tx + a - aw) + (float)(aw - 5) / 2.0f;
        const auto ay = (float)y + (float)(h - 9) / 2.0f;
        juce::Path chevron;
        chevron.startNewSubPath (ax, ay);
        chevron.lineTo (ax + 5.0f, ay + 4.5f);
        chevron.lineTo (ax, ay + 9.0f);
        g.setColour (textDim.withMultipliedAlpha (active ? 1.0f : 0.5f));
        g.strokePath (chevron, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved,
                                                     juce::PathStrokeType::rounded));
        a -= aw;
        a -= juce::jmin (a, 8);
    }

    if (shortcutText.isNotEmpty())
    {
        const auto font = BarlowFonts::font ("Regular", 11.770249f);
        // A shortcut may use no more than half the remaining width, so a long one can't push out
        // the item's text. With 134 px left and a 40.2 px shortcut it takes 45, and the 10 px gap
        // leaves 79 for the text.
        auto sw = juce::jmin ((int)std::ceil (font.getStringWidthFloat (shortcutText)) + 4, a / 2);
        sw = juce::jmin (sw, a);
        g.setFont (font);
        g.setColour (emphasiseShortcut ? accent : textDim);
        g.drawText (shortcutText, tx + a - sw, y, sw, h, juce::Justification::centredRight, true);
        a -= sw;
        a -= juce::jmin (a, 10);
    }

    juce::Colour colour;
    // A transparent colour stands for none given. Otherwise a custom colour beats the accent of a
    // ticked row; inactive rows ignore both and use the dim colour.
    if (active)
        colour = !textColour.isTransparent() ? textColour : (ticked ? accent : textPrimary);
    else
        colour = textDim.withMultipliedAlpha (0.6f);
    g.setColour (colour);
    g.setFont (menuRowFont());
    g.drawText (text, tx, y, a, h, juce::Justification::centredLeft, true);
}

// The text is moved down by 6 px, which separates the header from the rows above it.
void CorvaleLookAndFeel::drawMenuHeader (juce::Graphics& g, juce::Rectangle<int> area,
                                         const juce::String& text, bool active)
{
    g.setColour (active ? accent : textDim);
    g.setFont (displayFont (10.5f, 1));
    g.drawText (text.toUpperCase(), area.getX() + 12, area.getY() + 6, juce::jmax (area.getWidth() - 12, 0),
                juce::jmax (area.getHeight() - 6, 0), juce::Justification::centredLeft, true);
}

// ---- Popup menu overrides ----------------------------------------------------------------------

void CorvaleLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (panel);
    g.setColour (accent.withAlpha (0.55f));
    g.drawRect (0, 0, width, height, 1);
}

void CorvaleLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                            bool isSeparator, bool isActive, bool isHighlighted,
                                            bool isTicked, bool hasSubMenu, const juce::String& text,
                                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                            const juce::Colour* textColour)
{
    if (isSeparator)
    {
        // The separator line is inset by 12 px on both sides; an area narrower than 24 px gets no
        // line.
        const auto width = area.getWidth() - 24;
        if (width >= 0)
        {
            g.setColour (panelOutline.brighter (0.2f));
            g.fillRect (area.getX() + 12, area.getY() + (area.getHeight() - 1) / 2, width, 1);
        }
        return;
    }

    // A null text colour is passed on as transparent, which drawMenuRow reads as no custom colour.
    // The tag stays empty, leaving the gutter free for the icon.
    drawMenuRow (g, area, text, shortcutKeyText, isHighlighted, isTicked, {}, false, isActive,
                 textColour != nullptr ? *textColour : juce::Colours::transparentBlack, hasSubMenu);

    // The icon spans 6 to 30 px from the left: right of the tick bar, which ends at 6, and inside
    // the 36 px gutter.
    if (icon != nullptr)
        icon->drawWithin (g,
                          juce::Rectangle<float> ((float)area.getX() + 6.0f, (float)area.getY() + 3.0f, 24.0f,
                                                  (float)juce::jmax (area.getHeight() - 6, 0)),
                          juce::RectanglePlacement::centred, isActive ? 1.0f : 0.5f);
}

void CorvaleLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                     const juce::String& name)
{
    drawMenuHeader (g, area, name, false);
}

// JUCE asks for this font when it measures items. The rows themselves are painted with the larger
// menuRowFont, so getIdealPopupMenuItemSize measures again with that size.
juce::Font CorvaleLookAndFeel::getPopupMenuFont()
{
    return BarlowFonts::font ("SemiBold", 18.515f);
}

void CorvaleLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                    int standardMenuItemHeight, int& idealWidth,
                                                    int& idealHeight)
{
    // The base class sets both values first; they are then only raised, so an item is at least 28
    // px high.
    LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth,
                                               idealHeight);
    if (isSeparator)
        return;

    idealHeight = juce::jmax (idealHeight, 28);
    // This font has to match menuRowFont, which paints the text.
    const auto textWidth =
        (int)std::ceil (BarlowFonts::font ("SemiBold", 19.8375f).getStringWidthFloat (text));
    // The extra 68 px cover the 36 px gutter, the 12 px right margin and 20 px more, enough for
    // the 18 px a submenu arrow takes. Text of 100 px asks for 168, of which the row offers 120,
    // or 102 beside an arrow.
    idealWidth = juce::jmax (idealWidth, textWidth + 68);
}

// Brings a new menu window above the others without taking focus, then records it for the methods
// below.
void CorvaleLookAndFeel::preparePopupMenuWindow (juce::Component& window)
{
    window.setAlwaysOnTop (true);
    MacWindowChrome::useMenuWindowLevel (window);
    window.toFront (false);
    latestMenuWindow() = &window;

    auto& windows = rememberedMenuWindows();
    // Drops entries of deleted windows before adding the new one, so the list doesn't grow with
    // every menu opened. Hidden windows stay listed and are filtered out in openMenuWindows.
    windows.erase (std::remove_if (windows.begin(), windows.end(),
                                   [] (const WindowPointer& p) { return p.getComponent() == nullptr; }),
                   windows.end());
    windows.emplace_back (&window);
}

// Uses just the parent named in the options. When that is null, the menu opens as a desktop window
// of its own.
juce::Component*
CorvaleLookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    return options.getParentComponent();
}

// ---- Menu replacement --------------------------------------------------------------------------

std::vector<juce::Component::SafePointer<juce::Component>> CorvaleLookAndFeel::openMenuWindows()
{
    std::vector<WindowPointer> result;
    for (const auto& window : rememberedMenuWindows())
        if (window != nullptr && window->isShowing())
            result.push_back (window);
    return result;
}

// Takes the list by value and moves it into the callback, since the caller's copy may be gone 80
// ms later. Windows deleted in the meantime read as null and are skipped, and the result 0 means
// that no item was chosen.
void CorvaleLookAndFeel::closeMenuWindowsSoon (
    std::vector<juce::Component::SafePointer<juce::Component>> windows)
{
    juce::Timer::callAfterDelay (80,
                                 [windows = std::move (windows)]
                                 {
                                     for (const auto& window : windows)
                                         // The old menu sits under the new one in the modal stack, so it is
                                         // not the foremost.
                                         if (auto* component = window.getComponent();
                                             component != nullptr && component->isCurrentlyModal (false))
                                             component->exitModalState (0);
                                 });
}

// Raises the latest menu twice. If closeMenuWindowsSoon is called at the same moment, the second
// attempt at 120 ms falls after the old menus were told to close at 80 ms.
void CorvaleLookAndFeel::raiseOpenMenuSoon()
{
    juce::Timer::callAfterDelay (30, raiseLatestMenuWindow);
    juce::Timer::callAfterDelay (120, raiseLatestMenuWindow);
}

// ---- Tooltips ----------------------------------------------------------------------------------

juce::Rectangle<int> CorvaleLookAndFeel::getTooltipBounds (const juce::String& tipText,
                                                           juce::Point<int> screenPos,
                                                           juce::Rectangle<int> parentArea)
{
    const auto layout = tooltipLayout (tipText);
    const auto tw = (int)std::ceil (layout.getWidth());
    const auto th = (int)std::ceil (layout.getHeight());
    const auto px = parentArea.getX(), py = parentArea.getY();
    const auto pw = parentArea.getWidth(), ph = parentArea.getHeight();

    // Puts the tip on the side of the pointer facing the middle of the area. In an area 1000 px
    // wide with the pointer at 800, a 100 px text starts at 672; with 16 px of padding it ends at
    // 788, 12 px short of the pointer.
    auto x = px + pw / 2 < screenPos.x ? screenPos.x - 28 - tw : screenPos.x + 24;
    auto y = py + ph / 2 < screenPos.y ? screenPos.y - 16 - th : screenPos.y + 6;
    // The padding of 16 by 10 matches the 8 and 5 px insets in drawTooltip.
    const auto width = tw + 16, height = th + 10;

    // Pulls the tip back inside the area. One larger than the area starts at its top left corner
    // and is cut to its size below.
    x = x < px ? px : juce::jmin (x, px + juce::jmax (pw - width, 0));
    y = y < py ? py : juce::jmin (y, py + juce::jmax (ph - height, 0));
    return {x, y, juce::jmin (width, pw), juce::jmin (height, ph)};
}

void CorvaleLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (panel);
    g.setColour (accent.withAlpha (0.55f));
    g.drawRect (0, 0, width, height, 1);
    tooltipLayout (text).draw (
        g, juce::Rectangle<float> (8.0f, 5.0f, (float)(width - 16), (float)(height - 10)));
}

/*
 * Paints the rows of the browser menus and turns mouse presses into a choice or a favourite mark.
 * Song, action and preset rows share one row painter, while section captions have their own. The
 * menu itself triggers song and action rows on a click; the preset row handles its own mouse
 * events, because a press on its star must leave the menu open.
 */
#include "main/PresetBrowserItems.h"

#include "chain/PluginStarMenuItem.h"
#include "look/BarlowFonts.h"
#include "look/CorvaleLookAndFeel.h"
#include "storage/PresetManager.h"

namespace
{
void drawRow (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text,
              const juce::String& right, bool highlighted, bool ticked, const juce::String& tag = {})
{
    CorvaleLookAndFeel::drawMenuRow (g, area, text, right, highlighted, ticked, tag, false, true,
                                     juce::Colour(), false);
}
} // namespace

// False stops the menu from triggering the row by itself, which leaves that to mouseUp. The store
// is held by reference and must outlive the row.
PresetStarMenuItem::PresetStarMenuItem (PresetManager& store, const juce::String& presetName, bool isCurrent)
    : CustomComponent (false), presets (store), name (presetName), current (isCurrent)
{
    setRepaintsOnMouseActivity (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void PresetStarMenuItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = 280;
    idealHeight = 30;
}

void PresetStarMenuItem::paint (juce::Graphics& g)
{
    drawRow (g, getLocalBounds(), name, {}, hovered || isItemHighlighted(), current);
    CorvaleLookAndFeel::drawFavoriteStar (g, PluginStarMenuItem::starBox (getLocalBounds()),
                                          presets.isFavorite (presets.findPreset (name)));
}

void PresetStarMenuItem::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void PresetStarMenuItem::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    starPressed = false;
    repaint();
}

void PresetStarMenuItem::mouseDown (const juce::MouseEvent& e)
{
    starPressed = e.x < PluginStarMenuItem::starColumnWidth;
    if (!starPressed)
        return;
    // A preset that has left the library since the menu opened gives a negative index, and the
    // press then does nothing.
    const auto index = presets.findPreset (name);
    if (index < 0)
        return;
    if (!presets.toggleFavorite (index))
    {
        if (onFavoriteFailed)
            onFavoriteFailed();
        return;
    }
    if (onFavoriteChanged)
        onFavoriteChanged();
    else
        repaint();
}

void PresetStarMenuItem::mouseUp (const juce::MouseEvent& e)
{
    // A choice needs press and release both off the star, with no drag between: a press on the
    // star released over the name chooses nothing, nor does the reverse.
    const auto wasStar = starPressed;
    starPressed = false;
    if (!wasStar && e.mouseWasClicked() && e.x >= PluginStarMenuItem::starColumnWidth)
        triggerMenuItem();
}

// With no automatic trigger and no mouse handler of its own, a click on a caption chooses nothing
// and leaves the menu open.
BrowserMenuHeader::BrowserMenuHeader (const juce::String& caption, bool isActive)
    : CustomComponent (false), text (caption), active (isActive)
{
}

void BrowserMenuHeader::paint (juce::Graphics& g)
{
    CorvaleLookAndFeel::drawMenuHeader (g, getLocalBounds(), text, active);
}

void BrowserMenuHeader::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = 260;
    idealHeight = 26;
}

BrowserMenuAction::BrowserMenuAction (const juce::String& caption) : CustomComponent (true), text (caption) {}

void BrowserMenuAction::paint (juce::Graphics& g)
{
    drawRow (g, getLocalBounds(), text, {}, isItemHighlighted(), false);
}

void BrowserMenuAction::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = 260;
    idealHeight = 30;
}

SetlistSongMenuItem::SetlistSongMenuItem (const juce::String& numberText, const juce::String& songTitle,
                                          const juce::String& linkedPreset, bool isCurrent)
    : CustomComponent (true), number (numberText), title (songTitle), preset (linkedPreset),
      current (isCurrent)
{
}

void SetlistSongMenuItem::paint (juce::Graphics& g)
{
    drawRow (g, getLocalBounds(), title, preset, isItemHighlighted(), current, number);
}

void SetlistSongMenuItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    // Widths are rounded up so the cast loses no fraction of a pixel. A title of 250.2 and a
    // preset name of 100.5 give 251 + 101 + 58 = 410, so the row asks for 430; long names stop at
    // 500 + 20 = 520.
    const auto titleWidth = std::ceil (BarlowFonts::font ("SemiBold", 19.8375f).getStringWidthFloat (title));
    const auto presetWidth = std::ceil (CorvaleLookAndFeel::uiFont (11.5f).getStringWidthFloat (preset));
    const auto d = (int)titleWidth + (int)presetWidth + 58;
    idealWidth = (d < 300 ? 320 : juce::jmin (d, 500)) + 20;
    idealHeight = 30;
}

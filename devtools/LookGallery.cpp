// Renders every painter of the look and feel in each of its states into PNG sheets, so that the
// look can be reviewed by eye:
//   LookGallery <output folder>
// Each sheet is a column of titled sections. To show something new, add a section to one of the
// add...Sections functions (or write a new one and call it from gallerySections); a section
// names its sheet, so a new sheet name makes a new PNG.

#include "look/BarlowFonts.h"
#include "look/ChannelFormatIndicator.h"
#include "look/ControlIcons.h"
#include "look/CorvaleLookAndFeel.h"
#include "look/DialogTextPanel.h"
#include "look/LevelMeter.h"
#include "look/ModeIcons.h"
#include "look/SlotIcons.h"
#include "look/SpectrumView.h"
#include "look/ThemedDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <vector>

namespace
{
using LF = CorvaleLookAndFeel;

// One titled block of a sheet. The add functions merely store these; renderSheet runs paint later,
// long after the function that built it has returned. A paint lambda must therefore copy locals it
// needs, and whatever it holds by reference, such as the look and feel, has to outlive the list.
struct Section
{
    // Base name of the PNG, to which main appends ".png". Sections sharing a name are stacked on
    // one image in the order they were added, even when sections of another sheet were added
    // between them.
    juce::String sheet;
    juce::String title;
    // Pixels given to paint, not counting the title strip. renderSheet clips to this height, so
    // content that needs more is cut off without any message; raise it when a section gains a row.
    int height = 0;
    std::function<void (juce::Graphics&, juce::Rectangle<int>)> paint;
};

using Sections = std::vector<Section>;

// renderSheet keeps a 12 px margin on both sides, so a section has 1200 - 24 = 1176 px to paint
// in. The column counts and cell widths below are chosen against that figure.
constexpr int sheetWidth = 1200;
constexpr int titleHeight = 26;

// Paints a component (with its children) at a place on the sheet.
void paintComponent (juce::Graphics& g, juce::Component& component, juce::Point<int> at)
{
    // The saved state undoes the origin shift on return, so the caller carries on in sheet
    // coordinates.
    juce::Graphics::ScopedSaveState state (g);
    g.setOrigin (at);
    // The component needs no window or parent for this. The second argument makes JUCE ignore the
    // component's own alpha. The call does not clip to the component's bounds, which is why
    // paintDialog sets a clip first.
    component.paintEntireComponent (g, true);
}

// Paints as a window of that size would, for painters that fill everything they are given.
void inWindow (juce::Graphics& g, juce::Rectangle<int> window, const std::function<void()>& paint)
{
    // The clip has to be set before the origin moves, because window is in sheet coordinates. With
    // a window at (18, 50), clipping after the shift would place the region at (36, 100), away
    // from what paint draws.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (window);
    g.setOrigin (window.getPosition());
    paint();
}

// Column and row count from zero. With an area starting at x = 12 and cells 90 wide, column 2
// starts at 12 + 2 * 90 = 192. The result is not limited to the area, so a grid that is too large
// runs into the section's clip.
juce::Rectangle<int> cell (juce::Rectangle<int> area, int column, int row, int width, int height)
{
    return {area.getX() + column * width, area.getY() + row * height, width, height};
}

// Text that does not fit ends in an ellipsis. The colour and font stay changed afterwards, so
// callers that draw more shapes set their colour again instead of relying on the one from before
// the caption.
void caption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area)
{
    g.setColour (LF::textDim);
    g.setFont (LF::uiFont (10.0f));
    g.drawText (text, area, juce::Justification::centred, true);
}

// ---- Icons ---------------------------------------------------------------------------------

void addIconSections (Sections& sections)
{
    // Thirteen cells of 90 px take 1170 of the 1176 px, and the height of 150 holds two rows of
    // 75, so there is room for 26 kinds. Kind 14, for example, lands in column 1 of row 1. Kinds
    // from 26 on would fall below the clip until the height is raised.
    sections.push_back ({"icons", "Control icons at 24 and 48 px", 150,
                         [] (juce::Graphics& g, juce::Rectangle<int> area)
                         {
                             for (int kind = 0; kind < ControlIcons::kindCount; ++kind)
                             {
                                 auto box = cell (area, kind % 13, kind / 13, 90, 75);
                                 g.setColour (LF::textPrimary);
                                 ControlIcons::draw (g, (ControlIcons::Kind)kind,
                                                     {(float)box.getX() + 6, (float)box.getY() + 14, 24, 24});
                                 g.setColour (LF::accent);
                                 ControlIcons::draw (g, (ControlIcons::Kind)kind,
                                                     {(float)box.getX() + 36, (float)box.getY() + 2, 48, 48});
                                 // The caption takes its strip from the bottom of box and shrinks
                                 // it, so it comes after the icons that were placed from the box's
                                 // top left corner. The number shown is the value of the kind in
                                 // its enumeration.
                                 caption (g, juce::String (kind), box.removeFromBottom (20));
                             }
                         }});

    // Thirteen glyphs in cells of 90 px use 1170 px of the single row. One more entry would need a
    // second row, since column only counts upwards and the row passed to cell is fixed at 0.
    sections.push_back (
        {"icons", "Built-in glyph icons at 16 and 40 px; a missing glyph draws nothing", 80,
         [] (juce::Graphics& g, juce::Rectangle<int> area)
         {
             // The last three come from fonts: a private-use glyph no font has, and two symbols that
             // Linux finds in its fallback font.
             const std::pair<juce::juce_wchar, const char*> glyphs[] = {
                 {0x266B, "Segoe UI Symbol"},   {0xE712, "Segoe MDL2 Assets"}, {0xE721, "Segoe MDL2 Assets"},
                 {0xE73F, "Segoe MDL2 Assets"}, {0xE740, "Segoe MDL2 Assets"}, {0xE8BB, "Segoe MDL2 Assets"},
                 {0xE921, "Segoe MDL2 Assets"}, {0xE922, "Segoe MDL2 Assets"}, {0xE923, "Segoe MDL2 Assets"},
                 {0x1F4DA, "Segoe UI Symbol"},  {0xE999, "Segoe MDL2 Assets"}, {0x2605, "Segoe UI Symbol"},
                 {0x2699, "Segoe UI Symbol"},
             };
             int column = 0;
             for (auto [glyph, font] : glyphs)
             {
                 auto box = cell (area, column++, 0, 90, 80);
                 LF::drawGlyphIcon (g, (wchar_t)glyph, font,
                                    {(float)box.getX() + 4, (float)box.getY() + 16, 16, 16}, LF::textPrimary);
                 LF::drawGlyphIcon (g, (wchar_t)glyph, font,
                                    {(float)box.getX() + 30, (float)box.getY() + 4, 40, 40}, LF::accent);
                 // toHexString gives lower case digits, hence toUpperCase: 0xe73f is shown as
                 // U+E73F. The caption is made from the full code point, before the cast to
                 // wchar_t that the drawing calls use.
                 caption (g, "U+" + juce::String::toHexString ((int)glyph).toUpperCase(),
                          box.removeFromBottom (24));
             }
         }});

    // Follows the list SlotIcons::all returns, so a new slot icon appears here by itself. Eight
    // cells of 145 px fill a row and 230 px hold two rows of 115, which gives room for 16 entries;
    // a longer list needs more height.
    sections.push_back ({"icons", "Slot icons at 56 px, and their 36 px menu images", 230,
                         [] (juce::Graphics& g, juce::Rectangle<int> area)
                         {
                             int index = 0;
                             for (const auto& entry : SlotIcons::all())
                             {
                                 auto box = cell (area, index % 8, index / 8, 145, 115);
                                 SlotIcons::draw (g, entry.key,
                                                  {(float)box.getX() + 8, (float)box.getY() + 6, 56, 56},
                                                  LF::textPrimary);
                                 // Placed to line up with the large icon: 36 px starting at y 16
                                 // has its middle at 34, as has the 56 px icon starting at y 6.
                                 // The larger icon ends at x 64, so the image at 84 stays clear of
                                 // it.
                                 g.drawImageAt (SlotIcons::menuImage (entry.key, LF::textPrimary, 36),
                                                box.getX() + 84, box.getY() + 16);
                                 caption (g, entry.label + " (" + entry.key + ")", box.removeFromBottom (30));
                                 ++index;
                             }
                         }});

    // The boxes are 1.2 times as wide as they are high, so heights 24, 40 and 80 give widths 28.8,
    // 48 and 96. With the gaps of 10 px and the 6 px inset, x ends near 209, inside the 280 px
    // cell.
    sections.push_back (
        {"icons", "Mode icons at 24, 40 and 80 px", 130,
         [] (juce::Graphics& g, juce::Rectangle<int> area)
         {
             int column = 0;
             for (const auto* name : {"play", "jam", "keys", "practice"})
             {
                 auto box = cell (area, column++, 0, 280, 130);
                 auto x = (float)box.getX() + 6;
                 for (float h : {24.0f, 40.0f, 80.0f})
                 {
                     ModeIcons::draw (g, name, {x, (float)box.getY() + 4, h * 1.2f, h}, LF::accent);
                     x += h * 1.2f + 10;
                 }
                 caption (g, name, box.removeFromBottom (22));
             }
         }});
}

// ---- Palette, fonts and shared painters ----------------------------------------------------

void addPainterSections (Sections& sections)
{
    // The 15 swatches in cells of 78 px take 1170 px, so a further colour needs narrower cells or
    // a second row. The names are typed by hand beside the constants, so a renamed colour must be
    // changed in both places of its entry.
    sections.push_back ({"painters", "Palette", 70,
                         [] (juce::Graphics& g, juce::Rectangle<int> area)
                         {
                             const std::pair<const char*, juce::Colour> colours[] = {
                                 {"background", LF::background},
                                 {"panel", LF::panel},
                                 {"panelOutline", LF::panelOutline},
                                 {"field", LF::field},
                                 {"accent", LF::accent},
                                 {"textPrimary", LF::textPrimary},
                                 {"textDim", LF::textDim},
                                 {"statusOk", LF::statusOk},
                                 {"statusWarn", LF::statusWarn},
                                 {"dub", LF::dub},
                                 {"sceneA", LF::sceneA},
                                 {"sceneB", LF::sceneB},
                                 {"sceneC", LF::sceneC},
                                 {"sceneD", LF::sceneD},
                                 {"lessonRed", LF::lessonRed},
                             };
                             int column = 0;
                             for (const auto& [name, colour] : colours)
                             {
                                 auto box = cell (area, column++, 0, 78, 70);
                                 g.setColour (colour);
                                 g.fillRect (box.reduced (6, 4).withHeight (40));
                                 // The outline is what makes the first swatch visible: renderSheet
                                 // fills the whole sheet with LF::background, the very colour that
                                 // swatch shows.
                                 g.setColour (LF::panelOutline);
                                 g.drawRect (box.reduced (6, 4).withHeight (40));
                                 caption (g, name, box.removeFromBottom (22));
                             }
                         }});

    // Draws the same sample line in five fonts, with a label in a fixed small font at the left.
    // The rows step by 29 px, so five of them take 145 of the 150 px.
    sections.push_back ({"painters", "Fonts", 150,
                         [] (juce::Graphics& g, juce::Rectangle<int> area)
                         {
                             const std::pair<juce::String, juce::Font> fonts[] = {
                                 {"uiFont(14)", LF::uiFont (14.0f)},
                                 {"uiFont(14, bold)", LF::uiFont (14.0f, 1)},
                                 {"displayFont(14, bold)", LF::displayFont (14.0f, 1)},
                                 {"nameFont(15)", LF::nameFont (15.0f)},
                                 {"Barlow SemiBold 18.515", BarlowFonts::font ("SemiBold", 18.515f)},
                             };
                             auto y = area.getY();
                             for (const auto& [name, font] : fonts)
                             {
                                 // Colour and font are set anew in each round, because the sample
                                 // drawn at the end of the previous round left its own font and
                                 // the primary text colour behind.
                                 g.setColour (LF::textDim);
                                 g.setFont (LF::uiFont (11.0f));
                                 g.drawText (name, area.getX() + 6, y, 180, 28,
                                             juce::Justification::centredLeft);
                                 g.setColour (LF::textPrimary);
                                 g.setFont (font);
                                 g.drawText ("Clean Crunch Lead 0123456789 - PRESETS & SCENES",
                                             area.getX() + 190, y, 900, 28, juce::Justification::centredLeft);
                                 y += 29;
                             }
                         }});

    // The two logo boxes have the same proportions, 300 x 96 and 150 x 48, so the small one can be
    // compared with the large one directly. The waveform mark is likewise drawn at 96 px and at 24
    // px in square boxes.
    sections.push_back (
        {"painters", "Header logo (300 and 150 px wide) and waveform mark", 110,
         [] (juce::Graphics& g, juce::Rectangle<int> area)
         {
             LF::drawHeaderLogo (g, {(float)area.getX() + 6, (float)area.getY() + 4, 300, 96}, true);
             LF::drawHeaderLogo (g, {(float)area.getX() + 330, (float)area.getY() + 4, 150, 48}, false);
             LF::drawLogoWaveform (g, {(float)area.getX() + 520, (float)area.getY() + 4, 96, 96});
             LF::drawLogoWaveform (g, {(float)area.getX() + 640, (float)area.getY() + 4, 24, 24});
         }});

    sections.push_back (
        {"painters",
         "LEDs on and off (6, 10, 16 px); lesson badges; favourite stars; scale grip idle, hovered, dragging",
         70,
         [] (juce::Graphics& g, juce::Rectangle<int> area)
         {
             // x is a running cursor through the four groups of the row, each advancing it by its
             // own size plus a gap. The LEDs alone are 4 colours * 2 states * 3 sizes = 24 and
             // move it by 592 px; adding a size or colour pushes the later groups to the right.
             auto x = (float)area.getX() + 16;
             const auto cy = (float)area.getCentreY();
             for (auto colour : {LF::statusOk, LF::accent, LF::statusWarn, LF::lessonRed})
                 for (bool on : {true, false})
                     for (float d : {6.0f, 10.0f, 16.0f})
                     {
                         // The LED is given a point on the middle line and a diameter. The badges,
                         // stars and grips below are given rectangles instead, so those subtract
                         // half their height from cy to sit on the same line.
                         LF::drawLed (g, {x, cy}, d, colour, on);
                         x += d + 14;
                     }
             for (float size : {14.0f, 22.0f, 32.0f})
             {
                 LF::drawLessonBadge (g, {x, cy - size / 2, size, size}, LF::lessonRed);
                 x += size + 10;
             }
             for (bool on : {true, false})
             {
                 LF::drawFavoriteStar (g, {x, cy - 10, 20, 20}, on);
                 x += 30;
             }
             // The first element names its type so that the compiler can deduce the type of the
             // list; the plain braces after it follow that type. Keep std::pair or std::tuple on
             // the first element when reordering such lists in this file.
             for (auto [hovered, dragging] : {std::pair{false, false}, {true, false}, {false, true}})
             {
                 g.setColour (LF::panel);
                 g.fillRect (juce::Rectangle<float> (x, cy - 15, 30, 30));
                 LF::drawWindowScaleHandle (g, {x, cy - 15, 30, 30}, hovered, dragging);
                 x += 40;
             }
         }});

    // The loop over scenes goes one step beyond the indexes 0 to 3 on both sides, so that
    // sceneColour is also exercised with -1 and 4. Seven badges move x by 350 px, after which the
    // six colour squares follow on the same line.
    sections.push_back ({"painters", "Difficulty badges 0, 1, 50, 100, 150, 200, 250; scene colours -1..4",
                         50,
                         [] (juce::Graphics& g, juce::Rectangle<int> area)
                         {
                             auto x = (float)area.getX() + 6;
                             for (int difficulty : {0, 1, 50, 100, 150, 200, 250})
                             {
                                 LF::drawDifficultyBadge (g, {x, (float)area.getY() + 8, 40, 26}, difficulty);
                                 x += 50;
                             }
                             for (int scene = -1; scene <= 4; ++scene)
                             {
                                 g.setColour (LF::sceneColour (scene));
                                 g.fillRoundedRectangle (x, (float)area.getY() + 8, 26, 26, 5);
                                 x += 34;
                             }
                         }});
}

// ---- Menus and tooltips --------------------------------------------------------------------

void addMenuSections (Sections& sections, LF& lookAndFeel)
{
    // The menu painters are members of the look and feel, so the lambda keeps a reference to the
    // object owned by main. The rows are painted directly from flags, with no real menu opened,
    // which allows combinations a pointer could not hold still.
    sections.push_back (
        {"menus", "Popup menu: background, header, rows in each state, separator", 330,
         [&lookAndFeel] (juce::Graphics& g, juce::Rectangle<int> area)
         {
             // The panel is 340 x 320, inset by 6 px in a section 330 high. After the inner margin
             // of 4 px at the top and bottom, 312 px remain for rows.
             const auto menu = area.withWidth (340).withHeight (320).translated (6, 0);
             // The background painter gets a width and height but no position, so it draws from
             // the origin. inWindow moves that origin to the panel and keeps the fill from
             // covering the rest of the sheet.
             inWindow (g, menu,
                       [&] { lookAndFeel.drawPopupMenuBackground (g, menu.getWidth(), menu.getHeight()); });
             // The rows, unlike the background, are handed over in sheet coordinates. Each
             // removeFromTop cuts a strip off rows, so the order of the calls is the order on the
             // sheet. The rows use 10 * 28 + 10 = 290 of the 312 px, leaving too little for
             // another full row.
             auto rows = menu.reduced (1, 4);
             lookAndFeel.drawPopupMenuSectionHeader (g, rows.removeFromTop (28), "Recent presets");
             // The five flags are, in order, separator, active, highlighted, ticked and submenu.
             // This row sets active alone; the ones after it change one or two flags at a time.
             lookAndFeel.drawPopupMenuItem (g, rows.removeFromTop (28), false, true, false, false, false,
                                            "Normal row", {}, nullptr, nullptr);
             lookAndFeel.drawPopupMenuItem (g, rows.removeFromTop (28), false, true, true, false, false,
                                            "Highlighted row", "Ctrl+S", nullptr, nullptr);
             lookAndFeel.drawPopupMenuItem (g, rows.removeFromTop (28), false, true, false, true, false,
                                            "Ticked row", {}, nullptr, nullptr);
             // Active is off while highlighted is on, which is what a row looks like when the
             // pointer rests on an entry that cannot be chosen.
             lookAndFeel.drawPopupMenuItem (g, rows.removeFromTop (28), false, false, true, false, false,
                                            "Disabled row (highlighted)", {}, nullptr, nullptr);
             lookAndFeel.drawPopupMenuItem (g, rows.removeFromTop (28), false, true, false, false, true,
                                            "Row with a submenu", {}, nullptr, nullptr);
             lookAndFeel.drawPopupMenuItem (g, rows.removeFromTop (10), true, true, false, false, false, {},
                                            {}, nullptr, nullptr);
             // The painter takes the text colour as a pointer, with nullptr for none, so the
             // colour needs a named variable whose address stays valid during the call.
             const auto red = LF::lessonRed;
             lookAndFeel.drawPopupMenuItem (g, rows.removeFromTop (28), false, true, false, false, false,
                                            "Coloured row", {}, nullptr, &red);
             LF::drawMenuRow (g, rows.removeFromTop (28), "Row with a tag", "F5", false, true, "A", true,
                              true, {}, false);
             LF::drawMenuRow (g, rows.removeFromTop (28), "Tagged, highlighted", "Ctrl+Shift+Alt+K", true,
                              false, "12", false, true, {}, true);
             LF::drawMenuRow (g, rows.removeFromTop (28),
                              "A very long preset name that does not fit the row at all", "Ctrl+1", false,
                              false, {}, false, true, {}, false);

             // A narrow menu shows how rows give way.
             const auto narrow = menu.translated (370, 0).withWidth (120).withHeight (130);
             inWindow (g, narrow,
                       [&]
                       { lookAndFeel.drawPopupMenuBackground (g, narrow.getWidth(), narrow.getHeight()); });
             // The narrow panel is 120 px wide, which leaves 118 px for a row after the side
             // margins. Its rows start from the same top as those of the wide panel.
             auto narrowRows = narrow.reduced (1, 4);
             LF::drawMenuRow (g, narrowRows.removeFromTop (28), "Narrow", "Ctrl+Q", true, true, "B", false,
                              true, {}, true);
             // withWidth trims the rectangle passed to the painter and leaves narrowRows at its
             // full width. So this row gets 34 px and the next 56 px, while both still take a
             // strip of 28 px in height.
             LF::drawMenuRow (g, narrowRows.removeFromTop (28).withWidth (34), "Text", {}, false, false, "C",
                              false, true, {}, false);
             LF::drawMenuRow (g, narrowRows.removeFromTop (28).withWidth (56), "Text", {}, false, false, {},
                              false, true, {}, true);

             const auto tip = juce::String ("Saves the current rig as a new preset. Hold Shift to save over "
                                            "the selected preset without asking.");
             // The size is all that is used of the computed bounds, as withPosition replaces their
             // place. The generous 2000 x 2000 area keeps the tooltip's size from being affected
             // by a nearby screen edge.
             const auto bounds = lookAndFeel.getTooltipBounds (tip, {0, 0}, {0, 0, 2000, 2000})
                                     .withPosition (area.getX() + 540, area.getY() + 10);
             inWindow (g, bounds,
                       [&] { lookAndFeel.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight()); });
         }});
}

// ---- Controls ------------------------------------------------------------------------------

struct ComboCase
{
    juce::String caption;
    int width;
    // May be empty, as in the two plain cases. The section tests it before the call, because
    // calling an empty std::function throws std::bad_function_call.
    std::function<void (juce::ComboBox&)> setUp;
};

// Builds real JUCE controls that are never shown, selects a look through named properties, and
// paints them straight onto the sheet. The controls live for one round of a loop, so nothing set
// on one of them carries over to the next.
void addControlSections (Sections& sections, LF& lookAndFeel)
{
    sections.push_back (
        {"controls", "Combo boxes", 150,
         [&lookAndFeel] (juce::Graphics& g, juce::Rectangle<int> area)
         {
             // Eight cases fill two rows of four. Their position matters: the selected item below
             // is chosen by index, so inserting a case ahead of nameDropdown gives the long name
             // to a different box.
             const ComboCase cases[] = {
                 {"plain 200", 200, {}},
                 {"plain 79", 79, {}},
                 {"centred 110", 110, [] (juce::ComboBox& b) { b.getProperties().set ("centred", true); }},
                 {"hoverCycle, hovered", 200,
                  [] (juce::ComboBox& b)
                  {
                      // The boxes are not on screen and receive no mouse events, so the hovered
                      // look is requested by setting the property by hand. The disabled case below
                      // sets it as well, to show the two conditions together.
                      b.getProperties().set ("hoverCycle", true);
                      b.getProperties().set ("cycleHovered", true);
                  }},
                 {"hoverCycle, disabled", 200,
                  [] (juce::ComboBox& b)
                  {
                      b.getProperties().set ("hoverCycle", true);
                      b.getProperties().set ("cycleHovered", true);
                      b.setEnabled (false);
                  }},
                 {"nameDropdown", 220,
                  [] (juce::ComboBox& b) { b.getProperties().set ("nameDropdown", true); }},
                 {"compactPicker", 140,
                  [] (juce::ComboBox& b) { b.getProperties().set ("compactPicker", true); }},
                 {"drumPattern", 160,
                  [] (juce::ComboBox& b) { b.getProperties().set ("drumPattern", true); }},
             };
             int index = 0;
             for (const auto& c : cases)
             {
                 juce::ComboBox box;
                 box.setLookAndFeel (&lookAndFeel);
                 box.addItemList ({"Clean", "Crunch", "Lead with a long name"}, 1);
                 // Item ids start at 1, as passed to addItemList, so 2 is "Crunch" and 3 is "Lead
                 // with a long name". Index 5 is the nameDropdown case, which therefore shows how
                 // the longest text fits in 220 px.
                 box.setSelectedId (index == 5 ? 3 : 2, juce::dontSendNotification);
                 if (c.setUp)
                     c.setUp (box);
                 box.setSize (c.width, 32);
                 // Four slots of 290 px make a row, and 150 px hold two rows of 75. Index 5, for
                 // instance, goes to column 1 of row 1, so its box is painted at 296, 81 from the
                 // corner of the area.
                 const auto slot = cell (area, index % 4, index / 4, 290, 75);
                 paintComponent (g, box, slot.getPosition().translated (6, 6));
                 // The box starts 6 px into the slot, so a caption 12 px wider than the box is
                 // centred under it: for a width of 200 both have their middle at 106.
                 caption (g, c.caption, slot.withTrimmedTop (40).withHeight (20).withWidth (c.width + 12));
                 // Unties the control from the look and feel before the control goes out of scope.
                 // JUCE requires a LookAndFeel to outlive what refers to it, and the same pairing
                 // of set and clear is kept for the other controls here.
                 box.setLookAndFeel (nullptr);
                 ++index;
             }
         }});

    sections.push_back (
        {"controls",
         "Sliders: default, stepper, vertical stepper, value bar (enabled and disabled); rotaries", 190,
         [&lookAndFeel] (juce::Graphics& g, juce::Rectangle<int> area)
         {
             // Five looks of one horizontal slider, differing in properties and in being enabled.
             // The vertical stepper sets two properties, as it is a variant of the stepper. Five
             // slots of 230 px use 1150 px of the width.
             const std::pair<juce::String, std::function<void (juce::Slider&)>> linear[] = {
                 {"default", {}},
                 {"stepper", [] (juce::Slider& s) { s.getProperties().set ("stepper", true); }},
                 {"verticalStepper",
                  [] (juce::Slider& s)
                  {
                      s.getProperties().set ("stepper", true);
                      s.getProperties().set ("verticalStepper", true);
                  }},
                 {"valueBar", [] (juce::Slider& s) { s.getProperties().set ("valueBar", true); }},
                 {"valueBar disabled",
                  [] (juce::Slider& s)
                  {
                      s.getProperties().set ("valueBar", true);
                      s.setEnabled (false);
                  }},
             };
             int index = 0;
             for (const auto& [name, setUp] : linear)
             {
                 juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
                 slider.setLookAndFeel (&lookAndFeel);
                 // The range comes before the value, because a slider limits a value to the range
                 // it has at that moment. A new slider runs from 0 to 10, so setting 60 first
                 // would leave it at 10.
                 slider.setRange (0.0, 100.0);
                 slider.setValue (60.0);
                 if (setUp)
                     setUp (slider);
                 slider.setSize (200, 30);
                 const auto slot = cell (area, index, 0, 230, 70);
                 paintComponent (g, slider, slot.getPosition().translated (6, 6));
                 caption (g, name, slot.withTrimmedTop (40).withHeight (20));
                 slider.setLookAndFeel (nullptr);
                 ++index;
             }

             // The index starts over for the second row. The first three knobs compare values that
             // fill from the middle; the last three keep the value 0.65 and filling from the
             // start, and shrink from 80 to 40 to 20 px.
             index = 0;
             for (auto [value, fromStart, size] : {std::tuple{0.5, false, 80},
                                                   {0.8, false, 80},
                                                   {0.2, false, 80},
                                                   {0.65, true, 80},
                                                   {0.65, true, 40},
                                                   {0.65, true, 20}})
             {
                 juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
                 knob.setLookAndFeel (&lookAndFeel);
                 knob.setRange (0.0, 1.0);
                 knob.setValue (value);
                 knob.getProperties().set ("rotaryFillFromStart", fromStart);
                 knob.setSize (size, size);
                 // Row 1 of 100 px cells starts at 100, and the shift of -20 brings it to 80, just
                 // below the slider captions that end at 60. The largest knob then ends at 160 and
                 // its caption spans 162 to 180, inside the section's 190 px.
                 const auto slot = cell (area, index, 1, 150, 100).translated (0, -20);
                 paintComponent (g, knob, slot.getPosition().translated (10, 0));
                 // Captions sit at a fixed offset of 82 px, whatever the knob's size, so they form
                 // one line. A value of 0.65 filled from the start reads "0.65 from start".
                 caption (g, juce::String (value) + (fromStart ? " from start" : " from middle"),
                          slot.withTrimmedTop (82).withHeight (18));
                 knob.setLookAndFeel (nullptr);
                 ++index;
             }
         }});

    sections.push_back (
        {"controls", "Slider text boxes; labels with a mode icon (59, 60, 160 and 110 px with a long text)",
         120,
         [&lookAndFeel] (juce::Graphics& g, juce::Rectangle<int> area)
         {
             int index = 0;
             // Both sliders are steppers with a text box of 60 px at the left and differ in the
             // verticalStepper property alone. That property is written as false for the first one
             // instead of being left out.
             for (bool vertical : {false, true})
             {
                 juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxLeft);
                 slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 60, 28);
                 slider.setLookAndFeel (&lookAndFeel);
                 slider.getProperties().set ("stepper", true);
                 slider.getProperties().set ("verticalStepper", vertical);
                 slider.setRange (40.0, 240.0, 1.0);
                 slider.setValue (120.0);
                 slider.setSize (220, 28);
                 paintComponent (g, slider, area.getPosition().translated (6 + index * 240, 6));
                 slider.setLookAndFeel (nullptr);
                 ++index;
             }

             int x = area.getX() + 6;
             // The same text and icon appear at widths 59 and 60 to compare the painter across
             // that one pixel. The last entry has a text that is long for its 110 px, showing how
             // the label gives way.
             for (auto [width, text, icon] : {std::tuple{59, "Play", "play"},
                                              {60, "Play", "play"},
                                              {160, "Practice", "practice"},
                                              {110, "Jam sessions and loops", "jam"}})
             {
                 juce::Label label;
                 label.setLookAndFeel (&lookAndFeel);
                 label.setText (text, juce::dontSendNotification);
                 label.setFont (LF::displayFont (13.0f, 1));
                 label.getProperties().set ("modeIcon", icon);
                 label.setSize (width, 34);
                 paintComponent (g, label, {x, area.getY() + 50});
                 // The frame is drawn after the label and at exactly its bounds, so the text and
                 // icon can be judged against the space the label was given.
                 g.setColour (LF::panelOutline);
                 g.drawRect (x, area.getY() + 50, width, 34);
                 label.setLookAndFeel (nullptr);
                 x += width + 30;
             }
         }});

    sections.push_back (
        {"controls", "Text editors: plain, search icon, disabled; table header; tree chevrons; call-out box",
         130,
         [&lookAndFeel] (juce::Graphics& g, juce::Rectangle<int> area)
         {
             int index = 0;
             // The second entry is the search field. It gets no text, so its prompt is visible;
             // the other two hold "Preset name", which hides the prompt although it is set on them
             // too.
             for (auto [search, enabled] : {std::pair{false, true}, {true, true}, {false, false}})
             {
                 juce::TextEditor editor;
                 editor.setLookAndFeel (&lookAndFeel);
                 editor.setText (search ? "" : "Preset name", false);
                 editor.setTextToShowWhenEmpty ("Search songs", LF::textDim);
                 // The search field indents its text by 30 px instead of 10 to leave room on the
                 // left for the icon requested by the property below.
                 editor.setIndents (search ? 30 : 10, 8);
                 editor.getProperties().set ("searchIcon", search);
                 editor.setEnabled (enabled);
                 editor.setSize (200, 32);
                 paintComponent (g, editor, area.getPosition().translated (6 + index * 220, 4));
                 editor.setLookAndFeel (nullptr);
                 ++index;
             }

             juce::TableHeaderComponent header;
             header.setLookAndFeel (&lookAndFeel);
             header.addColumn ("Name", 1, 200);
             header.addColumn ("Artist", 2, 160);
             header.addColumn ("Tempo", 3, 90);
             // Refers to the column id, not its position, and true means ascending order. Id 2 is
             // "Artist", so that column shows the sort mark. The three columns add up to 200 + 160
             // + 90 = 450, the width given to the header.
             header.setSortColumnId (2, true);
             header.setSize (450, 26);
             paintComponent (g, header, area.getPosition().translated (6, 50));
             header.setLookAndFeel (nullptr);

             auto x = (float)area.getX() + 480;
             // The four combinations of open and hovered, in that order of flags. They are painted
             // directly, so no tree view is needed.
             for (auto [open, over] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}})
             {
                 lookAndFeel.drawTreeviewPlusMinusBox (g, {x, (float)area.getY() + 50, 20, 20}, LF::textDim,
                                                       open, over);
                 x += 30;
             }

             juce::Path outline;
             // The arguments are the body, the largest area the shape may use, the tip of the
             // arrow, the corner size and the width of the arrow's base. The tip at (740, 42) lies
             // 8 px above the middle of the body, so the arrow points upwards. The path is already
             // in sheet coordinates, so no origin shift is needed for it.
             outline.addBubble ({(float)area.getX() + 640, (float)area.getY() + 50, 200, 60},
                                {(float)area.getX() + 620, (float)area.getY() + 40, 240, 80},
                                {(float)area.getX() + 740, (float)area.getY() + 42}, 8.0f, 10.0f);
             // The call-out box keeps a reference to its content and is placed in the parent, so
             // both are declared first and are destroyed after it.
             juce::Component parent, content;
             parent.setSize (1200, 400);
             content.setSize (200, 60);
             // Needed just as an argument of the painter; the box itself is not painted. What
             // appears on the sheet comes from outline, so the target rectangle and the parent's
             // size do not decide where the shape is drawn.
             juce::CallOutBox box (content, {700, 10, 20, 20}, &parent);
             // The painter takes an image by reference in which a background may be cached between
             // repaints. One painting needs no cache, so an empty image is passed and dropped.
             juce::Image unused;
             lookAndFeel.drawCallOutBoxBackground (box, g, outline, unused);
         }});
}

// ---- Buttons, windows, dialogs and meters
// --------------------------------------------------

struct ButtonLook {
  // Becomes the component ID of the button. paintButtonStates also prints it as the row's label,
  // or "(no id)" when it is empty, so rows with the same ID have to be told apart by their text
  // and look.
  juce::String id;
  juce::String text;
  std::vector<std::pair<const char *, juce::var>> properties{};
  bool toggled = false;
  bool enabled = true;
  // Over and down are passed to the painters as arguments and are not set on the button, unlike
  // toggled and enabled, which the button itself reports. A painter that asks the button whether
  // it is hovered would therefore get a different answer.
  bool over = false;
  bool down = false;
};

// A text button drawn by the look and feel's two button painters, as a window
// would draw it.
void paintButton(juce::Graphics &g, LF &lookAndFeel, const ButtonLook &look,
                 juce::Rectangle<int> area) {
  // A fresh button for each picture, so that properties set for one look cannot leak into the
  // next. The ID, size, properties and states are in place before the painters run, as these may
  // read them from the button.
  juce::TextButton button(look.text);
  button.setLookAndFeel(&lookAndFeel);
  button.setComponentID(look.id);
  button.setSize(area.getWidth(), area.getHeight());
  for (const auto &[key, value] : look.properties)
    button.getProperties().set(key, value);
  button.setToggleState(look.toggled, juce::dontSendNotification);
  button.setEnabled(look.enabled);

  juce::Graphics::ScopedSaveState state(g);
  // Here the origin moves first and the clip follows in the button's own coordinates, the reverse
  // of inWindow, which clips with a rectangle given in sheet coordinates. Swapping these two lines
  // would clip to the corner of the sheet.
  g.setOrigin(area.getPosition());
  g.reduceClipRegion(button.getLocalBounds());
  // Calling the painters directly lets the hovered and pressed flags be chosen freely; painting
  // the button as a component would take them from its real state. The background has to come
  // first, as the text is drawn on top of it.
  lookAndFeel.drawButtonBackground(
      g, button, lookAndFeel.findColour(juce::TextButton::buttonColourId),
      look.over, look.down);
  lookAndFeel.drawButtonText(g, button, look.over, look.down);
  button.setLookAndFeel(nullptr);
}

// Each look in the four pointer states of a row: at rest, hovered, pressed,
// toggled on.
void paintButtonStates(juce::Graphics &g, LF &lookAndFeel,
                       const std::vector<ButtonLook> &looks,
                       juce::Rectangle<int> area, int width, int height) {
  // There is a fifth column for the disabled state. The labels are tied by position to the column
  // tests further down: 1 is hovered, 2 pressed, 3 toggled on and 4 disabled.
  const char *states[] = {"rest", "hover", "down", "on", "disabled"};
  for (int column = 0; column < 5; ++column)
    caption(
        g, states[column],
        {area.getX() + 150 + column * (width + 12), area.getY(), width, 14});

  auto row = 0;
  for (const auto &look : looks) {
    // Leaves 16 px for the column labels and 8 px between rows: with a height of 30, row 2 starts
    // at 16 + 2 * 38 = 92. stateRowsHeight repeats this sum, so a change here must be made there
    // too.
    const auto y = area.getY() + 16 + row * (height + 8);
    g.setColour(LF::textDim);
    g.setFont(LF::uiFont(10.0f));
    g.drawText(look.id.isEmpty() ? juce::String("(no id)") : look.id,
               area.getX(), y, 144, height, juce::Justification::centredLeft,
               true);
    for (int column = 0; column < 5; ++column) {
      // A copy, because look is shared by the five columns. The column's state is combined with
      // the look's own: one that starts toggled stays so in each column, and a disabled one stays
      // disabled throughout.
      auto state = look;
      // The pressed column passes over as false, so it shows the pressed look without the hover
      // look.
      state.over = column == 1;
      state.down = column == 2;
      state.toggled = look.toggled || column == 3;
      state.enabled = look.enabled && column != 4;
      paintButton(
          g, lookAndFeel, state,
          {area.getX() + 150 + column * (width + 12), y, width, height});
    }
    ++row;
  }
}

// Section height that paintButtonStates needs for a list. 18 rows of 30 px take 16 + 18 * 38 = 700
// px. The height passed here and the one passed to paintButtonStates must agree, or the last rows
// are clipped or space is left empty.
int stateRowsHeight(size_t rows, int height) {
  return 16 + (int)rows * (height + 8);
}

// Builds lists of looks and turns each into a section. The lists are local and gone before
// anything is painted, so the lambdas capture them by value; the look and feel is captured by
// reference. Appending a look to a list also makes its section taller, since the height comes from
// the size of the list.
void addButtonSections(Sections &sections, LF &lookAndFeel) {
  // Most rows share the ID "x" and differ in their properties. The colours are cast to juce::int64
  // because a value such as 0xff5ecf8a is an unsigned int, for which juce::var has no constructor
  // of its own, leaving the choice between its number types ambiguous.
  const std::vector<ButtonLook> plain = {
      {"", "Save"},
      {"", "SAVE"},
      {"", "123"},
      {"addScene", ""},
      {"x", "GLOW", {{"glow", true}}},
      {"recorderRecBtn", "REC", {{"glow", true}}},
      {"x", "RECGLOW", {{"glow", true}, {"recGlow", true}}},
      {"x",
       "GREEN GLOW",
       {{"glow", true}, {"glowColour", (juce::int64)0xff5ecf8a}}},
      {"x", "STATE FILL", {{"stateFill", (juce::int64)0xffe8a54b}}},
      {"x", "LOOP TEXT", {{"practiceLoopText", true}}},
      {"x", "LOOP CHIP", {{"practiceLoop", true}}},
      {"x", "Compact", {{"compactShortcut", true}}},
      {"x", "Jam control", {{"jamControl", true}}},
      {"x", "SAVE", {{"keyHint", "Ctrl+S"}}},
      {"x", "Drop-down", {{"dropdown", true}}},
      {"x", "Crunch", {{"dropdown", true}, {"nameDropdown", true}}},
      {"x",
       "Crunch",
       {{"dropdown", true}, {"nameDropdown", true}, {"centred", true}}},
      {"x", "Choose...", {{"dropdown", true}, {"placeholder", true}}},
  };
  sections.push_back(
      {"buttons",
       "Default buttons, capitals, glows, fills, key hints, drop-downs (170 x "
       "30)",
       stateRowsHeight(plain.size(), 30),
       [&lookAndFeel, plain](juce::Graphics &g, juce::Rectangle<int> area) {
         // Five columns of 170 px with gaps of 12 px end at 150 + 4 * 182 + 170 = 1048, within the
         // 1176 px available. The row labels take the first 144 px.
         paintButtonStates(g, lookAndFeel, plain, area, 170, 30);
       }});

  std::vector<ButtonLook> scenes;
  // Index 4 lies beyond the last letter. The text is limited to "D" by jlimit, but the sceneIndex
  // property still receives 4, so the painter is shown an index past the four scenes.
  for (int index : {0, 1, 2, 3, 4})
    scenes.push_back({"sceneLetter",
                      juce::String::charToString(
                          (juce::juce_wchar)('A' + juce::jlimit(0, 3, index))),
                      {{"sceneIndex", index}, {"sceneBar", true}}});
  scenes.push_back(
      {"sceneLetter",
       "A",
       {{"sceneIndex", 0}, {"sceneBar", true}, {"sceneActive", true}}});
  // Without the sceneBar property the letter is drawn as it looks outside the bar, first plain and
  // then active. Of the looks after these two, "AB" has the property again, with a text longer
  // than one letter.
  scenes.push_back({"sceneLetter", "B", {{"sceneIndex", 1}}});
  scenes.push_back(
      {"sceneLetter", "B", {{"sceneIndex", 1}, {"sceneActive", true}}});
  scenes.push_back(
      {"sceneLetter", "AB", {{"sceneIndex", 0}, {"sceneBar", true}}});
  scenes.push_back({"toggleSwitch", ""});
  scenes.push_back({"pluginPower", ""});
  scenes.push_back({"rigPathDot", ""});
  scenes.push_back({"rigPathDot", "", {{"pathMuted", true}}});
  scenes.push_back({"controlMuteLed", ""});
  scenes.push_back({"controlMuteLed", "", {{"loading", true}}});
  scenes.push_back({"controlMuteLabel", "MUTE"});
  scenes.push_back({"floatingBarClose", "", {{"keyHint", "Esc"}}});
  sections.push_back(
      {"buttons",
       "Scene letters (index 0..4, active, outside the bar), switch, power, "
       "path dots, mute LED (30 x 28)",
       stateRowsHeight(scenes.size(), 28),
       [&lookAndFeel, scenes](juce::Graphics &g, juce::Rectangle<int> area) {
         paintButtonStates(g, lookAndFeel, scenes, area, 44, 28);
       }});

  // These looks are picked by ID, so several IDs appear more than once: a first time plain and
  // again with properties such as pathMuted, detail, accentSuffix or subtitle. Eighteen rows of 46
  // px make the section 16 + 18 * 54 = 988 px high.
  const std::vector<ButtonLook> tabs = {
      {"sidebarTab", "PRESETS"},
      {"rigTab", "GUITAR"},
      {"rigTab", "KEYS"},
      {"rigTab", "GUITAR", {{"pathMuted", true}}},
      {"appModeLink", "PLAY", {{"modeIcon", "play"}}},
      {"appModeLink", "PRACTICE", {{"modeIcon", "practice"}}},
      {"appModeLink", "JAM", {{"modeIcon", "jam"}}},
      {"partName", "Verse", {{"current", true}}},
      {"modeToggle", "LIVE", {{"detail", "Scene B: Lead boost"}}},
      {"modeToggle", "LIVE"},
      {"presetName", "Crunch Rhythm"},
      {"presetName", "Crunch Rhythm", {{"accentSuffix", " (edited)"}}},
      {"presetName",
       "Crunch Rhythm",
       {{"subtitle", "Plug-in missing"}, {"subtitleWarn", true}}},
      {"riffPlayMode", "LOOP", {{"jamWorkspaceTab", true}}},
      {"riffFill", "FILL"},
      {"statusDeviceLink", "JACK 48 kHz"},
      {"jamDrums", "ROCK 1", {{"glow", true}}},
      {"jamDrums", ""},
  };
  sections.push_back(
      {"buttons", "Tabs, mode links, names and texts by id (170 x 46)",
       stateRowsHeight(tabs.size(), 46),
       [&lookAndFeel, tabs](juce::Graphics &g, juce::Rectangle<int> area) {
         paintButtonStates(g, lookAndFeel, tabs, area, 170, 46);
       }});

  // The IDs that need neither text nor properties come from a plain list; the five variants that
  // need a property are added after it. That makes 38 rows, or 16 + 38 * 48 = 1840 px.
  std::vector<ButtonLook> icons;
  for (const auto *id :
       {"presetSave",     "presetBrowse",  "presetRevert",  "presetPrev",
        "presetNext",     "setlistExpand", "managePlugins", "toolMetronome",
        "toolTuner",      "toolRecorder",  "toolPin",       "toolSettings",
        "metronomePlay",  "tunerMute",     "tunerTone",     "recorderFolder",
        "practiceSearch", "recorderLoop",  "recorderMetro", "recorderMute",
        "riffDrums",      "riffLoop",      "riffRecord",    "riffBpmSync",
        "riffManager",    "riffPlay",      "riffStop",      "recorderSave",
        "recorderPlay",   "recorderTrash", "riffUndo",      "recorderUndo",
        "pluginEdit"})
    icons.push_back({id, ""});
  // The glyph is given as a number in a property, as this button's ID alone does not settle its
  // icon. The same code point, 0xE740, is drawn in the glyph section of the icons sheet.
  icons.push_back({"toolWindowToggle", "", {{"glyph", 0xE740}}});
  icons.push_back({"setlistExpand", "", {{"horizontalSidebar", true}}});
  icons.push_back({"riffStop", "", {{"restartMode", true}}});
  icons.push_back({"riffRecord", "", {{"glow", true}}});
  icons.push_back({"recorderLoop", "", {{"practiceLoop", true}}});
  sections.push_back(
      {"icon-buttons", "Icon buttons by id (40 x 40)",
       stateRowsHeight(icons.size(), 40),
       [&lookAndFeel, icons](juce::Graphics &g, juce::Rectangle<int> area) {
         paintButtonStates(g, lookAndFeel, icons, area, 40, 40);
       }});

  std::vector<ButtonLook> small;
  for (const auto *id :
       {"moreMenu", "addScene", "practiceExplorer", "practiceJournal",
        "practiceUp", "practiceDown", "practiceDocument", "practiceMarker",
        "practiceFit", "linkLesson", "linkTab", "controlDecrease",
        "controlIncrease", "controlPrevious", "controlNext"})
    small.push_back({id, ""});
  // These repeat IDs from the list above with a property set. For the two link buttons hasLink is
  // false here and absent above, so the sheet shows both cases.
  small.push_back({"practiceJournal", "", {{"glow", true}}});
  small.push_back({"linkLesson", "", {{"hasLink", false}}});
  small.push_back({"linkTab", "", {{"hasLink", false}}});
  sections.push_back(
      {"icon-buttons", "Small icon ids (30 x 30)",
       stateRowsHeight(small.size(), 30),
       [&lookAndFeel, small](juce::Graphics &g, juce::Rectangle<int> area) {
         paintButtonStates(g, lookAndFeel, small, area, 30, 30);
       }});

  // Buttons that carry a text beside their icon. The looper button keeps the text "LOOP" while
  // loopIcon changes; the record buttons change their text together with dubMode or looperNext.
  std::vector<ButtonLook> recorders;
  for (const auto *icon : {"rec", "dub", "play", "loop", "stop", "other"})
    recorders.push_back({"freeLoopBtn", "LOOP", {{"loopIcon", icon}}});
  recorders.push_back({"recorderRecBtn", "REC"});
  recorders.push_back({"recorderRecBtn", "DUB", {{"dubMode", true}}});
  recorders.push_back({"recorderRecBtn", "STOP", {{"dubMode", true}}});
  recorders.push_back({"riffDubRec", "REC"});
  recorders.push_back({"riffDubRec", "DUB", {{"dubMode", true}}});
  recorders.push_back({"riffDubRec", "PLAY", {{"looperNext", "PLAY"}}});
  sections.push_back(
      {"icon-buttons",
       "Record, overdub and looper buttons with their texts (130 x 36)",
       stateRowsHeight(recorders.size(), 36),
       [&lookAndFeel, recorders](juce::Graphics &g, juce::Rectangle<int> area) {
         paintButtonStates(g, lookAndFeel, recorders, area, 130, 36);
       }});

  sections.push_back(
      {"windows",
       "Title bars active and inactive, with an icon; title-bar buttons; key "
       "caps; corner resizer",
       200, [&lookAndFeel](juce::Graphics &g, juce::Rectangle<int> area) {
         // The last argument keeps the window off the desktop. It is needed as the object the
         // title bar painter asks about its state, and what it would contain is not painted.
         juce::DocumentWindow window("Tonvik", LF::background,
                                     juce::DocumentWindow::allButtons, false);
         juce::Image icon(juce::Image::ARGB, 18, 18, true);
         {
           // The inner block ends the drawing context before the image is used, so the LED is
           // finished by the time the title bar paints it. The image starts out transparent, so
           // the bar shows around the 12 px dot.
           juce::Graphics ig(icon);
           LF::drawLed(ig, {9.0f, 9.0f}, 12.0f, LF::accent, true);
         }
         for (int row = 0; row < 2; ++row) {
           // The title bar painter draws from the origin, so each row moves it and restores it at
           // the end of the round. Rows are 40 px apart for bars of 32 px, which leaves a gap of 8
           // px.
           juce::Graphics::ScopedSaveState state(g);
           g.setOrigin(area.getPosition().translated(0, row * 40));
           g.reduceClipRegion(0, 0, 600, 32);
           // The title may use the full 600 px from x = 0, and the last argument puts it at the
           // left. Row 0 passes no icon and row 1 passes the LED image.
           lookAndFeel.drawDocumentWindowTitleBar(
               window, g, 600, 32, 0, 600, row == 0 ? nullptr : &icon, true);
         }
         caption(g,
                 "inactive, no icon / inactive, icon (a window off screen is "
                 "never active)",
                 {area.getX() + 610, area.getY(), 500, 72});

         int x = area.getX();
         // Three kinds in three states give nine buttons in one row. x advances by 52 px for a
         // width of 46, so they take 9 * 52 = 468 px.
         for (int kind : {juce::DocumentWindow::minimiseButton,
                          juce::DocumentWindow::maximiseButton,
                          juce::DocumentWindow::closeButton})
           for (auto buttonState :
                {juce::Button::buttonNormal, juce::Button::buttonOver,
                 juce::Button::buttonDown}) {
             // The look and feel hands over a newly created button that the caller owns, so the
             // unique_ptr deletes it at the end of the round.
             std::unique_ptr<juce::Button> button(
                 lookAndFeel.createDocumentWindowButton(kind));
             button->setSize(46, 32);
             // Sets the hovered or pressed state by hand, as no pointer can reach a button that is
             // not on screen.
             button->setState(buttonState);
             {
               // The button is painted over a dark backing of its own size. The saved state puts
               // back the previous colour before the button is painted.
               juce::Graphics::ScopedSaveState state(g);
               g.setColour(juce::Colour(0xff0d1014));
               g.fillRect(x, area.getY() + 84, 46, 32);
             }
             paintComponent(g, *button, {x, area.getY() + 84});
             x += 52;
           }

         x = area.getX();
         for (const auto *key : {"S", "Ctrl+S", "Space", "Esc"})
           for (bool enabled : {true, false}) {
             // The width of 120 is a placeholder that withWidth replaces with the width measured
             // for this key. drawKeycap returns the width by which the next key cap is moved
             // along, plus a gap of 12 px, so short and long keys are spaced evenly.
             const auto width = LF::drawKeycap(
                 g,
                 juce::Rectangle<float>((float)x, (float)area.getY() + 130,
                                        120.0f, 24.0f)
                     .withWidth(LF::keycapWidth(key)),
                 key, enabled);
             x += (int)width + 12;
           }

         x = area.getX();
         for (auto [over, dragging] :
              {std::pair{false, false}, std::pair{true, false},
               std::pair{false, true}}) {
           // The resizer is painted from the origin as well, so it is moved for each of the three
           // states and restored at the end of the round.
           juce::Graphics::ScopedSaveState state(g);
           g.setOrigin(x, area.getY() + 166);
           lookAndFeel.drawCornerResizer(g, 24, 24, over, dragging);
           x += 40;
         }
       }});
}

// An alert window laid out by the themed dialogs, painted off screen inside its
// own bounds (its painter fills the whole clip region, as a window's does).
void paintDialog(juce::Graphics &g, juce::AlertWindow &window,
                 juce::Point<int> at) {
  // at is added to the local bounds because the clip is set while the origin is still that of the
  // sheet; paintComponent moves the origin afterwards.
  juce::Graphics::ScopedSaveState state(g);
  g.reduceClipRegion(window.getLocalBounds() + at);
  paintComponent(g, window, at);
}

// Takes no look and feel: the alert windows have none set on them, so they use the default one,
// which main installs before the sheets are painted.
void addDialogSections(Sections &sections) {
  sections.push_back(
      {"dialogs", "Message, confirmation, dialog with a text panel, form", 560,
       [](juce::Graphics &g, juce::Rectangle<int> area) {
         // The windows are plain locals that are laid out and painted, but not run, so no button
         // is ever pressed. For each one the content is added first, the layout follows and the
         // painting comes last.
         juce::AlertWindow message("Preset saved",
                                   "Crunch Rhythm is in the Live group.",
                                   juce::MessageBoxIconType::InfoIcon);
         message.addButton("OK", 0);
         // Follows addButton so that the layout takes the button into account. The window's width,
         // used to place the next dialog, is also read after this call.
         ThemedDialogs::compact(message, {}, {});
         paintDialog(g, message, area.getPosition());

         juce::AlertWindow confirm(
             "Delete preset",
             "Crunch Rhythm will be removed from every setlist.",
             juce::MessageBoxIconType::WarningIcon);
         confirm.addButton("Delete", 1);
         confirm.addButton("Cancel", 0);
         ThemedDialogs::compact(confirm, {}, {});
         paintDialog(g, confirm,
                     area.getPosition().translated(message.getWidth() + 20, 0));

         juce::AlertWindow update("Update available",
                                  "Tonvik 2.1 is ready to install.",
                                  juce::MessageBoxIconType::NoIcon);
         // The panel's texts and rows are filled in before compact runs, so the layout sees the
         // finished content. The samples cover a heading with list items, a wrapping paragraph,
         // and rows with one and two lines.
         auto &panel = DialogTextPanel::addTo(update, 200);
         panel.addText("What's new\n- Faster plug-in scans\n- The header shows "
                       "a live spectrum\n\n"
                       "A longer paragraph that wraps over more than one line "
                       "to show how continuation lines align.");
         panel.addRow("tempo", "120 BPM");
         panel.addRow("source",
                      "A web loop with a long name\nand a second line");
         // Six more items lengthen the text, so that the panel is also shown with more content
         // than a few lines.
         for (int i = 1; i <= 6; ++i)
           panel.addText("- Fix number " + juce::String(i));
         update.addButton("Install", 1);
         update.addButton("Later", 0);
         ThemedDialogs::compact(update, {}, {});
         // The lower pair starts 180 px down, which leaves 380 of the section's 560 px. The upper
         // two dialogs have to stay within those 180 px to avoid being painted over.
         paintDialog(g, update, area.getPosition().translated(0, 180));

         juce::AlertWindow form("New setlist",
                                "Name the setlist and where you play it.",
                                juce::MessageBoxIconType::NoIcon);
         form.addTextEditor("name", "Friday gig", "Name");
         form.addComboBox("venue", {"Club", "Rehearsal room"}, "Venue");
         form.addButton("Create", 1);
         form.addButton("Cancel", 0);
         // The editor and the combo box must be in the window before this call, which lays out the
         // form.
         ThemedDialogs::compactForm(form, 360);
         paintDialog(
             g, form,
             area.getPosition().translated(update.getWidth() + 20, 180));
       }});
}

// Adds up sine waves, each starting at phase zero, as sampled at 48000 Hz. A partial of 1000 Hz
// has a period of 48 samples, so it reaches its amplitude at sample 12. The sum is not limited:
// four partials of 1.0, 0.5, 0.8 and 0.3 could reach up to 2.6.
std::vector<float>
sineMix(std::initializer_list<std::pair<double, float>> partials) {
  // The length comes from the tap's ring size because SpectrumView::analyse is handed a bare
  // pointer without a length.
  std::vector<float> samples(SpectrumTap::ringSize, 0.0f);
  for (size_t i = 0; i < samples.size(); ++i)
    for (const auto &[frequency, amplitude] : partials)
      samples[i] +=
          amplitude * (float)std::sin(juce::MathConstants<double>::twoPi *
                                      frequency * (double)i / 48000.0);
  return samples;
}

void addMeterSections(Sections &sections) {
  sections.push_back(
      {"meters",
       "Level meters at -60, -40, -20, -10, -3 and 0 dB (settled), muted; "
       "heights 29, 45, 100",
       120, [](juce::Graphics &g, juce::Rectangle<int> area) {
         int x = area.getX();
         for (auto muted : {false, true})
           for (float db : {-60.0f, -40.0f, -20.0f, -10.0f, -3.0f, 0.0f}) {
             // A new meter for each level, so that no level or held state of the previous one
             // remains. The muted flag is set before the levels are fed in.
             LevelMeter meter;
             meter.setSize(12, 100);
             meter.setMuted(muted);
             // A single call would show the meter on its way to the level; repeating the same
             // value 60 times lets it settle. Gains are linear: -20 dB becomes 0.1 and -60 dB
             // becomes 0.001, which is above the floor of -100 dB where the conversion gives zero.
             for (int i = 0; i < 60; ++i)
               meter.setLevel(juce::Decibels::decibelsToGain(db, -100.0f));
             paintComponent(g, meter, {x, area.getY()});
             x += 24;
           }
         // Compares three heights at one level, a gain of 0.5 or about -6 dB. The extra 20 px in
         // the position separates this group from the levels before it.
         for (int height : {29, 45, 100}) {
           LevelMeter meter;
           meter.setSize(12, height);
           for (int i = 0; i < 60; ++i)
             meter.setLevel(0.5f);
           paintComponent(g, meter, {x + 20, area.getY()});
           x += 24;
         }
       }});

  sections.push_back(
      {"meters",
       "Channel formats: host input mono and stereo; plug-in 1>2, 2>2, 0>1, "
       "2>1; heights 8 and 16",
       50, [](juce::Graphics &g, juce::Rectangle<int> area) {
         int x = area.getX();
         for (int height : {16, 8}) {
           for (bool stereo : {false, true}) {
             ChannelFormatIndicator indicator;
             indicator.setHostInputStereo(stereo);
             // The preferred width depends on the style, so it is asked for the style being shown.
             // The height comes from the loop, first 16 and then 8, with both groups side by side
             // on one line.
             indicator.setSize(ChannelFormatIndicator::preferredWidth(
                                   ChannelFormatIndicator::Style::hostInput),
                               height);
             paintComponent(g, indicator, {x, area.getY()});
             x += 40;
           }
           for (auto [inputs, outputs] : {std::pair{1, 2}, std::pair{2, 2},
                                          std::pair{0, 1}, std::pair{2, 1}}) {
             ChannelFormatIndicator indicator;
             // The style is switched before the channel counts are given, and the width below is
             // asked for this same style. The last pair, 2 in and 1 out, is the one case where the
             // output is narrower than the input.
             indicator.setStyle(ChannelFormatIndicator::Style::pluginInOut);
             indicator.setPluginChannels(inputs, outputs);
             indicator.setSize(ChannelFormatIndicator::preferredWidth(
                                   ChannelFormatIndicator::Style::pluginInOut),
                               height);
             paintComponent(g, indicator, {x, area.getY()});
             x += 70;
           }
           x += 30;
         }
       }});

  sections.push_back(
      {"meters",
       "Spectrum: guitar partials, keys louder at 500 Hz and 4 kHz; peaks held "
       "after a louder frame; 300 x 60 and 600 x 90",
       110, [](juce::Graphics &g, juce::Rectangle<int> area) {
         // The views are constructed on this tap, so it is declared outside the loop and outlives
         // them. Nothing is written into it here; the samples go straight to analyse.
         SpectrumTap tap;
         int x = area.getX();
         for (auto size :
              {juce::Point<int>(300, 60), juce::Point<int>(600, 90)}) {
           SpectrumView view(tap);
           view.setSize(size.x, size.y);
           // The loud frame shares four partials with the guitar signal but at higher amplitudes,
           // 1.0 against 0.3 at 82.4 Hz for example, so its peaks stand above the later frames.
           // The keys have partials at 500 and 4000 Hz, where the guitar has none, and a very weak
           // one at 1000 Hz, where the guitar is the louder.
           const auto loud = sineMix(
               {{82.4, 1.0f}, {164.8, 0.5f}, {1000.0, 0.8f}, {6000.0, 0.3f}});
           const auto guitar = sineMix({{82.4, 0.3f},
                                        {164.8, 0.2f},
                                        {330.0, 0.1f},
                                        {1000.0, 0.05f},
                                        {6000.0, 0.05f}});
           const auto keys =
               sineMix({{500.0, 0.6f}, {4000.0, 0.2f}, {1000.0, 0.001f}});
           // The order matters: one loud frame sets the peaks, and the ten quieter ones let the
           // curve fall below them. The rate of 48000 must match the one sineMix uses, or the
           // partials would appear at other frequencies.
           view.analyse(SpectrumTap::guitar, loud.data(), 48000.0);
           for (int frame = 0; frame < 10; ++frame) {
             view.analyse(SpectrumTap::guitar, guitar.data(), 48000.0);
             view.analyse(SpectrumTap::keys, keys.data(), 48000.0);
           }
           {
             juce::Graphics::ScopedSaveState state(g);
             // Fills the view's place with the panel colour first, since the sheet itself has the
             // background colour. The view is then painted on top.
             g.setColour(LF::panel);
             g.fillRect(x, area.getY(), size.x, size.y);
           }
           paintComponent(g, view, {x, area.getY()});
           x += size.x + 30;
         }
       }});
}

// The order of the calls sets the order in which sheets are written and sections are stacked. The
// functions given the look and feel keep a reference to it in their sections, so the returned list
// must not be used after that object is gone.
Sections gallerySections (LF& lookAndFeel)
{
    Sections sections;
    addIconSections (sections);
    addPainterSections (sections);
    addMenuSections (sections, lookAndFeel);
    addControlSections (sections, lookAndFeel);
    addButtonSections (sections, lookAndFeel);
    addDialogSections (sections);
    addMeterSections (sections);
    return sections;
}

// Stacks the sections of one sheet into an image, first adding up the height and then painting.
// The pointers refer to the list held by main and are not owned here.
juce::Image renderSheet (const std::vector<const Section*>& sections)
{
    // The loop sums the same steps that y takes below: a top margin of 12, then title, content and
    // a gap of 12 for each section. The meters sheet, with heights 120, 50 and 110, comes to 12 +
    // 158 + 88 + 148 = 406 px. Change both loops together.
    auto height = 12;
    for (const auto* section : sections)
        height += titleHeight + section->height + 12;

    // A software image keeps its pixels in ordinary memory, so the sheets do not depend on the
    // platform's native image type.
    juce::Image sheet (juce::Image::ARGB, sheetWidth, height, true, juce::SoftwareImageType());
    juce::Graphics g (sheet);
    g.fillAll (LF::background);
    auto y = 12;
    for (const auto* section : sections)
    {
        g.setColour (LF::accent);
        g.setFont (LF::displayFont (11.0f, 1));
        g.drawText (section->title.toUpperCase(), 12, y, sheetWidth - 24, titleHeight,
                    juce::Justification::centredLeft);
        y += titleHeight;
        const juce::Rectangle<int> area (12, y, sheetWidth - 24, section->height);
        {
            // The clip keeps a section from painting over its neighbours, and the saved state
            // drops the clip, colour and font it leaves behind. The origin is not moved, so a
            // painter has to work from the position of the area it is given.
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (area);
            section->paint (g, area);
        }
        y += section->height + 12;
    }
    return sheet;
}
} // namespace

// Exits with 2 for a wrong number of arguments, 1 when the folder or at least one sheet could not
// be written, and 0 otherwise. The paths of the sheets that were written go to the standard
// output, the failures to the error output.
int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: LookGallery <output folder>\n";
        return 2;
    }

    // JUCE's GUI classes need this before the first component or font is made. Being declared
    // ahead of the look and feel, it is also destroyed after it.
    juce::ScopedJuceInitialiser_GUI juce;
    // A relative argument is taken from the current directory; an absolute path is used as it
    // stands. A folder that exists already counts as success for createDirectory.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (const auto created = folder.createDirectory(); created.failed())
    {
        std::cerr << created.getErrorMessage() << "\n";
        return 1;
    }

    int result = 0;
    {
        // The nested blocks fix the order of the teardown: the sections go first, then the default
        // is cleared, and the look and feel they refer to is destroyed last.
        LF lookAndFeel;
        // Controls without a look and feel of their own, such as the alert windows of the dialogs
        // sheet, are painted with the default one, so it has to be this object.
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        {
            const auto sections = gallerySections (lookAndFeel);
            // Holds pointers into sections, which is const and so does not move its elements. The
            // map sorts its keys by name; order keeps the sheets in the sequence in which they
            // first appeared.
            std::map<juce::String, std::vector<const Section*>> sheets;
            juce::StringArray order;
            for (const auto& section : sections)
            {
                order.addIfNotAlreadyThere (section.sheet);
                sheets[section.sheet].push_back (&section);
            }

            for (const auto& name : order)
            {
                const auto file = folder.getChildFile (name + ".png");
                // A juce::FileOutputStream continues at the end of an existing file. Without the
                // deletion a second run would put the new image behind the old one, and viewers
                // would go on showing the old picture.
                file.deleteFile();
                juce::FileOutputStream stream (file);
                juce::PNGImageFormat png;
                // The sheet is rendered only when the stream has opened, as the second half of the
                // condition is skipped otherwise. A sheet that fails sets the exit code to 1, and
                // the remaining sheets are still attempted.
                if (!stream.openedOk() || !png.writeImageToStream (renderSheet (sheets[name]), stream))
                {
                    std::cerr << "Cannot write " << file.getFullPathName() << "\n";
                    result = 1;
                    continue;
                }
                std::cout << file.getFullPathName() << "\n";
            }
        }
        // The default is a pointer to a local object, so it is cleared before that object is
        // destroyed at the end of the block.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
    return result;
}

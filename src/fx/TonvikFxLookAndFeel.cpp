/*
 * Supplies the fonts, colours and drawing that JUCE asks for when it lays out and paints the FX
 * editor's widgets. The constructor fills the colour table, which the combo box code reads back
 * through findColour, while the button and frame code uses the palette constants directly.
 * Tooltips are measured in tooltipBoundsFor and painted in drawTooltip; both go through
 * tooltipLayout and rely on the same margins, so they have to change together.
 */
#include "fx/TonvikFxLookAndFeel.h"

#include "look/BarlowFonts.h"

namespace
{
constexpr float tooltipWidth = 320.0f;

// Wraps between words at tooltipWidth, which is a limit and not the final width. Balancing the
// lines can make the block narrower, so callers size the box from the layout itself.
juce::TextLayout tooltipLayout (const juce::String& text)
{
    juce::AttributedString string;
    string.setJustification (juce::Justification::topLeft);
    string.setWordWrap (juce::AttributedString::byWord);
    string.append (text, TonvikFxLookAndFeel::uiFont (13.0f, false),
                   juce::Colour (TonvikFxLookAndFeel::text));
    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (string, tooltipWidth);
    return layout;
}

// Shared by popup menus and tooltips. drawRect keeps its 1 px line inside the given size, so the
// border is not clipped.
void drawMenuFrame (juce::Graphics& g, int width, int height)
{
    g.fillAll (juce::Colour (TonvikFxLookAndFeel::panel));
    g.setColour (juce::Colour (TonvikFxLookAndFeel::accent).withAlpha (0.55f));
    g.drawRect (0, 0, width, height, 1);
}
} // namespace

juce::Colour TonvikFxLookAndFeel::sceneColour (int scene)
{
    static constexpr juce::uint32 colours[] = {0xff3d9be9, 0xff5ecf8a, 0xffe8a54b, 0xffc47be0};
    return juce::Colour (colours[juce::jlimit (0, 3, scene)]);
}

TonvikFxLookAndFeel::TonvikFxLookAndFeel()
{
    // Creates the embedded typefaces before anything is drawn.
    BarlowFonts::font ("Regular", 12.0f);
    // The same name is tested in getTypefaceForFont, which turns it into the embedded faces.
    // Change both together.
    setDefaultSansSerifTypefaceName ("Barlow");

    using C = juce::Colour;
    // Both button colours are the same field colour: the on state is shown by
    // drawButtonBackground, which ignores the background colour passed to it.
    const std::pair<int, C> colours[] = {
        {juce::ResizableWindow::backgroundColourId, C (background)},
        {juce::TextButton::buttonColourId, C (field)},
        {juce::TextButton::buttonOnColourId, C (field)},
        {juce::TextButton::textColourOffId, C (text)},
        {juce::TextButton::textColourOnId, C (text)},
        {juce::ComboBox::backgroundColourId, C (field)},
        {juce::ComboBox::textColourId, C (text)},
        {juce::ComboBox::outlineColourId, C (outline)},
        {juce::ComboBox::arrowColourId, C (dimText)},
        {juce::PopupMenu::backgroundColourId, C (panel)},
        {juce::PopupMenu::textColourId, C (text)},
        {juce::PopupMenu::headerTextColourId, C (dimText)},
        {juce::PopupMenu::highlightedBackgroundColourId, C (accent).withAlpha (0.3f)},
        {juce::PopupMenu::highlightedTextColourId, C (text)},
        {juce::Label::textColourId, C (text)},
        {juce::ScrollBar::thumbColourId, C (outline).brighter (0.2f)},
        {juce::TooltipWindow::backgroundColourId, C (panel)},
        {juce::TooltipWindow::textColourId, C (text)},
        {juce::TooltipWindow::outlineColourId, C (outline)},
        {juce::AlertWindow::backgroundColourId, C (panel)},
        {juce::AlertWindow::textColourId, C (text)},
        {juce::AlertWindow::outlineColourId, C (outline)},
        {juce::TextEditor::backgroundColourId, C (field)},
        {juce::TextEditor::textColourId, C (text)},
        {juce::TextEditor::outlineColourId, C (outline)},
        {juce::TextEditor::focusedOutlineColourId, C (accent)},
        {juce::TextEditor::highlightColourId, C (accent).withAlpha (0.35f)},
        {juce::CaretComponent::caretColourId, C (accent)},
    };
    for (const auto& [id, colour] : colours)
        setColour (id, colour);
}

juce::Font TonvikFxLookAndFeel::uiFont (float size, bool bold)
{
    // The factors come to about 1.02, so a size of 13 asks for about 13.3.
    return BarlowFonts::font (bold ? "Bold" : "Regular", size * 1.15f * 0.89f);
}

juce::Font TonvikFxLookAndFeel::displayFont (float size, bool bold)
{
    // The factors come to about 1.32, so 11.5 asks for about 15.2. The extra kerning is a fraction
    // of the font height, so the spacing grows with the size.
    return BarlowFonts::font (bold ? "Bold" : "Regular", size * 1.15f * 1.15f).withExtraKerningFactor (0.06f);
}

juce::Font TonvikFxLookAndFeel::nameFont (float size)
{
    return BarlowFonts::font ("SemiBold", size * 1.15f * 1.15f);
}

void TonvikFxLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                bool over, bool down)
{
    // The half pixel inset centres a 1 px outline on whole pixels, which keeps its straight edges
    // sharp.
    auto r = button.getLocalBounds().toFloat().reduced (0.5f);
    r.setSize (juce::jmax (0.0f, r.getWidth()), juce::jmax (0.0f, r.getHeight()));
    constexpr float corner = 6.0f;
    const auto on = button.getToggleState();
    const auto base = down   ? juce::Colour (field).brighter (0.06f)
                      : over ? juce::Colour (field).brighter (0.03f)
                             : juce::Colour (field);

    // An optional property on the button selects the second style below; without it the value is
    // void and the plain style is drawn.
    const auto& tint = button.getProperties()["tint"];
    if (tint.isVoid())
    {
        // Fades fill and outline alike, so a disabled button keeps its contrast between the two.
        const auto enabledFactor = button.isEnabled() ? 1.0f : 0.45f;
        g.setColour (base.withMultipliedAlpha (enabledFactor));
        g.fillRoundedRectangle (r, corner);
        const auto line = on     ? juce::Colour (accent)
                          : over ? juce::Colour (outline).brighter (0.35f)
                                 : juce::Colour (outline);
        g.setColour (line.withMultipliedAlpha (enabledFactor));
        g.drawRoundedRectangle (r, corner, on ? 1.4f : 1.0f);
        return;
    }

    // The colour is read through a 64-bit integer because an opaque ARGB value such as 0xff3d9be9
    // is too large for a signed 32-bit one.
    const auto tintColour = juce::Colour ((juce::uint32) (juce::int64)tint);
    // When on, 28 % of the tint is mixed into the fill and the outline takes the full tint. When
    // off, the tint shows in the outline alone, stronger under the pointer.
    g.setColour (on ? base.interpolatedWith (tintColour, 0.28f) : base);
    g.fillRoundedRectangle (r, corner);
    g.setColour (on ? tintColour : tintColour.withAlpha (over ? 0.6f : 0.35f));
    g.drawRoundedRectangle (r, corner, on ? 1.5f : 1.0f);
}

juce::Font TonvikFxLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    // The size is fixed and the button's height is ignored, so a button has to be tall enough for
    // this font.
    return displayFont (11.5f, true);
}

void TonvikFxLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    drawMenuFrame (g, width, height);
}

juce::Font TonvikFxLookAndFeel::getPopupMenuFont()
{
    return nameFont (14.0f);
}

void TonvikFxLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                     int standardMenuItemHeight, int& idealWidth,
                                                     int& idealHeight)
{
    LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth,
                                               idealHeight);
    // Raises items to at least 28 px, so an ideal height of 24 becomes 28. Separators keep the
    // height from the base class.
    if (!isSeparator)
        idealHeight = juce::jmax (idealHeight, 28);
}

void TonvikFxLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                        juce::ComboBox& box)
{
    const juce::Rectangle<float> r (0.5f, 0.5f, (float)juce::jmax (width - 1, 0),
                                    (float)juce::jmax (height - 1, 0));
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (r, 6.0f);
    // Passing true counts child components too; without it the highlight would go out over the
    // text label, which covers most of the box.
    g.setColour (box.isMouseOverOrDragging (true) ? juce::Colour (outline).brighter (0.35f)
                                                  : box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (r, 6.0f, 1.0f);

    // Places the arrow's tip 18 px in from the outline and centres it vertically. At 120 x 28, ax
    // is 101.5 and the arrow runs from 97.5 to 105.5 across and from 11.5 to 16.5 down.
    const auto ax = (float)juce::jmax (width - 1, 0) + 0.5f - 18.0f;
    const auto ay = (float)juce::jmax (height - 1, 0) * 0.5f + 0.5f - 2.5f;
    juce::Path arrow;
    arrow.startNewSubPath (ax - 4.0f, ay);
    arrow.lineTo (ax, ay + 5.0f);
    arrow.lineTo (ax + 4.0f, ay);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId));
    g.strokePath (arrow,
                  juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Font TonvikFxLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return uiFont (14.0f, true);
}

void TonvikFxLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label ends 26 px before the right edge, which keeps it clear of the arrow. In a box 120
    // px wide it ends at 94, and the arrow begins at 97.5.
    label.setBounds (10, 1, box.getWidth() - 36, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

juce::Rectangle<int> TonvikFxLookAndFeel::tooltipBoundsFor (const juce::String& tipText, juce::Point<int> p,
                                                            juce::Rectangle<int> a)
{
    const auto layout = tooltipLayout (tipText);
    // Rounded up so that a fraction of a pixel does not cut off the text.
    const auto tw = (int)std::ceil (layout.getWidth());
    const auto th = (int)std::ceil (layout.getHeight());
    // The added 16 and 10 are margins of 8 px at each side and 5 px above and below. The box never
    // exceeds the area.
    const auto w = juce::jmin (tw + 16, a.getWidth());
    const auto h = juce::jmin (th + 10, a.getHeight());

    const auto centreX = a.getX() + a.getWidth() / 2;
    const auto centreY = a.getY() + a.getHeight() / 2;
    // The box opens towards the roomier side of the pointer. In an 800 x 600 area at the origin,
    // with the pointer at (700, 100) and text of 200 x 30, x is 472 and y is 106; the 216 px box
    // then ends at 688, 12 px short of the pointer.
    auto x = p.x > centreX ? p.x - tw - 28 : p.x + 24;
    auto y = p.y > centreY ? p.y - th - 16 : p.y + 6;
    // Pulls the box back inside the area. If it is too large to fit, the jmax leaves a range of a
    // single value and the box starts at the area's left or top edge.
    x = juce::jlimit (a.getX(), a.getX() + juce::jmax (0, a.getWidth() - (tw + 16)), x);
    y = juce::jlimit (a.getY(), a.getY() + juce::jmax (0, a.getHeight() - (th + 10)), y);
    return {x, y, w, h};
}

juce::Rectangle<int> TonvikFxLookAndFeel::getTooltipBounds (const juce::String& tipText,
                                                            juce::Point<int> screenPos,
                                                            juce::Rectangle<int> parentArea)
{
    return tooltipBoundsFor (tipText, screenPos, parentArea);
}

void TonvikFxLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    drawMenuFrame (g, width, height);
    // The text is laid out again at tooltipWidth and not at the given width, so its lines break
    // just as they did when the box was measured.
    tooltipLayout (text).draw (g, juce::Rectangle<int> (8, 5, width - 16, height - 10).toFloat());
}

juce::Typeface::Ptr TonvikFxLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    const auto name = font.getTypefaceName();
    // Accepts JUCE's placeholder for the default sans-serif face as well as the real name, since a
    // font may carry either one.
    if (name == juce::Font::getDefaultSansSerifFontName() || name == "Barlow")
    {
        const auto style = font.getTypefaceStyle();
        // Tested before "bold", because a style such as "SemiBold" contains both words and would
        // otherwise get the Bold face.
        if (style.containsIgnoreCase ("semi"))
            return BarlowFonts::typeface ("SemiBold");
        return BarlowFonts::typeface (style.containsIgnoreCase ("bold") ? "Bold" : "Regular");
    }
    return LookAndFeel_V4::getTypefaceForFont (font);
}

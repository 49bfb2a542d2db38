/*
 * Paints the app's combo boxes, sliders, labels, text editors, table headers, tree arrows and
 * call-out boxes through JUCE's look-and-feel callbacks. Much of the choice between variants comes
 * from properties stored on the component, so setting a flag on a combo box or slider changes its
 * drawing without a subclass. For combo boxes, the label layout, the chevron and the cycle buttons
 * are worked out in separate methods that share the same fonts and width tests, so their numbers
 * have to be changed together. Sliders and labels carrying none of these flags mostly fall through
 * to the JUCE base classes.
 */
#include "look/CorvaleLookAndFeel.h"

#include "look/BarlowFonts.h"
#include "look/ComponentIds.h"
#include "look/ControlIcons.h"
#include "look/ModeIcons.h"

namespace Id = ComponentIds;
namespace Key = PropertyKeys;

namespace
{
// A property that was never set reads as a void var, which converts to false, so a component opts
// in to a variant by setting the key.
bool flag (const juce::Component& component, const juce::Identifier& name)
{
    return (bool)component.getProperties()[name];
}

juce::Font comboFont()
{
    return BarlowFonts::font ("Bold", 14.329f);
}

juce::Font nameDropdownFont()
{
    return BarlowFonts::font ("SemiBold", 18.515f);
}

// Gives null both for a label without a parent and for one whose parent is something other than a
// slider; callers use that to tell slider text boxes from ordinary labels.
juce::Slider* parentSlider (const juce::Label& label)
{
    return dynamic_cast<juce::Slider*> (label.getParentComponent());
}

// Joins the points into one open path with rounded joints and ends. The first point is
// dereferenced unchecked, so the list must hold at least one.
void strokeChevron (juce::Graphics& g, std::initializer_list<juce::Point<float>> points, float width)
{
    juce::Path path;
    auto it = points.begin();
    path.startNewSubPath (*it);
    for (++it; it != points.end(); ++it)
        path.lineTo (*it);
    g.strokePath (path,
                  juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Both flagged slider styles share this body and outline. The value fill goes between the two, so
// the outline stays on top of it, and the stepper marks come last. A slider may carry both flags
// and then gets fill and marks.
void drawStepperOrValueBar (juce::Graphics& g, int ix, int iy, int width, int height, float sliderPos,
                            juce::Slider& slider)
{
    using LF = CorvaleLookAndFeel;
    const auto x = (float)ix, y = (float)iy, w = (float)width, h = (float)height;
    // Low controls get a proportionally smaller radius: 15 px high gives 4.5, and from 20 px up it
    // stays at 6.
    const auto corner = juce::jmin (h * 0.3f, 6.0f);
    const auto a = slider.isEnabled() ? 1.0f : 0.5f;
    const auto hovered = slider.isMouseOverOrDragging();
    const juce::Rectangle<float> body (x, y, w, h);

    g.setColour (LF::field);
    g.fillRoundedRectangle (body, corner);

    if (flag (slider, Key::valueBar))
    {
        // The position is held inside the body so that the fill width p - x can't turn negative or
        // run past the right edge.
        const auto p = juce::jlimit (x, x + w, sliderPos);
        // The fill is a plain rectangle, so the clip is what keeps it inside the rounded corners.
        // The saved state ends with this block; otherwise the outline below would be clipped too.
        juce::Graphics::ScopedSaveState state (g);
        juce::Path clip;
        clip.addRoundedRectangle (body, corner);
        g.reduceClipRegion (clip);
        g.setColour (LF::accent.withAlpha (0.32f * a));
        g.fillRect (juce::Rectangle<float> (x, y, p - x, h));
    }

    g.setColour (hovered ? LF::panelOutline.brighter (0.35f) : LF::panelOutline);
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f),
                            corner, 1.0f);

    if (!flag (slider, Key::stepper))
        return;

    // The mouse position is relative to the slider, the same coordinates the cells below are built
    // in, so the two can be compared directly.
    const auto mouse = slider.getMouseXYRelative().toFloat();
    // Brightens just the half or side under the mouse, and dims everything to half alpha on a
    // disabled slider.
    const auto signColour = [&] (juce::Rectangle<float> cell)
    { return (hovered && cell.contains (mouse) ? LF::textPrimary : LF::textDim).withMultipliedAlpha (a); };

    if (flag (slider, Key::verticalStepper))
    {
        // The up and down cells share a column on the right, a third of the width but at most 30
        // px: a 60 px slider gives 20, a 120 px one gives 30.
        const auto k = (float)juce::jmin (width / 3, 30);
        const auto cx0 = x + w - k;
        const auto kw = juce::jmax (x + w - cx0, 0.0f);
        g.setColour (LF::panelOutline.withMultipliedAlpha (a));
        g.drawVerticalLine (juce::roundToInt (cx0), y + 1.0f, y + h - 1.0f);
        g.drawHorizontalLine (juce::roundToInt (y + juce::jmax (h / 2.0f, 0.0f)), cx0, cx0 + kw - 1.0f);

        const juce::Rectangle<float> upper (cx0, y, kw, h / 2.0f);
        const juce::Rectangle<float> lower (cx0, y + h / 2.0f, kw, h - h / 2.0f);
        const auto ux = cx0 + kw / 2.0f;
        g.setColour (signColour (upper));
        strokeChevron (g,
                       {{ux - 4.0f, upper.getCentreY() + 1.8f},
                        {ux, upper.getCentreY() - 1.8f},
                        {ux + 4.0f, upper.getCentreY() + 1.8f}},
                       1.3f);
        g.setColour (signColour (lower));
        strokeChevron (g,
                       {{ux - 4.0f, lower.getCentreY() - 1.8f},
                        {ux, lower.getCentreY() + 1.8f},
                        {ux + 4.0f, lower.getCentreY() - 1.8f}},
                       1.3f);
        return;
    }

    // The minus and plus cells take a quarter of the width each, up to 22 px: 60 px wide gives 15,
    // 100 px gives 22. The lower bound of 0 covers a negative width.
    const auto k = (float)juce::jmax (juce::jmin (width / 4, 22), 0);
    g.setColour (LF::panelOutline.withMultipliedAlpha (a));
    g.fillRect (juce::Rectangle<float> (x + k, y + h / 4.0f, 1.0f, h / 2.0f));
    g.fillRect (juce::Rectangle<float> (x + w - k - 1.0f, y + h / 4.0f, 1.0f, h / 2.0f));

    // Half the length of the plus and minus strokes. A height of 24 gives 3.84; very low or tall
    // sliders stop at 3 and 5.
    const auto u = juce::jlimit (3.0f, 5.0f, h * 0.16f);
    const juce::Rectangle<float> leftCell (x, y, k, h);
    g.setColour (signColour (leftCell));
    g.fillRect (juce::Rectangle<float> (x + k / 2.0f - u, y + h / 2.0f - 0.75f, 2.0f * u, 1.5f));

    const auto rx = x + w - k;
    const auto rw = juce::jmax (x + w - rx, 0.0f);
    const juce::Rectangle<float> rightCell (rx, y, rw, h);
    g.setColour (signColour (rightCell));
    // The plus is two crossed bars, each 1.5 px thick and 2u long, centred in the right cell.
    g.fillRect (juce::Rectangle<float> (rx + rw / 2.0f - u, y + h / 2.0f - 0.75f, 2.0f * u, 1.5f));
    g.fillRect (juce::Rectangle<float> (rx + rw / 2.0f - 0.75f, y + h / 2.0f - u, 1.5f, 2.0f * u));
}

// Puts the icon on the left and the text in what remains. Below 60 px of width the text is dropped
// and the icon is centred across the whole label.
void drawModeIconLabel (juce::Graphics& g, juce::Label& label, const juce::String& icon)
{
    const auto bounds = label.getLocalBounds().toFloat();
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const auto& heightProperty = label.getProperties()[Key::modeIconHeight];
    // A label without its own icon height gets 20 px. The next line caps this at the label height
    // less 4, so a 28 px label keeps 20 while a 20 px one gets 16.
    const auto wanted = heightProperty.isVoid() ? 20.0f : (float)heightProperty;
    const auto ih = juce::jmin (h - 4.0f, wanted);
    const auto iw = 1.2f * ih;
    const auto slot = juce::jmin (iw, w);
    const auto iconOnly = w < 60.0f;
    const auto across = iconOnly ? w : slot;

    ModeIcons::draw (g, icon, {x + (across - iw) / 2.0f, y + (h - ih) / 2.0f, iw, ih},
                     label.isEnabled() ? CorvaleLookAndFeel::accent : CorvaleLookAndFeel::textDim);
    if (iconOnly)
        return;

    auto font = label.getFont();
    auto t = w - slot;
    // The gap can't exceed the space left beside the icon, which keeps the text width at zero or
    // above.
    const auto gap = juce::jmin (t, 8.0f);
    t -= gap;
    const auto textWidth = font.getStringWidthFloat (label.getText());
    // Shrinks the font just enough to fit, but not below 80 percent. With 68 px free and 80 px of
    // text the factor is 0.85; anything still too wide is left to drawFittedText on a single line.
    if (textWidth > t && textWidth > 0.0f)
        font = font.withHeight (font.getHeight() * juce::jmax (t / textWidth, 0.8f));

    g.setColour (label.findColour (juce::Label::textColourId));
    g.setFont (font);
    g.drawFittedText (label.getText(), juce::roundToInt (x + slot + gap), juce::roundToInt (y),
                      juce::roundToInt (t), juce::roundToInt (h), juce::Justification::centredLeft, 1);
}
} // namespace

// ---- Combo boxes -------------------------------------------------------------------------------

juce::Font CorvaleLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return comboFont();
}

// Measuring and laying out grouped text must go through the same font, or the arrow and cycle
// buttons would drift away from the words they sit beside.
juce::Font CorvaleLookAndFeel::groupedTextFont (const juce::ComboBox& box)
{
    return flag (box, Key::nameDropdown) ? nameDropdownFont() : comboFont();
}

// Decides whether the chevron follows the text or stays at the right edge. positionComboBoxText
// and drawComboBox both ask here, so they agree on the layout.
bool CorvaleLookAndFeel::groupsArrowWithText (const juce::ComboBox& box)
{
    return flag (box, Key::centred) && box.getWidth() < 120;
}

// Gives the 24 px wide, full-height area beside the centred text, on the left for a negative
// direction and on the right otherwise. It depends on the current text, so the bounds move when
// the selection changes.
juce::Rectangle<float> CorvaleLookAndFeel::comboCycleButtonBounds (const juce::ComboBox& box, int direction)
{
    const auto w = (float)box.getWidth();
    const auto t = groupedTextFont (box).getStringWidthFloat (box.getText());
    // Distance from the middle of the box to the middle of a button: half the text plus 16. In a
    // 200 px box, 60 px of text gives 46, so the buttons start at 42 and 134. Text counts for at
    // most w - 76, here 124, which holds the buttons 10 px inside the edges.
    const auto half = juce::jmin (t, juce::jmax (w - 76.0f, 0.0f)) / 2.0f + 16.0f;
    const auto x = direction < 0 ? w / 2.0f - 12.0f - half : w / 2.0f - 12.0f + half;
    return {x, 0.0f, 24.0f, (float)box.getHeight()};
}

void CorvaleLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                       juce::ComboBox& box)
{
    const auto w = (float)width, h = (float)height;
    // Insetting by half a pixel puts the 1 px outline on whole pixels instead of blurring it
    // across two.
    const juce::Rectangle<float> body (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f));
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (body, 6.0f);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (body, 6.0f, 1.0f);

    // While an enabled cycling box is hovered, the previous and next icons replace the chevron,
    // hence the early return.
    if (flag (box, Key::hoverCycle) && flag (box, Key::cycleHovered) && box.isEnabled())
    {
        g.setColour (textPrimary);
        // The button areas are as tall as the box, so the icon is cut down to a 16 px square at
        // their centre.
        const auto square = [] (juce::Rectangle<float> r)
        { return juce::Rectangle<float> (16.0f, 16.0f).withCentre (r.getCentre()); };
        ControlIcons::draw (g, ControlIcons::Kind::previous, square (comboCycleButtonBounds (box, -1)));
        ControlIcons::draw (g, ControlIcons::Kind::next, square (comboCycleButtonBounds (box, 1)));
        return;
    }

    const auto right = juce::jmax (w - 1.0f, 0.0f) + 0.5f;
    auto ax = right - (width < 80 ? 12.0f : 18.0f);
    if (groupsArrowWithText (box))
    {
        const auto textWidth = groupedTextFont (box).getStringWidthFloat (box.getText());
        // The label for this case spans w - 16, so its text is centred on (w - 16) / 2, and the
        // chevron's centre lands 12 px after the text. With w = 100 and 40 px of text that is 42 +
        // 20 + 12 = 74. Long text stops it 8 px before the right edge.
        ax = juce::jmin ((w - 16.0f) / 2.0f + textWidth / 2.0f + 12.0f, right - 8.0f);
    }
    // Works out to half the height less 2.5, which centres the 5 px tall chevron vertically.
    const auto ay = juce::jmax (h - 1.0f, 0.0f) / 2.0f + 0.5f - 2.5f;
    g.setColour (box.findColour (juce::ComboBox::arrowColourId));
    strokeChevron (g, {{ax - 4.0f, ay}, {ax, ay + 5.0f}, {ax + 4.0f, ay}}, 1.6f);
}

// The cases are tried in order: a cycling box first, then grouped text and arrow, then the general
// margins. The first match returns, so a box with several flags follows the earliest one.
void CorvaleLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const auto w = box.getWidth(), h = box.getHeight();
    label.setColour (juce::Label::textColourId, box.findColour (juce::ComboBox::textColourId));

    if (flag (box, Key::hoverCycle))
    {
        // Reserves 33 px on both sides for the cycle buttons whether or not they are showing, so
        // the text doesn't jump when the mouse enters.
        label.setBounds (33, 1, juce::jmax (w - 66, 1), h - 2);
        label.setFont (groupedTextFont (box));
        label.setJustificationType (juce::Justification::centred);
        return;
    }
    if (groupsArrowWithText (box))
    {
        // The 16 px left out on the right shift the text's centre; drawComboBox uses the same 16
        // to place the chevron.
        label.setBounds (0, 1, juce::jmax (w - 16, 1), h - 2);
        label.setFont (groupedTextFont (box));
        label.setJustificationType (juce::Justification::centred);
        return;
    }

    const auto compact = box.getComponentID() == Id::jamScene || flag (box, Key::compactPicker);
    const auto centred = flag (box, Key::centred);
    const auto nameDropdown = flag (box, Key::nameDropdown);
    // The right margin makes room for the chevron, and the first matching condition wins. A plain
    // 200 px box gets 40, one under 80 px gets 18.
    const auto r = flag (box, Key::drumPattern) ? 26 : compact ? 28 : w < 80 ? 18 : 40;
    // A centred box repeats the right margin on the left so the text is centred on the whole box:
    // at 200 px that leaves 40 + 120 + 40. A plain box of that width uses 12 and 40, leaving 148.
    const auto l = compact ? 6 : centred ? r : nameDropdown ? 8 : w < 80 ? 6 : 12;
    label.setBounds (l, 1, juce::jmax (w - l - r, 1), h - 2);
    label.setFont (nameDropdown ? nameDropdownFont() : comboFont());
    label.setJustificationType (nameDropdown && !centred ? juce::Justification::centredLeft
                                                         : juce::Justification::centred);
}

// ---- Sliders -----------------------------------------------------------------------------------

void CorvaleLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPos, float minSliderPos, float maxSliderPos,
                                           juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Sliders with neither flag keep JUCE's own drawing.
    if (!flag (slider, Key::stepper) && !flag (slider, Key::valueBar))
        return LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos,
                                                 maxSliderPos, style, slider);
    drawStepperOrValueBar (g, x, y, width, height, sliderPos, slider);
}

// Draws the track, the value arc, the knob body and the pointer, in that order. Sizes scale from
// the shorter side, and the dial is centred along the longer one.
void CorvaleLookAndFeel::drawRotarySlider (juce::Graphics& g, int ix, int iy, int width, int height,
                                           float proportion, float startAngle, float endAngle,
                                           juce::Slider& slider)
{
    const auto x = (float)ix, y = (float)iy, w = (float)width, h = (float)height;
    const auto s = juce::jmin (w, h);
    // Scale factor, with 104 px as full size. A 52 px dial gives 0.5, an arc radius of 23 and a
    // knob radius of 19. The lower limit of 0.32 and the minimum stroke widths below keep small
    // dials legible.
    const auto k = juce::jlimit (0.32f, 1.0f, s / 104.0f);
    const auto inner = juce::jmax (s - 8.0f * k, 0.0f);
    const juce::Point<float> centre (x + (w - s) / 2.0f + 4.0f * k + inner / 2.0f,
                                     y + (h - s) / 2.0f + 4.0f * k + inner / 2.0f);
    const auto r = inner / 2.0f - 2.0f * k;
    const juce::PathStrokeType stroke (juce::jmax (3.0f * k, 1.4f), juce::PathStrokeType::curved,
                                       juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (centre.x, centre.y, r, r, 0.0f, startAngle, endAngle, true);
    g.setColour (panelOutline);
    g.strokePath (track, stroke);

    // Angles follow JUCE's arc convention, clockwise from twelve o'clock, so the same value serves
    // the arc and the pointer's rotation.
    const auto v = startAngle + proportion * (endAngle - startAngle);
    const auto m = (startAngle + endAngle) / 2.0f;
    const auto fromStart = flag (slider, Key::rotaryFillFromStart);
    // Without the flag the arc grows out of the middle of the range in either direction. Over
    // angles 0 to 4 a proportion of 0.25 gives v = 1 and m = 2, so the arc covers 1 to 2; with the
    // flag it covers 0 to 1.
    const auto arcFrom = fromStart ? startAngle : juce::jmin (v, m);
    const auto arcTo = fromStart ? v : juce::jmax (v, m);
    // At the resting point the arc has no length, so no accent colour is drawn.
    if (std::abs (arcTo - arcFrom) > 0.001f)
    {
        juce::Path value;
        value.addCentredArc (centre.x, centre.y, r, r, 0.0f, arcFrom, arcTo, true);
        g.setColour (accent);
        g.strokePath (value, stroke);
    }

    const auto kr = juce::jmax (r - 8.0f * k, 4.0f);
    const auto knob = juce::Rectangle<float> (2.0f * kr, 2.0f * kr).withCentre (centre);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff2b3239), knob.getY(),
                                                       juce::Colour (0xff14181d), knob.getBottom()));
    g.fillEllipse (knob);
    g.setColour (juce::Colour (0xff363d46));
    g.drawEllipse (knob, juce::jmax (k, 0.8f));

    const auto pw = juce::jmax (2.4f * k, 1.4f);
    juce::Path pointer;
    // The pointer is built around the origin, pointing up along negative y, then rotated by the
    // value angle and moved to the centre. Swapping those two steps would swing it around the
    // component's corner instead.
    pointer.addRoundedRectangle (-pw / 2.0f, juce::jmax (5.0f * k, 2.0f) - kr, pw, 0.62f * kr, pw / 2.0f);
    g.setColour (textPrimary);
    g.fillPath (pointer, juce::AffineTransform::rotation (v).translated (centre));
}

// ---- Labels ------------------------------------------------------------------------------------

juce::Font CorvaleLookAndFeel::getLabelFont (juce::Label& label)
{
    if (auto* slider = parentSlider (label); slider != nullptr && flag (*slider, Key::verticalStepper))
        return displayFont (14.0f, 1);
    return label.getFont();
}

void CorvaleLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // The icon check comes first, so a label with a mode icon is drawn this way even inside a
    // slider.
    if (const auto icon = label.getProperties()[Key::modeIcon].toString(); icon.isNotEmpty())
        return drawModeIconLabel (g, label, icon);

    auto* slider = parentSlider (label);
    // Labels outside sliders, and slider text boxes being typed into, keep the stock drawing.
    if (slider == nullptr || label.isBeingEdited())
        return LookAndFeel_V2::drawLabel (g, label);

    // The rounded background leaves the corners unpainted, and the vertical style paints no
    // background, so the parent has to show through.
    label.setOpaque (false);
    const auto bounds = label.getLocalBounds().toFloat();
    const auto w = bounds.getWidth(), h = bounds.getHeight();
    const auto vertical = flag (*slider, Key::verticalStepper);
    if (!vertical)
    {
        const auto corner = juce::jmin (h * 0.3f, 6.0f);
        g.setColour (label.findColour (juce::Label::backgroundColourId));
        g.fillRoundedRectangle (bounds, corner);
        g.setColour (label.findColour (juce::Label::outlineColourId));
        g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), corner,
                                1.0f);
    }

    g.setColour (
        label.findColour (juce::Label::textColourId).withMultipliedAlpha (label.isEnabled() ? 1.0f : 0.5f));
    // Follows the label height up to 12.5: a 16 px label gives 10.88, a 20 px one is capped. The
    // text below may still be squeezed to 85 percent of its width to fit.
    g.setFont (vertical ? getLabelFont (label) : displayFont (juce::jmin (h * 0.68f, 12.5f), 1));
    g.drawFittedText (label.getText(), 4, 0, juce::jmax ((int)w - 8, 0), juce::jmax ((int)h, 0),
                      juce::Justification::centred, 1, 0.85f);
}

// ---- Text editors ------------------------------------------------------------------------------

void CorvaleLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height,
                                                   juce::TextEditor& editor)
{
    // An opaque component must fill all its pixels, which the rounded corners below don't do.
    if (editor.isOpaque())
        editor.setOpaque (false);
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float)width, (float)height, 6.0f);

    // The glyph fills a 14 px square from x = 10 to 24, centred vertically, so the editor's text
    // has to start to the right of that.
    if (flag (editor, Key::searchIcon))
        drawGlyphIcon (g, (wchar_t)0xE721, "Segoe MDL2 Assets",
                       {10.0f, (float)(height - 14) / 2.0f, 14.0f, 14.0f}, textDim);
}

// Disabled editors get no outline, and neither do those whose outline colour is transparent.
void CorvaleLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height,
                                                juce::TextEditor& editor)
{
    if (!editor.isEnabled())
        return;

    // Focus in a child component counts as well. A read-only editor keeps the normal outline, as
    // it can't be typed into.
    const auto focused = editor.hasKeyboardFocus (true) && !editor.isReadOnly();
    const auto colour = editor.findColour (focused ? juce::TextEditor::focusedOutlineColourId
                                                   : juce::TextEditor::outlineColourId);
    if (colour.isTransparent())
        return;

    g.setColour (colour);
    g.drawRoundedRectangle (0.5f, 0.5f, (float)juce::jmax (width - 1, 0), (float)juce::jmax (height - 1, 0),
                            6.0f, focused ? 1.5f : 1.0f);
}

// ---- Table header, tree view, call-out box -----------------------------------------------------

void CorvaleLookAndFeel::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent&,
                                                const juce::String& columnName, int, int width, int height,
                                                bool isMouseOver, bool isMouseDown, int columnFlags)
{
    if (isMouseOver || isMouseDown)
    {
        g.setColour (accent.withAlpha (isMouseDown ? 0.18f : 0.1f));
        g.fillRect (0, 0, width, height);
    }

    // Leaves 8 px on both sides of the title. A sorted column gives up 10 more for the triangle:
    // at 100 px wide the text gets 74 and the triangle spans 82 to 90.
    auto tw = juce::jmax (width - 16, 0);
    const auto forwards = (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0;
    const auto backwards = (columnFlags & juce::TableHeaderComponent::sortedBackwards) != 0;
    if (forwards || backwards)
    {
        juce::Path triangle;
        // Ascending order points up, descending order points down.
        if (forwards)
            triangle.addTriangle (0.0f, 4.0f, 8.0f, 4.0f, 4.0f, 0.0f);
        else
            triangle.addTriangle (0.0f, 0.0f, 8.0f, 0.0f, 4.0f, 4.0f);
        tw -= juce::jmin (tw, 10);
        g.setColour (accent);
        g.fillPath (triangle,
                    juce::AffineTransform::translation ((float)tw + 8.0f, (float)height / 2.0f - 2.0f));
    }

    g.setColour (textDim);
    g.setFont (displayFont (10.5f, 1));
    g.drawText (columnName.toUpperCase(), 8, 0, tw, juce::jmax (height, 0), juce::Justification::centredLeft,
                true);
}

// An open node shows a chevron pointing down, a closed one a chevron pointing right. The
// background colour JUCE passes in has no effect here.
void CorvaleLookAndFeel::drawTreeviewPlusMinusBox (juce::Graphics& g, const juce::Rectangle<float>& area,
                                                   juce::Colour, bool isOpen, bool isMouseOver)
{
    const auto cx = area.getCentreX(), cy = area.getCentreY();
    g.setColour (isMouseOver ? accent : textDim);
    if (isOpen)
        strokeChevron (g, {{cx - 4.0f, cy - 2.0f}, {cx, cy + 2.5f}, {cx + 4.0f, cy - 2.0f}}, 1.6f);
    else
        strokeChevron (g, {{cx - 2.0f, cy - 4.0f}, {cx + 2.5f, cy}, {cx - 2.0f, cy + 4.0f}}, 1.6f);
}

// Fills and strokes the outline afresh on every call, without using the image JUCE offers for
// caching.
void CorvaleLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics& g,
                                                   const juce::Path& outline, juce::Image&)
{
    g.setColour (panel);
    g.fillPath (outline);
    g.setColour (accent.withAlpha (0.55f));
    g.strokePath (outline, juce::PathStrokeType (1.0f));
}

float CorvaleLookAndFeel::getCallOutBoxCornerSize (const juce::CallOutBox&)
{
    return 8.0f;
}

// Button backgrounds and texts by component id and property, alert windows, title bars.

#include "look/CorvaleLookAndFeel.h"

#include "look/BarlowFonts.h"
#include "look/ComponentIds.h"
#include "look/ControlIcons.h"
#include "look/ModeIcons.h"
#include "look/SlotIcons.h"
#include "look/ThemedDialogs.h"

#include <cmath>
#include <unordered_map>

namespace Id = ComponentIds;
namespace Key = PropertyKeys;

namespace
{
// Shared red of the recording marks: the record dots of the icon and looper buttons, and the glow
// outline that drawDefaultButton picks for a record button with no glowColour of its own.
const juce::Colour recordRed{0xffe25555};
const juce::Colour muteRed{0xffe5484d};
const juce::Colour titleBarFill{0xff0d1014};
const juce::Colour closeHoverRed{0xffc42b1c};
// The codes such as 0xE8BB and 0xE721 that are passed to drawGlyphIcon are private-use characters
// of this Windows font. Under another font name the same codes would give other pictures or none,
// so the name and the codes have to change together.
const juce::String iconFontName ("Segoe MDL2 Assets");
// The word mark of the title bar: the product name in two tones.
const juce::String wordMarkFirst ("TON");
const juce::String wordMarkSecond ("VIK");
// Three buttons of this width take 3 x 46 = 138, the number drawDocumentWindowTitleBar keeps free
// at the right of the word mark. Change both together, or the text runs under the buttons.
constexpr int titleBarButtonWidth = 46;

using Rect = juce::Rectangle<float>;

//==============================================================================
// Properties: an absent key reads as false, 0 or the empty text.
bool flag (const juce::Component& c, const char* key)
{
    return (bool)c.getProperties()[key];
}

int integer (const juce::Component& c, const char* key)
{
    return (int)c.getProperties()[key];
}

juce::String text (const juce::Component& c, const char* key)
{
    return c.getProperties()[key].toString();
}

// Tells an absent key from one that is set to false or 0, which flag() and integer() cannot do.
// Callers need that where the absent case has its own default, as with glowColour, stateFill and
// hasLink.
bool has (const juce::Component& c, const char* key)
{
    return c.getProperties().contains (key);
}

// Colours travel as ARGB numbers in the low 32 bits.
juce::Colour colourProperty (const juce::Component& c, const char* key)
{
    // The step through int64 keeps opaque colours whole, since 0xffe25555 is 4293023061 and does
    // not fit a signed int. A value stored as the negative int -1944235 has the same low 32 bits
    // and so gives the same colour.
    return juce::Colour ((juce::uint32) (juce::int64)c.getProperties()[key]);
}

// At least one letter A to Z is required because digits and signs equal their own upper case: "REC
// 1" counts as capitals, while "Rec", "120" and an empty text do not. Both getTextButtonFont and
// step 8 of drawButtonText rely on this answer, so font and painter agree.
bool isCapitalsText (const juce::String& s)
{
    return s.containsAnyOf ("ABCDEFGHIJKLMNOPQRSTUVWXYZ") && s == s.toUpperCase();
}

// A one-unit outline is drawn half to each side of its path, so the path has to run through pixel
// centres to look sharp at normal scale. A 40 x 24 button gives 0.5, 0.5, 39 x 23, and the line
// then covers exactly the outermost pixels. Sizes below 1 become 0, not negative.
Rect halfPixel (Rect b)
{
    return {b.getX() + 0.5f, b.getY() + 0.5f, juce::jmax (b.getWidth() - 1.0f, 0.0f),
            juce::jmax (b.getHeight() - 1.0f, 0.0f)};
}

// Takes i off each side. Only the size is held at 0 or above; the corner still moves by i, so a
// box narrower than 2 * i ends up empty at x + i.
Rect inset (Rect b, float i)
{
    return {b.getX() + i, b.getY() + i, juce::jmax (b.getWidth() - 2.0f * i, 0.0f),
            juce::jmax (b.getHeight() - 2.0f * i, 0.0f)};
}

// Only the centre of b counts. The result is not clipped to b, so a w or h larger than the button
// reaches past its edges, and the position may be fractional.
Rect box (Rect b, float w, float h)
{
    return Rect (w, h).withCentre (b.getCentre());
}

juce::Colour brightenedBy (juce::Colour c, float amount)
{
    return amount > 0.0f ? c.brighter (amount) : c;
}

juce::Colour dimmed (juce::Colour c, bool enabled)
{
    return enabled ? c : c.withMultipliedAlpha (0.5f);
}

// Extra kerning is a share of the font height and is added after the last letter too, so centred
// text sits half a gap too far left. Painters add this offset to the text's x: a factor of 0.1 at
// height 12 gives 0.6.
float trackingOffset (const juce::Font& font)
{
    return font.getExtraKerningFactor() * font.getHeight() * 0.5f;
}

// Rounded ends reach half the line width past the end points, so a 1.8 wide line is 1.8 longer
// than its coordinates say. Allow for that when fitting an icon into a box.
juce::PathStrokeType stroke (float width)
{
    return {width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded};
}

void strokePath (juce::Graphics& g, const juce::Path& p, float width)
{
    g.strokePath (p, stroke (width));
}

void strokeLine (juce::Graphics& g, float x1, float y1, float x2, float y2, float width)
{
    juce::Path p;
    p.startNewSubPath (x1, y1);
    p.lineTo (x2, y2);
    strokePath (g, p, width);
}

void fillCircle (juce::Graphics& g, float cx, float cy, float diameter)
{
    g.fillEllipse (cx - diameter / 2.0f, cy - diameter / 2.0f, diameter, diameter);
}

// xr is the middle of the chevron and ym its top edge, not its centre: the arms start 4 to each
// side and the tip lies 5 lower. Callers therefore pass the wanted centre minus 2.5 as ym.
void drawChevron (juce::Graphics& g, float xr, float ym, float width)
{
    juce::Path p;
    p.startNewSubPath (xr - 4.0f, ym);
    p.lineTo (xr, ym + 5.0f);
    p.lineTo (xr + 4.0f, ym);
    strokePath (g, p, width);
}

void textIn (juce::Graphics& g, const juce::String& s, Rect area, juce::Justification j, bool ellipsis)
{
    g.drawText (s, area, j, ellipsis);
}

// A lying eight around (cx, cy): out to the right over the top, back under, then the same on
// the left, so both lobes meet smoothly in the middle.
juce::Path figureEight (float cx, float cy, float reach, float acrossNear, float upDown)
{
    // The curves leave and reach the middle along the same two slanted directions, which is what
    // keeps the crossing free of a kink; change acrossNear or upDown in all four together. A lobe
    // rises only to three quarters of upDown, so 6.3 gives 4.725 above and below cy.
    juce::Path p;
    p.startNewSubPath (cx, cy);
    p.cubicTo (cx + acrossNear, cy - upDown, cx + reach, cy - upDown, cx + reach, cy);
    p.cubicTo (cx + reach, cy + upDown, cx + acrossNear, cy + upDown, cx, cy);
    p.cubicTo (cx - acrossNear, cy - upDown, cx - reach, cy - upDown, cx - reach, cy);
    p.cubicTo (cx - reach, cy + upDown, cx - acrossNear, cy + upDown, cx, cy);
    return p;
}

// The slot picture "drums" in a 30 x 24 box centred in the area.
void drawDrumsBox (juce::Graphics& g, Rect area, juce::Colour colour)
{
    SlotIcons::draw (g, "drums", box (area, 30.0f, 24.0f), colour);
}

void addNoteHead (juce::Path& p, float x, float y)
{
    // The ellipse is built around the origin so that the rotation turns it about its own centre,
    // and only then is it moved to (x, y). With the move first, the head would swing away from its
    // stem. The angle of -0.42 radians, about 24 degrees, lifts the right end.
    juce::Path head;
    head.addEllipse (-3.9f, -2.8f, 7.8f, 5.6f);
    head.applyTransform (juce::AffineTransform::rotation (-0.42f).translated (x, y));
    p.addPath (head);
}

// Icons designed on a 24-unit grid, drawn at 0.75 scale into an 18 x 18 box.
void strokeGridPath (juce::Graphics& g, const juce::Path& gridPath, float gridStroke, Rect box18)
{
    // The stroke is turned into an outline in grid units before scaling, so its width shrinks with
    // the shape: 2.2 on the grid becomes 1.65 on screen. The 24-unit grid times 0.75 gives the 18
    // x 18 box, whose size is not read, only its corner.
    juce::Path outline;
    stroke (gridStroke).createStrokedPath (outline, gridPath);
    g.fillPath (outline, juce::AffineTransform::scale (0.75f).translated (box18.getX(), box18.getY()));
}

void controlIcon (juce::Graphics& g, ControlIcons::Kind kind, Rect area)
{
    ControlIcons::draw (g, kind, area);
}

void controlIconSquare (juce::Graphics& g, const juce::String& id, Rect bounds, ControlIcons::Kind kind)
{
    // The wanted size is 0.64 of the height for riffPlay, half the height for other ids with the
    // riff prefix and 18 for the rest, never below 18. The shorter side minus 6 then caps it. A
    // riffPlay button of 60 x 40 gets 25.6, a 20 x 20 button gets 14, and a side of 6 or less
    // draws nothing.
    const auto h = bounds.getHeight();
    const auto b = id == Id::riffPlay ? 0.64f * h : (id.startsWith (Id::riffPrefix) ? 0.5f * h : 18.0f);
    const auto s = juce::jmin (juce::jmin (bounds.getWidth(), h) - 6.0f, juce::jmax (b, 18.0f));
    if (s > 0.0f)
        controlIcon (g, kind, box (bounds, s, s));
}

//==============================================================================
// Backgrounds that need more than a filled rectangle.

void drawSwitch (juce::Graphics& g, juce::Button& button, Rect b, bool over)
{
    const auto f = button.isEnabled() ? 1.0f : 0.4f;
    const auto on = button.getToggleState();
    // The track keeps a 1.8 to 1 shape, is at most 22 high and sits in the middle of the button. A
    // 60 x 30 button gives 39.6 x 22, less 1 on each side for the outline: 37.6 x 20.
    const auto th0 = juce::jmin (b.getHeight(), 22.0f);
    const auto tw0 = juce::jmin (1.8f * th0, b.getWidth());
    const Rect track (b.getX() + (b.getWidth() - tw0) / 2.0f + 1.0f,
                      b.getY() + (b.getHeight() - th0) / 2.0f + 1.0f, juce::jmax (tw0 - 2.0f, 0.0f),
                      juce::jmax (th0 - 2.0f, 0.0f));
    const auto corner = track.getHeight() / 2.0f;

    // Hovering only lightens the off state; a switch that is on looks the same with the mouse over
    // it. The factor f is applied to each colour separately, so a disabled switch fades as a
    // whole.
    const auto fill =
        on ? CorvaleLookAndFeel::accent : CorvaleLookAndFeel::field.brighter (over ? 0.12f : 0.06f);
    g.setColour (fill.withMultipliedAlpha (f));
    g.fillRoundedRectangle (track, corner);

    const auto line =
        on ? CorvaleLookAndFeel::accent.brighter (0.2f) : CorvaleLookAndFeel::panelOutline.brighter (0.25f);
    g.setColour (line.withMultipliedAlpha (f));
    g.drawRoundedRectangle (track, corner, 1.0f);

    // A knob 5 smaller than the track height leaves 2.5 above and below, and the same 2.5 is used
    // at the left or right end. With a 20 high track the knob is 15 wide.
    const auto d = track.getHeight() - 5.0f;
    const auto top = track.getY() + track.getHeight() / 2.0f - d / 2.0f;
    if (on)
    {
        g.setColour (juce::Colours::white.withMultipliedAlpha (f));
        g.fillEllipse (track.getRight() - d - 2.5f, top, d, d);
    }
    else
    {
        g.setColour (CorvaleLookAndFeel::textPrimary.withAlpha (0.75f).withMultipliedAlpha (f));
        g.fillEllipse (track.getX() + 2.5f, top, d, d);
    }
}

void drawPowerButton (juce::Graphics& g, juce::Button& button, Rect b, bool over, bool down)
{
    const auto on = button.getToggleState();
    const auto area = halfPixel (b);
    g.setColour (brightenedBy (CorvaleLookAndFeel::field, down ? 0.06f : (over ? 0.03f : 0.0f)));
    g.fillRoundedRectangle (area, 6.0f);
    g.setColour (CorvaleLookAndFeel::panelOutline);
    g.drawRoundedRectangle (area, 6.0f, 1.0f);

    // Pressing wins over hovering, and hovering only changes a button that is off. A button that
    // is on keeps the plain accent colour under the mouse.
    juce::Colour symbol;
    if (down)
        symbol = on ? CorvaleLookAndFeel::accent.brighter (0.12f)
                    : CorvaleLookAndFeel::textPrimary.withAlpha (0.7f);
    else if (over && !on)
        symbol = CorvaleLookAndFeel::textPrimary.withAlpha (0.7f);
    else
        symbol = on ? CorvaleLookAndFeel::accent : CorvaleLookAndFeel::textDim;

    // The symbol is sized from the button less half a pixel and 6 on each side, and its other
    // measures are shares of m, the shorter side. A 31 x 31 button gives m = 18, a radius of 6.48
    // and a line of 1.62; the line never gets thinner than 1.2.
    const auto iw = juce::jmax ((b.getWidth() - 1.0f) - 12.0f, 0.0f);
    const auto ih = juce::jmax ((b.getHeight() - 1.0f) - 12.0f, 0.0f);
    const auto m = juce::jmin (iw, ih);
    const auto cx = b.getX() + 0.5f + 6.0f + iw / 2.0f;
    const auto cy = b.getY() + 0.5f + 6.0f + ih / 2.0f + 0.03f * m;
    const auto r = 0.36f * m;
    const auto t = juce::jmax (0.09f * m, 1.2f);

    g.setColour (symbol);
    juce::Path arc;
    // Angles run clockwise from the top in radians: 28 to 332 degrees, which leaves a gap of 56
    // degrees around twelve o'clock for the bar below. The bar starts just above the ring's outer
    // edge and ends half a line width under the centre.
    arc.addCentredArc (cx, cy, r, r, 0.0f, 0.4886922f, 5.794493f, true);
    juce::Path ring;
    stroke (t).createStrokedPath (ring, arc);
    g.fillPath (ring);
    g.fillRoundedRectangle (cx - t / 2.0f, cy - r - 0.55f * t, t, r + 1.05f * t, t / 2.0f);
}

void drawSceneChip (juce::Graphics& g, juce::Button& button, Rect b, bool over, bool down)
{
    // Without the sceneBar property the letter has no chip at all. paintSceneLetter tests the same
    // property to choose its colours, because the active letter on a chip stands on a solid scene
    // colour, so both tests have to stay alike.
    if (!flag (button, Key::sceneBar))
        return;

    const auto c = CorvaleLookAndFeel::sceneColour (integer (button, Key::sceneIndex));
    const auto active = flag (button, Key::sceneActive);
    auto fill = active ? c : c.withAlpha (over ? 0.28f : 0.16f);
    const auto line = active ? c.brighter (0.18f) : c.withAlpha (0.8f);
    if (down)
        fill = fill.brighter (0.08f);

    const auto area = halfPixel (b);
    g.setColour (fill);
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (line);
    g.drawRoundedRectangle (area, 4.0f, active ? 1.4f : 1.0f);
}

void drawLoopChip (juce::Graphics& g, juce::Button& button, Rect b, bool over)
{
    // The chip takes its loop colour from the button's own "off" text colour, so the owner sets
    // one colour for text and outline. A disabled chip is drawn as off even when it is toggled.
    const auto lc = button.findColour (juce::TextButton::textColourOffId);
    const auto area = halfPixel (b);
    if (button.isEnabled() && button.getToggleState())
    {
        g.setColour (CorvaleLookAndFeel::field.interpolatedWith (lc, 0.18f));
        g.fillRoundedRectangle (area, 6.0f);
        g.setColour (lc);
        g.drawRoundedRectangle (area, 6.0f, 1.5f);
        return;
    }

    g.setColour (CorvaleLookAndFeel::field);
    g.fillRoundedRectangle (area, 6.0f);
    g.setColour (over ? lc.withAlpha (0.6f) : CorvaleLookAndFeel::panelOutline);
    g.drawRoundedRectangle (area, 6.0f, 1.0f);
}

void drawDefaultButton (juce::Graphics& g, juce::Button& button, Rect b, bool over, bool down)
{
    const auto& id = button.getComponentID();
    // The addScene button is drawn half a unit further in on each side than the others.
    const auto area = inset (b, id == Id::addScene ? 1.0f : 0.5f);

    auto fill = brightenedBy (CorvaleLookAndFeel::field, down ? 0.06f : (over ? 0.03f : 0.0f));
    // A stateFill colour replaces the hover and press brightening instead of adding to it, so such
    // a button shows the mouse only through its outline. It is mixed 30 percent into the field
    // colour.
    if (has (button, Key::stateFill))
        fill = CorvaleLookAndFeel::field.interpolatedWith (colourProperty (button, Key::stateFill), 0.3f);

    const auto glow = flag (button, Key::glow);
    // An explicit glowColour wins, then the record red for the record button or recGlow, then the
    // accent. The colour only matters while the glow flag is set.
    juce::Colour glowColour = CorvaleLookAndFeel::accent;
    if (has (button, Key::glowColour))
        glowColour = colourProperty (button, Key::glowColour);
    else if (id == Id::recorderRecBtn || flag (button, Key::recGlow))
        glowColour = recordRed;

    const auto lc = flag (button, Key::practiceLoopText)
                        ? button.findColour (juce::TextButton::textColourOffId)
                        : CorvaleLookAndFeel::accent;

    g.setColour (fill);
    g.fillRoundedRectangle (area, 6.0f);

    // A glowing button skips this resting outline even when the mouse is elsewhere, and below the
    // glow colour also wins over the hover and press colours.
    if (!over && !down && !glow)
    {
        g.setColour (CorvaleLookAndFeel::panelOutline);
        g.drawRoundedRectangle (area, 6.0f, 1.0f);
        return;
    }
    g.setColour (glow ? glowColour : (down ? lc : lc.withAlpha (0.65f)));
    g.drawRoundedRectangle (area, 6.0f, glow ? 1.5f : 1.2f);
}

//==============================================================================
// The minimise, maximise and close buttons of a title bar that the look and feel draws.
class TitleBarButton : public juce::Button
{
public:
    // Focus is refused both by tabbing and by clicking, so pressing a title bar button leaves the
    // keyboard with the component that had it.
    TitleBarButton (const juce::String& name, int buttonKind) : juce::Button (name), kind (buttonKind)
    {
        setWantsKeyboardFocus (false);
        setMouseClickGrabsKeyboardFocus (false);
    }

    ~TitleBarButton() override = default;

    void paintButton (juce::Graphics& g, bool over, bool down) override
    {
        // The window is looked up at each paint instead of being stored, so the button holds no
        // pointer that could outlive it. A button that is not inside a DocumentWindow is drawn as
        // if the window were active.
        auto* window = findParentComponentOfClass<juce::DocumentWindow>();
        const auto base = window == nullptr || window->isActiveWindow() ? CorvaleLookAndFeel::textPrimary
                                                                        : CorvaleLookAndFeel::textDim;
        const auto isClose = kind == juce::DocumentWindow::closeButton;
        const auto bounds = getLocalBounds().toFloat();

        if (over || down)
        {
            if (isClose)
                g.setColour (closeHoverRed.withAlpha (down ? 0.85f : 1.0f));
            else
                g.setColour (CorvaleLookAndFeel::textPrimary.withAlpha (down ? 0.06f : 0.1f));
            g.fillRect (bounds);
        }

        // The minimise glyph is the default, and any kind other than close and maximise ends up
        // with it. The restore picture depends on the window's showRestoreGlyph property, not on
        // asking the window whether it is maximised, so whoever changes the window state must set
        // that property and repaint.
        wchar_t glyph = 0xE921;
        if (isClose)
            glyph = 0xE8BB;
        else if (kind == juce::DocumentWindow::maximiseButton)
            glyph = window != nullptr && flag (*window, Key::showRestoreGlyph) ? 0xE923 : 0xE922;

        // The cross turns white only while the mouse is over the close button. If the button is
        // held down and the mouse moves off it, the red fill stays but the cross returns to the
        // base colour.
        CorvaleLookAndFeel::drawGlyphIcon (g, glyph, iconFontName, box (bounds, 10.0f, 10.0f),
                                           isClose && over ? juce::Colours::white : base);
    }

private:
    int kind;
};
} // namespace

//==============================================================================
void CorvaleLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                               bool over, bool down)
{
    // The first matching branch wins, and ids come before the practiceLoop property. JUCE paints
    // this background before drawButtonText, which is why the switch, power symbol and path dot
    // can be complete here and have no text painter of substance. The branch with an empty body
    // matters: without it modeToggle, setlistExpand and the others beside them would reach
    // drawDefaultButton and get a filled, outlined box.
    const auto& id = button.getComponentID();
    const auto b = button.getLocalBounds().toFloat();
    const auto on = button.getToggleState();

    if (id == Id::practiceFit)
    {
        g.setColour (field.withAlpha (over || down ? 0.95f : 0.7f));
        g.fillRoundedRectangle (halfPixel (b), 5.0f);
        if (over || down)
        {
            g.setColour (accent.withAlpha (0.35f));
            g.drawRoundedRectangle (inset (b, 1.0f), 5.0f, 1.0f);
        }
    }
    else if (id == Id::toggleSwitch)
    {
        drawSwitch (g, button, b, over);
    }
    else if (id == Id::partName)
    {
        if (over || down)
        {
            g.setColour (field.brighter (down ? 0.08f : 0.04f));
            g.fillRoundedRectangle (halfPixel (b), 5.0f);
        }
    }
    else if (id == Id::appModeLink)
    {
        // The selected look is tested before hovering, so the active mode does not change under
        // the mouse.
        if (on)
        {
            g.setColour (field);
            g.fillRoundedRectangle (inset (b, 0.75f), 8.0f);
            g.setColour (accent.withAlpha (0.35f));
            g.drawRoundedRectangle (inset (b, 1.25f), 8.0f, 1.0f);
        }
        else if (over || down)
        {
            g.setColour (panel);
            g.fillRoundedRectangle (inset (b, 0.75f), 8.0f);
        }
    }
    else if (id == Id::sidebarTab)
    {
        // The pill is 1 in from the sides and 2 from top and bottom, and the accent line lies on
        // its lower edge, 8 in from each of its ends. For a 100 x 34 button the pill is 98 x 30
        // and the line runs from x = 9 for 82, at y 30 to 32.
        const auto tabHeight = juce::jmax (b.getHeight() - 4.0f, 0.0f);
        const auto tabWidth = juce::jmax (b.getWidth() - 2.0f, 0.0f);
        if (over || down || on)
        {
            g.setColour (on ? accent.withAlpha (0.1f) : field);
            g.fillRoundedRectangle (b.getX() + 1.0f, b.getY() + 2.0f, tabWidth, tabHeight, 6.0f);
        }
        if (on)
        {
            g.setColour (accent);
            g.fillRoundedRectangle (b.getX() + 9.0f, b.getY() + 2.0f + tabHeight - 2.0f,
                                    juce::jmax (tabWidth - 16.0f, 0.0f), 2.0f, 1.0f);
        }
    }
    else if (id == Id::rigTab)
    {
        if (over || down || on)
        {
            g.setColour (on ? field : field.withAlpha (0.5f));
            g.fillRoundedRectangle (halfPixel (b), 6.0f);
        }
        if (on)
        {
            g.setColour (accent.withAlpha (0.35f));
            g.drawRoundedRectangle (halfPixel (b), 6.0f, 1.0f);
        }
    }
    else if (id == Id::rigPathDot)
    {
        const auto centre = b.getCentre();
        // The 18 wide hover disc has to be painted before the 6 wide dot, which sits on top of it.
        if (over || down)
        {
            g.setColour (textPrimary.withAlpha (0.12f));
            fillCircle (g, centre.x, centre.y, 18.0f);
        }
        if (flag (button, Key::pathMuted))
        {
            drawLed (g, centre, 6.0f, textDim, false);
        }
        else
        {
            g.setColour (statusOk.withAlpha (0.8f));
            fillCircle (g, centre.x, centre.y, 6.0f);
        }
    }
    else if (id == Id::modeToggle || id == Id::setlistExpand || id == Id::controlMuteLabel ||
             id == Id::controlMuteLed || id == Id::statusDeviceLink)
    {
    }
    else if (id == Id::pluginPower)
    {
        drawPowerButton (g, button, b, over, down);
    }
    else if (id == Id::sceneLetter)
    {
        drawSceneChip (g, button, b, over, down);
    }
    else if (flag (button, Key::practiceLoop))
    {
        drawLoopChip (g, button, b, over);
    }
    else
    {
        drawDefaultButton (g, button, b, over, down);
    }
}

// The properties are tested before the text, so compactShortcut and jamControl fix the font even
// for capitals. Otherwise the size follows the height up to a cap: at 24 high, capitals get 12 and
// other text 13.2 * 1.15 * 0.89, about 13.5. paintDropdown and paintCapitals call this too, so a
// change reaches them.
juce::Font CorvaleLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    if (flag (button, Key::compactShortcut))
        return BarlowFonts::font ("SemiBold", 15.87f);
    if (flag (button, Key::jamControl))
        return displayFont (14.0f, 1);
    if (isCapitalsText (button.getButtonText()))
        return displayFont (juce::jmin ((float)buttonHeight / 2.0f, 12.5f), 1);
    return BarlowFonts::font ("Bold", juce::jmin ((float)buttonHeight * 0.55f, 14.0f) * 1.15f * 0.89f);
}

// Adds 5 on each side of the text and never goes below 16, the cap's height, so a single narrow
// letter gets a square cap: text 4 wide gives 16, text 20 wide gives 30. Empty text gives 0, which
// drawKeycap takes as "draw nothing". The font must stay the same as in drawKeycap.
float CorvaleLookAndFeel::keycapWidth (const juce::String& keyText)
{
    if (keyText.isEmpty())
        return 0.0f;
    return juce::jmax (BarlowFonts::font ("Bold", 10.74675f).getStringWidthFloat (keyText) + 10.0f, 16.0f);
}

// Places the cap at the right end of the area, 16 high and centred whatever the area's height, and
// returns its width so that drawButtonText knows how far to shift the label. A return of 0 means
// that nothing was drawn.
float CorvaleLookAndFeel::drawKeycap (juce::Graphics& g, juce::Rectangle<float> area,
                                      const juce::String& keyText, bool enabled)
{
    const auto kw = keycapWidth (keyText);
    if (kw <= 0.0f)
        return 0.0f;

    const auto alpha = enabled ? 1.0f : 0.5f;
    const auto kx = area.getRight() - kw;
    const auto ky = area.getCentreY() - 8.0f;
    g.setColour (panelOutline.brighter (0.35f).withMultipliedAlpha (alpha));
    g.drawRoundedRectangle (kx + 0.5f, ky + 0.5f, juce::jmax (kw - 1.0f, 0.0f), 15.0f, 3.5f, 1.0f);
    g.setColour (textDim.withMultipliedAlpha (alpha));
    g.setFont (BarlowFonts::font ("Bold", 10.74675f));
    g.drawText (keyText, Rect (kx, ky, kw, 16.0f), juce::Justification::centred, false);
    return kw;
}

//==============================================================================
void CorvaleLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                       const juce::Rectangle<int>&, juce::TextLayout&)
{
    // The text area and layout that JUCE hands in are left unused; the text is laid out anew by
    // ThemedDialogs::textLayout and drawn 20 from both sides and 14 from the top. A change to the
    // layout JUCE prepares therefore has no effect on this box.
    const auto bounds = alert.getLocalBounds();
    g.fillAll (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.setColour (accent.withAlpha (0.65f));
    g.drawRect (bounds, 2);

    ThemedDialogs::textLayout (alert, alert.getWidth())
        .draw (g, Rect (20.0f, 14.0f, (float)alert.getWidth() - 40.0f, (float)alert.getHeight()));
}

juce::Array<int> CorvaleLookAndFeel::getWidthsForTextButtons (juce::AlertWindow&,
                                                              const juce::Array<juce::TextButton*>& buttons)
{
    const auto font = displayFont (12.5f, 1);
    juce::Array<int> widths;
    for (auto* button : buttons)
    {
        // The text is measured in capitals because paintAlertWindowButton draws it that way, in
        // the same font at up to the same 12.5 size. The two cases meet without a jump: a text 48
        // wide gives 84 and one 49 wide gives 85. One width is added per button, in the order of
        // the buttons.
        const auto w = (int)std::ceil (font.getStringWidthFloat (button->getButtonText().toUpperCase()));
        widths.add (w <= 48 ? 84 : w + 36);
    }
    return widths;
}

juce::Font CorvaleLookAndFeel::getAlertWindowTitleFont()
{
    return displayFont (15.0f, 1);
}

juce::Font CorvaleLookAndFeel::getAlertWindowMessageFont()
{
    return BarlowFonts::font ("SemiBold", 18.515f);
}

juce::Font CorvaleLookAndFeel::getAlertWindowFont()
{
    return displayFont (10.5f, 1);
}

void CorvaleLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver,
                                            bool isMouseDragging)
{
    drawWindowScaleHandle (g, Rect (0.0f, 0.0f, (float)w, (float)h), isMouseOver, isMouseDragging);
}

void CorvaleLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w,
                                                     int h, int, int, const juce::Image* icon, bool)
{
    g.fillAll (titleBarFill);
    const auto active = window.isActiveWindow();

    // Left edge of the word mark: 12 without an icon, 40 with one, which is the 12 margin, the 18
    // wide icon and a gap of 10.
    auto tx = 12.0f;
    if (icon != nullptr && icon->isValid())
    {
        g.setOpacity (active ? 1.0f : 0.6f);
        g.drawImage (*icon, Rect (12.0f, (float)(h - 18) / 2.0f, 18.0f, 18.0f),
                     juce::RectanglePlacement::centred);
        g.setOpacity (1.0f);
        tx = 40.0f;
    }

    const auto font = displayFont (13.0f, 1);
    g.setFont (font);
    // The first part is measured so that the second, drawn separately in another colour, can start
    // right behind it. Rounding puts that start on a whole step: a width of 31.4 moves it by 31.
    // The text comes from the two constants; the window's own title is not drawn.
    juce::GlyphArrangement firstRun;
    firstRun.addLineOfText (font, wordMarkFirst, 0.0f, 0.0f);
    const auto f = std::round (firstRun.getBoundingBox (0, -1, true).getWidth());
    const auto width = (float)w;

    g.setColour (active ? textPrimary : textDim);
    textIn (g, wordMarkFirst, Rect (tx, 0.0f, juce::jmax (width - tx - 138.0f, 0.0f), (float)h),
            juce::Justification::centredLeft, true);
    g.setColour (active ? accent : textDim);
    textIn (g, wordMarkSecond, Rect (tx + f, 0.0f, juce::jmax (width - tx - 138.0f - f, 0.0f), (float)h),
            juce::Justification::centredLeft, true);
}

juce::Button* CorvaleLookAndFeel::createDocumentWindowButton (int buttonKind)
{
    const auto* name = buttonKind == juce::DocumentWindow::closeButton      ? "Close"
                       : buttonKind == juce::DocumentWindow::maximiseButton ? "Maximize"
                                                                            : "Minimize";
    // The DocumentWindow that asks for the button takes ownership and deletes it, so no pointer to
    // it is kept here.
    return new TitleBarButton (name, buttonKind);
}

void CorvaleLookAndFeel::positionDocumentWindowButtons (juce::DocumentWindow&, int x, int y, int width,
                                                        int height, juce::Button* minimise,
                                                        juce::Button* maximise, juce::Button* close, bool)
{
    // Always at the right end, whatever the platform's habit; a missing button leaves no gap.
    auto right = x + width;
    // The list runs from the right edge inwards, so its order is the reverse of what is seen. With
    // x = 0 and a width of 800, close lands at 754, maximise at 708 and minimise at 662. Without a
    // maximise button, minimise moves to 708.
    for (auto* button : {close, maximise, minimise})
    {
        if (button == nullptr)
            continue;
        right -= titleBarButtonWidth;
        button->setBounds (right, y, titleBarButtonWidth, height);
    }
}

//==============================================================================
namespace
{
bool isIconButton (const juce::String& id)
{
    // Membership sends a button to drawIconButton in step 7 of drawButtonText; an id that is not
    // listed goes on to be drawn as text. A new icon needs an entry here and a branch in
    // drawIconButton, because an id without a branch draws nothing.
    static const juce::StringArray ids{
        Id::presetSave,    Id::presetBrowse,   Id::presetRevert,     Id::presetPrev,    Id::presetNext,
        Id::setlistExpand, Id::managePlugins,  Id::toolMetronome,    Id::toolTuner,     Id::toolRecorder,
        Id::toolPin,       Id::toolSettings,   Id::toolWindowToggle, Id::metronomePlay, Id::tunerMute,
        Id::tunerTone,     Id::recorderFolder, Id::practiceSearch,   Id::recorderLoop,  Id::recorderMetro,
        Id::recorderMute,  Id::riffDrums,      Id::riffLoop,         Id::riffRecord,    Id::riffBpmSync,
        Id::riffManager,   Id::riffPlay,       Id::riffStop,         Id::recorderSave,  Id::recorderPlay,
        Id::recorderTrash, Id::recorderRecBtn, Id::riffDubRec,       Id::riffUndo,      Id::recorderUndo,
        Id::pluginEdit};
    return ids.contains (id);
}

// Only these ids take the accent colour from their toggle state. Others, such as setlistExpand,
// show the state by switching to a different picture and keep their usual colour.
bool litWhenToggled (const juce::String& id)
{
    static const juce::StringArray ids{Id::toolPin,       Id::toolMetronome, Id::toolTuner, Id::toolRecorder,
                                       Id::metronomePlay, Id::tunerMute,     Id::tunerTone, Id::recorderLoop,
                                       Id::recorderMute,  Id::recorderMetro, Id::riffDrums, Id::riffLoop,
                                       Id::riffPlay,      Id::recorderPlay};
    return ids.contains (id);
}

// The inset shapes only the icons drawn from the reduced rectangle. Icons that go through
// controlIconSquare are sized from the whole button, so changing a number here leaves them as they
// are.
float iconInset (const juce::String& id)
{
    if (id.startsWith (Id::toolPrefix))
        return 9.0f;
    if (id == Id::recorderRecBtn || id == Id::riffDubRec)
        return 8.0f;
    if (id == Id::pluginEdit)
        return 2.5f;
    if (id == Id::riffDrums)
        return 4.0f;
    if (id == Id::presetSave || id == Id::presetBrowse || id == Id::presetRevert || id == Id::presetPrev ||
        id == Id::presetNext || id == Id::setlistExpand)
        return 10.0f;
    return 6.0f;
}

// The order of the tests is the priority: disabled, then the practice loop's own colour, glow,
// toggled, pressed, hovered. A glowing record button therefore stays red under the mouse, and a
// loop button with practiceLoop set ignores the glow.
juce::Colour iconColour (juce::TextButton& button, const juce::String& id, bool over, bool down)
{
    const auto toggled = button.getToggleState();
    if (!button.isEnabled())
        return CorvaleLookAndFeel::textDim;
    if (id == Id::recorderLoop && flag (button, Key::practiceLoop))
        return button.findColour (juce::TextButton::textColourOffId).withAlpha (toggled ? 1.0f : 0.6f);
    if (flag (button, Key::glow))
        return id == Id::recorderRecBtn || id == Id::riffRecord || id == Id::riffDubRec
                   ? recordRed
                   : CorvaleLookAndFeel::accent;
    if (toggled && litWhenToggled (id))
        return CorvaleLookAndFeel::accent;
    if (down)
        return CorvaleLookAndFeel::accent;
    if (over)
        return CorvaleLookAndFeel::accent.withAlpha (0.85f);
    return CorvaleLookAndFeel::textPrimary;
}

// Id::practiceUp and the rows that follow its look.
juce::Colour practiceIconColour (juce::Button& button, bool over, bool down)
{
    if (!button.isEnabled())
        return CorvaleLookAndFeel::textDim;
    return over || down ? CorvaleLookAndFeel::accent : CorvaleLookAndFeel::textPrimary;
}

void drawIconButton (juce::Graphics& g, juce::TextButton& button, const juce::String& id, Rect b, bool over,
                     bool down)
{
    using Kind = ControlIcons::Kind;
    const auto d = iconInset (id);
    const auto I = inset (b, d);
    const auto L = I.getX(), T = I.getY(), W = I.getWidth(), H = I.getHeight();
    const auto cx = L + W / 2.0f, cy = T + H / 2.0f;
    const auto enabled = button.isEnabled();
    const auto toggled = button.getToggleState();
    const auto colour = iconColour (button, id, over, down);
    // The colour is set on g before the chain because ControlIcons::draw is given none. Branches
    // that need a second colour set it themselves, and have to set this one again if they draw
    // more with it.
    g.setColour (colour);

    const auto square = [&] (Kind kind) { controlIconSquare (g, id, b, kind); };

    if (id == Id::pluginEdit)
        square (Kind::editPlugin);
    else if (id == Id::toolMetronome || id == Id::recorderMetro)
        square (Kind::metronome);
    else if (id == Id::toolTuner)
        square (Kind::tuner);
    else if (id == Id::toolSettings)
        square (Kind::settings);
    else if (id == Id::toolRecorder)
        fillCircle (g, cx, cy, 11.0f);
    else if (id == Id::toolPin)
    {
        g.drawEllipse (cx - 4.0f, cy - 6.0f, 8.0f, 8.0f, 1.8f);
        strokeLine (g, cx, cy + 2.0f, cx, cy + 8.0f, 1.8f);
        strokeLine (g, cx - 3.0f, cy + 1.0f, cx + 3.0f, cy + 1.0f, 1.8f);
    }
    else if (id == Id::toolWindowToggle)
        CorvaleLookAndFeel::drawGlyphIcon (g, (wchar_t)integer (button, Key::glyph), iconFontName,
                                           I.expanded (1.0f), colour);
    else if (id == Id::practiceSearch)
        CorvaleLookAndFeel::drawGlyphIcon (g, 0xE721, iconFontName, I, colour);
    else if (id == Id::tunerMute || id == Id::recorderMute)
        square (toggled ? Kind::speakerMuted : Kind::speaker);
    else if (id == Id::tunerTone)
        square (Kind::speaker);
    else if (id == Id::recorderFolder)
        square (Kind::folder);
    else if (id == Id::recorderSave || id == Id::presetSave)
        square (Kind::save);
    else if (id == Id::recorderPlay || id == Id::riffPlay || id == Id::metronomePlay)
        square (toggled ? Kind::pause : Kind::play);
    else if (id == Id::riffUndo || id == Id::recorderUndo)
        square (Kind::undo);
    else if (id == Id::presetRevert)
        square (Kind::revert);
    else if (id == Id::managePlugins)
        square (Kind::radar);
    else if (id == Id::setlistExpand)
    {
        // With a horizontal sidebar the arrow points left or right, otherwise up or down. The
        // toggle state picks the direction, not the colour.
        if (flag (button, Key::horizontalSidebar))
            square (toggled ? Kind::previous : Kind::next);
        else
            square (toggled ? Kind::up : Kind::down);
    }
    else if (id == Id::presetPrev)
        square (Kind::up);
    else if (id == Id::presetNext)
        square (Kind::down);
    else if (id == Id::recorderLoop || id == Id::riffLoop)
    {
        const auto r = 0.42f * juce::jmin (W, H);
        strokePath (g, figureEight (cx, cy, r, 0.55f * r, 0.62f * r), 1.8f);
    }
    else if (id == Id::riffBpmSync)
    {
        const auto r = 0.42f * juce::jmin (W, H);
        // The second arc is the first turned by half a circle: -27 to 171 degrees and 153 to 351
        // degrees. Each spans 198 degrees, so they overlap by 18 degrees at both joints and read
        // as one closed ring, with the two dots inside it.
        for (auto [from, to] : {std::pair{-0.4712389f, 2.984513f}, std::pair{2.670354f, 6.126106f}})
        {
            juce::Path arc;
            arc.addCentredArc (cx, cy, r, r, 0.0f, from, to, true);
            strokePath (g, arc, 1.8f);
        }
        fillCircle (g, cx + 0.62f * r, cy - 0.55f * r, 3.2f);
        fillCircle (g, cx - 0.62f * r, cy + 0.55f * r, 3.2f);
        strokeLine (g, cx, cy - 3.5f, cx, cy + 3.5f, 1.8f);
    }
    else if (id == Id::riffManager)
    {
        const Rect front (L + 1.5f, T + 3.0f, juce::jmax (W - 3.0f, 0.0f), juce::jmax (H - 6.0f, 0.0f));
        // The cards are painted from back to front. Filling the front card with the field colour
        // hides the lines of the two behind it; without the fill all three outlines would cross.
        // The icon colour has to be set again afterwards for the front outline and the two text
        // lines.
        g.drawRoundedRectangle (front.translated (2.0f, -2.0f), 1.6f, 1.8f);
        g.drawRoundedRectangle (front.translated (1.0f, -1.0f), 1.6f, 1.8f);
        g.setColour (CorvaleLookAndFeel::field);
        g.fillRoundedRectangle (front, 1.6f);
        g.setColour (colour);
        g.drawRoundedRectangle (front, 1.6f, 1.8f);
        const auto x0 = front.getX(), y0 = front.getY(), w0 = front.getWidth(), h0 = front.getHeight();
        strokeLine (g, x0 + 3.0f, y0 + 0.38f * h0, x0 + w0 - 3.0f, y0 + 0.38f * h0, 1.4f);
        strokeLine (g, x0 + 3.0f, y0 + 0.62f * h0, x0 + w0 - 5.0f, y0 + 0.62f * h0, 1.4f);
    }
    else if (id == Id::riffDrums)
        SlotIcons::draw (g, "drums", I, colour);
    else if (id == Id::riffRecord)
    {
        // This replaces the colour from iconColour, so the dot does not react to the mouse or the
        // toggle state: it is red only while the button glows.
        g.setColour (!enabled ? CorvaleLookAndFeel::textDim
                              : (flag (button, Key::glow) ? recordRed : CorvaleLookAndFeel::textPrimary));
        fillCircle (g, cx, cy, 11.0f);
    }
    else if (id == Id::riffStop)
    {
        // The symbol grows with the button between two limits: up to 25 high the factor is 1, at
        // 30 it is 1.2 and from 45 on it is 1.8. The stop square is then 10, 12 or 18 wide.
        const auto k = juce::jlimit (1.0f, 1.8f, b.getHeight() * 0.04f);
        if (flag (button, Key::restartMode))
        {
            // In restart mode a bar with a triangle pointing left at it takes the place of the
            // stop square.
            g.fillRoundedRectangle (cx - 7.0f * k, cy - 6.0f * k, 2.5f * k, 12.0f * k, 1.0f);
            juce::Path triangle;
            triangle.addTriangle (cx + 6.0f * k, cy - 6.0f * k, cx + 6.0f * k, cy + 6.0f * k, cx - 3.5f * k,
                                  cy);
            g.fillPath (triangle);
        }
        else
        {
            g.fillRoundedRectangle (cx - 5.0f * k, cy - 5.0f * k, 10.0f * k, 10.0f * k, 1.5f * k);
        }
    }
    else if (id == Id::recorderTrash)
    {
        strokeLine (g, L + 3.0f, T + 6.0f, L + W - 3.0f, T + 6.0f, 1.8f);
        strokeLine (g, cx - 3.0f, T + 3.0f, cx + 3.0f, T + 3.0f, 1.8f);
        g.drawRoundedRectangle (L + 4.0f, T + 6.0f, W - 8.0f, H - 7.0f, 1.5f, 1.8f);
        strokeLine (g, cx, T + 9.0f, cx, T + H - 4.0f, 1.8f);
    }
    else if (id == Id::presetBrowse)
    {
        // The values are the tops of three bullets, 7 apart; with a bullet height of 3 the group
        // runs from cy - 8.5 to cy + 8.5 and is centred. The bars are 2 high and start 0.5 lower,
        // which centres them on their bullets.
        for (auto yr : {cy - 8.5f, cy - 1.5f, cy + 5.5f})
        {
            g.fillEllipse (L + 1.0f, yr, 3.0f, 3.0f);
            g.fillRoundedRectangle (L + 7.0f, yr + 0.5f, W - 8.0f, 2.0f, 1.0f);
        }
    }
    else if (id == Id::recorderRecBtn)
    {
        const auto label = button.getButtonText();
        const auto font = CorvaleLookAndFeel::displayFont (14.0f, 1);
        const auto tw = font.getStringWidthFloat (label);
        // The picture is chosen by comparing the visible label, so a button whose text changes
        // from exactly "STOP", even in case, loses the square and shows a record dot.
        const auto isStop = label == "STOP";
        const auto dub = flag (button, Key::dubMode);
        const auto iw = dub && !isStop ? 24.0f : 18.0f;
        // Icon, a gap of 8 and the label are centred as one group. With an 18 wide icon and a 40
        // wide label the group starts at cx - 33 and the label at cx - 7. The dub picture needs 24
        // because its two discs lie side by side with some overlap.
        const auto G = cx - (iw + 8.0f + tw) / 2.0f;
        if (isStop)
        {
            g.setColour (CorvaleLookAndFeel::textPrimary);
            g.fillRoundedRectangle (G + 1.5f, cy - 7.5f, 15.0f, 15.0f, 2.25f);
        }
        else if (dub)
        {
            // The faded disc goes first so that the solid one covers it where they overlap, from 9
            // to 13.5.
            g.setColour (recordRed.withAlpha (0.55f));
            g.fillEllipse (G, cy - 6.75f, 13.5f, 13.5f);
            g.setColour (recordRed);
            g.fillEllipse (G + 9.0f, cy - 7.5f, 15.0f, 15.0f);
        }
        else
        {
            g.setColour (recordRed);
            g.fillEllipse (G + 1.5f, cy - 7.5f, 15.0f, 15.0f);
        }
        g.setColour (colour);
        g.setFont (font);
        g.drawText (label, Rect (G + iw + 8.0f, T, tw + 2.0f, H).toNearestInt(),
                    juce::Justification::centredLeft, false);
    }
    else if (id == Id::riffDubRec)
    {
        const auto label = button.getButtonText();
        const auto font = CorvaleLookAndFeel::uiFont (11.0f, 1);
        const auto tw = font.getStringWidthFloat (label);
        const auto dub = flag (button, Key::dubMode);
        // The looperNext value "PLAY" wins over dub mode and shows the triangle. Any other text,
        // or none, leaves the choice between two discs and one to dubMode.
        const auto next = text (button, Key::looperNext);
        const auto iw = dub ? 15.0f : 12.0f;
        const auto G = cx - (iw + 6.0f + tw) / 2.0f;
        const auto X = G + iw / 2.0f;
        const auto strong = enabled ? 1.0f : 0.35f;

        if (next == "PLAY")
        {
            g.setColour (CorvaleLookAndFeel::statusOk.withAlpha (strong));
            juce::Path triangle;
            triangle.addTriangle (X - 4.0f, cy - 5.5f, X - 4.0f, cy + 5.5f, X + 5.5f, cy);
            g.fillPath (triangle);
        }
        else if (dub)
        {
            g.setColour (recordRed.withAlpha (enabled ? 0.55f : 0.25f));
            g.fillEllipse (X - 7.0f, cy - 4.5f, 9.0f, 9.0f);
            g.setColour (recordRed.withAlpha (strong));
            g.fillEllipse (X - 2.0f, cy - 5.0f, 9.5f, 9.5f);
        }
        else
        {
            g.setColour (recordRed.withAlpha (strong));
            g.fillEllipse (X - 5.0f, cy - 5.0f, 10.0f, 10.0f);
        }
        // While looperNext holds any text the label of an enabled button stays in the primary
        // colour; only without it, or when disabled, does the label follow glow, press and hover
        // through iconColour.
        g.setColour (next.isNotEmpty() && enabled ? CorvaleLookAndFeel::textPrimary : colour);
        g.setFont (font);
        g.drawText (label, Rect (G + iw + 6.0f, T, tw + 2.0f, H).toNearestInt(),
                    juce::Justification::centredLeft, false);
    }
}

// What the button-text painters need to know of the button they draw.
struct TextPaint
{
    // Members are set up in the order they are declared, not in the order of this list. cx and cy
    // read x, y, w and h, these read b, and textColour reads toggled, so the declarations must
    // keep that order.
    TextPaint (CorvaleLookAndFeel& lookAndFeel, juce::Graphics& graphics, juce::TextButton& textButton,
               bool isOver, bool isDown)
        : look (lookAndFeel), g (graphics), button (textButton), id (textButton.getComponentID()),
          b (textButton.getLocalBounds().toFloat()), x (b.getX()), y (b.getY()), w (b.getWidth()),
          h (b.getHeight()), cx (x + w / 2.0f), cy (y + h / 2.0f), over (isOver), down (isDown),
          enabled (textButton.isEnabled()), toggled (textButton.getToggleState()),
          label (textButton.getButtonText()),
          textColour (textButton.findColour (toggled ? juce::TextButton::textColourOnId
                                                     : juce::TextButton::textColourOffId)),
          arrowColour (lookAndFeel.findColour (juce::ComboBox::arrowColourId))
    {
    }

    // These are references, so a TextPaint is only good for the drawButtonText call that made it
    // and must not be stored. The nested call for a key hint builds one of its own.
    CorvaleLookAndFeel& look;
    juce::Graphics& g;
    juce::TextButton& button;
    const juce::String id;
    const Rect b;
    const float x, y, w, h, cx, cy;
    const bool over, down, enabled, toggled;
    const juce::String label;
    const juce::Colour textColour, arrowColour;
};

using TextPainter = void (*) (const TextPaint&);

// An entry with this painter ends the search in drawButtonText. Without the entry the button would
// go on to the later steps, which would draw its text over the finished background.
void paintNothing (const TextPaint&) {}

// The floating bar's close cross.
void paintFloatingBarClose (const TextPaint& p)
{
    auto& g = p.g;
    g.setColour (p.enabled ? CorvaleLookAndFeel::textPrimary : CorvaleLookAndFeel::textDim);
    const auto a = p.cx - 4.0f, c = p.cy - 4.0f;
    strokeLine (g, a, c, a + 8.0f, c + 8.0f, 1.2f);
    strokeLine (g, a + 8.0f, c, a, c + 8.0f, 1.2f);
}

// A menu glyph or a plus sign.
void paintMoreMenuOrAddScene (const TextPaint& p)
{
    auto& g = p.g;
    const auto alpha = p.id == Id::moreMenu ? 0.8f : 0.85f;
    const auto colour = !p.enabled ? CorvaleLookAndFeel::textDim
                                   : (p.over ? CorvaleLookAndFeel::textPrimary
                                             : CorvaleLookAndFeel::textPrimary.withAlpha (alpha));
    if (p.id == Id::moreMenu)
    {
        CorvaleLookAndFeel::drawGlyphIcon (g, 0xE712, iconFontName, box (p.b, 16.0f, 16.0f), colour);
        return;
    }
    g.setColour (colour);
    g.fillRoundedRectangle (p.cx - 6.0f, p.cy - 1.0f, 12.0f, 2.0f, 1.0f);
    g.fillRoundedRectangle (p.cx - 1.0f, p.cy - 6.0f, 2.0f, 12.0f, 1.0f);
}

// The drum picture, with the pattern's name and a chevron when it has one.
void paintJamDrums (const TextPaint& p)
{
    auto& g = p.g;
    const auto colour =
        flag (p.button, Key::glow) ? CorvaleLookAndFeel::accent : CorvaleLookAndFeel::textPrimary;
    if (p.label.isEmpty())
    {
        drawDrumsBox (g, box (p.b, 38.0f, 28.0f), colour);
        return;
    }
    const auto font = CorvaleLookAndFeel::displayFont (14.0f, 1);
    const auto pad = juce::jmin (p.w, 10.0f);
    // A narrow button keeps the kit's name whole and leaves the drums picture out.
    const auto withPicture = pad + 38.0f + 8.0f + font.getStringWidthFloat (p.label) + 30.0f <= p.w;
    // The picture is used only if 10 + 38 + 8 + the text + 30 fits. A 50 wide name needs 136, so a
    // 120 wide button drops the picture and leaves the name 80. The repeated jmin calls hand out
    // the width piece by piece, so none of the parts becomes negative on a very narrow button.
    const auto iw = withPicture ? juce::jmin (p.w - pad, 38.0f) : 0.0f;
    if (withPicture)
        drawDrumsBox (g, Rect (p.x + pad, p.y, iw, p.h), colour);
    const auto rest = p.w - pad - iw;
    const auto gap = withPicture ? juce::jmin (rest, 8.0f) : 0.0f;
    // The last 30 stay free for the chevron, whose middle lies 18.5 from the right edge.
    const auto textWidth = (rest - gap) - juce::jmin (rest - gap, 30.0f);
    g.setColour (colour);
    g.setFont (font);
    g.drawFittedText (p.label, Rect (p.x + pad + iw + gap, p.y, textWidth, p.h).toNearestInt(),
                      juce::Justification::centredLeft, 1);
    g.setColour (p.arrowColour);
    drawChevron (g, p.x + p.w - 18.5f, p.cy - 2.5f, 1.6f);
}

// The part's name with a chevron after it.
void paintPartName (const TextPaint& p)
{
    auto& g = p.g;
    const auto font = CorvaleLookAndFeel::displayFont (15.0f, 1);
    // The chevron follows the drawn text, not the button's edge: a 60 wide name in a 120 wide
    // button gives 62, and the chevron's middle lies at 4 + 62 + 8 = 74. The text is never given
    // more than the button's width minus 4.
    const auto drawnWidth =
        juce::jmin (juce::jmax (p.w - 4.0f, 0.0f), font.getStringWidthFloat (p.label) + 2.0f);
    g.setColour (flag (p.button, Key::current) ? CorvaleLookAndFeel::accent
                                               : CorvaleLookAndFeel::textPrimary);
    g.setFont (font);
    textIn (g, p.label, Rect (p.x + 4.0f, p.y, drawnWidth, p.h), juce::Justification::centredLeft, false);

    const auto u = p.x + 4.0f + drawnWidth + 8.0f, v = p.cy - 2.0f;
    juce::Path chevron;
    chevron.startNewSubPath (u - 4.0f, v);
    chevron.lineTo (u, v + 4.5f);
    chevron.lineTo (u + 4.0f, v);
    g.setColour (CorvaleLookAndFeel::textDim);
    strokePath (g, chevron, 1.5f);
}

// The looper's icon before its label.
void paintFreeLoop (const TextPaint& p)
{
    auto& g = p.g;
    const auto font = CorvaleLookAndFeel::displayFont (14.0f, 1);
    const auto tw = font.getStringWidthFloat (p.label);
    const auto icon = text (p.button, Key::loopIcon);
    // The two wide pictures need 24, the others 18. An absent or unknown loopIcon draws no picture
    // but still keeps the 18 and the gap, so the label stays right of the middle.
    const auto iw = icon == "dub" || icon == "loop" ? 24.0f : 18.0f;
    const auto L = p.cx - (tw + iw + 8.0f) / 2.0f;
    const auto a = p.enabled ? 1.0f : 0.35f;

    if (icon == "rec")
    {
        g.setColour (recordRed.withAlpha (a));
        g.fillEllipse (L + 1.5f, p.cy - 7.5f, 15.0f, 15.0f);
    }
    else if (icon == "dub")
    {
        g.setColour (recordRed.withAlpha (a * 0.55f));
        g.fillEllipse (L, p.cy - 6.75f, 13.5f, 13.5f);
        g.setColour (recordRed.withAlpha (a));
        g.fillEllipse (L + 9.0f, p.cy - 7.5f, 15.0f, 15.0f);
    }
    else if (icon == "play")
    {
        g.setColour (CorvaleLookAndFeel::statusOk.withAlpha (a));
        juce::Path triangle;
        triangle.addTriangle (L + 1.5f, p.cy - 9.0f, L + 1.5f, p.cy + 9.0f, L + 16.5f, p.cy);
        g.fillPath (triangle);
    }
    else if (icon == "loop")
    {
        g.setColour (CorvaleLookAndFeel::statusOk.withAlpha (a));
        // With a reach of 10.5 and half of the 2.7 wide line, the eight extends 11.85 to each side
        // of L + 12 and so just fits the 24 reserved for it.
        strokePath (g, figureEight (L + 12.0f, p.cy, 10.5f, 5.775f, 6.3f), 2.7f);
    }
    else if (icon == "stop")
    {
        g.setColour (CorvaleLookAndFeel::textPrimary.withAlpha (a));
        g.fillRoundedRectangle (L + 1.5f, p.cy - 7.5f, 15.0f, 15.0f, 2.25f);
    }

    g.setColour (p.enabled ? CorvaleLookAndFeel::textPrimary : CorvaleLookAndFeel::textDim);
    g.setFont (font);
    textIn (g, p.label, Rect (L + iw + 8.0f, p.y, tw + 2.0f, p.h), juce::Justification::centredLeft, false);
}

// Two beamed notes.
void paintPracticeExplorer (const TextPaint& p)
{
    auto& g = p.g;
    g.setColour (p.over ? CorvaleLookAndFeel::textPrimary : CorvaleLookAndFeel::textPrimary.withAlpha (0.8f));
    const auto corner = box (p.b, 18.0f, 18.0f).getTopLeft();
    const auto a = corner.x, c = corner.y;
    juce::Path notes;
    // The heads' heights, 14.6 and 11.6, are where the two stems in the beam path end, so head and
    // stem must move together. Everything is gathered in one path and filled once, which keeps the
    // 0.8 alpha from showing twice where the parts overlap.
    addNoteHead (notes, a + 4.0f, c + 14.6f);
    addNoteHead (notes, a + 12.9f, c + 11.6f);
    juce::Path beam;
    beam.startNewSubPath (a + 6.3f, c + 3.0f);
    beam.lineTo (a + 17.2f, c + 0.2f);
    beam.lineTo (a + 17.2f, c + 11.6f);
    beam.lineTo (a + 15.5f, c + 11.6f);
    beam.lineTo (a + 15.5f, c + 3.4f);
    beam.lineTo (a + 8.0f, c + 5.3f);
    beam.lineTo (a + 8.0f, c + 14.6f);
    beam.lineTo (a + 6.3f, c + 14.6f);
    beam.closeSubPath();
    notes.addPath (beam.createPathWithRoundedCorners (0.7f));
    g.fillPath (notes);
}

// An open book.
void paintPracticeJournal (const TextPaint& p)
{
    auto& g = p.g;
    g.setColour (flag (p.button, Key::glow) ? CorvaleLookAndFeel::accent
                                            : (p.over ? CorvaleLookAndFeel::textPrimary
                                                      : CorvaleLookAndFeel::textPrimary.withAlpha (0.8f)));
    const auto corner = box (p.b, 18.0f, 14.0f).getTopLeft();
    const auto a = corner.x, c = corner.y;
    juce::Path book;
    // The path goes round both pages and returns to the top of the fold, and the last line down to
    // the bottom middle is the spine. It is stroked only, so the pages stay see-through.
    book.startNewSubPath (a + 9.0f, c + 2.0f);
    book.quadraticTo (a + 4.5f, c - 0.5f, a, c + 1.0f);
    book.lineTo (a, c + 13.0f);
    book.quadraticTo (a + 4.5f, c + 11.5f, a + 9.0f, c + 14.0f);
    book.quadraticTo (a + 13.5f, c + 11.5f, a + 18.0f, c + 13.0f);
    book.lineTo (a + 18.0f, c + 1.0f);
    book.quadraticTo (a + 13.5f, c - 0.5f, a + 9.0f, c + 2.0f);
    book.lineTo (a + 9.0f, c + 14.0f);
    strokePath (g, book, 1.6f);
}

// Buttons of an alert window: capitals, whatever their id.
void paintAlertWindowButton (const TextPaint& p)
{
    auto& g = p.g;
    const auto font = CorvaleLookAndFeel::displayFont (juce::jmin (p.h * 0.5f, 12.5f), 1);
    // The "off" text colour is read directly, so a toggled button in an alert window looks like
    // the others.
    g.setColour (dimmed (p.button.findColour (juce::TextButton::textColourOffId), p.enabled));
    g.setFont (font);
    textIn (
        g, p.label.toUpperCase(),
        Rect (p.x + 4.0f + trackingOffset (font), p.y, juce::jmax (p.w - 8.0f, 0.0f), juce::jmax (p.h, 0.0f)),
        juce::Justification::centred, true);
}

// Drop-down buttons: a chevron at the right end.
void paintDropdown (const TextPaint& p)
{
    auto& g = p.g;
    const auto nameDropdown = flag (p.button, Key::nameDropdown);
    const auto leftAligned = nameDropdown && !flag (p.button, Key::centred);
    // Below 120 the margins shrink so that more of the text shows. A centred 200 wide button has
    // its text from 12 to 160, a 100 wide one from 6 to 82 with the chevron's middle at 88. The
    // text is centred in that space, thus left of the button's middle.
    const auto narrow = p.w < 120.0f;
    g.setColour (p.arrowColour);
    // The half height is a whole-number division: a 25 high button gives 12 and puts the chevron's
    // top at 9.5.
    drawChevron (g, p.x + p.w - (narrow ? 12.0f : 18.0f), p.y + (float)((int)p.h / 2) - 2.5f, 1.6f);

    const auto pad = leftAligned ? 13.0f : (narrow ? 6.0f : 12.0f);
    g.setFont (nameDropdown ? CorvaleLookAndFeel::nameFont (14.0f)
                            : p.look.getTextButtonFont (p.button, (int)p.h));
    g.setColour (
        dimmed (flag (p.button, Key::placeholder) ? CorvaleLookAndFeel::textDim : p.textColour, p.enabled));
    textIn (g, p.label,
            Rect (p.x + pad, p.y, juce::jmax (juce::jmax (p.w - pad, 0.0f) - (narrow ? 18.0f : 40.0f), 0.0f),
                  p.h),
            leftAligned ? juce::Justification::centredLeft : juce::Justification::centred, true);
}

// "practiceUp", "practiceDown" and "practiceDocument": an arrow or a page.
void paintPracticeArrowOrDocument (const TextPaint& p)
{
    auto& g = p.g;
    g.setColour (practiceIconColour (p.button, p.over, p.down));
    const auto kind = p.id == Id::practiceUp     ? ControlIcons::Kind::up
                      : p.id == Id::practiceDown ? ControlIcons::Kind::down
                                                 : ControlIcons::Kind::document;
    controlIcon (g, kind, box (p.b, 18.0f, 18.0f));
}

// A lesson badge or a document, lit while it holds a link.
void paintLink (const TextPaint& p)
{
    auto& g = p.g;
    // Here an absent property means true, the opposite of flag(). A button that never sets hasLink
    // stays lit, and only an explicit false dims it while the mouse is elsewhere.
    const auto hasLink = has (p.button, Key::hasLink) ? flag (p.button, Key::hasLink) : true;
    const auto lit = p.over || p.down || hasLink;
    const auto litColour =
        p.id == Id::linkLesson ? CorvaleLookAndFeel::lessonRed : CorvaleLookAndFeel::accent;
    const auto colour = p.enabled ? (lit ? litColour : CorvaleLookAndFeel::textDim)
                                  : CorvaleLookAndFeel::textDim.withAlpha (0.5f);
    if (p.id == Id::linkLesson)
    {
        CorvaleLookAndFeel::drawLessonBadge (g, box (p.b, 18.0f, 18.0f).reduced (1.0f), colour);
    }
    else
    {
        g.setColour (colour);
        controlIcon (g, ControlIcons::Kind::document, box (p.b, 18.0f, 18.0f));
    }
}

// A flag on a pole.
void paintPracticeMarker (const TextPaint& p)
{
    auto& g = p.g;
    g.setColour (practiceIconColour (p.button, p.over, p.down));
    juce::Path flagPath;
    flagPath.startNewSubPath (5.0f, 21.0f);
    flagPath.lineTo (5.0f, 3.0f);
    flagPath.lineTo (20.0f, 3.0f);
    flagPath.lineTo (16.0f, 8.0f);
    flagPath.lineTo (20.0f, 13.0f);
    flagPath.lineTo (5.0f, 13.0f);
    strokeGridPath (g, flagPath, 2.2f, box (p.b, 18.0f, 18.0f));
}

// Two bars with arrows pointing out to them.
void paintPracticeFit (const TextPaint& p)
{
    auto& g = p.g;
    g.setColour (!p.enabled ? CorvaleLookAndFeel::textDim.withAlpha (0.4f)
                            : (p.over || p.down ? CorvaleLookAndFeel::accent
                                                : CorvaleLookAndFeel::textDim.withAlpha (0.85f)));
    juce::Path fit;
    // Each call starts a new sub-path, so the strokes are not joined to each other. The first
    // point is read without a check, so the list must not be empty.
    const auto line = [&fit] (std::initializer_list<juce::Point<float>> points)
    {
        auto it = points.begin();
        fit.startNewSubPath (*it);
        for (++it; it != points.end(); ++it)
            fit.lineTo (*it);
    };
    line ({{3, 5}, {3, 19}});
    line ({{21, 5}, {21, 19}});
    line ({{6, 12}, {18, 12}});
    line ({{9, 9}, {6, 12}, {9, 15}});
    line ({{15, 9}, {18, 12}, {15, 15}});
    strokeGridPath (g, fit, 1.8f, box (p.b, 18.0f, 18.0f));
}

// Minus, plus, previous and next of a control.
void paintControlStep (const TextPaint& p)
{
    auto& g = p.g;
    g.setColour (practiceIconColour (p.button, p.over, p.down));
    const auto kind = p.id == Id::controlDecrease   ? ControlIcons::Kind::minus
                      : p.id == Id::controlIncrease ? ControlIcons::Kind::plus
                      : p.id == Id::controlPrevious ? ControlIcons::Kind::previous
                                                    : ControlIcons::Kind::next;
    // The icon leaves 3 on each side and is at most 18: a 20 x 30 button gives 14. At 6 or less
    // nothing is drawn.
    const auto s = juce::jmin (juce::jmin (p.w, p.h) - 6.0f, 18.0f);
    if (s > 0.0f)
        controlIcon (g, kind, box (p.b, s, s));
}

void paintSceneLetter (const TextPaint& p)
{
    auto& g = p.g;
    const auto c = CorvaleLookAndFeel::sceneColour (integer (p.button, Key::sceneIndex));
    const auto active = flag (p.button, Key::sceneActive);
    // Labels of two or more characters get the smaller font; an empty label counts as single.
    const auto single = p.label.length() < 2;
    if (flag (p.button, Key::sceneBar))
    {
        g.setFont (CorvaleLookAndFeel::uiFont (single ? 12.0f : 10.0f, 1));
        // On the scene bar the active chip is filled with the scene colour itself, so its letter
        // takes the background colour to stand out. Off the bar there is no chip, and the active
        // letter differs from the rest by full opacity.
        g.setColour (active ? CorvaleLookAndFeel::background : c);
    }
    else
    {
        g.setFont (CorvaleLookAndFeel::uiFont (single ? 11.0f : 10.0f, 1));
        g.setColour (active ? c : c.withAlpha (0.4f));
    }
    textIn (g, p.label, p.b, juce::Justification::centred, false);
}

// The mode's icon above its name.
void paintAppModeLink (const TextPaint& p)
{
    auto& g = p.g;
    // The owner's text colours say which mode is active; hovering brightens an idle one.
    const auto k = !p.toggled && (p.over || p.down) ? CorvaleLookAndFeel::textPrimary : p.textColour;
    const auto wi = (int)p.w, hi = (int)p.h;
    // The height is shared out in whole numbers with 3 free at top and bottom: the name gets up to
    // 17 first, then a gap of 2, and the icon takes what is left. At 60 high that is 54 = 17 + 2 +
    // 35. On a low button the icon vanishes before the name does.
    const auto hh = juce::jmax (hi - 6, 0);
    const auto th = juce::jmin (hh, 17);
    const auto ia = hh - th;
    const auto ih0 = ia - juce::jmin (ia, 2);
    const auto iw0 = juce::jmax (wi - 8, 0);
    const auto modeIcon = text (p.button, Key::modeIcon);
    const auto play = modeIcon == "play";
    // The "play" picture uses the full icon height at 1.2 to 1, others 0.9 of it at 1.55 to 1.
    // From a height of 35 this gives 35 x 42 tall by wide, or 31.5 by about 48.8.
    const auto ih = (float)ih0 * (play ? 1.0f : 0.9f);
    const auto iconWidth = ih * (play ? 1.2f : 1.55f);
    ModeIcons::draw (g, modeIcon,
                     Rect (p.x + 4.0f + ((float)iw0 - iconWidth) / 2.0f,
                           p.y + 3.0f + ((float)ih0 - ih) / 2.0f, iconWidth, ih),
                     k);

    const auto font = CorvaleLookAndFeel::displayFont (13.0f, 1);
    g.setFont (font);
    // The name of the active mode is in the primary colour, while its icon keeps the colour the
    // owner set.
    g.setColour (p.toggled ? CorvaleLookAndFeel::textPrimary : k);
    textIn (g, p.label,
            Rect (p.x + 4.0f + trackingOffset (font), p.y + 3.0f + (float)ia, (float)iw0, (float)th),
            juce::Justification::centred, false);
}

void paintSidebarTab (const TextPaint& p)
{
    auto& g = p.g;
    g.setFont (CorvaleLookAndFeel::displayFont (12.5f, 1));
    g.setColour (p.toggled ? CorvaleLookAndFeel::accent
                           : (p.over ? CorvaleLookAndFeel::textPrimary : CorvaleLookAndFeel::textDim));
    g.drawFittedText (p.label,
                      juce::Rectangle<int> ((int)p.x, (int)p.y, (int)p.w, juce::jmax ((int)p.h - 1, 0)),
                      juce::Justification::centred, 1);
}

// The path's icon before its name.
void paintRigTab (const TextPaint& p)
{
    auto& g = p.g;
    const auto muted = flag (p.button, Key::pathMuted);
    // Muting is tested first for icon and name alike, so a muted path looks dim even when its tab
    // is selected.
    const auto iconTint =
        muted ? CorvaleLookAndFeel::textDim
              : (p.toggled ? CorvaleLookAndFeel::accent : CorvaleLookAndFeel::textPrimary.withAlpha (0.8f));
    const auto colour = muted ? CorvaleLookAndFeel::textDim
                              : (p.toggled ? CorvaleLookAndFeel::textPrimary
                                           : CorvaleLookAndFeel::textPrimary.withAlpha (0.7f));
    const auto xi = (int)p.x, yi = (int)p.y, wi = (int)p.w, hi = (int)p.h;
    // Keeps 8 free at each side and 18 more at the right. At 120 wide that leaves 86: 20 for the
    // icon, 5 for the gap and 61 for the name, which runs from 33 to 94. On a narrow tab the name
    // loses its room first, then the gap, then the icon slot.
    const auto avail = juce::jmax (juce::jmax (wi - 16, 0) - 18, 0);
    const auto slot = juce::jmin (avail, 20);
    // The icon depends on the visible text being exactly "KEYS"; any other label gets the "play"
    // picture. That one keeps its 20 x 24 size and is centred on the slot even if the slot is
    // smaller.
    if (p.label == "KEYS")
        SlotIcons::draw (g, "keys", Rect ((float)(xi + 8), (float)yi, (float)slot, (float)juce::jmax (hi, 0)),
                         iconTint);
    else
        ModeIcons::draw (g, "play",
                         Rect ((float)(xi + 8 + (slot - 20) / 2), (float)(yi + (hi - 24) / 2), 20.0f, 24.0f),
                         iconTint);

    const auto gap = juce::jmin (avail - slot, 5);
    g.setFont (CorvaleLookAndFeel::displayFont (12.0f, 1));
    g.setColour (colour);
    textIn (g, p.label,
            Rect ((float)(xi + 8 + slot + gap), (float)yi, (float)(avail - slot - gap), (float)hi),
            juce::Justification::centredLeft, true);
}

// The mode, then a separator and the detail when there is one.
void paintModeToggle (const TextPaint& p)
{
    auto& g = p.g;
    const auto font = CorvaleLookAndFeel::displayFont (12.0f, 1);
    g.setFont (font);
    g.setColour (p.textColour);
    const auto detail = text (p.button, Key::detail);
    if (detail.isEmpty())
    {
        textIn (g, p.label, p.b, juce::Justification::centredLeft, false);
        return;
    }
    // Rounding up and adding 1 keeps the mode's text from being cut by a fraction of a unit. The
    // button's width is the upper limit, which leaves 0 for the detail.
    const auto tw = juce::jmin (p.w, std::ceil (font.getStringWidthFloat (p.label)) + 1.0f);
    textIn (g, p.label, Rect (p.x, p.y, tw, p.h), juce::Justification::centredLeft, false);
    auto left = p.x + tw;
    auto remaining = p.w - tw;
    // Hands out at most what is left, so on a narrow button the gaps and separator shrink to 0 and
    // the detail's width never turns negative. At 100 wide with a 42 wide mode text, 7 + 1 + 8 are
    // taken and the detail gets 42, starting at 58.
    const auto take = [&remaining] (float amount)
    {
        const auto taken = juce::jlimit (0.0f, amount, remaining);
        remaining -= taken;
        return taken;
    };
    left += take (7.0f);
    const auto separatorWidth = take (1.0f);
    g.setColour (CorvaleLookAndFeel::panelOutline.brighter (0.3f));
    g.fillRect (Rect (left, p.y + (float)(((int)p.h - 12) / 2), separatorWidth, 12.0f));
    left += separatorWidth;
    left += take (8.0f);
    g.setColour (p.textColour);
    textIn (g, detail, Rect (left, p.y, remaining, p.h), juce::Justification::centredLeft, true);
}

void paintRiffPlayModeOrFill (const TextPaint& p)
{
    auto& g = p.g;
    // A jam workspace tab has a larger font and, when selected, its own glowColour or the accent.
    // Other buttons sharing this painter keep the text colour set by their owner.
    const auto tab = flag (p.button, Key::jamWorkspaceTab);
    auto colour = p.textColour;
    if (tab && p.toggled)
        colour = has (p.button, Key::glowColour) ? colourProperty (p.button, Key::glowColour)
                                                 : CorvaleLookAndFeel::accent;
    g.setColour (colour);
    g.setFont (CorvaleLookAndFeel::uiFont (tab ? 16.0f : (p.id == Id::riffFill ? 11.0f : 14.0f), 1));
    textIn (g, p.label, p.b, juce::Justification::centred, false);
}

void paintControlMuteLabel (const TextPaint& p)
{
    auto& g = p.g;
    g.setFont (CorvaleLookAndFeel::displayFont (11.0f, 1));
    g.setColour (p.button.findColour (juce::TextButton::textColourOffId));
    textIn (g, p.label, p.b, juce::Justification::centred, true);
}

void paintControlMuteLed (const TextPaint& p)
{
    auto& g = p.g;
    // Muted wins over loading: the amber state shows only while the control is not muted.
    const auto colour = p.toggled ? muteRed
                                  : (flag (p.button, Key::loading) ? CorvaleLookAndFeel::statusWarn
                                                                   : CorvaleLookAndFeel::statusOk);
    CorvaleLookAndFeel::drawLed (g, {p.cx, p.cy}, p.over ? 10.0f : 9.0f, colour, true);
}

void paintStatusDeviceLink (const TextPaint& p)
{
    auto& g = p.g;
    g.setFont (CorvaleLookAndFeel::uiFont (12.0f, 1));
    // The "on" text colour serves as the hover colour here and has nothing to do with the toggle
    // state, so p.textColour cannot be used. The false argument leaves child components out of the
    // hover test.
    g.setColour (p.button.findColour (p.button.isMouseOver (false) ? juce::TextButton::textColourOnId
                                                                   : juce::TextButton::textColourOffId));
    textIn (g, p.label, p.b, juce::Justification::centred, true);
}

// The text column of a "presetName" button and the font of its second line.
float presetNameTextWidth (float buttonWidth)
{
    // Takes 14 off each side, so a 160 wide button has 132 for text. paintPresetName and
    // presetSubtitleFits both use this and presetSubtitleFont, which keeps the answer about
    // fitting true to what is drawn; change the margins or the font here only.
    return juce::jmax (buttonWidth - 28.0f, 0.0f);
}

juce::Font presetSubtitleFont()
{
    return CorvaleLookAndFeel::uiFont (11.5f, 0);
}

// The name, with a subtitle under it or an accented suffix after it.
void paintPresetName (const TextPaint& p)
{
    auto& g = p.g;
    const auto X = p.x + 14.0f, W = presetNameTextWidth (p.w), H = juce::jmax (p.h, 0.0f);
    const auto subtitle = text (p.button, Key::subtitle);
    const auto suffix = text (p.button, Key::accentSuffix);
    g.setColour (p.textColour);
    // A subtitle wins over a suffix; with both set, the suffix is not drawn.
    if (subtitle.isNotEmpty())
    {
        // The two lines, 18 and 14 high, form a block of 32 that is centred: a 44 high button
        // starts it 6 down. Below 32 the start turns negative and the block reaches past the top
        // and bottom alike.
        const auto t = p.y + (float)((int)H - 32) / 2;
        g.setFont (CorvaleLookAndFeel::nameFont (14.0f));
        textIn (g, p.label, Rect (X, t, W, 18.0f), juce::Justification::centredLeft, true);
        g.setFont (presetSubtitleFont());
        g.setColour (flag (p.button, Key::subtitleWarn) ? CorvaleLookAndFeel::statusWarn
                                                        : CorvaleLookAndFeel::textDim);
        textIn (g, subtitle, Rect (X, t + 18.0f, W, 14.0f), juce::Justification::centredLeft, true);
        return;
    }
    const auto font = CorvaleLookAndFeel::nameFont (15.0f);
    g.setFont (font);
    if (suffix.isNotEmpty())
    {
        // The name is served first and the suffix gets the rest: of 132, a name 80.2 wide takes 81
        // and leaves 51. A name that fills the whole column leaves the suffix no width.
        const auto nw = juce::jmin (W, std::ceil (font.getStringWidthFloat (p.label)));
        textIn (g, p.label, Rect (X, p.y, nw, H), juce::Justification::centredLeft, true);
        g.setColour (CorvaleLookAndFeel::accent);
        textIn (g, suffix, Rect (X + nw, p.y, W - nw, H), juce::Justification::centredLeft, true);
        return;
    }
    textIn (g, p.label, Rect (X, p.y, W, H), juce::Justification::centredLeft, true);
}

// Capitals get the display font.
void paintCapitals (const TextPaint& p)
{
    auto& g = p.g;
    const auto font = p.look.getTextButtonFont (p.button, (int)p.h);
    auto colour = p.textColour;
    // Only practice loop texts brighten under the mouse, and not when disabled; other capitals
    // show it through their background alone.
    if (flag (p.button, Key::practiceLoopText) && p.enabled && (p.over || p.down))
        colour = colour.brighter (0.35f);
    g.setFont (font);
    g.setColour (dimmed (colour, p.enabled));
    textIn (
        g, p.label,
        Rect (p.x + 3.0f + trackingOffset (font), p.y, juce::jmax (p.w - 6.0f, 0.0f), juce::jmax (p.h, 0.0f)),
        juce::Justification::centred, true);
}

// Ids drawn their own way before the alert-window and drop-down rules.
TextPainter ownDrawing (const juce::String& id)
{
    // Built at the first call and then only searched. An id listed here keeps its drawing inside
    // an alert window and with the dropdown property set; moving it to singlePurpose would let
    // those two rules take over.
    static const std::unordered_map<juce::String, TextPainter> painters{
        {Id::toggleSwitch, paintNothing}, // the switch is all background
        {Id::moreMenu, paintMoreMenuOrAddScene},
        {Id::addScene, paintMoreMenuOrAddScene},
        {Id::jamDrums, paintJamDrums},
        {Id::partName, paintPartName},
        {Id::freeLoopBtn, paintFreeLoop},
        {Id::practiceExplorer, paintPracticeExplorer},
        {Id::practiceJournal, paintPracticeJournal},
    };
    const auto found = painters.find (id);
    // The null pointer is how drawButtonText learns that it has to go on to its next step.
    return found != painters.end() ? found->second : nullptr;
}

// Ids drawn their own way after those rules.
TextPainter singlePurpose (const juce::String& id)
{
    // Several ids share a painter that looks at p.id again to pick the picture, and its last case
    // serves every id it does not name. Adding an id to such a painter therefore means adding its
    // case there too.
    static const std::unordered_map<juce::String, TextPainter> painters{
        {Id::pluginPower, paintNothing}, // the power symbol is background
        {Id::practiceUp, paintPracticeArrowOrDocument},
        {Id::practiceDown, paintPracticeArrowOrDocument},
        {Id::practiceDocument, paintPracticeArrowOrDocument},
        {Id::linkLesson, paintLink},
        {Id::linkTab, paintLink},
        {Id::practiceMarker, paintPracticeMarker},
        {Id::practiceFit, paintPracticeFit},
        {Id::controlDecrease, paintControlStep},
        {Id::controlIncrease, paintControlStep},
        {Id::controlPrevious, paintControlStep},
        {Id::controlNext, paintControlStep},
        {Id::sceneLetter, paintSceneLetter},
        {Id::appModeLink, paintAppModeLink},
        {Id::sidebarTab, paintSidebarTab},
        {Id::rigTab, paintRigTab},
        {Id::rigPathDot, paintNothing}, // the dot is background
        {Id::modeToggle, paintModeToggle},
        {Id::riffPlayMode, paintRiffPlayModeOrFill},
        {Id::riffFill, paintRiffPlayModeOrFill},
        {Id::controlMuteLabel, paintControlMuteLabel},
        {Id::controlMuteLed, paintControlMuteLed},
        {Id::statusDeviceLink, paintStatusDeviceLink},
        {Id::presetName, paintPresetName},
    };
    const auto found = painters.find (id);
    return found != painters.end() ? found->second : nullptr;
}

} // namespace

bool CorvaleLookAndFeel::presetSubtitleFits (const juce::TextButton& button)
{
    // An empty or absent subtitle measures 0 and counts as fitting. The check uses the button's
    // present width, so it has to be repeated after a resize.
    const auto subtitle = text (button, Key::subtitle);
    return presetSubtitleFont().getStringWidthFloat (subtitle) <=
           presetNameTextWidth ((float)button.getWidth());
}

void CorvaleLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool over, bool down)
{
    const TextPaint p (*this, g, button, over, down);

    // 1. The floating bar's close cross wins over a key hint.
    if (p.id == Id::floatingBarClose)
        return paintFloatingBarClose (p);

    // 2. A key hint: the cap at the right end, the usual drawing shifted left to make room.
    const auto keyHint = text (button, Key::keyHint);
    // Below 56 wide the hint is left out and the label drawn as usual. The drawingKeyHintText test
    // stops the nested call below from entering this block again, which would otherwise repeat
    // without end.
    if (keyHint.isNotEmpty() && !drawingKeyHintText && p.w >= 56.0f)
    {
        const auto kw =
            drawKeycap (g, Rect (p.x + 6.0f, p.y, juce::jmax (p.w - 12.0f, 0.0f), juce::jmax (p.h, 0.0f)),
                        keyHint, p.enabled);
        juce::Graphics::ScopedSaveState state (g);
        // The label is laid out for the full width and then moved left by half of the cap plus a
        // gap of 4, which centres it in the space that remains: a 16 wide cap moves it by 10.
        // Left-aligned text moves by the same amount. The cap is drawn before this, so it stays
        // put, and the saved state undoes the shift on leaving the block.
        g.addTransform (juce::AffineTransform::translation (-(kw + 4.0f) / 2.0f, 0.0f));
        const auto previous = drawingKeyHintText;
        drawingKeyHintText = true;
        drawButtonText (g, button, over, down);
        // The flag belongs to the look and feel object, which is shared by all buttons that use
        // it. If it stayed set, later buttons would lose their key hints.
        drawingKeyHintText = previous;
        return;
    }

    // 3. Ids that keep their own drawing even inside an alert window.
    if (const auto painter = ownDrawing (p.id))
        return painter (p);

    // 4. Buttons of an alert window: capitals, whatever their id.
    if (dynamic_cast<juce::AlertWindow*> (button.getParentComponent()) != nullptr)
        return paintAlertWindowButton (p);

    // 5. Drop-down buttons: a chevron at the right end.
    if (flag (button, Key::dropdown))
        return paintDropdown (p);

    // 6. Single-purpose ids.
    if (const auto painter = singlePurpose (p.id))
        return painter (p);

    // 7. Icon buttons.
    if (isIconButton (p.id))
        return drawIconButton (g, button, p.id, p.b, over, down);

    // 8. Capitals get the display font; any other text is JUCE's standard drawing.
    if (isCapitalsText (p.label))
        return paintCapitals (p);

    // Reached by mixed-case labels, digits and signs that no earlier step claimed. JUCE's drawing
    // asks getTextButtonFont for the font, so the sizes chosen there apply here as well.
    juce::LookAndFeel_V2::drawButtonText (g, button, over, down);
}

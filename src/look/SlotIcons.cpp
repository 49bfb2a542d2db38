/*
 * Builds slot pictures as vector layers on first use and paints them in any colour and size. The
 * table in all() decides which keys exist; draw checks it, fetches the cached artwork, measures it
 * and fits it to the area. Because the fit uses measured bounds, the artwork coordinates need no
 * exact frame. menuImage goes through the same draw to make a bitmap.
 */
#include "look/SlotIcons.h"

#include <map>
#include <vector>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// A picture is a list of filled outlines; strokes are turned into outlines once, when the
// picture is built, so a repaint only fills cached paths.
struct Artwork
{
    struct Layer
    {
        juce::Path path;
        // Multiplies the opacity of the caller's colour, so faint parts stay faint in whatever
        // colour is used.
        float alpha = 1.0f;
    };

    std::vector<Layer> layers;

    void fill (const juce::Path& path, float alpha = 1.0f) { layers.push_back ({path, alpha}); }

    // The width is in artwork units and becomes part of the outline, so lines grow and shrink with
    // the picture.
    void stroke (const juce::Path& path, float width, float alpha = 1.0f)
    {
        juce::Path outline;
        juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath (outline, path);
        fill (outline, alpha);
    }

    // Opacity comes before width in the arguments; a call that only wants another width must still
    // pass 1.0f first.
    void line (float x1, float y1, float x2, float y2, float alpha = 1.0f, float width = 3.8f)
    {
        juce::Path path;
        path.startNewSubPath (x1, y1);
        path.lineTo (x2, y2);
        stroke (path, width, alpha);
    }

    // An unfilled circle extends 1.9 units beyond r, half its stroke width.
    void circle (float cx, float cy, float r, bool filled, float alpha = 1.0f)
    {
        juce::Path path;
        path.addEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
        if (filled)
            fill (path, alpha);
        else
            stroke (path, 3.8f, alpha);
    }

    void box (float x, float y, float w, float h, float corner)
    {
        juce::Path path;
        path.addRoundedRectangle (x, y, w, h, corner);
        stroke (path, 3.8f);
    }

    // The handle rises 9 units above y, so y is the top of the box and not of the whole shape.
    // Handle and dots are placed as fractions of the width and follow it, while the handle's
    // height and the dot radius are fixed.
    void head (float x, float y, float w, float h)
    {
        juce::Path handle;
        handle.startNewSubPath (x + 0.33f * w, y);
        handle.lineTo (x + 0.33f * w, y - 5.0f);
        handle.quadraticTo (x + 0.33f * w, y - 9.0f, x + 0.4f * w, y - 9.0f);
        handle.lineTo (x + 0.6f * w, y - 9.0f);
        handle.quadraticTo (x + 0.67f * w, y - 9.0f, x + 0.67f * w, y - 5.0f);
        handle.lineTo (x + 0.67f * w, y);
        stroke (handle, 3.8f);
        box (x, y, w, h, 4.0f);
        for (float f : {0.17f, 0.39f, 0.61f, 0.83f})
            circle (x + f * w, y + 0.52f * h, 3.2f, true);
    }

    // Everything inside the box scales with its size: three dots near the top and, lower down, a
    // ring around a fainter disc. At a width of 23 the ring's radius is 3.45 and the disc's 2.415.
    void pedal (float x, float y, float w, float h)
    {
        box (x, y, w, h, 3.5f);
        for (float f : {0.23f, 0.5f, 0.77f})
            circle (x + f * w, y + 0.2f * h, 0.055f * w, true);
        circle (x + 0.5f * w, y + 0.76f * h, 0.15f * w, false);
        circle (x + 0.5f * w, y + 0.76f * h, 0.105f * w, true, 0.45f);
    }

    // Draws n white keys across w. The black keys are not shapes of their own but the gaps left
    // where neighbouring keys are notched over the upper 60 % of their height.
    void keyboard (float x, float y, float w, float h, int n)
    {
        // With w = 85.5 and six keys, each key takes 14.25 units, and a notch cuts 0.23 of that,
        // about 3.3, from a side.
        const auto p = w / (float)n;
        const auto nb = 0.23f * p;
        const auto f = y + 0.6f * h;
        const auto bottom = y + h;
        for (int i = 0; i < n; ++i)
        {
            const auto left = x + (float)i * p;
            // Leaves 1.5 units between keys, and the same empty strip after the last one.
            const auto right = left + p - 1.5f;
            // A right notch must meet a left notch on the next key. Keys 2 and 3, and 6 and 7,
            // have none between them, as with E-F and B-C on an octave starting at C; the outer
            // edges stay straight. The two tests agree for the six and eight keys drawn here, but
            // part ways between keys 10 and 11, so longer keyboards need another rule.
            const bool rightNotch = i != n - 1 && i % 4 != 2;
            const bool leftNotch = i != 0 && i != 3 && i != 7;

            juce::Path key;
            // The outline runs clockwise from the top left: down the right side, along the bottom
            // and up the left. Notch and bottom corners are rounded by 1.5 units.
            key.startNewSubPath (leftNotch ? left + nb : left, y);
            key.lineTo (rightNotch ? right - nb : right, y);
            if (rightNotch)
            {
                key.lineTo (right - nb, f - 1.5f);
                key.quadraticTo (right - nb, f, right - nb + 1.5f, f);
                key.lineTo (right, f);
            }
            key.lineTo (right, bottom - 1.5f);
            key.quadraticTo (right, bottom, right - 1.5f, bottom);
            key.lineTo (left + 1.5f, bottom);
            key.quadraticTo (left, bottom, left, bottom - 1.5f);
            if (leftNotch)
            {
                key.lineTo (left, f);
                key.lineTo (left + nb - 1.5f, f);
                key.quadraticTo (left + nb, f, left + nb, f - 1.5f);
            }
            key.closeSubPath();
            fill (key);
        }
    }
};

juce::Path roundedRect (float x, float y, float w, float h, float corner)
{
    juce::Path path;
    path.addRoundedRectangle (x, y, w, h, corner);
    return path;
}

juce::Path ellipse (float x, float y, float w, float h)
{
    juce::Path path;
    path.addEllipse (x, y, w, h);
    return path;
}

// The head ends at y = 42, and the two faint lines bridge the gap to a cabinet whose top the
// caller must draw at y = 49.
void headOnCabinetTop (Artwork& a)
{
    a.head (17, 18, 66, 24);
    a.line (23, 43, 23, 49, 0.55f);
    a.line (77, 43, 77, 49, 0.55f);
}

// Layers are painted in the order added, so later shapes lie on top. Coordinates keep roughly to a
// 100-unit square but may leave it, as the feet ending at y = 103 do. An unmatched key yields
// artwork without layers. A new picture needs a branch here and a row in the table of all().
Artwork buildArtwork (const juce::String& key)
{
    Artwork a;
    if (key == "pre_fx")
    {
        // Left and top of each bar; with the heights below, all five are centred on y = 50 (44 +
        // 12 / 2, 18 + 64 / 2).
        const float bars[][2] = {{10, 44}, {27, 37.5f}, {44, 31}, {61, 24.5f}, {78, 18}};
        const float heights[] = {12, 25, 38, 51, 64};
        for (int i = 0; i < 5; ++i)
            a.fill (roundedRect (bars[i][0], bars[i][1], 8, heights[i], 4));
    }
    else if (key == "amp")
    {
        a.head (8, 28, 84, 40);
        a.line (10, 34, 90, 34, 0.65f, 1.5f);
        a.line (10, 59, 90, 59, 0.65f, 1.5f);
        // These are the centres head() has already used (8 + 0.17 * 84 = 22.28), so the larger
        // dots cover its 3.2-unit ones.
        for (float x : {22.28f, 40.76f, 59.24f, 77.72f})
            a.circle (x, 48.8f, 4.2f, true);
        a.circle (13, 64, 1.5f, true, 0.65f);
        a.circle (87, 64, 1.5f, true, 0.65f);
        a.line (15, 70, 15, 75, 1.0f, 4.8f);
        a.line (85, 70, 85, 75, 1.0f, 4.8f);
    }
    else if (key == "amp_cab")
    {
        headOnCabinetTop (a);
        a.box (11, 49, 78, 46, 4);
        a.stroke (roundedRect (17, 55, 66, 34, 2), 1.8f, 0.5f);
        for (float y : {63.0f, 72.0f, 81.0f})
            a.line (21, y, 79, y, 0.28f, 1.5f);
        a.line (18, 96, 18, 100, 1.0f, 4.8f);
        a.line (82, 96, 82, 100, 1.0f, 4.8f);
    }
    else if (key == "cab_ir")
    {
        a.box (8, 8, 84, 84, 4);
        // The pairs are deduced as int from the first one, hence the casts when they are used.
        for (auto [x, y] : {std::pair{16, 16}, {16, 84}, {84, 16}, {84, 84}})
            a.circle ((float)x, (float)y, 2.2f, true);
        a.stroke (ellipse (21, 21, 58, 58), 3.8f);
        a.stroke (ellipse (28, 28, 44, 44), 3.8f, 0.3f);
        a.circle (50, 50, 8, true);
    }
    else if (key == "dynamics")
    {
        a.line (10, 10, 10, 90);
        a.line (10, 90, 91, 90, 0.55f);
        for (float x : {14.0f, 24.0f, 34.0f, 44.0f})
            a.line (x, 43, x + 3, 43, 0.5f, 2.5f);
        // Multiples of ten are exact in float, so the loop reliably includes 80 and draws eight
        // dashes.
        for (float y = 10.0f; y <= 80.0f; y += 10.0f)
            a.line (56, y, 56, y + 3, 0.5f, 2.5f);
        juce::Path curve;
        // The curve bends at (56, 43), where the two dashed guides would meet and the dot is
        // placed.
        curve.startNewSubPath (11, 89);
        curve.lineTo (56, 43);
        curve.cubicTo (66, 32, 79, 27, 96, 26);
        a.stroke (curve, 4.0f);
        a.circle (56, 43, 5.8f, true);
    }
    else if (key == "pedal")
    {
        a.stroke (roundedRect (26, 10, 48, 72, 8), 4.8f);
        a.circle (40, 28, 7.6f, true);
        a.circle (60, 28, 7.6f, true);
        a.circle (50, 61, 6.8f, true);
    }
    else if (key == "pedalboard")
    {
        juce::Path board;
        board.startNewSubPath (4, 58);
        board.lineTo (4, 80);
        board.quadraticTo (4, 83, 7, 83);
        board.lineTo (93, 83);
        board.quadraticTo (96, 83, 96, 80);
        board.lineTo (96, 58);
        a.stroke (board, 3.8f);
        // Pedals 23 wide at steps of 29 leave gaps of 6 and end at x = 91, inside the board's edge
        // at 96.
        for (float x : {10.0f, 39.0f, 68.0f})
            a.pedal (x, 39, 23, 37);
        a.line (9, 85, 9, 89);
        a.line (91, 85, 91, 89);
    }
    else if (key == "modulation")
    {
        juce::Path first;
        first.startNewSubPath (5, 52);
        first.cubicTo (15, 32, 21, 38, 31, 62);
        first.cubicTo (41, 86, 44, 80, 55, 53);
        first.cubicTo (68, 18, 73, 16, 83, 43);
        first.cubicTo (91, 66, 94, 77, 98, 69);
        // The half-opaque wave goes in first so that the solid one crosses over it. Both start at
        // (5, 52) and meet again at (83, 43).
        a.stroke (first, 5.0f, 0.5f);
        juce::Path second;
        second.startNewSubPath (5, 52);
        second.cubicTo (18, 32, 22, 18, 30, 34);
        second.cubicTo (42, 57, 46, 88, 57, 69);
        second.cubicTo (71, 43, 75, 29, 83, 43);
        second.cubicTo (91, 58, 94, 62, 98, 52);
        a.stroke (second, 5.0f);
    }
    else if (key == "delay")
    {
        for (auto [x, alpha] : {std::pair{54.0f, 0.26f}, {38.0f, 0.39f}, {22.0f, 0.52f}})
        {
            juce::Path echo;
            // From 0 to pi is the right half of the circle, as angles run clockwise from the top.
            // The right edges lie at 96, 80 and 64, continuing in steps of 16 from the full
            // circle's 48, and fade with distance.
            echo.addArc (x, 29, 42, 42, 0.0f, pi, true);
            a.stroke (echo, 3.8f, alpha);
        }
        a.circle (27, 50, 21, false);
    }
    else if (key == "reverb")
    {
        // Centre plus radius is 87 each time, so the four rings touch at the bottom while their
        // opacity rises inwards.
        a.circle (50, 44, 43, false, 0.4f);
        a.circle (50, 52, 35, false, 0.6f);
        a.circle (50, 60, 27, false, 0.8f);
        a.circle (50, 68, 19, false, 1.0f);
    }
    else if (key == "post_fx")
    {
        for (auto [x, k] : {std::pair{20.0f, 35.0f}, {50.0f, 65.0f}, {80.0f, 43.0f}})
        {
            // The lines stop 9 units from the centre, within the ring's stroke (6.1 to 9.9), so
            // their round ends do not show in its hollow.
            a.line (x, 12, x, k - 9);
            a.line (x, k + 9, x, 88, 0.55f);
            a.circle (x, k, 8, false);
        }
    }
    else if (key == "amp_fx_cab")
    {
        headOnCabinetTop (a);
        juce::Path cabinet;
        // Left open at the bottom, where the pedals and the board are drawn across the cabinet.
        cabinet.startNewSubPath (11, 88);
        cabinet.lineTo (11, 53);
        cabinet.quadraticTo (11, 49, 15, 49);
        cabinet.lineTo (85, 49);
        cabinet.quadraticTo (89, 49, 89, 53);
        cabinet.lineTo (89, 88);
        a.stroke (cabinet, 3.8f);
        juce::Path board;
        board.startNewSubPath (12, 80);
        board.lineTo (5, 98);
        board.lineTo (95, 98);
        board.lineTo (88, 80);
        a.stroke (board, 3.8f);
        for (float x : {18.0f, 41.0f, 64.0f})
            a.pedal (x, 74, 18, 22);
        a.line (11, 100, 11, 103);
        a.line (89, 100, 89, 103);
    }
    else if (key == "keys")
    {
        a.box (3, 26, 94, 48, 5);
        // The 1.5 units left after the last key put its edge at x = 92, which gives the same
        // 5-unit margin to the box as on the left.
        a.keyboard (8, 31, 85.5f, 38, 6);
    }
    else if (key == "synth")
    {
        a.box (3, 18, 94, 64, 5);
        a.line (4, 49, 96, 49);
        a.keyboard (8, 54, 85.5f, 23, 8);
        // Each row holds x, the end of the upper line, the start of the lower one, and the left
        // and top of the knob. In the first, 9.6 + 2.4 = 12 centres the knob on its line, and 29.6
        // + 2.4 = 32 is midway between 29 and 35.
        const float sliders[][5] = {
            {12, 29, 35, 9.6f, 29.6f}, {21, 34, 40, 18.6f, 34.6f}, {30, 29, 35, 27.6f, 29.6f}};
        for (const auto& s : sliders)
        {
            a.line (s[0], 25, s[0], s[1], 1.0f, 2.2f);
            a.line (s[0], s[2], s[0], 43, 1.0f, 2.2f);
            a.stroke (ellipse (s[3], s[4], 4.8f, 4.8f), 2.2f);
        }
        a.stroke (roundedRect (40, 25, 26, 18, 2), 2.5f);
        juce::Path wave;
        wave.startNewSubPath (45, 35);
        wave.lineTo (49, 30);
        wave.lineTo (53, 37);
        wave.lineTo (57, 33);
        wave.lineTo (61, 35);
        a.stroke (wave, 2.2f);
        for (auto [x, y] : {std::pair{73.5f, 25.5f}, {73.5f, 37.5f}, {84.5f, 25.5f}, {84.5f, 37.5f}})
            a.stroke (ellipse (x, y, 5, 5), 2.2f);
    }
    else if (key == "drums")
    {
        juce::Path eight;
        // One closed path passes through (50, 50.1) between the left loop and the right one, which
        // makes the crossing.
        eight.startNewSubPath (50, 50.1f);
        eight.cubicTo (44, 42, 39.5f, 36.8f, 32.4f, 36.8f);
        eight.cubicTo (25.05f, 36.8f, 19.1f, 42.75f, 19.1f, 50.1f);
        eight.cubicTo (19.1f, 57.45f, 25.05f, 63.4f, 32.4f, 63.4f);
        eight.cubicTo (39.5f, 63.4f, 44, 58.2f, 50, 50.1f);
        eight.cubicTo (56, 42, 60.5f, 36.8f, 67.6f, 36.8f);
        eight.cubicTo (74.95f, 36.8f, 80.9f, 42.75f, 80.9f, 50.1f);
        eight.cubicTo (80.9f, 57.45f, 74.95f, 63.4f, 67.6f, 63.4f);
        eight.cubicTo (60.5f, 63.4f, 56, 58.2f, 50, 50.1f);
        eight.closeSubPath();
        a.stroke (eight, 5.2f);
        for (float x : {31.0f, 53.0f})
        {
            // Body and top ellipse share one path, so they form a single layer.
            auto tom = roundedRect (x, 23, 16, 10, 1.8f);
            tom.addEllipse (x - 1.5f, 21, 19, 5);
            a.fill (tom);
        }
        a.fill (ellipse (1, 13, 26, 6.5f));
        a.line (14, 10, 14, 53, 1.0f, 3.2f);
        a.line (14, 53, 3, 63, 1.0f, 3.2f);
        a.line (14, 53, 19, 63, 1.0f, 3.2f);
        a.fill (ellipse (73, 17, 26, 6.5f));
        a.line (86, 14, 86, 53, 1.0f, 3.2f);
        a.line (86, 53, 81, 63, 1.0f, 3.2f);
        a.line (86, 53, 97, 63, 1.0f, 3.2f);
    }
    return a;
}

// Builds a picture the first time its key is asked for. References stay valid because a std::map
// does not move its entries when others are added. There is no lock, so drawing must stay on one
// thread.
const Artwork& artworkFor (const juce::String& key)
{
    static std::map<juce::String, Artwork> built;
    auto found = built.find (key);
    if (found == built.end())
        found = built.emplace (key, buildArtwork (key)).first;
    return found->second;
}
} // namespace

namespace SlotIcons
{
const juce::Array<Entry>& all()
{
    // Built once, on the first call; the order of the table is the order callers see.
    static const juce::Array<Entry> entries = []
    {
        const std::pair<const char*, const char*> table[] = {
            {"pre_fx", "Pre FX"},
            {"amp", "Amp"},
            {"amp_cab", "Amp + Cab"},
            {"cab_ir", "Cab / IR"},
            {"dynamics", "Dynamics"},
            {"pedal", "Pedal"},
            {"pedalboard", "Pedalboard"},
            {"modulation", "Modulation"},
            {"delay", "Delay"},
            {"reverb", "Reverb"},
            {"post_fx", "Post FX"},
            {"amp_fx_cab", "Amp + FX + Cab"},
            {"keys", "Keys"},
            {"synth", "Synth"},
            {"drums", "Drums"},
        };
        juce::Array<Entry> result;
        for (const auto& [key, label] : table)
            result.add ({key, label});
        return result;
    }();
    return entries;
}

// The comparison is exact and case-sensitive: "amp" is known, "Amp" is not.
bool isKnown (const juce::String& key)
{
    for (const auto& entry : all())
        if (entry.key == key)
            return true;
    return false;
}

// An unknown key gives an empty string.
juce::String labelFor (const juce::String& key)
{
    for (const auto& entry : all())
        if (entry.key == key)
            return entry.label;
    return {};
}

void draw (juce::Graphics& g, const juce::String& key, juce::Rectangle<float> area, juce::Colour colour)
{
    // Turning unknown keys away here also keeps empty pictures for them out of the artwork cache.
    if (!isKnown (key) || area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    const auto& artwork = artworkFor (key);
    juce::Rectangle<float> united;
    for (const auto& layer : artwork.layers)
    {
        const auto bounds = layer.path.getBounds();
        // The first real bounds replace the empty rectangle instead of being joined to it, and
        // layers without width or height are left out of the measurement.
        if (bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f)
            united = united.isEmpty() ? bounds : united.getUnion (bounds);
    }
    if (united.isEmpty())
        return;

    // The smaller ratio fits both ways: artwork of 100 by 80 in a 50 by 50 area is scaled by 0.5
    // to 50 by 40 and centred.
    const auto scale =
        juce::jmin (area.getHeight() / united.getHeight(), area.getWidth() / united.getWidth());
    const auto transform = juce::AffineTransform::translation (-united.getCentreX(), -united.getCentreY())
                               .scaled (scale)
                               .translated (area.getCentreX(), area.getCentreY());
    for (const auto& layer : artwork.layers)
    {
        // A colour at half opacity with a 0.4 layer paints at 0.2.
        g.setColour (colour.withMultipliedAlpha (layer.alpha));
        g.fillPath (layer.path, transform);
    }
}

juce::Image menuImage (const juce::String& key, juce::Colour colour, int size)
{
    if (size < 1 || !isKnown (key))
        return {};

    // Drawn at twice the size and then reduced for smoother edges. The 2 px margin becomes 1 px:
    // for size 16 the canvas is 32 and the picture 28. At size 1 no room is left, and the image
    // stays transparent.
    juce::Image large (juce::Image::ARGB, 2 * size, 2 * size, true);
    {
        juce::Graphics g (large);
        const auto side = (float)juce::jmax (2 * size - 4, 0);
        draw (g, key, {2.0f, 2.0f, side, side}, colour);
    }
    return large.rescaled (size, size, juce::Graphics::highResamplingQuality);
}
} // namespace SlotIcons

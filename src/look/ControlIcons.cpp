/*
 * Draws the control icons as vector shapes on a 24 by 24 grid, in whatever colour the graphics
 * context already holds. The public draw() checks the kind, then sets a transform that fits the
 * grid into the target area, and drawKind() builds the paths for that kind in grid units.
 * IconPainter carries the context and the default stroke width between them. Because the transform
 * applies to strokes as well as points, line widths grow and shrink with the icon.
 */
#include "look/ControlIcons.h"

#include <cmath>

namespace
{
using Points = std::initializer_list<juce::Point<float>>;

// Starts a new sub-path, so a shape can be added to an existing path without a line joining the
// two. The list must hold at least one point, because the first is read before any check.
void addPolyline (juce::Path& path, Points points, bool closed = false)
{
    auto it = points.begin();
    path.startNewSubPath (*it);
    for (++it; it != points.end(); ++it)
        path.lineTo (*it);
    if (closed)
        path.closeSubPath();
}

juce::Path polyline (Points points, bool closed = false)
{
    juce::Path path;
    addPolyline (path, points, closed);
    return path;
}

// Holds a reference to the graphics context, so it must not outlive the draw() call that creates
// it. Widths are in grid units: 2.2 on an icon 12 pixels across comes out as 1.1 pixels.
class IconPainter
{
public:
    IconPainter (juce::Graphics& graphics, float mainStrokeWidth) : g (graphics), mainWidth (mainStrokeWidth)
    {
    }

    void stroke (const juce::Path& path) { stroke (path, mainWidth); }

    void stroke (const juce::Path& path, float width)
    {
        // Curved joints and rounded ends keep corners and open line ends soft at any size.
        g.strokePath (
            path, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    void fill (const juce::Path& path) { g.fillPath (path); }

    void fillEllipse (float x, float y, float w, float h) { g.fillEllipse (x, y, w, h); }

private:
    juce::Graphics& g;
    float mainWidth;
};

// Shared by cases 19 and 20, which add their own marks to the right of x = 12.
juce::Path speakerBody()
{
    return polyline ({{3, 9}, {7, 9}, {12, 5}, {12, 19}, {7, 15}, {3, 15}}, true);
}

// The case numbers are the integer values of Kind, so reordering that enum changes which picture a
// control gets. Shapes stroked without a width use the painter's default; the finer ones pass
// their own.
void drawKind (IconPainter& p, int kind)
{
    switch (kind)
    {
    case 0:
    {
        juce::Path plug;
        plug.addRoundedRectangle (9.0f, 12.0f, 6.0f, 7.0f, 1.4f);
        plug.addRectangle (10.6f, 5.8f, 2.8f, 6.2f);
        addPolyline (
            plug, {{12, 1.8f}, {13.7f, 2.8f}, {13.7f, 4.6f}, {12, 5.5f}, {10.3f, 4.6f}, {10.3f, 2.8f}}, true);
        plug.addRoundedRectangle (10.5f, 19.0f, 3.0f, 1.7f, 0.4f);
        plug.startNewSubPath (12.0f, 20.7f);
        plug.cubicTo (12.0f, 23.0f, 8.0f, 23.0f, 6.0f, 21.5f);
        // Turns the finished path by 0.7 radians, about 40 degrees, around the grid centre. It
        // comes after every part is added, so the upright coordinates above stay aligned with each
        // other.
        plug.applyTransform (juce::AffineTransform::rotation (0.7f, 12.0f, 12.0f));
        p.stroke (plug, 1.5f);
        break;
    }
    case 1:
    {
        juce::Path fork;
        fork.startNewSubPath (7.0f, 3.0f);
        fork.lineTo (7.0f, 11.0f);
        fork.quadraticTo (7.0f, 15.0f, 12.0f, 15.0f);
        fork.quadraticTo (17.0f, 15.0f, 17.0f, 11.0f);
        fork.lineTo (17.0f, 3.0f);
        // The stem starts at (12, 15), where the two curves meet.
        addPolyline (fork, {{12, 15}, {12, 21}});
        p.stroke (fork);
        break;
    }
    case 2:
        p.stroke (polyline ({{9.5f, 4}, {14.5f, 4}, {20, 20}, {4, 20}}, true), 1.8f);
        p.stroke (polyline ({{12, 16}, {18.2f, 7}}), 1.8f);
        // A dot of diameter 3 centred on (12, 16), the lower end of the slanted line.
        p.fillEllipse (10.5f, 14.5f, 3.0f, 3.0f);
        break;
    case 3:
    {
        juce::Path gear;
        for (int i = 0; i < 32; ++i)
        {
            const auto angle = (float)i * juce::MathConstants<float>::twoPi / 32.0f;
            // Bit 1 of i switches the radius every two points: 0 and 1 lie at 9, 2 and 3 at 7, 4
            // and 5 at 9 again. The 32 points therefore make eight teeth.
            const auto r = (i & 2) == 0 ? 9.0f : 7.0f;
            const juce::Point<float> point (12.0f + r * std::cos (angle), 12.0f + r * std::sin (angle));
            if (i == 0)
                gear.startNewSubPath (point);
            else
                gear.lineTo (point);
        }
        gear.closeSubPath();
        gear.addEllipse (9.0f, 9.0f, 6.0f, 6.0f);
        p.stroke (gear);
        break;
    }
    case 4:
    {
        juce::Path body;
        body.addRoundedRectangle (6.0f, 3.0f, 12.0f, 18.0f, 2.0f);
        p.stroke (body, 1.2f);
        p.fillEllipse (7.6f, 5.6f, 3.8f, 3.8f);
        p.fillEllipse (12.6f, 5.6f, 3.8f, 3.8f);
        p.fillEllipse (10.3f, 14.0f, 3.4f, 3.4f);
        break;
    }
    case 5:
        // Each dot is 2.8 high, so a top of 3.6 centres it on 5, level with the first line below;
        // the other two match 12 and 19 in the same way.
        for (float y : {3.6f, 10.6f, 17.6f})
            p.fillEllipse (2.6f, y, 2.8f, 2.8f);
        {
            juce::Path lines;
            for (float y : {5.0f, 12.0f, 19.0f})
                addPolyline (lines, {{9, y}, {20, y}});
            p.stroke (lines);
        }
        break;
    case 6:
    {
        juce::Path arcs;
        // Angles run clockwise from the top in radians. The end lies past a full turn of about
        // 6.283, so the outer arc goes from 1.18 round to 0.55 and leaves a gap at the upper
        // right; the inner arc leaves a similar one. Passing true starts a new sub-path for each
        // arc.
        arcs.addCentredArc (12.0f, 12.0f, 9.5f, 9.5f, 0.0f, 1.18f, 6.8331857f, true);
        arcs.addCentredArc (12.0f, 12.0f, 5.5f, 5.5f, 0.0f, 1.25f, 6.6731853f, true);
        p.stroke (arcs, 1.2f);
        juce::Path wedge;
        wedge.startNewSubPath (12.0f, 12.0f);
        // This is the point at radius 10 and angle 0.67, where the next arc begins: 12 + 10 sin
        // 0.67 is 18.21 and 12 - 10 cos 0.67 is 4.16. Passing false there continues the same
        // outline, so the wedge closes back to the centre and sits inside the gap.
        wedge.lineTo (18.21f, 4.16f);
        wedge.addCentredArc (12.0f, 12.0f, 10.0f, 10.0f, 0.0f, 0.67f, 1.05f, false);
        wedge.closeSubPath();
        p.fill (wedge);
        p.fillEllipse (10.35f, 10.35f, 3.3f, 3.3f);
        break;
    }
    case 7:
    {
        juce::Path disk;
        disk.startNewSubPath (4.0f, 3.0f);
        // Only the first point names its type; the element type is deduced from it and the braced
        // pairs convert to it.
        for (auto point : {juce::Point<float> (17, 3), {21, 7}, {21, 21}, {3, 21}, {3, 4}})
            disk.lineTo (point);
        // Rounds the top left corner, which is why the outline began at x = 4 and not at the
        // corner itself.
        disk.quadraticTo (3.0f, 3.0f, 4.0f, 3.0f);
        disk.closeSubPath();
        disk.addRectangle (7.0f, 3.0f, 9.0f, 6.0f);
        disk.addRoundedRectangle (7.0f, 14.0f, 10.0f, 7.0f, 1.0f);
        p.stroke (disk);
        break;
    }
    case 8:
    {
        auto folder = polyline ({{3, 8}, {3, 5}, {10, 5}, {12, 8}, {20, 8}});
        addPolyline (folder, {{3, 8}, {21, 8}, {18, 20}, {3, 20}}, true);
        p.stroke (folder);
        break;
    }
    case 9:
        p.stroke (polyline ({{15, 5}, {8, 12}, {15, 19}}));
        break;
    case 10:
        p.stroke (polyline ({{9, 5}, {16, 12}, {9, 19}}));
        break;
    case 11:
        p.stroke (polyline ({{5, 8.5f}, {12, 15.5f}, {19, 8.5f}}));
        break;
    case 12:
        p.stroke (polyline ({{5, 15.5f}, {12, 8.5f}, {19, 15.5f}}));
        break;
    case 13:
        p.stroke (polyline ({{5, 12}, {19, 12}}));
        break;
    case 14:
    {
        auto cross = polyline ({{5, 12}, {19, 12}});
        addPolyline (cross, {{12, 5}, {12, 19}});
        p.stroke (cross);
        break;
    }
    case 15:
        p.fill (polyline ({{7, 4}, {7, 20}, {20, 12}}, true));
        break;
    case 16:
    {
        juce::Path bars;
        bars.addRoundedRectangle (5.0f, 4.0f, 5.0f, 16.0f, 1.0f);
        bars.addRoundedRectangle (14.0f, 4.0f, 5.0f, 16.0f, 1.0f);
        p.fill (bars);
        break;
    }
    case 17:
    {
        juce::Path revert;
        revert.startNewSubPath (4.0f, 10.0f);
        revert.cubicTo (5.0f, 2.0f, 19.0f, 2.0f, 20.0f, 11.0f);
        revert.cubicTo (22.0f, 20.0f, 10.0f, 24.0f, 5.0f, 17.0f);
        // The corner of this arrow head is (4, 10), the start of the curve, so both must move
        // together.
        addPolyline (revert, {{4, 4}, {4, 10}, {10, 10}});
        p.stroke (revert);
        break;
    }
    case 18:
    {
        auto undo = polyline ({{9, 5}, {3, 11}, {9, 17}});
        // Goes back to the arrow's tip to start the shaft, since the polyline ended at (9, 17).
        undo.startNewSubPath (3.0f, 11.0f);
        undo.lineTo (14.0f, 11.0f);
        undo.quadraticTo (21.0f, 11.0f, 21.0f, 18.0f);
        undo.lineTo (21.0f, 20.0f);
        p.stroke (undo);
        break;
    }
    case 19:
    {
        auto speaker = speakerBody();
        speaker.startNewSubPath (16.0f, 8.0f);
        speaker.quadraticTo (21.0f, 12.0f, 16.0f, 16.0f);
        speaker.startNewSubPath (19.0f, 5.0f);
        // The control point lies outside the grid, but the curve only goes halfway towards it: its
        // furthest x is 23.
        speaker.quadraticTo (27.0f, 12.0f, 19.0f, 19.0f);
        p.stroke (speaker);
        break;
    }
    case 20:
    {
        auto speaker = speakerBody();
        addPolyline (speaker, {{16, 9}, {22, 15}});
        addPolyline (speaker, {{22, 9}, {16, 15}});
        p.stroke (speaker);
        break;
    }
    case 21:
    {
        auto page = polyline ({{5, 3}, {14, 3}, {19, 8}, {19, 21}, {5, 21}}, true);
        // The folded corner reuses the two ends of the page's slanted edge, (14, 3) and (19, 8).
        addPolyline (page, {{14, 3}, {14, 8}, {19, 8}});
        p.stroke (page, 1.8f);
        auto lines = polyline ({{8, 12}, {16, 12}});
        addPolyline (lines, {{8, 16}, {14, 16}});
        p.stroke (lines);
        break;
    }
    case 22:
    {
        auto chart = polyline ({{6, 3}, {14, 3}, {18, 7}, {18, 21}, {6, 21}}, true);
        addPolyline (chart, {{14, 3}, {14, 7}, {18, 7}});
        addPolyline (chart,
                     {{8, 14}, {9.2f, 11}, {10.6f, 17}, {12, 9}, {13.4f, 16}, {14.8f, 12}, {16.2f, 14}});
        p.stroke (chart);
        break;
    }
    case 23:
    {
        auto frame = polyline ({{4, 7}, {4, 4}, {8, 4}});
        addPolyline (frame, {{16, 4}, {20, 4}, {20, 7}});
        addPolyline (frame, {{4, 17}, {4, 20}, {8, 20}});
        addPolyline (frame, {{16, 20}, {20, 20}, {20, 17}});
        addPolyline (frame, {{7, 12}, {9, 12}, {11, 8}, {13, 16}, {15, 12}, {17, 12}});
        p.stroke (frame);
        break;
    }
    case 24:
    {
        juce::Path guitar;
        guitar.addEllipse (2.5f, 9.0f, 11.5f, 11.5f);
        guitar.addEllipse (5.5f, 12.0f, 5.5f, 5.5f);
        addPolyline (guitar, {{13.5f, 12}, {20.5f, 5.5f}});
        addPolyline (guitar, {{13.5f, 15}, {20, 8.5f}});
        addPolyline (guitar, {{19, 4}, {22, 3}, {22.5f, 6}, {19.5f, 7}}, true);
        p.stroke (guitar);
        break;
    }
    case 25:
    {
        juce::Path keys;
        keys.addRoundedRectangle (3.0f, 6.0f, 18.0f, 13.0f, 1.5f);
        for (float x : {7.5f, 12.0f, 16.5f})
            addPolyline (keys, {{x, 6}, {x, 19}});
        p.stroke (keys);
        // Filled after the outline is stroked, so these keys cover the upper part of the dividing
        // lines.
        juce::Path black;
        for (float x : {6.2f, 10.7f, 15.2f})
            black.addRoundedRectangle (x, 6.0f, 2.4f, 7.5f, 0.6f);
        p.fill (black);
        break;
    }
    default:
        break;
    }
}
} // namespace

namespace ControlIcons
{
void draw (juce::Graphics& g, Kind kind, juce::Rectangle<float> area)
{
    // The range check guards against integers cast to Kind; such a value draws nothing and leaves
    // the context untouched.
    const auto value = (int)kind;
    if (value < 0 || value >= kindCount)
        return;

    // Restores the caller's transform on return, so later drawing is not scaled.
    juce::Graphics::ScopedSaveState state (g);
    const auto s = juce::jmin (area.getWidth(), area.getHeight());
    // Scaling comes first, so the offsets are in the caller's units. An area of 60 by 48 at the
    // origin gives s = 48, a scale of 2 and an offset of (6, 0), which centres the square icon.
    g.addTransform (juce::AffineTransform::scale (s / 24.0f).translated (
        area.getX() + (area.getWidth() - s) / 2.0f, area.getY() + (area.getHeight() - s) / 2.0f));
    IconPainter painter (g, kind == Kind::save ? 1.87f : 2.2f);
    drawKind (painter, value);
}
} // namespace ControlIcons

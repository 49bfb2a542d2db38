/*
 * Draws the backing track with its sections, loop edges, playhead and cursor, and turns mouse
 * input into seeks, loop edits and marker moves. viewStart and zoom define the visible part;
 * timeAt and xOf convert between pixels and seconds from them, and syncViewNavigation keeps them
 * in range and in step with the scroll bar and the fit button. A press decides in mouseDown what
 * is being dragged, mouseDrag applies it, and mouseUp finishes it or treats it as a click. Song,
 * thumbnail and player belong to the owner. The wave shape is kept in an image that paint rebuilds
 * when size, view or track length changes.
 */
#include "look/CorvaleLookAndFeel.h"
#include "practice_window/PracticeComponentParts.h"
#include "look/PopupClick.h"

namespace
{
const juce::Colour loopColour{0xffffd166};
const juce::Colour playheadColour{0xffff5b63};
constexpr float flagWidth = 23.0f;

// Cuts to whole seconds and shows negative times as zero: 125.9 gives 2:05.
juce::String clockText (double seconds)
{
    const int total = juce::jmax (0, (int)seconds);
    return juce::String (total / 60) + ":" + juce::String (total % 60).paddedLeft ('0', 2);
}
} // namespace

PracticeComponent::Waveform::ViewScrollBar::ViewScrollBar() : juce::ScrollBar (false)
{
    setTooltip ("Move the zoomed view left or right without moving playback");
    setTitle ("Track view position");
    // Showing and hiding is left to syncViewNavigation, which ties it to the zoom.
    setAutoHide (false);
    setWantsKeyboardFocus (false);
    setColour (juce::ScrollBar::thumbColourId, CorvaleLookAndFeel::textDim.withAlpha (0.45f));
}

PracticeComponent::Waveform::Waveform (PracticeComponent& ownerToUse) : owner (ownerToUse)
{
    setWantsKeyboardFocus (true);
    // Added hidden; it first appears when the view is zoomed in.
    addChildComponent (scrollBar);
    scrollBar.addListener (this);
    setTooltip (
        "Drag A or B to trim the loop. Drag section labels or lines to move markers. Right-click a marker "
        "for scenes or deletion. Drag elsewhere to loop; double-click to add or rename a marker. Drop a "
        "YouTube or tab link here to save it as the lesson or tab link, or drop audio or a PDF.");
}

PracticeComponent::Waveform::~Waveform()
{
    scrollBar.removeListener (this);
}

double PracticeComponent::Waveform::length() const
{
    return owner.thumbnail.getTotalLength();
}

// A track of 200 s at zoom 4 shows 50 s. Without a track this is 0, which the methods that divide
// by it have to rule out first.
double PracticeComponent::Waveform::visibleLength() const
{
    return length() / zoom;
}

// Positions outside the component are held at the edge of the view, so a drag that leaves it still
// gives a visible time. With viewStart 30, 50 s visible and a width of 800, x = 400 gives 55 s.
// The width counts as at least 1, which avoids a division by zero.
double PracticeComponent::Waveform::timeAt (float x) const
{
    return viewStart + visibleLength() * juce::jlimit (0.0, 1.0, (double)x / juce::jmax (getWidth(), 1));
}

// Not limited to the view: times before it give negative values and later ones exceed the width,
// so callers clip or skip for themselves. Without a track the result is 0.
float PracticeComponent::Waveform::xOf (double time) const
{
    const double visible = visibleLength();
    return visible > 0.0 ? (float)((time - viewStart) / visible * getWidth()) : 0.0f;
}

// Height of the section strip at the top. Painting and hit tests both take it from here, so that
// clicks land on what is drawn.
int PracticeComponent::Waveform::band() const
{
    return owner.compactMode ? 8 : 48;
}

// Zooms about a time that keeps its place on the screen. With 200 s at zoom 1 and the anchor at 50
// s, the anchor stands at a quarter of the width; factor 2 leaves 100 s visible and viewStart
// becomes 50 - 25 = 25, which again puts 50 s at a quarter.
void PracticeComponent::Waveform::zoomAt (double factor, double anchor)
{
    const double total = length();
    if (total <= 0.0)
        return;
    // Has to be worked out before zoom changes, as it records where the anchor stands in the old
    // view.
    const double f = juce::jlimit (0.0, 1.0, (anchor - viewStart) / visibleLength());
    zoom = juce::jlimit (1.0, 64.0, factor * zoom);
    // Near either end the view is shifted to stay within the track, and the anchor then moves on
    // the screen.
    viewStart = juce::jmax (0.0, juce::jmin (anchor - f * visibleLength(), total - visibleLength()));
    syncViewNavigation();
    repaint();
}

void PracticeComponent::Waveform::fit()
{
    zoom = 1.0;
    viewStart = 0.0;
    syncViewNavigation();
    repaint();
}

// To be called after each change of zoom, position or track. It corrects viewStart first and then
// passes the view on to the scroll bar and the fit button.
void PracticeComponent::Waveform::syncViewNavigation()
{
    const double total = length();
    const bool wasVisible = scrollBar.isVisible();
    if (total > 0.0)
    {
        viewStart = juce::jlimit (0.0, juce::jmax (total - visibleLength(), 0.0), viewStart);
        const bool zoomed = zoom > 1.0;
        owner.fitButton.setVisible (zoomed && !owner.managerShown && owner.hasBackingTrack());
        // The bar is updated without notification, since otherwise setting it here would call
        // scrollBarMoved and feed the view back into itself.
        scrollBar.setRangeLimits (0.0, total, juce::dontSendNotification);
        scrollBar.setCurrentRange (viewStart, visibleLength(), juce::dontSendNotification);
        scrollBar.setSingleStepSize (0.2 * visibleLength());
        scrollBar.setVisible (zoomed);
    }
    else
    {
        owner.fitButton.setVisible (false);
        scrollBar.setRangeLimits (0.0, 0.0, juce::dontSendNotification);
        scrollBar.setVisible (false);
    }
    // The time box in paint stands 10 pixels higher while the bar is visible, so a change of
    // visibility needs a repaint.
    if (wasVisible != scrollBar.isVisible())
        repaint();
}

void PracticeComponent::Waveform::resized()
{
    // The strip is at most 10 pixels high and never taller than the component.
    const int strip = juce::jmin (getHeight(), 10);
    scrollBar.setBounds (6, getHeight() - strip, juce::jmax (getWidth() - 12, 0), strip);
    syncViewNavigation();
}

void PracticeComponent::Waveform::scrollBarMoved (juce::ScrollBar*, double newRangeStart)
{
    // The bar already stands at the new position, so only viewStart has to follow.
    viewStart = juce::jlimit (0.0, juce::jmax (length() - visibleLength(), 0.0), newRangeStart);
    repaint();
}

void PracticeComponent::Waveform::mouseWheelMove (const juce::MouseEvent& event,
                                                  const juce::MouseWheelDetails& wheel)
{
    // Without Shift the wheel zooms at the mouse position: a deltaY of 0.25 gives 2 to the power
    // of 1 and doubles the zoom, -0.25 halves it. With Shift it pans by a share of the visible
    // length, so with 50 s visible a delta of 0.1 moves the view 5 s earlier. Both axes are added,
    // so either direction of scrolling pans.
    if (!event.mods.isShiftDown())
        zoomAt (std::pow (2.0, 4.0 * wheel.deltaY), timeAt ((float)event.x));
    else
        viewStart = juce::jlimit (0.0, juce::jmax (length() - visibleLength(), 0.0),
                                  viewStart - visibleLength() * (wheel.deltaX + wheel.deltaY));
    syncViewNavigation();
    repaint();
}

// The text depends on the song's state: none without a song, a hint to drop files while it has no
// audio, and otherwise the long help set in the constructor.
juce::String PracticeComponent::Waveform::getTooltip()
{
    const auto* s = owner.song();
    if (s == nullptr)
        return {};
    if (s->audio.isEmpty())
        return "Drop a backing track or PDF here, or drag a lesson or tab link here to save it.";
    return juce::SettableTooltipClient::getTooltip();
}

// ---- hit tests

float PracticeComponent::Waveform::nextStartX (int section) const
{
    // Gives the right end of a section's chip: the next marker or the component's right edge,
    // whichever comes first. The song is used without a null check, so callers must have made sure
    // there is one.
    const auto& sections = owner.song()->sections;
    return section + 1 < (int)sections.size()
               ? juce::jmin (xOf (sections[(size_t)section + 1].start), (float)getWidth())
               : (float)getWidth();
}

// In the section strip the whole chip counts as its marker; below it only the 8 pixels on either
// side of the line do. The lowest 28 pixels, where the time box and the scroll bar lie, never hit
// a marker.
int PracticeComponent::Waveform::markerAt (float x, float y) const
{
    const auto* s = owner.song();
    if (s == nullptr || visibleLength() <= 0.0 || y >= getHeight() - 28)
        return -1;
    const int count = (int)s->sections.size();
    // Searching from the last marker back makes the later one win where two lines lie close
    // together.
    for (int i = count - 1; i >= 0; --i)
    {
        const float start = xOf (s->sections[(size_t)i].start);
        if (y < band() ? (x >= start && x < nextStartX (i)) : std::abs (x - start) <= 8.0f)
            return i;
    }
    return -1;
}

// Rounds to a whole pixel and keeps the 3-pixel bar inside the component. paintLoopEdges and
// loopEdgeAt share it, so the bar is grabbed where it is drawn.
float PracticeComponent::Waveform::edgeBar (double time) const
{
    return juce::jlimit (1.0f, juce::jmax ((float)getWidth() - 4.0f, 1.0f),
                         (float)juce::roundToInt (xOf (time)));
}

// The flags lie inside the loop: A starts 5 pixels right of its bar's left side, and B starts 27
// pixels left of it, which with a width of 23 leaves a gap of 4. Near the component's sides they
// are pushed back into view.
juce::Rectangle<float> PracticeComponent::Waveform::flagBounds (int edge, float bar) const
{
    const float maxX = juce::jmax ((float)getWidth() - flagWidth, 0.0f);
    const float x = juce::jlimit (0.0f, maxX, edge == 0 ? bar + 5.0f : bar - 27.0f);
    return {x, (float)band() + 5.0f, flagWidth, owner.compactMode ? 17.0f : 21.0f};
}

// Returns 0 for A, 1 for B and -1 for neither. The section strip is left out, so there the chips
// take the press.
int PracticeComponent::Waveform::loopEdgeAt (float x, float y) const
{
    const auto* s = owner.song();
    if (s == nullptr || visibleLength() <= 0.0 || !(s->loopA < s->loopB) || y < band() || y >= getHeight())
        return -1;
    // A negative distance marks an edge that was not hit.
    float distance[2] = {-1.0f, -1.0f};
    const double times[2] = {s->loopA, s->loopB};
    for (int edge = 0; edge < 2; ++edge)
    {
        // The unlimited position decides whether the edge is in view. edgeBar would pull an edge
        // from outside to the border, where it could be grabbed without being seen.
        const int raw = juce::roundToInt (xOf (times[edge]));
        if (raw < 0 || raw > getWidth())
            continue;
        const float bar = edgeBar (times[edge]);
        const auto flag = flagBounds (edge, bar);
        const bool onFlag =
            y >= flag.getY() && y < flag.getBottom() && x >= flag.getX() && x < flag.getRight();
        if (onFlag || std::abs (x - bar) <= 8.0f)
            distance[edge] = std::abs (x - bar);
    }
    // If both edges are hit, the nearer bar wins, and A wins a tie. With A 6 pixels away and B 3,
    // the result is B.
    if (distance[1] >= 0.0f && (distance[0] < 0.0f || distance[1] < distance[0]))
        return 1;
    return distance[0] >= 0.0f ? 0 : -1;
}

// Covers only the name, the upper text line of a chip. The rows 16 to 30, the inset of 4 pixels
// and the font size of 11 repeat what paintSections draws and must change with it. The compact
// strip shows no names and never hits.
bool PracticeComponent::Waveform::sectionTextAt (float x, float y, int section) const
{
    const auto* s = owner.song();
    if (owner.compactMode || s == nullptr || section < 0 || section >= (int)s->sections.size() || y < 16 ||
        y >= 30)
        return false;
    const float left = juce::jmax (xOf (s->sections[(size_t)section].start), 0.0f) + 4.0f;
    const float textWidth = juce::Font (11.0f).getStringWidthFloat (s->sections[(size_t)section].name);
    return x >= left && x <= juce::jmin (left + textWidth, nextStartX (section) - 4.0f);
}

// ---- mouse

void PracticeComponent::Waveform::mouseDown (const juce::MouseEvent& event)
{
    // The press is tried in a fixed order: context menu, compact strip, loop edge, marker, and
    // last the free area. Nothing reacts without a song or while the player is loading.
    auto* s = owner.song();
    if (s == nullptr || owner.player.loading)
        return;
    const float x = (float)event.x, y = (float)event.y;
    if (PopupClick::is (event.mods))
    {
        const int marker = markerAt (x, y);
        if (marker >= 0)
            owner.showMarkerMenu (marker, event.getScreenPosition());
        else
            owner.showWaveformMenu (timeAt (x), event.getScreenPosition());
        return;
    }
    grabKeyboardFocus();
    // All drag state is set afresh here, so a drag that was never finished leaves nothing behind
    // for this one.
    dragAnchor = timeAt (x);
    dragMoved = false;
    stripTap = false;
    pressedMarker = -1;
    draggedLoopEdge = -1;
    draggedMarker = markerAt (x, y);
    const auto seekTo = [this] (double t)
    {
        cursorTime = t;
        owner.player.seekSeconds.store (juce::jmax (t, 0.0));
        owner.activeSection = -2;
    };

    if (owner.compactMode && y < band())
    {
        // In compact mode a tap on the strip does all its work on the press. stripTap makes
        // mouseDrag and mouseUp ignore the rest of the gesture, so the strip cannot start a loop
        // or move a marker.
        stripTap = true;
        const int marker = draggedMarker;
        draggedMarker = -1;
        if (marker >= 0)
        {
            owner.selectSection (marker, true);
            cursorTime = s->sections[(size_t)marker].start;
        }
        else
            seekTo (dragAnchor);
        repaint();
        return;
    }
    // Edges are tested after markers but take precedence: where a marker line and a loop bar
    // overlap, the marker is let go.
    draggedLoopEdge = loopEdgeAt (x, y);
    if (draggedLoopEdge >= 0)
    {
        draggedMarker = -1;
        cursorTime = draggedLoopEdge == 0 ? s->loopA : s->loopB;
    }
    else if (draggedMarker < 0)
    {
        // The free area seeks at once, while dragAnchor stays an absolute time, which becomes one
        // end of a new loop if a drag follows.
        seekTo (dragAnchor);
        if (y < band())
        {
            int last = -1;
            for (size_t i = 0; i < s->sections.size(); ++i)
                if (s->sections[i].start <= dragAnchor)
                    last = (int)i;
            if (last >= 0)
                owner.selectSection (last, true);
        }
    }
    else
    {
        // Two markers are tracked: pressedMarker is the section that stays selected, draggedMarker
        // the boundary that moves. With a chip from x = 100 to 300, a press at 260 is 40 pixels
        // from the next marker and 160 from its own, so the next marker is dragged while the
        // pressed section stays selected.
        pressedMarker = draggedMarker;
        if (y < band() && draggedMarker + 1 < (int)s->sections.size())
        {
            const float here = xOf (s->sections[(size_t)draggedMarker].start);
            const float next = xOf (s->sections[(size_t)draggedMarker + 1].start);
            if (std::abs (x - next) < std::abs (x - here))
                draggedMarker = draggedMarker + 1;
        }
        // From here on dragAnchor holds the distance from marker to mouse, so that the marker does
        // not jump to the pointer. Pressed at 12.3 s with the marker at 12.0 it is 0.3, and a move
        // to 15.3 s puts the marker at 15.0.
        dragAnchor -= s->sections[(size_t)draggedMarker].start;
        owner.selectSection (pressedMarker, false);
    }
    repaint();
}

void PracticeComponent::Waveform::mouseDrag (const juce::MouseEvent& event)
{
    auto* s = owner.song();
    if (s == nullptr || stripTap || PopupClick::is (event.mods))
        return;
    // Movement up to 4 pixels still counts as a click. Once past that, dragMoved stays set, so the
    // pointer may come back close to its start without the drag stalling.
    if (!dragMoved && event.getDistanceFromDragStart() <= 4)
        return;
    dragMoved = true;
    const double t = timeAt ((float)event.x);
    const double duration = owner.player.durationSeconds.load();
    if (draggedLoopEdge == 0)
    {
        // A stays at least 0.01 s before B, so the edges cannot cross or meet; with B at 20 s, A
        // stops at 19.99.
        s->loopA = juce::jlimit (0.0, juce::jmax (s->loopB - 0.01, 0.0), t);
        cursorTime = s->loopA;
        owner.syncLoop();
    }
    else if (draggedLoopEdge == 1)
    {
        // The lower limit is itself held at the duration, because jlimit needs its lower bound not
        // to exceed the upper one when A lies close to the end.
        s->loopB = juce::jlimit (juce::jmin (s->loopA + 0.01, duration), duration, t);
        cursorTime = s->loopB;
        owner.syncLoop();
    }
    else if (draggedMarker >= 0 && draggedMarker < (int)s->sections.size())
    {
        // A marker keeps 0.05 s away from its neighbours and therefore cannot change places with
        // them.
        const double low = draggedMarker > 0 ? s->sections[(size_t)draggedMarker - 1].start + 0.05 : 0.0;
        const double high = draggedMarker + 1 < (int)s->sections.size()
                                ? s->sections[(size_t)draggedMarker + 1].start - 0.05
                                : duration;
        // Neighbours less than 0.1 s apart leave no room between them, and the marker then stays
        // where it is.
        if (low <= high)
        {
            // moveMarker returns the index to go on with, and the rest of the drag uses that one.
            draggedMarker = owner.moveMarker (draggedMarker, juce::jlimit (low, high, t - dragAnchor));
            if (pressedMarker >= 0)
                owner.selectSection (pressedMarker, false);
        }
    }
    else if (draggedMarker < 0)
    {
        // A free drag spans the loop between the press and the pointer in either direction. The
        // loop is switched on and passed to the player only in mouseUp.
        s->loopA = juce::jmin (t, dragAnchor);
        s->loopB = juce::jmax (t, dragAnchor);
    }
    repaint();
}

void PracticeComponent::Waveform::mouseUp (const juce::MouseEvent& event)
{
    auto* s = owner.song();
    if (s == nullptr || PopupClick::is (event.mods))
        return;
    if (stripTap)
    {
        stripTap = false;
        return;
    }
    // The drag has already set the edge and synchronised the loop, so only the state is cleared.
    if (draggedLoopEdge >= 0)
    {
        draggedLoopEdge = -1;
        return;
    }
    // Ends a marker move. The section that was pressed becomes the current one, even if the
    // boundary of the next was moved, and then the list is refreshed and the edit reported.
    if (dragMoved && (draggedMarker >= 0 || pressedMarker >= 0))
    {
        owner.currentSection = pressedMarker >= 0 ? pressedMarker : owner.currentSection;
        owner.refreshSections();
        owner.edited();
        draggedMarker = pressedMarker = -1;
        return;
    }
    if (dragMoved)
    {
        // What remains is a drag over the free area: the loop it drew is switched on and playback
        // is sent to its start.
        s->looping = true;
        owner.syncLoop();
        owner.player.seekSeconds.store (juce::jmax (s->loopA, 0.0));
        cursorTime = s->loopA;
        return;
    }
    // No drag took place, so this is a click. On the name it opens the rename, elsewhere on the
    // marker it selects the section and moves the cursor to its start. A click on the free area
    // was already dealt with by the seek in mouseDown.
    const int marker = pressedMarker >= 0 ? pressedMarker : draggedMarker;
    draggedMarker = pressedMarker = -1;
    if (marker >= 0 && marker < (int)s->sections.size())
    {
        if (sectionTextAt ((float)event.x, (float)event.y, marker))
        {
            owner.selectSection (marker, false);
            owner.nameSection (marker);
        }
        else
        {
            owner.selectSection (marker, true);
            cursorTime = s->sections[(size_t)marker].start;
        }
    }
}

void PracticeComponent::Waveform::mouseDoubleClick (const juce::MouseEvent& event)
{
    auto* s = owner.song();
    if (s == nullptr)
        return;
    const int marker = markerAt ((float)event.x, (float)event.y);
    // On a marker a double click renames it; elsewhere it offers a new one, but only once the
    // track is loaded and its duration known.
    if (marker >= 0)
        owner.nameSection (marker);
    else if (s->audio.isNotEmpty() && !owner.player.loading && owner.player.durationSeconds.load() > 0.0)
        owner.promptAddSection (timeAt ((float)event.x));
}

// ---- painting

void PracticeComponent::Waveform::drawWaveImage()
{
    const int w = getWidth(), h = getHeight();
    // The image has twice the component's size in each direction, so one column stands for half a
    // pixel. The sizes compared in paint rely on this factor.
    cachedImage = juce::Image (juce::Image::ARGB, 2 * w, 2 * h, true);
    const int a = owner.compactMode ? 12 : 56;
    const int b = owner.compactMode ? 24 : 30;
    // The room left for the wave between its top and bottom margins. At a height of 286 in the
    // normal layout it is 286 - 56 - 30 = 200, which gives a scale of 90 and a centre of 156. A
    // component that is too low gets 0 and a flat line.
    const float inner = (float)juce::jmax (juce::jmax (h - a, 0) - b, 0);
    const float scale = 0.45f * inner;
    const float centre = (float)a + std::floor (inner / 2.0f);
    const int columns = 2 * w;
    std::vector<float> top ((size_t)columns), bottom ((size_t)columns);
    const double visible = visibleLength();
    const int channels = owner.thumbnail.getNumChannels();
    for (int i = 0; i < columns; ++i)
    {
        const double f0 = juce::jmin (1.0, i * 0.5 / w), f1 = juce::jmin (1.0, (i * 0.5 + 0.5) / w);
        // Starting from 0 keeps the centre line inside the shape, and taking the extremes over the
        // channels merges them into one outline.
        float low = 0.0f, high = 0.0f;
        for (int c = 0; c < channels; ++c)
        {
            float mn = 0.0f, mx = 0.0f;
            owner.thumbnail.getApproximateMinMax (viewStart + f0 * visible, viewStart + f1 * visible, c, mn,
                                                  mx);
            low = juce::jmin (low, mn);
            high = juce::jmax (high, mx);
        }
        // Screen y grows downwards, so peaks are subtracted; the factor 2 converts to image
        // pixels. With centre 156 and scale 90, a peak of 0.5 lies at 2 * (156 - 45) = 222.
        top[(size_t)i] = 2.0f * (centre - scale * high);
        bottom[(size_t)i] = 2.0f * (centre - scale * low);
    }
    for (auto* outline : {&top, &bottom})
    {
        // Smooths each outline with weights 1, 2, 1. It reads from a copy, so that a value already
        // smoothed does not flow into its neighbour: 100, 200, 100 turns the middle into 150. The
        // two outer columns stay as they are.
        const auto copy = *outline;
        for (size_t i = 1; i + 1 < copy.size(); ++i)
            (*outline)[i] = (copy[i - 1] + 2.0f * copy[i] + copy[i + 1]) / 4.0f;
    }
    juce::Path path;
    if (columns > 0)
    {
        // The outline runs along the top from left to right and back along the bottom, which
        // closes it into one shape to fill.
        path.startNewSubPath (0.0f, top[0]);
        for (int i = 1; i < columns; ++i)
            path.lineTo ((float)i, top[(size_t)i]);
        for (int i = columns - 1; i >= 0; --i)
            path.lineTo ((float)i, bottom[(size_t)i]);
        path.closeSubPath();
    }
    juce::Graphics g (cachedImage);
    g.setColour (CorvaleLookAndFeel::accent.withAlpha (0.88f));
    g.fillPath (path);
    g.setColour (CorvaleLookAndFeel::accent.brighter (0.08f).withAlpha (0.42f));
    g.strokePath (path,
                  juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    // The view that this image shows; paint compares it with the present one to decide whether to
    // draw again.
    cachedViewStart = viewStart;
    cachedZoom = zoom;
    cachedLength = length();
}

void PracticeComponent::Waveform::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    // Returning early also protects drawWaveImage, which divides by the width.
    if (w < 1 || h < 1)
        return;
    juce::Path clip;
    clip.addRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
    g.reduceClipRegion (clip);
    g.fillAll (CorvaleLookAndFeel::field);
    const auto* s = owner.song();
    if (s == nullptr || length() <= 0.0)
    {
        paintEmpty (g);
        return;
    }
    // The loop's fill lies beneath the wave and is fainter while looping is off.
    if (s->loopA < s->loopB)
    {
        const float x0 = xOf (s->loopA), x1 = xOf (s->loopB);
        g.setColour (loopColour.withAlpha (s->looping ? 0.18f : 0.07f));
        g.fillRect (juce::Rectangle<float> (x0, 0.0f, x1 - x0, (float)h));
    }
    // Only a changed size, view or track length costs a new image; movements of the playhead and
    // cursor reuse the old one.
    if (!cachedImage.isValid() || cachedImage.getWidth() != 2 * w || cachedImage.getHeight() != 2 * h ||
        cachedViewStart != viewStart || cachedZoom != zoom || cachedLength != length())
        drawWaveImage();
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (cachedImage, getLocalBounds().toFloat());

    for (size_t i = 0; i < s->sections.size(); ++i)
    {
        const auto& section = s->sections[i];
        g.setColour (
            owner.sectionColour (section.scene).withAlpha ((int)i == owner.currentSection ? 1.0f : 0.8f));
        g.fillRect (juce::Rectangle<float> (xOf (section.start), 0.0f, 1.0f, (float)h));
    }
    // Comes after the wave and the marker lines, because it fills the strip's background over
    // their upper ends.
    paintSections (g);

    const int bandHeight = band();
    if (owner.player.playing.load())
    {
        const int x = juce::roundToInt (xOf (owner.player.positionSeconds.load()));
        // A position outside the view is skipped; one at the border is moved inwards so that the
        // full width of the line shows.
        if (x >= 0 && x <= w)
        {
            g.setColour (playheadColour);
            g.fillRect (juce::jlimit (0, juce::jmax (w - 4, 0), x - 2), bandHeight, 4, h - bandHeight);
        }
    }
    // A negative cursorTime means that no cursor is drawn.
    if (cursorTime >= 0.0)
    {
        const int x = juce::roundToInt (xOf (cursorTime));
        if (x >= 0 && x <= w)
        {
            g.setColour (juce::Colours::white);
            g.fillRect (juce::jlimit (0, juce::jmax (w - 2, 0), x - 1), bandHeight, 2, h - bandHeight);
        }
    }

    const double duration = owner.player.durationSeconds.load();
    const bool known = duration > 0.0 && !owner.player.loading;
    const auto text = (known ? clockText (owner.player.positionSeconds.load()) : juce::String ("0:00")) +
                      " / " + (known ? clockText (duration) : juce::String ("--:--"));
    const auto font = CorvaleLookAndFeel::uiFont (12.0f, 1);
    const float boxW = juce::jmin (font.getStringWidthFloat (text) + 14.0f, (float)juce::jmax (w - 12, 0));
    // Moves up by the height of the scroll bar while that is showing.
    const float boxY = (float)h - 26.0f - (scrollBar.isVisible() ? 10.0f : 0.0f);
    g.setColour (CorvaleLookAndFeel::field.withAlpha (0.88f));
    g.fillRoundedRectangle ({6.0f, boxY, boxW, 22.0f}, 4.0f);
    g.setColour (CorvaleLookAndFeel::textPrimary);
    g.setFont (font);
    g.drawText (text, juce::Rectangle<float> (13.0f, boxY, juce::jmax (boxW - 7.0f, 0.0f), 22.0f),
                juce::Justification::centredLeft, true);

    // Drawn last, so that the edges and their flags stay visible over everything else.
    paintLoopEdges (g);
}

void PracticeComponent::Waveform::paintSections (juce::Graphics& g)
{
    // The song is not checked for null here or in paintLoopEdges; paint has already returned in
    // that case.
    const auto* s = owner.song();
    const int w = getWidth();
    const int bandHeight = band();
    g.setColour (CorvaleLookAndFeel::field);
    g.fillRect (0, 0, w, bandHeight);
    if (!owner.compactMode)
    {
        g.setColour (CorvaleLookAndFeel::panelOutline);
        g.drawHorizontalLine (0, 0.0f, (float)w);
        g.setColour (CorvaleLookAndFeel::textDim);
        g.setFont (CorvaleLookAndFeel::displayFont (9.5f, 1));
        g.drawText ("SECTION  /  SCENE", 6, 2, 120, 12, juce::Justification::centredLeft);
    }
    const auto chip =
        [&] (double start, double end, int scene, const juce::String& name, bool selected, bool plain)
    {
        // Both ends are limited to the view, so a section that lies wholly outside shrinks to
        // nothing and is skipped by the width test. One that begins left of the view keeps its
        // text visible at the border.
        const float x0 = juce::jlimit (0.0f, (float)w, xOf (start));
        const float x1 = juce::jmax (0.0f, juce::jmin ((float)w, xOf (end)));
        if (x1 - x0 < 2.0f)
            return;
        const auto colour =
            plain ? CorvaleLookAndFeel::textDim.withAlpha (0.5f) : owner.sectionColour (scene);
        if (owner.compactMode)
        {
            g.setColour (colour.withMultipliedAlpha (selected ? 1.0f : 0.75f));
            g.fillRect (juce::Rectangle<float> (x0, 1.0f, x1 - x0, 6.0f));
            return;
        }
        const juce::Rectangle<float> box (x0 + 1.0f, 16.0f, x1 - x0 - 2.0f, 28.0f);
        g.setColour (colour.withMultipliedAlpha (selected ? 0.55f : 0.28f));
        g.fillRoundedRectangle (box, 3.0f);
        if (selected)
        {
            g.setColour (colour);
            g.drawRoundedRectangle (box, 3.0f, 1.2f);
        }
        // A plain chip is the stretch before the first marker; it belongs to no section and
        // carries no text.
        if (plain)
            return;
        g.setColour (CorvaleLookAndFeel::textPrimary);
        g.setFont (11.0f);
        const float textW = juce::jmax (x1 - x0 - 8.0f, 0.0f);
        g.drawText (name, juce::Rectangle<float> (x0 + 4.0f, 16.0f, textW, 14.0f),
                    juce::Justification::centredLeft, true);
        g.drawText (owner.sceneName (scene), juce::Rectangle<float> (x0 + 4.0f, 30.0f, textW, 14.0f),
                    juce::Justification::centredLeft, true);
    };
    if (s->sections.empty())
    {
        chip (viewStart, viewStart + visibleLength(), -1, "No markers", false, false);
        return;
    }
    // A first marker within 0.02 s of the start leaves no gap worth drawing.
    if (s->sections.front().start > 0.02)
        chip (0.0, s->sections.front().start, -1, {}, false, true);
    // The last section has no successor and runs to the end, for which the longer of thumbnail and
    // player duration is taken.
    const double end = juce::jmax (length(), owner.player.durationSeconds.load());
    for (size_t i = 0; i < s->sections.size(); ++i)
    {
        const auto& section = s->sections[i];
        chip (section.start, i + 1 < s->sections.size() ? s->sections[i + 1].start : end, section.scene,
              section.name, (int)i == owner.currentSection, false);
    }
}

void PracticeComponent::Waveform::paintLoopEdges (juce::Graphics& g)
{
    const auto* s = owner.song();
    if (!(s->loopA < s->loopB))
        return;
    const int w = getWidth(), h = getHeight();
    const double times[2] = {s->loopA, s->loopB};
    for (int edge = 0; edge < 2; ++edge)
    {
        // The same test as in loopEdgeAt, so an edge can be grabbed exactly when it is drawn.
        const int raw = juce::roundToInt (xOf (times[edge]));
        if (raw < 0 || raw > w)
            continue;
        const float bar = edgeBar (times[edge]);
        const auto colour = loopColour.withAlpha (s->looping ? 1.0f : 0.35f);
        g.setColour (colour);
        g.fillRect (juce::Rectangle<float> (bar, (float)band(), 3.0f, (float)(h - band())));
        const auto flag = flagBounds (edge, bar);
        g.fillRoundedRectangle (flag, 3.0f);
        g.setColour (CorvaleLookAndFeel::field);
        g.setFont (CorvaleLookAndFeel::uiFont (12.0f, 1));
        g.drawText (edge == 0 ? "A" : "B", flag, juce::Justification::centred);
    }
}

// Gives the room for the hint, or an empty rectangle if not even one line fits, and paintEmpty
// then draws no hint.
juce::Rectangle<int> PracticeComponent::Waveform::learnHintArea (int lineHeight) const
{
    auto hint = getLocalBounds().reduced (16);
    // Under the learn cards when they stand over the view; the compact panel leaves little room.
    if (owner.lessonCard.isVisible() && owner.lessonCard.getBottom() > getY())
    {
        const bool compact = owner.compactMode;
        // The card's bottom and getY are both in the parent's coordinates, so their difference is
        // a local position: a bottom of 300 with this view at 200 puts the hint's top at 100 + 12
        // = 112. The lower edge stays in place, so the height shrinks, to zero if the card covers
        // it all.
        hint = getLocalBounds()
                   .reduced (16, 0)
                   .withTrimmedBottom (compact ? 2 : 16)
                   .withTop (owner.lessonCard.getBottom() - getY() + (compact ? 4 : 12));
        hint = hint.withHeight (juce::jmin (hint.getHeight(), 40));
    }
    return hint.getHeight() >= lineHeight ? hint : juce::Rectangle<int>();
}

void PracticeComponent::Waveform::paintEmpty (juce::Graphics& g)
{
    const auto* s = owner.song();
    const auto area = getLocalBounds().reduced (16);
    g.setColour (CorvaleLookAndFeel::textDim);
    g.setFont (CorvaleLookAndFeel::uiFont (12.0f));
    // Audio is set but has no length to draw: it is still loading, or at least its file name can
    // be shown.
    if (s != nullptr && s->audio.isNotEmpty())
    {
        g.drawText (owner.player.loading ? juce::String ("Loading backing track...")
                                         : juce::File (s->audio).getFileName(),
                    area, juce::Justification::centred, true);
        return;
    }
    const bool otherView = owner.managerShown || owner.explorerShown || owner.journalShown;
    if (s != nullptr && !otherView)
    {
        g.setColour (owner.dragOver ? CorvaleLookAndFeel::accent : CorvaleLookAndFeel::textDim);
        const auto lineHeight = (int)std::ceil (g.getCurrentFont().getHeight());
        const auto hint = learnHintArea (lineHeight);
        // At most two lines are drawn, and only as many as fit: a height of 40 with a line height
        // of 15 gives 2, a height of 20 gives 1. The area test above also ensures at least one.
        if (!hint.isEmpty())
            g.drawFittedText (
                owner.compactMode ? "Drag a lesson or tab link here, or drop a backing track or PDF"
                                  : "Drag a YouTube lesson or tab link here from your browser to save it\n"
                                    "Drop a backing track or PDF here, or right-click to choose a file",
                hint, juce::Justification::centred, juce::jlimit (1, 2, hint.getHeight() / lineHeight));
        return;
    }
    // The three lines below need 58 pixels, so a low or compact view gets a single short text
    // instead.
    if (owner.compactMode || area.getHeight() <= 69)
    {
        g.drawFittedText ("Drop a backing track, or a YouTube or tab link", area,
                          juce::Justification::centred, 2);
        return;
    }
    // Centres the block of 20 + 20 + 18 = 58 pixels: an area 158 high leaves 50 above it.
    int y = area.getY() + (area.getHeight() - 58) / 2;
    g.setColour (CorvaleLookAndFeel::textPrimary.withAlpha (0.8f));
    g.setFont (CorvaleLookAndFeel::uiFont (14.0f, 1));
    g.drawText ("No backing track", area.getX(), y, area.getWidth(), 20, juce::Justification::centred);
    y += 20;
    g.setColour (CorvaleLookAndFeel::textDim);
    g.setFont (CorvaleLookAndFeel::uiFont (12.0f));
    g.drawFittedText ("Drop an audio file here, or drag a YouTube or tab link from your browser", area.getX(),
                      y, area.getWidth(), 20, juce::Justification::centred, 2);
    y += 20;
    g.drawText ("WAV / AIFF / FLAC / MP3 / OGG / M4A", area.getX(), y, area.getWidth(), 18,
                juce::Justification::centred);
}

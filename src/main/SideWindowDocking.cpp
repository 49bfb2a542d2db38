#include "main/SideWindowDocking.h"

#include "core/ThreadContracts.h"
#include "jam_window/RiffRecorderComponent.h"
#include "main/AppModes.h"
#include "look/WindowManagerFrame.h"
#include "practice_window/PracticeComponent.h"

#include <cmath>

namespace
{
// Halves go to the even neighbour, as the placement rule asks.
int nearestEven (double value)
{
    return (int)std::nearbyint (value);
}

juce::Rectangle<int> outerOf (juce::Rectangle<int> bounds, juce::BorderSize<int> frame)
{
    return frame.addedTo (bounds);
}
} // namespace

SideWindowDocking::SideWindowDocking (juce::Component& mainContent, AppModes& appModes, Host hooks)
    : main (mainContent), modes (appModes), host (std::move (hooks))
{
}

JamWindow* SideWindowDocking::windowFor (Which which) const
{
    return which == Which::jam ? modes.getJamWindow() : modes.getPracticeWindow();
}

juce::Component* SideWindowDocking::mainWindow() const
{
    auto* top = main.getTopLevelComponent();
    if (top == &main || dynamic_cast<juce::ResizableWindow*> (top) == nullptr || !top->isShowing())
        return nullptr;
    return top;
}

int SideWindowDocking::snapSide (juce::Rectangle<int> mainBounds, juce::Rectangle<int> outer)
{
    const auto overlap =
        juce::jmin (outer.getBottom(), mainBounds.getBottom()) - juce::jmax (outer.getY(), mainBounds.getY());
    const auto needed =
        juce::jmin (juce::jmin (outer.getHeight(), mainBounds.getHeight()) / 3, maxOverlapNeeded);
    if (overlap < needed)
        return 0;
    if (std::abs (outer.getRight() - mainBounds.getX()) <= snapDistance)
        return -1;
    if (std::abs (outer.getX() - mainBounds.getRight()) <= snapDistance)
        return 1;
    return 0;
}

std::pair<int, int> SideWindowDocking::alignDockedPanel (int anchorY, int naturalTop, float scale,
                                                         int maxInset)
{
    const auto s = scale > 0.0f ? (double)scale : 1.0;
    const auto inset = juce::jlimit (0, maxInset, nearestEven ((double)(anchorY - naturalTop) / s));
    return {anchorY - nearestEven (s * inset), inset};
}

juce::Point<int> SideWindowDocking::roomBesideMainWindow() const
{
    auto* top = main.getTopLevelComponent();
    if (top == &main || dynamic_cast<juce::ResizableWindow*> (top) == nullptr)
        return {};
    const auto bounds = top->getScreenBounds();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (bounds);
    if (display == nullptr)
        return {};
    const auto area = WindowManagerFrame::userAreaOf (*display);
    return {area.getWidth() - WindowManagerFrame::frameOf (*top).addedTo (bounds).getWidth(),
            area.getHeight()};
}

void SideWindowDocking::makeRoom (juce::Component& top, int clientX)
{
    // The window keeps the height of its frame. Once framed, that is where the X server has it:
    // at the start the framework's record can still hold the place asked for before the frame was
    // added, one title bar higher, and moving there walked the window up the screen start after
    // start.
    const auto frame = WindowManagerFrame::frameOf (top);
    if (WindowManagerFrame::isManaged (top) && frame.getTop() > 0)
    {
        const auto y = WindowManagerFrame::serverPositionOf (top).value_or (top.getPosition()).y;
        mainMove = {true, clientX, y - frame.getTop()};
        WindowManagerFrame::moveClientTo (top, {clientX, y});
        return;
    }
    // Not framed yet (a window manager slow to take the window on): the X server's answer is no
    // place yet, and the window manager puts the frame's corner where the client area is asked
    // for. The height asked for at the showing stays; the usual one-pixel border is assumed, and
    // the main window's tick corrects the place once the frame is known.
    mainMove = {true, clientX, top.getY()};
    top.setTopLeftPosition (clientX - 1, top.getY());
}

void SideWindowDocking::finishMainWindowMove()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (!mainMove.pending)
        return;
    auto* top = mainWindow();
    // The user's own move of the window is theirs.
    if (top == nullptr || MainComponent::isMouseButtonHeld())
    {
        mainMove.pending = false;
        return;
    }
    const auto frame = WindowManagerFrame::frameOf (*top);
    if (!WindowManagerFrame::isManaged (*top) || frame.getTop() == 0)
        return;
    const juce::Point<int> target (mainMove.clientX, mainMove.frameTop + frame.getTop());
    if (WindowManagerFrame::serverPositionOf (*top) == std::optional<juce::Point<int>> (target))
    {
        // The window manager can still act on requests it took while the window was being framed
        // (its own placement, another program's move): the move is done once the window stays put.
        if (++mainMove.ticksAtTarget >= returnAnswerTicks)
            mainMove.pending = false;
        return;
    }
    mainMove.ticksAtTarget = 0;
    if (mainMove.requests > 0 && ++mainMove.ticksSinceRequest < returnAnswerTicks)
        return;
    if (mainMove.requests >= maxPlacementRetries)
    {
        mainMove.pending = false;
        return;
    }
    ++mainMove.requests;
    mainMove.ticksSinceRequest = 0;
    WindowManagerFrame::moveClientTo (*top, target);
}

void SideWindowDocking::setInset (Which which, int inset, bool docked)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    const auto value = docked ? std::optional<int> (inset) : std::nullopt;
    if (which == Which::jam)
    {
        if (auto* page = modes.jamContent())
            page->setDockedPanelTopInset (value);
    }
    else if (auto* page = modes.practiceContent())
        page->setDockedPanelTopInset (value);
}

void SideWindowDocking::position (Which which, bool chooseSide)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        auto* window = windowFor (which);
        if (window == nullptr)
            return;
        auto& state = dock (which);
        if (state.side == 0)
        {
            if (!chooseSide)
                return;
            if (which == Which::jam)
            {
                auto* practiceWindow = modes.getPracticeWindow();
                state.side =
                    practiceWindow != nullptr && practiceWindow->isVisible() && practice.side == -1 ? 1 : -1;
            }
            else
                state.side = host.isJamShown() && jam.side == 1 ? -1 : 1;
        }

        auto* top = mainWindow();
        if (top == nullptr)
            return;
        // The window's own record, not its native window's: while the window manager brings a
        // minimised main window back it can report passing places that the window never takes.
        const auto m = top->getBounds();
        const auto w = window->getWidth();
        const auto h = window->getHeight();
        const auto frame = window->visibleFrame();
        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (m);
        const auto area =
            display != nullptr ? WindowManagerFrame::userAreaOf (*display) : juce::Rectangle<int>();

        // The window manager's side borders take room too (on macOS they are zero); before the
        // window is first shown its frame is unknown, so the usual one-pixel borders are assumed.
        const auto outerWidth = w + (frame.getTop() == 0 ? 2 : frame.getLeftAndRight());
        if (display != nullptr)
        {
            // The main window's own frame stays on the screen too.
            const auto mainOuter = WindowManagerFrame::frameOf (*top).addedTo (m);
            const auto leftRoom = mainOuter.getX() - area.getX();
            const auto rightRoom = area.getRight() - mainOuter.getRight();
            const auto chosenRoom = state.side == 1 ? rightRoom : leftRoom;
            const auto otherRoom = state.side == 1 ? leftRoom : rightRoom;
            if (chosenRoom < outerWidth && otherRoom > chosenRoom)
                state.side = -state.side;
            if (chooseSide && leftRoom < outerWidth && rightRoom < outerWidth &&
                outerWidth + mainOuter.getWidth() <= area.getWidth())
            {
                // Both sides are short but the pair fits: the main window makes room. The side
                // window's frame covers the main window's border on the side they share.
                makeRoom (*top, state.side == 1 ? area.getRight() - (outerWidth + m.getWidth())
                                                : area.getX() + outerWidth);
                chooseSide = false;
                continue;
            }
        }

        auto x = state.side == 1 ? m.getRight() + frame.getLeft() : m.getX() - w - frame.getRight();
        const auto anchor = host.headerTopOnScreen();
        const auto [alignedY, inset] =
            alignDockedPanel (anchor, m.getY() + frame.getTop(), window->getUiScale(),
                              which == Which::jam ? jamMaxInset : practiceMaxInset);
        auto y = alignedY;
        if (display != nullptr)
        {
            if (which == Which::jam)
                x = juce::jmax (area.getX() + frame.getLeft(),
                                juce::jmin (area.getRight() - w - frame.getRight(), x));
            else
                x = juce::jmax (area.getX(), juce::jmin (area.getRight() - w, x));
            y = juce::jmax (area.getY() + frame.getTop(),
                            juce::jmin (area.getBottom() - h - frame.getBottom(), y));
        }

        const juce::ScopedValueSetter<bool> positioning (state.positioning, true);
        setInset (which, inset, true);
        const juce::Point<int> target (x, y);
        if (chooseSide || !state.placed || state.placedAt != target)
        {
            state.arrived = false;
            state.placementRetries = 0;
        }
        state.placed = true;
        state.placedAt = target;
        // JUCE hears of the window manager's moves late, so its record can hold the target while
        // the window is elsewhere: the X server's answer decides. A framed window is moved
        // through the window manager: the framework asks for the frame's corner, and openbox
        // ignores a request for the corner where the client area stands now, which is the request
        // for a window that stands a frame off its target.
        const auto actual = WindowManagerFrame::serverPositionOf (*window);
        if (frame.getTop() > 0 && actual.has_value() && *actual != target)
            WindowManagerFrame::moveClientTo (*window, target);
        else if (window->getScreenPosition() != target)
            window->setTopLeftPosition (target);
        else if (actual.has_value() && *actual != target)
            WindowManagerFrame::moveClientTo (*window, target);
        else
            noteArrival (which);
        return;
    }
}

void SideWindowDocking::noteUserMove (Which which)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    auto& state = dock (which);
    auto* window = windowFor (which);
    // A hidden window is moved by nobody but the window manager letting go of it, and a window
    // shown again at a restore is put back once framed.
    if (state.positioning || !state.placed || window == nullptr || !window->isVisible() || state.returning)
        return;
    if (window->getScreenPosition() == state.placedAt)
        return;
    if (!state.arrived && state.side != 0 && state.placementRetries < maxPlacementRetries)
    {
        ++state.placementRetries;
        position (which, false);
        return;
    }
    state.side = 0;
    state.pending = true;
}

void SideWindowDocking::noteArrival (Which which)
{
    // The window manager places a window as it takes it on, when it also gives it its frame: a
    // framed window at its place has arrived, and a later move is the user's.
    auto& state = dock (which);
    auto* window = windowFor (which);
    if (state.arrived || !state.placed || window == nullptr || !window->isVisible() ||
        window->visibleFrame().getTop() == 0)
        return;
    if (const auto actual = WindowManagerFrame::serverPositionOf (*window);
        actual.has_value() && *actual == state.placedAt)
        state.arrived = true;
}

void SideWindowDocking::noteHiddenWithMainWindow (Which which)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    auto& state = dock (which);
    auto* window = windowFor (which);
    if (window == nullptr)
        return;
    // Hidden again before it was put back: the place from the first hiding still holds.
    if (!state.returning)
    {
        state.hiddenAt =
            WindowManagerFrame::serverPositionOf (*window).value_or (window->getScreenPosition());
        state.hiddenFrame = window->visibleFrame();
    }
    state.returning = false;
}

void SideWindowDocking::noteShowing (Which which)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    auto& state = dock (which);
    state.returning = true;
    state.returnRequests = 0;
    auto* window = windowFor (which);
    if (window == nullptr || state.side != 0 || window->isVisible())
        return;
    const juce::ScopedValueSetter<bool> positioning (state.positioning, true);
    WindowManagerFrame::placeWithdrawn (*window, state.hiddenAt, state.hiddenFrame);
}

void SideWindowDocking::returnAfterRestore (Which which)
{
    auto& state = dock (which);
    if (!state.returning)
        return;
    auto* window = windowFor (which);
    if (window == nullptr || !window->isVisible())
    {
        state.returning = false;
        return;
    }
    // Until the window manager has taken the window on, where the window stands is not its
    // answer: it places it anew as it frames it, and it ignores a move asked for before.
    if (WindowManagerFrame::hasWindowManager() && !WindowManagerFrame::isManaged (*window))
        return;
    const juce::ScopedValueSetter<bool> positioning (state.positioning, true);
    if (state.side != 0)
    {
        state.returning = false;
        // The window manager's late reports of its mapping are no user moves: the window must be
        // seen at its place again first.
        state.arrived = false;
        state.placementRetries = 0;
        // It reads where the X server has the window, and moves a framed window through the
        // window manager.
        position (which, false);
        return;
    }
    // A free window is asked back until it stands where it was hidden; a drag is the user's move.
    const auto actual = WindowManagerFrame::serverPositionOf (*window);
    if (!actual.has_value() || *actual == state.hiddenAt || MainComponent::isMouseButtonHeld() ||
        state.returnRequests > maxPlacementRetries)
    {
        state.returning = false;
        // The window manager's late reports of the window at its place are no user moves.
        if (actual == std::optional<juce::Point<int>> (state.hiddenAt))
            state.placedAt = state.hiddenAt;
        return;
    }
    if (state.returnRequests > 0 && *actual == state.requestedFrom &&
        ++state.ticksSinceRequest < returnAnswerTicks)
        return;
    ++state.returnRequests;
    state.requestedFrom = *actual;
    state.ticksSinceRequest = 0;
    WindowManagerFrame::moveClientTo (*window, state.hiddenAt);
}

void SideWindowDocking::finishMove (Which which)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    auto& state = dock (which);
    returnAfterRestore (which);
    noteArrival (which);
    if (!state.pending || MainComponent::isMouseButtonHeld())
        return;
    state.pending = false;
    auto* window = windowFor (which);
    auto* top = mainWindow();
    if (window == nullptr || !window->isVisible() || top == nullptr)
        return;
    const auto side =
        snapSide (top->getScreenBounds(), outerOf (window->getScreenBounds(), window->visibleFrame()));
    state.side = side;
    if (side == 0)
    {
        setInset (which, 0, false);
        return;
    }
    position (which, false);
}

void SideWindowDocking::syncPositions()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (host.isJamShown())
        position (Which::jam, false);
    if (auto* window = modes.getPracticeWindow(); window != nullptr && window->isVisible())
        position (Which::practice, false);
}

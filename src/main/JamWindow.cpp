/*
 * Keeps a window whose client size is an unscaled base size times a factor, with the page laid out
 * at the base size and magnified by a transform. Changes of the factor pass through applyUiScale,
 * which resizes the window from the base; a resize from outside goes the other way, and the base
 * is taken from the client. The applyingSize flag tells the two directions apart in resized.
 * setUiScaleBaseSize supplies the limits that openWithPreferredScale fits the saved size into, so
 * it comes first, and revealAnimated then shows the result.
 */
#include "main/JamWindow.h"

#include "look/CorvaleLookAndFeel.h"
#include "look/WindowManagerFrame.h"
#include "look/WindowFocus.h"
#include "look/WindowScaleGrip.h"

namespace
{
// The upper bound for an unscaled side where the page sets none.
constexpr int largestSide = 8192;
constexpr const char* nativeInteractionProperty = "nativeWindowInteraction";

bool isUnity (float factor)
{
    return juce::approximatelyEqual (factor, 1.0f);
}
} // namespace

void JamWindow::PracticeConstrainer::checkBounds (juce::Rectangle<int>& bounds,
                                                  const juce::Rectangle<int>& previous,
                                                  const juce::Rectangle<int>& limits, bool isStretchingTop,
                                                  bool isStretchingLeft, bool isStretchingBottom,
                                                  bool isStretchingRight)
{
    // Undoes the vertical part of a top edge or top corner drag before the ordinary limits apply:
    // from y 100 and height 640, a drag to y 80 and height 660 goes back to 100 and 640. A plain
    // move stretches no edge and passes through.
    if (fixTopEdge && isStretchingTop && !isStretchingBottom)
        bounds = bounds.withY (previous.getY()).withHeight (previous.getHeight());
    juce::ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, isStretchingTop,
                                                   isStretchingLeft, isStretchingBottom, isStretchingRight);
}

JamWindow::JamWindow (Role windowRole, Preferences preferences)
    : juce::DialogWindow (windowRole == Role::Jam ? "Jam" : "Practice", CorvaleLookAndFeel::background, true,
                          false, 1.0f),
      prefs (std::move (preferences)), role (windowRole)
{
    scaleCustomized = prefs.loadScaleCustomized != nullptr && prefs.loadScaleCustomized (role);
    constrainer.fixTopEdge = role == Role::Practice;
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    setConstrainer (&constrainer);
    setOpaque (true);
    setBackgroundColour (CorvaleLookAndFeel::background);
    Component::addAndMakeVisible (scaleHandle); // beside the content on purpose (see MainWindow)
    scaleHandle.setAlwaysOnTop (true);
    scaleHandle.setMouseCursor (juce::MouseCursor::BottomRightCornerResizeCursor);
    setSize (scaledWidth(), scaledHeight());
    // resized records widths only while applyingSize is set, which it is not here, so the first
    // width is entered by hand.
    ownWidths.addIfNotAlreadyThere (getWidth());
}

JamWindow::~JamWindow()
{
    cancelRevealAnimation();
    // The constrainer is a member and is destroyed before the base class, which must not keep a
    // pointer to it.
    setConstrainer (nullptr);
    clearContentComponent();
}

void JamWindow::setUiScaleBaseSize (int width, int minH, bool adjustable, int maxH, int minW, bool keepWidth)
{
    baseContentWidth = juce::jmax (1, width);
    // A minimum counts only when it is positive and below the preferred width. For a width of
    // 1040, 800 is taken as it is, while 0 or 1200 makes 1040 the minimum.
    minWidth = minW > 0 && minW < baseContentWidth ? minW : baseContentWidth;
    minHeight = juce::jmax (1, minH);
    heightAdjustable = adjustable;
    // A given maximum is never below the minimum height. Without one, an adjustable page may grow
    // to largestSide and a fixed page is locked to its minimum.
    maxHeight = maxH > 0 ? juce::jmax (maxH, minHeight) : (adjustable ? largestSide : minHeight);

    if (baseInitialised)
    {
        if (!isJam())
        {
            // A Practice window only grows here: a page with smaller needs leaves the size the
            // user has.
            baseWidth = juce::jmax (baseWidth, baseContentWidth);
            baseHeight = juce::jmax (baseHeight, minHeight);
        }
        else
        {
            // With a factor of 0.9, a new preferred width of 1000 gives 900. If the limits change
            // that result, widthFactor stays as it was, so a later page gets the user's proportion
            // back.
            baseWidth = keepWidth ? juce::jlimit (minWidth, largestSide, baseWidth)
                                  : juce::jlimit (minWidth, largestSide,
                                                  juce::roundToInt (widthFactor * (float)baseContentWidth));
            // The kept width becomes the new proportion: 900 on a page of 1200 gives 0.75.
            if (keepWidth)
                widthFactor = (float)baseWidth / (float)baseContentWidth;
            baseHeight = heightAdjustable ? clampWorkspaceHeight (baseHeight) : minHeight;
        }
    }
    else
    {
        baseWidth = isJam() ? minWidth : baseContentWidth;
        baseHeight = minHeight;
        if (isJam())
            widthFactor = (float)baseWidth / (float)baseContentWidth;
        baseInitialised = true;
    }
    CorvaleLookAndFeel::beginNativeSizeChange (*this);
    applyUiScale (scale, false);
    CorvaleLookAndFeel::endNativeSizeChange (*this);
}

void JamWindow::applyUiScale (float factor, bool save)
{
    auto limit = maxFactor;
    if (prefs.maxFactorForBaseSize)
        limit = prefs.maxFactorForBaseSize (baseWidth, baseHeight);
    // The lower bound wins over the screen limit: a wish for 1.6 with a limit of 1.2 gives 1.2,
    // but a limit of 0.6 still gives 0.75.
    scale = juce::jmax (minFactor, juce::jmin (juce::jlimit (minFactor, maxFactor, factor), limit));
    // Callers that fit or match the window pass false, so a factor the user did not choose is
    // neither stored nor marked as customised.
    if (save)
    {
        if (prefs.saveScale)
            prefs.saveScale (role, scale);
        scaleCustomized = true;
        if (prefs.saveScaleCustomized)
            prefs.saveScaleCustomized (role, true);
    }

    // setBounds calls resized before it returns. The flag keeps resized from deriving a base from
    // this size, whose rounding could shift the base.
    const juce::ScopedValueSetter<bool> applying (applyingSize, true);
    // While the grip is dragged, the limits and the size check below are put off; mouseUp applies
    // the factor once more with the drag flag cleared and catches up on both.
    if (!handleDragActive)
        updateSizeConstrainer();
    setBounds (getX(), getY(), scaledWidth(), scaledHeight());
    updateScaledContentLayout();
    if (!handleDragActive)
        ensureClientMatchesScale();
}

juce::BorderSize<int> JamWindow::frameTakenOffHints() const
{
    const auto* peer = getPeer();
    const auto known =
        peer != nullptr ? peer->getFrameSizeIfPresent() : juce::ComponentPeer::OptionalBorderSize();
    return known ? *known : juce::BorderSize<int>();
}

void JamWindow::updateSizeConstrainer()
{
    // The framework takes the frame it knows off these limits in the native size hints (none
    // before it has heard of one, and the one it heard also while the window is withdrawn): the
    // limits carry exactly that frame, or the window manager takes it off the window's height.
    limitsFrame = frameTakenOffHints();
    const auto frame = limitsFrame;
    const auto s = scale;
    const auto sideBorders = frame.getLeftAndRight();
    const auto topBottom = frame.getTopAndBottom();
    // Jam's limits all grow with the factor, whereas Practice keeps a plain largestSide as its
    // upper limit. A minimum width of 1040 at 1.25 with borders of 1 on each side becomes 1302.
    const auto widest = isJam() ? juce::roundToInt (s * (float)largestSide) : largestSide;
    const auto tallest = isJam() ? juce::roundToInt (s * (float)maxHeight) : largestSide;
    constrainer.setSizeLimits (
        juce::roundToInt (s * (float)(isJam() ? minWidth : baseContentWidth)) + sideBorders,
        juce::roundToInt (s * (float)minHeight) + topBottom, widest + sideBorders, tallest + topBottom);
}

void JamWindow::followFrameTakenOffHints()
{
    // The framework hears of the frame as the window manager frames the window, which can be after
    // the start-up has sized it, and tells the window nothing: the hints it writes next take the
    // frame off limits set without it. They are set again, and a window the window manager made
    // short meanwhile gets its height back.
    if (frameTakenOffHints() == limitsFrame)
        return;
    // This also stores the new frame in limitsFrame, so later calls return above until the frame
    // changes again.
    updateSizeConstrainer();
    WindowManagerFrame::renewSizeHints (*this);
    // During a resize by the grip, the user or this class, only the limits are renewed, as a
    // correction would work against the size being set.
    if (!applyingSize && !handleDragActive && !isInNativeInteraction())
        ensureClientMatchesScale();
}

void JamWindow::updateScaledContentLayout()
{
    if (auto* content = getContentComponent())
    {
        content->setPaintingIsUnclipped (false);
        content->setTransform (isUnity (scale) ? juce::AffineTransform()
                                               : juce::AffineTransform::scale (scale, scale));
        // The content gets the base size, not the client size: 1040 by 640 under a factor of 1.25
        // covers a client of 1300 by 800.
        content->setBounds (0, 0, baseWidth, baseHeight);
    }
    placeGrip();
}

void JamWindow::placeGrip()
{
    scaleHandle.setBounds (getWidth() - gripSize, getHeight() - gripSize, gripSize, gripSize);
    scaleHandle.toFront (false);
}

void JamWindow::ensureClientMatchesScale()
{
    if (getWidth() == scaledWidth() && getHeight() == scaledHeight())
        return;
    const juce::ScopedValueSetter<bool> applying (applyingSize, true);
    setSize (scaledWidth(), scaledHeight());
}

int JamWindow::clampWorkspaceHeight (int height) const
{
    return juce::jlimit (minHeight, juce::jmax (minHeight, maxHeight), height);
}

// The reverse of scaledWidth and scaledHeight: a client of 1300 by 900 at 1.25 gives a base of
// 1040 by 720. The result is held to the page's limits, so the client may no longer match it. For
// Jam the proportion to the preferred width is updated too, which setUiScaleBaseSize uses for the
// next page.
void JamWindow::takeBaseFromClient()
{
    auto height = juce::jmax (juce::roundToInt ((float)getHeight() / scale), minHeight);
    auto width = juce::roundToInt ((float)getWidth() / scale);
    if (!isJam())
        width = juce::jmax (width, baseContentWidth);
    else
    {
        width = juce::jlimit (minWidth, largestSide, width);
        widthFactor = (float)width / (float)baseContentWidth;
        height = heightAdjustable ? juce::jmin (height, maxHeight) : minHeight;
    }
    baseWidth = width;
    baseHeight = height;
}

void JamWindow::resized()
{
    followFrameTakenOffHints();
    // During a native interaction the base and the page's layout stay untouched and onResized is
    // not called; setNativeInteraction takes the final size when it ends.
    if ((bool)getProperties()[nativeInteractionProperty])
    {
        placeGrip();
        return;
    }
    if (!applyingSize && isJam() && getWidth() != scaledWidth() && ownWidths.contains (getWidth()))
    {
        // A late report of a width asked for earlier: the current one is asked for again.
        ensureClientMatchesScale();
    }
    else if (!applyingSize)
    {
        // On X11 the window manager resizes the window directly, with no native live resize
        // around it: a width the user gave the shown, framed Jam window by dragging (a mouse
        // button held) is theirs to keep. The window manager's own adjustments while it maps the
        // window can be reported late, after the frame, but never with a button held.
        const auto previousWidth = baseWidth;
        takeBaseFromClient();
        if (isJam() && isShowing() && baseWidth != previousWidth && !widthCustomized &&
            getPeer() != nullptr && (bool)getPeer()->getFrameSizeIfPresent() &&
            juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown())
        {
            // From now on openWithPreferredScale uses the saved width instead of the minimum. The
            // flag is stored once, not for each step of the drag.
            widthCustomized = true;
            if (prefs.saveJamWidthCustomized)
                prefs.saveJamWidthCustomized (true);
        }
        updateScaledContentLayout();
    }
    else
    {
        // The base already holds the wanted size here, and applyUiScale lays out the content
        // itself after setting the bounds.
        ownWidths.addIfNotAlreadyThere (getWidth());
        placeGrip();
    }
    if (onResized)
        onResized();
}

void JamWindow::scaleToFit (float& factor) const
{
    if (!availableSpace)
        return;
    const auto room = availableSpace();
    if (room.x < 1 || room.y < 1)
        return;
    auto frame = visibleFrame();
    // Before the window manager has reported a frame, a title bar of 32 and borders of 1 are
    // assumed, so that the first opening leaves room for them.
    if (getPeer() == nullptr || frame.getTop() == 0)
        frame = {32, 1, 1, 1};
    const auto across = (float)(room.x - frame.getLeftAndRight()) / (float)juce::jmax (1, baseWidth);
    const auto down = (float)(room.y - frame.getTopAndBottom()) / (float)juce::jmax (1, baseHeight);
    // With room for 1000 by 900, that assumed frame and a base of 1040 by 640, the width allows
    // 998 / 1040, about 0.96, and the height 867 / 640, about 1.35, so a wish for 1.0 becomes
    // 0.96. The minimum factor wins even if the window then does not fit.
    factor = juce::jmax (juce::jmin (factor, across, down), minFactor);
}

void JamWindow::openWithPreferredScale (float preferred)
{
    // On X11 a change of this flag makes a new native window: change it only when it differs.
    if (const auto onTop = prefs.loadAlwaysOnTop != nullptr && prefs.loadAlwaysOnTop();
        onTop != isAlwaysOnTop())
        setAlwaysOnTop (onTop);
    const auto defaultWidth = isJam() ? minWidth : baseContentWidth;
    const auto saved = prefs.loadSize ? prefs.loadSize (role, defaultWidth, minHeight)
                                      : juce::Point<int> (defaultWidth, minHeight);
    auto height = juce::jmax (saved.y, minHeight);
    if (!isJam())
        baseWidth = juce::jmax (saved.x, baseContentWidth);
    else
    {
        // A saved Jam width counts only if the user chose it; otherwise the window opens at the
        // page's minimum.
        widthCustomized = prefs.loadJamWidthCustomized != nullptr && prefs.loadJamWidthCustomized();
        baseWidth = widthCustomized ? juce::jlimit (minWidth, largestSide, saved.x) : minWidth;
        widthFactor = (float)baseWidth / (float)baseContentWidth;
        height = heightAdjustable ? clampWorkspaceHeight (height) : minHeight;
    }
    baseHeight = height;
    // Later calls of setUiScaleBaseSize now adapt this size instead of starting again from the
    // defaults.
    baseInitialised = true;

    // The saved factor can lower the preferred one but not raise it: 1.0 against a preferred 1.25
    // opens at 1.0, and 1.5 opens at 1.25.
    if (scaleCustomized && prefs.loadScale)
        preferred = juce::jmin (preferred, prefs.loadScale (role));
    // The fit divides by the base size, so it has to follow the lines that set it.
    scaleToFit (preferred);
    applyUiScale (preferred, false);
}

void JamWindow::revealAnimated()
{
    cancelRevealAnimation();
    if (isOnDesktop() && isVisible() && getAlpha() > 0.95f)
    {
        toFront (true);
        return;
    }
    // The native window is made at its first showing, where it was placed: moving one made
    // earlier races with a slow window manager, whose late report of the old place would be taken
    // for the user's move (and undock the window).
    if (!isOnDesktop())
        addToDesktop();
    // Fully transparent before it becomes visible, or the window would flash at full strength
    // before the fade.
    setAlpha (0.0f);
    setVisible (true);
    CorvaleLookAndFeel::prepareNativeWindow (*this);
    updateSizeConstrainer();
    ensureClientMatchesScale();
    // If the size already matched, no resize took place and the owner would not have heard of the
    // shown window's size.
    if (onResized)
        onResized();
    toFront (true);
    fadeStartMs = juce::Time::getMillisecondCounter();
    startTimerHz (60);
}

void JamWindow::timerCallback()
{
    // The alpha follows the elapsed time, not the number of ticks, so late ticks do not lengthen
    // the fade: 70 ms of 140 give 0.5. The unsigned difference stays right when the millisecond
    // counter wraps.
    const auto elapsed = (float)(juce::Time::getMillisecondCounter() - fadeStartMs);
    const auto alpha = juce::jlimit (0.0f, 1.0f, elapsed / (float)fadeMilliseconds);
    setAlpha (alpha);
    if (alpha >= 1.0f)
        stopTimer();
}

// The alpha stays where the fade left it; callers that need another value set it themselves.
void JamWindow::cancelRevealAnimation()
{
    stopTimer();
}

bool JamWindow::isInNativeInteraction() const
{
    return (bool)getProperties()[nativeInteractionProperty];
}

void JamWindow::setNativeInteraction (bool on)
{
    getProperties().set (nativeInteractionProperty, on);
    auto* content = getContentComponent();
    // The page is painted from a cached image while the interaction lasts, which spares it a full
    // repaint at each step.
    if (content != nullptr)
        content->setBufferedToImage (on);
    if (on)
        return;
    if (content != nullptr)
        content->repaint();
    // A client still at the scaled base size was not resized (the main window only moved):
    // taking the base from it again could only round it off by a pixel.
    if (!applyingSize && (getWidth() != scaledWidth() || getHeight() != scaledHeight()))
    {
        const auto previousWidth = baseWidth;
        takeBaseFromClient();
        // No mouse button is checked here, unlike in resized: a changed width at the end of a
        // native interaction counts as the user's. A change of height alone does not mark the
        // width.
        if (isJam() && baseWidth != previousWidth)
        {
            widthCustomized = true;
            if (prefs.saveJamWidthCustomized)
                prefs.saveJamWidthCustomized (true);
        }
    }
    // The base is saved after it was taken from the client; the client is then set to the exact
    // scaled size, which can differ after clamping or rounding.
    persistWindowSize();
    ensureClientMatchesScale();
    updateScaledContentLayout();
}

juce::BorderSize<int> JamWindow::visibleFrame() const
{
    return WindowManagerFrame::frameOf (*this);
}

void JamWindow::matchMainWindowScale()
{
    // The live main window's factor comes first, then the stored one, then 1.0.
    auto factor = 1.0f;
    if (mainWindowScale)
        factor = mainWindowScale();
    else if (prefs.loadMainScale)
        factor = prefs.loadMainScale();
    // With the mark cleared, the next opening ignores this window's saved factor, which itself
    // stays stored.
    scaleCustomized = false;
    if (prefs.saveScaleCustomized)
        prefs.saveScaleCustomized (role, false);
    CorvaleLookAndFeel::beginNativeSizeChange (*this);
    applyUiScale (factor, false);
    CorvaleLookAndFeel::endNativeSizeChange (*this);
}

// The unscaled size is stored, so it stays valid whatever factor the window next opens with.
void JamWindow::persistWindowSize()
{
    if (!prefs.saveSize)
        return;
    if (!isJam())
        prefs.saveSize (role, juce::jmax (baseWidth, baseContentWidth), juce::jmax (baseHeight, minHeight));
    else
        prefs.saveSize (role, juce::jlimit (minWidth, largestSide, baseWidth),
                        clampWorkspaceHeight (baseHeight));
}

void JamWindow::closeButtonPressed()
{
    persistWindowSize();
    cancelRevealAnimation();
    // A close during the fade would otherwise leave the hidden window partly transparent.
    setAlpha (1.0f);
    setVisible (false);
    WindowFocus::returnHome (this);
    if (onClose)
        onClose();
}

bool JamWindow::escapeKeyPressed()
{
    closeButtonPressed();
    return true;
}

void JamWindow::moved()
{
    // The frame can become known with a report that only moves the window, so resized alone would
    // miss it.
    followFrameTakenOffHints();
    juce::DialogWindow::moved();
    if (onMoved)
        onMoved();
}

void JamWindow::mouseDoubleClick (const juce::MouseEvent&)
{
    matchMainWindowScale();
}

void JamWindow::visibilityChanged()
{
    juce::DialogWindow::visibilityChanged();
    if (isOnDesktop())
        CorvaleLookAndFeel::prepareNativeWindow (*this);
    updateSizeConstrainer();
    if (!applyingSize)
        ensureClientMatchesScale();
}

void JamWindow::parentHierarchyChanged()
{
    juce::DialogWindow::parentHierarchyChanged();
    if (isOnDesktop())
        CorvaleLookAndFeel::prepareNativeWindow (*this);
    // Going on or off the desktop changes the native window and with it the known frame, which the
    // limits have to carry.
    updateSizeConstrainer();
    if (!applyingSize)
        ensureClientMatchesScale();
}

JamWindow::UiScaleHandle::UiScaleHandle (JamWindow& owner) : window (owner) {}

void JamWindow::UiScaleHandle::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void JamWindow::UiScaleHandle::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void JamWindow::UiScaleHandle::mouseDown (const juce::MouseEvent& event)
{
    dragging = true;
    window.handleDragActive = true;
    // Each drag step is computed from the factor and position at the press, so rounding does not
    // add up. Screen coordinates are needed because the grip moves with the corner it drags.
    dragStartScale = window.scale;
    dragStartPosition = event.getScreenPosition();
    if (auto* content = window.getContentComponent())
        content->setBufferedToImage (true);
    repaint();
}

void JamWindow::UiScaleHandle::mouseDrag (const juce::MouseEvent& event)
{
    if (!dragging)
        return;
    window.applyUiScale (WindowScaleGrip::factorAfterDrag (dragStartScale,
                                                           event.getScreenPosition() - dragStartPosition,
                                                           window.baseWidth, window.baseHeight),
                         false);
    repaint();
}

void JamWindow::UiScaleHandle::mouseUp (const juce::MouseEvent&)
{
    if (!dragging)
        return;
    dragging = false;
    // Cleared before the factor is applied, so that this last call also renews the size limits and
    // checks the client size. It is the one call that saves the dragged factor.
    window.handleDragActive = false;
    window.applyUiScale (window.scale, true);
    if (auto* content = window.getContentComponent())
    {
        content->setBufferedToImage (false);
        content->repaint();
    }
    repaint();
}

void JamWindow::UiScaleHandle::mouseDoubleClick (const juce::MouseEvent&)
{
    dragging = false;
    window.handleDragActive = false;
    if (auto* content = window.getContentComponent())
        content->setBufferedToImage (false);
    // JUCE sends the double click after the second mouseUp, which has just marked the factor as
    // customised; matching the main window removes that mark again.
    window.matchMainWindowScale();
    repaint();
}

void JamWindow::UiScaleHandle::paint (juce::Graphics& g)
{
    // The look draws the scale grip as its corner resizer.
    getLookAndFeel().drawCornerResizer (g, getWidth(), getHeight(), hovered || dragging, dragging);
}

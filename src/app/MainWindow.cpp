/*
 * One path decides the window's size: applyUiScale keeps the requested factor, stores the one that
 * fits in windowScale, lays out the content and sets the bounds, and resized puts any other size
 * back to that result. Start-up is a chain from beginStartup through startupStepB to startupStepC,
 * joined by callbacks that hold the window weakly, and completion is called at the end of the last
 * step. The hooks filled by createMainContent carry mini mode, start-up and minimisation to the
 * content. Place, scale and pinning are read and saved through UiScale.
 */
#include "app/MainWindow.h"

#include "app/Onboarding.h"
#include "main/MainComponent.h"
#include "look/CorvaleLookAndFeel.h"
#include "look/WindowManagerFrame.h"
#include "look/WindowScaleGrip.h"
#include "look/ThemedDialogs.h"
#include "look/MacWindowChrome.h"
#include "platform/MicrophoneAccess.h"

#include "core/Log.h"

namespace
{
constexpr int handleSize = 28;

bool isUnity (float factor)
{
    return juce::approximatelyEqual (factor, 1.0f);
}

// Where the window manager has the corner of the window's frame now.
juce::Point<int> frameTopLeft (juce::Component& window)
{
    // The frame's corner is the client area's corner less the left and top borders: a client area
    // at (101, 232) with a border of 1 and a title bar of 32 gives (100, 200). Without an answer
    // from the server the framework's own record of the position is used.
    const auto frame = WindowManagerFrame::frameOf (window);
    const auto client = WindowManagerFrame::serverPositionOf (window).value_or (window.getScreenPosition());
    return client - juce::Point<int> (frame.getLeft(), frame.getTop());
}

// Runs step after a delay on the message thread while the window still exists.
void later (MainWindow& window, int milliseconds, std::function<void (MainWindow&)> step)
{
    juce::Component::SafePointer<MainWindow> weak (&window);
    juce::Timer::callAfterDelay (milliseconds,
                                 [weak, step]
                                 {
                                     if (weak != nullptr)
                                         step (*weak);
                                 });
}
} // namespace

// The native window is made once it is set up: JUCE's Linux peer makes a window it re-creates for
// the native title bar or the resizing (and the always-on-top) visible on screen, so a window
// made at once would show, empty, long before the start-up shows it.
MainWindow::MainWindow()
    : DocumentWindow ("Tonvik", CorvaleLookAndFeel::background, DocumentWindow::allButtons, false)
{
    // This has to run before anything in this run writes the settings file. It takes an existing
    // file without onboarding state as a sign of an earlier run, so an earlier write would make a
    // new user look like an old one.
    Onboarding::noteLaunch();
    setUsingNativeTitleBar (true);
    setIcon (CorvaleLookAndFeel::headerLogo (false));
    // The size follows from the scale factor alone, so free resizing by the window's edges is off
    // and the grip does the scaling.
    setResizable (false, false);
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    setAlwaysOnTop (UiScale::loadAlwaysOnTop());

    // The content's size as built is taken as the unscaled base size, so createMainContent must
    // return it already sized. It also fills hooks, which the code further down relies on.
    auto content = createMainContent (*this, hooks);
    windowScale.setBaseSize (content->getWidth(), content->getHeight());
    // No content is set yet, so this only gives the window its unscaled size and places the grip.
    applyUiScale (1.0f, false);
    // The false keeps the window from resizing itself to its content: here the window's scale
    // decides the layout, not the other way round.
    setContentOwned (content.release(), false);

    // The grip sits beside the content on purpose: the window's own (debug) overload warns about
    // children other than the content, so the base class's call says this one is meant.
    Component::addAndMakeVisible (scaleHandle);
    scaleHandle.setAlwaysOnTop (true);
    scaleHandle.setMouseCursor (juce::MouseCursor::BottomRightCornerResizeCursor);

    // The stored factor is applied once the content is there to take the transform. It is not
    // saved again, so a factor cut down to fit a small display does not replace the stored one.
    applyUiScale (UiScale::load(), false);
    // Size and place are settled before addToDesktop, so the native window is created with its
    // final bounds.
    placeForShowing();
    setOpaque (true);
    addToDesktop();
    updateMaximiseGlyph();
}

MainWindow::~MainWindow()
{
    // A window that was never shown has only the place computed for it, which must not be recorded
    // as the user's choice.
    if (shownOnce)
        UiScale::saveMainWindowPlace (frameTopLeft (*this));
    // The content is deleted here, while the audio engine and the plug-in manager still exist.
    // Left to the base class, it would go only after these members had been destroyed.
    clearContentComponent();
}

void MainWindow::placeForShowing()
{
    // Until the window manager framed the window, room for a title bar and borders is kept.
    auto frame = WindowManagerFrame::frameOf (*this);
    if (frame.getTop() == 0)
        frame = {32, 1, 1, 1};
    juce::Rectangle<int> outer (getWidth() + frame.getLeftAndRight(), getHeight() + frame.getTopAndBottom());
    const auto saved = UiScale::loadMainWindowPlace();
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    // The saved corner picks the display, so a window left on a second display is placed there
    // again. With no display at all the window stays where it is.
    const auto* display = saved.has_value() ? displays.getDisplayForRect (outer.withPosition (*saved))
                                            : displays.getPrimaryDisplay();
    if (display == nullptr)
        return;
    const auto area = WindowManagerFrame::userAreaOf (*display);
    // Only the position of the constrained rectangle is used; the size is left alone. With a user
    // area of 1920 x 1040 at the origin, an outer 1002 x 733 saved at (1500, 500) moves to (918,
    // 307).
    outer = saved.has_value() ? outer.withPosition (*saved) : outer.withCentre (area.getCentre());
    // A window that is not shown yet is framed where its client area was asked for.
    setTopLeftPosition (outer.constrainedWithin (area).getPosition());
}

void MainWindow::applyUiScale (float factor, bool save)
{
    // requestedFactor keeps the wish and windowScale the factor that fits. A request of 1.5 where
    // the display allows 1.2 gives 1.2, and a later, smaller base size starts from 1.5 again.
    requestedFactor = UiScale::clamp (factor);
    windowScale.setScale (juce::jmin (
        requestedFactor, UiScale::maxFactorForBaseSize (windowScale.baseWidth, windowScale.baseHeight)));
    if (save)
        UiScale::save (windowScale.scale);

    // setBounds calls resized before it returns. The flag tells resized that this size is meant,
    // so it does not correct it.
    const juce::ScopedValueSetter<bool> applying (applyingScale, true);
    // resized runs only when the size changes, so the layout is applied here for the case where it
    // does not. When it does change, resized lays out again and puts the grip in the new corner.
    updateScaledContentLayout();
    setBounds (getX(), getY(), windowScale.getScaledWidth(),
               windowScale.getScaledHeight() + getTitleBarHeight());
}

void MainWindow::setUiScaleBaseSize (int width, int height)
{
    // The old bottom edge must be read before the new size is applied; keepGrowthOnScreen compares
    // against it.
    const auto bottomBefore = getScreenBounds().getBottom();
    windowScale.setBaseSize (width, height);
    // Starting from the requested factor rather than the current one lets the window grow back
    // when the new base size leaves room for it.
    applyUiScale (requestedFactor, false);
    keepGrowthOnScreen (bottomBefore);
    CorvaleLookAndFeel::endNativeSizeChange (*this);
}

void MainWindow::keepGrowthOnScreen (int bottomBefore)
{
    // A window that is not showing is left alone; showWindow places it before its first showing.
    if (!isShowing())
        return;
    const auto bounds = getScreenBounds();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (bounds);
    // Only growth downwards moves the window; shrinking leaves it in place.
    if (display == nullptr || bounds.getBottom() <= bottomBefore)
        return;
    // The size already fits the display; a window the user left hanging below the screen keeps
    // its bottom where it was, any other keeps its frame inside the user area.
    const auto frame = WindowManagerFrame::frameOf (*this);
    // Suppose the user area ends at 1040, the frame is 32 above and 1 below, and the client area
    // grows from a bottom of 1000 to span 400 to 1100. The outer bottom is 1101, past the limit of
    // 1040, so the outer top becomes 1040 - 733 = 307 and the client top 339.
    const auto outer = frame.addedTo (bounds);
    const auto userArea = WindowManagerFrame::userAreaOf (*display);
    const auto limit = juce::jmax (userArea.getBottom(), bottomBefore + frame.getBottom());
    if (outer.getBottom() <= limit)
        return;
    // The top of the user area wins over the bottom limit, so a frame taller than the area keeps
    // its title bar in reach and runs over at the bottom.
    const auto outerTop = juce::jmax (userArea.getY(), limit - outer.getHeight());
    setTopLeftPosition (bounds.getX(), outerTop + frame.getTop());
}

void MainWindow::updateMaximiseGlyph()
{
    // Content without the hook counts as being in full view.
    const bool mini = hooks.isMiniMode != nullptr && hooks.isMiniMode();
    getProperties().set ("showRestoreGlyph", !mini);
    if (auto* button = getMaximiseButton())
    {
        button->setTooltip (mini ? "Full view" : "Mini view");
        button->repaint();
    }
}

void MainWindow::toggleMiniMode()
{
    if (hooks.isMiniMode == nullptr || hooks.setMiniMode == nullptr)
        return;
    // The scale is noted before the mode changes, because a mode change may set a new base size
    // and with it another factor.
    const bool atUnity = isUnity (windowScale.scale);
    // In full view at 1.25 the first press only goes back to 1.0, and the next press, at 1.0,
    // enters the mini view. In the mini view one press does both: it returns to full view and to
    // 1.0.
    if (!hooks.isMiniMode())
    {
        if (atUnity)
            hooks.setMiniMode (true);
        else
            applyUiScale (1.0f, true);
        return;
    }
    hooks.setMiniMode (false);
    if (!atUnity)
        applyUiScale (1.0f, true);
}

void MainWindow::setPinnedOnTop (bool pinned)
{
    setAlwaysOnTop (pinned);
    UiScale::saveAlwaysOnTop (pinned);
}

void MainWindow::beginClientAreaDrag (juce::Point<int> screenPoint)
{
    // The pointer and window positions at the start are kept, and the drag works from these two
    // until it ends.
    headerDragging = true;
    dragStartMouse = screenPoint;
    dragStartWindow = getScreenPosition();
}

void MainWindow::dragClientArea (juce::Point<int> screenPoint)
{
    if (!headerDragging)
        return;
    if (hooks.noteWindowInteraction)
        hooks.noteWindowInteraction();
    // The place is computed from the start of the drag and not from the last event, so missed
    // events add no drift. A window at (100, 80) grabbed at (500, 300) goes to (120, 90) when the
    // pointer reaches (520, 310).
    setTopLeftPosition (dragStartWindow + (screenPoint - dragStartMouse));
}

void MainWindow::endClientAreaDrag()
{
    headerDragging = false;
}

void MainWindow::updateScaledContentLayout()
{
    if (auto* content = getContentComponent())
    {
        const auto factor = windowScale.scale;
        // The content keeps its base size and the transform does the scaling: 1000 x 700 at 1.25
        // keeps bounds of 1000 x 700 and covers 1250 x 875. At a factor of about 1 a plain
        // identity transform is used.
        content->setTransform (isUnity (factor) ? juce::AffineTransform()
                                                : juce::AffineTransform::scale (factor, factor));
        content->setBounds (0, getTitleBarHeight(), windowScale.baseWidth, windowScale.baseHeight);
    }
    // The grip is a child of the window and not of the content, so it keeps its size of 28 at
    // every scale.
    scaleHandle.setBounds (getWidth() - handleSize, getHeight() - handleSize, handleSize, handleSize);
    // The false brings the grip forward without taking the keyboard focus.
    scaleHandle.toFront (false);
    placeMacWindowButtons();
}

void MainWindow::placeMacWindowButtons()
{
    // The layout also runs in the constructor before addToDesktop, when there is no native window
    // to work on. The visibility, hierarchy and activation callbacks call this again later.
    if (getPeer() == nullptr || getContentComponent() == nullptr)
        return;
    MacWindowChrome::useTransparentTitleBar (*this);
    // The button's action may be called after the window is gone, so it holds the window weakly.
    juce::Component::SafePointer<MainWindow> weak (this);
    MacWindowChrome::useZoomButtonFor (*this,
                                       [weak]
                                       {
                                           if (weak != nullptr)
                                               weak->toggleMiniMode();
                                       });
}

void MainWindow::resized()
{
    // A size that came from elsewhere is put back to the one the scale demands. setSize enters
    // resized again, and the flag stops that inner call from correcting once more.
    const auto wantedHeight = windowScale.getScaledHeight() + getTitleBarHeight();
    if (!applyingScale && (getWidth() != windowScale.getScaledWidth() || getHeight() != wantedHeight))
    {
        const juce::ScopedValueSetter<bool> applying (applyingScale, true);
        setSize (windowScale.getScaledWidth(), wantedHeight);
    }
    updateScaledContentLayout();
    if (hooks.noteWindowInteraction)
        hooks.noteWindowInteraction();
}

void MainWindow::moved()
{
    DocumentWindow::moved();
    if (hooks.noteWindowInteraction)
        hooks.noteWindowInteraction();
}

void MainWindow::visibilityChanged()
{
    DocumentWindow::visibilityChanged();
    // Visibility can change before the window is on the desktop, and then there is no native
    // window to prepare.
    if (isOnDesktop())
        CorvaleLookAndFeel::prepareNativeWindow (*this);
    placeMacWindowButtons();
}

void MainWindow::parentHierarchyChanged()
{
    DocumentWindow::parentHierarchyChanged();
    if (isOnDesktop())
        CorvaleLookAndFeel::prepareNativeWindow (*this);
    placeMacWindowButtons();
}

void MainWindow::activeWindowStatusChanged()
{
    DocumentWindow::activeWindowStatusChanged();
    placeMacWindowButtons();
}

void MainWindow::paint (juce::Graphics& g)
{
    // With the native title bar this height is 0 and the base class does not paint here. The
    // window is declared opaque, so the content has to cover its whole area.
    if (g.getClipBounds().getY() < getTitleBarHeight())
        DocumentWindow::paint (g);
}

bool MainWindow::keyPressed (const juce::KeyPress& key)
{
    auto* content = getContentComponent();
    // When the focus is inside the content, the key has already passed through it on its way up to
    // the window, and passing it down again would handle it twice.
    if (content != nullptr && !content->hasKeyboardFocus (true))
        return content->keyPressed (key);
    return false;
}

void MainWindow::closeButtonPressed()
{
    // The application decides about quitting; the window neither hides nor deletes itself here.
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

void MainWindow::maximiseButtonPressed()
{
    toggleMiniMode();
}

void MainWindow::minimisationStateChanged (bool isNowMinimised)
{
    DocumentWindow::minimisationStateChanged (isNowMinimised);
    followMinimisation (isNowMinimised);
}

void MainWindow::followNativeMinimisation()
{
    // Without a native window the state counts as not minimised.
    const auto* peer = getPeer();
    followMinimisation (peer != nullptr && peer->isMinimised());
}

void MainWindow::followMinimisation (bool minimised)
{
    // The framework's report of a change the timer saw first finds the steps taken: a floating
    // bar the user closed meanwhile stays closed.
    if (minimised == minimisedFollowed)
        return;
    // The new state is recorded before the hook runs, so a report that arrives from within the
    // hook finds nothing left to do.
    minimisedFollowed = minimised;
    if (hooks.minimisationChanged)
        hooks.minimisationChanged (minimised);
    // The bar comes with the first minimisation and stays for the window's life.
    if (minimised && floatingBar == nullptr)
        floatingBar = std::make_unique<FloatingRigBar> (dynamic_cast<MainComponent*> (getContentComponent()));
    if (floatingBar != nullptr)
        floatingBar->followMinimisation (minimised);
}

void MainWindow::showWindow()
{
    // Start-up can come here twice, first for the microphone question and again in startupStepC;
    // the second call finds the window visible and changes nothing.
    if (isVisible())
        return;
    // The start-up may have grown the window since it was placed.
    const auto first = !shownOnce;
    // Only the first showing places the window. Later ones leave it where the user has moved it.
    if (first)
        placeForShowing();
    shownOnce = true;
    setVisible (true);
    // 100 looks, 50 ms apart, wait about 5 seconds for the window manager.
    if (first)
        rereadPlaceOnceFramed (100);
    CorvaleLookAndFeel::prepareNativeWindow (*this);
    CorvaleLookAndFeel::bringWindowToFrontAtLaunch (*this);
}

void MainWindow::rereadPlaceOnceFramed (int triesLeft)
{
    // The side windows docked at the start are placed beside the window's recorded place: a record
    // left where the client area was asked for, before the frame was added, docks them a title
    // bar high. The window manager marks the window as managed as it frames it and may place the
    // frame just after, so it is looked at for a second more.
    constexpr int looksOnceManaged = 20;
    if (!isVisible() || isMinimised() || triesLeft <= 0 || !WindowManagerFrame::hasWindowManager())
        return;
    auto next = triesLeft - 1;
    if (WindowManagerFrame::isManaged (*this))
    {
        // The smaller count wins: a window found managed with 79 looks left goes down to 20, about
        // one second, and the following looks count on down from there instead of starting at 20
        // again.
        next = juce::jmin (next, looksOnceManaged);
        // The place is read again only when the server and the framework disagree about it.
        if (WindowManagerFrame::serverPositionOf (*this).value_or (getScreenPosition()) !=
            getScreenPosition())
            WindowManagerFrame::rereadPlace (*this);
    }
    later (*this, 50, [next] (MainWindow& window) { window.rereadPlaceOnceFramed (next); });
}

void MainWindow::drawContentAhead()
{
    auto* content = getContentComponent();
    if (content == nullptr || isVisible())
        return;
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    // The snapshot is taken at the real pixel scale, since glyphs and pictures made for another
    // size would not serve the first frame: 1.25 on a display with scale 2 draws at 2.5. The
    // picture itself is thrown away.
    const auto scale = windowScale.scale * (display != nullptr ? (float)display->scale : 1.0f);
    [[maybe_unused]] const auto frame =
        content->createComponentSnapshot (content->getLocalBounds(), true, scale);
}

void MainWindow::beginStartup (std::function<void()> completion)
{
    // Even with a delay of 0 the step runs from a timer, after beginStartup has returned to its
    // caller. It comes before the step at 100 ms, which may open the audio device.
    later (*this, 0,
           [] (MainWindow& window)
           {
               window.drawContentAhead();
               window.audioEngine.listDevicesAhead();
           });
    later (*this, 100,
           [completion] (MainWindow& window)
           {
               auto& hooks = window.hooks;
               // Content without this hook goes on with the start-up. When the hook answers false
               // the chain ends here and completion is not called.
               if (hooks.waitingForStartup && !hooks.waitingForStartup())
                   return;
               if (MicrophoneAccess::current() != MicrophoneAccess::notDetermined)
               {
                   window.startupStepB (completion);
                   return;
               }
               if (hooks.setStartupStatus)
                   hooks.setStartupStatus ("Waiting for microphone access...");
               // The window is shown before the question is asked, so the status text can be read
               // while the answer is awaited.
               window.showWindow();
               CrashReporter::note ("Asking for microphone access");
               juce::Component::SafePointer<MainWindow> weak (&window);
               // The start-up continues after either answer; a refusal is only told later, by
               // warnIfMicrophoneDenied.
               MicrophoneAccess::request (
                   [weak, completion] (bool allowed)
                   {
                       CrashReporter::note (allowed ? "Microphone access allowed"
                                                    : "Microphone access not allowed");
                       if (weak != nullptr)
                           weak->startupStepB (completion);
                   });
           });
}

void MainWindow::startupStepB (std::function<void()> completion)
{
    // This is asked again because the microphone question can stay open for a long time, and the
    // content may no longer be waiting when the answer comes.
    if (hooks.waitingForStartup && !hooks.waitingForStartup())
        return;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    // The audio engine is initialised before the session is restored.
    audioEngine.initialise();
    CrashReporter::note ("Audio initialized in " +
                         juce::String (juce::Time::getMillisecondCounterHiRes() - started) + " ms");

    juce::Component::SafePointer<MainWindow> weak (this);
    // The last step is handed over as a callback, so a restore may finish later than the call that
    // began it. Without a restore hook it runs at once.
    auto stepC = [weak, completion]
    {
        if (weak != nullptr)
            weak->startupStepC (completion);
    };
    if (hooks.restoreStartupSession)
        hooks.restoreStartupSession (stepC);
    else
        stepC();
}

void MainWindow::startupStepC (std::function<void()> completion)
{
    showWindow();
    CrashReporter::note ("Main window shown");
    if (hooks.revealedAfterStartup)
        hooks.revealedAfterStartup();
    // The delay puts the welcome after completion has been called below and leaves the window 400
    // ms on screen first.
    later (*this, 400,
           [] (MainWindow& window)
           {
               if (window.hooks.showWelcomeIfFirstRun)
                   window.hooks.showWelcomeIfFirstRun();
           });
    warnIfMicrophoneDenied();
    if (completion)
        completion();
}

void MainWindow::warnIfMicrophoneDenied()
{
    // Any state other than denied clears the mark, so the notice appears once for each stretch of
    // denial: allowing access and later denying it again brings it back.
    if (MicrophoneAccess::current() != MicrophoneAccess::denied)
    {
        UiScale::saveMicrophoneDeniedNoticeShown (false);
        return;
    }
    CrashReporter::note ("Microphone access is off: input is silent");
    if (UiScale::loadMicrophoneDeniedNoticeShown())
        return;
    // The mark is saved before the notice opens, so quitting with it still open counts as having
    // seen it.
    UiScale::saveMicrophoneDeniedNoticeShown (true);

    const juce::String title = "Microphone access is off";
    const juce::String message =
        "The system stops Tonvik hearing any audio input, your interface included. "
        "Allow Tonvik to use the microphone in the system settings, then reopen Tonvik.";
    auto* alert = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, this);
    alert->addButton ("OPEN SETTINGS", 1, juce::KeyPress (juce::KeyPress::returnKey));
    alert->addButton ("NOT NOW", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    ThemedDialogs::compact (*alert, title, message);
    // The last argument makes the alert delete itself when it is dismissed. The callback captures
    // nothing, so it does not depend on the window still being there.
    alert->enterModalState (true,
                            juce::ModalCallbackFunction::create (
                                [] (int result)
                                {
                                    if (result == 1)
                                        MicrophoneAccess::openSystemSettings();
                                }),
                            true);
}

MainWindow::UiScaleHandle::UiScaleHandle (MainWindow& owner) : window (owner) {}

void MainWindow::UiScaleHandle::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void MainWindow::UiScaleHandle::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void MainWindow::UiScaleHandle::mouseDown (const juce::MouseEvent& event)
{
    dragging = true;
    dragStartScale = window.windowScale.scale;
    // Screen coordinates are needed because the grip moves with the window's corner during the
    // drag, which would shift positions measured inside it.
    dragStartPosition = event.getScreenPosition();
    repaint();
}

void MainWindow::UiScaleHandle::mouseDrag (const juce::MouseEvent& event)
{
    if (!dragging)
        return;
    const auto& scale = window.windowScale;
    // The factor is worked out from the scale and pointer at the start of the drag. Nothing is
    // saved for the single movements; mouseUp writes the result once.
    window.applyUiScale (WindowScaleGrip::factorAfterDrag (dragStartScale,
                                                           event.getScreenPosition() - dragStartPosition,
                                                           scale.baseWidth, scale.baseHeight),
                         false);
    repaint();
}

void MainWindow::UiScaleHandle::mouseUp (const juce::MouseEvent&)
{
    if (!dragging)
        return;
    dragging = false;
    // Applying the factor that was reached also makes it the requested one, so a pull beyond what
    // the display allows is not remembered.
    window.applyUiScale (window.windowScale.scale, true);
    repaint();
}

void MainWindow::UiScaleHandle::mouseDoubleClick (const juce::MouseEvent&)
{
    // With the drag ended, a movement or release that still follows leaves the scale at 1.0.
    dragging = false;
    window.applyUiScale (1.0f, true);
    repaint();
}

void MainWindow::UiScaleHandle::paint (juce::Graphics& g)
{
    // The look draws the scale grip as its corner resizer.
    getLookAndFeel().drawCornerResizer (g, getWidth(), getHeight(), hovered || dragging, dragging);
}

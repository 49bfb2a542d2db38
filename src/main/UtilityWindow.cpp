#include "main/UtilityWindow.h"

#include "look/CorvaleLookAndFeel.h"
#include "look/WindowFocus.h"
#include "look/WindowManagerFrame.h"

std::unique_ptr<UtilityWindow> UtilityWindow::create (const juce::String& title, juce::Component* content,
                                                      int width, int height, bool onTop)
{
    auto window = std::make_unique<UtilityWindow> (title, CorvaleLookAndFeel::panel);
    window->setUsingNativeTitleBar (true);
    window->setContentOwned (content, true);
    window->centreWithSize (juce::jmax (1, width), juce::jmax (1, height));
    // The native window is made once at its final place and size: resizing one made earlier races
    // with a slow window manager, whose late answer about the old size JUCE then takes for the
    // window's size (a Plugins window opened at its 128 x 128 minimum in the corner).
    window->addToDesktop();
    window->setAlwaysOnTop (onTop);
    return window;
}

UtilityWindow::UtilityWindow (const juce::String& title, juce::Colour background)
    : juce::DialogWindow (title, background, true, false, 1.0f)
{
}

UtilityWindow::~UtilityWindow() = default;

void UtilityWindow::present()
{
    // Reopened where it was closed, not wherever the window manager finds room.
    if (!isVisible())
        WindowManagerFrame::keepPlaceAtNextShow (*this);
    setVisible (true);
    toFront (true);
}

void UtilityWindow::visibilityChanged()
{
    juce::DialogWindow::visibilityChanged();
    CorvaleLookAndFeel::prepareNativeWindow (*this);
}

void UtilityWindow::parentHierarchyChanged()
{
    juce::DialogWindow::parentHierarchyChanged();
    CorvaleLookAndFeel::prepareNativeWindow (*this);
}

void UtilityWindow::closeButtonPressed()
{
    setVisible (false);
    WindowFocus::returnHome (this);
    if (onClose)
        onClose();
}

bool UtilityWindow::escapeKeyPressed()
{
    // One way out: whatever the close button does on hiding, Escape does too, unless the window
    // keeps that for its close button.
    if (escapeOnlyHides)
    {
        setVisible (false);
        WindowFocus::returnHome (this);
    }
    else
        closeButtonPressed();
    return true;
}

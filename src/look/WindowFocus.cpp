/*
 * Keeps one weak pointer to the window setHome named; returnHome raises that window once its
 * checks have ruled out each reason to leave the focus alone.
 */
#include "look/WindowFocus.h"

namespace
{
juce::Component::SafePointer<juce::Component> homeWindow;
} // namespace

void WindowFocus::setHome (juce::Component* window)
{
    JUCE_ASSERT_MESSAGE_THREAD
    homeWindow = window;
}

juce::Component* WindowFocus::home()
{
    return homeWindow.getComponent();
}

void WindowFocus::returnHome (const juce::Component* closed)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* window = homeWindow.getComponent();
    if (window == nullptr || window == closed || !window->isShowing() ||
        juce::Component::getCurrentlyModalComponent() != nullptr)
        return;
    if (auto* peer = window->getPeer(); peer == nullptr || peer->isMinimised())
        return;
    // The closed window may still count as active here, so it must not block the return.
    if (auto* active = juce::TopLevelWindow::getActiveTopLevelWindow();
        active != nullptr && active != closed && active != window && active->isShowing())
        return;
    window->toFront (true);
}

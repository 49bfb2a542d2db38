#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Runs the function once the component is showing and no modal window is open, checking every
// 100 ms; when retries run out it runs though the component is not showing, but never beside a
// modal window. Nothing runs once the component is gone.
void showOnceOnScreen (juce::Component* component, std::function<void()> function, int retries);

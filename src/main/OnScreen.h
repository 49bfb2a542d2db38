#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Runs the function once the component is showing, checking every 100 ms; when retries run out
// it runs anyway. Nothing runs once the component is gone.
void showOnceOnScreen (juce::Component* component, std::function<void()> function, int retries);

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The application's tooltip window. The framework takes the component it last saw the pointer on
// for the one under it, also when the pointer left while the window was minimised and no event
// told it: a tip shows only while the X server has the pointer over its component.
class PointerTooltipWindow : public juce::TooltipWindow
{
public:
    using juce::TooltipWindow::TooltipWindow;

    juce::String getTipFor (juce::Component& component) override;
};

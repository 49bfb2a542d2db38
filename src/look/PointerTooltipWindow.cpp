#include "look/PointerTooltipWindow.h"

juce::String PointerTooltipWindow::getTipFor (juce::Component& component)
{
    // Asked a few times a second, only while the framework has a component under the pointer.
    const auto pointer = juce::Desktop::getInstance().getMousePosition();
    if (!component.isShowing() ||
        !component.reallyContains (component.getLocalPoint (nullptr, pointer), true))
        return {};
    return juce::TooltipWindow::getTipFor (component);
}

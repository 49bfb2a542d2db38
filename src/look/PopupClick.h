#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A popup-menu click on Linux: the right button, or Ctrl with the left button. The framework's
// own test counts only the right button here (Ctrl-click is a popup click only on macOS).
namespace PopupClick
{
inline bool is (const juce::ModifierKeys& mods)
{
    return mods.isRightButtonDown() || (mods.isCtrlDown() && mods.isLeftButtonDown());
}
} // namespace PopupClick

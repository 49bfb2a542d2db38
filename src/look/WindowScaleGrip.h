#pragma once

#include <juce_graphics/juce_graphics.h>

// The drag rules of the corner grips: the one that scales a window (the main window and the side
// windows) and the one that scales a page's sidebar (the Practice and Jam pages).
namespace WindowScaleGrip
{
// The factor after the pointer moved by `moved` screen pixels since the press at startFactor:
// the drag projected on the window's base diagonal, one base diagonal adding 1. The corner
// follows the pointer along the diagonal, and pressing without moving changes nothing.
float factorAfterDrag (float startFactor, juce::Point<int> moved, int baseWidth, int baseHeight);

// A sidebar's factor after the pointer moved by `moved` pixels since the press at startFactor:
// every 360 pixels right or down add 1. The caller clamps it to the sidebar's own limits.
float sidebarFactorAfterDrag (float startFactor, juce::Point<int> moved);
} // namespace WindowScaleGrip

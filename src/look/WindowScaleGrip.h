#pragma once

#include <juce_graphics/juce_graphics.h>

// The drag rule of the corner grip that scales a window (the main window and the side windows).
namespace WindowScaleGrip
{
// The factor after the pointer moved by `moved` screen pixels since the press at startFactor:
// the drag projected on the window's base diagonal, one base diagonal adding 1. The corner
// follows the pointer along the diagonal, and pressing without moving changes nothing.
float factorAfterDrag (float startFactor, juce::Point<int> moved, int baseWidth, int baseHeight);
} // namespace WindowScaleGrip

/*
 * Both rules add the whole movement since the press to the factor at the press, and neither clamps
 * the result.
 */
#include "look/WindowScaleGrip.h"

namespace WindowScaleGrip
{
float factorAfterDrag (float startFactor, juce::Point<int> moved, int baseWidth, int baseHeight)
{
    const auto w = (float)juce::jmax (1, baseWidth);
    const auto h = (float)juce::jmax (1, baseHeight);
    // A 300 by 400 base dragged by (30, 40) adds 25000 / 250000 = 0.1.
    return startFactor + ((float)moved.x * w + (float)moved.y * h) / juce::jmax (w * w + h * h, 1.0f);
}

float sidebarFactorAfterDrag (float startFactor, juce::Point<int> moved)
{
    return startFactor + (float)(moved.x + moved.y) / 360.0f;
}
} // namespace WindowScaleGrip

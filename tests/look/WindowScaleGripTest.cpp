/*
 * Checks with two tables of cases how a grip drag in pixels becomes a scale factor, using static
 * functions that need no window.
 */
#include "look/WindowScaleGrip.h"

#include <gtest/gtest.h>

TEST (WindowScaleGripTest, TheDragIsProjectedOnTheBaseDiagonal)
{
    const struct
    {
        const char* label;
        float start;
        juce::Point<int> moved;
        int width, height;
        float expected;
    } cases[] = {
        {"a press without moving keeps the factor", 1.3f, {0, 0}, 1000, 600, 1.3f},
        {"one base diagonal outward adds 1", 1.0f, {1000, 600}, 1000, 600, 2.0f},
        {"a tenth inward takes 0.1", 1.2f, {-100, -60}, 1000, 600, 1.1f},
        {"across the diagonal changes nothing", 1.0f, {600, -1000}, 1000, 600, 1.0f},
        {"sideways counts by its share of the diagonal", 1.0f, {400, 0}, 300, 400, 1.48f},
        {"an empty base counts as 1 by 1", 1.0f, {1, 1}, 0, 0, 2.0f},
    };
    // The factor grows by the drag's dot product with the base size, divided by the squared
    // diagonal. For 400 px sideways on 300 by 400 that is 120000 / 250000 = 0.48.
    for (const auto& c : cases)
        EXPECT_NEAR (WindowScaleGrip::factorAfterDrag (c.start, c.moved, c.width, c.height), c.expected,
                     1e-5f)
            << c.label;
}

TEST (WindowScaleGripTest, ASidebarGrowsByOneFor360PixelsRightOrDown)
{
    const struct
    {
        float start;
        juce::Point<int> moved;
        float expected;
    } cases[] = {
        {1.2f, {0, 0}, 1.2f},   {1.0f, {360, 0}, 2.0f},  {1.0f, {0, 36}, 1.1f},
        {1.0f, {90, 90}, 1.5f}, {1.5f, {-180, 0}, 1.0f}, {1.0f, {100, -100}, 1.0f},
    };
    // Both directions are added and divided by 360: 90 and 90 give 0.5, while 100 and -100 cancel
    // out.
    for (const auto& c : cases)
        EXPECT_NEAR (WindowScaleGrip::sidebarFactorAfterDrag (c.start, c.moved), c.expected, 1e-5f)
            << c.moved.x << ", " << c.moved.y;
}

// The sessions sidebar's corner grip used with the real pointer: hovering lights it, dragging
// scales the sidebar and saves the size when the button is released, the size comes back when
// the window opens again, and a double-click returns to the normal size.
#include "JamLibraryWindowFixture.h"
#include "support/PointerInput.h"
#include "support/Waits.h"

namespace
{
class JamSidebarGripTest : public JamLibraryWindowTest
{
protected:
    juce::Point<int> gripCentre() { return jam->getSidebarResizer().getScreenBounds().getCentre(); }

    // Drags the grip by the offset and waits until the drag has ended.
    void dragGrip (juce::Point<int> offset)
    {
        auto& grip = jam->getSidebarResizer();
        ASSERT_TRUE (tonvik::test::waitUntilUnderPointer (grip));
        const auto from = gripCentre();
        ASSERT_TRUE (tonvik::test::dragFromTo (from, from + offset));
        ASSERT_TRUE (tonvik::test::pumpUntil ([&grip] { return !grip.isDragging(); }, 5000));
        tonvik::test::drainMessages();
    }
};
} // namespace

TEST_F (JamSidebarGripTest, DraggingTheGripScalesTheSidebarAndTheSizeIsKeptForTheNextOpening)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& w = openWithLibrary();
    auto& grip = w.getSidebarResizer();
    ASSERT_TRUE (tonvik::test::waitUntilUnderPointer (grip));
    ASSERT_TRUE (tonvik::test::hoverUntil (gripCentre(), [&grip] { return grip.isHovered(); }))
        << "the grip lights under the pointer";

    // 60 px right and 30 down: a quarter bigger (360 px of drag per unit of scale).
    dragGrip ({60, 30});
    EXPECT_NEAR (w.getSidebarScale(), 1.25f, 0.01f);
    EXPECT_NEAR (w.getSidebar()->getScreenBounds().getWidth(), 295, 3);
    EXPECT_NEAR (JamUiPreferences::loadSidebarScale(), w.getSidebarScale(), 1e-6f) << "saved on release";
    const auto saved = w.getSidebarScale();

    // A new window over the same preferences opens with the sidebar at the saved size.
    window.reset();
    auto& again = openWithLibrary();
    EXPECT_FLOAT_EQ (again.getSidebarScale(), saved);
    EXPECT_NEAR (again.getSidebar()->getScreenBounds().getWidth(), juce::roundToInt (236 * saved), 1);

    // Far to the left and up it stops at the smallest size.
    dragGrip ({-250, -150});
    EXPECT_FLOAT_EQ (again.getSidebarScale(), 0.85f);
    EXPECT_FLOAT_EQ (JamUiPreferences::loadSidebarScale(), 0.85f);

    // A double-click returns to the normal size and saves it.
    ASSERT_TRUE (tonvik::test::waitUntilUnderPointer (again.getSidebarResizer()));
    ASSERT_TRUE (tonvik::test::clickAt (gripCentre(), 1, false, 2));
    ASSERT_TRUE (tonvik::test::pumpUntil ([&again] { return again.getSidebarScale() == 1.0f; }, 5000));
    EXPECT_FLOAT_EQ (JamUiPreferences::loadSidebarScale(), 1.0f);
    EXPECT_EQ (again.getSidebar()->getScreenBounds().getWidth(), 236);
}

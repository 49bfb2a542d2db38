// The sessions sidebar's scale: the limits the window puts on it, the room it takes from the jam
// body, and the extra height an open LOOPS tree asks of the window.
#include "JamWindowFixture.h"
#include "jam/RiffManager.h"
#include "storage/UserMediaPaths.h"
#include "storage/UserProfileManager.h"
#include "support/Waits.h"

namespace
{
// Adds a jam library to the window fixture. The window is destroyed in the base TearDown, before
// this object's members go, so an attached library outlives the window that uses it.
class JamSidebarScaleTest : public JamWindowTest
{
protected:
    RiffRecorderComponent& openWithLibrary (int width)
    {
        // The order matters: the profile directory has to be ready before it is asked for, and
        // jams.xml has to be gone before the RiffManager is built, so that no stored jams are
        // there for it.
        UserProfileManager::ensureInitialised();
        UserProfileManager::currentDirectory().getChildFile ("jams.xml").deleteFile();
        library = std::make_unique<RiffManager>();
        auto& w = open();
        w.attachLibrary (*library);
        w.setSize (width, 700);
        return w;
    }

    std::unique_ptr<RiffManager> library;
};
} // namespace

TEST_F (JamSidebarScaleTest, TheScaleStaysWithinItsLimitsAndTheRoomTheWindowLeaves)
{
    TONVIK_REQUIRE_DISPLAY();
    struct Case
    {
        int windowWidth;
        float asked, expected;
    };
    // The scale is held between 0.85 and 1.5. At 1700 px the window would allow (1700 - 600) /
    // 224, about 4.9, so the fixed 1.5 decides. At 900 px the room decides, with about 1.34. At
    // 700 px the room gives about 0.45 and at 400 px less than zero, so the lower limit wins over
    // the room.
    const Case cases[] = {
        {1700, 1.2f, 1.2f},   {1700, 2.0f, 1.5f},           {1700, 0.5f, 0.85f},
        {1700, 0.85f, 0.85f}, {900, 1.5f, 300.0f / 224.0f}, // a 900 px window holds at most (900 - 600) / 224
        {700, 1.2f, 0.85f},   {400, 1.0f, 0.85f},           // no room at all: the smallest size, never less
    };
    auto& w = openWithLibrary (1700);
    for (const auto& c : cases)
    {
        w.setSize (c.windowWidth, 700);
        // Starts the case from a known scale instead of the one the case before left. In the
        // narrowest windows this call is limited as well.
        w.setSidebarScale (1.0f);
        w.setSidebarScale (c.asked);
        EXPECT_NEAR (w.getSidebarScale(), c.expected, 1e-4f) << c.windowWidth << " asked " << c.asked;
    }
}

TEST_F (JamSidebarScaleTest, TheScaledSidebarTakesItsRoomFromTheBodyAndTheGripFollowsItsCorner)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& w = openWithLibrary (1700);
    auto& sidebar = *w.getSidebar();
    // Taken at scale 1, before the change, so that the shift of the body can be compared with the
    // growth of the sidebar.
    const auto tabAt1 = w.songTabButton.getX();
    // getBoundsInParent includes a component's own transform, which getWidth leaves out, so it
    // gives the width the strip really takes from the window. The later widths build on it: 236 *
    // 1.25 = 295.
    ASSERT_EQ (sidebar.getBoundsInParent().getWidth(), 236);

    w.setSidebarScale (1.25f);
    EXPECT_EQ (sidebar.getBoundsInParent().getWidth(), 295);
    EXPECT_NEAR (sidebar.getBoundsInParent().getHeight(), w.getHeight(), 1);
    EXPECT_EQ (w.songTabButton.getX() - tabAt1, 295 - 236) << "the body starts right of the sidebar";
    // Every control of the sidebar is drawn bigger, not only the strip.
    EXPECT_NEAR (sidebar.collapseButton.getScreenBounds().getWidth(), 40, 1);
    const auto grip = w.getSidebarResizer().getBoundsInParent();
    EXPECT_TRUE (w.getSidebarResizer().isVisible());
    EXPECT_EQ (grip.getRight(), 295);
    EXPECT_EQ (grip.getBottom(), w.getHeight());
    EXPECT_EQ (grip.getWidth(), 28);

    // Collapsed, the strip keeps its fixed width and has no grip; expanding brings the scale back.
    sidebar.setCollapsed (true);
    // getSidebarWidth is the unscaled width, so equality here means that the 1.25 is not applied
    // while collapsed.
    EXPECT_EQ (sidebar.getBoundsInParent().getWidth(), sidebar.getSidebarWidth());
    EXPECT_FALSE (w.getSidebarResizer().isVisible());
    sidebar.setCollapsed (false);
    EXPECT_EQ (sidebar.getBoundsInParent().getWidth(), 295);
    EXPECT_TRUE (w.getSidebarResizer().isVisible());

    // The grip stays about 28 px on screen when the whole window is drawn smaller.
    w.setTransform (juce::AffineTransform::scale (0.5f));
    // A new transform leaves the component's size as it was and so brings no layout by itself. The
    // grip then makes up for the transform: 28 / 0.5 = 56.
    w.resized();
    EXPECT_EQ (w.getSidebarResizer().getWidth(), 56);
}

TEST_F (JamSidebarScaleTest, ABiggerSidebarTakesItsRoomFromTheLanesNotTheScreen)
{
    TONVIK_REQUIRE_DISPLAY();
    auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    auto& w = openWithLibrary (1700);
    w.setFormHasSectionB (true);
    looper.setBars (RiffRecorder::sectionA, 6);
    looper.setBars (RiffRecorder::sectionB, 6);
    auto lanes = [&w]
    { return w.sectionPixelWidth (RiffRecorder::sectionA) + w.sectionPixelWidth (RiffRecorder::sectionB); };
    const auto room = display->userArea.getWidth() - 112;
    // A precondition on the test display: twelve bars at 168 px need 2016 px. With a wider display
    // the lanes could keep their full width and the comparison below would show nothing.
    ASSERT_GT (12 * 168, room) << "twelve bars at full width would not fit beside the sidebar";

    const auto lanesAt1 = lanes();
    w.setSidebarScale (1.5f);
    EXPECT_LT (lanes(), lanesAt1);
    EXPECT_LE (lanes() + w.getSidebar()->getBoundsInParent().getWidth(), room);
    // The lanes give way down to 72 px a bar and no further.
    EXPECT_GE (w.getPixelsPerBar(), 72);
}

TEST_F (JamSidebarScaleTest, AnOpenLoopsTreeTallerThanTheSidebarLetsTheWindowGrowByTheRowsThatDoNotFit)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& w = openWithLibrary (1700);
    auto& sidebar = *w.getSidebar();
    const auto room = w.getPreferredContentHeight() - 146;
    sidebar.showSidebarTab (true);
    // The tree has to fit at first, or the zero extra height below would not be the starting
    // state.
    ASSERT_LT (w.loopTreeContentHeight(), room);
    EXPECT_EQ (w.extraHeightForLoops(), 0);
    EXPECT_FALSE (w.allowsVerticalWorkspaceGrow());
    EXPECT_EQ (w.getMaximumContentHeight(), w.getPreferredContentHeight());

    const auto media = UserMediaPaths::root();
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE (
            media.getChildFile ("Loop " + juce::String (i).paddedLeft ('0', 2) + ".wav").create().wasOk());
    int sizeRequests = 0;
    // Hooked up just before the refresh, so the count leaves out requests from opening and from
    // the tab change.
    w.onPreferredSizeChanged = [&sizeRequests] { ++sizeRequests; };
    w.refreshSidebar();
    EXPECT_GT (sizeRequests, 0) << "the window is asked to size itself again";
    // The row count is read from the tree, since it may hold more than the thirty new files. The
    // expected heights follow from it at 30 px a row.
    const auto rows = sidebar.loops.tree.getNumRowsInTree();
    ASSERT_GE (rows, 30);
    EXPECT_EQ (w.loopTreeContentHeight(), rows * 30);
    // The window grows by the overflow alone: 30 rows take 900 px, so a room of 500 px would ask
    // for 400 more.
    EXPECT_EQ (w.extraHeightForLoops(), rows * 30 - room);
    EXPECT_TRUE (w.allowsVerticalWorkspaceGrow());
    EXPECT_EQ (w.getMaximumContentHeight(), w.getPreferredContentHeight() + rows * 30 - room);

    // The rows count only while the tree shows.
    sidebar.showSidebarTab (false);
    EXPECT_EQ (w.extraHeightForLoops(), 0);
    EXPECT_FALSE (w.allowsVerticalWorkspaceGrow());
    sidebar.showSidebarTab (true);
    // The LOOPS tab is still the chosen one here, so it is the collapse alone that takes the extra
    // height away.
    sidebar.setCollapsed (true);
    EXPECT_EQ (w.getMaximumContentHeight(), w.getPreferredContentHeight());
}

#include "app/FloatingRigBar.h"
#include "app/MainWindow.h"
#include "app/UiScale.h"
#include "look/PointerTooltipWindow.h"
#include "look/WindowManagerFrame.h"
#include "main/AppModes.h"
#include "main/MainComponent.h"
#include "main/SideWindowDocking.h"

#include "PausedWindowManager.h"
#include "support/PointerInput.h"
#include "support/ScreenPixels.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

// The real main window in this process, on the test display.
class MainWindowTest : public TempHomeTest
{
protected:
    // A returning user: a first start would open the Welcome over the window these tests drag.
    void SetUp() override
    {
        TempHomeTest::SetUp();
        UiScale::saveOnboardingCompleted (true);
    }
};

TEST_F (MainWindowTest, TheZoomButtonReturnsTo100PercentFirstThenTogglesTheMiniView)
{
    TONVIK_REQUIRE_DISPLAY();
    MainWindow window;
    const auto fullHeight = window.getWindowScale().baseHeight;
    const auto isMini = [&] { return window.getWindowScale().baseHeight < fullHeight; };

    window.applyUiScale (1.25f, false);
    ASSERT_FLOAT_EQ (1.25f, window.getUiScale());

    window.toggleMiniMode(); // scaled: only back to 100 %, the mini view stays off
    EXPECT_FLOAT_EQ (1.0f, window.getUiScale());
    EXPECT_FALSE (isMini());
    EXPECT_FLOAT_EQ (1.0f, UiScale::load());

    window.toggleMiniMode(); // at 100 %: into the mini view
    EXPECT_TRUE (isMini());
    EXPECT_TRUE (UiScale::loadMiniMode());
    EXPECT_FALSE (window.getProperties()["showRestoreGlyph"]);
    EXPECT_EQ (window.getWindowScale().getScaledHeight(), window.getHeight());

    window.applyUiScale (1.25f, false);
    window.toggleMiniMode(); // mini view while scaled: leaves it and returns to 100 %
    EXPECT_FALSE (isMini());
    EXPECT_FLOAT_EQ (1.0f, window.getUiScale());
    EXPECT_TRUE (window.getProperties()["showRestoreGlyph"]);
}

TEST_F (MainWindowTest, TheFactorStaysWithinItsRangeAndTheDisplay)
{
    TONVIK_REQUIRE_DISPLAY();
    MainWindow window;
    const auto& scale = window.getWindowScale();
    const auto fit = UiScale::maxFactorForBaseSize (scale.baseWidth, scale.baseHeight);

    const struct
    {
        float asked, expected;
    } cases[] = {{9.0f, std::min (1.75f, fit)}, {0.1f, 0.75f}, {0.8f, 0.8f}};
    for (const auto& c : cases)
    {
        window.applyUiScale (c.asked, true);
        EXPECT_FLOAT_EQ (c.expected, window.getUiScale()) << c.asked;
        EXPECT_FLOAT_EQ (c.expected, UiScale::load()) << c.asked;
        EXPECT_EQ (scale.getScaledWidth(), window.getWidth());
        EXPECT_EQ (scale.getScaledHeight(), window.getHeight());
    }

    // A size from elsewhere never sticks.
    window.setSize (300, 300);
    EXPECT_EQ (scale.getScaledWidth(), window.getWidth());
    EXPECT_EQ (scale.getScaledHeight(), window.getHeight());
}

TEST_F (MainWindowTest, StartUpShowsTheWindowOnlyOnceItHasFinished)
{
    TONVIK_REQUIRE_DISPLAY();
    MainWindow window;
    bool finished = false;
    window.beginStartup ([&] { finished = true; });
    EXPECT_FALSE (window.isVisible());
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return finished; }, 20000));
    EXPECT_TRUE (window.isVisible());
}

TEST_F (MainWindowTest, TheCornerGripScalesAlongTheDiagonalAndSavesOnRelease)
{
    TONVIK_REQUIRE_DISPLAY();
    MainWindow window;
    bool finished = false;
    window.beginStartup ([&] { finished = true; });
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return finished && window.isShowing(); }, 20000));
    window.setTopLeftPosition (0, 0);
    ASSERT_TRUE (tonvik::test::waitUntilUnderPointer (*window.getContentComponent()));
    const auto before = window.getUiScale();

    // A tenth of the base diagonal inward takes 0.1 off the factor, as in the side windows.
    const auto& scale = window.getWindowScale();
    const auto grip = window.getScreenBounds().getBottomRight() - juce::Point<int> (10, 10);
    ASSERT_TRUE (tonvik::test::dragFromTo (
        grip, grip - juce::Point<int> (scale.baseWidth / 10, scale.baseHeight / 10)));
    ASSERT_TRUE (
        tonvik::test::pumpUntil ([&] { return std::abs (UiScale::load() - (before - 0.1f)) < 0.02f; }, 3000))
        << "factor " << window.getUiScale() << ", saved " << UiScale::load() << ", before " << before;
    EXPECT_FLOAT_EQ (UiScale::load(), window.getUiScale());
}

TEST_F (MainWindowTest, AWindowThatGrowsPaintsItsNewStripWithoutThePointerOverIt)
{
    TONVIK_REQUIRE_DISPLAY();
    MainWindow window;
    bool finished = false;
    window.beginStartup ([&] { finished = true; });
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return finished && window.isShowing(); }, 20000));
    window.setTopLeftPosition (40, 60);
    ASSERT_TRUE (tonvik::test::waitUntilSettled (window));
    tonvik::test::xdotool ({"mousemove", "1", "1"});

    // The content asks for more room, as a plug-in added to the chain does, three times: whether
    // the window paints too early depends on what it painted just before.
    auto* content = window.getContentComponent();
    for (int step = 0; step < 3; ++step)
    {
        ASSERT_TRUE (tonvik::test::drainMessages());
        const auto oldHeight = content->getHeight();
        const auto& scale = window.getWindowScale();
        window.setUiScaleBaseSize (scale.baseWidth, scale.baseHeight + 70);
        ASSERT_EQ (content->getHeight(), oldHeight + 70);

        // The corner grip is left out.
        const juce::Rectangle<int> strip (0, oldHeight, content->getWidth() - 40, 70);
        double difference = 255.0;
        EXPECT_TRUE (tonvik::test::pumpUntil (
            [&]
            {
                const auto painted = content->createComponentSnapshot (strip, true, 1.0f);
                difference = tonvik::test::meanDifference (
                    painted, tonvik::test::screenArea (content->localAreaToGlobal (strip), home()));
                return difference < 24.0;
            },
            5000))
            << "step " << step << ": the screen differs from the painted strip by " << difference
            << " per channel";
    }
}

TEST_F (MainWindowTest, AWindowThatGrowsPastTheBottomOfTheScreenMovesUp)
{
    TONVIK_REQUIRE_DISPLAY();
    MainWindow window;
    bool finished = false;
    window.beginStartup ([&] { finished = true; });
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return finished && window.isShowing(); }, 20000));
    const auto userArea = WindowManagerFrame::userAreaOf (
        *juce::Desktop::getInstance().getDisplays().getDisplayForRect (window.getScreenBounds()));
    window.setTopLeftPosition (40, userArea.getBottom() - window.getHeight() - 40);
    ASSERT_TRUE (tonvik::test::waitUntilSettled (window));
    const auto frameBottom = [&]
    { return WindowManagerFrame::frameOf (window).addedTo (window.getScreenBounds()).getBottom(); };

    // The content asks for 200 px more, as a card opening does. The window moves up at once,
    // before the window manager has a say.
    const auto& scale = window.getWindowScale();
    window.setUiScaleBaseSize (scale.baseWidth, scale.baseHeight + 200);
    EXPECT_LE (frameBottom(), userArea.getBottom());
    EXPECT_GE (window.getScreenY(), userArea.getY());
    ASSERT_TRUE (tonvik::test::waitUntilSettled (window));
    EXPECT_LE (frameBottom(), userArea.getBottom());
}

namespace
{
// The window manager's frame around the window, where the X server has it now.
juce::Rectangle<int> frameOnServer (MainWindow& window)
{
    const auto client = WindowManagerFrame::serverPositionOf (window).value_or (window.getScreenPosition());
    return WindowManagerFrame::frameOf (window).addedTo (window.getScreenBounds().withPosition (client));
}

juce::Rectangle<int> userAreaOf (MainWindow& window)
{
    return WindowManagerFrame::userAreaOf (
        *juce::Desktop::getInstance().getDisplays().getDisplayForRect (window.getScreenBounds()));
}

bool startAndShow (MainWindow& window)
{
    bool finished = false;
    window.beginStartup ([&] { finished = true; });
    return tonvik::test::pumpUntil (
        [&] { return finished && window.isShowing() && WindowManagerFrame::frameOf (window).getTop() > 0; },
        20000);
}
} // namespace

// The tool panels the user left open make the window tall from the start, and the last session's
// three plug-ins make it taller while the start-up restores them, before the window shows.
TEST_F (MainWindowTest, AWindowTheStartUpGrewShowsWithItsFrameOnTheScreen)
{
    TONVIK_REQUIRE_DISPLAY();
    UiScale::saveTunerVisible (true);
    UiScale::saveMetronomeVisible (true);
    const auto slot = [] (const char* name, const char* uri, int channels)
    {
        return juce::String ("<SLOT bypassed=\"0\" displayName=\"") + name +
               "\" midiRouted=\"0\" scenesEnabled=\"1\"><PLUGIN name=\"" + name +
               "\" format=\"LV2\" file=\"" + uri + "\" numInputs=\"" + juce::String (channels) +
               "\" numOutputs=\"" + juce::String (channels) + "\"/></SLOT>";
    };
    ASSERT_TRUE (
        UiScale::settingsFile()
            .getSiblingFile ("last_session.xml")
            .replaceWithText (
                "<SESSION version=\"1\" outputMuted=\"0\" selectedPreset=\"\"><PRESET name=\"\">" +
                slot ("GxAmplifier-X", "http://guitarix.sourceforge.net/plugins/gx_amp#GUITARIX", 1) +
                slot ("GxCabinet", "http://guitarix.sourceforge.net/plugins/gx_cabinet#CABINET", 1) +
                slot ("GxDelay-Stereo",
                      "http://guitarix.sourceforge.net/plugins/gx_delay_stereo#_delay_stereo", 2) +
                "</PRESET></SESSION>"));

    MainWindow window;
    const auto heightBefore = window.getHeight();
    ASSERT_TRUE (startAndShow (window));
    ASSERT_GT (window.getHeight(), heightBefore) << "the restored rig did not grow the window";
    EXPECT_TRUE (userAreaOf (window).contains (frameOnServer (window)))
        << frameOnServer (window).toString() << " on " << userAreaOf (window).toString();
}

TEST_F (MainWindowTest, TheWindowComesBackWhereItWasLeftAndNeverOffTheScreen)
{
    TONVIK_REQUIRE_DISPLAY();
    juce::Point<int> left;
    {
        MainWindow window;
        ASSERT_TRUE (startAndShow (window));
        const auto area = userAreaOf (window);
        window.setTopLeftPosition (area.getX() + 70, area.getY() + 90);
        ASSERT_TRUE (tonvik::test::waitUntilSettled (window));
        left = frameOnServer (window).getPosition();
    } // closed as a quit closes it
    ASSERT_EQ (UiScale::loadMainWindowPlace(), std::optional<juce::Point<int>> (left));
    {
        MainWindow window;
        ASSERT_TRUE (startAndShow (window));
        EXPECT_TRUE (
            tonvik::test::pumpUntil ([&] { return frameOnServer (window).getPosition() == left; }, 5000))
            << frameOnServer (window).toString() << ", left at " << left.toString();
    }

    // A place no display holds any more (a screen unplugged since), and places damaged on disk.
    const char* places[] = {"mainWindowX=\"-40000\" mainWindowY=\"30000\"",
                            "mainWindowX=\"99999999999999\" mainWindowY=\"-1e9\"",
                            "mainWindowX=\"left\" mainWindowY=\"\""};
    for (const auto* place : places)
    {
        ASSERT_TRUE (UiScale::settingsFile().replaceWithText (
            juce::String ("<UiSettings welcomeCompleted=\"1\" ") + place + "/>"));
        MainWindow window;
        ASSERT_TRUE (startAndShow (window)) << place;
        EXPECT_TRUE (tonvik::test::pumpUntil (
            [&] { return userAreaOf (window).contains (frameOnServer (window)); }, 5000))
            << place << ": " << frameOnServer (window).toString() << " on " << userAreaOf (window).toString();
    }
}

namespace
{
FloatingRigBar* floatingBarOnDesktop()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* bar = dynamic_cast<FloatingRigBar*> (desktop.getComponent (i)))
            return bar;
    return nullptr;
}

std::optional<juce::Point<int>> onServer (JamWindow& window)
{
    return WindowManagerFrame::serverPositionOf (window);
}

// A side window docked beside the main window, where the window manager put it and the framework
// heard of it.
bool dockedAndSettled (MainComponent& main, JamWindow& window, SideWindowDocking::Which which)
{
    return tonvik::test::pumpUntil (
               [&] { return window.isShowing() && main.getModes().getDocking().dock (which).arrived; },
               10000) &&
           tonvik::test::waitUntilSettled (window);
}

// Minimised for a while: the window manager has let go of the hidden side window, which stands at
// its frame's top-left corner, and the framework has heard of that move. Then the window takes a
// new factor, as a drag of its grip gives it, the framework hears the X server's answer and the
// main window's timer has seen to the moves.
bool withdrawnAndResized (MainComponent& main, JamWindow& window, SideWindowDocking::Which which,
                          juce::Point<int> place)
{
    const auto heard = [&]
    { return onServer (window) == std::optional<juce::Point<int>> (window.getScreenPosition()); };
    if (!tonvik::test::pumpUntil (
            [&] { return !window.isVisible() && onServer (window) != place && heard(); }, 5000))
        return false;
    window.applyUiScale (window.getUiScale() + 0.05f, false);
    const auto height = window.getHeight();
    return tonvik::test::pumpUntil (
        [&]
        {
            return tonvik::test::serverBounds (*window.getPeer()).getHeight() == height && heard() &&
                   !main.getModes().getDocking().dock (which).pending;
        },
        5000);
}

// Brought back as a click on its taskbar entry does, and back at its place: the window manager
// slides a restored window in from its taskbar corner, and a move asked for while it slides is
// taken from a passing place. The window that has the focus afterwards is the window manager's
// choice: a side window shown again may take it.
bool restore (MainWindow& window, juce::Point<int> place)
{
    const auto id = juce::String ((juce::pointer_sized_uint)window.getPeer()->getNativeHandle());
    return tonvik::test::xdotool ({"windowactivate", id}) &&
           tonvik::test::pumpUntil (
               [&]
               {
                   return window.isShowing() && window.getScreenPosition() == place &&
                          WindowManagerFrame::serverPositionOf (window) ==
                              std::optional<juce::Point<int>> (place);
               },
               5000);
}

// Shown again and put back, where the window manager put it and the framework heard of it.
bool returnedAndSettled (MainComponent& main, JamWindow& window, SideWindowDocking::Which which)
{
    return tonvik::test::pumpUntil (
               [&]
               {
                   return window.isShowing() && WindowManagerFrame::isManaged (window) &&
                          !main.getModes().getDocking().dock (which).returning;
               },
               10000) &&
           tonvik::test::waitUntilSettled (window);
}

// Shown again, framed by the window manager and where the X server has it: at its place.
bool backAt (JamWindow& window, juce::Point<int> place)
{
    return tonvik::test::pumpUntil (
        [&]
        {
            return window.isShowing() && WindowManagerFrame::frameOf (window).getTop() > 0 &&
                   onServer (window) == std::optional<juce::Point<int>> (place);
        },
        5000);
}

// Started and settled, switched to JAM, with the Jam window docked and settled beside it: the Jam
// window, or nullptr when a step failed. Where the main window stood before the switch goes to
// boundsBeforeJam.
JamWindow* startDockedInJam (MainWindow& window, juce::Rectangle<int>& boundsBeforeJam)
{
    if (!startAndShow (window) || !tonvik::test::waitUntilSettled (window))
        return nullptr;
    boundsBeforeJam = window.getScreenBounds();
    auto* main = dynamic_cast<MainComponent*> (window.getContentComponent());
    if (main == nullptr)
        return nullptr;
    main->applyAppMode (MainComponent::AppMode::Jam);
    auto* jamWindow = main->getModes().getJamWindow();
    if (jamWindow == nullptr || !dockedAndSettled (*main, *jamWindow, SideWindowDocking::Which::jam) ||
        !tonvik::test::waitUntilSettled (window))
        return nullptr;
    return jamWindow;
}
} // namespace

// The window manager minimises the window on its own (as its title-bar button or a taskbar does).
// The framework hears of that only with the window's next move or resize, and none comes here.
TEST_F (MainWindowTest, MinimisingHidesTheJamWindowAndShowsTheFloatingBarAtOnceAndRestoringBringsThemBack)
{
    TONVIK_REQUIRE_DISPLAY();
    // At the smallest factor and the screen's left edge, where it was left at the last quit, the
    // main window leaves the Jam window room on its right: neither the start-up nor the docking
    // moves it, so no move or resize of its own comes near the minimise.
    UiScale::save (0.75f);
    UiScale::saveMainWindowPlace ({0, 100});
    MainWindow window;
    juce::Rectangle<int> mainBounds;
    auto* jamWindow = startDockedInJam (window, mainBounds);
    ASSERT_NE (jamWindow, nullptr);
    auto* main = dynamic_cast<MainComponent*> (window.getContentComponent());
    ASSERT_EQ (window.getScreenBounds(), mainBounds);
    const auto jamPlace = jamWindow->getScreenPosition();
    const auto windowId = juce::String ((juce::pointer_sized_uint)window.getPeer()->getNativeHandle());

    ASSERT_TRUE (tonvik::test::xdotool ({"windowminimize", "--sync", windowId}));
    FloatingRigBar* bar = nullptr;
    EXPECT_TRUE (tonvik::test::pumpUntil (
        [&]
        {
            bar = floatingBarOnDesktop();
            return !jamWindow->isVisible() && bar != nullptr && bar->isShowing();
        },
        5000))
        << "Jam window visible " << jamWindow->isVisible() << ", bar showing "
        << (bar != nullptr && bar->isShowing());
    ASSERT_NE (bar, nullptr);
    EXPECT_FLOAT_EQ (jamWindow->getAlpha(), 1.0f);

    // The framework's late report (what it does at the window's next move or resize) takes no
    // second step: a bar the user closed meanwhile stays closed.
    bar->getCloseButton().triggerClick();
    ASSERT_TRUE (tonvik::test::drainMessages());
    ASSERT_FALSE (bar->isVisible());
    window.getPeer()->handleMovedOrResized();
    EXPECT_FALSE (bar->isVisible());
    EXPECT_FALSE (jamWindow->isVisible());
    ASSERT_TRUE (withdrawnAndResized (*main, *jamWindow, SideWindowDocking::Which::jam, jamPlace));

    ASSERT_TRUE (restore (window, mainBounds.getPosition()));
    EXPECT_TRUE (backAt (*jamWindow, jamPlace))
        << tonvik::test::describeWindow (*jamWindow) << ", was at " << jamPlace.toString();
    EXPECT_FALSE (bar->isVisible());

    // Still docked: it follows the main window.
    window.setTopLeftPosition (window.getX() + 30, window.getY());
    EXPECT_TRUE (backAt (*jamWindow, jamPlace + juce::Point<int> (30, 0)))
        << tonvik::test::describeWindow (*jamWindow) << ", was at " << jamPlace.toString();

    // A window the user moved away comes back where it was left.
    ASSERT_TRUE (dockedAndSettled (*main, *jamWindow, SideWindowDocking::Which::jam));
    const auto freePlace = jamWindow->getScreenPosition() + juce::Point<int> (120, 80);
    jamWindow->setTopLeftPosition (freePlace);
    ASSERT_TRUE (tonvik::test::pumpUntil (
        [&]
        {
            const auto& dock = main->getModes().getDocking().dock (SideWindowDocking::Which::jam);
            return dock.side == 0 && !dock.pending &&
                   onServer (*jamWindow) == std::optional<juce::Point<int>> (freePlace);
        },
        5000));
    // Minimised for long, cycle after cycle: each time it is framed anew where it stood withdrawn,
    // and it stays where it was left, not a title bar higher each time.
    const auto movedPlace = window.getScreenPosition();
    for (int cycle = 0; cycle < 4; ++cycle)
    {
        ASSERT_TRUE (tonvik::test::xdotool ({"windowminimize", "--sync", windowId}));
        ASSERT_TRUE (withdrawnAndResized (*main, *jamWindow, SideWindowDocking::Which::jam, freePlace));
        ASSERT_TRUE (restore (window, movedPlace));
        EXPECT_TRUE (backAt (*jamWindow, freePlace))
            << "cycle " << cycle << ": " << tonvik::test::describeWindow (*jamWindow) << ", left at "
            << freePlace.toString();
        EXPECT_TRUE (returnedAndSettled (*main, *jamWindow, SideWindowDocking::Which::jam));
        EXPECT_EQ (onServer (*jamWindow), std::optional<juce::Point<int>> (freePlace))
            << "cycle " << cycle << ": " << tonvik::test::describeWindow (*jamWindow);
        EXPECT_EQ (main->getModes().getDocking().dock (SideWindowDocking::Which::jam).side, 0);
    }

    // The full Practice page in its window comes back docked in the same way.
    main->applyAppMode (MainComponent::AppMode::Practice);
    main->getModes().openPracticeWindow (false);
    auto* practiceWindow = main->getModes().getPracticeWindow();
    ASSERT_NE (practiceWindow, nullptr);
    ASSERT_TRUE (dockedAndSettled (*main, *practiceWindow, SideWindowDocking::Which::practice));
    const auto practicePlace = practiceWindow->getScreenPosition();
    const auto practiceMainPlace = window.getScreenPosition();

    ASSERT_TRUE (tonvik::test::xdotool ({"windowminimize", "--sync", windowId}));
    ASSERT_TRUE (
        withdrawnAndResized (*main, *practiceWindow, SideWindowDocking::Which::practice, practicePlace));

    ASSERT_TRUE (restore (window, practiceMainPlace));
    EXPECT_TRUE (backAt (*practiceWindow, practicePlace))
        << tonvik::test::describeWindow (*practiceWindow) << ", was at " << practicePlace.toString();
}

namespace
{
// Minimised by the window manager, on its own or by a click on its title-bar button (openbox's
// theme here puts it left of maximise and close): a click that came while the window manager
// was busy with another window is made again.
bool minimise (MainWindow& window, bool byButton)
{
    const auto id = juce::String ((juce::pointer_sized_uint)window.getPeer()->getNativeHandle());
    const auto minimised = [&] { return window.getPeer()->isMinimised(); };
    if (!byButton)
        return tonvik::test::xdotool ({"windowminimize", "--sync", id}) &&
               tonvik::test::pumpUntil (minimised, 5000);
    for (int attempt = 0; attempt < 3 && !minimised(); ++attempt)
    {
        const auto outer = frameOnServer (window);
        const auto frame = WindowManagerFrame::frameOf (window);
        if (!tonvik::test::xdotool ({"mousemove", juce::String (outer.getRight() - 44),
                                     juce::String (outer.getY() + frame.getTop() / 2), "click", "1"}))
            return false;
        tonvik::test::pumpUntil (minimised, 5000);
    }
    return minimised() && tonvik::test::xdotool ({"mousemove", "5", "5"});
}

// Hidden with the minimised main window, and let go of by the window manager: the framework
// has heard where the X server has the withdrawn window, a frame off its place.
bool withdrawn (JamWindow& window, juce::Point<int> place)
{
    return tonvik::test::pumpUntil (
        [&]
        {
            return !window.isVisible() && onServer (window) != place &&
                   onServer (window) == std::optional<juce::Point<int>> (window.getScreenPosition());
        },
        5000);
}
} // namespace

// A Jam window the user left free, over the main window's edge, comes back where it was left and
// as large, after each minimise, whether the window manager or its title-bar button minimised the
// main window; and it stays free: only a drag of the user's docks it.
TEST_F (MainWindowTest, AFreeSideWindowOverTheMainWindowsEdgeComesBackWholeAndFree)
{
    TONVIK_REQUIRE_DISPLAY();
    UiScale::save (0.75f);
    UiScale::saveMainWindowPlace ({0, 100});
    MainWindow window;
    juce::Rectangle<int> mainBounds;
    auto* jamWindow = startDockedInJam (window, mainBounds);
    ASSERT_NE (jamWindow, nullptr);
    auto* main = dynamic_cast<MainComponent*> (window.getContentComponent());
    const auto& dock = main->getModes().getDocking().dock (SideWindowDocking::Which::jam);
    const auto mainPlace = window.getScreenPosition();

    for (const int over : {61, 120})
    {
        // Dropped with its left edge this far over the main window's right edge.
        const juce::Point<int> place (window.getScreenBounds().getRight() - over, mainPlace.y + 60);
        jamWindow->setTopLeftPosition (place);
        ASSERT_TRUE (tonvik::test::pumpUntil (
            [&]
            {
                return dock.side == 0 && !dock.pending &&
                       onServer (*jamWindow) == std::optional<juce::Point<int>> (place);
            },
            5000))
            << tonvik::test::describeWindow (*jamWindow);
        ASSERT_TRUE (tonvik::test::waitUntilSettled (*jamWindow));

        for (int cycle = 0; cycle < 4; ++cycle)
        {
            const auto byButton = cycle % 2 == 1;
            ASSERT_TRUE (minimise (window, byButton)) << tonvik::test::describeWindow (window);
            ASSERT_TRUE (withdrawn (*jamWindow, place)) << tonvik::test::describeWindow (*jamWindow);
            // Sized again while withdrawn, as the page's size needs change it: the size asked for
            // is the one it must come back with.
            jamWindow->applyUiScale (cycle < 2 ? 0.8f : 0.75f, false);
            const auto size = juce::Rectangle<int> (jamWindow->getWidth(), jamWindow->getHeight());

            ASSERT_TRUE (restore (window, mainPlace));
            const auto what = juce::String (over) + " px over, cycle " + juce::String (cycle) +
                              (byButton ? " (title-bar button)" : " (window manager)") + ": ";
            EXPECT_TRUE (backAt (*jamWindow, place))
                << what << tonvik::test::describeWindow (*jamWindow) << ", left at " << place.toString();
            EXPECT_TRUE (returnedAndSettled (*main, *jamWindow, SideWindowDocking::Which::jam)) << what;
            EXPECT_EQ (onServer (*jamWindow), std::optional<juce::Point<int>> (place))
                << what << tonvik::test::describeWindow (*jamWindow);
            EXPECT_EQ (tonvik::test::serverBounds (*jamWindow->getPeer()).withZeroOrigin(), size)
                << what << tonvik::test::describeWindow (*jamWindow);
            EXPECT_EQ (dock.side, 0) << what;
            EXPECT_FALSE (dock.pending) << what;
        }
    }
}

// Quit in JAM: at the next start the Jam window is shown with the main window and docked beside it
// where the window manager framed the main window, not where the start-up asked for it before the
// frame was added.
TEST_F (MainWindowTest, AJamWindowShownAtStartStandsAtItsDockedPlace)
{
    TONVIK_REQUIRE_DISPLAY();
    UiScale::save (0.75f);
    UiScale::saveMainWindowPlace ({0, 100});
    juce::Point<int> dockedOffset;
    {
        MainWindow window;
        juce::Rectangle<int> boundsBeforeJam;
        auto* jamWindow = startDockedInJam (window, boundsBeforeJam);
        ASSERT_NE (jamWindow, nullptr);
        dockedOffset = *onServer (*jamWindow) - *WindowManagerFrame::serverPositionOf (window);
    } // closed as a quit closes it

    // No nudge of the main window here: the framework is left with what it heard at the start.
    MainWindow window;
    ASSERT_TRUE (startAndShow (window));
    auto* main = dynamic_cast<MainComponent*> (window.getContentComponent());
    ASSERT_NE (main, nullptr);
    auto* jamWindow = main->getModes().getJamWindow();
    ASSERT_NE (jamWindow, nullptr);
    const auto docked = [&]
    {
        const auto mainPlace = WindowManagerFrame::serverPositionOf (window);
        const auto jamPlace = onServer (*jamWindow);
        return jamWindow->isShowing() && WindowManagerFrame::isManaged (*jamWindow) &&
               mainPlace.has_value() && jamPlace.has_value() && *jamPlace - *mainPlace == dockedOffset;
    };
    EXPECT_TRUE (tonvik::test::pumpUntil (docked, 10000))
        << tonvik::test::describeWindow (*jamWindow) << " beside " << tonvik::test::describeWindow (window)
        << ", docked " << dockedOffset.toString() << " from it";
    // The place is kept, not passed through: the window manager's late reports move it no more.
    ASSERT_TRUE (tonvik::test::waitUntilSettled (*jamWindow));
    EXPECT_TRUE (docked()) << tonvik::test::describeWindow (*jamWindow);
    EXPECT_EQ (main->getModes().getDocking().dock (SideWindowDocking::Which::jam).side, 1);
}

// Quit in JAM and started again, start after start: the Jam window comes up as high as its page,
// its transport row whole, whether the window manager frames it at once or only after the start-up
// has sized it (held up here, as on a loaded machine).
TEST_F (MainWindowTest, TheJamWindowComesUpWholeAtEveryStart)
{
    TONVIK_REQUIRE_DISPLAY();
    ASSERT_TRUE (UiScale::settingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (UiScale::settingsFile().replaceWithText (
        "<UiSettings scale=\"0.75\" riffVisible=\"1\" welcomeCompleted=\"1\" mainWindowX=\"0\" "
        "mainWindowY=\"100\"/>"));
    const bool framedLate[] = {false, true, false, true};
    for (size_t start = 0; start < std::size (framedLate); ++start)
    {
        SCOPED_TRACE ("start " + juce::String (start + 1) + (framedLate[start] ? ", framed late" : ""));
        std::optional<tonvik::test::PausedWindowManager> heldUp;
        if (framedLate[start])
        {
            heldUp.emplace();
            ASSERT_TRUE (heldUp->isPaused()) << "no window manager of the test command to hold up";
        }
        MainWindow window;
        bool finished = false;
        window.beginStartup ([&] { finished = true; });
        auto* main = dynamic_cast<MainComponent*> (window.getContentComponent());
        ASSERT_NE (main, nullptr);
        JamWindow* jamWindow = nullptr;
        ASSERT_TRUE (tonvik::test::pumpUntil (
            [&]
            {
                jamWindow = main->getModes().getJamWindow();
                return finished && jamWindow != nullptr && jamWindow->isVisible();
            },
            20000));
        // Everything the start-up asked of the window is done before the window manager wakes.
        ASSERT_TRUE (tonvik::test::drainMessages());
        if (heldUp.has_value())
            heldUp->resume();
        ASSERT_TRUE (dockedAndSettled (*main, *jamWindow, SideWindowDocking::Which::jam))
            << tonvik::test::describeWindow (*jamWindow);
        ASSERT_TRUE (tonvik::test::drainMessages());

        const auto* content = jamWindow->getContentComponent();
        ASSERT_NE (content, nullptr);
        const auto pageHeight = juce::roundToInt ((float)content->getHeight() * jamWindow->getUiScale());
        EXPECT_TRUE (tonvik::test::pumpUntil (
            [&]
            {
                return jamWindow->getHeight() == pageHeight &&
                       tonvik::test::serverBounds (*jamWindow->getPeer()).getHeight() == pageHeight;
            },
            5000))
            << tonvik::test::describeWindow (*jamWindow) << ", page " << pageHeight << " high";
    } // each closed as a quit closes it
}

namespace
{
// The application's tooltip window, showing a tip as soon as the pointer rests, and counting the
// times its timer asked for the tip of one component.
class CountingTooltips : public PointerTooltipWindow
{
public:
    explicit CountingTooltips (juce::Component& watchedComponent)
        : PointerTooltipWindow (nullptr, 0), watched (watchedComponent)
    {
    }

    juce::String getTipFor (juce::Component& component) override
    {
        if (&component == &watched)
            ++asked;
        return PointerTooltipWindow::getTipFor (component);
    }

    juce::Component& watched;
    int asked = 0;
};
} // namespace

// The pointer leaves the JAM button while the window is minimised: no event tells the framework,
// which takes the button for the one under the pointer still after the restore.
TEST_F (MainWindowTest, NoTooltipShowsAfterARestoreWithThePointerOffTheWindows)
{
    TONVIK_REQUIRE_DISPLAY();
    UiScale::save (0.75f);
    UiScale::saveMainWindowPlace ({0, 100});
    MainWindow window;
    ASSERT_TRUE (startAndShow (window));
    ASSERT_TRUE (tonvik::test::waitUntilSettled (window));
    auto* main = dynamic_cast<MainComponent*> (window.getContentComponent());
    ASSERT_NE (main, nullptr);
    auto& jamButton = main->getModeButton (MainComponent::AppMode::Jam);
    ASSERT_TRUE (jamButton.getTooltip().isNotEmpty());
    CountingTooltips tips (jamButton);
    const auto windowId = juce::String ((juce::pointer_sized_uint)window.getPeer()->getNativeHandle());
    const auto place = window.getScreenPosition();
    ASSERT_TRUE (restore (window, place));

    // Over the button its tip shows.
    ASSERT_TRUE (
        tonvik::test::hoverUntil (jamButton.getScreenBounds().getCentre(), [&] { return tips.isVisible(); }));

    ASSERT_TRUE (tonvik::test::xdotool ({"windowminimize", "--sync", windowId}));
    FloatingRigBar* bar = nullptr;
    ASSERT_TRUE (tonvik::test::pumpUntil (
        [&]
        {
            bar = floatingBarOnDesktop();
            return bar != nullptr && bar->isShowing() && !tips.isVisible();
        },
        5000));
    // Off every window: the screen's corner away from the floating bar.
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    const auto desktopPoint = bar->getScreenBounds().getCentreX() < screen.getCentreX()
                                  ? screen.getBottomRight() - juce::Point<int> (5, 5)
                                  : screen.getBottomLeft() + juce::Point<int> (5, -5);
    ASSERT_TRUE (
        tonvik::test::xdotool ({"mousemove", juce::String (desktopPoint.x), juce::String (desktopPoint.y)}));

    ASSERT_TRUE (restore (window, place));
    ASSERT_TRUE (tonvik::test::pumpUntil (
        [&] { return juce::Process::isForegroundProcess() && jamButton.isShowing(); }, 5000));
    // The tooltip window's timer asks for the button's tip again and again; none shows.
    const auto askedAtRestore = tips.asked;
    ASSERT_TRUE (
        tonvik::test::pumpUntil ([&] { return tips.asked >= askedAtRestore + 5 || tips.isVisible(); }, 5000))
        << "asked " << tips.asked;
    EXPECT_FALSE (tips.isVisible());
    // Nor when the pointer moves on the desktop.
    ASSERT_TRUE (tonvik::test::xdotool (
        {"mousemove", juce::String (desktopPoint.x), juce::String (desktopPoint.y - 40)}));
    const auto askedAfterMove = tips.asked;
    ASSERT_TRUE (
        tonvik::test::pumpUntil ([&] { return tips.asked >= askedAfterMove + 5 || tips.isVisible(); }, 5000));
    EXPECT_FALSE (tips.isVisible());
}

#include "AppProcess.h"
#include "PausedWindowManager.h"

using namespace tonvik::test;

namespace
{
// A window's client rectangle on the screen and the window manager's frame around it, from the
// X server itself.
struct Geometry
{
    juce::Rectangle<int> client;
    int frameLeft = 0, frameRight = 0, frameTop = 0;
    int outerLeft() const { return client.getX() - frameLeft; }
    int outerRight() const { return client.getRight() + frameRight; }
};

int valueAfter (const juce::String& text, const juce::String& label)
{
    return text.fromFirstOccurrenceOf (label, false, false).trim().getIntValue();
}

Geometry geometryOf (const juce::String& windowId)
{
    const auto info = outputOf ({"xwininfo", "-id", windowId});
    Geometry g;
    g.client = {valueAfter (info, "Absolute upper-left X:"), valueAfter (info, "Absolute upper-left Y:"),
                valueAfter (info, "Width:"), valueAfter (info, "Height:")};
    // _NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom
    const auto extents = juce::StringArray::fromTokens (
        outputOf ({"xprop", "-id", windowId, "_NET_FRAME_EXTENTS"}).fromFirstOccurrenceOf ("=", false, false),
        ",", "");
    if (extents.size() == 4)
    {
        g.frameLeft = extents[0].trim().getIntValue();
        g.frameRight = extents[1].trim().getIntValue();
        g.frameTop = extents[2].trim().getIntValue();
    }
    return g;
}
} // namespace

class SideWindowsAppTest : public TempHomeTest
{
};

TEST_F (SideWindowsAppTest, TheJamWindowDocksAtTheMainWindowsEdgeSnapsBackAndEscapeReturnsToPlay)
{
    TONVIK_REQUIRE_DISPLAY();
    // The main window at its smallest factor leaves room for the Jam window beside it on this
    // 1600 px screen, whatever width the Jam page asks for once it has laid itself out.
    const auto uiSettings = settingsRoot().getChildFile ("Profiles/Default/ui_settings.xml");
    ASSERT_TRUE (uiSettings.getParentDirectory().createDirectory());
    ASSERT_TRUE (uiSettings.replaceWithText ("<UiSettings scale=\"0.75\"/>"));
    Process app;
    ASSERT_TRUE (startTonvik (app));
    const auto mainId = windowOf (app.pid(), "Tonvik");
    // Other tests' windows on the shared display make the window manager place a new window
    // wherever there is room; at the screen's left edge the Jam window has room on its right.
    ASSERT_TRUE (outputOf ({"xdotool", "windowmove", mainId, "0", "100"}).isEmpty());
    ASSERT_TRUE (pumpUntil ([&] { return geometryOf (mainId).outerLeft() < 40; }, 5000))
        << geometryOf (mainId).client.toString();

    ASSERT_TRUE (pressKeyUntil (mainId, "j", [] { return appLog().contains ("Mode: Jam"); }));
    juce::String jamId;
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            jamId = windowOf (app.pid(), "Jam");
            return jamId.isNotEmpty() && isViewable (jamId) && geometryOf (jamId).frameTop > 0;
        },
        10000))
        << "Jam window \"" << jamId << "\" viewable " << (jamId.isNotEmpty() && isViewable (jamId))
        << ", frame top " << (jamId.isNotEmpty() ? geometryOf (jamId).frameTop : -1) << "\n"
        << appLog().getLastCharacters (3000);

    // Docked: the Jam window's outer edge touches the main window, its page level with the header
    // card (16 px down the main window's content at the factor 0.75), yet never above the screen.
    const auto headerTop = juce::roundToInt (16 * 0.75f);
    auto docked = [&]
    {
        const auto m = geometryOf (mainId);
        const auto j = geometryOf (jamId);
        return (j.outerRight() == m.client.getX() || j.outerLeft() == m.client.getRight()) &&
               j.client.getY() == juce::jmax (m.client.getY() + headerTop, j.frameTop);
    };
    ASSERT_TRUE (pumpUntil (docked, 10000))
        << geometryOf (jamId).client.toString() << " beside " << geometryOf (mainId).client.toString();

    // Dropped 200 px over the main window it stays free; dropped 20 px from the edge it snaps back.
    // (The window is moved towards the main window: beyond it lies the screen's edge.)
    const auto before = geometryOf (jamId);
    const auto away = before.outerRight() == geometryOf (mainId).client.getX() ? 1 : -1;
    auto moveTo = [&] (int x, int y)
    {
        return outputOf ({"xdotool", "windowmove", "--sync", jamId, juce::String (x), juce::String (y)})
            .isEmpty();
    };
    ASSERT_TRUE (moveTo (before.client.getX() + away * 200, before.client.getY() + 30));
    ASSERT_TRUE (pumpUntil (
        [&] { return std::abs (geometryOf (jamId).client.getX() - before.client.getX()) > 100; }, 5000))
        << geometryOf (jamId).client.toString();
    juce::Thread::sleep (300); // a few of the main window's ticks: the window stays where it was dropped
    EXPECT_FALSE (docked()) << geometryOf (jamId).client.toString();
    ASSERT_TRUE (moveTo (before.client.getX() + away * 20, before.client.getY() + 30));
    EXPECT_TRUE (pumpUntil (docked, 10000))
        << geometryOf (jamId).client.toString() << " beside " << geometryOf (mainId).client.toString();

    // Escape closes the Jam window the way its close button does: JAM ends, PLAY is back.
    EXPECT_TRUE (pressKeyUntil (jamId, "Escape", [] { return appLog().contains ("Mode: Play"); }))
        << appLog();
    EXPECT_TRUE (pumpUntil ([&] { return !isViewable (jamId); }, 5000));
    EXPECT_TRUE (quitTonvik (app));
}

namespace
{
// The client corner of the process's main window and whether its Jam window is docked beside it,
// its page level with the header card at the factor 0.75, as the X server has them.
bool jamDockedBeside (const juce::String& mainId, const juce::String& jamId)
{
    if (!isViewable (mainId) || !isViewable (jamId))
        return false;
    const auto m = geometryOf (mainId);
    const auto j = geometryOf (jamId);
    const auto headerTop = juce::roundToInt (16 * 0.75f);
    return j.frameTop > 0 && (j.outerRight() == m.client.getX() || j.outerLeft() == m.client.getRight()) &&
           j.client.getY() == juce::jmax (m.client.getY() + headerTop, j.frameTop);
}

// Started in JAM as the last quit left it: the main window shown and framed, the Jam window docked
// beside it. The main window's id goes to mainId.
bool startDockedInJam (Process& app, juce::String& mainId)
{
    if (!startTonvik (app))
        return false;
    mainId = windowOf (app.pid(), "Tonvik");
    juce::String jamId;
    return pumpUntil (
        [&]
        {
            jamId = windowOf (app.pid(), "Jam");
            return jamId.isNotEmpty() && geometryOf (mainId).frameTop > 0 && jamDockedBeside (mainId, jamId);
        },
        20000);
}
} // namespace

// The place the window asks the window manager for (its size hints), as xprop prints it.
juce::String askedPlace (const juce::String& windowId)
{
    return outputOf ({"xprop", "-id", windowId, "WM_NORMAL_HINTS"})
        .fromFirstOccurrenceOf ("user specified location:", false, false)
        .upToFirstOccurrenceOf ("\n", false, false)
        .trim();
}

// The last quit left the main window where the Jam window has no room on either side: at the
// factor 0.75, its frame's corner at (600, 294) on this 1600 px screen.
class MainWindowMakingRoomTest : public SideWindowsAppTest
{
protected:
    static constexpr int leftX = 600, leftY = 294;

    void SetUp() override
    {
        SideWindowsAppTest::SetUp();
        leaveWithoutRoom();
    }

    static void leaveWithoutRoom()
    {
        const auto uiSettings = settingsRoot().getChildFile ("Profiles/Default/ui_settings.xml");
        ASSERT_TRUE (uiSettings.getParentDirectory().createDirectory());
        ASSERT_TRUE (uiSettings.replaceWithText (
            "<UiSettings scale=\"0.75\" riffVisible=\"1\" welcomeCompleted=\"1\" mainWindowX=\"" +
            juce::String (leftX) + "\" mainWindowY=\"" + juce::String (leftY) + "\"/>"));
    }

    // Starts after start, each quit in JAM: the main window's client area stands where it was left
    // each time, with the Jam window docked beside it. The first start's corner goes to leftAt.
    void startAgainAndAgain (juce::Point<int> leftAt, int starts)
    {
        for (int start = 1; start <= starts; ++start)
        {
            Process app;
            juce::String mainId;
            ASSERT_TRUE (startDockedInJam (app, mainId)) << "start " << start << "\n"
                                                         << appLog().getLastCharacters (3000);
            const auto corner = geometryOf (mainId).client.getPosition();
            EXPECT_EQ (corner.toString(), leftAt.toString()) << "start " << start;
            leftAt = corner;
            ASSERT_TRUE (quitTonvik (app));
        }
    }
};

// Each start moves the main window sideways to make room, before the framework has heard where
// the window manager framed it.
TEST_F (MainWindowMakingRoomTest, TheMainWindowReopensWhereItWasLeftStartAfterStart)
{
    TONVIK_REQUIRE_DISPLAY();
    Process app;
    juce::String mainId;
    ASSERT_TRUE (startDockedInJam (app, mainId)) << appLog().getLastCharacters (3000);
    const auto first = geometryOf (mainId);
    EXPECT_EQ (first.client.getY() - first.frameTop, leftY);
    ASSERT_TRUE (quitTonvik (app));
    startAgainAndAgain (first.client.getPosition(), 3);
}

// The window manager takes the main window on only after the start moved it aside: the window is
// framed at the height where it was left, not at the top of the screen nor a frame off, and stays
// there start after start. When it frames the window elsewhere (here a move of another program,
// asked for while the window manager was held up), the window is asked back.
TEST_F (MainWindowMakingRoomTest, AWindowManagerSlowToFrameTheWindowLeavesItAtItsHeight)
{
    TONVIK_REQUIRE_DISPLAY();
    const struct
    {
        const char* name;
        bool movedElsewhere;
    } cases[] = {{"framed where asked", false}, {"framed elsewhere", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        leaveWithoutRoom();
        PausedWindowManager windowManager;
        ASSERT_TRUE (windowManager.isPaused()) << "no window manager of the test command to pause";
        Process app;
        ASSERT_TRUE (app.start ({tonvikExecutable().getFullPathName()}));
        juce::String mainId;
        ASSERT_TRUE (pumpUntil (
            [&]
            {
                mainId = windowOf (app.pid(), "Tonvik");
                return mainId.isNotEmpty() && !askedPlace (mainId).startsWith (juce::String (leftX) + ",");
            },
            45000))
            << askedPlace (mainId) << "\n"
            << appLog().getLastCharacters (3000);
        if (c.movedElsewhere)
        {
            ASSERT_TRUE (xdotool ({"windowmove", mainId, "40", "60"}));
        }
        windowManager.resume();

        juce::String jamId;
        ASSERT_TRUE (pumpUntil (
            [&]
            {
                jamId = windowOf (app.pid(), "Jam");
                return jamId.isNotEmpty() && geometryOf (mainId).frameTop > 0 &&
                       jamDockedBeside (mainId, jamId);
            },
            20000))
            << geometryOf (mainId).client.toString();
        const auto first = geometryOf (mainId);
        EXPECT_EQ (first.client.getY() - first.frameTop, leftY) << first.client.toString();
        ASSERT_TRUE (quitTonvik (app));
        if (!c.movedElsewhere)
            startAgainAndAgain (first.client.getPosition(), 2);
    }
}

#include "look/ComponentIds.h"
#include "look/CorvaleLookAndFeel.h"
#include "main/JamWindow.h"
#include "support/PointerInput.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

using tonvik::test::pumpMessages;
using tonvik::test::pumpUntil;
using Role = JamWindow::Role;

namespace
{
// The side windows' preferences in memory, as ui_settings.xml would hold them.
struct Store
{
    std::map<int, float> scale;
    std::map<int, bool> customized;
    std::map<int, juce::Point<int>> size;
    bool jamWidthCustomized = false;

    JamWindow::Preferences preferences()
    {
        JamWindow::Preferences prefs;
        prefs.loadScale = [this] (Role role) { return scale.count ((int)role) ? scale[(int)role] : 1.0f; };
        prefs.saveScale = [this] (Role role, float factor) { scale[(int)role] = factor; };
        prefs.loadScaleCustomized = [this] (Role role) { return customized[(int)role]; };
        prefs.saveScaleCustomized = [this] (Role role, bool value) { customized[(int)role] = value; };
        prefs.loadSize = [this] (Role role, int width, int height)
        { return size.count ((int)role) ? size[(int)role] : juce::Point<int> (width, height); };
        prefs.saveSize = [this] (Role role, int width, int height) { size[(int)role] = {width, height}; };
        prefs.loadJamWidthCustomized = [this] { return jamWidthCustomized; };
        prefs.saveJamWidthCustomized = [this] (bool value) { jamWidthCustomized = value; };
        prefs.maxFactorForBaseSize = [] (int, int) { return JamWindow::maxFactor; };
        return prefs;
    }
};

class Page : public juce::Component
{
public:
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkslategrey); }
};
} // namespace

class JamWindowTest : public TempHomeTest
{
protected:
    std::unique_ptr<JamWindow> open (Role role, float mainFactor, juce::Point<int> room = {})
    {
        auto window = std::make_unique<JamWindow> (role, store.preferences());
        window->setContentNonOwned (&page, false);
        window->mainWindowScale = [mainFactor] { return mainFactor; };
        if (room.x > 0)
            window->availableSpace = [room] { return room; };
        if (role == Role::Practice)
            window->setUiScaleBaseSize (1040, 580, true, 0, 0);
        else
            window->setUiScaleBaseSize (1200, 600, true, 700, 900);
        window->openWithPreferredScale (mainFactor);
        return window;
    }

    Store store;
    Page page;
    CorvaleLookAndFeel laf;
};

TEST_F (JamWindowTest, OpeningTakesTheSavedSizeAndTheMainFactorUnlessTheUserChoseOne)
{
    TONVIK_REQUIRE_DISPLAY();
    // Without the width flag the Jam window opens at the page's smallest width, whatever was saved.
    store.size[(int)Role::Jam] = {1500, 650};
    auto jam = open (Role::Jam, 1.0f);
    EXPECT_EQ (jam->getBaseSize(), juce::Point<int> (900, 650));
    jam.reset();
    store.jamWidthCustomized = true;
    jam = open (Role::Jam, 1.0f);
    EXPECT_EQ (jam->getBaseSize(), juce::Point<int> (1500, 650));
    jam.reset();

    // A factor the user chose caps the main window's; without it the main window's factor wins.
    store.scale[(int)Role::Practice] = 0.9f;
    store.customized[(int)Role::Practice] = true;
    auto practice = open (Role::Practice, 1.25f);
    EXPECT_FLOAT_EQ (practice->getUiScale(), 0.9f);
    EXPECT_EQ (practice->getWidth(), juce::roundToInt (1040 * 0.9f));
    practice.reset();
    store.customized[(int)Role::Practice] = false;
    practice = open (Role::Practice, 1.25f);
    EXPECT_FLOAT_EQ (practice->getUiScale(), 1.25f);
    practice.reset();

    // The room beside the main window lowers the factor, never below 0.75.
    practice = open (Role::Practice, 1.25f, {1040 + 2, 2000});
    EXPECT_NEAR (practice->getUiScale(), 1.0f, 0.01f);
    practice.reset();
    practice = open (Role::Practice, 1.25f, {300, 2000});
    EXPECT_FLOAT_EQ (practice->getUiScale(), 0.75f);
}

TEST_F (JamWindowTest, AJamWidthGivenThroughTheWindowManagerComesBackAtTheNextOpening)
{
    TONVIK_REQUIRE_DISPLAY();
    auto jam = open (Role::Jam, 1.0f);
    jam->setTopLeftPosition (20, 20);
    jam->revealAnimated();
    // Framed by the window manager, so that it is the one to apply a new size.
    ASSERT_TRUE (pumpUntil (
        [&] {
            return jam->isShowing() && jam->getPeer() != nullptr &&
                   (bool)jam->getPeer()->getFrameSizeIfPresent();
        },
        5000));
    EXPECT_FALSE (store.jamWidthCustomized) << "showing the window is no resize by the user";

    // The user resizes it through the window manager: openbox's Alt + right-button drag, from
    // the right part of the window outward. The window manager applies each size itself, and the
    // window sees them while the button is still held.
    ASSERT_TRUE (tonvik::test::waitUntilSettled (*jam));
    const auto before = jam->getWidth();
    const auto bounds = jam->getScreenBounds();
    const juce::Point<int> grab (bounds.getRight() - 30, bounds.getCentreY());
    juce::StringArray drag{"mousemove",
                           juce::String (grab.x),
                           juce::String (grab.y),
                           "sleep",
                           "0.1",
                           "keydown",
                           "alt",
                           "mousedown",
                           "3"};
    for (int step = 1; step <= 8; ++step)
        drag.addArray (
            {"sleep", "0.03", "mousemove", juce::String (grab.x + 20 * step), juce::String (grab.y)});
    ASSERT_TRUE (tonvik::test::xdotool (drag));
    const auto resized = pumpUntil ([&] { return jam->getWidth() > before + 100; }, 5000);
    tonvik::test::xdotool ({"mouseup", "3", "keyup", "alt"});
    ASSERT_TRUE (resized) << jam->getWidth();
    EXPECT_TRUE (store.jamWidthCustomized);
    const auto given = jam->getBaseSize().x;
    EXPECT_GT (given, before + 100);
    jam->closeButtonPressed();
    jam.reset();

    jam = open (Role::Jam, 1.0f);
    EXPECT_EQ (jam->getBaseSize().x, given);
}

// The Jam window follows the page's preferred width by the factor the user gave it, or keeps its
// width within the page's limits when told to.
TEST_F (JamWindowTest, AJamWidthFollowsThePagesWidthByItsFactorOrStaysWhenKept)
{
    TONVIK_REQUIRE_DISPLAY();
    store.jamWidthCustomized = true;
    store.size[(int)Role::Jam] = {1500, 650};
    auto jam = open (Role::Jam, 1.0f); // preferred 1200: a factor of 1.25
    ASSERT_EQ (jam->getBaseSize().x, 1500);
    struct Step
    {
        int preferred, minimum;
        bool keep;
        int width;
    };
    for (const auto& step :
         std::vector<Step>{{1600, 900, false, 2000},  // followed by the factor
                           {1200, 900, true, 2000},   // kept: its factor is now 2000 / 1200
                           {1000, 900, false, 1667},  // 2000 / 1200 of 1000
                           {2000, 1800, true, 1800},  // kept, but never under the page's smallest width
                           {2000, 900, false, 1800}}) // the factor kept the width it came to
    {
        SCOPED_TRACE (step.preferred);
        jam->setUiScaleBaseSize (step.preferred, 600, true, 700, step.minimum, step.keep);
        EXPECT_EQ (jam->getBaseSize().x, step.width);
        EXPECT_EQ (jam->getWidth(), step.width);
    }
}

TEST_F (JamWindowTest, ATopEdgeDragAloneChangesNothingVerticallyForPractice)
{
    JamWindow::PracticeConstrainer constrainer;
    constrainer.fixTopEdge = true;
    const juce::Rectangle<int> previous (100, 100, 1040, 600);
    auto dragged = previous.withTop (50);
    constrainer.checkBounds (dragged, previous, {0, 0, 4000, 4000}, true, false, false, false);
    EXPECT_EQ (dragged, previous);
    auto both = juce::Rectangle<int> (100, 50, 1040, 700);
    constrainer.checkBounds (both, previous, {0, 0, 4000, 4000}, true, false, true, false);
    EXPECT_EQ (both, juce::Rectangle<int> (100, 50, 1040, 700));
}

TEST_F (JamWindowTest, TheGripScalesAlongTheDiagonalSavesOnReleaseAndDoubleClickReturnsToTheMainFactor)
{
    TONVIK_REQUIRE_DISPLAY();
    auto window = open (Role::Practice, 1.0f);
    window->setTopLeftPosition (20, 20);
    window->revealAnimated();
    ASSERT_TRUE (pumpUntil ([&] { return window->isShowing() && window->getAlpha() > 0.99f; }, 3000));

    // The drag starts once the window manager has put the window where JUCE thinks it is and the
    // grip has the pointer.
    auto gripHasThePointer = [] (juce::Point<int> at)
    {
        auto* under = juce::Desktop::getInstance().findComponentAt (at);
        return under != nullptr && under->isMouseOver();
    };
    ASSERT_TRUE (tonvik::test::waitUntilSettled (*window));

    // A tenth of the base diagonal outward adds 0.1 to the factor.
    const auto grip = window->getScreenBounds().getBottomRight() - juce::Point<int> (10, 10);
    ASSERT_TRUE (tonvik::test::hoverUntil (grip, [&] { return gripHasThePointer (grip); }));
    ASSERT_TRUE (tonvik::test::dragFromTo (grip, grip + juce::Point<int> (104, 58)));
    ASSERT_TRUE (pumpUntil ([&] { return store.customized[(int)Role::Practice]; }, 3000));
    EXPECT_NEAR (window->getUiScale(), 1.1f, 0.02f);
    EXPECT_NEAR (store.scale[(int)Role::Practice], window->getUiScale(), 0.001f);

    const auto newGrip = window->getScreenBounds().getBottomRight() - juce::Point<int> (10, 10);
    ASSERT_TRUE (tonvik::test::hoverUntil (newGrip, [&] { return gripHasThePointer (newGrip); }));
    ASSERT_TRUE (tonvik::test::clickAt (newGrip, 1, false, 2));
    ASSERT_TRUE (pumpUntil ([&] { return !store.customized[(int)Role::Practice]; }, 3000));
    EXPECT_FLOAT_EQ (window->getUiScale(), 1.0f);
}

TEST_F (JamWindowTest, CloseSavesTheSizeAndHidesAtFullAlphaAndEscapeDoesTheSame)
{
    TONVIK_REQUIRE_DISPLAY();
    int closes = 0;
    auto window = open (Role::Practice, 1.0f);
    window->onClose = [&closes] { ++closes; };
    window->revealAnimated();
    // The window manager's late answer to the first size would take JUCE's record back to it.
    ASSERT_TRUE (tonvik::test::waitUntilSettled (*window));
    window->setSize (1200, 700);
    ASSERT_TRUE (tonvik::test::waitUntilSettled (*window)) << tonvik::test::describeWindow (*window);
    ASSERT_EQ (juce::Point<int> (window->getWidth(), window->getHeight()), juce::Point<int> (1200, 700));

    window->closeButtonPressed();
    EXPECT_FALSE (window->isVisible());
    EXPECT_FLOAT_EQ (window->getAlpha(), 1.0f);
    EXPECT_EQ (closes, 1);
    EXPECT_EQ (store.size[(int)Role::Practice], juce::Point<int> (1200, 700));

    window->revealAnimated();
    ASSERT_TRUE (pumpUntil ([&] { return window->isShowing(); }, 3000));
    EXPECT_TRUE (window->escapeKeyPressed());
    EXPECT_FALSE (window->isVisible());
    EXPECT_EQ (closes, 2);
}

TEST_F (JamWindowTest, TheEndOfAMainWindowMoveLeavesTheSideWindowsSizeAsItWas)
{
    TONVIK_REQUIRE_DISPLAY();
    // At 0.75 some base widths land on half a pixel: taken back from the client they would round
    // off to a neighbour, and the Jam window would count as widened by the user.
    store.jamWidthCustomized = true;
    for (const auto role : {Role::Jam, Role::Practice})
        for (int extra = 1; extra <= 4; ++extra)
        {
            const auto width = (role == Role::Jam ? 900 : 1040) + extra;
            SCOPED_TRACE ((role == Role::Jam ? "Jam " : "Practice ") + juce::String (width));
            store.size[(int)role] = {width, 700};
            auto window = open (role, 0.75f);
            ASSERT_EQ (window->getBaseSize(), juce::Point<int> (width, 700));
            window->setNativeInteraction (true);
            EXPECT_TRUE ((bool)window->getProperties()[PropertyKeys::nativeWindowInteraction]);
            window->setNativeInteraction (false);
            EXPECT_FALSE ((bool)window->getProperties()[PropertyKeys::nativeWindowInteraction]);
            EXPECT_EQ (window->getBaseSize(), juce::Point<int> (width, 700));
            EXPECT_EQ (store.size[(int)role], juce::Point<int> (width, 700));
        }
}

// The stepper: its zones, one step per click, the preset menu on a plain click of the value, and
// double-clicks that spare the zones; clicked with the real pointer in a window.
#include "look/CorvaleLookAndFeel.h"
#include "look/StepperSlider.h"
#include "support/PointerInput.h"
#include "support/TestSupport.h"

namespace
{
class StepperSliderTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        juce::LookAndFeel::setDefaultLookAndFeel (&laf);
        window = std::make_unique<juce::DocumentWindow> ("Stepper", CorvaleLookAndFeel::panel, 0, false);
        window->setUsingNativeTitleBar (true);
        tempo.setRange (50.0, 150.0, 1.0);
        tempo.stepSize = 5.0;
        tempo.presetValues = {50, 60, 70, 75, 80, 85, 90, 95, 100, 110, 120};
        tempo.setDoubleClickReturnValue (true, 100.0);
        tempo.setVerticalStepButtons (true);
        content.setSize (320, 160);
        content.addAndMakeVisible (tempo);
        tempo.setBounds (100, 60, 112, 36);
        window->setContentNonOwned (&content, true);
        window->setTopLeftPosition (120, 120);
        tonvik::test::showOnDesktop (*window);
        tonvik::test::waitUntilUnderPointer (tempo);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        tonvik::test::drainMessages();
        window.reset();
        content.removeAllChildren();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        TempHomeTest::TearDown();
    }

    bool click (juce::Point<int> local, int button = 1, int count = 1)
    {
        return tonvik::test::clickAt (tempo.localPointToGlobal (local), button, false, count);
    }

    static int openMenuItems()
    {
        for (auto& menu : CorvaleLookAndFeel::openMenuWindows())
            if (menu != nullptr)
                return menu->getNumChildComponents();
        return -1;
    }

    CorvaleLookAndFeel laf;
    juce::Component content;
    StepperSlider tempo;
    std::unique_ptr<juce::DocumentWindow> window;
};
} // namespace

TEST_F (StepperSliderTest, ZonesFollowTheLayoutAndTheEnabledState)
{
    struct Case
    {
        bool vertical, enabled;
        juce::Point<int> point;
        int zone;
    };
    // 112 x 36: vertical strip of 30 px at the right; horizontal zones of 22 px at each end.
    const Case cases[] = {
        {true, true, {100, 5}, 1},  {true, true, {100, 30}, -1}, {true, true, {81, 5}, 0},
        {true, true, {5, 5}, 0},    {false, true, {5, 18}, -1},  {false, true, {90, 18}, 1},
        {false, true, {60, 18}, 0}, {true, false, {100, 5}, 0},
    };
    for (const auto& c : cases)
    {
        tempo.setVerticalStepButtons (c.vertical);
        tempo.setEnabled (c.enabled);
        EXPECT_EQ (tempo.zoneAt (c.point), c.zone) << c.point.toString() << (c.vertical ? " vertical" : "");
    }
}

TEST_F (StepperSliderTest, ClicksStepOnceOpenPresetsAndSpareTheZonesFromDoubleClicks)
{
    TONVIK_REQUIRE_DISPLAY();
    int changes = 0;
    tempo.onValueChange = [&changes] { ++changes; };

    // The upper half of the strip at 148 gives 150, not 153.
    tempo.setValue (148.0, juce::dontSendNotification);
    ASSERT_TRUE (click ({100, 8}));

    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return changes > 0; }, 2000));
    EXPECT_EQ (tempo.getValue(), 150.0);
    // A double-click on a zone steps twice and never resets to 100.
    tempo.setValue (120.0, juce::dontSendNotification);
    ASSERT_TRUE (click ({100, 28}, 1, 2));
    EXPECT_TRUE (tonvik::test::pumpUntil ([&] { return tempo.getValue() == 110.0; }, 10000));
    EXPECT_EQ (tempo.getValue(), 110.0);

    // A plain click on the value opens the eleven presets; a right-click does not.
    ASSERT_TRUE (click ({30, 18}, 3));
    tonvik::test::drainMessages();
    EXPECT_EQ (openMenuItems(), -1);
    ASSERT_TRUE (click ({30, 18}));
    ASSERT_TRUE (tonvik::test::pumpUntil ([] { return openMenuItems() > 0; }, 2000));
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (tonvik::test::pumpUntil ([] { return openMenuItems() < 0; }, 10000));

    // The menu's choice sets the value.
    tempo.showPresets();
    ASSERT_TRUE (tonvik::test::pumpUntil ([] { return openMenuItems() > 0; }, 2000));
    ASSERT_TRUE (tonvik::test::xdotool ({"key", "Down", "Down", "Down", "Down", "Return"}));
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return tempo.getValue() == 75.0; }, 2000));
}

TEST_F (StepperSliderTest, TheValueTextShowsTheControlsTooltip)
{
    TONVIK_REQUIRE_DISPLAY();
    tempo.setTooltip ("Playback speed");
    // What the pointer rests on over the value, as the tooltip window finds it.
    auto* under = tempo.getComponentAt (tempo.getLocalBounds().getCentre());
    ASSERT_NE (under, nullptr);
    EXPECT_NE (under, &tempo) << "the value text stands over the slider";
    auto* client = dynamic_cast<juce::TooltipClient*> (under);
    ASSERT_NE (client, nullptr);
    EXPECT_EQ (client->getTooltip(), "Playback speed");
}

TEST_F (StepperSliderTest, ATypeOnClickStepperOpensItsTextOnAPlainClickAnywhereOnTheValue)
{
    TONVIK_REQUIRE_DISPLAY();
    tempo.setVerticalStepButtons (false);
    tempo.typeOnClick = true;
    tempo.setTextBoxIsEditable (true);
    tempo.resized();
    const auto editor = [this]() -> juce::TextEditor*
    {
        for (auto* child : tempo.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label->getCurrentTextEditor();
        return nullptr;
    };

    // The value starts 24 px in; a click just inside it is no step, whatever the presets.
    tempo.setValue (100.0, juce::dontSendNotification);
    ASSERT_TRUE (click ({29, 18}));
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return editor() != nullptr; }, 5000));
    EXPECT_EQ (tempo.getValue(), 100.0);
    EXPECT_EQ (openMenuItems(), -1);
    ASSERT_TRUE (tonvik::test::typeAndReturn (*editor(), "80", [&] { return tempo.getValue() == 80.0; }));

    // The end zones still step.
    ASSERT_TRUE (click ({100, 18}));
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return tempo.getValue() == 85.0; }, 5000));
    EXPECT_EQ (editor(), nullptr);
}

#include "ChainPanelHarness.h"
#include "chain/PluginEditorPlacement.h"

// An editor in a real window: opened centred on the panel's display, hidden
// by its close button, shown again in the same place, and gone with its slot.
TEST_F (ChainPanelTest, EditorWindowOpensHidesReopensAndGoesWithItsSlot)
{
    TONVIK_REQUIRE_DISPLAY();
    ASSERT_EQ (juce::String(), add (limiter));
    ASSERT_EQ (juce::String(), add (delay));
    juce::Array<int> shown, closed;
    panel().onEditorShown = [&] (int slot) { shown.add (slot); };
    panel().onEditorClosed = [&] (int slot) { closed.add (slot); };

    panel().showEditor (1);
    auto* window = panel().findEditorWindow (chain().getPlugin (1));
    ASSERT_NE (nullptr, window);
    EXPECT_TRUE (tonvik::test::pumpUntil ([&] { return window->isShowing(); }, 3000));
    EXPECT_TRUE (panel().hasOpenEditor (1));
    EXPECT_EQ (juce::Array<int> ({1}), shown);
    const auto area = PluginEditorPlacement::desktopScreens().getFirst().userArea;
    EXPECT_TRUE (area.contains (window->getBounds())) << window->getBounds().toString();

    // A slot moved meanwhile: closing reports the new index.
    panel().movePlugin (1, 0);
    window->setTopLeftPosition (area.getX() + 20, area.getY() + 40);
    EXPECT_TRUE (tonvik::test::waitUntilSettled (*window));
    const auto place = window->getPosition();
    window->closeButtonPressed();
    EXPECT_FALSE (window->isVisible());
    EXPECT_FALSE (panel().hasOpenEditor (0));
    EXPECT_EQ (juce::Array<int> ({0}), closed);

    panel().showEditor (0);
    EXPECT_EQ (window, panel().findEditorWindow (chain().getPlugin (0))) << "the same window again";
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (place, window->getPosition());

    panel().setEditorWindowsAlwaysOnTop (true);
    EXPECT_TRUE (window->isAlwaysOnTop());

    juce::Component::SafePointer<juce::Component> alive (window);
    panel().removePlugin (0, true);
    EXPECT_EQ (nullptr, alive.getComponent());
}

TEST_F (ChainPanelTest, EditorTouchesAreReportedAndPlaceholdersOpenNothing)
{
    TONVIK_REQUIRE_DISPLAY();
    // mda's delay has no editor of its own, so it gets the generic one, drawn in this process.
    ASSERT_EQ (juce::String(), add (delay));
    chain().addMissingPlugin (fx, {}, false, "Not installed", -1);
    panel().refresh();
    int touched = -1;
    panel().onEditorTouched = [&] (int slot) { touched = slot; };

    panel().showEditor (1);
    EXPECT_EQ (nullptr, panel().findEditorWindow (nullptr));
    panel().showEditor (0);
    auto* window = panel().findEditorWindow (chain().getPlugin (0));
    ASSERT_NE (nullptr, window);
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return window->isShowing(); }, 3000));
    ASSERT_TRUE (clickAt (window->getContentComponent()->getScreenBounds().getCentre()));
    EXPECT_TRUE (tonvik::test::pumpUntil ([&] { return touched == 0; }, 3000));

    panel().closeAllEditors();
    EXPECT_EQ (nullptr, panel().findEditorWindow (chain().getPlugin (0)));
}

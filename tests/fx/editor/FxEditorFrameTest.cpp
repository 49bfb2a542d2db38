// The editor's window: its height from rows and status, its footer, its life beside the processor.
#include "FxEditorHarness.h"

// Loads chains of different lengths and statuses of different lengths into one open editor, so
// each height has to be reached from the one before, growing as well as staying put.
TEST_F (FxEditorTest, WindowHeightFollowsRowsAndStatusWithinItsLimits)
{
    TONVIK_REQUIRE_DISPLAY();
    openEditor();
    struct Case
    {
        int slots;
        int lines; // of status text
        // Four rows with one status line: 241 + 28 + 168 = 437, within the limits, so 479 with the
        // last 42. One row gives 311, raised to 358, so 400. Twelve rows give 773, cut to 538, so
        // 580.
        int height;
    };
    // 241 fixed + footer (status 16..56, + 12) + 42 per row (84 without rows), within 358..538, + 42.
    const Case cases[] = {{0, 1, 400}, {1, 1, 400}, {4, 1, 241 + 28 + 168 + 42}, {12, 1, 580}, {12, 9, 580}};
    for (const auto& c : cases)
    {
        loadSlots (c.slots);
        juce::StringArray lines;
        for (int i = 0; i < c.lines; ++i)
            lines.add ("Line " + juce::String (i + 1) + " of a status that tells what happened to the rig.");
        // The lines are joined with spaces, so the footer has to measure how the text wraps and
        // cannot count line breaks.
        fx().setStatus (lines.joinIntoString (" "), TonvikFxProcessor::StatusLevel::warning);
        tonvik::test::pumpUntil ([this, &c] { return editor().getNumRows() == c.slots; }, 3000);
        // The footer follows the status text on the twice-a-second timer tick.
        EXPECT_TRUE (tonvik::test::pumpUntil (
            [this]
            {
                return editor().getFooterBounds().getHeight() == editor().footerStatusHeight() - 12 &&
                       editor().getHeight() == editor().preferredHeight();
            },
            3000));
        EXPECT_EQ (editor().getWidth(), 460);
        EXPECT_EQ (editor().getHeight(), c.height) << c.slots << " slots, " << c.lines << " status lines";
        EXPECT_LE (editor().footerStatusHeight(), 56 + 12);
        EXPECT_EQ (editor().getFooterBounds().getHeight(), editor().footerStatusHeight() - 12);
        // The list has room for one more row than there are slots and is not cut with the window:
        // twelve slots give 546, more than the 538 limit.
        EXPECT_EQ (editor().getChainList().getHeight(), 42 * c.slots + 42);
    }
}

TEST_F (FxEditorTest, LatencyLineAddsToTheFooterOnlyWhileTheHostHearsLatency)
{
    TONVIK_REQUIRE_DISPLAY();
    RigPreset preset;
    preset.name = "Latent";
    preset.slots.add (fxtest::slotOf (rigtest::testFx(), rigtest::fxState (1.0f, rigtest::reportsLatency)));
    openEditor();
    // Measured before the rig is loaded, so the difference below is the latency line alone, 16
    // pixels.
    const auto without = editor().footerStatusHeight();
    fx().loadRig (preset, {});
    ASSERT_TRUE (tonvik::test::pumpUntil ([this] { return fx().getLatencySamples() > 0; }, 3000));
    EXPECT_EQ (editor().footerStatusHeight(), without + 16);
}

TEST_F (FxEditorTest, ClosingTheEditorClosesHostedWindowsAndReopeningShowsTheSameRig)
{
    TONVIK_REQUIRE_DISPLAY();
    loadSlots (2);
    openEditor();
    ASSERT_EQ (fx().showSlotEditor (1), "");
    // One window must be open here, or the count of 0 after closing would prove nothing.
    ASSERT_EQ (fx().getEditorWindows().getNumWindows(), 1);
    fx().switchScene (0);
    closeEditor();
    EXPECT_EQ (fx().getEditorWindows().getNumWindows(), 0);
    EXPECT_FALSE (fx().isSlotEditorShowing (1));

    // Nothing is loaded again: the processor outlives its editor, and the new one fills its rows
    // and preset box from it.
    openEditor();
    EXPECT_EQ (editor().getNumRows(), 2);
    EXPECT_EQ (editor().getPresetBox().getText(), "Slots  (not in library)");
}

TEST_F (FxEditorTest, ChangeMessagesRefreshSceneButtonsAndSave)
{
    TONVIK_REQUIRE_DISPLAY();
    openEditor();
    EXPECT_FALSE (editor().getButton ("SAVE").isEnabled()) << "nothing to save without a rig";
    EXPECT_FALSE (editor().getButton ("").isVisible()) << "no scene to add without a rig";

    loadSlots (2);
    EXPECT_TRUE (editor().getButton ("SAVE").isEnabled());
    // A freshly loaded rig counts as unedited; the toggle state comes on only after markEdited()
    // below.
    EXPECT_FALSE (editor().getButton ("SAVE").getToggleState());
    EXPECT_TRUE (editor().getButton ("").isVisible());
    ASSERT_EQ (fx().setSceneName (0, "VS"), "");
    ASSERT_EQ (fx().setSceneName (1, "CH"), "");
    fx().markEdited();
    fx().switchScene (1);
    // The names, the edit and the switch reach the buttons by change message, so they are checked
    // only after it is delivered.
    settle();
    EXPECT_TRUE (editor().getSceneButton (0).isVisible());
    EXPECT_EQ (editor().getSceneButton (1).getButtonText(), "CH");
    EXPECT_TRUE (editor().getSceneButton (1).getToggleState());
    EXPECT_FALSE (editor().getSceneButton (2).isVisible());
    EXPECT_TRUE (editor().getButton ("SAVE").getToggleState()) << "the edited rig outlines SAVE";

    // 'W' + 2 and 'W' + 3 give "Y" and "Z", which do not clash with "VS" and "CH".
    for (int scene = 2; scene < 4; ++scene)
        ASSERT_EQ (fx().setSceneName (scene, juce::String::charToString ((juce::juce_wchar) ('W' + scene))),
                   "");
    settle();
    EXPECT_FALSE (editor().getButton ("").isVisible()) << "all four scenes are named";
}

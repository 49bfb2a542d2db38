#include "MainHarness.h"

#include "support/PointerInput.h"
#include "tools/MetronomeComponent.h"
#include "tools/RecorderComponent.h"
#include "tools/TunerComponent.h"

using tonvik::test::pumpMessages;
using tonvik::test::pumpUntil;

TEST_F (MainComponentTest, TheToolCardsHoldTheRealPanelsAndTheTunerListensOnlyWhileShown)
{
    TONVIK_REQUIRE_DISPLAY();
    buildMain();
    ASSERT_NE (findChild<MetronomeComponent> (main()), nullptr);
    ASSERT_NE (findChild<RecorderComponent> (main()), nullptr);
    auto* tuner = findChild<TunerComponent> (main());
    ASSERT_NE (tuner, nullptr);
    EXPECT_FALSE (tuner->isPanelActive());

    // The tool toggles go through the dispatch, as their keys and MIDI commands do.
    auto& dispatch = main().getShortcutDispatch();
    EXPECT_TRUE (dispatch.performShortcut (ShortcutManager::toggleTuner));
    EXPECT_TRUE (tuner->isShowing());
    EXPECT_TRUE (tuner->isPanelActive());
    EXPECT_GT (main().getTunerPanelHeight(), tuner->getPreferredContentHeight());

    // Mini mode hides the card and stops the detector; the toggle brings both back.
    main().setMiniMode (true);
    EXPECT_FALSE (tuner->isPanelActive());
    EXPECT_TRUE (dispatch.performShortcut (ShortcutManager::toggleTuner));
    EXPECT_FALSE (main().isMiniMode());
    EXPECT_TRUE (tuner->isPanelActive());
    EXPECT_TRUE (dispatch.performShortcut (ShortcutManager::toggleTuner));
    EXPECT_FALSE (tuner->isPanelActive());

    // The save-take key is not handled while the recorder is hidden.
    EXPECT_FALSE (dispatch.performShortcut (ShortcutManager::saveTake));
}

TEST_F (MainComponentTest, ASceneKeyAndAMidiCommandSwitchTheSceneThroughTheDispatch)
{
    TONVIK_REQUIRE_DISPLAY();
    savePresets ({threePluginRig ("Lead")});
    buildMain();
    main().loadPreset (indexOf ("Lead"));
    ASSERT_EQ (main().getActiveScene(), 0);

    ASSERT_TRUE (tonvik::test::pressKeyUntil (main(), "2", [this] { return main().getActiveScene() == 1; }));
    EXPECT_EQ (engine->getPluginChain().getNumPlugins(), 3);

    // A footswitch mapped to the previous scene arrives through the MIDI manager's command hook.
    MidiManager::CommandEvent event;
    event.command.action = ShortcutManager::previousScene;
    ASSERT_NE (engine->midiManager.onCommand, nullptr);
    engine->midiManager.onCommand (event);
    EXPECT_EQ (main().getActiveScene(), 0);
}

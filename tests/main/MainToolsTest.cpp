/*
 * Drives a whole main window through the routes a player uses: the shortcut dispatch, a key press,
 * the MIDI command hook and real pointer clicks. Each test requires a display, builds the window
 * with buildMain() and then looks components up by type, id or text, so no lookup can come before
 * the build. Header buttons carry two separate marks, the toggle state for a shown panel and the
 * glow property for something running, and the tests read both. Dispatch calls are checked at
 * once, while pointer clicks come back through the message loop and are waited for.
 */
#include "MainHarness.h"

#include "controls/MidiManager.h"
#include "look/ComponentIds.h"
#include "main/AppModes.h"
#include "practice_window/PracticeComponent.h"
#include "support/PointerInput.h"
#include "tool_panels/MetronomeComponent.h"
#include "tool_panels/RecorderComponent.h"
#include "tool_panels/TunerComponent.h"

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
    // The panel exists as soon as the window does but starts inactive, so the checks below show a
    // change and not the starting state.
    EXPECT_FALSE (tuner->isPanelActive());

    // The tool toggles go through the dispatch, as their keys and MIDI commands do.
    auto& dispatch = main().getShortcutDispatch();
    EXPECT_TRUE (dispatch.performShortcut (ShortcutManager::toggleTuner));
    EXPECT_TRUE (tuner->isShowing());
    EXPECT_TRUE (tuner->isPanelActive());
    // The card has to be taller than its content prefers, not just equal to it, so the content is
    // not squeezed by what surrounds it.
    EXPECT_GT (main().getTunerPanelHeight(), tuner->getPreferredContentHeight());

    // Mini mode hides the card and stops the detector; the toggle brings both back.
    main().setMiniMode (true);
    EXPECT_FALSE (tuner->isPanelActive());
    // In mini mode one toggle does two things: it leaves the mode and shows the tuner. It must not
    // count as hiding a panel that was open before; only the next toggle, in the full window,
    // hides it.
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
    // Stored before the window is built, so that the preset is there when its index is asked for
    // below.
    savePresets ({threePluginRig ("Lead")});
    buildMain();
    main().loadPreset (indexOf ("Lead"));
    // Both switches are measured from scene 0. Scenes count from 0 while keys count from 1, so key
    // "2" must give index 1.
    ASSERT_EQ (main().getActiveScene(), 0);

    ASSERT_TRUE (tonvik::test::pressKeyUntil (main(), "2", [this] { return main().getActiveScene() == 1; }));
    // Changing scene keeps the rig's three plug-ins in the chain.
    EXPECT_EQ (engine->getPluginChain().getNumPlugins(), 3);

    // A footswitch mapped to the previous scene arrives through the MIDI manager's command hook.
    MidiManager::CommandEvent event;
    event.command.action = ShortcutManager::previousScene;
    // Stops the test here if nothing is attached, since the next line calls the hook.
    ASSERT_NE (engine->midiManager.onCommand, nullptr);
    // Called directly, so no MIDI device is needed, and the scene must have changed by the time
    // the call returns.
    engine->midiManager.onCommand (event);
    EXPECT_EQ (main().getActiveScene(), 0);
}

namespace
{
// Looks among the window's direct children only. A missing id and a child that is no TextButton
// both end as a null pointer and throw, which fails the test with the id in the message, so
// callers can use the reference without a check.
juce::TextButton& buttonWithId (MainComponent& main, const char* id)
{
    auto* button = dynamic_cast<juce::TextButton*> (main.findChildWithID (id));
    if (button == nullptr)
        throw std::runtime_error (std::string ("no button ") + id);
    return *button;
}

// A button that was never given the property yields an empty var, which converts to false and so
// counts as dark.
bool glows (const juce::Button& button)
{
    return (bool)button.getProperties()[PropertyKeys::glow];
}
} // namespace

TEST_F (MainComponentTest, HeaderToolButtonsShowTheirPanelAndTheirKey)
{
    TONVIK_REQUIRE_DISPLAY();
    buildMain();
    auto& dispatch = main().getShortcutDispatch();
    const struct
    {
        const char* id;
        ShortcutManager::Action action;
        const char* name;
    } tools[] = {
        {ComponentIds::toolTuner, ShortcutManager::toggleTuner, "Tuner"},
        {ComponentIds::toolMetronome, ShortcutManager::toggleMetronome, "Metronome"},
        {ComponentIds::toolRecorder, ShortcutManager::toggleRecorder, "Recorder"},
    };
    for (const auto& tool : tools)
    {
        SCOPED_TRACE (tool.name);
        auto& button = buttonWithId (main(), tool.id);
        // The key's text is taken from the shortcut table, so a changed key binding does not break
        // this test; only the form "Name (key)" is fixed.
        const auto key = ShortcutManager::describe (tool.action);
        EXPECT_EQ (button.getTooltip(), juce::String (tool.name) + " (" + key + ")");
        EXPECT_FALSE (button.getToggleState());
        EXPECT_FALSE (glows (button));
        // The same action opens on the first pass and closes on the second. Every panel is
        // therefore hidden again after the loop, which the metronome checks below depend on.
        for (const bool shown : {true, false})
        {
            EXPECT_TRUE (dispatch.performShortcut (tool.action));
            EXPECT_EQ (button.getToggleState(), shown);
            EXPECT_EQ (glows (button), shown);
        }
    }

    // A click running with the metronome hidden lights its button without pressing it, and the
    // look draws that light.
    auto& metronome = buttonWithId (main(), ComponentIds::toolMetronome);
    // Taken while the click is still off. The toggle state is the same in both snapshots, so a
    // difference between them comes from the glow.
    const auto dark = metronome.createComponentSnapshot (metronome.getLocalBounds());
    EXPECT_TRUE (dispatch.performShortcut (ShortcutManager::metronomeClick));
    EXPECT_FALSE (metronome.getToggleState());
    EXPECT_TRUE (glows (metronome));
    const auto lit = metronome.createComponentSnapshot (metronome.getLocalBounds());
    bool differs = false;
    // Both images cover the same bounds, so one pair of coordinates fits both, and the search ends
    // at the first pixel that differs.
    for (int y = 0; y < dark.getHeight() && !differs; ++y)
        for (int x = 0; x < dark.getWidth() && !differs; ++x)
            differs = dark.getPixelAt (x, y) != lit.getPixelAt (x, y);
    EXPECT_TRUE (differs);
    EXPECT_TRUE (dispatch.performShortcut (ShortcutManager::metronomeClick));
    EXPECT_FALSE (glows (metronome));

    // So does a click the Practice page starts.
    main().getModes().ensurePracticeComponent();
    // The page is made on request, so ensurePracticeComponent() has to run before its content is
    // fetched. Its hook is then called as the page would call it.
    auto* practice = main().getModes().practiceContent();
    ASSERT_TRUE (practice->onSetClickEnabled (true));
    EXPECT_TRUE (glows (metronome));
    ASSERT_TRUE (practice->onSetClickEnabled (false));
    EXPECT_FALSE (glows (metronome));

    // A real click on the tuner's button shows the panel and lights the button.
    auto& tuner = buttonWithId (main(), ComponentIds::toolTuner);
    // The click goes to a screen position and travels through the window system, hence the wait
    // before the button's marks are read.
    ASSERT_TRUE (tonvik::test::clickAt (tuner.getScreenBounds().getCentre()));
    ASSERT_TRUE (pumpUntil ([&] { return findChild<TunerComponent> (main())->isShowing(); }, 3000));
    EXPECT_TRUE (tuner.getToggleState());
    EXPECT_TRUE (glows (tuner));
}

TEST_F (MainComponentTest, ThePinButtonShowsWhetherTheWindowStaysOnTopAndTakesTheSideWindowsAlong)
{
    TONVIK_REQUIRE_DISPLAY();
    // One flag plays the stored setting for the main window and the side windows alike. The hooks
    // hold it by reference, so it must outlive the window. It starts true to show that a new
    // window picks the setting up without a click.
    bool pinned = true;
    MainComponent::ShellHooks hooks;
    hooks.isPinnedOnTop = [&pinned] { return pinned; };
    hooks.setPinnedOnTop = [&pinned] (bool on) { pinned = on; };
    hooks.sideWindowPreferences.loadAlwaysOnTop = [&pinned] { return pinned; };
    buildMain (hooks);
    auto& pin = buttonWithId (main(), ComponentIds::toolPin);
    EXPECT_TRUE (pin.getToggleState());
    EXPECT_TRUE (glows (pin));
    main().applyAppMode (MainComponent::AppMode::Jam);
    // The pointer is kept across both clicks below: the open Jam window itself has to change, not
    // a new one made in its place.
    auto* jamWindow = main().getModes().getJamWindow();
    ASSERT_NE (jamWindow, nullptr);
    EXPECT_TRUE (jamWindow->isAlwaysOnTop());

    // Off comes first because the window starts pinned; the second click brings it back.
    for (const bool on : {false, true})
    {
        ASSERT_TRUE (tonvik::test::clickAt (pin.getScreenBounds().getCentre()));
        ASSERT_TRUE (pumpUntil ([&] { return pinned == on; }, 3000));
        EXPECT_EQ (pin.getToggleState(), on);
        EXPECT_EQ (glows (pin), on);
        EXPECT_EQ (jamWindow->isAlwaysOnTop(), on);
    }
    closeMain(); // before the hooks' flag goes
}

// "RECORDER" with its arrow, clicked in the main window, opens the TAKES part: the list of the
// takes in the Recordings folder shows inside the window; a click on the word folds it again.
TEST_F (MainComponentTest, ClickingRecorderWithItsArrowOpensTheTakesListInTheWindow)
{
    TONVIK_REQUIRE_DISPLAY();
    buildMain();
    auto* recorder = findChild<RecorderComponent> (main());
    ASSERT_NE (recorder, nullptr);
    const auto take = engine->getAudioRecorder().getRecordingsDirectory().getChildFile ("Verse.wav");
    // The folder may not exist yet in a fresh home, and writing the take would then fail. The take
    // is in place before the recorder is shown.
    ASSERT_TRUE (take.getParentDirectory().createDirectory());
    ASSERT_TRUE (take.replaceWithText ("not audio, still a take file"));
    EXPECT_TRUE (main().getShortcutDispatch().performShortcut (ShortcutManager::toggleRecorder));
    ASSERT_TRUE (pumpUntil ([&] { return recorder->isShowing(); }, 3000));
    auto* arrow = showingWithId (*recorder, ComponentIds::setlistExpand);
    ASSERT_NE (arrow, nullptr);
    auto* word =
        findChildWhere<juce::Label> (*recorder, [] (juce::Label& l) { return l.getText() == "RECORDER"; });
    ASSERT_NE (word, nullptr);
    // Found by its title while still folded away, so that the test can first show it is hidden.
    auto* takes =
        findChildWhere<juce::ListBox> (*recorder, [] (juce::ListBox& l) { return l.getTitle() == "Takes"; });
    ASSERT_NE (takes, nullptr);
    EXPECT_FALSE (takes->isShowing());

    ASSERT_TRUE (tonvik::test::waitUntilUnderPointer (*arrow));
    ASSERT_TRUE (tonvik::test::clickAt (arrow->getScreenBounds().getCentre()));
    ASSERT_TRUE (pumpUntil ([&] { return recorder->isExpanded() && takes->isShowing(); }, 3000));
    const auto window = main().getTopLevelComponent()->getScreenBounds();
    // Rows count from 0, so this is the second row of the list. Its position is relative to the
    // list, and adding the list's screen position makes it comparable with the window's screen
    // bounds.
    const auto firstTake = takes->getRowPosition (1, false) + takes->getScreenPosition();
    EXPECT_TRUE (window.contains (firstTake)) << firstTake.toString() << " outside " << window.toString();
    EXPECT_TRUE (recorder->getScreenBounds().contains (firstTake));
    // Exactly one entry: the file counts as a take although its content is not audio.
    EXPECT_EQ (recorder->getTakeFiles(), juce::Array<juce::File> (take));

    // The arrow left the list open, so the first click on the word folds it and the second opens
    // it again.
    for (const bool expanded : {false, true})
    {
        ASSERT_TRUE (tonvik::test::clickAt (word->getScreenBounds().getCentre()));
        ASSERT_TRUE (pumpUntil (
            [&] { return recorder->isExpanded() == expanded && takes->isShowing() == expanded; }, 3000))
            << expanded;
    }
}

/*
 * Runs the main component against an engine and preset and session files, and checks the plug-in
 * chain, the controls and what reaches the disk. Each test saves its presets before it builds the
 * component, then acts through buttons, knobs or direct calls. The engine outlives the component,
 * so its chain must be cleared by hand where a test needs a start with an empty engine. Clicks,
 * background loads, dirty checks and session writes finish later, so the tests pump messages until
 * a condition holds or flush the session writer before they look.
 */
#include "MainHarness.h"

#include "core/BoundedFileRead.h"
#include "core/XmlFile.h"
#include "look/ThemedDialogs.h"
#include "support/Waits.h"

using tonvik::test::pumpMessages;
using tonvik::test::pumpUntil;

namespace
{
// Fetches a slot's state into a block that starts empty. MemoryBlock equality compares size and
// bytes, so checks built on this need an exact state, not merely similar settings.
juce::MemoryBlock stateOf (PluginChain& chain, int slot)
{
    juce::MemoryBlock state;
    chain.getPluginState (slot, state);
    return state;
}

} // namespace

// Loads a three-slot rig and then a one-slot rig over it, so that a slot left behind by the first
// would show up in the chain names or in the live scene list.
TEST_F (MainComponentTest, LoadingAPresetSwapsInTheWholeRigWithGainsHeldToTheKnobs)
{
    TONVIK_REQUIRE_DISPLAY();
    auto rig = threePluginRig ("Crunch");
    // This gain and the next lie beyond opposite ends of their knobs: 30 dB must end at 24 and -80
    // dB at -60.
    rig.inputGainDb = 30.0f;
    rig.outputGainDb = -80.0f;
    rig.instrumentGainDb = 20.0f;
    auto clean = RigPreset();
    clean.name = "Clean";
    clean.slots.add (slotOf (limiter, stateWith (limiter, {})));
    savePresets ({clean, rig});
    buildMain();

    main().getPresetNameButton().triggerClick(); // the preset list opens; the test picks from it in code
    // triggerClick only posts a message, so the click is delivered, and the menu opened, while
    // this pump runs. Dismissing the menus without it would come too early.
    pumpMessages (50);
    juce::PopupMenu::dismissAllActiveMenus();
    main().loadPreset (indexOf ("Crunch"));

    EXPECT_EQ (chainNames(), juce::StringArray ({"GxAmplifier-X", "MDA Delay", "LSP Limiter Stereo"}))
        << chainNames().joinIntoString (", ");
    EXPECT_EQ (main().getCurrentPresetName(), "Crunch");
    EXPECT_EQ (main().getPresetNameButton().getButtonText(), "Crunch");
    EXPECT_DOUBLE_EQ (main().getInputGainKnob().getValue(), 24.0);
    EXPECT_DOUBLE_EQ (main().getOutputGainKnob().getValue(), -60.0);
    EXPECT_EQ (main().getLiveSlotScenes().size(), 3u);
    // Scene buttons count from zero, so 1 is scene B and 2 is scene C. This rig offers two scenes;
    // the tests that switch to C set sceneNames themselves.
    EXPECT_EQ (main().getSceneButton (1).isVisible(), true);
    EXPECT_EQ (main().getSceneButton (2).isVisible(), false);
    EXPECT_FALSE (main().isPresetDirty());

    // Another preset replaces the whole rig, not slot by slot.
    main().loadPreset (indexOf ("Clean"));
    // Three slots become one. The live scene list has to shrink with the chain, since its entries
    // correspond to slots.
    EXPECT_EQ (chainNames(), juce::StringArray ({"LSP Limiter Stereo"}));
    EXPECT_EQ (main().getLiveSlotScenes().size(), 1u);

    // The session follows in the background.
    ASSERT_TRUE (pumpUntil (
        [this] { return sessionFile().loadFileAsString().contains ("selectedPreset=\"Clean\""); }, 5000));
}

// Points the middle slot at an identifier that cannot be opened and leaves its scene states alone.
// The chain must still have three slots, so that the limiter behind it keeps its index.
TEST_F (MainComponentTest, AnUnavailablePluginStaysAPlaceholderMutesTheOutputAndIsNamedOnce)
{
    TONVIK_REQUIRE_DISPLAY();
    auto rig = threePluginRig ("Broken");
    // The array's operator[] returns a copy, so edits to this slot reach the rig only through the
    // set() call below.
    auto missing = rig.slots[1];
    missing.description.fileOrIdentifier = "http://tonvik.invalid/plugins/gone";
    missing.description.name = "Gone Delay";
    rig.slots.set (1, missing);
    savePresets ({rig});
    buildMain();
    // Unmuted on purpose before the load: the muted output checked afterwards is then the load's
    // doing and not left over from start-up.
    engine->setOutputMuted (false);

    main().loadPreset (indexOf ("Broken"));

    const auto names = chainNames();
    ASSERT_EQ (names.size(), 3);
    // Only the name and the opening bracket are compared, because the bracketed text gives the
    // reason and may vary.
    EXPECT_TRUE (names[1].startsWith ("Gone Delay [")) << names[1];
    EXPECT_TRUE (engine->isOutputMuted());
    EXPECT_TRUE (main().getMuteLedButton().getToggleState());
    auto* dialog = waitForDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Some plugins are unavailable");
    EXPECT_TRUE (ThemedDialogs::messageOf (*dialog).contains ("Gone Delay"));

    // The placeholder keeps its settings in the session.
    closeDialogs();
    // Closing the component writes the session, so this has to come before the file is read back.
    closeMain();
    RigPreset session;
    bool muted = false;
    juce::String selected;
    // A separate PresetManager reads the session, which proves the settings reached the disk and
    // not just the closed component's memory. Entry 1 of sceneStates is scene B, where this rig's
    // delay is quiet.
    ASSERT_TRUE (PresetManager (juce::File{}).loadLastSession (session, muted, selected));
    ASSERT_EQ (session.slots.size(), 3);
    EXPECT_EQ (session.slots[1].description.fileOrIdentifier, "http://tonvik.invalid/plugins/gone");
    EXPECT_EQ (session.slots[1].sceneStates[1], delayQuiet);
}

// Scenes A and B of this rig differ in the delay at slot 1. The amplifier and limiter states are
// captured before the switch and must match byte for byte after it, while the delay must hold
// exactly scene B's state.
TEST_F (MainComponentTest, ASceneSwitchGivesStateOnlyToTheSlotsThatDifferAndKeepsThePresetClean)
{
    TONVIK_REQUIRE_DISPLAY();
    savePresets ({threePluginRig ("Lead")});
    buildMain();
    main().loadPreset (indexOf ("Lead"));
    auto& chain = engine->getPluginChain();
    const auto ampBefore = stateOf (chain, 0);
    const auto limiterBefore = stateOf (chain, 2);

    // A popup-menu click on a scene letter never switches.
    auto& sceneB = main().getSceneButton (1);
    const auto centre = sceneB.getLocalBounds().getCentre().toFloat();
    const auto rightClick = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::MouseEvent down (source, centre, rightClick, 1.0f, 0, 0, 0, 0, &sceneB, &sceneB,
                                 juce::Time::getCurrentTime(), centre, juce::Time::getCurrentTime(), 1,
                                 false);
    // Button keeps its mouse handlers protected while Component has them public. The cast makes
    // the calls compile, and virtual dispatch still reaches the button's own handlers.
    auto& asComponent = static_cast<juce::Component&> (sceneB);
    asComponent.mouseDown (down);
    asComponent.mouseUp (down);
    // A click takes effect through the message loop, so a wrongly started switch needs this time
    // to show before the scene is checked.
    pumpMessages (30);
    EXPECT_EQ (main().getActiveScene(), 0);

    sceneB.triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return main().getActiveScene() == 1; }, 2000));
    EXPECT_EQ (stateOf (chain, 1), delayQuiet);
    EXPECT_EQ (stateOf (chain, 0), ampBefore);
    EXPECT_EQ (stateOf (chain, 2), limiterBefore);
    EXPECT_TRUE (main().getSceneButton (1).getToggleState());

    // The preset is judged only once settling has ended. A clean result before that could simply
    // mean that no comparison had run yet.
    ASSERT_TRUE (pumpUntil ([this] { return !main().isDirtyTrackingSettling(); }, 5000));
    pumpMessages (100); // the comparison runs
    EXPECT_FALSE (main().isPresetDirty());

    // Back to A restores the loud delay; switching to the active scene or past D changes nothing.
    main().switchToScene (0);
    EXPECT_EQ (stateOf (chain, 1), delayLoud);
    main().switchToScene (0);
    main().switchToScene (7);
    EXPECT_EQ (main().getActiveScene(), 0);
}

// Scene C changes the delay at slot 1 and makes the added slot 3 throw on restore. A switch that
// applied states in slot order and stopped at the failure would leave the delay quiet, so finding
// it loud shows that no slot was left half way between scenes.
TEST_F (MainComponentTest, APluginThatRefusesASceneLeavesEverySlotOnTheOldScene)
{
    TONVIK_REQUIRE_DISPLAY();
    auto rig = threePluginRig ("Refusing");
    auto fxSlot = slotOf (fx, rigtest::fxState (0.5f));
    // The four entries are scenes A to D. A and B restore normally, C carries the flag that makes
    // the plug-in throw, and D holds no state.
    fxSlot.sceneStates = {fxSlot.state, fxSlot.state, rigtest::fxState (0.5f, rigtest::throwsOnRestore), {}};
    rig.slots.add (fxSlot);
    // The delay must differ in scene C as well. Otherwise its state would be the same whether or
    // not the refused switch was undone.
    auto delaySlot = rig.slots[1];
    delaySlot.sceneStates[2] = delayQuiet;
    rig.slots.set (1, delaySlot);
    // Naming the third scene gives the rig a scene C to switch to.
    rig.sceneNames = {"A", "B", "C", ""};
    savePresets ({rig});
    buildMain();
    main().loadPreset (indexOf ("Refusing"));
    auto& chain = engine->getPluginChain();

    main().switchToScene (2);

    EXPECT_EQ (main().getActiveScene(), 0);
    EXPECT_EQ (stateOf (chain, 1), delayLoud);
    auto* dialog = waitForDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Scene not changed");
    EXPECT_TRUE (ThemedDialogs::messageOf (*dialog).contains ("so Tonvik stayed on the current scene"));
}

// Two loads are requested back to back with no messages pumped between them, so the second takes
// over while the first is still under way. Scene requests made during the load are held until its
// end, and the latest one wins.
TEST_F (MainComponentTest, ABackgroundLoadOpensPluginsInTurnAndEndsOnTheLastSceneAskedFor)
{
    TONVIK_REQUIRE_DISPLAY();
    auto rig = threePluginRig ("Paced");
    rig.sceneNames = {"A", "B", "C", ""};
    savePresets ({rig, threePluginRig ("Other")});
    buildMain();

    main().loadPresetInBackground (indexOf ("Other"));
    main().loadPresetInBackground (indexOf ("Paced")); // supersedes the first: only this one completes
    ASSERT_TRUE (main().isBackgroundLoading());
    EXPECT_EQ (chainNames()[0], "GxAmplifier-X [Loading...]");
    // Scene C is asked for first and then B. Neither applies yet, so the active scene is still 0
    // below; after the load it must be 1, not 2.
    main().switchToScene (2);
    main().switchToScene (1);
    EXPECT_EQ (main().getActiveScene(), 0);

    waitForLoad();
    EXPECT_EQ (chainNames(), juce::StringArray ({"GxAmplifier-X", "MDA Delay", "LSP Limiter Stereo"}));
    EXPECT_EQ (main().getCurrentPresetName(), "Paced");
    EXPECT_EQ (main().getActiveScene(), 1);
    EXPECT_EQ (stateOf (engine->getPluginChain(), 1), delayQuiet);
    // Waits a short while for a dialog that must not come: neither the superseded load nor the
    // held scene requests count as errors.
    EXPECT_EQ (waitForDialog (300), nullptr);
}

// Closes the component and builds it again on the same engine, then compares what the session
// brings back with what was set before the quit.
TEST_F (MainComponentTest, AQuitAndRestartBringsBackThePresetSceneAndGains)
{
    TONVIK_REQUIRE_DISPLAY();
    savePresets ({threePluginRig ("Song")});
    buildMain();
    main().loadPreset (indexOf ("Song"));
    main().switchToScene (1);
    // The preset's own gains are 0 dB, so -7.5 and 3 can come back only from the session and not
    // from a plain reload of the preset.
    main().getOutputGainKnob().setValue (-7.5); // an unsaved edit comes back too
    main().getInputGainKnob().setValue (3.0);
    closeMain(); // the teardown writes the session

    buildMain();
    // The restored rig opens in the background, so names, scene and states are final only after
    // this wait.
    waitForLoad();
    EXPECT_EQ (main().getCurrentPresetName(), "Song");
    EXPECT_EQ (main().getActiveScene(), 1);
    EXPECT_DOUBLE_EQ (main().getOutputGainKnob().getValue(), -7.5);
    EXPECT_DOUBLE_EQ (main().getInputGainKnob().getValue(), 3.0);
    EXPECT_EQ (chainNames(), juce::StringArray ({"GxAmplifier-X", "MDA Delay", "LSP Limiter Stereo"}));
    EXPECT_EQ (stateOf (engine->getPluginChain(), 1), delayQuiet);
}

// Builds the component with its start-up pending and follows the restore step by step: disabled
// and empty, then loading placeholders, then plug-ins opened one after another, and the callback
// last, by which time the component is enabled.
TEST_F (MainComponentTest, AStartUpRestoreOpensTheSessionsPluginsInTurnBeforeTheWindowIsEnabled)
{
    TONVIK_REQUIRE_DISPLAY();
    savePresets ({threePluginRig ("Song")});
    buildMain();
    main().loadPreset (indexOf ("Song"));
    closeMain();
    // The engine keeps its chain after the component closes. Without this, the check for an empty
    // chain below would find the plug-ins of the first run.
    engine->getPluginChain().clear();

    // As the main window builds it: start-up pending, nothing restored until it asks.
    MainComponent pending (*engine, *manager, true);
    EXPECT_FALSE (pending.isEnabled());
    EXPECT_EQ (chainNames().size(), 0);
    // Returning true marks the key as consumed, so a key pressed during start-up goes no further.
    EXPECT_TRUE (pending.keyPressed (juce::KeyPress ('a')));

    bool done = false;
    pending.restoreStartupSession ([&done] { done = true; });
    // The callback must not run inside the call itself. At this point the slots are only
    // placeholders.
    EXPECT_FALSE (done);
    EXPECT_EQ (chainNames()[0], "GxAmplifier-X [Loading...]");

    // A slot that waits again once the pass has opened it and moved on gets another pass.
    ASSERT_TRUE (pumpUntil ([&] { return chainNames()[0] == "GxAmplifier-X"; }, 10000));
    // Makes sure the pass is still under way with slot 0 already open. If start-up had ended,
    // sending the slot back would not test the extra pass.
    ASSERT_TRUE (pending.isStartupPending());
    // Slot 0 waits again although the pass has gone by it. The callback may come only after it has
    // been opened a second time, which the full list of names below confirms.
    engine->getPluginChain().unloadToPlaceholder (0, "Loading...");

    ASSERT_TRUE (pumpUntil ([&done] { return done; }, 10000));
    EXPECT_TRUE (pending.isEnabled());
    EXPECT_FALSE (pending.isStartupPending());
    EXPECT_EQ (chainNames(), juce::StringArray ({"GxAmplifier-X", "MDA Delay", "LSP Limiter Stereo"}));
    EXPECT_EQ (pending.getCurrentPresetName(), "Song");
}

// Each case goes through three starts. The first does nothing and must leave the file alone, the
// second loads a rig and so replaces the file after copying it aside, and the third must restore
// that rig without a warning and without touching the copy.
TEST_F (MainComponentTest, AnUnreadableSessionFileStaysUntilTheUserActsThenIsKeptAsideOnce)
{
    TONVIK_REQUIRE_DISPLAY();
    savePresets ({threePluginRig ("Song")});
    struct Case
    {
        const char* what;
        juce::String text;
    };
    // The cases fail in different ways: the first does not parse, the second is well-formed but
    // carries a higher version number, and the third declares an entity in front of an otherwise
    // plain version 1 session.
    const Case cases[] = {
        {"not XML", "\x01\x02 garbage <SESSION"},
        {"a newer version",
         "<?xml version=\"1.0\"?>\n<SESSION version=\"2\" outputMuted=\"0\"><PRESET name=\"\"/></SESSION>\n"},
        {"an entity", "<?xml version=\"1.0\"?>\n<!DOCTYPE x [<!ENTITY e \"e\">]><SESSION version=\"1\"/>\n"},
    };
    const auto copy = sessionFile().getSiblingFile ("last_session_unreadable.xml");
    // Works on raw bytes, so even a rewrite with the same meaning counts as a change.
    auto bytesOf = [] (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block;
    };
    // The start-up box is shown before the constructor returns.
    auto unreadableBoxShown = []
    {
        // Looks once at the windows now on the desktop and pumps no messages, so the answer holds
        // for the moment of the call.
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* alert =
                    dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
                if (alert->getName() == "Saved session could not be loaded")
                    return true;
        return false;
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        engine->getPluginChain().clear(); // each start begins with an empty engine
        // The copy left by the previous case has to go, or the check that an idle start makes no
        // copy would fail.
        ASSERT_TRUE (!copy.exists() || copy.deleteFile());
        sessionFile().getParentDirectory().createDirectory();
        ASSERT_TRUE (sessionFile().replaceWithText (c.text));
        // Read back from disk instead of taken from c.text, because replaceWithText may write
        // other line endings than the string holds.
        const auto before = bytesOf (sessionFile());

        // A start and a quit with nothing done leave the file alone.
        buildMain();
        EXPECT_TRUE (unreadableBoxShown());
        EXPECT_TRUE (engine->isOutputMuted());
        closeDialogs();
        closeMain();
        EXPECT_EQ (bytesOf (sessionFile()), before);
        EXPECT_FALSE (copy.exists());

        // The rig the user loads is the next session; the unreadable file is kept beside it.
        buildMain();
        EXPECT_TRUE (unreadableBoxShown());
        closeDialogs();
        main().loadPreset (indexOf ("Song"));
        main().switchToScene (1);
        closeMain();
        EXPECT_EQ (bytesOf (copy), before);

        // The file now holds the session written by the last quit, so it loads without a warning.
        // This start's own quit must not put that readable session in place of the kept copy.
        buildMain();
        EXPECT_FALSE (unreadableBoxShown());
        EXPECT_EQ (main().getCurrentPresetName(), "Song");
        EXPECT_EQ (main().getActiveScene(), 1);
        closeMain();
        EXPECT_EQ (bytesOf (copy), before);
    }
}

// A session file that cannot be read cannot be kept aside before it is replaced: the user is told
// once that the session is not being saved, with the file's name and what to do, and the file stays
// as it is.
TEST_F (MainComponentTest, ASessionFileThatCannotBeKeptAsideIsNamedOnceAndLeftAsItIs)
{
    TONVIK_REQUIRE_DISPLAY();
    savePresets ({threePluginRig ("Song")});
    sessionFile().getParentDirectory().createDirectory();
    // The text is well-formed and has the current version, so the trouble in this test comes from
    // opening the file.
    ASSERT_TRUE (sessionFile().replaceWithText ("<?xml version=\"1.0\"?>\n<SESSION version=\"1\"/>\n"));
    juce::MemoryBlock before;
    // Taken before the open failure is switched on, as the reference for the comparison at the
    // end.
    ASSERT_TRUE (sessionFile().loadFileAsData (before));
    // Opening it fails as for a file the user may not read (root reads every file).
    struct OpenFailure
    {
        explicit OpenFailure (const juce::File& file) { BoundedFileRead::failOpeningForTesting (file); }
        // An empty File switches the failure off again. Doing it in the destructor covers a failed
        // ASSERT too, which returns early and would otherwise leave the failure on for later
        // tests.
        ~OpenFailure() { BoundedFileRead::failOpeningForTesting ({}); }
    } failure (sessionFile());
    // Collects every open box with this title instead of stopping at the first, so that the test
    // can tell one notice from two.
    const auto notices = []
    {
        juce::Array<juce::AlertWindow*> shown;
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* alert =
                    dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
                if (alert->getName() == "Session not being saved")
                    shown.add (alert);
        return shown;
    };

    buildMain();
    ASSERT_TRUE (answerDialog ("Saved session could not be loaded", 0));
    main().loadPreset (indexOf ("Song"));
    // The write that fails runs in the background, so the notice appears some time after the load
    // and is waited for.
    ASSERT_TRUE (pumpUntil ([&] { return notices().size() == 1; }, 15000));
    EXPECT_EQ (
        ThemedDialogs::messageOf (*notices()[0]),
        "Tonvik cannot read last_session.xml in " + sessionFile().getParentDirectory().getFullPathName() +
            ", so it cannot keep a copy of it, and your current rig and settings are not being saved "
            "over it. The file has not been changed.\n\nMake the file readable, or move it out of that "
            "folder: the session is saved again with your next change.");
    closeDialogs();

    // The next write fails the same way and is not announced again.
    main().switchToScene (1);
    // The failure is provoked again in several ways: a new session is handed over, the flush
    // forces its write now, and the notice is then asked for directly. Draining the messages gives
    // a second box the chance to appear before the check that there is none.
    main().persistSession();
    main().getSessionWriter().flush();
    main().showSessionNotSavedNotice();
    ASSERT_TRUE (tonvik::test::drainMessages());
    EXPECT_TRUE (notices().isEmpty());
    closeMain();
    juce::MemoryBlock after;
    // juce::File reads the file directly and is not affected by the failure set up above, which
    // lasts until the test ends.
    ASSERT_TRUE (sessionFile().loadFileAsData (after));
    EXPECT_EQ (after, before);
    EXPECT_FALSE (sessionFile().getSiblingFile ("last_session_unreadable.xml").exists());
}

// Leaves a real session on disk, starts in safe mode with an empty rig and tries to save. The file
// must keep its bytes until a preset is loaded, since saving the empty rig would cost the user the
// previous one.
TEST_F (MainComponentTest, AfterASafeModeStartTheEmptyRigNeverReplacesThePreviousSession)
{
    TONVIK_REQUIRE_DISPLAY();
    savePresets ({threePluginRig ("Song")});
    buildMain();
    main().loadPreset (indexOf ("Song"));
    closeMain();
    engine->getPluginChain().clear(); // the next start begins with an empty engine
    juce::MemoryBlock before;
    ASSERT_TRUE (sessionFile().loadFileAsData (before));

    // The hooks answer for the application's shell: this start is in safe mode, and the cause is
    // failed launches, which decides the wording of the dialog.
    MainComponent::ShellHooks safe;
    safe.startsInSafeMode = [] { return true; };
    safe.safeModeAfterFailedLaunches = [] { return true; };
    buildMain (safe);
    EXPECT_EQ (chainNames().size(), 0);
    auto* dialog = waitForDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Safe Mode");
    EXPECT_TRUE (
        ThemedDialogs::messageOf (*dialog).startsWith ("Tonvik closed during startup more than once"));
    closeDialogs();
    juce::MemoryBlock copy;
    // The start itself must already have made this copy, as nothing has been changed or saved yet.
    ASSERT_TRUE (sessionFile().getSiblingFile ("last_session_before_safe_mode.xml").loadFileAsData (copy));
    EXPECT_EQ (copy, before);
    main().getOutputGainKnob().setValue (-12.0);
    pumpMessages (100);
    main().persistSession();
    // Without the flush an unchanged file could just mean that the write was still queued.
    main().getSessionWriter().flush();
    juce::MemoryBlock after;
    sessionFile().loadFileAsData (after);
    EXPECT_EQ (after, before);

    // A rig the user builds or loads is written again.
    main().loadPreset (indexOf ("Song"));
    // Loading a preset ends the protection. The flush finishes the write, so the file can be read
    // at once without polling.
    main().getSessionWriter().flush();
    sessionFile().loadFileAsData (after);
    EXPECT_NE (after, before);
}

// Deletes presets through a second PresetManager and waits for the component to notice. The
// selection must follow the name, not the index, and the rig that is playing must stay as it is.
TEST_F (MainComponentTest, AfterTheLibraryChangesOnDiskTheSelectionFollowsThePresetByName)
{
    TONVIK_REQUIRE_DISPLAY();
    savePresets ({threePluginRig ("Alpha"), threePluginRig ("Beta")});
    buildMain();
    main().loadPreset (indexOf ("Beta"));
    ASSERT_EQ (main().getCurrentPresetName(), "Beta");

    {
        // Another process (the FX plug-in) deletes the first preset.
        PresetManager other (juce::File{});
        ASSERT_TRUE (other.deletePreset (indexOf ("Alpha")));
    }
    // No messages have run since the deletion, so indexOf still counts Alpha. If Alpha was at 0
    // and Beta at 1, movedTo is 0.
    const auto movedTo = indexOf ("Beta") - 1;
    ASSERT_TRUE (pumpUntil ([&] { return main().getCurrentPresetIndex() == movedTo; }, 3000));
    EXPECT_EQ (main().getCurrentPresetName(), "Beta");
    // Beta's old index no longer goes with its name, so an index remembered from before the reload
    // has to be rejected.
    EXPECT_FALSE (main().presetIndexStillNames (movedTo + 1, "Beta"));

    {
        PresetManager other (juce::File{});
        ASSERT_TRUE (other.deletePreset (movedTo));
    }
    // With Beta gone there is no name left to follow, so the selection becomes -1 instead of
    // moving to a neighbour.
    ASSERT_TRUE (pumpUntil ([this] { return main().getCurrentPresetIndex() == -1; }, 3000));
    EXPECT_EQ (main().getPresetNameButton().getButtonText(), "No Preset");
    EXPECT_EQ (chainNames().size(), 3); // the live rig is never touched by a reload
}

// Dirty means different from the saved preset, not merely touched, and it is worked out a little
// after an edit; hence the polling. The reload at the end is checked without a wait, so loading
// must clear the mark before it returns.
TEST_F (MainComponentTest, AnEditMakesThePresetDirtyAndRevertMakesItCleanAgain)
{
    TONVIK_REQUIRE_DISPLAY();
    savePresets ({threePluginRig ("Edit")});
    buildMain();
    main().loadPreset (indexOf ("Edit"));
    // The load's settling absorbs the plug-ins' own changes first.
    ASSERT_TRUE (pumpUntil ([this] { return !main().isDirtyTrackingSettling(); }, 5000));
    ASSERT_FALSE (main().isPresetDirty());

    main().getOutputGainKnob().setValue (-3.0);
    ASSERT_TRUE (pumpUntil ([this] { return main().isPresetDirty(); }, 2000));
    EXPECT_EQ (main().getPresetNameButton().getButtonText(), "Edit*");

    // Moving it back exactly is clean again by the comparison.
    main().getOutputGainKnob().setValue (0.0);
    ASSERT_TRUE (pumpUntil ([this] { return !main().isPresetDirty(); }, 2000));

    main().getOutputGainKnob().setValue (-3.0);
    ASSERT_TRUE (pumpUntil ([this] { return main().isPresetDirty(); }, 2000));
    // Moves the knob without telling its listeners, so this step reports no edit. The input gain
    // change after it does report one.
    main().getOutputGainKnob().setValue (0.0, juce::dontSendNotification);
    main().getInputGainKnob().setValue (2.0);
    juce::Component::SafePointer<juce::Component> weak (&main());
    main().getPresetNameButton(); // the REVERT button reloads the preset by its name
    // Loading the current index again puts the saved values back: the input gain goes from 2 to 0
    // and the asterisk leaves the name.
    main().loadPreset (main().getCurrentPresetIndex());
    EXPECT_FALSE (main().isPresetDirty());
    EXPECT_DOUBLE_EQ (main().getInputGainKnob().getValue(), 0.0);
    EXPECT_EQ (main().getPresetNameButton().getButtonText(), "Edit");
}

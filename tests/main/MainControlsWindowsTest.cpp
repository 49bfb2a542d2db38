// The main window's Controls, MIDI Devices and Set Up Controller windows: opened from the learn
// items and from each other, the controller offer, a footswitch set up in the window driving
// scenes and presets, and the keys rig following a replugged keyboard. Real component in a
// window, real LV2 plug-ins, MIDI through the injection seam.
#include "MainHarness.h"

#include "controls/MidiManager.h"
#include "controls_window/ControllerSetupComponent.h"
#include "controls_window/ControlsComponent.h"
#include "controls_window/KeyHintOverlay.h"
#include "controls_window/MidiSettingsComponent.h"
#include "jam_window/RiffRecorderComponent.h"
#include "look/ThemedDialogs.h"
#include "main/AppModes.h"
#include "practice/PracticeAudioFiles.h"
#include "practice/PracticeLibrary.h"
#include "practice_window/PracticeComponent.h"
#include "storage/UserProfileManager.h"
#include "support/ScreenPixels.h"
#include "support/Waits.h"

using tonvik::test::pumpUntil;
namespace SM = ShortcutManager;

namespace
{
const juce::String pedal ("20-0");

juce::MidiMessage cc (int number, int value)
{
    return juce::MidiMessage::controllerEvent (1, number, value);
}

template <typename Page> Page* shownPage (const juce::String& title)
{
    auto* window = shownUtilityWindow (title);
    return window == nullptr ? nullptr : dynamic_cast<Page*> (window->getContentComponent());
}

bool alertShowing (const juce::String& title)
{
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i));
            alert != nullptr && alert->getName() == title && alert->isCurrentlyModal())
            return true;
    return false;
}

class MainControlsWindowsTest : public MainComponentTest
{
protected:
    void SetUp() override
    {
        MainComponentTest::SetUp();
        engine->midiManager.setInputs (inputs);
        engine->midiManager.start();
    }

    const MidiManager::Device* device (const juce::String& id)
    {
        devices = engine->midiManager.getDevices();
        for (const auto& known : devices)
            if (known.id == id)
                return &known;
        return nullptr;
    }

    void plug (const juce::String& name, const juce::String& id, bool host = false)
    {
        inputs->plug (name, id);
        engine->midiManager.refreshDevices();
        ASSERT_TRUE (pumpUntil ([&] { return device (id) != nullptr && device (id)->connected; }, 5000));
        if (host)
        {
            engine->midiManager.setDeviceModes (id, true, false);
            ASSERT_TRUE (pumpUntil ([&] { return inputs->isOpen (id); }, 5000));
        }
    }

    // A preset whose keys chain holds the piano and then the effects; no guitar plug-in.
    static RigPreset keysRig (const juce::String& name,
                              std::initializer_list<juce::PluginDescription> effects)
    {
        RigPreset rig;
        rig.name = name;
        const auto piano = rigtest::systemLv2 (rigtest::mdaPiano);
        rig.instrumentSlots.add (slotOf (piano, stateWith (piano, {})));
        for (const auto& effect : effects)
            rig.instrumentSlots.add (slotOf (effect, {}));
        rig.instrumentEnabled = true;
        return rig;
    }

    void buildMainWithKeysRig()
    {
        MainComponent::ShellHooks hooks;
        hooks.loadFlag = [] (const char* key, bool fallback)
        { return juce::String (key) == MainComponent::Flags::keysRigEnabled || fallback; };
        buildMain (hooks);
    }

    // The main window with the three-plug-in guitar rig "Lead" loaded: amp, delay, limiter.
    PluginChain& buildMainWithGuitarRig()
    {
        savePresets ({threePluginRig ("Lead")});
        buildMain();
        main().loadPreset (indexOf ("Lead"));
        waitForLoad();
        return engine->getPluginChain();
    }

    MidiSettingsComponent* openDevicesPage()
    {
        main().openMidiSettings (SM::none);
        return shownPage<MidiSettingsComponent> ("MIDI Devices");
    }

    // The first row that shows the plug-in of that name, as a user finds it on the page.
    static MidiSettingsComponent::RouteRow*
    rowShowing (const juce::OwnedArray<MidiSettingsComponent::RouteRow>& rows, const juce::String& name)
    {
        for (auto* row : rows)
            if (row->label.getText().endsWith (". " + name))
                return row;
        return nullptr;
    }

    std::shared_ptr<InjectedMidiInputs> inputs = std::make_shared<InjectedMidiInputs>();
    std::vector<MidiManager::Device> devices;
};
} // namespace

TEST_F (MainControlsWindowsTest, LearnItemsOpenTheControlsPageAtTheirActionAndThePagesOpenEachOther)
{
    TONVIK_REQUIRE_DISPLAY();
    buildMainWithGuitarRig();

    // "Learn keyboard shortcut..." captures a key for the button's action.
    main().applyShortcutContextMenuResult (MainComponent::learnKeyItem, SM::toggleTuner);
    auto* controls = shownPage<ControlsComponent> ("Controls");
    ASSERT_NE (controls, nullptr);
    EXPECT_EQ (controls->captureRowIndex(), controls->rowIndexOf ({0, SM::toggleTuner, {}, -1}));
    // The page lists the library's presets and the guitar chain's slots for MIDI.
    EXPECT_GE (controls->rowIndexOf ({1, SM::none, "Lead", -1}), SM::numActions);
    EXPECT_GE (controls->rowIndexOf ({2, SM::none, {}, 2}), SM::numActions);

    // A key captured for a scene switches to it in the main window at once.
    main().applyShortcutContextMenuResult (MainComponent::learnKeyItem, SM::sceneB);
    const juce::KeyPress f9 (juce::KeyPress::F9Key);
    EXPECT_TRUE (controls->keyPressed (f9));
    EXPECT_EQ (controls->statusText(), "Scene B: F9");
    EXPECT_TRUE (main().keyPressed (f9));
    ASSERT_TRUE (pumpUntil ([&] { return main().getActiveScene() == 1; }, 3000));

    // "Learn MIDI control..." on a scene starts a MIDI learn there.
    main().applyShortcutContextMenuResult (MainComponent::learnMidiItem, SM::sceneB);
    EXPECT_EQ (controls->learnRowIndex(), controls->rowIndexOf ({0, SM::sceneB, {}, -1}));
    EXPECT_TRUE (engine->midiManager.isLearning());

    // MIDI DEVICES... opens the devices page, which lists a device plugged in while it is open.
    buttonWithText (*controls, "MIDI DEVICES...")->triggerClick();
    ASSERT_TRUE (
        pumpUntil ([] { return shownPage<MidiSettingsComponent> ("MIDI Devices") != nullptr; }, 5000));
    auto* midiPage = shownPage<MidiSettingsComponent> ("MIDI Devices");
    ASSERT_NE (midiPage, nullptr);
    plug ("Keystation", "24-0");
    ASSERT_TRUE (pumpUntil ([&] { return midiPage->deviceRows().size() == 1; }, 3000));
    ASSERT_EQ (midiPage->guitarRows().size(), 3);

    // Plugins on for the device and Receive MIDI on a slot: its notes go to the guitar plug-ins.
    midiPage->deviceRows()[0]->plugins.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return inputs->isOpen ("24-0"); }, 5000));
    ASSERT_TRUE (pumpUntil ([&] { return midiPage->deviceRows().size() == 1; }, 3000));
    ASSERT_TRUE (pumpUntil ([&] { return !main().isDirtyTrackingSettling(); }, 10000));
    midiPage->guitarRows()[1]->receive.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return engine->getPluginChain().isMidiRouted (1); }, 3000));
    EXPECT_TRUE (main().isPresetDirty()) << "the routing is part of the rig";
    juce::MidiBuffer queued;
    engine->midiManager.drain (queued);
    ASSERT_TRUE (inputs->send ("24-0", juce::MidiMessage::noteOn (1, 60, 0.8f)));
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            engine->midiManager.drain (queued);
            return !queued.isEmpty();
        },
        3000));

    // KEYBOARD & MIDI... comes back to the controls page; Set up... opens the guided setup.
    ASSERT_TRUE (engine->midiManager.isLearning());
    shownUtilityWindow ("Controls")->closeButtonPressed();
    EXPECT_FALSE (engine->midiManager.isLearning()) << "a hidden page learns nothing";
    buttonWithText (*midiPage, "KEYBOARD & MIDI...")->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return controls->isShowing(); }, 3000));
    midiPage->deviceRows()[0]->setUp.triggerClick();
    ASSERT_TRUE (pumpUntil (
        [] { return shownPage<ControllerSetupComponent> ("Set Up Controller") != nullptr; }, 3000));
    auto* setup = shownPage<ControllerSetupComponent> ("Set Up Controller");
    ASSERT_NE (setup, nullptr);
    EXPECT_TRUE (device ("24-0")->setupOffered);
    setup->doneButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([] { return shownUtilityWindow ("Set Up Controller") == nullptr; }, 3000));
}

TEST_F (MainControlsWindowsTest, AFootswitchSetUpInTheWindowDrivesScenesAndPresets)
{
    TONVIK_REQUIRE_DISPLAY();
    savePresets ({threePluginRig ("Lead"), threePluginRig ("Rhythm")});
    buildMain();
    main().loadPreset (indexOf ("Lead"));
    waitForLoad();
    plug ("FBV Express Mk II", pedal);
    closeDialogs(); // the offer of a known controller, when the timer made it already

    main().openControllerSetup (pedal, "FBV Express Mk II");
    auto* setup = shownPage<ControllerSetupComponent> ("Set Up Controller");
    ASSERT_NE (setup, nullptr);
    ASSERT_TRUE (
        pumpUntil ([&] { return inputs->isOpen (pedal) && engine->midiManager.isLearning(); }, 5000));
    auto press = [&] (int number)
    {
        const auto step = setup->currentStep();
        ASSERT_TRUE (inputs->send (pedal, cc (number, 127)));
        ASSERT_TRUE (inputs->send (pedal, cc (number, 0)));
        ASSERT_TRUE (pumpUntil ([&] { return setup->currentStep() == step + 1; }, 3000));
        ASSERT_TRUE (pumpUntil ([&] { return engine->midiManager.isLearning(); }, 3000));
    };
    press (1);                                    // Scene A
    press (2);                                    // Scene B
    for (int skipped = 3; skipped < 6; ++skipped) // Scene C, Scene D, Tap tempo
    {
        setup->skipButton().triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return setup->currentStep() == skipped; }, 3000));
    }
    press (6); // Previous preset
    press (7); // Next preset
    setup->doneButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([] { return shownUtilityWindow ("Set Up Controller") == nullptr; }, 3000));

    ASSERT_TRUE (inputs->send (pedal, cc (2, 127)));
    ASSERT_TRUE (pumpUntil ([&] { return main().getActiveScene() == 1; }, 3000));
    ASSERT_TRUE (inputs->send (pedal, cc (2, 0)));
    ASSERT_TRUE (inputs->send (pedal, cc (1, 127)));
    ASSERT_TRUE (pumpUntil ([&] { return main().getActiveScene() == 0; }, 3000));
    const auto before = main().getCurrentPresetName();
    ASSERT_TRUE (inputs->send (pedal, cc (7, 127)));
    ASSERT_TRUE (pumpUntil ([&] { return main().getCurrentPresetName() != before; }, 5000));
}

TEST_F (MainControlsWindowsTest, ANewOrKnownControllerIsOfferedItsSetupOnceAndNotNowIsFinal)
{
    TONVIK_REQUIRE_DISPLAY();
    // Connected before the first check: a keyboard (never offered) and an FBV (known: offered).
    plug ("Launchkey", "30-0");
    plug ("FBV Express Mk II", pedal);
    plug ("FBV Express Mk II MIDI 2", "20-1");
    buildMain();

    main().offerControllerSetup();
    ASSERT_TRUE (pumpUntil ([] { return alertShowing ("Controller detected"); }, 5000));
    ASSERT_TRUE (answerDialog ("Controller detected", 1)); // Set up
    ASSERT_NE (shownPage<ControllerSetupComponent> ("Set Up Controller"), nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return engine->midiManager.isLearning(); }, 3000));
    shownUtilityWindow ("Set Up Controller")->closeButtonPressed();
    EXPECT_FALSE (engine->midiManager.isLearning()) << "a closed setup learns nothing";
    EXPECT_TRUE (device (pedal)->setupOffered);
    EXPECT_FALSE (device ("20-1")->setupOffered) << "the offer is for the device's own port only";

    main().offerControllerSetup();
    EXPECT_FALSE (alertShowing ("Controller detected")) << "the keyboard was there from the start";

    // Plugged in later: offered once; Not now is final.
    plug ("Pedal Y", "31-0");
    main().offerControllerSetup();
    ASSERT_TRUE (pumpUntil ([] { return alertShowing ("Controller detected"); }, 5000));
    auto* alert =
        dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    ASSERT_NE (alert, nullptr);
    EXPECT_TRUE (ThemedDialogs::messageOf (*alert).startsWith ("Pedal Y is connected."))
        << ThemedDialogs::messageOf (*alert);
    ASSERT_TRUE (answerDialog ("Controller detected", 0));
    EXPECT_TRUE (device ("31-0")->setupOffered);
    main().offerControllerSetup();
    EXPECT_FALSE (alertShowing ("Controller detected"));
    EXPECT_FALSE (device ("30-0")->setupOffered);
}

TEST_F (MainControlsWindowsTest, TheKeysRigFollowsAKeyboardReplugged)
{
    TONVIK_REQUIRE_DISPLAY();
    auto rig = threePluginRig ("Keys");
    const auto piano = rigtest::systemLv2 (rigtest::mdaPiano);
    rig.instrumentSlots.add (slotOf (piano, stateWith (piano, {})));
    rig.instrumentEnabled = true;
    rig.instrumentDevice = "24-0";
    savePresets ({rig});
    plug ("Keystation", "24-0");
    plug ("Launchkey", "30-0");
    MainComponent::ShellHooks hooks;
    hooks.loadFlag = [] (const char* key, bool fallback)
    { return juce::String (key) == MainComponent::Flags::keysRigEnabled || fallback; };
    buildMain (hooks);
    main().loadPreset (indexOf ("Keys"));
    waitForLoad();
    ASSERT_EQ (main().getKeysMidiInput(), "24-0");

    inputs->unplug ("24-0");
    engine->midiManager.refreshDevices();
    ASSERT_TRUE (pumpUntil ([&] { return !device ("24-0")->connected; }, 5000));
    inputs->plug ("Keystation", "28-0");
    engine->midiManager.refreshDevices();
    ASSERT_TRUE (pumpUntil ([&] { return main().getKeysMidiInput() == "28-0"; }, 5000));
    EXPECT_EQ (main().getKeysMidiButton().getButtonText(), "Keystation");

    ASSERT_TRUE (pumpUntil ([&] { return inputs->isOpen ("28-0"); }, 5000));
    juce::MidiBuffer keys;
    engine->midiManager.drainInstrument (keys);
    keys.clear();
    ASSERT_TRUE (inputs->send ("28-0", juce::MidiMessage::noteOn (1, 60, 0.8f)));
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            engine->midiManager.drainInstrument (keys);
            return !keys.isEmpty();
        },
        3000));
}

TEST_F (MainControlsWindowsTest, TheOpenDevicesPageFollowsAKeysPluginRemovedAndItsSwitchesReachTheRightPlugin)
{
    TONVIK_REQUIRE_DISPLAY();
    auto rig = threePluginRig ("Keys");
    const auto piano = rigtest::systemLv2 (rigtest::mdaPiano);
    rig.instrumentSlots.add (slotOf (piano, stateWith (piano, {})));
    for (const auto& effect : {amp, delay, limiter})
        rig.instrumentSlots.add (slotOf (effect, {}));
    rig.instrumentEnabled = true;
    savePresets ({rig});
    MainComponent::ShellHooks hooks;
    hooks.loadFlag = [] (const char* key, bool fallback)
    { return juce::String (key) == MainComponent::Flags::keysRigEnabled || fallback; };
    buildMain (hooks);
    main().loadPreset (indexOf ("Keys"));
    waitForLoad();
    auto& keys = engine->keysChain;
    ASSERT_EQ (keys.getNumPlugins(), 4);

    main().openMidiSettings (SM::none);
    auto* page = shownPage<MidiSettingsComponent> ("MIDI Devices");
    ASSERT_NE (page, nullptr);
    ASSERT_EQ (page->keysRows().size(), 4);

    // The amp goes while the page is open; the delay's row now names the second effect slot.
    main().getKeysChainPanel().removePlugin (1, true);
    ASSERT_EQ (keys.getNumPlugins(), 3);
    ASSERT_EQ (page->keysRows().size(), 3);
    const auto delayName = keys.getPluginName (1);
    auto* row = page->keysRows()[1];
    EXPECT_EQ (row->label.getText(), "2. " + delayName);
    const auto delayRouted = keys.isMidiRouted (1), limiterRouted = keys.isMidiRouted (2);
    EXPECT_EQ (row->receive.getToggleState(), delayRouted);

    row->receive.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return keys.isMidiRouted (1) != delayRouted; }, 3000));
    EXPECT_EQ (keys.isMidiRouted (2), limiterRouted) << "the limiter's routing is untouched";
}

TEST_F (MainControlsWindowsTest, TheOpenDevicesPageFollowsAPresetLoadAndItsSwitchesReachTheNamedPlugin)
{
    TONVIK_REQUIRE_DISPLAY();
    savePresets ({keysRig ("Organ", {limiter}), keysRig ("Echo", {delay, limiter})});
    buildMainWithKeysRig();
    main().loadPreset (indexOf ("Organ"));
    waitForLoad();
    auto& keys = engine->keysChain;
    ASSERT_EQ (keys.getNumPlugins(), 2);
    const auto limiterName = keys.getPluginName (1);
    auto* page = openDevicesPage();
    ASSERT_NE (page, nullptr);
    ASSERT_EQ (page->keysRows().size(), 2);

    // Another preset, loaded as the preset bar loads it: the chains swap in placeholders, then the
    // plug-ins open one after another. The limiter moves from the second slot to the third.
    main().loadPresetInBackground (indexOf ("Echo"));
    EXPECT_TRUE (main().isBackgroundLoading());
    waitForLoad();
    ASSERT_EQ (keys.getNumPlugins(), 3);
    ASSERT_EQ (keys.getPluginName (2), limiterName);
    EXPECT_EQ (page->keysRows().size(), 3);
    auto* row = rowShowing (page->keysRows(), limiterName);
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->label.getText(), "3. " + limiterName);
    const bool pianoRouted = keys.isMidiRouted (0), delayRouted = keys.isMidiRouted (1),
               limiterRouted = keys.isMidiRouted (2);
    EXPECT_EQ (row->receive.getToggleState(), limiterRouted);

    row->receive.triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return keys.isMidiRouted (2) != limiterRouted; }, 3000))
        << "the limiter's own switch changes it";
    EXPECT_EQ (keys.isMidiRouted (1), delayRouted) << "the delay's routing is untouched";
    EXPECT_EQ (keys.isMidiRouted (0), pianoRouted);

    // An empty rig leaves no keys slot to list.
    main().startEmptyRig();
    EXPECT_TRUE (page->keysRows().isEmpty());
    EXPECT_FALSE (page->instrumentHeadingShown());
}

TEST_F (MainControlsWindowsTest, TheOpenDevicesPageFollowsGuitarChainEditsAndItsSwitchesReachTheNamedPlugin)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& guitar = buildMainWithGuitarRig();
    ASSERT_EQ (guitar.getNumPlugins(), 3);
    const auto ampName = guitar.getPluginName (0), delayName = guitar.getPluginName (1);
    auto* page = openDevicesPage();
    ASSERT_NE (page, nullptr);
    ASSERT_EQ (page->guitarRows().size(), 3);

    // The amp goes while the page is open; the delay's switch still reaches the delay.
    auto& panel = main().getGuitarChainPanel();
    panel.removePlugin (0, true);
    ASSERT_EQ (guitar.getNumPlugins(), 2);
    EXPECT_EQ (page->guitarRows().size(), 2);
    auto* row = rowShowing (page->guitarRows(), delayName);
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->label.getText(), "1. " + delayName);
    const bool delayRouted = guitar.isMidiRouted (0), limiterRouted = guitar.isMidiRouted (1);
    row->receive.triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return guitar.isMidiRouted (0) != delayRouted; }, 3000))
        << "the delay's own switch changes it";
    EXPECT_EQ (guitar.isMidiRouted (1), limiterRouted) << "the limiter's routing is untouched";

    // Undo brings the amp back at the top of the list.
    ASSERT_TRUE (panel.undoLastEdit());
    ASSERT_EQ (guitar.getNumPlugins(), 3);
    ASSERT_EQ (page->guitarRows().size(), 3);
    EXPECT_EQ (page->guitarRows()[0]->label.getText(), "1. " + ampName);
    EXPECT_EQ (page->guitarRows()[1]->label.getText(), "2. " + delayName);
}

TEST_F (MainControlsWindowsTest, ADevicesPageSwitchWhoseSlotNowHoldsAnotherPluginChangesNothing)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& guitar = buildMainWithGuitarRig();
    ASSERT_EQ (guitar.getNumPlugins(), 3);
    const auto ampName = guitar.getPluginName (0), delayName = guitar.getPluginName (1);
    const bool ampRouted = guitar.isMidiRouted (0), delayRouted = guitar.isMidiRouted (1),
               limiterRouted = guitar.isMidiRouted (2);
    auto* page = openDevicesPage();
    ASSERT_NE (page, nullptr);

    // The chain changes by a way that does not tell the page: the amp moves to the end, and the
    // amp's row now stands for a slot that holds the delay.
    guitar.movePlugin (0, 2);
    auto* ampRow = rowShowing (page->guitarRows(), ampName);
    ASSERT_NE (ampRow, nullptr);
    ampRow->receive.triggerClick();
    EXPECT_TRUE (pumpUntil (
        [&] {
            return page->guitarRows().size() == 3 &&
                   page->guitarRows()[0]->label.getText() == "1. " + delayName;
        },
        3000))
        << "the page shows the chain as it is now";
    EXPECT_EQ (guitar.isMidiRouted (0), delayRouted) << "the delay's routing is untouched";
    EXPECT_EQ (guitar.isMidiRouted (1), limiterRouted);
    EXPECT_EQ (guitar.isMidiRouted (2), ampRouted);
}

TEST_F (MainControlsWindowsTest, KeyHintsAreDrawnOverTheMainWindowAndBothPages)
{
    TONVIK_REQUIRE_DISPLAY();
    buildMain();
    main().getModes().openPracticeWindow (false);
    main().applyAppMode (MainComponent::AppMode::Jam);
    auto* practice = main().getModes().practiceContent();
    auto* jam = main().getModes().jamContent();
    ASSERT_TRUE (practice != nullptr && jam != nullptr);
    // Each window's overlay sits in front of everything it covers, also of children added later;
    // the Practice page paints its own.
    ASSERT_TRUE (pumpUntil ([&] { return (bool)practice->shortcuts.paintKeyHints; }, 5000));
    for (auto* root : std::initializer_list<juce::Component*>{&main(), jam})
        ASSERT_TRUE (pumpUntil (
            [&]
            {
                return dynamic_cast<KeyHintOverlay*> (root->getChildren().getLast()) != nullptr &&
                       root->getChildren().getLast()->getBounds() == root->getLocalBounds();
            },
            5000));

    // With the switch on, the PLAY button's corner shows its key's badge.
    auto& play = main().getModeButton (MainComponent::AppMode::Play);
    const auto corner =
        main().getLocalArea (&play, play.getLocalBounds()).withTrimmedTop (-6).removeFromTop (12);
    auto snapshot = [&] { return main().createComponentSnapshot (corner, true); };
    SM::setShowsKeyHints (false);
    const auto off = snapshot();
    SM::setShowsKeyHints (true);
    const auto on = snapshot();
    auto differing = 0;
    for (int y = 0; y < off.getHeight(); ++y)
        for (int x = 0; x < off.getWidth(); ++x)
            differing += off.getPixelAt (x, y) != on.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 20) << "a badge was drawn";
    SM::setShowsKeyHints (false);
}

// The Practice window paints its own badges over the player, but none over its JOURNAL page,
TEST_F (MainControlsWindowsTest, TheBypassRowsNameTheirPluginsAndFollowARename)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& chain = buildMainWithGuitarRig();
    ASSERT_EQ (chain.getNumPlugins(), 3);
    auto* page = main().showControls();
    ASSERT_NE (page, nullptr);
    const auto label = [&] (int slot) {
        return page->row (page->rowIndexOf ({2, SM::none, {}, slot})).name.getText();
    };

    // Plug-ins the user never renamed: each row reads its slot number and the plug-in's name.
    for (int slot = 0; slot < 3; ++slot)
    {
        ASSERT_TRUE (chain.getPluginDisplayName (slot).isEmpty());
        const auto name = chain.getPluginName (slot);
        ASSERT_TRUE (name.isNotEmpty());
        EXPECT_EQ (label (slot), juce::String (slot + 1) + ". " + name);
    }

    // A renamed slot: its row takes the new name while the page is open.
    chain.setPluginDisplayName (1, "Slapback");
    EXPECT_TRUE (pumpUntil ([&] { return label (1) == "2. Slapback"; }, 3000)) << label (1);
}
// where the transport buttons lie hidden under the timer and the log.
TEST_F (MainControlsWindowsTest, ThePracticeWindowShowsKeyHintsOverThePlayerAndNoneOverTheJournal)
{
    TONVIK_REQUIRE_DISPLAY();
    ASSERT_TRUE (saveBackingSong());
    SM::setShowsKeyHints (false);
    const juce::ScopeGuard hintsOff{[] { SM::setShowsKeyHints (false); }};
    buildMain();
    main().getModes().openPracticeWindow (false);
    auto* practice = main().getModes().practiceContent();
    ASSERT_NE (practice, nullptr);
    const auto row = backingSongRow (*practice);
    ASSERT_GE (row, 0);
    practice->selectSong (row);
    ASSERT_TRUE (pumpUntil ([&] { return practice->playButton.isShowing(); }, 15000));

    // On screen: switching the hints on puts a badge at the Play button's corner.
    auto& play = practice->playButton;
    ASSERT_TRUE (pumpUntil ([&] { return play.getScreenBounds().getWidth() > 0; }, 3000));
    const auto corner = play.getScreenBounds().expanded (8, 8);
    const auto folder = home().getChildFile ("screens");
    ASSERT_TRUE (folder.createDirectory());
    tonvik::test::pumpMessages (200);
    const auto off = tonvik::test::screenArea (corner, folder);
    ASSERT_TRUE (off.isValid());
    SM::setShowsKeyHints (true);
    EXPECT_TRUE (pumpUntil (
        [&]
        {
            tonvik::test::pumpMessages (50);
            return tonvik::test::meanDifference (off, tonvik::test::screenArea (corner, folder)) > 2.0;
        },
        5000))
        << "no badge was drawn over the Play button";

    // Over the JOURNAL page the window looks the same with the hints on as with them off.
    practice->showJournal (true);
    ASSERT_TRUE (practice->journalPage.isShowing());
    ASSERT_TRUE (tonvik::test::drainMessages()); // the work that showing the page queued
    const auto whole = practice->getLocalBounds();
    const auto withHints = practice->createComponentSnapshot (whole, true);
    SM::setShowsKeyHints (false);
    const auto without = practice->createComponentSnapshot (whole, true);
    EXPECT_EQ (tonvik::test::meanDifference (withHints, without), 0.0) << "a badge is drawn over the journal";
}

TEST_F (MainControlsWindowsTest, APracticePageMadeWhileTheHintsAreOnShowsThemAtOnce)
{
    TONVIK_REQUIRE_DISPLAY();
    ASSERT_TRUE (saveBackingSong());
    {
        // The page opens on the song it had last, so nothing is selected in it here: a selection
        // would repaint it.
        PracticeLibrary library (UserProfileManager::currentDirectory().getChildFile ("practice.xml"));
        library.selected = library.songs.back().id;
        ASSERT_TRUE (library.save());
    }
    SM::setShowsKeyHints (true);
    const juce::ScopeGuard hintsOff{[] { SM::setShowsKeyHints (false); }};
    buildMain();
    const auto folder = home().getChildFile ("screens");
    ASSERT_TRUE (folder.createDirectory());

    // The badge is on the screen when switching the hints off takes something away from the
    // Play button's corner; the window is left to settle first, with nothing else repainting it.
    const auto badgeShown = [&] (PracticeComponent& practice)
    {
        if (practice.song() == nullptr || practice.song()->title != "Backing")
            return false;
        if (!pumpUntil ([&] { return practice.playButton.isShowing() && practice.playButton.isEnabled(); },
                        15000))
            return false;
        // The main window hands a new page its painter on its timer.
        if (!pumpUntil ([&] { return practice.shortcuts.paintKeyHints != nullptr; }, 5000))
            return false;
        const auto corner = practice.playButton.getScreenBounds().expanded (8, 8);
        tonvik::test::pumpMessages (200);
        const auto with = tonvik::test::screenArea (corner, folder);
        SM::setShowsKeyHints (false);
        const auto changed = pumpUntil (
            [&]
            {
                tonvik::test::pumpMessages (50);
                return tonvik::test::meanDifference (with, tonvik::test::screenArea (corner, folder)) > 2.0;
            },
            5000);
        // The main window sees the switch on again on its timer, before anything else happens.
        SM::setShowsKeyHints (true);
        for (int tick = 0; tick < 10; ++tick)
            main().timerCallback();
        return changed;
    };

    const auto shownPage = [&]
    {
        const auto shown = pumpUntil (
            [&]
            {
                auto* page = main().getModes().practiceContent();
                return page != nullptr && page->isShowing();
            },
            15000);
        return shown ? main().getModes().practiceContent() : nullptr;
    };
    main().applyAppMode (MainComponent::AppMode::Practice);
    auto* practice = shownPage();
    ASSERT_NE (practice, nullptr);
    EXPECT_TRUE (badgeShown (*practice)) << "no badge on the first opening";

    // A profile reload in PRACTICE makes the page again.
    main().reloadActiveProfile();
    practice = shownPage();
    ASSERT_NE (practice, nullptr);
    EXPECT_TRUE (badgeShown (*practice)) << "no badge after a profile reload";
}

// A badge reaches 5 px above its button: a button disabled while the hints show takes all of its
// badge with it, not only the part over its own bounds.
TEST_F (MainControlsWindowsTest, ALoopButtonDisabledWhileTheHintsShowLeavesNothingOfItsBadge)
{
    TONVIK_REQUIRE_DISPLAY();
    ASSERT_TRUE (saveBackingSong());
    {
        PracticeLibrary library (UserProfileManager::currentDirectory().getChildFile ("practice.xml"));
        auto looped = library.songs.back();
        looped.id = juce::Uuid().toString();
        looped.title = "Looped";
        looped.loopA = 0.5;
        looped.loopB = 2.0;
        library.songs.push_back (looped);
        ASSERT_TRUE (library.save());
    }
    SM::setShowsKeyHints (false);
    const juce::ScopeGuard hintsOff{[] { SM::setShowsKeyHints (false); }};
    buildMain();
    main().getModes().openPracticeWindow (false);
    auto* practice = main().getModes().practiceContent();
    ASSERT_NE (practice, nullptr);
    const auto rowOf = [&] (const juce::String& title)
    {
        for (size_t i = 0; i < practice->library.songs.size(); ++i)
            if (practice->library.songs[i].title == title)
                return (int)i;
        return -1;
    };
    ASSERT_TRUE (pumpUntil ([&] { return practice->shortcuts.paintKeyHints != nullptr; }, 5000));
    const auto folder = home().getChildFile ("screens");
    ASSERT_TRUE (folder.createDirectory());

    struct Case
    {
        const char* disabledBy;
        std::function<void()> disable;
    };
    const Case cases[] = {
        {"choosing a song without a range", [&] { practice->selectSong (rowOf ("Backing")); }},
        {"clearing the A/B range", [&] { practice->clearLoopButton.triggerClick(); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.disabledBy);
        SM::setShowsKeyHints (false);
        practice->selectSong (rowOf ("Looped"));
        auto& loop = practice->loopButton;
        ASSERT_TRUE (pumpUntil ([&] { return loop.isShowing() && loop.isEnabled(); }, 15000));

        // The strip above the button, where the badge stands out of it, as it looks without a badge.
        const auto r = loop.getScreenBounds();
        const auto strip = juce::Rectangle<int> (r.getX(), r.getY() - 5, r.getWidth(), 5);
        practice->repaint(); // what an earlier case left there goes
        tonvik::test::pumpMessages (200);
        const auto plain = tonvik::test::screenArea (strip, folder);
        ASSERT_TRUE (plain.isValid());
        const auto differenceFromPlain = [&]
        {
            tonvik::test::pumpMessages (50);
            return tonvik::test::meanDifference (plain, tonvik::test::screenArea (strip, folder));
        };
        // The main window repaints on a change of the switch it saw; it may not have seen it off.
        SM::setShowsKeyHints (true);
        practice->repaint();
        ASSERT_TRUE (pumpUntil ([&] { return differenceFromPlain() > 2.0; }, 5000)) << "no badge shown";

        c.disable();
        ASSERT_TRUE (pumpUntil ([&] { return !loop.isEnabled(); }, 5000));
        EXPECT_TRUE (pumpUntil ([&] { return differenceFromPlain() == 0.0; }, 3000))
            << "a part of the badge stays above the disabled button";
    }
}

TEST_F (MainControlsWindowsTest, AProfileReloadEndsASetupWithoutRewritingTheSettings)
{
    TONVIK_REQUIRE_DISPLAY();
    plug ("FBV Express Mk II", pedal);
    buildMain();
    closeDialogs();
    main().openControllerSetup (pedal, "FBV Express Mk II");
    auto* setup = shownPage<ControllerSetupComponent> ("Set Up Controller");
    ASSERT_NE (setup, nullptr);
    ASSERT_TRUE (
        pumpUntil ([&] { return inputs->isOpen (pedal) && engine->midiManager.isLearning(); }, 5000));
    ASSERT_TRUE (inputs->send (pedal, cc (1, 127)));
    ASSERT_TRUE (pumpUntil ([&] { return setup->currentStep() == 1; }, 3000));
    ASSERT_EQ (engine->midiManager.getMappings().size(), 1u);
    ASSERT_EQ (engine->midiManager.getMappings()[0].set, 1);
    const auto saved = MidiManager::settingsFile().loadFileAsString();

    // Ending the setup the usual way would merge the unused set into both; a reload must not,
    // since by then the file may be another profile's.
    main().reloadActiveProfile();
    EXPECT_EQ (shownUtilityWindow ("Set Up Controller"), nullptr);
    EXPECT_FALSE (engine->midiManager.isLearning());
    EXPECT_EQ (MidiManager::settingsFile().loadFileAsString(), saved);
}

// The KEYBOARD & MIDI page, the MIDI DEVICES page and the guided footswitch setup on a real MIDI
// manager fed through the injected inputs, in real windows with real clicks and keys.
#include "controls/MidiTestRig.h"
#include "controls_window/ControllerSetupComponent.h"
#include "controls_window/ControlsComponent.h"
#include "controls_window/MidiSettingsComponent.h"
#include "engine/rig/PluginChain.h"
#include "look/CorvaleLookAndFeel.h"
#include "storage/PresetManager.h"
#include "support/PointerInput.h"

namespace SM = ShortcutManager;
using tonvik::test::pumpUntil;

namespace
{
const juce::String pedal ("20-0");

juce::MidiMessage cc (int number, int value, int channel = 1)
{
    return juce::MidiMessage::controllerEvent (channel, number, value);
}

MidiManager::Command command (SM::Action action)
{
    MidiManager::Command result;
    result.action = action;
    return result;
}

// A page in a window of its own on the test display. The window reaches the X server only once it
// has its size and place: a window made there empty and sized afterwards was once framed at the
// window manager's own place and size (128 x 128), too small to show the page.
template <typename Page> struct Shown
{
    std::unique_ptr<Page> page;
    juce::DocumentWindow window{"Tonvik controls", CorvaleLookAndFeel::panel, 0, false};

    explicit Shown (std::unique_ptr<Page> content) : page (std::move (content))
    {
        window.setUsingNativeTitleBar (true);
        window.setContentNonOwned (page.get(), true);
        window.setTopLeftPosition (100, 40);
        tonvik::test::showOnDesktop (window);
        window.toFront (true);
        tonvik::test::waitUntilSettled (window);
    }

    ~Shown() { window.clearContentComponent(); }
};

// Clicks the component until what the click does shows: the display is shared with other tests'
// windows, which may cover it or take the focus for a moment.
bool clickUntil (juce::Component& component, std::function<bool()> arrived)
{
    for (int attempt = 0; attempt < 10 && !arrived(); ++attempt)
    {
        component.getTopLevelComponent()->toFront (true);
        if (tonvik::test::waitUntilUnderPointer (component))
            tonvik::test::clickAt (component.getScreenBounds().getCentre());
        pumpUntil (arrived, 2000);
    }
    return arrived();
}

class ControlsPagesTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        SM::load();
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    }
    void TearDown() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        TempHomeTest::TearDown();
    }

    int rowOf (ControlsComponent& page, SM::Action action) { return page.rowIndexOf (command (action)); }

    CorvaleLookAndFeel lookAndFeel;
};
} // namespace

TEST_F (ControlsPagesTest, ACapturedKeyWorksAtOnceMovesFromItsOwnerAndSurvivesARestart)
{
    TONVIK_REQUIRE_DISPLAY();
    Shown<ControlsComponent> shown (std::make_unique<ControlsComponent> (nullptr, nullptr, nullptr));
    auto& page = *shown.page;
    // A row near the top, which the window shows without scrolling.
    const auto record = rowOf (page, SM::showPlay);

    ASSERT_TRUE (clickUntil (*page.row (record).key, [&] { return page.captureRowIndex() == record; }));
    EXPECT_EQ (page.row (record).key->getButtonText(), "Press a key...");
    ASSERT_TRUE (tonvik::test::pressKeyUntil (page, "space", [&] { return page.captureRowIndex() < 0; }));
    EXPECT_EQ (SM::actionFor (juce::KeyPress (juce::KeyPress::spaceKey)), SM::showPlay);
    EXPECT_FALSE (SM::get (SM::play).isValid());
    EXPECT_TRUE (page.statusText().endsWith ("(taken from Play)")) << page.statusText();

    // A second click on the capturing row's button ends the capture and changes nothing.
    ASSERT_TRUE (clickUntil (*page.row (record).key, [&] { return page.captureRowIndex() == record; }));
    ASSERT_TRUE (clickUntil (*page.row (record).key, [&] { return page.captureRowIndex() < 0; }));
    EXPECT_EQ (SM::actionFor (juce::KeyPress (juce::KeyPress::spaceKey)), SM::showPlay);

    SM::load();
    ControlsComponent afterRestart (nullptr, nullptr, nullptr);
    EXPECT_EQ (afterRestart.row (record).key->getButtonText(),
               SM::describe (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (afterRestart.row (rowOf (afterRestart, SM::play)).key->getButtonText(),
               SM::describe (juce::KeyPress()));
}

TEST_F (ControlsPagesTest, KeysDuringCaptureAndTheKeyMenu)
{
    ControlsComponent page (nullptr, nullptr, nullptr);
    const auto shift = juce::ModifierKeys::shiftModifier;
    struct Case
    {
        juce::KeyPress key;
        bool capturingAfter;
        juce::KeyPress bound;
    } cases[] = {
        {juce::KeyPress (0, juce::ModifierKeys (shift), 0), true, SM::getDefault (SM::mute)},
        {juce::KeyPress (juce::KeyPress::escapeKey), false, juce::KeyPress (juce::KeyPress::escapeKey)},
        {juce::KeyPress (juce::KeyPress::backspaceKey), false, {}},
        {juce::KeyPress (juce::KeyPress::deleteKey, juce::ModifierKeys (shift), 0), false,
         juce::KeyPress (juce::KeyPress::deleteKey, juce::ModifierKeys (shift), 0)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key.getTextDescription());
        SM::resetToDefaults (true);
        page.startKeyCapture (SM::mute);
        EXPECT_TRUE (page.keyPressed (c.key));
        EXPECT_EQ (page.captureRowIndex() >= 0, c.capturingAfter);
        EXPECT_EQ (SM::get (SM::mute), SM::normalise (c.bound));
    }
    // Outside capture and learn the page leaves keys to the window.
    page.refresh();
    EXPECT_FALSE (page.keyPressed (juce::KeyPress ('r')));

    // Default puts the key back, taking it from whoever holds it; clearLoop has no default.
    SM::resetToDefaults (true);
    const auto recordRow = rowOf (page, SM::record);
    auto menu = page.createKeyMenu (recordRow);
    auto defaultEnabled = [] (const juce::PopupMenu& m)
    {
        for (juce::PopupMenu::MenuItemIterator it (m); it.next();)
            if (it.getItem().itemID == 3)
                return std::optional<bool> (it.getItem().isEnabled);
        return std::optional<bool>();
    };
    EXPECT_EQ (defaultEnabled (menu), std::optional<bool> (false));
    SM::set (SM::record, juce::KeyPress ('Y'));
    SM::set (SM::loop, SM::getDefault (SM::record));
    EXPECT_EQ (defaultEnabled (page.createKeyMenu (recordRow)), std::optional<bool> (true));
    page.applyKeyMenuResult (3, SM::record);
    EXPECT_EQ (SM::get (SM::record), SM::getDefault (SM::record));
    EXPECT_FALSE (SM::get (SM::loop).isValid());
    EXPECT_FALSE (defaultEnabled (page.createKeyMenu (rowOf (page, SM::clearLoop))).has_value());
}

TEST_F (ControlsPagesTest, AKeyThatCannotBeSavedIsReportedAndNotShownAsAssigned)
{
    ControlsComponent page (nullptr, nullptr, nullptr);
    const auto before = SM::get (SM::play);
    // A folder where the file should be cannot be replaced (the tests run as root).
    const auto file = SM::getSettingsFile();
    file.deleteFile();
    ASSERT_TRUE (file.getChildFile ("x").create());

    page.startKeyCapture (SM::record);
    page.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey));
    EXPECT_TRUE (page.statusIsError()) << page.statusText();
    EXPECT_TRUE (page.statusText().contains ("Could not save")) << page.statusText();
    EXPECT_EQ (SM::get (SM::play), before) << "the key stays where it was saved";
    EXPECT_EQ (SM::get (SM::record), SM::getDefault (SM::record));
    EXPECT_EQ (page.row (rowOf (page, SM::record)).key->getButtonText(),
               SM::describe (SM::getDefault (SM::record)));
    EXPECT_TRUE (file.isDirectory());
}

TEST_F (ControlsPagesTest, TapAndHoldAreLearnedFromRealMessagesIntoTheShownSet)
{
    TONVIK_REQUIRE_DISPLAY();
    MidiTestRig rig;
    auto* page = new ControlsComponent (&rig.manager, nullptr, nullptr);
    Shown<ControlsComponent> shown ((std::unique_ptr<ControlsComponent> (page)));

    // Without a device set to Host the learn still runs, and the page says why nothing comes.
    page->startMidiLearn (SM::sceneA);
    EXPECT_TRUE (page->statusIsError());
    EXPECT_TRUE (page->statusText().contains ("turn on Host"));
    rig.plug ("FBV Express Mk II", pedal, true, false);

    // A tap: a click on the row's MIDI button, then a switch press.
    const auto sceneA = rowOf (*page, SM::sceneA);
    ASSERT_TRUE (clickUntil (page->row (sceneA).midi, [&] { return page->learnRowIndex() == sceneA; }));
    EXPECT_EQ (page->row (sceneA).midi.getButtonText(), "Move a control...");
    rig.send (pedal, cc (80, 127));
    ASSERT_TRUE (pumpUntil ([&] { return page->learnRowIndex() < 0; }, 3000));
    EXPECT_EQ (page->statusText(), "Scene A: CC 80 ch 1");
    EXPECT_EQ (page->row (sceneA).midi.getButtonText(), "CC 80 ch 1");
    EXPECT_EQ (rig.manager.getMappings().back().set, 0) << "one set in use: valid in both";

    // The same switch learned for Scene B moves there, and the page says where from.
    rig.send (pedal, cc (80, 0));
    page->startMidiLearn (SM::sceneB);
    rig.send (pedal, cc (80, 127));
    ASSERT_TRUE (pumpUntil ([&] { return page->learnRowIndex() < 0; }, 3000));
    EXPECT_EQ (page->statusText(), "Scene B: CC 80 ch 1 (taken from Scene A)");
    EXPECT_EQ (page->row (sceneA).midi.getButtonText(), "Unassigned");
    rig.send (pedal, cc (80, 0));

    // A hold, learned into set 2 while set 2 is shown: press, keep it down, release.
    ASSERT_TRUE (clickUntil (page->setButton (2), [&] { return page->shownSet() == 2; }));
    EXPECT_TRUE (page->statusText().startsWith ("Set 2 is reached with Switch control set"));
    const auto nextPreset = rowOf (*page, SM::nextPreset);
    page->applyMidiMenuResult (2, command (SM::nextPreset));
    ASSERT_EQ (page->learnRowIndex(), nextPreset);
    rig.send (pedal, cc (81, 127));
    rig.send (pedal, cc (81, 0));
    ASSERT_TRUE (pumpUntil ([&] { return page->learnRowIndex() < 0; }, 5000));
    const auto mappings = rig.manager.getMappings();
    ASSERT_FALSE (mappings.empty());
    EXPECT_EQ (mappings.back().command, command (SM::nextPreset));
    EXPECT_EQ (mappings.back().trigger, MidiManager::hold);
    EXPECT_EQ (mappings.back().set, 2);
    EXPECT_EQ (page->row (nextPreset).midi.getButtonText(), "CC 81 ch 1 (hold)");
    // Set 1 does not show a set-2 mapping.
    page->showSet (1);
    EXPECT_EQ (page->row (nextPreset).midi.getButtonText(), "Unassigned");

    // The learned hold fires its command when held for two seconds.
    page->showSet (2);
    rig.manager.setControlSet (2);
    rig.fired.clear();
    rig.send (pedal, cc (81, 127));
    ASSERT_TRUE (rig.waitForCommands (1, 5000));
    EXPECT_EQ (rig.fired[0].command, command (SM::nextPreset));
    EXPECT_TRUE (rig.fired[0].fromHold);
    rig.send (pedal, cc (81, 0));

    // Escape cancels a learn; Delete clears the row's control.
    page->startMidiLearn (SM::sceneB);
    EXPECT_TRUE (page->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (page->statusText(), "MIDI learn cancelled");
    EXPECT_FALSE (rig.manager.isLearning());
    page->startMidiLearn (SM::sceneB);
    EXPECT_TRUE (page->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_EQ (page->statusText(), "Cleared the MIDI control for Scene B");
    EXPECT_EQ (page->row (rowOf (*page, SM::sceneB)).midi.getButtonText(), "Unassigned");
}

TEST_F (ControlsPagesTest, MidiMenuOffersTriggersOnlyForSwitchLikeControlsAndADisconnectedDeviceIsDimmed)
{
    MidiTestRig rig;
    rig.plug ("Pedal", pedal, true, false);
    rig.learn (command (SM::sceneA), pedal, cc (20, 127));
    rig.learn (command (SM::sceneB), pedal, juce::MidiMessage::noteOn (1, 60, 1.0f));
    ControlsComponent page (&rig.manager, nullptr, nullptr);

    auto hasFiresOn = [] (const juce::PopupMenu& menu)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().itemID == 11)
                return true;
        return false;
    };
    EXPECT_TRUE (hasFiresOn (page.createMidiMenu (rowOf (page, SM::sceneA))));
    EXPECT_FALSE (hasFiresOn (page.createMidiMenu (rowOf (page, SM::sceneB)))) << "a note";
    page.applyMidiMenuResult (11, command (SM::sceneA));
    EXPECT_EQ (page.row (rowOf (page, SM::sceneA)).midi.getButtonText(), "CC 20 ch 1 (release)");

    rig.inputs->unplug (pedal);
    rig.manager.refreshDevices();
    ASSERT_TRUE (pumpUntil ([&] { return !rig.isListed (pedal); }, 5000));
    page.refresh();
    auto& button = page.row (rowOf (page, SM::sceneA)).midi;
    EXPECT_TRUE (button.getTooltip().startsWith ("Pedal (not connected): CC 20")) << button.getTooltip();
    EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId), CorvaleLookAndFeel::textDim);
}

TEST_F (ControlsPagesTest, LearningAndClearingWithASettingsFileThatIsNotOursAreReportedAndTheFileKept)
{
    // Files the manager reads but never writes back: a newer version's, a damaged one, another
    // program's.
    for (const auto* text : {"<?xml version=\"1.0\"?>\n<MIDI_SETTINGS version=\"99\"/>\n",
                             "<?xml version=\"1.0\"?>\n<MIDI_SETTINGS version=\"4\"><DEVICE id=",
                             "<?xml version=\"1.0\"?>\n<SOMETHING_ELSE/>\n"})
    {
        SCOPED_TRACE (text);
        const auto file = MidiManager::settingsFile();
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText (text));
        const auto kept = file.loadFileAsString();
        MidiTestRig rig;
        rig.plug ("Pedal", pedal, true, false);
        ControlsComponent page (&rig.manager, nullptr, nullptr);
        page.setVisible (true); // its timer sees the learn end
        page.startMidiLearn (SM::sceneC);
        rig.send (pedal, cc (30, 127));
        ASSERT_TRUE (pumpUntil ([&] { return page.learnRowIndex() < 0; }, 3000));
        EXPECT_TRUE (page.statusIsError()) << page.statusText();
        EXPECT_TRUE (page.statusText().contains ("could not be saved")) << page.statusText();
        EXPECT_EQ (page.row (page.rowIndexOf (command (SM::sceneC))).midi.getButtonText(), "CC 30 ch 1")
            << "it works for this run";

        page.clearMidi (page.rowIndexOf (command (SM::sceneC)));
        EXPECT_TRUE (page.statusIsError()) << page.statusText();
        EXPECT_EQ (file.loadFileAsString(), kept);
    }
}

TEST_F (ControlsPagesTest, PresetRowsFollowTheLibraryWhileThePageIsOpenAndKeysOnlyHasNoMidi)
{
    MidiTestRig rig;
    PresetManager presets ({});
    PluginChain chain;
    ControlsComponent page (&rig.manager, &presets, &chain);
    page.setVisible (true);
    const auto before = page.rowCount();

    RigPreset preset;
    preset.name = "Crunch Added";
    ASSERT_GE (presets.savePreset (preset), 0);
    ASSERT_TRUE (pumpUntil ([&] { return page.rowIndexOf ({1, SM::none, "Crunch Added", -1}) >= 0; }, 3000));
    EXPECT_EQ (page.rowCount(), before + 1);
    const auto row = page.rowIndexOf ({1, SM::none, "Crunch Added", -1});
    EXPECT_EQ (page.row (row).name.getText(), "Crunch Added");
    EXPECT_EQ (page.row (row).key, nullptr) << "a preset row has no key";

    // Renamed elsewhere: the row follows.
    ASSERT_GE (presets.renamePreset (presets.findPreset ("Crunch Added"), "Crunch Renamed"), 0);
    ASSERT_TRUE (pumpUntil (
        [&] {
            return page.rowIndexOf ({1, SM::none, "Crunch Renamed", -1}) >= 0;
        },
        3000));
    EXPECT_LT (page.rowIndexOf ({1, SM::none, "Crunch Added", -1}), 0);

    ControlsComponent keysOnly (nullptr, &presets, &chain);
    EXPECT_EQ (keysOnly.rowCount(), SM::numActions);
    EXPECT_FALSE (keysOnly.setButton (1).isVisible());
    EXPECT_FALSE (keysOnly.row (0).midi.isVisible());
    keysOnly.startMidiLearn (SM::play);
    EXPECT_FALSE (rig.manager.isLearning());
}

TEST_F (ControlsPagesTest, MidiDevicesPageSwitchesHostAndHidesExtraPortsUntilAsked)
{
    MidiTestRig rig;
    // ALSA lists every port of a device by its port name; the client in the identifier groups them.
    rig.plug ("Keystation 49 MIDI 1", "24-0", false, false);
    rig.plug ("Keystation 49 MIDI 2", "24-1", false, false);
    rig.plug ("Keystation 49 MIDI 3", "24-2", false, false);
    rig.plug ("Pedal Board", "28-0", false, false);
    PluginChain guitar, keys;
    MidiSettingsComponent page (rig.manager, guitar, &keys);

    auto names = [&]
    {
        juce::StringArray result;
        for (auto* row : page.deviceRows())
            result.add (row->label.getText());
        return result;
    };
    EXPECT_EQ (names(), juce::StringArray ({"Keystation 49 MIDI 1", "Pedal Board"}));
    EXPECT_EQ (page.extraPortsButton().getButtonText(), "Show 2 extra ports");
    EXPECT_FALSE (page.instrumentHeadingShown()) << "no keys slots";
    page.extraPortsButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return page.deviceRows().size() == 4; }, 3000));
    EXPECT_EQ (names(), juce::StringArray ({"Keystation 49 MIDI 1", "Keystation 49 MIDI 1 (Port 2)",
                                            "Keystation 49 MIDI 1 (Port 3)", "Pedal Board"}));
    EXPECT_EQ (page.extraPortsButton().getButtonText(), "Hide extra ports");
    for (auto* row : page.deviceRows())
        EXPECT_EQ (row->setUp.isVisible(), !row->label.getText().contains ("(Port"))
            << "an extra port has no setup of its own";

    // Host on an extra port keeps it listed when extras are hidden again.
    page.deviceRows()[2]->host.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return rig.inputs->isOpen ("24-2"); }, 5000));
    page.extraPortsButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return page.deviceRows().size() == 3; }, 3000));
    EXPECT_EQ (names()[1], "Keystation 49 MIDI 1 (Port 3)");
    EXPECT_EQ (page.extraPortsButton().getButtonText(), "Show 1 extra port");
    for (const auto& device : rig.manager.getDevices())
        EXPECT_EQ (device.host, device.id == "24-2") << device.id;

    // Gone: listed, dimmed, and its setup cannot start.
    rig.inputs->unplug ("24-0");
    rig.manager.refreshDevices();
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            return !page.deviceRows().isEmpty() &&
                   page.deviceRows()[0]->label.getText().endsWith (" (disconnected)");
        },
        5000));
    EXPECT_FALSE (page.deviceRows()[0]->setUp.isEnabled());
    EXPECT_EQ (page.deviceRows()[0]->label.findColour (juce::Label::textColourId),
               CorvaleLookAndFeel::textDim);
}

TEST_F (ControlsPagesTest, MidiDevicesPageWithNothingKnown)
{
    MidiTestRig rig;
    PluginChain guitar;
    MidiSettingsComponent page (rig.manager, guitar, nullptr);
    EXPECT_EQ (page.deviceEmptyText(), "No MIDI input devices found.");
    EXPECT_TRUE (page.deviceRows().isEmpty());
    EXPECT_FALSE (page.extraPortsButton().isVisible());
}

TEST (ControllerSetup, KnownControllersAreTheFirstPortsOfAnFbv)
{
    struct Case
    {
        const char* name;
        bool known;
    } cases[] = {{"FBV Express Mk II", true},
                 {"fbv express mk ii", true},
                 {"FBV Express Mk II Port 2", false},
                 {"FBV Express Mk II port 4", false},
                 {"MIDIIN2 (FBV Express Mk II)", false},
                 {"Keystation 49", false}};
    for (const auto& c : cases)
        EXPECT_EQ (ControllerSetupComponent::isKnownController (c.name), c.known) << c.name;

    // On ALSA only the first port of the footswitch's client is offered the setup.
    std::vector<MidiManager::Device> ports (3);
    const char* const ids[] = {"20-0", "20-1", "32-1"};
    const char* const portNames[] = {"FBV Express Mk II MIDI 1", "FBV Express Mk II MIDI 2",
                                     "FBV Shortboard"};
    for (size_t i = 0; i < ports.size(); ++i)
    {
        ports[i].id = ids[i];
        ports[i].name = portNames[i];
        ports[i].connected = true;
    }
    EXPECT_TRUE (ControllerSetupComponent::isKnownController (ports[0], ports));
    EXPECT_FALSE (ControllerSetupComponent::isKnownController (ports[1], ports));
    EXPECT_TRUE (ControllerSetupComponent::isKnownController (ports[2], ports))
        << "the only port of its client";
}

TEST_F (ControlsPagesTest, TheFootswitchSetupWalksThirteenStepsWithSkipAndBackIntoTheSettingsFile)
{
    TONVIK_REQUIRE_DISPLAY();
    MidiTestRig rig;
    rig.plug ("FBV Express Mk II", pedal, false, false);
    rig.plug ("FBV Express Mk II MIDI 2", "20-1", false, false);
    rig.plug ("Keystation 49 MIDI 1", "24-0", false, false);
    auto* setup = new ControllerSetupComponent (rig.manager, pedal, "FBV Express Mk II");
    auto finished = 0;
    setup->onFinished = [&] { ++finished; };
    EXPECT_TRUE (setup->titleText().startsWith ("SET UP FBV"));
    for (const auto& device : rig.manager.getDevices())
        EXPECT_EQ (device.host, device.id.startsWith ("20-"))
            << device.id << ": the device and its other ports listen during the setup, no other device";
    ASSERT_TRUE (pumpUntil ([&] { return rig.inputs->isOpen (pedal); }, 5000));
    Shown<ControllerSetupComponent> shown ((std::unique_ptr<ControllerSetupComponent> (setup)));
    EXPECT_FALSE (setup->backButton().isEnabled());

    // Presses one switch (CC 127, then 0) until the step moves on.
    auto press = [&] (int number)
    {
        const auto step = setup->currentStep();
        rig.send (pedal, cc (number, 127));
        rig.send (pedal, cc (number, 0));
        ASSERT_TRUE (pumpUntil ([&] { return setup->currentStep() == step + 1; }, 3000));
        ASSERT_TRUE (pumpUntil ([&] { return !setup->promptText().startsWith ("Got it"); }, 3000));
    };
    // A half press (a toggle-mode switch sending 64) is not taken.
    ASSERT_TRUE (pumpUntil ([&] { return rig.manager.isLearning(); }, 3000));
    rig.send (pedal, cc (1, 64));
    press (1); // Scene A
    press (2); // Scene B
    ASSERT_TRUE (
        clickUntil (setup->skipButton(), [&] { return setup->currentStep() == 3; })); // Scene C skipped
    ASSERT_TRUE (clickUntil (setup->backButton(), [&] { return setup->currentStep() == 2; })); // back to it
    EXPECT_FALSE (setup->isSkipped (2));
    press (3); // Scene C
    press (4); // Scene D
    press (5); // Tap tempo
    press (6); // Previous preset
    // Next preset pressed on Scene A's switch: Scene A loses it, and the status says so.
    press (1);
    EXPECT_EQ (setup->statusText(), "That switch was Scene A; it is Next preset/song now.");
    EXPECT_TRUE (setup->assignmentFor (0).isEmpty());
    press (7); // the set switch
    EXPECT_TRUE (setup->promptText().startsWith ("Set 2: ")) << setup->promptText();
    for (int number = 8; number <= 11; ++number)
        press (number); // Play, Stop, Record, Loop
    ASSERT_TRUE (
        clickUntil (setup->skipButton(), [&] { return setup->currentStep() == 13; })); // Undo overdub
    EXPECT_EQ (setup->promptText(), "All set. Click DONE.");
    EXPECT_FALSE (setup->skipButton().isEnabled());
    EXPECT_TRUE (setup->isSkipped (12));

    ASSERT_TRUE (clickUntil (setup->doneButton(), [&] { return finished == 1; }));
    EXPECT_EQ (rig.manager.getControlSet(), 1);
    for (const auto& device : rig.manager.getDevices())
        EXPECT_EQ (device.host, device.id == pedal) << device.id << ": an unused extra port is let go again";

    // What was learned is in midi_settings.xml, set by set.
    auto xml = juce::parseXML (MidiManager::settingsFile());
    ASSERT_NE (xml, nullptr);
    std::map<juce::String, std::pair<int, int>> stored; // action -> (number, set)
    for (auto* mapping : xml->getChildWithTagNameIterator ("MAPPING"))
        stored[mapping->getStringAttribute ("action")] = {mapping->getIntAttribute ("number"),
                                                          mapping->getIntAttribute ("set")};
    const std::map<juce::String, std::pair<int, int>> expected{
        {"sceneB", {2, 1}},           {"sceneC", {3, 1}},         {"sceneD", {4, 1}},
        {"tapTempo", {5, 1}},         {"previousPreset", {6, 1}}, {"nextPreset", {1, 1}},
        {"switchControlSet", {7, 0}}, {"play", {8, 2}},           {"stop", {9, 2}},
        {"record", {10, 2}},          {"loop", {11, 2}}};
    EXPECT_EQ (stored, expected) << xml->toString();
}

// JUCE's real ALSA sequencer, where the machine has one: a virtual port of this process stands in
// for the pedal, and the page learns from it.
TEST_F (ControlsPagesTest, ThePageLearnsFromARealAlsaPort)
{
    if (!juce::File ("/dev/snd/seq").exists())
        GTEST_SKIP() << "No ALSA sequencer (/dev/snd/seq): the real ALSA learn did not run";
    auto port = juce::MidiOutput::createNewDevice ("Tonvik ALSA page pedal");
    ASSERT_NE (port, nullptr);
    MidiManager manager;
    manager.start();
    juce::String id;
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            manager.refreshDevices();
            for (const auto& device : manager.getDevices())
                if (device.name == "Tonvik ALSA page pedal" && device.connected)
                    id = device.id;
            return id.isNotEmpty();
        },
        5000));
    manager.setDeviceModes (id, true, false);
    ControlsComponent page (&manager, nullptr, nullptr);
    page.setVisible (true);
    page.startMidiLearn (SM::sceneC);
    // The worker opens the input on its next scan; keep pressing until the page hears it.
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            port->sendMessageNow (cc (25, 127));
            port->sendMessageNow (cc (25, 0));
            return page.learnRowIndex() < 0;
        },
        5000));
    EXPECT_EQ (page.statusText(), "Scene C: CC 25 ch 1");
    manager.stop();
}

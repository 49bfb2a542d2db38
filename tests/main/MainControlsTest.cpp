// The main window's keys rig routing, MIDI command hooks and tool-panel preferences, with the
// real component in a window, real LV2 plug-ins and MIDI through the injection seam.
#include "MainHarness.h"

#include "controls/MidiManager.h"
#include "look/ComponentIds.h"
#include "support/FakeAudioDevice.h"
#include "tool_panels/MetronomeComponent.h"
#include "tool_panels/RecorderComponent.h"
#include "tool_panels/TunerComponent.h"
#include "tools/Metronome.h"

#include <map>

using tonvik::test::pumpUntil;

namespace
{
// Looks only at the direct children of the parent, not deeper, and answers the first match, or
// null when none has the id.
juce::Component* findById (juce::Component& parent, const juce::String& id)
{
    for (auto* child : parent.getChildren())
        if (child->getComponentID() == id)
            return child;
    return nullptr;
}

constexpr float silence = 1.0e-4f; // -80 dB

// Sets nothing but the action; the command's other fields keep their defaults, unlike the bypass
// command in the undo test, which sets a kind and a slot.
MidiManager::CommandEvent actionCommand (ShortcutManager::Action action)
{
    MidiManager::CommandEvent event;
    event.command.action = action;
    return event;
}

// The interface preferences as the shell keeps them, across rebuilds of the main component.
struct FlagStore
{
    // Keyed by the text of the flag's name, so two different char pointers with the same text
    // reach the same entry.
    std::map<juce::String, bool> values;
    bool pinned = false;

    // The lambdas hold a pointer to this store and no copy of it. A main component built later
    // from the same store therefore reads what an earlier one saved, and the store must outlive
    // every component that holds its hooks.
    MainComponent::ShellHooks hooks()
    {
        MainComponent::ShellHooks shell;
        shell.loadFlag = [this] (const char* key, bool fallback)
        {
            // find() leaves the map unchanged for an unknown key, so the caller's fallback counts.
            // operator[] would insert false here and hide a default of true.
            const auto found = values.find (key);
            return found == values.end() ? fallback : found->second;
        };
        shell.saveFlag = [this] (const char* key, bool value) { values[key] = value; };
        // Reads the member at the time of the call, so a test can change pinned after the main
        // component was built.
        shell.isPinnedOnTop = [this] { return pinned; };
        return shell;
    }
};

class MainControlsTest : public MainComponentTest
{
protected:
    // The base set-up comes first because the engine is used here. The keys rig flag is stored
    // before any test builds its main component, and the injected inputs are set before the
    // manager starts, so it starts on them.
    void SetUp() override
    {
        MainComponentTest::SetUp();
        piano = rigtest::systemLv2 (rigtest::mdaPiano);
        store.values[MainComponent::Flags::keysRigEnabled] = true;
        engine->midiManager.setInputs (inputs);
        engine->midiManager.start();
    }

    // gtest runs this also after a failed ASSERT in the test body, so the flag tells whether the
    // device was ever started. The stop comes before the base tear-down, while the engine can
    // still be used.
    void TearDown() override
    {
        if (deviceStarted)
            engine->audioDeviceStopped();
        MainComponentTest::TearDown();
    }

    // Returns once the manager lists the device as connected, not merely once it was plugged into
    // the fake. A failed ASSERT in here leaves only this helper; the test itself runs on.
    void plug (const juce::String& name, const juce::String& id)
    {
        inputs->plug (name, id);
        engine->midiManager.refreshDevices();
        ASSERT_TRUE (pumpUntil (
            [&]
            {
                // The id alone is not enough: the manager goes on listing a device after it was
                // unplugged, with connected false.
                for (const auto& device : engine->midiManager.getDevices())
                    if (device.id == id && device.connected)
                        return true;
                return false;
            },
            5000));
    }

    // The engine's block on a device of the test, so the chains run at 48 kHz in 128 samples.
    void startDevice()
    {
        engine->audioDeviceAboutToStart (&device);
        deviceStarted = true;
    }

    // Plays the rig for the given time and answers the loudest output sample of its last 100 ms.
    float play (int milliseconds)
    {
        juce::AudioBuffer<float> in (2, 128), out (2, 128);
        in.clear();
        // 48 samples make a millisecond at 48 kHz, and the division drops a started block: 200 ms
        // are 9600 samples or 75 blocks, 50 ms are 18 blocks and not 18.75.
        const auto blocks = milliseconds * 48 / 128;
        auto tailPeak = 0.0f;
        for (int block = 0; block < blocks; ++block)
        {
            // Cleared for each block, so that samples the callback might leave unwritten cannot
            // carry the previous block's sound into the peak.
            out.clear();
            engine->audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2,
                                                      out.getArrayOfWritePointers(), 2, 128, {});
            // The tail is 4800 / 128 = 37 whole blocks. Of the 75 blocks of a 200 ms run, those
            // from 38 to 74 count; in a run of 100 ms or less the limit is zero or negative and
            // every block counts.
            if (block >= blocks - 100 * 48 / 128)
                tailPeak = juce::jmax (tailPeak, out.getMagnitude (0, 128));
        }
        return tailPeak;
    }

    // An empty input stands for every MIDI input and channel 0 for every channel. The rig also
    // holds the amp, so loading it fills both chains.
    RigPreset keysRig (const juce::String& name, const juce::String& input, int channel) const
    {
        RigPreset rig;
        rig.name = name;
        rig.slots.add (slotOf (amp, stateWith (amp, {})));
        rig.instrumentSlots.add (slotOf (piano, stateWith (piano, {})));
        rig.instrumentEnabled = true;
        rig.instrumentDevice = input;
        rig.instrumentChannel = channel;
        return rig;
    }

    // Shared with the MIDI manager, so the test can plug, unplug and send on the same object that
    // the manager listens to.
    std::shared_ptr<InjectedMidiInputs> inputs = std::make_shared<InjectedMidiInputs>();
    tonvik::test::FakeAudioDevice device{2, 2, 128};
    bool deviceStarted = false;
    juce::PluginDescription piano;
    FlagStore store;
};
} // namespace

TEST_F (MainControlsTest, TheKeysRigSoundsOnlyFromItsInputAndChannelAndARerouteEndsHeldNotes)
{
    TONVIK_REQUIRE_DISPLAY();
    plug ("Keyboard", "20-0");
    plug ("Footswitch", "21-0");
    // The footswitch is open for its commands; its notes must not play the keys rig.
    engine->midiManager.setDeviceModes ("21-0", true, false);
    startDevice();
    savePresets ({keysRig ("Keys", "20-0", 2)});
    buildMain (store.hooks());
    main().loadPreset (indexOf ("Keys"));
    ASSERT_EQ (engine->keysChain.getNumPlugins(), 1);
    engine->setOutputMuted (false);
    // Ports open some time after the preset load. Without this wait, silence in the footswitch
    // case could come from a closed port instead of from the routing.
    ASSERT_TRUE (pumpUntil ([&] { return inputs->isOpen ("20-0") && inputs->isOpen ("21-0"); }, 5000));
    // The peak is dropped on purpose: this only runs 18 blocks through the chains before the first
    // measurement.
    play (50);

    struct Case
    {
        const char* input;
        int channel;
        bool heard;
    };
    // No note-off is ever sent, so the order matters: the two silent cases come first, because a
    // sounding note would spoil their check. The last case leaves its note held for the reroute
    // below.
    for (const auto& c : {Case{"21-0", 2, false}, Case{"20-0", 1, false}, Case{"20-0", 2, true}})
    {
        ASSERT_TRUE (inputs->send (c.input, juce::MidiMessage::noteOn (c.channel, 60, 0.9f)));
        const auto peak = play (200);
        EXPECT_EQ (peak > 0.01f, c.heard) << c.input << " channel " << c.channel << ": " << peak;
        // Stricter than the line above for the silent cases: a peak of 0.005 is not above 0.01 and
        // would pass there, but it is well over the silence limit and fails here.
        EXPECT_TRUE (c.heard || peak < silence) << c.input << " channel " << c.channel;
    }

    // The held key stops when the source changes; the new source plays on every channel.
    main().setInstrumentMidiSource ("21-0", 0);
    // The run is a full second so that the piano's release can die away; only the last 37 of its
    // 375 blocks are measured.
    EXPECT_LT (play (1000), silence);
    // Channel 9 was never named before, so hearing it shows that channel 0 takes them all. The
    // device's own modes are unchanged since the start: being the rig's named source is enough for
    // its notes to play.
    ASSERT_TRUE (inputs->send ("21-0", juce::MidiMessage::noteOn (9, 64, 0.9f)));
    EXPECT_GT (play (200), 0.01f);

    // The same source again changes nothing: the note rings on.
    main().setInstrumentMidiSource ("21-0", 0);
    EXPECT_GT (play (100), 0.01f);

    // Switching the keys path off disables the instrument and ends the note.
    juce::Button* keysPath = nullptr;
    // The guitar and the keys dot share one component id, so the button text has to tell them
    // apart.
    for (auto* child : main().getChildren())
        if (child->getComponentID() == ComponentIds::rigPathDot)
            if (auto* dot = dynamic_cast<juce::Button*> (child); dot->getButtonText() == "keys")
                keysPath = dot;
    ASSERT_NE (keysPath, nullptr);
    // triggerClick() only posts a message; the click takes effect while the wait below pumps the
    // message loop.
    keysPath->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return !keysPath->getToggleState(); }, 3000));
    EXPECT_LT (play (1000), silence);
    // The source still takes every channel of this device, so only the switched-off path can keep
    // this note silent.
    ASSERT_TRUE (inputs->send ("21-0", juce::MidiMessage::noteOn (1, 67, 0.9f)));
    EXPECT_LT (play (200), silence);
}

TEST_F (MainControlsTest, RigTabsAndPathDotsShowMutedPathsAndTheirTooltipsSayWhatAClickDoes)
{
    TONVIK_REQUIRE_DISPLAY();
    RigPreset guitarOnly;
    guitarOnly.name = "Guitar";
    guitarOnly.slots.add (slotOf (amp, stateWith (amp, {})));
    savePresets ({guitarOnly, keysRig ("Keys", {}, 0)});
    buildMain (store.hooks());
    main().loadPreset (indexOf ("Guitar"));
    ASSERT_TRUE (pumpUntil ([&] { return chainNames().size() == 1; }, 5000));

    // Tabs carry upper-case texts and path dots lower-case ones. The keys compare
    // case-sensitively, so "KEYS" and "keys" are separate entries.
    std::map<juce::String, juce::Button*> buttons;
    for (auto* child : main().getChildren())
        if (child->getComponentID() == ComponentIds::rigTab ||
            child->getComponentID() == ComponentIds::rigPathDot)
            if (auto* button = dynamic_cast<juce::Button*> (child))
                buttons[button->getButtonText()] = button;
    // Two tabs and two dots. Buttons that shared a text would fall into one entry and make the
    // count too small.
    ASSERT_EQ (buttons.size(), 4u);

    struct Shown
    {
        bool guitarMuted, keysMuted;
        juce::String guitarTip, keysTip;
    };
    const auto expectShown = [&] (const Shown& s, const char* when)
    {
        // A property that was never set reads as a void var, which converts to false and so counts
        // as not muted.
        const auto muted = [&] (const char* text)
        { return (bool)buttons[text]->getProperties()[PropertyKeys::pathMuted]; };
        EXPECT_EQ (muted ("GUITAR"), s.guitarMuted) << when;
        EXPECT_EQ (muted ("guitar"), s.guitarMuted) << when;
        EXPECT_EQ (muted ("KEYS"), s.keysMuted) << when;
        EXPECT_EQ (muted ("keys"), s.keysMuted) << when;
        EXPECT_EQ (buttons["guitar"]->getTooltip(), s.guitarTip) << when;
        EXPECT_EQ (buttons["keys"]->getTooltip(), s.keysTip) << when;
    };

    expectShown ({false, true, "Mute guitar path", "Unmute keys path"}, "a rig without an instrument");
    buttons["keys"]->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return buttons["keys"]->getToggleState(); }, 3000));
    // The muted mark and the tooltip follow different things. The path is switched on, so a click
    // would mute it, yet it stays marked as muted because there is no instrument to sound.
    expectShown ({false, true, "Mute guitar path", "Mute keys path"}, "a keys path on without an instrument");
    buttons["guitar"]->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return !buttons["guitar"]->getToggleState(); }, 3000));
    expectShown ({true, true, "Unmute guitar path", "Mute keys path"}, "guitar path off");

    main().loadPreset (indexOf ("Keys"));
    ASSERT_TRUE (pumpUntil ([&] { return engine->keysChain.getNumPlugins() == 1; }, 5000));
    // The guitar path was off a moment ago: loading this preset switched it on again.
    expectShown ({false, false, "Mute guitar path", "Mute keys path"}, "a preset with an instrument");
    buttons["keys"]->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return !buttons["keys"]->getToggleState(); }, 3000));
    expectShown ({false, true, "Mute guitar path", "Unmute keys path"}, "keys path off");
}

TEST_F (MainControlsTest, TheKeysMidiButtonNamesTheSource)
{
    TONVIK_REQUIRE_DISPLAY();
    plug ("Keyboard", "20-0");
    savePresets ({keysRig ("Keys", "", 3)});
    buildMain (store.hooks());
    main().loadPreset (indexOf ("Keys"));
    auto& button = main().getKeysMidiButton();
    struct Case
    {
        juce::String input;
        int channel;
        juce::String text;
        juce::String tooltipStart;
    };
    // The first part of the text is "MIDI" for an empty input, the device's name for a known one
    // and a fixed phrase for an unknown id such as "99-0". The CH part is left out for channel 0.
    for (const auto& c : {Case{"", 3, "MIDI CH3", "The keys rig plays from every MIDI input, channel 3."},
                          Case{"20-0", 0, "Keyboard", "The keys rig plays from Keyboard, every channel."},
                          Case{"99-0", 5, "a disconnected MIDI input CH5",
                               "The keys rig plays from a disconnected MIDI input, channel 5."}})
    {
        main().setInstrumentMidiSource (c.input, c.channel);
        EXPECT_EQ (button.getButtonText(), c.text);
        EXPECT_TRUE (button.getTooltip().startsWith (c.tooltipStart)) << button.getTooltip();
        EXPECT_TRUE (button.getTooltip().endsWith ("Click to choose; saved with the preset."));
    }
}

TEST_F (MainControlsTest, TheKeysMidiMenuListsInputsAndChannelsAndPicksThem)
{
    TONVIK_REQUIRE_DISPLAY();
    plug ("Keyboard", "20-0");
    plug ("Pads", "22-0");
    // Plugged and then unplugged, so the manager knows the name and can list it as not connected,
    // unlike "31-0", which it never saw.
    inputs->unplug ("22-0");
    engine->midiManager.refreshDevices();
    savePresets ({keysRig ("Keys", "", 0)});
    buildMain (store.hooks());
    main().loadPreset (indexOf ("Keys"));
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            for (const auto& device : engine->midiManager.getDevices())
                if (device.id == "22-0")
                    return !device.connected;
            return false;
        },
        5000));

    // An input the preset names that was never seen is listed too, as disconnected.
    const juce::StringArray ids{"20-0", "22-0", "31-0"};
    // Keyed by item id: 1 is every input, 100 + i the input at index i of ids, 200 every channel
    // and 200 + n channel n.
    std::map<int, std::pair<juce::String, bool>> items;
    const auto menu = main().createKeysMidiMenu (ids);
    // The true makes the iterator go into submenus as well. Entries with id 0 cannot be chosen, so
    // they are left out of the count.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID != 0)
            items[it.getItem().itemID] = {it.getItem().text, it.getItem().isTicked};
    EXPECT_EQ (items[1], std::make_pair (juce::String ("All MIDI inputs"), true));
    EXPECT_EQ (items[100].first, "Keyboard");
    EXPECT_EQ (items[101].first, "Pads (not connected)");
    EXPECT_EQ (items[102].first, "Disconnected input");
    EXPECT_EQ (items[200], std::make_pair (juce::String ("All channels"), true));
    EXPECT_EQ (items[216].first, "Channel 16");
    // 1 + 3 inputs + 1 + 16 channels.
    EXPECT_EQ (items.size(), 21u);

    struct Case
    {
        int result;
        juce::String input;
        int channel;
    };
    // Each case starts from the state the one before it left, so a choice of input must keep the
    // channel and the other way round: 205 keeps "20-0", and 1 keeps channel 5. The last three ids
    // are out of range (index 3 of three inputs, channel 17, and 99 below the inputs) and must
    // leave "31-0" and channel 0 alone.
    for (const auto& c :
         {Case{100, "20-0", 0}, Case{205, "20-0", 5}, Case{1, "", 5}, Case{102, "31-0", 5},
          Case{200, "31-0", 0}, Case{103, "31-0", 0}, Case{217, "31-0", 0}, Case{99, "31-0", 0}})
    {
        main().applyKeysMidiMenuSelection (c.result, ids);
        EXPECT_EQ (main().getKeysMidiInput(), c.input) << c.result;
        EXPECT_EQ (main().getKeysMidiChannel(), c.channel) << c.result;
    }
}

TEST_F (MainControlsTest, MidiBypassCommandsControlSetNoticeAndChainUndoOrder)
{
    TONVIK_REQUIRE_DISPLAY();
    auto rig = threePluginRig ("Lead");
    rig.instrumentSlots.add (slotOf (piano, stateWith (piano, {})));
    rig.instrumentEnabled = true;
    savePresets ({rig});
    buildMain (store.hooks());
    main().loadPreset (indexOf ("Lead"));
    auto& chain = engine->getPluginChain();
    ASSERT_EQ (chain.getNumPlugins(), 3);

    // A footswitch toggles a guitar slot; a slot past the end of the chain is ignored.
    MidiManager::Command bypass;
    // Kind 2 addresses a chain slot, counted from 0, so slot 1 is the second plug-in.
    bypass.kind = 2;
    bypass.slot = 1;
    engine->midiManager.onCommand ({bypass, false});
    EXPECT_TRUE (chain.isBypassed (1));
    bypass.slot = 5;
    engine->midiManager.onCommand ({bypass, false});
    EXPECT_EQ (chain.getNumPlugins(), 3);
    // Checks every slot, so a command for slot 5 that was clamped or wrapped onto a real slot
    // would show up.
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_EQ (chain.isBypassed (slot), slot == 1);

    // Switching the control set says which set is now active, next to the preset name.
    engine->midiManager.onCommand (actionCommand (ShortcutManager::switchControlSet));
    EXPECT_EQ (engine->midiManager.getControlSet(), 2);
    auto* notice = findChild<juce::BubbleMessageComponent> (main());
    ASSERT_NE (notice, nullptr);
    EXPECT_TRUE (notice->isVisible());
    EXPECT_EQ (notice->getTitle(), "Control set 2");
    engine->midiManager.onCommand (actionCommand (ShortcutManager::switchControlSet));
    EXPECT_EQ (engine->midiManager.getControlSet(), 1);
    // Read through the pointer found after the first switch, so the main component has to reuse
    // its bubble and not replace it.
    EXPECT_EQ (notice->getTitle(), "Control set 1");

    // Ctrl+Z undoes the newest chain edit first: the guitar removal, then the keys removal.
    main().getKeysChainPanel().removePlugin (0, true);
    main().getGuitarChainPanel().removePlugin (2, true);
    ASSERT_EQ (engine->keysChain.getNumPlugins(), 0);
    const juce::KeyPress undo ('z', juce::ModifierKeys::ctrlModifier, 0);
    EXPECT_TRUE (main().keyPressed (undo));
    EXPECT_EQ (chain.getNumPlugins(), 3);
    EXPECT_EQ (engine->keysChain.getNumPlugins(), 0);
    EXPECT_TRUE (main().keyPressed (undo));
    EXPECT_EQ (engine->keysChain.getNumPlugins(), 1);
    EXPECT_FALSE (main().keyPressed (undo)) << "nothing left to undo";
}

TEST_F (MainControlsTest, ToolPanelStateIsKeptAcrossRunsAndTheClickShowsOnTheButton)
{
    TONVIK_REQUIRE_DISPLAY();
    buildMain (store.hooks());
    auto* tuner = findChild<TunerComponent> (main());
    ASSERT_NE (tuner, nullptr);
    EXPECT_TRUE (tuner->isMutePreferred()) << "muting while tuning is the default";
    findChild<MetronomeComponent> (main())->setExpanded (true);
    findChild<RecorderComponent> (main())->setExpanded (true);
    tuner->setExpanded (true);
    // Set to the opposite of the default, so reading false after the rebuild proves that the
    // stored value was used and not the fallback.
    tuner->setMutePreferred (false);

    // The tuner pointer belongs to the closed component, so the checks below look each panel up
    // again.
    closeMain();
    buildMain (store.hooks());
    EXPECT_TRUE (findChild<MetronomeComponent> (main())->isExpanded());
    EXPECT_TRUE (findChild<RecorderComponent> (main())->isExpanded());
    EXPECT_TRUE (findChild<TunerComponent> (main())->isExpanded());
    EXPECT_FALSE (findChild<TunerComponent> (main())->isMutePreferred());
    findChild<RecorderComponent> (main())->setExpanded (false);
    // The first run left this flag true, so false here shows that a change is saved when it
    // happens and not only on closing.
    EXPECT_FALSE (store.values[MainComponent::Flags::recorderExpanded]);

    // A click started elsewhere (the Practice or Jam side) lights the metronome button; the
    // panel itself stays hidden.
    auto* button = findById (main(), ComponentIds::toolMetronome);
    ASSERT_NE (button, nullptr);
    auto glows = [button] { return (bool)button->getProperties()[PropertyKeys::glow]; };
    EXPECT_FALSE (glows());
    engine->getMetronome().setClickEnabled (true, true);
    EXPECT_TRUE (pumpUntil (glows, 3000));
    engine->getMetronome().setClickEnabled (false, false);
    EXPECT_TRUE (pumpUntil ([&] { return !glows(); }, 3000));
    // Glow and toggle state are separate signals: the glow follows the running click, the toggle
    // state the panel.
    EXPECT_FALSE (dynamic_cast<juce::Button*> (button)->getToggleState());
}

TEST_F (MainControlsTest, RecorderDialogsStayAboveAPinnedMainWindow)
{
    TONVIK_REQUIRE_DISPLAY();
    const auto damaged =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("damaged.wav");
    // Plain text under a .wav name cannot be opened as audio, which brings up the error dialog.
    ASSERT_TRUE (damaged.replaceWithText ("not audio"));
    buildMain (store.hooks());
    auto* recorder = findChild<RecorderComponent> (main());
    for (const bool pinned : {true, false})
    {
        // Changed while the main component lives, so each dialog has to ask for the pinned state
        // when it opens.
        store.pinned = pinned;
        recorder->filesDropped ({damaged.getFullPathName()}, 0, 0);
        auto* dialog = waitForDialog();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getName(), "Could not open audio");
        EXPECT_EQ (dialog->isAlwaysOnTop(), pinned);
        // Without this, the next round's wait could find the old dialog, made under the other
        // pinned state.
        closeDialogs();
    }
    damaged.deleteFile();
}

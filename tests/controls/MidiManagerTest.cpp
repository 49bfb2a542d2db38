/*
 * Drives MidiManager with simulated ports and checks what comes out at its three ends: commands
 * fired, messages drained for the plug-ins and messages drained for the keys instrument. The
 * device tests plug a port, learn or route something, send messages and then read one of those
 * ends. Commands arrive asynchronously, so tests wait for a total count before indexing rig.fired,
 * which keeps growing until a test clears it. Trigger matching, naming and port grouping are
 * checked through static calls with neither a rig nor a running manager. The settings tests build
 * one rig after another over the same file, so a later manager loads what an earlier one saved.
 */
#include "MidiTestRig.h"
#include "support/Waits.h"
#include "core/Log.h"

using SM = ShortcutManager::Action;
using juce::MidiMessage;

namespace
{
// The identifier has the form client-port, so this is port 0 of client 20; the tests for
// alsaClientOf and alsaPortOf below split "28-1" into 28 and 1.
const juce::String pedal = "20-0";

// The argument order differs from JUCE's, which puts the channel first: cc (64, 127, 2) is
// controller 64 with value 127 on channel 2.
MidiMessage cc (int number, int value, int channel = 1)
{
    return MidiMessage::controllerEvent (channel, number, value);
}

// Set 0 stands for both control sets, 1 and 2 for one of them. The channel keeps its default,
// which the channel 1 messages below match and the channel 2 note does not.
MidiManager::Mapping mappingFor (MidiManager::MessageType type, int number, MidiManager::Trigger trigger,
                                 SM action, int set = 0)
{
    MidiManager::Mapping mapping;
    mapping.device = pedal;
    mapping.type = type;
    mapping.number = number;
    mapping.trigger = trigger;
    mapping.command = actionCommand (action);
    mapping.set = set;
    return mapping;
}

class MidiManagerTest : public TempHomeTest
{
};
} // namespace

// Runs scripted switch movements through resolve with made-up times, so a hold of 2.2 s costs no
// waiting. A case compares the whole sequence of fired actions, which catches a surplus command as
// well as one that did not come.
TEST (MidiTriggers, EachTriggerFiresOnTheValuesItIsMeantFor)
{
    struct Step
    {
        int value;
        // Milliseconds from the start of the case.
        juce::uint32 time;
    };
    struct Case
    {
        const char* story;
        std::vector<MidiManager::Mapping> mappings;
        std::vector<Step> steps;
        // In firing order. An empty list means that the control still matches at each step but
        // triggers nothing.
        std::vector<SM> expected;
    };
    using M = MidiManager;
    // Both mappings sit on CC 7, so the press alone cannot decide between them and the length of
    // the hold has to. The cases put the limit between 1500 and 2200 ms; the test with a real
    // clock further down expects at least 2000.
    const auto tapAndHold = std::vector<M::Mapping>{mappingFor (M::cc, 7, M::press, SM::sceneA),
                                                    mappingFor (M::cc, 7, M::hold, SM::sceneB)};
    // The same steps 127, 0, 127, 0 give two commands with press and four with change. For
    // release, 0, 0, 127, 3 gives three: a repeated 0 counts again, and 3 is still low.
    const Case cases[] = {
        {"press: 127 then 0 per press",
         {mappingFor (M::cc, 7, M::press, SM::play)},
         {{127, 0}, {0, 10}, {127, 20}, {0, 30}},
         {SM::play, SM::play}},
        {"press: a switch that only sends 127",
         {mappingFor (M::cc, 7, M::press, SM::play)},
         {{127, 0}, {127, 10}, {127, 20}},
         {SM::play, SM::play, SM::play}},
        {"press: a latching switch fires every second press",
         {mappingFor (M::cc, 7, M::press, SM::play)},
         {{127, 0}, {0, 10}, {127, 20}, {0, 30}},
         {SM::play, SM::play}},
        {"change: a latching switch fires on every press",
         {mappingFor (M::cc, 7, M::change, SM::play)},
         {{127, 0}, {0, 10}, {127, 20}, {0, 30}},
         {SM::play, SM::play, SM::play, SM::play}},
        {"release: every low value",
         {mappingFor (M::cc, 7, M::release, SM::play)},
         {{0, 0}, {0, 10}, {127, 20}, {3, 30}},
         {SM::play, SM::play, SM::play}},
        {"hold and tap: 1.5 s press fires the tap on release",
         tapAndHold,
         {{127, 0}, {0, 1500}},
         {SM::sceneA}},
        {"hold and tap: a release at 2.2 s fires the hold", tapAndHold, {{127, 0}, {0, 2200}}, {SM::sceneB}},
        {"hold alone: a short press fires nothing",
         {mappingFor (M::cc, 7, M::hold, SM::sceneB)},
         {{127, 0}, {0, 300}},
         {}},
        {"sets: only the current set's tap fires",
         {mappingFor (M::cc, 7, M::press, SM::sceneC, 2), mappingFor (M::cc, 7, M::press, SM::sceneD, 1)},
         {{127, 0}, {0, 10}},
         {SM::sceneD}},
    };
    for (const auto& c : cases)
    {
        // The copy is made once per case and handed to each of its steps, so a press and its
        // release work on the same mappings while the next case starts from unused ones.
        auto mappings = c.mappings;
        std::vector<SM> fired;
        for (const auto& step : c.steps)
        {
            // The offset moves the script away from time zero without changing its intervals: a
            // release at step time 2200 is seen at 102200, 2200 ms after the press at 100000. The
            // last argument is the current control set, which is why set 1 wins in the sets case.
            const auto match = M::resolve (mappings, pedal, cc (7, step.value), step.time + 100000, 1);
            // Matching is separate from firing. A release that triggers nothing still belongs to
            // the mapped control, and that is what keeps it away from the plug-ins.
            EXPECT_TRUE (match.matched) << c.story;
            if (match.fire)
                fired.push_back (match.command.action);
        }
        EXPECT_EQ (fired, c.expected) << c.story;
    }

    // A note fires once per key press however many note-ons come before its note off, and other
    // channels, devices and unmapped controls do not match.
    std::vector<M::Mapping> notes{mappingFor (M::note, 60, M::press, SM::record)};
    // The first note-on fires, the second is ignored because the key is still down, the note off
    // arms the mapping again and the last note-on fires: two in total.
    auto fires = 0;
    for (const auto& message : {MidiMessage::noteOn (1, 60, 0.5f), MidiMessage::noteOn (1, 60, 0.6f),
                                MidiMessage::noteOff (1, 60), MidiMessage::noteOn (1, 60, 0.5f)})
        fires += M::resolve (notes, pedal, message, 0, 1).fire ? 1 : 0;
    EXPECT_EQ (fires, 2);
    EXPECT_FALSE (M::resolve (notes, pedal, MidiMessage::noteOn (2, 60, 0.5f), 0, 1).matched);
    EXPECT_FALSE (M::resolve (notes, "21-0", MidiMessage::noteOn (1, 60, 0.5f), 0, 1).matched);
    EXPECT_FALSE (M::resolve (notes, pedal, MidiMessage::createSysExMessage ("ab", 2), 0, 1).matched);
}

TEST_F (MidiManagerTest, MappedControlsFireCommandsAndStayOffThePlugins)
{
    MidiTestRig rig;
    rig.plug ("Pedal", pedal, true, true);
    rig.learn (actionCommand (SM::sceneB), pedal, cc (20, 127));
    MidiManager::Command preset;
    preset.kind = 1;
    preset.preset = "Clean";
    rig.learn (preset, pedal, MidiMessage::programChange (1, 5));
    // Slots count from zero here, so slot 1 is the second one; the text test below shows slot 0 as
    // "Bypass slot 1".
    MidiManager::Command bypass;
    bypass.kind = 2;
    bypass.slot = 1;
    rig.learn (bypass, pedal, MidiMessage::noteOn (1, 40, 0.8f));
    // Empties the plug-in queue after the learning, so the count of one below covers just the five
    // messages that follow.
    rig.drainPlugins();

    rig.send (pedal, cc (20, 127));
    // Matches the learned control without firing, so it must show up neither among the three
    // commands nor among the played messages.
    rig.send (pedal, cc (20, 0));
    rig.send (pedal, MidiMessage::programChange (1, 5));
    rig.send (pedal, MidiMessage::noteOn (1, 40, 0.8f));
    rig.send (pedal, cc (21, 99));
    // An assertion rather than an expectation, because the lines below index three entries that
    // would not exist if the wait ran out.
    ASSERT_TRUE (rig.waitForCommands (3));
    EXPECT_EQ (rig.fired[0].command, actionCommand (SM::sceneB));
    EXPECT_EQ (rig.fired[1].command, preset);
    EXPECT_EQ (rig.fired[2].command, bypass);

    const auto played = rig.drainPlugins();
    ASSERT_EQ (played.size(), 1) << "only the unmapped controller reaches the plug-ins";
    EXPECT_TRUE (played[0].isControllerOfType (21));

    // With Host off nothing is matched and everything plays.
    rig.manager.setDeviceModes (pedal, false, true);
    rig.send (pedal, cc (20, 127));
    // MMC travels as SysEx and the clock is a real-time message. Of the three messages sent with
    // Host off just one comes out, so switching Host off does not open the way for everything.
    rig.send (pedal, MidiMessage::midiMachineControlCommand (MidiMessage::mmc_play));
    rig.send (pedal, MidiMessage::midiClock());
    EXPECT_EQ (rig.drainPlugins().size(), 1);

    // What was queued before a stop does not play after the next start.
    rig.send (pedal, cc (22, 5));
    rig.manager.stop();
    rig.manager.start();
    EXPECT_TRUE (rig.drainPlugins().isEmpty());
}

TEST_F (MidiManagerTest, AHeldSwitchFiresItsHoldWhileStillHeldAndNothingOnRelease)
{
    MidiTestRig rig;
    rig.plug ("Pedal", pedal, true, false);
    rig.learn (actionCommand (SM::sceneA), pedal, cc (30, 127));
    // A hold is learned from a full press: the high value picks the control, and the learn stays
    // open until that same control goes low. CC 30 already carries a tap, so afterwards it has
    // both.
    rig.manager.beginLearn (actionCommand (SM::mute), MidiManager::hold, false, 0);
    rig.send (pedal, cc (30, 127));
    rig.send (pedal, cc (31, 127)); // another switch in between does not disturb the learn
    EXPECT_TRUE (rig.manager.getHoldLearnFeedback().contains ("waiting for CC 30 ch 1 low"));
    rig.send (pedal, cc (30, 0));
    ASSERT_FALSE (rig.manager.isLearning());
    // Lets commands still on their way arrive before the list is cleared; a late one would
    // otherwise take index 0 in the checks below.
    tonvik::test::drainMessages();
    rig.fired.clear();

    // Read before the message is sent, so the measured time cannot come out shorter than the real
    // hold. The unsigned subtraction below also stays right if the counter wraps in between.
    const auto pressed = juce::Time::getMillisecondCounter();
    rig.send (pedal, cc (30, 127));
    ASSERT_TRUE (rig.waitForCommands (1, 4000));
    const auto heldFor = juce::Time::getMillisecondCounter() - pressed;
    EXPECT_GE (heldFor, 2000u);
    EXPECT_TRUE (rig.fired[0].fromHold);
    EXPECT_EQ (rig.fired[0].command, actionCommand (SM::mute));
    rig.send (pedal, cc (30, 0));
    // That nothing happens cannot be waited for, so a wrongly fired command gets 100 ms to turn up
    // before the count is checked.
    tonvik::test::pumpMessages (100);
    EXPECT_EQ (rig.fired.size(), 1u) << "neither the tap nor the hold again on release";

    // A short press on the control that also has a hold: the tap comes with the release and
    // becomes entry 1, since the list was not cleared.
    rig.send (pedal, cc (30, 127));
    rig.send (pedal, cc (30, 0));
    ASSERT_TRUE (rig.waitForCommands (2));
    EXPECT_EQ (rig.fired[1].command, actionCommand (SM::sceneA));

    // Nothing watches the switches while none is down; the next long press is still a hold.
    tonvik::test::pumpMessages (100);
    rig.send (pedal, cc (30, 127));
    ASSERT_TRUE (rig.waitForCommands (3, 4000));
    EXPECT_TRUE (rig.fired[2].fromHold);
    rig.send (pedal, cc (30, 0));
}

TEST_F (MidiManagerTest, LearnRulesForSwitchesNotesAndControlSets)
{
    MidiTestRig rig;
    rig.plug ("Pedal", pedal, true, false);
    // Returns a copy, so a list stored from it is a snapshot and has to be fetched again after
    // each learn.
    auto only = [&] { return rig.manager.getMappings(); };

    // A footswitch that sends 0 on press is learned to fire on release.
    rig.learn (actionCommand (SM::play), pedal, cc (10, 0));
    // A new mapping goes to the end of the list, which is why back() is the one just learned.
    EXPECT_EQ (only().back().trigger, MidiManager::release);

    // With only 127 accepted, a 0 is ignored; a note off first is ignored too.
    rig.manager.beginLearn (actionCommand (SM::stop), MidiManager::press, true, 0);
    rig.send (pedal, cc (11, 0));
    rig.send (pedal, MidiMessage::noteOff (1, 50));
    EXPECT_TRUE (rig.manager.isLearning());
    rig.send (pedal, cc (11, 127));
    EXPECT_EQ (only().back().number, 11);
    EXPECT_EQ (only().back().trigger, MidiManager::press);

    // Learning for set 1 a control mapped for both sets moves the old mapping to set 2.
    rig.learn (actionCommand (SM::record), pedal, cc (11, 127), 1);
    auto mappings = only();
    // The order is now play on CC 10, stop on CC 11 for set 2 and record on CC 11 for set 1. The
    // old mapping was narrowed in place and kept its index.
    ASSERT_EQ (mappings.size(), 3u);
    EXPECT_EQ (mappings[1].command.action, SM::stop);
    EXPECT_EQ (mappings[1].set, 2);
    EXPECT_EQ (mappings[2].command.action, SM::record);
    EXPECT_EQ (mappings[2].set, 1);

    // Learning for both sets a command mapped in set 2 to another control removes that one.
    rig.learn (actionCommand (SM::stop), pedal, cc (12, 127), 0);
    mappings = only();
    // One removed and one added leaves three: play, record, and stop on CC 12.
    ASSERT_EQ (mappings.size(), 3u);
    EXPECT_EQ (mappings.back().number, 12);
    EXPECT_EQ (std::count_if (mappings.begin(), mappings.end(),
                              [] (auto& m) { return m.command.action == SM::stop; }),
               1);

    // A trigger change removes the other set's mapping of the same control; hold on a note is refused.
    rig.learn (actionCommand (SM::loop), pedal, cc (11, 127), 2);
    ASSERT_EQ (only().size(), 4u);
    // Index 1 is record on CC 11 in set 1. Changing its trigger removes loop, which shares CC 11
    // in set 2, and the count drops from four to three.
    rig.manager.setMappingTrigger (1, MidiManager::change);
    EXPECT_EQ (only().size(), 3u);
    rig.learn (actionCommand (SM::mute), pedal, MidiMessage::noteOn (1, 70, 0.5f));
    const auto noteIndex = (int)only().size() - 1;
    rig.manager.setMappingTrigger (noteIndex, MidiManager::hold);
    EXPECT_EQ (only()[(size_t)noteIndex].trigger, MidiManager::press);

    // Merging sets does nothing while a mapping switches sets, and folds set 1 otherwise.
    rig.learn (actionCommand (SM::switchControlSet), pedal, cc (40, 127));
    // Set 2 is made current so that a merge becomes visible: it would put the current set back to
    // 1.
    rig.manager.setControlSet (2);
    rig.manager.mergeUnusedControlSets();
    EXPECT_EQ (rig.manager.getControlSet(), 2);
    // The switch mapping was learned last, so it has the last index. With it gone nothing can
    // change sets any more and the merge goes ahead.
    rig.manager.removeMapping ((int)only().size() - 1);
    rig.manager.mergeUnusedControlSets();
    EXPECT_EQ (rig.manager.getControlSet(), 1);
    // Record was learned for set 1, so this catches a merge that resets the current set but leaves
    // the mappings behind.
    for (const auto& mapping : only())
        EXPECT_NE (mapping.set, 1);
}

TEST_F (MidiManagerTest, NotesNeverHangOnThePlugins)
{
    MidiTestRig rig;
    rig.plug ("Keys", pedal, true, true);
    rig.plug ("Other", "21-0", false, true);

    // A note on that plays, then its key mapped by a learn: the later note off still gets through,
    // while notes of a Host device are silent during the learn and a Host-off device keeps playing.
    rig.send (pedal, MidiMessage::noteOn (1, 60, 0.8f));
    // Leaves a sustain pedal down on a second channel, so the release has to cover a channel on
    // which no note was played.
    rig.send (pedal, cc (64, 127, 2));
    rig.drainPlugins();
    rig.manager.beginLearn (actionCommand (SM::play), MidiManager::press, false, 0);
    auto released = rig.drainPlugins();
    // Three messages for each of the two channels in use make six; the other fourteen channels get
    // nothing.
    ASSERT_EQ (released.size(), 6) << "sustain off, all sound off and all notes off on channels 1 and 2";
    EXPECT_TRUE (released[0].isControllerOfType (64) && released[0].getControllerValue() == 0);
    EXPECT_TRUE (released[1].isAllSoundOff());
    EXPECT_TRUE (released[2].isAllNotesOff());
    rig.send ("21-0", MidiMessage::noteOn (1, 62, 0.8f));
    // Completes the learn and is swallowed by it, so note 62 from the other device is the one
    // message left to play.
    rig.send (pedal, MidiMessage::noteOn (1, 61, 0.8f)); // learned
    auto during = rig.drainPlugins();
    ASSERT_EQ (during.size(), 1);
    EXPECT_EQ (during[0].getNoteNumber(), 62);

    // Plugins switched off while a chord is held: released once per held channel.
    rig.send ("21-0", MidiMessage::noteOn (3, 64, 0.8f));
    rig.drainPlugins();
    rig.manager.setDeviceModes ("21-0", false, false);
    const auto off = rig.drainPlugins();
    // Note 62 still sounds on channel 1 and note 64 on channel 3: three messages each, lowest
    // channel first, so channel 3 starts at index 3.
    ASSERT_EQ (off.size(), 6);
    EXPECT_EQ (off[0].getChannel(), 1);
    EXPECT_EQ (off[3].getChannel(), 3);

    // 1100 notes between two blocks: none is delivered and the chain gets a panic.
    for (int i = 0; i < 1100; ++i)
        rig.manager.processIncoming (pedal, MidiMessage::controllerEvent (1, 7, i % 128));
    juce::MidiBuffer buffer;
    // The return value carries the panic and the buffer stays empty, so a caller has to check it
    // even when there are no messages. The second call returns false because the panic is reported
    // once.
    EXPECT_TRUE (rig.manager.drain (buffer));
    EXPECT_TRUE (buffer.isEmpty());
    EXPECT_FALSE (rig.manager.drain (buffer));
}

TEST_F (MidiManagerTest, KeysInstrumentFollowsItsRoutingAndResetsOnAChange)
{
    MidiTestRig rig;
    rig.plug ("A", "20-0", false, false);
    rig.plug ("B", "24-0", false, false);
    // An empty identifier takes the keys from both plugged devices, and 5 is the channel to listen
    // on.
    rig.manager.setInstrumentRouting ({}, 5, true);
    ASSERT_TRUE (tonvik::test::pumpUntil (
        [&] { return rig.inputs->isOpen ("20-0") && rig.inputs->isOpen ("24-0"); }, 5000))
        << "the keys source is opened with both switches off";

    juce::MidiBuffer buffer;
    // Takes away the reset that the routing change has queued; otherwise the next drain would
    // return true and its burst would be counted with the notes.
    rig.manager.drainInstrument (buffer);
    buffer.clear();
    for (const auto* id : {"20-0", "24-0"})
    {
        rig.send (id, MidiMessage::noteOn (5, 60, 0.8f));
        rig.send (id, MidiMessage::noteOn (4, 60, 0.8f));
        rig.send (id, MidiMessage::createSysExMessage ("ab", 2));
    }
    EXPECT_FALSE (rig.manager.drainInstrument (buffer));
    // Six messages went in and two come out, the channel 5 note of each device. Channel 4 and
    // SysEx are filtered out.
    EXPECT_EQ (MidiTestRig::messagesOf (buffer).size(), 2);

    rig.send ("20-0", MidiMessage::noteOn (5, 62, 0.8f));
    rig.manager.setInstrumentRouting ("20-0", 6, true);
    buffer.clear();
    EXPECT_TRUE (rig.manager.drainInstrument (buffer));
    const auto messages = MidiTestRig::messagesOf (buffer);
    // Four messages on each of 16 channels make 64, so index 63 is the last one for channel 16.
    // Note 62 would have been a 65th.
    ASSERT_EQ (messages.size(), 64) << "the reset burst, and the note queued for the old routing dropped";
    EXPECT_TRUE (messages[63].isControllerOfType (121) && messages[63].getChannel() == 16);
}

TEST_F (MidiManagerTest, AReplugUnderANewIdentifierKeepsTheDeviceAndItsMappings)
{
    MidiTestRig rig;
    rig.plug ("FBV Express Mk II", pedal, true, false);
    rig.learn (actionCommand (SM::nextPreset), pedal, cc (20, 127));

    rig.inputs->unplug (pedal);
    rig.manager.refreshDevices();
    // The manager has to notice that the port is gone before the same name comes back, and its
    // scan runs in the background, so this polls.
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return !rig.isListed (pedal); }, 5000));

    rig.inputs->plug ("FBV Express Mk II", "28-0");
    rig.inputs->plug ("FBV Express Mk II", "28-1"); // its extra port is a device of its own
    rig.manager.refreshDevices();
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return rig.inputs->isOpen ("28-0"); }, 5000));
    const auto devices = rig.manager.getDevices();
    // Two entries and not three: the remembered pedal took over the new identifier with its Host
    // switch and mapping, while 28-1 came in as a new device with Host off.
    ASSERT_EQ (devices.size(), 2u);
    EXPECT_EQ (devices[0].id, "28-0");
    EXPECT_TRUE (devices[0].host);
    EXPECT_FALSE (devices[1].host);
    EXPECT_EQ (rig.manager.getMappings()[0].device, "28-0");

    rig.fired.clear();
    rig.send ("28-0", cc (20, 127));
    ASSERT_TRUE (rig.waitForCommands (1));
    EXPECT_EQ (rig.fired[0].command, actionCommand (SM::nextPreset));
}

TEST_F (MidiManagerTest, SettingsFileRoundTripAndDamagedFilesLeftAlone)
{
    const auto file = MidiManager::settingsFile();
    {
        // The block destroys this manager before the file is parsed, and the next one then has to
        // get its state from the file.
        MidiTestRig rig;
        EXPECT_TRUE (rig.manager.getMappings().empty());
        rig.plug ("Pedal", pedal, true, false);
        rig.learn (actionCommand (SM::play), pedal,
                   MidiMessage::midiMachineControlCommand (MidiMessage::mmc_play));
        ASSERT_TRUE (
            tonvik::test::pumpUntil ([&] { return file.loadFileAsString().contains ("MAPPING"); }, 3000));
        EXPECT_FALSE (rig.manager.lastSaveFailed());
    }
    auto xml = juce::parseXML (file);
    EXPECT_EQ (xml->getIntAttribute ("version"), 4);
    ASSERT_NE (xml->getChildByName ("MAPPING"), nullptr);
    // MMC has no channel and is stored with 0. The default of -1 tells an absent attribute from a
    // stored 0.
    EXPECT_EQ (xml->getChildByName ("MAPPING")->getIntAttribute ("channel", -1), 0);
    {
        MidiTestRig rig;
        ASSERT_EQ (rig.manager.getMappings().size(), 1u);
        EXPECT_EQ (rig.manager.getMappings()[0].type, MidiManager::mmc);
        EXPECT_TRUE (rig.manager.getDevices()[0].host);
    }

    // Elements that do not hold up are dropped one by one.
    file.replaceWithText (R"(<MIDI_SETTINGS version="4"><DEVICE id="" name="x"/>
        <MAPPING device="d" channel="1" type="note" number="5" trigger="hold" command="shortcut" action="play" set="7"/>
        <MAPPING device="d" channel="17" type="cc" number="5" command="shortcut" action="play"/>
        <MAPPING device="d" channel="1" type="cc" number="128" command="shortcut" action="play"/>
        <MAPPING device="d" channel="1" type="cc" number="5" command="shortcut" action="fly"/>
        <MAPPING device="d" channel="1" type="cc" number="6" command="preset" preset=""/>
        <MAPPING device="d" channel="1" type="cc" number="7" command="bypass" slot="2" set="-1"/></MIDI_SETTINGS>)");
    {
        MidiTestRig rig;
        const auto mappings = rig.manager.getMappings();
        EXPECT_TRUE (rig.manager.getDevices().empty());
        // The first and last mappings survive with corrected values: hold on a note becomes press,
        // set 7 becomes 2 and set -1 becomes 0. Channel 17, number 128, an unknown action and an
        // empty preset name each cost their element.
        ASSERT_EQ (mappings.size(), 2u);
        EXPECT_EQ (mappings[0].trigger, MidiManager::press);
        EXPECT_EQ (mappings[0].set, 2);
        EXPECT_EQ (mappings[1].command.slot, 2);
        EXPECT_EQ (mappings[1].set, 0);
    }

    // Unreadable, too large, foreign or newer: nothing loaded, learn works in memory, the file
    // stays byte for byte and the refused save is reported.
    const juce::String damaged[] = {
        R"(<MIDI_SETTINGS version="5"><DEVICE id="20-0" name="P" host="1"/></MIDI_SETTINGS>)",
        "<MIDI_SETTINGS version=\"4\">" + juce::String::repeatedString (" ", 5 * 1024 * 1024) +
            "</MIDI_SETTINGS>",
        R"(<SETTINGS version="4"><DEVICE id="20-0" name="P" host="1"/></SETTINGS>)",
        R"(<!DOCTYPE a [<!ENTITY e "x">]><MIDI_SETTINGS version="4"/>)",
        "<MIDI_SETTINGS version=\"4\"><DEVICE",
    };
    // Version 5 is one above the version 4 written here, and the padding alone is 5 * 1024 * 1024
    // = 5242880 characters. The DOCTYPE text has the right root and version, so the declaration
    // itself must be what gets it refused.
    for (const auto& text : damaged)
    {
        file.replaceWithText (text);
        MidiTestRig rig;
        EXPECT_FALSE (rig.manager.isWritable());
        EXPECT_TRUE (rig.manager.getDevices().empty());
        rig.plug ("Pedal", pedal, true, false);
        rig.learn (actionCommand (SM::play), pedal, cc (3, 127));
        // Waits for the refused save before the file is compared; an unchanged file would
        // otherwise prove no more than that nothing had been written yet.
        ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return rig.manager.lastSaveFailed(); }, 3000));
        EXPECT_EQ (rig.manager.getMappings().size(), 1u);
        EXPECT_EQ (file.loadFileAsString(), text);
    }
}

TEST_F (MidiManagerTest, AFailedWriteIsReported)
{
    MidiTestRig rig;
    rig.plug ("Pedal", pedal, false, false);
    // A folder where the file should be cannot be replaced (tests run as root, so a read-only
    // folder would not stop the write).
    const auto file = MidiManager::settingsFile();
    // Creating a child file also creates its parent folders, which turns the settings path itself
    // into a folder.
    ASSERT_TRUE (file.deleteFile() && file.getChildFile ("x").create());
    rig.manager.setDeviceModes (pedal, true, false);
    // Checked without pumping messages, so setDeviceModes must have tried the save before it
    // returned.
    EXPECT_TRUE (rig.manager.lastSaveFailed());
    EXPECT_TRUE (file.isDirectory());
    file.deleteRecursively();
    // Causes another save now that the path is free again; a success has to take back the earlier
    // failure.
    rig.manager.markSetupOffered (pedal);
    EXPECT_FALSE (rig.manager.lastSaveFailed());
}

TEST_F (MidiManagerTest, AWorkerStuckInTheDriverIsLeftBehindAndSilenced)
{
    MidiTestRig rig;
    rig.plug ("Pedal", pedal, true, true);
    rig.inputs->setListingBlocked (true);
    // Sends the worker into the blocked listing call, and the short pump below gives it time to
    // get there before stop is called.
    rig.manager.refreshDevices();
    tonvik::test::pumpMessages (50);

    const auto before = juce::Time::getMillisecondCounter();
    rig.manager.stop();
    // Stop waits about four seconds for the worker before giving up on it; 3900 leaves some room
    // for timer inaccuracy.
    EXPECT_GE (juce::Time::getMillisecondCounter() - before, 3900u);
    EXPECT_TRUE (CrashReporter::lastActions().joinIntoString ("\n").contains ("stuck in a driver call"));

    // The port is still open at this point, because the stuck worker has not been able to close
    // it, so the message has to be dropped on the way.
    rig.send (pedal, MidiMessage::noteOn (1, 60, 0.8f));
    EXPECT_TRUE (rig.drainPlugins().isEmpty()) << "a detached worker passes nothing on";
    rig.inputs->setListingBlocked (false);
    // This has to come before the restart: an input still held by the old worker would satisfy the
    // isOpen check at the end without the new one having opened anything.
    EXPECT_TRUE (tonvik::test::pumpUntil ([&] { return !rig.inputs->isOpen (pedal); }, 3000))
        << "the abandoned worker closes its inputs when the driver returns";

    rig.manager.start();
    rig.manager.refreshDevices();
    EXPECT_TRUE (tonvik::test::pumpUntil ([&] { return rig.inputs->isOpen (pedal); }, 5000));
}

TEST (MidiManagerTexts, NamesOfControlsCommandsAndPorts)
{
    MidiManager::Mapping mapping;
    mapping.number = 20;
    mapping.channel = 3;
    EXPECT_EQ (MidiManager::describe (mapping), "CC 20 | ch 3");
    mapping.type = MidiManager::mmc;
    mapping.number = 9;
    EXPECT_EQ (MidiManager::describe (mapping), "MMC Pause");
    MidiManager::Command bypass;
    bypass.kind = 2;
    bypass.slot = 0;
    EXPECT_EQ (MidiManager::commandName (bypass), "Bypass slot 1");
    EXPECT_EQ (MidiManager::displayDeviceName ("MIDIIN3 (Pedal X)"), "Pedal X (Port 3)");
    // The number in the name is not simply copied: MIDIIN3 stays port 3, but MIDIIN1 becomes port
    // 2, since the plain device name stands for port 1.
    EXPECT_EQ (MidiManager::displayDeviceName ("MIDIIN1 (Pedal X)"), "Pedal X (Port 2)");
    EXPECT_EQ (MidiManager::physicalDeviceName ("MIDIIN3 (Pedal X)"), "Pedal X");
    // The name is recognised whatever its case and shown in its usual spelling, with a port number
    // even for the first port.
    EXPECT_EQ (MidiManager::displayDeviceName ("fbv express mk ii"), "FBV Express Mk II (Port 1)");
    EXPECT_EQ (MidiInputs::alsaPortOf ("28-1"), 1);
    EXPECT_EQ (MidiInputs::alsaClientOf ("28-1"), 28);
    // An identifier that is not in the client-port form gives -1, which cannot be mistaken for
    // port 0.
    EXPECT_EQ (MidiInputs::alsaPortOf ("usb:1"), -1);
}

// ALSA lists each port of a device under its own port name, with the sequencer client of the
// device in the identifier: the client groups the ports, its lowest port is the device.
TEST (MidiManagerTexts, PortsOfOneAlsaClientAreOneDevice)
{
    auto device = [] (const char* id, const char* name, bool connected = true)
    {
        MidiManager::Device d;
        d.id = id;
        d.name = name;
        d.connected = connected;
        return d;
    };
    // The ports of client 24 are out of order on purpose, so the first port has to be found by its
    // number and not by its place in the list.
    const std::vector<MidiManager::Device> known{
        device ("24-2", "Keystation 49 MIDI 3"), device ("24-0", "Keystation 49 MIDI 1"),
        device ("24-1", "Keystation 49 MIDI 2"), device ("28-0", "FBV Express Mk II"),
        // Remembered from a device that is gone: ALSA gave its client number to the keyboard.
        device ("24-4", "Old Pad MIDI 1", false), device ("24-5", "Old Pad MIDI 2", false),
        // Read from a file written where ports are named "MIDIIN<n> (<device>)".
        device ("usb-7", "MIDIIN3 (Pedal X)", false), device ("usb-6", "Pedal X", false)};
    const struct
    {
        size_t index;
        // Counted from 1 within the group. 24-5 is port 2 although its own number is 5, because
        // 24-4 is the lowest of the disconnected ports and the connected ones of client 24 do not
        // count with them.
        int port;
        const char* physical;
        const char* shown;
        char device; // the same letter for the ports of one device
    } cases[] = {{1, 1, "Keystation 49 MIDI 1", "Keystation 49 MIDI 1", 'k'},
                 {2, 2, "Keystation 49 MIDI 1", "Keystation 49 MIDI 1 (Port 2)", 'k'},
                 {0, 3, "Keystation 49 MIDI 1", "Keystation 49 MIDI 1 (Port 3)", 'k'},
                 {3, 1, "FBV Express Mk II", "FBV Express Mk II (Port 1)", 'f'},
                 {4, 1, "Old Pad MIDI 1", "Old Pad MIDI 1", 'o'},
                 {5, 2, "Old Pad MIDI 1", "Old Pad MIDI 1 (Port 2)", 'o'},
                 {6, 3, "Pedal X", "Pedal X (Port 3)", 'p'},
                 {7, 1, "Pedal X", "Pedal X", 'p'}};
    for (const auto& c : cases)
    {
        const auto& d = known[c.index];
        SCOPED_TRACE (d.id.toStdString());
        const auto place = MidiManager::portPlace (d, known);
        EXPECT_EQ (place.port, c.port);
        EXPECT_EQ (place.isExtra(), c.port > 1);
        EXPECT_EQ (place.physicalName, c.physical);
        EXPECT_EQ (MidiManager::displayDeviceName (d, known), c.shown);
        // Compares each port with all eight, itself included: keys must be equal exactly where the
        // letters are, so both a split device and two merged ones fail.
        for (const auto& other : cases)
            EXPECT_EQ (MidiManager::portPlace (known[other.index], known).deviceKey == place.deviceKey,
                       other.device == c.device)
                << known[other.index].id;
    }
}

TEST (MidiManager, InstrumentResetPutsNotesOffForEveryChannelInFront)
{
    // Not started, so there is no worker or port involved: messages go straight into the queues
    // and come out on this thread.
    MidiManager hub;
    hub.queueForInstrument (MidiMessage::noteOn (1, 60, (juce::uint8)100));
    hub.requestInstrumentReset();
    hub.queueForInstrument (MidiMessage::noteOn (1, 61, (juce::uint8)100));

    juce::MidiBuffer buffer;
    EXPECT_TRUE (hub.drainInstrument (buffer));
    const auto messages = MidiTestRig::messagesOf (buffer);
    ASSERT_EQ (messages.size(), 16 * 4 + 1) << "the note queued before the reset is dropped";
    for (int channel = 1; channel <= 16; ++channel)
    {
        // Channel 1 takes indices 0 to 3 and channel 16 takes 60 to 63, which leaves index 64 for
        // note 61.
        const auto first = (channel - 1) * 4;
        EXPECT_TRUE (messages[first].isControllerOfType (64) && messages[first].getControllerValue() == 0);
        EXPECT_TRUE (messages[first + 1].isAllSoundOff());
        EXPECT_TRUE (messages[first + 2].isAllNotesOff());
        EXPECT_TRUE (messages[first + 3].isControllerOfType (121));
        EXPECT_EQ (messages[first + 3].getChannel(), channel);
    }
    EXPECT_EQ (messages.getLast().getNoteNumber(), 61);
    // With everything at sample 0 the order in the buffer decides, so the burst must stand in
    // front of the note or it would silence it.
    for (const auto& metadata : buffer)
        EXPECT_EQ (metadata.samplePosition, 0);

    buffer.clear();
    EXPECT_FALSE (hub.drainInstrument (buffer));
    EXPECT_TRUE (buffer.isEmpty());
    // The plug-ins have a queue of their own, and a reset of the instrument must not reach them as
    // a panic.
    EXPECT_FALSE (hub.drain (buffer));
    EXPECT_FALSE (hub.queueForPlugins (MidiMessage::createSysExMessage ("abcd", 4)));
}

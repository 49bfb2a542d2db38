#include "MidiTestRig.h"

#include <algorithm>

namespace
{
class AlsaMidiTest : public TempHomeTest
{
};
} // namespace

// JUCE's real ALSA sequencer: a virtual port of this process stands in for a pedal board. CI
// machines have no sequencer, so there the test says that it did not run.
TEST_F (AlsaMidiTest, AVirtualPortIsListedOpenedLearnedAndFires)
{
    if (!juce::File ("/dev/snd/seq").exists())
        GTEST_SKIP() << "No ALSA sequencer (/dev/snd/seq): the real ALSA MIDI test did not run";

    auto pedal = juce::MidiOutput::createNewDevice ("Tonvik ALSA pedal");
    ASSERT_NE (pedal, nullptr);

    MidiManager manager;
    std::vector<MidiManager::CommandEvent> fired;
    manager.onCommand = [&] (const MidiManager::CommandEvent& event) { fired.push_back (event); };
    manager.start();

    juce::String id;
    ASSERT_TRUE (tonvik::test::pumpUntil (
        [&]
        {
            manager.refreshDevices();
            for (const auto& device : manager.getDevices())
                if (device.name == "Tonvik ALSA pedal" && device.connected)
                    id = device.id;
            return id.isNotEmpty();
        },
        5000));
    EXPECT_GE (MidiInputs::alsaClientOf (id), 0);

    manager.setDeviceModes (id, true, true);
    manager.beginLearn (actionCommand (ShortcutManager::sceneC), MidiManager::press, false, 0);
    // The worker opens the input on its next scan; keep pressing until the learn hears it.
    ASSERT_TRUE (tonvik::test::pumpUntil (
        [&]
        {
            pedal->sendMessageNow (juce::MidiMessage::controllerEvent (1, 25, 127));
            return !manager.isLearning();
        },
        5000));

    pedal->sendMessageNow (juce::MidiMessage::controllerEvent (1, 25, 0));
    pedal->sendMessageNow (juce::MidiMessage::controllerEvent (1, 25, 127));
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return !fired.empty(); }, 3000));
    EXPECT_EQ (fired[0].command, actionCommand (ShortcutManager::sceneC));

    pedal->sendMessageNow (juce::MidiMessage::noteOn (1, 60, 0.5f));
    juce::MidiBuffer buffer;
    EXPECT_TRUE (tonvik::test::pumpUntil (
        [&]
        {
            manager.drain (buffer);
            return !buffer.isEmpty();
        },
        3000));
    manager.stop();
}

// Two virtual ports of this process are two ports of one ALSA client: one device and its extra
// port, however they are named.
TEST_F (AlsaMidiTest, TwoPortsOfOneClientAreOneDeviceAndItsExtraPort)
{
    if (!juce::File ("/dev/snd/seq").exists())
        GTEST_SKIP() << "No ALSA sequencer (/dev/snd/seq): the real ALSA port test did not run";

    auto first = juce::MidiOutput::createNewDevice ("Tonvik ALSA board MIDI 1");
    auto second = juce::MidiOutput::createNewDevice ("Tonvik ALSA board MIDI 2");
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    MidiManager manager;
    manager.start();
    std::vector<MidiManager::Device> known, board;
    ASSERT_TRUE (tonvik::test::pumpUntil (
        [&]
        {
            manager.refreshDevices();
            known = manager.getDevices();
            board.clear();
            for (const auto& device : known)
                if (device.name.startsWith ("Tonvik ALSA board") && device.connected)
                    board.push_back (device);
            return board.size() == 2;
        },
        5000));
    std::sort (board.begin(), board.end(),
               [] (const MidiManager::Device& a, const MidiManager::Device& b)
               { return MidiInputs::alsaPortOf (a.id) < MidiInputs::alsaPortOf (b.id); });
    EXPECT_EQ (MidiInputs::alsaClientOf (board[0].id), MidiInputs::alsaClientOf (board[1].id));
    EXPECT_FALSE (MidiManager::portPlace (board[0], known).isExtra());
    EXPECT_EQ (MidiManager::displayDeviceName (board[1], known), "Tonvik ALSA board MIDI 1 (Port 2)");
    manager.stop();
}

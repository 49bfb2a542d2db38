/*
 * Drives a MidiManager from injected ports, so a test can plug inputs, send messages and read what
 * comes out. A message enters through send, passes the manager, and is read back as a command in
 * fired or through drainPlugins. Device and learn changes take time to show, so plug and learn
 * pump the message loop until they do.
 */
#pragma once

#include "controls/MidiManager.h"
#include "support/TestSupport.h"

// A MIDI manager started on injected inputs, with the commands it delivers collected.
struct MidiTestRig
{
    std::shared_ptr<InjectedMidiInputs> inputs = std::make_shared<InjectedMidiInputs>();
    MidiManager manager;
    std::vector<MidiManager::CommandEvent> fired;

    // The inputs and the callback are in place before start(). The callback captures this, so a
    // rig must not be copied or moved.
    MidiTestRig()
    {
        manager.setInputs (inputs);
        manager.onCommand = [this] (const MidiManager::CommandEvent& event) { fired.push_back (event); };
        manager.start();
    }

    // An unplugged device can stay in the manager's list, so finding the id is not enough.
    bool isListed (const juce::String& id)
    {
        for (const auto& device : manager.getDevices())
            if (device.id == id && device.connected)
                return true;
        return false;
    }

    // Plugs an input and waits until the manager lists it and, when a switch is on, opens it.
    void plug (const juce::String& name, const juce::String& id, bool host, bool plugin)
    {
        inputs->plug (name, id);
        manager.refreshDevices();
        ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return isListed (id); }, 5000));
        if (host || plugin)
        {
            manager.setDeviceModes (id, host, plugin);
            ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return inputs->isOpen (id); }, 5000));
        }
    }

    void send (const juce::String& id, const juce::MidiMessage& message)
    {
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE (inputs->send (id, message));
    }

    // Runs the message loop until the given number of commands arrived.
    bool waitForCommands (size_t count, int timeoutMs = 3000)
    {
        // The count covers everything in fired, so clear it first to wait for new commands.
        return tonvik::test::pumpUntil ([&] { return fired.size() >= count; }, timeoutMs);
    }

    juce::Array<juce::MidiMessage> drainPlugins()
    {
        juce::MidiBuffer buffer;
        manager.drain (buffer);
        return messagesOf (buffer);
    }

    static juce::Array<juce::MidiMessage> messagesOf (const juce::MidiBuffer& buffer)
    {
        juce::Array<juce::MidiMessage> result;
        for (const auto metadata : buffer)
            result.add (metadata.getMessage());
        return result;
    }

    void learn (const MidiManager::Command& command, const juce::String& id, const juce::MidiMessage& message,
                int set = 0, MidiManager::Trigger trigger = MidiManager::press)
    {
        // Learning must begin before the message is sent, or the message would not be the one
        // learned. Set 0 makes the mapping valid in both control sets.
        manager.beginLearn (command, trigger, false, set);
        send (id, message);
        ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return !manager.isLearning(); }, 3000));
    }
};

inline MidiManager::Command actionCommand (ShortcutManager::Action action)
{
    MidiManager::Command command;
    command.action = action;
    return command;
}

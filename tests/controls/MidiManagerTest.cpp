#include "controls/MidiManager.h"
#include "support/TestSupport.h"

namespace
{
juce::Array<juce::MidiMessage> messagesOf (const juce::MidiBuffer& buffer)
{
    juce::Array<juce::MidiMessage> result;
    for (const auto metadata : buffer)
    {
        EXPECT_EQ (metadata.samplePosition, 0);
        result.add (metadata.getMessage());
    }
    return result;
}
} // namespace

TEST (MidiManager, InstrumentPanicPutsNotesOffForEveryChannelInFront)
{
    MidiManager hub;
    hub.start();
    hub.postToInstrument (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100));
    hub.requestInstrumentPanic();

    juce::MidiBuffer buffer;
    EXPECT_TRUE (hub.drainInstrument (buffer));
    const auto messages = messagesOf (buffer);
    ASSERT_EQ (messages.size(), 16 * 4 + 1);
    for (int channel = 1; channel <= 16; ++channel)
    {
        const auto first = (channel - 1) * 4;
        EXPECT_TRUE (messages[first].isControllerOfType (64) && messages[first].getControllerValue() == 0);
        EXPECT_TRUE (messages[first + 1].isAllSoundOff());
        EXPECT_TRUE (messages[first + 2].isAllNotesOff());
        EXPECT_TRUE (messages[first + 3].isControllerOfType (121));
        EXPECT_EQ (messages[first + 3].getChannel(), channel);
    }
    EXPECT_TRUE (messages.getLast().isNoteOn());

    // Read and cleared in one step; the plug-in queue is a separate one.
    buffer.clear();
    EXPECT_FALSE (hub.drainInstrument (buffer));
    EXPECT_TRUE (buffer.isEmpty());
    EXPECT_FALSE (hub.drain (buffer));
}

TEST (MidiManager, StopDropsQueuedMessagesAndAFullQueueRefusesMore)
{
    MidiManager hub;
    hub.start();
    for (int i = 0; i < MidiManager::queueCapacity; ++i)
        ASSERT_TRUE (hub.postToPlugins (juce::MidiMessage::controllerEvent (1, 7, i % 128)));
    EXPECT_FALSE (hub.postToPlugins (juce::MidiMessage::controllerEvent (1, 7, 1)));
    EXPECT_FALSE (hub.postToPlugins (juce::MidiMessage::createSysExMessage ("abcd", 4)));

    hub.stop();
    juce::MidiBuffer buffer;
    hub.drain (buffer);
    EXPECT_TRUE (buffer.isEmpty());

    hub.start();
    hub.requestPanic();
    ASSERT_TRUE (hub.postToPlugins (juce::MidiMessage::noteOff (2, 40)));
    EXPECT_TRUE (hub.drain (buffer));
    EXPECT_EQ (messagesOf (buffer).size(), 1);
    hub.stop();
}

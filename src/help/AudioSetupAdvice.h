#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The audio-setup rules that the audio settings window and the first-run guide share: one line of
// advice for the chosen driver type, the guitar input's choices, the input that follows a newly
// chosen output, and the short list of buffer sizes. No state; message thread.
namespace Onboarding
{
// One audio device type as the device manager lists it.
struct DeviceTypeInfo
{
    juce::String name;
    int deviceCount = 0; // output devices the type lists
};

// The type to suggest first: the first that lists a device, else the first of all; empty for none.
juce::String recommendedDeviceType (const juce::Array<DeviceTypeInfo>& types);

// What keeps the guitar from being heard; outputs are checked first.
enum class ChannelIssue
{
    none,
    noOutput,
    noInput
};
ChannelIssue channelIssue (int activeInputs, int activeOutputs);
juce::String channelIssueMessage (ChannelIssue issue, const juce::String& currentTypeName);

// One line for the chosen driver type and device; empty when there is nothing to say.
juce::String driverAdvice (const juce::String& currentTypeName, const juce::String& currentDeviceName,
                           const juce::Array<DeviceTypeInfo>& types);

// Items "n: <channel name>" with ids 1..n and, with two or more inputs, "1 + 2 (stereo)" (id 100);
// the current choice selected without notification. The combo is not cleared first.
void addInputChoices (juce::ComboBox& box, juce::AudioIODevice& device);
static constexpr int stereoInputChoice = 100;
juce::BigInteger inputChannelsForChoice (int itemId);

// When the output device is another device that also records, the input moves to it with its
// default channels; true when the setup was changed.
bool moveInputToOutput (juce::AudioDeviceManager::AudioDeviceSetup& setup, juce::AudioIODeviceType& type);

// Of the sizes a device offers, the standard ones (with the current size); the device's own list
// when it offers fewer than two standard sizes.
juce::Array<int> bufferSizeChoices (const juce::Array<int>& available, int current);
} // namespace Onboarding

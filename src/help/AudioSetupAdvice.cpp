/*
 * Turns lists of device types, channel counts and device names into suggestions, messages and
 * combo box choices for audio setup. The functions keep nothing between calls: the caller passes
 * in what the device manager reports and applies the result itself. Type names are compared
 * exactly, and the presence of an ASIO type decides which platform's advice is given.
 * addInputChoices() and inputChannelsForChoice() are a pair that share one numbering of item ids,
 * so they have to change together.
 */
#include "help/AudioSetupAdvice.h"

namespace Onboarding
{
namespace
{
// In steps of 16 up to 256, then wider. bufferSizeChoices() keeps this order until it adds the
// current size.
const int standardBufferSizes[] = {16,  32,  48,  64,  80,  96,  112, 128, 144, 160,  176,
                                   192, 208, 224, 240, 256, 320, 384, 512, 768, 1024, 2048};

// Matches part of the name in any letter case, so "ASIO4ALL v2" counts as generic.
bool isGenericAsioDriver (const juce::String& deviceName)
{
    const auto lower = deviceName.toLowerCase();
    for (auto* generic : {"asio4all", "flexasio", "asio2wasapi", "generic low latency"})
        if (lower.contains (generic))
            return true;
    return false;
}

// The pointer leads into the caller's array and is valid only as long as that array is unchanged.
// Null when no type has exactly this name.
const DeviceTypeInfo* typeNamed (const juce::Array<DeviceTypeInfo>& types, const juce::String& name)
{
    for (auto& type : types)
        if (type.name == name)
            return &type;
    return nullptr;
}

// Linux: JACK shares the interface with other programs and its server sets rate and buffer;
// ALSA opens the interface directly.
juce::String linuxAdvice (const juce::String& currentTypeName, const juce::String& currentDeviceName,
                          const juce::Array<DeviceTypeInfo>& types)
{
    const auto* jack = typeNamed (types, "JACK");
    // A listed JACK device is taken as the sign that the server is running; the type alone may be
    // listed without one.
    const bool jackRunning = jack != nullptr && jack->deviceCount > 0;
    if (currentTypeName == "JACK")
        return jackRunning
                   ? "The JACK server sets the sample rate and buffer size; change them in your JACK setup."
                   : "The JACK server is not running. Start it, or choose ALSA.";
    if (currentTypeName == "ALSA")
    {
        if (jackRunning)
            return "JACK is running: choose JACK to share your interface with other audio programs.";
        if (currentDeviceName.isEmpty())
            return "Choose your interface for both output and input.";
        return "Choose your interface for both output and input. A smaller buffer lowers latency.";
    }
    return {};
}
} // namespace

// A type without devices is passed over: with ASIO listing 0 and Windows Audio listing 2, the
// answer is Windows Audio. Types outside the preferred names are tried next, in list order.
juce::String recommendedDeviceType (const juce::Array<DeviceTypeInfo>& types)
{
    if (types.isEmpty())
        return {};
    for (auto* preferred : {"ASIO", "Windows Audio", "Windows Audio (Exclusive Mode)", "DirectSound"})
        if (auto* type = typeNamed (types, preferred); type != nullptr && type->deviceCount > 0)
            return type->name;
    for (auto& type : types)
        if (type.deviceCount > 0)
            return type.name;
    return types.getReference (0).name;
}

ChannelIssue channelIssue (int activeInputs, int activeOutputs)
{
    if (activeOutputs <= 0)
        return ChannelIssue::noOutput;
    if (activeInputs <= 0)
        return ChannelIssue::noInput;
    return ChannelIssue::none;
}

juce::String channelIssueMessage (ChannelIssue issue, const juce::String& currentTypeName)
{
    const bool asio = currentTypeName == "ASIO";
    if (issue == ChannelIssue::noOutput)
        return asio ? "Your interface is open but no output is switched on. In the driver's control panel, "
                      "switch on your interface's output (in ASIO4ALL: USB Audio CODEC)."
                    : "Your interface is open but no output is switched on. Choose an OUTPUT, or open Audio "
                      "Settings.";
    if (issue == ChannelIssue::noInput)
        return juce::String ("No input is switched on, so your guitar can't be heard. Choose an INPUT") +
               (asio ? ", or switch it on in the driver's control panel." : ".");
    return {};
}

juce::String driverAdvice (const juce::String& currentTypeName, const juce::String& currentDeviceName,
                           const juce::Array<DeviceTypeInfo>& types)
{
    // Only the type's presence counts here, even with no devices: without it the advice is for
    // CoreAudio or Linux, and with it the last two lines tell an installed driver from a missing
    // one.
    const auto* asio = typeNamed (types, "ASIO");
    if (asio == nullptr)
    {
        if (currentTypeName == "CoreAudio")
            return "Choose your interface for both output and input. A smaller buffer lowers latency.";
        return linuxAdvice (currentTypeName, currentDeviceName, types);
    }
    if (currentTypeName == "ASIO")
        return isGenericAsioDriver (currentDeviceName)
                   ? "Generic ASIO driver. Use your interface's own ASIO driver if it has one."
                   : "ASIO gives the lowest latency. Use your interface's own ASIO driver.";
    if (asio->deviceCount > 0)
        return "Higher latency than ASIO. Choose ASIO for playing live.";
    return "For the lowest latency, install your interface's ASIO driver.";
}

void addInputChoices (juce::ComboBox& box, juce::AudioIODevice& device)
{
    // Channel ids stay below the stereo choice's id: a device listing a hundred inputs or more
    // (some ALSA plug-in devices do) would otherwise offer channel 100 as the stereo pair.
    const auto names = device.getInputChannelNames();
    for (int i = 0; i < juce::jmin (names.size(), stereoInputChoice - 1); ++i)
        box.addItem (juce::String (i + 1) + ": " + names[i], i + 1);
    if (names.size() >= 2)
        box.addItem ("1 + 2 (stereo)", stereoInputChoice);

    // Works back from the open channels to an id. Channels 0 and 1 give the stereo choice, channel
    // 5 alone gives id 6, and no active channel gives -1 and so id 0, which selects nothing. Two
    // or more channels that start above 0 show as the lowest one.
    const auto active = device.getActiveInputChannels();
    const auto lowest = active.findNextSetBit (0);
    int selected = 0;
    if (lowest == 0 && active.countNumberOfSetBits() >= 2)
        selected = stereoInputChoice;
    else if (lowest >= 0 && lowest + 1 < stereoInputChoice)
        selected = lowest + 1;
    box.setSelectedId (selected, juce::dontSendNotification);
}

// The reverse of the ids above: 100 sets bits 0 and 1, 3 sets bit 2, and 0, which a combo box
// returns for no selection, gives an empty set.
juce::BigInteger inputChannelsForChoice (int itemId)
{
    juce::BigInteger channels;
    if (itemId == stereoInputChoice)
        channels.setRange (0, 2, true);
    else if (itemId > 0)
        channels.setBit (itemId - 1);
    return channels;
}

// Only edits the setup it is given; the caller still has to apply it. The type must have scanned
// for devices before its names are read.
bool moveInputToOutput (juce::AudioDeviceManager::AudioDeviceSetup& setup, juce::AudioIODeviceType& type)
{
    if (setup.outputDeviceName.isEmpty() || setup.outputDeviceName == setup.inputDeviceName)
        return false;
    if (!type.getDeviceNames (true).contains (setup.outputDeviceName))
        return false;
    setup.inputDeviceName = setup.outputDeviceName;
    // The old channel mask was chosen for another device, so the new input starts from its
    // defaults.
    setup.useDefaultInputChannels = true;
    return true;
}

// With 64, 72, 100 and 128 on offer and 100 in use, the result is 64, 100, 128: 72 is dropped and
// 100 stays because it is current. A current size that the device doesn't offer is not added.
juce::Array<int> bufferSizeChoices (const juce::Array<int>& available, int current)
{
    if (available.isEmpty())
        return {};
    juce::Array<int> kept;
    for (auto size : standardBufferSizes)
        if (available.contains (size))
            kept.add (size);
    // A device with its own scheme, such as 441 and 512, would be left with one choice or none, so
    // its full list is returned instead.
    if (kept.size() < 2)
        return available;
    if (available.contains (current))
        kept.addIfNotAlreadyThere (current);
    // The current size was added at the end and has to move to its place.
    kept.sort();
    return kept;
}
} // namespace Onboarding

#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Listing and opening MIDI inputs, behind an interface so that the product uses JUCE's ALSA
// sequencer and tests inject devices and messages where no sequencer exists.
class MidiInputs
{
public:
    struct Info
    {
        juce::String name, identifier;
    };
    using Receiver = std::function<void (const juce::MidiMessage&)>;

    // An open input; closing it is destroying it. No message reaches the receiver afterwards.
    class Port
    {
    public:
        virtual ~Port() = default;
    };

    virtual ~MidiInputs() = default;
    // May block inside the driver: called off the message thread.
    virtual std::vector<Info> list() = 0;
    // Null when the input cannot be opened. The receiver runs on the driver's MIDI thread.
    virtual std::unique_ptr<Port> open (const juce::String& identifier, Receiver receiver) = 0;

    // The inputs of JUCE's ALSA sequencer.
    static std::shared_ptr<MidiInputs> system();

    // ALSA names an input "client-port": the client is the physical device, a port above 0 is
    // one of its extra ports. Other forms give -1.
    static int alsaClientOf (const juce::String& identifier);
    static int alsaPortOf (const juce::String& identifier);
};

// Inputs that a test plugs, unplugs and plays into; messages are delivered on the calling thread,
// as a driver's MIDI thread would.
class InjectedMidiInputs : public MidiInputs
{
public:
    std::vector<Info> list() override;
    std::unique_ptr<Port> open (const juce::String& identifier, Receiver receiver) override;

    void plug (const juce::String& name, const juce::String& identifier);
    void unplug (const juce::String& identifier);
    bool isOpen (const juce::String& identifier) const;
    // False when the input is not plugged or not open.
    bool send (const juce::String& identifier, const juce::MidiMessage& message);

    // While blocked, list() waits (a driver call that hangs) until released.
    void setListingBlocked (bool blocked);

private:
    class InjectedPort;
    struct Slot
    {
        Info info;
        InjectedPort* port = nullptr;
    };

    mutable std::mutex mutex;
    std::condition_variable unblocked;
    bool listingBlocked = false;
    std::vector<Slot> slots;
};

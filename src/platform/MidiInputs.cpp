/*
 * Offers MIDI inputs through one interface with two backings: JUCE's devices and a mutex-guarded
 * table of injected slots. Opening either one hands the caller a port that holds the receiver, and
 * destroying the port ends delivery. An injected port keeps a reference to its InjectedMidiInputs
 * and locks its mutex on destruction, so that object must outlive its ports.
 */
#include "platform/MidiInputs.h"

#include <algorithm>

namespace
{
class SystemPort : public MidiInputs::Port, private juce::MidiInputCallback
{
public:
    explicit SystemPort (MidiInputs::Receiver r) : receiver (std::move (r)) {}
    ~SystemPort() override
    {
        if (input != nullptr)
            input->stop();
    }

    bool open (const juce::String& identifier)
    {
        input = juce::MidiInput::openDevice (identifier, this);
        if (input == nullptr)
            return false;
        input->start();
        return true;
    }

private:
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override
    {
        receiver (message);
    }

    MidiInputs::Receiver receiver;
    // Declared after receiver so that it is destroyed first, while the target of its callback
    // still exists.
    std::unique_ptr<juce::MidiInput> input;
};

class SystemInputs : public MidiInputs
{
public:
    std::vector<Info> list() override
    {
        std::vector<Info> result;
        for (const auto& device : juce::MidiInput::getAvailableDevices())
            result.push_back ({device.name, device.identifier});
        return result;
    }

    std::unique_ptr<Port> open (const juce::String& identifier, Receiver receiver) override
    {
        auto port = std::make_unique<SystemPort> (std::move (receiver));
        if (!port->open (identifier))
            return nullptr;
        return port;
    }
};

// Splits at the first dash: "20-1" gives client 20 and port 1, while "20", "-1" and "20-" give -1
// for both. For "20-1-2" the client is 20 but the port is -1, because "1-2" is not all digits.
int alsaPart (const juce::String& identifier, bool port)
{
    const auto dash = identifier.indexOfChar ('-');
    if (dash <= 0 || dash == identifier.length() - 1)
        return -1;
    const auto part = port ? identifier.substring (dash + 1) : identifier.substring (0, dash);
    return part.containsOnly ("0123456789") ? part.getIntValue() : -1;
}
} // namespace

std::shared_ptr<MidiInputs> MidiInputs::system()
{
    return std::make_shared<SystemInputs>();
}

int MidiInputs::alsaClientOf (const juce::String& identifier)
{
    return alsaPart (identifier, false);
}

int MidiInputs::alsaPortOf (const juce::String& identifier)
{
    return alsaPart (identifier, true);
}

class InjectedMidiInputs::InjectedPort : public MidiInputs::Port
{
public:
    InjectedPort (InjectedMidiInputs& o, juce::String id, Receiver r)
        : owner (o), identifier (std::move (id)), receiver (std::move (r))
    {
    }
    // Matches by address rather than identifier, so a port that outlived an unplug does not clear
    // a new slot plugged under the same identifier.
    ~InjectedPort() override
    {
        const std::lock_guard<std::mutex> lock (owner.mutex);
        for (auto& slot : owner.slots)
            if (slot.port == this)
                slot.port = nullptr;
    }

    InjectedMidiInputs& owner;
    const juce::String identifier;
    const Receiver receiver;
};

std::vector<MidiInputs::Info> InjectedMidiInputs::list()
{
    std::unique_lock<std::mutex> lock (mutex);
    // Waiting releases the mutex, so the other methods keep working while a listing hangs.
    unblocked.wait (lock, [this] { return !listingBlocked; });
    std::vector<Info> result;
    for (const auto& slot : slots)
        result.push_back (slot.info);
    return result;
}

std::unique_ptr<MidiInputs::Port> InjectedMidiInputs::open (const juce::String& identifier, Receiver receiver)
{
    const std::lock_guard<std::mutex> lock (mutex);
    // Slots already open are passed over, so a second open of an input plugged once gives null.
    for (auto& slot : slots)
        if (slot.info.identifier == identifier && slot.port == nullptr)
        {
            auto port = std::make_unique<InjectedPort> (*this, identifier, std::move (receiver));
            // The slot only observes the port: the caller owns it, and the port's destructor
            // clears this pointer.
            slot.port = port.get();
            return port;
        }
    return nullptr;
}

void InjectedMidiInputs::plug (const juce::String& name, const juce::String& identifier)
{
    const std::lock_guard<std::mutex> lock (mutex);
    slots.push_back ({{name, identifier}, nullptr});
}

void InjectedMidiInputs::unplug (const juce::String& identifier)
{
    const std::lock_guard<std::mutex> lock (mutex);
    // Drops each slot with this identifier, open or not. A port the caller still holds stays
    // valid, but send() no longer finds it.
    slots.erase (std::remove_if (slots.begin(), slots.end(),
                                 [&] (const Slot& slot) { return slot.info.identifier == identifier; }),
                 slots.end());
}

bool InjectedMidiInputs::isOpen (const juce::String& identifier) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    for (const auto& slot : slots)
        if (slot.info.identifier == identifier)
            return slot.port != nullptr;
    return false;
}

bool InjectedMidiInputs::send (const juce::String& identifier, const juce::MidiMessage& message)
{
    // The receiver is called under the lock so that a port cannot close while it delivers, as a
    // driver stops its thread before an input is gone.
    const std::lock_guard<std::mutex> lock (mutex);
    for (const auto& slot : slots)
        if (slot.info.identifier == identifier && slot.port != nullptr)
        {
            // The mutex is not recursive, so a receiver must not close its port or call back into
            // this object.
            slot.port->receiver (message);
            return true;
        }
    return false;
}

void InjectedMidiInputs::setListingBlocked (bool blocked)
{
    {
        // Changing the flag under the mutex keeps a lister from missing it between its check and
        // its sleep; the scope ends before the notification so that woken listers can lock at
        // once.
        const std::lock_guard<std::mutex> lock (mutex);
        listingBlocked = blocked;
    }
    unblocked.notify_all();
}

#pragma once

#include "controls/MidiDeviceWorker.h"
#include "controls/ShortcutActions.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// The MIDI control hub: the inputs ever seen with their Host and Plugins switches, the mappings
// from controls to commands with learn, hold and control sets, the routing to the keys
// instrument, midi_settings.xml, and two lock-free hand-overs of MIDI to the audio thread. One
// lock guards everything but the atomics and the audio side of the queues; the audio thread never
// takes it.
class MidiManager : private MidiDeviceWorker::Owner, private juce::AsyncUpdater, private juce::Timer
{
public:
    static constexpr int queueCapacity = 1024;
    static constexpr int fileVersion = 4;
    static constexpr juce::int64 maxFileBytes = 4 * 1024 * 1024;
    static constexpr juce::uint32 holdMilliseconds = 2000;
    static constexpr int holdWatchMilliseconds = 25;

    enum MessageType
    {
        cc,
        pc,
        note,
        mmc
    };
    enum Trigger
    {
        press,
        release,
        change,
        hold
    };

    struct Command
    {
        int kind = 0; // 0 action, 1 load a preset by name, 2 toggle a guitar slot's bypass
        ShortcutManager::Action action = ShortcutManager::none;
        juce::String preset;
        int slot = -1;
        bool operator== (const Command& other) const;
    };

    struct CommandEvent
    {
        Command command;
        bool fromHold = false;
    };

    struct Device
    {
        juce::String id, name;
        bool connected = false, host = false, plugin = false, setupOffered = false;
        std::bitset<2048> pluginNotes, instrumentNotes;
        std::bitset<16> pluginSustain, instrumentSustain;
    };

    struct Mapping
    {
        juce::String device;
        int channel = 1;
        MessageType type = cc;
        int number = 0;
        Trigger trigger = press;
        Command command;
        int set = 0; // 0 both control sets, else only set 1 or 2
        bool haveLast = false;
        int lastValue = 0;
        juce::uint32 pressTime = 0;
        bool holdFired = false;
    };

    struct Classified
    {
        MessageType type;
        int number, value;
    };

    struct Match
    {
        bool matched = false, fire = false;
        Command command;
        bool fromHold = false;
    };

    MidiManager();
    ~MidiManager() override;

    // Where inputs are listed and opened; the system's sequencer unless set before start().
    void setInputs (std::shared_ptr<MidiInputs> inputs);

    // Loads the file, starts the device worker and the 25 ms hold timer; later calls do nothing
    // until stop().
    void start();
    // Stops the timer and the worker (at most 4 s; a worker stuck in a driver call is left behind
    // and replaced), drops queued commands, ends a learn and resets the keys instrument.
    void stop();
    // For a profile switch: stop, load the new profile's file, start.
    void reload();
    bool isRunning() const { return started; }
    static juce::File settingsFile();
    // False when midi_settings.xml could not be read (too large, damaged, foreign or newer): it is
    // then never written for the rest of the run.
    bool isWritable() const { return writable.load(); }
    // True when the last save was refused or failed, so nothing is shown as saved that is not.
    bool lastSaveFailed() const { return saveFailed.load(); }

    std::vector<Device> getDevices() const;
    std::vector<Mapping> getMappings() const;

    void setDeviceModes (const juce::String& deviceId, bool host, bool plugin);
    void markSetupOffered (const juce::String& deviceId);
    void refreshDevices();
    void setInstrumentRouting (const juce::String& deviceId, int channel, bool enabled);
    // The identifier the device that was known under this one has now: ALSA numbers a replugged
    // device anew. The identifier itself when it never changed.
    juce::String currentIdOf (const juce::String& deviceId) const;

    void removeMapping (int index);
    void setMappingTrigger (int index, Trigger trigger);

    int getControlSet() const;
    void setControlSet (int set);
    bool usesControlSets() const;
    void mergeUnusedControlSets();

    void beginLearn (const Command& command, Trigger trigger, bool acceptOnly127, int set);
    void cancelLearn();
    bool isLearning() const;
    juce::String getHoldLearnFeedback() const;

    // Message thread; set once by the main window.
    std::function<void (const CommandEvent&)> onCommand;
    // Message thread; set by a page that shows devices or mappings while it exists.
    std::function<void()> onStateChanged;

    static std::optional<Classified> classify (const juce::MidiMessage& message);
    static Match resolve (std::vector<Mapping>& mappings, const juce::String& deviceId,
                          const juce::MidiMessage& message, juce::uint32 now, int controlSet);

    static juce::String describe (const Mapping& mapping);
    static juce::String machineControlName (int command);
    static juce::String commandName (const Command& command);
    // The name rule of ports named "MIDIIN<n> (<device>)": kept for files that name such ports.
    static juce::String physicalDeviceName (const juce::String& name);
    static juce::String displayDeviceName (const juce::String& name);

    // Where an input sits in its physical device. On ALSA the ports of one device are the ports of
    // one sequencer client: the lowest is the device itself, the others are its extra ports.
    struct PortPlace
    {
        juce::String deviceKey;    // the same for every port of one physical device
        juce::String physicalName; // the device's name: the name of its first port
        int port = 1;              // 1 for the device itself, 2 and up for an extra port
        bool isExtra() const { return port > 1; }
    };
    // `devices` is the known list (the device itself need not be in it).
    static PortPlace portPlace (const Device& device, const std::vector<Device>& devices);
    // The physical name, followed by " (Port n)" for an extra port.
    static juce::String displayDeviceName (const Device& device, const std::vector<Device>& devices);

    // Any thread but the audio thread: push one channel message of 1 to 3 bytes. A full queue
    // loses it with everything still queued and turns into a panic (plug-ins) or a reset burst
    // (keys instrument) at the next block.
    bool queueForPlugins (const juce::MidiMessage& message);
    bool queueForInstrument (const juce::MidiMessage& message);
    void requestInstrumentReset();

    // Audio thread, lock-free: the queued messages at sample 0; answers whether a panic was
    // asked for.
    bool drain (juce::MidiBuffer& buffer);
    // Audio thread, lock-free: a pending reset first puts sustain off, all sound off, all notes
    // off and reset controllers for channels 1 to 16 in front; answers whether one was pending.
    bool drainInstrument (juce::MidiBuffer& buffer);

    // The entry of every incoming message, on the thread that delivers it (tests and benchmarks
    // call it directly).
    void processIncoming (const juce::String& deviceId, const juce::MidiMessage& message);

private:
    struct Entry
    {
        uint8_t bytes[3]{};
        uint8_t size = 0;
        uint32_t generation = 0;
    };

    // Writers hold the manager's lock; the audio thread is the only reader.
    class Queue
    {
    public:
        bool push (const juce::MidiMessage& message);
        void popCurrentInto (juce::MidiBuffer& buffer);
        void reset (bool raiseFlag);
        bool takeFlag() { return flag.exchange (false); }

    private:
        // JUCE's FIFO keeps one slot free, so it gets one more to hold the full 1024.
        juce::AbstractFifo fifo{queueCapacity + 1};
        std::array<Entry, queueCapacity + 1> entries{};
        std::atomic<uint32_t> generation{1};
        std::atomic<bool> flag{false};
    };

    struct Learn
    {
        bool active = false;
        Command command;
        Trigger trigger = press;
        bool acceptOnly127 = false;
        int set = 0;
        bool completed = false;
        std::optional<Mapping> candidate;
        juce::uint32 candidateTime = 0;
        bool warning = false;
        int lastNumber = -1, lastValue = -1, lastChannel = -1;
        bool feedbackChanged = false;
    };

    juce::StringArray midiDevicesAvailable (const std::vector<MidiInputs::Info>& inputs) override;
    void midiReceived (const juce::String& identifier, const juce::MidiMessage& message) override;
    void handleAsyncUpdate() override;
    void timerCallback() override;
    // A held switch or a learn waiting for its release: the timer watches only while one is.
    bool holdWatchNeededLocked() const;

    static bool isChannelMessage (const juce::MidiMessage& message);
    static bool sameControl (const Mapping& a, const Mapping& b);
    static bool sharesSet (const Mapping& a, const Mapping& b);
    static void resetRuntime (Mapping& mapping);
    // Only notes and the sustain pedal are tracked per path: those are what can hang.
    static void trackForwarded (const juce::MidiMessage& message, std::bitset<2048>& notes,
                                std::bitset<16>& sustain);
    // A note off or sustain release for something this path started, which must get through even
    // when its control has since become mapped.
    static bool releasesHeld (const juce::MidiMessage& message, const std::bitset<2048>& notes,
                              const std::bitset<16>& sustain);

    std::unique_ptr<MidiDeviceWorker> makeWorker();
    void load();
    bool save();
    void notifyStateChanged();
    void startWorker();
    // The following run under the lock.
    Device* findDevice (const juce::String& id);
    bool isInstrumentSource (const Device& device) const;
    void releaseForwardedNotes (Device& device);
    void resetInstrumentLocked();
    void resetMappingsOf (const juce::String& deviceId);
    bool learnStep (Device& device, const juce::MidiMessage& message);
    void completeLearn (Mapping mapping);
    void forward (Device& device, const juce::MidiMessage& message, bool matched);

    mutable juce::CriticalSection lock;
    std::vector<Device> devices;
    std::vector<Mapping> mappings;
    std::deque<CommandEvent> commands;
    Learn learn;
    int controlSet = 1;
    juce::String instrumentSource;
    std::map<juce::String, juce::String> replacedIds; // former identifier -> the one it became
    int instrumentChannel = 0;
    bool instrumentEnabled = false;

    Queue pluginQueue, instrumentQueue;
    bool started = false;
    std::atomic<bool> devicesChanged{false};
    std::atomic<bool> writable{true};
    std::atomic<bool> saveFailed{false};
    std::shared_ptr<MidiInputs> inputs;
    std::unique_ptr<MidiDeviceWorker> worker;
};

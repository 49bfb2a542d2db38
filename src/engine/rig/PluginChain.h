#pragma once

#include "engine/rig/PluginRetirement.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

// One rig's ordered list of hosted plug-ins. The audio thread runs the slots in order and never
// waits for the chain's lock; every other operation belongs to the message thread. A slot whose
// plug-in is not loaded stays as a placeholder that keeps its description, state and flags.
class PluginChain
{
public:
    struct Slot
    {
        std::unique_ptr<juce::AudioPluginInstance> instance;
        std::atomic<bool> bypassed{false};
        std::atomic<bool> midiRouted{false};
        std::atomic<bool> pendingNotesOff{false};
        bool instrument = false;
        juce::String displayName;
        juce::String icon;
        bool prepared = false;
        // The settings of the last prepareToPlay: preparing an LV2 plug-in again rebuilds it.
        double preparedRate = 0.0;
        int preparedBlockSize = 0;
        int preparedChannels = 0;
        bool lv2 = false;
        // Set by the audio thread once the instance has run a block since it was prepared.
        std::atomic<bool> played{false};
        // A bypassed LV2 plug-in takes the values its editor or its host wrote only inside a
        // processing call: a state read asks the audio thread for one with no samples (wanted)
        // and waits for the count of such calls to move.
        std::atomic<bool> writesWanted{false};
        std::atomic<uint32_t> writesHanded{0};
        int busChannels = 2;
        std::atomic<bool> invalidOutput{false};
        bool invalidOutputNoticed = false;
        juce::String pluginName;
        juce::PluginDescription description;
        juce::MemoryBlock savedState;
        juce::String missingReason;
    };

    // The keys chain is an instrument chain: at most one instrument, always first.
    explicit PluginChain (bool isInstrumentChain = false);
    ~PluginChain();

    PluginChain (const PluginChain&) = delete;
    PluginChain& operator= (const PluginChain&) = delete;

    // Editing (message thread). Errors come back as text; empty means success.
    juce::String addPlugin (const juce::PluginDescription& description,
                            juce::AudioPluginFormatManager& formatManager, const juce::MemoryBlock& state,
                            bool bypassed, int index);
    void addMissingPlugin (const juce::PluginDescription& description, const juce::MemoryBlock& state,
                           bool bypassed, const juce::String& reason, int index);
    void unloadToPlaceholder (int index, const juce::String& reason);
    juce::String reloadPlaceholder (int index, juce::AudioPluginFormatManager& formatManager);
    void removePlugin (int index);
    void movePlugin (int from, int to);
    void clear();

    bool hasInstrumentPlugin() const;
    bool isInstrumentChain() const { return instrumentChain; }
    int getNumPlugins() const;
    int getNumLoadedPlugins() const;
    bool isMissing (int index) const;
    juce::String getMissingReason (int index) const;
    juce::AudioPluginInstance* getPlugin (int index) const;
    juce::AudioProcessor* getPluginForListenerCleanup (int index) const;
    bool getPluginDescription (int index, juce::PluginDescription& out) const;

    void getPluginState (int index, juce::MemoryBlock& out);
    bool setPluginState (int index, const juce::MemoryBlock& state);

    void setBypassed (int index, bool on);
    bool isBypassed (int index) const;
    void setMidiRouted (int index, bool on);
    bool isMidiRouted (int index) const;
    void requestMidiPanic(); // any thread
    // The audio engine reads it to run a bypassed or switched-off chain once for its notes-off.
    bool isMidiPanicRequested() const { return midiPanicRequested.load (std::memory_order_acquire); }

    juce::String getPluginName (int index) const;
    juce::String getPluginDisplayName (int index) const;
    void setPluginDisplayName (int index, const juce::String& name);
    juce::String getPluginIcon (int index) const;
    void setPluginIcon (int index, const juce::String& icon);

    // Appends the names of slots newly silenced for non-finite output; true when it added any.
    bool takeInvalidOutputNotice (juce::StringArray& names);
    // Always false: the chain keeps no crashed state (a slot silenced for invalid output keeps its
    // own notice above).
    bool isCrashed (int index) const;
    bool takeCrashNotice (juce::StringArray& names);

    void setPlayHead (juce::AudioPlayHead* newPlayHead);
    // Takes another chain's audio settings, so plug-ins added off-line are prepared like the live ones.
    void configureLike (const PluginChain& other);

    // Audio device start and stop (message thread, callback not running).
    void prepare (double newSampleRate, int newBlockSize, int newNumChannels);
    void releaseResources();

    // Audio thread: processes one block in place; a held lock lets the block pass dry.
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                  const juce::MidiBuffer* routedMidi);
    int getTotalLatencySamples();

    // Makes other's slots the live rig with a crossfade; other receives the earlier outgoing rig.
    void swapSlotsWith (PluginChain& other);
    // Frees the outgoing rig once its crossfade has finished (message thread timer).
    void releaseFinishedOutgoing();

    // Smooth state changes: fade to silence (waits at most 40 ms), then hold and fade back in.
    void beginStateChangeFade();
    void endStateChangeFade();

private:
    using SlotList = std::vector<std::unique_ptr<Slot>>;

    juce::String prepareSlot (Slot& slot) const;
    juce::String prepareSlotUnguarded (Slot& slot) const;
    juce::String createInstance (const juce::PluginDescription& description,
                                 juce::AudioPluginFormatManager& formatManager,
                                 std::unique_ptr<juce::AudioPluginInstance>& instance) const;
    void reprepareLoadedSlot (Slot& slot) const;
    // releaseResources on a prepared instance; a plug-in that throws there is only logged.
    static void releaseSlot (Slot& slot);
    // Hands a slot's instance to the retirement, which deletes it once JUCE's LV2 worker is through.
    void retireSlot (Slot& slot);
    int insertionIndex (const Slot& slot, int requested) const;
    void insertSlot (std::unique_ptr<Slot> slot, int index);
    Slot* slotAt (int index) const;

    void processSlots (SlotList& list, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                       const juce::MidiBuffer* routedMidi);
    void processOneSlot (Slot& slot, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                         const juce::MidiBuffer* routedMidi);
    // Audio thread: a processing call with no samples, which hands a bypassed LV2 plug-in what
    // was written to it.
    void handWritesToBypassed (Slot& slot);
    // Any thread but the audio thread: before a bypassed LV2 slot's state is read, has what was
    // written to it reach the plug-in, from the audio thread while it runs, else here.
    void handWritesBeforeStateRead (Slot& slot);
    void mixOutgoing (juce::AudioBuffer<float>& buffer);
    void applyStateChangeFade (juce::AudioBuffer<float>& buffer);

    // First, so that it outlives every instance this chain retires.
    juce::SharedResourcePointer<PluginRetirement> retirement;
    bool lv2PlayedThisBlock = false;
    // When the audio thread last processed a block (milliseconds counter): whether it runs.
    std::atomic<uint32_t> lastProcessMs{0};

    juce::CriticalSection chainLock;
    std::atomic<int> cachedLatency{0};
    const bool instrumentChain;
    SlotList slots;
    SlotList outgoingSlots;
    std::atomic<bool> outgoingFinished{true};
    std::atomic<bool> crossfadeRestart{false};
    int crossfadePosition = 0;
    int quietSamples = 0;
    juce::AudioBuffer<float> dryInput;
    juce::AudioBuffer<float> outgoingBuffer;
    juce::MidiBuffer outgoingMidi;
    std::atomic<bool> fadeOutRequested{false};
    std::atomic<bool> fadeSilent{false};
    std::atomic<int> pendingHoldSamples{0};
    float fadeGain = 1.0f;
    int holdSamplesLeft = 0;
    juce::AudioPlayHead* playHead = nullptr;
    juce::MidiBuffer slotMidi;
    juce::AudioBuffer<float> scratchBuffer;
    std::atomic<bool> midiPanicRequested{false};
    std::atomic<bool> invalidOutputPending{false};
    std::atomic<double> sampleRate{0.0};
    std::atomic<int> blockSize{0};
    std::atomic<int> numChannels{0};
};

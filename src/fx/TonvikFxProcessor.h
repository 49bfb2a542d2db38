#pragma once

#include "engine/rig/PluginChain.h"
#include "engine/rig/PluginInventory.h"
#include "engine/rig/RigLibrary.h"
#include "engine/rig/RigPreset.h"
#include "fx/HostedEditorWindows.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

// The FX plug-in: plays the guitar chain of a library preset on the host's track, follows the
// host's play head, switches scenes from the host parameter "scene", keeps its rig in the host
// project and saves it back into the library. The audio thread never locks or waits; every change
// of the rig runs on the message thread under processorLock.
class TonvikFxProcessor : public juce::AudioProcessor,
                          private juce::AudioProcessorParameter::Listener,
                          private juce::AsyncUpdater,
                          private juce::Timer
{
public:
    enum class StatusLevel
    {
        normal = 0,
        warning = 1,
        error = 2
    };

    struct SlotInfo
    {
        juce::String name;
        juce::String pluginName;
        juce::String badge;
        juce::String detail;
        bool bypassed = false;
        bool loaded = false;
    };

    static constexpr const char* version = "1.1.2";
    // A project state larger than this is not parsed; it is kept and given back unchanged. The
    // largest state one slot of a rig may hold.
    static constexpr size_t maxStateBytes = RigPreset::StateLimits{}.maxBytes;

    TonvikFxProcessor();
    ~TonvikFxProcessor() override;

    // Host-facing
    const juce::String getName() const override { return "Tonvik FX"; }
    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override { return tailSeconds.load(); }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    // Rig loading and slot editing (message thread)
    // sourceHash is the library's hash of the source preset as loaded, 0 when not known.
    void loadRig (const RigPreset& preset, const juce::String& sourceName, juce::uint64 sourceHash = 0);
    bool loadLibraryPreset (const juce::String& name);
    void clearRig();
    RigPreset captureRig() const;
    SlotInfo getSlotInfo (int index) const;
    juce::Array<juce::PluginDescription> getAddablePlugins();
    juce::String addPlugin (const juce::PluginDescription& description, int insertIndex);
    void removeSlot (int index);
    void renameSlot (int index, const juce::String& name);
    void moveSlot (int from, int to);
    void setSlotBypassed (int index, bool bypassed);
    juce::String showSlotEditor (int index);
    bool isSlotEditorShowing (int index) const;
    void markEdited() { edited = true; }
    void setStatus (const juce::String& text, StatusLevel level);

    // Scenes (message thread)
    bool sceneIsNamed (int scene) const;
    bool hasNamedScenes() const;
    juce::String getSceneLabel (int scene) const;
    int getFirstUnnamedScene() const;
    void switchScene (int scene);
    juce::String setSceneName (int scene, const juce::String& name);
    void removeScene (int scene);
    bool slotShowsSceneLetters (int index) const;

    // Project state and library (message thread unless said)
    bool applyState (const juce::MemoryBlock& block);
    // Lets a test show the size refusal without a state of the real limit's size.
    void setStateLimitForTesting (size_t bytes) { stateLimit = bytes; }
    void checkEditorEdits();
    juce::String saveToLibrary (const juce::String& name, const juce::String& group);
    bool isSourceUpdatedInLibrary() const;

    // What the editor shows
    juce::String getStatusText() const { return statusText; }
    StatusLevel getStatusLevel() const { return statusLevel; }
    bool hasLoadedRig() const { return hasRig; }
    // True while the project's saved settings are kept unread (damaged or from a newer version).
    bool isKeepingProjectState() const { return !keptState.isEmpty(); }
    bool isEdited() const { return edited; }
    juce::String getSourcePreset() const { return sourcePreset; }
    const RigPreset& getRig() const { return rig; }
    int getActiveScene() const { return rig.activeScene; }
    int getInstanceNumber() const { return instanceNumber; }
    int getNumSlots() const { return chain.getNumPlugins(); }
    PluginChain& getChain() { return chain; }
    HostedEditorWindows& getEditorWindows() { return editorWindows; }
    RigLibrary& getLibrary() { return *library; }
    PluginInventory& getInventory() { return *inventory; }
    // Any thread: the peaks since the last call, reset to 0.
    float takeInputPeak() { return inputPeak.exchange (0.0f); }
    float takeOutputPeak() { return outputPeak.exchange (0.0f); }

    juce::ChangeBroadcaster changes;

private:
    // Gives the chain's plug-ins the host's play head as it is at the moment they ask.
    class ForwardingPlayHead : public juce::AudioPlayHead
    {
    public:
        explicit ForwardingPlayHead (TonvikFxProcessor& ownerToUse) : owner (ownerToUse) {}
        juce::Optional<PositionInfo> getPosition() const override;

    private:
        TonvikFxProcessor& owner;
    };

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}
    void handleAsyncUpdate() override;
    void timerCallback() override;

    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed);
    void processChunk (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int start, int length,
                       int ins, int outs, bool bypassed);
    void prepareChain();
    void updateLatencyAndTail();

    void resetBaselines();
    void computeSceneEdited();
    void markSceneEdited (int index);
    void syncSceneParameter();

    // Leaves no plug-in and no rig; stateToKeep is what the project state gives back meanwhile.
    void emptyRig (const juce::MemoryBlock& stateToKeep);
    void keepStateUnread (const juce::MemoryBlock& block, const juce::String& message);
    // Under processorLock, when a rig is put in place.
    void dropPendingStateUnlessApplying();
    // Rebuilds the state that requests from other threads get; run after every change of the rig.
    void refreshLastState();
    // Marks the rig edited where a hosted editor changed a plug-in; true when it found a change.
    bool noticeEditorEdits();
    void log (const juce::String& text) const;
    juce::MemoryBlock slotState (int index);

    const int instanceNumber;
    juce::SharedResourcePointer<RigLibrary> library;
    juce::SharedResourcePointer<PluginInventory> inventory;
    juce::AudioPluginFormatManager formatManager;
    ForwardingPlayHead playHead{*this};
    PluginChain chain;
    HostedEditorWindows editorWindows;
    juce::CriticalSection processorLock;

    RigPreset rig;
    bool hasRig = false;
    juce::String sourcePreset;
    juce::uint64 sourceLibraryHash = 0;
    juce::String statusText;
    StatusLevel statusLevel = StatusLevel::normal;
    juce::MemoryBlock pendingState;
    // The pending state the message thread is applying: requests get it until its rig is in place.
    juce::MemoryBlock applyingState;
    // True while the message thread applies a state taken from pendingState.
    bool applyingHostState = false;
    juce::MemoryBlock keptState;
    // Why keptState is kept unread, as the status said when it was kept.
    juce::String keptReason;
    juce::MemoryBlock lastState;
    juce::uint32 lastStateLogTime = 0;
    size_t stateLimit = maxStateBytes;
    double preparedSampleRate = 0.0;
    int preparedBlockSize = 0;
    bool edited = false;
    juce::Array<juce::MemoryBlock> baselineStates;
    juce::Array<bool> editorWasShowing;
    juce::Array<bool> sceneEdited;
    int timerTicks = 0;

    juce::AudioParameterChoice* sceneParameter = nullptr;
    std::atomic<int> pendingHostScene{-1};
    std::atomic<bool> ignoreSceneParameter{false};

    std::atomic<float> inputGain{1.0f};
    std::atomic<float> outputGain{1.0f};
    std::atomic<bool> chainOff{false};
    std::atomic<bool> loading{false};
    // Set by a preparation from another thread until the message thread has prepared the chain.
    std::atomic<bool> preparing{false};
    std::atomic<bool> stateRequestedOffThread{false};
    std::atomic<int> latencySamples{0};
    std::atomic<float> inputPeak{0.0f};
    std::atomic<float> outputPeak{0.0f};
    std::atomic<double> tailSeconds{0.0};

    // Audio thread only, once prepared.
    juce::AudioBuffer<float> chunkBuffer;
    juce::AudioBuffer<float> dryRing;
    int dryWritePosition = 0;
    juce::MidiBuffer chainMidi;
    juce::MidiBuffer chunkMidi;
    float appliedInputGain = 1.0f;
    float appliedOutputGain = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TonvikFxProcessor)
};

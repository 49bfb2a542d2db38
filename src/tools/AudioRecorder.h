#pragma once

#include "audio_bus/AuxSource.h"
#include "tools/BufferGuard.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <map>

class Transport;

// Linear rate conversion of a preallocated take buffer: capacity zero-filled floats in the
// destination holding the source converted from the old rate to the new. False (and an empty
// destination) only when the capacity is below 1 or the memory cannot be had.
bool buildRetainedAudio (juce::HeapBlock<float>& destination, const juce::HeapBlock<float>& source,
                         int sourceLength, double oldRate, double newRate, int capacity);

// The take recorder: the rig after the output gain goes into a take of up to 300 s, with one
// separable dub layer and the Practice backing track captured beside it; the take plays back as
// the second aux source. The message thread commands it through a handshake that keeps the
// audio thread out of the buffers without ever making it wait.
class AudioRecorder : public AuxSource
{
public:
    static constexpr int maximumTakeSeconds = 300;
    static constexpr float inputThreshold = 0.012f;

    enum class State
    {
        idle,
        countingIn,
        recording,
        overdubbing,
        playing,
        waitingForInput
    };

    enum SaveContent
    {
        mix,
        practiceMix,
        dubOnly
    };

    // Audio side of the handshake: does no work for the block unless it enters.
    class BufferAccess
    {
    public:
        explicit BufferAccess (AudioRecorder& r) : recorder (r), entered (r.beginBufferAccess()) {}
        ~BufferAccess()
        {
            if (entered)
                recorder.endBufferAccess();
        }
        bool isEntered() const { return entered; }

    private:
        AudioRecorder& recorder;
        bool entered;
    };

    // Message side: waits up to 250 ms for the audio thread to leave (or without limit).
    class BufferMutation
    {
    public:
        BufferMutation (AudioRecorder& r, bool waitWithoutLimit)
            : recorder (r), entered (r.beginBufferMutation (waitWithoutLimit))
        {
        }
        ~BufferMutation()
        {
            if (entered)
                recorder.endBufferMutation();
        }
        bool isEntered() const { return entered; }

    private:
        AudioRecorder& recorder;
        bool entered;
    };

    bool beginBufferAccess() noexcept;
    void endBufferAccess() noexcept;
    bool beginBufferMutation (bool waitWithoutLimit);
    void endBufferMutation();

    // Device start: allocates (or keeps) the six blocks for 300 s at the rate, carrying the take
    // over. A rebuild converts one block at a time, so at most seven blocks exist at once.
    void prepare (double sampleRate, int maximumBlockSize, int numChannels) override;
    void mixInto (float* const* channels, int numChannels, int numSamples,
                  const Transport& transport) override;
    bool allocationFailed() const { return allocationFailedFlag.load(); }

    // Audio thread, in this order every block.
    void prepareCaptureBlock (const Transport& transport, int numSamples) noexcept;
    void pushSamples (const float* const* channels, int numChannels, int numSamples) noexcept;
    void pushPracticeSamples (const float* const* channels, int numChannels, int numSamples,
                              bool produced) noexcept;

    // Message thread commands.
    void armRecording (int countInBeats, bool waitForInput, const juce::String& songTitle);
    void armOverdub (int countInBeats, bool waitForInput);
    void stopRecording();
    void discardAndRestart();
    bool finalizePendingCapture();
    void startPlayback();
    void stopPlayback();
    void undoLastDub();
    // The take no longer matches any file: the user is asked before it goes.
    void markTakeUnsaved();
    void clearTake();
    void setLooping (bool shouldLoop) { looping.store (shouldLoop); }
    bool isLooping() const { return looping.load(); }
    void setLevelDb (float db);
    float getLevelDb() const;
    void setTakeLabel (const juce::String& label);
    juce::String getTakeLabel() const;
    juce::String getRecordingTitle() const;

    // Take files.
    juce::File getRecordingsDirectory() const;
    juce::File getTakeFolder (const juce::String& songTitle) const;
    juce::String nextTakeName (const juce::String& songTitle);
    bool writeTakeToFile (const juce::File& target, SaveContent content);
    bool loadFile (const juce::File& file, juce::AudioFormatManager* formats);

    // Queries, any thread.
    State getState() const { return state.load(); }
    bool hasTake() const { return takePresent.load() && takeLength.load() > 0; }
    bool hasUnsavedTake() const { return hasTake() && unsaved.load(); }
    bool hasSeparableDub() const { return hasTake() && dubPending.load(); }
    bool canUndoLastDub() const;
    bool hasPracticeCapture() const { return hasTake() && practiceCaptured.load(); }
    int getCommittedDubCount() const { return committedDubs.load(); }
    int getCountInBeatsLeft() const { return countInBeatsLeft.load(); }
    bool wasLoadShortened() const { return loadShortened.load(); }
    double getTakeLengthSeconds() const;
    double getRecordingElapsedSeconds() const;
    double getPlaybackElapsedSeconds() const;
    int getRecordedSamples() const { return recordPosition.load(); }
    int getCapacity() const { return capacity; }
    // Message thread: a copy of the take as it plays (two channels), for checks and tests.
    juce::AudioBuffer<float> copyTake();

private:
    enum Block
    {
        recordLeft,
        recordRight,
        playLeft,
        playRight,
        practiceLeft,
        practiceRight,
        numBlocks
    };

    bool blocksExist() const;
    void startCapture (int offset) noexcept;
    void finishDub() noexcept;
    void copyRecordToPlay();
    // No take any more: nothing to play, save, undo or mix in.
    void forgetTake();
    void bakeDubIntoPlay();
    void zeroRecord();
    void stopPlaybackInside();
    void advanceCountIn (const Transport& transport, int numSamples) noexcept;
    void mixPlayback (float* const* channels, int numChannels, int numSamples) noexcept;
    juce::String songFolderName (const juce::String& songTitle) const;
    static int convertedLength (int length, double oldRate, double newRate, int newCapacity);

    std::atomic<double> sampleRate{48000.0};
    int numChannels = 2;
    int capacity = 0;
    juce::HeapBlock<float> blocks[numBlocks];
    std::atomic<bool> allocationFailedFlag{false};
    std::atomic<juce::int64> generation{0};
    BufferGuard guard;

    std::atomic<State> state{State::idle};
    std::atomic<bool> looping{false};
    std::atomic<float> level{0.50118721f};
    std::atomic<int> recordPosition{0}, takeLength{0}, playPosition{0};
    std::atomic<bool> takePresent{false}, unsaved{false}, dubPending{false}, practiceCaptured{false};
    std::atomic<bool> unsavedBeforeDub{false};
    std::atomic<int> committedDubs{0}, countInBeatsLeft{0}, dubLength{0};
    std::atomic<bool> dubArmed{false}, captureFull{false}, loadShortened{false};
    juce::String takeLabel, recordingTitle;
    juce::CriticalSection labelLock;
    std::map<juce::String, int> takeNumbers;

    int blockStartOffset = 0;
    bool blockPrepared = false;
    int practiceRangeStart = 0, practiceRangeOffset = 0, practiceRangeLength = 0;
};

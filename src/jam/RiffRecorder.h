#pragma once

#include "audio_bus/AuxSource.h"
#include "jam/BeatProject.h"
#include "jam/LatestState.h"
#include "jam/LooperCommandQueue.h"
#include "jam/LooperState.h"
#include "tools/BufferGuard.h"
#include "tools/SampledDrumKit.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Transport;

// The Jam looper: two parts A and B recorded from the rig, overdubbed and played as a small form
// over its own drum machine, either on the bar grid of the shared Transport (SYNC) or as free
// loops (LOOPER). The audio engine hands it the rig signal (pushSamples) and mixes it as an aux
// source (mixInto); every other call runs on the message thread. The part buffers are entered
// by the audio thread only through the guard below and rewritten by the message thread only
// inside a mutation, so the audio thread never waits and never sees half-changed audio.
// The transport state has one writer: commands are posted to a queue and applied as whole steps
// by the audio thread at the start of a block, or by the message thread itself while a mutation
// keeps the audio thread out (no device running, or a step that rewrites part audio). Queries
// read the snapshot the writer publishes after every step and every block.
class RiffRecorder : public AuxSource, public LooperTypes
{
public:
    // Drum style ids 0..180 as stored in jams.xml; combo boxes use id = style + 1.
    using Style = int;
    static constexpr int numStyles = 181;
    static constexpr Style metronomeStyle = 8;

    // One grid step's levels (0 none, 1 ghost, 2 normal, 3 accent), packed with byte 0 = kick.
    struct DrumHits
    {
        uint8_t kick = 0, snare = 0, closedHat = 0, ride = 0, crash = 0, openHat = 0, highTom = 0,
                floorTom = 0;
        uint64_t pack() const noexcept;
        static DrumHits unpack (uint64_t word) noexcept;
        bool any() const noexcept { return pack() != 0; }
    };

    static constexpr int peakBins = 512;
    static constexpr int unboundedDub = 1 << 30;
    static constexpr float inputStartThreshold = 0.012f;

    RiffRecorder();
    ~RiffRecorder() override;

    // Message thread: part start callback, called by the commands with the part that starts.
    std::function<void (Section)> onSectionStart;

    //==============================================================================
    // Audio engine side.
    void prepare (double sampleRate, int maximumBlockSize, int numChannels) override;
    void mixInto (float* const* channels, int numChannels, int numSamples,
                  const Transport& transport) override;
    void pushSamples (const float* const* channels, int numChannels, int numSamples,
                      const Transport* transport) noexcept;
    // The transport the looper plays on. Every step that sizes a loop takes its tempo and meter
    // from it as the step is applied, on the audio thread or on the message thread alike, so a
    // caller sets the tempo and meter there before it sets bars or the loop mode.
    void followTransport (const Transport* transport) { tempoSource.store (transport); }

    // True after a prepare whose allocations failed (the looper and its drums stay silent).
    bool allocationFailed() const { return unprepared.load() && prepareFailed.load(); }
    // The count-in report of the last block for the metronome: the sample up to which the
    // looper counted in (-1: it did not count in) and whether the count-in began in the block.
    int getCountInOffset() const { return countInOffset; }
    bool countInStartedThisBlock() const { return countInStarted; }

    //==============================================================================
    // Guard between the threads.
    class SectionBufferAccess
    {
    public:
        explicit SectionBufferAccess (RiffRecorder& r) : recorder (r), entered (r.beginSectionBufferAccess())
        {
        }
        ~SectionBufferAccess()
        {
            if (entered)
                recorder.endSectionBufferAccess();
        }
        bool isEntered() const { return entered; }

    private:
        RiffRecorder& recorder;
        bool entered;
    };

    class SectionBufferMutation
    {
    public:
        SectionBufferMutation (RiffRecorder& r, bool waitWithoutLimit = false)
            : recorder (r), succeeded (r.beginSectionBufferMutation (waitWithoutLimit))
        {
        }
        ~SectionBufferMutation()
        {
            if (succeeded)
                recorder.endSectionBufferMutation();
        }
        bool isHeld() const { return succeeded; }

    private:
        RiffRecorder& recorder;
        bool succeeded;
    };

    bool beginSectionBufferAccess() noexcept;
    void endSectionBufferAccess() noexcept;
    bool beginSectionBufferMutation (bool waitWithoutLimit);
    void endSectionBufferMutation();

    //==============================================================================
    // Bar arithmetic and form.
    int samplesForBars (int bars) const;
    // The part's bars at that tempo and meter: its own while it was sized at them, else those the
    // rule every path shares (PartBars) gives its audio there.
    int getBarsAt (Section section, double bpm, int quarterNotesPerBar) const;
    int captureSamplesFor (int section) const;
    int effectiveSectionLength (int section) const;
    double getContentSeconds (int section) const;
    int resolveNextPlaySection (int section, bool wrap) const;
    int getUpcomingSectionChange (double& secondsOut) const;
    int getCapacity() const;
    double getSampleRate() const;

    void resetRecordingPeaks (int section);
    void accumulateRecordingPeaks (int section, int start, const float* left, const float* right, int count,
                                   int total) noexcept;
    bool copyRecordingPeaks (int section, float* out, int count) const;

    //==============================================================================
    // Transport commands (message thread).
    void startRecording();
    void beginOverdub();
    bool captureWhenReached (Section section);
    int getPendingCaptureSection() const;
    int getBarsUntilPendingCapture() const;
    bool cancelPendingCapture();
    void spaceAction();
    void play();
    void stop();
    void undoLastDub();
    bool canUndoLastDub() const;
    bool setFreeMode (bool free, double bpm);
    void clearSection (Section section);
    // False when the looper refused (capturing, or its buffers stayed busy): nothing was cleared.
    bool clearAllSections();

    // Part and form settings.
    void setPlayMode (PlayMode mode);
    void setActiveSection (Section section);
    void setSectionBEnabled (bool on);
    void setSectionArmed (Section section, bool on);
    void setBars (Section section, int bars);
    // A reload gives the part the kept length its jam stored (the point the user cropped it to):
    // its bars follow by the rule at the tempo in force.
    void setKeptSeconds (Section section, double seconds);
    void setCountInBars (int bars);
    void setLooping (bool on);
    void setFillsEnabled (bool on) { fillsEnabled.store (on); }
    void setDrumsEnabled (Section section, bool on);
    void setLoopLevelDb (float db);
    void setDrumLevelDb (float db);
    float getLoopLevelDb() const;
    float getDrumLevelDb() const;
    void setStyle (Section section, Style style);
    juce::Result setCustomBeat (Section section, const juce::String& json);
    juce::String getCustomBeatJson (Section section) const;
    juce::String getCustomBeatTitle (Section section) const;
    void setDrumKit (int kit);
    int getDrumKit() const { return drumKit.load(); }

    // Queries (the published snapshot; polled by the window).
    int getMode() const;
    bool isRecording() const;
    bool isOverdubbing() const;
    bool isCountingIn() const;
    bool isWaitingForInput() const;
    bool isOverdubPending() const;
    bool isPlaying() const;
    bool isPaused() const;
    bool isRecordLeadIn() const;
    bool isOverdubCountIn() const;
    bool isDrumsOnly() const;
    PlayMode getPlayMode() const;
    Section getActiveSection() const;
    Section getPlayingSection() const;
    Section getRecordingSection() const;
    Style getStyle (Section section) const;
    int getBars (Section section) const;
    // The part plays only its first 12 bars at the tempo in force; its file keeps the rest.
    bool playsPartOfItsTake (Section section) const;
    // The part's kept length in seconds (0 when it holds no audio).
    double getKeptSeconds (Section section) const;
    bool isSectionArmed (Section section) const;
    bool isSectionBEnabled() const;
    bool isLooping() const;
    bool isFillsEnabled() const { return fillsEnabled.load(); }
    bool isDrumsEnabled (Section section) const;
    int getCountInBars() const { return countInBars.load(); }
    int getCountInBeatsLeft() const;
    bool hasSection (Section section) const;
    float getContentWidthRatio (Section section) const;
    bool hasUnsavedLoop() const;
    bool canStartPlayback() const;
    float getSectionBarProgress (Section section) const;
    juce::File getLoopsDirectory() const;
    int getPlayPosition() const;
    int getWritePosition() const;
    int getContentSamples (Section section) const;
    int getLoopLength (Section section) const;
    int getFormBar() const;
    float getFormBarFraction() const;

    //==============================================================================
    // Part audio files, mix render and what the window draws (message thread).
    bool writeSectionToFile (Section section, const juce::File& file, bool wholeContent);
    // asItPlays: a loop longer than its take is written with the silence that ends it.
    bool writeSectionAudio (Section section, const juce::File& file, bool wholeContent,
                            bool asItPlays = false);
    void markSectionSaved (Section section, const juce::File& file, bool wholeContent);
    // The part holds audio that its jam's media folder does not have (any more).
    void markSectionUnsaved (Section section);
    bool writeMixToFile (const juce::File& file, double bpm, int beatsPerBar, int denominator);
    // Both parts swapped in at once, or nothing changes. On failure, unreadablePart (when given) is
    // the part whose file could not be decoded, or -1 when the looper refused (busy, no memory).
    bool loadSectionsFromFiles (const juce::File& fileA, const juce::File& fileB, bool loadA, bool loadB,
                                double bpm, int beatsPerBar, int denominator, int* unreadablePart = nullptr);
    bool loadSectionFromFile (Section section, const juce::File& file, bool markUnsaved);
    // Decodes a file as a part of a jam the looper does not hold (the engine's rate, at most its
    // capacity, that jam's tempo, meter and mode) into an engine of its own, and writes the part's
    // audio whole into destination (what plays past its bars stays in the file); the looper is not touched.
    // bars: the part's bars at that tempo. False while capturing, or when the file could not be decoded or
    // written.
    bool writeFileAsPart (Section section, const juce::File& source, const juce::File& destination,
                          bool freeModeValue, double bpm, int beatsPerBar, int denominator, int& bars) const;
    bool decodeSectionFromFile (Section section, const juce::File& file, bool markUnsaved);
    // A part's whole content, its bars and its kept length (samples), and the part put back from
    // them: with a kept length it gets the bars the rule gives it at the tempo in force.
    bool copySectionContent (Section section, juce::HeapBlock<float>& left, juce::HeapBlock<float>& right,
                             int& samples, int& bars, int* kept = nullptr);
    bool restoreSectionContent (Section section, const float* left, const float* right, int samples, int bars,
                                int kept = 0);
    juce::String getLoopLabel (Section section) const;
    bool fillContentWavePeaks (Section section, float* peaks, int count);
    bool fillRecordingWavePeaks (Section section, float* peaks, int count) const;
    float getContentPlayhead (Section section) const;
    float getRecordingPlayhead (Section section) const;
    void seekToNormalized (Section section, float position);

    //==============================================================================
    // Style catalogue.
    static bool commonGrooveOf (Style style, bool& chorus, int& n);
    static bool grooveOf (Style style, int& genre, bool& chorus, int& variant);
    static juce::String getStyleName (Style style);
    static juce::String getStyleDescription (Style style);
    static juce::String getStyleGroup (Style style);
    static Style styleAtMenuIndex (int index);
    // The catalogue's menu without the UI: each entry is a sub-menu group, a column break, a
    // section header ("Verse"/"Chorus"), or an item (id = style + 1), in menu order; "No drums"
    // comes first when its id is above 0. The style boxes of the window floor build their menus
    // by handing each entry to their own combo box.
    struct StyleMenuEntry
    {
        enum Kind
        {
            group,
            columnBreak,
            sectionHeader,
            item
        } kind;
        juce::String text;
        int itemId = 0;
    };
    static void populateStyleMenu (int noDrumsItemId, const std::function<void (const StyleMenuEntry&)>& add);
    static std::vector<StyleMenuEntry> styleMenu (int noDrumsItemId);
    static Style defaultStyleForSection (Section section);
    static bool usesRide (Style style);
    static bool isShuffle (Style style);

    // Drum lookups (pure).
    static DrumHits drumHitsAt (Style style, int beat, int sixteenth, int beatsPerBar, bool fill,
                                int barsSinceOrigin, int barInSection, bool crash);

    // Public state the Jam window reads or writes directly.
    std::atomic<bool> recEndsInDub{false};
    std::atomic<bool> freeMode{false};
    std::atomic<int> unsavedMask{0};
    std::atomic<int> contentGeneration{0};

private:
    // Part audio and what only the message thread changes (style, drums switch, label).
    struct Part
    {
        juce::HeapBlock<float> left, right;
        std::atomic<int> style{0};
        std::atomic<bool> drumsEnabled{true};
        std::unique_ptr<BeatProject> customBeat;
        juce::HeapBlock<float> undoLeft, undoRight;
        std::atomic<float> peaks[peakBins];
        juce::String label;
    };

    struct SynthVoice
    {
        const float* source = nullptr;
        int length = 0;
        int position = -1;
        float gain = 0.0f;
    };

public:
    using State = LooperState;

    // The newest published state (any thread but the audio thread).
    State snapshot() const;

private:
    Part& part (int section) { return parts[section == sectionB ? 1 : 0]; }
    const Part& part (int section) const { return parts[section == sectionB ? 1 : 0]; }
    static bool isPart (int section) { return section == 0 || section == 1; }

    // The one writer. Commands go through submit: applied by the audio thread at its next block,
    // or here under a mutation when no audio runs or the step rewrites part audio. A step that
    // needs the part audio rewritten answers deferred when the audio thread meets it.
    static constexpr int deferred = -1000;
    int submit (LooperCommand command);
    template <typename Step> bool writeUnderMutation (Step&& step)
    {
        SectionBufferMutation mutation (*this);
        if (!mutation.isHeld())
            return false;
        takeTempoAndMeter (tempoSource.load());
        applyQueuedCommands (true);
        step();
        publish();
        return true;
    }
    void announceSectionStart (int section);
    // The state takes the transport's tempo and meter (none given: it keeps its own).
    static void takeTempoAndMeter (State& into, const Transport* transport) noexcept;
    // The same on the live state, whose loops then follow the tempo and meter in force.
    void takeTempoAndMeter (const Transport* transport) noexcept;
    void followTempoAndMeter() noexcept;
    int applyCommand (const LooperCommand& command, bool buffersHeld);
    void applyQueuedCommands (bool buffersHeld) noexcept;
    void publish() noexcept;
    bool audioThreadLive() const;
    void noteAudioBlock() noexcept;

    // Steps of the transport, each one whole (the mode table lives in these).
    int stepStartRecording();
    int stepBeginOverdub (bool buffersHeld);
    int stepCaptureWhenReached (int section, bool buffersHeld);
    int stepCancelPendingCapture();
    int stepSpaceAction (bool buffersHeld);
    int stepPlay();
    int stepStop (bool buffersHeld);
    int stepUndoLastDub (bool buffersHeld);
    int stepClearSection (int section);
    int stepClearAllSections();
    int stepSetPlayMode (int playMode);
    int stepSetActiveSection (int section);
    int stepSetSectionBEnabled (bool on);
    int stepSetSectionArmed (int section, bool on);
    int stepSetBars (int section, int bars);
    int stepKeepSamples (int section, int samples);
    int stepSeek (int section, float position);
    bool stepSetFreeMode (bool free, double newBpm);
    void dropPendingOverdub();
    bool endLeadIn();
    void startCountInOrWait();
    void enterOverdub (int section, int remaining);
    void settlePlayModeAfterTake();

    void clearUndo();
    void clearCountInState();
    void snapshotForUndo (int section);
    void restoreFromUndo (int section);
    void commitDubbedPart (int section);
    void commitDubbedParts();
    void finishDub();
    void resetDrumsOnlyForm();

    // Audio path.
    void beginRecordingFromAudioThread();
    void advanceOrFinishRecording();
    void finalizeSectionAfterCapture (int section, int captured, bool autoBars);
    void finishRecording();
    bool advanceOverdubSection();
    bool enterFollowOnRecordFromAudioThread();
    void takeBeginsAfterLeadIn();
    void formEnds (int section);
    void drumsOnlyFormEnds (int section);
    void pendingOverdubStarts (int section);
    void runCountIn (const Transport& transport, int numSamples) noexcept;
    void recordTake (const float* inLeft, const float* inRight, int numSamples) noexcept;
    void addDub (const float* inLeft, const float* inRight, int numSamples) noexcept;
    void mixLoop (float* const* channels, int numChannels, int numSamples) noexcept;
    void updateFormProgressFromPlayhead (double ppq, int qnPerBar) noexcept;

    // Drums.
    void buildDrumTables();
    void resetDrumVoices() noexcept;
    void mixDrums (float* const* channels, int numChannels, int numSamples,
                   const Transport& transport) noexcept;
    void updateDrumsOnlyFormProgress (double ppq, int qnPerBar) noexcept;
    int sectionAtHit (int w, int sampleOffset, int qnPerBar, double position) const noexcept;
    int barInSectionAtHit (int section, int sampleOffset, int qnPerBar, double position) const noexcept;
    bool isFillStyleNeverInOneBar (int section) const noexcept;
    void triggerDrum (int offset, DrumHits hits) noexcept;
    void triggerCustomBeat (int offset, const BeatProject& beat, int barInSection, int step) noexcept;
    void triggerLane (int offset, int lane, float velocityGain) noexcept;
    void startSynthVoice (SynthVoice& voice, const juce::HeapBlock<float>& table, int length, int offset,
                          float gain) noexcept;
    static void mixVoiceInto (float* const* channels, int numChannels, int numSamples, SynthVoice& voice,
                              float level) noexcept;
    bool sampledKitReady() const noexcept;

    // Files.
    void prepareTemporary (RiffRecorder& temp, bool copyMeter, double bpmValue, int beatsPerBarValue,
                           int denominator) const;
    // A prepared engine of its own for decoding files apart; none while capturing or when it could
    // not be prepared.
    std::unique_ptr<RiffRecorder> makeTemporary (bool copyMeter, double bpmValue, int beatsPerBarValue,
                                                 int denominator) const;
    static void fillWavePeaksFromBuffers (const float* left, const float* right, int length, float* peaks,
                                          int count);
    void setLabel (int section, const juce::String& text);

    //==============================================================================
    double sampleRate = 48000.0;
    int numChannels = 2;
    int capacity = 0;
    Part parts[2];

    SampledDrumKit drumVoice;
    std::atomic<int> drumKit{1};
    std::array<bool, SampledDrumKit::numSets> sampleSetReady{};
    int lastKitSeen = -1;
    int lastCrashSection = -1;
    juce::HeapBlock<float> kickTable, snareTable, hatTable;
    int kickLength = 0, snareLength = 0, hatLength = 0;
    SynthVoice kickVoice, snareVoice, hatVoice;
    double gridOrigin = 0.0;
    bool gridOriginValid = false;
    double drumsOnlyOrigin = 0.0;
    bool drumsOnlyOriginSet = false;

    // Settings only the message thread writes.
    std::atomic<int> countInBars{0};
    std::atomic<bool> fillsEnabled{true};
    std::atomic<float> loopGain{0.3981072f}, drumGain{0.3162278f};

    // Written by the one writer only.
    State state;
    double countInAnchorPpq = 0.0;
    int loopStartOffset = 0;
    int leadInEndOffset = -1;

    std::atomic<const Transport*> tempoSource{nullptr};
    LooperCommandQueue commands;
    juce::CriticalSection submitLock;
    uint32_t lastCommandId = 0;
    std::atomic<uint32_t> appliedCommandId{0};
    std::atomic<int> appliedCommandResult{0};
    std::atomic<uint32_t> lastBlockMs{0};
    std::atomic<juce::Thread::ThreadID> lastBlockThread{nullptr};

    mutable LatestState<State> published;
    juce::CriticalSection snapshotLock;

    BufferGuard guard;
    std::atomic<bool> unprepared{true}, prepareFailed{false};

    juce::HeapBlock<float> scratchLeft, scratchRight;
    int scratchCapacity = 0;
    int scratchCount = 0;

    juce::CriticalSection labelLock;

    int countInOffset = -1;
    bool countInStarted = false;
    bool firstPrepareDone = false;

    JUCE_DECLARE_NON_COPYABLE (RiffRecorder)
};

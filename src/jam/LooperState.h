#pragma once

// The looper's part, play-mode and transport numbers (as stored and shown).
struct LooperTypes
{
    enum Section : int
    {
        sectionA = 0,
        sectionB = 1
    };

    enum PlayMode : int
    {
        onlyA = 0,
        onlyB = 1,
        aThenB = 2
    };

    enum Mode : int
    {
        stopped = 0,
        countingIn = 1,
        waitingForInput = 2,
        recording = 3,
        playing = 4,
        paused = 5,
        overdubbing = 6
    };
};

// The looper's transport and form as one plain value: written only by the one writer,
// published whole after every step, and answered from by the queries.
struct LooperState : LooperTypes
{
    struct PartState
    {
        int loopLength = 0, contentLength = 0, bars = 4, undoLength = 0;
        bool armed = false;
        // The audio a step last gave the part to play (its take, or what a crop kept of it), and the
        // tempo and meter its bars were last decided at (0: not yet). A tempo or meter change sizes
        // the part from keptLength again, so a change and its way back give the bars back.
        int keptLength = 0;
        double sizedBpm = 0.0;
        int sizedQuarterNotes = 0;
    };

    double sampleRate = 48000.0;
    int capacity = 0;
    double bpm = 120.0;
    int quarterNotesPerBar = 4, beatsPerBar = 4;
    bool freeMode = false;

    PartState parts[2];
    int activeSection = sectionA, playMode = onlyA, playingSection = sectionA;
    bool sectionBEnabled = true, looping = true;
    bool undoValid = false;

    int mode = stopped;
    int countInBeatsLeft = 0;
    bool countInDone = false, countInAnchorPending = false, overdubCountIn = false;
    int writePosition = 0, playPosition = 0, dubRemaining = 0;
    bool overdubPending = false;
    int pendingDubSection = 0;
    int dubList[2] = {-1, -1};
    int dubCount = 0, dubIndex = 0;
    int recordQueue[2] = {-1, -1};
    int recordQueueCount = 0, recordQueueIndex = 0, captureRemaining = 0;
    int recordingSection = sectionA;
    bool leadIn = false, capturePending = false, followOn = false;
    bool drumsOnly = false;
    int formBar = 0;
    float formBarFraction = 0.0f;

    // Requests to the drum machine, taken by the next block.
    bool drumsOnlyReanchor = false, drumsOnlyResetPending = false, drumVoicesResetPending = false;

    PartState& part (int section) { return parts[section == sectionB ? 1 : 0]; }
    const PartState& part (int section) const { return parts[section == sectionB ? 1 : 0]; }
    bool busy() const;
    bool hasAudio (int section) const;
    int audioBits() const;
    double barSeconds() const;
    int barSamples() const;
    int samplesForBars (int bars) const;
    // The part's bars for audio of this many samples at the state's tempo and meter (PartBars).
    int barsFilledBy (int samples) const;
    // The audio the part plays now: its take, or what a crop kept of it.
    int keptSamples (int section) const;
    // A step decided the part's audio and loop at the state's tempo and meter.
    void noteSized (int section);
    bool sizedAtOtherTempo (int section) const;
    // Only the tempo or meter changed: the part gets the rule's bars for its kept audio.
    void followTempo (int section);
    int captureSamplesFor (int section) const;
    int effectiveSectionLength (int section) const;
    int successorOf (int section) const;
    int formStartSection() const;
    bool formHasAudio() const;
    int resolveNextPlaySection (int section, bool wrap) const;
    int pendingCaptureSection() const;
    bool canUndo() const;

    static bool isPart (int section) { return section == 0 || section == 1; }
};

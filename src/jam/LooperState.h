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
        // The part's kept length: its take as recorded, the point the user cropped it to, or the bars
        // the user lengthened it to. Only a take, the bars box, CLEAR, a dub and Undo of those set
        // it; every other path sizes the part from it by the one rule, at the tempo and meter the
        // bars were last decided at (sizedBpm, sizedQuarterNotes; 0: not yet). Audio past it (a
        // crop) is held but not heard; audio past the loop that it keeps (a rounding's tail, bars
        // past the limit) stays in the buffer and plays again at a tempo where it fits.
        int keptLength = 0;
        double sizedBpm = 0.0;
        int sizedQuarterNotes = 0;
        // The part as it was before the last dub, for its Undo (undoLength is the loop it dubbed).
        int undoContentLength = 0, undoKeptLength = 0, undoBars = 4;
        double undoSizedBpm = 0.0;
        int undoSizedQuarterNotes = 0;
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
    // The samples of the part's buffer that are heard: its content up to its kept length.
    int audibleSamples (int section) const;
    // A take, the bars box, CLEAR, a dub or an Undo set the part's kept length; its loop was decided
    // at the state's tempo and meter.
    void keep (int section, int keptSamples);
    // The part's loop was decided at the state's tempo and meter (its kept length unchanged).
    void noteSized (int section);
    bool sizedAtOtherTempo (int section) const;
    // The part's kept length runs past the 12 bars a part plays at most at this tempo and meter.
    bool keptPastBarLimit (int section) const;
    // Only the tempo or meter changed: the part gets the rule's bars for its kept audio.
    void followTempo (int section);
    // A take, a load or a kept length the rule sizes: the part keeps keptSamples and plays the bars
    // they fill at the state's tempo and meter; a free-length part plays its whole content.
    void keepFilled (int section, int keptSamples);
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

// Every change of the looper's transport, each applied whole by the one writer: the commands
// (from the queue, or under a mutation) and the steps the audio path takes on its own.
#include "jam/RiffRecorder.h"

#include <cmath>
#include <utility>

// Hands back the step's own answer. A step that must touch audio while buffersHeld is false
// answers deferred before it changes any state, so the same command can be applied again with the
// buffers held. Keep that order when adding work to a step.
int RiffRecorder::applyCommand (const LooperCommand& c, bool buffersHeld)
{
    switch (c.type)
    {
    case LooperCommand::startRecording:
        return stepStartRecording();
    case LooperCommand::beginOverdub:
        return stepBeginOverdub (buffersHeld);
    case LooperCommand::captureWhenReached:
        return stepCaptureWhenReached (c.section, buffersHeld);
    case LooperCommand::cancelPendingCapture:
        return stepCancelPendingCapture();
    case LooperCommand::spaceAction:
        return stepSpaceAction (buffersHeld);
    case LooperCommand::play:
        return stepPlay();
    case LooperCommand::stop:
        return stepStop (buffersHeld);
    case LooperCommand::undoLastDub:
        return stepUndoLastDub (buffersHeld);
    case LooperCommand::clearSection:
        return stepClearSection (c.section);
    case LooperCommand::clearAllSections:
        return stepClearAllSections();
    case LooperCommand::setPlayMode:
        return stepSetPlayMode (c.value);
    case LooperCommand::setActiveSection:
        return stepSetActiveSection (c.section);
    case LooperCommand::setSectionBEnabled:
        return stepSetSectionBEnabled (c.value != 0);
    case LooperCommand::setSectionArmed:
        return stepSetSectionArmed (c.section, c.value != 0);
    case LooperCommand::setBars:
        return stepSetBars (c.section, c.value);
    case LooperCommand::keepSamples:
        return stepKeepSamples (c.section, c.value);
    case LooperCommand::setLooping:
        state.looping = c.value != 0;
        return 1;
    case LooperCommand::seek:
        return stepSeek (c.section, c.position);
    }
    return 0;
}

//==============================================================================
// Shared pieces of the steps.
void RiffRecorder::clearUndo()
{
    // A part counts for undo only while its undoLength is above zero, so zeroing the lengths drops
    // the copies without touching the undo buffers.
    state.parts[0].undoLength = 0;
    state.parts[1].undoLength = 0;
    state.undoValid = false;
}

void RiffRecorder::clearCountInState()
{
    state.countInBeatsLeft = 0;
    state.countInDone = false;
    state.countInAnchorPending = false;
}

// A reset replaces any re-anchor asked for earlier, so that request is withdrawn here.
void RiffRecorder::resetDrumsOnlyForm()
{
    state.drumsOnlyResetPending = true;
    state.drumsOnlyReanchor = false;
}

// Gives up a dub that was waiting for its part to come round. The queue goes too, since a take may
// have been lined up to follow the dub, and so do the undo copies made when it was armed. The mode
// is left alone, so playback carries on.
void RiffRecorder::dropPendingOverdub()
{
    state.overdubPending = false;
    state.followOn = false;
    state.recordQueueCount = 0;
    clearUndo();
}

// Leaves the lead-in of a take that had not begun: back to playing when it was armed while
// playing, else stopped at the form's start.
bool RiffRecorder::endLeadIn()
{
    // Reads and clears the flag in one go. False means no lead-in was running and nothing was
    // changed, which callers use to tell a real take from one that had not begun.
    if (!std::exchange (state.leadIn, false))
        return false;
    state.recordQueueCount = 0;
    state.captureRemaining = 0;
    state.writePosition = 0;
    // capturePending is set only when the take was armed during playback. In that case
    // playPosition and playingSection are left as they are, so the loop goes on without a jump.
    if (std::exchange (state.capturePending, false))
    {
        state.mode = playing;
        return true;
    }
    state.mode = stopped;
    state.playPosition = 0;
    state.playingSection = state.formStartSection();
    return true;
}

void RiffRecorder::startCountInOrWait()
{
    // Zero bars means no count-in: the take or dub waits for input instead.
    const auto bars = countInBars.load();
    if (bars == 0)
    {
        clearCountInState();
        state.mode = waitingForInput;
        return;
    }
    // Counted in beats: two bars of four give 8. The lower limit of 1 keeps a count-in from being
    // empty when beatsPerBar is 0.
    state.countInBeatsLeft = bars * juce::jmax (state.beatsPerBar, 1);
    state.countInDone = false;
    state.countInAnchorPending = true;
    state.mode = countingIn;
}

// Starts a dub at the first sample of the part. The remaining count is one pass of the loop, or
// unboundedDub in free mode, where the dub has no set end.
void RiffRecorder::enterOverdub (int section, int remaining)
{
    state.activeSection = section;
    state.playingSection = section;
    state.playPosition = 0;
    state.overdubPending = false;
    state.dubRemaining = remaining;
    state.mode = overdubbing;
}

// Makes the play mode match the parts that now hold audio: after a take of A alone, aThenB becomes
// onlyA. Audio in B counts only while B is enabled. With no audio at all, or in free mode, the
// mode stays as it was.
void RiffRecorder::settlePlayModeAfterTake()
{
    if (state.freeMode)
        return;
    if (state.sectionBEnabled && state.hasAudio (0) && state.hasAudio (1))
        state.playMode = aThenB;
    else if (state.sectionBEnabled && state.hasAudio (1))
        state.playMode = onlyB;
    else if (state.hasAudio (0))
        state.playMode = onlyA;
}

void RiffRecorder::snapshotForUndo (int section)
{
    auto& p = part (section);
    auto& ps = state.part (section);
    const auto l = ps.loopLength;
    const auto c = ps.contentLength;
    if (l > 0 && p.left != nullptr && p.undoLeft != nullptr)
    {
        // The part of the loop that holds recorded audio; the loop may be longer than the content.
        const auto kept = juce::jmin (l, c);
        if (c > 0)
        {
            std::copy (p.left.get(), p.left.get() + kept, p.undoLeft.get());
            if (p.right != nullptr && p.undoRight != nullptr)
                std::copy (p.right.get(), p.right.get() + kept, p.undoRight.get());
        }
        if (c < l)
        {
            // The rest of the loop is silenced in both the live buffer and the copy, so old
            // samples there are neither dubbed over nor brought back. With a loop of 1000 and
            // content of 800, samples 0 to 799 are copied and 800 to 999 are cleared.
            const auto from = juce::jmax (kept, 0);
            std::fill (p.left.get() + from, p.left.get() + l, 0.0f);
            std::fill (p.undoLeft.get() + from, p.undoLeft.get() + l, 0.0f);
            if (p.right != nullptr && p.undoRight != nullptr)
            {
                std::fill (p.right.get() + from, p.right.get() + l, 0.0f);
                std::fill (p.undoRight.get() + from, p.undoRight.get() + l, 0.0f);
            }
        }
        ps.undoLength = l;
        ps.undoContentLength = c;
        ps.undoKeptLength = ps.keptLength;
        ps.undoBars = ps.bars;
        ps.undoSizedBpm = ps.sizedBpm;
        ps.undoSizedQuarterNotes = ps.sizedQuarterNotes;
    }
    else
    {
        // A zero length marks that there is no copy, and restoreFromUndo then leaves the part
        // untouched.
        ps.undoLength = 0;
    }
    // The copy exists, but the dub is not done yet; commitDubbedParts sets this flag once there is
    // something to undo.
    state.undoValid = false;
}

void RiffRecorder::restoreFromUndo (int section)
{
    auto& p = part (section);
    auto& ps = state.part (section);
    if (ps.undoLength <= 0 || p.left == nullptr || p.undoLeft == nullptr)
        return;
    std::copy (p.undoLeft.get(), p.undoLeft.get() + ps.undoLength, p.left.get());
    if (p.right != nullptr && p.undoRight != nullptr)
        std::copy (p.undoRight.get(), p.undoRight.get() + ps.undoLength, p.right.get());
    // The part before the dub: its loop, its content (the dub left the audio past its loop alone)
    // and its kept length, sized again by the rule when the tempo or meter changed since.
    ps.loopLength = ps.undoLength;
    // Content may have been 0 when the copy was made; the loop length then stands in for it, so
    // the part still counts as holding audio.
    ps.contentLength = ps.undoContentLength > 0 ? ps.undoContentLength : ps.undoLength;
    ps.keptLength = ps.undoKeptLength;
    ps.bars = ps.undoBars;
    ps.sizedBpm = ps.undoSizedBpm;
    ps.sizedQuarterNotes = ps.undoSizedQuarterNotes;
    // Free mode has no bars to fit, so the loop becomes the whole content. Otherwise a part with
    // no tempo on record is sized again too, not just one whose tempo changed.
    if (state.freeMode)
    {
        ps.loopLength = ps.contentLength;
        state.keep (section, ps.contentLength);
    }
    else if (state.sizedAtOtherTempo (section) || ps.sizedBpm <= 0.0)
        state.followTempo (section);
}

//==============================================================================
// Commands. A step that starts a part answers that part (the window follows it with its
// scene), else -1; the others answer 1 when they took effect and 0 when not.
int RiffRecorder::stepStartRecording()
{
    if (state.busy())
        return -1;
    state.overdubCountIn = false;
    state.capturePending = false;

    // Only armed parts without audio are queued, A before B, so a take does not overwrite a
    // recorded part. B must also be enabled.
    int queue[2] = {-1, -1};
    int queued = 0;
    if (state.parts[0].armed && !state.hasAudio (0))
        queue[queued++] = sectionA;
    if (state.sectionBEnabled && state.parts[1].armed && !state.hasAudio (1))
        queue[queued++] = sectionB;
    if (queued == 0)
        return -1;

    state.followOn = false;
    // When A has audio and B is the armed empty part, A plays through once and B's take begins
    // after it. The queue can hold only B in this case.
    state.leadIn =
        state.playMode == aThenB && state.parts[1].armed && state.hasAudio (0) && !state.hasAudio (1);
    if (state.leadIn)
        state.playingSection = sectionA;

    // Free mode takes one part at a time, even if both are armed and empty. Otherwise two queued
    // parts are recorded one after the other, and the play mode becomes aThenB to match.
    const auto count = state.freeMode ? 1 : queued;
    if (count == 2)
    {
        state.playMode = aThenB;
        state.activeSection = sectionA;
        state.playingSection = sectionA;
    }
    for (int i = 0; i < count; ++i)
    {
        state.part (queue[i]).loopLength = 0;
        state.part (queue[i]).contentLength = 0;
        resetRecordingPeaks (queue[i]);
    }
    state.recordQueue[0] = queue[0];
    state.recordQueue[1] = count == 2 ? queue[1] : -1;
    state.recordQueueCount = count;
    state.recordQueueIndex = 0;
    state.recordingSection = queue[0];
    state.writePosition = 0;
    state.playPosition = 0;
    state.drumVoicesResetPending = true;
    clearUndo();

    // The part heard first is the answer: A during a lead-in, else the part being recorded.
    const auto starts = state.leadIn ? sectionA : queue[0];
    // Free mode starts at once. So does a lead-in with no count-in set, since it begins with A
    // playing and needs no input to start it.
    if (state.freeMode || (countInBars.load() == 0 && state.leadIn))
    {
        clearCountInState();
        beginRecordingFromAudioThread();
    }
    else
    {
        startCountInOrWait();
    }
    return starts;
}

int RiffRecorder::stepBeginOverdub (bool buffersHeld)
{
    if (state.busy() || state.overdubPending)
        return -1;
    const auto m = state.mode;

    if (state.freeMode)
    {
        // While playing, the dub goes to the part being heard; otherwise to the part the play mode
        // selects.
        int d;
        if (m == playing)
        {
            d = state.playingSection;
            if (!isPart (d))
                return -1;
        }
        else
        {
            d = (state.playMode == onlyB && state.sectionBEnabled) ? sectionB : sectionA;
        }
        if (!state.hasAudio (d))
            return -1;
        if (!buffersHeld)
            return deferred;
        // Must come before the snapshot, because it zeroes the undoLength that snapshotForUndo
        // sets.
        clearUndo();
        resetRecordingPeaks (d);
        snapshotForUndo (d);
        state.dubList[0] = d;
        state.dubList[1] = -1;
        state.dubCount = 1;
        state.dubIndex = 0;
        state.followOn = false;
        state.recordQueueCount = 0;
        state.overdubPending = false;
        state.activeSection = d;
        // During playback the position is kept, so the dub punches in where the loop is. From a
        // stop or pause it starts at the top.
        if (m != playing)
        {
            state.playingSection = d;
            state.playPosition = 0;
        }
        state.dubRemaining = unboundedDub;
        state.mode = overdubbing;
        return -1;
    }

    int list[2] = {-1, -1};
    int count = 0;
    const auto pm = state.playMode;
    // In aThenB the armed parts with audio are dubbed in form order. If none qualifies, the first
    // part with audio is taken whether armed or not.
    if (pm == aThenB)
    {
        if (state.parts[0].armed && state.hasAudio (0))
            list[count++] = sectionA;
        if (state.sectionBEnabled && state.parts[1].armed && state.hasAudio (1))
            list[count++] = sectionB;
        if (count == 0)
        {
            if (state.hasAudio (0))
                list[count++] = sectionA;
            else if (state.hasAudio (1))
                list[count++] = sectionB;
        }
    }
    else
    {
        const auto p = (pm == onlyB && state.sectionBEnabled) ? sectionB : sectionA;
        if (state.hasAudio (p))
            list[count++] = p;
    }
    if (count == 0)
        return -1;
    // Checked after the list is known but before any change, so a command with nothing to dub is
    // turned down without waiting for the buffers.
    if (!buffersHeld)
        return deferred;

    clearUndo();
    state.dubList[0] = list[0];
    state.dubList[1] = list[1];
    state.dubCount = count;
    state.dubIndex = 0;

    // A dub of the part that has audio can be followed at once by the take of the other.
    int takeAfter = -1;
    // With both parts armed and only A recorded, A is dubbed and then B is taken; with only B
    // recorded it runs the other way round.
    if (pm == aThenB)
    {
        const auto& a = state.parts[0];
        const auto& b = state.parts[1];
        if (a.armed && state.hasAudio (0) && state.sectionBEnabled && b.armed && !state.hasAudio (1))
            takeAfter = sectionB;
        else if (b.armed && state.hasAudio (1) && a.armed && !state.hasAudio (0))
            takeAfter = sectionA;
    }
    state.followOn = takeAfter >= 0;
    state.recordQueueCount = takeAfter >= 0 ? 1 : 0;
    if (takeAfter >= 0)
    {
        state.part (takeAfter).loopLength = 0;
        state.part (takeAfter).contentLength = 0;
        resetRecordingPeaks (takeAfter);
        state.recordQueue[0] = takeAfter;
        state.recordQueue[1] = -1;
        state.recordQueueIndex = 0;
    }

    for (int i = 0; i < count; ++i)
    {
        resetRecordingPeaks (list[i]);
        snapshotForUndo (list[i]);
    }

    // The flag tells beginRecordingFromAudioThread that the count-in leads to a dub and not to a
    // take. The first part dubbed is answered here, because the transport starts from rest.
    if (m == stopped || m == paused)
    {
        state.overdubCountIn = true;
        state.playPosition = 0;
        startCountInOrWait();
        return list[0];
    }
    if (m == playing)
    {
        // While playing, the dub can start at once only on the first sample of its first part.
        // Anywhere else it is marked pending, and pendingOverdubStarts enters it later.
        if (list[0] != state.playingSection || state.playPosition != 0)
        {
            state.pendingDubSection = list[0];
            state.overdubPending = true;
        }
        else
        {
            enterOverdub (list[0], juce::jmax (state.part (list[0]).loopLength, 1));
        }
    }
    return -1;
}

int RiffRecorder::stepCaptureWhenReached (int section, bool buffersHeld)
{
    if (state.freeMode || state.drumsOnly || state.mode != playing || state.overdubPending)
        return 0;
    if (section == sectionB && !state.sectionBEnabled)
        return 0;
    // Only the dub branch copies audio, so an empty part needs no buffers held.
    if (state.hasAudio (section) && !buffersHeld)
        return deferred;

    const auto other = section == sectionB ? sectionA : sectionB;
    // If the form plays only the other part, it would not come round to this one, so the mode is
    // widened to both.
    if (state.playMode == (section == sectionB ? onlyA : onlyB))
        state.playMode = aThenB;
    // Arming just this part makes stepBeginOverdub choose it alone in aThenB, with no take queued
    // after it.
    state.part (section).armed = true;
    state.part (other).armed = false;

    if (state.hasAudio (section))
    {
        stepBeginOverdub (true);
        // stepBeginOverdub may answer -1 even when it took effect, so success is read from the
        // state instead.
        return state.overdubPending || state.mode == overdubbing ? 1 : 0;
    }

    state.overdubCountIn = false;
    state.followOn = false;
    clearUndo();
    state.part (section).loopLength = 0;
    state.part (section).contentLength = 0;
    resetRecordingPeaks (section);
    state.recordQueue[0] = section;
    state.recordQueue[1] = -1;
    state.recordQueueCount = 1;
    state.recordQueueIndex = 0;
    state.recordingSection = section;
    state.writePosition = 0;
    state.captureRemaining = 0;
    clearCountInState();
    // The mode turns to recording now, while the lead-in flag marks that the take itself has not
    // begun. The play position is left alone, so the loop keeps sounding until
    // takeBeginsAfterLeadIn.
    state.capturePending = true;
    state.leadIn = true;
    state.mode = recording;
    return 1;
}

int RiffRecorder::stepCancelPendingCapture()
{
    if (state.overdubPending)
    {
        dropPendingOverdub();
        return 1;
    }
    // Covers a capture still in its lead-in. Once the take has begun, endLeadIn answers false and
    // the take goes on.
    if (state.mode != recording)
        return 0;
    return endLeadIn() ? 1 : 0;
}

int RiffRecorder::stepSpaceAction (bool buffersHeld)
{
    if (state.overdubPending)
    {
        dropPendingOverdub();
        return -1;
    }
    switch (state.mode)
    {
    case countingIn:
    case waitingForInput:
        // Undo copies were made when the dub was armed; the dub did not start, so they are
        // dropped. The recorded parts stay as they are.
        if (std::exchange (state.overdubCountIn, false))
            clearUndo();
        state.mode = stopped;
        state.leadIn = false;
        clearCountInState();
        state.recordQueueCount = 0;
        return -1;
    case recording:
    {
        if (endLeadIn())
            return -1;
        // Keeping a take pads it to its bars, and a dub after it copies it for undo.
        if (!buffersHeld)
            return deferred;
        const auto s = state.recordingSection;
        // Sized before finishRecording, which resets writePosition and picks the play mode from
        // the parts that have audio.
        finalizeSectionAfterCapture (s, juce::jmin (capacity, state.writePosition), false);
        finishRecording();
        // In free mode a finished take can roll straight into a dub of itself. The copy is made
        // after the take is sized, so undo goes back to the bare take.
        if (state.freeMode && recEndsInDub.load() && state.hasAudio (s))
        {
            clearUndo();
            resetRecordingPeaks (s);
            snapshotForUndo (s);
            state.dubList[0] = s;
            state.dubList[1] = -1;
            state.dubCount = 1;
            state.dubIndex = 0;
            enterOverdub (s, unboundedDub);
        }
        return -1;
    }
    case playing:
        state.mode = paused;
        if (state.drumsOnly)
            state.drumsOnlyReanchor = true;
        return -1;
    case paused:
        state.mode = playing;
        // Drums alone ask to be re-anchored on both pause and resume.
        if (state.drumsOnly)
            state.drumsOnlyReanchor = true;
        return state.playingSection;
    case overdubbing:
        finishDub();
        return -1;
    default:
        return -1;
    }
}

int RiffRecorder::stepPlay()
{
    if (state.busy() || state.overdubPending)
        return -1;
    state.playingSection = state.formStartSection();
    if (state.formHasAudio())
    {
        state.drumsOnly = false;
        state.formBar = 0;
    }
    else
    {
        // With no audio in the form, drums can play alone if at least one usable part has them
        // enabled. Free mode does not offer this.
        const auto drumsA = parts[0].drumsEnabled.load();
        const auto drumsB = state.sectionBEnabled && parts[1].drumsEnabled.load();
        if (state.freeMode || (!drumsA && !drumsB))
            return -1;
        state.drumsOnly = true;
        state.formBar = 0;
        state.formBarFraction = 0.0f;
        resetDrumsOnlyForm();
        state.playingSection = (state.sectionBEnabled && state.playMode == onlyB) ? sectionB : sectionA;
    }
    state.playPosition = 0;
    state.mode = playing;
    return state.playingSection;
}

int RiffRecorder::stepStop (bool buffersHeld)
{
    // Kept from before the branches, since endLeadIn and dropPendingOverdub work on the live
    // state. Only a take that has really begun needs the buffers, because keeping it may pad it
    // with silence.
    const auto m = state.mode;
    if (m == recording && !state.leadIn && !buffersHeld)
        return deferred;

    if (state.overdubPending)
        dropPendingOverdub();
    if (m == recording)
    {
        if (!endLeadIn())
        {
            // A stopped take is kept just as the space action keeps it, padded to its bars, but
            // the transport ends stopped instead of playing on.
            finalizeSectionAfterCapture (state.recordingSection, juce::jmin (capacity, state.writePosition),
                                         false);
            state.looping = true;
            unsavedMask.fetch_or (state.audioBits());
            contentGeneration.fetch_add (1);
            state.recordQueueCount = 0;
            state.captureRemaining = 0;
            state.writePosition = 0;
            settlePlayModeAfterTake();
        }
    }
    else if (m == countingIn || m == waitingForInput)
    {
        if (std::exchange (state.overdubCountIn, false))
            clearUndo();
        state.recordQueueCount = 0;
    }
    else if (m == overdubbing)
    {
        finishDub();
    }

    // Set after the branches, because both finishDub and endLeadIn can leave the mode at playing.
    state.mode = stopped;
    state.leadIn = false;
    state.capturePending = false;
    state.followOn = false;
    state.drumsOnly = false;
    resetDrumsOnlyForm();
    clearCountInState();
    state.overdubCountIn = false;
    state.overdubPending = false;
    state.formBar = 0;
    state.formBarFraction = 0.0f;
    state.playPosition = 0;
    // Comes after the play mode has settled, so the start matches the parts that now have audio.
    state.playingSection = state.formStartSection();
    state.drumVoicesResetPending = true;
    return 1;
}

int RiffRecorder::stepUndoLastDub (bool buffersHeld)
{
    if (!state.canUndo())
        return 0;
    if (!buffersHeld)
        return deferred;
    // A dub can span two parts, and both are taken back together. Parts without a copy are
    // skipped.
    for (int i = 0; i < juce::jmin (state.dubCount, 2); ++i)
    {
        const auto d = state.dubList[i];
        if (isPart (d) && state.part (d).undoLength > 0)
            restoreFromUndo (d);
    }
    // There is one level of undo and no redo: the copies are dropped once used.
    clearUndo();
    contentGeneration.fetch_add (1);
    unsavedMask.fetch_or (state.audioBits());
    return 1;
}

int RiffRecorder::stepClearSection (int section)
{
    if (state.busy())
        return 0;
    auto& p = state.part (section);
    // Only the lengths are cleared; the samples stay in the buffer and are cleared or overwritten
    // as later takes need.
    p.loopLength = 0;
    p.contentLength = 0;
    p.keptLength = 0;
    resetRecordingPeaks (section);
    clearUndo();
    contentGeneration.fetch_add (1);
    // Bit 1 stands for A and bit 2 for B, so the other part's unsaved mark is kept.
    unsavedMask.fetch_and (~(section == sectionB ? 2 : 1));
    // Playback goes on if the form still has audio in its other part.
    if (!state.formHasAudio())
        state.mode = stopped;
    return 1;
}

int RiffRecorder::stepClearAllSections()
{
    if (state.busy())
        return 0;
    state.mode = stopped;
    state.leadIn = false;
    state.drumsOnly = false;
    resetDrumsOnlyForm();
    clearCountInState();
    state.overdubCountIn = false;
    state.formBar = 0;
    state.formBarFraction = 0.0f;
    state.playPosition = 0;
    state.writePosition = 0;
    state.drumVoicesResetPending = true;
    for (int s = 0; s < 2; ++s)
    {
        state.parts[s].loopLength = 0;
        state.parts[s].contentLength = 0;
        state.parts[s].keptLength = 0;
        resetRecordingPeaks (s);
    }
    clearUndo();
    contentGeneration.fetch_add (1);
    unsavedMask.store (0);
    state.playingSection = state.formStartSection();
    return 1;
}

int RiffRecorder::stepSetPlayMode (int newMode)
{
    if (state.busy())
        return 0;
    // While B is off the request is ignored and only A can play.
    state.playMode = state.sectionBEnabled ? newMode : onlyA;
    state.playingSection = state.formStartSection();
    state.playPosition = 0;
    state.formBar = 0;
    state.formBarFraction = 0.0f;
    const auto m = state.mode;
    // At rest the new mode is just stored. While playing or paused, the transport is settled again
    // below.
    if (m != playing && m != paused)
        return 1;
    // Choosing a mode with audio in it starts playback from the top, even from a pause.
    if (state.formHasAudio())
    {
        state.drumsOnly = false;
        resetDrumsOnlyForm();
        state.mode = playing;
    }
    else if (state.freeMode)
    {
        state.drumsOnly = false;
        state.mode = stopped;
    }
    else if (parts[0].drumsEnabled.load() || (state.sectionBEnabled && parts[1].drumsEnabled.load()))
    {
        state.drumsOnly = true;
        resetDrumsOnlyForm();
        state.playingSection = (state.sectionBEnabled && state.playMode == onlyB) ? sectionB : sectionA;
        state.mode = playing;
    }
    return 1;
}

int RiffRecorder::stepSetActiveSection (int section)
{
    if (state.busy())
        return 0;
    if (section == sectionB && !state.sectionBEnabled)
        section = sectionA;
    state.activeSection = section;
    state.playPosition = 0;
    // In aThenB the choice changes only the active part and returns to position 0; in a
    // single-part mode it also changes which part plays.
    if (state.playMode != aThenB)
    {
        state.playMode = section == sectionB ? onlyB : onlyA;
        state.playingSection = section;
    }
    return 1;
}

int RiffRecorder::stepSetSectionBEnabled (bool on)
{
    if (state.busy())
        return 0;
    // Set before stepSetPlayMode is called, which reads it to force onlyA.
    state.sectionBEnabled = on;
    if (on)
        return 1;
    state.parts[1].armed = false;
    stepSetPlayMode (onlyA);
    if (!state.busy())
    {
        state.activeSection = sectionA;
        state.playPosition = 0;
        state.playMode = onlyA;
        state.playingSection = sectionA;
    }
    return 1;
}

int RiffRecorder::stepSetSectionArmed (int section, bool on)
{
    // B cannot be armed while it is off. This step has no busy check, so it takes effect during a
    // take as well.
    if (section == sectionB)
        state.parts[1].armed = on && state.sectionBEnabled;
    else
        state.parts[0].armed = on;
    return 1;
}

int RiffRecorder::stepSetBars (int section, int bars)
{
    auto& p = state.part (section);
    const auto changed = p.bars != juce::jlimit (1, 12, bars);
    // The count is stored even while busy, limited to 1 to 12, but the audio is resized only when
    // idle and when the part has content.
    p.bars = juce::jlimit (1, 12, bars);
    if (!state.busy() && p.contentLength > 0 && part (section).left != nullptr)
    {
        if (state.freeMode)
        {
            // Bars do not shape the loop in free mode; it stays the full content.
            p.loopLength = p.contentLength;
            state.keep (section, p.contentLength);
        }
        else if (changed || p.keptLength <= 0)
        {
            // The user's own bars: a crop, or a part lengthened with silence.
            p.loopLength = state.samplesForBars (p.bars);
            // Records the new length as what the part keeps. Setting the same count again skips
            // this branch, so it does not crop a part that already has a kept length.
            state.keep (section, p.loopLength);
        }
    }
    return 1;
}

int RiffRecorder::stepKeepSamples (int section, int samples)
{
    auto& p = state.part (section);
    if (state.busy() || state.freeMode || p.contentLength <= 0 || part (section).left == nullptr ||
        samples <= 0)
        return 0;
    // Limited to the buffer size, with at least one sample.
    state.keepFilled (section, juce::jmin (samples, juce::jmax (capacity, 1)));
    return 1;
}

int RiffRecorder::stepSeek (int section, float x)
{
    const auto m = state.mode;
    if (state.busy())
        return 0;
    const auto length = state.part (section).loopLength;
    if (length < 1 || (section == sectionB && !state.sectionBEnabled))
        return 0;
    // Seeking into the part the play mode leaves out switches to that part alone; aThenB is kept,
    // since it has both.
    if (section == sectionB && state.playMode == onlyA)
        state.playMode = onlyB;
    else if (section == sectionA && state.playMode == onlyB)
        state.playMode = onlyA;
    state.activeSection = section;
    state.playingSection = section;
    state.drumsOnly = false;
    // x is a fraction of the loop, held just under 1 so the result stays inside it: a length of
    // 1000 gives 500 for 0.5 and 999 for 1.
    state.playPosition =
        juce::jlimit (0, length - 1, (int)std::floor (juce::jlimit (0.0f, 0.9999f, x) * length));
    const auto bars = juce::jmax (1, state.part (section).bars);
    // The same x as a bar and a fraction: 0.6 of four bars is 2.4, so bar 2 and 0.4. At x = 1 it
    // stays on bar 3 with fraction 0.999.
    const auto bar = juce::jlimit (0, bars - 1, (int)std::floor (x * bars));
    state.formBar = bar;
    state.formBarFraction = juce::jlimit (0.0f, 0.999f, x * bars - bar);
    // A stopped transport becomes paused, so play can resume from the place sought; a playing one
    // jumps and goes on.
    if (m == stopped || m == paused)
        state.mode = paused;
    return 1;
}

bool RiffRecorder::stepSetFreeMode (bool free, double newBpm)
{
    if (state.busy() || state.overdubPending)
        return false;
    if (state.freeMode == free)
        return true;
    // Passing true means the stop cannot be deferred halfway through the switch. It runs before
    // the mode changes, so it settles under the old one.
    stepStop (true);
    state.freeMode = free;
    // The state holds the writer's copy and this atomic the shared one; the two must change
    // together.
    freeMode.store (free);
    if (newBpm > 0)
        state.bpm = newBpm;
    for (int s = 0; s < 2; ++s)
    {
        const auto& p = state.parts[s];
        if (p.contentLength <= 0 || parts[s].left == nullptr)
            continue;
        // Each recorded part is sized anew from its full content, after the mode and tempo are set
        // so that both count.
        state.keepFilled (s, p.contentLength);
    }
    // The undo copies hold lengths sized for the other mode, so they cannot be restored after the
    // switch.
    clearUndo();
    contentGeneration.fetch_add (1);
    return true;
}

//==============================================================================
// Steps of the audio path.
void RiffRecorder::beginRecordingFromAudioThread()
{
    state.drumsOnly = false;
    // A count-in can lead to a dub or a take. For a dub the list made by stepBeginOverdub is used,
    // and an empty list stops the transport.
    if (std::exchange (state.overdubCountIn, false))
    {
        const auto first = state.dubList[0];
        if (state.dubCount <= 0 || !isPart (first))
        {
            state.mode = stopped;
            return;
        }
        enterOverdub (first, state.freeMode ? unboundedDub : juce::jmax (state.part (first).loopLength, 1));
        return;
    }
    state.countInDone = false;
    if (state.recordQueueCount <= 0)
    {
        state.mode = stopped;
        return;
    }
    state.recordingSection = state.recordQueue[0];
    state.recordQueueIndex = 0;
    state.writePosition = 0;
    if (state.leadIn)
    {
        state.playingSection = sectionA;
        state.playPosition = 0;
        // The take has not begun during the lead-in, so it has no samples to count down;
        // takeBeginsAfterLeadIn sets the number.
        state.captureRemaining = 0;
    }
    else
    {
        state.captureRemaining = state.captureSamplesFor (state.recordQueue[0]);
    }
    state.mode = recording;
}

void RiffRecorder::advanceOrFinishRecording()
{
    // A take that ran to its end gets its bars from its own length, hence true.
    finalizeSectionAfterCapture (state.recordingSection, juce::jmin (capacity, state.writePosition), true);
    const auto index = state.recordQueueIndex;
    if (index + 1 >= state.recordQueueCount || index + 1 >= 2)
    {
        finishRecording();
        return;
    }
    // The mode stays at recording, so the second queued part follows the first without a new
    // count-in.
    state.recordQueueIndex = index + 1;
    state.recordingSection = state.recordQueue[index + 1];
    state.writePosition = 0;
    state.captureRemaining = state.captureSamplesFor (state.recordingSection);
}

void RiffRecorder::finalizeSectionAfterCapture (int section, int captured, bool autoBars)
{
    if (!isPart (section))
        return;
    auto& p = part (section);
    auto& ps = state.part (section);
    // An empty take leaves the part empty, and the early return comes before the guard that would
    // keep a length.
    captured = juce::jlimit (0, juce::jmax (capacity, 0), captured);
    if (captured == 0)
    {
        ps.contentLength = 0;
        ps.loopLength = 0;
        ps.keptLength = 0;
        return;
    }
    ps.contentLength = captured;
    // The take as recorded is kept; one stopped early under its bars keeps those bars.
    const juce::ScopeGuard sized{
        [&] { state.keep (section, autoBars || state.freeMode ? captured : ps.loopLength); }};
    // The guard above runs as each return below leaves, so it sees the loopLength set there.
    // Calling keep directly at that point would store the old length.
    if (state.freeMode)
    {
        ps.loopLength = captured;
        return;
    }
    if (autoBars)
    {
        // The take's length at the tempo in force as it ends: a tempo nudged during the take keeps
        // its bars as a nudge after it does.
        if (p.left != nullptr)
            state.keepFilled (section, captured);
        else
            ps.bars = state.barsFilledBy (captured);
        return;
    }
    // A take stopped early is stretched to its bars, a longer one keeps its own length, and both
    // are capped at capacity. With bars worth 400000 samples and 300000 captured, the loop is
    // 400000.
    const auto length = juce::jmin (capacity, juce::jmax (state.samplesForBars (ps.bars), captured));
    if (p.left != nullptr && length > captured)
    {
        // The padding may still hold samples from an earlier take, so it is written as silence.
        std::fill (p.left.get() + captured, p.left.get() + length, 0.0f);
        if (p.right != nullptr)
            std::fill (p.right.get() + captured, p.right.get() + length, 0.0f);
    }
    ps.loopLength = length;
}

void RiffRecorder::finishRecording()
{
    // True when the take was armed during playback, which decides below where playback goes next.
    const auto wasCapture = std::exchange (state.capturePending, false);
    const auto s = state.recordingSection;
    state.leadIn = false;
    state.playPosition = 0;
    state.writePosition = 0;
    state.looping = true;
    unsavedMask.fetch_or (state.audioBits());
    contentGeneration.fetch_add (1);
    state.recordQueueCount = 0;
    state.captureRemaining = 0;
    // Must run before the section is chosen, since formStartSection and the tests below depend on
    // the play mode.
    settlePlayModeAfterTake();

    // A plain take plays back from the start of the form. A take captured during playback goes on
    // to the other part, as the form would have done: after A (0) comes 1 - 0 = 1, B. With a
    // single-part mode there is no other part to go to.
    if (!wasCapture)
        state.playingSection = state.formStartSection();
    else if (!state.sectionBEnabled)
        state.playingSection = sectionA;
    else if (state.playMode == onlyA || state.playMode == onlyB)
        state.playingSection = state.playMode == onlyB ? sectionB : sectionA;
    else if (state.freeMode && !state.hasAudio (1 - s))
        state.playingSection = state.hasAudio (s) ? s : state.formStartSection();
    else
        state.playingSection = 1 - s;
    state.drumsOnly = false;
    state.formBar = 0;
    state.mode = playing;
}

void RiffRecorder::commitDubbedParts()
{
    bool anyUndo = false;
    for (int i = 0; i < juce::jmin (state.dubCount, 2); ++i)
    {
        const auto d = state.dubList[i];
        if (!isPart (d))
            continue;
        commitDubbedPart (d);
        // One part with a copy is enough for undo to be offered.
        anyUndo = anyUndo || state.part (d).undoLength > 0;
    }
    unsavedMask.fetch_or (state.audioBits());
    contentGeneration.fetch_add (1);
    state.undoValid = anyUndo;
}

// The dubbed loop joins what the part keeps: the audio past the loop that the part keeps (a
// rounding's tail, bars past the limit) stays after it, so a tempo where it fits plays it again.
// The bars stay those of the tempo the loop was sized at: a tempo changed during the dub sizes the
// part by the rule once the dub is over.
void RiffRecorder::commitDubbedPart (int section)
{
    auto& p = state.part (section);
    if (p.loopLength <= 0)
        return;
    if (state.freeMode)
    {
        // In free mode loop, content and kept length are the same thing.
        p.contentLength = p.loopLength;
        p.keptLength = p.loopLength;
        return;
    }
    // Taking the larger value also makes a second commit harmless, which matters because a part
    // can be committed on leaving it and again when the whole dub ends.
    p.keptLength = juce::jmax (p.keptLength, p.loopLength);
    p.contentLength = juce::jmax (p.contentLength, p.loopLength);
}

void RiffRecorder::finishDub()
{
    state.followOn = false;
    state.recordQueueCount = 0;
    state.dubRemaining = 0;
    state.looping = true;
    // Done before the mode changes. The play position is left alone, so the loop plays on from
    // where the dub ended.
    commitDubbedParts();
    state.mode = playing;
}

// True only when the next part's dub has begun. False means the dub is over, with the transport
// now in a follow-on take or playing.
bool RiffRecorder::advanceOverdubSection()
{
    const auto current = state.activeSection;
    if (isPart (current))
        commitDubbedPart (current);

    const auto index = state.dubIndex;
    if (index + 1 < juce::jmin (state.dubCount, 2))
    {
        state.dubIndex = index + 1;
        const auto next = state.dubList[index + 1];
        const auto target = isPart (next) ? next : state.activeSection;
        enterOverdub (target, state.freeMode ? unboundedDub : juce::jmax (state.part (target).loopLength, 1));
        contentGeneration.fetch_add (1);
        return true;
    }
    // Tried before finishDub, which clears the followOn flag and the queue it needs.
    if (enterFollowOnRecordFromAudioThread())
        return false;
    finishDub();
    return false;
}

bool RiffRecorder::enterFollowOnRecordFromAudioThread()
{
    if (!std::exchange (state.followOn, false))
        return false;
    const auto s = state.recordQueue[0];
    if (state.recordQueueCount <= 0 || !isPart (s))
        return false;
    state.dubRemaining = 0;
    // The dubs are committed before the take starts, so their undo copies are already marked
    // valid.
    commitDubbedParts();
    state.recordingSection = s;
    state.recordQueueIndex = 0;
    state.writePosition = 0;
    state.leadIn = false;
    state.captureRemaining = state.captureSamplesFor (s);
    state.activeSection = s;
    state.playingSection = s;
    state.playPosition = 0;
    state.mode = recording;
    return true;
}

// The form reached the part a lead-in waited for: its take begins.
void RiffRecorder::takeBeginsAfterLeadIn()
{
    // capturePending is left set, because finishRecording still needs it to decide which part
    // plays next.
    state.leadIn = false;
    state.writePosition = 0;
    state.captureRemaining = state.captureSamplesFor (state.recordingSection);
}

void RiffRecorder::formEnds (int section)
{
    state.mode = paused;
    // Paused at the top of the given part, so resuming plays it from the beginning.
    state.playPosition = 0;
    state.overdubPending = false;
    state.playingSection = section;
}

void RiffRecorder::pendingOverdubStarts (int section)
{
    // One full pass of the loop, with at least one sample, or no limit in free mode.
    enterOverdub (section, state.freeMode ? unboundedDub : juce::jmax (state.part (section).loopLength, 1));
}

// Drums alone reached the end of a form that does not loop: they pause on its last bar.
void RiffRecorder::drumsOnlyFormEnds (int section)
{
    state.playingSection = section;
    // With four bars this is bar 3 at 0.999, the very end of the form and not the start of another
    // round.
    state.formBar = juce::jmax (state.part (section).bars, 1) - 1;
    state.formBarFraction = 0.999f;
    state.mode = paused;
}

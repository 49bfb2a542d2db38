#include "jam/RiffRecorder.h"

#include "core/ThreadContracts.h"
#include "storage/UserMediaPaths.h"

#include <cmath>

void RiffRecorder::clearUndo()
{
    parts[0].undoLength = 0;
    parts[1].undoLength = 0;
    undoValid.store (false);
}

void RiffRecorder::clearCountInState()
{
    countInBeatsLeft.store (0);
    countInDone.store (false);
    countInAnchorPending.store (false);
}

void RiffRecorder::resetDrumsOnlyForm()
{
    drumsOnlyResetPending.store (true);
    drumsOnlyReanchor.store (false);
}

void RiffRecorder::snapshotForUndo (int section)
{
    auto& p = part (section);
    const auto l = p.loopLength.load();
    const auto c = p.contentLength.load();
    if (l > 0 && p.left != nullptr && p.undoLeft != nullptr)
    {
        const auto kept = juce::jmin (l, c);
        if (c > 0)
        {
            std::copy (p.left.get(), p.left.get() + kept, p.undoLeft.get());
            if (p.right != nullptr && p.undoRight != nullptr)
                std::copy (p.right.get(), p.right.get() + kept, p.undoRight.get());
        }
        if (c < l)
        {
            const auto from = juce::jmax (kept, 0);
            std::fill (p.left.get() + from, p.left.get() + l, 0.0f);
            std::fill (p.undoLeft.get() + from, p.undoLeft.get() + l, 0.0f);
            if (p.right != nullptr && p.undoRight != nullptr)
            {
                std::fill (p.right.get() + from, p.right.get() + l, 0.0f);
                std::fill (p.undoRight.get() + from, p.undoRight.get() + l, 0.0f);
            }
        }
        p.undoLength = l;
    }
    else
    {
        p.undoLength = 0;
    }
    undoValid.store (false);
}

void RiffRecorder::restoreFromUndo (int section)
{
    auto& p = part (section);
    if (p.undoLength <= 0 || p.left == nullptr || p.undoLeft == nullptr)
        return;
    std::copy (p.undoLeft.get(), p.undoLeft.get() + p.undoLength, p.left.get());
    if (p.right != nullptr && p.undoRight != nullptr)
        std::copy (p.undoRight.get(), p.undoRight.get() + p.undoLength, p.right.get());
    p.loopLength.store (p.undoLength);
    p.contentLength.store (p.undoLength);
}

//==============================================================================
void RiffRecorder::startRecording()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (busy())
        return;
    overdubCountIn.store (false);
    capturePending.store (false);

    int queue[2] = {-1, -1};
    int queued = 0;
    if (parts[0].armed.load() && !hasAudio (0))
        queue[queued++] = sectionA;
    if (sectionBEnabled.load() && parts[1].armed.load() && !hasAudio (1))
        queue[queued++] = sectionB;
    if (queued == 0)
        return;

    followOn.store (false);
    if (playMode.load() == aThenB && parts[1].armed.load() && hasAudio (0))
    {
        leadIn.store (!hasAudio (1));
        if (!hasAudio (1))
            playingSection.store (sectionA);
    }
    else
    {
        leadIn.store (false);
    }

    const auto count = freeMode.load() ? 1 : queued;
    if (count == 2)
    {
        playMode.store (aThenB);
        activeSection.store (sectionA);
        playingSection.store (sectionA);
    }
    for (int i = 0; i < count; ++i)
    {
        part (queue[i]).loopLength.store (0);
        part (queue[i]).contentLength.store (0);
        resetRecordingPeaks (queue[i]);
    }
    recordQueue[0].store (queue[0]);
    recordQueue[1].store (count == 2 ? queue[1] : -1);
    recordQueueCount.store (count);
    recordQueueIndex.store (0);
    recordingSection.store (queue[0]);
    writePosition.store (0);
    playPosition.store (0);
    drumVoicesResetPending.store (true);
    clearUndo();

    if (onSectionStart)
        onSectionStart ((Section)(leadIn.load() ? sectionA : queue[0]));

    if (freeMode.load())
    {
        clearCountInState();
        beginRecordingFromAudioThread();
    }
    else if (countInBars.load() == 0)
    {
        clearCountInState();
        if (leadIn.load())
            beginRecordingFromAudioThread();
        else
            mode.store (waitingForInput);
    }
    else
    {
        countInBeatsLeft.store (countInBars.load() * juce::jmax (beatsPerBar.load(), 1));
        countInDone.store (false);
        countInAnchorPending.store (true);
        mode.store (countingIn);
    }
}

void RiffRecorder::beginOverdub()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (busy() || overdubPending.load())
        return;
    const auto m = mode.load();

    if (freeMode.load())
    {
        int d;
        if (m == playing)
        {
            d = playingSection.load();
            if (!isPart (d))
                return;
        }
        else
        {
            d = (playMode.load() == onlyB && sectionBEnabled.load()) ? sectionB : sectionA;
        }
        if (!hasAudio (d))
            return;
        {
            SectionBufferMutation mutation (*this);
            if (!mutation.isHeld())
                return;
            clearUndo();
            resetRecordingPeaks (d);
            snapshotForUndo (d);
        }
        dubList[0].store (d);
        dubList[1].store (-1);
        dubCount.store (1);
        dubIndex.store (0);
        followOn.store (false);
        recordQueueCount.store (0);
        overdubPending.store (false);
        activeSection.store (d);
        if (m != playing)
        {
            playingSection.store (d);
            playPosition.store (0);
        }
        dubRemaining.store (unboundedDub);
        mode.store (overdubbing);
        return;
    }

    int list[2] = {-1, -1};
    int count = 0;
    const auto pm = playMode.load();
    if (pm == aThenB)
    {
        if (parts[0].armed.load() && hasAudio (0))
            list[count++] = sectionA;
        if (sectionBEnabled.load() && parts[1].armed.load() && hasAudio (1))
            list[count++] = sectionB;
        if (count == 0)
        {
            if (hasAudio (0))
                list[count++] = sectionA;
            else if (hasAudio (1))
                list[count++] = sectionB;
        }
    }
    else
    {
        const auto p = (pm == onlyB && sectionBEnabled.load()) ? sectionB : sectionA;
        if (hasAudio (p))
            list[count++] = p;
    }
    if (count == 0)
        return;

    clearUndo();
    dubList[0].store (list[0]);
    dubList[1].store (list[1]);
    dubCount.store (count);
    dubIndex.store (0);

    int takeAfter = -1;
    if (pm == aThenB)
    {
        if (parts[0].armed.load() && hasAudio (0) && sectionBEnabled.load() && parts[1].armed.load() &&
            !hasAudio (1))
            takeAfter = sectionB;
        else if (parts[1].armed.load() && hasAudio (1) && parts[0].armed.load() && !hasAudio (0))
            takeAfter = sectionA;
    }
    if (takeAfter >= 0)
    {
        part (takeAfter).loopLength.store (0);
        part (takeAfter).contentLength.store (0);
        resetRecordingPeaks (takeAfter);
        recordQueue[0].store (takeAfter);
        recordQueue[1].store (-1);
        recordQueueCount.store (1);
        recordQueueIndex.store (0);
        followOn.store (true);
    }
    else
    {
        followOn.store (false);
        recordQueueCount.store (0);
    }

    {
        SectionBufferMutation mutation (*this);
        if (!mutation.isHeld())
        {
            dubCount.store (0);
            followOn.store (false);
            recordQueueCount.store (0);
            stop();
            return;
        }
        for (int i = 0; i < count; ++i)
        {
            resetRecordingPeaks (list[i]);
            snapshotForUndo (list[i]);
        }
    }

    if (m == stopped || m == paused)
    {
        if (onSectionStart)
            onSectionStart ((Section)list[0]);
        overdubCountIn.store (true);
        playPosition.store (0);
        if (countInBars.load() == 0)
        {
            clearCountInState();
            mode.store (waitingForInput);
        }
        else
        {
            countInBeatsLeft.store (countInBars.load() * juce::jmax (beatsPerBar.load(), 1));
            countInDone.store (false);
            countInAnchorPending.store (true);
            mode.store (countingIn);
        }
    }
    else if (m == playing)
    {
        if (list[0] != playingSection.load() || playPosition.load() != 0)
        {
            pendingDubSection.store (list[0]);
            overdubPending.store (true);
        }
        else
        {
            activeSection.store (list[0]);
            playingSection.store (list[0]);
            playPosition.store (0);
            overdubPending.store (false);
            dubRemaining.store (juce::jmax (part (list[0]).loopLength.load(), 1));
            mode.store (overdubbing);
        }
    }
}

bool RiffRecorder::captureWhenReached (Section section)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (freeMode.load() || drumsOnly.load() || mode.load() != playing || overdubPending.load())
        return false;
    if (section == sectionB)
    {
        if (!sectionBEnabled.load())
            return false;
        if (playMode.load() == onlyA)
            playMode.store (aThenB);
        parts[0].armed.store (false);
        parts[1].armed.store (true);
    }
    else
    {
        if (playMode.load() == onlyB)
            playMode.store (aThenB);
        parts[0].armed.store (true);
        parts[1].armed.store (false);
    }

    if (hasAudio (section))
    {
        beginOverdub();
        return overdubPending.load() || mode.load() == overdubbing;
    }

    overdubCountIn.store (false);
    followOn.store (false);
    clearUndo();
    part (section).loopLength.store (0);
    part (section).contentLength.store (0);
    resetRecordingPeaks (section);
    recordQueue[0].store (section);
    recordQueue[1].store (-1);
    recordQueueCount.store (1);
    recordQueueIndex.store (0);
    recordingSection.store (section);
    writePosition.store (0);
    captureRemaining.store (0);
    clearCountInState();
    capturePending.store (true);
    leadIn.store (true);
    mode.store (recording);
    return true;
}

int RiffRecorder::getPendingCaptureSection() const
{
    if (overdubPending.load())
        return pendingDubSection.load();
    if (mode.load() == recording && leadIn.load())
        return recordingSection.load();
    return -1;
}

int RiffRecorder::getBarsUntilPendingCapture() const
{
    const auto target = getPendingCaptureSection();
    if (target < 0)
        return 0;
    const auto p = playingSection.load();
    int64_t samples = juce::jmax (effectiveSectionLength (p) - playPosition.load(), 0);
    const auto next = successorOf (p);
    if (target != next)
    {
        samples += effectiveSectionLength (next);
        const auto next2 = successorOf (next);
        if (target != next2)
            samples += effectiveSectionLength (next2);
    }
    auto bar = juce::jmin ((int64_t)(sampleRate * barSeconds()), (int64_t)juce::jmax (capacity, 1));
    if (bar < 2)
        bar = 1;
    return juce::jmax ((int)std::ceil ((double)samples / (double)bar), 1);
}

bool RiffRecorder::cancelPendingCapture()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (overdubPending.load())
    {
        overdubPending.store (false);
        followOn.store (false);
        recordQueueCount.store (0);
        clearUndo();
        return true;
    }
    if (mode.load() != recording || !leadIn.exchange (false))
        return false;
    recordQueueCount.store (0);
    captureRemaining.store (0);
    writePosition.store (0);
    if (capturePending.exchange (false))
    {
        mode.store (playing);
        return true;
    }
    mode.store (stopped);
    playPosition.store (0);
    playingSection.store (formStartSection());
    return true;
}

void RiffRecorder::spaceAction()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (overdubPending.load())
    {
        overdubPending.store (false);
        followOn.store (false);
        recordQueueCount.store (0);
        clearUndo();
        return;
    }
    switch (mode.load())
    {
    case countingIn:
    case waitingForInput:
        if (overdubCountIn.exchange (false))
            clearUndo();
        mode.store (stopped);
        leadIn.store (false);
        clearCountInState();
        recordQueueCount.store (0);
        break;
    case recording:
    {
        SectionBufferMutation mutation (*this);
        if (!mutation.isHeld())
            return;
        if (leadIn.exchange (false))
        {
            recordQueueCount.store (0);
            captureRemaining.store (0);
            writePosition.store (0);
            if (capturePending.exchange (false))
            {
                mode.store (playing);
            }
            else
            {
                mode.store (stopped);
                playPosition.store (0);
                playingSection.store (formStartSection());
            }
            break;
        }
        const auto s = recordingSection.load();
        finalizeSectionAfterCapture (s, juce::jmin (capacity, writePosition.load()), false);
        finishRecording();
        if (freeMode.load() && recEndsInDub.load() && hasAudio (s))
        {
            clearUndo();
            resetRecordingPeaks (s);
            snapshotForUndo (s);
            dubList[0].store (s);
            dubList[1].store (-1);
            dubCount.store (1);
            dubIndex.store (0);
            activeSection.store (s);
            playingSection.store (s);
            playPosition.store (0);
            overdubPending.store (false);
            dubRemaining.store (unboundedDub);
            mode.store (overdubbing);
        }
        break;
    }
    case playing:
        mode.store (paused);
        if (drumsOnly.load())
            drumsOnlyReanchor.store (true);
        break;
    case paused:
        if (onSectionStart)
            onSectionStart ((Section)playingSection.load());
        mode.store (playing);
        if (drumsOnly.load())
            drumsOnlyReanchor.store (true);
        break;
    case overdubbing:
    {
        SectionBufferMutation mutation (*this);
        if (!mutation.isHeld())
            return;
        finishDub();
        break;
    }
    default:
        break;
    }
}

void RiffRecorder::play()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (busy() || overdubPending.load())
        return;
    playingSection.store (formStartSection());
    if (formHasAudio())
    {
        drumsOnly.store (false);
        formBar.store (0);
    }
    else
    {
        const auto drumsA = parts[0].drumsEnabled.load();
        const auto drumsB = sectionBEnabled.load() && parts[1].drumsEnabled.load();
        if (freeMode.load() || (!drumsA && !drumsB))
            return;
        drumsOnly.store (true);
        formBar.store (0);
        formBarFraction.store (0.0f);
        resetDrumsOnlyForm();
        playingSection.store ((sectionBEnabled.load() && playMode.load() == onlyB) ? sectionB : sectionA);
    }
    playPosition.store (0);
    if (onSectionStart)
        onSectionStart ((Section)playingSection.load());
    mode.store (playing);
}

void RiffRecorder::stop()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    SectionBufferMutation mutation (*this);
    if (!mutation.isHeld())
        return;

    if (overdubPending.load())
    {
        followOn.store (false);
        recordQueueCount.store (0);
        clearUndo();
    }
    const auto m = mode.load();
    if (m == recording)
    {
        if (leadIn.load())
        {
            leadIn.store (false);
            recordQueueCount.store (0);
            captureRemaining.store (0);
            writePosition.store (0);
        }
        else
        {
            finalizeSectionAfterCapture (recordingSection.load(), juce::jmin (capacity, writePosition.load()),
                                         false);
            looping.store (true);
            unsavedMask.fetch_or (audioBits());
            contentGeneration.fetch_add (1);
            recordQueueCount.store (0);
            captureRemaining.store (0);
            writePosition.store (0);
            if (!freeMode.load())
            {
                if (sectionBEnabled.load() && hasAudio (0) && hasAudio (1))
                    playMode.store (aThenB);
                else if (sectionBEnabled.load() && hasAudio (1))
                    playMode.store (onlyB);
                else if (hasAudio (0))
                    playMode.store (onlyA);
            }
        }
    }
    else if (m == countingIn || m == waitingForInput)
    {
        if (overdubCountIn.exchange (false))
            clearUndo();
        clearCountInState();
        recordQueueCount.store (0);
    }
    else if (m == overdubbing)
    {
        finishDub();
    }

    mode.store (stopped);
    leadIn.store (false);
    capturePending.store (false);
    followOn.store (false);
    drumsOnly.store (false);
    resetDrumsOnlyForm();
    clearCountInState();
    overdubCountIn.store (false);
    overdubPending.store (false);
    formBar.store (0);
    formBarFraction.store (0.0f);
    playPosition.store (0);
    playingSection.store (formStartSection());
    drumVoicesResetPending.store (true);
}

bool RiffRecorder::canUndoLastDub() const
{
    const auto m = mode.load();
    return undoValid.load() && (parts[0].undoLength >= 1 || parts[1].undoLength >= 1) &&
           (m == stopped || m == playing || m == paused);
}

void RiffRecorder::undoLastDub()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (!canUndoLastDub())
        return;
    SectionBufferMutation mutation (*this);
    if (!mutation.isHeld())
        return;
    for (int i = 0; i < juce::jmin (dubCount.load(), 2); ++i)
    {
        const auto d = dubList[i].load();
        if (isPart (d) && part (d).undoLength > 0)
            restoreFromUndo (d);
    }
    clearUndo();
    contentGeneration.fetch_add (1);
    unsavedMask.fetch_or (audioBits());
}

bool RiffRecorder::setFreeMode (bool free, double newBpm)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (busy() || overdubPending.load())
        return false;
    if (freeMode.load() == free)
        return true;
    stop();
    SectionBufferMutation mutation (*this);
    if (!mutation.isHeld())
        return false;
    freeMode.store (free);
    if (newBpm > 0)
        bpm.store (newBpm);
    for (auto& p : parts)
    {
        const auto c = p.contentLength.load();
        if (c <= 0 || p.left == nullptr)
            continue;
        p.bars.store (sampleRate <= 0 ? 1 : computeBarsForSamples (c));
        p.loopLength.store (free ? c : samplesForBars (p.bars.load()));
    }
    clearUndo();
    contentGeneration.fetch_add (1);
    return true;
}

void RiffRecorder::clearSection (Section section)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (busy())
        return;
    auto& p = part (section);
    p.loopLength.store (0);
    p.contentLength.store (0);
    resetRecordingPeaks (section);
    clearUndo();
    contentGeneration.fetch_add (1);
    unsavedMask.fetch_and (~(section == sectionB ? 2 : 1));
    if (!formHasAudio())
        mode.store (stopped);
}

void RiffRecorder::clearAllSections()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (busy())
        return;
    mode.store (stopped);
    leadIn.store (false);
    drumsOnly.store (false);
    resetDrumsOnlyForm();
    clearCountInState();
    overdubCountIn.store (false);
    formBar.store (0);
    formBarFraction.store (0.0f);
    playPosition.store (0);
    writePosition.store (0);
    drumVoicesResetPending.store (true);
    for (int s = 0; s < 2; ++s)
    {
        parts[s].loopLength.store (0);
        parts[s].contentLength.store (0);
        resetRecordingPeaks (s);
        setLabel (s, {});
    }
    clearUndo();
    contentGeneration.fetch_add (1);
    unsavedMask.store (0);
    playingSection.store (formStartSection());
}

//==============================================================================
void RiffRecorder::setPlayMode (PlayMode newMode)
{
    if (busy())
        return;
    playMode.store (sectionBEnabled.load() ? newMode : onlyA);
    playingSection.store (formStartSection());
    playPosition.store (0);
    formBar.store (0);
    formBarFraction.store (0.0f);
    const auto m = mode.load();
    if (m != playing && m != paused)
        return;
    if (formHasAudio())
    {
        drumsOnly.store (false);
        resetDrumsOnlyForm();
        mode.store (playing);
    }
    else if (freeMode.load())
    {
        drumsOnly.store (false);
        mode.store (stopped);
    }
    else if (parts[0].drumsEnabled.load() || (sectionBEnabled.load() && parts[1].drumsEnabled.load()))
    {
        drumsOnly.store (true);
        resetDrumsOnlyForm();
        playingSection.store ((sectionBEnabled.load() && playMode.load() == onlyB) ? sectionB : sectionA);
        mode.store (playing);
    }
}

void RiffRecorder::setActiveSection (Section section)
{
    if (busy())
        return;
    if (section == sectionB && !sectionBEnabled.load())
        section = sectionA;
    activeSection.store (section);
    playPosition.store (0);
    if (playMode.load() != aThenB)
    {
        playMode.store (section == sectionB ? onlyB : onlyA);
        playingSection.store (section);
    }
}

void RiffRecorder::setSectionBEnabled (bool on)
{
    if (busy())
        return;
    sectionBEnabled.store (on);
    if (on)
        return;
    parts[1].armed.store (false);
    setPlayMode (onlyA);
    if (!busy())
    {
        activeSection.store (sectionA);
        playPosition.store (0);
        playMode.store (onlyA);
        playingSection.store (sectionA);
    }
}

void RiffRecorder::setSectionArmed (Section section, bool on)
{
    if (section == sectionB)
        parts[1].armed.store (on && sectionBEnabled.load());
    else
        parts[0].armed.store (on);
}

void RiffRecorder::setBars (Section section, int bars)
{
    auto& p = part (section);
    p.bars.store (juce::jlimit (1, 12, bars));
    if (!busy() && p.contentLength.load() > 0 && p.left != nullptr)
        p.loopLength.store (freeMode.load() ? p.contentLength.load() : samplesForBars (p.bars.load()));
}

void RiffRecorder::setCountInBars (int bars)
{
    countInBars.store (juce::jlimit (0, 2, bars));
}

void RiffRecorder::setDrumsEnabled (Section section, bool on)
{
    part (section).drumsEnabled.store (on);
}

namespace
{
float gainForDb (float db)
{
    return std::pow (10.0f, juce::jlimit (-40.0f, 6.0f, db) / 20.0f);
}

float dbForGain (float gain)
{
    return gain <= 0.0f ? -40.0f : juce::jmax (20.0f * std::log10 (gain), -40.0f);
}
} // namespace

void RiffRecorder::setLoopLevelDb (float db)
{
    loopGain.store (gainForDb (db));
}

void RiffRecorder::setDrumLevelDb (float db)
{
    drumGain.store (gainForDb (db));
}

float RiffRecorder::getLoopLevelDb() const
{
    return dbForGain (loopGain.load());
}

float RiffRecorder::getDrumLevelDb() const
{
    return dbForGain (drumGain.load());
}

void RiffRecorder::setStyle (Section section, Style style)
{
    if (part (section).customBeat != nullptr && setCustomBeat (section, {}).failed())
        return;
    part (section).style.store (style);
}

juce::Result RiffRecorder::setCustomBeat (Section section, const juce::String& json)
{
    if (!isPart (section))
        return juce::Result::fail ("Invalid Jam part.");
    if (busy() || overdubPending.load())
        return juce::Result::fail ("Stop recording before changing the beat.");
    std::unique_ptr<BeatProject> beat;
    if (json.isNotEmpty())
    {
        beat = std::make_unique<BeatProject>();
        const auto parsed = BeatProject::parse (json, *beat);
        if (parsed.failed())
            return parsed;
    }
    SectionBufferMutation mutation (*this);
    if (!mutation.isHeld())
        return juce::Result::fail ("Jam is busy. Stop playback and try again.");
    std::swap (part (section).customBeat, beat);
    drumVoicesResetPending.store (true);
    return juce::Result::ok();
}

juce::String RiffRecorder::getCustomBeatJson (Section section) const
{
    const auto& beat = part (section).customBeat;
    return beat != nullptr ? beat->jsonText : juce::String();
}

juce::String RiffRecorder::getCustomBeatTitle (Section section) const
{
    const auto& beat = part (section).customBeat;
    if (beat == nullptr)
        return {};
    return beat->title.isNotEmpty() ? beat->title : juce::String ("Imported beat");
}

void RiffRecorder::setDrumKit (int kit)
{
    kit = juce::jlimit (0, 6, kit);
    if (kit == 4)
        kit = 5;
    if (drumKit.exchange (kit) != kit)
        unsavedMask.fetch_or (audioBits());
}

//==============================================================================
bool RiffRecorder::isRecording() const
{
    const auto m = mode.load();
    return m == recording || m == countingIn || m == waitingForInput;
}

bool RiffRecorder::isPlaying() const
{
    const auto m = mode.load();
    return m == playing || m == overdubbing;
}

bool RiffRecorder::isRecordLeadIn() const
{
    const auto m = mode.load();
    return leadIn.load() && (m == countingIn || m == recording);
}

bool RiffRecorder::isOverdubCountIn() const
{
    const auto m = mode.load();
    return overdubCountIn.load() && (m == countingIn || m == waitingForInput);
}

RiffRecorder::Section RiffRecorder::getRecordingSection() const
{
    const auto m = mode.load();
    if (overdubCountIn.load() && (m == countingIn || m == waitingForInput))
        return (Section)juce::jlimit (0, 1, dubList[0].load());
    return (Section)recordingSection.load();
}

RiffRecorder::Style RiffRecorder::getStyle (Section section) const
{
    return part (section).style.load();
}

int RiffRecorder::getBars (Section section) const
{
    return part (section).bars.load();
}

bool RiffRecorder::isSectionArmed (Section section) const
{
    return part (section).armed.load();
}

bool RiffRecorder::isDrumsEnabled (Section section) const
{
    return part (section).drumsEnabled.load();
}

bool RiffRecorder::hasSection (Section section) const
{
    return hasAudio (section);
}

int RiffRecorder::getContentSamples (Section section) const
{
    return part (section).contentLength.load();
}

int RiffRecorder::getLoopLength (Section section) const
{
    return part (section).loopLength.load();
}

float RiffRecorder::getContentWidthRatio (Section section) const
{
    const auto c = part (section).contentLength.load();
    const auto l = part (section).loopLength.load();
    if (c >= 1 && l >= 1)
        return (float)juce::jmin (c, l) / (float)l;
    return 1.0f;
}

bool RiffRecorder::hasUnsavedLoop() const
{
    return (hasAudio (0) || hasAudio (1)) && unsavedMask.load() != 0;
}

bool RiffRecorder::canStartPlayback() const
{
    return formHasAudio() || parts[0].drumsEnabled.load() ||
           (sectionBEnabled.load() && parts[1].drumsEnabled.load());
}

juce::File RiffRecorder::getLoopsDirectory() const
{
    return UserMediaPaths::jamSubfolder (true);
}

float RiffRecorder::getSectionBarProgress (Section section) const
{
    const auto b = juce::jmax (1, part (section).bars.load());
    const auto f = juce::jlimit (0.0f, 0.999f, formBarFraction.load());
    const auto m = mode.load();
    if (m == playing || m == paused || m == overdubbing)
    {
        const auto pm = playMode.load();
        if ((section == sectionB && pm == onlyA) || (section == sectionA && pm == onlyB))
            return 0.0f;
        if (section == playingSection.load())
            return juce::jlimit (0.0f, (float)b, formBar.load() + f);
        if (section == sectionA && playingSection.load() == sectionB && pm == aThenB)
            return (float)b;
        return 0.0f;
    }
    if (m == recording && leadIn.load())
        return section == sectionA ? juce::jlimit (0.0f, (float)b, formBar.load() + f) : 0.0f;
    if (m == countingIn || m == recording)
    {
        if (section == recordingSection.load())
            return m == countingIn
                       ? 0.0f
                       : juce::jlimit (0.0f, (float)b,
                                       (float)((double)b * writePosition.load() / samplesForBars (b)));
        for (int i = 0; i < juce::jmin (recordQueueIndex.load(), 2); ++i)
            if (recordQueue[i].load() == section)
                return (float)b;
    }
    return 0.0f;
}

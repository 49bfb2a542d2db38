#include "audio_bus/Transport.h"
#include "jam/RiffRecorder.h"

#include <cmath>

void RiffRecorder::pushSamples (const float* const* channels, int numInputChannels, int numSamples,
                                const Transport* transport) noexcept
{
    loopStartOffset = 0;
    leadInEndOffset = -1;
    scratchCount = 0;
    countInOffset = -1;
    countInStarted = false;

    if (channels == nullptr || numSamples < 1 || numInputChannels < 1)
        return;
    const float* inLeft = channels[0];
    const float* inRight = (numInputChannels >= 2 && channels[1] != nullptr) ? channels[1] : inLeft;
    if (inLeft == nullptr)
        return;

    SectionBufferAccess access (*this);
    if (!access.isEntered())
        return;

    if (transport != nullptr)
    {
        bpm.store (transport->getBpm());
        quarterNotesPerBar.store (transport->getQuarterNotesPerBar());
        beatsPerBar.store (transport->getBeatsPerBar());
        if (mode.load() == countingIn)
            runCountIn (*transport, numSamples);
    }

    if (mode.load() == waitingForInput)
    {
        int first = -1;
        for (int i = 0; i < numSamples; ++i)
            if (juce::jmax (std::abs (inLeft[i]), std::abs (inRight[i])) >= inputStartThreshold)
            {
                first = i;
                break;
            }
        if (first < 0)
            return;
        beginRecordingFromAudioThread();
        if (mode.load() == recording)
            loopStartOffset = first;
        else if (mode.load() != overdubbing)
            return;
    }

    if (mode.load() == overdubbing)
        addDub (inLeft, inRight, numSamples);
    if (mode.load() == recording)
        recordTake (inLeft, inRight, numSamples);
}

void RiffRecorder::runCountIn (const Transport& transport, int numSamples) noexcept
{
    const auto ppq = transport.getPpqPosition();
    if (countInAnchorPending.exchange (false))
    {
        countInAnchorPpq = ppq;
        countInStarted = true;
    }
    const auto rel = ppq - countInAnchorPpq;
    const auto perSample = bpm.load() / (sampleRate * 60.0);
    const auto beat = transport.getPpqPerBeat();
    const auto n = transport.getBeatsPerBar();
    countInOffset = numSamples;
    if (perSample <= 0 || beat <= 0)
        return;

    const auto end = rel + perSample * numSamples;
    for (auto j = beat * std::ceil (rel / beat - 1e-9); j < end; j += beat)
    {
        if (mode.load() != countingIn)
            break;
        const auto k = (int64_t)std::llround (j / beat);
        const auto beatInBar = n == 0 ? 0 : (int)(((k % n) + n) % n);
        if (countInDone.load())
        {
            if (beatInBar == 0)
            {
                countInDone.store (false);
                beginRecordingFromAudioThread();
                const auto m = mode.load();
                if (m == recording || m == overdubbing)
                {
                    loopStartOffset = juce::jlimit (0, numSamples, (int)std::llround ((j - rel) / perSample));
                    countInOffset = loopStartOffset;
                }
            }
        }
        else if (countInBeatsLeft.load() > 0)
        {
            if (countInBeatsLeft.fetch_sub (1) - 1 == 0)
                countInDone.store (true);
        }
    }
}

void RiffRecorder::recordTake (const float* inLeft, const float* inRight, int numSamples) noexcept
{
    int i = loopStartOffset;
    if (leadIn.load())
    {
        const auto p = playingSection.load();
        const auto remaining = effectiveSectionLength (p) - playPosition.load();
        if (numSamples <= remaining)
            return;
        if (successorOf (p) != recordingSection.load())
            return;
        leadIn.store (false);
        leadInEndOffset = juce::jmax (remaining, 0);
        writePosition.store (0);
        captureRemaining.store (captureSamplesFor (recordingSection.load()));
        i = juce::jmax (remaining, 0);
    }

    while (i < numSamples)
    {
        const auto s = recordingSection.load();
        auto& p = part (s);
        if (p.left == nullptr)
            return;
        if (captureRemaining.load() <= 0)
        {
            advanceOrFinishRecording();
            if (mode.load() != recording)
            {
                loopStartOffset = i;
                return;
            }
            continue;
        }
        if (writePosition.load() >= capacity)
        {
            captureRemaining.store (0);
            advanceOrFinishRecording();
            loopStartOffset = i;
            return;
        }
        const auto w = writePosition.load();
        const auto m = juce::jmin (captureRemaining.load(), numSamples - i, capacity - w);
        std::copy (inLeft + i, inLeft + i + m, p.left.get() + w);
        if (p.right != nullptr)
            std::copy (inRight + i, inRight + i + m, p.right.get() + w);
        const auto takeLength = freeMode.load() ? juce::jmax (capacity, 1) : samplesForBars (p.bars.load());
        accumulateRecordingPeaks (s, w, inLeft + i, inRight + i, m, takeLength);
        writePosition.store (w + m);
        i += m;
        if (captureRemaining.fetch_sub (m) - m == 0)
        {
            advanceOrFinishRecording();
            if (mode.load() != recording)
            {
                loopStartOffset = i;
                return;
            }
        }
    }
}

void RiffRecorder::addDub (const float* inLeft, const float* inRight, int numSamples) noexcept
{
    const auto start = loopStartOffset;
    const bool free = freeMode.load();

    // Walks the dub parts from the current position; the first pass copies what the dub is
    // about to change, the second adds the input.
    auto walk = [&] (bool add)
    {
        int c = start;
        int section = activeSection.load();
        int position = playPosition.load();
        int remaining = dubRemaining.load();
        int index = dubIndex.load();
        const auto limit = add ? numSamples : scratchCount;
        while (c < limit && remaining > 0)
        {
            if (!isPart (section))
                return;
            auto& p = part (section);
            const auto length = p.loopLength.load();
            if (length <= 0 || p.left == nullptr)
                return;
            if (free && position >= length)
                position = 0;
            const auto m = juce::jmin (remaining, limit - c, length - position);
            if (m <= 0)
                return;
            float* pl = p.left.get();
            float* pr = p.right != nullptr ? p.right.get() : nullptr;
            if (!add)
            {
                std::copy (pl + position, pl + position + m, scratchLeft.get() + c);
                std::copy ((pr != nullptr ? pr : pl) + position, (pr != nullptr ? pr : pl) + position + m,
                           scratchRight.get() + c);
            }
            else
            {
                const auto content = p.contentLength.load();
                for (int j = 0; j < m; ++j)
                {
                    const auto k = position + j;
                    const bool inContent = k < content;
                    pl[k] = juce::jlimit (-1.5f, 1.5f, inLeft[c + j] + (inContent ? pl[k] : 0.0f));
                    if (pr != nullptr)
                        pr[k] = juce::jlimit (-1.5f, 1.5f, inRight[c + j] + (inContent ? pr[k] : 0.0f));
                }
                accumulateRecordingPeaks (section, position, inLeft + c, inRight + c, m, length);
            }
            remaining -= m;
            c += m;
            if (remaining == 0)
            {
                if (index + 1 < juce::jmin (dubCount.load(), 2))
                {
                    ++index;
                    section = dubList[index].load();
                    if (!isPart (section))
                        return;
                    remaining = part (section).loopLength.load();
                    position = 0;
                }
                else
                {
                    return;
                }
            }
            else
            {
                position += m;
            }
        }
    };

    scratchCount = juce::jmin (scratchCapacity, numSamples);
    walk (false);
    walk (true);
}

void RiffRecorder::mixInto (float* const* channels, int numOutputChannels, int numSamples,
                            const Transport& transport)
{
    SectionBufferAccess access (*this);
    if (!access.isEntered())
        return;
    if (drumVoicesResetPending.exchange (false))
        resetDrumVoices();
    mixDrums (channels, numOutputChannels, numSamples, transport);
    mixLoop (channels, numOutputChannels, numSamples);
    scratchCount = 0;
    leadInEndOffset = -1;
    const auto m = mode.load();
    if (m == countingIn || m == recording || m == playing || m == paused || m == overdubbing)
        updateFormProgressFromPlayhead (transport.getPpqPosition(),
                                        juce::jmax (quarterNotesPerBar.load(), 1));
}

void RiffRecorder::mixLoop (float* const* channels, int numOutputChannels, int numSamples) noexcept
{
    if (drumsOnly.load())
        return;
    const auto m0 = mode.load();
    const bool leadInSwitch = (m0 == recording && leadIn.load()) || leadInEndOffset >= 0;
    if (channels == nullptr || channels[0] == nullptr || numOutputChannels < 1)
        return;
    if (!(m0 == playing || m0 == overdubbing || leadInSwitch))
        return;
    SectionBufferAccess access (*this);
    if (!access.isEntered())
        return;

    bool dubbing = m0 == overdubbing;
    int d = dubbing ? activeSection.load() : playingSection.load();
    if (!isPart (d))
        d = activeSection.load();
    int length;
    if (dubbing)
    {
        length = part (d).loopLength.load();
        if (length <= 0 || part (d).left == nullptr)
            return;
    }
    else
    {
        length = effectiveSectionLength (d);
    }

    int pos = playPosition.load();
    int dubLeft = dubbing ? dubRemaining.load() : 0;
    const auto end = leadInEndOffset >= 0 ? juce::jmin (leadInEndOffset, numSamples) : numSamples;
    const auto gain = loopGain.load();
    float* outL = channels[0];
    float* outR = (numOutputChannels > 1) ? channels[1] : nullptr;
    const bool leadInEnds = leadInEndOffset >= 0;

    for (int i = loopStartOffset; i < end; ++i)
    {
        if (pos >= length)
        {
            if (leadInSwitch && !dubbing && mode.load() == recording)
            {
                const auto next = successorOf (d);
                if (next == recordingSection.load())
                {
                    leadIn.store (false);
                    playingSection.store (next);
                    writePosition.store (0);
                    captureRemaining.store (captureSamplesFor (next));
                    playPosition.store (0);
                    return;
                }
                playingSection.store (next);
                d = next;
                length = effectiveSectionLength (d);
                pos = 0;
            }
            else if (!dubbing)
            {
                const auto next = resolveNextPlaySection (d, looping.load());
                if (next < 0)
                {
                    mode.store (paused);
                    playPosition.store (0);
                    overdubPending.store (false);
                    playingSection.store (d);
                    return;
                }
                playingSection.store (next);
                d = next;
                length = effectiveSectionLength (d);
                pos = 0;
                if (overdubPending.load() && next == pendingDubSection.load() &&
                    part (next).loopLength.load() > 0 && part (next).left != nullptr)
                {
                    activeSection.store (next);
                    playingSection.store (next);
                    playPosition.store (0);
                    overdubPending.store (false);
                    dubRemaining.store (freeMode.load() ? unboundedDub
                                                        : juce::jmax (part (next).loopLength.load(), 1));
                    mode.store (overdubbing);
                    dubbing = true;
                    dubLeft = dubRemaining.load();
                    length = part (next).loopLength.load();
                }
            }
            else
            {
                pos = 0;
            }
        }

        const auto& p = part (d);
        const auto audible = dubbing ? length : p.contentLength.load();
        if (pos < audible && p.left != nullptr)
        {
            float l, r;
            if (i < scratchCount)
            {
                l = scratchLeft[i];
                r = scratchRight[i];
            }
            else
            {
                l = p.left[pos];
                r = (numChannels == 1 || p.right == nullptr) ? l : p.right[pos];
            }
            outL[i] += l * gain;
            if (outR != nullptr)
                outR[i] += r * gain;
        }
        ++pos;

        if (dubbing && dubLeft > 0 && --dubLeft == 0)
        {
            dubRemaining.store (0);
            playPosition.store (pos < length ? pos : 0);
            playingSection.store (d);
            if (advanceOverdubSection())
            {
                d = activeSection.load();
                length = part (d).loopLength.load();
                dubLeft = dubRemaining.load();
                pos = 0;
            }
            else if (mode.load() == recording)
            {
                playPosition.store (0);
                playingSection.store (recordingSection.load());
                return;
            }
            else
            {
                dubbing = false;
                length = effectiveSectionLength (d);
                pos = playPosition.load();
            }
        }
    }

    if (!leadInEnds)
    {
        playPosition.store (pos);
        playingSection.store (d);
        if (dubbing)
            dubRemaining.store (dubLeft);
    }
    else
    {
        playPosition.store (0);
        playingSection.store (recordingSection.load());
    }
}

//==============================================================================
void RiffRecorder::beginRecordingFromAudioThread()
{
    drumsOnly.store (false);
    if (overdubCountIn.exchange (false))
    {
        const auto first = dubList[0].load();
        if (dubCount.load() <= 0 || !isPart (first))
        {
            mode.store (stopped);
            return;
        }
        activeSection.store (first);
        playingSection.store (first);
        playPosition.store (0);
        overdubPending.store (false);
        dubRemaining.store (freeMode.load() ? unboundedDub : juce::jmax (part (first).loopLength.load(), 1));
        mode.store (overdubbing);
        return;
    }
    if (recordQueueCount.load() <= 0)
    {
        countInDone.store (false);
        mode.store (stopped);
        return;
    }
    recordingSection.store (recordQueue[0].load());
    recordQueueIndex.store (0);
    writePosition.store (0);
    countInDone.store (false);
    if (leadIn.load())
    {
        playingSection.store (sectionA);
        playPosition.store (0);
        captureRemaining.store (0);
    }
    else
    {
        captureRemaining.store (captureSamplesFor (recordQueue[0].load()));
    }
    mode.store (recording);
}

void RiffRecorder::advanceOrFinishRecording()
{
    finalizeSectionAfterCapture (recordingSection.load(), juce::jmin (capacity, writePosition.load()), true);
    const auto index = recordQueueIndex.load();
    if (index + 1 >= recordQueueCount.load() || index + 1 >= 2)
    {
        finishRecording();
        return;
    }
    recordQueueIndex.store (index + 1);
    recordingSection.store (recordQueue[index + 1].load());
    writePosition.store (0);
    captureRemaining.store (captureSamplesFor (recordingSection.load()));
}

void RiffRecorder::finalizeSectionAfterCapture (int section, int captured, bool autoBars)
{
    if (!isPart (section))
        return;
    auto& p = part (section);
    captured = juce::jlimit (0, juce::jmax (capacity, 0), captured);
    if (captured == 0)
    {
        p.contentLength.store (0);
        p.loopLength.store (0);
        return;
    }
    p.contentLength.store (captured);
    if (freeMode.load())
    {
        p.loopLength.store (captured);
        return;
    }
    if (autoBars)
    {
        p.bars.store (sampleRate <= 0 ? 1 : computeBarsForSamples (captured));
        if (p.left != nullptr)
            p.loopLength.store (samplesForBars (p.bars.load()));
        return;
    }
    const auto length = juce::jmin (capacity, juce::jmax (samplesForBars (p.bars.load()), captured));
    if (p.left != nullptr && length > captured)
    {
        std::fill (p.left.get() + captured, p.left.get() + length, 0.0f);
        if (p.right != nullptr)
            std::fill (p.right.get() + captured, p.right.get() + length, 0.0f);
    }
    p.loopLength.store (length);
}

void RiffRecorder::finishRecording()
{
    const auto wasCapture = capturePending.exchange (false);
    const auto s = recordingSection.load();
    leadIn.store (false);
    playPosition.store (0);
    writePosition.store (0);
    looping.store (true);
    unsavedMask.fetch_or (audioBits());
    contentGeneration.fetch_add (1);
    recordQueueCount.store (0);
    captureRemaining.store (0);

    if (!freeMode.load())
    {
        if (sectionBEnabled.load() && hasAudio (0) && hasAudio (1))
            playMode.store (aThenB);
        else if (sectionBEnabled.load() && hasAudio (1))
            playMode.store (onlyB);
        else if (hasAudio (0))
            playMode.store (onlyA);
    }

    if (wasCapture)
    {
        if (!sectionBEnabled.load())
        {
            playingSection.store (sectionA);
        }
        else
        {
            const auto pm = playMode.load();
            if (pm == onlyA || pm == onlyB)
                playingSection.store (pm == onlyB ? sectionB : sectionA);
            else if (freeMode.load() && !hasAudio (1 - s))
                playingSection.store (hasAudio (s) ? s : formStartSection());
            else
                playingSection.store (1 - s);
        }
    }
    else
    {
        playingSection.store (formStartSection());
    }
    drumsOnly.store (false);
    formBar.store (0);
    mode.store (playing);
}

void RiffRecorder::commitDubbedParts()
{
    bool anyUndo = false;
    for (int i = 0; i < juce::jmin (dubCount.load(), 2); ++i)
    {
        const auto d = dubList[i].load();
        if (!isPart (d))
            continue;
        if (part (d).loopLength.load() > 0)
            part (d).contentLength.store (part (d).loopLength.load());
        anyUndo = anyUndo || part (d).undoLength > 0;
    }
    unsavedMask.fetch_or (audioBits());
    contentGeneration.fetch_add (1);
    undoValid.store (anyUndo);
}

void RiffRecorder::finishDub()
{
    followOn.store (false);
    recordQueueCount.store (0);
    dubRemaining.store (0);
    looping.store (true);
    commitDubbedParts();
    mode.store (playing);
}

bool RiffRecorder::advanceOverdubSection()
{
    const auto current = activeSection.load();
    if (isPart (current) && part (current).loopLength.load() > 0)
        part (current).contentLength.store (part (current).loopLength.load());

    const auto index = dubIndex.load();
    if (index + 1 < juce::jmin (dubCount.load(), 2))
    {
        dubIndex.store (index + 1);
        const auto next = dubList[index + 1].load();
        if (isPart (next))
        {
            activeSection.store (next);
            playingSection.store (next);
        }
        playPosition.store (0);
        overdubPending.store (false);
        const auto target = activeSection.load();
        dubRemaining.store (freeMode.load() ? unboundedDub : juce::jmax (part (target).loopLength.load(), 1));
        contentGeneration.fetch_add (1);
        return true;
    }
    if (enterFollowOnRecordFromAudioThread())
        return false;
    finishDub();
    return false;
}

bool RiffRecorder::enterFollowOnRecordFromAudioThread()
{
    if (!followOn.exchange (false))
        return false;
    const auto s = recordQueue[0].load();
    if (recordQueueCount.load() <= 0 || !isPart (s))
        return false;
    dubRemaining.store (0);
    commitDubbedParts();
    recordingSection.store (s);
    recordQueueIndex.store (0);
    writePosition.store (0);
    leadIn.store (false);
    captureRemaining.store (captureSamplesFor (s));
    activeSection.store (s);
    playingSection.store (s);
    playPosition.store (0);
    mode.store (recording);
    return true;
}

void RiffRecorder::updateFormProgressFromPlayhead (double ppq, int qnPerBar) noexcept
{
    const auto m = mode.load();
    double x;
    int b;
    if (m == countingIn || (m == recording && !leadIn.load()))
    {
        b = juce::jmax (1, part (recordingSection.load()).bars.load());
        const auto len = juce::jmax (1, samplesForBars (b));
        const auto done = m == recording ? writePosition.load() : 0;
        x = (double)done * b / len;
    }
    else if ((m == recording && leadIn.load()) ||
             ((m == playing || m == paused || m == overdubbing) && !drumsOnly.load()))
    {
        const auto p = playingSection.load();
        b = juce::jmax (1, part (p).bars.load());
        const auto len = juce::jmax (1, effectiveSectionLength (p));
        x = (double)b * juce::jlimit (0, len, playPosition.load()) / len;
    }
    else if (m == playing || m == paused || m == overdubbing)
    {
        updateDrumsOnlyFormProgress (ppq, qnPerBar);
        return;
    }
    else
    {
        return;
    }
    const auto bar = juce::jlimit (0, b - 1, (int)std::floor (x));
    formBar.store (bar);
    formBarFraction.store ((float)juce::jlimit (0.0, 0.999, x - bar));
}

/*
 * Captures the rig input into the part buffers and mixes the loop back out, one audio block at a
 * time. Within a block pushSamples has to run before mixInto: it finds the sample where a
 * count-in, a lead-in or a silence ends, records or dubs from there, and leaves loopStartOffset,
 * leadInEndOffset and the scratch copy for mixLoop to play by. Recording moves writePosition,
 * while the play position and the dub countdown are moved on by mixLoop, so the dub pass only
 * reads them. Both entry points pick up the tempo and the queued commands under the buffer guard.
 */
#include "audio_bus/Transport.h"
#include "core/ThreadContracts.h"
#include "jam/RiffRecorder.h"

#include <cmath>

void RiffRecorder::pushSamples (const float* const* channels, int numInputChannels, int numSamples,
                                const Transport* transport) noexcept
{
    TONVIK_ASSERT_AUDIO_THREAD();
    // These per-block marks are reset ahead of every early return, so mixInto does not act on the
    // previous block's offsets when this block brings no input or the guard is closed.
    loopStartOffset = 0;
    leadInEndOffset = -1;
    scratchCount = 0;
    countInOffset = -1;
    countInStarted = false;

    if (channels == nullptr || numSamples < 1 || numInputChannels < 1)
        return;
    const float* inLeft = channels[0];
    // A mono input, or a missing second channel, feeds the left signal to both sides of the part.
    const float* inRight = (numInputChannels >= 2 && channels[1] != nullptr) ? channels[1] : inLeft;
    if (inLeft == nullptr)
        return;

    SectionBufferAccess access (*this);
    if (!access.isEntered())
        return;
    // Commands are taken here, before the take or dub of this block, and sized at the tempo and
    // meter the block plays at; mixInto publishes the block's state at its end.
    takeTempoAndMeter (transport);
    // When this point is not reached, the commands stay queued until mixInto takes them.
    applyQueuedCommands (false);

    // The count-in runs before the capture below, because it may switch the mode to recording or
    // overdubbing at a sample inside this same block.
    if (transport != nullptr && state.mode == countingIn)
        runCountIn (*transport, numSamples);

    if (state.mode == waitingForInput)
    {
        int first = -1;
        for (int i = 0; i < numSamples; ++i)
            if (juce::jmax (std::abs (inLeft[i]), std::abs (inRight[i])) >= inputStartThreshold)
            {
                first = i;
                break;
            }
        // The whole block stayed below the threshold, so the looper keeps waiting and none of this
        // input is stored.
        if (first < 0)
            return;
        // The step itself decides between a take and a dub, so the mode has to be read again
        // afterwards. A take starts on the sample that crossed the threshold: if that is sample
        // 37, input sample 37 becomes the take's first one. A dub keeps offset 0 and uses the
        // whole block.
        beginRecordingFromAudioThread();
        if (state.mode == recording)
            loopStartOffset = first;
        else if (state.mode != overdubbing)
            return;
    }

    if (state.mode == overdubbing)
        addDub (inLeft, inRight, numSamples);
    if (state.mode == recording)
        recordTake (inLeft, inRight, numSamples);
}

void RiffRecorder::takeTempoAndMeter (State& into, const Transport* transport) noexcept
{
    // Without a transport the state keeps the tempo and meter it had.
    if (transport == nullptr)
        return;
    into.bpm = transport->getBpm();
    // At least one quarter note per bar is kept, so a bar never gets a length of zero from the
    // meter.
    into.quarterNotesPerBar = juce::jmax (1, transport->getQuarterNotesPerBar());
    into.beatsPerBar = transport->getBeatsPerBar();
}

// The new tempo and meter must be in the state before the parts are checked against them.
void RiffRecorder::takeTempoAndMeter (const Transport* transport) noexcept
{
    takeTempoAndMeter (state, transport);
    followTempoAndMeter();
}

// A tempo or meter change sizes every part that holds audio by the one rule (PartBars) at once, so
// the live loop is what a reload gives; a part being captured follows when the capture ends.
void RiffRecorder::followTempoAndMeter() noexcept
{
    // Free loops are not tied to bars, and resizing a part during a capture or ahead of a waiting
    // overdub would move the loop end those steps count on.
    if (state.freeMode || state.busy() || state.overdubPending)
        return;
    for (int s = 0; s < 2; ++s)
    {
        const auto& p = state.parts[s];
        // This runs in every block, so only parts with audio that were sized at another tempo or
        // meter are touched.
        if (p.loopLength > 0 && parts[s].left != nullptr && state.sizedAtOtherTempo (s))
            state.followTempo (s);
    }
}

// Walks the beats that fall inside this block, counted from the position where the count-in began.
// Beats are counted down first, and the capture then starts on the next bar line. With 4 beats
// left in a 4-beat bar, beats 0 to 3 bring the counter to 0 and beat 4, the first of the next bar,
// starts the take.
void RiffRecorder::runCountIn (const Transport& transport, int numSamples) noexcept
{
    const auto ppq = transport.getPpqPosition();
    // The first block of a count-in sets the anchor, which makes its own start beat 0 whatever the
    // transport position is.
    if (std::exchange (state.countInAnchorPending, false))
    {
        countInAnchorPpq = ppq;
        countInStarted = true;
    }
    const auto rel = ppq - countInAnchorPpq;
    // Quarter notes per sample: at 120 bpm and 48000 Hz a quarter note lasts 24000 samples.
    const auto perSample = state.bpm / (sampleRate * 60.0);
    const auto beat = transport.getPpqPerBeat();
    const auto n = transport.getBeatsPerBar();
    // The block counts as fully counted in until a start is found below, which then pulls this
    // back to the start sample.
    countInOffset = numSamples;
    if (perSample <= 0 || beat <= 0)
        return;

    const auto end = rel + perSample * numSamples;
    // The small tolerance keeps a beat that rounding put just behind the block start: a ratio of
    // 3.0000000001 still gives beat 3 instead of skipping to 4. The end is exclusive, so a beat on
    // the block boundary belongs to the next block.
    for (auto j = beat * std::ceil (rel / beat - 1e-9); j < end; j += beat)
    {
        if (state.mode != countingIn)
            break;
        const auto k = (int64_t)std::llround (j / beat);
        // The second modulo keeps the result within the bar for a negative beat number too, and a
        // meter of 0 beats treats each beat as a bar line.
        const auto beatInBar = n == 0 ? 0 : (int)(((k % n) + n) % n);
        if (state.countInDone)
        {
            if (beatInBar == 0)
            {
                state.countInDone = false;
                beginRecordingFromAudioThread();
                const auto m = state.mode;
                if (m == recording || m == overdubbing)
                {
                    // Converts the distance from the block start to the beat into samples. At 120
                    // bpm and 48000 Hz, a beat 0.01 quarter notes ahead gives sample 240.
                    loopStartOffset = juce::jlimit (0, numSamples, (int)std::llround ((j - rel) / perSample));
                    countInOffset = loopStartOffset;
                }
            }
        }
        else if (state.countInBeatsLeft > 0)
        {
            if (--state.countInBeatsLeft == 0)
                state.countInDone = true;
        }
    }
}

// Writes the input from loopStartOffset into the part being recorded, in runs cut at the end of
// the capture, of the block or of the buffer. One block can therefore finish a part and go on in
// the next.
void RiffRecorder::recordTake (const float* inLeft, const float* inRight, int numSamples) noexcept
{
    int i = loopStartOffset;
    if (state.leadIn)
    {
        const auto p = state.playingSection;
        const auto remaining = state.effectiveSectionLength (p) - state.playPosition;
        // During a lead-in the other part is still playing. While it fills the whole block there
        // is nothing to record yet; mixLoop moves the play position towards its end.
        if (numSamples <= remaining)
            return;
        // Another part follows before the one to record, so the lead-in goes on and mixLoop makes
        // the switch.
        if (state.successorOf (p) != state.recordingSection)
            return;
        takeBeginsAfterLeadIn();
        // With 100 samples left in a 256-sample block, mixLoop plays the old part up to sample 100
        // and the take gets the remaining 156 samples.
        leadInEndOffset = juce::jmax (remaining, 0);
        i = juce::jmax (remaining, 0);
    }

    while (i < numSamples)
    {
        const auto s = state.recordingSection;
        auto& p = part (s);
        if (p.left == nullptr)
            return;
        if (state.captureRemaining <= 0)
        {
            advanceOrFinishRecording();
            if (state.mode != recording)
            {
                // The take ended at input sample i, so mixLoop starts the loop there and not at
                // the block start.
                loopStartOffset = i;
                return;
            }
            continue;
        }
        // A full buffer ends the capture early, whatever length was still asked for, since writing
        // on would pass the end of the allocation.
        if (state.writePosition >= capacity)
        {
            state.captureRemaining = 0;
            advanceOrFinishRecording();
            loopStartOffset = i;
            return;
        }
        const auto w = state.writePosition;
        const auto m = juce::jmin (state.captureRemaining, numSamples - i, capacity - w);
        std::copy (inLeft + i, inLeft + i + m, p.left.get() + w);
        if (p.right != nullptr)
            std::copy (inRight + i, inRight + i + m, p.right.get() + w);
        // The peaks are spread over the expected length of the take; a free take has none yet, so
        // the whole capacity stands in for it.
        const auto takeLength =
            state.freeMode ? juce::jmax (capacity, 1) : state.samplesForBars (state.part (s).bars);
        accumulateRecordingPeaks (s, w, inLeft + i, inRight + i, m, takeLength);
        state.writePosition = w + m;
        i += m;
        if ((state.captureRemaining -= m) == 0)
        {
            advanceOrFinishRecording();
            if (state.mode != recording)
            {
                loopStartOffset = i;
                return;
            }
        }
    }
}

// Adds the input onto the parts being dubbed. The state is only read here: both passes start from
// the same position, and mixLoop later walks the same samples and moves the position and the
// countdown.
void RiffRecorder::addDub (const float* inLeft, const float* inRight, int numSamples) noexcept
{
    const auto start = loopStartOffset;
    const bool free = state.freeMode;

    // Walks the dub parts from the current position; the first pass copies what the dub is
    // about to change, the second adds the input.
    auto walk = [&] (bool add)
    {
        int c = start;
        int section = state.activeSection;
        int position = state.playPosition;
        int remaining = state.dubRemaining;
        int index = state.dubIndex;
        // The copying pass stops at the scratch size, while the adding pass covers the full block.
        const auto limit = add ? numSamples : scratchCount;
        while (c < limit && remaining > 0)
        {
            if (!isPart (section))
                return;
            auto& p = part (section);
            const auto length = state.part (section).loopLength;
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
                // Audio the part holds past its kept length (a crop) is not dubbed onto.
                const auto content = state.audibleSamples (section);
                // Inside the kept audio the input is summed, past it the input replaces what the
                // buffer holds. With 1000 kept samples, index 999 is a sum and index 1000 gets the
                // input alone. The clamp bounds what repeated passes can build up.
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
                // The dub of this part is complete, so the rest of the block goes to the start of
                // the next listed part, at most two in all.
                if (index + 1 < juce::jmin (state.dubCount, 2))
                {
                    ++index;
                    section = state.dubList[index];
                    if (!isPart (section))
                        return;
                    remaining = state.part (section).loopLength;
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
    // The copy has to come before the adding pass, or mixLoop would play back the input that was
    // just dubbed in.
    walk (false);
    walk (true);
}

void RiffRecorder::mixInto (float* const* channels, int numOutputChannels, int numSamples,
                            const Transport& transport)
{
    SectionBufferAccess access (*this);
    if (!access.isEntered())
        return;
    noteAudioBlock();
    takeTempoAndMeter (&transport);
    applyQueuedCommands (false);
    // The flag is cleared as it is read, so one request resets the voices once.
    if (std::exchange (state.drumVoicesResetPending, false))
        resetDrumVoices();
    // The drums come first because mixLoop moves the play position on to the end of the block.
    mixDrums (channels, numOutputChannels, numSamples, transport);
    mixLoop (channels, numOutputChannels, numSamples);
    // The scratch copy and the lead-in mark belong to this block only; left in place, they would
    // be used again by a mix that had no new input before it.
    scratchCount = 0;
    leadInEndOffset = -1;
    const auto m = state.mode;
    if (m == countingIn || m == recording || m == playing || m == paused || m == overdubbing)
        updateFormProgressFromPlayhead (transport.getPpqPosition(), juce::jmax (state.quarterNotesPerBar, 1));
    publish();
}

// Plays the current part sample by sample and makes the switches that fall inside the block: to
// the next part, into a waiting overdub, out of a finished dub, or from the lead-in to the take.
// It works on local copies of the position, so each exit has to leave the state consistent.
void RiffRecorder::mixLoop (float* const* channels, int numOutputChannels, int numSamples) noexcept
{
    if (state.drumsOnly)
        return;
    const auto m0 = state.mode;
    // True while a lead-in still runs, and also when recordTake ended it in this block and the old
    // part's last samples are yet to be played.
    const bool leadInSwitch = (m0 == recording && state.leadIn) || leadInEndOffset >= 0;
    if (channels == nullptr || channels[0] == nullptr || numOutputChannels < 1)
        return;
    if (!(m0 == playing || m0 == overdubbing || leadInSwitch))
        return;
    SectionBufferAccess access (*this);
    if (!access.isEntered())
        return;

    bool dubbing = m0 == overdubbing;
    int d = dubbing ? state.activeSection : state.playingSection;
    if (!isPart (d))
        d = state.activeSection;
    int length;
    if (dubbing)
    {
        length = state.part (d).loopLength;
        if (length <= 0 || part (d).left == nullptr)
            return;
    }
    else
    {
        length = state.effectiveSectionLength (d);
    }

    int pos = state.playPosition;
    int dubLeft = dubbing ? state.dubRemaining : 0;
    const auto end = leadInEndOffset >= 0 ? juce::jmin (leadInEndOffset, numSamples) : numSamples;
    const auto gain = loopGain.load();
    float* outL = channels[0];
    float* outR = (numOutputChannels > 1) ? channels[1] : nullptr;
    const bool leadInEnds = leadInEndOffset >= 0;

    for (int i = loopStartOffset; i < end; ++i)
    {
        if (pos >= length)
        {
            if (leadInSwitch && !dubbing && state.mode == recording)
            {
                // A lead-in moves through the form until it meets the part to record. There the
                // take begins and the loop falls silent for the rest of the block.
                const auto next = state.successorOf (d);
                if (next == state.recordingSection)
                {
                    takeBeginsAfterLeadIn();
                    state.playingSection = next;
                    state.playPosition = 0;
                    return;
                }
                state.playingSection = next;
                d = next;
                length = state.effectiveSectionLength (d);
                pos = 0;
            }
            else if (!dubbing)
            {
                const auto next = state.resolveNextPlaySection (d, state.looping);
                // No part follows, so the form ends at this sample and the rest of the block gets
                // no loop audio.
                if (next < 0)
                {
                    formEnds (d);
                    return;
                }
                state.playingSection = next;
                d = next;
                length = state.effectiveSectionLength (d);
                pos = 0;
                // A waiting overdub starts exactly as its part comes round, with the countdown and
                // length taken over from the step that starts it.
                if (state.overdubPending && next == state.pendingDubSection &&
                    state.part (next).loopLength > 0 && part (next).left != nullptr)
                {
                    pendingOverdubStarts (next);
                    dubbing = true;
                    dubLeft = state.dubRemaining;
                    length = state.part (next).loopLength;
                }
            }
            else
            {
                // A dub that outlasts its part wraps to the start and keeps layering; its
                // countdown runs on.
                pos = 0;
            }
        }

        const auto& p = part (d);
        // A dub also writes past the end of shorter content, so the whole loop is played then.
        // Otherwise only the kept audio sounds and the rest of the loop is silence.
        const auto audible = dubbing && state.part (d).contentLength < length
                                 ? length
                                 : juce::jmin (length, state.audibleSamples (d));
        if (pos < audible && p.left != nullptr)
        {
            float l, r;
            // These samples were saved before the dub changed them, so the loop is heard here
            // without the new input.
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
            // The position is stored before the call because advanceOverdubSection works on the
            // state. Afterwards the locals are reloaded for one of three outcomes: the next dub
            // part, a take that follows on, or plain playback.
            state.dubRemaining = 0;
            state.playPosition = pos < length ? pos : 0;
            state.playingSection = d;
            if (advanceOverdubSection())
            {
                d = state.activeSection;
                length = state.part (d).loopLength;
                dubLeft = state.dubRemaining;
                pos = 0;
            }
            else if (state.mode == recording)
            {
                state.playPosition = 0;
                state.playingSection = state.recordingSection;
                return;
            }
            else
            {
                dubbing = false;
                length = state.effectiveSectionLength (d);
                pos = state.playPosition;
            }
        }
    }

    if (!leadInEnds)
    {
        // A position equal to the length may be stored here; the wrap or the switch then happens
        // at the first sample of the next block.
        state.playPosition = pos;
        state.playingSection = d;
        if (dubbing)
            state.dubRemaining = dubLeft;
    }
    else
    {
        // The lead-in is over, so the play position already stands at the start of the part being
        // recorded.
        state.playPosition = 0;
        state.playingSection = state.recordingSection;
    }
}

//==============================================================================
void RiffRecorder::updateFormProgressFromPlayhead (double ppq, int qnPerBar) noexcept
{
    // Works out the position in bars as x. A count-in shows the start of the part to record, a
    // take follows the write position, and a lead-in or playback follows the playing part. In a
    // 4-bar part of 384000 samples, position 144000 gives x = 1.5, which is bar 1 at fraction 0.5.
    const auto m = state.mode;
    double x;
    int b;
    if (m == countingIn || (m == recording && !state.leadIn))
    {
        b = juce::jmax (1, state.part (state.recordingSection).bars);
        const auto len = juce::jmax (1, state.samplesForBars (b));
        const auto done = m == recording ? state.writePosition : 0;
        x = (double)done * b / len;
    }
    else if ((m == recording && state.leadIn) ||
             ((m == playing || m == paused || m == overdubbing) && !state.drumsOnly))
    {
        const auto p = state.playingSection;
        b = juce::jmax (1, state.part (p).bars);
        const auto len = juce::jmax (1, state.effectiveSectionLength (p));
        x = (double)b * juce::jlimit (0, len, state.playPosition) / len;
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
    // At the very end x equals the bar count, so the bar is held at the last one and the fraction
    // just below 1: x = 4 of 4 bars gives bar 3 and 0.999.
    const auto bar = juce::jlimit (0, b - 1, (int)std::floor (x));
    state.formBar = bar;
    state.formBarFraction = (float)juce::jlimit (0.0, 0.999, x - bar);
}

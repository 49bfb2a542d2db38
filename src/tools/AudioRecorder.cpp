/*
 * Records input into a pair of record blocks, copies a finished take into a pair of play blocks,
 * and mixes that take back into the output. An overdub goes into the record blocks while the take
 * plays, and stays separate until it is undone or the next overdub is armed. In each block the
 * audio thread calls prepareCaptureBlock, pushSamples, pushPracticeSamples and mixInto in that
 * order, while message-thread commands change the shared blocks under a BufferMutation. The atomic
 * state value decides what each call does, and generation counts changes so that a slow save can
 * tell whether the audio moved on.
 */
#include "tools/AudioRecorder.h"

#include "core/AtomicFile.h"
#include "core/FileExtensions.h"
#include "core/SaveFileName.h"
#include "core/ThreadContracts.h"

#include "audio_bus/Transport.h"
#include "storage/UserMediaPaths.h"
#include "tools/AudioFileFormats.h"

#include <cmath>

namespace
{
// The nearest integer, halves away from zero, of rate x length / old rate, within 0 ... capacity.
int roundedLength (double x, int capacity)
{
    // Tested before the cast, because converting a non-finite or too large double to int is
    // undefined.
    if (!std::isfinite (x) || x >= capacity)
        return capacity;
    return juce::jlimit (0, capacity, (int)std::round (x));
}

// Infinity would pass a plain comparison with zero, so finiteness is tested as well; NaN fails
// too.
bool isPositive (double rate)
{
    return std::isfinite (rate) && rate > 0.0;
}

// Linear interpolation of n samples at toRate from a source of sourceLength samples at fromRate.
void interpolateLinear (const float* source, int sourceLength, double fromRate, double toRate, float* out,
                        int n)
{
    for (int i = 0; i < n; ++i)
    {
        // The position is computed afresh from i, so no rounding error builds up over a long take.
        // Going from 44100 to 88200, i = 3 gives p = 1.5, halfway between source samples 1 and 2.
        const auto p = fromRate * i / toRate;
        const auto k = juce::jmin ((int)p, sourceLength - 1);
        // At the last sample both neighbours are the same one, so the slope is zero and the output
        // holds that sample instead of reading past the end.
        const auto k2 = juce::jmin (k + 1, sourceLength - 1);
        out[i] = source[k] + (source[k2] - source[k]) * (float)(p - k);
    }
}
// Reads the file a block at a time while interpolating, so that only one block of it is ever in
// memory: the length and rate in a header may be lies.
bool readInterpolated (juce::AudioFormatReader& reader, double fromRate, double toRate,
                       juce::AudioBuffer<float>& out)
{
    // The caller must have checked that the file has at least one sample, since the index clamps
    // below use length - 1.
    constexpr int blockSamples = 65536;
    const auto length = reader.lengthInSamples;
    juce::AudioBuffer<float> block (2, blockSamples);
    juce::int64 blockStart = 0;
    int blockLength = 0;
    for (int i = 0; i < out.getNumSamples(); ++i)
    {
        const auto p = fromRate * i / toRate;
        const auto k = juce::jmin ((juce::int64)p, length - 1);
        const auto k2 = juce::jmin (k + 1, length - 1);
        // Both neighbours must lie in the block. With samples 0 to 65535 loaded, k = 65535 needs
        // sample 65536, so the next block starts at 65535 and not after it. The initial
        // blockLength of 0 forces the first read.
        if (k < blockStart || k2 >= blockStart + blockLength)
        {
            blockStart = k;
            blockLength = (int)juce::jmin ((juce::int64)blockSamples, length - k);
            // Asking for both reader channels makes JUCE copy a mono file into both channels of
            // the block.
            if (!reader.read (&block, 0, blockLength, blockStart, true, true))
                return false;
        }
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto* source = block.getReadPointer (channel);
            const auto a = source[k - blockStart], b = source[k2 - blockStart];
            // The subtraction is done in double and only the fraction is cast, because a float
            // cannot hold a large sample position exactly.
            out.setSample (channel, i, a + (b - a) * (float)(p - (double)k));
        }
    }
    return true;
}
} // namespace

// Builds a block of capacity samples holding the source converted to newRate, with silence after
// it. An empty source still succeeds and gives a silent block, which is how blocks are first
// created. False means a capacity below 1 or a failed allocation, and destination is then empty.
bool buildRetainedAudio (juce::HeapBlock<float>& destination, const juce::HeapBlock<float>& source,
                         int sourceLength, double oldRate, double newRate, int capacity)
{
    destination.free();
    if (capacity < 1)
        return false;
    // The cleared memory supplies the silence after the n converted samples, so nothing below has
    // to fill the tail.
    destination.calloc ((size_t)capacity);
    if (destination == nullptr)
        return false;

    auto n = 0;
    if (sourceLength >= 1 && isPositive (oldRate) && isPositive (newRate))
        n = roundedLength (newRate * sourceLength / oldRate, capacity);
    if (sourceLength < 1 || source == nullptr)
        return true;

    // Equal rates copy the samples exactly, so a device restart at the same rate but another
    // capacity does not alter the take.
    if (oldRate == newRate)
    {
        std::copy (source.get(), source.get() + juce::jmin (n, sourceLength), destination.get());
        return true;
    }
    interpolateLinear (source.get(), sourceLength, oldRate, newRate, destination.get(), n);
    return true;
}

// ---- Handshake ------------------------------------------------------------------------------

bool AudioRecorder::beginBufferAccess() noexcept
{
    // The audio thread only tries to enter; when it fails, each caller returns at once and skips
    // its work for that block.
    return guard.tryEnter();
}

void AudioRecorder::endBufferAccess() noexcept
{
    guard.exit();
}

// prepare passes true, since it has to rebuild the blocks before audio can run. The commands pass
// false and give up without changing anything when they do not get in.
bool AudioRecorder::beginBufferMutation (bool waitWithoutLimit)
{
    TONVIK_ASSERT_NOT_AUDIO_THREAD();
    return guard.beginMutation (waitWithoutLimit);
}

void AudioRecorder::endBufferMutation()
{
    guard.endMutation();
}

// ---- Device start ---------------------------------------------------------------------------

int AudioRecorder::convertedLength (int length, double oldRate, double newRate, int newCapacity)
{
    // The same rounding as buildRetainedAudio, so a stored length matches the samples converted
    // there: 441000 samples going from 44100 to 48000 become 480000, or newCapacity if that is
    // smaller. Unusable rates or lengths give 0.
    if (!isPositive (oldRate) || !std::isfinite (newRate) || newCapacity < 1 || length < 1)
        return 0;
    return roundedLength (newRate * length / oldRate, newCapacity);
}

bool AudioRecorder::blocksExist() const
{
    for (const auto& block : blocks)
        if (block == nullptr)
            return false;
    return true;
}

// Fits the blocks to the device's rate and keeps the take, any pending dub and the practice audio,
// converted if the rate changed. It ends idle with playback at the start. If memory runs out, the
// old rate and capacity stay in force and allocationFailedFlag blocks arming, playback and loading
// until a later call succeeds.
void AudioRecorder::prepare (double rate, int, int channels)
{
    TONVIK_ASSERT_NOT_AUDIO_THREAD();
    BufferMutation mutation (*this, true);
    // A running capture is ended first, so that the lengths read below are final and the recording
    // has already become a take.
    if (capacity > 0)
        stopRecording();

    // A pending dub may have stopped early, yet its blocks are silent from there to the end of the
    // take, so the take's whole length is kept. Without a dub only the recorded part counts.
    const auto recordKeep = dubPending.load() ? takeLength.load() : recordPosition.load();
    const int keep[numBlocks] = {recordKeep,        recordKeep,        takeLength.load(),
                                 takeLength.load(), takeLength.load(), takeLength.load()};
    const auto r = juce::jmax (rate, 8000.0);
    const auto c = (int)(r * maximumTakeSeconds);
    numChannels = juce::jlimit (1, 2, channels);

    // The failure flag is part of the test, so after a failed rebuild the next call goes through
    // the full conversion even at an unchanged rate.
    if (r == sampleRate && c == capacity && !allocationFailedFlag.load() && blocksExist())
    {
        for (int b = 0; b < numBlocks; ++b)
        {
            const auto from = juce::jlimit (0, capacity, keep[b]);
            // Same size and rate: the kept samples stay where they are and only old material
            // beyond them is silenced.
            std::fill (blocks[b].get() + from, blocks[b].get() + capacity, 0.0f);
        }
    }
    else
    {
        // One block at a time, each old one released as soon as its successor holds it: a rebuild
        // never needs a second full set of blocks.
        int converted = 0;
        for (; converted < numBlocks; ++converted)
        {
            juce::HeapBlock<float> next;
            if (!buildRetainedAudio (next, blocks[converted], juce::jlimit (0, capacity, keep[converted]),
                                     sampleRate, r, c))
                break;
            // After the swap next owns the old block and frees it at the end of this pass, before
            // the following one allocates.
            std::swap (blocks[converted], next);
        }
        if (converted < numBlocks)
        {
            // Put the converted blocks back at the old rate, so the take survives the failure.
            for (int b = 0; b < converted; ++b)
            {
                juce::HeapBlock<float> previous;
                if (capacity >= 1 &&
                    buildRetainedAudio (previous, blocks[b], convertedLength (keep[b], sampleRate, r, c), r,
                                        sampleRate, capacity))
                    std::swap (blocks[b], previous);
                else
                    blocks[b].free();
            }
            // The blocks from index converted onward were never replaced, and sampleRate, capacity
            // and the stored lengths are still the old ones, so they agree with the restored
            // blocks.
            allocationFailedFlag.store (true);
            state.store (State::idle);
            return;
        }
    }

    allocationFailedFlag.store (false);
    // The old rate is read before it is overwritten, because both lengths below are converted from
    // it.
    const auto oldRate = sampleRate.load();
    sampleRate.store (r);
    capacity = c;
    recordPosition.store (convertedLength (recordKeep, oldRate, r, c));
    takeLength.store (convertedLength (takeLength.load(), oldRate, r, c));
    playPosition.store (0);
    practiceRangeLength = 0;
    state.store (State::idle);
    generation.fetch_add (1);
}

// ---- Audio thread ---------------------------------------------------------------------------

void AudioRecorder::prepareCaptureBlock (const Transport& transport, int numSamples) noexcept
{
    // Has to run before pushSamples in the same block: if the count-in ends inside this block,
    // pushSamples then already finds the new state and the offset at which to begin. mixInto
    // clears blockPrepared when the block is done.
    TONVIK_ASSERT_AUDIO_THREAD();
    BufferAccess access (*this);
    if (!access.isEntered())
        return;
    blockStartOffset = 0;
    blockPrepared = true;
    if (state.load() == State::countingIn)
        advanceCountIn (transport, numSamples);
}

void AudioRecorder::startCapture (int offset) noexcept
{
    // Moves from a count-in or a wait for input to the real capture, beginning offset samples into
    // the current block. An armed dub needs a take to play against and otherwise falls back to
    // idle.
    recordPosition.store (0);
    if (dubArmed.load())
    {
        if (takeLength.load() >= 1)
        {
            // Playback and recording both restart at 0, so sample k of the dub lines up with
            // sample k of the take.
            playPosition.store (0);
            dubLength.store (takeLength.load());
            state.store (State::overdubbing);
        }
        else
            state.store (State::idle);
        dubArmed.store (false);
    }
    else
        state.store (State::recording);
    blockStartOffset = offset;
}

void AudioRecorder::advanceCountIn (const Transport& transport, int numSamples) noexcept
{
    // Counts the whole-beat boundaries inside the block. With 4 beats left, the first three
    // boundaries only count down and the fourth starts the capture.
    if (state.load() != State::countingIn || numSamples < 1)
        return;
    // Beats per sample: 120 bpm at 48000 Hz gives 1/24000. From position 3.99 with one beat left,
    // the boundary at 4.0 is reached at i = 240, so samples 0 to 239 of the block are left out.
    const auto q = transport.getBpm() / (60.0 * sampleRate);
    const auto p0 = transport.getPpqPosition();
    // The transport's position is a running sum: a boundary it reaches within a rounding error
    // counts as reached, so the take starts on the click's sample.
    constexpr double tolerance = 1.0e-9;
    for (int i = 1; i <= numSamples; ++i)
    {
        // Compares the beat of sample i with that of the sample before it. The tolerance is on
        // both sides, so a boundary counted at one step is not found again at the next. A boundary
        // exactly at p0 belongs to the past and is not counted.
        if (std::floor (p0 + i * q + tolerance) == std::floor (p0 + (i - 1) * q + tolerance))
            continue;
        const auto left = countInBeatsLeft.load();
        countInBeatsLeft.store (juce::jmax (left, 1) - 1);
        if (left > 1)
            continue;
        startCapture (i);
        return;
    }
}

// Ends an overdub pass, called from pushSamples when the take's length is reached or from
// stopRecording. The play blocks are not touched; dubPending alone makes playback and saving add
// the record blocks to them.
void AudioRecorder::finishDub() noexcept
{
    const auto length = dubLength.load();
    if (length >= 1)
        recordPosition.store (juce::jmin (length, recordPosition.load()));
    dubPending.store (true);
    takePresent.store (true);
    unsaved.store (true);
    committedDubs.fetch_add (1);
    state.store (State::idle);
}

void AudioRecorder::pushSamples (const float* const* channels, int count, int n) noexcept
{
    TONVIK_ASSERT_AUDIO_THREAD();
    BufferAccess access (*this);
    if (!access.isEntered())
        return;
    if (!blockPrepared)
        blockStartOffset = 0;
    // Cleared before the early returns, so that a block which records nothing cannot leave an old
    // range for pushPracticeSamples.
    practiceRangeLength = 0;
    auto current = state.load();
    if (n < 1 || count < 1 || channels == nullptr || channels[0] == nullptr ||
        blocks[recordLeft] == nullptr ||
        (current != State::recording && current != State::overdubbing && current != State::waitingForInput))
        return;

    const auto* left = channels[0];
    // One-channel input is written to both record blocks.
    const auto* right = count >= 2 && channels[1] != nullptr ? channels[1] : left;
    auto skip = 0;
    if (current == State::waitingForInput)
    {
        // Drops the quiet samples before the first one at or above the threshold on either side.
        // In a block of 512 with the first loud sample at 100, capture starts there and 412
        // samples are kept. A block that is quiet throughout leaves the state waiting.
        while (skip < n && juce::jmax (std::abs (left[skip]), std::abs (right[skip])) < inputThreshold)
            ++skip;
        if (skip == n)
            return;
        startCapture (skip);
        // startCapture may have chosen recording, overdubbing or idle, so the state is read again.
        current = state.load();
    }
    else if (blockPrepared)
        skip = juce::jmin (juce::jmax (blockStartOffset, 0), n);

    const auto available = n - skip;
    const auto position = recordPosition.load();
    if (current == State::recording)
    {
        const auto room = capacity - position;
        if (room > 0 && available > 0)
        {
            const auto m = juce::jmin (room, available);
            std::copy (left + skip, left + skip + m, blocks[recordLeft].get() + position);
            std::copy (right + skip, right + skip + m, blocks[recordRight].get() + position);
            // Notes where these samples went, so that pushPracticeSamples can store the same
            // stretch at the same position. Overdubs leave no range, so the practice blocks follow
            // the recording only.
            practiceRangeStart = position;
            practiceRangeOffset = skip;
            practiceRangeLength = m;
            recordPosition.store (position + m);
            generation.fetch_add (1);
        }
        if (room <= 0 || recordPosition.load() >= capacity)
        {
            // A full capture only raises captureFull here. The copy into the play blocks is left
            // to the message thread, through finalizePendingCapture, stopRecording or
            // writeTakeToFile.
            state.store (State::idle);
            captureFull.store (true);
        }
    }
    else if (current == State::overdubbing)
    {
        // A dub cannot outgrow the take it is played against: dubLength was fixed when capture
        // began, and input beyond it is dropped.
        const auto room = dubLength.load() - position;
        if (room > 0 && available > 0)
        {
            const auto m = juce::jmin (room, available);
            std::copy (left + skip, left + skip + m, blocks[recordLeft].get() + position);
            std::copy (right + skip, right + skip + m, blocks[recordRight].get() + position);
            recordPosition.store (position + m);
            generation.fetch_add (1);
        }
        if (room <= 0 || recordPosition.load() >= dubLength.load())
            finishDub();
    }
}

// Stores the practice signal beside the input that pushSamples has just recorded, so it must
// follow that call in the same block.
void AudioRecorder::pushPracticeSamples (const float* const* channels, int count, int n,
                                         bool produced) noexcept
{
    TONVIK_ASSERT_AUDIO_THREAD();
    BufferAccess access (*this);
    if (!access.isEntered())
        return;
    // Taking the range also clears it, so a second call in the same block writes nothing.
    const auto length = std::exchange (practiceRangeLength, 0);
    if (length == 0 || blocks[practiceLeft] == nullptr || practiceRangeOffset + length > n)
        return;
    auto* left = blocks[practiceLeft].get() + practiceRangeStart;
    auto* right = blocks[practiceRight].get() + practiceRangeStart;
    if (count >= 1 && channels != nullptr && channels[0] != nullptr && produced)
    {
        const auto* sourceLeft = channels[0] + practiceRangeOffset;
        const auto* sourceRight =
            (count >= 2 && channels[1] != nullptr ? channels[1] : channels[0]) + practiceRangeOffset;
        std::copy (sourceLeft, sourceLeft + length, left);
        std::copy (sourceRight, sourceRight + length, right);
        practiceCaptured.store (true);
        generation.fetch_add (1);
    }
    else
    {
        // Without a practice signal the stretch is silenced, because the block may still hold
        // samples of an earlier take at these positions.
        std::fill (left, left + length, 0.0f);
        std::fill (right, right + length, 0.0f);
    }
}

void AudioRecorder::mixInto (float* const* channels, int count, int n, const Transport& transport)
{
    BufferAccess access (*this);
    if (!access.isEntered())
        return;
    // When prepareCaptureBlock was not called for this block, the count-in is advanced here
    // instead; doing both would count the beats twice.
    if (!blockPrepared && state.load() == State::countingIn)
        advanceCountIn (transport, n);
    blockPrepared = false;
    mixPlayback (channels, count, n);
}

// Adds the take to the output without clearing what is there. Playback that reaches the end goes
// idle unless looping is on.
void AudioRecorder::mixPlayback (float* const* channels, int count, int n) noexcept
{
    const auto current = state.load();
    if ((current != State::playing && current != State::overdubbing) || channels == nullptr || count < 1 ||
        n < 1)
        return;
    const auto length = takeLength.load();
    if (blocks[playLeft] == nullptr || length < 1)
        return;

    // An overdub that starts inside this block plays from the same offset at which pushSamples
    // began to record, which keeps the two aligned.
    const auto start = current == State::overdubbing ? juce::jmin (n, blockStartOffset) : 0;
    const auto gain = level.load();
    // During an overdub the record blocks are being written, so they are added only in plain
    // playback.
    const auto withDub = current == State::playing && dubPending.load();
    // An overdub wraps instead of going idle here, because its end has to go through finishDub to
    // be committed.
    const auto wrap = looping.load() || current == State::overdubbing;
    const auto* playL = blocks[playLeft].get();
    const auto* playR = numChannels == 2 ? blocks[playRight].get() : playL;
    const auto* dubL = blocks[recordLeft].get();
    const auto* dubR = blocks[recordRight] != nullptr ? blocks[recordRight].get() : dubL;
    auto* outL = channels[0];
    auto* outR = count >= 2 ? channels[1] : nullptr;
    auto position = playPosition.load();
    for (int i = start; i < n; ++i)
    {
        if (position >= length)
        {
            if (!wrap)
            {
                state.store (State::idle);
                break;
            }
            position = 0;
        }
        auto valueL = playL[position];
        auto valueR = playR[position];
        if (withDub)
        {
            valueL += dubL[position];
            valueR += dubR[position];
        }
        // The sum is limited before the gain is applied: a take at 0.9 with a dub at 0.9 makes
        // 1.8, which is held to 1.5 and then scaled.
        if (outL != nullptr)
            outL[i] += juce::jlimit (-1.5f, 1.5f, valueL) * gain;
        if (outR != nullptr)
            outR[i] += juce::jlimit (-1.5f, 1.5f, valueR) * gain;
        ++position;
    }
    playPosition.store (position);
}

// ---- Message thread commands ----------------------------------------------------------------

void AudioRecorder::copyRecordToPlay()
{
    // Turns what was recorded into the take; the caller must hold a BufferMutation. With nothing
    // recorded, or a block not allocated, there is no take afterwards.
    generation.fetch_add (1);
    const auto m = juce::jmin (capacity, recordPosition.load());
    if (m >= 1 && blocksExist())
    {
        std::copy (blocks[recordLeft].get(), blocks[recordLeft].get() + m, blocks[playLeft].get());
        // A mono take is stored on both sides, so that both play blocks are filled whatever the
        // channel count.
        const auto& sourceRight = numChannels == 2 ? blocks[recordRight] : blocks[recordLeft];
        std::copy (sourceRight.get(), sourceRight.get() + m, blocks[playRight].get());
        takeLength.store (m);
        playPosition.store (0);
        takePresent.store (true);
        unsaved.store (true);
        // The record blocks still hold these same samples; with dubPending left set, playback
        // would add the take to itself.
        dubPending.store (false);
        committedDubs.store (0);
        return;
    }
    forgetTake();
}

void AudioRecorder::forgetTake()
{
    // Only the lengths and flags are reset. The old samples stay in the blocks but count as
    // nothing once takeLength is 0.
    generation.fetch_add (1);
    takeLength.store (0);
    playPosition.store (0);
    takePresent.store (false);
    unsaved.store (false);
    dubPending.store (false);
    practiceCaptured.store (false);
    committedDubs.store (0);
}

void AudioRecorder::zeroRecord()
{
    // Clearing the take's length is enough, since a dub is never longer than that.
    const auto length = juce::jmin (takeLength.load(), capacity);
    for (const auto b : {recordLeft, recordRight})
        if (blocks[b] != nullptr && length > 0)
            std::fill (blocks[b].get(), blocks[b].get() + length, 0.0f);
    generation.fetch_add (1);
}

// Merges the pending dub into the take for good, so only the most recent dub can be undone. The
// sum must be made before zeroRecord erases the dub.
void AudioRecorder::bakeDubIntoPlay()
{
    if (!dubPending.load() || !blocksExist())
        return;
    generation.fetch_add (1);
    const auto length = juce::jmin (capacity, takeLength.load());
    for (const auto& [play, record] : {std::pair{playLeft, recordLeft}, std::pair{playRight, recordRight}})
        for (int i = 0; i < length; ++i)
            blocks[play][i] = juce::jlimit (-1.5f, 1.5f, blocks[play][i] + blocks[record][i]);
    zeroRecord();
    dubPending.store (false);
}

// Expects the caller to hold a BufferMutation. It ends plain playback only; an overdub keeps its
// state, though its play position also goes back to 0.
void AudioRecorder::stopPlaybackInside()
{
    if (state.load() == State::playing)
        state.store (State::idle);
    playPosition.store (0);
}

// Gives up the current take and prepares a new recording. A count-in takes precedence over waiting
// for input: with beats of 1 or more, waitForInput has no effect.
void AudioRecorder::armRecording (int beats, bool waitForInput, const juce::String& songTitle)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    BufferMutation mutation (*this, false);
    if (!mutation.isEntered() || allocationFailedFlag.load())
        return;
    captureFull.store (false);
    generation.fetch_add (1);
    stopPlaybackInside();
    recordPosition.store (0);
    takePresent.store (false);
    dubPending.store (false);
    practiceCaptured.store (false);
    dubArmed.store (false);
    dubLength.store (0);
    committedDubs.store (0);
    {
        const juce::ScopedLock scoped (labelLock);
        recordingTitle = songTitle;
        takeLabel = nextTakeName (recordingTitle);
    }
    countInBeatsLeft.store (juce::jmax (0, beats));
    state.store (beats >= 1 ? State::countingIn : waitForInput ? State::waitingForInput : State::recording);
}

// Prepares another layer over the existing take and does nothing when there is none. An earlier
// pending dub is merged first, which frees the record blocks for the new one.
void AudioRecorder::armOverdub (int beats, bool waitForInput)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    BufferMutation mutation (*this, false);
    if (!mutation.isEntered() || allocationFailedFlag.load() || !hasTake())
        return;
    stopPlaybackInside();
    bakeDubIntoPlay();
    // Remembered for undoLastDub: if the take was saved before this pass, undoing the pass makes
    // it count as saved again.
    unsavedBeforeDub.store (unsaved.load());
    // Silences the whole length in advance, so a dub that is stopped early adds nothing over the
    // rest of the take.
    zeroRecord();
    dubLength.store (takeLength.load());
    dubArmed.store (true);
    countInBeatsLeft.store (juce::jmax (0, beats));
    if (beats >= 1)
        state.store (State::countingIn);
    else if (waitForInput)
        state.store (State::waitingForInput);
    else
    {
        // With no count-in and no wait, startCapture is not called, so its work is done here.
        recordPosition.store (0);
        playPosition.store (0);
        dubArmed.store (false);
        blockStartOffset = 0;
        state.store (State::overdubbing);
    }
}

// Ends whatever capture is armed or running. A recording becomes the take, an overdub becomes the
// pending dub, and a dub that had not started is cancelled with the take unharmed. A recording
// stopped during its count-in has no samples, so no take is left.
void AudioRecorder::stopRecording()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    BufferMutation mutation (*this, false);
    if (!mutation.isEntered())
        return;
    // A full capture has already put the state to idle, so it must be handled before the state is
    // tested. The exchange makes sure it is copied only once.
    if (captureFull.exchange (false))
    {
        copyRecordToPlay();
        return;
    }
    const auto current = state.load();
    if (current != State::countingIn && current != State::recording && current != State::overdubbing &&
        current != State::waitingForInput)
        return;
    countInBeatsLeft.store (0);
    const auto armedDub = dubArmed.exchange (false);
    if ((current == State::countingIn || current == State::waitingForInput) && armedDub)
        state.store (State::idle);
    else if (current == State::overdubbing)
        finishDub();
    else
    {
        state.store (State::idle);
        copyRecordToPlay();
    }
}

void AudioRecorder::discardAndRestart()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    BufferMutation mutation (*this, false);
    if (!mutation.isEntered())
        return;
    captureFull.store (false);
    const auto current = state.load();
    const auto waiting = current == State::countingIn || current == State::waitingForInput;
    // For a dub only the new layer is dropped: the take remains, and the recorder goes idle
    // instead of starting again.
    if (current == State::overdubbing || (waiting && dubArmed.load()))
    {
        dubArmed.store (false);
        dubLength.store (0);
        countInBeatsLeft.store (0);
        recordPosition.store (0);
        state.store (State::idle);
        zeroRecord();
    }
    else if (current == State::recording || waiting)
    {
        recordPosition.store (0);
        takePresent.store (false);
        dubPending.store (false);
        practiceCaptured.store (false);
        dubArmed.store (false);
        committedDubs.store (0);
        countInBeatsLeft.store (0);
        blockStartOffset = 0;
        // A recording restarts at once from position 0, even from a count-in, which is not
        // repeated. A wait for input goes on waiting.
        state.store (current == State::waitingForInput ? State::waitingForInput : State::recording);
        const juce::ScopedLock scoped (labelLock);
        // Takes a fresh number, so the discarded attempt's name is not used again.
        takeLabel = nextTakeName (recordingTitle);
    }
}

// Makes a take of a recording that stopped because the blocks were full. It returns before asking
// for the guard when nothing is pending, and true means that a take is now present.
bool AudioRecorder::finalizePendingCapture()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (!captureFull.load())
        return false;
    BufferMutation mutation (*this, false);
    if (!mutation.isEntered())
        return false;
    if (captureFull.exchange (false))
        copyRecordToPlay();
    return hasTake();
}

void AudioRecorder::startPlayback()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    BufferMutation mutation (*this, false);
    const auto current = state.load();
    if (!mutation.isEntered() || allocationFailedFlag.load() || current == State::countingIn ||
        current == State::waitingForInput || !hasTake())
        return;
    // The overdub is committed first, so that the playback started here includes it.
    if (current == State::overdubbing)
        stopRecording();
    playPosition.store (0);
    state.store (State::playing);
}

void AudioRecorder::stopPlayback()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    BufferMutation mutation (*this, false);
    if (mutation.isEntered())
        stopPlaybackInside();
}

// Refused while a capture is armed or running, since the record blocks are then in use for it.
bool AudioRecorder::canUndoLastDub() const
{
    const auto current = state.load();
    return hasTake() && dubPending.load() && (current == State::idle || current == State::playing);
}

// The dub was never added to the play blocks, so dropping the flag and silencing the record blocks
// restores the take exactly.
void AudioRecorder::undoLastDub()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    BufferMutation mutation (*this, false);
    if (!mutation.isEntered() || !canUndoLastDub())
        return;
    dubPending.store (false);
    zeroRecord();
    unsaved.store (unsavedBeforeDub.load());
    committedDubs.store (juce::jmax (0, committedDubs.load() - 1));
    generation.fetch_add (1);
}

void AudioRecorder::markTakeUnsaved()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (hasTake())
        unsaved.store (true);
}

// Removes the take and cancels whatever is going on. Plain playback is stopped first, and the
// states that are left are the capture ones handled below.
void AudioRecorder::clearTake()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    BufferMutation mutation (*this, false);
    if (!mutation.isEntered())
        return;
    captureFull.store (false);
    stopPlaybackInside();
    const auto current = state.load();
    if (current == State::countingIn || current == State::recording || current == State::overdubbing ||
        current == State::waitingForInput)
    {
        countInBeatsLeft.store (0);
        dubArmed.store (false);
        dubLength.store (0);
        state.store (State::idle);
        recordPosition.store (0);
    }
    forgetTake();
}

void AudioRecorder::setLevelDb (float db)
{
    // Decibels become a linear factor: 0 dB gives 1, and the lower limit of -40 dB gives 0.01, so
    // the quietest setting is not silence.
    level.store (std::pow (10.0f, juce::jlimit (-40.0f, 6.0f, db) / 20.0f));
}

float AudioRecorder::getLevelDb() const
{
    const auto gain = level.load();
    // The logarithm needs a positive gain, and the lower limit absorbs rounding that would
    // otherwise show slightly less than -40.
    return gain > 0.0f ? juce::jmax (-40.0f, 20.0f * std::log10 (gain)) : -40.0f;
}

void AudioRecorder::setTakeLabel (const juce::String& label)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    const juce::ScopedLock scoped (labelLock);
    takeLabel = label;
}

juce::String AudioRecorder::getTakeLabel() const
{
    const juce::ScopedLock scoped (labelLock);
    return takeLabel;
}

juce::String AudioRecorder::getRecordingTitle() const
{
    const juce::ScopedLock scoped (labelLock);
    return recordingTitle;
}

double AudioRecorder::getTakeLengthSeconds() const
{
    const auto rate = sampleRate.load();
    return rate > 0.0 ? takeLength.load() / rate : 0.0;
}

double AudioRecorder::getRecordingElapsedSeconds() const
{
    const auto rate = sampleRate.load();
    const auto current = state.load();
    return rate > 0.0 && (current == State::recording || current == State::overdubbing)
               ? recordPosition.load() / rate
               : 0.0;
}

double AudioRecorder::getPlaybackElapsedSeconds() const
{
    const auto rate = sampleRate.load();
    return rate > 0.0 && state.load() == State::playing ? playPosition.load() / rate : 0.0;
}

// Returns a stereo copy of the play blocks, without a pending dub; a mono take has its left side
// in both channels. The buffer is empty when there is no take or the guard was not obtained.
juce::AudioBuffer<float> AudioRecorder::copyTake()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    BufferMutation mutation (*this, false);
    if (!mutation.isEntered() || !hasTake() || !blocksExist())
        return {};
    const auto length = takeLength.load();
    juce::AudioBuffer<float> copy (2, length);
    copy.copyFrom (0, 0, blocks[playLeft].get(), length);
    copy.copyFrom (1, 0, (numChannels == 2 ? blocks[playRight] : blocks[playLeft]).get(), length);
    return copy;
}

// ---- Take files -----------------------------------------------------------------------------

juce::String AudioRecorder::songFolderName (const juce::String& songTitle) const
{
    // Trailing dots and spaces are removed because Windows drops them from folder names:
    // "Intro..." becomes "Intro". A title of nothing else gives an empty name, which getTakeFolder
    // maps to the recordings folder itself.
    return juce::File::createLegalFileName (songTitle.trim()).trimCharactersAtEnd (". ");
}

juce::File AudioRecorder::getRecordingsDirectory() const
{
    return UserMediaPaths::subfolder ("Recordings");
}

juce::File AudioRecorder::getTakeFolder (const juce::String& songTitle) const
{
    const auto name = songFolderName (songTitle);
    const auto recordings = getRecordingsDirectory();
    return name.isEmpty() ? recordings : recordings.getChildFile (name);
}

// Gives the number after the highest one found on disk or handed out before. With "Take 1" and
// "Take 4" present the result is "Take 5", and gaps are not filled.
juce::String AudioRecorder::nextTakeName (const juce::String& songTitle)
{
    const auto folderName = songFolderName (songTitle);
    const auto prefix = folderName.isNotEmpty() ? folderName + " - Take " : juce::String ("Take ");
    const auto key = prefix.toLowerCase();
    // Numbers already handed out are remembered, so a take that was never saved does not pass its
    // number to the next one. The key is in lower case because the file names are compared without
    // regard to case.
    auto best = takeNumbers.count (key) > 0 ? takeNumbers[key] : 0;

    auto files = FileExtensions::filesIn (getRecordingsDirectory(), "wav");
    if (folderName.isNotEmpty())
        files.addArray (FileExtensions::filesIn (getTakeFolder (songTitle), "wav"));
    for (const auto& file : files)
    {
        const auto name = file.getFileNameWithoutExtension();
        if (!name.startsWithIgnoreCase (prefix))
            continue;
        const auto digits = name.substring (prefix.length()).initialSectionContainingOnly ("0123456789");
        // Nine digits at most keep the value within an int; a longer run of digits is cut to its
        // first nine.
        if (digits.isNotEmpty())
            best = juce::jmax (best, digits.substring (0, 9).getIntValue());
    }
    takeNumbers[key] = best + 1;
    return prefix + juce::String (best + 1);
}

// Works in three steps: copy the audio under the guard, write the file with the guard released so
// that recording and playback can go on, then mark the take as saved if nothing changed meanwhile.
// False means that nothing suitable was there to save or that the writing failed.
bool AudioRecorder::writeTakeToFile (const juce::File& requested, SaveContent content)
{
    juce::AudioBuffer<float> buffer;
    juce::int64 remembered = 0;
    double rate = 0.0;
    {
        BufferMutation mutation (*this, false);
        if (!mutation.isEntered())
            return false;
        // A recording that has just filled up is made the take first, so the file holds it and not
        // the state before it.
        if (captureFull.exchange (false))
            copyRecordToPlay();
        // Any other value is treated as the plain mix.
        if (content != practiceMix && content != dubOnly)
            content = mix;
        if (!hasTake() || blocks[playLeft] == nullptr || blocks[playRight] == nullptr ||
            (content == dubOnly && !dubPending.load()) ||
            (content == practiceMix && !practiceCaptured.load()))
            return false;

        const auto length = takeLength.load();
        buffer.setSize (numChannels, length);
        const auto stereo = numChannels == 2;
        const auto* recordL = blocks[recordLeft].get();
        const auto* recordR = blocks[recordRight] != nullptr ? blocks[recordRight].get() : recordL;
        if (content == dubOnly)
        {
            buffer.copyFrom (0, 0, recordL, length);
            if (stereo)
                buffer.copyFrom (1, 0, recordR, length);
        }
        else
        {
            const auto withDub = dubPending.load();
            const auto withPractice = content == practiceMix;
            const auto* playL = blocks[playLeft].get();
            const auto* playR = stereo ? blocks[playRight].get() : playL;
            const auto* practiceL = blocks[practiceLeft].get();
            const auto* practiceR =
                stereo && blocks[practiceRight] != nullptr ? blocks[practiceRight].get() : practiceL;
            for (int c = 0; c < numChannels; ++c)
            {
                auto* out = buffer.getWritePointer (c);
                for (int i = 0; i < length; ++i)
                {
                    auto value = c == 0 ? playL[i] : playR[i];
                    if (withDub)
                        value += c == 0 ? recordL[i] : recordR[i];
                    if (withPractice)
                        value += c == 0 ? practiceL[i] : practiceR[i];
                    // Play, dub and practice are summed and then limited to full scale, so 0.7 +
                    // 0.5 is written as 1.0. The dub-only branch copies its samples unlimited.
                    out[i] = juce::jlimit (-1.0f, 1.0f, value);
                }
            }
        }
        // Read while the guard is still held, so this number belongs to exactly the samples just
        // copied.
        remembered = generation.load();
        rate = sampleRate.load();
    }

    const auto target = SaveFileName::withExtension (requested, "wav");
    // Its folders made on the local disk would stand in for the missing media drive.
    if (UserMediaPaths::insideMissingRoot (target) || !target.getParentDirectory().createDirectory())
        return false;
    const auto replaced = AtomicFile::replaceLargeFile (
        target,
        [&buffer, rate] (const juce::File& temporary)
        {
            auto stream = std::make_unique<juce::FileOutputStream> (temporary, 16384);
            if (!stream->openedOk())
                return false;
            std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
                stream.get(), rate, (unsigned int)buffer.getNumChannels(), 32, {}, 0));
            if (writer == nullptr)
                return false;
            // The writer owns the stream from here on and deletes it; keeping it in the unique_ptr
            // too would delete it twice. If no writer was made, the unique_ptr still frees it.
            stream.release();
            return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        });
    if (!replaced)
        return false;

    BufferMutation mutation (*this, false);
    // If audio was recorded, dubbed or loaded during the write, the file no longer matches the
    // take, so the label and the unsaved flag stay as they are. The file itself was still written,
    // hence the result is true.
    if (mutation.isEntered() && generation.load() == remembered)
    {
        {
            const juce::ScopedLock scoped (labelLock);
            takeLabel = target.getFileNameWithoutExtension();
        }
        unsaved.store (false);
    }
    return true;
}

// Replaces the take with a file converted to the device's rate. Decoding runs without the guard,
// so the rate and capacity are noted first and checked again before the samples go in. Any failure
// before that point leaves the present take as it was.
bool AudioRecorder::loadFile (const juce::File& file, juce::AudioFormatManager* formats)
{
    if (!file.existsAsFile() || allocationFailedFlag.load())
        return false;
    juce::AudioFormatManager fallback;
    if (formats == nullptr)
    {
        registerAudioFileFormats (fallback);
        formats = &fallback;
    }
    std::unique_ptr<juce::AudioFormatReader> reader (formats->createReaderFor (file));
    if (reader == nullptr || !AudioFileLimits::isPlausible (*reader))
        return false;

    double r = 0.0;
    int c = 0;
    {
        BufferMutation mutation (*this, false);
        if (!mutation.isEntered())
            return false;
        r = sampleRate.load();
        c = capacity;
    }
    const auto f = reader->sampleRate;
    const auto fileLength = reader->lengthInSamples;
    if (!isPositive (f) || !isPositive (r) || fileLength < 1 || c < 1)
        return false;
    // Computed in double because a long file can exceed an int: 12 hours at 384000 Hz is over 16
    // billion samples. The result is cut to the capacity before the cast.
    const auto wanted = std::round (r * (double)fileLength / f);
    const auto n = (int)juce::jmin ((double)c, wanted);
    // A tiny file can round to nothing: one sample at 384000 Hz is 0.125 of a sample at 48000 Hz.
    if (n < 1)
        return false;
    juce::AudioBuffer<float> resampled (2, n);
    if (!readInterpolated (*reader, f, r, resampled))
        return false;

    BufferMutation mutation (*this, false);
    // A device restart during the decoding may have changed the rate or shrunk the blocks. The
    // samples would then play at the wrong speed or not fit, so the load is refused.
    if (!mutation.isEntered() || sampleRate != r || capacity < n || blocks[playLeft] == nullptr ||
        blocks[playRight] == nullptr)
        return false;
    state.store (State::idle);
    captureFull.store (false);
    std::copy (resampled.getReadPointer (0), resampled.getReadPointer (0) + n, blocks[playLeft].get());
    std::copy (resampled.getReadPointer (1), resampled.getReadPointer (1) + n, blocks[playRight].get());
    generation.fetch_add (1);
    takeLength.store (n);
    playPosition.store (0);
    takePresent.store (true);
    unsaved.store (false);
    dubPending.store (false);
    // The practice blocks belong to the replaced take, so a practice mix of the loaded file is
    // ruled out.
    practiceCaptured.store (false);
    committedDubs.store (0);
    // Tells the caller that the file was longer than the blocks and only its beginning was kept.
    loadShortened.store (wanted > c);
    const juce::ScopedLock scoped (labelLock);
    takeLabel = file.getFileNameWithoutExtension();
    recordingTitle = {};
    return true;
}

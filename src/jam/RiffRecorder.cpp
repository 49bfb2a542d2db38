/*
 * Sets up the recorder's buffers for the audio device and answers questions about lengths, bars
 * and coming part changes. prepare carries recorded and undo audio over to a new sample rate: it
 * builds everything in local buffers, swaps them in when all succeeded and publishes the new
 * state. The query methods work on a snapshot of the published state, so the values within one
 * answer belong together. Recording peaks are kept apart from that state in atomic bins, filled
 * block by block and read for display.
 */
#include "jam/RiffRecorder.h"
#include "core/ThreadContracts.h"
#include "tools/AudioRecorder.h"

#include <cmath>
#include <limits>

namespace
{
// Converts a length in samples to another rate, keeping its duration: 48000 samples at 48000 Hz
// become 44100 at 44100 Hz. Empty lengths and unusable rates give 0, and the result never exceeds
// the new capacity.
int rescaleLength (int length, double oldRate, double newRate, int newCapacity)
{
    if (length <= 0 || newCapacity <= 0 || !std::isfinite (oldRate) || oldRate <= 0 ||
        !std::isfinite (newRate) || newRate <= 0)
        return 0;
    const auto quotient = newRate * length / oldRate;
    // Checked before rounding, because a value too large for an int must not reach the cast.
    if (!std::isfinite (quotient) || quotient >= newCapacity)
        return newCapacity;
    return juce::jlimit (0, newCapacity, (int)std::lround (quotient));
}
} // namespace

uint64_t RiffRecorder::DrumHits::pack() const noexcept
{
    // This order is the format of the word and must match the field list in unpack. The kick takes
    // the lowest byte, so kick 1 and snare 2 pack to 0x0201.
    const uint8_t bytes[8] = {kick, snare, closedHat, ride, crash, openHat, highTom, floorTom};
    uint64_t word = 0;
    // Each byte is widened before the shift, since the last one moves by 56 bits.
    for (int i = 0; i < 8; ++i)
        word |= (uint64_t)bytes[i] << (8 * i);
    return word;
}

RiffRecorder::DrumHits RiffRecorder::DrumHits::unpack (uint64_t word) noexcept
{
    DrumHits h;
    // The same order as the byte list in pack; changing one alone would swap drums.
    uint8_t* fields[8] = {&h.kick,  &h.snare,   &h.closedHat, &h.ride,
                          &h.crash, &h.openHat, &h.highTom,   &h.floorTom};
    for (int i = 0; i < 8; ++i)
        *fields[i] = (uint8_t)((word >> (8 * i)) & 0xff);
    return h;
}

RiffRecorder::RiffRecorder()
{
    for (auto& p : parts)
        for (auto& bin : p.peaks)
            bin.store (0.0f);
    parts[0].style.store (0);
    parts[1].style.store (1);
    // Only part A starts armed, as in a default jam.
    state.parts[0].armed = true;
    // Gives readers a valid state even before the first prepare.
    published.publish (state);
}

RiffRecorder::~RiffRecorder() = default;

//==============================================================================
bool RiffRecorder::beginSectionBufferAccess() noexcept
{
    // While unprepared is set the guard is not entered at all, so endSectionBufferAccess belongs
    // only to a call that returned true.
    return !unprepared.load() && guard.tryEnter();
}

void RiffRecorder::endSectionBufferAccess() noexcept
{
    guard.exit();
}

bool RiffRecorder::beginSectionBufferMutation (bool waitWithoutLimit)
{
    return guard.beginMutation (waitWithoutLimit);
}

void RiffRecorder::endSectionBufferMutation()
{
    guard.endMutation();
}

//==============================================================================
void RiffRecorder::prepare (double newSampleRate, int maximumBlockSize, int newNumChannels)
{
    TONVIK_ASSERT_NOT_AUDIO_THREAD();
    // Held until the method returns, on the failure path too, so the buffers are not swapped under
    // a reader.
    SectionBufferMutation mutation (*this, true);
    // Waiting commands are applied while the state and buffers still belong to the old rate.
    applyQueuedCommands (true);

    // A capacity is set only by a successful prepare, so zero means there is nothing to stop or
    // convert.
    const bool wasPrepared = capacity > 0;
    const auto oldRate = sampleRate;
    if (wasPrepared)
        stepStop (true);

    const auto newRate = juce::jmax (newSampleRate, 8000.0);
    // Room for 60 seconds per channel, which is 2880000 samples at 48000 Hz.
    const auto capacityValue = std::floor (newRate * 60.0);
    const auto scratchSize = juce::jmax (maximumBlockSize, 1);

    juce::HeapBlock<float> newBuffers[2][4];
    juce::HeapBlock<float> newScratchLeft, newScratchRight;
    // Refuses an infinite or huge rate before the cast to int. Half the int range also leaves room
    // to add two positions without overflow.
    bool ok = std::isfinite (capacityValue) && capacityValue <= (double)std::numeric_limits<int>::max() / 2;
    const int newCapacity = ok ? (int)capacityValue : 0;
    for (int p = 0; p < 2 && ok; ++p)
    {
        auto& src = parts[p];
        const auto& srcS = state.parts[p];
        // The content can be longer than the loop, so the longer of the two decides how much audio
        // is carried over.
        const auto length = juce::jmax (srcS.loopLength, srcS.contentLength);
        // The first failure skips the remaining buffers. Until the swap only local blocks are
        // filled, so the live audio is untouched.
        ok = buildRetainedAudio (newBuffers[p][0], src.left, length, oldRate, newRate, newCapacity) &&
             buildRetainedAudio (newBuffers[p][1], src.right, length, oldRate, newRate, newCapacity) &&
             buildRetainedAudio (newBuffers[p][2], src.undoLeft, srcS.undoLength, oldRate, newRate,
                                 newCapacity) &&
             buildRetainedAudio (newBuffers[p][3], src.undoRight, srcS.undoLength, oldRate, newRate,
                                 newCapacity);
    }
    if (ok)
    {
        newScratchLeft.allocate ((size_t)scratchSize, true);
        newScratchRight.allocate ((size_t)scratchSize, true);
        ok = newScratchLeft != nullptr && newScratchRight != nullptr;
    }

    if (!ok)
    {
        // The old buffers and lengths stay; the audio side refuses every block until a later
        // prepare succeeds.
        unprepared.store (true);
        prepareFailed.store (true);
        state.mode = stopped;
        // Shows the stopped mode to readers although the rest of the state is unchanged.
        publish();
        return;
    }

    // Nothing from here on can refuse, so rate, capacity, buffers and lengths change together. The
    // old blocks end up in the local variables and are freed on return.
    sampleRate = newRate;
    numChannels = juce::jlimit (1, 2, newNumChannels);
    capacity = newCapacity;
    state.sampleRate = newRate;
    state.capacity = newCapacity;
    scratchCapacity = scratchSize;
    std::swap (scratchLeft, newScratchLeft);
    std::swap (scratchRight, newScratchRight);
    for (int p = 0; p < 2; ++p)
    {
        auto& dst = parts[p];
        auto& dstS = state.parts[p];
        std::swap (dst.left, newBuffers[p][0]);
        std::swap (dst.right, newBuffers[p][1]);
        std::swap (dst.undoLeft, newBuffers[p][2]);
        std::swap (dst.undoRight, newBuffers[p][3]);
        // The lengths must follow their audio: 96000 samples are 2 seconds at 48000 Hz, and must
        // become 192000 at 96000 Hz to stay so.
        dstS.loopLength = rescaleLength (dstS.loopLength, oldRate, newRate, newCapacity);
        dstS.contentLength = rescaleLength (dstS.contentLength, oldRate, newRate, newCapacity);
        dstS.undoLength = rescaleLength (dstS.undoLength, oldRate, newRate, newCapacity);
        dstS.keptLength = rescaleLength (dstS.keptLength, oldRate, newRate, newCapacity);
        dstS.undoContentLength = rescaleLength (dstS.undoContentLength, oldRate, newRate, newCapacity);
        dstS.undoKeptLength = rescaleLength (dstS.undoKeptLength, oldRate, newRate, newCapacity);
    }

    // Defaults belong to the first successful prepare only; a later device change keeps the styles
    // and arming in use.
    if (!firstPrepareDone)
    {
        parts[0].style.store (0);
        state.parts[0].armed = true;
        parts[1].style.store (1);
        state.parts[1].armed = false;
    }

    resetRecordingPeaks (sectionA);
    resetRecordingPeaks (sectionB);
    buildDrumTables();
    resetDrumVoices();

    // Positions and queue counts refer to the run that was stopped, so playback and recording
    // start afresh.
    state.mode = stopped;
    state.writePosition = 0;
    state.playPosition = 0;
    state.dubIndex = 0;
    state.formBar = 0;
    state.recordQueueCount = 0;
    state.captureRemaining = 0;
    loopStartOffset = 0;
    state.overdubPending = false;
    state.drumsOnly = false;
    state.overdubCountIn = false;
    state.playingSection = state.activeSection;
    // A later prepare keeps the dub count and the unsaved marks, because the takes they describe
    // were kept as well.
    if (!firstPrepareDone)
    {
        state.dubCount = 0;
        unsavedMask.store (0);
    }
    // Resampled audio has different samples and lengths, so it counts as new content even though
    // the take is the same.
    if (wasPrepared && oldRate != newRate)
        contentGeneration.fetch_add (1);

    firstPrepareDone = true;
    publish();
    prepareFailed.store (false);
    // Cleared last: the audio side gets in only when buffers, lengths and published state all fit
    // together.
    unprepared.store (false);
}

//==============================================================================
// Bar arithmetic for the window, on the published state.
int RiffRecorder::samplesForBars (int bars) const
{
    return snapshot().samplesForBars (bars);
}

int RiffRecorder::getBarsAt (Section section, double bpm, int quarterNotesPerBar) const
{
    // A local copy, so trying out another tempo changes neither the recorder nor its published
    // state.
    auto s = snapshot();
    s.bpm = bpm;
    s.quarterNotesPerBar = juce::jmax (1, quarterNotesPerBar);
    // The stored bars hold in free mode, while busy, without audio, or when the part is not sized
    // at another tempo.
    if (s.freeMode || s.busy() || !s.hasAudio (section) || !s.sizedAtOtherTempo (section))
        return s.part (section).bars;
    s.followTempo (section);
    return s.part (section).bars;
}

int RiffRecorder::captureSamplesFor (int section) const
{
    return snapshot().captureSamplesFor (section);
}

int RiffRecorder::effectiveSectionLength (int section) const
{
    return snapshot().effectiveSectionLength (section);
}

int RiffRecorder::resolveNextPlaySection (int section, bool wrap) const
{
    return snapshot().resolveNextPlaySection (section, wrap);
}

double RiffRecorder::getContentSeconds (int section) const
{
    const auto s = snapshot();
    // Guards the division below, since there may be no sample rate yet.
    if (s.sampleRate <= 0 || !isPart (section))
        return 0.0;
    return s.part (section).contentLength / s.sampleRate;
}

int RiffRecorder::getCapacity() const
{
    return snapshot().capacity;
}

double RiffRecorder::getSampleRate() const
{
    return snapshot().sampleRate;
}

int RiffRecorder::getUpcomingSectionChange (double& secondsOut) const
{
    // Set first, so a caller that gets -1 still reads 0 seconds.
    secondsOut = 0.0;
    // These locals hide the members of the same name, so the code below reads the snapshot and not
    // the live state.
    const auto state = snapshot();
    const auto sampleRate = state.sampleRate;
    if (sampleRate <= 0)
        return -1;
    const auto m = state.mode;
    // During the lead-in no change is announced, as the part's own capture has not begun.
    if (m == recording && !state.leadIn)
    {
        const auto index = state.recordQueueIndex;
        if (index + 1 < state.recordQueueCount && index + 1 < 2)
        {
            const auto entry = state.recordQueue[index + 1];
            // The same part queued again is no change, so the answer is then -1.
            if (entry != state.recordingSection)
            {
                secondsOut = juce::jmax (state.captureRemaining, 0) / sampleRate;
                return entry;
            }
        }
        return -1;
    }
    if (m == playing)
    {
        const auto p = state.playingSection;
        if (!isPart (p))
            return -1;
        // When looping, the search may wrap round to an earlier part. A result equal to the
        // current part only repeats it and is not reported.
        const auto next = state.resolveNextPlaySection (p, state.looping);
        if (next >= 0 && next != p)
        {
            // Without loop audio the time comes from the bars. With 4 bars, formBar 1 and a
            // fraction of 0.5, 2.5 bars remain; at 96000 samples a bar and 48000 Hz that is 5
            // seconds.
            if (state.drumsOnly)
            {
                const auto bars = juce::jmax (1, state.part (p).bars);
                secondsOut = juce::jmax (bars - state.formBar - state.formBarFraction, 0.0f) *
                             state.barSamples() / sampleRate;
            }
            else
            {
                // Never negative, even if the position has run past the end of the part.
                secondsOut =
                    juce::jmax (state.effectiveSectionLength (p) - state.playPosition, 0) / sampleRate;
            }
            return next;
        }
    }
    return -1;
}

//==============================================================================
void RiffRecorder::resetRecordingPeaks (int section)
{
    if (!isPart (section))
        return;
    for (auto& bin : part (section).peaks)
        bin.store (0.0f);
}

void RiffRecorder::accumulateRecordingPeaks (int section, int start, const float* left, const float* right,
                                             int count, int total) noexcept
{
    // Only the left channel is required; a missing right one is skipped below.
    if (left == nullptr || count <= 0 || total <= 0 || !isPart (section))
        return;
    auto& bins = part (section).peaks;
    int currentBin = -1;
    float running = 0.0f;
    auto flush = [&]
    {
        // A bin only rises here, so a peak from an earlier block that shares the bin is kept.
        // Reading and storing are two steps, which relies on one writer at a time.
        if (currentBin >= 0 && running > bins[currentBin].load())
            bins[currentBin].store (running);
    };
    for (int j = 0; j < count; ++j)
    {
        // 64 bits, because the product with peakBins below could overflow an int in a long take.
        const auto k = (int64_t)start + j;
        // Samples past the expected total have no bin and are dropped.
        if (k >= total)
            break;
        const auto bin = (int)juce::jlimit ((int64_t)0, (int64_t)peakBins - 1, k * peakBins / total);
        // The maximum is gathered locally and stored when the bin changes, so the atomics are not
        // touched for every sample.
        if (bin != currentBin)
        {
            flush();
            currentBin = bin;
            running = 0.0f;
        }
        auto value = std::abs (left[j]);
        if (right != nullptr)
            value = juce::jmax (value, std::abs (right[j]));
        running = juce::jmax (running, value);
    }
    // The last bin has no following change to store it.
    flush();
}

bool RiffRecorder::copyRecordingPeaks (int section, float* out, int count) const
{
    if (out == nullptr || count <= 0 || !isPart (section))
        return false;
    const auto& bins = part (section).peaks;
    for (int i = 0; i < count; ++i)
    {
        // Each output value covers the bins from first up to last. With more values than bins, at
        // least one bin is still read: at twice as many, values 0 and 1 both show bin 0.
        const auto first = (int)((int64_t)i * peakBins / count);
        const auto last =
            juce::jmin (peakBins, juce::jmax ((int)((int64_t)(i + 1) * peakBins / count), first + 1));
        float value = 0.0f;
        for (int b = first; b < last; ++b)
            value = juce::jmax (value, bins[b].load());
        // The bins hold raw sample peaks, which can exceed 1.
        out[i] = juce::jlimit (0.0f, 1.0f, value);
    }
    return true;
}

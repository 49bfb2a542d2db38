/*
 * Turns guitar input into a note with its cents, and mixes a reference tone into the output.
 * pushSamples averages input down to at most 48 kHz and writes it to a ring with one writer and
 * one reader; analyse takes the newest frame from there, filters it, searches it for a period at
 * two window lengths and maps the frequency to a note. The result goes out through atomics.
 * prepare must run first, since it sizes the buffers; it changes them inside a guard that
 * pushSamples, markInputLoss and analyse enter too, giving up at once when they cannot.
 */
#include "tools/Tuner.h"

#include "core/ThreadContracts.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;
// Upper limit for the lags detectYin can hold. The windows of 2048 and 3584 samples that analyse
// passes need 1024 and 1792.
constexpr int differenceSize = 2048;
constexpr float toneLevel = 0.18f;

// The sum of (a[j] - b[j])^2 over n samples, eight at a time in the compiler's vector types (SSE
// on x86-64): the analysis runs on every hop, and this loop is nearly all of its cost.
float squaredDifference (const float* a, const float* b, int n)
{
    using Lanes = float __attribute__ ((vector_size (16)));
    constexpr int lanes = (int)(sizeof (Lanes) / sizeof (float));
    Lanes first{}, second{};
    int j = 0;
    for (; j + 2 * lanes <= n; j += 2 * lanes)
    {
        Lanes x0, y0, x1, y1;
        // The second pointer is the first plus an arbitrary lag, so it is rarely on a 16-byte
        // boundary; memcpy loads it without needing alignment.
        std::memcpy (&x0, a + j, sizeof (Lanes));
        std::memcpy (&y0, b + j, sizeof (Lanes));
        std::memcpy (&x1, a + j + lanes, sizeof (Lanes));
        std::memcpy (&y1, b + j + lanes, sizeof (Lanes));
        const auto d0 = x0 - y0, d1 = x1 - y1;
        first += d0 * d0;
        second += d1 * d1;
    }
    const auto both = first + second;
    auto sum = (both[0] + both[1]) + (both[2] + both[3]);
    // Takes the up to seven samples left when n is not a multiple of eight.
    for (; j < n; ++j)
    {
        const auto delta = a[j] - b[j];
        sum += delta * delta;
    }
    return sum;
}
} // namespace

void Tuner::prepare (double sampleRate)
{
    TONVIK_ASSERT_NOT_AUDIO_THREAD();
    guard.beginMutation (true);

    deviceRate = juce::jmax (sampleRate, 8000.0);
    // Rounding up keeps the analysis rate at or below 48 kHz: 44100 gives 1, 96000 gives 2, and
    // 88200 gives 2 with an analysis rate of 44100.
    decimation = juce::jmax (1, (int)std::ceil (deviceRate / 48000.0));
    analysisRate = deviceRate / decimation;
    decimationCount = 0;
    decimationSum = 0.0f;
    ring.assign ((size_t)ringSize, 0.0f);
    lossBefore.assign ((size_t)ringSize, 0);
    droppedSinceLastWrite = false;
    frame.assign ((size_t)frameSize, 0.0f);
    difference.assign ((size_t)differenceSize, 0.0f);
    writeIndex.store (0);
    readIndex.store (0);
    keptSamples = 0;
    tonePhase = 0.0;
    toneGain = 0.0f;
    reset();
    guard.endMutation();
}

void Tuner::reset()
{
    frequency.store (0.0f);
    cents.store (0.0f);
    midiNote.store (-1);
    detected.store (false);
    missedSamples = 0;
    previousHz = 0.0f;
    heldNote = -1;
    smoothedCents = 0.0f;
}

bool Tuner::beginRead()
{
    return guard.tryEnter();
}

void Tuner::endRead()
{
    guard.exit();
}

int Tuner::availableSamples() const
{
    // The ring size is added before the remainder because write may have wrapped below read: 10 -
    // 8000 + 8192 gives 202.
    return (writeIndex.load (std::memory_order_acquire) - readIndex.load (std::memory_order_acquire) +
            ringSize) %
           ringSize;
}

void Tuner::pushSamples (const float* samples, int numSamples) noexcept
{
    TONVIK_ASSERT_AUDIO_THREAD();
    if (!beginRead())
        return;
    if (samples != nullptr && numSamples >= 1 && !ring.empty())
    {
        auto write = writeIndex.load (std::memory_order_relaxed);
        const auto read = readIndex.load (std::memory_order_acquire);
        for (int i = 0; i < numSamples; ++i)
        {
            decimationSum += samples[i];
            if (++decimationCount < decimation)
                continue;
            const auto value = decimationSum / (float)decimation;
            decimationSum = 0.0f;
            decimationCount = 0;
            // One slot stays empty so that equal indices can only mean an empty ring; it holds at
            // most 8191 samples.
            const auto next = (write + 1) % ringSize;
            if (next == read)
            {
                // The rest of the block is given up as well. The flag lasts across blocks until a
                // sample is stored again, and that sample carries the mark.
                droppedSinceLastWrite = true;
                break;
            }
            ring[(size_t)write] = value;
            lossBefore[(size_t)write] = droppedSinceLastWrite ? 1 : 0;
            droppedSinceLastWrite = false;
            write = next;
        }
        // The release store comes after the samples and their loss marks, so a reader that
        // acquires this index sees both complete.
        writeIndex.store (write, std::memory_order_release);
    }
    endRead();
}

void Tuner::markInputLoss() noexcept
{
    TONVIK_ASSERT_AUDIO_THREAD();
    if (!beginRead())
        return;
    droppedSinceLastWrite = true;
    endRead();
}

void Tuner::analyse()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (!beginRead())
        return;
    if (frame.empty() || ring.empty())
    {
        endRead();
        return;
    }

    // Frames overlap: each analysis takes the newest frame once a hop of new samples came, and
    // keeps all but a hop of it from the writer for the next one.
    const auto write = writeIndex.load (std::memory_order_acquire);
    const auto read = readIndex.load (std::memory_order_relaxed);
    const auto unread = (write - read + ringSize) % ringSize;
    if (unread < frameSize)
    {
        endRead();
        return;
    }
    // When analysis ran late, more than a frame is unread; the older samples are passed over and
    // only the newest 4096 are used.
    const auto first = (write - frameSize + ringSize) % ringSize;
    // A frame that joins the audio before a loss to the audio after it reads a steady, wrong pitch:
    // start again at the first sample after the latest loss and wait for a whole frame from there.
    // The audio skipped is audio without a reading, as silence is, so losses that come more often
    // than a frame cannot keep a note on the screen.
    for (int i = frameSize - 1; i > 0; --i)
    {
        const auto slot = (first + i) % ringSize;
        if (lossBefore[(size_t)slot] != 0)
        {
            // The marked sample becomes the oldest unread one. In a later frame that begins there
            // it sits at index 0, which the loop leaves out because a loss before the first sample
            // splits nothing.
            readIndex.store (slot, std::memory_order_release);
            const auto skipped = (slot - read + ringSize) % ringSize;
            // Samples kept from the last frame were counted then, so only the others count as
            // missed. With 3840 kept, skipping 4000 counts 160 and skipping 1000 counts none.
            miss (juce::jmax (0, skipped - keptSamples));
            keptSamples = juce::jmax (0, keptSamples - skipped);
            endRead();
            return;
        }
    }
    for (int i = 0; i < frameSize; ++i)
        frame[(size_t)i] = ring[(size_t)((first + i) % ringSize)];
    readIndex.store ((first + hopSize) % ringSize, std::memory_order_release);
    // Audio that arrived since the last analysis, the time base for misses and smoothing: normally
    // 4096 - 3840 = 256, more when the timer was late.
    const auto advance = unread - keptSamples;
    keptSamples = frameSize - hopSize;

    double energy = 0.0;
    // The level comes from the newest quarter of the frame, so a faded note is noticed early. It
    // must be measured before prepareAnalysisFrame scales the peak to 1. The threshold is lower
    // while a note is shown, which stops flicker near the limit.
    for (int i = frameSize - 1024; i < frameSize; ++i)
        energy += (double)frame[(size_t)i] * frame[(size_t)i];
    const auto rms = std::sqrt (energy / 1024.0);
    if (rms < (detected.load() ? 2.0e-4 : 3.5e-4))
    {
        miss (advance);
        endRead();
        return;
    }

    prepareAnalysisFrame();
    auto shortAperiodicity = 1.0f, longAperiodicity = 1.0f;
    // Both windows end at the newest sample. The short one follows a new note sooner but at 48 kHz
    // reaches down only to about 47 Hz; the long one covers the low notes to 30 Hz.
    const auto fs = detectYin (frame.data() + 2048, 2048, &shortAperiodicity);
    const auto fl = detectYin (frame.data() + 512, 3584, &longAperiodicity);
    float f = 0.0f;
    // From 190 Hz up the short window wins even if its aperiodicity is up to 0.05 worse; below
    // that it must be strictly better. With 0.08 against 0.04, a short reading of 330 Hz is taken,
    // but one of 110 Hz yields to the long window.
    if (fs > 0.0f && fl > 0.0f)
        f = (fs >= 190.0f && shortAperiodicity <= longAperiodicity + 0.05f) ? fs
            : shortAperiodicity < longAperiodicity                          ? fs
                                                                            : fl;
    else
        f = fs > 0.0f ? fs : fl;

    int note = 0;
    float noteCents = 0.0f;
    if (!mapFrequency (f, note, noteCents))
    {
        miss (advance);
        endRead();
        return;
    }
    // Frames that straddle a change of pitch read in between; while a note is shown, another note
    // is taken once two analyses in a row agree on its pitch.
    const auto agreesWithLast = previousHz > 0.0f && std::abs (1200.0f * std::log2 (f / previousHz)) < 15.0f;
    previousHz = f;
    // A reading still waiting for confirmation also counts as one, so the shown note does not time
    // out meanwhile.
    missedSamples = 0;
    if (detected.load() && note != midiNote.load() && !agreesWithLast)
    {
        endRead();
        return;
    }
    heldNote = note;
    // The same smoothing per second of audio however often the analysis runs.
    const auto follow = 1.0f - std::pow (0.72f, (float)advance / (float)frameSize);
    // Smoothing damps the jitter of a held pitch; a reading far from it is a new pitch (or the
    // first frame wholly inside the note) and is shown as it is.
    if (detected.load() && note == midiNote.load() && std::abs (noteCents - smoothedCents) < 5.0f)
        noteCents = smoothedCents + (noteCents - smoothedCents) * follow;
    // By the factor above, a hop of 256 moves the shown cents about 2 percent towards the reading
    // and a full frame 28 percent.
    smoothedCents = noteCents;
    frequency.store (f);
    cents.store (noteCents);
    midiNote.store (note);
    detected.store (true);
    endRead();
}

void Tuner::miss (int newSamples)
{
    // A gap breaks the run, so a different note needs two new agreeing readings after it.
    previousHz = 0.0f;
    // A shown note clears after ten frames' worth of audio without a reading. The count stops
    // there: a tuner left open in silence would otherwise count past what an int holds.
    constexpr int clearAfter = 10 * frameSize;
    missedSamples = juce::jmin (clearAfter, missedSamples + newSamples);
    if (missedSamples >= clearAfter)
    {
        detected.store (false);
        midiNote.store (-1);
        heldNote = -1;
        smoothedCents = 0.0f;
    }
}

void Tuner::prepareAnalysisFrame()
{
    double sum = 0.0;
    for (const auto value : frame)
        sum += value;
    const auto mean = (float)(sum / frameSize);

    const auto a = (float)std::exp (-twoPi * 25.0 / analysisRate);
    const auto c = (float)std::exp (-twoPi * 1400.0 / analysisRate);
    // Starting from the first sample makes the high-pass begin without a step.
    auto previousX = frame[0] - mean;
    auto y = 0.0f, z = 0.0f, peak = 0.0f;
    for (auto& value : frame)
    {
        const auto x = value - mean;
        // One-pole high-pass at about 25 Hz against rumble, then a low-pass at about 1400 Hz that
        // weakens overtones above the tuner's range.
        y = a * (y + x - previousX);
        previousX = x;
        z = z + (1.0f - c) * (y - z);
        value = z;
        peak = juce::jmax (peak, std::abs (z));
    }
    if (peak > 1.0e-6f)
        for (auto& value : frame)
            value *= 1.0f / peak;
}

float Tuner::detectYin (const float* s, int n, float* aperiodicity) const
{
    if (aperiodicity != nullptr)
        *aperiodicity = 1.0f;
    if (s == nullptr || n < 4 || difference.empty())
        return 0.0f;

    // Each comparison spans half samples and the lag stays below half, so no read passes the end
    // of the window.
    const auto half = juce::jmin (n / 2, differenceSize);
    auto* r = difference.data();
    r[0] = 1.0f;
    auto running = 0.0f;
    for (int tau = 1; tau < half; ++tau)
    {
        const auto d = squaredDifference (s, s + tau, half);
        running += d;
        // Divides the difference by its mean over all lags so far. It stays near 1 for small lags
        // and drops towards 0 at a period; a constant signal gives 1, which means no pitch.
        r[tau] = running > 0.0f ? d * (float)tau / running : 1.0f;
    }

    // At 48 kHz the lags run from 40 (1200 Hz) to 1600 (30 Hz), or less when the window is short.
    const auto tauMin = juce::jmax (2, (int)(analysisRate / 1200.0));
    const auto tauMax = juce::jmin (half - 1, (int)(analysisRate / 30.0));
    if (tauMax <= tauMin)
        return 0.0f;

    auto minimum = 1.0f;
    auto minimumIndex = -1;
    auto found = -1;
    for (int tau = tauMin; tau <= tauMax; ++tau)
    {
        if (r[tau] < minimum)
        {
            minimum = r[tau];
            minimumIndex = tau;
        }
        // Takes the first clear dip and walks down to its bottom. Multiples of the period dip as
        // well, so the deepest one could read an octave too low.
        if (found < 0 && r[tau] < 0.15f)
        {
            found = tau;
            while (found + 1 <= tauMax && r[found + 1] < r[found])
                ++found;
        }
    }
    if (found < 0)
    {
        // Without a clear dip the deepest one still serves up to 0.32; beyond that there is no
        // pitch.
        if (minimumIndex < 0 || minimum > 0.32f)
            return 0.0f;
        found = minimumIndex;
    }
    if (aperiodicity != nullptr)
        *aperiodicity = r[found];

    auto t = (float)found;
    if (found > 0 && found < half - 1)
    {
        // Fits a parabola through the dip and its neighbours for a lag between samples. Values
        // 0.20, 0.10, 0.12 shift it by 0.08 / 0.24, a third of a sample.
        const auto den = 2.0f * (r[found - 1] - 2.0f * r[found] + r[found + 1]);
        if (std::abs (den) > 1.0e-6f)
            t += (r[found - 1] - r[found + 1]) / den;
    }
    return t > 0.0f ? (float)(analysisRate / t) : 0.0f;
}

bool Tuner::mapFrequency (float hz, int& note, float& noteCents) const
{
    // Written as a negation so that NaN is refused too.
    if (!(hz >= 30.0f && hz <= 1200.0f))
        return false;
    const auto p = 69.0f + 12.0f * std::log2 (hz / a4.load()) - centOffset.load() / 100.0f;
    // The held note keeps 60 cents either side, so a pitch near the midpoint does not flip: 69.55
    // reads as 69 at +55 while 69 is held, otherwise as 70 at -45.
    if (heldNote >= 0 && std::abs (p - (float)heldNote) * 100.0f < 60.0f)
        note = heldNote;
    else
        note = juce::jlimit (0, 127, (int)std::nearbyint (p));
    noteCents = (p - (float)note) * 100.0f;
    return true;
}

float Tuner::midiToHz (int note) const
{
    // Inverse of mapFrequency, with the same offset, so a drone tuned to this pitch reads as zero
    // cents.
    const auto n = juce::jlimit (0, 127, note);
    return a4.load() * std::pow (2.0f, ((float)n - 69.0f + centOffset.load() / 100.0f) / 12.0f);
}

const char* Tuner::getNoteName (int note)
{
    static const char* const names[] = {"C", "D\xe2\x99\xad", "D", "E\xe2\x99\xad", "E", "F", "G\xe2\x99\xad",
                                        "G", "A\xe2\x99\xad", "A", "B\xe2\x99\xad", "B"};
    return note >= 0 && note <= 127 ? names[note % 12] : "-";
}

int Tuner::getNoteOctave (int note)
{
    return note >= 0 && note <= 127 ? note / 12 - 1 : 0;
}

void Tuner::mixTone (float* const* channels, int numChannels, int numSamples) noexcept
{
    TONVIK_ASSERT_AUDIO_THREAD();
    if (channels == nullptr || numChannels < 1 || numSamples < 1)
        return;
    const auto on = toneEnabled.load();
    const auto target = on ? toneLevel : 0.0f;
    // After switching off, rendering goes on until the gain has faded, which avoids a click.
    if (!on && toneGain < 1.0e-4f)
        return;

    const auto f = juce::jlimit (30.0f, 1200.0f, midiToHz (toneNote.load()));
    const auto phaseStep = twoPi * f / deviceRate;
    // A full-scale ramp would take 8 ms; reaching the 0.18 level takes about 1.4 ms.
    const auto gainStep = (float)(1.0 / juce::jmax (0.008 * deviceRate, 1.0));

    static constexpr float base[] = {1.0f, 0.52f, 0.30f, 0.17f, 0.11f, 0.07f, 0.04f};
    float weights[7];
    for (int k = 0; k < 7; ++k)
        weights[k] = k == 0       ? 1.0f
                     : f < 110.0f ? base[k] / (1.0f + 0.22f * (float)k)
                     : f > 330.0f ? base[k] * (1.0f + 0.04f * (float)k)
                                  : base[k];

    for (int i = 0; i < numSamples; ++i)
    {
        toneGain = toneGain < target ? juce::jmin (target, toneGain + gainStep)
                                     : juce::jmax (target, toneGain - gainStep);
        auto h = 0.0f;
        for (int k = 0; k < 7; ++k)
            h += weights[k] * (float)std::sin ((k + 1) * tonePhase);
        // tanh bounds the summed partials, so the tone stays within toneGain however they add up.
        const auto sample = std::tanh (0.55f * h) * toneGain;
        tonePhase += phaseStep;
        // The partials are whole multiples of the phase, so taking off a full turn leaves no jump.
        if (tonePhase >= twoPi)
            tonePhase -= twoPi;
        for (int c = 0; c < numChannels; ++c)
            if (channels[c] != nullptr)
                channels[c][i] += sample;
    }
}

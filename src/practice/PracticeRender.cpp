// The backing-track render: decode, change the key by resampling, change the tempo by a
// waveform-similarity overlap-add stretch. Runs on a render thread.
#include "practice/PracticePlayer.h"

#include "tools/AudioFileFormats.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <sys/mman.h>
#include <vector>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14
#endif

// The vector loops get a second build for wider vectors, picked when the program loads. Not
// under ThreadSanitizer: the picking runs while the program is relocated, before the sanitizer's
// runtime is up, and its instrumented code crashes the program there.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define TONVIK_WIDER_VECTORS __attribute__ ((target_clones ("avx2", "default")))
#else
#define TONVIK_WIDER_VECTORS
#endif

void registerPracticeAudioFormats (juce::AudioFormatManager& formats)
{
    registerAudioFileFormats (formats);
}

namespace
{
const juce::String unreadableText{
    "Could not read this audio file. Relink a WAV or another supported audio file."};
const juce::String tooLongText{
    "This file is too long. Import a track under 20 minutes (64 million samples)."};
const juce::String undecodableText{"The audio file could not be decoded."};

constexpr juce::int64 maximumSamples = 64000000;
constexpr int windowLength = 2048;
constexpr int searchRadius = 256;
constexpr int searchStep = 4;
constexpr int blockSamples = PracticePlayer::blockSamples;

bool cancelled (const std::atomic<bool>& cancel)
{
    return cancel.load();
}

// A fresh page costs a fault when it is first written, and on some machines the faults of a
// whole-track buffer cost more than the stretch itself. Huge pages and faulting the buffer in
// ahead, a few megabytes per request so that a cancel is still seen, save most of that. Both are
// hints: where the kernel lacks them the pages fault in as they are written. False when cancelled.
bool faultIn (juce::AudioBuffer<float>& buffer, const std::atomic<bool>& cancel)
{
    constexpr uintptr_t page = 4096, hugePage = (uintptr_t)1 << 21, step = (uintptr_t)8 << 20;
    const auto n = (size_t)buffer.getNumSamples();
    auto first = (uintptr_t)juce::jmin (buffer.getWritePointer (0), buffer.getWritePointer (1));
    const auto last = (uintptr_t)(juce::jmax (buffer.getWritePointer (0), buffer.getWritePointer (1)) + n);
    const auto hugeFirst = (first + hugePage - 1) & ~(hugePage - 1), hugeLast = last & ~(hugePage - 1);
    if (hugeLast > hugeFirst)
        ::madvise ((void*)hugeFirst, hugeLast - hugeFirst, MADV_HUGEPAGE);
    first = (first + page - 1) & ~(page - 1);
    for (auto at = first; at + page <= last; at += step)
    {
        if (cancelled (cancel))
            return false;
        ::madvise ((void*)at, (juce::jmin (at + step, last) - at) & ~(page - 1), MADV_POPULATE_WRITE);
    }
    return true;
}

enum class Outcome
{
    done,
    cancelled,
    unreadable
};

// Samples [start, end) of a two-channel track that is produced in blocks of 16384 from its start
// as the stretch moves forward; samples behind the stretch are dropped. The stretch never holds
// more than a few blocks, so the decoded and resampled tracks are never whole in memory.
class TrackWindow
{
public:
    // Fills count samples of both channels from the given sample on.
    using Producer = std::function<Outcome (float* left, float* right, int first, int count)>;

    TrackWindow (int length, Producer producer)
        : total (length), produce (std::move (producer)), left ((size_t)(4 * blockSamples)),
          right ((size_t)(4 * blockSamples))
    {
    }

    // Makes samples [from, to) available; the samples before from may be dropped.
    Outcome ensure (int from, int to)
    {
        to = juce::jmin (to, total);
        if (to <= end)
            return Outcome::done;
        const int newEnd = (int)juce::jmin ((juce::int64)total, ((juce::int64)to + blockSamples - 1) /
                                                                    blockSamples * blockSamples);
        if ((size_t)(newEnd - start) > left.size())
        {
            const int keep = juce::jlimit (start, end, from);
            std::memmove (left.data(), left.data() + (keep - start), sizeof (float) * (size_t)(end - keep));
            std::memmove (right.data(), right.data() + (keep - start), sizeof (float) * (size_t)(end - keep));
            start = keep;
            if ((size_t)(newEnd - start) > left.size())
            {
                left.resize ((size_t)(newEnd - start));
                right.resize ((size_t)(newEnd - start));
            }
        }
        for (; end < newEnd; end += juce::jmin (blockSamples, newEnd - end))
        {
            const int count = juce::jmin (blockSamples, newEnd - end);
            const auto outcome =
                produce (left.data() + (end - start), right.data() + (end - start), end, count);
            if (outcome != Outcome::done)
                return outcome;
        }
        return Outcome::done;
    }

    const float* at (int channel, int index) const
    {
        return (channel == 0 ? left : right).data() + (index - start);
    }

private:
    int total;
    Producer produce;
    std::vector<float> left, right;
    int start = 0, end = 0;
};

// The key step: linear interpolation by the ratio, from the decoded track's window.
TrackWindow::Producer resampler (TrackWindow& decoded, int n, double ratio)
{
    return [&decoded, n, ratio] (float* left, float* right, int first, int count)
    {
        const int low = juce::jmin ((int)(ratio * (double)first), n - 1);
        const int high = juce::jmin ((int)(ratio * (double)(first + count - 1)), n - 1);
        const auto outcome = decoded.ensure (low, juce::jmin (high + 2, n));
        if (outcome != Outcome::done)
            return outcome;
        for (int ch = 0; ch < 2; ++ch)
        {
            float* target = ch == 0 ? left : right;
            const float* source = decoded.at (ch, low);
            for (int i = 0; i < count; ++i)
            {
                const double x = ratio * (double)(first + i);
                const int j = juce::jmin ((int)x, n - 1);
                const int j1 = juce::jmin (j + 1, n - 1);
                const float f = (float)(x - (double)j);
                target[i] = source[j - low] + (source[j1 - low] - source[j - low]) * f;
            }
        }
        return Outcome::done;
    };
}

constexpr int maximumCandidates = 2 * searchRadius / searchStep + 1;
constexpr int lanes = 8;
using Floats = float __attribute__ ((vector_size (4 * sizeof (float))));
using Doubles = double __attribute__ ((vector_size (4 * sizeof (double))));

// Products and squares of eight neighbouring candidates at once, each formed in single precision
// and added in double in ascending order of its terms, exactly as one candidate alone would be.
// Every fourth sample and its square are gathered first, so candidate k's term t is samples[k + t].
TONVIK_WIDER_VECTORS void scoreCandidates (const float* reference, int terms, const float* samples,
                                           const float* squares, int candidates, double* scores)
{
    for (int k = 0; k < candidates; k += lanes)
    {
        Doubles a0 = {}, a1 = {}, e0 = {}, e1 = {};
        for (int t = 0; t < terms; ++t)
        {
            Floats v0, v1, s0, s1;
            std::memcpy (&v0, samples + k + t, sizeof (v0));
            std::memcpy (&v1, samples + k + t + 4, sizeof (v1));
            std::memcpy (&s0, squares + k + t, sizeof (s0));
            std::memcpy (&s1, squares + k + t + 4, sizeof (s1));
            const float r = reference[t];
            a0 += __builtin_convertvector(v0 * r, Doubles);
            a1 += __builtin_convertvector(v1 * r, Doubles);
            e0 += __builtin_convertvector(s0, Doubles);
            e1 += __builtin_convertvector(s1, Doubles);
        }
        for (int lane = 0; lane < 4; ++lane)
        {
            scores[k + lane] = a0[lane] / std::sqrt (1e-9 + e0[lane]);
            scores[k + 4 + lane] = a1[lane] / std::sqrt (1e-9 + e1[lane]);
        }
    }
}

struct Search
{
    std::vector<float> reference, samples, squares;
    std::vector<double> scores;

    explicit Search (int h)
        : reference ((size_t)(h / searchStep + 1)),
          samples ((size_t)(maximumCandidates + lanes + h / searchStep + 1), 0.0f),
          squares (samples.size(), 0.0f), scores ((size_t)(maximumCandidates + lanes))
    {
    }
};

// The start near p whose first half window best matches the input one hop after the previous
// frame's start, every fourth sample; the smallest start wins among equal scores.
int bestStart (const TrackWindow& y, int m, int d, int p, int previous, int h, Search& search)
{
    int terms = 0;
    for (int j = 0; j < h && previous + h + j < m; j += searchStep)
        search.reference[(size_t)terms++] = *y.at (0, previous + h + j);

    const int first = juce::jmax (p - searchRadius, 0);
    const int candidates = (juce::jmin (p + searchRadius, d) - first) / searchStep + 1;
    const int gathered = candidates + juce::jmax (terms - 1, 0);
    const float* base = y.at (0, first);
    for (int i = 0; i < gathered; ++i)
    {
        const float v = base[i * searchStep];
        search.samples[(size_t)i] = v;
        search.squares[(size_t)i] = v * v;
    }
    std::fill (search.samples.begin() + gathered, search.samples.end(), 0.0f);
    std::fill (search.squares.begin() + gathered, search.squares.end(), 0.0f);
    scoreCandidates (search.reference.data(), terms, search.samples.data(), search.squares.data(), candidates,
                     search.scores.data());

    double best = -1e100;
    int chosen = p;
    for (int k = 0; k < candidates; ++k)
        if (search.scores[(size_t)k] > best)
        {
            best = search.scores[(size_t)k];
            chosen = first + k * searchStep;
        }
    return chosen;
}

// One hop of output: zero, plus the earlier frame's falling half (when there is one), plus the
// later frame's rising half, divided by the summed weights; eight samples at a time, each in
// that order.
// Inlined into the two entry points below: multiversioned functions cannot be templates (clang).
template <bool withEarlier>
inline __attribute__ ((always_inline)) void
writeHopBody (float* out, const float* earlier, const float* later, const float* falling, const float* rising,
              const float* divisor, int count)
{
    using Vector = float __attribute__ ((vector_size (8 * sizeof (float))));
    int q = 0;
    for (; q + 8 <= count; q += 8)
    {
        Vector fall{}, early{}, rise, late, weight;
        if constexpr (withEarlier)
        {
            std::memcpy (&fall, falling + q, sizeof (fall));
            std::memcpy (&early, earlier + q, sizeof (early));
        }
        std::memcpy (&rise, rising + q, sizeof (rise));
        std::memcpy (&late, later + q, sizeof (late));
        std::memcpy (&weight, divisor + q, sizeof (weight));
        Vector sum;
        if constexpr (withEarlier)
            sum = (0.0f + fall * early) + rise * late;
        else
            sum = 0.0f + rise * late;
        sum = sum / weight;
        std::memcpy (out + q, &sum, sizeof (sum));
    }
    for (; q < count; ++q)
    {
        const float sum = withEarlier ? (0.0f + falling[q] * earlier[q]) + rising[q] * later[q]
                                      : 0.0f + rising[q] * later[q];
        out[q] = sum / divisor[q];
    }
}

TONVIK_WIDER_VECTORS void writeFirstHop (float* out, const float* later, const float* rising,
                                         const float* divisor, int count)
{
    writeHopBody<false> (out, nullptr, later, nullptr, rising, divisor, count);
}

TONVIK_WIDER_VECTORS void writeHop (float* out, const float* earlier, const float* later,
                                    const float* falling, const float* rising, const float* divisor,
                                    int count)
{
    writeHopBody<true> (out, earlier, later, falling, rising, divisor, count);
}

// The stretch from the m samples of y to the t samples of out: frames of w samples every h output
// samples, each placed where it best continues the previous one, summed under a Hann window and
// divided by the summed window weights.
Outcome stretch (TrackWindow& y, int m, juce::AudioBuffer<float>& out, const std::atomic<bool>& cancel)
{
    const int t = out.getNumSamples();
    const int w = juce::jmin (m, windowLength);
    const int h = juce::jmax (1, w / 2);
    const int d = m - w;

    std::vector<float> window ((size_t)w);
    for (int q = 0; q < w; ++q)
        window[(size_t)q] = 0.5f - 0.5f * std::cos (6.2831855f * ((float)q + 0.5f) / (float)w);
    Search search (h);
    if (w != 2 * h)
    {
        // An odd window (a track shorter than one window) lets three frames overlap: add them up
        // into a cleared output and divide by the summed weights.
        auto outcome = y.ensure (0, m);
        if (outcome != Outcome::done)
            return outcome;
        out.clear();
        float* out0 = out.getWritePointer (0);
        float* out1 = out.getWritePointer (1);
        std::vector<float> weight ((size_t)t, 0.0f);
        int previous = 0;
        for (juce::int64 frame = 0; frame * h < t; ++frame)
        {
            const int o = (int)(frame * h);
            int p = (int)juce::jlimit (0.0, (double)d, std::trunc ((double)m * (double)o / (double)t));
            if (frame > 0)
                p = bestStart (y, m, d, p, previous, h, search);
            for (int q = 0; q < w && o + q < t; ++q)
            {
                const float g = window[(size_t)q];
                out0[o + q] += g * *y.at (0, p + q);
                out1[o + q] += g * *y.at (1, p + q);
                weight[(size_t)(o + q)] += g;
            }
            previous = p;
        }
        for (int i = 0; i < t; ++i)
        {
            out0[i] = out0[i] / juce::jmax (weight[(size_t)i], 1e-8f);
            out1[i] = out1[i] / juce::jmax (weight[(size_t)i], 1e-8f);
        }
        return Outcome::done;
    }

    // With an even window every output sample lies under the second half of one frame and the
    // first half of the next (only the first half of frame 0 has no partner), so each is written
    // once, in the order the overlap-add sums it: a zero, the earlier frame's term, the later one's.
    std::vector<float> divisorFirst ((size_t)h), divisor ((size_t)h);
    for (int q = 0; q < h; ++q)
    {
        divisorFirst[(size_t)q] = juce::jmax (0.0f + window[(size_t)q], 1e-8f);
        divisor[(size_t)q] = juce::jmax ((0.0f + window[(size_t)(q + h)]) + window[(size_t)q], 1e-8f);
    }
    const float* rising = window.data();
    const float* falling = window.data() + h;

    int previous = 0;
    for (juce::int64 frame = 0; frame * h < t; ++frame)
    {
        if (cancelled (cancel))
            return Outcome::cancelled;
        const int o = (int)(frame * h);
        int p = (int)juce::jlimit (0.0, (double)d, std::trunc ((double)m * (double)o / (double)t));
        const int from = frame > 0 ? juce::jmin (previous + h, juce::jmax (p - searchRadius, 0)) : p;
        const int to = juce::jmax (previous + 2 * h, juce::jmin (p + searchRadius, d) + w);
        const auto outcome = y.ensure (from, to);
        if (outcome != Outcome::done)
            return outcome;

        const int count = juce::jmin (h, t - o);
        if (frame == 0)
        {
            for (int ch = 0; ch < 2; ++ch)
                writeFirstHop (out.getWritePointer (ch, o), y.at (ch, p), rising, divisorFirst.data(), count);
        }
        else
        {
            p = bestStart (y, m, d, p, previous, h, search);
            for (int ch = 0; ch < 2; ++ch)
                writeHop (out.getWritePointer (ch, o), y.at (ch, previous + h), y.at (ch, p), falling, rising,
                          divisor.data(), count);
        }
        previous = p;
    }
    return Outcome::done;
}
} // namespace

std::unique_ptr<PracticePlayer::Clip> PracticePlayer::decode (const juce::File& file, double speed,
                                                              int semitones, const std::atomic<bool>& cancel)
{
    auto clip = std::make_unique<Clip>();

    juce::AudioFormatManager formats;
    registerPracticeAudioFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || reader->lengthInSamples < 1 || !(reader->sampleRate > 0.0))
    {
        clip->error = unreadableText;
        return clip;
    }

    const juce::int64 n64 = reader->lengthInSamples;
    const double rate = reader->sampleRate;
    if ((double)n64 > rate * 20.0 * 60.0 || n64 > maximumSamples)
    {
        clip->error = tooLongText;
        return clip;
    }
    const int n = (int)n64;

    // Reads blocks of the file; a mono track fills both channels.
    auto decodeBlock = [&] (float* left, float* right, int first, int count)
    {
        if (cancelled (cancel))
            return Outcome::cancelled;
        float* channels[2] = {left, right};
        juce::AudioBuffer<float> view (channels, 2, count);
        return reader->read (&view, 0, count, first, true, true) ? Outcome::done : Outcome::unreadable;
    };
    auto failed = [] (Outcome outcome)
    {
        if (outcome == Outcome::cancelled)
            return std::unique_ptr<Clip>();
        auto failure = std::make_unique<Clip>();
        failure->error = undecodableText;
        return failure;
    };

    const double clampedSpeed = juce::jlimit (minimumSpeed, maximumSpeed, speed);
    const int k = juce::jlimit (-maximumSemitones, maximumSemitones, semitones);
    const double ratio = std::pow (2.0, (double)k / 12.0);

    if (semitones == 0 && clampedSpeed == 1.0)
    {
        // The decoded track is the clip.
        juce::AudioBuffer<float> decoded (2, n);
        if (!faultIn (decoded, cancel))
            return {};
        for (int start = 0; start < n; start += blockSamples)
        {
            const auto outcome =
                decodeBlock (decoded.getWritePointer (0, start), decoded.getWritePointer (1, start), start,
                             juce::jmin (blockSamples, n - start));
            if (outcome != Outcome::done)
                return failed (outcome);
        }
        clip->buffer = std::move (decoded);
    }
    else
    {
        // Decoding and the key step run block by block just ahead of the stretch, which reads
        // them; without a key change the resampling is an exact copy and is left out.
        TrackWindow decoded (n, decodeBlock);
        const int m = k == 0 ? n : juce::jmax (1, (int)((double)n / ratio));
        TrackWindow resampled (m, resampler (decoded, n, ratio));
        const int t = juce::jmax (1, (int)((double)n / clampedSpeed));
        clip->buffer.setSize (2, t, false, false, false);
        if (!faultIn (clip->buffer, cancel))
            return {};
        const auto outcome = stretch (k == 0 ? decoded : resampled, m, clip->buffer, cancel);
        if (outcome != Outcome::done)
            return failed (outcome);
    }
    reader.reset();

    clip->sampleRate = rate;
    clip->sourceSeconds = (double)n / rate;
    clip->speed = clampedSpeed;
    return clip;
}

// The backing-track render: decode, change the key by resampling, change the tempo by a
// waveform-similarity overlap-add stretch. Runs on a render thread.
#include "practice/PracticePlayer.h"

#include "tools/AudioFileFormats.h"

#include <cmath>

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

bool cancelled (const std::atomic<bool>& cancel)
{
    return cancel.load();
}

// Linear-interpolation resampling by the ratio; an exact copy at ratio 1.
bool resample (const juce::AudioBuffer<float>& in, juce::AudioBuffer<float>& out, double ratio,
               const std::atomic<bool>& cancel)
{
    const int n = in.getNumSamples();
    const int m = out.getNumSamples();
    for (int ch = 0; ch < 2; ++ch)
    {
        const float* source = in.getReadPointer (ch);
        float* target = out.getWritePointer (ch);
        for (int i = 0; i < m; ++i)
        {
            if (i % PracticePlayer::blockSamples == 0 && cancelled (cancel))
                return false;
            const double x = ratio * (double)i;
            const int j = juce::jmin ((int)x, n - 1);
            const int j1 = juce::jmin (j + 1, n - 1);
            const float f = (float)(x - (double)j);
            target[i] = source[j] + (source[j1] - source[j]) * f;
        }
    }
    return true;
}

// Scores a group of candidates at once so the additions of different candidates overlap; each
// candidate still sums its products in ascending order, so the result equals the plain loop.
template <int Count>
void scoreCandidates (const float* reference, int terms, const float* y, const int* starts, double* scores)
{
    double a[Count] = {}, e[Count] = {};
    for (int t = 0; t < terms; ++t)
    {
        const float r = reference[t];
        for (int k = 0; k < Count; ++k)
        {
            const float v = y[starts[k] + t * searchStep];
            a[k] += (double)(r * v);
            e[k] += (double)(v * v);
        }
    }
    for (int k = 0; k < Count; ++k)
        scores[k] = a[k] / std::sqrt (1e-9 + e[k]);
}

// The stretch from the m samples of y to the t samples of out.
bool stretch (const juce::AudioBuffer<float>& y, juce::AudioBuffer<float>& out,
              const std::atomic<bool>& cancel)
{
    const int m = y.getNumSamples();
    const int t = out.getNumSamples();
    const int w = juce::jmin (m, windowLength);
    const int h = juce::jmax (1, w / 2);
    const int d = m - w;

    std::vector<float> window ((size_t)w);
    for (int q = 0; q < w; ++q)
        window[(size_t)q] = 0.5f - 0.5f * std::cos (6.2831855f * ((float)q + 0.5f) / (float)w);

    const float* y0 = y.getReadPointer (0);
    const float* y1 = y.getReadPointer (1);
    float* out0 = out.getWritePointer (0);
    float* out1 = out.getWritePointer (1);
    std::vector<float> reference ((size_t)(h / searchStep + 1));

    int previous = 0;
    for (juce::int64 frame = 0;; ++frame)
    {
        const juce::int64 o64 = frame * h;
        if (o64 >= t)
            break;
        const int o = (int)o64;
        if (cancelled (cancel))
            return false;

        int p = (int)juce::jlimit (0.0, (double)d, std::trunc ((double)m * (double)o / (double)t));
        if (frame > 0)
        {
            // Terms of the comparison: every fourth sample of the first half window.
            int terms = 0;
            for (int j = 0; j < h && previous + h + j < m; j += searchStep)
                reference[(size_t)terms++] = y0[previous + h + j];

            double best = -1e100;
            int bestStart = p;
            const int last = juce::jmin (p + searchRadius, d);
            int c = juce::jmax (p - searchRadius, 0);
            int starts[4];
            double scores[4];
            for (; c + 3 * searchStep <= last; c += 4 * searchStep)
            {
                for (int k = 0; k < 4; ++k)
                    starts[k] = c + k * searchStep;
                scoreCandidates<4> (reference.data(), terms, y0, starts, scores);
                for (int k = 0; k < 4; ++k)
                    if (scores[k] > best)
                    {
                        best = scores[k];
                        bestStart = starts[k];
                    }
            }
            for (; c <= last; c += searchStep)
            {
                starts[0] = c;
                scoreCandidates<1> (reference.data(), terms, y0, starts, scores);
                if (scores[0] > best)
                {
                    best = scores[0];
                    bestStart = c;
                }
            }
            p = bestStart;
        }

        const int count = juce::jmin (w, t - o);
        for (int q = 0; q < count; ++q)
        {
            const float g = window[(size_t)q];
            out0[o + q] += g * y0[p + q];
            out1[o + q] += g * y1[p + q];
        }
        previous = p;
    }

    // The summed window weight of each output sample. From sample w - 1 on, every frame that can
    // cover a sample does, so the sum repeats with period h: the first w - 1 + h sums, added
    // frame by frame as the frames are, stand for the whole track.
    const int periodStart = w - 1;
    const int tableLength = juce::jmin (t, periodStart + h);
    std::vector<float> weight ((size_t)tableLength, 0.0f);
    for (int o = 0; o < tableLength; o += h)
        for (int q = 0; q < w && o + q < tableLength; ++q)
            weight[(size_t)(o + q)] += window[(size_t)q];

    for (int i = 0, slot = 0; i < t; ++i)
    {
        if (i % PracticePlayer::blockSamples == 0 && cancelled (cancel))
            return false;
        const float divisor = juce::jmax (weight[(size_t)slot], 1e-8f);
        out0[i] = out0[i] / divisor;
        out1[i] = out1[i] / divisor;
        if (++slot == tableLength)
            slot = periodStart;
    }
    return true;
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

    {
        auto decoded = std::make_unique<juce::AudioBuffer<float>> (2, n);
        for (int start = 0; start < n; start += blockSamples)
        {
            if (cancelled (cancel))
                return {};
            // A mono track fills both channels block by block, while the block is still in cache.
            const int count = juce::jmin (blockSamples, n - start);
            if (!reader->read (decoded.get(), start, count, start, true, true))
            {
                clip->error = undecodableText;
                return clip;
            }
        }
        reader.reset();

        clip->sampleRate = rate;
        clip->sourceSeconds = (double)n / rate;
        clip->speed = juce::jlimit (minimumSpeed, maximumSpeed, speed);
        const int k = juce::jlimit (-maximumSemitones, maximumSemitones, semitones);
        const double ratio = std::pow (2.0, (double)k / 12.0);

        if (semitones == 0 && clip->speed == 1.0)
        {
            clip->buffer = std::move (*decoded);
            return clip;
        }

        // The key step; the decoded track is released before the output exists. Without a key
        // change the resampling is an exact copy, so the decoded track serves as it unchanged.
        juce::AudioBuffer<float> resampled;
        if (k == 0)
        {
            resampled = std::move (*decoded);
        }
        else
        {
            resampled = juce::AudioBuffer<float> (2, juce::jmax (1, (int)((double)n / ratio)));
            if (!resample (*decoded, resampled, ratio, cancel))
                return {};
        }
        decoded.reset();

        const int t = juce::jmax (1, (int)((double)n / clip->speed));
        // Allocated zeroed: fresh pages come zeroed from the system, without a separate clearing pass.
        clip->buffer.setSize (2, t, false, true);
        if (!stretch (resampled, clip->buffer, cancel))
            return {};
    }
    return clip;
}

/*
 * Plays drum hits from embedded WAV takes. Decoding and resampling happen while a Bank is built,
 * away from the audio thread, and kits with the same rate and lookup can share one; trigger and
 * mixInto then merely point voices at its vectors and read from them. A hit starts in trigger,
 * which picks the next take and a voice, and continues in mixInto, which moves the voice on by the
 * block length until it runs out and is free again. prepare has to come first: without a bank the
 * takes are empty and trigger starts nothing.
 */
#include "tools/SampledDrumKit.h"

#include "core/ThreadContracts.h"

#include "TonvikBinaryData.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <future>
#include <mutex>

namespace
{
// These four tables are indexed by the Instrument value, so their order must follow that enum.
constexpr float panOffsets[] = {0.0f, 0.0f, -0.3f, 0.35f, -0.4f, -0.3f, -0.15f, 0.3f};
const char* const prefixes[] = {"kick_",  "snare_",   "hat_",     "ride_",
                                "crash_", "openhat_", "tomhigh_", "tomfloor_"};
constexpr int takes[] = {1, 3, 3, 2, 2, 2, 2, 2};
// Set 4 has no recordings of its own; each entry names the set that lends it that instrument. No
// entry may be 4, or sourceFor would recurse without end.
constexpr int sourceKits[] = {3, 0, 3, 0, 2, 0, 0, 0};
// Three semitones down: 2 to the power -1/4.
constexpr double lowerTomStep = 0.8408964152537145;

const char* namedResource (const char* name, int& size)
{
    return TonvikBinaryData::getNamedResource (name, size);
}

SampledDrumKit::ResourceLookup resourceLookup = namedResource;

// What a slot holds before the kit is prepared.
const std::vector<float> noTake;

// Linear interpolation of the source at `step` source samples per output sample.
void resampleInto (std::vector<float>& out, int length, double step, const float* source, int sourceLength)
{
    out.resize ((size_t)length);
    for (int k = 0; k < length; ++k)
    {
        const auto u = k * step;
        // Past the end of the source both indices rest on the last sample, so their difference is
        // zero and that sample repeats, whatever f has become.
        const auto i0 = juce::jmin (sourceLength - 1, (int)std::floor (u));
        const auto i1 = juce::jmin (sourceLength - 1, i0 + 1);
        const auto f = (float)(u - i0);
        const auto a = source[i0];
        out[(size_t)k] = a + (source[i1] - a) * f;
    }
}

// On a failure it returns with the slot empty, and that emptiness is what trigger and isReady test
// for.
void loadTake (std::vector<float>& slot, SampledDrumKit::ResourceLookup lookup,
               const juce::String& resourceName, double rate)
{
    int size = 0;
    const auto* data = lookup (resourceName.toRawUTF8(), size);
    if (data == nullptr || size <= 0)
        return;
    // The stream reads the embedded bytes in place, without a copy, and is deleted by the reader
    // or by a failed attempt to open it.
    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (
        new juce::MemoryInputStream (data, (size_t)size, false), true));
    // The length limit of 16777216 samples also keeps the conversion to int below in range.
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->lengthInSamples > (1 << 24) ||
        reader->sampleRate <= 0.0 || reader->numChannels < 1)
        return;
    const auto fileLength = (int)reader->lengthInSamples;
    const auto channels = (int)reader->numChannels;
    juce::AudioBuffer<float> file (channels, fileLength);
    if (!reader->read (&file, 0, fileLength, 0, true, true))
        return;
    // The channels' mean, made once: the interpolation reads every source sample twice.
    std::vector<float> mono ((size_t)fileLength);
    for (int i = 0; i < fileLength; ++i)
    {
        auto sum = 0.0f;
        for (int c = 0; c < channels; ++c)
            sum += file.getSample (c, i);
        mono[(size_t)i] = sum / (float)channels;
    }
    // One second at 44100 Hz becomes 48000 samples at a rate of 48000, read in steps of 0.91875
    // source samples. Even the shortest take keeps one sample, so a loaded slot is never empty.
    const auto length = juce::jmax (1, juce::roundToInt (rate * fileLength / reader->sampleRate));
    resampleInto (slot, length, reader->sampleRate / rate, mono.data(), fileLength);
}
} // namespace

// Null restores the embedded resources. Banks remember the lookup they were built with, so after a
// change bankFor no longer hands out the earlier one; a kit already prepared keeps its samples
// until it is prepared again.
void SampledDrumKit::setResourceLookup (ResourceLookup lookup)
{
    resourceLookup = lookup != nullptr ? lookup : namedResource;
}

SampledDrumKit::ResourceLookup SampledDrumKit::defaultResourceLookup()
{
    return namedResource;
}

SampledDrumKit::SampledDrumKit() = default;

// The take count alone, without building the name: trigger and isReady run on the audio thread.
int SampledDrumKit::takeCount (int set, Instrument instrument) noexcept
{
    const auto i = (int)instrument;
    if (i < 0 || i >= numInstruments || set < 0 || set >= numSets)
        return 0;
    if (set == 4)
        set = sourceKits[i];
    if (set == 2 || set == 3)
        return takes[i];
    // Sets 0 and 1 remain here. They differ only in the closed hat, which has 2 takes in set 0 and
    // 3 in set 1.
    return set == 1 || i >= ride ? (i >= crash ? 2 : 3) : (i == closedHat ? 2 : 3);
}

// Pairs the resource name prefix with the take count. Its branches must mirror those of takeCount,
// or buildBank would ask for names that do not belong to the count.
std::pair<juce::String, int> SampledDrumKit::sourceFor (int set, Instrument instrument)
{
    const auto i = (int)instrument;
    const auto count = takeCount (set, instrument);
    if (count == 0)
        return {{}, 0};
    if (set == 4)
        return sourceFor (sourceKits[i], instrument);
    if (set == 2 || set == 3)
        return {juce::String (set == 2 ? "xact1_" : "xact3_") + prefixes[i], count};
    if (set == 1 || i >= ride)
        return {juce::String ("rusty_") + prefixes[i], count};
    static const char* const metronomeKit[] = {"kick_", "snare_", "cymbal_candidate_"};
    return {metronomeKit[i], count};
}

// Not changed once buildBank returns it, which lets several kits read it without a lock. The rate
// and lookup identify it for reuse; the slots are indexed by set, instrument and take.
struct SampledDrumKit::Bank
{
    double sampleRate = 0.0;
    ResourceLookup lookup = nullptr;
    std::array<std::array<std::array<std::vector<float>, maxTakes>, numInstruments>, numSets> slots;
    std::array<std::array<std::vector<float>, maxTakes>, numSets> lowerToms;
};

// Loads every set, not just the selected one, so that setKit can switch on the audio thread
// without decoding anything.
std::shared_ptr<const SampledDrumKit::Bank> SampledDrumKit::buildBank (double sampleRate,
                                                                       ResourceLookup lookup)
{
    auto loaded = std::make_shared<Bank>();
    loaded->sampleRate = sampleRate;
    loaded->lookup = lookup;
    for (int set = 0; set < numSets; ++set)
        for (int instrument = 0; instrument < numInstruments; ++instrument)
        {
            const auto [prefix, count] = sourceFor (set, (Instrument)instrument);
            // Take numbers in the names start at 1: set 2, index 0, take 0 asks for
            // "xact1_kick_01_wav".
            for (int take = 0; take < count; ++take)
                loadTake (loaded->slots[(size_t)set][(size_t)instrument][(size_t)take], lookup,
                          prefix + "0" + juce::String (take + 1) + "_wav", sampleRate);
        }
    for (int set = 0; set < numSets; ++set)
        for (int take = 0; take < maxTakes; ++take)
        {
            const auto& high = loaded->slots[(size_t)set][highTom][(size_t)take];
            if (!high.empty())
            {
                // A step below 1 reads the source more slowly, which lowers the pitch and
                // lengthens the sound: 1000 samples become 1190.
                const auto n = (int)high.size();
                resampleInto (loaded->lowerToms[(size_t)set][(size_t)take], (int)std::ceil (n / lowerTomStep),
                              lowerTomStep, high.data(), n);
            }
        }
    return loaded;
}

namespace
{
// The bank last built, and one being built ahead of its first use.
struct Banks
{
    std::mutex mutex;
    // Weak, so the cache does not keep a bank in memory after the last kit lets go of it.
    std::weak_ptr<const void> latest;
    std::shared_future<std::shared_ptr<const void>> ahead;
    double aheadRate = 0.0;
    SampledDrumKit::ResourceLookup aheadLookup = nullptr;
};

Banks& banks()
{
    static Banks instance;
    return instance;
}
} // namespace

void SampledDrumKit::buildBankAhead (double sampleRate)
{
    auto& shared = banks();
    const std::lock_guard<std::mutex> lock (shared.mutex);
    // Valid until bankFor takes the future, even after the build has finished, so further calls do
    // nothing until then, whatever their rate.
    if (shared.ahead.valid())
        return;
    // Copied before the thread starts, so a later change of lookup does not reach a build in
    // progress.
    const auto lookup = resourceLookup;
    shared.aheadRate = sampleRate;
    shared.aheadLookup = lookup;
    shared.ahead = std::async (std::launch::async,
                               [sampleRate, lookup]() -> std::shared_ptr<const void>
                               { return buildBank (sampleRate, lookup); })
                       .share();
}

// The metronome's kit, the Jam's kit and a device restart at an unchanged rate decode the
// embedded takes once between them: the bank last built is handed out again while a kit holds it,
// and a bank built ahead for the rate is waited for instead of built again.
std::shared_ptr<const SampledDrumKit::Bank> SampledDrumKit::bankFor (double sampleRate)
{
    auto& shared = banks();
    std::unique_lock<std::mutex> lock (shared.mutex);
    if (auto last = std::static_pointer_cast<const Bank> (shared.latest.lock());
        last != nullptr && last->sampleRate == sampleRate && last->lookup == resourceLookup)
        return last;

    std::shared_ptr<const Bank> loaded;
    if (shared.ahead.valid())
    {
        // Taking the future out under the lock gives it to one caller only and lets buildBankAhead
        // start another. The rate and lookup are compared before unlocking, because a new build
        // would overwrite them.
        auto ahead = std::exchange (shared.ahead, {});
        const auto fits = shared.aheadRate == sampleRate && shared.aheadLookup == resourceLookup;
        lock.unlock();
        // One for another rate is let go (and its thread waited for) outside the lock.
        if (fits)
            loaded = std::static_pointer_cast<const Bank> (ahead.get());
        ahead = {};
        lock.lock();
    }
    // Built with the mutex held, so a second caller waits and can then pick the result up through
    // latest.
    if (loaded == nullptr)
        loaded = buildBank (sampleRate, resourceLookup);
    shared.latest = loaded;
    return loaded;
}

const std::vector<float>& SampledDrumKit::takeOf (int set, int instrument, int take) const noexcept
{
    // The indices are not checked, so callers must pass them in range. Before prepare it returns
    // an empty take instead of reading through a null bank.
    return bank != nullptr ? bank->slots[(size_t)set][(size_t)instrument][(size_t)take] : noTake;
}

const std::vector<float>& SampledDrumKit::lowerTomOf (int set, int take) const noexcept
{
    return bank != nullptr ? bank->lowerToms[(size_t)set][(size_t)take] : noTake;
}

void SampledDrumKit::prepare (double sampleRate)
{
    TONVIK_ASSERT_NOT_AUDIO_THREAD();
    // A choked voice fades over 3 ms, 144 samples at 48000 Hz. At least one sample is kept because
    // mixInto divides by this.
    fadeSamples = juce::jmax (1, juce::roundToInt (sampleRate * 0.003));
    // Voices point into the current bank's vectors, which replacing the bank may free, so they
    // must be cleared first.
    reset();
    bank = bankFor (sampleRate);
    roundRobin.fill (0);
}

// Checks only the takes the current set is meant to have. It is false before prepare, when every
// take reads as empty.
bool SampledDrumKit::isReady() const noexcept
{
    for (int instrument = 0; instrument < numInstruments; ++instrument)
    {
        const auto count = takeCount (currentSet, (Instrument)instrument);
        for (int take = 0; take < count; ++take)
            if (takeOf (currentSet, instrument, take).empty())
                return false;
    }
    return true;
}

void SampledDrumKit::setKit (int set) noexcept
{
    set = juce::jlimit (0, numSets - 1, set);
    // An unchanged set leaves ringing voices and the take rotation alone, so the metronome can
    // call this in every block.
    if (set == currentSet)
        return;
    reset();
    roundRobin.fill (0);
    currentSet = set;
}

// A null buffer marks a voice as free; trigger rewrites the other fields when it reuses one.
void SampledDrumKit::reset() noexcept
{
    for (auto& voice : voices)
        voice.buffer = nullptr;
}

void SampledDrumKit::trigger (Instrument instrument, int sampleOffset, float velocity, bool lowerTom) noexcept
{
    TONVIK_ASSERT_AUDIO_THREAD();
    const auto i = (int)instrument;
    if (i < 0 || i >= numInstruments)
        return;
    const auto count = takeCount (currentSet, instrument);
    // Repeated hits rotate through the takes: 0, 1, 2, 0 for a count of three. The jmax avoids a
    // remainder by zero.
    const auto take = roundRobin[(size_t)i] % juce::jmax (1, count);
    ++roundRobin[(size_t)i];
    const auto& buffer =
        instrument == highTom && lowerTom ? lowerTomOf (currentSet, take) : takeOf (currentSet, i, take);
    if (buffer.empty())
        return;

    // A closed hat silences the open hat from the sample at which it sounds.
    if (instrument == closedHat)
        for (auto& voice : voices)
            if (voice.buffer != nullptr && voice.instrument == openHat)
            {
                // The closed hat's start, expressed in the open hat's own samples: position 1000
                // with an offset of 64 stops it at 1064. A negative result means the open hat
                // starts later still, so it is left alone, and an earlier stop already set is
                // kept.
                const auto d = voice.position + sampleOffset;
                if (d >= 0 && (voice.stopAt < 0 || d < voice.stopAt))
                    voice.stopAt = d;
            }

    Voice* chosen = nullptr;
    for (auto& voice : voices)
        if (voice.buffer == nullptr)
        {
            chosen = &voice;
            break;
        }
    // With every voice busy, they are taken over in rotation, without regard to which is oldest or
    // quietest.
    if (chosen == nullptr)
        chosen = &voices[(size_t)(stealCounter++ % numVoices)];

    chosen->buffer = &buffer;
    // A negative position is a delay still to run: with an offset of 64, mixInto writes the first
    // sample 64 samples into its span.
    chosen->position = -sampleOffset;
    chosen->velocity = velocity;
    chosen->panOffset = panOffsets[i];
    chosen->instrument = i;
    chosen->stopAt = -1;
}

void SampledDrumKit::mixInto (float* const* channels, int numChannels, int numSamples, float gain, float pan,
                              int startSample) noexcept
{
    TONVIK_ASSERT_AUDIO_THREAD();
    for (auto& voice : voices)
    {
        if (voice.buffer == nullptr)
            continue;
        const auto n = (int)voice.buffer->size();
        const auto end = voice.stopAt >= 0 ? juce::jmin (voice.stopAt + fadeSamples, n) : n;
        const auto read = juce::jmax (voice.position, 0);
        const auto write = juce::jmax (-voice.position, 0);
        // For position -64 and a block of 512, read is 0, write is 64 and at most 448 samples are
        // mixed. A delay longer than the block makes this negative, so nothing is mixed and only
        // the position advances.
        const auto count = juce::jmin (end - read, numSamples - write);
        if (numChannels >= 1 && channels != nullptr && count > 0)
        {
            const auto* source = voice.buffer->data() + read;
            // Samples before stopAt play at full level and the rest fade. When a fade carries over
            // from the previous block, stopAt lies before read and this is 0.
            const auto plain = voice.stopAt < 0 ? count : juce::jlimit (0, count, voice.stopAt - read);
            const auto angle = (juce::jlimit (-1.0f, 1.0f, pan + voice.panOffset) + 1.0f) *
                               juce::MathConstants<float>::pi / 4.0f;
            for (int c = 0; c < numChannels; ++c)
            {
                auto* dest = channels[c];
                if (dest == nullptr)
                    continue;
                auto weight = numChannels == 1 ? 1.0f
                              : c == 0         ? std::cos (angle)
                              : c == 1         ? std::sin (angle)
                                               : 0.7071f;
                weight *= gain * voice.velocity;
                dest += startSample + write;
                juce::FloatVectorOperations::addWithMultiply (dest, source, weight, plain);
                for (int k = plain; k < count; ++k)
                {
                    const auto p = read + k;
                    // The gain is 1 at stopAt and falls in a straight line, reaching 0 just past
                    // the last sample of a full fade.
                    dest[k] += source[k] * weight * (1.0f - (float)(p - voice.stopAt) / (float)fadeSamples);
                }
            }
        }
        // Advances even when no channel was written, so voices keep time with the output.
        voice.position += numSamples;
        if (voice.position >= end)
            voice.buffer = nullptr;
    }
}

// With lowerTom set the instrument is ignored, since only the high tom has a lowered version.
const std::vector<float>& SampledDrumKit::getTake (int set, Instrument instrument, int take,
                                                   bool lowerTom) const
{
    return lowerTom ? lowerTomOf (set, take) : takeOf (set, (int)instrument, take);
}

// Also counts triggered voices whose delay has not yet run out.
int SampledDrumKit::getNumSoundingVoices() const noexcept
{
    int count = 0;
    for (const auto& voice : voices)
        count += voice.buffer != nullptr ? 1 : 0;
    return count;
}

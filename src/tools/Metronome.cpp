/*
 * Mixes a metronome into the audio block by laying a beat grid over the transport position. The
 * setters store atomics or raise request flags; mixInto consumes the requests on the audio thread,
 * picks the grid's origin and then walks the block's hits in time order. Before each audible beat
 * it renders the span leading up to it through mixVoices, so a sound can start on any sample. The
 * sounds come from tables made in buildTables or from the sampled kit, so nothing is heard until
 * prepare has run.
 */
#include "tools/Metronome.h"

#include "core/ThreadContracts.h"

#include "audio_bus/Transport.h"

#include <cmath>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

void normalisePeak (std::vector<float>& table, float target)
{
    auto peak = 0.0f;
    for (const auto value : table)
        peak = juce::jmax (peak, std::abs (value));
    // A silent table is left as it is, since scaling it would divide by zero.
    if (peak > 1.0e-6f)
        for (auto& value : table)
            value *= target / peak;
}

// Fills a table from a function of the sample index and the time t in 0 ... 1.
template <typename Shape> void fill (std::vector<float>& table, float peak, Shape shape)
{
    const auto n = (int)table.size();
    // The time t stops one step short of 1. The final level comes from the peak passed in,
    // whatever scale the shape itself has.
    for (int i = 0; i < n; ++i)
        table[(size_t)i] = (float)shape (i, (double)i / n);
    normalisePeak (table, peak);
}

juce::String soundNames[] = {"Click", "Drums", "Wood", "Cowbell", "Rock Kit"};
} // namespace

juce::String Metronome::getSoundName (Sound value)
{
    return value >= 1 && value <= 4 ? soundNames[(int)value] : soundNames[0];
}

void Metronome::setClickEnabled (bool on, bool restart)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    clickOn.store (on);
    if (on && restart)
        restartRequested.store (true);
    // Switching off cancels a restart that has not been consumed, so it cannot move the grid when
    // the click is enabled later. The beat display is cleared only if beat follow is not still
    // driving it.
    if (!on)
    {
        restartRequested.store (false);
        if (!beatFollow.load())
            currentBeat.store (-1);
    }
}

void Metronome::setBeatFollowEnabled (bool on)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    beatFollow.store (on);
    if (!on && !clickOn.load())
        currentBeat.store (-1);
}

void Metronome::setLevelDb (float db)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    // Decibels become a linear gain after clamping: -12 dB gives 10^(-0.6), about 0.251.
    level.store (std::pow (10.0f, juce::jlimit (-40.0f, 6.0f, db) / 20.0f));
}

float Metronome::getLevelDb() const
{
    const auto gain = level.load();
    return gain <= 0.0f ? -100.0f : juce::jmax (20.0f * std::log10 (gain), -100.0f);
}

// Only raises a request. mixInto moves the anchors in its next block with the click or beat follow
// on, and until then the request stays pending.
void Metronome::resetPosition()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    resetRequested.store (true);
    currentBeat.store (-1);
}

// Rewrites plain fields and tables that mixInto reads without a lock, so the two must not run at
// the same time.
void Metronome::prepare (double newSampleRate, int, int)
{
    TONVIK_ASSERT_NOT_AUDIO_THREAD();
    sampleRate = newSampleRate;
    jamAnchored = clickAnchorValid = false;
    jamAnchor = clickAnchor = 0.0;
    resetRequested.store (false);
    restartRequested.store (false);
    countInActive = false;
    looperCountInOffset = 0;
    looperReportedOffset = looperCountInStarted = false;
    kit.prepare (newSampleRate);
    lastSound = -1;
    // Every table lasts 0.12 s, which is 5760 samples at 48000 Hz. A play position equal to this
    // length means nothing is left to play.
    tableLength = juce::jmax (1, juce::roundToInt (newSampleRate * 0.12));
    buildTables();
    clickTable = nullptr;
    clickPosition = tableLength;
    clickGain = 1.0f;
    currentBeat.store (-1);
}

void Metronome::buildTables()
{
    const auto rate = sampleRate;
    for (auto& pair : tables)
    {
        // The rockKit pair stays all zeros because mixVoices plays the sampled kit for that sound
        // instead.
        pair.accent.assign ((size_t)tableLength, 0.0f);
        pair.normal.assign ((size_t)tableLength, 0.0f);
    }
    const auto sine = [rate] (double frequency, int i)
    { return (float)std::sin (twoPi * frequency * i / rate); };

    auto& clickPair = tables[click];
    fill (clickPair.accent, 0.95f,
          [&] (int i, double t) { return std::exp (-14.0 * t) * (1.0 - 0.2 * t) * sine (1850.0, i); });
    fill (clickPair.normal, 0.7f,
          [&] (int i, double t) { return std::exp (-14.0 * t) * (1.0 - 0.2 * t) * sine (1150.0, i) * 0.7; });

    auto& woodPair = tables[wood];
    fill (woodPair.accent, 0.9f,
          [&] (int i, double t)
          { return std::exp (-28.0 * t) * (0.7 * sine (980.0, i) + 0.35 * sine (1480.0, i)); });
    fill (woodPair.normal, 0.65f,
          [&] (int i, double t)
          { return std::exp (-28.0 * t) * (0.7 * sine (780.0, i) + 0.3 * sine (1220.0, i)) * 0.75; });

    auto& bellPair = tables[cowbell];
    fill (bellPair.accent, 0.9f,
          [&] (int i, double t)
          {
              const auto c = std::exp (-8.5 * t) * (1.0 - 0.15 * t);
              return c * (0.55 * sine (587.0, i) + 0.4 * sine (845.0, i) + 0.2 * sine (1245.0, i)) +
                     std::exp (-40.0 * t) * 0.2 * sine (1245.0, i);
          });
    fill (bellPair.normal, 0.65f,
          [&] (int i, double t) {
              return std::exp (-8.5 * t) * (1.0 - 0.15 * t) *
                     (0.6 * sine (540.0, i) + 0.35 * sine (790.0, i)) * 0.7;
          });

    // Drums: a pitch-swept body with noise; fixed seeds, so the same tables at every start.
    auto& drumPair = tables[drums];
    {
        juce::Random random (334462);
        double frequency = 205.0, phase = 0.0, lowNoise = 0.0;
        fill (drumPair.accent, 0.95f,
              [&] (int, double t)
              {
                  const auto white = 2.0 * random.nextFloat() - 1.0;
                  lowNoise = 0.55 * lowNoise + 0.45 * white;
                  const auto value = std::exp (-9.0 * t) * std::sin (phase) * 0.55 +
                                     std::exp (-22.0 * t) * white * 0.55 +
                                     std::exp (-7.5 * t) * (1.0 - 0.45 * t) * lowNoise * 0.85;
                  phase += twoPi * frequency / rate;
                  frequency = juce::jmax (frequency * 0.9992, 150.0);
                  return value;
              });
    }
    {
        juce::Random random (11025);
        double frequency = 130.0, phase = 0.0;
        fill (drumPair.normal, 0.85f,
              [&] (int i, double t)
              {
                  const auto white = 2.0 * random.nextFloat() - 1.0;
                  const auto value = std::exp (-5.2 * t) * (1.0 - 0.35 * t) * std::sin (phase) +
                                     std::exp (-55.0 * t) * white * 0.35 +
                                     std::exp (-55.0 * t) * sine (1800.0, i) * 0.25;
                  phase += twoPi * frequency / rate;
                  frequency = juce::jmax (frequency * 0.9988, 42.0);
                  return value;
              });
    }
}

void Metronome::silenceVoices() noexcept
{
    kit.reset();
    clickTable = nullptr;
    clickPosition = tableLength;
    clickGain = 1.0f;
}

void Metronome::mixInto (float* const* channels, int numChannels, int numSamples, const Transport& transport)
{
    TONVIK_ASSERT_AUDIO_THREAD();
    if (channels == nullptr || numChannels < 1 || numSamples < 1 || sampleRate <= 0.0 || tableLength < 1 ||
        tables[click].accent.empty())
        return;

    // The looper's report is copied once, so the whole block works from one set of values.
    const auto jamCountingIn = looperReportedOffset;
    const auto jamCountInStarted = looperReportedOffset && looperCountInStarted;
    const auto jamCountInSamples = looperReportedOffset ? juce::jmax (0, looperCountInOffset) : 0;
    const auto position = transport.getPpqPosition();
    const auto on = clickOn.load();
    const auto follow = beatFollow.load();

    // Sets the anchor when a count-in begins, or when one is running without an anchor. With beat
    // follow on, the anchor outlives the count-in, so the beats carry on along the same grid; with
    // it off, the anchor is dropped once the count-in is over.
    const auto updateJamAnchor = [&]
    {
        if (!jamCountingIn && !follow)
            jamAnchored = false;
        else if (jamCountingIn && (jamCountInStarted || !jamAnchored))
        {
            jamAnchor = position;
            jamAnchored = true;
        }
    };

    if (!on && !follow)
    {
        // The anchor is tracked even while nothing is shown or heard, so a click switched on
        // halfway through a count-in lands on the grid that count-in started.
        updateJamAnchor();
        countInActive = false;
        currentBeat.store (-1);
        silenceVoices();
        return;
    }

    // Quarter notes per sample: 120 BPM at 48000 Hz gives 1/24000, so a quarter lasts 24000
    // samples. The negated test below also turns away NaN.
    const auto q = transport.getBpm() / (sampleRate * 60.0);
    if (!(q > 0.0))
        return;

    if (resetRequested.exchange (false))
    {
        // A count-in already under way from an earlier block keeps its anchor through a reset;
        // moving it would shift the beats still to come.
        if (!(jamCountingIn && jamAnchored && !jamCountInStarted))
        {
            jamAnchor = position;
            jamAnchored = follow;
        }
        countInActive = false;
        silenceVoices();
        clickAnchor = position;
        clickAnchorValid = on && !follow;
    }
    // Runs after the reset, which may have dropped the anchor, so that a running count-in is
    // anchored again within the same block.
    updateJamAnchor();

    double origin = 0.0;
    if (follow)
        origin = jamAnchored ? jamAnchor : 0.0;
    else
    {
        // A restart is consumed only on this path, so one requested during beat follow waits until
        // following ends.
        if (restartRequested.exchange (false))
        {
            clickAnchor = position;
            clickAnchorValid = true;
        }
        // Precedence without beat follow: the count-in's anchor while it counts, then the click's
        // own anchor, then the transport's zero.
        origin = jamAnchored && jamCountingIn ? jamAnchor : clickAnchorValid ? clickAnchor : 0.0;
    }

    const auto beatsPerBar = juce::jmax (1, transport.getBeatsPerBar());
    const auto denominator = transport.getTimeSignatureDenominator();
    // Beat length in quarter notes, the unit of the transport position: 0.5 for a denominator of
    // 8.
    const auto beatLength = 4.0 / denominator;
    const auto audible = on && !clickMuted.load();
    const auto swung = audible && denominator == 4 && swing.load();
    const auto gainLevel = level.load();
    const auto panPosition = pan.load();
    const auto soundIndex = juce::jlimit (0, 4, sound.load());

    // Voices of the previous sound are cut on a change, and a muted click is silenced at once
    // instead of ringing out.
    if (!audible || soundIndex != lastSound)
    {
        silenceVoices();
        lastSound = soundIndex;
    }
    if (!audible)
        countInActive = false;
    if (soundIndex == rockKit)
        kit.setKit (0);

    const auto relative = position - origin;
    const auto wrap = [beatsPerBar] (double k)
    {
        // fmod keeps the sign of k, so beats before the origin need the correction: k = -1 in a
        // bar of four gives 3.
        auto beat = (int)std::fmod (k, (double)beatsPerBar);
        return beat < 0 ? beat + beatsPerBar : beat;
    };
    // The small addition keeps a position that rounding left just under a beat from showing the
    // beat before.
    currentBeat.store (wrap (std::floor (relative / beatLength + 1.0e-9)));

    // Hits at grid position x belong here when start <= x < end; each sounds on its nearest sample.
    const auto windowStart = relative - q / 2.0;
    // Both ends are shifted by half a sample, so the windows of consecutive blocks meet without
    // overlap. In a block of 512, a beat 511.4 samples in sounds on sample 511, while one at 511.6
    // falls outside and sounds on sample 0 of the next block.
    const auto windowEnd = relative + numSamples * q - q / 2.0;
    const auto sampleOf = [&] (double x)
    { return juce::jlimit (0, numSamples - 1, (int)std::floor ((x - relative) / q + 0.5)); };

    auto k = std::ceil (windowStart / beatLength);
    // Swing offbeats sit two thirds into each quarter. For a window starting at 5.8, the first
    // guess of 5.667 has already passed, so the search starts at 6.667.
    auto offbeat = std::floor (windowStart) + 2.0 / 3.0;
    if (offbeat < windowStart)
        offbeat += 1.0;

    int segmentStart = 0;
    const auto& pair = tables[soundIndex];
    // Merges two rising sequences, beats and offbeats, taking the earlier one each time. Each pass
    // advances one of them, which is what ends the loop.
    for (;;)
    {
        const auto beatX = k * beatLength;
        const auto beatDue = beatX < windowEnd;
        const auto offbeatDue = swung && offbeat < windowEnd;
        if (!beatDue && !offbeatDue)
            break;

        if (offbeatDue && (!beatDue || offbeat < beatX))
        {
            const auto h = sampleOf (offbeat);
            offbeat += 1.0;
            // Offbeats inside the count-in are dropped. segmentStart stays put, so the skipped
            // span is still rendered with the next one.
            if (!audible || h < jamCountInSamples)
                continue;
            mixVoices (channels, numChannels, segmentStart, h - segmentStart, gainLevel, panPosition,
                       soundIndex);
            // The offset is 0 because the next mixVoices call begins at h itself.
            if (soundIndex == rockKit)
                kit.trigger (SampledDrumKit::kick, 0, 0.5f, false);
            else
            {
                clickTable = &pair.normal;
                clickPosition = 0;
                clickGain = 0.5f;
            }
            segmentStart = h;
            continue;
        }

        const auto beat = wrap (k);
        const auto h = sampleOf (beatX);
        k += 1.0;
        // Stored before the audible test so the beat display keeps moving while the click is
        // muted.
        currentBeat.store (beat);
        if (!audible)
            continue;
        mixVoices (channels, numChannels, segmentStart, h - segmentStart, gainLevel, panPosition, soundIndex);
        if (h >= jamCountInSamples)
        {
            // Six eighths are heard as two groups of three, so the fourth beat is accented too.
            const auto accent = beat == 0 || (beat == 3 && beatsPerBar == 6 && denominator == 8);
            if (soundIndex == rockKit)
                kit.trigger (accent ? SampledDrumKit::snare : SampledDrumKit::kick, 0, 1.0f, false);
            else
            {
                clickTable = accent ? &pair.accent : &pair.normal;
                clickPosition = 0;
                clickGain = 1.0f;
            }
        }
        else
        {
            // Count-in beats replace whatever was sounding and restart the fixed count-in table
            // from its beginning.
            silenceVoices();
            countInActive = true;
            countInPosition = 0;
        }
        segmentStart = h;
    }

    if (audible)
        mixVoices (channels, numChannels, segmentStart, numSamples - segmentStart, gainLevel, panPosition,
                   soundIndex);
}

// Renders count samples of whatever is sounding, from start onwards. Play positions live in the
// object, so a sound cut by the end of a segment or block continues in the next call.
void Metronome::mixVoices (float* const* channels, int numChannels, int start, int count, float gainLevel,
                           float panPosition, int soundIndex) noexcept
{
    if (count < 1 || (!countInActive && soundIndex != rockKit && clickTable == nullptr))
        return;

    // Constant-power pan: -1 gives angle 0 and left only, 0 gives about 0.707 on both sides, and 1
    // gives right only. Mono output ignores the pan.
    const auto angle = (panPosition + 1.0f) * juce::MathConstants<float>::pi / 4.0f;
    const auto weightOf = [&] (int c) {
        return numChannels == 1 ? 1.0f : c == 0 ? std::cos (angle) : c == 1 ? std::sin (angle) : 0.7071f;
    };
    const auto play = [&] (const std::vector<float>& table, int& tablePosition, float gain)
    {
        const auto n = juce::jmin (tableLength - tablePosition, count);
        if (n <= 0)
            return;
        for (int c = 0; c < numChannels; ++c)
            if (channels[c] != nullptr)
                juce::FloatVectorOperations::addWithMultiply (
                    channels[c] + start, table.data() + tablePosition, gain * weightOf (c), n);
        // Advances by what was played, not by count, so a finished table stops exactly at
        // tableLength, which the end checks below test for.
        tablePosition += n;
    };

    if (countInActive)
    {
        play (tables[drums].accent, countInPosition, gainLevel);
        countInActive = countInPosition < tableLength;
    }
    if (soundIndex == rockKit)
        kit.mixInto (channels, numChannels, count, gainLevel, panPosition, start);
    else if (clickTable != nullptr)
    {
        play (*clickTable, clickPosition, gainLevel * clickGain);
        if (clickPosition >= tableLength)
            clickTable = nullptr;
    }
}

/*
 * Builds short synthesised drum tables and, block by block, finds the drum hits that fall inside
 * the block and mixes them into the output. buildDrumTables() has to run first, since mixDrums()
 * stays silent while kickLength is zero. mixDrums() lays a grid of sixteenths over the transport,
 * asks sectionAtHit() and barInSectionAtHit() where in the form a step lies, and triggers either a
 * style's hits or a custom beat's lanes. Hits start voices that ring on across blocks. In
 * drums-only play, updateDrumsOnlyFormProgress() sets the origin from which those methods count
 * bars.
 */
#include "audio_bus/Transport.h"
#include "jam/RiffRecorder.h"

#include <cmath>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

void normalise (float* table, int length, float target)
{
    float peak = 0.0f;
    for (int i = 0; i < length; ++i)
        peak = juce::jmax (peak, std::abs (table[i]));
    if (peak > 1.0e-6f)
        juce::FloatVectorOperations::multiply (table, target / peak, length);
}

float noiseOf (juce::Random& random)
{
    return 2.0f * random.nextFloat() - 1.0f;
}

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
int roundHalfAway (double x)
{
    return (int)(x < 0 ? -std::floor (-x + 0.5) : std::floor (x + 0.5));
}

} // namespace

//==============================================================================
namespace
{
// Kit numbers 1, 2, 3, 5, 6 play sample sets 0..4; kit 0 (synthesised) keeps set 0 selected.
int sampleSetForKit (int kit)
{
    switch (kit)
    {
    case 2:
        return 1;
    case 3:
        return 2;
    case 5:
        return 3;
    case 6:
        return 4;
    default:
        return 0;
    }
}

// Level 0 would get the ghost gain too, so callers test for "no hit" before asking.
float levelGain (int level, float accent, float normal, float ghost)
{
    return level >= 3 ? accent : level == 2 ? normal : ghost;
}
} // namespace

// Known per sample set since prepare: the voice's own readiness check builds resource names,
// which the audio thread must not.
bool RiffRecorder::sampledKitReady() const noexcept
{
    return sampleSetReady[(size_t)sampleSetForKit (drumKit.load())];
}

void RiffRecorder::buildDrumTables()
{
    drumVoice.prepare (sampleRate);
    // Each set is selected once to record whether it can play, so that sampledKitReady() needs
    // only an array lookup on the audio thread. Set 0 is selected again afterwards, because the
    // loop ends on the last one.
    for (int set = 0; set < SampledDrumKit::numSets; ++set)
    {
        drumVoice.setKit (set);
        sampleSetReady[(size_t)set] = drumVoice.isReady();
    }
    drumVoice.setKit (0);
    const auto sr = sampleRate;

    // 0.32 seconds, or 15360 samples at 48000 Hz, with a floor that keeps the table from being
    // empty.
    kickLength = juce::jmax ((int)(0.32 * sr), 64);
    kickTable.free();
    kickTable.allocate ((size_t)kickLength, true);
    {
        // A fixed seed makes the noise, and so the sound, the same at every rebuild for a given
        // sample rate.
        juce::Random random (11025);
        double body = 0.0, f = 168.0, sub = 0.0, click = 0.0;
        for (int i = 0; i < kickLength; ++i)
        {
            const auto t = (double)i / kickLength;
            const auto noise = noiseOf (random);
            // The body and the sub tone pass through tanh, which rounds off their peaks. The noise
            // and the click are added outside it and fade so fast that by a twentieth of the table
            // they are down to about 3 percent.
            const auto value = std::tanh (1.15 * (std::exp (-6.4 * t) * (1.0 - 0.18 * t) * std::sin (body) +
                                                  std::exp (-4.1 * t) * std::sin (sub) * 0.55)) +
                               std::exp (-70.0 * t) * noise * 0.22 +
                               std::exp (-70.0 * t) * std::sin (click) * 0.28;
            kickTable[i] = (float)value;
            body += twoPi * f / sr;
            // The pitch falls a little per sample, from 168 Hz to the 38 Hz floor in about 930
            // samples. Adding to a running phase keeps the sine free of jumps while the frequency
            // moves.
            f = juce::jmax (38.0, f * 0.9984);
            sub += twoPi * 46.0 / sr;
            click += twoPi * 2100.0 / sr;
        }
        normalise (kickTable, kickLength, 0.92f);
    }

    snareLength = juce::jmax ((int)(0.24 * sr), 64);
    snareTable.free();
    snareTable.allocate ((size_t)snareLength, true);
    {
        juce::Random random (334462);
        double tone = 0.0, f = 198.0, second = 0.0, filtered = 0.0;
        for (int i = 0; i < snareLength; ++i)
        {
            const auto t = (double)i / snareLength;
            const auto noise = noiseOf (random);
            // Smooths the noise by mixing in its previous value. The raw noise dies quickly and
            // forms the attack, while this duller one decays slowly and carries the tail.
            filtered = 0.42 * filtered + 0.58 * noise;
            const auto env = std::exp (-7.2 * t) * (1.0 - 0.22 * t);
            snareTable[i] = (float)(env * std::sin (tone) * 0.62 + env * std::sin (second) * 0.22 +
                                    std::exp (-28.0 * t) * noise * 0.62 +
                                    std::exp (-5.4 * t) * (1.0 - 0.35 * t) * filtered * 0.78);
            tone += twoPi * f / sr;
            f = juce::jmax (155.0, f * 0.9991);
            second += twoPi * 332.0 / sr;
        }
        normalise (snareTable, snareLength, 0.9f);
    }

    hatLength = juce::jmax ((int)(0.09 * sr), 32);
    hatTable.free();
    hatTable.allocate ((size_t)hatLength, true);
    {
        juce::Random random (659918);
        double s = 0.0;
        for (int i = 0; i < hatLength; ++i)
        {
            const auto t = (double)i / hatLength;
            // Subtracting part of the previous value favours the high frequencies, the opposite of
            // the snare's smoothing. The three sines below aren't multiples of one another, which
            // gives a metallic ring.
            s = noiseOf (random) - 0.35 * s;
            const auto metal = 0.42 * std::sin (twoPi * 5870.0 * i / sr) +
                               0.33 * std::sin (twoPi * 9230.0 * i / sr) +
                               0.18 * std::sin (twoPi * 12440.0 * i / sr);
            hatTable[i] =
                (float)(std::exp (-26.0 * t) * (1.0 - 0.28 * t) * metal + std::exp (-42.0 * t) * s * 0.22);
        }
        normalise (hatTable, hatLength, 0.34f);
    }
}

void RiffRecorder::resetDrumVoices() noexcept
{
    for (auto* voice : {&kickVoice, &snareVoice, &hatVoice})
    {
        voice->source = nullptr;
        voice->position = -1;
    }
    drumVoice.reset();
    // -1 matches no section, so the first section start after a reset gets a crash. The invalid
    // grid origin makes mixDrums() take a new one.
    lastCrashSection = -1;
    gridOriginValid = false;
}

void RiffRecorder::startSynthVoice (SynthVoice& voice, const juce::HeapBlock<float>& table, int length,
                                    int offset, float gain) noexcept
{
    if (table == nullptr || length <= 0)
        return;
    voice.source = table.get();
    voice.length = length;
    // A negative position is a delay: -100 means that the sound begins 100 samples into the block.
    // There is one voice per table, so a new hit cuts off the one still ringing.
    voice.position = -offset;
    voice.gain = gain;
}

void RiffRecorder::mixVoiceInto (float* const* channels, int numOutputChannels, int numSamples,
                                 SynthVoice& voice, float level) noexcept
{
    if (voice.source == nullptr)
        return;
    // With position -100 and a block of 512, start is 0, offset is 100 and 412 samples are mixed.
    // Adding the block size then leaves position at 412, exactly where the next block must
    // continue.
    const auto start = juce::jmax (voice.position, 0);
    const auto offset = juce::jmax (-voice.position, 0);
    const auto n = juce::jmin (voice.length - start, numSamples - offset);
    // Zero or less when the delay reaches past this block; the voice then only moves closer to its
    // start.
    if (n > 0)
        for (int c = 0; c < numOutputChannels; ++c)
            if (channels[c] != nullptr)
                juce::FloatVectorOperations::addWithMultiply (channels[c] + offset, voice.source + start,
                                                              voice.gain * level, n);
    voice.position += numSamples;
    // A null source marks the voice as free, and later calls return at once.
    if (voice.position >= voice.length)
        voice.source = nullptr;
}

void RiffRecorder::triggerDrum (int offset, DrumHits hits) noexcept
{
    if (drumKit.load() > 0 && sampledKitReady())
    {
        using K = SampledDrumKit;
        // The closed hat is softer when it falls together with a kick or snare: 0.2 instead of 0.3
        // at the normal level.
        const bool withKickOrSnare = hits.kick != 0 || hits.snare != 0;
        if (hits.kick != 0)
            drumVoice.trigger (K::kick, offset, levelGain (hits.kick, 1.0f, 0.9f, 0.45f), false);
        if (hits.snare != 0)
            drumVoice.trigger (K::snare, offset, levelGain (hits.snare, 1.0f, 0.85f, 0.26f), false);
        if (hits.closedHat != 0)
            drumVoice.trigger (K::closedHat, offset,
                               withKickOrSnare ? levelGain (hits.closedHat, 0.26f, 0.2f, 0.12f)
                                               : levelGain (hits.closedHat, 0.38f, 0.3f, 0.16f),
                               false);
        if (hits.ride != 0)
            drumVoice.trigger (K::ride, offset, levelGain (hits.ride, 0.32f, 0.24f, 0.16f), false);
        if (hits.openHat != 0)
            drumVoice.trigger (K::openHat, offset, levelGain (hits.openHat, 0.36f, 0.3f, 0.2f), false);
        if (hits.crash != 0)
            drumVoice.trigger (K::crash, offset, levelGain (hits.crash, 0.44f, 0.38f, 0.3f), false);
        if (hits.highTom != 0)
            drumVoice.trigger (K::highTom, offset, levelGain (hits.highTom, 0.9f, 0.75f, 0.45f), false);
        if (hits.floorTom != 0)
            drumVoice.trigger (K::floorTom, offset, levelGain (hits.floorTom, 0.95f, 0.8f, 0.45f), false);
        return;
    }

    // The synthesised kit has three sounds only, so toms borrow the snare table and all cymbals
    // the hat table. A tom without a snare plays at full gain, since only snare level 1 is
    // reduced.
    const bool tom = hits.highTom != 0 || hits.floorTom != 0;
    if (hits.kick != 0)
        startSynthVoice (kickVoice, kickTable, kickLength, offset, hits.kick == 1 ? 0.45f : 1.0f);
    if (hits.snare != 0 || tom)
        startSynthVoice (snareVoice, snareTable, snareLength, offset, hits.snare == 1 ? 0.3f : 1.0f);
    if (hits.closedHat != 0 || hits.ride != 0 || hits.openHat != 0 || hits.crash != 0)
        startSynthVoice (hatVoice, hatTable, hatLength, offset,
                         (hits.kick != 0 || hits.snare != 0 || tom) ? 0.2f : 0.36f);
}

void RiffRecorder::triggerLane (int offset, int lane, float velocityGain) noexcept
{
    if (drumKit.load() > 0 && sampledKitReady())
    {
        using K = SampledDrumKit;
        struct Lane
        {
            K::Instrument instrument;
            float gain;
            bool lowerTom;
        };
        // Indexed by lane, so the order must follow the lanes of BeatProject. The gains equal the
        // accent gains in triggerDrum(), which makes full velocity as loud as an accent. Lanes 5
        // and 6 share one instrument and differ only in the flag for the lower tom.
        static constexpr Lane lanes[BeatProject::numLanes] = {
            {K::kick, 1.0f, false},     {K::snare, 1.0f, false},     {K::closedHat, 0.38f, false},
            {K::openHat, 0.36f, false}, {K::floorTom, 0.95f, false}, {K::highTom, 0.9f, true},
            {K::highTom, 0.9f, false},  {K::crash, 0.44f, false},    {K::ride, 0.32f, false},
        };
        const auto& l = lanes[juce::jlimit (0, BeatProject::numLanes - 1, lane)];
        drumVoice.trigger (l.instrument, offset, l.gain * velocityGain, l.lowerTom);
        return;
    }
    // Lanes 4 to 6 are the toms and use the snare sound; what remains is cymbals. When several
    // lanes of one step share a voice, the last one started is the one heard.
    if (lane == 0)
        startSynthVoice (kickVoice, kickTable, kickLength, offset, 1.0f * velocityGain);
    else if (lane == 1 || (lane >= 4 && lane <= 6))
        startSynthVoice (snareVoice, snareTable, snareLength, offset, 1.0f * velocityGain);
    else
        startSynthVoice (hatVoice, hatTable, hatLength, offset, 0.36f * velocityGain);
}

void RiffRecorder::triggerCustomBeat (int offset, const BeatProject& beat, int barInSection,
                                      int step) noexcept
{
    // The floor of 1 protects the remainder below from a zero divisor. With fillEvery at 4, bars 3
    // and 7, counted from 0, play the fill pattern.
    const auto every = juce::jmax (1, (int)beat.fillEvery);
    const bool fill = fillsEnabled.load() && (barInSection + 1) % every == 0;
    const auto& pattern = fill ? beat.fill : beat.groove;
    for (int lane = 0; lane < BeatProject::numLanes; ++lane)
    {
        // The mask wraps the step into the sixteen of the pattern. Velocity 0 means no hit, and
        // 127 becomes a gain of 1.
        const auto velocity = pattern[(size_t)lane][(size_t)(step & 15)];
        if (velocity != 0)
            triggerLane (offset, lane, velocity / 127.0f);
    }
}

//==============================================================================
bool RiffRecorder::isFillStyleNeverInOneBar (int section) const noexcept
{
    const auto s = part (section).style.load();
    // A custom beat lifts the exception, because the style then isn't what plays.
    return part (section).customBeat == nullptr && (s == 29 || s == 175);
}

// w is the section at the start of the block. A step later in the same block may already belong to
// the following one, which is why the section is worked out per hit.
int RiffRecorder::sectionAtHit (int w, int sampleOffset, int qnPerBar, double position) const noexcept
{
    const auto m = state.mode;
    if (state.drumsOnly && drumsOnlyOriginSet && m == playing)
    {
        if (state.sectionBEnabled && state.playMode == aThenB)
        {
            const auto barsA = juce::jmax (state.part (0).bars, 1);
            const auto barsB = juce::jmax (state.part (1).bars, 1);
            // Whole bars since the origin. The small epsilon keeps a position that rounding left
            // just under a bar line from counting as the bar before. With 4 bars of A and 2 of B,
            // bar 9 leaves remainder 3 and is in A, while bar 10 leaves 4 and is in B.
            const auto n =
                (int64_t)std::floor (juce::jmax (position - drumsOnlyOrigin, 0.0) / qnPerBar + 1e-9);
            return (n % (barsA + barsB)) >= barsA ? sectionB : sectionA;
        }
        return w;
    }
    if ((m == playing || m == overdubbing) &&
        sampleOffset + state.playPosition >= state.effectiveSectionLength (w))
    {
        // The step lies past the end of the playing section, so the play mode decides what
        // follows: the same section again in the single-section modes, otherwise the other one.
        if (!state.sectionBEnabled)
            return sectionA;
        const auto pm = state.playMode;
        if (pm == onlyA)
            return sectionA;
        if (pm == onlyB)
            return sectionB;
        return 1 - (w == sectionB ? 1 : 0);
    }
    return w;
}

int RiffRecorder::barInSectionAtHit (int section, int sampleOffset, int qnPerBar,
                                     double position) const noexcept
{
    const auto bars = juce::jmax (state.part (section).bars, 1);
    int bar;
    const auto m = state.mode;
    if (state.drumsOnly && drumsOnlyOriginSet && m == playing)
    {
        const auto barsA = juce::jmax (state.part (0).bars, 1);
        const auto barsB = juce::jmax (state.part (1).bars, 1);
        const auto pm = state.playMode;
        int formLength;
        bool aThenBForm = false;
        if (!state.sectionBEnabled || pm == onlyA)
            formLength = barsA;
        else if (pm == onlyB)
            formLength = barsB;
        else
            formLength = barsA + barsB, aThenBForm = true;
        const auto n =
            (int)((int64_t)std::floor (juce::jmax (position - drumsOnlyOrigin, 0.0) / qnPerBar + 1e-9) %
                  formLength);
        // B begins after all of A's bars, so with 4 bars in A, form bar 5 is bar 1 of B.
        bar = (aThenBForm && section == sectionB) ? n - barsA : n;
    }
    else if (m == recording && !state.leadIn)
    {
        // While recording, the write position tells the bar. A step at or past the end of the take
        // is the first bar of whatever comes next.
        const auto length = state.samplesForBars (state.part (section).bars);
        const auto t = juce::jmax (sampleOffset + state.writePosition, 0);
        bar = sampleOffset + state.writePosition >= length ? 0 : (int)((int64_t)bars * t / length);
    }
    else
    {
        const auto length = state.effectiveSectionLength (section);
        // 200000 samples into 4 bars of 96000 gives 800000 / 384000, so bar 2. The product is
        // widened because bars times samples can outgrow 32 bits, and the test for the end also
        // catches a zero length before the division.
        const auto t = juce::jmax (sampleOffset + state.playPosition, 0);
        bar = t >= length ? 0 : (int)((int64_t)bars * t / length);
    }
    // Brings back a result outside the section, such as the negative one for B while the form is
    // still in A.
    return juce::jlimit (0, bars - 1, bar);
}

void RiffRecorder::mixDrums (float* const* channels, int numOutputChannels, int numSamples,
                             const Transport& transport) noexcept
{
    const auto ppq = transport.getPpqPosition();
    const auto B = juce::jmax (1, state.quarterNotesPerBar);
    // Free mode has no bar grid to place hits on.
    if (state.freeMode)
        return;

    const auto m = state.mode;
    int w;
    if (m == playing || m == overdubbing)
        w = state.playingSection;
    else if (m == recording)
        w = state.leadIn ? state.playingSection : state.recordingSection;
    else
        w = state.activeSection;
    if (!isPart (w))
        w = sectionA;

    const bool run = channels != nullptr && (w == sectionA || state.sectionBEnabled) &&
                     part (w).drumsEnabled.load() && kickLength > 0 &&
                     (m == recording || m == playing || m == overdubbing);
    const auto kit = drumKit.load();
    // Synthesised voices are cut when the drums stop or the kit changes, so that no tail of the
    // old kit rings on into the new one.
    if (!run || kit != lastKitSeen)
    {
        for (auto* voice : {&kickVoice, &snareVoice, &hatVoice})
        {
            voice->source = nullptr;
            voice->position = -1;
        }
    }
    lastKitSeen = kit;

    // A one-shot request, taken before the mode tests below so that it is also honoured in modes
    // that play no drums.
    if (std::exchange (state.drumsOnlyResetPending, false))
    {
        drumsOnlyOriginSet = false;
        drumsOnlyOrigin = 0.0;
    }

    if (!(m == countingIn || m == recording || m == playing || m == paused || m == overdubbing))
        return;
    // Quarter notes per sample: 120 bpm at 48000 Hz gives 1/24000.
    const auto q = state.bpm / (sampleRate * 60.0);
    if (q <= 0)
        return;
    const auto end = ppq + q * numSamples;
    if (!run)
    {
        // Drops the grid, so it is taken afresh when the drums come back.
        gridOriginValid = false;
        return;
    }

    double origin;
    // The origin is the transport position of bar one. The recording case adds the block back, so
    // a writePosition equal to numSamples puts the origin at the block's first sample. The
    // playback case takes playPosition as the value at loopStartOffset.
    if (state.drumsOnly && drumsOnlyOriginSet)
        origin = drumsOnlyOrigin;
    else if (state.drumsOnly)
        origin = ppq + q * loopStartOffset;
    else if (m == recording && !state.leadIn)
        origin = ppq + q * (numSamples - state.writePosition);
    else
        origin = ppq + q * (loopStartOffset - state.playPosition);
    if (gridOriginValid)
    {
        // The old grid is kept while the new origin differs from it by whole bars, within two
        // samples. A four-bar loop that wraps in 4/4 moves the origin by 16 quarters and changes
        // nothing; a shift of 16.5 adopts the new origin. Without this, rounding would nudge the
        // hits from block to block.
        const auto d = origin - gridOrigin;
        if (std::abs (d - roundHalfAway (d / B) * (double)B) > 2 * q)
            gridOrigin = origin;
    }
    else
    {
        gridOrigin = origin;
        gridOriginValid = true;
    }
    origin = gridOrigin;

    const auto rel = ppq - origin;
    const auto relEnd = end - origin;
    const auto startRel = rel + q * loopStartOffset;
    const bool fourFour = transport.getBeatsPerBar() == 4 && transport.getTimeSignatureDenominator() == 4;
    const auto fills = fillsEnabled.load();
    const bool fillMode = m == recording || m == playing || m == overdubbing;

    // Starts a sixth of a quarter early, because a shuffled step sounds that much after its
    // straight place. With startRel at 0.6, the step at 0.5 is still visited, as its swung time of
    // 0.667 may lie in this block. Steps that turn out to lie before the block are dropped below.
    for (auto n = std::ceil (4.0 * (startRel - 1.0 / 6.0) - 1e-9) / 4.0; n < relEnd; n += 0.25)
    {
        const auto P = sectionAtHit (w, (int)std::floor ((n - rel) / q), B, origin + n);
        // Q counts sixteenths from the origin. With four quarters to the bar, Q = 22 gives S = 2
        // and beat 1.
        const auto Q = (int64_t)std::floor (4.0 * n + 1e-9);
        const auto S = (int)(Q & 3);
        const auto beat = (int)((((Q / 4) % B) + B) % B);
        const auto* custom = part (P).customBeat.get();
        int e;
        if (custom == nullptr)
        {
            // Moves the off-beat eighth from one half to two thirds of the beat, the triplet feel.
            const auto swing = (S == 2 && isShuffle (part (P).style.load())) ? 1.0 / 6.0 : 0.0;
            const auto t = n + swing;
            if (!(startRel - 1e-9 <= t && t < relEnd))
                continue;
            // The epsilon keeps a hit that lies exactly on a sample from rounding down to the one before.
            e = (int)std::trunc ((t - rel) / q + 1.0e-6);
            if (e >= numSamples)
                continue;
        }
        else
        {
            // Custom beats delay the odd sixteenths instead, by a share of a sixteenth: a swing of
            // 0.5 is an eighth of a quarter note, 3000 samples at 120 bpm and 48000 Hz.
            const auto swing = (Q & 1) ? custom->swing * 0.25 : 0.0;
            e = (int)std::nearbyint ((n + swing - rel) / q);
            if (!(loopStartOffset <= e && e < numSamples))
                continue;
        }

        bool fill = false;
        int d = 0;
        // Outside drums-only play, a step that has crossed into another section keeps bar 0 and no
        // fill, because it stands at that section's very start.
        if (P == w || state.drumsOnly)
        {
            int F = P;
            if (state.drumsOnly && m == playing && drumsOnlyOriginSet && state.sectionBEnabled &&
                state.playMode == aThenB)
                F = sectionAtHit (w, e, B, origin + n);
            if (fills && fillMode)
            {
                const auto barsF = state.part (F).bars;
                // The last bar of a section is its fill. A one-bar section would therefore fill on
                // every pass, which two styles are exempt from.
                if (barsF > 1)
                    fill = barInSectionAtHit (F, e, B, origin + n) >= barsF - 1;
                else
                    fill = !isFillStyleNeverInOneBar (F);
            }
            d = barInSectionAtHit (P, e, B, origin + n);
        }

        bool crash = false;
        // Only the first step of a section can crash. Entering a different section from last time
        // always does; repeating the same one needs fills switched on, and an exempt style in a
        // single bar stays without.
        if (S == 0 && beat == 0 && d == 0)
        {
            if (P == lastCrashSection)
                crash = fills && !(state.part (P).bars <= 1 && isFillStyleNeverInOneBar (P));
            else
                crash = true;
            lastCrashSection = P;
        }

        if (custom != nullptr)
        {
            // A pattern has sixteen steps, which only fit a bar of 4/4, so other meters leave a
            // custom beat silent. Beat 2 with S = 3 is step 11.
            if (fourFour)
                triggerCustomBeat (e, *custom, d, beat * 4 + S);
        }
        else
        {
            const auto hits =
                drumHitsAt (part (P).style.load(), beat, S, B, fill, (int)std::floor (n / B), d, crash);
            if (hits.any())
                triggerDrum (e, hits);
        }
    }

    const auto gain = drumGain.load();
    // Mixed after the triggers, so hits found in this block already sound in it at their own
    // offsets.
    drumVoice.mixInto (channels, numOutputChannels, numSamples, gain, 0.0f, 0);
    mixVoiceInto (channels, numOutputChannels, numSamples, kickVoice, gain);
    mixVoiceInto (channels, numOutputChannels, numSamples, snareVoice, gain);
    mixVoiceInto (channels, numOutputChannels, numSamples, hatVoice, gain);
}

void RiffRecorder::updateDrumsOnlyFormProgress (double position, int qnPerBar) noexcept
{
    if (!state.drumsOnly || state.mode != playing)
        return;
    const auto Bq = (double)juce::jmax (1, qnPerBar);
    // Moves the origin so that the current form position falls on this transport position: bar 2
    // and a half in 4/4 at position 100 puts it at 90. The flag is cleared even when no origin is
    // set yet, as the next test then sets one.
    if (std::exchange (state.drumsOnlyReanchor, false) && drumsOnlyOriginSet)
        drumsOnlyOrigin = position - (state.formBar + state.formBarFraction) * Bq;
    if (!drumsOnlyOriginSet)
    {
        drumsOnlyOrigin = position;
        drumsOnlyOriginSet = true;
    }
    // The transport has jumped back behind the origin, so the form begins again from here.
    if (position - drumsOnlyOrigin < -1e-6)
        drumsOnlyOrigin = position;

    const auto barsA = juce::jmax (state.part (0).bars, 1);
    const auto barsB = juce::jmax (state.part (1).bars, 1);
    const auto pm = state.playMode;
    const bool b = state.sectionBEnabled;
    const int formLength = !b ? barsA : pm == onlyB ? barsB : pm == aThenB ? barsA + barsB : barsA;
    const auto elapsed = (position - drumsOnlyOrigin) / Bq;
    const auto n = (int64_t)std::floor (elapsed + 1e-9);
    const auto fraction = (float)juce::jlimit (0.0, 0.999, elapsed - (double)n);

    // A looping form wraps by the remainder: with 4 bars of A and 2 of B, bar 11 leaves 5, which
    // is bar 1 of B. Without looping, the form runs until n reaches its length.
    if (state.looping || n < formLength)
    {
        auto bar = (int)(n % formLength);
        int section = sectionA;
        if (b && pm == onlyB)
            section = sectionB;
        else if (b && pm == aThenB && bar >= barsA)
        {
            section = sectionB;
            bar -= barsA;
        }
        state.playingSection = section;
        state.formBar = bar;
        state.formBarFraction = fraction;
        return;
    }
    // Passes on the section the form closes with, which is B whenever B has a part in the play
    // mode.
    drumsOnlyFormEnds ((b && (pm == onlyB || pm == aThenB)) ? sectionB : sectionA);
}

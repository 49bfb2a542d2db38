/*
 * Plays a SampledDrumKit prepared at 48 kHz and checks its output against the takes it loaded. A
 * trigger starts a voice at a sample offset, mixInto adds the sounding voices to a Block, and
 * getTake supplies the samples from which the expected values are computed. Tests that change a
 * kit work on a copy of the shared one, so voices, take rotation and the chosen set don't leak
 * between them. The test of a missing take prepares a kit of its own under a replaced resource
 * lookup.
 */
#include "support/TestSupport.h"
#include "tools/SampledDrumKit.h"

#include <cmath>

namespace
{
// A kit prepared at 48 kHz from the embedded takes, shared by the tests that only play it.
const SampledDrumKit& preparedKit()
{
    // Loading happens once, on the first call. The reference is const, so a test that triggers
    // hits or changes the set must copy the kit.
    static SampledDrumKit kit = []
    {
        SampledDrumKit k;
        k.prepare (48000.0);
        return k;
    }();
    return kit;
}

struct Block
{
    juce::AudioBuffer<float> buffer;
    // Cleared because mixInto adds to the buffer's contents.
    explicit Block (int channels = 2, int samples = 128) : buffer (channels, samples) { buffer.clear(); }
    float* const* channels() { return buffer.getArrayOfWritePointers(); }
};

// Index of the first sample whose magnitude passes a small threshold, or -1.
int firstSound (const float* samples, int count)
{
    for (int i = 0; i < count; ++i)
        if (std::abs (samples[i]) > 1.0e-7f)
            return i;
    return -1;
}

TEST (SampledDrumKitTest, EveryEmbeddedTakeLoadsAndEverySetIsReady)
{
    auto kit = preparedKit();
    int loaded = 0;
    for (int set = 0; set < SampledDrumKit::numSets; ++set)
    {
        // The set is chosen for isReady; getTake below is given its set explicitly.
        kit.setKit (set);
        EXPECT_TRUE (kit.isReady()) << set;
        for (int instrument = 0; instrument < SampledDrumKit::numInstruments; ++instrument)
        {
            const auto count = SampledDrumKit::sourceFor (set, (SampledDrumKit::Instrument)instrument).second;
            for (int take = 0; take < SampledDrumKit::maxTakes; ++take)
            {
                const auto& samples = kit.getTake (set, (SampledDrumKit::Instrument)instrument, take);
                // Slots past the source table's take count must be empty, and those before it must
                // hold samples.
                EXPECT_EQ (samples.empty(), take >= count) << set << "/" << instrument << "/" << take;
                // Set 4 stays out of the count because it borrows from other sets; its crash, for
                // one, is the xact1_crash_ of set 2. Sets 0 to 3 fill 73 slots, and less the 11
                // shared ones that makes 62.
                if (set < 4 && !samples.empty())
                    ++loaded;
            }
        }
    }
    // Sets 0 and 1 share the rusty cymbals and toms: 11 of their slots hold the same takes.
    EXPECT_EQ (loaded - 11, 62);
}

TEST (SampledDrumKitTest, SourceTableAndNames)
{
    using K = SampledDrumKit;
    // The last three rows cover a set past the end, a negative set and an instrument out of range,
    // which give an empty prefix and no takes.
    const struct
    {
        int set;
        K::Instrument instrument;
        const char* prefix;
        int takes;
    } cases[] = {
        {0, K::kick, "kick_", 3},
        {0, K::closedHat, "cymbal_candidate_", 2},
        {0, K::ride, "rusty_ride_", 3},
        {0, K::floorTom, "rusty_tomfloor_", 2},
        {1, K::closedHat, "rusty_hat_", 3},
        {2, K::kick, "xact1_kick_", 1},
        {3, K::snare, "xact3_snare_", 3},
        {4, K::kick, "xact3_kick_", 1},
        {4, K::crash, "xact1_crash_", 2},
        {4, K::snare, "snare_", 3},
        {5, K::kick, "", 0},
        {-1, K::kick, "", 0},
        {0, (K::Instrument)8, "", 0},
    };
    for (const auto& c : cases)
    {
        const auto [prefix, takes] = K::sourceFor (c.set, c.instrument);
        EXPECT_EQ (prefix, c.prefix) << c.set << "/" << (int)c.instrument;
        EXPECT_EQ (takes, c.takes) << c.set << "/" << (int)c.instrument;
    }
}

TEST (SampledDrumKitTest, MissingTakeMakesItsSetsUnreadyAndSilent)
{
    // The lookup is static and so shared by all kits: it must be in place before prepare, and is
    // replaced straight afterwards so that kits prepared later don't miss the take.
    SampledDrumKit::setResourceLookup (
        [] (const char* name, int& size) -> const char*
        {
            if (juce::String (name) == "xact1_crash_02_wav")
                return nullptr;
            return SampledDrumKit::defaultResourceLookup() (name, size);
        });
    SampledDrumKit kit;
    kit.prepare (48000.0);
    SampledDrumKit::setResourceLookup (nullptr);

    // Sets 2 and 4 both use the missing crash, so one absent take makes both unready.
    for (const auto& [set, ready] : {std::pair{0, true}, {1, true}, {2, false}, {3, true}, {4, false}})
    {
        kit.setKit (set);
        EXPECT_EQ (kit.isReady(), ready) << set;
    }
    // The second crash of set 2 plays nothing; the first still does.
    kit.setKit (2);
    Block block;
    // Rotation gives these two hits takes 0 and 1. Take 1 is the missing one and occupies no
    // voice, so one voice sounds.
    kit.trigger (SampledDrumKit::crash, 0, 1.0f, false);
    kit.trigger (SampledDrumKit::crash, 0, 1.0f, false);
    EXPECT_EQ (kit.getNumSoundingVoices(), 1);
}

TEST (SampledDrumKitTest, TakesRotatePerInstrument)
{
    auto kit = preparedKit();
    // Finds which take a hit played by comparing samples 10 and 40 of a mono mix at full gain.
    // Returns the take's number from 1, or 0 when none matches; the set passed must be the kit's
    // current one.
    const auto playedTake = [&kit] (SampledDrumKit::Instrument instrument, int set)
    {
        Block block (1, 64);
        // Silences the previous hit, which would otherwise blend into the comparison, but leaves
        // the rotation where it was.
        kit.reset();
        kit.trigger (instrument, 0, 1.0f, false);
        kit.mixInto (block.channels(), 1, 64, 1.0f, 0.0f, 0);
        for (int take = 0; take < 3; ++take)
        {
            const auto& samples = kit.getTake (set, instrument, take);
            // The empty check must come first, since a missing take has no sample 10 to read.
            if (!samples.empty() && std::abs (samples[10] - block.buffer.getSample (0, 10)) < 1.0e-6f &&
                std::abs (samples[40] - block.buffer.getSample (0, 40)) < 1.0e-6f)
                return take + 1;
        }
        return 0;
    };
    std::vector<int> snares;
    for (int i = 0; i < 4; ++i)
        snares.push_back (playedTake (SampledDrumKit::snare, 0));
    EXPECT_EQ (snares, (std::vector<int>{1, 2, 3, 1}));

    // This set's kick has a single take, so the rotation returns to it at each hit.
    kit.setKit (2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (playedTake (SampledDrumKit::kick, 2), 1);
}

TEST (SampledDrumKitTest, HitStartsOnItsSampleAcrossBlocks)
{
    auto kit = preparedKit();
    // Offset 300 is two blocks of 128 plus 44, so the first two mixes stay silent and the third
    // starts the hit at 44; its sample 50 is then the take's sample 6.
    kit.trigger (SampledDrumKit::kick, 300, 1.0f, false);
    const auto& take = kit.getTake (0, SampledDrumKit::kick, 0);
    for (int call = 0; call < 3; ++call)
    {
        Block block (1, 128);
        kit.mixInto (block.channels(), 1, 128, 1.0f, 0.0f, 0);
        const auto first = firstSound (block.buffer.getReadPointer (0), 128);
        if (call < 2)
            EXPECT_EQ (first, -1);
        else
        {
            EXPECT_EQ (first, 44);
            EXPECT_FLOAT_EQ (block.buffer.getSample (0, 50), take[6]);
        }
    }
}

TEST (SampledDrumKitTest, PanWeightsPerChannelCount)
{
    const auto& kick = preparedKit().getTake (0, SampledDrumKit::kick, 0);
    const auto& crash = preparedKit().getTake (0, SampledDrumKit::crash, 0);
    const auto index = 100;
    // Each case plays the first take of a fresh kit.
    const auto play =
        [] (SampledDrumKit::Instrument instrument, int channels, float velocity, float gain, float pan)
    {
        // A fresh copy starts the rotation at take 0, which the expected values are built from.
        auto kit = preparedKit();
        Block block (channels);
        kit.trigger (instrument, 0, velocity, false);
        kit.mixInto (block.channels(), channels, 128, gain, pan, 0);
        return block.buffer;
    };

    const auto stereo = play (SampledDrumKit::kick, 2, 0.5f, 0.8f, 0.0f);
    // Velocity and gain multiply to 0.5 * 0.8 = 0.4, and the centred kick gets cos 45° = 0.7071 on
    // both sides.
    for (int c = 0; c < 2; ++c)
        EXPECT_NEAR (stereo.getSample (c, index), kick[index] * 0.4f * 0.70710678f, 1.0e-6f);

    const auto panned = play (SampledDrumKit::crash, 2, 1.0f, 1.0f, 0.0f);
    // The crash sits at -0.4 of its own accord: 0.6 * pi / 4 is about 0.471 rad, so left gets
    // 0.891 and right 0.454.
    const auto angle = (-0.4 + 1.0) * juce::MathConstants<double>::pi / 4.0;
    EXPECT_NEAR (panned.getSample (0, index), crash[index] * std::cos (angle), 1.0e-6);
    EXPECT_NEAR (panned.getSample (1, index), crash[index] * std::sin (angle), 1.0e-6);

    // With one channel pan has no effect, even at 1.0, and the take comes through unscaled.
    EXPECT_FLOAT_EQ (play (SampledDrumKit::crash, 1, 1.0f, 1.0f, 1.0f).getSample (0, index), crash[index]);

    const auto four = play (SampledDrumKit::kick, 4, 1.0f, 1.0f, 0.0f);
    // Channels past the first two get a fixed 0.7071.
    for (int c = 2; c < 4; ++c)
        EXPECT_FLOAT_EQ (four.getSample (c, index), kick[index] * 0.7071f);

    // No channels: voices still run out and free themselves.
    auto kit = preparedKit();
    kit.trigger (SampledDrumKit::kick, 0, 1.0f, false);
    kit.mixInto (nullptr, 0, (int)kick.size(), 1.0f, 0.0f, 0);
    EXPECT_EQ (kit.getNumSoundingVoices(), 0);
}

TEST (SampledDrumKitTest, ClosedHatChokesOpenHatSoundingBeforeIt)
{
    auto kit = preparedKit();
    kit.setKit (1);
    const auto& open = kit.getTake (1, SampledDrumKit::openHat, 0);
    const auto fade = 144; // 3 ms at 48 kHz

    kit.trigger (SampledDrumKit::openHat, 0, 1.0f, false);
    // Plays the open hat up to its sample 500, so sample i of the next block is its sample 500 +
    // i.
    Block first (1, 500);
    kit.mixInto (first.channels(), 1, 500, 1.0f, 0.0f, 0);

    // Closed hat at 100; an open hat at 200 in the same block is not choked.
    kit.trigger (SampledDrumKit::closedHat, 100, 1.0f, false);
    kit.trigger (SampledDrumKit::openHat, 200, 1.0f, false);
    const auto& closed = kit.getTake (1, SampledDrumKit::closedHat, 0);
    const auto& secondOpen = kit.getTake (1, SampledDrumKit::openHat, 1);
    Block second (1, 1000);
    kit.mixInto (second.channels(), 1, 1000, 1.0f, 0.0f, 0);
    // The indices sit on both sides of each change. The choke begins at 100, where the open hat is
    // at 600; at 243 its gain is 1 - 143/144 = 1/144, and at 244 it is gone.
    for (const auto i : {50, 100, 150, 243, 244, 300, 900})
    {
        auto expected = 0.0f;
        const auto p = 500 + i;
        if (p < 600)
            expected += open[(size_t)p];
        else if (p < 600 + fade)
            expected += open[(size_t)p] * (1.0f - (float)(p - 600) / fade);
        if (i >= 100)
            expected += closed[(size_t)(i - 100)];
        if (i >= 200)
            expected += secondOpen[(size_t)(i - 200)];
        EXPECT_NEAR (second.buffer.getSample (0, i), expected, 1.0e-6f) << i;
    }
    // The choked voice has freed itself, leaving the closed hat and the second open hat.
    EXPECT_EQ (kit.getNumSoundingVoices(), 2);
}

TEST (SampledDrumKitTest, LowerTomIsThreeSemitonesDownAndLonger)
{
    const auto& kit = preparedKit();
    const auto& high = kit.getTake (1, SampledDrumKit::highTom, 1);
    const auto& low = kit.getTake (1, SampledDrumKit::highTom, 1, true);
    ASSERT_FALSE (high.empty());
    EXPECT_EQ (low.size(), (size_t)std::ceil (high.size() / 0.8408964152537145));
    // 0.8409 is 2^(-3/12), the reading step for three semitones down. Output sample 1000 reads
    // position 840.896, so it lies 0.896 of the way from high[840] to high[841].
    const auto position = 1000 * 0.8408964152537145;
    const auto k = (int)position;
    EXPECT_NEAR (low[1000], high[(size_t)k] + (high[(size_t)k + 1] - high[(size_t)k]) * (position - k),
                 1.0e-6);
}

TEST (SampledDrumKitTest, StealsVoicesInRotationWhenAllSound)
{
    auto kit = preparedKit();
    kit.setKit (1);
    for (int i = 0; i < SampledDrumKit::numVoices; ++i)
        kit.trigger (SampledDrumKit::crash, 0, 1.0f, false);
    ASSERT_EQ (kit.getNumSoundingVoices(), 48);
    // Each steal replaces one crash with a kick: the first steal takes voice 0, so the 49 hits
    // still sound as 48 voices.
    kit.trigger (SampledDrumKit::kick, 0, 1.0f, false);
    kit.trigger (SampledDrumKit::kick, 0, 1.0f, false);
    EXPECT_EQ (kit.getNumSoundingVoices(), 48);

    Block block (1, 64);
    kit.mixInto (block.channels(), 1, 64, 1.0f, 0.0f, 0);
    auto expected = 0.0f;
    // The two kicks replaced voices 0 and 1, one crash of each take, so 46 alternating crashes
    // remain, 23 per take.
    for (int take = 0, i = 0; i < 46; ++i, take = i % 2)
        expected += kit.getTake (1, SampledDrumKit::crash, take)[30];
    expected += kit.getTake (1, SampledDrumKit::kick, 0)[30] + kit.getTake (1, SampledDrumKit::kick, 1)[30];
    // The tolerance is wider than in the other tests because 48 floats are summed, and the order
    // of adding changes the rounding.
    EXPECT_NEAR (block.buffer.getSample (0, 30), expected, 1.0e-4f);
}

TEST (SampledDrumKitTest, SetKitClampsAndOnlyAChangeSilences)
{
    auto kit = preparedKit();
    kit.setKit (7);
    EXPECT_EQ (kit.getKit(), 4);
    kit.setKit (-2);
    EXPECT_EQ (kit.getKit(), 0);
    kit.trigger (SampledDrumKit::kick, 0, 1.0f, false);
    // The clamped -2 already left set 0 selected, so this is no change and the kick keeps
    // sounding; moving to set 1 cuts it.
    kit.setKit (0);
    EXPECT_EQ (kit.getNumSoundingVoices(), 1);
    kit.setKit (1);
    EXPECT_EQ (kit.getNumSoundingVoices(), 0);
}
} // namespace

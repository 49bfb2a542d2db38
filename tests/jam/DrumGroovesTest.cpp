#include "JamLooperHarness.h"
#include "jam/DrumGrooves.h"
#include "tools/SampledDrumKit.h"
#include "support/TestSupport.h"

#include <set>

using tonvik::test::JamLooperHarness;
using R = RiffRecorder;

TEST (StyleCatalogue, MenuHoldsEveryStyleOnceInGroupOrder)
{
    const auto menu = R::styleMenu (1000);
    ASSERT_FALSE (menu.empty());
    EXPECT_EQ (menu[0].text, "No drums");
    EXPECT_EQ (menu[0].itemId, 1000);

    juce::StringArray groups;
    std::set<int> ids;
    for (const auto& entry : menu)
    {
        if (entry.kind == R::StyleMenuEntry::group)
            groups.add (entry.text);
        if (entry.kind == R::StyleMenuEntry::item && entry.itemId != 1000)
        {
            EXPECT_TRUE (ids.insert (entry.itemId).second) << entry.text;
        }
    }
    EXPECT_EQ (groups.joinIntoString (","),
               "Common Beats,Rock,Hard Rock,Metal,Punk,Pop,Electronic,Funk,Blues,Practice");
    EXPECT_EQ ((int)ids.size(), R::numStyles);
    EXPECT_EQ (*ids.begin(), 1);
    EXPECT_EQ (*ids.rbegin(), 181);
    EXPECT_EQ (menu.back().text, "Metronome");
    EXPECT_EQ (menu.back().itemId, 9);

    // Every genre group: a Verse header, ten items, a column break, a Chorus header, ten items.
    const auto noDrums = R::styleMenu (0);
    EXPECT_EQ (noDrums[0].kind, R::StyleMenuEntry::group);
    EXPECT_EQ (noDrums[0].text, "Common Beats");
    EXPECT_EQ (noDrums[1].text, "Verse");
    EXPECT_EQ (noDrums[2].text, "Common 1 Verse");
    EXPECT_EQ (noDrums[12].kind, R::StyleMenuEntry::columnBreak);
    EXPECT_EQ (noDrums[13].text, "Chorus");
    EXPECT_EQ (noDrums[14].text, "Common 1 Chorus");
}

TEST (StyleCatalogue, NamesGroupsDescriptionsAndMenuPositions)
{
    struct Case
    {
        int style;
        const char *name, *group, *description;
    };
    for (const auto& c : {Case{0, "Rock 1 Verse", "Rock", "Hi-hat quarters, kick pickups"},
                          Case{3, "Hard Rock 1 Chorus", "Hard Rock", nullptr},
                          Case{57, "Hard Rock 10 Chorus", "Hard Rock", nullptr},
                          Case{85, "Blues 10 Chorus", "Blues", nullptr},
                          Case{25, "Common 1 Verse", "Common Beats", "Straight rock"},
                          Case{175, "Common 5 Chorus", "Common Beats", "Reference ride"},
                          Case{8, "Metronome", "Practice", "Quarter-note click"},
                          Case{181, "Rock 1 Verse", "Common Beats", "Quarter-note click"},
                          Case{-3, "Rock 1 Verse", "Common Beats", "Quarter-note click"}})
    {
        EXPECT_EQ (R::getStyleName (c.style), c.name) << c.style;
        EXPECT_EQ (R::getStyleGroup (c.style), c.group) << c.style;
        if (c.description != nullptr)
        {
            EXPECT_EQ (R::getStyleDescription (c.style), c.description) << c.style;
        }
    }
    for (auto [index, style] :
         {std::pair{-5, 25}, {0, 25}, {19, 180}, {20, 0}, {179, 85}, {180, 8}, {500, 8}})
        EXPECT_EQ (R::styleAtMenuIndex (index), style) << index;

    EXPECT_STREQ (DrumGrooves::commonName (0), "Straight rock");
    EXPECT_STREQ (DrumGrooves::commonName (99), "Busy backbeat");
    EXPECT_STREQ (DrumGrooves::genreName (9), "Rock");
    EXPECT_EQ (DrumGrooves::get (0, false, 0), DrumGrooves::get (0, false, 1));
    EXPECT_EQ (DrumGrooves::get (0, false, 11), DrumGrooves::get (0, false, 10));
}

TEST (StyleCatalogue, FlagsFollowTheGenreRules)
{
    int shuffles = 0, rides = 0;
    for (int index = 20; index < 180; ++index)
    {
        const auto style = R::styleAtMenuIndex (index);
        shuffles += R::isShuffle (style) ? 1 : 0;
        rides += R::usesRide (style) ? 1 : 0;
    }
    EXPECT_EQ (shuffles, 20); // Blues verse and chorus 1..8 and 10, Electronic verse 8 and chorus 8
    EXPECT_EQ (rides, 43);
    EXPECT_TRUE (R::isShuffle (76));  // Blues verse 8
    EXPECT_FALSE (R::isShuffle (77)); // Blues verse 9
    EXPECT_TRUE (R::usesRide (75));   // Blues verse 7
    EXPECT_FALSE (R::usesRide (8));

    // Two-bar lanes: bar 2 of the lanes without "|" repeats bar 1.
    for (const auto* g : {DrumGrooves::getCommon (false, 5), DrumGrooves::get (DrumGrooves::rock, false, 1)})
    {
        EXPECT_EQ (g->barCount, 2);
        for (int s = 0; s < 16; ++s)
            EXPECT_EQ (g->bars[0][(size_t)s].snare, g->bars[1][(size_t)s].snare);
    }
    // Rock verse 9 opens its hat only in bar 2.
    EXPECT_TRUE (DrumGrooves::get (DrumGrooves::rock, false, 9)->hasOpenHat);
}

TEST (StyleCatalogue, CrashAndOpenHatVariationsOfTheHits)
{
    // A crash takes the hats away and keeps the kick at least normal.
    const auto crash = R::drumHitsAt (25, 0, 0, 4, false, 0, 0, true);
    EXPECT_EQ (crash.crash, 3);
    EXPECT_GE (crash.kick, 2);
    EXPECT_EQ (crash.closedHat, 0);
    // The last beat's "and" opens the hat in odd bars of a part.
    EXPECT_EQ (R::drumHitsAt (25, 3, 2, 4, false, 1, 1, false).openHat, 2);
    EXPECT_EQ (R::drumHitsAt (25, 3, 2, 4, false, 2, 2, false).openHat, 0);
    // The metronome style clicks on quarters only.
    EXPECT_EQ (R::drumHitsAt (8, 0, 0, 4, false, 0, 0, false).snare, 2);
    EXPECT_EQ (R::drumHitsAt (8, 1, 0, 4, false, 0, 0, false).kick, 2);
    EXPECT_FALSE (R::drumHitsAt (8, 1, 2, 4, false, 0, 0, false).any());
}

TEST (DrumMachine, ShuffleOffbeatsSoundASixthOfAQuarterLate)
{
    JamLooperHarness h;
    h.recorder.setDrumKit (0);
    h.recorder.setStyle (R::sectionA, 168); // common 8 verse, "Shuffle": hats on the eighths
    ASSERT_TRUE (R::isShuffle (168));
    h.recorder.play();
    ASSERT_TRUE (h.recorder.isDrumsOnly());

    juce::AudioBuffer<float> out (2, 48000);
    out.clear();
    h.run (
        48000, [] (juce::int64) { return 0.0f; }, &out);
    // The kick of beat 1 rings until 15360; the swung hat of its "and" comes at 12000 + 4000.
    for (int i = 15360; i < 16000; ++i)
        ASSERT_EQ (out.getSample (0, i), 0.0f) << i;
    EXPECT_NE (out.getSample (0, 16000), 0.0f);
}

TEST (DrumMachine, DrumsOnlyFormWithoutLoopingPausesOnItsLastBar)
{
    JamLooperHarness h;
    h.recorder.setBars (R::sectionA, 2);
    h.recorder.setLooping (false);
    h.recorder.play();
    h.runUntil ([&] { return h.recorder.getMode() == R::paused; }, 6 * 48000);
    EXPECT_EQ (h.recorder.getMode(), R::paused);
    EXPECT_EQ (h.recorder.getFormBar(), 1);
    EXPECT_FLOAT_EQ (h.recorder.getFormBarFraction(), 0.999f);
}

namespace
{
constexpr int barLength = 96000; // 4/4 at 120 BPM and 48 kHz

// The drums of a drums-only playback of section A, rendered through mixInto.
juce::AudioBuffer<float> renderDrums (int kit, int bars, bool fills, int samples,
                                      const std::function<void (R&)>& setUp)
{
    JamLooperHarness h;
    h.recorder.setDrumKit (kit);
    h.recorder.setBars (R::sectionA, bars);
    h.recorder.setFillsEnabled (fills);
    setUp (h.recorder);
    h.recorder.play();
    EXPECT_TRUE (h.recorder.isDrumsOnly());
    juce::AudioBuffer<float> out (2, samples);
    out.clear();
    h.run (
        samples, [] (juce::int64) { return 0.0f; }, &out);
    return out;
}

bool silent (const juce::AudioBuffer<float>& out, int from, int to)
{
    return out.getMagnitude (0, from, to - from) == 0.0f;
}

bool sameSpan (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from, int to)
{
    for (int i = from; i < to; ++i)
        if (a.getSample (0, i) != b.getSample (0, i))
            return false;
    return true;
}

// A custom beat: a kick on the first step of the groove, a hat on step 9 of the fill bar.
juce::String kickGrooveHatFill (int fillEvery)
{
    auto lanes = [] (int lane, int step)
    {
        juce::StringArray rows;
        for (int r = 0; r < BeatProject::numLanes; ++r)
        {
            juce::StringArray values;
            for (int s = 0; s < BeatProject::numSteps; ++s)
                values.add (r == lane && s == step ? "127" : "0");
            rows.add ("[" + values.joinIntoString (",") + "]");
        }
        return "[" + rows.joinIntoString (",") + "]";
    };
    return "{\"schemaVersion\":1,\"stepsPerBar\":16,\"id\":\"k1\",\"title\":\"Kick\",\"genre\":\"Rock\","
           "\"author\":\"me\",\"createdAt\":\"2026-01-01\",\"modifiedAt\":\"2026-01-01\","
           "\"timeSignature\":[4,4],\"bpm\":120,\"swing\":0,\"fillEvery\":" +
           juce::String (fillEvery) + ",\"patterns\":{\"groove\":" + lanes (0, 0) +
           ",\"fill\":" + lanes (2, 8) + "}}";
}
} // namespace

TEST (DrumMachine, CustomBeatPlaysItsGrooveAndItsFillBarOnlyWithFillsOn)
{
    // Kit 0 is synthesised, kit 1 sampled: both play the beat's lanes.
    for (const int kit : {0, 1})
    {
        SCOPED_TRACE (kit);
        auto setBeat = [] (R& r)
        { ASSERT_TRUE (r.setCustomBeat (R::sectionA, kickGrooveHatFill (4)).wasOk()); };
        const auto fillBar = 3 * barLength;
        const auto withFills = renderDrums (kit, 4, true, 4 * barLength + 1000, setBeat);
        // A groove bar: the kick at its start and nothing after it has rung out.
        EXPECT_FALSE (silent (withFills, 0, 200));
        EXPECT_TRUE (silent (withFills, barLength / 2, barLength));
        EXPECT_FALSE (silent (withFills, 2 * barLength, 2 * barLength + 200));
        // The fourth bar is the fill: silent up to its hat on the third beat.
        EXPECT_TRUE (silent (withFills, fillBar, fillBar + barLength / 2));
        EXPECT_FALSE (silent (withFills, fillBar + barLength / 2, fillBar + barLength / 2 + 200));
        // The form repeats with the groove's kick.
        EXPECT_FALSE (silent (withFills, 4 * barLength, 4 * barLength + 200));

        const auto withoutFills = renderDrums (kit, 4, false, 4 * barLength, setBeat);
        EXPECT_FALSE (silent (withoutFills, fillBar, fillBar + 200));
        EXPECT_TRUE (silent (withoutFills, fillBar + barLength / 2, 4 * barLength));
    }
}

TEST (DrumMachine, TheLastBarOfAPartIsItsFillAndARepeatCrashesOnlyWithFills)
{
    // A straight style whose plain downbeat has no cymbal, so the crash is the only cymbal there,
    // and whose last beat leaves no kick or snare ringing into the next bar.
    int style = -1;
    for (int s = 1; s < R::numStyles && style < 0; ++s)
    {
        const auto plain = R::drumHitsAt (s, 0, 0, 4, false, 0, 0, false);
        const auto crash = R::drumHitsAt (s, 0, 0, 4, false, 0, 0, true);
        bool ringsOver = false;
        for (int sixteenth = 2; sixteenth < 4; ++sixteenth)
            for (int bar = 0; bar < 2; ++bar)
            {
                const auto late = R::drumHitsAt (s, 3, sixteenth, 4, false, bar, 0, false);
                ringsOver = ringsOver || late.kick + late.snare + late.highTom + late.floorTom != 0;
            }
        if (!R::isShuffle (s) && plain.kick != 0 &&
            plain.closedHat + plain.ride + plain.openHat + plain.crash == 0 && crash.crash != 0 && !ringsOver)
            style = s;
    }
    if (style < 0)
        GTEST_SKIP() << "no style plays beat 1 alone";
    auto setStyle = [style] (R& r) { r.setStyle (R::sectionA, style); };

    // Two bars: the second is the fill only with fills on; the first bars sound alike.
    const auto fills = renderDrums (0, 2, true, 3 * barLength, setStyle);
    const auto plain = renderDrums (0, 2, false, 3 * barLength, setStyle);
    EXPECT_TRUE (sameSpan (fills, plain, 0, barLength));
    EXPECT_FALSE (sameSpan (fills, plain, barLength, 2 * barLength));

    // One bar looping without fills: the first downbeat crashes, the repeat does not.
    const auto once = renderDrums (0, 1, false, 2 * barLength, setStyle);
    bool repeatDiffers = false;
    for (int i = 0; i < 4000 && !repeatDiffers; ++i)
        repeatDiffers = once.getSample (0, i) != once.getSample (0, barLength + i);
    EXPECT_TRUE (repeatDiffers);
}

TEST (DrumMachine, ASampledKitWithAMissingTakeFallsBackToTheSynthesisedDrums)
{
    auto setStyle = [] (R& r) { r.setStyle (R::sectionA, 1); };
    const auto synthesised = renderDrums (0, 1, false, barLength, setStyle);
    const auto sampled = renderDrums (3, 1, false, barLength, setStyle);
    EXPECT_FALSE (silent (sampled, 0, barLength));
    EXPECT_FALSE (sameSpan (sampled, synthesised, 0, barLength));

    // Kit 3 plays the first "xact" set; one missing take leaves the set unready.
    struct LookupGuard
    {
        ~LookupGuard() { SampledDrumKit::setResourceLookup (nullptr); }
    } guard;
    SampledDrumKit::setResourceLookup (
        [] (const char* name, int& size) -> const char*
        {
            if (juce::String (name) == "xact1_crash_02_wav")
                return nullptr;
            return SampledDrumKit::defaultResourceLookup() (name, size);
        });
    const auto fallback = renderDrums (3, 1, false, barLength, setStyle);
    EXPECT_TRUE (sameSpan (fallback, synthesised, 0, barLength));
}

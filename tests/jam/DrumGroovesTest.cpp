#include "JamLooperHarness.h"
#include "jam/DrumGrooves.h"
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

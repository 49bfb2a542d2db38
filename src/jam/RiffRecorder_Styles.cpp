/*
 * Maps stored style ids to drum grooves and turns a style and a place in the bar into drum hits. A
 * compile-time table in menu order ties genre ids to genre, part and variant; the menu reads it by
 * position, while names, descriptions and hits search it by id. Common beats are tested first by
 * id range, then the genre table. An id found in neither has no groove, so drumHitsAt falls back
 * to a built-in pattern, which for metronomeStyle is a click. Everything shared here is constant
 * or built once, so calls need no order.
 */
#include "jam/DrumGrooves.h"
#include "jam/RiffRecorder.h"

#include <array>

namespace
{
struct GrooveStyle
{
    int32_t style, genre, chorus, variant;
};

// The ids of verse (chorus = 0) or chorus variants 1..10 of a genre; they are stored in jams.xml
// and never renumbered.
constexpr int styleIdOf (int genre, int chorus, int variant)
{
    using namespace DrumGrooves;
    // Verse and chorus variants 1 to 3 of the genres up to blues have scattered ids, so they are
    // listed one by one. The genre is used as the row index, so those genre constants must stay
    // within 0 to 3. Id 8 is skipped and belongs to no groove.
    constexpr int firstThree[4][2][3] = {{{0, 9, 11}, {1, 10, 12}},
                                         {{2, 13, 15}, {3, 14, 16}},
                                         {{4, 17, 19}, {5, 18, 20}},
                                         {{6, 21, 23}, {7, 22, 24}}};
    // Variants 4 to 10 run on from these starts: for genre 0, verse 5 is 30 + 5 - 4 = 31 and verse
    // 10 is 36, just before its choruses begin at 37.
    constexpr int laterStart[4][2] = {{30, 37}, {44, 51}, {58, 65}, {72, 79}};
    if (genre <= blues)
        return variant <= 3 ? firstThree[genre][chorus][variant - 1]
                            : laterStart[genre][chorus] + variant - 4;
    // Each later genre owns twenty ids in a row, ten verses and then ten choruses. Funk chorus 3
    // is 86 + 10 + 2 = 98.
    const int base = genre == funk ? 86 : genre == punk ? 106 : genre == pop ? 126 : 146;
    return base + chorus * 10 + variant - 1;
}

constexpr std::array<GrooveStyle, 160> buildGrooveStyles()
{
    using namespace DrumGrooves;
    // This order is the order of the genres in the menu. Changing it moves menu entries but no
    // ids, since styleIdOf works from the genre and not from the row.
    constexpr int menuGenres[8] = {rock, hardRock, metal, punk, pop, electronic, funk, blues};
    std::array<GrooveStyle, 160> rows{};
    int i = 0;
    for (int g : menuGenres)
        for (int chorus = 0; chorus < 2; ++chorus)
            for (int v = 1; v <= 10; ++v)
                rows[(size_t)i++] = {styleIdOf (g, chorus, v), g, chorus, v};
    return rows;
}

constexpr auto grooveStyles = buildGrooveStyles();
// Menu order of the common beats, ten verses and then ten choruses. The verse ids lie in two
// separate ranges, and commonGrooveOf must keep the same split.
constexpr int commonStyles[20] = {25,  26,  27,  28,  29,  166, 167, 168, 169, 170,
                                  171, 172, 173, 174, 175, 176, 177, 178, 179, 180};

// Null for the metronome and for unknown ids, so callers must test the result.
const DrumGrooves::Groove* grooveFor (int style)
{
    bool chorus = false;
    int n = 0, genre = 0;
    if (RiffRecorder::commonGrooveOf (style, chorus, n))
        return DrumGrooves::getCommon (chorus, n);
    if (RiffRecorder::grooveOf (style, genre, chorus, n))
        return DrumGrooves::get (genre, chorus, n);
    return nullptr;
}
} // namespace

// Writes chorus and n only on a match. Id 166 gives verse 6 and id 171 gives chorus 1, so n runs 1
// to 10 in both parts.
bool RiffRecorder::commonGrooveOf (Style style, bool& chorus, int& n)
{
    if (style >= 25 && style <= 29)
        return chorus = false, n = style - 24, true;
    if (style >= 166 && style <= 170)
        return chorus = false, n = style - 160, true;
    if (style >= 171 && style <= 180)
        return chorus = true, n = style - 170, true;
    return false;
}

// Ids are unique in the table, so the first match settles it; on false the outputs keep what the
// caller put there.
bool RiffRecorder::grooveOf (Style style, int& genre, bool& chorus, int& variant)
{
    for (const auto& row : grooveStyles)
        if (row.style == style)
        {
            genre = row.genre;
            chorus = row.chorus != 0;
            variant = row.variant;
            return true;
        }
    return false;
}

juce::String RiffRecorder::getStyleName (Style style)
{
    // Built on the first call and kept. The genre names are stored by genre number, not by menu
    // position, to match the index computed from grooveOf below.
    static const auto names = []
    {
        std::array<juce::String, 20> common;
        std::array<juce::String, 160> genres;
        for (int c = 0; c < 2; ++c)
            for (int n = 1; n <= 10; ++n)
                common[(size_t)(c * 10 + n - 1)] = "Common " + juce::String (n) + (c ? " Chorus" : " Verse");
        for (int g = 0; g < DrumGrooves::numGenres; ++g)
            for (int c = 0; c < 2; ++c)
                for (int v = 1; v <= 10; ++v)
                    genres[(size_t)(g * 20 + c * 10 + v - 1)] = juce::String (DrumGrooves::genreName (g)) +
                                                                " " + juce::String (v) +
                                                                (c ? " Chorus" : " Verse");
        return std::make_pair (common, genres);
    }();
    bool chorus = false;
    int n = 0, genre = 0;
    if (commonGrooveOf (style, chorus, n))
        return names.first[(size_t)((chorus ? 10 : 0) + n - 1)];
    if (grooveOf (style, genre, chorus, n))
        return names.second[(size_t)(genre * 20 + (chorus ? 10 : 0) + n - 1)];
    if (style == metronomeStyle)
        return "Metronome";
    return "Rock 1 Verse";
}

juce::String RiffRecorder::getStyleDescription (Style style)
{
    bool chorus = false;
    int n = 0, genre = 0;
    if (commonGrooveOf (style, chorus, n))
        return DrumGrooves::commonName (n);
    if (!grooveOf (style, genre, chorus, n))
        return "Quarter-note click";
    const auto& g = *DrumGrooves::get (genre, chorus, n);
    // Only the first bar is described, so later bars of a longer groove do not affect the text.
    const auto& bar = g.bars[0];
    juce::String cymbal = "Hi-hat";
    int cymbalSteps = 0;
    bool openHats = false, ghostSnare = false, kickPickups = false;
    for (int i = 0; i < 16; ++i)
    {
        openHats = openHats || bar[(size_t)i].cymbalKind == 2;
        cymbalSteps += bar[(size_t)i].cymbalKind != 0 ? 1 : 0;
        ghostSnare = ghostSnare || bar[(size_t)i].snare == 1;
        kickPickups = kickPickups || (i % 4 != 0 && bar[(size_t)i].kick != 0);
    }
    if (g.ride)
        cymbal = "Ride";
    else if (openHats)
        cymbal = "Open hats";
    // Counts the steps with any cymbal out of sixteen: 9 or more read as 16ths, 5 to 8 as 8ths,
    // fewer as quarters. A shuffle overrides the count.
    const juce::String rhythm = g.shuffle          ? " shuffle"
                                : cymbalSteps > 8  ? " 16ths"
                                : cymbalSteps >= 5 ? " 8ths"
                                                   : " quarters";
    const juce::String tail = ghostSnare ? ", ghost snare" : kickPickups ? ", kick pickups" : "";
    return cymbal + rhythm + tail;
}

juce::String RiffRecorder::getStyleGroup (Style style)
{
    bool chorus = false;
    int n = 0, genre = 0;
    if (grooveOf (style, genre, chorus, n))
        return DrumGrooves::genreName (genre);
    if (style == metronomeStyle)
        return "Practice";
    return "Common Beats";
}

// Positions 0 to 19 are common beats, 20 to 179 are table rows and anything above is the
// metronome. A negative index is taken as 0.
RiffRecorder::Style RiffRecorder::styleAtMenuIndex (int index)
{
    if (index <= 19)
        return commonStyles[juce::jmax (index, 0)];
    if (index < 180)
        return grooveStyles[(size_t)(index - 20)].style;
    return metronomeStyle;
}

void RiffRecorder::populateStyleMenu (int noDrumsItemId,
                                      const std::function<void (const StyleMenuEntry&)>& add)
{
    if (noDrumsItemId > 0)
        add ({StyleMenuEntry::item, "No drums", noDrumsItemId});
    juce::String currentGroup;
    int currentKind = -1;
    for (int index = 0; index < numStyles; ++index)
    {
        const auto style = styleAtMenuIndex (index);
        const auto group = getStyleGroup (style);
        if (group != currentGroup)
        {
            add ({StyleMenuEntry::group, group, 0});
            currentGroup = group;
            // Matches neither verse nor chorus, so the first groove of a new group gets its own
            // header whatever the last group ended on.
            currentKind = -1;
        }
        bool chorus = false;
        int n = 0, genre = 0;
        if (commonGrooveOf (style, chorus, n) || grooveOf (style, genre, chorus, n))
        {
            if ((chorus ? 1 : 0) != currentKind)
            {
                if (chorus)
                    add ({StyleMenuEntry::columnBreak, {}, 0});
                add ({StyleMenuEntry::sectionHeader, chorus ? "Chorus" : "Verse", 0});
                currentKind = chorus ? 1 : 0;
            }
        }
        // Offset by one so that style 0 does not get id 0, which the group and header entries
        // carry.
        add ({StyleMenuEntry::item, getStyleName (style), style + 1});
    }
}

std::vector<RiffRecorder::StyleMenuEntry> RiffRecorder::styleMenu (int noDrumsItemId)
{
    std::vector<StyleMenuEntry> menu;
    populateStyleMenu (noDrumsItemId, [&menu] (const StyleMenuEntry& entry) { menu.push_back (entry); });
    return menu;
}

RiffRecorder::Style RiffRecorder::defaultStyleForSection (Section section)
{
    return section == sectionB ? 1 : 0;
}

bool RiffRecorder::usesRide (Style style)
{
    const auto* g = grooveFor (style);
    return g != nullptr && g->ride;
}

bool RiffRecorder::isShuffle (Style style)
{
    const auto* g = grooveFor (style);
    return g != nullptr && g->shuffle;
}

RiffRecorder::DrumHits RiffRecorder::drumHitsAt (Style style, int beat, int sixteenth, int beatsPerBarValue,
                                                 bool fill, int barsSinceOrigin, int barInSection, bool crash)
{
    juce::ignoreUnused (barsSinceOrigin);
    DrumHits hits;
    // The grooves hold sixteen steps, so beats wrap at four: beat 2, sixteenth 3 is step 11, and a
    // fifth beat plays steps 0 to 3 again.
    const auto k = (beat % 4) * 4 + sixteenth;
    const auto* g = grooveFor (style);
    if (g != nullptr)
    {
        // Bars of a groove repeat through the section: bar 5 of a two-bar groove plays bars[1]. A
        // negative bar counts as 0.
        const auto& step =
            fill ? g->fill[(size_t)k]
                 : g->bars[(size_t)(juce::jmax (barInSection, 0) % juce::jmax (g->barCount, 1))][(size_t)k];
        hits.kick = step.kick;
        hits.snare = step.snare;
        hits.highTom = step.highTom;
        hits.floorTom = step.floorTom;
        if (step.cymbalKind == 3)
            hits.crash = step.cymbalLevel;
        else if (step.cymbalKind == 2)
            hits.openHat = step.cymbalLevel;
        else if (step.cymbalKind == 1)
            (g->ride ? hits.ride : hits.closedHat) = step.cymbalLevel;
    }
    else if (!fill)
    {
        // The click puts the snare on the first beat and the kick on the others, so the downbeat
        // stands out.
        if (style == metronomeStyle)
        {
            if (sixteenth == 0)
                (beat == 0 ? hits.snare : hits.kick) = 2;
        }
        else
        {
            if (k == 0 || k == 8)
                hits.kick = 2;
            if (k == 4 || k == 12)
                hits.snare = 2;
            if (k % 2 == 0)
                hits.closedHat = 2;
        }
    }
    else
    {
        if (k == 0 || k == 12)
            hits.kick = 2;
        if (k == 0 || k == 2 || k == 4 || k == 6)
            hits.closedHat = 2;
        if (k == 4 || k == 8 || k == 10 || k == 13 || k == 14 || k == 15)
        {
            // The fill moves down the kit by distance from the bar's end. In four beats, step 4 is
            // snare, steps 8 and 10 are high tom, and 13 to 15 are floor tom.
            if (style == metronomeStyle || beat < beatsPerBarValue - 2)
                hits.snare = 2;
            else if (beat == beatsPerBarValue - 2)
                hits.highTom = 2;
            else
                hits.floorTom = 2;
        }
    }

    if (crash && style != metronomeStyle)
    {
        // The crash replaces the other cymbals on this step, and the kick is raised to at least 2
        // beneath it.
        hits.kick = (uint8_t)juce::jmax<int> (hits.kick, 2);
        hits.crash = 3;
        hits.closedHat = hits.ride = hits.openHat = 0;
    }

    const bool grooveHasOpenHats = g != nullptr && g->hasOpenHat;
    // Every second bar of a section opens the hat on the last beat's offbeat, at the closed hat's
    // level. It runs after the crash, which has already cleared the closed hat, so a crash step is
    // left alone.
    if (beat == beatsPerBarValue - 1 && sixteenth == 2 && barInSection > 0 && (barInSection % 2) == 1 &&
        !fill && !grooveHasOpenHats && hits.closedHat != 0)
    {
        hits.openHat = hits.closedHat;
        hits.closedHat = 0;
    }
    return hits;
}

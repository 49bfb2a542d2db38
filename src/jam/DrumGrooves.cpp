/*
 * Turns drum rows written as text into ready tables of Groove values while the code compiles, and
 * looks entries up by number at run time. Each Source row is read by build, which splits the
 * groove lanes into bars with barOf and lets parseBar turn the characters into levels through
 * drumLevel and setCymbal. buildAll does this for both row arrays, and static_asserts check a few
 * results before the program can run. The lookups only do index arithmetic, so the order of the
 * rows, the genre names and the common names must stay in step with each other.
 */
#include "jam/DrumGrooves.h"

#include <cstddef>

namespace DrumGrooves
{
namespace
{
// One groove and its fill as text, one character per step. A groove lane holds 16 characters, or
// 16, a "|" and 16 more for a second bar; a fill lane holds exactly 16. The field order matters
// because the rows are plain aggregate initialisers: swapping two const char* fields would still
// compile and put, say, snare hits on the kick. A dot is a rest, and the letters give strength and
// sound as drumLevel, parseBar and setCymbal read them.
struct Source
{
    // Rock verse 1 has "X.....g.X.......|X.......X.......". Counting steps from 0, bar 1 gets
    // level 3 on step 0, level 1 on step 6 and level 3 on step 8; bar 2 gets level 3 on steps 0
    // and 8. The "|" also makes the whole groove two bars long, even if the other lanes have one.
    const char* grooveKick;
    // Uses the same letters as the kick. "....X..g....X..." gives level 3 on steps 4 and 12 and
    // level 1 on step 7. In a two-bar groove a lane without "|" is read again for the second bar,
    // so a steady backbeat is written once.
    const char* grooveSnare;
    // Here the letter picks the sound as well as the strength, as setCymbal reads it. This lane
    // alone also decides hasOpenHat. It may carry the "|" by itself: Rock verse 9 has one kick bar
    // and two cymbal bars, the second ending in "o." where the first ends in "x.".
    const char* grooveCymbals;
    // The four fill lanes are one bar each and do not pass through barOf, so a "|" has no meaning
    // in them and characters after the first 16 are not read. In the twenty Metal rows this lane
    // must have no dots, or the static_assert below stops the build.
    const char* fillKick;
    // "....xxxx........" gives level 2 on steps 4 to 7. The lane is read independently of
    // fillToms, so a snare hit and a tom hit may share a step.
    const char* fillSnare;
    // Both toms share this lane: h and H hit the high tom, f and F the floor tom, and other
    // characters leave both alone. One step can thus hold one tom at most. "............hhff"
    // gives highTom 2 on steps 12 and 13 and floorTom 2 on steps 14 and 15.
    const char* fillToms;
    // Read like the groove cymbals, but an "o" here would not set hasOpenHat, which describes the
    // groove bars only. "c...x..........." gives kind 3 at level 3 on step 0 and kind 1 at level 2
    // on step 4.
    const char* fillCymbals;
    // Copied to the Groove unchanged. It does not alter the parsed steps: x and X give cymbal kind
    // 1 whether it is true or false, so the difference lives in this flag alone.
    bool ride;
    // Also only copied; the steps stay on the same grid of 16. It is set row by row, not by genre:
    // Blues verse 9 has false between two shuffled neighbours, and Electronic verse 8 has true.
    bool shuffle;
};

// Genre grooves in table order: per genre ten verses, then ten choruses.
constexpr Source sources[160] = {
    {"X.....g.X.......|X.......X.......", "....X.......X...", "x...x...x...x...", "..X.....X.x.....",
     "....X.......X.xx", "................", "c...x...x...x...", false, false}, // Rock verse 1
    {"X.x.....X.......", "....X..g....X...", "xxxxxxxxxxxxxxxx", "X.......X.......", "........XXXX....",
     "............hhff", "x...x...........", false, false}, // Rock verse 2
    {"X.....x.X.......", "....X.......X.x.", "x.x.x.x.x.x.x.o.", "X...X...X.......", "....X...xxxx....",
     "............ffff", "x.x.x.x.........", false, false}, // Rock verse 3
    {"X.....x...x.....", "....X.......X...", "x.x.x.x.x.x.x.x.", "X.......x...x...", "....X.......X.X.",
     "................", "x.x.x.x.x.x.x...", false, false}, // Rock verse 4
    {"X.......X...x...", "....X.......X..g", "x...x...x...x...", "X.......x.......", "....xxxx........",
     "........hhhhffff", "x.x.............", false, false}, // Rock verse 5
    {"X.......X.x.....", "....X..g....X...", "xxxxxxxxxxxxxxxx", "X.......X.......", "....X.......X.XX",
     "................", "x.x.x.x.x.x.....", false, false}, // Rock verse 6
    {"X.......X..x..x.", "....X.......X.x.", "x.x.x.x.x.x.x.o.", "X.......X.......", "........XXXX....",
     "............hhff", "x...x...........", false, false}, // Rock verse 7
    {"X.......X.......", "....X.......X...", "x.x.x.x.x.x.x.x.", "X...X...X.......", "....X...xxxx....",
     "............ffff", "x.x.x.x.........", false, false}, // Rock verse 8
    {"X..x..x.X.......", "....X.......X..g", "x.x.x.x.x.x.x.x.|x.x.x.x.x.x.x.o.", "X.......x...x...",
     "....xxxx........", "........hhhhffff", "x.x.............", false, false}, // Rock verse 9
    {"X.x.....X.......|X..x....X.......", "....X..g....X...", "xxxxxxxxxxxxxxxx", "X.......x.......",
     "....xxxx........", "........hhhhffff", "x.x.............", false, false}, // Rock verse 10
    {"X.......X.......", "....X.......X.x.", "x.x.x.x.x.x.x.x.", "X.......X.......", "........XXXX....",
     "............hhff", "c...x...........", true, false}, // Rock chorus 1
    {"X..x....X.......", "....X.......X...", "XxXxXxXxXxXxXxXx", "X...X...X.......", "....X...xxxx....",
     "............ffff", "c.x.x.x.........", true, false}, // Rock chorus 2
    {"X.x.....X.......", "....X.......X..g", "x.x.x.x.x.x.x.x.", "X.......x...x...", "....X.......X.X.",
     "................", "c.x.x.x.x.x.x...", true, false}, // Rock chorus 3
    {"X.....x.X.......", "....X..g....X...", "X.x.X.x.X.x.X.x.", "X.......x.......", "....xxxx........",
     "........hhhhffff", "c.x.............", true, false}, // Rock chorus 4
    {"X.....x...x.....", "....X.......X.x.", "x.o.x.o.x.o.x.o.", "X.......X.......", "....X.......X.XX",
     "................", "c.x.x.x.x.x.....", false, false}, // Rock chorus 5
    {"X.......X...x...", "....X.......X...", "XxXxXxXxXxXxXxXx", "X.......X.......", "........XXXX....",
     "............hhff", "c...x...........", true, false}, // Rock chorus 6
    {"X.......X.x.....", "....X.......X..g", "x.x.x.x.x.x.x.x.", "X...X...X.......", "....X...xxxx....",
     "............ffff", "c.x.x.x.........", false, false}, // Rock chorus 7
    {"X.......X..x..x.", "....X..g....X...", "X.x.X.x.X.x.X.x.", "X.......x...x...", "....X.......X.X.",
     "................", "c.x.x.x.x.x.x...", true, false}, // Rock chorus 8
    {"X.......X.......", "....X.......X.x.", "x.x.x.x.x.x.x.x.", "X.......x.......", "....xxxx........",
     "........hhhhffff", "c.x.............", true, false}, // Rock chorus 9
    {"X..x....X.......", "....X.......X...", "XxXxXxXxXxXxXxXx", "X.......X.......", "....X.......X.XX",
     "................", "c.x.x.x.x.x.....", true, false}, // Rock chorus 10
    {"X.......X.......", "....X.......X...", "x...x...x...x...", "X.......X.......", "....X.......XXXX",
     "................", "x.x.x.x.x.x.....", false, false}, // Hard Rock verse 1
    {"X...X...X...X...", "....X...g...X...", "xxxxxxxxxxxxxxxx", "X...X...X.......", "....X...xxxx....",
     "............ffff", "x.x.x.x.........", false, false}, // Hard Rock verse 2
    {"X.....X.X.......", "....X..X....X...", "x.x.x.x.x.x.x.x.", "X.......x...x...", "....X.......X.X.",
     "................", "x.x.x.x.x.x.x...", false, false}, // Hard Rock verse 3
    {"X.......X.X.X...", "....X.......X...", "X.x.X.x.X.x.X.x.", "X.......x.......", "....xxxx........",
     "........hhhhffff", "x.x.............", false, false}, // Hard Rock verse 4
    {"X.......X.......", "....X.......X.X.", "x...x...x...x...", "X.......X.......", "....X.......X.XX",
     "................", "x.x.x.x.x.x.....", false, false}, // Hard Rock verse 5
    {"XX......XX......", "....X...g...X...", "xxxxxxxxxxxxxxxx", "X.......X.......", "........XXXX....",
     "............hhff", "x...x...........", false, false}, // Hard Rock verse 6
    {"X.x.x...X.......", "....X..X....X...", "x.x.x.x.x.x.x.x.", "X...X...X.......", "....X...xxxx....",
     "............ffff", "x.x.x.x.........", false, false}, // Hard Rock verse 7
    {"X.x.....X.x.....", "....X.......X...", "X.x.X.x.X.x.X.x.", "X.......x...x...", "....X.......X.X.",
     "................", "x.x.x.x.x.x.x...", false, false}, // Hard Rock verse 8
    {"X..X..X.X.......", "....X.......X.X.", "x...x...x...x...", "X.......x.......", "....xxxx........",
     "........hhhhffff", "x.x.............", false, false}, // Hard Rock verse 9
    {"X...X...X...X...|XX......XX......", "....X...g...X...", "xxxxxxxxxxxxxxxx", "X.......X.......",
     "....X.......X.XX", "................", "x.x.x.x.x.x.....", false, false}, // Hard Rock verse 10
    {"X.x.....X.x.....", "....X..X....X...", "XxXxXxXxXxXxXxXx", "X...X...X.......", "....X...xxxx....",
     "............ffff", "c.x.x.x.........", false, false}, // Hard Rock chorus 1
    {"X..X..X.X.......", "....X.......X...", "X...X...X...X...", "X.......x...x...", "....X.......X.X.",
     "................", "c.x.x.x.x.x.x...", false, false}, // Hard Rock chorus 2
    {"X...X...X...X...", "....X.......X.X.", "X.x.X.x.X.x.X.x.", "X.......x.......", "....xxxx........",
     "........hhhhffff", "c.x.............", true, false}, // Hard Rock chorus 3
    {"X.....X.X.......", "....X...g...X...", "x.o.x.o.x.o.x.o.", "X.......X.......", "....X.......X.XX",
     "................", "c.x.x.x.x.x.....", false, false}, // Hard Rock chorus 4
    {"X.......X.X.X...", "....X..X....X...", "XxXxXxXxXxXxXxXx", "X.......X.......", "........XXXX....",
     "............hhff", "c...x...........", true, false}, // Hard Rock chorus 5
    {"X.......X.......", "....X.......X...", "X...X...X...X...", "X...X...X.......", "....X...xxxx....",
     "............ffff", "c.x.x.x.........", false, false}, // Hard Rock chorus 6
    {"XX......XX......", "....X.......X.X.", "X.x.X.x.X.x.X.x.", "X.......x...x...", "....X.......X.X.",
     "................", "c.x.x.x.x.x.x...", true, false}, // Hard Rock chorus 7
    {"X.x.x...X.......", "....X...g...X...", "x.o.x.o.x.o.x.o.", "X.......x.......", "....xxxx........",
     "........hhhhffff", "c.x.............", false, false}, // Hard Rock chorus 8
    {"X.x.....X.x.....", "....X..X....X...", "XxXxXxXxXxXxXxXx", "X.......X.......", "....X.......X.XX",
     "................", "c.x.x.x.x.x.....", true, false}, // Hard Rock chorus 9
    {"X..X..X.X.......", "....X.......X...", "X...X...X...X...", "X.......X.......", "........XXXX....",
     "............hhff", "c...x...........", false, false}, // Hard Rock chorus 10
    {"XXX.XXX.XXX.XXX.", "........X.......", "xxxxxxxxxxxxxxxx", "XXXXXXXXXXXXXXXX", "....X...xxxx....",
     "............ffff", "x.x.x.x.........", false, false}, // Metal verse 1
    {"X.X.X.X.X.X.X.X.", "..X...X...X...X.", "x.x.x.x.x.x.x.x.", "xxxxxxxxxxxxxxxx", "....X.......X.X.",
     "................", "x.x.x.x.x.x.x...", false, false}, // Metal verse 2
    {"XXXXXXXX........", "....X..X....X...", "x...x...x...x...", "XXXXXXXXXXXXXXXX", "....xxxx........",
     "........hhhhffff", "x.x.............", false, false}, // Metal verse 3
    {"X.......X.......", "....X.......X...", "X.x.X.x.X.x.X.x.", "xxxxxxxxxxxxxxxx", "....X.......X.XX",
     "................", "x.x.x.x.x.x.....", false, false}, // Metal verse 4
    {"XXXXXXXXXXXXXXXX", "....X.......X...", "x...x...x...x...", "XXXXXXXXXXXXXXXX", "........XXXX....",
     "............ffff", "x...x...........", false, false}, // Metal verse 5
    {"X..XX..XX..XX..X", "..X...X...X...X.", "x.x.x.x.x.x.x.x.", "xxxxxxxxxxxxxxxx", "....X...xxxx....",
     "............ffff", "x.x.x.x.........", false, false}, // Metal verse 6
    {"XX.XXX.XXX.XXX.X", "....X..X....X...", "x...x...x...x...", "XXXXXXXXXXXXXXXX", "....X.......X.X.",
     "................", "x.x.x.x.x.x.x...", false, false}, // Metal verse 7
    {"X.XX.XX.X.XX.XX.", "....X.......X...", "X.x.X.x.X.x.X.x.", "xxxxxxxxxxxxxxxx", "....xxxx........",
     "........hhhhffff", "x.x.............", false, false}, // Metal verse 8
    {"XXX.XXX.XXX.XXX.", "........X.......", "xxxxxxxxxxxxxxxx", "XXXXXXXXXXXXXXXX", "....X.......X.XX",
     "................", "x.x.x.x.x.x.....", false, false}, // Metal verse 9
    {"X.X.X.X.X.X.X.X.|XXXXXXXX........", "..X...X...X...X.", "x.x.x.x.x.x.x.x.", "xxxxxxxxxxxxxxxx",
     "........XXXX....", "............hhff", "x...x...........", false, false}, // Metal verse 10
    {"X.XX.XX.X.XX.XX.", "....X..X....X...", "x.x.x.x.x.x.x.x.", "XXXXXXXXXXXXXXXX", "....X.......X.X.",
     "................", "c.x.x.x.x.x.x...", true, false}, // Metal chorus 1
    {"XXX.XXX.XXX.XXX.", "....X.......X...", "X.X.X.X.X.X.X.X.", "xxxxxxxxxxxxxxxx", "....xxxx........",
     "........hhhhffff", "c.x.............", true, false}, // Metal chorus 2
    {"X.X.X.X.X.X.X.X.", "........X.......", "X...X...X...X...", "XXXXXXXXXXXXXXXX", "....X.......X.XX",
     "................", "c.x.x.x.x.x.....", true, false}, // Metal chorus 3
    {"XXXXXXXX........", "..X...X...X...X.", "XxXxXxXxXxXxXxXx", "xxxxxxxxxxxxxxxx", "........XXXX....",
     "............hhff", "c...x...........", true, false}, // Metal chorus 4
    {"X.......X.......", "....X..X....X...", "x.o.x.o.x.o.x.o.", "XXXXXXXXXXXXXXXX", "....X...xxxx....",
     "............ffff", "c.x.x.x.........", false, false}, // Metal chorus 5
    {"XX..XX..XX..XX..", "....X.......X...", "X.X.X.X.X.X.X.X.", "xxxxxxxxxxxxxxxx", "....X.......X.X.",
     "................", "c.x.x.x.x.x.x...", false, false}, // Metal chorus 6
    {"X..XX..XX..XX..X", "........X.......", "X...X...X...X...", "XXXXXXXXXXXXXXXX", "....xxxx........",
     "........hhhhffff", "c.x.............", true, false}, // Metal chorus 7
    {"XX.XXX.XXX.XXX.X", "..X...X...X...X.", "XxXxXxXxXxXxXxXx", "xxxxxxxxxxxxxxxx", "....X.......X.XX",
     "................", "c.x.x.x.x.x.....", false, false}, // Metal chorus 8
    {"X.XX.XX.X.XX.XX.", "....X..X....X...", "x.x.x.x.x.x.x.x.", "XXXXXXXXXXXXXXXX", "........XXXX....",
     "............hhff", "c...x...........", true, false}, // Metal chorus 9
    {"XXX.XXX.XXX.XXX.", "....X.......X...", "X.X.X.X.X.X.X.X.", "xxxxxxxxxxxxxxxx", "....X...xxxx....",
     "............ffff", "c.x.x.x.........", true, false}, // Metal chorus 10
    {"X.......X.......", "....X.......X...", "X.x.X.x.X.x.X.x.", "X.......X.......", "....X.......X.X.",
     "................", "x.x.x.x.x.x.....", false, true}, // Blues verse 1
    {"X.....x.X.......", "....X.......X..g", "X.x.X.x.X.x.X.x.", "X.......x.......", "....xxxx........",
     "........hhhhffff", "x.x.............", false, true}, // Blues verse 2
    {"X.x.....X.x.....", "....X.....g.X...", "x...x...x...x...", "X.......X.......", "....X.......X.XX",
     "................", "x.x.x.x.x.x.....", false, true}, // Blues verse 3
    {"X...x...X...x...", "....X.......X...", "x.x.x.x.x.x.x.o.", "X.......X.......", "........XXXX....",
     "............hhff", "x...x...........", false, true}, // Blues verse 4
    {"X.......X.....x.", "....X..g....X...", "x.x.x.x.x.x.x.x.", "X...X...X.......", "....X...xxxx....",
     "............ffff", "x.x.x.x.........", false, true}, // Blues verse 5
    {"X.......X..x....", "....X.......X..g", "X.x.X.x.X.x.X.x.", "X.......x...x...", "....X.......X.X.",
     "................", "x.x.x.x.x.x.x...", false, true}, // Blues verse 6
    {"X.......X.......", "....X.....g.X...", "x...x...x...x...", "X.......x.......", "....xxxx........",
     "........hhhhffff", "x.x.............", true, true}, // Blues verse 7
    {"X...X...X...X...", "....X.......X...", "x.x.x.x.x.x.x.o.", "X.......X.......", "....X.......X.XX",
     "................", "x.x.x.x.x.x.....", false, true}, // Blues verse 8
    {"X.....x.X.....x.", "....X..g....X...", "x.x.x.x.x.x.x.x.", "X.......X.......", "........XXXX....",
     "............hhff", "x...x...........", false, false}, // Blues verse 9
    {"X.....x.X.......|X...X...X...X...", "....X.......X..g", "X.x.X.x.X.x.X.x.", "X...X...X.......",
     "....X...xxxx....", "............ffff", "x.x.x.x.........", false, true}, // Blues verse 10
    {"X...X...X...X...", "....X.....g.X...", "X.x.X.x.X.x.X.x.", "X.......x.......", "....xxxx........",
     "........hhhhffff", "c.x.............", true, true}, // Blues chorus 1
    {"X.....x.X.....x.", "....X.......X...", "x.x.x.x.x.x.x.x.", "X.......X.......", "....X.......X.XX",
     "................", "c.x.x.x.x.x.....", true, true}, // Blues chorus 2
    {"X.....x.X.......", "....X..g....X...", "X...X...X...X...", "X.......X.......", "........XXXX....",
     "............hhff", "c...x...........", true, true}, // Blues chorus 3
    {"X.x.....X.x.....", "....X.......X..g", "x.o.x.o.x.o.x.o.", "X...X...X.......", "....X...xxxx....",
     "............ffff", "c.x.x.x.........", false, true}, // Blues chorus 4
    {"X...x...X...x...", "....X.....g.X...", "X.x.X.x.X.x.X.x.", "X.......x...x...", "....X.......X.X.",
     "................", "c.x.x.x.x.x.x...", true, true}, // Blues chorus 5
    {"X.......X.....x.", "....X.......X...", "x.x.x.x.x.x.x.x.", "X.......x.......", "....xxxx........",
     "........hhhhffff", "c.x.............", true, true}, // Blues chorus 6
    {"X.......X..x....", "....X..g....X...", "X...X...X...X...", "X.......X.......", "....X.......X.XX",
     "................", "c.x.x.x.x.x.....", true, true}, // Blues chorus 7
    {"X.......X.......", "....X.......X..g", "x.x.x.x.x.x.x.x.", "X.......X.......", "........XXXX....",
     "............hhff", "c...x...........", true, true}, // Blues chorus 8
    {"X...X...X...X...", "....X.....g.X...", "X.x.X.x.X.x.X.x.", "X...X...X.......", "....X...xxxx....",
     "............ffff", "c.x.x.x.........", true, false}, // Blues chorus 9
    {"X.....x.X.....x.", "....X.......X...", "x.x.x.x.x.x.x.x.", "X.......x...x...", "....X.......X.X.",
     "................", "c.x.x.x.x.x.x...", true, true}, // Blues chorus 10
    {"X.xx...x..X.....", "....X..g.g..X...", "XxXxXxXxXxXxXxXx", "X.......x.......", "....xxxx........",
     "........hhhhffff", "x.x.............", false, false}, // Funk verse 1
    {"X......xX.x.....", "..g.X.g...g.X.g.", "x.x.x.x.x.x.x.x.", "X.......X.......", "....X.......X.XX",
     "................", "x.x.x.x.x.x.....", false, false}, // Funk verse 2
    {"X...x.x...X.x...", "....X.g..g..X..g", "xxxxxxoxxxxxxxox", "X.......X.......", "........XXXX....",
     "............hhff", "x...x...........", false, false}, // Funk verse 3
    {"X..x..x...x.....", ".g..X..g.g..X..g", "xxxxxxxxxxxxxxxx", "X...X...X.......", "....X...xxxx....",
     "............ffff", "x.x.x.x.........", false, false}, // Funk verse 4
    {"X..x.x....x..x..", "....X..g.g..X...", "XxXxXxXxXxXxXxXx", "X.......x...x...", "....X.......X.X.",
     "................", "x.x.x.x.x.x.x...", false, false}, // Funk verse 5
    {"X..x..x...x..x..", ".g..X..g.g..X..g", "XxXxXxXxXxXxXxXx", "X.......X.x.....", "....X..g.xxx....",
     "............hhff", "x.x.x.x.x.......", false, false}, // Funk verse 6
    {"X.x...x...X..x..", "....X.g..g..X..g", "xxxxxxoxxxxxxxox", "X.......X.......", "....X.......X.XX",
     "................", "x.x.x.x.x.x.....", false, false}, // Funk verse 7
    {"X.x..x.x..x.....", ".g..X..g.g..X..g", "xxxxxxxxxxxxxxxx", "X.......X.......", "........XXXX....",
     "............hhff", "x...x...........", false, false}, // Funk verse 8
    {"X.xx...x..X.....", "....X..g.g..X...", "XxXxXxXxXxXxXxXx", "X...X...X.......", "....X...xxxx....",
     "............ffff", "x.x.x.x.........", false, false}, // Funk verse 9
    {"X......xX.x.....|X..x.x....x..x..", "..g.X.g...g.X.g.", "x.x.x.x.x.x.x.x.", "X.......x...x...",
     "....X.......X.X.", "................", "x.x.x.x.x.x.x...", false, false}, // Funk verse 10
    {"X.x..x.x..x.....", "....X.g..g..X..g", "x.o.x.o.x.o.x.o.", "X.......X.......", "....X.......X.XX",
     "................", "c.x.x.x.x.x.....", false, false}, // Funk chorus 1
    {"X.xx...x..X.....", ".g..X..g.g..X..g", "xxxxxxoxxxxxxxox", "X.......X.......", "........XXXX....",
     "............hhff", "c...x...........", false, false}, // Funk chorus 2
    {"X......xX.x.....", "....X..g.g..X...", "X.x.X.x.X.x.X.x.", "X...X...X.......", "....X...xxxx....",
     "............ffff", "c.x.x.x.........", false, false}, // Funk chorus 3
    {"X...x.x...X.x...", "..g.X.g...g.X.g.", "XxXxXxXxXxXxXxXx", "X.......x...x...", "....X.......X.X.",
     "................", "c.x.x.x.x.x.x...", false, false}, // Funk chorus 4
    {"X..x..x...x.....", "....X.g..g..X..g", "x.x.x.x.x.x.x.x.", "X.......x.......", "....xxxx........",
     "........hhhhffff", "c.x.............", true, false}, // Funk chorus 5
    {"X..x.x....x..x..", ".g..X..g.g..X..g", "xxxxxxoxxxxxxxox", "X.......X.......", "....X.......X.XX",
     "................", "c.x.x.x.x.x.....", false, false}, // Funk chorus 6
    {"X..x..x...x..x..", "....X..g.g..X...", "X.x.X.x.X.x.X.x.", "X.......X.......", "........XXXX....",
     "............hhff", "c...x...........", false, false}, // Funk chorus 7
    {"X.x...x...X..x..", "..g.X.g...g.X.g.", "XxXxXxXxXxXxXxXx", "X...X...X.......", "....X...xxxx....",
     "............ffff", "c.x.x.x.........", true, false}, // Funk chorus 8
    {"X.x..x.x..x.....", "....X.g..g..X..g", "x.o.x.o.x.o.x.o.", "X.......x...x...", "....X.......X.X.",
     "................", "c.x.x.x.x.x.x...", false, false}, // Funk chorus 9
    {"X.xx...x..X.....", ".g..X..g.g..X..g", "xxxxxxoxxxxxxxox", "X.......x.......", "....xxxx........",
     "........hhhhffff", "c.x.............", false, false}, // Funk chorus 10
    {"X.......X.......", "....X.......X...", "X.x.X.x.X.x.X.x.", "X...X...X.......", "....X...XXXXXXXX",
     "................", "x.x.x.x.........", false, false}, // Punk verse 1
    {"X.......XX......", "....X...X...X...", "x...x...x...x...", "X.......X.......", "........XXXX....",
     "............hhff", "x...x...........", false, false}, // Punk verse 2
    {"X.x.X...X.x.X...", "....X.......XXX.", "X.x.X.x.X.x.X.x.", "X...X...X.......", "....X...xxxx....",
     "............ffff", "x.x.x.x.........", false, false}, // Punk verse 3
    {"X...X...X...X...", "....X.......X...", "x.x.x.x.x.x.x.x.", "X.......x...x...", "....X.......X.X.",
     "................", "x.x.x.x.x.x.x...", false, false}, // Punk verse 4
    {"X...X.X.X...X...", "..X...X...X...X.", "xxxxxxxxxxxxxxxx", "X.......x.......", "....xxxx........",
     "........hhhhffff", "x.x.............", false, false}, // Punk verse 5
    {"X..X....X..X....", "....X...X...X...", "x...x...x...x...", "X.......X.......", "....X.......X.XX",
     "................", "x.x.x.x.x.x.....", false, false}, // Punk verse 6
    {"X.X.....X.X.....", "....X.......XXX.", "X.x.X.x.X.x.X.x.", "X.......X.......", "........XXXX....",
     "............hhff", "x...x...........", false, false}, // Punk verse 7
    {"XX......X.X.....", "....X.......X...", "x.x.x.x.x.x.x.x.", "X...X...X.......", "....X...xxxx....",
     "............ffff", "x.x.x.x.........", false, false}, // Punk verse 8
    {"X.......X.......", "..X...X...X...X.", "xxxxxxxxxxxxxxxx", "X.......x...x...", "....X.......X.X.",
     "................", "x.x.x.x.x.x.x...", false, false}, // Punk verse 9
    {"X.......XX......|X.......XX......", "....X...X...X...", "x...x...x...x...", "X.......x.......",
     "....xxxx........", "........hhhhffff", "x.x.............", false, false}, // Punk verse 10
    {"XX......X.X.....", "....X.......XXX.", "X.x.X.x.X.x.X.x.", "X.......X.......", "........XXXX....",
     "............hhff", "c...x...........", true, false}, // Punk chorus 1
    {"X.......X.......", "....X.......X...", "o.o.o.o.o.o.o.o.", "X...X...X.......", "....X...xxxx....",
     "............ffff", "c.x.x.x.........", false, false}, // Punk chorus 2
    {"X.......XX......", "..X...X...X...X.", "X.X.X.X.X.X.X.X.", "X.......x...x...", "....X.......X.X.",
     "................", "c.x.x.x.x.x.x...", false, false}, // Punk chorus 3
    {"X.x.X...X.x.X...", "....X...X...X...", "XxXxXxXxXxXxXxXx", "X.......x.......", "....xxxx........",
     "........hhhhffff", "c.x.............", true, false}, // Punk chorus 4
    {"X...X...X...X...", "....X.......XXX.", "X.x.X.x.X.x.X.x.", "X.......X.......", "....X.......X.XX",
     "................", "c.x.x.x.x.x.....", false, false}, // Punk chorus 5
    {"X...X.X.X...X...", "....X.......X...", "x.x.x.x.x.x.x.x.", "X.......X.......", "........XXXX....",
     "............hhff", "c...x...........", true, false}, // Punk chorus 6
    {"X..X....X..X....", "..X...X...X...X.", "X.X.X.X.X.X.X.X.", "X...X...X.......", "....X...xxxx....",
     "............ffff", "c.x.x.x.........", false, false}, // Punk chorus 7
    {"X.X.....X.X.....", "....X...X...X...", "XxXxXxXxXxXxXxXx", "X.......x...x...", "....X.......X.X.",
     "................", "c.x.x.x.x.x.x...", false, false}, // Punk chorus 8
    {"XX......X.X.....", "....X.......XXX.", "X.x.X.x.X.x.X.x.", "X.......x.......", "....xxxx........",
     "........hhhhffff", "c.x.............", false, false}, // Punk chorus 9
    {"X.......X.......", "....X.......X...", "o.o.o.o.o.o.o.o.", "X.......X.......", "....X.......X.XX",
     "................", "c.x.x.x.x.x.....", false, false}, // Punk chorus 10
    {"X.......X.......", "....X.......X...", "x...x...x...x...", "X.......X.......", "....X.......X.XX",
     "................", "x.x.x.x.x.x.x...", false, false}, // Pop verse 1
    {"X...X...X...X...", "....X..g....X...", "x.x.x.x.x.x.x.x.", "X...X...X.......", "....X...xxxx....",
     "............ffff", "x.x.x.x.........", false, false}, // Pop verse 2
    {"X.......X.....x.", "....X.....x.X...", "x...x...x...x...", "X.......x...x...", "....X.......X.X.",
     "................", "x.x.x.x.x.x.x...", false, false}, // Pop verse 3
    {"X.......X.x.....", "....X.......X...", "xxxxxxxxxxxxxxxx", "X.......x.......", "....xxxx........",
     "........hhhhffff", "x.x.............", false, false}, // Pop verse 4
    {"X.x.....X.......", "....X.......X..x", "x.x.x.o.x.x.x.o.", "X.......X.......", "....X.......X.XX",
     "................", "x.x.x.x.x.x.....", false, false}, // Pop verse 5
    {"X.......X.......", "....X..g....X...", "x.x.x.x.x.x.x.x.", "X.......X.......", "........XXXX....",
     "............hhff", "x...x...........", false, false}, // Pop verse 6
    {"X..x....X..x....", "....X.....x.X...", "x...x...x...x...", "X...X...X.......", "....X...xxxx....",
     "............ffff", "x.x.x.x.........", false, false}, // Pop verse 7
    {"X.....x...x.....", "....X.......X...", "xxxxxxxxxxxxxxxx", "X.......x...x...", "....X.......X.X.",
     "................", "x.x.x.x.x.x.x...", false, false}, // Pop verse 8
    {"X.....x.X.......", "....X.......X..x", "x.x.x.o.x.x.x.o.", "X.......x.......", "....xxxx........",
     "........hhhhffff", "x.x.............", false, false}, // Pop verse 9
    {"X...X...X...X...|X..x....X..x....", "....X..g....X...", "x.x.x.x.x.x.x.x.", "X.......X.......",
     "....X.......X.XX", "................", "x.x.x.x.x.x.....", false, false}, // Pop verse 10
    {"X.....x...x.....", "....X.....x.X...", "x.x.x.x.x.x.x.x.", "X...X...X.......", "....X...xxxx....",
     "............ffff", "c.x.x.x.........", true, false}, // Pop chorus 1
    {"X.....x.X.......", "....X.......X...", "X.x.X.x.X.x.X.x.", "X.......x...x...", "....X.......X.X.",
     "................", "c.x.x.x.x.x.x...", true, false}, // Pop chorus 2
    {"X...X...X...X...", "....X.......X..x", "x.o.x.o.x.o.x.o.", "X.......x.......", "....xxxx........",
     "........hhhhffff", "c.x.............", false, false}, // Pop chorus 3
    {"X.......X.....x.", "....X..g....X...", "XxXxXxXxXxXxXxXx", "X.......X.......", "....X.......X.XX",
     "................", "c.x.x.x.x.x.....", true, false}, // Pop chorus 4
    {"X.......X.x.....", "....X.....x.X...", "x.x.x.x.x.x.x.x.", "X.......X.......", "........XXXX....",
     "............hhff", "c...x...........", false, false}, // Pop chorus 5
    {"X.x.....X.......", "....X.......X...", "X.x.X.x.X.x.X.x.", "X...X...X.......", "....X...xxxx....",
     "............ffff", "c.x.x.x.........", true, false}, // Pop chorus 6
    {"X.......X.......", "....X.......X..x", "x.o.x.o.x.o.x.o.", "X.......x...x...", "....X.......X.X.",
     "................", "c.x.x.x.x.x.x...", false, false}, // Pop chorus 7
    {"X..x....X..x....", "....X..g....X...", "XxXxXxXxXxXxXxXx", "X.......x.......", "....xxxx........",
     "........hhhhffff", "c.x.............", true, false}, // Pop chorus 8
    {"X.....x...x.....", "....X.....x.X...", "x.x.x.x.x.x.x.x.", "X.......X.......", "....X.......X.XX",
     "................", "c.x.x.x.x.x.....", true, false}, // Pop chorus 9
    {"X.....x.X.......", "....X.......X...", "X.x.X.x.X.x.X.x.", "X.......X.......", "........XXXX....",
     "............hhff", "c...x...........", false, false}, // Pop chorus 10
    {"X...X...X...X...", "....X.......X...", "..x...x...x...x.", "X...X...X...X...", "....X...X.X.XXXX",
     "................", "..x...x.........", false, false}, // Electronic verse 1
    {"X...X...X.x.X...", "....X..x....X...", "xxxxxxxxxxxxxxxx", "X.......x...x...", "....X.......X.X.",
     "................", "x.x.x.x.x.x.x...", false, false}, // Electronic verse 2
    {"X...X...X...X...", "........X.......", "x.x.x.x.x.x.x.x.", "X.......x.......", "....xxxx........",
     "........hhhhffff", "x.x.............", false, false}, // Electronic verse 3
    {"X...X.x.X...X...", "....X.......X...", "..o...o...o...o.", "X.......X.......", "....X.......X.XX",
     "................", "x.x.x.x.x.x.....", false, false}, // Electronic verse 4
    {"X...X..xX...X..x", "....X.......X.x.", "..x...x...x...x.", "X.......X.......", "........XXXX....",
     "............hhff", "x...x...........", false, false}, // Electronic verse 5
    {"X...X...X...X..x", "....X..x....X...", "xxxxxxxxxxxxxxxx", "X...X...X.......", "....X...xxxx....",
     "............ffff", "x.x.x.x.........", false, false}, // Electronic verse 6
    {"X.x.X...X.x.X...", "........X.......", "x.x.x.x.x.x.x.x.", "X.......x...x...", "....X.......X.X.",
     "................", "x.x.x.x.x.x.x...", false, false}, // Electronic verse 7
    {"X.x.X.x.X.x.X.x.", "....X.......X...", "..o...o...o...o.", "X.......x.......", "....xxxx........",
     "........hhhhffff", "x.x.............", false, true}, // Electronic verse 8
    {"X..xX...X..xX...", "....X.......X.x.", "..x...x...x...x.", "X.......X.......", "....X.......X.XX",
     "................", "x.x.x.x.x.x.....", false, false}, // Electronic verse 9
    {"X...X...X.x.X...|X...X.x.X...X...", "....X..x....X...", "xxxxxxxxxxxxxxxx", "X.......X.......",
     "........XXXX....", "............hhff", "x...x...........", false, false}, // Electronic verse 10
    {"X.x.X.x.X.x.X.x.", "........X.......", "..o...o...o...o.", "X.......x...x...", "....X.......X.X.",
     "................", "c.x.x.x.x.x.x...", false, false}, // Electronic chorus 1
    {"X..xX...X..xX...", "....X.......X...", "XxXxXxXxXxXxXxXx", "X.......x.......", "....xxxx........",
     "........hhhhffff", "c.x.............", false, false}, // Electronic chorus 2
    {"X...X...X.x.X...", "....X.......X.x.", "x.x.x.x.x.x.x.x.", "X.......X.......", "....X.......X.XX",
     "................", "c.x.x.x.x.x.....", true, false}, // Electronic chorus 3
    {"X...X...X...X...", "....X..x....X...", "..X...X...X...X.", "X.......X.......", "........XXXX....",
     "............hhff", "c...x...........", false, false}, // Electronic chorus 4
    {"X...X.x.X...X...", "........X.......", "..o...o...o...o.", "X...X...X.......", "....X...xxxx....",
     "............ffff", "c.x.x.x.........", false, false}, // Electronic chorus 5
    {"X...X..xX...X..x", "....X.......X...", "XxXxXxXxXxXxXxXx", "X.......x...x...", "....X.......X.X.",
     "................", "c.x.x.x.x.x.x...", true, false}, // Electronic chorus 6
    {"X...X...X...X..x", "....X.......X.x.", "x.x.x.x.x.x.x.x.", "X.......x.......", "....xxxx........",
     "........hhhhffff", "c.x.............", false, false}, // Electronic chorus 7
    {"X.x.X...X.x.X...", "....X..x....X...", "..X...X...X...X.", "X.......X.......", "....X.......X.XX",
     "................", "c.x.x.x.x.x.....", false, true}, // Electronic chorus 8
    {"X.x.X.x.X.x.X.x.", "........X.......", "..x...x...x...x.", "X.......X.......", "........XXXX....",
     "............hhff", "c...x...........", true, false}, // Electronic chorus 9
    {"X..xX...X..xX...", "....X.......X...", "XxXxXxXxXxXxXxXx", "X...X...X.......", "....X...xxxx....",
     "............ffff", "c.x.x.x.........", false, false}, // Electronic chorus 10
};

// The ten common beats as verses, then as choruses.
constexpr Source commonSources[20] = {
    {"x.......x.......", "....x.......x...", "x.x.x.x.x.x.x.x.", "x.......x.......", "....xxxx........",
     "........hhhhffff", "x.x.............", false, false}, // common 1 verse
    {"x...x...x...x...", "....x.......x...", "x.x.x.x.x.x.x.x.", "x.......x.......", "....xxxx........",
     "........hhhhffff", "x.x.............", false, false}, // common 2 verse
    {"x.....x.........", "........x.......", "x.x.x.x.x.x.x.x.", "x.......x.......", "........x...xxxx",
     "................", "x.x.x.x.x.......", false, false}, // common 3 verse
    {"x.......x.......", "....x.......x...", "xxxxxxxxxxxxxxxx", "x.......x.......", "....xxxx........",
     "........hhhhffff", "x.x.............", false, false}, // common 4 verse
    {"X.....g.X.......|X.......X.......", "....X.......X...", "x...x...x...x...", "..X.....X.x.....",
     "....X.......X.xx", "................", "c...x...x...x...", true, false}, // common 5 verse
    {"x.......x.......", "....x.......x...", "..x...x...x...x.", "x.......x.......", "....xxxx........",
     "........hhhhffff", "x.x.............", false, false}, // common 6 verse
    {"X.....x...X.....", "....x.......x...", "x.x.x.x.x.x.x.x.", "x.......x.......", "....xxxx........",
     "........hhhhffff", "x.x.............", false, false}, // common 7 verse
    {"x.......x.......", "....x.......x...", "x.x.x.x.x.x.x.x.", "x.......x.......", "....x.......x.x.",
     "................", "x.x.x.x.x.x.....", false, true}, // common 8 verse
    {"x.......x.......", "....x.......x...", "x...x...x...x...", "X.......x.......", "....x...........",
     "........hh..ff..", "x...x...........", false, false}, // common 9 verse
    {"X.....x.X.x.....", "....X..g....X.g.", "XxXxXxXxXxXxXxXx", "x.......x.......", "....xxxx........",
     "........hhhhffff", "x.x.............", false, false}, // common 10 verse
    {"X.......X.x.....", "....X.......X...", "x.x.x.x.x.x.x.x.", "x.......x.......", "....xxxx........",
     "........hhhhffff", "x.x.............", true, false}, // common 1 chorus
    {"X...X...X...X...", "....x.......x...", "x.o.x.o.x.o.x.o.", "x.......x.......", "....xxxx........",
     "........hhhhffff", "x.x.............", false, false}, // common 2 chorus
    {"X.....x.X.x.....", "........X.......", "x...x...x...x...", "X.......x.......", "........XXXX....",
     "............hhff", "x...x...........", true, false}, // common 3 chorus
    {"X.x.....X.x.....", "....X.......X...", "XxXxXxXxXxXxXxXx", "x.......x.......", "....xxxx........",
     "........hhhhffff", "x.x.............", false, false}, // common 4 chorus
    {"X.....g.X.......|X.......X.......", "....X.......X...", "x.x.x.x.x.x.x.x.", "..X.....X.x.....",
     "....X.......X.xx", "................", "c...x...x...x...", true, false}, // common 5 chorus
    {"X...x...X...x...", "....X.......X...", "..o...o...o...o.", "x.......x.......", "....xxxx........",
     "........hhhhffff", "x.x.............", false, false}, // common 6 chorus
    {"X..x..x...X..x..", "....X..g....X.g.", "x.x.x.x.x.x.x.x.", "x.......x.......", "....xxxx........",
     "........hhhhffff", "x.x.............", true, false}, // common 7 chorus
    {"X.....x.X.......", "....X.......X...", "x.x.x.x.x.x.x.x.", "X.......x.......", "....X...x.x.....",
     "............h.f.", "x.x.x.x.........", true, true}, // common 8 chorus
    {"X.......X.x.....", "....X.......X...", "x...x...x...x...", "X.......X.......", "....XXXX........",
     "........hhhhffff", "c...............", true, false}, // common 9 chorus
    {"X.x...x.X.x...x.", "....X..g.g..X.g.", "X.x.X.x.X.x.X.o.", "x.......x.......", "....xxxx........",
     "........hhhhffff", "x.x.............", false, false}, // common 10 chorus
};

// Scans up to the terminating zero, so it covers both bars of a two-bar lane. It has to stay
// constexpr, since build and barOf call it while the compiler makes the tables. text must not be
// null: reading through null is not a constant expression, so a row left out of one of the
// fixed-size arrays, whose pointers would be null, fails the build.
constexpr bool contains (const char* text, char c)
{
    // Stops at the first match, as the callers ask whether a character is present and not where.
    // That is enough for "|" because its place is fixed at index 16.
    for (; *text != 0; ++text)
        if (*text == c)
            return true;
    return false;
}

// Maps a kick or snare character to a level: 0 for no hit, then 1, 2 and 3 for g, x and X. The
// start of a lane such as "X.x....." therefore becomes 3, 0, 2, 0. Toms and cymbals have their own
// mapping, because there the letter also chooses the sound.
constexpr uint8_t drumLevel (char c)
{
    // Only the dot is a rest. A space or another stray character falls through to the last return
    // and becomes a level 2 hit, so lanes must be padded with dots.
    if (c == '.')
        return 0;
    // Needs its own test, since lowercase g would otherwise end at level 2 with the other
    // lowercase letters.
    if (c == 'g')
        return 1;
    // F, H and O stand beside X, which matches the rule in the tom and cymbal lanes that a capital
    // means level 3. The kick and snare rows above use only X from this group.
    if (c == 'X' || c == 'F' || c == 'H' || c == 'O')
        return 3;
    // The plain x ends here. So does any character not named above, a capital G among them, so a
    // new letter with another level needs its own test before this line.
    return 2;
}

// Sets kind and level together, so a rest has 0 for both and a hit has both above 0. Kind 1 is the
// default stroke, kind 2 is the open hat, whose letters build also looks for in hasOpenHat, and
// kind 3 belongs to c. The characters "c.o.X" would give kind and level 3/3, 0/0, 2/2, 0/0 and
// 1/3. The levels follow drumLevel except for c, which has one fixed level of 3.
constexpr void setCymbal (Step& step, char c)
{
    // Each branch joins its two assignments with a comma, so both belong to the branch without
    // braces. Splitting a pair into two statements needs braces: otherwise the next else would not
    // compile, and after the last else the second assignment would run for all characters.
    if (c == '.')
        step.cymbalKind = 0, step.cymbalLevel = 0;
    else if (c == 'c')
        step.cymbalKind = 3, step.cymbalLevel = 3;
    else if (c == 'o' || c == 'O')
        step.cymbalKind = 2, step.cymbalLevel = c == 'O' ? 3 : 2;
    else if (c == 'X' || c == 'F' || c == 'H')
        step.cymbalKind = 1, step.cymbalLevel = 3;
    else if (c == 'g')
        step.cymbalKind = 1, step.cymbalLevel = 1;
    else
        step.cymbalKind = 1, step.cymbalLevel = 2;
}

// The 16 characters of a lane that belong to bar b: a two-bar lane holds bar 2 after a "|".
constexpr const char* barOf (const char* lane, int b)
{
    // The offset 17 is the 16 characters of bar 1 plus the "|", so index 17 is step 0 of bar 2. It
    // holds only if bar 1 is exactly 16 characters long; a shorter first bar would shift the steps
    // of the second. With b 1 and no "|" the result is the start of the lane, which repeats bar 1.
    // The contains test also keeps the offset away from a 16-character lane, where index 17 lies
    // past the terminator.
    return (b == 1 && contains (lane, '|')) ? lane + 17 : lane;
}

// Merges parallel lanes into 16 steps, reading index i of each lane for step i. Each pointer must
// lead to the first of 16 characters of one bar, which is why build passes groove lanes through
// barOf. The tables are made in constant evaluation, so an index beyond the end of a literal is a
// compile error and not a stray read. toms may be null; kick, snare and cymbals may not.
constexpr std::array<Step, 16> parseBar (const char* kick, const char* snare, const char* toms,
                                         const char* cymbals)
{
    // The braces give each field a starting value. The toms depend on this, as the loop writes
    // them only where it finds a tom letter. Before C++20 a constexpr function also may not leave
    // a local uninitialised.
    std::array<Step, 16> steps{};
    // Stops by count and not at the terminator, so in a two-bar lane the "|" at index 16 is not
    // taken for a hit.
    for (int i = 0; i < 16; ++i)
    {
        // For the fill kick "..X.....X.x....." this stores 3 at steps 2 and 8, 2 at step 10 and 0
        // elsewhere.
        steps[i].kick = drumLevel (kick[i]);
        steps[i].snare = drumLevel (snare[i]);
        // build passes null for groove bars, so their tom levels stay as steps{} left them and
        // only fills carry tom hits.
        if (toms != nullptr)
        {
            const auto t = toms[i];
            // The two tests exclude each other, so one character sets one tom and does not touch
            // the other. There is no quiet form: a g in this lane is ignored, unlike in the drum
            // and cymbal lanes.
            if (t == 'h' || t == 'H')
                steps[i].highTom = t == 'H' ? 3 : 2;
            else if (t == 'f' || t == 'F')
                steps[i].floorTom = t == 'F' ? 3 : 2;
        }
        // Runs for rests too, so both cymbal fields are written on all 16 steps and do not rely on
        // the starting values.
        setCymbal (steps[i], cymbals[i]);
    }
    return steps;
}

// Turns one row into a Groove: first the bar count, then that many groove bars, then the fill and
// the flags. The count has to come before the loop that runs on it. For Rock verse 9 the cymbal
// lane makes it 2; the kick and snare, which have no "|", are read from their start both times,
// and the cymbals from index 0 and then from index 17.
constexpr Groove build (const Source& s)
{
    // Starts from an initialised value, so for a one-bar groove bars[1] stays as Groove{} made it.
    // A reader has to go by barCount and leave the second bar alone when the count is 1.
    Groove g{};
    // One "|" in any of the three groove lanes is enough, and the bars are not compared: Punk
    // verse 10 writes the same kick bar twice and still counts as two bars. The fill lanes have no
    // say in it.
    g.barCount =
        (contains (s.grooveKick, '|') || contains (s.grooveSnare, '|') || contains (s.grooveCymbals, '|'))
            ? 2
            : 1;
    // For Hard Rock verse 10 the kick is "X...X...X...X..." at b 0 and "XX......XX......" at b 1,
    // while the snare and cymbal lanes give the same text both times. A third bar would take more
    // than a larger count, since barOf knows only one offset.
    for (int b = 0; b < g.barCount; ++b)
        g.bars[b] =
            parseBar (barOf (s.grooveKick, b), barOf (s.grooveSnare, b), nullptr, barOf (s.grooveCymbals, b));
    // The fill lanes go in directly, so a fill is one bar long even when the groove has two. For
    // Rock verse 1 the cymbals "c...x...x...x..." become kind 3 at step 0 and kind 1 at steps 4, 8
    // and 12.
    g.fill = parseBar (s.fillKick, s.fillSnare, s.fillToms, s.fillCymbals);
    g.ride = s.ride;
    g.shuffle = s.shuffle;
    // Searches the whole lane text, second bar included: Rock verse 9 gets true only because of
    // the "o" in its bar 2. The letters here must be the ones that setCymbal maps to kind 2, or
    // the flag and the steps would disagree.
    g.hasOpenHat = contains (s.grooveCymbals, 'o') || contains (s.grooveCymbals, 'O');
    return g;
}

// Takes the array by reference so that N is deduced from it, and gives one Groove per row at the
// same index. get and getCommon count on that equal index. One template serves both the 160 genre
// rows and the 20 common rows.
template <int N> constexpr std::array<Groove, N> buildAll (const Source (&rows)[N])
{
    // Initialised as a whole first, then overwritten entry by entry. Assigning through the
    // operator[] of std::array in a constant expression needs C++17 or later.
    std::array<Groove, N> out{};
    for (int i = 0; i < N; ++i)
        out[i] = build (rows[i]);
    return out;
}

// Being constexpr, the table is complete before the program starts and is not changed afterwards;
// the compiler does the parsing, not the start-up code. Its 160 entries are 8 genres of 20 rows,
// ten verses and then ten choruses. Rock takes 0 to 19, Hard Rock 20 to 39, Metal 40 to 59, and so
// on up to Electronic at 140 to 159. get and the Metal check both rest on this layout, so moving a
// row changes what a number selects.
constexpr auto table = buildAll (sources);
// Here 0 to 9 are the verses and 10 to 19 the choruses, so entries i and i + 10 are the two forms
// of one common beat. No genre enters the index.
constexpr auto commonTable = buildAll (commonSources);

// Entry i names rows i and i + 10 of commonSources. "Reference ride" at index 4 belongs to rows 4
// and 14, both with ride set, and "Shuffle" at index 7 to rows 7 and 17, both with shuffle set.
// Nothing but this order ties the names to the beats, so the two lists must be reordered together.
constexpr const char* commonNames[10] = {
    "Straight rock", "Four on floor",   "Half time", "Driving 16ths", "Reference ride",
    "Offbeat hats",  "Syncopated kick", "Shuffle",   "Quarter pulse", "Busy backbeat"};
// The order is that of the blocks in sources: index 2, "Metal", goes with table entries 40 to 59.
// Another genre needs a name here and 20 rows there, with numGenres and the size of sources raised
// to match.
constexpr const char* genreNames[numGenres] = {"Rock", "Hard Rock", "Metal", "Blues",
                                               "Funk", "Punk",      "Pop",   "Electronic"};

// Brings a number into the range 1 to 10: 0 and negative values give 1, 7 stays 7, and 25 gives
// 10. The result is still 1-based, so each caller subtracts 1 before using it as an index. Genre
// grooves and common beats share this function because both come in tens.
constexpr int clampVariant (int v)
{
    return v < 1 ? 1 : (v > 10 ? 10 : v);
}

// The lane rules the drum machine relies on, checked where the data is.
constexpr bool everyMetalFillKicksOnEverySixteenth()
{
    // The bounds are the Metal block, verses at 40 to 49 and choruses at 50 to 59. With 16 steps
    // in each fill that makes 320 steps, and the first one without a kick ends the check. Only the
    // presence of a hit counts: level 2 from "xxxxxxxxxxxxxxxx" passes as well as level 3 from
    // capitals. If a genre is added or moved in front of Metal, these numbers must move too.
    for (int i = 40; i < 60; ++i)
        for (const auto& step : table[i].fill)
            if (step.kick == 0)
                return false;
    return true;
}
// Makes the rule a build error: a single dot in a Metal fill kick turns the condition false. This
// works because table is itself constexpr and can be read by the compiler.
static_assert (everyMetalFillKicksOnEverySixteenth());
// Rock verse 1 and the fifth common verse share the same two-bar kick lane. If the "|" were
// dropped from either row, or build no longer detected it, the count would be 1 and compilation
// would stop. Index 4 also notices a shift of the common rows by one place, since rows 3 and 5
// have a single bar.
static_assert (table[0].barCount == 2 && commonTable[4].barCount == 2);
} // namespace

// Finds a genre groove by arithmetic alone, without a search. genre counts from 0 and must lie
// within 0 to 7, as it goes into the index as it is; variant counts from 1 and is clamped. The
// pointer leads into the static table, so it stays valid for the whole run, the caller must not
// delete it, and equal arguments give the same address.
const Groove* get (int genre, bool chorus, int variant)
{
    // Each genre has two blocks of ten, so genre * 2 plus the chorus flag is the block number. For
    // genre 2, chorus, variant 3 the index is (2 * 2 + 1) * 10 + 3 - 1 = 52, which is Metal chorus
    // 3. The highest valid index is (7 * 2 + 1) * 10 + 10 - 1 = 159, the last row.
    return &table[(std::size_t) ((genre * 2 + (chorus ? 1 : 0)) * 10 + clampVariant (variant) - 1)];
}

// Works like get but without a genre. As n is clamped, every pair of arguments leads to an entry
// and the result is never null. The table keeps ownership of what the pointer leads to.
const Groove* getCommon (bool chorus, int n)
{
    // The chorus adds a fixed 10: n 8 gives 0 + 8 - 1 = 7 for the verse and 10 + 8 - 1 = 17 for
    // the chorus. The final subtraction turns the 1-based n into an index from 0.
    return &commonTable[(std::size_t) ((chorus ? 10 : 0) + clampVariant (n) - 1)];
}

// Clamps n as getCommon does, so the name fits the beat even for a number out of range: 0 gives
// "Straight rock" and 12 gives "Busy backbeat", just as getCommon gives the first and the tenth
// beat. Verse and chorus share one name, so there is no chorus argument.
const char* commonName (int n)
{
    // The clamp returns 1 to 10, so the index runs from 0 to 9 and matches the ten names.
    return commonNames[clampVariant (n) - 1];
}

// genre counts from 0, as in get, and not from 1 like a variant. A number outside the list is
// answered with the first name instead of null, so a caller can show the result without a null
// test.
const char* genreName (int genre)
{
    // The test can start at 1 because 0 leads to genreNames[0] either way. So -1, 0 and numGenres
    // all give "Rock", while 7 gives "Electronic". The result alone does not tell a real 0 from a
    // number out of range.
    return (genre >= 1 && genre < numGenres) ? genreNames[genre] : genreNames[0];
}
} // namespace DrumGrooves

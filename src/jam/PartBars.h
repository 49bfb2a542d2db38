#pragma once

// How many bars a part with audio plays. Every path that sizes such a part calls here: a take's
// end, LOOPER to SONG in the window and in the Jam Manager, a tempo or meter change (on the loaded
// jam, in the Manager, or held through a take), so one setting reached by two routes gives one jam,
// and what plays live is what a reload, Export loops and jams.xml give.
namespace PartBars
{
// The rule: a part plays the whole bars its audio fills at the tempo and meter in force, rounded up
// so no take is cut. Audio that runs past whole bars by at most `nudgeShare` of a bar (a take at a
// tempo nudged a step or two) keeps those bars: that rounding and the user's own bars box (a crop)
// are the only steps that shorten what a part plays. The loop keeps its samples; nothing is
// stretched. keptSeconds: the part's kept length (its take as recorded, the point the user cropped
// it to, or the bars the user lengthened it to).
constexpr double nudgeShare = 0.125;
int barsFor (double keptSeconds, double bpm, int quarterNotesPerBar);

// The tempo and bars a free loop of `seconds` gets when its jam leaves LOOPER mode: of the tempos
// at which it fills 1 to 12 whole bars within 40..300 BPM, the one nearest 110 (a tempo above 170
// or below 70 counts 100 farther; on a tie the fewer bars). False when none fits, or the loop is
// no longer than 0.2 s.
bool songTempoFromLoop (double seconds, int quarterNotesPerBar, double& bpm, int& bars);

// Quarter notes in a bar of numerator/denominator, as the transport counts them.
int quarterNotesPerBar (int numerator, int denominator);
} // namespace PartBars

/*
 * Converts between the length of a loop, its tempo and its bars, with no state of its own. Bar
 * counts stay within 1 to 12.
 */
#include "jam/PartBars.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace PartBars
{
int barsFor (double keptSeconds, double bpm, int quarterNotesPerBar)
{
    const auto barSeconds = 60.0 / juce::jmax (bpm, 1.0) * juce::jmax (quarterNotesPerBar, 1);
    // Written as a negated comparison so that NaN also ends here, with one bar.
    if (!(keptSeconds > 0.0))
        return 1;
    const auto filled = keptSeconds / barSeconds;
    const auto whole = std::floor (filled + 1e-9);
    // At 120 BPM and 4 quarter notes a bar lasts 2 s: 4.2 s is 2.1 bars and gives 2, while 4.4 s
    // is 2.2 bars and gives 3. The 1e-9 keeps a division error from adding or losing a bar.
    const auto bars = whole >= 1.0 && filled - whole <= nudgeShare ? whole : std::ceil (filled - 1e-9);
    return (int)juce::jlimit (1.0, 12.0, bars);
}

bool songTempoFromLoop (double seconds, int quarterNotesPerBar, double& bpm, int& bars)
{
    if (!(seconds > 0.2))
        return false;
    const auto base = juce::jmax (1, quarterNotesPerBar) * 60.0;
    double bestScore = 1e9;
    bars = 0;
    for (int n = 1; n <= 12; ++n)
    {
        const auto tempo = base * n / seconds;
        if (tempo < 40.0 || tempo > 300.0)
            continue;
        // A 4 s loop in 4/4 offers 60, 120 and 180 BPM for 1, 2 and 3 bars, scoring 150, 10 and
        // 170, so 2 bars at 120 win.
        const auto score = std::abs (tempo - 110.0) + (tempo > 170.0 || tempo < 70.0 ? 100.0 : 0.0);
        if (score < bestScore)
        {
            bestScore = score;
            bpm = tempo;
            bars = n;
        }
    }
    return bars > 0;
}

int quarterNotesPerBar (int numerator, int denominator)
{
    const auto beats = juce::jlimit (1, 12, numerator);
    // 6/8 gives 6 * 4 / 8 = 3; 1/8 divides to 0 and is raised to 1.
    return juce::jmax (1, beats * 4 / (denominator == 8 ? 8 : 4));
}
} // namespace PartBars

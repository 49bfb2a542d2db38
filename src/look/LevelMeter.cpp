/*
 * Keeps one decibel value that setLevel eases towards the latest peak and paint turns into a
 * column of eight segments. Both count lit segments through litSegmentsFor, so the decision to
 * repaint and the picture drawn cannot disagree. Muting changes only the colour of the lit
 * segments; the level goes on moving underneath.
 */
#include "look/LevelMeter.h"

#include <cmath>

namespace
{
constexpr float floorDb = -60.0f;
constexpr int segmentCount = 8;
constexpr float segmentGap = 3.0f;
// Closer than this to its target, the shown level is the target.
constexpr float settledDb = 0.05f;

const juce::Colour inactiveColour{0xff243040};
const juce::Colour mutedColour{0xffe5484d};
const juce::Colour greenColour{0xff2fe3a4};
const juce::Colour cyanColour{0xff38d3ea};
const juce::Colour warnColour{0xffe8b43c};
const juce::Colour clipColour{0xffe5484d};

// Segments 0 to 5 run from green to cyan in fifths, so segment 5 is pure cyan; 6 warns and 7 is
// the clip colour.
juce::Colour activeColour (int segment, bool muted)
{
    if (muted)
        return mutedColour.withAlpha (0.55f);
    if (segment <= 5)
        return greenColour.interpolatedWith (cyanColour, (float)segment / 5.0f);
    return segment == 6 ? warnColour : clipColour;
}
} // namespace

// Rounds up, so a level just above -60 dB already lights one segment. -30 dB gives 0.5 * 8 = 4;
// anything above -7.5 dB lights all eight, and levels over 0 dB are capped there.
int LevelMeter::litSegmentsFor (float db)
{
    const auto fraction = (db - floorDb) / -floorDb;
    return fraction <= 0.0f ? 0 : (int)std::ceil (juce::jmin (fraction, 1.0f) * segmentCount);
}

void LevelMeter::setLevel (float linearPeak)
{
    // 0.001 is -60 dB, the same floor, and keeps a silent block's zero out of the logarithm.
    const auto targetDb = juce::jmax (floorDb, 20.0f * std::log10 (juce::jmax (linearPeak, 0.001f)));
    const auto litBefore = litSegmentsFor (shownDb);
    // From -60 dB towards 0 dB the first calls give -39 and then -25.35.
    shownDb += (targetDb - shownDb) * 0.35f;
    // The approach alone never arrives, and any level above the floor lights a segment.
    if (std::abs (targetDb - shownDb) < settledDb)
        shownDb = targetDb;
    // Only a change of the lit segments is drawn: a meter at rest costs nothing.
    if (litSegmentsFor (shownDb) != litBefore)
        repaint();
}

void LevelMeter::setMuted (bool shouldBeMuted)
{
    if (muted == shouldBeMuted)
        return;
    muted = shouldBeMuted;
    repaint();
}

void LevelMeter::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto height = juce::jmax (bounds.getHeight(), 0.0f);
    const auto segmentHeight = (height - segmentGap * (segmentCount - 1)) / (float)segmentCount;
    // Seven gaps take 21 px, so a meter 29 px high or less has no room for segments and stays
    // blank.
    if (segmentHeight <= 1.0f)
        return;

    const auto active = litSegmentsFor (shownDb);

    for (int i = 0; i < segmentCount; ++i)
    {
        // Segment 0 sits at the bottom, hence the offset measured up from the lower edge.
        const juce::Rectangle<float> segment (bounds.getX() + 1.0f,
                                              bounds.getY() + height - segmentHeight * (float)(i + 1) -
                                                  segmentGap * (float)i,
                                              juce::jmax (bounds.getWidth() - 2.0f, 0.0f), segmentHeight);
        g.setColour (i < active ? activeColour (i, muted) : inactiveColour);
        g.fillRoundedRectangle (segment, juce::jmin (segmentHeight / 2.0f, 3.0f));
    }
}

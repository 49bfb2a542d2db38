#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The small vertical segment meter of the main window: a linear block peak in, eight segments
// from green to red out, smoothed so that a single loud block does not flash the whole meter.
class LevelMeter : public juce::Component
{
public:
    LevelMeter() = default;
    ~LevelMeter() override = default;

    // A linear peak (fed at 30 Hz); closes 35 % of the gap to it per call, rising or falling, and
    // repaints only when that changes the lit segments.
    void setLevel (float linearPeak);
    void setMuted (bool shouldBeMuted);

    float getShownDb() const { return shownDb; }
    bool isMuted() const { return muted; }

    void paint (juce::Graphics&) override;

private:
    static int litSegmentsFor (float db);

    float shownDb = -60.0f;
    bool muted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};

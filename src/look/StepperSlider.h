#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The compact value field of the player and the Jam tempo: a bar slider showing its value as text,
// with step zones that add or subtract one step per click and a menu of preset values on a click
// of the value, or with typeOnClick the value opened for typing. The look draws it from the
// "stepper", "valueBar" and "verticalStepper" properties.
class StepperSlider : public juce::Slider
{
public:
    StepperSlider();

    void setStepZones (bool on);
    void setVerticalStepButtons (bool on);
    // -1 the down zone, +1 the up zone, 0 none.
    int zoneAt (juce::Point<int> point) const;
    void showPresets();
    // The value text covers most of the control: it shows the same tooltip.
    void setTooltip (const juce::String& newTooltip) override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;
    void enablementChanged() override;
    void resized() override;

    bool typeOnClick = false;
    double stepSize = 1.0;
    std::vector<double> presetValues;

private:
    void configureValueLabel();
    bool flag (const char* key) const;

    int activeZone = 0;
    bool pressed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepperSlider)
};

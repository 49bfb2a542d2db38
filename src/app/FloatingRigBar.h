#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class MainComponent;

// A small always-on-top strip shown while the main window is minimised: the current preset's
// name and the scene buttons, mirrored ten times a second, so the player can still switch sounds.
// Clicks go to the main component. Message thread only.
class FloatingRigBar : public juce::Component, private juce::Timer
{
public:
    static constexpr int width = 420, height = 54;

    explicit FloatingRigBar (MainComponent* mainComponent);
    ~FloatingRigBar() override;

    // Shown at every minimisation of the main window, hidden when it is restored.
    void followMinimisation (bool minimised);
    void show();
    void refresh();

    juce::TextButton& getPresetButton() { return presetButton; }
    juce::TextButton& getSceneButton (int scene) { return sceneButtons[(size_t)scene]; }
    juce::TextButton& getCloseButton() { return closeButton; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;
    void closeUntilNextMinimise();

    juce::Component::SafePointer<juce::Component> mainComponent;
    juce::Component dragHandle;
    juce::TextButton presetButton;
    std::array<juce::TextButton, 4> sceneButtons;
    juce::TextButton closeButton{"x"};
    juce::ComponentDragger dragger;
    juce::ComponentBoundsConstrainer constrainer;
    bool positioned = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FloatingRigBar)
};

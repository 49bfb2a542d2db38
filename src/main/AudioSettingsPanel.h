#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>

// The Audio Settings window's content: a line of driver advice, the guitar's input channel and
// the framework's device selector (driver type, devices, sample rate, buffer size, channels,
// MIDI). The engine follows every change through its device manager; the panel grows and shrinks
// with the selector's rows. Message thread only.
class AudioSettingsPanel : public juce::Component,
                           private juce::ChangeListener,
                           private juce::ComponentListener
{
public:
    explicit AudioSettingsPanel (juce::AudioDeviceManager& deviceManager);
    ~AudioSettingsPanel() override;

    void refreshHint();
    juce::String getHint() const { return hintLabel.getText(); }
    juce::ComboBox& getInputChannelBox() { return inputChannelBox; }
    juce::Component& getSelector();

    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void fillInputChoices();
    void fitHeightToSelector();

    juce::AudioDeviceManager& deviceManager;
    juce::Label hintLabel;
    juce::Label inputLabel;
    juce::ComboBox inputChannelBox;
    juce::String lastOutputDeviceName;
    std::unique_ptr<juce::AudioDeviceSelectorComponent> selector;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioSettingsPanel)
};

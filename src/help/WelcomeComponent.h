#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class PluginManager;

// The first-run guide: the three modes, the audio check with a live input meter, the plug-in
// scan and the way out. 600 x 500, four steps walked with BACK and CONTINUE. It stores only the
// "Show Welcome at startup" choice (through its owner) and the plug-in list; whether onboarding
// is done is the owner's business. Message thread only.
class WelcomeComponent : public juce::Component, private juce::ChangeListener, private juce::Timer
{
public:
    // inputLevel returns the input's current peak as a linear gain.
    WelcomeComponent (juce::AudioDeviceManager& devices, PluginManager& plugins,
                      std::function<float()> inputLevel);
    ~WelcomeComponent() override;

    std::function<void()> onOpenAudioSettings, onOpenPluginManager, onFinish, onSkip, onOpenUserGuide;
    std::function<void (bool)> onShowAtStartupChanged;

    // The switch's state, set without telling onShowAtStartupChanged.
    void setShowAtStartup (bool shown);

    static constexpr int width = 600, height = 500;

    void showStep (int wanted);
    int getStep() const { return step; }
    juce::Array<juce::Component*> stepComponents (int forStep);
    void refreshAudio();

    // The plug-in scan of step 2: VST3 folders first, then the system's LV2 plug-ins, in slices
    // of about 40 ms from the timer so the window keeps answering.
    void startPluginScan (const juce::FileSearchPath& vst3Folders);
    void startSecondFormatScan();
    bool scanSlice();
    void finishScan();
    void refreshPlugins();
    bool isScanning() const { return scanner != nullptr || secondFormatScanner != nullptr; }
    int getFoundPluginCount() const;
    bool hasSeenSignal() const { return signalSeen; }
    const juce::String& getStatusText() const { return statusText; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    class ModeCard : public juce::Component
    {
    public:
        ModeCard (juce::String modeKey, juce::String titleText, juce::String descriptionText);
        void paint (juce::Graphics&) override;

    private:
        juce::String mode, title, description;
    };

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;
    void applyDriver();
    void applyDevice();
    void applyChannels();
    void openDriverPanel();
    void scanButtonPressed();
    std::unique_ptr<juce::PluginDirectoryScanner> makeScanner (const juce::String& formatName,
                                                               const juce::FileSearchPath& folders);
    void layoutAudioStep (juce::Rectangle<int> area);
    void layoutScanStep (juce::Rectangle<int> area);
    void layoutFinishStep (juce::Rectangle<int> area);
    void paintAudioStep (juce::Graphics&);

    juce::AudioDeviceManager& deviceManager;
    PluginManager& pluginManager;
    std::function<float()> inputLevel;

    int step = 0;
    bool updating = false;
    juce::String statusText;
    bool outputOk = false;
    bool signalSeen = false;
    float meterLevel = 0.0f;
    juce::Rectangle<int> meterArea, statusArea, progressArea;

    std::unique_ptr<juce::PluginDirectoryScanner> scanner, secondFormatScanner;
    bool scanAttempted = false;
    bool inSlice = false;
    juce::String currentScanFile;
    juce::StringArray failedFiles, blacklistAtStart;
    double scanProgress = 0.0;

    juce::Label titleLabel, subtitleLabel;
    juce::TextButton backButton{"BACK"}, skipButton{"SKIP SETUP"}, continueButton{"CONTINUE"};
    ModeCard modeCards[3];
    juce::Label driverLabel, deviceLabel, outputDeviceLabel, inputLabel, outputLabel, adviceLabel;
    juce::ComboBox driverBox, deviceBox, outputDeviceBox, inputBox, outputBox;
    juce::TextButton audioSettingsButton{"AUDIO SETTINGS..."}, driverPanelButton{"DRIVER PANEL..."};
    juce::TextButton scanButton{"SCAN FOR PLUGINS"}, pluginManagerButton{"PLUGIN MANAGER..."};
    juce::Label scanHeadline, scanDetail;
    juce::TextButton userGuideButton{"USER GUIDE"}, websiteButton{"TONVIK WEBSITE"};
    // The look draws a text button with this id as a switch.
    juce::TextButton startupToggle;
    juce::Label startupLabel, finishText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WelcomeComponent)
};

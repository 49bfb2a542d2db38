#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

// The settings page: one scrolling column of sections (AUDIO, RIG & CONTROLS, MANAGERS,
// FILES & BACKUP, HELP & FEEDBACK, TONVIK) whose buttons mostly ask the main window to do something
// through the callbacks below, an ENGINE LOAD read-out and a status line that every action reports
// on. A button whose callback the owner leaves empty is not shown. The page itself moves the media
// folder, writes and restores backups and opens folders. Message thread only.
class SettingsComponent : public juce::Component, private juce::Timer
{
public:
    struct AudioPerformanceInfo
    {
        double load = 0.0;
        double sampleRate = 0.0;
        int bufferSize = 0;
        int roundTripLatencySamples = 0;
        int driverXruns = -1;
        int callbackOverruns = 0;
        juce::String deviceName;
        juce::String deviceTypeName;
    };

    // The three file choices of the page; the default runs the framework's chooser. The answer is
    // the chosen file, or none when the user cancelled.
    enum class FileChoice
    {
        mediaFolder,
        backupToWrite,
        backupToRestore
    };
    using FileChooserFunction =
        std::function<void (FileChoice, const juce::File& start, std::function<void (juce::File)> answer)>;

    SettingsComponent();
    ~SettingsComponent() override;

    std::function<void()> onOpenAudioSettings, onOpenControls, onOpenMidiDevices, onOpenPresetManager,
        onOpenSetlistManager, onOpenPluginManager, onOpenJamManager, onOpenPracticeManager, onOpenAbout,
        onSendFeedback, onOpenWelcome, onPersistProfile, onProfileRestored, onToggleSettings, onReportProblem,
        onCheckForUpdates;
    std::function<void (bool enabled)> onKeysRigChanged;
    // Opens the user guide; false shows that it could not be opened.
    std::function<bool()> onOpenUserGuide;
    std::function<juce::String()> mediaFolderChangeBlocker;
    // After media moved to another folder; from and to are one folder when a folder was taken as it
    // is (nothing moved: only the library and the takes are read again).
    std::function<void (const juce::File& from, const juce::File& to)> onMediaFolderMoved;
    FileChooserFunction chooseFile;

    // Shows exactly the buttons whose callbacks are set; the owner calls it once after wiring.
    void updateOfferedControls();
    void setAudioPerformanceProvider (std::function<AudioPerformanceInfo()> provider);
    void setKeysRigEnabled (bool enabled);
    int getPreferredHeight();
    void refresh();
    void setStatus (const juce::String& text, bool isError);
    juce::String getStatus() const { return statusLabel.getText(); }
    bool statusIsError() const;
    juce::String getLoadText() const { return loadValueLabel.getText(); }
    juce::String getLoadDetails() const { return loadDetailsLabel.getText(); }
    juce::String getMediaFolderText() const { return mediaFolderLabel.getText(); }
    // The UPDATES line ("UPDATES   " and the text); CHECK NOW is enabled while not checking.
    void setUpdateStatus (const juce::String& text, bool checking);
    juce::String getUpdateStatus() const { return updatesLabel.getText(); }

    // The file and folder actions (also the buttons' clicks).
    void refreshStoragePath();
    void chooseStorageFolder();
    void confirmStorageFolder (const juce::File& target);
    void confirmFolderInPlace (const juce::File& old, const juce::File& target);
    void chooseBackup();
    void chooseRestore();

    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

private:
    class Content : public juce::Component
    {
    public:
        void paint (juce::Graphics&) override;
        juce::Rectangle<int> loadPanelBounds;
    };

    void timerCallback() override;
    int layoutContent (int width);
    void setupSectionLabel (juce::Label& label, const juce::String& text);
    void addButton (juce::TextButton& button, const juce::String& text, const juce::String& tooltip,
                    std::function<void()> onClick);
    void runFileChoice (FileChoice choice, const juce::File& start, std::function<void (juce::File)> answer);
    void restoreFrom (const juce::File& zip);
    void updateKeysRigButton();
    void updateUserGuideTooltip();

    juce::Viewport viewport;
    Content content;
    juce::Label audioHeading, rigHeading, managersHeading, filesHeading, helpHeading, productHeading;
    juce::TextButton audioSettingsButton;
    juce::Label loadTitle, loadValueLabel, loadDetailsLabel;
    double loadValue = 0.0;
    juce::ProgressBar loadBar{loadValue};
    juce::TextButton keysRigButton, controlsButton, midiDevicesButton;
    juce::TextButton presetsButton, setlistsButton, pluginsButton, practiceButton, jamButton;
    juce::Label mediaFolderLabel;
    juce::TextButton openMediaButton, changeMediaButton, backupButton, restoreButton, openBackupsButton;
    juce::TextButton welcomeButton, feedbackButton, reportButton, aboutButton;
    juce::TextButton userGuideButton;
    juce::Label updatesLabel;
    juce::TextButton updatesAutoButton, checkNowButton;
    void setUpUpdatesLine();
    void updateUpdateAutoButton();
    juce::Label statusLabel;

    std::function<AudioPerformanceInfo()> performanceProvider;
    std::array<double, 20> peakHistory{};
    int peakIndex = 0, peakCount = 0;
    std::shared_ptr<juce::FileChooser> activeChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsComponent)
};

/*
 * Connects the setup windows and the settings page to the main component. wireSetupWindows()
 * creates the SetupWindows object and gives it wireSettingsPage() as a callback, through which a
 * settings page gets its own handlers. Those handlers lead back to the same object, to the app
 * modes or to methods of the main component, and they look these members up when they run. The
 * page is also told why the media folder can't be changed at the moment, and after a move the loop
 * folder setting, the modes and the take list are brought up to date.
 */
#include "main/MainComponent.h"

#include "controls_window/ControlsComponent.h"
#include "help/SettingsComponent.h"
#include "jam/JamUiPreferences.h"
#include "jam/RiffRecorder.h"
#include "main/AppModes.h"
#include "main/SetupWindows.h"
#include "tools/AudioRecorder.h"
#include "tool_panels/RecorderComponent.h"

namespace
{
// A loop folder chosen inside the media folder follows it to the new root. Only the media
// folders move, so a folder that did not come along stays where it is.
void moveLoopFolderSetting (const juce::File& oldRoot, const juce::File& newRoot)
{
    const auto setting = JamUiPreferences::loadLoopFolder();
    // An empty or relative setting names no folder that could be compared with the old root, so it
    // is left alone.
    if (!juce::File::isAbsolutePath (setting))
        return;
    const juce::File folder (setting);
    // The root itself follows without a check, a folder below it only if it exists at the new
    // place. With the root going from /Media to /Band, /Media/Loops becomes /Band/Loops if that is
    // a directory; otherwise the setting stays /Media/Loops.
    if (folder == oldRoot)
        JamUiPreferences::saveLoopFolder (newRoot.getFullPathName());
    else if (folder.isAChildOf (oldRoot))
        if (const auto moved = newRoot.getChildFile (folder.getRelativePathFrom (oldRoot));
            moved.isDirectory())
            JamUiPreferences::saveLoopFolder (moved.getFullPathName());
}
} // namespace

// setupWindows has to exist before any of the handlers set here runs, as they use it without a
// null check.
void MainComponent::wireSetupWindows()
{
    setupWindows = std::make_unique<SetupWindows> (
        pluginManager, audioEngine.getDeviceManager(),
        SetupWindows::Slots{pluginManagerWindow, audioSettingsWindow, settingsWindow},
        [this] { return isPinnedOnTop(); });
    setupWindows->wireSettingsPage = [this] (SettingsComponent& page) { wireSettingsPage (page); };
    setupWindows->isKeysRigEnabled = [this] { return keysRigEnabled; };

    // The missing media folder is chosen again on the settings page; every other state of the
    // status line is about the audio device.
    statusButton.onClick = [this]
    {
        // The click goes by the text on the button, which updateStatusLabel() takes from
        // StatusLine::choose(). The two wordings must stay identical, or a missing folder would
        // lead to the audio settings.
        if (statusButton.getButtonText() == "MEDIA FOLDER MISSING")
            setupWindows->toggleSettings();
        else
            setupWindows->openAudioSettings();
    };
    settingsButton.onClick = [this] { setupWindows->toggleSettings(); };
    shortcutDispatch.actions[(size_t)ShortcutManager::openSettings] = [this]
    {
        setupWindows->toggleSettings();
        return true;
    };

    managePluginsButton.onClick = [this] { setupWindows->openPluginManager (false); };
    // One handler serves both chain panels and the stored openPluginManagerAndScan; its true asks
    // for a scan, where the manage button above passes false.
    auto scan = [this] { setupWindows->openPluginManager (true); };
    guitarChainPanel.onScanForPlugins = scan;
    keysChainPanel.onScanForPlugins = scan;
    openPluginManagerAndScan = scan;
}

// Some handlers capture the page by reference as well as this, so they must not be called once the
// page is gone.
void MainComponent::wireSettingsPage (SettingsComponent& page)
{
    page.onOpenAudioSettings = [this] { setupWindows->openAudioSettings(); };
    page.onOpenPluginManager = [this] { setupWindows->openPluginManager (false); };
    page.onOpenPresetManager = [this] { openLibraryManager (0); };
    page.onOpenSetlistManager = [this] { openLibraryManager (1); };
    page.onOpenPracticeManager = [this] { appModes->openPracticeWindow (true); };
    page.onOpenJamManager = [this] { appModes->openJamManager(); };
    page.onOpenControls = [this]
    {
        // showControls() can give null; then there is nothing to focus.
        if (auto* controls = showControls())
            controls->grabKeyboardFocus();
    };
    page.onOpenMidiDevices = [this] { openMidiSettings (ShortcutManager::none); };
    // The toggle then shows what took effect, also when the choice could not be stored.
    page.onKeysRigChanged = [this, &page] (bool on)
    {
        setKeysRigEnabled (on);
        page.setKeysRigEnabled (keysRigEnabled);
    };
    page.onToggleSettings = [this] { setupWindows->toggleSettings(); };
    wireWelcomeOnSettingsPage (page);
    page.onOpenAbout = [this] { openAbout(); };
    page.onSendFeedback = [this] { openFeedback (FeedbackPrompt::Moment::userRequest); };
    page.onCheckForUpdates = [this] { checkForUpdatesNow(); };
    // Without a report writer in the shell the callback stays unset.
    if (shell.writeDiagnosticReport)
        page.onReportProblem = [this, &page] { reportProblem (page); };
    page.onPersistProfile = [this] { persistActiveProfile(); };
    page.onProfileRestored = [this] { reloadActiveProfile(); };
    // An empty string means the folder may be changed; any other text is the reason why not.
    page.mediaFolderChangeBlocker = [this]() -> juce::String
    {
        using State = AudioRecorder::State;
        const auto take = audioEngine.getAudioRecorder().getState();
        // A jam dub, running or waiting for its part, saves its part file when it ends.
        const auto& looper = audioEngine.getRiffRecorder();
        if (take == State::countingIn || take == State::recording || take == State::overdubbing ||
            take == State::waitingForInput || looper.isRecording() || looper.isOverdubbing() ||
            looper.isOverdubPending())
            return "Stop recording before changing the folder.";
        return {};
    };
    // The loop folder setting is moved first, so that it already names its new place when the Jam
    // library is reloaded.
    page.onMediaFolderMoved = [this] (const juce::File& oldRoot, const juce::File& newRoot)
    {
        moveLoopFolderSetting (oldRoot, newRoot);
        if (appModes != nullptr)
        {
            appModes->followMovedMedia (oldRoot, newRoot);
            appModes->reloadJamLibrary();
        }
        if (recorderTool != nullptr)
            recorderTool->refreshTakeList();
    };
    page.setAudioPerformanceProvider (
        [this]
        {
            auto& devices = audioEngine.getDeviceManager();
            SettingsComponent::AudioPerformanceInfo info;
            info.load = devices.getCpuUsage();
            // With no device open, the load and the overruns are still filled in, while the device
            // fields keep their defaults.
            if (auto* device = devices.getCurrentAudioDevice())
            {
                info.sampleRate = device->getCurrentSampleRate();
                info.bufferSize = device->getCurrentBufferSizeSamples();
                // The sum of both directions in samples: 256 in and 224 out give 480, which is 10
                // ms at 48 kHz.
                info.roundTripLatencySamples =
                    device->getInputLatencyInSamples() + device->getOutputLatencyInSamples();
                info.driverXruns = device->getXRunCount();
                info.deviceName = device->getName();
                info.deviceTypeName = devices.getCurrentAudioDeviceType();
            }
            const auto all = devices.getXRunCount();
            // The manager's count includes the driver's own, so that part is taken off: 7 in total
            // with 3 from the driver leaves 4. A negative driver count means the driver reports
            // none, and the total stands. The counts are read one after the other, hence the floor
            // at 0.
            info.callbackOverruns = info.driverXruns >= 0 ? juce::jmax (0, all - info.driverXruns) : all;
            return info;
        });
}

// The choice goes through the saved flag and is loaded again instead of being set directly on the
// member. The button and the layout are updated after that, since they depend on the loaded value.
void MainComponent::setKeysRigEnabled (bool on)
{
    saveFlag (Flags::keysRigEnabled, on);
    loadKeysRigSetting();
    updateKeysMidiButton();
    fitToChainContent();
    resized();
}

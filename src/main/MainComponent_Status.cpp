// The header's status line, the reaction to audio device changes and the two automatic output
// mutes that keep a fallback device or a missing instrument input from feeding back.
#include "main/MainComponent.h"

#include "core/Log.h"
#include "jam/RiffRecorder.h"
#include "look/CorvaleLookAndFeel.h"
#include "main/StatusLine.h"
#include "storage/MediaFolderChoice.h"
#include "storage/UserMediaPaths.h"
#include "tools/AudioRecorder.h"

// Gathers the inputs, lets StatusLine choose a text and shows it on the button, or hides the
// button when there is none. A full pass also renews the two costlier checks; the passes between
// reuse their last results from statusFallback and mediaFolderMissing.
void MainComponent::updateStatusLabel (bool full)
{
    auto& devices = audioEngine.getDeviceManager();
    StatusLine::Inputs in;
    in.deviceRunning = audioEngine.isDeviceRunning();
    in.deviceError = audioEngine.getAudioDeviceError();
    in.recorderAllocationFailed = audioEngine.getAudioRecorder().allocationFailed();
    in.looperAllocationFailed = audioEngine.getRiffRecorder().allocationFailed();
    if (full)
    {
        mediaFolderMissing = UserMediaPaths::chosenRootMissing();
        // Asking for the fallback compares device setups: done on the 2 s step, not every tick.
        statusFallback = in.deviceRunning && audioEngine.isUsingFallbackDevice();
    }
    in.usingFallbackDevice = statusFallback;
    in.mediaFolderMissing = mediaFolderMissing;
    if (in.usingFallbackDevice)
        in.chosenDeviceName = audioEngine.getChosenDeviceName();
    if (auto* device = devices.getCurrentAudioDevice())
        in.openDeviceName = device->getName();
    in.activeOutputChannels = audioEngine.getActiveOutputChannelCount();
    in.deviceTypeName = devices.getCurrentAudioDeviceType();
    if (in.mediaFolderMissing)
        in.mediaRootPath = UserMediaPaths::root().getFullPathName();

    const auto state = StatusLine::choose (in);
    if (state.text.isEmpty())
    {
        // The visibility test keeps the log to one note per clearing, although this runs again and
        // again.
        if (statusButton.isVisible())
        {
            statusButton.setVisible (false);
            CrashReporter::note ("Status line cleared");
        }
        return;
    }
    // A quick pass stops here when the text is unchanged. With a device error it goes on, so that
    // the tooltip is set again even under the same text.
    if (!full && statusButton.isVisible() && statusButton.getButtonText() == state.text &&
        in.deviceError.isEmpty())
        return;

    if (statusButton.getButtonText() != state.text || !statusButton.isVisible())
        CrashReporter::note ("Status line: " + state.text);
    statusButton.setVisible (true);
    statusButton.setColour (juce::TextButton::textColourOffId, CorvaleLookAndFeel::statusWarn);
    statusButton.setTooltip (state.tooltip);
    if (statusButton.getButtonText() != state.text)
        statusButton.setButtonText (state.text);
    layoutStatusButton();
}

// Lifts the mute that waits for an instrument input once one has been chosen, and saves the
// session with the output open. It does nothing while startup is pending.
void MainComponent::releaseFirstLaunchMute()
{
    if (!firstLaunchMute || startupPending || !audioEngine.hasChosenInstrumentInput())
        return;
    firstLaunchMute = false;
    audioEngine.setOutputMuted (false);
    updateMuteButton();
    persistSession();
}

void MainComponent::audioDevicesChanged()
{
    releaseFirstLaunchMute();
    if (startupPending)
        return;

    const bool fallback = audioEngine.isUsingFallbackDevice();
    // Acts only when the fallback state changes, so repeated device messages don't mute the output
    // again after the user has opened it.
    if (fallback != usingFallbackDevice)
    {
        usingFallbackDevice = fallback;
        if (fallback)
        {
            CrashReporter::note ("Audio interface missing (" + audioEngine.getChosenDeviceName() +
                                 "): output muted on the fallback device");
            // Taken only when the fallback mute is not yet in force; otherwise the forced mute
            // would be remembered as the user's own and restored later.
            if (!fallbackMute)
                muteBeforeFallback = audioEngine.isOutputMuted();
            fallbackMute = true;
            audioEngine.setOutputMuted (true);
        }
        else if (fallbackMute)
        {
            CrashReporter::note ("Audio interface back: output mute restored");
            fallbackMute = false;
            if (audioEngine.hasChosenAudioDevice())
            {
                const bool noInstrument = !audioEngine.hasChosenInstrumentInput();
                // Without an instrument input the output stays muted. If it was open before the
                // fallback, firstLaunchMute becomes true and releaseFirstLaunchMute() opens it
                // once an input is chosen; if the user had muted it, the flag stays false and the
                // mute remains.
                if (noInstrument && !firstLaunchMute)
                    firstLaunchMute = !muteBeforeFallback;
                audioEngine.setOutputMuted (noInstrument || muteBeforeFallback);
            }
            else
                audioEngine.setOutputMuted (muteBeforeFallback);
        }
        updateMuteButton();
    }
    updateStatusLabel (true);
}

// Meant to be called repeatedly. The chosen device gets one reopening attempt each time it is
// listed again while down: reopenAttempted blocks further tries until the device is open, has
// vanished from the list or startup is pending.
void MainComponent::reopenChosenDeviceIfBack()
{
    if (startupPending || !audioEngine.isChosenDeviceDown() || !audioEngine.isChosenDeviceAvailable())
    {
        reopenAttempted = false;
        return;
    }
    if (!reopenAttempted)
    {
        CrashReporter::note ("Audio interface listed again: reopening " + audioEngine.getChosenDeviceName());
        audioEngine.reloadAudioSettings();
    }
    reopenAttempted = true;
}

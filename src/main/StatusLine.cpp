/*
 * Turns a set of audio, memory and folder facts into a single warning by testing the faults in a
 * fixed order and returning at the first that holds. It keeps no state, so a fault further down
 * shows once those above it have cleared.
 */
#include "main/StatusLine.h"

#include "help/AudioSetupAdvice.h"

namespace StatusLine
{
State choose (const Inputs& in)
{
    if (!in.deviceRunning)
        return {"NO AUDIO DEVICE",
                in.deviceError.isNotEmpty()
                    ? in.deviceError + " Click to open audio settings."
                    : juce::String ("No audio device is running. Click to open audio settings.")};
    if (in.recorderAllocationFailed || in.looperAllocationFailed)
        return {
            "LOW MEMORY",
            "Not enough memory for Recorder/Jam buffers at this sample rate. Your takes are kept and can be "
            "saved; recording and loop playback are paused. Close other programs or choose a lower sample "
            "rate."};
    // The device check has passed by now, so a substitute device is running. Its name may still be
    // empty, and the sentence then says "another device".
    if (in.usingFallbackDevice)
        return {
            "INTERFACE MISSING",
            in.chosenDeviceName + " isn't available, so Tonvik is using " +
                (in.openDeviceName.isNotEmpty() ? in.openDeviceName : juce::String ("another device")) +
                ". Output is muted so a microphone and speakers can't feed back. Reconnect it to carry on, "
                "press M to play through this device, or click to choose another."};
    // The same advice as the Welcome's audio step, so both say one thing about one fault.
    if (const auto issue = Onboarding::channelIssue (1, in.activeOutputChannels);
        issue == Onboarding::ChannelIssue::noOutput)
        return {"NO AUDIO OUTPUT", Onboarding::channelIssueMessage (issue, in.deviceTypeName) +
                                       " Click to open audio settings."};
    if (in.mediaFolderMissing)
        return {"MEDIA FOLDER MISSING",
                in.mediaRootPath +
                    " isn't available. Jams and riffs are not saved until you reconnect it or choose another "
                    "folder in Settings > FILES & BACKUP."};
    // Channel issues other than noOutput also end here, without a warning, when the media folder
    // is present.
    return {};
}
} // namespace StatusLine

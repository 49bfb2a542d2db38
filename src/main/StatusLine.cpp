#include "main/StatusLine.h"

namespace StatusLine
{
juce::String noOutputAdvice (const juce::String& deviceTypeName)
{
    const auto type = deviceTypeName.isNotEmpty() ? deviceTypeName : juce::String ("audio");
    return "The " + type +
           " device is open without an output channel, so nothing can be heard. Choose an output device "
           "and switch on its output channels.";
}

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
    if (in.usingFallbackDevice)
        return {
            "INTERFACE MISSING",
            in.chosenDeviceName + " isn't available, so Tonvik is using " +
                (in.openDeviceName.isNotEmpty() ? in.openDeviceName : juce::String ("another device")) +
                ". Output is muted so a microphone and speakers can't feed back. Reconnect it to carry on, "
                "press M to play through this device, or click to choose another."};
    if (in.activeOutputChannels < 1)
        return {"NO AUDIO OUTPUT", noOutputAdvice (in.deviceTypeName) + " Click to open audio settings."};
    if (in.mediaFolderMissing)
        return {"MEDIA FOLDER MISSING",
                in.mediaRootPath +
                    " isn't available. Jams and riffs are not saved until you reconnect it or choose another "
                    "folder in Settings > FILES & BACKUP."};
    return {};
}
} // namespace StatusLine

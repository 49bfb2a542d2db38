#pragma once

#include <juce_core/juce_core.h>

// The header's one-line warning: the first problem that keeps the rig from being heard or work
// from being saved, with the tooltip that says what to do about it.
namespace StatusLine
{
struct Inputs
{
    bool deviceRunning = false;
    juce::String deviceError;
    bool recorderAllocationFailed = false;
    bool looperAllocationFailed = false;
    bool usingFallbackDevice = false;
    juce::String chosenDeviceName;
    juce::String openDeviceName;
    int activeOutputChannels = 0;
    juce::String deviceTypeName;
    bool mediaFolderMissing = false;
    juce::String mediaRootPath;
};

// Text empty: the line is hidden.
struct State
{
    juce::String text;
    juce::String tooltip;
};

State choose (const Inputs& inputs);

} // namespace StatusLine

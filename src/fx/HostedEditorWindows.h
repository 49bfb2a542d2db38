#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The floating windows that show the editors of the plug-ins hosted by one FX instance: one per
// plug-in instance, kept on top, hidden at once when closed and deleted on the next message-loop
// turn. Message thread only.
class HostedEditorWindows : private juce::AsyncUpdater
{
public:
    HostedEditorWindows() = default;
    ~HostedEditorWindows() override;

    // Opens the plug-in's editor (a generic one when it has none) or brings its window back;
    // empty on success, else "The plugin could not open its window".
    juce::String show (juce::AudioProcessor& plugin, const juce::String& title, juce::Component* owner);
    bool isShowing (const juce::AudioProcessor* plugin) const;
    void closeFor (const juce::AudioProcessor* plugin);
    void closeAll();

    int getNumWindows() const { return windows.size(); }
    juce::DocumentWindow* windowFor (const juce::AudioProcessor* plugin) const;

    class Window : public juce::DocumentWindow
    {
    public:
        Window (HostedEditorWindows& owner, const juce::AudioProcessor& plugin,
                juce::AudioProcessorEditor* editor, const juce::String& title);
        ~Window() override;

        void closeButtonPressed() override;

        HostedEditorWindows& owner;
        const juce::AudioProcessor& plugin;
    };

private:
    void handleAsyncUpdate() override;

    juce::OwnedArray<Window> windows;

    JUCE_DECLARE_NON_COPYABLE (HostedEditorWindows)
};

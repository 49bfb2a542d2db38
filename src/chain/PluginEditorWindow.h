#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// A hosted plug-in's own editor in a desktop window. Closing only hides it, so the next opening
// shows the same window where the user left it.
class PluginEditorWindow : public juce::DocumentWindow
{
public:
    PluginEditorWindow (juce::AudioPluginInstance& instance, juce::AudioProcessorEditor* editor,
                        const juce::String& title);
    ~PluginEditorWindow() override;

    juce::AudioPluginInstance* getInstance() const { return instance; }

    // Called after the close button hid the window.
    std::function<void()> onClosed;
    // Called for every press, drag, release or wheel anywhere inside the editor.
    std::function<void()> onInteraction;

    void closeButtonPressed() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    // Leaves a crashed plug-in's editor alone: hidden, off the desktop, no longer listened to,
    // and never destroyed, since destroying it would call into the crashed plug-in.
    void abandon();

private:
    void touched();

    juce::AudioPluginInstance* instance;
    bool listening = true;
};

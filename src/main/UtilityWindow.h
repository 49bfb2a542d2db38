#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// A small secondary window of the main window (settings, audio settings, plug-ins...). Its close
// button and Escape both only hide it, so reopening shows the same content with its state.
class UtilityWindow : public juce::DialogWindow
{
public:
    // Called after the window was hidden by its close button or Escape.
    std::function<void()> onClose;
    // Escape only hides the window, without onClose: for a window whose close button ends
    // something that a stray Escape should not.
    bool escapeOnlyHides = false;

    // A window owning the content at width x height, centred, not yet shown; on top when onTop.
    static std::unique_ptr<UtilityWindow> create (const juce::String& title, juce::Component* content,
                                                  int width, int height, bool onTop);

    UtilityWindow (const juce::String& title, juce::Colour background);
    ~UtilityWindow() override;

    // Shows it, brings it to the front and gives it the keyboard focus.
    void present();

    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void closeButtonPressed() override;
    bool escapeKeyPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UtilityWindow)
};

#pragma once

#include "look/CorvaleLookAndFeel.h"
#include "look/ThemedDialogs.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A tool panel in a real window on the test display, with the application's look.
class ToolPanelTest : public TempHomeTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Shows the panel (owned by the window) at the size it asks for.
    void show (juce::Component* panel, int width, int height);
    void resizeWindow (int width, int height);

    // The modal dialog now open (waits for it), or null; its title and message; answering it.
    juce::AlertWindow* waitForDialog();
    juce::String dialogText();
    void answerDialog (int result);
    void closeDialogs();

    // Real input through the X server.
    static bool xdotool (const juce::StringArray& arguments);
    static bool clickAt (juce::Point<int> screen, int button = 1, const juce::String& modifier = {});
    static bool clickOn (juce::Component& component, int button = 1, const juce::String& modifier = {});

    CorvaleLookAndFeel laf;
    std::unique_ptr<juce::DocumentWindow> window;
};

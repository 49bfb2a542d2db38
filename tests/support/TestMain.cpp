#include "look/XEventWake.h"
#include "platform/X11Errors.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // Another test's window closing under a focus query must not end this run.
    X11Errors::ignoreAll();
    // Every test has a message manager on its main thread, as the application does.
    juce::ScopedJuceInitialiser_GUI juce;
    // Events JUCE's own questions to the X server left unread are handled, as in the application.
    XEventWake::start();
    const auto result = RUN_ALL_TESTS();
    return result;
}

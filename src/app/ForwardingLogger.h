#pragma once

#include <juce_core/juce_core.h>

// The framework logger the application installs as current: every line given to
// juce::Logger::writeToLog goes unchanged to CrashReporter::note, so code that may not know the
// application (the rig model, shared with the FX plug-in) still reaches the application log.
class ForwardingLogger : public juce::Logger
{
protected:
    void logMessage (const juce::String& message) override;
};

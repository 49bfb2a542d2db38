#include "app/ForwardingLogger.h"

#include "app/CrashReporter.h"

void ForwardingLogger::logMessage (const juce::String& message)
{
    CrashReporter::note (message);
}

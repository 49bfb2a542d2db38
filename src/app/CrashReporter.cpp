#include "app/CrashReporter.h"

namespace CrashReporter
{
void install (const juce::String& applicationName, const juce::String& version)
{
    openLog (applicationName, version);
    note ("Started " + applicationName + " " + version);
}

void shutdown()
{
    note ("Closed normally");
    closeLog();
}
} // namespace CrashReporter

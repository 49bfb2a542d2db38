#include "help/FeedbackPrompt.h"

#include "core/Log.h"

namespace FeedbackPrompt
{
juce::String withoutOwnerName (const juce::String& deviceName)
{
    for (const auto* mark : {"'s ", "\xe2\x80\x99s "})
    {
        const auto marker = juce::String (juce::CharPointer_UTF8 (mark));
        const auto at = deviceName.indexOf (marker);
        if (at <= 0)
            continue;
        const auto rest = deviceName.substring (at + marker.length()).trim();
        if (rest.isNotEmpty())
            return rest;
    }
    return deviceName;
}

juce::String cleanDetails (const juce::String& text)
{
    auto cleaned = CrashReporter::redactPaths (text.replace ("\r\n", "\n")).trim();
    if (cleaned.length() <= maxDetailsCharacters)
        return cleaned;
    cleaned = cleaned.substring (0, maxDetailsCharacters);
    const auto lineEnd = cleaned.lastIndexOfChar ('\n');
    return lineEnd > 0 ? cleaned.substring (0, lineEnd) : cleaned;
}
} // namespace FeedbackPrompt

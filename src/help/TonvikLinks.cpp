/*
 * Builds page addresses from a site root and decides whether a link may be opened. isSafeSiteLink
 * refuses doubtful characters before it asks hostOf for the host, so the host is cut from plain
 * printable ASCII and the comparison with the site's host comes last.
 */
#include "help/TonvikLinks.h"

namespace TonvikLinks
{
const char* const website = "https://tonvik.app";
const char* const supportAddress = "support@tonvik.app";
const char* const updateManifestPath = "/updates/linux.json";
const char* const feedbackPath = "/api/app-feedback";

juce::String hostOf (const juce::String& root)
{
    const auto afterScheme = root.fromFirstOccurrenceOf ("://", false, false);
    auto end = afterScheme.length();
    for (auto stop : {'/', ':', '?', '#'})
    {
        const auto at = afterScheme.indexOfChar (stop);
        if (at >= 0)
            end = juce::jmin (end, at);
    }
    return afterScheme.substring (0, end).toLowerCase();
}

juce::String pageOn (const juce::String& root, const juce::String& path)
{
    return root + path;
}

bool isSafeSiteLink (const juce::String& url, const juce::String& siteHost)
{
    if (!url.startsWithIgnoreCase ("https://") || url.length() > 2048)
        return false;
    if (url.containsAnyOf ("@%\\ \t\r\n") || url.containsChar (0x7f))
        return false;
    for (auto c : url)
        if (c < 0x20 || c > 0x7e)
            return false;
    const auto host = hostOf (url);
    if (host.isEmpty() || !host.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789.-"))
        return false;
    if (host.startsWithChar ('.') || host.endsWithChar ('.') || host.contains (".."))
        return false;
    const auto site = siteHost.toLowerCase();
    // The dot put in front of the site makes the match end on a whole label: for "tonvik.app",
    // "docs.tonvik.app" passes and "nottonvik.app" does not.
    return site.isNotEmpty() && (host == site || host.endsWith ("." + site));
}
} // namespace TonvikLinks

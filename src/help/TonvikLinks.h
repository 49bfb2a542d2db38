#pragma once

#include <juce_core/juce_core.h>

// The product web site: the one place its address is written. Links opened from the help windows
// and the answers of the site are checked against it.
namespace TonvikLinks
{
// The site's root address, without a trailing slash.
extern const char* const website;
extern const char* const supportAddress;
// Path of the update manifest of this edition.
extern const char* const updateManifestPath;
extern const char* const feedbackPath;

// The host of a root address such as website, in lower case ("tonvik.app").
juce::String hostOf (const juce::String& root);
// The root followed by the path.
juce::String pageOn (const juce::String& root, const juce::String& path);

// True only for an https address whose host is the site's host or a subdomain of it. The host
// ends at the first of / : ? #, holds only a-z 0-9 . - and no user part; "%" and "@" anywhere,
// back-slashes and white space refuse the whole address, so the browser and this check read the
// same host.
bool isSafeSiteLink (const juce::String& url, const juce::String& siteHost);
} // namespace TonvikLinks

#include "platform/DesktopOpen.h"

namespace DesktopOpen
{
namespace
{
bool startDetached (const juce::String& argument)
{
    // A link beginning with "-" would read as an option of xdg-open.
    if (argument.isEmpty() || argument.startsWithChar ('-'))
        return false;
    juce::ChildProcess process;
    return process.start (juce::StringArray{"xdg-open", argument}, 0);
}

// Characters a shell or a desktop handler's command line would treat specially. "&", "?", "=",
// "#" and "%" stay allowed in links: query strings need them and no shell ever sees the text.
bool hasShellCharacters (const juce::String& text, bool isLink)
{
    const juce::String alwaysRefused = "`$;|<>\\\"'\r\n\t{}";
    for (auto c : text)
        if (c < 0x20 || c == 0x7f || alwaysRefused.containsChar (c) || (!isLink && (c == '&' || c == '*')))
            return true;
    return false;
}

bool hasNul (const juce::String& text)
{
    // A juce::String stops at a NUL, so one in the middle shows up as a shorter UTF-8 length.
    return std::strlen (text.toRawUTF8()) != text.getNumBytesAsUTF8();
}

// A ".." segment of the link's path (also written with %2E) climbs out of the page's folder. The
// host may not hold ".." either; in the query and the fragment dots are only text.
bool linkHasParentSegment (const juce::String& link)
{
    const auto rest = link.fromFirstOccurrenceOf ("://", false, false);
    const auto beforeQuery =
        rest.upToFirstOccurrenceOf ("?", false, false).upToFirstOccurrenceOf ("#", false, false);
    const auto host = beforeQuery.upToFirstOccurrenceOf ("/", false, false);
    return host.contains ("..") ||
           hasParentSegment (beforeQuery.substring (host.length()).replace ("%2e", ".", true));
}
} // namespace

bool hasParentSegment (const juce::String& path)
{
    for (const auto& segment : juce::StringArray::fromTokens (path, "/", ""))
        if (segment == "..")
            return true;
    return false;
}

bool openLink (const juce::String& link)
{
    return startDetached (link);
}

bool reveal (const juce::File& item)
{
    const auto folder = item.isDirectory() ? item : item.getParentDirectory();
    return startDetached (folder.getFullPathName());
}

juce::String checkWebPage (const juce::String& link)
{
    const auto lower = link.toLowerCase();
    if (!lower.startsWith ("https://") && !lower.startsWith ("http://"))
        return "Only web pages (http:// or https://) can be opened.";
    if (hasNul (link) || hasShellCharacters (link, true) || link.containsChar (' '))
        return "This link holds characters that are not allowed in a web address, so it was not opened.";
    if (linkHasParentSegment (link))
        return "This link steps out of its folder with \"..\", so it was not opened.";
    const auto rest = link.fromFirstOccurrenceOf ("://", false, false);
    if (rest.upToFirstOccurrenceOf ("/", false, false).upToFirstOccurrenceOf ("?", false, false).isEmpty())
        return "This link has no web address, so it was not opened.";
    return {};
}

juce::String checkDocument (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty() || hasNul (path) || hasShellCharacters (path, false) || hasParentSegment (path))
        return "This file name holds characters that are not allowed, so it was not opened.";
    if (!file.existsAsFile() || file.isSymbolicLink())
        return "This file no longer exists, so it was not opened.";
    return {};
}

bool openWebPage (const juce::String& link, juce::String* error)
{
    auto refusal = checkWebPage (link);
    if (refusal.isEmpty() && !startDetached (link))
        refusal = "The web browser could not be started.";
    if (error != nullptr)
        *error = refusal;
    return refusal.isEmpty();
}

bool openDocument (const juce::File& file, juce::String* error)
{
    auto refusal = checkDocument (file);
    if (refusal.isEmpty() && !startDetached (file.getFullPathName()))
        refusal = "The program for this file could not be started.";
    if (error != nullptr)
        *error = refusal;
    return refusal.isEmpty();
}
} // namespace DesktopOpen

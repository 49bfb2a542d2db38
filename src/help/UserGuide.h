#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The user guide: the Markdown compiled into the application, turned into one styled HTML page
// in the settings root and opened in the browser. Nothing is kept between calls; message thread.
namespace UserGuide
{
// The guide's Markdown text.
juce::String markdown();
// The complete page for the Markdown (the subset the guide uses: headings, emphasis, code,
// links, nested lists, quotes, rules and pipe tables). Text is HTML-escaped before markup.
juce::String toHtml (const juce::String& markdownText);
// The anchor a heading's text gets: lower case, letters, digits, "-" and "_", spaces as "-".
juce::String anchorFor (const juce::String& headingText);
// settings root / "Tonvik User Guide.html".
juce::File pageFile();
// Renders and writes the page (again), then opens it; false when either failed.
bool open();

// Opens the written page instead of the desktop (tests); empty: the desktop's opener.
extern std::function<bool (const juce::File&)> launcher;
} // namespace UserGuide

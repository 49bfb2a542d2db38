#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The frame the library manager's pages share: two columns under their headings (the list of
// groups or setlists on the left, what the picked one holds on the right), each with a row of
// buttons at the foot.
namespace LibraryPageLayout
{
struct Areas
{
    juce::Rectangle<int> leftHeading, rightHeading, left, right, leftFooter, footer;
};

// The page's bounds split into the two columns, their headings and their button rows.
Areas split (juce::Rectangle<int> page);
// Takes width from the right end of the row (then the gap before it), never more than is left.
juce::Rectangle<int> takeRight (juce::Rectangle<int>& row, int width, int gap);
// A row of a list that shows one name.
void paintNameRow (juce::Graphics& g, const juce::String& name, int width, int height, bool selected);
// The Done button: the page's dialog hides and keeps the page for the next time it opens.
void hideWindow (juce::Component& page);
} // namespace LibraryPageLayout

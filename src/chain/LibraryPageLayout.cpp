/*
 * Cuts a page into headings, columns and button rows by taking strips off a shrinking rectangle,
 * and holds the row painting and window hiding that pages share. Each cut is limited to what is
 * left, so a page that is too small ends up with empty areas, not negative sizes.
 */
#include "chain/LibraryPageLayout.h"

#include "look/CorvaleLookAndFeel.h"
#include "look/RoundedListBox.h"

namespace LibraryPageLayout
{
Areas split (juce::Rectangle<int> page)
{
    Areas areas;
    // A page of 680 by 520 keeps 648 by 488 inside the margin; the columns end up 426 high, 220
    // wide on the left and 416 on the right.
    auto area = page.reduced (16);
    auto header = area.removeFromTop (juce::jmin (18, area.getHeight()));
    areas.leftHeading = header.removeFromLeft (juce::jmin (220, header.getWidth()));
    header.removeFromLeft (juce::jmin (12, header.getWidth()));
    areas.rightHeading = header;
    area.removeFromTop (juce::jmin (6, area.getHeight()));

    auto footer = area.removeFromBottom (juce::jmin (30, area.getHeight()));
    area.removeFromBottom (juce::jmin (8, area.getHeight()));
    areas.left = area.removeFromLeft (juce::jmin (220, area.getWidth()));
    area.removeFromLeft (juce::jmin (12, area.getWidth()));
    areas.right = area;

    areas.leftFooter = footer.removeFromLeft (juce::jmin (220, footer.getWidth()));
    footer.removeFromLeft (juce::jmin (12, footer.getWidth()));
    areas.footer = footer;
    return areas;
}

juce::Rectangle<int> takeRight (juce::Rectangle<int>& row, int width, int gap)
{
    auto taken = row.removeFromRight (juce::jmin (width, row.getWidth()));
    // The row shrinks in place, so repeated calls set buttons from right to left.
    row.removeFromRight (juce::jmin (gap, row.getWidth()));
    return taken;
}

void paintNameRow (juce::Graphics& g, const juce::String& name, int width, int height, bool selected)
{
    if (selected)
        RoundedListBox::paintRowHighlight (g, width, height);
    RoundedListBox::paintRowText (g, name, {0, 0, width, height}, CorvaleLookAndFeel::textPrimary);
}

void hideWindow (juce::Component& page)
{
    if (auto* window = page.findParentComponentOfClass<juce::DialogWindow>())
        window->setVisible (false);
}
} // namespace LibraryPageLayout

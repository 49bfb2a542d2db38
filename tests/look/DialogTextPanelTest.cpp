/*
 * Feeds text and label/value rows to DialogTextPanel and checks the lines it parses, the size it
 * fits itself to, the pixels it paints and its lifetime inside an AlertWindow. Input goes in
 * through addText and addRow, which build one shared list of lines. fitToWidth then gives the
 * panel its bounds, which have to be set before it is rendered to an image. The sizing test
 * derives its sample lengths from measured text heights.
 */
#include "look/CorvaleLookAndFeel.h"
#include "look/DialogTextPanel.h"
#include "look/LookRenderProbe.h"
#include "support/TestSupport.h"

using namespace lookprobe;

namespace
{
// JUCE's const char* string constructor takes 7-bit ASCII only, so the bullet is built from its
// code point.
const juce::String bullet = juce::String::charToString ((juce::juce_wchar)0x2022);

juce::String paragraphs (int count)
{
    juce::StringArray lines;
    for (int i = 0; i < count; ++i)
        lines.add ("Line " + juce::String (i + 1) + " of the release notes");
    return lines.joinIntoString ("\n");
}
} // namespace

TEST (DialogTextPanel, HeadingAndBulletsBecomeLinesWithTheirSpacing)
{
    DialogTextPanel panel;
    // Mixes both bullet markers with both line endings. "\r\n" has to count as one break, or the
    // single blank line would be seen as several, and the final newline must not add a fourth
    // line.
    panel.addText ("What's new\n- Faster scans\r\n\r\n* Fewer clicks\n");

    const auto& lines = panel.getLines();
    ASSERT_EQ (3u, lines.size());
    EXPECT_EQ (juce::String ("What's new"), lines[0].text);
    EXPECT_FALSE (lines[0].bullet);
    EXPECT_EQ (0, lines[0].spaceBefore);
    EXPECT_EQ (juce::String ("Faster scans"), lines[1].text);
    EXPECT_TRUE (lines[1].bullet);
    EXPECT_EQ (3, lines[1].spaceBefore);
    EXPECT_EQ (juce::String ("Fewer clicks"), lines[2].text);
    EXPECT_TRUE (lines[2].bullet);
    // The blank line produces no entry of its own; it raises the gap before the next line from 3
    // to 10 and comes back as an empty line in the plain text.
    EXPECT_EQ (10, lines[2].spaceBefore);

    EXPECT_EQ ("What's new\n" + bullet + " Faster scans\n\n" + bullet + " Fewer clicks",
               panel.getPlainText());
    EXPECT_EQ (panel.getPlainText(), panel.getDescription());
}

TEST (DialogTextPanel, RowsCarryAnUpperCaseLabelAndIndentTheirContinuation)
{
    DialogTextPanel panel;
    panel.addText ("\n\n\tImported loop");
    panel.addRow ("tempo", "120 BPM");
    // A lone "\r" breaks a row's value too, so this row yields two entries and the total is four.
    panel.addRow ("source", "first line\rsecond line");

    const auto& lines = panel.getLines();
    ASSERT_EQ (4u, lines.size());
    EXPECT_EQ (0, lines[0].spaceBefore); // blank lines before the first text count for nothing
    EXPECT_EQ (juce::String ("Imported loop"), lines[0].text);

    EXPECT_EQ (juce::String ("TEMPO"), lines[1].label);
    EXPECT_EQ (64, lines[1].labelWidth);
    EXPECT_EQ (6, lines[1].spaceBefore);

    EXPECT_EQ (juce::String ("SOURCE"), lines[2].label);
    EXPECT_EQ (juce::String (""), lines[3].label);
    EXPECT_EQ (juce::String ("second line"), lines[3].text);
    // The continuation has an empty label but keeps the label width of 64, which lines its text up
    // under the value above.
    EXPECT_EQ (64, lines[3].labelWidth);
    EXPECT_EQ (3, lines[3].spaceBefore);

    EXPECT_EQ (juce::String ("Imported loop\nTEMPO: 120 BPM\nSOURCE: first line\nsecond line"),
               panel.getPlainText());
}

TEST (DialogTextPanel, FitsItsTextOrScrollsWithinItsLimit)
{
    DialogTextPanel shortPanel;
    // Find a text that needs about 150 px and one that needs about 350 px at 300 px wide.
    int count = 1;
    while (true)
    {
        // A fresh probe is needed for each count, because addText appends to what a panel already
        // holds.
        DialogTextPanel probe;
        probe.addText (paragraphs (count));
        if (probe.getTextHeight (300) >= 150)
            break;
        ++count;
    }
    shortPanel.addText (paragraphs (count));
    const auto shortHeight = shortPanel.getTextHeight (300);
    // Keeps the sample well below the 240 limit, so the panel can take its full text height
    // without scrolling.
    ASSERT_LT (shortHeight, 200);

    // The maximum height comes from addTo; a free panel keeps its default of 240.
    shortPanel.fitToWidth (300, 500);
    EXPECT_EQ (shortHeight, shortPanel.getHeight());
    EXPECT_EQ (300, shortPanel.getWidth());
    EXPECT_FALSE (shortPanel.isScrolling());

    DialogTextPanel longPanel;
    longPanel.addText (paragraphs (count * 3));
    ASSERT_GT (longPanel.getTextHeight (300), 300);
    longPanel.fitToWidth (300, 500);
    // There is room for 500, yet the panel's own limit of 240 wins.
    EXPECT_EQ (240, longPanel.getHeight());
    EXPECT_TRUE (longPanel.isScrolling());
    // The scroll bar takes its thickness out of the 300, so the text wraps in a narrower column
    // and its height has to be measured again at that width.
    const auto contentWidth = 300 - longPanel.getScrollBarThickness();
    EXPECT_EQ (contentWidth, longPanel.getContent().getWidth());
    EXPECT_EQ (longPanel.getTextHeight (contentWidth), longPanel.getContent().getHeight());
    EXPECT_TRUE (longPanel.getVerticalScrollBar().isVisible());

    // Too little room still leaves two lines of text visible.
    longPanel.fitToWidth (300, 20);
    EXPECT_EQ (63, longPanel.getHeight());
}

TEST (DialogTextPanel, PaintsAFieldBoxWithAccentBullets)
{
    DialogTextPanel panel;
    panel.addText ("- one\n- two");
    panel.fitToWidth (200, 300);
    const auto image = render (panel);

    // Row 4 lies inside the box but above the text, so it shows the plain fill; row 0 is the
    // outline.
    EXPECT_TRUE (pixelNear (image, 100, 4, CorvaleLookAndFeel::field));
    EXPECT_TRUE (pixelNear (image, 100, 0, CorvaleLookAndFeel::panelOutline, 6));
    // The bullet column (x 12..26) holds accent pixels; the text to its right is primary text.
    EXPECT_GT (countNear (image, {12, 0, 14, panel.getHeight()}, CorvaleLookAndFeel::accent, 24), 0);
    EXPECT_GT (countNear (image, {26, 0, 100, panel.getHeight()}, CorvaleLookAndFeel::textPrimary, 24), 0);
}

TEST (DialogTextPanel, LivesAsLongAsItsWindow)
{
    TONVIK_REQUIRE_DISPLAY();
    auto window = std::make_unique<juce::AlertWindow> ("Update", "Notes", juce::MessageBoxIconType::NoIcon);
    auto& panel = DialogTextPanel::addTo (*window, 280);
    EXPECT_EQ (&panel, DialogTextPanel::find (*window));
    EXPECT_EQ (280, panel.getMaxHeight());

    // SafePointers turn null when their component is deleted, so they can still be read after the
    // reset, when the panel reference dangles.
    juce::Component::SafePointer<DialogTextPanel> panelPointer (&panel);
    juce::Component::SafePointer<juce::Component> contentPointer (&panel.getContent());
    window.reset();
    EXPECT_EQ (nullptr, panelPointer.getComponent());
    EXPECT_EQ (nullptr, contentPointer.getComponent());
}

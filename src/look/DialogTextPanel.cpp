/*
 * Shows styled, scrollable text inside a JUCE alert window. Added text is split into lines with
 * bullets, labels and spacing, and a child component paints them inside the viewport. Measuring
 * and painting both go through layoutFor, so heights and wrapping agree. The expected order is
 * addTo, then the text, then fitToWidth, which sets the size from the lines present at that
 * moment.
 */
#include "look/DialogTextPanel.h"

#include "look/BarlowFonts.h"
#include "look/ComponentIds.h"
#include "look/CorvaleLookAndFeel.h"

#include <cmath>

namespace
{
const juce::Identifier panelProperty (PropertyKeys::dialogTextPanel);
constexpr juce::juce_wchar bulletCharacter = 0x2022;
constexpr int rowLabelWidth = 64;
constexpr int bulletWidth = 14;

juce::Font textFont()
{
    return BarlowFonts::font ("SemiBold", 18.515f);
}

// Ties the panel's lifetime to the window: the window's property set releases the holder when
// the window is deleted, and the holder deletes the panel.
struct PanelHolder : public juce::ReferenceCountedObject
{
    std::unique_ptr<DialogTextPanel> panel = std::make_unique<DialogTextPanel>();
};

// Accepts line feeds, carriage returns and the pair as one break. Empty lines are kept, because
// add reads them as paragraph breaks: "a\n\nb" gives "a", "" and "b".
juce::StringArray splitLines (const juce::String& text)
{
    juce::StringArray result;
    auto start = text.getCharPointer();
    auto p = start;
    for (;;)
    {
        const auto c = *p;
        if (c == 0 || c == '\n' || c == '\r')
        {
            result.add (juce::String (start, p));
            if (c == 0)
                break;
            ++p;
            if (c == '\r' && *p == '\n')
                ++p;
            start = p;
        }
        else
        {
            ++p;
        }
    }
    return result;
}

int layoutHeight (const std::vector<DialogTextPanel::Line>& lines, int width)
{
    // The 18 px are 9 above and 9 below the text; paint starts at the same 9. Rounding each line
    // up must match paint as well.
    int height = 18;
    for (const auto& line : lines)
        height += line.spaceBefore + (int)std::ceil (DialogTextPanel::layoutFor (line, width).getHeight());
    return height;
}
} // namespace

//==============================================================================
DialogTextPanel::Content::Content (const DialogTextPanel& owner) : panel (owner)
{
    // Lets mouse events through to the viewport behind.
    setInterceptsMouseClicks (false, false);
}

// Keeps one layout for each line at the same index, wrapped for the current width, so a change of
// width requires a rebuild.
void DialogTextPanel::Content::rebuildLayouts()
{
    layouts.clear();
    for (const auto& line : panel.getLines())
        layouts.push_back (layoutFor (line, getWidth()));
}

void DialogTextPanel::Content::resized()
{
    rebuildLayouts();
}

void DialogTextPanel::Content::paint (juce::Graphics& g)
{
    const auto& lines = panel.getLines();
    // Lines added without a change of size don't trigger resized. Since add only appends,
    // comparing the counts is enough to notice them.
    if (layouts.size() != lines.size())
        rebuildLayouts();

    const auto font = textFont();
    float y = 9.0f;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        const auto& layout = layouts[i];
        y += (float)line.spaceBefore;
        // The label and bullet align with the first wrapped line. An empty layout, as from a
        // bullet with no text, falls back to the font height.
        const auto lineHeight =
            layout.getNumLines() > 0 ? layout.getLine (0).getLineBoundsY().getLength() : font.getHeight();

        if (line.label.isNotEmpty())
        {
            g.setColour (CorvaleLookAndFeel::textDim);
            g.setFont (CorvaleLookAndFeel::displayFont (10.5f, 1));
            g.drawText (line.label, juce::Rectangle<float> (12.0f, y, 58.0f, lineHeight),
                        juce::Justification::centredLeft, true);
        }

        // A row's value starts at 64 + 12 = 76, also on later lines that have no label, which
        // keeps them in the value column.
        auto x = (float)line.labelWidth + 12.0f;
        if (line.bullet)
        {
            g.setColour (CorvaleLookAndFeel::accent);
            g.setFont (font);
            g.drawText (juce::String::charToString (bulletCharacter),
                        juce::Rectangle<float> (x, y, (float)bulletWidth, lineHeight),
                        juce::Justification::centredLeft, false);
            x += (float)bulletWidth;
        }

        // This width equals the one used in layoutFor: at 400 px a row without a bullet gets 400 -
        // 76 - 12 = 312 in both places.
        layout.draw (g, {x, y, (float)getWidth() - x - 12.0f, layout.getHeight()});
        y += std::ceil (layout.getHeight());
    }
}

//==============================================================================
DialogTextPanel::DialogTextPanel() : juce::Viewport (juce::String()), content (*this)
{
    // Passing false keeps the viewport from deleting content, which is a member of this object.
    setViewedComponent (&content, false);
    setScrollBarsShown (true, false);
}

DialogTextPanel::~DialogTextPanel()
{
    // Members are destroyed before the base class, so the viewport has to let go of content first.
    setViewedComponent (nullptr, false);
}

// The window's property keeps the holder alive after the local pointer is gone, and the returned
// reference lasts as long as that property. Use one panel per window: setting the property again
// releases the earlier holder and its panel.
DialogTextPanel& DialogTextPanel::addTo (juce::AlertWindow& window, int maximumHeight)
{
    juce::ReferenceCountedObjectPtr<PanelHolder> holder (new PanelHolder());
    auto& panel = *holder->panel;
    panel.maxHeight = maximumHeight;
    window.getProperties().set (panelProperty, juce::var (holder.get()));
    window.addCustomComponent (&panel);
    return panel;
}

DialogTextPanel* DialogTextPanel::find (juce::AlertWindow& window)
{
    for (auto* child : window.getChildren())
        if (auto* panel = dynamic_cast<DialogTextPanel*> (child))
            return panel;
    return nullptr;
}

void DialogTextPanel::addText (const juce::String& text)
{
    add (text, {}, 0);
}

void DialogTextPanel::addRow (const juce::String& label, const juce::String& value)
{
    add (value, label.toUpperCase(), rowLabelWidth);
}

// Turns one block of text into lines. Only the first line carries the label, while the label width
// goes on all of them.
void DialogTextPanel::add (const juce::String& text, const juce::String& label, int labelWidth)
{
    // Has to be read before the loop, which adds lines itself.
    const auto panelWasEmpty = lines.empty();
    bool addedInThisCall = false;
    bool paragraphBreak = false;

    for (auto raw : splitLines (text.replaceCharacter ('\t', ' ')))
    {
        auto lineText = raw.trim();
        if (lineText.isEmpty())
        {
            // Blank lines before the first text are ignored, and several in a row count as a
            // single break.
            paragraphBreak = paragraphBreak || addedInThisCall;
            continue;
        }

        Line line;
        // The line is already trimmed, so a lone dash has no space after it and stays ordinary
        // text.
        if (lineText.startsWith ("- ") || lineText.startsWith ("* "))
        {
            line.bullet = true;
            lineText = lineText.substring (2).trim();
        }
        else if (lineText[0] == bulletCharacter)
        {
            line.bullet = true;
            lineText = lineText.substring (1).trim();
        }

        // On an empty panel, "A\n\n- b\nc" gives spacings of 0, 10 and 3. A later labelled row
        // starts with 6, other text with 10.
        if (!addedInThisCall)
            line.spaceBefore = panelWasEmpty ? 0 : (label.isNotEmpty() ? 6 : 10);
        else
            line.spaceBefore = paragraphBreak ? 10 : 3;

        line.label = addedInThisCall ? juce::String() : label;
        line.labelWidth = labelWidth;
        line.text = lineText;
        lines.push_back (line);

        addedInThisCall = true;
        paragraphBreak = false;
    }

    // Gives accessibility clients the whole text again after each addition.
    setDescription (getPlainText());
}

juce::String DialogTextPanel::getPlainText() const
{
    juce::String result;
    for (const auto& line : lines)
    {
        // A spacing of 10 marks a paragraph here, so changing that number in add means changing it
        // here too.
        if (result.isNotEmpty())
            result << (line.spaceBefore == 10 ? "\n\n" : "\n");
        if (line.label.isNotEmpty())
            result << line.label << ": ";
        if (line.bullet)
            result << juce::String::charToString (bulletCharacter) << " ";
        result << line.text;
    }
    return result;
}

juce::TextLayout DialogTextPanel::layoutFor (const Line& line, int contentWidth)
{
    juce::AttributedString string;
    string.append (line.text, textFont(), CorvaleLookAndFeel::textPrimary);
    string.setJustification (juce::Justification::topLeft);
    string.setWordWrap (juce::AttributedString::byWord);

    // Takes off the label column, the 12 px margins and the bullet. The minimum of 52 leaves at
    // least 40 px to wrap in, even in a very narrow panel.
    const auto width =
        juce::jmax (contentWidth - line.labelWidth - 12 - (line.bullet ? bulletWidth : 0), 52) - 12;
    juce::TextLayout layout;
    layout.createLayout (string, (float)width);
    return layout;
}

int DialogTextPanel::getTextHeight (int width) const
{
    return layoutHeight (lines, width);
}

// Shrinks the panel to its text, or stops at the limit and lets it scroll. Call it again after
// adding text, since add doesn't resize anything.
void DialogTextPanel::fitToWidth (int width, int availableHeight)
{
    // Room for about two lines, and it outranks both height limits: a font height of 18.5 is cut
    // to 18 and gives 63, even when just 40 px are available.
    const auto minimumHeight = 2 * (int)textFont().getHeight() + 27;
    const auto limit = juce::jmax (juce::jmin (availableHeight, maxHeight), minimumHeight);
    const auto needed = getTextHeight (width);

    if (needed > limit)
    {
        // The scroll bar narrows the text, which may wrap into more lines, so the height is
        // measured again for the smaller width.
        const auto contentWidth = width - getScrollBarThickness();
        content.setSize (contentWidth, getTextHeight (contentWidth));
        setSize (width, limit);
    }
    else
    {
        content.setSize (width, needed);
        setSize (width, needed);
    }
}

// Meaningful once fitToWidth has set both heights.
bool DialogTextPanel::isScrolling() const
{
    return content.getHeight() > getHeight();
}

void DialogTextPanel::paint (juce::Graphics& g)
{
    g.setColour (CorvaleLookAndFeel::field);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
}

// Drawn after the children so that scrolled text can't cover the border.
void DialogTextPanel::paintOverChildren (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (CorvaleLookAndFeel::panelOutline);
    g.drawRoundedRectangle (bounds.getX() + 0.5f, bounds.getY() + 0.5f,
                            juce::jmax (bounds.getWidth() - 1.0f, 0.0f),
                            juce::jmax (bounds.getHeight() - 1.0f, 0.0f), 6.0f, 1.0f);
}

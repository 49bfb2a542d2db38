/*
 * Builds the About box in its constructor and keeps its notices list wrapped to the width it gets.
 * The notices are split into lines once; resized() passes the list's usable width to
 * rewrapNotices(), which turns those lines into rows, and the list then asks getNumRows() and
 * paintListBoxItem() for them. Wrapping and painting must use the same font and the same side
 * margins, or rows are cut off. Links, clipboard and feedback go through std::function members
 * read at click time, so an owner can replace them after construction.
 */
#include "help/AboutComponent.h"

#include "help/FeedbackPrompt.h"
#include "help/TonvikLinks.h"
#include "look/CorvaleLookAndFeel.h"
#include "platform/DesktopOpen.h"

#include <TonvikBinaryData.h>

namespace
{
// Lays the text out as one unbroken line and measures it. The -1 takes in every glyph and the true
// counts whitespace, so a line's indent adds to its width.
bool fits (const juce::Font& font, const juce::String& text, float maxWidth)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getWidth() <= maxWidth;
}
} // namespace

// Order matters at both ends: noticeLines has to be filled before setSize(), and the children have
// to be set up by then.
AboutComponent::AboutComponent()
{
    openLink = [] (const juce::String& url) { return DesktopOpen::openLink (url); };
    copyToClipboard = [] (const juce::String& text) { juce::SystemClipboard::copyTextToClipboard (text); };

    noticeLines = juce::StringArray::fromLines (noticesText());
    logo = CorvaleLookAndFeel::headerLogo();

    auto label = [this] (juce::Label& l, const juce::String& text, juce::Font font, juce::Colour colour,
                         juce::Justification justification)
    {
        l.setText (text, juce::dontSendNotification);
        l.setFont (font);
        l.setColour (juce::Label::textColourId, colour);
        l.setJustificationType (justification);
        addAndMakeVisible (l);
    };
    label (versionLabel, versionText(), CorvaleLookAndFeel::uiFont (13.0f), CorvaleLookAndFeel::textDim,
           juce::Justification::centred);
    label (taglineLabel, "PLAY. PRACTICE. JAM.", CorvaleLookAndFeel::displayFont (10.5f, juce::Font::bold),
           CorvaleLookAndFeel::textPrimary, juce::Justification::centred);
    label (rightsLabel,
           juce::String (
               juce::CharPointer_UTF8 ("\xc2\xa9 2026 Tonvik. Free software under the GNU GPL v3.\n")) +
               TonvikLinks::hostOf (TonvikLinks::website) + "  |  " + TonvikLinks::supportAddress,
           CorvaleLookAndFeel::uiFont (12.0f), CorvaleLookAndFeel::textDim, juce::Justification::centred);
    label (noticesHeading, "THIRD-PARTY NOTICES", CorvaleLookAndFeel::displayFont (10.5f, juce::Font::bold),
           CorvaleLookAndFeel::textDim, juce::Justification::centredLeft);

    copyButton.setTooltip ("Copy the third-party notices to the clipboard");
    // Copies the notices as noticesText() gives them, not the wrapped rows, so the pasted text has
    // no line breaks that depend on the box's width.
    copyButton.onClick = [this]
    {
        if (copyToClipboard)
            copyToClipboard (noticesText());
    };
    feedbackButton.setTooltip ("Tell the developer what you think. Every message gets read.");
    feedbackButton.onClick = [this]
    {
        if (onFeedback)
            onFeedback();
    };
    const std::pair<juce::TextButton*, const char*> pages[] = {
        {&eulaButton, "/eula"}, {&privacyButton, "/privacy"}, {&supportButton, "/support"}};
    // Each handler keeps its own String copy of the path, because it runs long after the pages
    // array is gone.
    for (const auto& [button, path] : pages)
        button->onClick = [this, path = juce::String (path)]
        {
            if (openLink)
                openLink (TonvikLinks::pageOn (TonvikLinks::website, path));
        };
    for (auto* button : {&copyButton, &eulaButton, &privacyButton, &supportButton, &feedbackButton})
        addAndMakeVisible (button);

    notices.setName ("Third-party notices");
    notices.setTitle ("Third-party notices");
    notices.setModel (this);
    notices.setRowHeight (16);
    notices.setColour (juce::ListBox::backgroundColourId, CorvaleLookAndFeel::field);
    notices.setColour (juce::ListBox::outlineColourId, CorvaleLookAndFeel::panelOutline);
    notices.setOutlineThickness (1);
    addAndMakeVisible (notices);

    // Runs resized(), which places the children and wraps the notices for the first time.
    setSize (520, 560);
}

AboutComponent::~AboutComponent()
{
    // The list would otherwise still hold this component as its model while the members are being
    // destroyed.
    notices.setModel (nullptr);
}

// Cuts one section out of the embedded text. A section opens with a 60-character rule, a title
// line and, as the search offset assumes, a second rule. A missing resource gives an empty string;
// a missing section, or one with no section after it, leaves the text whole.
juce::String AboutComponent::noticesText()
{
    int size = 0;
    const auto* data = TonvikBinaryData::getNamedResource ("third_party_notices_txt", size);
    if (data == nullptr)
        return {};
    const auto text = juce::String::fromUTF8 (data, size);
    const auto rule = juce::String::repeatedString ("=", 60);
    const auto start = text.indexOf (rule + "\nSteinberg ASIO");
    if (start < 0)
        return text;
    // Starts looking past the section's own heading: 60 for the rule, 1 for its newline, 14 for
    // the title, 1 for the next newline and 60 for the second rule make 136, which is 2 * 60 + 16.
    const auto end = text.indexOf (start + 2 * 60 + 16, "\n\n\n" + rule.substring (0, 20));
    // Skipping the three newlines at end puts the next section's rule exactly where the removed
    // one began, so the spacing before it stays as it was.
    return end > start ? text.substring (0, start) + text.substring (end + 3) : text;
}

juce::String AboutComponent::versionText()
{
    return "Version " + FeedbackPrompt::appVersion();
}

// Measuring every word is slow, so the same width is not wrapped twice. wrapWidth starts at 0, so
// a first call with width 0 leaves the rows empty.
void AboutComponent::rewrapNotices (int width)
{
    if (width == wrapWidth)
        return;
    wrapWidth = width;
    wrapped = wrap (noticeLines, width);
    // The row count has changed, and the list has to learn of it before it paints or scrolls
    // again.
    notices.updateContent();
    notices.repaint();
}

juce::StringArray AboutComponent::wrap (const juce::StringArray& lines, int width)
{
    juce::StringArray rows;
    const auto font = CorvaleLookAndFeel::uiFont (12.0f);
    // The 16 is the 8 px that paintListBoxItem() leaves on each side. Widths below 96 count as 96,
    // so at least 80 px remain for text.
    const auto maxWidth = (float)(juce::jmax (width, 96) - 16);
    for (const auto& line : lines)
    {
        const auto body = line.trimStart();
        // The indent is rebuilt as one space for each leading whitespace character, so a tab
        // becomes one space.
        const auto indent = juce::String::repeatedString (" ", line.length() - body.length());
        juce::StringArray words;
        words.addTokens (body, " ", "");
        words.removeEmptyStrings();
        auto current = indent;
        bool hasWord = false;
        for (auto word : words)
        {
            const auto candidate = current + (hasWord ? " " : "") + word;
            if (fits (font, candidate, maxWidth))
                current = candidate;
            else
            {
                // With no word on the row yet, current is only the indent, and adding it would put
                // a blank row before a long word.
                if (hasWord)
                {
                    rows.add (current);
                    current = indent;
                }
                // Cuts off the longest prefix that fits and goes on with the rest. If not even two
                // characters fit, take stays 1, so the word gets shorter on every pass and the
                // loop ends. The last piece stays in current, where later words can join it.
                while (word.length() > 1 && !fits (font, current + word, maxWidth))
                {
                    int take = 1;
                    for (int n = word.length() - 1; n >= 2; --n)
                        if (fits (font, current + word.substring (0, n), maxWidth))
                        {
                            take = n;
                            break;
                        }
                    rows.add (current + word.substring (0, take));
                    current = indent;
                    word = word.substring (take);
                }
                current += word;
            }
            hasWord = true;
        }
        // Also runs for a line without words, so blank lines between paragraphs remain as rows.
        rows.add (current);
    }
    return rows;
}

int AboutComponent::getNumRows()
{
    return wrapped.size();
}

void AboutComponent::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    // A ListBox may ask for rows beyond the last one to fill its empty space.
    if (row < 0 || row >= wrapped.size())
        return;
    g.setColour (CorvaleLookAndFeel::textDim);
    g.setFont (CorvaleLookAndFeel::uiFont (12.0f));
    g.drawText (wrapped[row], 8, 0, width - 16, height, juce::Justification::centredLeft, false);
}

void AboutComponent::paint (juce::Graphics& g)
{
    g.fillAll (CorvaleLookAndFeel::panel);
    if (logo.isValid())
        CorvaleLookAndFeel::drawHeaderLogo (g, logoArea.toFloat(), true);
}

void AboutComponent::resized()
{
    auto area = getLocalBounds().reduced (16);
    const auto w = area.getWidth();
    area.removeFromTop (4);
    logoArea = area.removeFromTop (64);
    area.removeFromTop (8);
    taglineLabel.setBounds (area.removeFromTop (20));
    versionLabel.setBounds (area.removeFromTop (20));
    rightsLabel.setBounds (area.removeFromTop (36));
    area.removeFromTop (6);
    auto row = area.removeFromTop (26);
    const auto cell = w / 4;
    juce::TextButton* links[] = {&eulaButton, &privacyButton, &supportButton, &feedbackButton};
    // The last button takes what is left of the row, including the remainder of w / 4.
    for (int i = 0; i < 4; ++i)
        links[i]->setBounds ((i == 3 ? row : row.removeFromLeft (cell)).reduced (3, 0));
    area.removeFromTop (14);
    auto heading = area.removeFromTop (22);
    copyButton.setBounds (heading.removeFromRight (juce::jmin (w, 64)));
    noticesHeading.setBounds (heading);
    area.removeFromTop (6);
    // The list gets all the remaining height: at 520 x 560 that is 528 - 226 = 302 px, or almost
    // 19 rows of 16.
    notices.setBounds (area);
    // The scroll bar's width is taken off even when no bar shows, so text cannot run beneath it.
    rewrapNotices (notices.getWidth() - notices.getViewport()->getScrollBarThickness());
}

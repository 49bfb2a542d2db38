#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The About box: logo, tagline, version, the maker's line, links to the web site's EULA, privacy
// and support pages, FEEDBACK, and the third-party notices in a list that wraps to its width.
class AboutComponent : public juce::Component, private juce::ListBoxModel
{
public:
    AboutComponent();
    ~AboutComponent() override;

    std::function<void()> onFeedback;
    // How links and the clipboard are reached; the desktop's by default.
    std::function<bool (const juce::String& url)> openLink;
    std::function<void (const juce::String& text)> copyToClipboard;

    // The embedded notices (without a section for a Windows-only driver).
    static juce::String noticesText();
    static juce::String versionText();
    // Wraps the notice lines for a list of that width, unless already done for it.
    void rewrapNotices (int width);
    // Lines wrapped to rows for a list of that width: continuation rows keep the line's indent,
    // runs of blanks become one, and a word wider than the row is cut into pieces that fit.
    static juce::StringArray wrap (const juce::StringArray& lines, int width);

    const juce::StringArray& wrappedLines() const { return wrapped; }
    int getNumRows() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;

    juce::StringArray noticeLines, wrapped;
    int wrapWidth = 0;
    juce::Image logo;
    juce::Rectangle<int> logoArea;
    juce::Label versionLabel, taglineLabel, rightsLabel, noticesHeading;
    juce::TextButton copyButton{"COPY"}, eulaButton{"EULA"}, privacyButton{"PRIVACY"},
        supportButton{"SUPPORT"}, feedbackButton{"FEEDBACK"};
    juce::ListBox notices;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutComponent)
};

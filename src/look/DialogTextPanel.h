#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A read-only block of paragraphs, bullet items and label/value rows that a dialog shows below
// its message (release notes, the fields of an imported loop). It scrolls vertically when the
// text is taller than the space the dialog allows.
class DialogTextPanel : public juce::Viewport
{
public:
    struct Line
    {
        juce::String label;
        juce::String text;
        bool bullet = false;
        int labelWidth = 0;
        int spaceBefore = 0;
    };

    // Paints the lines; the viewport scrolls it.
    class Content : public juce::Component
    {
    public:
        explicit Content (const DialogTextPanel& owner);

        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        void rebuildLayouts();

        const DialogTextPanel& panel;
        std::vector<juce::TextLayout> layouts;
    };

    DialogTextPanel();
    ~DialogTextPanel() override;

    // Creates a panel that the window owns through its properties (an AlertWindow does not own
    // its custom components), adds it to the window and returns it. Call once per window.
    static DialogTextPanel& addTo (juce::AlertWindow& window, int maximumHeight);
    static DialogTextPanel* find (juce::AlertWindow& window);

    void addText (const juce::String& text);
    void addRow (const juce::String& label, const juce::String& value);
    void add (const juce::String& text, const juce::String& label, int labelWidth);

    juce::String getPlainText() const;
    int getTextHeight (int width) const;
    // Sizes the content for the width and the panel to the text, between 63 px and the smaller
    // of the available height and the maximum height; taller text scrolls.
    void fitToWidth (int width, int availableHeight);
    bool isScrolling() const;

    const std::vector<Line>& getLines() const { return lines; }
    int getMaxHeight() const { return maxHeight; }
    Content& getContent() { return content; }

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;

    static juce::TextLayout layoutFor (const Line& line, int contentWidth);

private:
    std::vector<Line> lines;
    Content content;
    int maxHeight = 240;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DialogTextPanel)
};

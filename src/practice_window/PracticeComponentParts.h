#pragma once

#include "practice_window/PracticeComponent.h"

// Song progress out of five stars, in the details editor.
class PracticeComponent::StarRating : public juce::Component, public juce::SettableTooltipClient
{
public:
    StarRating();
    ~StarRating() override = default;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;

    void setRating (int value, bool notify);

    int rating = 0;
    std::function<void (int)> onChange;
};

// The backing track's waveform with the loop, the section strip, the playhead and the cursor;
// the mouse edits the loop and the markers, the wheel zooms and pans.
class PracticeComponent::Waveform : public juce::Component,
                                    public juce::SettableTooltipClient,
                                    public juce::ScrollBar::Listener
{
public:
    class ViewScrollBar : public juce::ScrollBar, public juce::SettableTooltipClient
    {
    public:
        ViewScrollBar();
    };

    explicit Waveform (PracticeComponent& owner);
    ~Waveform() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    juce::String getTooltip() override;
    void scrollBarMoved (juce::ScrollBar*, double newRangeStart) override;

    double length() const;
    double timeAt (float x) const;
    double visibleLength() const;
    float xOf (double time) const;
    int band() const;
    void zoomAt (double factor, double anchor);
    void syncViewNavigation();
    void fit();
    int markerAt (float x, float y) const;
    int loopEdgeAt (float x, float y) const;
    bool sectionTextAt (float x, float y, int section) const;
    // Where the drop hint goes under the learn cards: inside the view, and empty when not even
    // one line of the given height fits there.
    juce::Rectangle<int> learnHintArea (int lineHeight) const;

    double viewStart = 0.0;
    double zoom = 1.0;
    PracticeComponent& owner;
    ViewScrollBar scrollBar;
    double dragAnchor = 0.0;
    double cursorTime = -1.0;
    juce::Image cachedImage;
    double cachedViewStart = -1.0, cachedZoom = -1.0, cachedLength = -1.0;
    bool dragMoved = false;
    bool stripTap = false;
    int draggedLoopEdge = -1;
    int draggedMarker = -1;
    int pressedMarker = -1;

private:
    void drawWaveImage();
    void paintSections (juce::Graphics&);
    void paintEmpty (juce::Graphics&);
    void paintLoopEdges (juce::Graphics&);
    float nextStartX (int section) const;
    juce::Rectangle<float> flagBounds (int edge, float bar) const;
    float edgeBar (double time) const;
};

// One row of the song list over the model's drawing: hover, the gear and the clicks.
class PracticeComponent::SongRow : public juce::Component
{
public:
    explicit SongRow (PracticeComponent& owner);
    ~SongRow() override = default;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void update (int row, bool selected);

    PracticeComponent& owner;
    juce::TextButton gearButton;
    int row = -1;
    bool selected = false;
    bool hovered = false;

private:
    bool validRow() const;
    void selectInList();
};

// The corner grip that scales the whole sidebar.
class PracticeComponent::SidebarResizer : public juce::Component
{
public:
    explicit SidebarResizer (PracticeComponent& owner);
    ~SidebarResizer() override = default;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    PracticeComponent& owner;
    float dragStartScale = 1.0f;
    bool hovered = false;
    bool dragging = false;
};

namespace PracticeWindowText
{
inline const juce::String loopColourHex{"ffffd166"};
inline const juce::String presetMissing{"Linked preset is missing. Choose another preset."};
inline const juce::String presetMissingScenes{
    "Linked preset is missing. Choose another preset to enable section scenes."};
inline const juce::String saveFailed{"Practice changes could not be saved. Check the profile folder."};
inline const juce::String noTrack{"No backing track linked"};
// "<label> could not be opened.", followed by why the link was refused when it was: the status
// line's words for a link that did not open.
juce::String openFailure (const juce::String& label, const juce::String& link);
} // namespace PracticeWindowText

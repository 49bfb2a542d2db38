#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The side window that carries the PRACTICE or the JAM page beside the main window. It lays the
// page out at an unscaled base size and magnifies it by its own factor (0.75 to 1.75, dragged
// with the corner grip), keeps the page's size limits while the user resizes it, remembers size
// and factor per role, fits into the room beside the main window when it opens and fades in.
// Closing only hides it; the owner decides what closing means. Message thread only.
class JamWindow : public juce::DialogWindow, private juce::Timer
{
public:
    enum class Role
    {
        Jam = 0,
        Practice = 1
    };

    // The window's preferences, kept by the shell; an empty hook keeps the default value.
    struct Preferences
    {
        std::function<float (Role)> loadScale;
        std::function<void (Role, float)> saveScale;
        std::function<bool (Role)> loadScaleCustomized;
        std::function<void (Role, bool)> saveScaleCustomized;
        std::function<juce::Point<int> (Role, int defaultWidth, int defaultHeight)> loadSize;
        std::function<void (Role, int width, int height)> saveSize;
        std::function<bool()> loadJamWidthCustomized;
        std::function<void (bool)> saveJamWidthCustomized;
        std::function<bool()> loadAlwaysOnTop;
        std::function<float()> loadMainScale;
        // The largest factor at which a window of this base size fits the screen.
        std::function<float (int baseWidth, int baseHeight)> maxFactorForBaseSize;
    };

    // The size limits of the window; for Practice a drag of the top edge alone changes nothing.
    class PracticeConstrainer : public juce::ComponentBoundsConstrainer
    {
    public:
        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                          const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                          bool isStretchingBottom, bool isStretchingRight) override;
        bool fixTopEdge = false;
    };

    static constexpr float minFactor = 0.75f;
    static constexpr float maxFactor = 1.75f;
    static constexpr int gripSize = 28;
    static constexpr int fadeMilliseconds = 140;

    JamWindow (Role role, Preferences preferences);
    ~JamWindow() override;

    std::function<void()> onClose;
    std::function<void()> onMoved;
    std::function<void()> onResized;
    std::function<float()> mainWindowScale;
    std::function<juce::Point<int>()> availableSpace;

    // The page's preferred size and limits. The Jam window's width follows the preferred width by
    // the factor the user gave it, unless keepWidth: then it keeps its width within the limits.
    void setUiScaleBaseSize (int width, int minHeight, bool heightAdjustable, int maxHeight, int minWidth,
                             bool keepWidth = false);
    void openWithPreferredScale (float preferred);
    void revealAnimated();
    void cancelRevealAnimation();
    void setNativeInteraction (bool on);
    bool isInNativeInteraction() const;
    juce::BorderSize<int> visibleFrame() const;
    float getUiScale() const { return scale; }
    Role getRole() const { return role; }
    juce::Point<int> getBaseSize() const { return {baseWidth, baseHeight}; }
    void matchMainWindowScale();
    void applyUiScale (float factor, bool save);

    void mouseDoubleClick (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void resized() override;
    void moved() override;
    void closeButtonPressed() override;
    // Escape closes the window the way its close button does: a merely hidden window would strand
    // the mode or the Practice page in it.
    bool escapeKeyPressed() override;

private:
    class UiScaleHandle : public juce::Component
    {
    public:
        explicit UiScaleHandle (JamWindow& owner);
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

    private:
        JamWindow& window;
        bool dragging = false;
        bool hovered = false;
        float dragStartScale = 1.0f;
        juce::Point<int> dragStartPosition;
    };

    // The fade-in steps only the alpha, so a docking move during it is never undone.
    void timerCallback() override;
    void updateSizeConstrainer();
    // The frame the framework takes off the size limits when it writes the native size hints: the
    // one it knows, or none before the window manager reported one.
    juce::BorderSize<int> frameTakenOffHints() const;
    void followFrameTakenOffHints();
    void updateScaledContentLayout();
    void scaleToFit (float& factor) const;
    void persistWindowSize();
    void ensureClientMatchesScale();
    void placeGrip();
    void takeBaseFromClient();
    int clampWorkspaceHeight (int height) const;
    int scaledWidth() const { return juce::roundToInt ((float)baseWidth * scale); }
    int scaledHeight() const { return juce::roundToInt ((float)baseHeight * scale); }
    bool isJam() const { return role == Role::Jam; }

    Preferences prefs;
    PracticeConstrainer constrainer;
    // The frame the size limits carry.
    juce::BorderSize<int> limitsFrame;
    int baseContentWidth = 1040;
    int minWidth = 1040;
    int minHeight = 640;
    int maxHeight = 8192;
    UiScaleHandle scaleHandle{*this};
    Role role;
    int baseWidth = 700, baseHeight = 640;
    float scale = 1.0f;
    bool applyingSize = false;
    // Every width this window gave its native window: the window manager can report one of them
    // late, after a newer one was asked for, and that is no resize by the user.
    juce::Array<int> ownWidths;
    bool scaleCustomized = false;
    bool baseInitialised = false;
    bool heightAdjustable = true;
    bool handleDragActive = false;
    float widthFactor = 1.0f;
    bool widthCustomized = false;
    juce::uint32 fadeStartMs = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (JamWindow)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JamWindow)
};

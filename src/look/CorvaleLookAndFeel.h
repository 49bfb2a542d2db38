#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The application's one look and feel: a dark palette, the embedded Barlow family, and drawing
// chosen by component ids and component properties, so panels never subclass it.
// Painters and fonts are static so that any component can call them with or without an instance.
class CorvaleLookAndFeel : public juce::LookAndFeel_V4
{
public:
    CorvaleLookAndFeel();
    ~CorvaleLookAndFeel() override;

    // Palette
    static const juce::Colour background;
    static const juce::Colour panel;
    static const juce::Colour panelOutline;
    static const juce::Colour field;
    static const juce::Colour accent;
    static const juce::Colour textPrimary;
    static const juce::Colour textDim;
    static const juce::Colour statusOk;
    static const juce::Colour statusWarn;
    static const juce::Colour dub;
    static const juce::Colour sceneA;
    static const juce::Colour sceneB;
    static const juce::Colour sceneC;
    static const juce::Colour sceneD;
    static const juce::Colour lessonRed;

    // Fonts: bit 0 of flags selects Bold.
    static juce::Font uiFont (float size, int flags = 0);
    static juce::Font displayFont (float size, int flags = 0);
    static juce::Font nameFont (float size);

    // Shared painters
    static juce::Colour sceneColour (int index);
    static void drawGlyphIcon (juce::Graphics&, wchar_t glyph, const juce::String& fontName,
                               juce::Rectangle<float> area, juce::Colour);
    static juce::Image headerLogo (bool forHeader = true);
    static void drawHeaderLogo (juce::Graphics&, juce::Rectangle<float> area, bool forHeader);
    static void drawLogoWaveform (juce::Graphics&, juce::Rectangle<float> area);
    static void drawLed (juce::Graphics&, juce::Point<float> centre, float diameter, juce::Colour, bool on);
    static void drawLessonBadge (juce::Graphics&, juce::Rectangle<float> area, juce::Colour);
    static void drawDifficultyBadge (juce::Graphics&, juce::Rectangle<float> area, int difficulty);
    static void drawFavoriteStar (juce::Graphics&, juce::Rectangle<float> area, bool on);
    static void drawWindowScaleHandle (juce::Graphics&, juce::Rectangle<float> area, bool hovered,
                                       bool dragging);

    // Native window hooks
    static void prepareNativeWindow (juce::Component& window);
    static void bringWindowToFrontAtLaunch (juce::Component& window);
    static void beginNativeSizeChange (juce::Component& window);
    static void endNativeSizeChange (juce::Component& window);

    // Menus and tooltips
    // Hides the tooltip on show at once. A click that opens a window calls it first: JUCE would
    // hide the tip on its next tick, after the new window had taken the spot, and X left that
    // spot of the new window unpainted, so the tip seemed to float over it.
    static void hideTooltips();
    static void drawMenuRow (juce::Graphics&, juce::Rectangle<int> area, const juce::String& text,
                             const juce::String& shortcutText, bool highlighted, bool ticked,
                             const juce::String& tag, bool emphasiseShortcut, bool active,
                             juce::Colour textColour, bool hasSubMenu);
    // The font of a menu row's text and the width it gets in a plain row (no tag, arrow or shortcut).
    static juce::Font menuRowFont();
    static int menuRowTextWidth (int rowWidth);
    static void drawMenuHeader (juce::Graphics&, juce::Rectangle<int> area, const juce::String& text,
                                bool active);
    static std::vector<juce::Component::SafePointer<juce::Component>> openMenuWindows();
    static void closeMenuWindowsSoon (std::vector<juce::Component::SafePointer<juce::Component>> windows);
    static void raiseOpenMenuSoon();

    // Whether the second line ("subtitle") of a "presetName" button shows whole at its width.
    static bool presetSubtitleFits (const juce::TextButton&);

    // Combo boxes (also used by the cycling combo box to hit-test its arrows)
    static juce::Rectangle<float> comboCycleButtonBounds (const juce::ComboBox&, int direction);
    static bool groupsArrowWithText (const juce::ComboBox&);
    static juce::Font groupedTextFont (const juce::ComboBox&);

    // Fonts asked for by name resolve to the embedded Barlow: Linux does not find a typeface made
    // from memory by its family name.
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    // Popup menus and tooltips
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator,
                            bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& name) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void preparePopupMenuWindow (juce::Component& newWindow) override;
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    // Controls
    void drawTreeviewPlusMinusBox (juce::Graphics&, const juce::Rectangle<float>& area, juce::Colour,
                                   bool isOpen, bool isMouseOver) override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                           juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    void drawTableHeaderColumn (juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName,
                                int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                                int columnFlags) override;
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path& path,
                                   juce::Image&) override;
    float getCallOutBoxCornerSize (const juce::CallOutBox&) override;

    // Buttons, windows and alerts
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    juce::Array<int> getWidthsForTextButtons (juce::AlertWindow&,
                                              const juce::Array<juce::TextButton*>&) override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;
    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h, int titleSpaceX,
                                     int titleSpaceW, const juce::Image* icon,
                                     bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton (int buttonType) override;
    void positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY, int titleBarW,
                                        int titleBarH, juce::Button* minimiseButton,
                                        juce::Button* maximiseButton, juce::Button* closeButton,
                                        bool positionTitleBarButtonsOnLeft) override;
    // Keyboard hints on buttons: the cap's width (0 for no text) and the cap right-aligned in area.
    static float keycapWidth (const juce::String& keyText);
    static float drawKeycap (juce::Graphics&, juce::Rectangle<float> area, const juce::String& keyText,
                             bool enabled);

    // Set while the button-text painter draws a key-hinted button's text a second time.
    bool drawingKeyHintText = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvaleLookAndFeel)
};

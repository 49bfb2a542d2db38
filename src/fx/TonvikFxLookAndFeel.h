#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The FX editor's own dark style with the embedded Barlow faces. Independent of the application's
// look: the plug-in compiles in only the fonts. Every popup menu the editor opens is given it.
class TonvikFxLookAndFeel : public juce::LookAndFeel_V4
{
public:
    static constexpr juce::uint32 background = 0xff0a0e14;
    static constexpr juce::uint32 panel = 0xff121821;
    static constexpr juce::uint32 field = 0xff18202b;
    static constexpr juce::uint32 outline = 0xff212a36;
    static constexpr juce::uint32 accent = 0xff39b3e6;
    static constexpr juce::uint32 text = 0xffebe8e2;
    static constexpr juce::uint32 dimText = 0xff7f8995;
    static constexpr juce::uint32 good = 0xff5ecf8a;
    static constexpr juce::uint32 warning = 0xffe6c35c;
    static constexpr juce::uint32 error = 0xffe5484d;

    // A scene's colour, A to D; other indexes are clamped into that range.
    static juce::Colour sceneColour (int scene);

    TonvikFxLookAndFeel();

    static juce::Font uiFont (float size, bool bold);
    static juce::Font displayFont (float size, bool bold);
    static juce::Font nameFont (float size);

    // Where a tooltip box of the text goes for a pointer at p inside the area.
    static juce::Rectangle<int> tooltipBoundsFor (const juce::String& tipText, juce::Point<int> p,
                                                  juce::Rectangle<int> area);

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
    // Linux has no Barlow installed: the default sans-serif face resolves to the embedded one.
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;
};

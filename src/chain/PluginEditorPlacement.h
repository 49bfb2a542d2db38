#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// Keeps a hosted plug-in's editor window on the usable part of a display. The application's
// chain panel and the FX plug-in place their editor windows the same way.
namespace PluginEditorPlacement
{
// What placing needs to know of one display; the same fields as juce::Displays::Display.
struct Screen
{
    juce::Rectangle<int> totalArea;
    juce::Rectangle<int> userArea;
    bool isMain = false;
};

// The top-left of the window's outer rectangle (frame included) on the given screens, or
// nothing when there is no screen to place it on. With an anchor the window is centred on the
// screen holding the anchor; without one it keeps its place but is pulled fully onto its screen.
std::optional<juce::Point<int>> placeOuter (juce::Rectangle<int> outer,
                                            std::optional<juce::Rectangle<int>> anchor,
                                            const juce::Array<Screen>& screens);

// The screens JUCE reports for this desktop.
juce::Array<Screen> desktopScreens();

// Moves the window by its frame so the whole outer rectangle follows placeOuter.
void place (juce::DocumentWindow& window, std::optional<juce::Rectangle<int>> anchor = std::nullopt);
} // namespace PluginEditorPlacement

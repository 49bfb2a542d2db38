#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The preset card of the main window: the PRESET/SETLIST pair, the preset or song name, the song
// steps, the scene letters and the save, browse and revert buttons, with the setlist's song list
// below them when expanded. It owns and lays out its controls; the main window wires them.
class PresetBar : public juce::Component
{
public:
    // A scene letter or the preset name: a popup-menu click never presses it, it opens the
    // button's context menu instead.
    class SceneBarButton : public juce::TextButton
    {
    public:
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        // A second line cut at the button's width is shown whole as the tooltip.
        juce::String getTooltip() override;
    };

    PresetBar();

    // In SETLIST the song steps show, and the song list when expanded.
    void setSetlistLayout (bool setlistMode, bool expanded);
    void resized() override;

    juce::TextButton presetModeButton, setlistModeButton;
    SceneBarButton presetNameButton;
    juce::TextButton setlistExpandButton, previousSongButton, nextSongButton, savePresetButton,
        browsePresetsButton, revertPresetButton;
    std::array<SceneBarButton, 4> sceneButtons;
    juce::TextButton addSceneButton{"+"};
    juce::ListBox setlistSongList;

    // The space between the card's edge and its controls.
    static constexpr int inset = 16;

private:
    bool setlistMode = false, setlistExpanded = false;

    JUCE_DECLARE_NON_COPYABLE (PresetBar)
};

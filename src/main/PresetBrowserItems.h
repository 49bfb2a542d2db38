#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class PresetManager;

// The custom rows of the preset bar's browser menus, drawn with the look's menu painters.

// A preset with a favourite star at its left. A press on the star marks or unmarks the
// favourite and keeps the menu open; a click on the rest chooses the preset. The preset is
// found by name at the press, so a library reloaded meanwhile never marks another preset.
class PresetStarMenuItem : public juce::PopupMenu::CustomComponent
{
public:
    PresetStarMenuItem (PresetManager& presets, const juce::String& presetName, bool current);

    // After the mark changed; when empty the row repaints itself.
    std::function<void()> onFavoriteChanged;
    // When the library could not save the mark.
    std::function<void()> onFavoriteFailed;

    const juce::String& getPresetName() const { return name; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;

private:
    PresetManager& presets;
    juce::String name;
    bool starPressed = false;
    bool hovered = false;
    bool current = false;
};

// A section caption; the active one is drawn in the accent colour.
class BrowserMenuHeader : public juce::PopupMenu::CustomComponent
{
public:
    BrowserMenuHeader (const juce::String& text, bool active);
    void paint (juce::Graphics&) override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;

private:
    juce::String text;
    bool active;
};

// A command row at the foot of a browser menu.
class BrowserMenuAction : public juce::PopupMenu::CustomComponent
{
public:
    explicit BrowserMenuAction (const juce::String& text);
    void paint (juce::Graphics&) override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;

private:
    juce::String text;
};

// A setlist song: its number, its title and the preset it links to.
class SetlistSongMenuItem : public juce::PopupMenu::CustomComponent
{
public:
    SetlistSongMenuItem (const juce::String& number, const juce::String& title, const juce::String& preset,
                         bool current);
    void paint (juce::Graphics&) override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;

private:
    juce::String number, title, preset;
    bool current;
};

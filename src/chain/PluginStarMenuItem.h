#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class PluginManager;

// A plug-in in a popup menu with a favourite star at its left. A press on the star marks or
// unmarks the favourite and keeps the menu open; a click on the rest chooses the plug-in.
class PluginStarMenuItem : public juce::PopupMenu::CustomComponent
{
public:
    PluginStarMenuItem (PluginManager& manager, const juce::PluginDescription& description);

    std::function<void()> onChanged;

    const juce::PluginDescription& getDescription() const { return description; }

    // The names of the other plug-ins in the same menu, which a shortened name must not match.
    void setSiblingNames (juce::StringArray names)
    {
        siblingNames = std::move (names);
        shownForWidth = -1;
    }
    // The name as the row shows it at its current width.
    juce::String getShownName() const;

    // Shortens a name that is wider than `width` by cutting out a piece of its middle, keeping as
    // much of its end as it can while staying distinct from every sibling's name.
    static juce::String elideApart (const juce::String& name, const juce::StringArray& siblings,
                                    const juce::Font& font, float width);

    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // A five-pointed star filling the box's smaller side, its first point straight up.
    static juce::Path makeStar (juce::Rectangle<float> box);
    // Where the star is drawn in an item of this size.
    static juce::Rectangle<float> starBox (juce::Rectangle<int> item);

    // Presses left of this x belong to the star.
    static constexpr int starColumnWidth = 32;

private:
    PluginManager& manager;
    juce::PluginDescription description;
    juce::StringArray siblingNames;
    mutable int shownForWidth = -1;
    mutable juce::String shownName;
    bool starPressed = false;
    bool hovered = false;
};

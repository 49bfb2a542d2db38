#pragma once

#include "jam/BeatProject.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A combo box that, while the mouse is over it, shows previous/next arrows beside its text; a
// press on an arrow steps the choice instead of opening the list. Never takes keyboard focus.
class CyclingComboBox : public juce::ComboBox
{
public:
    CyclingComboBox();
    ~CyclingComboBox() override;

    void mouseDown (const juce::MouseEvent&) override;
    // Steps the selection by one item (-1 or +1) without wrapping, skipping nothing.
    virtual void cycle (int direction);

    void setHovered (bool hovered);

private:
    struct HoverListener : juce::MouseListener
    {
        explicit HoverListener (CyclingComboBox& b) : box (b) {}
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        CyclingComboBox& box;
    };
    HoverListener hoverListener{*this};
};

// The drum pattern chooser of a Jam part: the built-in styles by genre with Verse and Chorus
// columns, favourites, the user's My Beats and the part's imported beat, in a menu of its own.
// Selected id = style + 1; the owner may add a "No drums" item first. Message thread only.
class DrumPatternBox : public CyclingComboBox
{
public:
    DrumPatternBox();
    ~DrumPatternBox() override;

    std::function<void()> onImportBeat;
    std::function<void()> onUseImportedBeat;
    // A beat from My Beats chosen in the menu.
    std::function<void (BeatProject)> onCustomBeatChosen;
    bool menuOpen = false;

    // Fills the items: "No drums" with the given id (none when 0 or less), then every style.
    void populateStyles (int noDrumsItemId);

    void showPopup() override;
    juce::String getTooltip() override;
    void cycle (int direction) override;

    juce::PopupMenu createBeatMenu();
    void applyPopupResult (int itemId);
    static void toggleFavorite (int style);

    // The profile folder whose My Beats the menu lists; the owner sets it (empty: the active profile).
    std::function<juce::File()> profileFolder;

private:
    juce::File currentProfileFolder() const;
    void addStyleRow (juce::PopupMenu& menu, int style, const juce::Array<int>& favourites);
};

// One row of the beat menu: a star column on the left that toggles a favourite without closing
// the menu, and the rest of the row, which chooses the item.
class BeatMenuRow : public juce::PopupMenu::CustomComponent
{
public:
    BeatMenuRow (const juce::String& text, bool favorite, bool ticked, std::function<void()> onStar);
    BeatMenuRow (int style, bool favorite, bool ticked, std::function<void (int)> onStar);
    ~BeatMenuRow() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;

    juce::String text;
    bool favorite = false;
    bool ticked = false;
    bool starPressed = false;
    std::function<void()> onStar;

    static constexpr int starColumn = 36;
};

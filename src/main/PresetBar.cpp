/*
 * Builds the preset card's controls and places the main row from the right edge inwards, the name
 * button taking whatever width remains. A hidden scene or add button takes no room, so resized()
 * has to run again after a change of visibility, mode text or detail. setSetlistLayout() supplies
 * the two flags that the layout reads. The controls get their looks and tooltips here but no click
 * handlers.
 */
#include "main/PresetBar.h"

#include "engine/rig/RigPreset.h"
#include "look/ComponentIds.h"
#include "look/CorvaleLookAndFeel.h"
#include "look/PopupClick.h"

namespace
{
void styleButton (juce::TextButton& button)
{
    button.setClickingTogglesState (false);
    button.setColour (juce::TextButton::buttonColourId, CorvaleLookAndFeel::field);
    button.setColour (juce::TextButton::textColourOffId, CorvaleLookAndFeel::textPrimary);
}

void styleIconButton (juce::TextButton& button, const char* icon)
{
    styleButton (button);
    button.setButtonText ({});
    button.setComponentID (icon);
}
} // namespace

// juce::Button starts a press in mouseDown and fires its click in mouseUp, so both are held back
// for a popup click. Mouse listeners on the button still get the event.
void PresetBar::SceneBarButton::mouseDown (const juce::MouseEvent& event)
{
    if (!PopupClick::is (event.mods))
        juce::TextButton::mouseDown (event);
}

void PresetBar::SceneBarButton::mouseUp (const juce::MouseEvent& event)
{
    if (!PopupClick::is (event.mods))
        juce::TextButton::mouseUp (event);
}

juce::String PresetBar::SceneBarButton::getTooltip()
{
    const auto own = juce::TextButton::getTooltip();
    const auto subtitle = getProperties()[PropertyKeys::subtitle].toString();
    // When the subtitle is cut, it comes first and the button's own tooltip follows on a new line.
    if (subtitle.isEmpty() || CorvaleLookAndFeel::presetSubtitleFits (*this))
        return own;
    return own.isEmpty() ? subtitle : subtitle + "\n" + own;
}

PresetBar::PresetBar()
{
    setInterceptsMouseClicks (false, true);
    presetModeButton.setButtonText ("PRESET");
    setlistModeButton.setButtonText ("SETLIST");
    for (auto* button : {&presetModeButton, &setlistModeButton})
    {
        styleButton (*button);
        button->setComponentID (ComponentIds::modeToggle);
        // Turns on what styleButton() just switched off, so it has to come after it. The radio
        // group then allows only one of the two to be on: choosing SETLIST releases PRESET.
        button->setClickingTogglesState (true);
        button->setRadioGroupId (1);
        button->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
        addAndMakeVisible (*button);
    }

    styleButton (presetNameButton);
    presetNameButton.setComponentID (ComponentIds::presetName);
    addAndMakeVisible (presetNameButton);

    styleIconButton (previousSongButton, ComponentIds::presetPrev);
    previousSongButton.setTooltip ("Previous song");
    // The song steps, the expand button and the song list start hidden, to match setlistMode being
    // false.
    addChildComponent (previousSongButton);
    styleIconButton (nextSongButton, ComponentIds::presetNext);
    nextSongButton.setTooltip ("Next song");
    addChildComponent (nextSongButton);
    styleIconButton (setlistExpandButton, ComponentIds::setlistExpand);
    setlistExpandButton.setTooltip ("Expand setlist");
    setlistExpandButton.setClickingTogglesState (true);
    addChildComponent (setlistExpandButton);
    setlistSongList.setRowHeight (30);
    setlistSongList.setOutlineThickness (1);
    setlistSongList.setColour (juce::ListBox::backgroundColourId, CorvaleLookAndFeel::field);
    setlistSongList.setColour (juce::ListBox::outlineColourId, CorvaleLookAndFeel::panelOutline);
    addChildComponent (setlistSongList);

    styleIconButton (savePresetButton, ComponentIds::presetSave);
    styleIconButton (browsePresetsButton, ComponentIds::presetBrowse);
    styleIconButton (revertPresetButton, ComponentIds::presetRevert);
    for (auto* button : {&savePresetButton, &browsePresetsButton, &revertPresetButton})
        addAndMakeVisible (*button);

    for (int i = 0; i < 4; ++i)
    {
        auto& button = sceneButtons[(size_t)i];
        button.setButtonText (RigPreset::defaultSceneName (i));
        button.setComponentID (ComponentIds::sceneLetter);
        button.getProperties().set (PropertyKeys::sceneBar, true);
        button.getProperties().set (PropertyKeys::sceneIndex, i);
        // A click on a scene must not take the keyboard focus from the component that has it.
        button.setWantsKeyboardFocus (false);
        addAndMakeVisible (button);
    }
    addSceneButton.setComponentID (ComponentIds::addScene);
    addSceneButton.setWantsKeyboardFocus (false);
    addSceneButton.setTooltip (
        "Add a scene. It starts as a copy of scene A, then keeps its own settings for "
        "every plugin. A plugin's row shows a scene's letter when it differs from A. To "
        "start a scene again from A, right-click A > Copy to scene.");
    addAndMakeVisible (addSceneButton);
}

void PresetBar::setSetlistLayout (bool mode, bool expanded)
{
    // Only the flags change here; positions follow at the next resized(), and no control is shown
    // or hidden.
    setlistMode = mode;
    setlistExpanded = expanded;
}

void PresetBar::resized()
{
    auto inside = getLocalBounds().reduced (inset);
    auto firstRow = inside.removeFromTop (18);
    presetModeButton.setBounds (firstRow.removeFromLeft (58));
    firstRow.removeFromLeft (10);
    const auto detail = setlistModeButton.getProperties()[PropertyKeys::detail].toString();
    const auto font = CorvaleLookAndFeel::displayFont (12.0f, juce::Font::bold);
    const auto textWidth = font.getStringWidth (setlistModeButton.getButtonText());
    const auto detailWidth = detail.isEmpty() ? 0 : font.getStringWidth (detail) + 17;
    // A sum below 60 gets 64, and 60 + 4 is 64 too, so the width grows without a jump. Text of 50
    // and detail of 40 give 50 + 57 + 4 = 111, if the row has room. In setlist mode 28 is held
    // back for the expand button, which needs a gap of 4 and its width of 18.
    int toggleWidth = textWidth + detailWidth < 60
                          ? 64
                          : juce::jmin (textWidth + detailWidth + 4,
                                        juce::jmax (64, firstRow.getWidth() - (setlistMode ? 28 : 0)));
    // The minimum of 64 above can exceed a narrow row; this keeps the toggle inside it.
    toggleWidth = juce::jmin (toggleWidth, firstRow.getWidth());
    setlistModeButton.setBounds (firstRow.removeFromLeft (toggleWidth));
    if (setlistMode)
        setlistExpandButton.setBounds (firstRow.getX() + 4, firstRow.getCentreY() - 9, 18, 18);
    else
        setlistExpandButton.setBounds ({});
    inside.removeFromTop (juce::jmin (8, inside.getHeight()));
    auto secondRow = inside.removeFromTop (juce::jmin (38, inside.getHeight()));
    revertPresetButton.setBounds (secondRow.removeFromRight (38));
    secondRow.removeFromRight (6);
    browsePresetsButton.setBounds (secondRow.removeFromRight (38));
    secondRow.removeFromRight (6);
    savePresetButton.setBounds (secondRow.removeFromRight (38));
    secondRow.removeFromRight (10);
    // Each visible chip uses 36 of the row, 32 and a gap of 4; in a 38 high row its height of 28
    // leaves 5 above and below.
    auto placeSceneChip = [&secondRow] (juce::Component& chip)
    {
        if (!chip.isVisible())
        {
            chip.setBounds ({});
            return;
        }
        auto cell = secondRow.removeFromRight (32);
        chip.setBounds (cell.withSizeKeepingCentre (32, 28));
        secondRow.removeFromRight (4);
    };
    placeSceneChip (addSceneButton);
    // Placed from the right, so the last scene goes first and scene A ends up leftmost, with the
    // add button after them all.
    for (int i = 3; i >= 0; --i)
        placeSceneChip (sceneButtons[(size_t)i]);
    secondRow.removeFromRight (setlistMode ? 8 : 10);
    if (setlistMode)
    {
        nextSongButton.setBounds (secondRow.removeFromRight (30));
        secondRow.removeFromRight (4);
        previousSongButton.setBounds (secondRow.removeFromRight (30));
        secondRow.removeFromRight (6);
    }
    // At a card width of 500 the row has 468: the three right buttons and their gaps take 136, two
    // scenes and the add button 108, the last gap 10, which leaves 214 for the name. In setlist
    // mode 146 is left.
    presetNameButton.setBounds (secondRow);
    if (setlistMode && setlistExpanded)
        setlistSongList.setBounds (inside.withTrimmedTop (juce::jmin (8, inside.getHeight())));
    else
        setlistSongList.setBounds ({});
}

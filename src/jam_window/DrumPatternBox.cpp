/*
 * Shows the drum beats as a cycling combo box and builds the larger menu that opens from it.
 * CyclingComboBox turns presses on its two hover arrows into steps through the items, and
 * DrumPatternBox replaces those steps with a wrapping walk in menu order. Built-in styles use
 * their index plus 1 as item id in the combo, in the menu and in the tooltip, while imported and
 * saved beats run callbacks and have no id in the combo. The combo must be filled by
 * populateStyles before a popup result can select anything, since applyPopupResult accepts the
 * combo's own ids alone. Menu actions run later than the menu is built, so they hold copies of
 * their data and check again that the box or the profile is still the same.
 */
#include "jam_window/DrumPatternBox.h"

#include "jam/JamUiPreferences.h"
#include "jam/MyBeats.h"
#include "jam/RiffRecorder.h"
#include "look/ComponentIds.h"
#include "look/CorvaleLookAndFeel.h"
#include "look/ThemedDialogs.h"
#include "look/PopupClick.h"
#include "storage/UserProfileManager.h"

namespace
{
constexpr int numStyles = RiffRecorder::numStyles;
const juce::String dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");
const juce::String hintLine =
    "Hover arrows: previous/next beat. Click the name for all beats; click a menu star "
    "to favorite.";

void showMyBeatsError (const juce::Result& result)
{
    if (result.failed())
        ThemedDialogs::showMessage (juce::MessageBoxIconType::WarningIcon, "My Beats",
                                    result.getErrorMessage(), nullptr, nullptr);
}

// Lays the style catalogue into `menu`: "No drums" (when its id is above 0) and a separator, then
// one sub-menu per group with Verse and Chorus columns; `addRow` adds each style's row.
void addStyleCatalogue (
    juce::PopupMenu& menu, int noDrumsItemId,
    const std::function<void (juce::PopupMenu&, int itemId, const juce::String& text)>& addRow)
{
    juce::String group;
    juce::PopupMenu groupMenu;
    // Hands the collected group to `menu` and starts an empty one. Entries carry no end-of-group
    // mark, so this runs when the next group begins and once more after the last entry.
    auto closeGroup = [&]
    {
        // Before the first group the name is still empty, and there is nothing to add.
        if (group.isNotEmpty())
            menu.addSubMenu (group, groupMenu, true);
        groupMenu = {};
    };
    auto add = [&] (const RiffRecorder::StyleMenuEntry& entry)
    {
        switch (entry.kind)
        {
        case RiffRecorder::StyleMenuEntry::group:
            closeGroup();
            group = entry.text;
            break;
        case RiffRecorder::StyleMenuEntry::columnBreak:
            groupMenu.addColumnBreak();
            break;
        case RiffRecorder::StyleMenuEntry::sectionHeader:
            groupMenu.addSectionHeader (entry.text);
            break;
        case RiffRecorder::StyleMenuEntry::item:
            // An item that comes before any group belongs to no sub-menu: it goes straight into
            // `menu` with a separator below it. That is how "No drums" lands at the top.
            if (group.isNotEmpty())
            {
                addRow (groupMenu, entry.itemId, entry.text);
                break;
            }
            menu.addItem (entry.itemId, entry.text);
            menu.addSeparator();
            break;
        }
    };
    RiffRecorder::populateStyleMenu (noDrumsItemId, add);
    // Without this last call the final group would be collected but not added.
    closeGroup();
}

// Tells whether the profile folder noted when the menu was built is still the current one. An
// empty `current` falls back to UserProfileManager, the same rule as currentProfileFolder.
bool sameProfile (const juce::File& remembered, const std::function<juce::File()>& current)
{
    return (current ? current() : UserProfileManager::currentDirectory()) == remembered;
}
} // namespace

//==============================================================================
void CyclingComboBox::HoverListener::mouseEnter (const juce::MouseEvent&)
{
    box.setHovered (true);
}

void CyclingComboBox::HoverListener::mouseExit (const juce::MouseEvent& e)
{
    // Moving from the box onto its own text label keeps the arrows.
    const auto position = e.getEventRelativeTo (&box).getPosition();
    // The event may come from a child, with coordinates of that child, so the position is
    // converted to the box's before the test.
    box.setHovered (box.getLocalBounds().contains (position));
}

CyclingComboBox::CyclingComboBox() : juce::ComboBox (juce::String())
{
    getProperties().set (PropertyKeys::hoverCycle, true);
    getProperties().set (PropertyKeys::nameDropdown, true);
    getProperties().set (PropertyKeys::centred, true);
    setWantsKeyboardFocus (false);
    // `true` asks for the events of nested children too; the text label covers part of the box and
    // would otherwise swallow the hover.
    addMouseListener (&hoverListener, true);
}

CyclingComboBox::~CyclingComboBox()
{
    // The listener is destroyed before the juce::ComboBox base, so it has to be unregistered while
    // both still exist.
    removeMouseListener (&hoverListener);
}

void CyclingComboBox::setHovered (bool hovered)
{
    // getTooltip is virtual and DrumPatternBox computes its text from the current selection.
    // Storing the result at each entry also passes it to the combo's label, which shows a tooltip
    // of its own.
    if (hovered)
        setTooltip (getTooltip());
    // Repaints on a real change only. A property not yet set reads as false, so a first exit does
    // nothing.
    if ((bool)getProperties()[PropertyKeys::cycleHovered] != hovered)
    {
        getProperties().set (PropertyKeys::cycleHovered, hovered);
        repaint();
    }
}

void CyclingComboBox::mouseDown (const juce::MouseEvent& e)
{
    if (isEnabled() && !PopupClick::is (e.mods))
    {
        const auto position = e.getEventRelativeTo (this).position;
        // -1 is the previous arrow and 1 the next. A hit returns before the base class sees the
        // press, so the arrow does not open the list as well.
        for (int direction : {-1, 1})
        {
            // Left and top edges inclusive, right and bottom exclusive.
            const auto zone = CorvaleLookAndFeel::comboCycleButtonBounds (*this, direction);
            if (position.x >= zone.getX() && position.y >= zone.getY() && position.x < zone.getRight() &&
                position.y < zone.getBottom())
            {
                cycle (direction);
                return;
            }
        }
    }
    juce::ComboBox::mouseDown (e);
}

// Steps by one item and stops at the ends: with 5 items, next from index 4 stays at 4. With
// nothing selected the index is -1, and both directions lead to item 0.
void CyclingComboBox::cycle (int direction)
{
    if (direction == 0 || !isEnabled() || getNumItems() == 0)
        return;
    const auto target =
        juce::jlimit (0, getNumItems() - 1, getSelectedItemIndex() + (direction < 0 ? -1 : 1));
    // A disabled neighbour is not skipped over; the selection stays where it is.
    if (isItemEnabled (getItemId (target)))
        setSelectedItemIndex (target, juce::sendNotificationSync);
}

//==============================================================================
DrumPatternBox::DrumPatternBox()
{
    getProperties().set (PropertyKeys::drumPattern, true);
}

DrumPatternBox::~DrumPatternBox() = default;

void DrumPatternBox::populateStyles (int noDrumsItemId)
{
    // Refilling is not a choice by the user, so listeners are not told that the selection was
    // cleared.
    clear (juce::dontSendNotification);
    // Writes into the combo's root menu because the styles sit in sub-menus, which the combo's
    // flat addItem cannot make. The combo still finds their ids when it counts or selects items.
    addStyleCatalogue (*getRootMenu(), noDrumsItemId,
                       [] (juce::PopupMenu& menu, int itemId, const juce::String& text)
                       { menu.addItem (itemId, text); });
}

juce::File DrumPatternBox::currentProfileFolder() const
{
    return profileFolder ? profileFolder() : UserProfileManager::currentDirectory();
}

juce::String DrumPatternBox::getTooltip()
{
    const auto imported = getProperties()[PropertyKeys::importedBeatTitle].toString();
    // The imported title counts only while no item is selected (id 0). Once a style is chosen the
    // property may still be set, but the style's text wins.
    if (imported.isEmpty() || getSelectedId() != 0)
    {
        const auto style = getSelectedId() - 1;
        // Id 3 is style 2. Id 0 gives -1, and a "No drums" id above the styles gives numStyles or
        // more; both fall outside the range and read "No drums".
        const auto first = style >= 0 && style < numStyles ? RiffRecorder::getStyleName (style) + dash +
                                                                 RiffRecorder::getStyleDescription (style)
                                                           : juce::String ("No drums");
        return first + "\n" + hintLine;
    }
    return imported + dash + "imported beat. Choose a built-in beat to replace it.";
}

void DrumPatternBox::cycle (int direction)
{
    if (direction == 0 || !isEnabled())
        return;
    // The start when the selection is not a style, as with an imported beat or "No drums": next
    // goes to the first style in the menu, previous to the last.
    int next = direction > 0 ? 0 : numStyles - 1;
    for (int index = 0; index < numStyles; ++index)
        if (RiffRecorder::styleAtMenuIndex (index) + 1 == getSelectedId())
        {
            // Wraps at both ends. Adding numStyles keeps the left side from going negative, as %
            // would keep the sign: from index 0, previous is (0 - 1 + numStyles) % numStyles, the
            // last one.
            next = direction > 0 ? (index + 1) % numStyles : (index - 1 + numStyles) % numStyles;
            break;
        }
    setSelectedId (RiffRecorder::styleAtMenuIndex (next) + 1, juce::sendNotificationSync);
    // The pointer is still over the arrow, so no new mouseEnter would refresh the text for the new
    // style.
    setTooltip (getTooltip());
}

void DrumPatternBox::applyPopupResult (int itemId)
{
    // A dismissed menu gives 0, and rows that work through their action bring no positive id.
    if (itemId <= 0)
        return;
    // Selects an id only if the combo holds it, so other ids leave the selection alone.
    for (int i = 0; i < getNumItems(); ++i)
        if (getItemId (i) == itemId)
        {
            setSelectedId (itemId, juce::sendNotificationSync);
            return;
        }
}

void DrumPatternBox::toggleFavorite (int style)
{
    if (style < 0 || style >= numStyles)
        return;
    // Reads the stored list afresh at each toggle, so that several stars clicked in one open menu
    // build on each other.
    auto favourites = JamUiPreferences::loadDrumFavorites();
    if (favourites.contains (style))
        favourites.removeAllInstancesOf (style);
    else
        favourites.add (style);
    JamUiPreferences::saveDrumFavorites (favourites);
}

void DrumPatternBox::addStyleRow (juce::PopupMenu& menu, int style, const juce::Array<int>& favourites)
{
    // The menu opens asynchronously and the box may be deleted while it is up.
    juce::Component::SafePointer<DrumPatternBox> safeThis (this);
    auto row =
        std::make_unique<BeatMenuRow> (style, favourites.contains (style), getSelectedId() == style + 1,
                                       [safeThis] (int s)
                                       {
                                           if (safeThis != nullptr)
                                               DrumPatternBox::toggleFavorite (s);
                                       });
    juce::PopupMenu::Item item (RiffRecorder::getStyleName (style) + dash +
                                RiffRecorder::getStyleDescription (style));
    // This id comes back as the popup's result and is what applyPopupResult looks up, so it must
    // match the id populateStyles gave the style.
    item.itemID = style + 1;
    // The item's reference-counted pointer takes over ownership of the row.
    item.customComponent = row.release();
    menu.addItem (std::move (item));
}

juce::PopupMenu DrumPatternBox::createBeatMenu()
{
    juce::PopupMenu menu;
    juce::Component::SafePointer<DrumPatternBox> safeThis (this);
    // `folder` fixes the profile the beats are read from; `currentFolder` is the means to ask
    // again when a row is clicked. sameProfile compares the two.
    const auto folder = currentProfileFolder();
    const auto currentFolder = profileFolder;

    if (onImportBeat)
    {
        menu.addItem ("Import beat...", [callback = onImportBeat] { callback(); });
        menu.addSeparator();
    }

    // Every row action carries its own copy of the beat and of the profile folder it came from.
    auto useBeat = [safeThis, folder, currentFolder] (const BeatProject& beat)
    {
        return [safeThis, folder, currentFolder, beat]
        {
            // If the profile was switched while the menu was open, the beat belongs to the old one
            // and the click is dropped.
            if (!sameProfile (folder, currentFolder))
                return;
            if (safeThis != nullptr && safeThis->onCustomBeatChosen)
                safeThis->onCustomBeatChosen (beat);
        };
    };
    auto toggleBeat = [folder, currentFolder] (const BeatProject& beat, bool showErrors)
    {
        return [folder, currentFolder, beat, showErrors]
        {
            if (!sameProfile (folder, currentFolder))
                return;
            const MyBeats beats (folder);
            // Asks for the state at the click, not the one the menu was built with, so a second
            // click on the same star turns it back.
            const auto result = beats.setFavorite (beat, !beats.isFavorite (beat));
            if (showErrors)
                showMyBeatsError (result);
        };
    };

    std::vector<BeatProject> beats;
    if (onCustomBeatChosen)
        beats = MyBeats (folder).list();
    const MyBeats myBeats (folder);

    juce::PopupMenu myBeatsMenu;
    if (onCustomBeatChosen)
    {
        for (const auto& beat : beats)
        {
            const auto text = beat.title.isEmpty() ? juce::String ("Untitled beat") : beat.title;
            juce::PopupMenu actions;
            actions.addItem ("Use this beat", useBeat (beat));
            actions.addItem (
                "Rename...",
                [safeThis, folder, currentFolder, beat]
                {
                    // The box is not needed for the renaming itself, but no dialog is opened for
                    // one that is gone.
                    if (safeThis == nullptr)
                        return;
                    auto* dialog = new juce::AlertWindow ("Rename beat", "Saved Jams keep their own copy.",
                                                          juce::MessageBoxIconType::NoIcon);
                    dialog->addTextEditor ("name", beat.title, "Beat name");
                    dialog->addButton ("Rename", 1, juce::KeyPress (juce::KeyPress::returnKey));
                    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
                    ThemedDialogs::compactForm (*dialog, 320);
                    // The last `true` deletes the dialog when it closes. That happens after the
                    // callback has run, so reading the text through `dialog` there is valid.
                    dialog->enterModalState (true,
                                             juce::ModalCallbackFunction::create (
                                                 [dialog, folder, currentFolder, beat] (int result)
                                                 {
                                                     // Checked again here because the dialog can stay
                                                     // open across a change of profile. Result 1 is
                                                     // "Rename"; Cancel and Escape give 0.
                                                     if (result == 1 && sameProfile (folder, currentFolder))
                                                         showMyBeatsError (MyBeats (folder).rename (
                                                             beat, dialog->getTextEditorContents ("name")));
                                                 }),
                                             true);
                });
            actions.addItem (
                "Delete...",
                [folder, currentFolder, beat]
                {
                    ThemedDialogs::showConfirm (
                        juce::MessageBoxIconType::InfoIcon, "Delete beat",
                        "Delete " + beat.title + " from My Beats? Saved Jams keep their own copy.", nullptr,
                        juce::ModalCallbackFunction::create (
                            [folder, currentFolder, beat] (int result)
                            {
                                if (result == 1 && sameProfile (folder, currentFolder))
                                    showMyBeatsError (MyBeats (folder).remove (beat));
                            }));
                });
            juce::PopupMenu::Item item (text);
            item.customComponent =
                new BeatMenuRow (text, myBeats.isFavorite (beat), false, toggleBeat (beat, true));
            // The row does two things: a click on its name runs `action` and uses the beat, while
            // the sub-menu offers renaming and deleting.
            item.subMenu = std::make_unique<juce::PopupMenu> (std::move (actions));
            item.action = useBeat (beat);
            myBeatsMenu.addItem (std::move (item));
        }
        // Disabled, so its id cannot come back as a result.
        if (beats.empty())
            myBeatsMenu.addItem (9999, "Import a beat to get started", false);
    }

    const auto imported = getProperties()[PropertyKeys::importedBeatTitle].toString();
    if (imported.isNotEmpty() && onUseImportedBeat)
    {
        // Ticked at id 0, the same state in which getTooltip names the imported beat.
        menu.addItem (imported + " (imported)", true, getSelectedId() == 0,
                      [callback = onUseImportedBeat] { callback(); });
        menu.addSeparator();
    }

    // More items than styles means populateStyles was given a "No drums" id. The catalogue puts
    // that entry first, so its id is read from item 0.
    if (getNumItems() > numStyles)
    {
        const auto noDrumsId = getItemId (0);
        menu.addItem (noDrumsId, "No drums", true, getSelectedId() == noDrumsId);
        menu.addSeparator();
    }

    const auto favourites = JamUiPreferences::loadDrumFavorites();
    juce::PopupMenu favouritesMenu;
    for (int index = 0; index < numStyles; ++index)
    {
        const auto style = RiffRecorder::styleAtMenuIndex (index);
        if (favourites.contains (style))
            addStyleRow (favouritesMenu, style, favourites);
    }
    // Saved beats join the built-in favourites in one sub-menu, which is added below only if it
    // has rows.
    if (onCustomBeatChosen)
        for (const auto& beat : beats)
            if (myBeats.isFavorite (beat))
            {
                juce::PopupMenu::Item item (beat.title + " (My Beats)");
                item.customComponent =
                    new BeatMenuRow (beat.title + " (My Beats)", true, false, toggleBeat (beat, false));
                item.action = useBeat (beat);
                favouritesMenu.addItem (std::move (item));
            }
    if (favouritesMenu.getNumItems() > 0)
    {
        menu.addSubMenu ("Favorites", favouritesMenu);
        menu.addSeparator();
    }

    if (onCustomBeatChosen)
    {
        menu.addSubMenu ("My Beats", myBeatsMenu);
        menu.addSeparator();
    }

    // Id 0 leaves "No drums" out, as it was added further up. Taking 1 from the item id gives back
    // the style that addStyleRow expects.
    addStyleCatalogue (menu, 0,
                       [this, &favourites] (juce::PopupMenu& groupMenu, int itemId, const juce::String&)
                       { addStyleRow (groupMenu, itemId - 1, favourites); });
    return menu;
}

void DrumPatternBox::showPopup()
{
    // showMenuAsync returns at once, so `menuOpen` is what stops a second menu from opening over
    // the first.
    if (!isEnabled() || menuOpen)
        return;
    menuOpen = true;
    auto menu = createBeatMenu();
    menu.setLookAndFeel (&getLookAndFeel());
    juce::Component::SafePointer<DrumPatternBox> safeThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (this)
                            .withMinimumWidth (getWidth())
                            .withItemThatMustBeVisible (getSelectedId()),
                        [safeThis] (int result)
                        {
                            if (safeThis == nullptr)
                                return;
                            safeThis->menuOpen = false;
                            // Resets the base combo's own record of an open popup, without which
                            // it would ignore later clicks. Both flags are cleared before the
                            // result is applied, because that notifies listeners synchronously.
                            safeThis->hidePopup();
                            safeThis->applyPopupResult (result);
                        });
}

//==============================================================================
BeatMenuRow::BeatMenuRow (const juce::String& rowText, bool isFavorite, bool isTicked,
                          std::function<void()> star)
    : juce::PopupMenu::CustomComponent (false), text (rowText), favorite (isFavorite), ticked (isTicked),
      onStar (std::move (star))
{
    // paint highlights the row by the mouse state, so it has to be redrawn as the pointer comes
    // and goes.
    setRepaintsOnMouseActivity (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

BeatMenuRow::BeatMenuRow (int style, bool isFavorite, bool isTicked, std::function<void (int)> star)
    : BeatMenuRow (RiffRecorder::getStyleName (style), isFavorite, isTicked,
                   [star, style]
                   {
                       // Binds the style to the callback, so that both kinds of row share the
                       // constructor without arguments for the star.
                       if (star)
                           star (style);
                   })
{
}

BeatMenuRow::~BeatMenuRow() = default;

void BeatMenuRow::mouseDown (const juce::MouseEvent& e)
{
    // Noted for mouseUp, which must not choose the beat when the press began on the star.
    starPressed = e.x < starColumn;
    if (starPressed)
    {
        if (onStar)
            onStar();
        // The row is not rebuilt while the menu stays open, so it flips its own copy to show the
        // new state.
        favorite = !favorite;
        repaint();
    }
}

void BeatMenuRow::mouseUp (const juce::MouseEvent& e)
{
    // The row is made with automatic triggering off, so the choice is made here. Press and release
    // must both lie right of the star column without a drag; pressing the star and letting go over
    // the name chooses nothing.
    if (!starPressed && e.mouseWasClicked() && e.x >= starColumn)
        triggerMenuItem();
    starPressed = false;
}

void BeatMenuRow::paint (juce::Graphics& g)
{
    CorvaleLookAndFeel::drawMenuRow (g, getLocalBounds(), text, {}, isMouseOver (true) || isItemHighlighted(),
                                     ticked, {}, false, true, juce::Colour(), false);
    // Leaves 11 pixels on each side of the star within its column, and 7 above and below: at the
    // ideal height of 30 it is 30 - 14 = 16 high. The limits at 0 keep a very small row from
    // giving negative sizes.
    const auto starWidth = juce::jmax (juce::jmin (getWidth(), starColumn) - 22, 0);
    CorvaleLookAndFeel::drawFavoriteStar (
        g, juce::Rectangle<float> (11.0f, 7.0f, (float)starWidth, (float)juce::jmax (getHeight() - 14, 0)),
        favorite);
}

void BeatMenuRow::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = 370;
    idealHeight = 30;
}

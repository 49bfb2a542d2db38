/*
 * Turns the song library into the rows of the sidebar list and handles the mouse and keys on them.
 * The filter box and search text decide which songs go into visibleRows, whose entries are indices
 * into library.songs; the list model, the row painting and the row clicks read songs through it.
 * Those indices go stale when songs are removed or reordered, so refreshList has to run again
 * after such a change. A newly selected row passes through selectedRowsChanged to selectSong. Star
 * clicks, favorites and sidebar dragging write to the library and then call edited().
 */
#include "look/BarlowFonts.h"
#include "look/ComponentIds.h"
#include "look/ControlIcons.h"
#include "look/CorvaleLookAndFeel.h"
#include "practice_window/PracticeComponentParts.h"
#include "look/PopupClick.h"
#include "look/WindowScaleGrip.h"

#include <algorithm>

namespace
{
// Setlists take ids from 10 upward in sorted name order, so the third name gets 12. Ids start at 1
// because a combo box reports 0 when nothing is selected.
constexpr int allSongsId = 1, recentSongsId = 2, favoriteSongsId = 3, firstSetlistId = 10;

bool matches (const PracticeSong& song, const juce::String& query)
{
    // Title and artist are joined by a space so that one query can run across both: "blue ann"
    // finds a song "Blue" by "Anna".
    return query.isEmpty() || (song.title + " " + song.artist).containsIgnoreCase (query);
}
} // namespace

// ---- filter and list

bool PracticeComponent::isSetlistFilter() const
{
    return songFilter.getSelectedId() >= firstSetlistId;
}

juce::String PracticeComponent::filterSetlistName() const
{
    // The name comes from the box's text because a setlist's id depends on how the names were
    // sorted when the box was last filled.
    return isSetlistFilter() ? songFilter.getText() : juce::String();
}

void PracticeComponent::refreshFilters()
{
    // The setter puts the previous value back on return, so a caller that had already muted the
    // controls stays muted.
    const juce::ScopedValueSetter<bool> muted (updatingControls, true);
    // The choice is remembered by text, not id. With setlists A and C, C has id 11; once B is
    // added, C moves to 12 and the old id would select B.
    const auto remembered = songFilter.getText();
    songFilter.clear (juce::dontSendNotification);
    songFilter.addSectionHeading ("SONGS");
    songFilter.addItem ("All Songs", allSongsId);
    songFilter.addItem ("Recent Songs", recentSongsId);
    songFilter.addItem ("Favorite Songs", favoriteSongsId);
    juce::StringArray names;
    // With a setlist manager, its setlists are listed even if they hold no songs. Without one, the
    // names are gathered from the songs, each name once.
    if (setlistManager != nullptr)
        for (int i = 0; i < setlistManager->getNumSetlists(); ++i)
            names.add (setlistManager->getSetlistName (i));
    else
        for (const auto& s : library.songs)
            if (s.setlist.isNotEmpty())
                names.addIfNotAlreadyThere (s.setlist);
    names.sort (true);
    if (!names.isEmpty())
    {
        songFilter.addSectionHeading ("SETLISTS");
        for (int i = 0; i < names.size(); ++i)
            songFilter.addItem (names[i], firstSetlistId + i);
    }
    // A remembered setlist that no longer exists falls back to All Songs.
    int id = allSongsId;
    if (remembered == "Recent Songs")
        id = recentSongsId;
    else if (remembered == "Favorite Songs")
        id = favoriteSongsId;
    else if (names.contains (remembered))
        id = firstSetlistId + names.indexOf (remembered);
    // No change message is sent, so a caller that needs matching rows must call refreshList
    // itself.
    songFilter.setSelectedId (id, juce::dontSendNotification);
}

void PracticeComponent::refreshList()
{
    // Selecting a row further down calls selectedRowsChanged, which returns early while this is
    // set; otherwise rebuilding the list would choose the song again.
    const juce::ScopedValueSetter<bool> muted (updatingControls, true);
    visibleRows.clear();
    const auto query = songSearch.getText().trim();
    const int filter = songFilter.getSelectedId();
    const auto& songs = library.songs;
    if (filter == favoriteSongsId)
    {
        for (size_t i = 0; i < songs.size(); ++i)
            if (songs[i].favorite && matches (songs[i], query))
                visibleRows.push_back ((int)i);
    }
    else if (filter == recentSongsId)
    {
        // The outer loop runs over the recent ids so that the rows keep their order. An id with no
        // song in the library gives no row.
        for (const auto& id : library.recent)
            for (size_t i = 0; i < songs.size(); ++i)
                if (songs[i].id == id)
                {
                    if (matches (songs[i], query))
                        visibleRows.push_back ((int)i);
                    // The search for this id ends at its first song, even when the query hides
                    // that song.
                    break;
                }
    }
    else
    {
        const auto setlistName = filterSetlistName();
        for (size_t i = 0; i < songs.size(); ++i)
        {
            if (!matches (songs[i], query))
                continue;
            if (filter >= firstSetlistId)
            {
                // With a manager a song can belong to several setlists; without one it carries a
                // single setlist name.
                const bool member = setlistManager != nullptr ? songs[i].setlists.contains (setlistName)
                                                              : songs[i].setlist == setlistName;
                if (!member)
                    continue;
            }
            visibleRows.push_back ((int)i);
        }
        // Members were gathered in library order and are now put in the setlist's own order. If
        // the setlist isn't found, library order stays.
        if (filter >= firstSetlistId && setlistManager != nullptr)
            if (const auto* setlist =
                    setlistManager->getSetlist (setlistManager->findSetlistIndex (setlistName)))
            {
                // A song missing from the setlist's entries gets the position after the last one.
                // For entries c, a and rows a, b, c the positions are 1, 2, 0, so the rows become
                // c, a, b. The stable sort leaves equal positions in library order.
                const auto position = [&] (int row)
                {
                    for (int p = 0; p < setlist->songs.size(); ++p)
                        if (setlist->songs.getReference (p).id == songs[(size_t)row].id)
                            return p;
                    return setlist->songs.size();
                };
                std::stable_sort (visibleRows.begin(), visibleRows.end(),
                                  [&] (int a, int b) { return position (a) < position (b); });
            }
    }
    // The list box must take in the new row count before a row is selected, or it would check the
    // selection against the old count.
    songList.updateContent();
    songList.deselectAllRows();
    // The highlight follows selectedIndex to its new row. If the filter hides that song, no row is
    // highlighted but selectedIndex is left as it was.
    const auto found = std::find (visibleRows.begin(), visibleRows.end(), selectedIndex);
    if (found != visibleRows.end())
        songList.selectRow ((int)(found - visibleRows.begin()));
    songList.repaint();
}

void PracticeComponent::toggleFavorite (const juce::String& songId)
{
    for (auto& s : library.songs)
        if (s.id == songId)
        {
            s.favorite = !s.favorite;
            edited();
            // Under the Favorite Songs filter the change can remove the row, so the rows are built
            // again. Under other filters the same rows stay and a repaint is enough.
            if (songFilter.getSelectedId() == favoriteSongsId)
                refreshList();
            else
                songList.repaint();
            return;
        }
}

void PracticeComponent::syncSidebar()
{
    // The toggle is on while the list is shown, the reverse of sidebarCollapsed.
    sidebarToggle.setToggleState (!sidebarCollapsed, juce::dontSendNotification);
    const juce::String tip = sidebarCollapsed ? "Show song list" : "Hide song list";
    sidebarToggle.setTooltip (tip);
    sidebarToggle.setTitle (tip);
    practiceHeading.setVisible (true);
    for (auto* c : std::initializer_list<juce::Component*>{&songSearch, &songFilter, &songList})
        c->setVisible (!sidebarCollapsed);
    managerButton.setVisible (sidebarCollapsed || compactMode);
    sidebarPanel.setVisible (!compactMode);
    sidebarResizer->setVisible (!sidebarCollapsed && !compactMode);
    // Showing or hiding children doesn't make JUCE lay out their parent again, so the layout is
    // run directly.
    resized();
    repaint();
}

// ---- list model

int PracticeComponent::getNumRows()
{
    return (int)visibleRows.size();
}

// Supplies the text that accessibility tools announce for a row, as title, comma, artist. An
// unknown row gives an empty string.
juce::String PracticeComponent::getNameForRow (int row)
{
    if (row < 0 || row >= (int)visibleRows.size())
        return {};
    const auto& s = library.songs[(size_t)visibleRows[(size_t)row]];
    auto name = s.title.isEmpty() ? juce::String ("Untitled song") : s.title;
    if (s.artist.isNotEmpty())
        name << ", " << s.artist;
    return name;
}

void PracticeComponent::drawStars (juce::Graphics& g, juce::Rectangle<float> box, int rating)
{
    const float cell = box.getWidth() / 5.0f;
    // The radius is bound by both height and cell width so that stars neither clip nor touch. In
    // the row's 64 by 14 box a cell is 12.8 wide, and the radius is the smaller of 6.02 and 4.74.
    const float outer = juce::jmin (box.getHeight() * 0.43f, cell * 0.37f);
    for (int i = 0; i < 5; ++i)
    {
        juce::Path star;
        star.addStar ({box.getX() + cell * ((float)i + 0.5f), box.getCentreY()}, 5, outer * 0.45f, outer,
                      0.0f);
        if (rating >= i + 1)
        {
            g.setColour (CorvaleLookAndFeel::accent);
            g.fillPath (star);
        }
        else
        {
            g.setColour (CorvaleLookAndFeel::textDim.withAlpha (0.45f));
            g.strokePath (star, juce::PathStrokeType (1.1f));
        }
    }
}

void PracticeComponent::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (row < 0 || row >= (int)visibleRows.size())
        return;
    const auto& s = library.songs[(size_t)visibleRows[(size_t)row]];
    const float w = (float)width, h = (float)height;
    g.setColour (selected ? CorvaleLookAndFeel::accent.withAlpha (0.18f) : CorvaleLookAndFeel::field);
    g.fillRoundedRectangle ({3.0f, 2.0f, w - 6.0f, h - 4.0f}, 6.0f);
    // This edge moves 16 to the left for each icon drawn, and the title ends where it stops. At
    // width 224 it starts at 180; with audio and a document it ends at 148, leaving the title 136.
    // The 44 kept free at the right holds the gear button.
    float right = w - 44.0f;
    if (s.audio.isNotEmpty())
    {
        CorvaleLookAndFeel::drawGlyphIcon (g, (wchar_t)0x266B, "Segoe UI Symbol",
                                           {right - 11.5f, 8.0f, 12.0f, 12.0f}, CorvaleLookAndFeel::accent);
        right -= 16.0f;
    }
    if (s.tabUrl.isNotEmpty() || s.pdf.isNotEmpty())
    {
        g.setColour (CorvaleLookAndFeel::accent);
        ControlIcons::draw (g, ControlIcons::Kind::document, {right - 12.0f, 7.5f, 13.0f, 13.0f});
        right -= 16.0f;
    }
    if (s.youtubeUrl.isNotEmpty())
    {
        CorvaleLookAndFeel::drawLessonBadge (g, {right - 11.0f, 8.5f, 11.0f, 11.0f},
                                             CorvaleLookAndFeel::lessonRed);
        right -= 16.0f;
    }
    g.setColour (CorvaleLookAndFeel::textPrimary);
    g.setFont (BarlowFonts::font ("SemiBold", 18.515f));
    g.drawText (s.title.isEmpty() ? juce::String ("Untitled song") : s.title, 12, 4, (int)right - 12, 20,
                juce::Justification::centredLeft, true);
    g.setColour (CorvaleLookAndFeel::textDim);
    g.setFont (CorvaleLookAndFeel::uiFont (11.0f));
    // The artist text ends at width - 110, just short of the stars at width - 104.
    g.drawText (s.artist, 12, 24, width - 122, 14, juce::Justification::centredLeft, true);
    // SongRow::mouseUp tests clicks against this same strip, so its numbers must change together
    // with these.
    drawStars (g, {w - 104.0f, 24.0f, 64.0f, 14.0f}, s.rating);
}

void PracticeComponent::selectedRowsChanged (int lastRowSelected)
{
    // The row is -1 when the selection is cleared. The updatingControls test ignores selections
    // made by refreshList itself.
    if (lastRowSelected < 0 || lastRowSelected >= (int)visibleRows.size() || updatingControls)
        return;
    if (journalShown)
        showJournal (false);
    selectSong (visibleRows[(size_t)lastRowSelected]);
}

void PracticeComponent::deleteKeyPressed (int)
{
    // Delete pressed in the list takes the same path as elsewhere on the page, including the text
    // field check and the prompt.
    keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
}

// The list box passes back the component it had for a row and owns the one returned here. A
// SongRow is reused with a new row number; anything else must be deleted here, and deleting null
// does nothing.
juce::Component* PracticeComponent::refreshComponentForRow (int row, bool selected, juce::Component* existing)
{
    auto* songRow = dynamic_cast<SongRow*> (existing);
    if (songRow == nullptr)
    {
        delete existing;
        songRow = new SongRow (*this);
    }
    songRow->update (row, selected);
    return songRow;
}

// ---- stars

PracticeComponent::StarRating::StarRating()
{
    setWantsKeyboardFocus (true);
    setTitle ("Song progress, out of five stars");
    setTooltip (
        "Rate your progress from 1 to 5 stars. Click the current rating to clear; use arrow keys to adjust.");
}

void PracticeComponent::StarRating::setRating (int value, bool notify)
{
    // The limit lets the arrow keys ask for one below 0 or one above 5 without checking first.
    rating = juce::jlimit (0, 5, value);
    setDescription (juce::String (rating) + " out of 5 stars");
    repaint();
    // Passing false for notify shows a value that is already stored without reporting it back
    // through onChange.
    if (notify && onChange)
        onChange (rating);
}

void PracticeComponent::StarRating::paint (juce::Graphics& g)
{
    auto box = getLocalBounds().toFloat();
    // The drawing area is 4 smaller each way, and the lower bound of 0 stops a tiny component from
    // getting a negative size.
    box = box.withSizeKeepingCentre (juce::jmax (box.getWidth() - 4.0f, 0.0f),
                                     juce::jmax (box.getHeight() - 4.0f, 0.0f));
    drawStars (g, box, rating);
    if (hasKeyboardFocus (false))
    {
        g.setColour (CorvaleLookAndFeel::accent);
        g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 4.0f, 1.0f);
    }
}

void PracticeComponent::StarRating::mouseUp (const juce::MouseEvent& event)
{
    // Releasing the button outside the stars cancels the click.
    if (!isEnabled() || !getLocalBounds().contains (event.getPosition()))
        return;
    // The width is split into fifths: at width 100, x = 45 gives 2, which is the third star. The
    // width test avoids dividing by zero.
    const int star = (int)((float)event.x * 5.0f / (float)(getWidth() < 2 ? 1 : getWidth()));
    int value = star < 0 ? 1 : juce::jmin (star, 4) + 1;
    if (value == rating)
        value = 0;
    setRating (value, true);
}

bool PracticeComponent::StarRating::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::downKey)
        setRating (rating - 1, true);
    else if (code == juce::KeyPress::rightKey || code == juce::KeyPress::upKey)
        setRating (rating + 1, true);
    else if (key.getTextCharacter() >= '0' && key.getTextCharacter() <= '5')
        setRating ((int)(key.getTextCharacter() - '0'), true);
    else
        return false;
    // Handled keys stop here; others return false above so that parent components can still use
    // them.
    return true;
}

// ---- rows

PracticeComponent::SongRow::SongRow (PracticeComponent& ownerToUse) : owner (ownerToUse)
{
    gearButton.setComponentID (ComponentIds::toolSettings);
    gearButton.setTooltip ("Edit this practice song");
    gearButton.setTitle ("Edit this practice song");
    // The gear starts hidden; update and the hover handlers decide when it shows.
    addChildComponent (gearButton);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

bool PracticeComponent::SongRow::validRow() const
{
    // A row component can still hold its old number after the list gets shorter, so the handlers
    // check this before they index visibleRows.
    return row >= 0 && row < (int)owner.visibleRows.size();
}

void PracticeComponent::SongRow::selectInList()
{
    owner.songList.selectRow (row);
}

void PracticeComponent::SongRow::update (int newRow, bool isSelected)
{
    row = newRow;
    selected = isSelected;
    // Hover is worked out from the real mouse position because the component may just have been
    // given another row, with no enter or exit event to correct the old state.
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().toInt();
    hovered = isShowing() && (isMouseOver (true)) && getScreenBounds().contains (mouse) &&
              !isCurrentlyBlockedByAnotherModalComponent();
    gearButton.setVisible (hovered || selected);
    gearButton.onClick = [this]
    {
        if (!validRow())
            return;
        // The row is selected first so that the manager opens with this song as the selection.
        selectInList();
        owner.showManager (true);
    };
    repaint();
}

void PracticeComponent::SongRow::resized()
{
    gearButton.setBounds (getWidth() - 34, (getHeight() - 28) / 2, 28, 28);
}

void PracticeComponent::SongRow::paint (juce::Graphics& g)
{
    if (!hovered)
        return;
    // The tint is translucent because this component lies over the row that paintListBoxItem drew.
    g.setColour (CorvaleLookAndFeel::accent.withAlpha (selected ? 0.10f : 0.14f));
    g.fillRoundedRectangle ({3.0f, 2.0f, (float)getWidth() - 6.0f, (float)getHeight() - 4.0f}, 6.0f);
}

void PracticeComponent::SongRow::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    gearButton.setVisible (true);
    repaint();
}

void PracticeComponent::SongRow::mouseExit (const juce::MouseEvent&)
{
    // Moving onto the gear also counts as leaving the row itself. Including children in the test
    // keeps the hover and the gear in place.
    if (isMouseOver (true))
        return;
    hovered = false;
    gearButton.setVisible (selected);
    repaint();
}

void PracticeComponent::SongRow::mouseDown (const juce::MouseEvent& event)
{
    if (!validRow() || !PopupClick::is (event.mods))
        return;
    // The song is selected before its menu opens, so the highlight and the menu refer to the same
    // row.
    selectInList();
    const auto& s = owner.library.songs[(size_t)owner.visibleRows[(size_t)row]];
    owner.showSongMenu (s.id, this);
}

void PracticeComponent::SongRow::mouseUp (const juce::MouseEvent& event)
{
    if (!validRow() || PopupClick::is (event.mods))
        return;
    const int index = owner.visibleRows[(size_t)row];
    auto& s = owner.library.songs[(size_t)index];
    const int w = getWidth();
    const auto p = event.getPosition();
    // Stars respond only on the song already selected, so a first click on another row just
    // selects it. The area is a few pixels taller than the drawn stars.
    if (index == owner.selectedIndex && p.x >= w - 104 && p.x <= w - 41 && p.y >= 21 && p.y <= 40)
    {
        // The strip is 64 wide, so an offset of 30 gives 150 / 64 = 2 and a value of 3; the last
        // offset, 63, gives 5. Clicking the current rating clears it.
        int value = juce::jmin ((p.x - (w - 104)) * 5 / 64, 4) + 1;
        if (value == s.rating)
            value = 0;
        s.rating = value;
        owner.progressStars->setRating (value, false);
        owner.edited();
        repaint();
        owner.songList.repaintRow (row);
        return;
    }
    // Selecting a row that is already selected sends no selection change, so the journal has to be
    // closed here too.
    if (owner.journalShown)
        owner.showJournal (false);
    selectInList();
}

// ---- sidebar grip

PracticeComponent::SidebarResizer::SidebarResizer (PracticeComponent& ownerToUse) : owner (ownerToUse)
{
    setMouseCursor (juce::MouseCursor::BottomRightCornerResizeCursor);
}

void PracticeComponent::SidebarResizer::paint (juce::Graphics& g)
{
    // The look draws the scale grip as its corner resizer.
    getLookAndFeel().drawCornerResizer (g, getWidth(), getHeight(), hovered || dragging, dragging);
}

void PracticeComponent::SidebarResizer::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void PracticeComponent::SidebarResizer::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void PracticeComponent::SidebarResizer::mouseDown (const juce::MouseEvent&)
{
    // Each drag step works from this starting scale and the whole offset, so rounding and limits
    // don't build up between steps.
    dragStartScale = owner.sidebarScale;
    dragging = true;
    repaint();
}

void PracticeComponent::SidebarResizer::mouseDrag (const juce::MouseEvent& event)
{
    if (!dragging)
        return;
    float scale = WindowScaleGrip::sidebarFactorAfterDrag (dragStartScale, event.getOffsetFromDragStart());
    // A narrower window lowers the largest scale: at width 850 it is 250 / 224, about 1.12, and
    // from 936 it is 1.5. It stays at or above 0.85 so that the range below is valid.
    const float limit = juce::jlimit (0.85f, 1.5f, (float)(owner.getWidth() - 600) / 224.0f);
    scale = juce::jlimit (0.85f, limit, scale);
    owner.sidebarScale = scale;
    // The page lays itself out from its own copy of the scale, and the library's copy is kept in
    // step with it.
    owner.library.sidebarScale = scale;
    owner.edited();
    owner.resized();
    owner.repaint();
}

void PracticeComponent::SidebarResizer::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    // Drag steps just mark the change; the save waits for the release.
    owner.save();
    repaint();
}

void PracticeComponent::SidebarResizer::mouseDoubleClick (const juce::MouseEvent&)
{
    dragging = false;
    // A double click returns both copies of the scale to normal and saves at once.
    owner.sidebarScale = 1.0f;
    owner.library.sidebarScale = 1.0;
    owner.edited();
    owner.save();
    owner.resized();
    owner.repaint();
}

// Web loops of the maker's web looper, opened as links or files: read strictly, shown in the
// import dialog, stored in the chosen song and saved, or rolled back as a whole.
#include "practice_window/PracticeComponent.h"
#include "practice_window/PracticeComponentParts.h"

#include "look/DialogTextPanel.h"
#include "look/ThemedDialogs.h"

namespace
{
// The time is rounded to whole milliseconds before it is split, so a carry reaches the higher
// fields: 59.9996 s becomes 60000 ms and prints as 01:00.000. 83.456 s prints as 01:23.456.
// Minutes are never turned into hours, so long videos simply show more minute digits.
juce::String clockText (double seconds)
{
    const auto ms = juce::roundToInt (seconds * 1000.0);
    return juce::String (ms / 60000).paddedLeft ('0', 2) + ":" +
           juce::String ((ms / 1000) % 60).paddedLeft ('0', 2) + "." +
           juce::String (ms % 1000).paddedLeft ('0', 3);
}

juce::String songLabel (const juce::String& title, const juce::String& artist)
{
    return artist.isNotEmpty() ? title + " - " + artist : title;
}

// The loop's best matching song: by id, else catalogue id, else title and artist; ties choose none.
int defaultDestination (const std::vector<PracticeSong>& songs, const PracticeWebLoop& loop)
{
    // Item 0 of the dialog's list is the new entry, so 0 stands for no clear match and song i is
    // returned as i + 1.
    int best = 0, bestIndex = -1, bestCount = 0;
    for (size_t i = 0; i < songs.size(); ++i)
    {
        const auto& song = songs[i];
        int score = 0;
        // The isNotEmpty checks matter: without them a loop with no id would match a song whose
        // field is blank too. Titles and artists are compared without regard to case.
        if (loop.entryId.isNotEmpty() && loop.entryId == song.id)
            score = 3;
        else if (loop.catalogId.isNotEmpty() && loop.catalogId == song.catalogId)
            score = 2;
        else if (loop.title.equalsIgnoreCase (song.title) && loop.artist.equalsIgnoreCase (song.artist))
            score = 1;
        // A better score restarts the count at 1, so only ties at the highest level spoil the
        // choice. Two songs with the same title and artist score 1 each and give 0, but a third
        // song that matches by id scores 3 and wins alone.
        if (score > best)
        {
            best = score;
            bestIndex = (int)i;
            bestCount = 1;
        }
        else if (score == best && score > 0)
            ++bestCount;
    }
    return best > 0 && bestCount == 1 ? bestIndex + 1 : 0;
}

// Writes the loop as JSON text and reads it back, so a loop that was built or edited in memory has
// to pass the same parser as JSON input. The result lands in out; on false, error holds the text
// for the user.
bool normalise (const PracticeWebLoop& loop, PracticeWebLoop& out, juce::String& error)
{
    return PracticeWebImport::parseJson (loop.toJsonText (false), out, error);
}
} // namespace

void PracticeComponent::importWebLink (const juce::String& link)
{
    // Capturing the link by reference works because importWebLoopFrom calls the reader before it
    // returns and does not keep it.
    importWebLoopFrom ([&link] (PracticeWebLoop& loop, juce::String& error)
                       { return PracticeWebImport::parseLink (link, loop, error); });
}

void PracticeComponent::importWebFile (const juce::File& file)
{
    importWebLoopFrom ([&file] (PracticeWebLoop& loop, juce::String& error)
                       { return PracticeWebImport::parseFile (file, loop, error); });
}

// Shared by links and files: read fills the loop or the error text, and the result goes on to the
// import dialog or to the error box.
void PracticeComponent::importWebLoopFrom (const std::function<bool (PracticeWebLoop&, juce::String&)>& read)
{
    // With an import dialog or error box already open, the new request is dropped before its
    // source is read, and the open window comes to the front.
    if (importDialog != nullptr)
    {
        importDialog->toFront (true);
        return;
    }
    PracticeWebLoop loop;
    juce::String error;
    if (read (loop, error))
        importWebLoop (loop);
    else
        showWebImportError (error);
}

void PracticeComponent::showWebImportError (const juce::String& message)
{
    // A message is dropped while another dialog is registered. Code that reports an error from
    // inside a dialog's callback must therefore clear importDialog first, as the callback in
    // importWebLoop does.
    if (importDialog != nullptr)
    {
        importDialog->toFront (true);
        return;
    }
    const juce::String title = "Web loop import";
    auto* box = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, topWindow());
    box->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    ThemedDialogs::compact (*box, title, message);
    importDialog = box;
    // The last argument hands the box over to the modal state, which deletes it once it is
    // dismissed.
    box->enterModalState (true, nullptr, true);
}

// Checks the loop, shows it with a choice of destination, and leaves the storing to the callback,
// which runs after this method has returned. Nothing is added to the library before the user
// presses Save.
void PracticeComponent::importWebLoop (const PracticeWebLoop& given)
{
    if (importDialog != nullptr)
    {
        importDialog->toFront (true);
        return;
    }
    PracticeWebLoop loop;
    juce::String error;
    if (!normalise (given, loop, error))
    {
        showWebImportError (error);
        return;
    }
    // A library that failed to load must not be imported into: the save below would write the
    // incomplete state back.
    if (library.loadError.isNotEmpty())
    {
        showWebImportError (library.loadError);
        return;
    }
    // The manager's selection is committed before the save, so that the save can take it in.
    if (managerShown)
        commitManagerSelection();
    save();
    showManager (true);

    const juce::String title = "Import YouTube Loop";
    const juce::String message =
        "Choose a Practice entry for this loop.\nYour local audio and linked rig will stay unchanged.";
    auto* window = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, topWindow());
    auto& panel = DialogTextPanel::addTo (*window, 200);
    panel.addRow (loop.contentType, songLabel (loop.title, loop.artist));
    panel.addRow ("Section", loop.loopName);
    panel.addRow ("Loop", clockText (loop.startSeconds) + " to " + clockText (loop.endSeconds));
    panel.addRow ("Speed", juce::String (loop.playbackRate) + "x");
    panel.addRow ("Video", PracticeWebImport::watchAddress (loop.videoId));
    if (loop.notes.trim().isNotEmpty())
        panel.addRow ("Notes", loop.notes);

    // destinations and ids run in parallel: index 0 is the new entry with a blank id, and index i
    // + 1 is song i. Both have to be filled in the same order, because the callback turns the
    // chosen index into an id.
    juce::StringArray destinations{"Create a new " + loop.contentType + " entry"};
    juce::StringArray ids{juce::String()};
    for (const auto& song : library.songs)
    {
        destinations.add (songLabel (song.title, song.artist));
        ids.add (song.id);
    }
    window->addComboBox ("destination", destinations, "Save To");
    window->getComboBoxComponent ("destination")
        ->setSelectedItemIndex (defaultDestination (library.songs, loop));
    // The first item means update; the callback tests for index 0, so the order of these two texts
    // matters.
    window->addComboBox ("duplicate", {"Update matching video and section", "Save as a new section"},
                         "Matching Section");
    window->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    ThemedDialogs::compactForm (*window, 520);
    // Save comes first in the focus order here: the form has only lists, and Return on a list
    // would open it instead of saving.
    window->getComboBoxComponent ("destination")->setExplicitFocusOrder (2);
    window->getComboBoxComponent ("duplicate")->setExplicitFocusOrder (3);
    importDialog = window;

    // The page can be destroyed while the dialog is open, so the callback holds it through a
    // SafePointer and checks that before anything else.
    juce::Component::SafePointer<PracticeComponent> weak (this);
    window->enterModalState (
        true,
        juce::ModalCallbackFunction::create (
            [weak, window, loop, ids] (int result) mutable
            {
                if (weak == nullptr)
                    return;
                auto& page = *weak;
                // Cleared before any other step, so that showWebImportError below can open its box
                // instead of raising this closing window.
                page.importDialog = nullptr;
                if (result != 1)
                    return;
                const auto choice = window->getComboBoxComponent ("destination")->getSelectedItemIndex();
                const bool update = window->getComboBoxComponent ("duplicate")->getSelectedItemIndex() == 0;
                // A list with nothing selected reports -1, which ends the import here.
                if (!juce::isPositiveAndBelow (choice, ids.size()))
                    return;
                // A full copy of the songs, taken before the first change. Both failure paths
                // below put it back, which undoes a new entry, a replaced loop and an added loop
                // alike.
                const auto before = page.library.songs;
                PracticeSong* destination = nullptr;
                if (choice > 0)
                {
                    // The song is looked up again by id, because the library may have changed
                    // while the dialog was open and an index could then point to another song.
                    for (auto& song : page.library.songs)
                        if (song.id == ids[choice])
                            destination = &song;
                    if (destination == nullptr)
                    {
                        page.showWebImportError ("The selected entry no longer exists.");
                        return;
                    }
                }
                else
                {
                    PracticeSong song;
                    song.title = loop.title;
                    song.artist = loop.artist;
                    song.catalogId = loop.catalogId;
                    page.library.songs.push_back (song);
                    // The pointer is taken after push_back, which may move all the songs to new
                    // memory.
                    destination = &page.library.songs.back();
                }
                // The stored loop takes on the ids of the song that now holds it, in place of
                // those it arrived with.
                loop.entryId = destination->id;
                loop.catalogId = destination->catalogId;

                auto& loops = destination->webLoops;
                // A match needs the same video and exactly the same section name. Start, end and
                // speed do not count, so an update can carry new ones.
                auto match =
                    std::find_if (loops.begin(), loops.end(),
                                  [&] (const PracticeWebLoop& other) {
                                      return other.videoId == loop.videoId && other.loopName == loop.loopName;
                                  });
                if (match != loops.end() && update)
                    *match = loop;
                else
                {
                    // Reached when saving as new, and also when an update finds no match. In both
                    // cases the name must be unique within the song, even against loops of other
                    // videos.
                    const auto base = loop.loopName;
                    auto taken = [&loops] (const juce::String& name)
                    {
                        return std::any_of (loops.begin(), loops.end(),
                                            [&name] (const PracticeWebLoop& other)
                                            { return other.loopName == name; });
                    };
                    // Numbers start at 2 and are always added to the base name: with Solo and Solo
                    // (2) taken the result is Solo (3), not Solo (2) (2).
                    for (int number = 2; taken (loop.loopName); ++number)
                    {
                        const auto suffix = " (" + juce::String (number) + ")";
                        // The base is cut so that name and suffix together stay within 128
                        // characters. A suffix of 4 characters leaves room for 124 of the base.
                        loop.loopName = base.substring (0, 128 - suffix.length()) + suffix;
                    }
                    loops.push_back (loop);
                }

                // The id is copied because destination and loops point into the song list and are
                // no longer valid once that list is assigned or rebuilt.
                const auto destinationId = destination->id;
                PracticeWebLoop checked;
                juce::String error;
                // The loop is checked again because its ids and perhaps its name have changed
                // since the first check. checked only serves the test; the loop stored above stays
                // as it is.
                if (!normalise (loop, checked, error))
                {
                    page.library.songs = before;
                    page.showWebImportError (error);
                    return;
                }
                // The success path starts only after the library has been written. A failed write
                // restores the songs in memory, so that they do not show a loop that was not
                // saved.
                if (!page.library.save())
                {
                    page.library.songs = before;
                    page.showWebImportError ("Could not save the practice library. Nothing was imported.");
                    return;
                }
                // Search and filter are reset before the list is rebuilt, so that an earlier
                // search does not hide the destination.
                page.songSearch.clear();
                page.songFilter.setSelectedId (1, juce::dontSendNotification);
                page.refreshList();
                // The song is selected by its id, since a pointer or index from before the refresh
                // should not be relied on.
                for (size_t i = 0; i < page.library.songs.size(); ++i)
                    if (page.library.songs[i].id == destinationId)
                        page.selectSong ((int)i);
                page.showManager (true);
                page.statusLabel.setText ("YouTube loop saved. Choose Open in Web Looper to return to it.",
                                          juce::dontSendNotification);
            }),
        true);
}

//==============================================================================
// Saved loops: opened again in the web looper, renamed and removed from the song menus.
namespace
{
// Three fixed items, then a run of three ids for each saved loop from 6000 on. addWebLoopMenuItems
// hands the ids out and handleWebLoopMenu decodes them, so both must keep to the same scheme.
constexpr int importLinkItem = 5001, importFileItem = 5002, openLooperItem = 5003, firstLoopItem = 6000;
} // namespace

// Returns false only if there is no song or it has no loops, so the caller can do something else.
// A single loop opens at once; with several a menu is shown and true is returned before the user
// has chosen.
bool PracticeComponent::openSavedWebLoop()
{
    const auto* s = song();
    if (s == nullptr || s->webLoops.empty())
        return false;
    // A copy, because the menu answers later: its numbers then still fit this list even if the
    // song's loops have changed or another song is selected.
    const auto loops = s->webLoops;
    juce::Component::SafePointer<PracticeComponent> self (this);
    const auto open = [self, loops] (int number)
    {
        if (self == nullptr || !juce::isPositiveAndBelow (number, (int)loops.size()))
            return;
        const auto url = loops[(size_t)number].webUrl();
        // An empty address means that none could be built from the stored loop.
        if (url.isEmpty())
        {
            self->showWebImportError ("This saved loop could not be opened.");
            return;
        }
        if (self->launchUrl)
            self->launchUrl (juce::URL::createWithoutParsing (url));
        self->startLinkPractice();
    };
    if (loops.size() == 1)
    {
        open (0);
        return true;
    }
    juce::PopupMenu menu;
    // Item ids start at 1, as a dismissed menu reports 0; the callback takes the 1 off again.
    for (size_t i = 0; i < loops.size(); ++i)
        menu.addItem ((int)i + 1, loops[i].loopName);
    auto* anchor = lessonCard.isShowing() ? static_cast<juce::Component*> (&lessonCard) : &openLessonButton;
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (anchor),
                        [open] (int result)
                        {
                            if (result > 0)
                                open (result - 1);
                        });
    return true;
}

void PracticeComponent::addWebLoopMenuItems (juce::PopupMenu& menu, const juce::String& songId)
{
    juce::PopupMenu loopsMenu;
    loopsMenu.addItem (importLinkItem, "Import pasted Tonvik link...");
    loopsMenu.addItem (importFileItem, "Import .tonvik-practice file...");
    loopsMenu.addItem (openLooperItem, "Open in Web Looper");
    // An unknown song or one without loops still gets the three general items.
    if (const auto* s = library.findSong (songId); s != nullptr && !s->webLoops.empty())
    {
        loopsMenu.addSeparator();
        for (size_t i = 0; i < s->webLoops.size(); ++i)
        {
            juce::PopupMenu one;
            // Each loop takes three ids: the second loop, with i = 1, gets 6003 to open, 6004 to
            // rename and 6005 to remove.
            const int base = firstLoopItem + 3 * (int)i;
            one.addItem (base, "Open in Web Looper");
            one.addItem (base + 1, "Rename...");
            one.addItem (base + 2, "Remove");
            loopsMenu.addSubMenu ("YouTube: " + s->webLoops[i].loopName, one);
        }
    }
    menu.addSeparator();
    menu.addSubMenu ("Web loops", loopsMenu);
}

// Ids up to 5000 belong to the caller and give false. Higher ids count as handled, even when the
// song or loop they name is gone and nothing happens.
bool PracticeComponent::handleWebLoopMenu (int itemId, const juce::String& songId)
{
    if (itemId <= 5000)
        return false;
    juce::Component::SafePointer<PracticeComponent> self (this);
    if (itemId == importLinkItem)
    {
        auto* window = new juce::AlertWindow ("Import web loop", "Paste a tonvik://practice/save link.",
                                              juce::MessageBoxIconType::NoIcon, topWindow());
        window->addTextEditor ("link", {}, "Import link");
        window->getTextEditor ("link")->setInputRestrictions (12000);
        window->addButton ("Import", 1, juce::KeyPress (juce::KeyPress::returnKey));
        window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        ThemedDialogs::compactForm (*window, 520);
        // This window is not stored in importDialog, so the import started from its callback is
        // not held back by the check for an open dialog.
        window->enterModalState (true,
                                 juce::ModalCallbackFunction::create (
                                     [self, window] (int result)
                                     {
                                         if (result == 1 && self != nullptr)
                                             self->importWebLink (
                                                 window->getTextEditorContents ("link").trim());
                                     }),
                                 true);
        return true;
    }
    if (itemId == importFileItem)
    {
        // The chooser is kept in a member because launchAsync returns at once, and destroying the
        // chooser would close it before the user has picked a file.
        fileChooser = std::make_unique<juce::FileChooser> (
            "Import YouTube web loop", juce::File::getSpecialLocation (juce::File::userHomeDirectory),
            "*.tonvik-practice");
        fileChooser->launchAsync (juce::FileBrowserComponent::openMode |
                                      juce::FileBrowserComponent::canSelectFiles,
                                  [self] (const juce::FileChooser& chooser)
                                  {
                                      const auto chosen = chooser.getResult();
                                      // A cancelled chooser yields an empty File, which does not
                                      // exist as a file and so ends here.
                                      if (self != nullptr && chosen.existsAsFile())
                                          self->importWebFile (chosen);
                                  });
        return true;
    }
    auto* s = library.findSong (songId);
    if (itemId == openLooperItem)
    {
        // Works without a song too: the page then opens with no parameters.
        auto page = juce::URL (PracticeWebImport::webLooperPage());
        if (s != nullptr)
            page = page.withParameter ("title", s->title)
                       .withParameter ("artist", s->artist)
                       .withParameter ("entryId", s->id)
                       .withParameter ("catalogId", s->catalogId);
        const auto link = PracticeWebImport::webLooperUrl (page);
        // Only a launcher that reports failure leads to the status text, which carries the
        // address. With no launcher installed nothing happens.
        if (launchUrl && !launchUrl (link))
            statusLabel.setText (PracticeWindowText::openFailure ("Web Looper", link.toString (true)),
                                 juce::dontSendNotification);
        return true;
    }
    // Reverses the numbering of the menu: 6004 gives index 1 and action 1, which renames the
    // second loop.
    const int index = (itemId - firstLoopItem) / 3, action = (itemId - firstLoopItem) % 3;
    // The test against firstLoopItem is needed besides the index check. Integer division rounds
    // towards zero, so 5999 would give -1 / 3 = 0 and pass as the first loop.
    if (s == nullptr || itemId < firstLoopItem || !juce::isPositiveAndBelow (index, (int)s->webLoops.size()))
        return true;
    auto& loop = s->webLoops[(size_t)index];
    if (action == 0)
    {
        // The address is built from a copy with the song's present id, title and artist, since the
        // song may have been renamed after the loop was stored. The stored loop is not changed.
        auto copy = loop;
        copy.entryId = s->id;
        copy.title = s->title;
        copy.artist = s->artist;
        const auto url = copy.webUrl();
        if (url.isEmpty())
            showWebImportError (
                "The saved loop metadata is invalid. Rename the song or section and try again.");
        else if (launchUrl && !launchUrl (juce::URL::createWithoutParsing (url)))
            statusLabel.setText (PracticeWindowText::openFailure ("Web Looper", url),
                                 juce::dontSendNotification);
    }
    else if (action == 1)
    {
        auto* window =
            new juce::AlertWindow ("Rename web loop", {}, juce::MessageBoxIconType::NoIcon, topWindow());
        window->addTextEditor ("name", loop.loopName, "Section name");
        window->getTextEditor ("name")->setInputRestrictions (128);
        window->addButton ("Rename", 1, juce::KeyPress (juce::KeyPress::returnKey));
        window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        ThemedDialogs::compactForm (*window, 420);
        // loop refers to an element of the song's vector, which may move or vanish while the
        // dialog is open. The copy lets the callback find the loop again by its values.
        const auto original = loop;
        window->enterModalState (
            true,
            juce::ModalCallbackFunction::create (
                [self, window, songId, original] (int result)
                {
                    if (result != 1 || self == nullptr)
                        return;
                    auto* owner = self->library.findSong (songId);
                    if (owner == nullptr)
                        return;
                    auto& loops = owner->webLoops;
                    // All four values must agree. If the loop was changed or removed in the
                    // meantime, nothing is found and the rename is silently dropped.
                    const auto found = std::find_if (loops.begin(), loops.end(),
                                                     [&original] (const PracticeWebLoop& other)
                                                     {
                                                         return other.videoId == original.videoId &&
                                                                other.loopName == original.loopName &&
                                                                other.startSeconds == original.startSeconds &&
                                                                other.endSeconds == original.endSeconds;
                                                     });
                    if (found == loops.end())
                        return;
                    // The new name goes into a copy first, so a name that the parser refuses
                    // leaves the stored loop untouched.
                    auto renamed = *found;
                    renamed.loopName = window->getTextEditorContents ("name").trim();
                    PracticeWebLoop checked;
                    juce::String error;
                    if (!normalise (renamed, checked, error))
                    {
                        self->showWebImportError (error);
                        return;
                    }
                    // Names must differ within the song, whatever the video. The loop itself is
                    // left out of the search, so confirming an unchanged name is no clash.
                    for (auto it = loops.begin(); it != loops.end(); ++it)
                        if (it != found && it->loopName == checked.loopName)
                        {
                            self->showWebImportError ("A web section with this name already exists.");
                            return;
                        }
                    *found = checked;
                    self->edited();
                    self->save();
                }),
            true);
    }
    else
    {
        // After the erase, loop no longer refers to the removed element and must not be used.
        s->webLoops.erase (s->webLoops.begin() + index);
        edited();
        save();
        populate();
    }
    return true;
}

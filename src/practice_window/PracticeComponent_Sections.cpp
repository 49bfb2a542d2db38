/*
 * Edits the section markers on the current song's waveform and ties them to host scenes. Sections
 * sit in the song's vector in order of start time, and a section lasts until the next one starts.
 * A scene of -1 means the section follows whichever scene is playing. Dialogs and menus open
 * asynchronously, so their callbacks hold a SafePointer and the song id and check both before
 * changing anything. Edits finish by calling edited(), and currentSection is the selection that
 * the methods share.
 */
#include "look/ComponentIds.h"
#include "look/CorvaleLookAndFeel.h"
#include "look/ThemedDialogs.h"
#include "practice_window/PracticeComponentParts.h"

#include <algorithm>

namespace
{
// Falls back to scene 0 when no host callback is installed, so callers get a usable number either
// way.
int currentScene (const PracticeComponent& panel)
{
    return panel.getCurrentHostScene ? panel.getCurrentHostScene() : 0;
}

// A themed one-field form ("name", labelled SECTION) with the given buttons.
juce::AlertWindow* sectionDialog (const juce::String& title, const juce::String& name,
                                  const juce::String& confirm, juce::Component* associated)
{
    // The caller takes over this raw pointer; both callers here hand it to enterModalState with
    // deletion on dismissal. The buttons return 1 for confirm and 0 for cancel, and the callbacks
    // act on 1 alone.
    auto* window = new juce::AlertWindow (title, {}, juce::MessageBoxIconType::NoIcon, associated);
    window->addTextEditor ("name", name, "SECTION");
    window->addButton (confirm, 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    return window;
}
} // namespace

// Tells whether the host gives this scene a name that isn't blank. The dialogs and menus use it to
// leave out unnamed scenes, so a host without a name callback offers no scene choice.
bool PracticeComponent::sceneIsNamed (int scene) const
{
    if (scene < 0 || scene > 3 || !getHostSceneNames)
        return false;
    const auto names = getHostSceneNames();
    return scene < names.size() && names[scene].trim().isNotEmpty();
}

// A negative scene stands for the one now playing. Numbers above 3 give an empty string, and a
// scene without a name gets a one-based label, so scene 2 becomes "Scene 3".
juce::String PracticeComponent::sceneName (int scene) const
{
    if (scene < 0)
        scene = currentScene (*this);
    if (scene < 0 || scene > 3)
        return {};
    const auto names = getHostSceneNames ? getHostSceneNames() : juce::StringArray();
    if (scene < names.size() && names[scene].isNotEmpty())
        return names[scene];
    return "Scene " + juce::String (scene + 1);
}

// Unlike sceneName, this clamps instead of returning nothing: scene 5 gets the colour of scene 3.
// A section without a scene takes the colour of the playing scene, so its colour changes with the
// host.
juce::Colour PracticeComponent::sectionColour (int scene) const
{
    if (scene >= 0)
        return CorvaleLookAndFeel::sceneColour (juce::jmin (scene, 3));
    return CorvaleLookAndFeel::sceneColour (juce::jlimit (0, 3, currentScene (*this)));
}

double PracticeComponent::markerTime (double fallback) const
{
    // A negative cursorTime means that no cursor is set.
    return waveform->cursorTime >= 0.0 ? waveform->cursorTime : fallback;
}

// An index outside the list clears the selection to -1. With apply set, the section also becomes
// the loop, the player seeks to its start and the host may switch scene; without it, only the
// selection and the drawing change.
void PracticeComponent::selectSection (int index, bool apply)
{
    // Stays true until the method returns, so control updates triggered in here can be told apart
    // from user input.
    const juce::ScopedValueSetter<bool> muted (updatingControls, true);
    auto* s = song();
    currentSection = s != nullptr && index >= 0 && index < (int)s->sections.size() ? index : -1;
    if (apply && currentSection >= 0)
    {
        const auto& section = s->sections[(size_t)currentSection];
        // The loop ends where the next section begins, or at the end of the track for the last
        // one. With starts at 0, 12.5 and 40, index 1 loops 12.5 to 40, and index 2 loops from 40
        // to the full duration.
        s->loopA = section.start;
        s->loopB = currentSection + 1 < (int)s->sections.size()
                       ? s->sections[(size_t)currentSection + 1].start
                       : player.durationSeconds.load();
        player.seekSeconds.store (juce::jmax (section.start, 0.0));
        syncLoop();
        // -2 is neither a valid index nor the -1 that stands for no section, so it can't equal a
        // real selection.
        activeSection = -2;
        // Sections that follow the active scene (-1) leave the host alone, as does a song whose
        // linked preset is missing.
        if (!linkedPresetMissing && section.scene >= 0 && section.scene <= 3 && onSwitchHostScene)
            onSwitchHostScene (section.scene);
    }
    waveform->repaint();
}

// Adds a marker at the given time, or opens the dialog first when prompt is set; the dialog comes
// back here with prompt off. Needs a loaded track, since the duration bounds the time.
void PracticeComponent::addMarker (double time, bool prompt)
{
    auto* s = song();
    const double duration = player.durationSeconds.load();
    if (s == nullptr || s->audio.isEmpty() || player.loading || duration <= 0.0)
        return;
    if (prompt)
    {
        promptAddSection (time);
        return;
    }
    time = juce::jlimit (0.0, duration, time);
    // A marker closer than 0.05 s counts as the same one and is selected instead of doubled. With
    // a marker at 10.00, a request for 10.03 selects it, while 10.06 adds a new one.
    for (size_t i = 0; i < s->sections.size(); ++i)
        if (std::abs (s->sections[i].start - time) < 0.05)
        {
            selectSection ((int)i, false);
            return;
        }
    s->sections.push_back ({"Section " + juce::String ((int)s->sections.size() + 1), time, -1});
    std::stable_sort (s->sections.begin(), s->sections.end(),
                      [] (const PracticeSection& a, const PracticeSection& b) { return a.start < b.start; });
    // Has to run before the index search below, because it may alter the list.
    ensureStartSection();
    // Sorting moves the new marker away from the end, so it is found again by its start. The exact
    // comparison works because the same double was stored unchanged.
    for (size_t i = 0; i < s->sections.size(); ++i)
        if (s->sections[i].start == time)
            currentSection = (int)i;
    refreshSections();
    edited();
}

// Asks for a name and, if the host has named scenes, a scene. The marker isn't created until the
// dialog is confirmed, so cancelling leaves the song untouched.
void PracticeComponent::promptAddSection (double time)
{
    auto* s = song();
    const double duration = player.durationSeconds.load();
    if (s == nullptr || player.loading || duration <= 0.0)
        return;
    time = juce::jlimit (0.0, duration, time);
    auto* window =
        sectionDialog ("Add Section", "Section " + juce::String ((int)s->sections.size() + 1), "Add", this);
    // Maps combo box rows back to scene numbers, as unnamed scenes are skipped. If only scenes 0
    // and 2 are named, this holds {0, 2} and row 1 means scene 2.
    juce::Array<int> scenes;
    for (int scene = 0; scene < 4; ++scene)
        if (sceneIsNamed (scene))
            scenes.add (scene);
    if (!scenes.isEmpty())
    {
        juce::StringArray names;
        for (int scene : scenes)
            names.add (sceneName (scene));
        window->addComboBox ("scene", names, "SCENE");
        auto* box = window->getComboBoxComponent ("scene");
        box->getProperties().set (PropertyKeys::nameDropdown, true);
        // Preselects the playing scene; if that one is unnamed, indexOf gives -1 and the first row
        // is used.
        const int playing = scenes.indexOf (currentScene (*this));
        box->setSelectedItemIndex (playing >= 0 ? playing : 0, juce::dontSendNotification);
    }
    ThemedDialogs::compactForm (*window, 320);
    // Reads the dialog's width and height, so it has to follow the layout step above.
    placeBesideMarker (*window, time);
    juce::Component::SafePointer<PracticeComponent> self (this);
    const auto songId = s->id;
    // The final true makes JUCE delete the window once it is dismissed. The callback runs before
    // that, which is why it can still read the fields through the raw pointer.
    window->enterModalState (
        true,
        juce::ModalCallbackFunction::create (
            [self, window, songId, time, scenes] (int result)
            {
                // The panel may have closed, or another song may have been picked or begun
                // loading, while the dialog was open. The song is therefore fetched again by id
                // and no old pointer is used.
                if (result != 1 || self == nullptr || self->song() == nullptr || self->song()->id != songId ||
                    self->player.loading)
                    return;
                const auto name = window->getTextEditorContents ("name").trim();
                if (name.isEmpty())
                    return;
                // Stays -1, meaning follow the active scene, when the dialog has no scene box or
                // nothing is selected in it.
                int scene = -1;
                if (auto* box = window->getComboBoxComponent ("scene"))
                    if (juce::isPositiveAndBelow (box->getSelectedItemIndex(), scenes.size()))
                        scene = scenes[box->getSelectedItemIndex()];
                // addMarker leaves currentSection on the new marker, or on an existing one within
                // 0.05 s. The name and scene are then written to whichever it selected.
                self->addMarker (time, false);
                if (self->currentSection >= 0)
                {
                    auto& section = self->song()->sections[(size_t)self->currentSection];
                    section.name = name;
                    section.scene = scene;
                    self->refreshSections();
                    self->edited();
                }
            }),
        true);
}

// Opens the rename dialog for one section. A blank name is ignored and keeps the old one.
void PracticeComponent::nameSection (int index)
{
    auto* s = song();
    if (s == nullptr || index < 0 || index >= (int)s->sections.size())
        return;
    const auto start = s->sections[(size_t)index].start;
    auto* window = sectionDialog ("Rename Section", s->sections[(size_t)index].name, "Rename", this);
    ThemedDialogs::compactForm (*window, 320);
    placeBesideMarker (*window, start);
    juce::Component::SafePointer<PracticeComponent> self (this);
    const auto songId = s->id;
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [self, window, songId, start] (int result)
                                 {
                                     if (result != 1 || self == nullptr || self->song() == nullptr ||
                                         self->song()->id != songId)
                                         return;
                                     const auto name = window->getTextEditorContents ("name").trim();
                                     if (name.isEmpty())
                                         return;
                                     // The section is looked up by its start time, as its index
                                     // may have shifted while the dialog was open.
                                     for (auto& section : self->song()->sections)
                                         if (section.start == start)
                                         {
                                             section.name = name;
                                             break;
                                         }
                                     self->refreshSections();
                                     self->edited();
                                 }),
                             true);
}

// Moves a marker by taking it out and inserting it at its sorted place. Returns the new index,
// which callers need because the marker may have passed its neighbours, or -1 if the move was
// refused.
int PracticeComponent::moveMarker (int index, double time)
{
    auto* s = song();
    if (s == nullptr || index < 0 || index >= (int)s->sections.size() || player.loading)
        return -1;
    auto section = s->sections[(size_t)index];
    s->sections.erase (s->sections.begin() + index);
    // The inner jmax keeps the upper limit from dropping below the lower one, as jlimit requires.
    section.start = juce::jlimit (0.0, juce::jmax (player.durationSeconds.load(), 0.0), time);
    // With starts 0, 10 and 20, moving index 1 to 25 leaves {0, 20}, and the search gives the end,
    // so the new index is 2. On a tie the moved marker goes after the one already there.
    const auto at =
        std::upper_bound (s->sections.begin(), s->sections.end(), section.start,
                          [] (double t, const PracticeSection& other) { return t < other.start; });
    // Must be worked out before the insert, which invalidates the iterator.
    const int newIndex = (int)(at - s->sections.begin());
    s->sections.insert (at, section);
    currentSection = newIndex;
    refreshSections();
    edited();
    return newIndex;
}

void PracticeComponent::deleteMarker (int index)
{
    auto* s = song();
    if (s == nullptr || index < 0 || index >= (int)s->sections.size())
        return;
    s->sections.erase (s->sections.begin() + index);
    // Later sections have moved down by one, so the old selection could point at the wrong marker.
    currentSection = -1;
    refreshSections();
    edited();
}

// Selects the marker without touching loop or playback, then shows its menu. Item ids are 1 for
// delete, 2 to 5 for scenes 0 to 3, 6 for following the active scene and 7 for rename;
// applyMarkerMenuSelection decodes the same numbers.
void PracticeComponent::showMarkerMenu (int sectionIndex, juce::Point<int> screenPosition)
{
    auto* s = song();
    if (s == nullptr || sectionIndex < 0 || sectionIndex >= (int)s->sections.size())
        return;
    selectSection (sectionIndex, false);
    // A copy, not a reference, since the callback compares against it after the list may have
    // changed.
    const auto marker = s->sections[(size_t)sectionIndex];
    bool anyNamed = false;
    for (int scene = 0; scene < 4; ++scene)
        anyNamed = anyNamed || sceneIsNamed (scene);
    juce::PopupMenu menu;
    menu.addItem (7, "Rename section");
    if (anyNamed)
    {
        menu.addSeparator();
        menu.addSectionHeader ("Assign scene");
        for (int scene = 0; scene < 4; ++scene)
            if (sceneIsNamed (scene))
            {
                juce::PopupMenu::Item item (sceneName (scene));
                item.itemID = scene + 2;
                item.isTicked = marker.scene == scene;
                item.colour = CorvaleLookAndFeel::sceneColour (scene);
                menu.addItem (item);
            }
    }
    // Also offered without named scenes if one is assigned, so that an old assignment can still be
    // removed.
    if (anyNamed || marker.scene >= 0)
        menu.addItem (6, "Follow active scene", true, marker.scene < 0);
    menu.addSeparator();
    menu.addItem (1, "Delete marker");
    juce::Component::SafePointer<PracticeComponent> self (this);
    const auto songId = s->id;
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetScreenArea ({screenPosition.x, screenPosition.y, 1, 1})
                            .withParentComponent (nullptr),
                        [self, songId, marker] (int result)
                        {
                            if (self == nullptr || self->song() == nullptr || self->song()->id != songId)
                                return;
                            const auto& sections = self->song()->sections;
                            // Matches on start and name because the index may be stale by now. If
                            // the marker was moved, renamed or deleted in the meantime, nothing
                            // happens.
                            for (size_t i = 0; i < sections.size(); ++i)
                                if (sections[i].start == marker.start && sections[i].name == marker.name)
                                {
                                    self->applyMarkerMenuSelection ((int)i, result);
                                    return;
                                }
                        });
}

// Carries out a marker menu choice. An id of 0, from a dismissed menu, matches no branch.
void PracticeComponent::applyMarkerMenuSelection (int sectionIndex, int itemId)
{
    auto* s = song();
    if (s == nullptr || sectionIndex < 0 || sectionIndex >= (int)s->sections.size())
        return;
    if (itemId == 7)
        nameSection (sectionIndex);
    else if (itemId == 1)
        deleteMarker (sectionIndex);
    else if (itemId >= 2 && itemId <= 6)
    {
        // Id 4 gives scene 2, and id 6 gives -1.
        s->sections[(size_t)sectionIndex].scene = itemId == 6 ? -1 : itemId - 2;
        selectSection (sectionIndex, false);
        activeSection = -2;
        edited();
        waveform->repaint();
    }
}

// Puts a dialog next to the marker's spot on the waveform. If the waveform is hidden or the time
// lies outside the visible range, the dialog keeps its position.
void PracticeComponent::placeBesideMarker (juce::Component& dialog, double time)
{
    if (!waveform->isShowing())
        return;
    // Turns time into pixels. With the view starting at 30 s, 60 s visible and a width of 600,
    // time 45 lands at x = 150. The tiny minimum avoids dividing by zero.
    const float x = (float)((time - waveform->viewStart) / juce::jmax (waveform->visibleLength(), 1e-9) *
                            waveform->getWidth());
    if (x < 0.0f || x > (float)waveform->getWidth())
        return;
    const auto point = waveform->localPointToGlobal (juce::Point<int> (juce::roundToInt (x), 0));
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (point);
    if (display == nullptr)
        return;
    const auto area = display->userArea;
    int left = point.x + 14;
    // Flips to the left side if the right has no room. With the marker at 1800 and the area ending
    // at 1920, a 320 wide dialog goes to 1466.
    if (left + dialog.getWidth() > area.getRight())
        left = point.x - dialog.getWidth() - 14;
    // Clamping to the left and top edges comes last, so a dialog larger than the area still shows
    // its top-left corner.
    left = juce::jmax (left, area.getX());
    int top = juce::jmin (point.y + 24, area.getBottom() - dialog.getHeight());
    top = juce::jmax (top, area.getY());
    dialog.setTopLeftPosition (left, top);
}

// Shows the menu for the waveform background. The marker item needs a loaded track, and the remove
// items appear only for files the song has.
void PracticeComponent::showWaveformMenu (double time, juce::Point<int> screenPosition)
{
    auto* s = song();
    if (s == nullptr)
        return;
    juce::PopupMenu menu;
    if (!player.loading && player.durationSeconds.load() > 0.0)
    {
        menu.addItem (1, "Add marker...");
        menu.addSeparator();
    }
    menu.addItem (3, s->audio.isNotEmpty() ? "Replace backing track..." : "Choose backing track...");
    menu.addItem (4, s->pdf.isNotEmpty() ? "Replace tab / PDF file..." : "Choose tab / PDF file...");
    if (s->audio.isNotEmpty())
    {
        menu.addSeparator();
        menu.addItem (2, "Remove backing track");
    }
    if (s->pdf.isNotEmpty())
        menu.addItem (5, "Remove tab / PDF file");
    juce::Component::SafePointer<PracticeComponent> self (this);
    const auto songId = s->id;
    menu.showMenuAsync (
        juce::PopupMenu::Options().withTargetScreenArea ({screenPosition.x, screenPosition.y, 1, 1}),
        [self, songId, time] (int result)
        {
            if (self == nullptr || self->song() == nullptr || self->song()->id != songId)
                return;
            auto* current = self->song();
            if (result == 1)
            {
                // Picks the marker's time when the item is chosen: a set cursor wins, then the
                // loop start if the click fell inside the loop, then the click itself. With no
                // cursor and a loop from 20 to 35, a click at 27 proposes 20.
                double at = time;
                if (self->waveform->cursorTime >= 0.0)
                    at = self->waveform->cursorTime;
                else if (current->loopA < current->loopB && current->loopA <= time && time <= current->loopB)
                    at = current->loopA;
                self->promptAddSection (at);
            }
            else if (result == 2)
                self->clearAudio();
            else if (result == 3 || result == 4)
                self->chooseFile (result == 4);
            else if (result == 5)
                self->clearPdf();
        });
}

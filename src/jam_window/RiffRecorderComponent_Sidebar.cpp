// The sessions sidebar's actions: loading, renaming, copying, grouping and deleting saved jams.
// Every asynchronous answer finds its jam again by name and does nothing when it is gone.
#include "jam_window/RiffRecorderComponent.h"

#include "look/CorvaleLookAndFeel.h"
#include "look/ThemedDialogs.h"

namespace
{
using Window = juce::Component::SafePointer<RiffRecorderComponent>;

// A menu or dialog over the list takes the pointer's exit from the row it was opened on, and a
// right-click selects a row without loading it: once it closes, the list selects the library's
// jam again and its rows take their hover from the pointer.
void showLibrarySelection (const Window& window)
{
    if (window != nullptr && window->getSidebar() != nullptr)
        window->getSidebar()->refreshSessionRows();
}

// The callback holds a safe pointer, because the window may close before the message is dismissed.
void showMessage (RiffRecorderComponent* over, const juce::String& title, const juce::String& text)
{
    ThemedDialogs::showMessage (juce::MessageBoxIconType::NoIcon, title, text, over,
                                juce::ModalCallbackFunction::create ([window = Window (over)] (int)
                                                                     { showLibrarySelection (window); }));
}

// A deleted jam's files go to the Trash; where no trash took them they stay aside, and the user is
// told where.
void reportKeptJamMedia (RiffRecorderComponent* over, const RiffManager& library, const juce::String& name)
{
    // Has to run after the deletion, since it asks the library where that deletion put the media.
    // Only a place directly inside the jams folder means the files were kept; anything else passes
    // without a message.
    const auto kept = library.getDeletedMediaPlace();
    if (kept != juce::File() && kept.getParentDirectory() == library.getJamsRoot())
        showMessage (over, "Jam deleted",
                     "No trash could take the audio of \"" + name + "\"; it was kept at " +
                         kept.getFullPathName() + ".");
}

// A one-field prompt laid out like the other small forms; the callback gets the trimmed text.
void promptForText (RiffRecorderComponent* over, const juce::String& title, const juce::String& message,
                    const juce::String& field, const juce::String& text,
                    std::function<void (juce::String)> onOk)
{
    // Owned by the modal state: the last argument of enterModalState has it deleted when
    // dismissed. JUCE runs the callback before that deletion, so the captured pointer can still be
    // read there.
    auto* prompt = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, over);
    prompt->addTextEditor (field, text, {});
    prompt->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    prompt->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    ThemedDialogs::compactForm (*prompt, 320);
    prompt->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [prompt, field, onOk, window = Window (over)] (int result)
                                 {
                                     // Cancel and Escape give 0 and skip onOk. An empty text does
                                     // reach onOk, so each caller decides what empty means. The
                                     // list is refreshed after onOk and so shows its result.
                                     if (result == 1)
                                         onOk (prompt->getTextEditorContents (field).trim());
                                     showLibrarySelection (window);
                                 }),
                             true);
}
} // namespace

// Connects the sidebar and the jam manager to this window. The library and the manager both have
// to exist already, as they are used here without a null check. The callbacks are in place before
// the sidebar is first refreshed and synced at the end.
void RiffRecorderComponent::attachSidebar()
{
    sidebar = std::make_unique<JamSessionsSidebar> (*library);
    sidebar->getLoadedJam = [this] { return loadedJamIndex(); };
    sidebar->isManagerShowing = [this] { return managerShowing; };
    sidebar->onLoadJam = [this] (int jam) { loadSidebarEntry (true, jam); };
    // Works as a toggle: with the manager open it closes it, whichever jam's button was pressed.
    // Otherwise the jam is chosen in the manager first, so that the manager opens on it.
    sidebar->onEditJam = [this] (int jam)
    {
        if (managerShowing)
        {
            showManager (false);
            return;
        }
        jamManager->editLibraryEntry (true, jam);
        showManager (true);
    };
    sidebar->onShowRowMenu = [this] (int jam) { showJamRowMenu (jam); };
    sidebar->onDeleteJam = [this] (int jam) { confirmDeleteJam (jam); };
    // Passes on the group the list is filtered to, along with the request for a new jam.
    sidebar->onAddJam = [this]
    {
        if (jamManager != nullptr)
            jamManager->promptAddJam (false, sidebar->filteredGroup());
    };
    // The window lays itself out for the sidebar's new width before its host is told that the
    // preferred size changed.
    sidebar->onLayoutChanged = [this]
    {
        resized();
        repaint();
        if (onPreferredSizeChanged)
            onPreferredSizeChanged();
    };
    sidebar->loops.onPreferredSizeChanged = [this]
    {
        if (onPreferredSizeChanged)
            onPreferredSizeChanged();
    };

    // The manager's delete and group requests take the same route as the sidebar's, so both get
    // the same confirmation, error messages and refreshes.
    jamManager->onDeleteJam = [this] (int jam) { confirmDeleteJam (jam); };
    jamManager->onMoveJamToGroup = [this] (juce::String name, juce::String group)
    { moveJamToGroup (name, group); };
    jamManager->onNewJamGroup = [this] (juce::String name) { promptNewJamGroup (name); };
    jamManager->onPartAudioChanged = [this] { refreshSidebar(); };
    // The final false marks the request as an open, not a save, so openFileDialog adds no question
    // about replacing a file.
    jamManager->chooseAudioFile = [this] (const juce::String& title, const juce::File& start,
                                          const juce::String& patterns,
                                          std::function<void (juce::File)> answer) {
        openFileDialog ({title, start, patterns, false}, std::move (answer));
    };
    jamManager->onLoadReport = [this] (const juce::String& text)
    { setStatus (text, CorvaleLookAndFeel::statusWarn); };
    jamManager->onLoaded = [this]
    {
        // Filter id 1 stands for the whole list. If the jam just loaded has no row under the
        // current group, the filter goes back to 1 so that the jam can be seen. The change sends
        // no notification, hence the explicit refresh of the rows.
        if (sidebar->groupFilter.getSelectedId() != 1 && sidebar->rowForJam (loadedJamIndex()) < 0)
        {
            sidebar->groupFilter.setSelectedId (1, juce::dontSendNotification);
            sidebar->refreshSessionRows();
        }
        if (managerShowing)
            showManager (false);
        libraryLoadCompleted();
    };
    jamManager->onChanged = [this]
    {
        // Only an edit of the jam that is loaded touches the looper; editing another jam just
        // refreshes the list and the window. The test for 0 or more matters because two negative
        // indices, for nothing loaded and nothing selected, would compare as equal.
        const auto loaded = loadedJamIndex();
        if (loaded >= 0 && library->getSelectedJamIndex() == loaded)
        {
            // An edit of the loaded jam in the Jam Manager reaches the looper and the window at once,
            // during a take once the take has ended (see applyManagerEditAfterCapture).
            managerEditPending = true;
            applyManagerEditAfterCapture();
        }
        sidebar->refreshSessionRows();
        updateFromState();
        resized();
        repaint();
    };

    addAndMakeVisible (*sidebar);
    sidebar->adoptManagerButton (sessionsButton);
    sidebar->refreshSidebar();
    sidebar->syncSidebar();
}

void RiffRecorderComponent::refreshSidebar()
{
    if (sidebar != nullptr)
        sidebar->refreshSidebar();
}

// Brings both views of the library up to date, for changes such as a copy or a rename that show in
// the manager as well as in the sidebar.
void RiffRecorderComponent::refreshLibraryBrowser()
{
    if (jamManager != nullptr)
        jamManager->refreshLibrary();
    refreshSidebar();
}

// The same click has two meanings: with the manager open it picks the entry to edit, and otherwise
// it loads it. The rows are refreshed afterwards so that the selection follows the library.
void RiffRecorderComponent::loadSidebarEntry (bool jams, int jam)
{
    if (jam < 0 || jamManager == nullptr)
        return;
    if (managerShowing)
        jamManager->editLibraryEntry (jams, jam);
    else
        jamManager->loadLibraryEntry (jams, jam);
    if (sidebar != nullptr)
        sidebar->refreshSessionRows();
}

// The entry pointer is used only while the menu is built. The callback keeps copies of the name
// and the group list, because the library may change while the menu is open.
void RiffRecorderComponent::showJamRowMenu (int jam)
{
    const auto* entry = library != nullptr ? library->getJam (jam) : nullptr;
    if (entry == nullptr)
        return;
    const auto groups = library->getJamGroups();
    juce::PopupMenu menu, move;
    // Ids 1 to 5 are the fixed actions and 10 upwards are groups. 0 is left out because JUCE
    // returns it when the menu is dismissed.
    menu.addItem (1, "Rename...");
    menu.addItem (2, "Copy");
    move.addItem (4, "Ungrouped", true, entry->group.isEmpty());
    // The id carries the group's position: the third group has i = 2 and id 12, and the callback
    // turns 12 back into groups[2]. Fixed ids therefore have to stay below 10.
    for (int i = 0; i < groups.size(); ++i)
        move.addItem (10 + i, groups[i], true, groups[i].equalsIgnoreCase (entry->group));
    move.addSeparator();
    move.addItem (5, "New group...");
    menu.addSubMenu ("Move to group", move);
    menu.addSeparator();
    menu.addItem (3, "Delete...");
    const juce::Component::SafePointer<RiffRecorderComponent> self (this);
    const auto name = entry->name;
    // The target first: it sets the whole sidebar as the place to open at, and the pointer's place
    // then replaces it.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (sidebar.get()).withMousePosition(),
                        [self, name, groups] (int result)
                        {
                            // Runs on every way out of the callback, a dismissed menu included.
                            // For actions that open a prompt it runs while the prompt is up, and
                            // the prompt refreshes the selection again when it closes.
                            const juce::ScopeGuard afterwards{[self] { showLibrarySelection (self); }};
                            if (result == 0 || self == nullptr || self->library == nullptr)
                                return;
                            // The row index from when the menu opened may now belong to another
                            // jam, so the index is looked up again by name.
                            const auto index = self->library->findJamIndex (name);
                            if (index < 0)
                                return;
                            if (result == 1)
                                self->promptRenameJam (name);
                            else if (result == 2)
                            {
                                // A negative result means that no copy was made. The lists are
                                // refreshed in either case.
                                if (self->library->duplicateJam (index) < 0)
                                    showMessage (self, "Copy failed", "The jam could not be copied.");
                                self->refreshLibraryBrowser();
                            }
                            else if (result == 3)
                                self->confirmDeleteJam (index);
                            else if (result == 4)
                                self->moveJamToGroup (name, {});
                            else if (result == 5)
                                self->promptNewJamGroup (name);
                            else if (result >= 10 && result - 10 < groups.size())
                                self->moveJamToGroup (name, groups[result - 10]);
                        });
}

// An empty name or the old name ends without a message. The comparison is case-sensitive, so
// changing "riff" to "Riff" still goes to renameJam.
void RiffRecorderComponent::promptRenameJam (const juce::String& oldName)
{
    const juce::Component::SafePointer<RiffRecorderComponent> self (this);
    promptForText (this, "Rename Jam", "New name:", "name", oldName,
                   [self, oldName] (juce::String newName)
                   {
                       if (self == nullptr || self->library == nullptr)
                           return;
                       const auto index = self->library->findJamIndex (oldName);
                       if (index < 0 || newName.isEmpty() || newName == oldName)
                           return;
                       if (self->library->renameJam (index, newName) < 0)
                       {
                           showMessage (self, "Rename failed",
                                        "A jam named \"" + newName +
                                            "\" already exists, or the name can't be used.");
                           return;
                       }
                       // The manager is told of the new name before the refresh below, so it does
                       // not go through that refresh still holding the old one.
                       if (self->jamManager != nullptr)
                           self->jamManager->noteJamRenamed (oldName, newName);
                       self->refreshLibraryBrowser();
                       self->updateFromState();
                   });
}

void RiffRecorderComponent::promptNewJamGroup (const juce::String& jamName)
{
    const juce::Component::SafePointer<RiffRecorderComponent> self (this);
    promptForText (this, "New Jam Group", "Group name:", "group", {},
                   [self, jamName] (juce::String group)
                   {
                       if (self == nullptr)
                           return;
                       // An empty group is how moveJamToGroup takes a jam out of its group, so it
                       // cannot serve as a name here. The two reserved names are refused in any
                       // case, "ungrouped" included, since a group so named could not be told from
                       // the built-in choices.
                       if (group.isEmpty() || group.equalsIgnoreCase ("All sessions") ||
                           group.equalsIgnoreCase ("Ungrouped"))
                       {
                           showMessage (
                               self, "Choose a group name",
                               "Enter a name for the group. All sessions and Ungrouped are reserved.");
                           return;
                       }
                       self->moveJamToGroup (jamName, group);
                   });
}

// Finds the jam by name, because callers reach this after a menu or prompt during which indices
// may have moved. An empty group means ungrouped. A jam that is gone is ignored.
void RiffRecorderComponent::moveJamToGroup (const juce::String& jamName, const juce::String& group)
{
    const auto index = library != nullptr ? library->findJamIndex (jamName) : -1;
    if (index < 0)
        return;
    // The manager's choices are refreshed whether or not the group was saved; the sidebar's rows
    // only when it was.
    const auto ok = library->setJamGroup (index, group);
    if (jamManager != nullptr)
        jamManager->refreshJamGroupChoices();
    if (!ok)
        showMessage (this, "Group could not be saved", "The group for this jam is unchanged.");
    else if (sidebar != nullptr)
        sidebar->refreshSessionRows();
}

// Only asks; the deletion happens in the callback, and only for result 1. The name is copied now
// because the entry pointer may not outlast the dialog.
void RiffRecorderComponent::confirmDeleteJam (int jam)
{
    const auto* entry = library != nullptr ? library->getJam (jam) : nullptr;
    if (entry == nullptr)
        return;
    const juce::Component::SafePointer<RiffRecorderComponent> self (this);
    const auto name = entry->name;
    ThemedDialogs::showConfirm (juce::MessageBoxIconType::NoIcon, "Delete Jam",
                                "Delete \"" + name + "\" and its audio? This cannot be undone.", this,
                                juce::ModalCallbackFunction::create (
                                    [self, name] (int result)
                                    {
                                        const juce::ScopeGuard afterwards{[self]
                                                                          { showLibrarySelection (self); }};
                                        if (result != 1 || self == nullptr || self->library == nullptr)
                                            return;
                                        const auto index = self->library->findJamIndex (name);
                                        if (index < 0)
                                            return;
                                        // Has to be read before deleteJam, because indices can
                                        // shift once an entry is gone. If jam 2 is loaded and
                                        // deleted, index 2 may afterwards mean the jam that
                                        // followed it, and the comparison below would go wrong.
                                        const auto loaded = self->loadedJamIndex();
                                        if (!self->library->deleteJam (index))
                                            return;
                                        reportKeptJamMedia (self, *self->library, name);
                                        if (self->jamManager != nullptr)
                                        {
                                            // The take now belongs to no saved jam; its next save makes a new
                                            // one.
                                            if (index == loaded)
                                                self->jamManager->forgetLoadedJam();
                                            self->jamManager->refreshLibrary();
                                        }
                                        self->refreshSidebar();
                                        if (self->sidebar != nullptr)
                                            self->sidebar->refreshSessionRows();
                                        // With the last jam deleted the manager has nothing left
                                        // to edit, so it is closed.
                                        if (self->managerShowing && self->library->getNumJams() == 0)
                                            self->showManager (false);
                                        self->updateFromState();
                                    }));
}

// True means that the confirmation was opened, not that a jam was deleted. Nothing happens while
// another modal component is up, so repeated requests do not stack dialogs.
bool RiffRecorderComponent::deleteChosenJam()
{
    if (library == nullptr || sidebar == nullptr || juce::Component::getCurrentlyModalComponent() != nullptr)
        return false;
    int jam = -1;
    // The highlighted row comes first, as a right-click can select a row without loading it. With
    // the manager or the loops showing, the session list is not what the user is looking at, so
    // its row is not used.
    if (!managerShowing && !sidebar->showsLoops())
        jam = sidebar->jamForRow (sidebar->sessionList.getSelectedRow());
    // Falls back on the library's selected jam only when no group filter or search text could be
    // hiding it. With a filter on and no row selected, jam stays -1 and the function returns
    // false, instead of offering to delete a jam that is not in view.
    if (jam < 0 &&
        (managerShowing || sidebar->showsLoops() ||
         (sidebar->groupFilter.getSelectedId() == 1 && sidebar->searchBox.getText().trim().isEmpty())))
        jam = library->getSelectedJamIndex();
    if (library->getJam (jam) == nullptr)
        return false;
    confirmDeleteJam (jam);
    return true;
}

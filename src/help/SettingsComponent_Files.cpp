// The settings page's actions on the user's data: the media folder line and its move, the manual
// backup and the restore of Default.
#include "help/MediaFolderMoveWindow.h"
#include "help/SettingsComponent.h"
#include "look/CorvaleLookAndFeel.h"
#include "look/ThemedDialogs.h"
#include "storage/UserMediaPaths.h"
#include "storage/UserProfileBackups.h"
#include "storage/UserProfileManager.h"

namespace
{
const juce::Colour errorRed{0xffe25555};

// The first few files a move kept in the old folder, for its status line.
juce::String keptNames (const juce::StringArray& files)
{
    // With five names the text is the first three, joined by commas, and " and 2 more"; with three
    // or fewer the list is complete and nothing is appended. An empty list gives an empty text.
    constexpr int shown = 3;
    juce::StringArray names;
    for (int i = 0; i < juce::jmin (shown, files.size()); ++i)
        names.add (files[i]);
    auto text = names.joinIntoString (", ");
    if (files.size() > shown)
        text << " and " << (files.size() - shown) << " more";
    return text;
}
// After the question: a capture may have started while it was open, and then nothing changes.
// Otherwise the profile is written first, so that its files name the media as they are now.
bool startMediaFolderChange (SettingsComponent& page)
{
    // An empty answer means that nothing stands in the way; any other text goes to the status line
    // as the error. False makes both confirm callbacks stop before the folder setting or a media
    // file is touched. With no blocker set the change goes ahead.
    if (page.mediaFolderChangeBlocker)
        if (const auto blocked = page.mediaFolderChangeBlocker(); blocked.isNotEmpty())
        {
            page.setStatus (blocked, true);
            return false;
        }
    if (page.onPersistProfile)
        page.onPersistProfile();
    return true;
}
} // namespace

// Asks for one file or folder without waiting: with the framework's chooser this returns at once
// and the answer comes later, so callers pass on what they need in the callback and guard the page
// with a SafePointer. A chooseFile that is set replaces the dialog entirely and then has the duty
// of calling answer itself.
void SettingsComponent::runFileChoice (FileChoice choice, const juce::File& start,
                                       std::function<void (juce::File)> answer)
{
    if (chooseFile)
    {
        chooseFile (choice, start, std::move (answer));
        return;
    }
    // Indexed by the value of FileChoice, so the titles must stay in the order of the enum:
    // backupToRestore is 2 and takes the third.
    const char* titles[] = {"Save recordings and jams in", "Back up Default profile",
                            "Restore Default profile backup"};
    auto chooser = std::make_shared<juce::FileChooser> (
        titles[(int)choice], start, choice == FileChoice::mediaFolder ? juce::String() : "*.zip");
    // The folder choice replaces this flag instead of adding to it, so that only directories can
    // be picked. The two backup choices keep it and add save or open mode; saving also asks before
    // an existing file is overwritten.
    int flags = juce::FileBrowserComponent::canSelectFiles;
    if (choice == FileChoice::mediaFolder)
        flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
    else if (choice == FileChoice::backupToWrite)
        flags |= juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting;
    else
        flags |= juce::FileBrowserComponent::openMode;
    // Held by the window alone: a chooser that held itself from its callback outlived a window
    // closed with its dialog open, and the framework's shutdown then freed the dialog it owns.
    activeChooser = chooser;
    // A cancelled dialog yields an empty File, which is why each answer on this page first
    // compares with juce::File().
    chooser->launchAsync (flags, [answer = std::move (answer)] (const juce::FileChooser& done)
                          { answer (done.getResult()); });
}

void SettingsComponent::refreshStoragePath()
{
    const auto root = UserMediaPaths::root();
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // A folder inside the home directory is shown relative to it, so Music/Takes under home
    // appears as just that. Any other folder, the home directory itself included, is shown with
    // its full path; the tooltip has the full path either way.
    const auto shown = root.isAChildOf (home) ? root.getRelativePathFrom (home) : root.getFullPathName();
    mediaFolderLabel.setText ("Recordings & jams: " + shown, juce::dontSendNotification);
    // Both branches set colour and tooltip, since the same label is refreshed again and again and
    // would otherwise keep the red of an earlier missing folder.
    if (UserMediaPaths::chosenRootMissing())
    {
        mediaFolderLabel.setColour (juce::Label::textColourId, errorRed);
        mediaFolderLabel.setTooltip (
            root.getFullPathName() +
            " isn't available (a drive unplugged?). Jams and riffs are not saved until "
            "it's back or you choose another folder.");
    }
    else
    {
        mediaFolderLabel.setColour (juce::Label::textColourId, CorvaleLookAndFeel::textDim);
        mediaFolderLabel.setTooltip (root.getFullPathName());
    }
    // The folder can't be changed while the current profile directory holds this file. It is
    // looked up on each refresh, so the button follows a change of profile only once this method
    // runs again.
    changeMediaButton.setEnabled (
        !UserProfileManager::currentDirectory().getChildFile ("demo_profile.xml").existsAsFile());
}

void SettingsComponent::chooseStorageFolder()
{
    // Asked before the chooser opens, so that the user doesn't pick a folder in vain.
    // startMediaFolderChange asks again after the confirmation, because neither dialog blocks and
    // the answer can be different by then.
    if (mediaFolderChangeBlocker)
        if (const auto blocked = mediaFolderChangeBlocker(); blocked.isNotEmpty())
        {
            setStatus (blocked, true);
            return;
        }
    // The page can be destroyed while the dialog is open; the SafePointer then turns null and the
    // answer is dropped. Capturing this would leave a dangling pointer.
    juce::Component::SafePointer<SettingsComponent> safe (this);
    runFileChoice (FileChoice::mediaFolder, UserMediaPaths::root(),
                   [safe] (juce::File chosen)
                   {
                       if (chosen == juce::File() || safe == nullptr)
                           return;
                       // What is confirmed and used from here on is the folder that targetFor
                       // returns for the choice, which need not be the chosen one.
                       safe->confirmStorageFolder (MediaFolderMover::targetFor (chosen));
                   });
}

// Sorts the target into one of three ways: a folder to be taken as it is goes to
// confirmFolderInPlace, one with a problem ends in a message, and the rest is confirmed and then
// copied. The in-place test comes first because that way has its own check, problemTakingInPlace,
// and must not be refused by the one for moves.
void SettingsComponent::confirmStorageFolder (const juce::File& target)
{
    const auto old = UserMediaPaths::root();
    if (MediaFolderMover::takesInPlace (old, target))
    {
        confirmFolderInPlace (old, target);
        return;
    }
    if (const auto problem = MediaFolderMover::problemWith (old, target); problem.isNotEmpty())
    {
        ThemedDialogs::showMessage (juce::MessageBoxIconType::WarningIcon, "Recordings Folder", problem, this,
                                    nullptr);
        return;
    }
    // Only the wording depends on this. An empty old folder takes the same path through the copy
    // and ends with "Recordings folder changed", as no file was moved.
    const bool hasMedia = MediaFolderMover::hasContent (old);
    const juce::String title = hasMedia ? "Move Files" : "Change Folder";
    const auto message =
        hasMedia ? "Move your recordings, jams, riffs and loops to\n" + target.getFullPathName() +
                       "?\n\nAnything else in " + old.getFullPathName() + " stays where it is."
                 : "Save new recordings, jams, riffs and loops in\n" + target.getFullPathName() + "?";

    juce::Component::SafePointer<SettingsComponent> safe (this);
    ThemedDialogs::showConfirm (
        juce::MessageBoxIconType::QuestionIcon, title, message, this,
        juce::ModalCallbackFunction::create (
            [safe, old, target] (int result)
            {
                // The order of the tests matters: the page must be known to exist before it is
                // dereferenced, and startMediaFolderChange comes last because it writes the
                // profile, which must not happen after a Cancel.
                if (result != 1 || safe == nullptr || !startMediaFolderChange (*safe))
                    return;
                MediaFolderMover::copyWithProgress (
                    old, target,
                    [safe, old, target] (MediaFolderMover::Result outcome)
                    {
                        // The move has three stages: copy, save the new root, complete. The
                        // setting is saved only if no file failed or conflicted, and completeMove
                        // waits for the saved setting, so a setting that can't be written leaves
                        // the old folder in use and the copy is discarded.
                        bool done = false, settingSaved = true;
                        if (outcome.failed.isEmpty() && outcome.conflicts.isEmpty())
                        {
                            settingSaved = UserMediaPaths::setChosenRoot (target);
                            if (settingSaved)
                            {
                                MediaFolderMover::completeMove (old, target, outcome);
                                done = true;
                            }
                            else
                                MediaFolderMover::discardCopy (target, outcome);
                        }
                        // Tested only now, so that a copy finished after the page was closed is
                        // still completed or discarded. The lines above therefore must not use the
                        // page.
                        if (safe == nullptr)
                            return;
                        // The owner hears of the new folder only when the move was completed, and
                        // before the status is set, so the result of the move is the last text
                        // written here.
                        if (done && safe->onMediaFolderMoved)
                            safe->onMediaFolderMoved (old, target);
                        safe->refreshStoragePath();

                        // One message is shown, the first that applies, from nothing moved to full
                        // success. With 12 files moved, one changed and two originals left behind,
                        // only the changed file is reported. A completed move that left something
                        // in the old folder is still shown as an error, so that the user notices
                        // it.
                        if (!outcome.conflicts.isEmpty())
                            safe->setStatus ("Nothing moved: the new folder already has " +
                                                 outcome.conflicts[0] +
                                                 (outcome.conflicts.size() >= 2 ? " and other files" : "") +
                                                 ". Choose an empty folder.",
                                             true);
                        else if (!outcome.failed.isEmpty())
                            safe->setStatus ("Nothing moved: could not copy " + outcome.failed[0] +
                                                 ". Your recordings and jams are still in the old folder.",
                                             true);
                        else if (!settingSaved)
                            safe->setStatus ("Could not save the new folder setting; nothing was moved.",
                                             true);
                        else if (!outcome.changed.isEmpty())
                            safe->setStatus ("Moved " + juce::String (outcome.moved) + " files; " +
                                                 keptNames (outcome.changed) +
                                                 " changed during the move and stayed in " +
                                                 old.getFullPathName() + ".",
                                             true);
                        else if (outcome.leftBehind >= 1)
                            safe->setStatus ("Moved; " + juce::String (outcome.leftBehind) +
                                                 " originals could not be removed from the old folder.",
                                             true);
                        else if (outcome.moved >= 1)
                            safe->setStatus ("Moved " + juce::String (outcome.moved) + " files", false);
                        else
                            safe->setStatus ("Recordings folder changed", false);
                    });
            }));
}

// Switches to a folder that already holds media, without copying. It is also the way back to the
// current folder: old and target are then equal and the question asks whether to use it "again".
void SettingsComponent::confirmFolderInPlace (const juce::File& old, const juce::File& target)
{
    if (const auto problem = MediaFolderMover::problemTakingInPlace (old, target); problem.isNotEmpty())
    {
        ThemedDialogs::showMessage (juce::MessageBoxIconType::WarningIcon, "Recordings Folder", problem, this,
                                    nullptr);
        return;
    }
    const auto message =
        old == target
            ? "Use " + target.getFullPathName() + " as your recordings and jams folder again?"
            : "Use the recordings and jams already in\n" + target.getFullPathName() +
                  "?\n\nYour jams are used as they are there. Nothing is moved or merged: what is in " +
                  old.getFullPathName() + " stays there.";

    juce::Component::SafePointer<SettingsComponent> safe (this);
    ThemedDialogs::showConfirm (
        juce::MessageBoxIconType::QuestionIcon, "Use Folder", message, this,
        juce::ModalCallbackFunction::create (
            [safe, target] (int result)
            {
                if (result != 1 || safe == nullptr || !startMediaFolderChange (*safe))
                    return;
                // The setting is the only thing changed on this path, so a failure needs nothing
                // undone and the owner isn't told of a change.
                if (!UserMediaPaths::setChosenRoot (target))
                {
                    safe->setStatus ("Could not save the new folder setting; nothing changed.", true);
                    return;
                }
                // Nothing moved: the library and the takes are only read again from the folder.
                if (safe->onMediaFolderMoved)
                    safe->onMediaFolderMoved (target, target);
                safe->refreshStoragePath();
                safe->setStatus ("Recordings and jams are in " + target.getFullPathName(), false);
            }));
}

void SettingsComponent::chooseBackup()
{
    // Written before the chooser opens, so that the backup is made from the settings in use and
    // not from those last saved.
    if (onPersistProfile)
        onPersistProfile();
    juce::Component::SafePointer<SettingsComponent> safe (this);
    runFileChoice (FileChoice::backupToWrite, UserProfileManager::suggestedBackupFile(),
                   [safe] (juce::File zip)
                   {
                       if (zip == juce::File() || safe == nullptr)
                           return;
                       juce::String error;
                       // A failure without an error text still gets a message, as an empty status
                       // would look as if nothing had happened.
                       if (UserProfileManager::writeBackup (zip, error))
                           safe->setStatus ("Backup saved", false);
                       else
                           safe->setStatus (error.isNotEmpty() ? error : juce::String ("Backup failed"),
                                            true);
                   });
}

void SettingsComponent::chooseRestore()
{
    juce::Component::SafePointer<SettingsComponent> safe (this);
    runFileChoice (
        FileChoice::backupToRestore, UserProfileManager::backupsRoot(),
        [safe] (juce::File zip)
        {
            if (zip == juce::File() || safe == nullptr)
                return;
            // Not deleted here: the last argument of enterModalState makes the window delete
            // itself when it is dismissed. Its callback therefore captures the page and the file,
            // not the window.
            auto* alert = new juce::AlertWindow (
                "Restore Default profile",
                "Replace the current Default settings with this backup? A safety backup of the current "
                "settings will be saved first.",
                juce::MessageBoxIconType::WarningIcon, safe.getComponent());
            alert->addButton ("Restore", 1, juce::KeyPress (juce::KeyPress::returnKey));
            alert->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
            alert->enterModalState (true,
                                    juce::ModalCallbackFunction::create (
                                        [safe, zip] (int result)
                                        {
                                            // Return gives 1 and Escape 0, the values of the two
                                            // buttons. Anything but 1 leaves the profile as it is.
                                            if (result == 1 && safe != nullptr)
                                                safe->restoreFrom (zip);
                                        }),
                                    true);
        });
}

void SettingsComponent::restoreFrom (const juce::File& zip)
{
    // This has to come before the restore: the safety backup promised in the question should hold
    // the current settings, and a write afterwards could put them over the restored ones.
    if (onPersistProfile)
        onPersistProfile();
    juce::String error;
    if (!UserProfileManager::restoreBackupToDefault (zip, error))
    {
        setStatus (error.isNotEmpty() ? error : juce::String ("Restore failed"), true);
        return;
    }
    // Reached only after a successful restore. The owner takes in the restored profile first, then
    // the page is refreshed to show it, and the status comes last so that neither step can replace
    // it.
    if (onProfileRestored)
        onProfileRestored();
    refresh();
    setStatus ("Restored into Default", false);
}

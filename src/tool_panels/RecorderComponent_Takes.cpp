/*
 * Handles the files behind the recorder's takes: it lists those of the current song and renames,
 * trashes, saves, loads and plays them. Two fields tie the steps together: currentTakeFile is the
 * file that stands for the take now in the recorder, empty when there is none, and dubUndo
 * remembers which files and label to go back to when a dub is undone. Each successful change on
 * disk ends in refreshTakeList, which reads the folder again and selects the current take's row.
 * Dialogs run asynchronously, so their callbacks hold a weak reference to the panel and test it
 * before acting.
 */
#include "tool_panels/RecorderComponent.h"

#include "core/FileExtensions.h"
#include "look/CorvaleLookAndFeel.h"
#include "look/ThemedDialogs.h"
#include "platform/DesktopOpen.h"
#include "platform/Trash.h"
#include "practice/PracticePlayer.h"
#include "storage/UserMediaPaths.h"

namespace
{
using LF = CorvaleLookAndFeel;
using State = AudioRecorder::State;

// The same endings in two notations: this one filters the take list and drops, the next one the
// load dialog. Keep them in step, or a format could be listed and dropped but not offered in the
// dialog.
const char* const recorderExtensions = "wav;aif;aiff;flac;ogg;mp3;m4a";
const char* const recorderWildcards = "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3;*.m4a";

// Filled on the first call and then shared by the duration lookup and the loader; the count test
// keeps later calls from registering the formats twice.
juce::AudioFormatManager& recorderFormats()
{
    static juce::AudioFormatManager formats;
    if (formats.getNumKnownFormats() == 0)
        registerPracticeAudioFormats (formats);
    return formats;
}

// Used for both the drag highlight and the drop, so the two accept the same endings. Whether the
// audio can be decoded shows later, when loadAndPlay tries it.
bool isRecorderAudio (const juce::File& file)
{
    return FileExtensions::isOneOf (file, recorderExtensions);
}

// Cuts one known ending off the label; false when none applies.
bool stripOneEnding (juce::String& label)
{
    // "_practice_mix" must stand before "_mix": the other way round, "Solo_practice_mix" would
    // lose just "_mix" and keep a "_practice" that no further pass removes.
    for (auto* ending : {" - Practice Mix", " - Mix", "_practice_mix", "_mix"})
        if (label.endsWithIgnoreCase (ending))
        {
            // strlen counts bytes, which equals the character count here because the endings are
            // plain ASCII.
            label = label.dropLastCharacters ((int)strlen (ending));
            return true;
        }
    // Markers must be given in lower case, since they are searched in a lower-case copy while the
    // cut is made in the label itself. Digits alone may follow: "Riff - Dub 3" has the marker at 4
    // and "3" behind it, leaving "Riff", while "Riff - dub idea" stays whole.
    auto cutNumbered = [&label] (const juce::String& marker)
    {
        const auto at = label.toLowerCase().lastIndexOf (marker);
        if (at < 0)
            return false;
        const auto digits = label.substring (at + marker.length());
        if (digits.isEmpty() || !digits.containsOnly ("0123456789"))
            return false;
        label = label.substring (0, at);
        return true;
    };
    return cutNumbered (" - dub ") || cutNumbered ("_dub");
}
} // namespace

juce::File RecorderComponent::recordingsFolder() const
{
    return recorder.getRecordingsDirectory();
}

// An unset callback and a blank title both give an empty string, which refreshTakeList shows as
// the plain TAKES heading.
juce::String RecorderComponent::currentSongTitle() const
{
    return getSongTitle ? getSongTitle().trim() : juce::String();
}

void RecorderComponent::reportFailure (const juce::String& heading, const juce::String& message)
{
    ThemedDialogs::showMessage (juce::MessageBoxIconType::WarningIcon, heading, message, this, nullptr);
    keepDialogAbovePinnedWindow();
}

// Call this straight after opening a dialog, because it acts on whichever component is modal at
// that moment. Without the isPinnedOnTop callback the dialog keeps the setting it was opened with.
void RecorderComponent::keepDialogAbovePinnedWindow()
{
    if (isPinnedOnTop == nullptr)
        return;
    const auto pinned = isPinnedOnTop();
    auto* dialog = juce::Component::getCurrentlyModalComponent();
    if (dialog != nullptr && dialog->isOnDesktop() && dialog->isAlwaysOnTop() != pinned)
        dialog->setAlwaysOnTop (pinned);
}

// ---------------------------------------------------------------------------------------------
void RecorderComponent::refreshTakeList()
{
    // Rebuilt from disk every time, so files added or removed outside the panel appear at the next
    // refresh.
    takeFiles.clear();
    listedSongTitle = currentSongTitle();
    const auto folder = recorder.getTakeFolder (listedSongTitle);
    takesLabel.setText (listedSongTitle.isEmpty() ? juce::String ("TAKES")
                                                  : "TAKES  -  " + listedSongTitle.toUpperCase(),
                        juce::dontSendNotification);

    // If the take's file is gone from its path, the same file name is tried in this song's folder,
    // which covers a folder that has moved. Failing that the reference is dropped, so that later
    // steps don't take a vanished file for the take's own.
    if (currentTakeFile != juce::File() && !currentTakeFile.existsAsFile())
    {
        const auto moved = folder.getChildFile (currentTakeFile.getFileName());
        currentTakeFile = moved.existsAsFile() ? moved : juce::File();
    }

    if (folder.isDirectory())
    {
        auto found = FileExtensions::filesIn (folder, recorderExtensions);
        // Sorting newest first has to precede the cap below: with 250 files the list keeps the 200
        // most recently modified and leaves out the 50 oldest.
        std::sort (found.begin(), found.end(),
                   [] (const juce::File& a, const juce::File& b)
                   { return a.getLastModificationTime() > b.getLastModificationTime(); });
        for (int i = 0; i < juce::jmin (found.size(), maximumListedTakes); ++i)
            takeFiles.add (found[i]);
    }

    // The list box must learn the new row count before a row is selected, or a row beyond the old
    // count would be refused.
    takeList.updateContent();
    const auto index = takeFiles.indexOf (currentTakeFile);
    // File index 0 sits in row 1, below the "New take" row, hence the + 1. The row is selected
    // without scrolling and replaces any other selection, so a multiple selection doesn't outlive
    // a refresh.
    if (recorder.hasTake() && currentTakeFile != juce::File() && index >= 0)
        takeList.selectRow (index + 1, true, true);
    else
        takeList.deselectAllRows();
    repaint();
}

// The extra row is "New take" at row 0, so even an empty folder gives one row.
int RecorderComponent::getNumRows()
{
    return takeFiles.size() + 1;
}

// Turns a row into its file. With three takes, rows 1 to 3 give files 0 to 2; row 0, a negative
// row and row 4 give an empty File, which callers test for instead of checking the range
// themselves.
juce::File RecorderComponent::takeForRow (int row) const
{
    return row >= 1 && row <= takeFiles.size() ? takeFiles[row - 1] : juce::File();
}

juce::Array<juce::File> RecorderComponent::selectedTakes() const
{
    juce::Array<juce::File> files;
    const auto rows = takeList.getSelectedRows();
    // A selected "New take" row maps to an empty File and is left out, so the result can be empty
    // although a row is selected.
    for (int i = 0; i < rows.size(); ++i)
        if (auto file = takeForRow (rows[i]); file != juce::File())
            files.add (file);
    return files;
}

// Painting asks for this on every visible row, so the length is cached by path and read again only
// when the modification time differs. A file that can't be read is cached too, as 0 seconds, and
// isn't opened again until it changes.
double RecorderComponent::takeSeconds (const juce::File& file)
{
    const auto modified = file.getLastModificationTime();
    const auto path = file.getFullPathName();
    if (auto found = takeInfo.find (path); found != takeInfo.end() && found->second.modified == modified)
        return found->second.seconds;
    double seconds = 0.0;
    // Length is samples over rate: 441000 samples at 44100 Hz give 10 seconds. The rate test
    // avoids a division by zero.
    if (std::unique_ptr<juce::AudioFormatReader> reader (recorderFormats().createReaderFor (file));
        reader != nullptr)
        seconds = reader->sampleRate > 0.0 ? (double)reader->lengthInSamples / reader->sampleRate : 0.0;
    takeInfo[path] = {modified, seconds};
    return seconds;
}

void RecorderComponent::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    const auto state = recorder.getState();
    if (row == 0)
    {
        // This decides the colour alone: accented when there is a take to close and the recorder
        // is idle or playing. Clicks on a dimmed row are still handled in listBoxItemClicked.
        const auto live = recorder.hasTake() && (state == State::idle || state == State::playing);
        g.setFont (LF::uiFont (13.5f));
        g.setColour (live ? LF::accent : LF::textDim);
        g.drawText ("+  New take", 6, 0, juce::jmax (width - 12, 0), height, juce::Justification::centredLeft,
                    true);
        return;
    }
    const auto file = takeForRow (row);
    if (file == juce::File())
        return;
    if (selected)
    {
        g.setColour (LF::accent.withAlpha (0.18f));
        g.fillRoundedRectangle (0.0f, 1.0f, (float)width - 4.0f, (float)height - 2.0f, 5.0f);
    }
    // Rounding to whole seconds comes before the split into minutes, so 59.6 seconds shows as 1:00
    // and not 0:60.
    const auto seconds = juce::roundToInt (takeSeconds (file));
    // Reserves 44 pixels for the time and 6 at the right edge. At a width of 200 the time starts
    // at 150, and the name runs from 6 to 144, leaving a 6 pixel gap; a very narrow row gives the
    // name zero width instead of a negative one.
    const auto durationLeft = width - 6 - 44;
    g.setFont (LF::uiFont (12.0f));
    g.setColour (LF::textDim);
    g.drawText (juce::String::formatted ("%d:%02d", seconds / 60, seconds % 60), durationLeft, 0, 44, height,
                juce::Justification::centredRight, false);
    g.setFont (LF::uiFont (13.5f));
    g.setColour (file == currentTakeFile && recorder.hasTake() ? LF::accent
                                                               : LF::textPrimary.withAlpha (0.92f));
    g.drawText (file.getFileNameWithoutExtension(), 6, 0, juce::jmax (0, durationLeft - 6 - 6), height,
                juce::Justification::centredLeft, true);
}

juce::String RecorderComponent::getTooltipForRow (int row)
{
    if (row == 0)
        return "Close this take (it stays in the list), so REC records a fresh take instead of a dub";
    // The row is painted without the extension, so the full name here tells "Riff.wav" from
    // "Riff.flac". A row without a file gives an empty tooltip.
    return takeForRow (row).getFileName();
}

void RecorderComponent::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    if (row == 0)
    {
        // With no take there is nothing to close, so the click just reads the folder again, which
        // also clears the selection it put on this row.
        if (recorder.hasTake())
            startNewTake();
        else
            refreshTakeList();
        return;
    }
    const auto file = takeForRow (row);
    if (file == juce::File())
        return;
    // Only the right button opens the menu here: on Linux Ctrl stands for Command, so Ctrl+click
    // (like Shift+click) adds takes to the selection on purpose and does nothing more.
    if (event.mods.isPopupMenu())
    {
        showTakeMenu (row);
        return;
    }
    if (event.mods.isShiftDown() || event.mods.isCommandDown())
        return;
    // Clicking the take already in the recorder starts or stops it. Loading it again would go
    // through loadAndPlay, which discards the dub undo record.
    if (file == currentTakeFile && recorder.hasTake())
        togglePlayback();
    else
        loadAudioFile (file);
}

// Unlike a click, Return on the current take loads it from its file again instead of toggling
// playback.
void RecorderComponent::returnKeyPressed (int lastRowSelected)
{
    if (lastRowSelected == 0)
        startNewTake();
    else if (auto file = takeForRow (lastRowSelected); file != juce::File())
        loadAudioFile (file);
}

// The row passed in is ignored: the whole selection is deleted. With just "New take" selected the
// array is empty and deleteTakeFiles returns at once.
void RecorderComponent::deleteKeyPressed (int)
{
    deleteTakeFiles (selectedTakes());
}

void RecorderComponent::showTakeMenu (int row)
{
    const auto clicked = takeForRow (row);
    // A right-click inside the selection offers to delete all of it; one outside targets the
    // clicked take alone. With takes 1 to 3 selected, clicking 2 targets three files and clicking
    // 5 targets one. Play, rename and reveal use the clicked take in either case.
    auto targets = selectedTakes();
    if (!takeList.isRowSelected (row) || !targets.contains (clicked))
        targets = {clicked};

    juce::PopupMenu menu;
    menu.addItem (1, "Play");
    menu.addItem (2, "Rename...", targets.size() == 1);
    menu.addItem (3, "Show in file manager");
    menu.addSeparator();
    menu.addItem (4, targets.size() == 1 ? juce::String ("Delete...")
                                         : "Delete " + juce::String (targets.size()) + " takes...");

    // The callback keeps copies of the files, not row numbers, because the list may be rebuilt
    // while the menu is open and a row could then mean another take.
    juce::WeakReference<RecorderComponent> weak (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&takeList).withMousePosition(),
                        [weak, clicked, targets] (int result)
                        {
                            if (weak == nullptr || !clicked.existsAsFile())
                                return;
                            if (result == 1)
                                weak->loadAudioFile (clicked);
                            else if (result == 2)
                                weak->renameTakeFile (clicked);
                            else if (result == 3 && !DesktopOpen::reveal (clicked))
                                weak->reportFailure ("Could not show take",
                                                     "The file manager could not be started.");
                            else if (result == 4)
                                weak->deleteTakeFiles (targets);
                        });
}

void RecorderComponent::renameTakeFile (const juce::File& file)
{
    auto* dialog = new juce::AlertWindow ("Rename take", {}, juce::MessageBoxIconType::NoIcon, this);
    dialog->addTextEditor ("name", file.getFileNameWithoutExtension(), "Name");
    dialog->addButton ("Rename", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    ThemedDialogs::compactForm (*dialog, 320);
    if (isPinnedOnTop != nullptr)
        dialog->setAlwaysOnTop (isPinnedOnTop());

    juce::WeakReference<RecorderComponent> weak (this);
    juce::Component::SafePointer<juce::AlertWindow> safeDialog (dialog);
    // The last argument makes JUCE delete the dialog once it is dismissed, so nothing here deletes
    // it, and the typed name is read through a SafePointer.
    dialog->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [weak, safeDialog, file] (int result)
                                 {
                                     if (result == 1 && weak != nullptr && safeDialog != nullptr)
                                         weak->applyRename (file, safeDialog->getTextEditorContents ("name"));
                                 }),
                             true);
}

void RecorderComponent::applyRename (const juce::File& file, const juce::String& typed)
{
    auto name = juce::File::createLegalFileName (typed.trim());
    // Windows doesn't keep trailing dots or spaces in file names. "Riff ." loses the dot, then the
    // space, and becomes "Riff"; a name made of dots alone ends up empty and the rename is dropped
    // without a message.
    while (name.endsWithChar ('.') || name.endsWithChar (' '))
        name = name.dropLastCharacters (1);
    if (name.isEmpty() || name == file.getFileNameWithoutExtension())
        return;
    const auto target = file.getSiblingFile (name + file.getFileExtension());
    // The existence test must come first, since moveFileTo replaces a file already at the target
    // and another take would be lost.
    if (!target.exists() && file.moveFileTo (target))
    {
        // The cached length is keyed by path; the next paint looks it up again under the new name.
        takeInfo.erase (file.getFullPathName());
        if (file == currentTakeFile)
        {
            // The recorder's label follows the file name, because suggestedSaveName builds later
            // names from that label.
            currentTakeFile = target;
            recorder.setTakeLabel (name);
        }
        // An undo should still return to the pre-dub take, so its record follows the rename.
        if (file == dubUndo.previousTake)
            dubUndo.previousTake = target;
        // Emptying this keeps undoLastDub from trashing a dub file the user has given a name of
        // its own.
        if (file == dubUndo.dubTake)
            dubUndo.dubTake = juce::File();
        refreshTakeList();
        updateFromState();
        return;
    }
    reportFailure ("Could not rename take", target.exists() ? "A take with that name already exists."
                                                            : "The file is in use or read-only.");
}

void RecorderComponent::deleteTakeFile (const juce::File& file)
{
    deleteTakeFiles ({file});
}

void RecorderComponent::deleteTakeFiles (const juce::Array<juce::File>& files)
{
    // Refused while capturing, and tested again in the callback, because recording may have begun
    // while the question was open.
    if (isCapturing() || files.isEmpty())
        return;
    const auto one = files.size() == 1;
    const auto message = one ? "Move \"" + files[0].getFileNameWithoutExtension() + "\" to the Trash?"
                             : "Move these " + juce::String (files.size()) + " takes to the Trash?";
    juce::WeakReference<RecorderComponent> weak (this);
    ThemedDialogs::showConfirm (juce::MessageBoxIconType::WarningIcon, one ? "Delete Take" : "Delete Takes",
                                message, this,
                                juce::ModalCallbackFunction::create (
                                    [weak, files] (int result)
                                    {
                                        if (result == 1 && weak != nullptr && !weak->isCapturing())
                                            weak->moveTakesToTrash (files);
                                    }));
    keepDialogAbovePinnedWindow();
}

void RecorderComponent::moveTakesToTrash (const juce::Array<juce::File>& files)
{
    int failed = 0;
    for (auto& file : files)
    {
        // A file that can't be moved is counted and keeps its place and records; the remaining
        // files are still tried.
        if (!Trash::moveToTrash (file))
        {
            ++failed;
            continue;
        }
        takeInfo.erase (file.getFullPathName());
        // previousWasFiled stays true on purpose: together with the empty path it tells
        // undoLastDub that the file existed and is now gone.
        if (file == dubUndo.previousTake)
            dubUndo.previousTake = juce::File();
        // Trashing the current take's file also empties the recorder, and with that the dub record
        // has nothing left to undo.
        if (file == currentTakeFile)
        {
            recorder.clearTake();
            currentTakeFile = juce::File();
            dubUndo = {};
        }
    }
    refreshTakeList();
    updateFromState();
    if (failed > 0)
        reportFailure (failed == 1 ? juce::String ("Could not delete take")
                                   : "Could not delete " + juce::String (failed) + " takes",
                       "The file is in use or read-only.");
}

// ---------------------------------------------------------------------------------------------
juce::String RecorderComponent::suggestedSaveName (AudioRecorder::SaveContent content) const
{
    auto label = recorder.getTakeLabel();
    if (label.isEmpty())
        label = "Take";
    // Strips until nothing matches, so endings don't pile up from one save to the next: "Riff -
    // Mix - dub 2" becomes "Riff - Mix", then "Riff". Each successful pass shortens the label, so
    // the loop ends.
    while (stripOneEnding (label))
    {
    }
    // Builds the ending from the content: a dub count of 3 gives " - Dub 3", and 0 is raised to 1.
    // A mix is marked as such only when a dub is involved; a plain take keeps its bare label.
    if (content == AudioRecorder::practiceMix)
        label << " - Practice Mix";
    else if (content == AudioRecorder::dubOnly)
        label << " - Dub " << juce::jmax (1, recorder.getCommittedDubCount());
    else if (recorder.hasSeparableDub() || recorder.getCommittedDubCount() > 0)
        label << " - Mix";
    return label + ".wav";
}

// Asks up to two questions before the file chooser: dub or mix when the dub can be separated, then
// with or without backing when there is a practice capture. Choosing the dub alone skips the
// second question.
void RecorderComponent::saveTake()
{
    const auto state = recorder.getState();
    if ((state != State::idle && state != State::playing) || !recorder.hasTake())
        return;
    if (!recorder.hasSeparableDub())
    {
        promptPracticeMixChoice();
        return;
    }
    juce::WeakReference<RecorderComponent> weak (this);
    juce::AlertWindow::showYesNoCancelBox (
        juce::MessageBoxIconType::QuestionIcon, "Save dubbed take",
        "Save only the new dub layer, or the mix of the original audio plus the dub?", "Save Mix",
        "Save Dub Only", "Cancel", this,
        juce::ModalCallbackFunction::create (
            [weak] (int result)
            {
                if (weak == nullptr)
                    return;
                // The box gives 1 for the first button, 2 for the second and 0 for Cancel, which
                // matches neither branch and ends the save.
                if (result == 1)
                    weak->promptPracticeMixChoice();
                else if (result == 2)
                    weak->promptSaveChooser (AudioRecorder::dubOnly);
            }));
    keepDialogAbovePinnedWindow();
}

void RecorderComponent::promptPracticeMixChoice()
{
    // Without a practice capture there is no choice to offer, so the chooser opens for the mix
    // directly.
    if (!recorder.hasPracticeCapture())
    {
        promptSaveChooser (AudioRecorder::mix);
        return;
    }
    juce::WeakReference<RecorderComponent> weak (this);
    juce::AlertWindow::showYesNoCancelBox (
        juce::MessageBoxIconType::QuestionIcon, "Save practice take",
        "Include the Practice backing track in the saved take?", "With Backing Track", "Take Only", "Cancel",
        this,
        juce::ModalCallbackFunction::create (
            [weak] (int result)
            {
                if (weak == nullptr || result == 0)
                    return;
                weak->promptSaveChooser (result == 1 ? AudioRecorder::practiceMix : AudioRecorder::mix);
            }));
    keepDialogAbovePinnedWindow();
}

void RecorderComponent::promptSaveChooser (AudioRecorder::SaveContent content)
{
    const auto name = suggestedSaveName (content);
    juce::String heading = content == AudioRecorder::practiceMix ? "Save practice mix"
                           : content == AudioRecorder::dubOnly   ? "Save dub layer"
                           : name.containsIgnoreCase (" - Mix")  ? "Save mix"
                                                                 : "Save take";
    // Starts beside the take's own file when that exists, otherwise in the folder for the
    // recorder's own title, which need not be the song listed now.
    const auto takeFolder = currentTakeFile.existsAsFile()
                                ? currentTakeFile.getParentDirectory()
                                : recorder.getTakeFolder (recorder.getRecordingTitle());
    // With the media drive away the dialog opens where a save can go, and says why.
    const auto folder = UserMediaPaths::reachableFolder (takeFolder);
    if (folder != takeFolder)
        heading << " (the media folder is missing)";
    // Held in a member because the chooser must outlive launchAsync; as a local it would be
    // destroyed before the user picked a file.
    chooser = std::make_unique<juce::FileChooser> (heading, folder.getChildFile (name), "*.wav");
    juce::WeakReference<RecorderComponent> weak (this);
    chooser->launchAsync (
        juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
            juce::FileBrowserComponent::warnAboutOverwriting,
        [weak, content] (const juce::FileChooser& closed)
        {
            const auto chosen = closed.getResult();
            if (weak == nullptr || chosen == juce::File())
                return;
            // ".wav" is added to a name typed without it: the question about
            // replacing a file is asked about that name.
            ThemedDialogs::askBeforeReplacing (
                chosen, "wav", weak.get(),
                [weak, content] (juce::File target)
                {
                    if (weak == nullptr || target == juce::File())
                        return;
                    if (weak->saveTakeTo (target, content))
                        return;
                    if (UserMediaPaths::insideMissingRoot (target))
                        weak->reportFailure ("Could not save take",
                                             "The media folder " + UserMediaPaths::root().getFullPathName() +
                                                 " is missing, so the take was not "
                                                 "written. Save it to another folder.");
                    else
                        weak->reportFailure ("Could not save take", "The take could not be written to " +
                                                                        target.getFileName() +
                                                                        ". Nothing was changed.");
                });
            // Needed again here: the call at the end of this method runs while the chooser is
            // still open, before any question about replacing a file can appear.
            if (weak != nullptr)
                weak->keepDialogAbovePinnedWindow();
        });
    keepDialogAbovePinnedWindow();
}

bool RecorderComponent::saveTakeTo (const juce::File& target, AudioRecorder::SaveContent content)
{
    // Writing comes before every other change, so a failed write leaves the old file,
    // currentTakeFile and dubUndo as they were.
    if (!recorder.writeTakeToFile (target, content))
        return false;
    // The pre-dub take's own file now holds this save: for an undo it is gone.
    if (dubUndo.valid && dubUndo.previousWasFiled && target == dubUndo.previousTake)
        dubUndo.previousTake = juce::File();
    // A mix saved inside the recordings folder becomes the take's own file and the former one goes
    // to the Trash. A dub layer, a practice mix or a save elsewhere is an extra copy, and
    // currentTakeFile stays.
    if (content == AudioRecorder::mix && target.isAChildOf (recordingsFolder()))
    {
        const auto old = currentTakeFile;
        // Without the old != target test, saving over the current file would trash the save just
        // written. If the Trash refuses the old file it stays in the list, and the new one becomes
        // current all the same.
        if (old.existsAsFile() && old != target && Trash::moveToTrash (old))
        {
            takeInfo.erase (old.getFullPathName());
            if (dubUndo.dubTake == old)
                dubUndo.dubTake = juce::File();
        }
        currentTakeFile = target;
    }
    refreshTakeList();
    updateFromState();
    return true;
}

void RecorderComponent::keepFinishedTake()
{
    if (!recorder.hasTake() || !recorder.hasUnsavedTake())
        return;
    // Tested before a path is chosen: the take stays unsaved in the recorder, and the message
    // points to the save button.
    if (UserMediaPaths::chosenRootMissing())
    {
        reportFailure ("Take not saved",
                       "The media folder is missing, so the take was not written. It is kept in "
                       "the recorder: save it to another folder with the save button.");
        return;
    }
    // Read before the write and before currentTakeFile is replaced, since dubUndo has to hold the
    // file and label from before the dub.
    const auto separableDub = recorder.hasSeparableDub();
    const auto oldFile = currentTakeFile;
    const auto oldLabel = recorder.getTakeLabel();
    // A dub is filed next to the take it was played over, even if another song is current by now;
    // other takes go to the folder for the recorder's title.
    const auto folder = separableDub && oldFile.existsAsFile()
                            ? oldFile.getParentDirectory()
                            : recorder.getTakeFolder (recorder.getRecordingTitle());
    auto file = folder.getChildFile (suggestedSaveName (AudioRecorder::mix));
    // Adds a bracketed number to a name already in use, so this automatic save doesn't overwrite
    // an earlier take.
    if (file.exists())
        file = file.getNonexistentSibling (true);
    if (!recorder.writeTakeToFile (file, AudioRecorder::mix))
    {
        reportFailure ("Take not saved",
                       "The take could not be written to " + folder.getFullPathName() +
                           ". It is kept in the recorder: save it elsewhere with the save button.");
        return;
    }
    currentTakeFile = file;
    // The last field separates a take that had a file from one that never had, as both may later
    // show an empty previousTake. A take without a separable dub clears the record, so an older
    // dub can't be applied to it.
    if (separableDub)
        dubUndo = {true, oldFile, file, oldLabel, oldFile != juce::File()};
    else
        dubUndo = {};
    refreshTakeList();
}

void RecorderComponent::undoLastDub()
{
    if (!recorder.canUndoLastDub())
        return;
    // The recorder takes back the audio first; the rest brings files and label into line, and is
    // skipped when no dub record is held.
    recorder.undoLastDub();
    if (dubUndo.valid)
    {
        if (dubUndo.previousWasFiled && !dubUndo.previousTake.existsAsFile())
        {
            // The pre-dub take's file is gone: the recorder holds its only copy now, and the
            // dub's file stays as the last one on disk.
            currentTakeFile = juce::File();
            recorder.markTakeUnsaved();
        }
        else
        {
            // The dub's file is trashed only while it is still the current take's file. If the
            // Trash refuses it, the undo goes on and the file stays listed.
            if (dubUndo.dubTake != juce::File() && dubUndo.dubTake == currentTakeFile &&
                Trash::moveToTrash (dubUndo.dubTake))
                takeInfo.erase (dubUndo.dubTake.getFullPathName());
            currentTakeFile = dubUndo.previousTake;
        }
        recorder.setTakeLabel (dubUndo.previousLabel);
        // The record covers one dub, so it is cleared after use and can't be applied to a further
        // undo.
        dubUndo = {};
        refreshTakeList();
    }
    updateFromState();
}

// ---------------------------------------------------------------------------------------------
void RecorderComponent::openFolderOrChooser()
{
    chooser = std::make_unique<juce::FileChooser> (
        "Load audio file", UserMediaPaths::reachableFolder (recordingsFolder()), recorderWildcards);
    juce::WeakReference<RecorderComponent> weak (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles |
                              juce::FileBrowserComponent::canSelectMultipleItems,
                          [weak] (const juce::FileChooser& closed)
                          {
                              if (weak == nullptr)
                                  return;
                              // Runs even after a cancel, so that changes made to the folder in
                              // the meantime show up.
                              weak->refreshTakeList();
                              weak->updateFromState();
                              const auto chosen = closed.getResults();
                              // The dialog allows several files, but the first one alone is
                              // loaded, and only if it exists.
                              if (!chosen.isEmpty() && chosen.getFirst().existsAsFile())
                                  weak->loadAudioFile (chosen.getFirst());
                          });
    keepDialogAbovePinnedWindow();
}

// Clicks, the menu, the load dialog and drops all load through here, so an unsaved take is
// replaced only after the user agrees.
void RecorderComponent::loadAudioFile (const juce::File& file)
{
    if (isCapturing())
        return;
    if (!recorder.hasUnsavedTake())
    {
        loadAndPlay (file);
        return;
    }
    juce::WeakReference<RecorderComponent> weak (this);
    ThemedDialogs::showConfirm (juce::MessageBoxIconType::WarningIcon, "Replace Take",
                                "The current take isn't saved. Replace it with " + file.getFileName() + "?",
                                this,
                                juce::ModalCallbackFunction::create (
                                    [weak, file] (int result)
                                    {
                                        if (result == 1 && weak != nullptr)
                                            weak->loadAndPlay (file);
                                    }));
    keepDialogAbovePinnedWindow();
}

void RecorderComponent::loadAndPlay (const juce::File& file)
{
    // Tested again because recording may have started while the replace question was open.
    if (isCapturing())
        return;
    if (!recorder.loadFile (file, &recorderFormats()))
    {
        ThemedDialogs::showMessage (juce::MessageBoxIconType::WarningIcon, "Could not open audio",
                                    "That file could not be read. The current take was kept.", this, nullptr);
        keepDialogAbovePinnedWindow();
        return;
    }
    // Only a file inside the recordings folder counts as the take's own. One loaded from elsewhere
    // leaves this empty, otherwise a later save of the mix would move the user's original to the
    // Trash.
    currentTakeFile = file.isAChildOf (recordingsFolder()) ? file : juce::File();
    // The record belongs to the take just replaced; keeping it would let an undo act on files
    // unrelated to this one.
    dubUndo = {};
    recorder.startPlayback();
    refreshTakeList();
    updateFromState();
    if (recorder.wasLoadShortened())
        ThemedDialogs::showMessage (juce::MessageBoxIconType::InfoIcon, "Audio shortened",
                                    "Only the first 5 minutes were loaded, the Recorder's limit.", this,
                                    nullptr);
    keepDialogAbovePinnedWindow();
}

bool RecorderComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    // One usable file is enough to accept the drag, even among others; filesDropped sorts them
    // out.
    for (auto& path : files)
        if (isRecorderAudio (juce::File (path)))
            return true;
    return false;
}

void RecorderComponent::fileDragEnter (const juce::StringArray& files, int, int)
{
    dragHover = isInterestedInFileDrag (files);
    repaint();
}

void RecorderComponent::fileDragExit (const juce::StringArray&)
{
    dragHover = false;
    repaint();
}

void RecorderComponent::filesDropped (const juce::StringArray& files, int, int)
{
    dragHover = false;
    repaint();
    for (auto& path : files)
    {
        // Only absolute paths: a dropped name is outside input and never resolves against our folder.
        if (!juce::File::isAbsolutePath (path))
            continue;
        const juce::File file (path);
        // Loads the first existing audio file and ignores the rest: dropping a text file and two
        // WAV files loads the first WAV.
        if (isRecorderAudio (file) && file.existsAsFile())
        {
            loadAudioFile (file);
            return;
        }
    }
}

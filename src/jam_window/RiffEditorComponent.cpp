#include "jam_window/RiffEditorComponent.h"

#include "core/Log.h"
#include "jam/PartBars.h"
#include "look/ComponentIds.h"
#include "look/CorvaleLookAndFeel.h"
#include "look/ThemedDialogs.h"
#include "storage/MediaSaveTransaction.h"
#include "storage/UserMediaPaths.h"

RiffEditorComponent::RiffEditorComponent (RiffManager& jamLibrary, RiffRecorder& jamLooper)
    : library (jamLibrary), looper (jamLooper), selectedJam (jamLibrary.getSelectedJamIndex())
{
    status.setJustificationType (juce::Justification::centredLeft);
    status.setColour (juce::Label::textColourId, CorvaleLookAndFeel::textDim);
    addChildComponent (status); // its text reaches the user through the Jam window's status line
    buildForm();
    setLibraryTab();
}

RiffEditorComponent::~RiffEditorComponent() = default;

bool RiffEditorComponent::isCapturing() const
{
    return looper.isRecording() || looper.isOverdubbing() || looper.isOverdubPending() ||
           looper.isCountingIn() || looper.isWaitingForInput();
}

void RiffEditorComponent::setStatus (const juce::String& text)
{
    status.setText (text, juce::dontSendNotification);
}

int RiffEditorComponent::findLoadedJam() const
{
    if (loadedStorageId.isNotEmpty())
        return library.findJamByStorageId (loadedStorageId);
    for (int i = 0; loadedName.isNotEmpty() && i < library.getNumJams(); ++i)
        if (library.getJam (i)->name == loadedName)
            return i;
    return -1;
}

void RiffEditorComponent::noteJamRenamed (const juce::String& oldName, const juce::String& newName)
{
    if (loadedStorageId.isEmpty() && loadedName == oldName)
        loadedName = newName;
}

void RiffEditorComponent::forgetLoadedJam()
{
    loadedStorageId = {};
    loadedName = {};
    ownPartFiles[0] = ownPartFiles[1] = {};
    missingParts = 0;
}

bool RiffEditorComponent::adoptKeptTake (const juce::String& storageId, int parts, int missing)
{
    forgetLoadedJam();
    const auto index = library.findJamByStorageId (storageId);
    const auto* stored = library.getJam (index);
    if (stored == nullptr)
        return false;
    const auto jam = *stored;
    if (onRestoreJamSetup)
        onRestoreJamSetup (jam);
    RiffManager::applyJamSettingsToRecorder (looper, jam);
    missingParts = ((jam.hasA && (parts & 1) == 0 ? 1 : 0) | (jam.hasB && (parts & 2) == 0 ? 2 : 0)) &
                   (missing >= 0 ? missing : 3);
    markLoaded (index);
    selectedJam = index;
    library.setSelectedJamIndex (index);
    refreshLibraryBox();
    loadSelectedIntoEditors();
    return true;
}

void RiffEditorComponent::noteOwnPartFile (int section, const juce::File& file)
{
    auto& own = ownPartFiles[section == RiffRecorder::sectionB ? 1 : 0];
    own = {};
    if (file.existsAsFile())
        own = {file, file.getLastModificationTime()};
}

bool RiffEditorComponent::isOwnPartFile (int section, const juce::File& file) const
{
    const auto& own = ownPartFiles[section == RiffRecorder::sectionB ? 1 : 0];
    return own.file != juce::File() && own.file == file && own.modified == file.getLastModificationTime();
}

void RiffEditorComponent::markLoaded (int index)
{
    if (const auto* jam = library.getJam (index))
    {
        loadedStorageId = jam->storageId;
        loadedName = jam->name;
        library.setLastLoadedJamIndex (index);
    }
}

bool RiffEditorComponent::autoSaveJam (const Jam& jam, bool audioChanged, int emptiedParts)
{
    if (isCapturing())
        return false;
    auto index = findLoadedJam();
    const bool newEntry = index < 0;
    if (newEntry)
    {
        int number = 1;
        while (library.findJamIndex ("Jam " + juce::String (number)) >= 0)
            ++number;
        index = library.addJam ("Jam " + juce::String (number), {});
        if (index < 0)
        {
            setStatus (mediaSaveFailedMessage ("Could not automatically save Jam"));
            return false;
        }
        forgetLoadedJam();
        markLoaded (index);
        library.setSelectedJamIndex (index);
        // The form moves to the new entry, so that the next edit lands in the jam it shows.
        selectedJam = index;
        loadSelectedIntoEditors();
        audioChanged = true;
    }

    const auto entry = *library.getJam (index);
    auto record = jam;
    record.name = entry.name;
    record.storageId = entry.storageId;
    record.legacyFolder = entry.legacyFolder;
    record.group = entry.group;
    record.preset = newEntry && getCurrentPresetName ? getCurrentPresetName().trim() : entry.preset;
    record.audioGeneration = entry.audioGeneration;
    // A part the load found without its file stays in the entry until a take or a clear here:
    // the file may be on a drive that is away, or in a media folder that is not this one.
    const auto keptMissing = missingParts & ~emptiedParts & ~(record.hasA ? 1 : 0) & ~(record.hasB ? 2 : 0);
    for (auto section : {RiffRecorder::sectionA, RiffRecorder::sectionB})
    {
        const auto a = section == RiffRecorder::sectionA;
        if ((keptMissing & (a ? 1 : 2)) == 0)
            continue;
        // The empty looper part knows neither its length nor its bars: the entry's stay, the bars
        // sized by the rule at the tempo saved now where the entry's length gave them.
        (a ? record.hasA : record.hasB) = a ? entry.hasA : entry.hasB;
        auto& bars = a ? record.barsA : record.barsB;
        bars = a ? entry.barsA : entry.barsB;
        if (record.looperMode)
            continue;
        const auto kept = a ? entry.keptA : entry.keptB;
        (a ? record.keptA : record.keptB) = kept;
        if (RiffManager::keptAgrees (entry, section))
            bars = PartBars::barsFor (kept, record.bpm,
                                      PartBars::quarterNotesPerBar (record.numerator, record.denominator));
    }
    // The record from the looper has no audio names: a part keeps the name its file gave it.
    record.audioNameA = record.hasA ? entry.audioNameA : juce::String();
    record.audioNameB = record.hasB ? entry.audioNameB : juce::String();

    auto updateEntry = [this, index, &record] (const juce::String& generation)
    {
        if (generation.isNotEmpty())
            record.audioGeneration = generation;
        return library.updateJam (index, record);
    };
    const auto fileA = library.getJamSectionFile (entry.name, RiffRecorder::sectionA),
               fileB = library.getJamSectionFile (entry.name, RiffRecorder::sectionB);
    // The audio is written as well when the folder does not hold what the entry will say (a part
    // file deleted outside the app) or the looper marks a part as not yet in the folder: an entry
    // claims no audio that its folder lacks, but for a part kept for its missing file. A media drive
    // that is not connected holds the files the entry names; the entry alone is saved meanwhile.
    const auto unsaved = looper.unsavedMask.load();
    const auto folderDisagrees = !UserMediaPaths::chosenRootMissing() &&
                                 (((keptMissing & 1) == 0 && record.hasA != fileA.existsAsFile()) ||
                                  ((keptMissing & 2) == 0 && record.hasB != fileB.existsAsFile()));
    audioChanged = audioChanged || folderDisagrees || (record.hasA && (unsaved & 1) != 0) ||
                   (record.hasB && (unsaved & 2) != 0);
    // A file at a part's place that the looper neither loaded nor wrote is not its take, whatever
    // the entry says: a take saved over it keeps it in the Trash.
    const auto unclaimed = (fileA.existsAsFile() && !isOwnPartFile (RiffRecorder::sectionA, fileA) ? 1 : 0) |
                           (fileB.existsAsFile() && !isOwnPartFile (RiffRecorder::sectionB, fileB) ? 2 : 0);
    const auto ok = audioChanged
                        ? saveSectionsAsUnit (fileA, fileB, true, emptiedParts, unclaimed, updateEntry)
                        : updateEntry ({});
    if (!ok)
    {
        setStatus (mediaSaveFailedMessage (
            "Automatic save failed; your take is still here and Jam keeps retrying."));
        return false;
    }

    missingParts = keptMissing;
    markLoaded (index);
    refreshLibraryBox();
    if (selectedJam == index)
        loadSelectedIntoEditors();
    setStatus ("Saved jam  " + entry.name);
    return true;
}

juce::String RiffEditorComponent::keptAsideMessage (const juce::File& place)
{
    return "No trash could take the earlier take; it was kept at " + place.getFullPathName() + ".";
}

juce::String RiffEditorComponent::mediaFolderMissingMessage()
{
    return "Not saved: " + UserMediaPaths::root().getFullPathName() +
           " isn't available. Reconnect it or change the folder in Settings; your take is still here.";
}

juce::String RiffEditorComponent::mediaSaveFailedMessage (const juce::String& otherwise)
{
    if (UserMediaPaths::chosenRootMissing())
        return mediaFolderMissingMessage();
    const auto readOnly = UserMediaPaths::readOnlyReason (UserMediaPaths::root());
    if (readOnly.isEmpty())
        return otherwise;
    CrashReporter::note ("Jam not saved: " + readOnly);
    return "Not saved: " + readOnly + " Your take is still here.";
}

bool RiffEditorComponent::saveSectionsAsUnit (const juce::File& fileA, const juce::File& fileB,
                                              bool wholeLoop, int emptiedParts, int unclaimedParts,
                                              const std::function<bool (const juce::String&)>& updateEntry)
{
    keptAsideNote = {};
    const bool hasA = looper.hasSection (RiffRecorder::sectionA),
               hasB = looper.hasSection (RiffRecorder::sectionB);
    // The file of a part the user emptied goes with the same save (to the Trash), or reading the
    // library would give the part its old take back. A file at an empty part's place that the user
    // never emptied (put back after a load found it missing, a drive back) is not the app's to drop.
    const bool dropA = !hasA && (emptiedParts & 1) != 0 && fileA.existsAsFile(),
               dropB = !hasB && (emptiedParts & 2) != 0 && fileB.existsAsFile();
    if (!hasA && !hasB && !dropA && !dropB)
        return updateEntry ({});
    if ((hasA && fileA == juce::File()) || (hasB && fileB == juce::File()))
        return false;
    const bool unitA = hasA || dropA, unitB = hasB || dropB;
    const auto folder = unitA ? fileA.getParentDirectory() : fileB.getParentDirectory();
    // No folder is made on a media drive that is not connected.
    if (UserMediaPaths::insideMissingRoot (folder))
        return false;
    if (!folder.createDirectory() || (unitA && unitB && fileB.getParentDirectory() != folder))
        return false;

    MediaSaveTransaction save (folder);
    juce::Array<RiffRecorder::Section> written;
    for (auto section : {RiffRecorder::sectionA, RiffRecorder::sectionB})
    {
        const auto& target = section == RiffRecorder::sectionA ? fileA : fileB;
        if (section == RiffRecorder::sectionA ? hasA : hasB)
        {
            const auto keep = (unclaimedParts & (section == RiffRecorder::sectionA ? 1 : 2)) != 0;
            if (!looper.writeSectionAudio (section, save.stageFileFor (target, keep), wholeLoop))
                return false;
            written.add (section);
        }
        else if (section == RiffRecorder::sectionA ? dropA : dropB)
            save.stageRemovalOf (target);
    }
    if (!save.commitFiles())
        return false;
    if (!updateEntry (save.getGeneration()))
    {
        save.rollback();
        return false;
    }
    save.finish();
    if (const auto& kept = save.getKeptAside(); !kept.isEmpty())
        keptAsideNote = keptAsideMessage (kept.getFirst());
    for (auto section : written)
        looper.markSectionSaved (section, section == RiffRecorder::sectionA ? fileA : fileB, wholeLoop);
    for (auto section : {RiffRecorder::sectionA, RiffRecorder::sectionB})
        if (section == RiffRecorder::sectionA ? unitA : unitB)
            noteOwnPartFile (section, section == RiffRecorder::sectionA ? fileA : fileB);
    return true;
}

void RiffEditorComponent::editLibraryEntry (bool jams, int index)
{
    if (!jams || index < 0 || index >= library.getNumJams())
        return;
    selectedJam = index;
    library.setSelectedJamIndex (index);
    setLibraryTab();
    if (onChanged)
        onChanged();
}

void RiffEditorComponent::loadLibraryEntry (bool jams, int index)
{
    if (!jams || index < 0 || index >= library.getNumJams())
        return;
    editLibraryEntry (jams, index);
    loadSelectedIntoRecorder();
}

void RiffEditorComponent::loadSelectedIntoRecorder()
{
    if (!selectionValid())
        return;
    if (isCapturing())
    {
        reportLoad ("Finish the take before loading another jam.");
        returnSelectionToLoadedJam();
        return;
    }
    if (onBeforeLoad)
    {
        // The save before the load may add a jam; the jam the user chose is found again by its id.
        const auto chosen = *library.getJam (selectedJam);
        if (!onBeforeLoad())
        {
            returnSelectionToLoadedJam();
            return;
        }
        selectedJam = -1;
        for (int i = 0; i < library.getNumJams() && selectedJam < 0; ++i)
            if (chosen.storageId.isNotEmpty() ? library.getJam (i)->storageId == chosen.storageId
                                              : library.getJam (i)->name == chosen.name)
                selectedJam = i;
        // A jam the save added took the form; it shows the chosen jam again.
        loadSelectedIntoEditors();
        if (selectedJam < 0)
            return;
        library.setSelectedJamIndex (selectedJam);
    }
    const auto index = selectedJam;
    auto jam = *library.getJam (index);
    const auto fileA = library.getJamSectionFile (jam.name, RiffRecorder::sectionA),
               fileB = library.getJamSectionFile (jam.name, RiffRecorder::sectionB);
    // A part file deleted or moved away outside the app leaves its part empty. A file that is there
    // but unreadable, or a media drive that is not connected, stops the load instead: the entry and
    // the file are kept for when they can be read again.
    const auto mediaThere = !UserMediaPaths::chosenRootMissing();
    const bool goneA = jam.hasA && mediaThere && fileA != juce::File() && !fileA.exists(),
               goneB = jam.hasB && mediaThere && fileB != juce::File() && !fileB.exists();
    const bool loadA = jam.hasA && !goneA, loadB = jam.hasB && !goneB;

    // The take is replaced first; the jam's settings follow only once that worked, so a failed load
    // leaves the looper, the window and the loaded jam as they were.
    int unreadable = -1;
    const auto ok =
        loadA || loadB
            ? looper.loadSectionsFromFiles (fileA, fileB, loadA, loadB, jam.fullSetup ? jam.bpm : 0.0,
                                            jam.fullSetup ? jam.numerator : 0,
                                            jam.fullSetup ? jam.denominator : 4, &unreadable)
            : looper.clearAllSections();
    if (!ok)
    {
        juce::String why = "the looper was busy; try again";
        if (unreadable >= 0)
        {
            const auto& file = unreadable == RiffRecorder::sectionB ? fileB : fileA;
            why = UserMediaPaths::chosenRootMissing() && !file.exists()
                      ? UserMediaPaths::root().getFullPathName() + " isn't available"
                      : juce::String ("its loop ") + (unreadable == RiffRecorder::sectionB ? "B" : "A") +
                            " could not be read";
        }
        reportLoad ("Could not load \"" + jam.name + "\": " + why + ". Nothing changed.");
        CrashReporter::note ("Jam \"" + jam.name + "\" not loaded: " + why + ".");
        returnSelectionToLoadedJam();
        return;
    }
    // The entry keeps a missing part (its file may be on a drive that is away): only a take or a
    // clear here changes it.
    missingParts = (goneA ? 1 : 0) | (goneB ? 2 : 0);
    noteOwnPartFile (RiffRecorder::sectionA, loadA ? fileA : juce::File());
    noteOwnPartFile (RiffRecorder::sectionB, loadB ? fileB : juce::File());
    // The jam's tempo, meter and loop mode come first: the looper sizes the bars set next at the
    // tempo and meter the transport has when it applies them.
    if (onRestoreJamSetup)
        onRestoreJamSetup (jam);
    RiffManager::applyJamSettingsToRecorder (looper, jam);
    for (auto section : {RiffRecorder::sectionA, RiffRecorder::sectionB})
    {
        // A part keeps the bars it was saved with, a cropped one and one whose take is a hair longer
        // at a nudged tempo alike. A take from an entry without its tempo keeps the bars it fills.
        const auto a = section == RiffRecorder::sectionA;
        if ((a ? loadA : loadB) && !jam.looperMode && RiffManager::keptAgrees (jam, section))
            looper.setKeptSeconds (section, a ? jam.keptA : jam.keptB);
        else if (!(a ? loadA : loadB) || jam.fullSetup)
            looper.setBars (section, a ? jam.barsA : jam.barsB);
    }
    looper.unsavedMask.store (0);
    // A link to a preset the library no longer holds loads nothing; the window says so.
    const auto presetMissing = jam.preset.isNotEmpty() && onLoadPreset && !onLoadPreset (jam.preset);
    markLoaded (index);
    setStatus ((loadA || loadB ? "Loaded  " : "Loaded settings  ") + jam.name);
    if (onLoaded)
        onLoaded();
    if (onChanged)
        onChanged();
    if (goneA || goneB)
        CrashReporter::note ("Jam \"" + jam.name + "\" loaded with " +
                             (goneA && goneB ? "loops A and B"
                              : goneA        ? "loop A"
                                             : "loop B") +
                             " empty: the part file was missing.");
    juce::StringArray reports;
    if (goneA && goneB)
        reports.add ("Loops A and B of \"" + jam.name + "\" were missing; they are now empty.");
    else if (goneA || goneB)
        reports.add (juce::String ("Loop ") + (goneA ? "A" : "B") + " of \"" + jam.name +
                     "\" was missing; it is now empty.");
    if (presetMissing)
        reports.add ("Preset \"" + jam.preset + "\" is not in your library.");
    if (!reports.isEmpty())
        reportLoad (reports.joinIntoString (" "));
}

void RiffEditorComponent::returnSelectionToLoadedJam()
{
    // The list shows the jam that still plays, as after a cancelled row menu.
    const auto loaded = findLoadedJam();
    selectedJam = loaded;
    if (library.getSelectedJamIndex() != loaded)
        library.setSelectedJamIndex (loaded);
    loadSelectedIntoEditors();
}

void RiffEditorComponent::reportLoad (const juce::String& text)
{
    setStatus (text);
    if (onLoadReport)
        onLoadReport (text);
}

void RiffEditorComponent::promptAddJam (bool keepCurrentTake, const juce::String& group)
{
    setLibraryTab();
    if (isCapturing())
    {
        setStatus ("Stop capture before adding a jam");
        if (onChanged)
            onChanged();
        return;
    }
    if (refuseWhileMediaMissing())
        return;
    auto groups = library.getJamGroups();
    groups.insert (0, "Ungrouped");
    auto* prompt =
        new juce::AlertWindow ("Add Jam", "Name for this jam:", juce::MessageBoxIconType::NoIcon, this);
    prompt->addTextEditor ("name", "Jam " + juce::String (library.getNumJams() + 1), {});
    prompt->addComboBox ("group", groups, "Group");
    auto* groupChoice = prompt->getComboBoxComponent ("group");
    groupChoice->getProperties().set (PropertyKeys::nameDropdown, true);
    int preselected = 0;
    for (int i = 1; i < groups.size() && preselected == 0; ++i)
        if (groups[i].equalsIgnoreCase (group))
            preselected = i;
    groupChoice->setSelectedItemIndex (preselected, juce::dontSendNotification);
    prompt->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    prompt->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    ThemedDialogs::compactForm (*prompt, 320);
    juce::WeakReference<RiffEditorComponent> self (this);
    prompt->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [self, prompt, groups, keepCurrentTake] (int result)
                                 {
                                     if (result != 1 || self == nullptr)
                                         return;
                                     const auto name = prompt->getTextEditorContents ("name").trim();
                                     const auto index =
                                         prompt->getComboBoxComponent ("group")->getSelectedItemIndex();
                                     const auto chosenGroup = index < 1 ? juce::String() : groups[index];
                                     self->addJamNamed (name, chosenGroup, keepCurrentTake);
                                 }),
                             true);
}

bool RiffEditorComponent::refuseWhileMediaMissing()
{
    // A new jam's folder would make the missing media folder again on the local disk.
    if (!UserMediaPaths::chosenRootMissing())
        return false;
    reportLoad ("Could not add jam: " + UserMediaPaths::root().getFullPathName() +
                " isn't available. Reconnect it or change the folder in Settings.");
    if (onChanged)
        onChanged();
    return true;
}

void RiffEditorComponent::addJamNamed (const juce::String& name, const juce::String& group,
                                       bool keepCurrentTake)
{
    if (refuseWhileMediaMissing())
        return;
    if (!keepCurrentTake && onBeforeLoad && !onBeforeLoad())
        return;
    const auto index = library.addJam (name, group);
    if (index < 0)
    {
        setStatus ("Could not add jam (empty or duplicate name)");
        if (onChanged)
            onChanged();
        return;
    }
    selectedJam = index;
    library.setSelectedJamIndex (index);
    refreshLibraryBox();
    loadSelectedIntoEditors();
    if (keepCurrentTake)
    {
        // The take moves to the new jam's empty folder.
        forgetLoadedJam();
        markLoaded (index);
        if (onChanged)
            onChanged();
        return;
    }
    // The old take went into its own jam through onBeforeLoad; the new jam starts empty.
    loadSelectedIntoRecorder();
}

void RiffEditorComponent::commitJamName()
{
    if (!selectionValid())
        return;
    const auto text = nameEditor.getText().trim();
    const auto current = library.getJam (selectedJam)->name;
    if (text.isEmpty() || text == current)
    {
        nameEditor.setText (current, false);
        return;
    }
    const auto index = library.renameJam (selectedJam, text);
    if (index < 0)
    {
        nameEditor.setText (current, false);
        ThemedDialogs::showMessage (juce::MessageBoxIconType::NoIcon, "Rename failed",
                                    "A jam named \"" + text + "\" already exists, or the name can't be used.",
                                    this, nullptr);
        return;
    }
    noteJamRenamed (current, text);
    selectedJam = index;
    refreshLibraryBox();
    loadSelectedIntoEditors();
    if (onChanged)
        onChanged();
}

void RiffEditorComponent::refreshLibrary()
{
    selectedJam = library.getSelectedJamIndex();
    refreshLibraryBox();
    loadSelectedIntoEditors();
}

juce::String RiffEditorComponent::selectionName() const
{
    return selectionValid() ? library.getJam (selectedJam)->name : juce::String();
}

juce::File RiffEditorComponent::sectionFileForSelection (RiffRecorder::Section section) const
{
    return selectionValid() ? library.getJamSectionFile (selectionName(), section) : juce::File();
}

int RiffEditorComponent::sceneFromBox (const juce::ComboBox& box)
{
    const auto id = box.getSelectedId();
    return id >= 1 && id <= 4 ? id - 1 : -1;
}

void RiffEditorComponent::populateSceneBox (juce::ComboBox& box, const juce::StringArray& names,
                                            int selectedScene)
{
    box.clear (juce::dontSendNotification);
    for (int i = 0; i < 4 && i < names.size(); ++i)
    {
        const auto name = names[i].trim();
        if (name.isEmpty())
            continue;
        juce::PopupMenu::Item item (name);
        item.itemID = i + 1;
        item.colour = CorvaleLookAndFeel::sceneColour (i);
        box.getRootMenu()->addItem (std::move (item));
    }
    if (selectedScene >= 0 && selectedScene <= 3 && box.indexOfItemId (selectedScene + 1) < 0)
        box.addItem ("Scene " + juce::String::charToString ((juce::juce_wchar) ('A' + selectedScene)) +
                         " (unavailable)",
                     selectedScene + 1);
    if (selectedScene >= 0 && selectedScene <= 3 && box.indexOfItemId (selectedScene + 1) >= 0 &&
        !names[selectedScene].trim().isNotEmpty())
        box.setItemEnabled (selectedScene + 1, false);
    box.setSelectedId (selectedScene >= 0 && selectedScene <= 3 ? selectedScene + 1 : 0,
                       juce::dontSendNotification);
    applySceneLook (box, selectedScene);
}

void RiffEditorComponent::applySceneLook (juce::ComboBox& box, int scene)
{
    box.getProperties().set (PropertyKeys::sceneIndex, scene);
    box.setColour (juce::ComboBox::textColourId, scene >= 0 && scene <= 3
                                                     ? CorvaleLookAndFeel::sceneColour (scene)
                                                     : CorvaleLookAndFeel::textPrimary);
    box.setColour (juce::ComboBox::outlineColourId, CorvaleLookAndFeel::panelOutline);
    box.setColour (juce::ComboBox::arrowColourId, CorvaleLookAndFeel::textDim);
    box.repaint();
}

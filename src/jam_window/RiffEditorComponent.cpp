#include "jam_window/RiffEditorComponent.h"

#include "look/ComponentIds.h"
#include "look/CorvaleLookAndFeel.h"
#include "storage/MediaSaveTransaction.h"
#include "storage/UserMediaPaths.h"

RiffEditorComponent::RiffEditorComponent (RiffManager& jamLibrary, RiffRecorder& jamLooper)
    : library (jamLibrary), looper (jamLooper)
{
    status.setJustificationType (juce::Justification::centredLeft);
    status.setColour (juce::Label::textColourId, CorvaleLookAndFeel::textDim);
    addAndMakeVisible (status);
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
    for (int i = 0; loadedStorageId.isNotEmpty() && i < library.getNumJams(); ++i)
        if (library.getJam (i)->storageId == loadedStorageId)
            return i;
    if (loadedStorageId.isNotEmpty())
        return -1;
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

bool RiffEditorComponent::autoSaveJam (const Jam& jam, bool audioChanged)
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
            setStatus ("Could not automatically save Jam");
            return false;
        }
        markLoaded (index);
        library.setSelectedJamIndex (index);
        audioChanged = true;
    }

    const auto entry = *library.getJam (index);
    auto record = jam;
    record.name = entry.name;
    record.storageId = entry.storageId;
    record.legacyFolder = entry.legacyFolder;
    record.group = entry.group;
    record.preset = newEntry && getCurrentPresetName ? getCurrentPresetName() : entry.preset;
    record.audioGeneration = entry.audioGeneration;
    if (!record.hasA)
        record.audioNameA = {};
    if (!record.hasB)
        record.audioNameB = {};

    auto fail = [this]
    {
        setStatus (UserMediaPaths::chosenRootMissing()
                       ? "The chosen media folder is missing; reconnect it or choose another in Settings."
                       : "Automatic save failed; your take is still here and Jam keeps retrying.");
        return false;
    };

    if (audioChanged)
    {
        const auto folder = library.getJamFolder (entry.name);
        if (folder == juce::File() || !folder.createDirectory())
            return fail();
        MediaSaveTransaction save (folder);
        juce::Array<RiffRecorder::Section> written;
        for (auto section : {RiffRecorder::sectionA, RiffRecorder::sectionB})
            if (section == RiffRecorder::sectionA ? record.hasA : record.hasB)
            {
                const auto target = library.getJamSectionFile (entry.name, section);
                if (!looper.writeSectionAudio (section, save.stageFileFor (target), true))
                    return fail();
                written.add (section);
            }
        if (!save.commitFiles())
            return fail();
        record.audioGeneration = save.getGeneration();
        if (!library.updateJam (index, record))
        {
            save.rollback();
            return fail();
        }
        save.finish();
        for (auto section : written)
            looper.markSectionSaved (section, library.getJamSectionFile (entry.name, section), true);
    }
    else if (!library.updateJam (index, record))
        return fail();

    markLoaded (index);
    refreshLibrary();
    setStatus ("Saved jam  " + entry.name);
    return true;
}

void RiffEditorComponent::editLibraryEntry (bool jams, int index)
{
    if (!jams || index < 0 || index >= library.getNumJams())
        return;
    library.setSelectedJamIndex (index);
    if (onChanged)
        onChanged();
}

void RiffEditorComponent::loadLibraryEntry (bool jams, int index)
{
    if (!jams || index < 0 || index >= library.getNumJams())
        return;
    editLibraryEntry (jams, index);
    if (onBeforeLoad && !onBeforeLoad())
        return;
    const auto jam = *library.getJam (index);
    auto ok = !isCapturing();
    if (ok)
    {
        RiffManager::applyJamSettingsToRecorder (looper, jam);
        if (jam.hasA || jam.hasB)
            ok = looper.loadSectionsFromFiles (library.getJamSectionFile (jam.name, RiffRecorder::sectionA),
                                               library.getJamSectionFile (jam.name, RiffRecorder::sectionB),
                                               jam.hasA, jam.hasB, jam.bpm, jam.numerator, jam.denominator);
        else
            looper.clearAllSections();
        if (!jam.hasA)
            looper.setBars (RiffRecorder::sectionA, jam.barsA);
        if (!jam.hasB)
            looper.setBars (RiffRecorder::sectionB, jam.barsB);
    }
    if (!ok)
    {
        setStatus ("Could not load all loops. Current take kept; stop capture and check the WAV files.");
        return;
    }
    looper.unsavedMask.store (0);
    if (onRestoreJamSetup)
        onRestoreJamSetup (jam);
    if (jam.preset.isNotEmpty() && onLoadPreset)
        onLoadPreset (jam.preset);
    markLoaded (index);
    setStatus ((jam.hasA || jam.hasB ? "Loaded  " : "Loaded settings  ") + jam.name);
    if (onLoaded)
        onLoaded();
    if (onChanged)
        onChanged();
}

void RiffEditorComponent::refreshLibrary() {}
void RiffEditorComponent::refreshJamGroupChoices() {}
void RiffEditorComponent::refreshHostPresetChoices() {}
void RiffEditorComponent::refreshHostSceneChoices() {}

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

void RiffEditorComponent::resized()
{
    status.setBounds (getLocalBounds().removeFromBottom (28).reduced (12, 0));
}

void RiffEditorComponent::paint (juce::Graphics& g)
{
    g.fillAll (CorvaleLookAndFeel::panel);
}

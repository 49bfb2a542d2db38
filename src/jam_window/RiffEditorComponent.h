#pragma once

#include "jam/RiffManager.h"
#include "jam/RiffRecorder.h"
#include "jam_window/DrumPatternBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The Jam Manager that the JAM window shows over its body: a form that edits the selected saved
// jam (every edit is stored at once), the loaded-jam record (by storage id, else by name), the
// automatic save of the take into the library as one journaled unit, adding, renaming and
// loading jams. Message thread only.
class RiffEditorComponent : public juce::Component,
                            public juce::FileDragAndDropTarget,
                            public juce::DragAndDropTarget
{
public:
    using Jam = RiffManager::Jam;

    RiffEditorComponent (RiffManager& library, RiffRecorder& looper);
    ~RiffEditorComponent() override;

    std::function<void()> onChanged;
    std::function<void()> onLoaded;
    std::function<bool()> onBeforeLoad;
    std::function<void (Jam&)> onCaptureJamSetup;
    std::function<void (const Jam&)> onRestoreJamSetup;
    std::function<juce::StringArray()> getHostSceneNames;
    std::function<juce::StringArray (juce::String)> getPresetSceneNames;
    std::function<juce::StringArray()> getPresetNames;
    std::function<bool (juce::String)> onLoadPreset;
    std::function<juce::String()> getCurrentPresetName;
    std::function<void (int)> onDeleteJam;
    std::function<void (juce::String, juce::String)> onMoveJamToGroup;
    std::function<void (juce::String)> onNewJamGroup;
    // What a load has to tell the user: why it changed nothing, or the part files it found gone.
    std::function<void (const juce::String&)> onLoadReport;
    // After a part's audio file was written or cleared (the sessions sidebar lists it).
    std::function<void()> onPartAudioChanged;
    // CLEAR on a part the looper holds for the loaded jam: the window clears it as its own Clear
    // does (its question, its undo step) and saves the jam, so that no save writes the take back.
    std::function<void (RiffRecorder::Section)> onClearLoadedPart;
    // Shows an open dialog (title, start, patterns) and answers with the file, or none; empty:
    // the system's dialog.
    std::function<void (const juce::String&, const juce::File&, const juce::String&,
                        std::function<void (juce::File)>)>
        chooseAudioFile;

    int findLoadedJam() const;
    void noteJamRenamed (const juce::String& oldName, const juce::String& newName);
    // The window empties the record when it starts a new jam or deletes the loaded one.
    void forgetLoadedJam();
    // A take kept at the last quit becomes the take of its jam, whose setup is applied as a load
    // applies it without reading its files (parts: bit 1 A, bit 2 B, those the take holds; the
    // entry keeps the others). False, with no jam loaded, when the jam is no longer in the library.
    // missing: the parts whose files the load before the quit found missing, which the entry keeps;
    // -1 when unknown, and then every part the take lacks is kept so.
    bool adoptKeptTake (const juce::String& storageId, int parts, int missing = -1);
    // The parts whose files the load found missing and the entry still keeps (bit 1 A, bit 2 B).
    int getMissingParts() const { return missingParts; }

    // emptiedParts (bit 1 A, bit 2 B): the parts the user emptied since the last load or save,
    // whose files go with this save; the file of any other empty part stays where it is.
    bool autoSaveJam (const Jam& jam, bool audioChanged, int emptiedParts = 0);
    void loadLibraryEntry (bool jams, int index);
    void editLibraryEntry (bool jams, int index);
    void promptAddJam (bool keepCurrentTake, const juce::String& group);
    void commitJamName();
    void refreshLibrary();
    void refreshLibraryBox() { ++listRevision; }
    void loadSelectedIntoEditors();
    void applyEditorsToSelected();
    void refreshJamGroupChoices();
    void refreshHostPresetChoices();
    void refreshHostSceneChoices();
    void setFormHasSectionB (bool twoLoops);
    // A custom beat for one part of the shown jam: SONG mode in 4/4 only.
    void applyCustomBeat (RiffRecorder::Section section, const BeatProject& beat);
    void applyBpmFromEditor();

    // A part's audio: from a dialog or a drop onto its slot, written as the jam's A.wav or B.wav.
    void assignSectionFromChooser (RiffRecorder::Section section);
    void assignFileToSection (const juce::File& file, RiffRecorder::Section section);
    void clearLibrarySection (RiffRecorder::Section section);
    juce::String audioDisplayName (RiffRecorder::Section section) const;
    int sectionAt (juce::Point<int> point) const;
    void setDragOverSection (int part);
    int getDragOverSection() const { return dragOverPart; }
    juce::Rectangle<int> getDropArea (RiffRecorder::Section section) const
    {
        return section == RiffRecorder::sectionB ? dropAreaB : dropAreaA;
    }

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    int getSelectedJam() const { return selectionValid() ? selectedJam : -1; }
    juce::String selectionName() const;
    juce::File sectionFileForSelection (RiffRecorder::Section section) const;
    juce::uint64 getListRevision() const { return listRevision; }
    juce::String getStatusText() const { return status.getText(); }
    // After a save that kept a file it replaced or removed aside (no trash took it): where, for
    // the window's status line; empty otherwise.
    juce::String getKeptAsideNote() const { return keptAsideNote; }
    static juce::String mediaFolderMissingMessage();
    static juce::String keptAsideMessage (const juce::File& place);
    // Why a save of the jam's media failed when the media folder says why (missing, read-only),
    // else otherwise.
    static juce::String mediaSaveFailedMessage (const juce::String& otherwise);

    static int sceneFromBox (const juce::ComboBox& box);
    static void populateSceneBox (juce::ComboBox& box, const juce::StringArray& names, int selectedScene);
    static void applySceneLook (juce::ComboBox& box, int scene);

    void resized() override;
    void paint (juce::Graphics&) override;

    // The form, reachable by tests and the screenshot sheet by their member names.
    juce::Label titleLabel, subtitleLabel;
    juce::TextButton deleteButton, openAudioButtonA, openAudioButtonB, clearAudioButtonA{"CLEAR"},
        clearAudioButtonB{"CLEAR"};
    juce::Label nameCaption, groupCaption, presetCaption, modeCaption, loopsCaption, tempoCaption,
        timeCaption, kitCaption, barsCaptionA, barsCaptionB, patternCaptionA, patternCaptionB, sceneCaptionA,
        sceneCaptionB, audioCaptionA, audioCaptionB, audioNameLabelA, audioNameLabelB, dropHintA, dropHintB;
    juce::TextEditor nameEditor;
    juce::ComboBox groupBox, presetBox, modeBox, timeBox, kitBox, partNameBoxA, partNameBoxB, barsBoxA,
        barsBoxB, sceneBoxA, sceneBoxB;
    DrumPatternBox patternBoxA, patternBoxB;
    juce::TextButton oneLoopButton{"1"}, twoLoopsButton{"2"}, recToDubButton{"REC TO DUB"};
    juce::Label tempoLabel;

private:
    bool isCapturing() const;
    bool selectionValid() const { return library.getJam (selectedJam) != nullptr; }
    bool showsSectionB() const;
    // unclaimedParts: parts whose file the jam's entry does not claim (the looper never loaded it).
    bool saveSectionsAsUnit (const juce::File& fileA, const juce::File& fileB, bool wholeLoop,
                             int emptiedParts, int unclaimedParts,
                             const std::function<bool (const juce::String&)>& updateEntry);
    void loadSelectedIntoRecorder();
    void noteOwnPartFile (int section, const juce::File& file);
    bool isOwnPartFile (int section, const juce::File& file) const;
    void reportLoad (const juce::String& text);
    void returnSelectionToLoadedJam();
    void addJamNamed (const juce::String& name, const juce::String& group, bool keepCurrentTake);
    bool refuseWhileMediaMissing();
    void markLoaded (int index);
    void setStatus (const juce::String& text);
    void buildForm();
    void setLibraryTab();
    void updateAudioSlots();
    void repaintDropAreas();

    RiffManager& library;
    RiffRecorder& looper;
    int selectedJam = -1;
    juce::String loadedStorageId, loadedName;
    // The file each part of the loaded jam was loaded from or last saved to, as it was then: the
    // only file at a part's place that a take replaces outright. Any other (put back, moved in with
    // the media folder, claimed by a reloaded entry) goes to the Trash or aside.
    struct PartFile
    {
        juce::File file;
        juce::Time modified;
    };
    PartFile ownPartFiles[2];
    // Parts the load found without their file: the entry keeps naming them until a take or a clear
    // here, so that the jam plays them again once the file is back.
    int missingParts = 0;
    juce::String keptAsideNote;
    juce::uint64 listRevision = 0;
    juce::Label status;
    bool refreshingScenes = false, refreshingPresets = false, heldCountIn = true, heldFills = true,
         heldLooping = true, heldDrumsA = true, heldDrumsB = true;
    float heldLoopDb = -8.0f, heldDrumDb = -10.0f;
    juce::Rectangle<int> separatorTop, separatorBottom, loopsHeadingArea, setupHeadingArea, audioSlotA,
        audioSlotB, dropAreaA, dropAreaB;
    int dragOverPart = -1;
    std::shared_ptr<juce::FileChooser> activeChooser;

    JUCE_DECLARE_WEAK_REFERENCEABLE (RiffEditorComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RiffEditorComponent)
};

// The Jam Manager's audio slots: a file chosen in a dialog or dropped onto a part becomes the
// selected jam's A.wav or B.wav, and CLEAR forgets a part's audio. The edits themselves are
// JamPartAudio's; this side keeps the form, the drop highlight and the owner informed.
#include "jam_window/JamPartAudio.h"
#include "jam_window/RiffEditorComponent.h"
#include "storage/UserMediaPaths.h"

namespace
{
using R = RiffRecorder;

const juce::String audioPatterns{"*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3"};

R::Section sectionOf (int part)
{
    return part == 1 ? R::sectionB : R::sectionA;
}
} // namespace

void RiffEditorComponent::updateAudioSlots()
{
    const auto* jam = library.getJam (selectedJam);
    const bool hasA = jam != nullptr && jam->hasA, hasB = jam != nullptr && jam->hasB;
    const bool partB = jam != nullptr && jam->twoParts;
    openAudioButtonA.setVisible (jam != nullptr && !hasA);
    dropHintA.setVisible (jam != nullptr && !hasA);
    audioNameLabelA.setVisible (hasA);
    clearAudioButtonA.setVisible (hasA);
    openAudioButtonB.setVisible (partB && !hasB);
    dropHintB.setVisible (partB && !hasB);
    audioNameLabelB.setVisible (partB && hasB);
    clearAudioButtonB.setVisible (partB && hasB);
    dropAreaA = jam != nullptr ? audioSlotA : juce::Rectangle<int>();
    dropAreaB = partB ? audioSlotB : juce::Rectangle<int>();
    repaintDropAreas();
}

juce::String RiffEditorComponent::audioDisplayName (R::Section section) const
{
    if (!selectionValid())
        return {};
    return JamPartAudio::audioDisplayName (library, selectedJam, section);
}

void RiffEditorComponent::assignSectionFromChooser (R::Section section)
{
    const auto* jam = library.getJam (selectedJam);
    if (jam == nullptr)
        return;
    const auto revision = listRevision;
    const auto index = selectedJam;
    const auto storageId = jam->storageId, name = jam->name;
    const auto title = juce::String ("Assign WAV to loop ") + (section == R::sectionB ? "B" : "A");
    const auto loops = looper.getLoopsDirectory();
    const auto start =
        loops.isDirectory() ? loops : juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    const juce::Component::SafePointer<RiffEditorComponent> self (this);
    // A result for a jam that is no longer the one shown is dropped: the user chose for another.
    auto answer = [self, revision, index, storageId, name, section] (juce::File file)
    {
        if (self == nullptr || !file.existsAsFile() || self->listRevision != revision ||
            self->selectedJam != index)
            return;
        const auto* now = self->library.getJam (index);
        if (now == nullptr || now->name != name || now->storageId != storageId)
            return;
        self->assignFileToSection (file, section);
    };
    if (chooseAudioFile)
    {
        chooseAudioFile (title, start, audioPatterns, std::move (answer));
        return;
    }
    auto chooser = std::make_shared<juce::FileChooser> (title, start, audioPatterns);
    // Held by the window alone: a chooser that held itself from its callback outlived a window
    // closed with its dialog open, and the framework's shutdown then freed the dialog it owns.
    activeChooser = chooser;
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [answer = std::move (answer)] (const juce::FileChooser& done)
                          { answer (done.getResult()); });
}

void RiffEditorComponent::assignFileToSection (const juce::File& file, R::Section section)
{
    if (!selectionValid() || !JamPartAudio::isAudioFile (file))
        return;
    // The jam's folder lies on the media drive: nothing is decoded or made while it is away.
    if (UserMediaPaths::chosenRootMissing())
    {
        setStatus ("Could not assign " + file.getFileName() + ": " +
                   UserMediaPaths::root().getFullPathName() +
                   " isn't available. Reconnect it or change the folder in Settings.");
        return;
    }
    const auto loaded = selectedJam == findLoadedJam();
    if (!JamPartAudio::assignFile (library, looper, selectedJam, file, section, loaded))
        return;
    // Written by the looper itself: the next save replaces it outright, as a take's own file.
    if (loaded && (looper.unsavedMask.load() & (section == R::sectionB ? 2 : 1)) == 0)
        noteOwnPartFile (section, library.getJamSectionFile (library.getJam (selectedJam)->name, section));
    refreshLibraryBox();
    loadSelectedIntoEditors();
    if (onChanged)
        onChanged();
    if (onPartAudioChanged)
        onPartAudioChanged();
}

void RiffEditorComponent::clearLibrarySection (R::Section section)
{
    if (!selectionValid())
        return;
    if (selectedJam == findLoadedJam())
    {
        if (isCapturing())
            return;
        if (looper.hasSection (section) && onClearLoadedPart)
        {
            onClearLoadedPart (section);
            return;
        }
    }
    juce::File keptAside;
    if (!JamPartAudio::clearPart (library, selectedJam, section, &keptAside))
        setStatus ("Could not clear the loop: its file could not be moved to the Trash.");
    else if (keptAside != juce::File())
        setStatus (keptAsideMessage (keptAside));
    refreshLibraryBox();
    loadSelectedIntoEditors();
    if (onChanged)
        onChanged();
    if (onPartAudioChanged)
        onPartAudioChanged();
}

//==============================================================================
int RiffEditorComponent::sectionAt (juce::Point<int> point) const
{
    return JamPartAudio::partAt (dropAreaA, dropAreaB, point);
}

void RiffEditorComponent::repaintDropAreas()
{
    auto area = dropAreaA.isEmpty()   ? dropAreaB
                : dropAreaB.isEmpty() ? dropAreaA
                                      : dropAreaA.getUnion (dropAreaB);
    if (!area.isEmpty())
        repaint (area.expanded (2));
}

void RiffEditorComponent::setDragOverSection (int part)
{
    if (dragOverPart == part)
        return;
    dragOverPart = part;
    repaintDropAreas();
}

bool RiffEditorComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    return JamPartAudio::firstAudioFile (files) != juce::File();
}

void RiffEditorComponent::fileDragEnter (const juce::StringArray& files, int x, int y)
{
    fileDragMove (files, x, y);
}

void RiffEditorComponent::fileDragMove (const juce::StringArray&, int x, int y)
{
    setDragOverSection (sectionAt ({x, y}));
}

void RiffEditorComponent::fileDragExit (const juce::StringArray&)
{
    setDragOverSection (-1);
}

void RiffEditorComponent::filesDropped (const juce::StringArray& files, int x, int y)
{
    const auto part = sectionAt ({x, y});
    setDragOverSection (-1);
    if (part < 0 || !selectionValid())
        return;
    const auto file = JamPartAudio::firstAudioFile (files);
    if (file != juce::File())
        assignFileToSection (file, sectionOf (part));
}

// The LOOPS tree describes its items by the file's full path.
bool RiffEditorComponent::isInterestedInDragSource (const SourceDetails& details)
{
    return JamPartAudio::firstAudioFile ({details.description.toString()}) != juce::File();
}

void RiffEditorComponent::itemDragEnter (const SourceDetails& details)
{
    itemDragMove (details);
}

void RiffEditorComponent::itemDragMove (const SourceDetails& details)
{
    setDragOverSection (sectionAt (details.localPosition));
}

void RiffEditorComponent::itemDragExit (const SourceDetails&)
{
    setDragOverSection (-1);
}

void RiffEditorComponent::itemDropped (const SourceDetails& details)
{
    filesDropped ({details.description.toString()}, details.localPosition.x, details.localPosition.y);
}

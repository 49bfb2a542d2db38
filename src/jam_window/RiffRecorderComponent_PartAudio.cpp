// Audio files onto the loop parts (file dialog, drops from the desktop and the LOOPS tree) and
// beats onto parts or into My Beats. The looper decodes into a private engine and swaps the part
// in under its buffer guard, so a refused file leaves the part as it was.
#include "audio_bus/Transport.h"
#include "jam_window/RiffRecorderComponent.h"
#include "look/CorvaleLookAndFeel.h"
#include "look/ThemedDialogs.h"
#include "storage/UserProfileManager.h"

namespace
{
using R = RiffRecorder;
using LF = CorvaleLookAndFeel;

// hasFileExtension takes this semicolon list without dots or stars and ignores case. audioPatterns
// holds the same six formats as wildcards for the file dialog, so a format added to one list has
// to be added to the other. Otherwise the dialog offers files that isAudioFile refuses, or hides
// files that a drop accepts.
const juce::String audioExtensions{"wav;aif;aiff;flac;ogg;mp3"};
const juce::String audioPatterns{"*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3"};
// 64 * 1024 bytes, the "64 KB" of the status messages. A file of exactly 65536 bytes is accepted
// and one of 65537 is refused.
constexpr juce::int64 maxBeatFileBytes = 65536;
const juce::Colour dropFailure{0xffe25555};

// Picks the first path with an audio extension and ignores the rest of the drop. The absolute-path
// test comes first because juce::File expects a full path. With no match the result is an empty
// File, which fails the caller's existsAsFile test.
juce::File firstAudioFile (const juce::StringArray& files)
{
    for (const auto& path : files)
        if (juce::File::isAbsolutePath (path) && RiffRecorderComponent::isAudioFile (juce::File (path)))
            return juce::File (path);
    return {};
}

// The LOOPS tree describes its items by the file's full path.
juce::String draggedPath (const juce::DragAndDropTarget::SourceDetails& details)
{
    return details.description.toString();
}
} // namespace

// Judges by the extension alone. Whether the contents can be decoded shows only when the looper
// loads the file.
bool RiffRecorderComponent::isAudioFile (const juce::File& file)
{
    return file.hasFileExtension (audioExtensions);
}

// Returns at once; the answer arrives later through the callback, with an empty File when the user
// cancels. Callers therefore have to check both the file and their own window pointer inside the
// callback.
void RiffRecorderComponent::openFileDialog (const FileRequest& request,
                                            std::function<void (juce::File)> answer)
{
    if (request.save)
    {
        // A save adds ".wav" to a name typed without it: the answer is that final file, asked
        // about first when it would replace one the dialog did not ask about.
        juce::Component::SafePointer<RiffRecorderComponent> safeThis (this);
        // The caller's callback is moved into the new one before the assignment, so the name
        // "answer" inside this lambda means the caller's callback and not the wrapper itself.
        answer = [safeThis, answer = std::move (answer)] (juce::File chosen)
        {
            // A cancelled dialog or a closed window skips the replace question but still calls the
            // caller, so one request gets its answer on this path too.
            if (safeThis == nullptr || chosen == juce::File())
            {
                answer (chosen);
                return;
            }
            ThemedDialogs::askBeforeReplacing (chosen, "wav", safeThis.getComponent(), answer);
        };
    }
    // A chooseFile function, when one is set, takes the place of the system dialog. It receives
    // the wrapped answer, so the replace question for saves applies there as well.
    if (chooseFile)
    {
        chooseFile (request, std::move (answer));
        return;
    }
    auto chooser = std::make_shared<juce::FileChooser> (request.title, request.start, request.patterns);
    int flags = juce::FileBrowserComponent::canSelectFiles;
    flags |= request.save
                 ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting
                 : juce::FileBrowserComponent::openMode;
    // Held by the window alone: a chooser that held itself from its callback outlived a window
    // closed with its dialog open, and the framework's shutdown then freed the dialog it owns.
    activeChooser = chooser;
    chooser->launchAsync (flags, [answer = std::move (answer)] (const juce::FileChooser& done)
                          { answer (done.getResult()); });
}

// The checks and the load come before any change of play mode, so a false result leaves mode and
// active part alone. Callers report the failure themselves, each in its own wording.
bool RiffRecorderComponent::importFileToSection (const juce::File& file, Section section)
{
    if ((section == R::sectionB && !looper.isSectionBEnabled()) || !isAudioFile (file))
        return false;
    if (!looper.loadSectionFromFile (section, file, true))
        return false;
    // With audio in both parts they play one after the other. Otherwise only the part just loaded
    // is played: a file put on B while A is empty gives onlyB and makes B the active part, so
    // playback does not sit on the empty A.
    if (looper.hasSection (R::sectionA) && looper.hasSection (R::sectionB))
        looper.setPlayMode (R::aThenB);
    else
    {
        looper.setPlayMode (section == R::sectionB ? R::onlyB : R::onlyA);
        looper.setActiveSection (section);
    }
    updateFromState();
    refreshWavePeaks();
    notifyPreferredSizeIfNeeded();
    repaint();
    return true;
}

void RiffRecorderComponent::chooseFileForPart (Section section)
{
    // The dialog opens in the loop folder when there is one, and in the user's music folder
    // otherwise.
    const auto loops = JamLoopsTree::loopFolder();
    FileRequest request;
    request.title = "Add audio to the " + partName (section);
    request.start =
        loops.isDirectory() ? loops : juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    request.patterns = audioPatterns;
    juce::Component::SafePointer<RiffRecorderComponent> safeThis (this);
    openFileDialog (request,
                    [safeThis, section] (juce::File file)
                    {
                        // The dialog is asynchronous, so the state is tested again here: the
                        // window may have closed or a recording may have begun since it opened. A
                        // cancelled dialog gives an empty File, which ends here without a message.
                        if (safeThis == nullptr || !file.existsAsFile() || !isAudioFile (file) ||
                            safeThis->isCapturingAny())
                            return;
                        if (safeThis->importFileToSection (file, section))
                            safeThis->setStatus ("Imported  " + file.getFileNameWithoutExtension() +
                                                     "  \u2192  " + safeThis->partName (section),
                                                 LF::accent);
                        else
                            safeThis->setStatus ("Import failed", LF::statusWarn);
                    });
}

// Gives 0 for part A, 1 for part B and -1 for neither. filesDropped casts the result to Section,
// so these numbers have to match the enum's values. While part B is switched off its rectangles
// are skipped, and a drop there counts as a miss.
int RiffRecorderComponent::sectionIndexAt (juce::Point<int> p) const
{
    if (laneColumn[0].contains (p) || waveBox[0].contains (p))
        return 0;
    if (looper.isSectionBEnabled() && (laneColumn[1].contains (p) || waveBox[1].contains (p)))
        return 1;
    return -1;
}

void RiffRecorderComponent::repaintDropLanes()
{
    // One area covers both columns, so a highlight that moves from A to B is erased and redrawn in
    // the same repaint. The 2 extra pixels take in what is drawn just outside the edge.
    repaint (laneColumn[0].getUnion (laneColumn[1]).expanded (2));
}

bool RiffRecorderComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    // No file is accepted while the manager is showing.
    if (managerShowing)
        return false;
    // One audio file among the dragged ones is enough. A path that is not absolute becomes an
    // empty File, which has no extension and is refused.
    for (const auto& path : files)
        if (isAudioFile (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File()))
            return true;
    return false;
}

void RiffRecorderComponent::fileDragEnter (const juce::StringArray& files, int x, int y)
{
    fileDragMove (files, x, y);
}

// Called for each pointer movement, so it repaints only when the target changes. dropTargetPart
// holds the highlighted part, with -1 for none.
void RiffRecorderComponent::fileDragMove (const juce::StringArray&, int x, int y)
{
    const auto target = sectionIndexAt ({x, y});
    if (target == dropTargetPart)
        return;
    dropTargetPart = target;
    repaintDropLanes();
}

void RiffRecorderComponent::fileDragExit (const juce::StringArray&)
{
    if (dropTargetPart < 0)
        return;
    dropTargetPart = -1;
    repaintDropLanes();
}

void RiffRecorderComponent::filesDropped (const juce::StringArray& files, int x, int y)
{
    // The target is worked out again from the drop point instead of trusting the last move. The
    // highlight is cleared before any return, since a drop need not be followed by an exit call.
    const auto target = sectionIndexAt ({x, y});
    dropTargetPart = -1;
    repaintDropLanes();
    // Read once, so that the hint and the success message use the same wording: plain A and B in
    // free mode, the part names otherwise.
    const auto looperPage = looper.freeMode.load();
    if (target < 0)
    {
        setStatus (looperPage
                       ? juce::String ("Drop onto loop A or B")
                       : "Drop onto the " + partName (R::sectionA) + " or the " + partName (R::sectionB),
                   statusLabel.findColour (juce::Label::textColourId));
        return;
    }
    const auto file = firstAudioFile (files);
    if (!file.existsAsFile())
        return;
    const auto section = (Section)target;
    // The bar count is read after the import, so it is the new loop's length. In free mode, a
    // four-bar "riff.wav" on A reads "Imported  riff  →  A  (4 bars)".
    if (importFileToSection (file, section))
        setStatus ("Imported  " + file.getFileNameWithoutExtension() + "  \u2192  " +
                       (looperPage ? juce::String (section == R::sectionB ? "B" : "A") : partName (section)) +
                       "  (" + juce::String (looper.getBars (section)) + " bars)",
                   LF::accent);
    else
        setStatus ("Import failed", dropFailure);
}

// Unlike the desktop check, this one also wants an existing file, so a folder in the tree is
// refused whatever its name.
bool RiffRecorderComponent::isInterestedInDragSource (const SourceDetails& details)
{
    const auto path = draggedPath (details);
    return juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile() &&
           isAudioFile (juce::File (path));
}

void RiffRecorderComponent::itemDragEnter (const SourceDetails& details)
{
    itemDragMove (details);
}

// The item handlers wrap the dragged path in a one-entry list and reuse the file handlers, so both
// kinds of drag share the same highlight, hit test and import. localPosition is already relative
// to this component, as x and y are.
void RiffRecorderComponent::itemDragMove (const SourceDetails& details)
{
    fileDragMove (juce::StringArray (draggedPath (details)), details.localPosition.x,
                  details.localPosition.y);
}

void RiffRecorderComponent::itemDragExit (const SourceDetails& details)
{
    fileDragExit (juce::StringArray (draggedPath (details)));
}

void RiffRecorderComponent::itemDropped (const SourceDetails& details)
{
    filesDropped (juce::StringArray (draggedPath (details)), details.localPosition.x,
                  details.localPosition.y);
}

// Does nothing while a recording runs or the window is disabled. In the wrong mode or meter it
// changes nothing and says what to choose.
void RiffRecorderComponent::applyLibraryBeat (Section section, const BeatProject& beat, bool)
{
    if (isCapturingAny() || !isEnabled())
        return;
    // Both numbers of the time signature are tested, so 4/8 is refused although it has four beats
    // in the bar.
    if (transport.getBeatsPerBar() != 4 || transport.getTimeSignatureDenominator() != 4 ||
        looper.freeMode.load())
    {
        setStatus ("Choose SONG mode and 4/4 before using this beat.", LF::statusWarn);
        return;
    }
    const auto outcome = looper.setCustomBeat (section, beat.jsonText);
    // Drums are switched on only once the looper has taken the beat. A kit number of 0 or below is
    // replaced by kit 2 so that the beat has a kit to play with; a kit already chosen, say 3, is
    // kept.
    if (outcome.wasOk())
    {
        looper.setDrumsEnabled (section, true);
        if (looper.getDrumKit() <= 0)
            looper.setDrumKit (2);
    }
    updateFromState();
    if (outcome.wasOk())
        setStatus ("Using " + beat.title + " - save the Jam to keep its own copy", LF::accent);
    else
        setStatus (outcome.getErrorMessage(), LF::statusWarn);
}

void RiffRecorderComponent::chooseBeatForPart (Section)
{
    FileRequest request;
    request.title = "Import beat to My Beats";
    request.start = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    request.patterns = "*.tonvik.json;*.json";
    // Remembered when the dialog opens and compared when it answers. If the user changes profile
    // in between, the file is ignored, so the beat does not end up with the wrong profile.
    const auto profile = UserProfileManager::currentDirectory();
    juce::Component::SafePointer<RiffRecorderComponent> safeThis (this);
    openFileDialog (request,
                    [safeThis, profile] (juce::File file)
                    {
                        if (safeThis == nullptr || UserProfileManager::currentDirectory() != profile ||
                            !file.existsAsFile())
                            return;
                        // The size is checked on the open stream, so a file that grows after the
                        // check is still read only up to the cap.
                        juce::FileInputStream in (file);
                        if (!in.openedOk())
                        {
                            safeThis->setStatus ("The beat file could not be read.", LF::statusWarn);
                            return;
                        }
                        if (in.getTotalLength() > maxBeatFileBytes)
                        {
                            safeThis->setStatus ("Beat file exceeds 64 KB.", LF::statusWarn);
                            return;
                        }
                        juce::MemoryBlock bytes;
                        // Asks for one byte more than the cap so that an oversized file can be
                        // told from one that just fits: 65537 bytes read means too large. Reading
                        // only 65536 would cut the file silently and hand broken JSON to the
                        // parser.
                        in.readIntoMemoryBlock (bytes, maxBeatFileBytes + 1);
                        if ((juce::int64)bytes.getSize() > maxBeatFileBytes)
                        {
                            safeThis->setStatus ("Beat file exceeds 64 KB.", LF::statusWarn);
                            return;
                        }
                        BeatProject beat;
                        // The beat goes on to importWebBeat only when the parse succeeds;
                        // otherwise the parser's own message is shown.
                        const auto parsed = BeatProject::parse (bytes.toString(), beat);
                        if (parsed.failed())
                        {
                            safeThis->setStatus (parsed.getErrorMessage(), LF::statusWarn);
                            return;
                        }
                        safeThis->importWebBeat (beat);
                    });
}

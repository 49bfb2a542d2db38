// The FILE menu: the loops and the mix exported as WAV files into one folder per jam under
// Jams/Exports, a mix sent to Practice, and clearing every loop. Each step is asynchronous and
// ends silently when the window is gone; a folder an export created and left empty is removed.
#include "audio_bus/Transport.h"
#include "core/Log.h"
#include "jam_window/RiffRecorderComponent.h"
#include "look/CorvaleLookAndFeel.h"
#include "look/ThemedDialogs.h"
#include "storage/UserMediaPaths.h"

namespace
{
using R = RiffRecorder;
using LF = CorvaleLookAndFeel;

// Runs the FILE menu's commands. The three exports go through withJamExportFolder, which finds or
// asks for the jam's name, and exportIntoFolder, which makes the folder and hands it to the
// command's own action; that action picks a target and has the looper write it. Two fields carry
// state between these steps: exportJamName spares a second name prompt, and createdExportFolder
// marks the one folder that removeEmptyExportFolder may delete. Capture and the media drive are
// checked again after the dialogs, as either can change while one is open. Clearing takes its own
// path and writes no file.
juce::String legalName (const juce::String& text)
{
    // Trailing dots and blanks go last: "Live. " becomes "Live", and ".." becomes empty, which
    // exportIntoFolder refuses.
    return juce::File::createLegalFileName (text.trim()).trimCharactersAtEnd (". ");
}

// A file chosen in a folder that went away with the media drive while its dialog was open.
bool goneWithMedia (const juce::File& target)
{
    return UserMediaPaths::insideMissingRoot (target);
}

// Hidden files count: an export may be named with a leading dot.
bool hasChildren (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) > 0;
}
} // namespace

// The exports live on the media drive: while the chosen one is away nothing is written or made
// there, or the local disk would get the folder in its place.
bool RiffRecorderComponent::refuseExportWhileMediaMissing (const juce::String& what)
{
    // True means refused, with the reason already in the status line, so callers just return. The
    // text in what completes the sentence, as in "Could not export mix: ...".
    if (!UserMediaPaths::chosenRootMissing())
        return false;
    setStatus ("Could not " + what + ": " + UserMediaPaths::root().getFullPathName() +
                   " isn't available. Reconnect it or change the folder in Settings.",
               LF::statusWarn);
    return true;
}

bool RiffRecorderComponent::hasLoopsToExport() const
{
    return (looper.hasSection (R::sectionA) || looper.hasSection (R::sectionB)) && !isCapturingAny();
}

void RiffRecorderComponent::showFileMenu()
{
    // The enabled states are those of the moment the menu opens. A capture can start before an
    // item is picked, so the export commands test for it again.
    const auto capturing = isCapturingAny();
    const auto canMix = !capturing && looper.canStartPlayback();
    juce::PopupMenu menu;
    menu.addItem (1, "Export loops...", hasLoopsToExport());
    menu.addItem (3, "Export mix...", canMix);
    // Offered only when a host has set the callback.
    if (onSendMixToPractice)
        menu.addItem (4, "Send mix to Practice", canMix);
    menu.addSeparator();
    menu.addItem (2, "Clear all loops...",
                  !capturing && (looper.hasSection (R::sectionA) || looper.hasSection (R::sectionB)));
    juce::Component::SafePointer<RiffRecorderComponent> safeThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&fileMenuButton),
                        [safeThis] (int id)
                        {
                            // The ids are fixed per command and do not follow the order shown. A
                            // dismissed menu gives 0, which matches no branch.
                            if (safeThis == nullptr)
                                return;
                            if (id == 1)
                                safeThis->saveLoop();
                            else if (id == 2)
                                safeThis->confirmClearEverything();
                            else if (id == 3)
                                safeThis->saveMix();
                            else if (id == 4)
                                safeThis->sendMixToPractice();
                        });
}

juce::String RiffRecorderComponent::loopExportName (Section section, const juce::File& folder) const
{
    // A folder "Blues" and a part called "Verse" give "Blues-Verse"; the caller adds the
    // extension.
    return legalName (folder.getFileName() + "-" + audioPartName (section));
}

void RiffRecorderComponent::withJamExportFolder (const juce::String& what,
                                                 std::function<void (juce::File)> action)
{
    if (refuseExportWhileMediaMissing (what))
        return;
    // Without a library the index stays -1, so the next line never reaches through a null pointer.
    const auto loaded = library != nullptr ? loadedJamIndex() : -1;
    // The loaded jam's name comes first, then the name an earlier export of this take was given.
    // Only when both are empty is the user asked.
    const auto name = loaded >= 0 ? library->getJamName (loaded) : exportJamName;
    if (name.isNotEmpty())
    {
        exportIntoFolder (name, what, std::move (action));
        return;
    }

    // A take of no saved jam is the "New jam" the window shows: that is the name proposed.
    auto* prompt =
        new juce::AlertWindow ("Name this jam", "WAV files will be saved in a folder with this name.",
                               juce::MessageBoxIconType::NoIcon, this);
    prompt->addTextEditor ("name", "New jam", "Jam name");
    prompt->addButton ("Continue", 1, juce::KeyPress (juce::KeyPress::returnKey));
    prompt->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    ThemedDialogs::compactForm (*prompt, 320);
    juce::Component::SafePointer<RiffRecorderComponent> safeThis (this);
    prompt->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safeThis, prompt, what, action = std::move (action)] (int result)
                                 {
                                     if (result != 1 || safeThis == nullptr)
                                         return;
                                     // The form is deleted after this callback, so its text is
                                     // read here. The action runs inside this call, while the
                                     // window is known to exist.
                                     safeThis->exportIntoFolder (prompt->getTextEditorContents ("name"), what,
                                                                 action);
                                 }),
                             true);
}

void RiffRecorderComponent::exportIntoFolder (const juce::String& name, const juce::String& what,
                                              std::function<void (juce::File)> action)
{
    const auto folderName = legalName (name);
    // Tested again because the drive may have gone while the name form was open. A name with
    // nothing legal left in it ends the export without a message.
    if (folderName.isEmpty() || folderName == "." || folderName == ".." ||
        refuseExportWhileMediaMissing (what))
        return;
    const auto root = looper.getLoopsDirectory();
    const auto folder = root.getChildFile (folderName);
    // Read before createDirectory, which also succeeds for a folder that is already there and
    // would hide the difference.
    const auto existed = folder.isDirectory();
    // The child test keeps the export below the loops directory, whatever the name resolves to.
    if (!folder.isAChildOf (root) || folder.createDirectory().failed())
    {
        const auto readOnly = UserMediaPaths::readOnlyReason (folder);
        if (readOnly.isNotEmpty())
            CrashReporter::note ("Jam export not saved: " + readOnly);
        ThemedDialogs::showMessage (juce::MessageBoxIconType::WarningIcon, "Save failed",
                                    readOnly.isNotEmpty()
                                        ? "The jam's export folder could not be created: " + readOnly
                                        : juce::String ("The jam's export folder could not be created."),
                                    this, nullptr);
        return;
    }
    // Kept for the next export of the same take; libraryLoadCompleted clears it when another jam
    // takes over.
    exportJamName = folderName;
    // A folder that was there before is the user's and is not marked, so it stays even when it is
    // empty. A second export to "Blues" finds the folder made by the first and clears the mark.
    createdExportFolder = existed ? juce::File() : folder;
    action (folder);
}

void RiffRecorderComponent::removeEmptyExportFolder (const juce::File& folder)
{
    // The deletion below is recursive, so every condition has to hold first: this is the marked
    // folder, it still lies under the loops directory, and it has no children.
    if (folder != createdExportFolder || !folder.isDirectory() ||
        !folder.isAChildOf (looper.getLoopsDirectory()) || hasChildren (folder))
        return;
    // The mark goes only with the folder; after a failed deletion a later call can try again.
    if (folder.deleteRecursively (false))
        createdExportFolder = juce::File();
}

void RiffRecorderComponent::saveLoop()
{
    if (isCapturingAny())
        return;
    // A plain this is enough: exportIntoFolder, a member of this window, calls the action
    // directly, and the name form checks that the window is alive before it gets there.
    withJamExportFolder ("export loops", [this] (juce::File folder) { saveLoopsInFolder (folder); });
}

void RiffRecorderComponent::saveLoopsInFolder (const juce::File& folder)
{
    // Read again, since the name form may have been open since the menu was built.
    const auto hasA = looper.hasSection (R::sectionA), hasB = looper.hasSection (R::sectionB);
    if (!hasA && !hasB)
        return;
    // With one recorded part there is nothing to ask; its file dialog opens at once.
    if (!(hasA && hasB))
    {
        exportLoopPart (hasA ? R::sectionA : R::sectionB, folder, {});
        return;
    }
    auto* question = new juce::AlertWindow ("Export loops", "Export which loop?",
                                            juce::MessageBoxIconType::NoIcon, nullptr);
    question->addButton ("A", 1);
    question->addButton ("B", 2);
    question->addButton ("Both", 3);
    question->addButton ("Cancel", 0);
    juce::Component::SafePointer<RiffRecorderComponent> safeThis (this);
    question->enterModalState (
        true,
        juce::ModalCallbackFunction::create (
            [safeThis, folder] (int result)
            {
                if (safeThis == nullptr)
                    return;
                // "Both" passes the export of B as the step after A, so the second file dialog
                // opens when the first is finished rather than on top of it.
                if (result == 1 || result == 2)
                    safeThis->exportLoopPart (result == 1 ? R::sectionA : R::sectionB, folder, {});
                else if (result == 3)
                    safeThis->exportLoopPart (R::sectionA, folder,
                                              [safeThis, folder]
                                              {
                                                  if (safeThis != nullptr)
                                                      safeThis->exportLoopPart (R::sectionB, folder, {});
                                              });
                else
                    safeThis->removeEmptyExportFolder (folder);
            }),
        true);
}

void RiffRecorderComponent::exportLoopPart (Section section, const juce::File& folder,
                                            std::function<void()> then)
{
    FileRequest request;
    request.title = juce::String ("Export loop ") + (section == R::sectionB ? "B" : "A");
    request.start = folder.getChildFile (loopExportName (section, folder) + ".wav");
    request.patterns = "*.wav";
    request.save = true;
    juce::Component::SafePointer<RiffRecorderComponent> safeThis (this);
    openFileDialog (request,
                    [safeThis, section, folder, then = std::move (then)] (juce::File file)
                    {
                        if (safeThis == nullptr)
                            return;
                        auto& w = *safeThis;
                        // An empty file means the dialog was cancelled: nothing is written and the
                        // status line stays as it is.
                        if (!w.isCapturingAny() && file != juce::File())
                        {
                            const auto& target = file; // the final name: see openFileDialog
                            // Looked at before the write, so that a missing drive is reported by
                            // name instead of as a failed export.
                            if (goneWithMedia (target))
                                w.refuseExportWhileMediaMissing ("export loops");
                            else if (w.looper.writeSectionToFile (section, target, false) &&
                                     target.existsAsFile())
                            {
                                w.updateFromState();
                                w.refreshSidebar();
                                w.setStatus ("Exported  " + target.getFileName(), LF::accent);
                            }
                            else
                                w.setStatus ("Loop export failed", LF::statusWarn);
                        }
                        // The next part follows even when this one was cancelled or failed, and
                        // the folder is then left for that part's own call to clean up. A capture
                        // that has started ends the chain, so the cleanup happens here.
                        if (then && !w.isCapturingAny())
                            then();
                        else
                            w.removeEmptyExportFolder (folder);
                    });
}

void RiffRecorderComponent::saveMix()
{
    // Tested before the folder step, so that no name is asked for and no folder made when there is
    // nothing to mix.
    if (isCapturingAny() || !looper.canStartPlayback())
        return;
    withJamExportFolder ("export mix", [this] (juce::File folder) { promptSaveMix (folder); });
}

void RiffRecorderComponent::promptSaveMix (const juce::File& folder)
{
    FileRequest request;
    request.title = "Export mix";
    // A folder "Blues" proposes "Blues-mix.wav".
    request.start = folder.getChildFile (folder.getFileName() + "-mix.wav");
    request.patterns = "*.wav";
    request.save = true;
    juce::Component::SafePointer<RiffRecorderComponent> safeThis (this);
    openFileDialog (request,
                    [safeThis, folder] (juce::File file)
                    {
                        if (safeThis == nullptr)
                            return;
                        auto& w = *safeThis;
                        if (!w.isCapturingAny() && file != juce::File())
                        {
                            const auto& target = file; // the final name: see openFileDialog
                            // The tempo and meter are read from the transport when the file is
                            // written, not when the menu was opened.
                            if (goneWithMedia (target))
                                w.refuseExportWhileMediaMissing ("export mix");
                            else if (w.looper.writeMixToFile (target, w.transport.getBpm(),
                                                              w.transport.getBeatsPerBar(),
                                                              w.transport.getTimeSignatureDenominator()) &&
                                     target.existsAsFile())
                            {
                                w.refreshSidebar();
                                w.setStatus ("Exported mix  " + target.getFileName(), LF::accent);
                            }
                            else
                                w.setStatus ("Mix export failed", LF::statusWarn);
                        }
                        // Reached after success, failure and cancel alike; a folder that received
                        // a file has a child and stays.
                        w.removeEmptyExportFolder (folder);
                    });
}

void RiffRecorderComponent::sendMixToPractice()
{
    if (isCapturingAny() || !looper.canStartPlayback() || !onSendMixToPractice)
        return;
    withJamExportFolder ("send mix to Practice", [this] (juce::File folder) { sendMixInFolder (folder); });
}

void RiffRecorderComponent::sendMixInFolder (const juce::File& folder)
{
    // No dialog here, so an earlier mix must not be overwritten: after "Blues-practice.wav" the
    // next free name is "Blues-practice2.wav".
    const auto target = folder.getNonexistentChildFile (folder.getFileName() + "-practice", ".wav", false);
    // The capture test stands first, so the looper is not asked to write during a take.
    if (isCapturingAny() || !looper.writeMixToFile (target, transport.getBpm(), transport.getBeatsPerBar(),
                                                    transport.getTimeSignatureDenominator()))
    {
        setStatus ("Mix export failed", LF::statusWarn);
        removeEmptyExportFolder (folder);
        return;
    }
    const auto preset = getCurrentPresetName ? getCurrentPresetName() : juce::String();
    // The callback is tested again because the name form may have been open since
    // sendMixToPractice looked at it. When Practice declines, the WAV stays in the folder and the
    // message names it.
    const auto added = onSendMixToPractice && onSendMixToPractice (target, folder.getFileName(), preset);
    refreshSidebar();
    if (added)
        setStatus ("Added to Practice  " + folder.getFileName(), LF::accent);
    else
        setStatus ("Mix saved, but Practice could not add it  " + target.getFileName(), LF::statusWarn);
}

void RiffRecorderComponent::confirmClearEverything()
{
    // Audio that is already saved is cleared without a question.
    if (!looper.hasUnsavedLoop())
    {
        clearLoops();
        return;
    }
    juce::Component::SafePointer<RiffRecorderComponent> safeThis (this);
    ThemedDialogs::showConfirm (juce::MessageBoxIconType::WarningIcon, "Clear all loops",
                                looper.freeMode.load() ? "Loop A and B hold audio that isn't saved."
                                                       : "The loops hold audio that isn't saved.",
                                this,
                                juce::ModalCallbackFunction::create (
                                    [safeThis] (int result)
                                    {
                                        if (result == 1 && safeThis != nullptr)
                                            safeThis->clearLoops();
                                    }));
}

void RiffRecorderComponent::clearLoops()
{
    // Bit 1 stands for A and bit 2 for B, so 3 marks both. The next automatic save receives the
    // mask and learns that the parts were emptied on purpose; it is set only if the looper did
    // clear.
    if (looper.clearAllSections())
        emptiedParts = 3;
    // Unlike clearPart, this pushes no undo step and drops the earlier ones, so Undo cannot bring
    // parts back from before the clear.
    undoSteps.clear();
    pendingCaptureStep = PartUndoStep{};
    // The state update comes before the message, or it could replace "Cleared" in the status line.
    updateFromState();
    refreshWavePeaks();
    notifyPreferredSizeIfNeeded();
    repaint();
    setStatus ("Cleared", LF::textDim);
}

// Part editing with undo, scene following and the jam's automatic save into the library.
#include "jam_window/RiffRecorderComponent.h"

#include "audio_bus/Transport.h"
#include "core/Log.h"
#include "jam/JamUiPreferences.h"
#include "jam/PartBars.h"
#include "look/CorvaleLookAndFeel.h"
#include "look/ThemedDialogs.h"
#include "look/PopupClick.h"
#include "platform/Trash.h"
#include "tools/Metronome.h"

#include <utility>

namespace
{
using LF = CorvaleLookAndFeel;
using R = RiffRecorder;
const juce::StringArray partNameChoices{"A",      "B",      "Intro", "Verse", "Pre-chorus",
                                        "Chorus", "Bridge", "Solo",  "Outro"};

int elapsed (juce::uint32 now, juce::uint32 then)
{
    return (int)(juce::int32) (now - then);
}

bool sameEntry (const RiffManager::Jam& a, const RiffManager::Jam& b)
{
    return a.storageId.isNotEmpty() ? a.storageId == b.storageId : a.name.isNotEmpty() && a.name == b.name;
}
} // namespace

//==============================================================================
// Undo and part edits.
void RiffRecorderComponent::trimUndo()
{
    while (undoSteps.size() > 8)
        undoSteps.erase (undoSteps.begin());
}

void RiffRecorderComponent::pushPartUndo (std::initializer_list<Section> sections)
{
    PartUndoStep step;
    for (auto section : sections)
    {
        auto part = std::make_unique<PartUndoStep::Part>();
        part->section = section;
        part->hadContent = looper.copySectionContent (section, part->left, part->right, part->length,
                                                      part->bars, &part->kept) &&
                           part->length > 0;
        part->bars = looper.getBars (section);
        if (const auto* entry = library != nullptr ? library->getJam (loadedJamIndex()) : nullptr)
            part->audioName = section == R::sectionB ? entry->audioNameB : entry->audioNameA;
        step.parts.push_back (std::move (part));
    }
    undoSteps.push_back (std::move (step));
    trimUndo();
}

void RiffRecorderComponent::pushOverdubUndo()
{
    PartUndoStep step;
    step.kind = true;
    undoSteps.push_back (std::move (step));
    trimUndo();
}

bool RiffRecorderComponent::canUndoJamEdit() const
{
    if (looper.canUndoLastDub())
        return true;
    return std::any_of (undoSteps.begin(), undoSteps.end(), [] (const auto& s) { return !s.kind; });
}

void RiffRecorderComponent::notifyPreferredSizeIfNeeded()
{
    const auto a = looper.getBars (R::sectionA),
               b = looper.isSectionBEnabled() ? looper.getBars (R::sectionB) : 0;
    if (a == sizedBarsA && b == sizedBarsB)
        return;
    // Only bars the user picked in a bars box may widen or narrow the window: any other change
    // of bars keeps its width, or the transport would move under the pointer.
    const auto asked =
        (a != sizedBarsA && a == barsAskedInBox[0]) || (b != sizedBarsB && b == barsAskedInBox[1]);
    barsAskedInBox = {};
    sizedBarsA = a;
    sizedBarsB = b;
    resized();
    repaint();
    const juce::ScopedValueSetter<bool> keepWidth (windowWidthKept, !asked);
    if (onPreferredSizeChanged)
        onPreferredSizeChanged();
}

bool RiffRecorderComponent::undoLastJamEdit()
{
    if (isCapturingAny())
        return false;
    for (;;)
    {
        if (undoSteps.empty())
        {
            if (!looper.canUndoLastDub())
                return false;
            looper.undoLastDub();
            updateFromState();
            refreshWavePeaks();
            repaint();
            return true;
        }
        auto step = std::move (undoSteps.back());
        undoSteps.pop_back();
        juce::String message = "Undid overdub";
        if (step.kind)
        {
            if (!looper.canUndoLastDub())
                continue;
            looper.undoLastDub();
        }
        else
        {
            if (looper.isPlaying())
                handleStop();
            juce::StringArray names;
            for (const auto& part : step.parts)
            {
                if (part->hadContent)
                {
                    looper.restoreSectionContent (part->section, part->left, part->right, part->length,
                                                  part->bars, part->kept);
                    restoreAudioName (part->section, part->audioName);
                }
                else
                {
                    looper.clearSection (part->section);
                    looper.setBars (part->section, part->bars);
                    emptiedParts |= part->section == R::sectionB ? 2 : 1;
                }
                names.add (partName (part->section));
            }
            message = "Undid " + names.joinIntoString (" and ");
        }
        updateFromState();
        refreshWavePeaks();
        notifyPreferredSizeIfNeeded();
        repaint();
        // Set after the state update so that the message is what the status line shows now.
        setStatus (message, LF::textDim);
        return true;
    }
}

// The part's audio comes back with the name it had: the next save keeps an entry's name for
// a part that has audio.
void RiffRecorderComponent::restoreAudioName (Section section, const juce::String& name)
{
    const auto index = loadedJamIndex();
    const auto* stored = library != nullptr ? library->getJam (index) : nullptr;
    if (stored == nullptr || name.isEmpty())
        return;
    auto record = *stored;
    auto& field = section == R::sectionB ? record.audioNameB : record.audioNameA;
    if (field == name)
        return;
    field = name;
    library->updateJam (index, record);
}

bool RiffRecorderComponent::copyPart (Section from, Section to)
{
    if (isCapturingAny() || from == to || !looper.hasSection (from))
        return false;
    juce::HeapBlock<float> left, right;
    int length = 0, bars = 1, kept = 0;
    if (!looper.copySectionContent (from, left, right, length, bars, &kept) || length <= 0)
        return false;
    if (looper.isPlaying())
        handleStop();
    if (to == R::sectionB && !looper.isSectionBEnabled())
        setFormHasSectionB (true);
    pushPartUndo ({to});
    if (!looper.restoreSectionContent (to, left, right, length, bars, kept))
    {
        undoSteps.pop_back();
        setStatus ("Could not copy " + audioPartName (from), LF::statusWarn);
        return false;
    }
    updateFromState();
    refreshWavePeaks();
    notifyPreferredSizeIfNeeded();
    repaint();
    setStatus ("Copied " + audioPartName (from) + " to " + audioPartName (to), LF::accent);
    return true;
}

void RiffRecorderComponent::clearPart (Section section, bool saveAtOnce)
{
    if (isCapturingAny() || !looper.hasSection (section))
        return;
    const auto name = audioPartName (section);
    juce::Component::SafePointer<RiffRecorderComponent> safeThis (this);
    auto clear = [safeThis, section, name, saveAtOnce]
    {
        if (safeThis == nullptr || safeThis->isCapturingAny())
            return;
        safeThis->pushPartUndo ({section});
        safeThis->looper.clearSection (section);
        safeThis->emptiedParts |= section == R::sectionB ? 2 : 1;
        safeThis->updateFromState();
        safeThis->refreshWavePeaks();
        safeThis->repaint();
        safeThis->setStatus ("Cleared " + name, LF::textDim);
        if (saveAtOnce)
            safeThis->pollJamAutoSave (juce::Time::getMillisecondCounter(), true);
    };
    if (looper.hasUnsavedLoop())
        ThemedDialogs::showConfirm (juce::MessageBoxIconType::WarningIcon, "Clear " + name,
                                    "This loop holds audio that isn't saved.", this,
                                    juce::ModalCallbackFunction::create (
                                        [clear] (int result)
                                        {
                                            if (result == 1)
                                                clear();
                                        }));
    else
        clear();
}

void RiffRecorderComponent::setPartName (Section section, const juce::String& name)
{
    const auto index = section == R::sectionB ? 1 : 0;
    if (name.isEmpty() || partNames[index] == name)
        return;
    partNames.set (index, name);
    syncLoadedJamTempoToLibrary();
    updateFromState();
    repaint();
}

void RiffRecorderComponent::showPartNameMenu (Section section)
{
    juce::PopupMenu menu;
    for (int i = 0; i < partNameChoices.size(); ++i)
        menu.addItem (i + 1, partNameChoices[i], true, partNameChoices[i] == partName (section));
    juce::Component::SafePointer<RiffRecorderComponent> safeThis (this);
    auto& button = section == R::sectionA ? partNameButtonA : partNameButtonB;
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&button),
                        [safeThis, section] (int id)
                        {
                            if (safeThis != nullptr && id > 0)
                                safeThis->setPartName (section, partNameChoices[id - 1]);
                        });
}

void RiffRecorderComponent::showWaveformMenu (Section section)
{
    const auto other = section == R::sectionA ? R::sectionB : R::sectionA;
    const auto enabled = !isCapturingAny();
    juce::PopupMenu menu;
    if (looper.hasSection (section))
    {
        menu.addItem (3, "Copy to " + audioPartName (other), enabled);
        menu.addSeparator();
        menu.addItem (1, "Clear " + audioPartName (section) + "...", enabled);
    }
    else
        menu.addItem (2, "Add audio...", enabled);
    juce::Component::SafePointer<RiffRecorderComponent> safeThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                        [safeThis, section, other] (int id)
                        {
                            if (safeThis == nullptr)
                                return;
                            if (id == 3)
                                safeThis->copyPart (section, other);
                            else if (id == 1)
                                safeThis->clearPart (section);
                            else if (id == 2)
                                safeThis->chooseFileForPart (section);
                        });
}

bool RiffRecorderComponent::seekFromWaveClick (juce::Point<int> p)
{
    int section = -1;
    if (waveBox[0].contains (p) && looper.hasSection (R::sectionA))
        section = 0;
    else if (looper.isSectionBEnabled() && waveBox[1].contains (p) && looper.hasSection (R::sectionB))
        section = 1;
    if (section < 0)
        return false;
    const auto& box = waveBox[section];
    const auto fraction = juce::jlimit (0.0f, 0.9999f, (float)(p.x - box.getX()) / (float)box.getWidth());
    looper.seekToNormalized ((Section)section, fraction);
    updateFromState();
    refreshWavePeaks();
    repaint();
    return true;
}

void RiffRecorderComponent::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    if (PopupClick::is (e.mods))
    {
        if (waveBox[0].contains (p))
            showWaveformMenu (R::sectionA);
        else if (looper.isSectionBEnabled() && waveBox[1].contains (p))
            showWaveformMenu (R::sectionB);
        return;
    }
    seekFromWaveClick (p);
}

void RiffRecorderComponent::setFormHasSectionB (bool twoLoops)
{
    if (isCapturingAny() || looper.isSectionBEnabled() == twoLoops)
    {
        syncFormButtons();
        return;
    }
    looper.setSectionBEnabled (twoLoops);
    JamUiPreferences::saveSectionBEnabled (twoLoops);
    syncFormButtons();
    applyControlVisibility();
    updateFromState();
    notifyPreferredSizeIfNeeded();
    resized();
    repaint();
    if (onPreferredSizeChanged)
        onPreferredSizeChanged();
}

//==============================================================================
// Scene following.
void RiffRecorderComponent::forgetFollowedScene()
{
    followedSection = -1;
    followedScene = -2;
}

void RiffRecorderComponent::refreshHostSceneChoices()
{
    const juce::ScopedValueSetter<bool> refreshing (refreshingSceneChoices, true);
    auto names = getHostSceneNames ? getHostSceneNames() : juce::StringArray();
    while (names.size() < 4)
        names.add ({});
    bool available = false;
    for (int i = 0; i < 4; ++i)
        available = available || names[i].trim().isNotEmpty();
    if (!available && getHostSceneNames)
    {
        names.set (0, "Scene A");
        available = true;
    }
    const auto changed = hostScenesAvailable != available;
    hostScenesAvailable = available;
    RiffEditorComponent::populateSceneBox (sceneBoxA, names, partSceneA);
    RiffEditorComponent::populateSceneBox (sceneBoxB, names, partSceneB);
    if (jamManager != nullptr)
        jamManager->refreshHostSceneChoices();
    if (changed)
    {
        applyControlVisibility();
        resized();
        if (onPreferredSizeChanged)
            onPreferredSizeChanged();
    }
}

void RiffRecorderComponent::setSceneAssignment (Section section, int scene)
{
    if (scene < 0 || scene > 3)
        scene = -1;
    (section == R::sectionA ? partSceneA : partSceneB) = scene;
    auto& box = section == R::sectionA ? sceneBoxA : sceneBoxB;
    if (RiffEditorComponent::sceneFromBox (box) != scene)
        box.setSelectedId (scene + 1, juce::dontSendNotification);
    RiffEditorComponent::applySceneLook (box, scene);
    forgetFollowedScene();
    pollHostSceneFollow();
}

void RiffRecorderComponent::pollHostSceneFollow()
{
    if (!hostScenesAvailable)
        return;
    const auto s = looper.getMode();
    const auto take = !looper.isRecordLeadIn() && !looper.isOverdubCountIn() &&
                      (s == R::countingIn || s == R::waitingForInput || s == R::recording);
    if (!looper.isPlaying() && !take && !looper.isRecordLeadIn())
    {
        forgetFollowedScene();
        earlySwitchSection = -1;
        return;
    }
    const auto two = looper.isSectionBEnabled();
    const int current = two ? (int)(take ? looper.getRecordingSection() : looper.getPlayingSection()) : 0;
    int c = -1;
    if (two)
    {
        double seconds = 0.0;
        c = looper.getUpcomingSectionChange (seconds);
        if (c >= 0 && c != earlySwitchSection)
        {
            const auto lead = juce::jlimit (0.0, 150.0, sceneSwitchLatencyMs);
            if (seconds * 1000.0 <= lead + 1000.0 / 15.0)
            {
                earlySwitchSection = c;
                juce::Component::SafePointer<RiffRecorderComponent> safeThis (this);
                juce::Timer::callAfterDelay (juce::jmax (0, (int)std::floor (seconds * 1000.0 - lead)),
                                             [safeThis, c]
                                             {
                                                 if (safeThis == nullptr || safeThis->earlySwitchSection != c)
                                                     return;
                                                 double ahead = 0.0;
                                                 if (safeThis->looper.getUpcomingSectionChange (ahead) == c)
                                                     safeThis->followSectionScene (c);
                                             });
            }
        }
    }
    const auto e = earlySwitchSection;
    if (e >= 0)
    {
        if (e == current || c != e)
            earlySwitchSection = -1;
        if (c == e && e == followedSection && e != current)
            return;
    }
    followSectionScene (current);
}

void RiffRecorderComponent::followSectionScene (int section)
{
    const auto scene = section == 1 ? partSceneB : partSceneA;
    auto& box = section == 1 ? sceneBoxB : sceneBoxA;
    const auto usable =
        scene >= 0 && box.indexOfItemId (scene + 1) >= 0 && box.isItemEnabled (scene + 1) ? scene : -1;
    if (section == followedSection && usable == followedScene)
        return;
    followedSection = section;
    followedScene = usable;

    if (usable < 0 || !onSwitchHostScene || (getCurrentHostScene && getCurrentHostScene() == usable))
        return;
    const auto t0 = juce::Time::getMillisecondCounterHiRes();
    onSwitchHostScene (usable);
    const auto m = juce::jmin (juce::Time::getMillisecondCounterHiRes() - t0, 150.0);
    sceneSwitchLatencyMs = m > sceneSwitchLatencyMs ? m : 0.8 * sceneSwitchLatencyMs + 0.2 * m;
}

//==============================================================================
// The jam library: automatic save, setup and write-backs.
void RiffRecorderComponent::attachLibrary (RiffManager& jamLibrary)
{
    if (jamManager != nullptr)
        return;
    library = &jamLibrary;
    jamManager = std::make_unique<RiffEditorComponent> (jamLibrary, looper);
    jamManager->onLoaded = [this] { libraryLoadCompleted(); };
    jamManager->onBeforeLoad = [this] { return pollJamAutoSave (juce::Time::getMillisecondCounter(), true); };
    jamManager->onCaptureJamSetup = [this] (RiffManager::Jam& jam) { captureJamSetup (jam); };
    jamManager->onRestoreJamSetup = [this] (const RiffManager::Jam& jam) { restoreJamSetup (jam); };
    jamManager->getHostSceneNames = [this]
    { return getHostSceneNames ? getHostSceneNames() : juce::StringArray(); };
    jamManager->getPresetSceneNames = [this] (juce::String preset)
    { return getPresetSceneNames ? getPresetSceneNames (preset) : juce::StringArray(); };
    jamManager->getPresetNames = [this] { return getPresetNames ? getPresetNames() : juce::StringArray(); };
    jamManager->onLoadPreset = [this] (juce::String preset)
    {
        // False only when the host has no such preset; without a host there is nothing to load.
        if (keepRigOnLoad || !onLoadPreset)
            return true;
        return onLoadPreset (preset);
    };
    jamManager->getCurrentPresetName = [this]
    { return getCurrentPresetName ? getCurrentPresetName() : juce::String(); };
    jamManager->onChanged = [this] { updateFromState(); };
    jamManager->onClearLoadedPart = [this] (Section section) { clearPart (section, true); };
    addChildComponent (*jamManager);
    attachSidebar();
    resetJamAutoSaveBaseline();
    offerTakeKeptAtQuit();
    updateFromState();
    resized();
}

void RiffRecorderComponent::offerTakeKeptAtQuit()
{
    UnsavedJamTake::Kept kept;
    // A looper that already holds audio keeps it; the kept take waits for a later start.
    if (looper.hasSection (R::sectionA) || looper.hasSection (R::sectionB) || isCapturingAny() ||
        !UnsavedJamTake::readOldest (kept))
        return;
    // The audio first: a take that cannot be loaded leaves the looper empty and the jam, its tempo
    // and its form as they were.
    int parts = 0;
    for (auto section : {R::sectionA, R::sectionB})
    {
        if (kept.parts[section] == juce::File())
            continue;
        if (!looper.loadSectionFromFile (section, kept.parts[section], true))
        {
            // Kept for the user under another name, so that it no longer stands before the takes
            // kept after it; nothing of it is saved meanwhile.
            looper.clearAllSections();
            const auto aside = UnsavedJamTake::setAside (kept);
            const auto place = aside != juce::File() ? aside : kept.folder;
            setStatus ("Could not bring back the take kept at the last quit: " + place.getFullPathName(),
                       juce::Colour (0xffe25555));
            CrashReporter::note ("Kept jam take not loaded: " + kept.folder.getFullPathName() +
                                 (aside != juce::File() ? ", kept at " + aside.getFullPathName()
                                                        : juce::String (", and could not be renamed")));
            return;
        }
        parts |= section == R::sectionB ? 2 : 1;
    }
    const auto ofJam = jamManager->adoptKeptTake (kept.storageId, parts, kept.missingParts);
    if ((parts & 2) != 0 && !looper.isSectionBEnabled())
        looper.setSectionBEnabled (true);
    for (auto section : {R::sectionA, R::sectionB})
    {
        if (kept.parts[section] == juce::File())
            continue;
        // The bars of the quit may crop or pad it at the tempo in force here; its length does not.
        if (kept.keptSeconds[section] > 0.0 && !looper.freeMode.load())
            looper.setKeptSeconds (section, kept.keptSeconds[section]);
        else
            looper.setBars (section, kept.bars[section]);
    }
    offeredTake = kept;
    // A part the user emptied before the quit goes with the save, as a Clear's file does.
    if (ofJam)
        emptiedParts = kept.emptiedParts;
    // The take is unsaved: the next automatic save writes it into its jam once it can.
    autoSaveDue = juce::Time::getMillisecondCounter();
    lastSeenKey = baselineKey = {};
    CrashReporter::note ("Kept jam take offered back from " + kept.folder.getFullPathName());
    setStatus (juce::String ("Your take from the last session was not saved; it is back") +
                   (ofJam ? " in \"" + kept.jamName + "\"" : juce::String (" as a new jam")) +
                   " and is saved as soon as the media folder can take it.",
               LF::accent);
}

void RiffRecorderComponent::saveJamAtQuit()
{
    if (pollJamAutoSave (juce::Time::getMillisecondCounter(), true) || !looper.hasUnsavedLoop())
    {
        // The take offered at this start and cleared here since, unsaved: it goes to the trash as a
        // cleared take does, or aside where it is never offered again, rather than coming back at
        // every start.
        if (offeredTake.has_value() && !looper.hasUnsavedLoop())
        {
            if (!Trash::moveToTrash (offeredTake->folder))
                UnsavedJamTake::setAside (*offeredTake);
            CrashReporter::note ("Kept jam take cleared: " + offeredTake->folder.getFullPathName());
            offeredTake.reset();
        }
        return;
    }
    const auto* jam = library != nullptr ? library->getJam (loadedJamIndex()) : nullptr;
    const auto error = UnsavedJamTake::keep (looper, jam != nullptr ? jam->storageId : juce::String(),
                                             jam != nullptr ? jam->name : juce::String(), emptiedParts,
                                             jamManager != nullptr ? jamManager->getMissingParts() : 0);
    CrashReporter::note (error.isEmpty() ? "Unsaved jam take kept in the profile for the next start."
                                         : "Unsaved jam take could not be kept: " + error + ".");
    // The one offered at this start is in the new one now.
    if (error.isEmpty() && offeredTake.has_value())
        UnsavedJamTake::discard (*offeredTake);
}

int RiffRecorderComponent::loadedJamIndex() const
{
    return jamManager != nullptr ? jamManager->findLoadedJam() : -1;
}

RiffRecorderComponent::JamTempo RiffRecorderComponent::jamTempo() const
{
    if (!isShowing())
        return shownTempo;
    return {transport.getBpm(), transport.getBeatsPerBar(), transport.getTimeSignatureDenominator()};
}

void RiffRecorderComponent::noteJamTempo()
{
    shownTempo = {transport.getBpm(), transport.getBeatsPerBar(), transport.getTimeSignatureDenominator()};
}

// Shown again: the jam plays at its own tempo and meter, its loops were sized by them. Without a
// jam or a take there is nothing to keep, and the window takes the tempo set meanwhile.
void RiffRecorderComponent::returnToJamTempo()
{
    const auto keep =
        (loadedJamIndex() >= 0 || looper.hasSection (R::sectionA) || looper.hasSection (R::sectionB)) &&
        !isCapturingAny();
    const auto& jam = shownTempo;
    if (!keep || (transport.getBpm() == jam.bpm && transport.getBeatsPerBar() == jam.numerator &&
                  transport.getTimeSignatureDenominator() == jam.denominator))
        return;
    tempoWriteDue = 0;
    transport.setBpm (jam.bpm);
    lastSeenBpm = transport.getBpm();
    transport.setTimeSignature (jam.numerator, jam.denominator);
    if (onJamTempoChanged)
        onJamTempoChanged();
}

void RiffRecorderComponent::captureJamSetup (RiffManager::Jam& jam) const
{
    const auto tempo = jamTempo();
    jam.fullSetup = true;
    jam.bpm = tempo.bpm;
    jam.numerator = tempo.numerator;
    jam.denominator = tempo.denominator;
    jam.fills = looper.isFillsEnabled();
    jam.sceneA = partSceneA;
    jam.sceneB = partSceneB;
    jam.countIn = metronome.getCountInBars();
    jam.looperMode = looper.freeMode.load();
    jam.recEndsInDub = looper.recEndsInDub.load();
    jam.partNames = partNames;
    jam.leadIn = leadIn;
}

RiffManager::Jam RiffRecorderComponent::currentJam() const
{
    auto jam = RiffManager::captureJamFromRecorder (looper);
    captureJamSetup (jam);
    // At the jam's own tempo: a tempo set elsewhere while the window is hidden resizes the live
    // loops for a while, and must not reach the entry's bars.
    const auto quarterNotes = PartBars::quarterNotesPerBar (jam.numerator, jam.denominator);
    jam.barsA = looper.getBarsAt (R::sectionA, jam.bpm, quarterNotes);
    jam.barsB = looper.getBarsAt (R::sectionB, jam.bpm, quarterNotes);
    if (jam.looperMode)
        jam.keptA = jam.keptB = 0.0;
    return jam;
}

juce::String RiffRecorderComponent::jamSetupKey (const RiffManager::Jam& jam)
{
    juce::XmlElement element ("JAM_SETUP");
    RiffManager::writeFullSetup (element, jam);
    element.setAttribute ("barsA", jam.barsA);
    element.setAttribute ("barsB", jam.barsB);
    element.setAttribute ("keptA", juce::String (jam.keptA, 6));
    element.setAttribute ("keptB", juce::String (jam.keptB, 6));
    element.setAttribute ("styleA", jam.styleA);
    element.setAttribute ("styleB", jam.styleB);
    element.setAttribute ("hasA", jam.hasA);
    element.setAttribute ("hasB", jam.hasB);
    element.setAttribute ("playMode", jam.playMode);
    element.setAttribute ("activeSection", jam.activePart);
    element.setAttribute ("drumsA", jam.drumsA);
    element.setAttribute ("drumsB", jam.drumsB);
    element.setAttribute ("drumKit", jam.drumKit);
    element.setAttribute ("sectionB", jam.twoParts);
    element.setAttribute ("looping", jam.looping);
    element.setAttribute ("loopLevel", jam.loopDb);
    element.setAttribute ("drumLevel", jam.drumDb);
    element.setAttribute ("armA", jam.armA);
    element.setAttribute ("armB", jam.armB);
    element.setAttribute ("countIn", jam.countIn);
    return element.toString();
}

void RiffRecorderComponent::resetJamAutoSaveBaseline()
{
    baselineKey = lastSeenKey = jamSetupKey (currentJam());
    baselineGeneration = lastSeenGeneration = looper.contentGeneration.load();
    autoSaveDue = 0;
    autoSaveFailure = {};
    emptiedParts = 0;
}

bool RiffRecorderComponent::pollJamAutoSave (juce::uint32 now, bool force)
{
    lastAutoSavePoll = now;
    if (jamManager == nullptr)
        return true;
    if (isCapturingAny())
        return !force;
    // The state update applies a Manager edit held during the take, before the jam is built.
    if (managerEditPending)
        updateFromState();
    if (loadedJamIndex() < 0 && !looper.hasSection (R::sectionA) && !looper.hasSection (R::sectionB))
        return true;
    const auto jam = currentJam();
    const auto key = jamSetupKey (jam);
    const auto generation = looper.contentGeneration.load();
    // A part the looper holds but its jam's folder does not (a file it could not write there, a take
    // kept through a restore) arms no save by itself, but a forced one writes it before it can go.
    const auto unsaved = looper.unsavedMask.load();
    const auto unsavedPart = (looper.hasSection (R::sectionA) && (unsaved & 1) != 0) ||
                             (looper.hasSection (R::sectionB) && (unsaved & 2) != 0);
    if (key == baselineKey && generation == baselineGeneration && !(force && unsavedPart))
    {
        autoSaveDue = 0;
        lastSeenKey = baselineKey;
        lastSeenGeneration = baselineGeneration;
        return true;
    }
    if (key != lastSeenKey || generation != lastSeenGeneration)
    {
        lastSeenKey = key;
        lastSeenGeneration = generation;
        autoSaveDue = now + 500;
    }
    if (!force && (autoSaveDue == 0 || elapsed (now, autoSaveDue) < 0))
        return true;
    if (jamManager->autoSaveJam (jam, generation != baselineGeneration, emptiedParts))
    {
        resetJamAutoSaveBaseline();
        // The take kept at an earlier quit is in its jam now (or the user replaced it here).
        if (offeredTake.has_value())
            UnsavedJamTake::discard (*offeredTake);
        offeredTake.reset();
        if (const auto kept = jamManager->getKeptAsideNote(); kept.isNotEmpty())
            setStatus (kept, LF::statusWarn);
        noteLoadedJamEntry();
        // A save may add a jam or write its A.wav or B.wav: the list and the LOOPS tree show them.
        refreshSidebar();
        if (sidebar != nullptr)
            sidebar->refreshSessionRows();
        return true;
    }
    // The take stays in the looper; the next try follows after 5 s, sooner when the jam changes.
    autoSaveDue = now + 5000;
    autoSaveFailure = jamManager->getStatusText();
    setStatus (autoSaveFailure, juce::Colour (0xffe25555));
    return false;
}

bool RiffRecorderComponent::startNewJam()
{
    if (isCapturingAny() || !pollJamAutoSave (juce::Time::getMillisecondCounter(), true) ||
        looper.hasUnsavedLoop())
        return false;
    looper.stop();
    looper.clearAllSections();
    if (jamManager != nullptr)
        jamManager->forgetLoadedJam();
    if (library != nullptr && library->getSelectedJamIndex() >= 0)
        library->setSelectedJamIndex (-1);
    partNames = {"Verse", "Chorus"};
    partSceneA = partSceneB = getCurrentHostScene ? getCurrentHostScene() : 0;
    forgetFollowedScene();
    refreshHostSceneChoices();
    setFormHasSectionB (false);
    metronome.setCountInBars (1);
    looper.setFillsEnabled (JamUiPreferences::loadDrumFills());
    updateFillsButton();
    if (onJamTempoChanged)
        onJamTempoChanged();
    libraryLoadCompleted();
    if (sidebar != nullptr)
        sidebar->showNewJamRow();
    return true;
}

void RiffRecorderComponent::openOnPreset (const juce::String& preset)
{
    if (inJam)
        return;
    inJam = true;
    if (!openedOnce)
    {
        openedOnce = true;
        startNewJam();
    }
    else if (preset != presetAtLeaving)
        startNewJam();
}

void RiffRecorderComponent::noteJamLeft (const juce::String& preset)
{
    if (!inJam)
        return;
    inJam = false;
    presetAtLeaving = preset;
    // Until the window shows again, its jam keeps the tempo it played at here.
    noteJamTempo();
    pollJamAutoSave (juce::Time::getMillisecondCounter(), true);
}

void RiffRecorderComponent::libraryLoadCompleted()
{
    managerEditPending = false;
    // A name typed for an export named the take before this one.
    exportJamName.clear();
    // DONE in the Manager loads the jam it shows again: the loaded jam keeps its Undo steps, so a
    // Manager CLEAR on it can still be undone.
    const auto before = loadedJamEntry;
    noteLoadedJamEntry();
    resetJamAutoSaveBaseline();
    if (!(reloadKeepsUndo && sameEntry (before, loadedJamEntry)))
        undoSteps.clear();
    pendingCaptureStep = {};
    wasCapturing = false;
    suppressAutoPlay = true;
    releaseOwnedMetronomeClick();
    updateFromState();
    refreshWavePeaks();
    repaint();
}

void RiffRecorderComponent::noteTakeBeforeLibraryReload()
{
    takeBeforeReload = currentJam();
    takeNotedBeforeReload = true;
    takeUnsavedBeforeReload = looper.hasUnsavedLoop();
}

void RiffRecorderComponent::reopenJamFromReloadedLibrary()
{
    const auto noted = std::exchange (takeNotedBeforeReload, false);
    const auto unsavedTake = noted && std::exchange (takeUnsavedBeforeReload, false);
    if (jamManager == nullptr)
        return;
    // The loaded jam is found in the restored library by its id. The live state belongs to the
    // replaced profile: the mark, the baseline and a pending write go before the load.
    const auto index = loadedJamIndex();
    jamManager->forgetLoadedJam();
    tempoWriteDue = 0;
    managerEditPending = false;
    resetJamAutoSaveBaseline();
    noteLoadedJamEntry();
    // A take in no file yet (its save failed with the media drive away, or was not due) would be
    // lost by reopening its jam as the backup holds it: it stays as a new jam instead.
    if (index >= 0 && !unsavedTake)
    {
        // The restored session has put the rig back already; the jam's preset is not loaded over it.
        // The take belongs to the replaced profile: the save before a load would write it into the
        // restored library as a jam of its own.
        const juce::ScopedValueSetter<bool> keepRig (keepRigOnLoad, true);
        auto saveBeforeLoad = std::exchange (jamManager->onBeforeLoad, nullptr);
        jamManager->loadLibraryEntry (true, index);
        jamManager->onBeforeLoad = std::move (saveBeforeLoad);
    }
    // A take that no restored jam took over (none of its id, or its load failed) stays as a new jam.
    if (loadedJamIndex() < 0 && noted && (looper.hasSection (R::sectionA) || looper.hasSection (R::sectionB)))
    {
        // The take stays as a new jam: it plays at the tempo and in the bars it was recorded with,
        // not at the restored session's tempo, and no jam of the restored list is shown as its own.
        const auto& take = takeBeforeReload;
        transport.setBpm (take.bpm);
        lastSeenBpm = transport.getBpm();
        transport.setTimeSignature (take.numerator, take.denominator);
        noteJamTempo();
        looper.setBars (R::sectionA, take.barsA);
        looper.setBars (R::sectionB, take.barsB);
        if (onJamTempoChanged)
            onJamTempoChanged();
        if (library != nullptr && library->getSelectedJamIndex() >= 0)
            library->setSelectedJamIndex (-1);
        if (sidebar != nullptr)
            sidebar->showNewJamRow();
        // What the restore put back is the starting point: the take is saved at the next change, and
        // as it is in no file of the restored library, before a load, a new jam or a quit can drop it.
        for (auto section : {R::sectionA, R::sectionB})
            if (looper.hasSection (section))
                looper.markSectionUnsaved (section);
        exportJamName.clear();
        resetJamAutoSaveBaseline();
        updateFromState();
        return;
    }
    refreshSidebar();
    updateFromState();
}

void RiffRecorderComponent::restoreJamSetup (const RiffManager::Jam& jam)
{
    if (jam.fullSetup)
    {
        // A tempo change still waiting belongs to the jam loaded before, with its setup.
        if (tempoWriteDue != 0)
        {
            tempoWriteDue = 0;
            syncLoadedJamTempoToLibrary();
        }
        // On the transport before the loop mode: leaving LOOPER sizes the loops at this tempo.
        transport.setBpm (jam.bpm);
        lastSeenBpm = transport.getBpm();
        transport.setTimeSignature (jam.numerator, jam.denominator);
    }
    looper.setFreeMode (jam.fullSetup && jam.looperMode, 0.0);
    looper.recEndsInDub.store (jam.fullSetup && jam.recEndsInDub);
    partNames = jam.partNames;
    leadIn = true;
    looper.setFillsEnabled (jam.fullSetup ? jam.fills : JamUiPreferences::loadDrumFills());
    const auto current = getCurrentHostScene ? getCurrentHostScene() : 0;
    partSceneA = jam.fullSetup && jam.sceneA >= 0 ? jam.sceneA : current;
    partSceneB = jam.fullSetup && jam.sceneB >= 0 ? jam.sceneB : current;
    forgetFollowedScene();
    refreshHostSceneChoices();
    applyControlVisibility();
    if (jam.fullSetup)
    {
        metronome.setCountInBars (jam.countIn);
        if (onJamTempoChanged)
            onJamTempoChanged();
    }
    // Also while the window is hidden (a restored profile reopens its jam): this is the jam's tempo.
    noteJamTempo();
}

void RiffRecorderComponent::syncLoadedJamTempoToLibrary()
{
    const auto index = loadedJamIndex();
    // A held Manager edit goes first; the window's setup reaches the entry with the next save.
    if (library == nullptr || looper.isRecording() || looper.isOverdubbing() || looper.isCountingIn() ||
        index < 0 || managerEditPending)
        return;
    const auto* stored = library->getJam (index);
    const auto tempo = jamTempo();
    const auto bpm = tempo.bpm;
    const auto numerator = tempo.numerator, denominator = tempo.denominator;
    if (stored->fullSetup && std::abs (stored->bpm - bpm) < 0.000001 && stored->numerator == numerator &&
        stored->denominator == denominator && stored->looperMode == looper.freeMode.load() &&
        stored->recEndsInDub == looper.recEndsInDub.load() && stored->partNames == partNames &&
        stored->leadIn == leadIn)
        return;
    const auto wholeSetup = !stored->fullSetup;
    auto write = [&] (RiffManager::Jam& record)
    {
        if (wholeSetup)
            captureJamSetup (record);
        record.bpm = bpm;
        record.numerator = numerator;
        record.denominator = denominator;
        record.looperMode = looper.freeMode.load();
        record.recEndsInDub = looper.recEndsInDub.load();
        record.partNames = partNames;
        record.leadIn = leadIn;
    };
    auto record = *stored;
    write (record);
    if (library->updateJam (index, record) && sameEntry (loadedJamEntry, record))
        write (loadedJamEntry);
}

void RiffRecorderComponent::applyManagerEditAfterCapture()
{
    // The looper keeps a part's loop length and the jam's setup while it captures: bars set during a
    // take would no longer match its audio. The edit waits for the take's end, and must be applied
    // before the next save builds the jam from the looper and the window, or that save would write
    // the old values back over it.
    if (!managerEditPending || isCapturingAny())
        return;
    managerEditPending = false;
    const auto index = loadedJamIndex();
    const auto* stored = library != nullptr && index >= 0 ? library->getJam (index) : nullptr;
    if (stored == nullptr)
        return;
    const auto jam = *stored;
    if (sameEntry (loadedJamEntry, jam))
    {
        // The entry was written before the take (no save runs during one): taken whole, it would
        // undo what the take and the player changed meanwhile.
        applyJamEdit (loadedJamEntry, jam);
    }
    else
    {
        // The tempo, meter and mode first, as a load applies them: the bars are sized at them.
        tempoWriteDue = 0;
        restoreJamSetup (jam);
        if (looper.getBars (R::sectionA) != jam.barsA)
            looper.setBars (R::sectionA, jam.barsA);
        if (looper.getBars (R::sectionB) != jam.barsB)
            looper.setBars (R::sectionB, jam.barsB);
        RiffManager::applyJamSettingsToRecorder (looper, jam);
    }
    loadedJamEntry = jam;
    resized();
    repaint();
}

void RiffRecorderComponent::applyJamEdit (const RiffManager::Jam& before, const RiffManager::Jam& after)
{
    using Jam = RiffManager::Jam;
    const auto edited = [&] (auto Jam::*field) { return !(before.*field == after.*field); };
    // The setup the window keeps, as a load applies it: only from an entry that holds one, and
    // before the bars, which the looper sizes at the tempo, meter and mode in place.
    if (after.fullSetup)
        applySetupEdit (before, after);
    for (auto section : {R::sectionA, R::sectionB})
    {
        const auto a = section == R::sectionA;
        const auto bars = a ? &Jam::barsA : &Jam::barsB;
        if (edited (bars) && looper.getBars (section) != after.*bars)
            looper.setBars (section, after.*bars);
        if (edited (a ? &Jam::styleA : &Jam::styleB))
            looper.setStyle (section, a ? after.styleA : after.styleB);
        if (edited (a ? &Jam::beatA : &Jam::beatB))
            looper.setCustomBeat (section, a ? after.beatA : after.beatB);
        if (edited (a ? &Jam::drumsA : &Jam::drumsB))
            looper.setDrumsEnabled (section, a ? after.drumsA : after.drumsB);
    }
    const auto twoParts = edited (&Jam::twoParts);
    if (twoParts)
        looper.setSectionBEnabled (after.twoParts);
    if (edited (&Jam::armA))
        looper.setSectionArmed (R::sectionA, after.armA);
    if (edited (&Jam::armB))
        looper.setSectionArmed (R::sectionB, after.armB);
    if (twoParts || edited (&Jam::playMode))
    {
        const auto wanted = edited (&Jam::playMode) ? after.playMode : (int)looper.getPlayMode();
        const auto mode = looper.isSectionBEnabled() ? (R::PlayMode)juce::jlimit (0, 2, wanted) : R::onlyA;
        if (mode != looper.getPlayMode())
            looper.setPlayMode (mode);
    }
    if (twoParts || edited (&Jam::activePart))
    {
        const auto wanted = edited (&Jam::activePart) ? after.activePart : (int)looper.getActiveSection();
        const auto active = looper.isSectionBEnabled() && wanted > 0 ? R::sectionB : R::sectionA;
        if (active != looper.getActiveSection())
            looper.setActiveSection (active);
    }
    if (edited (&Jam::drumKit))
        looper.setDrumKit (after.drumKit);
    if (edited (&Jam::looping))
        looper.setLooping (after.looping);
    if (edited (&Jam::loopDb))
        looper.setLoopLevelDb (after.loopDb);
    if (edited (&Jam::drumDb))
        looper.setDrumLevelDb (after.drumDb);
    if (edited (&Jam::countIn))
        looper.setCountInBars (after.countIn);
    if (edited (&Jam::partNames))
        partNames = after.partNames;
    applyControlVisibility();
}

void RiffRecorderComponent::applySetupEdit (const RiffManager::Jam& before, const RiffManager::Jam& after)
{
    using Jam = RiffManager::Jam;
    const auto edited = [&] (auto Jam::*field) { return !(before.*field == after.*field); };
    // The tempo and meter first, as a load applies them: leaving LOOPER mode sizes the loops at them.
    const auto tempo = edited (&Jam::bpm), meter = edited (&Jam::numerator) || edited (&Jam::denominator);
    if (tempo)
    {
        tempoWriteDue = 0;
        transport.setBpm (after.bpm);
        lastSeenBpm = transport.getBpm();
    }
    if (meter)
        transport.setTimeSignature (after.numerator, after.denominator);
    // LOOPER -> SONG with no tempo of the edit's own (the form could not size a take still running)
    // takes the tempo the loop fits, as the window's own switch does.
    if (edited (&Jam::looperMode) && before.looperMode && !after.looperMode && !tempo)
        setLoopMode (false);
    else if (edited (&Jam::looperMode))
        looper.setFreeMode (after.looperMode, 0.0);
    if (edited (&Jam::recEndsInDub))
        looper.recEndsInDub.store (after.recEndsInDub);
    if (edited (&Jam::fills))
    {
        looper.setFillsEnabled (after.fills);
        updateFillsButton();
    }
    if (edited (&Jam::sceneA) || edited (&Jam::sceneB))
    {
        const auto current = getCurrentHostScene ? getCurrentHostScene() : 0;
        if (edited (&Jam::sceneA))
            partSceneA = after.sceneA >= 0 ? after.sceneA : current;
        if (edited (&Jam::sceneB))
            partSceneB = after.sceneB >= 0 ? after.sceneB : current;
        forgetFollowedScene();
        refreshHostSceneChoices();
    }
    if (edited (&Jam::countIn))
        metronome.setCountInBars (after.countIn);
    if (tempo || meter)
        noteJamTempo();
    if ((tempo || meter) && onJamTempoChanged)
        onJamTempoChanged();
}

void RiffRecorderComponent::noteLoadedJamEntry()
{
    const auto* stored = library != nullptr ? library->getJam (loadedJamIndex()) : nullptr;
    loadedJamEntry = stored != nullptr ? *stored : RiffManager::Jam();
}

void RiffRecorderComponent::syncLoadedJamBarsToLibrary()
{
    const auto index = loadedJamIndex();
    if (looper.freeMode.load() || library == nullptr || index < 0)
        return;
    auto record = *library->getJam (index);
    if (record.barsA == looper.getBars (R::sectionA) && record.barsB == looper.getBars (R::sectionB))
        return;
    record.barsA = looper.getBars (R::sectionA);
    record.barsB = looper.getBars (R::sectionB);
    if (library->updateJam (index, record) && sameEntry (loadedJamEntry, record))
    {
        loadedJamEntry.barsA = record.barsA;
        loadedJamEntry.barsB = record.barsB;
    }
}

juce::String RiffRecorderComponent::unlinkedPresetNote() const
{
    const auto index = loadedJamIndex();
    if (library == nullptr || !getCurrentPresetName || index < 0)
        return {};
    const auto linked = library->getJam (index)->preset.trim();
    return linked.isNotEmpty() && linked != getCurrentPresetName().trim() ? linked : juce::String();
}

void RiffRecorderComponent::followPresetRename (const juce::String& oldName, const juce::String& newName)
{
    // The library's links were rewritten; the loaded jam's copy follows, so that no later
    // comparison with it takes the rename for an edit.
    if (loadedJamEntry.preset == oldName.trim())
        loadedJamEntry.preset = newName.trim();
    if (jamManager != nullptr)
    {
        jamManager->refreshHostPresetChoices();
        jamManager->refreshHostSceneChoices();
    }
    updateFromState();
}

void RiffRecorderComponent::refreshHostPresetChoices()
{
    if (jamManager != nullptr)
        jamManager->refreshHostPresetChoices();
}

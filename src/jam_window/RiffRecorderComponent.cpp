/*
 * Builds the jam window around a RiffRecorder, a Transport and a Metronome, and switches it
 * between song mode, looper mode and the Jam Manager. Control callbacks write to those three
 * objects and the display is then derived from them again, so the looper's state, not a button's,
 * decides what is lit or shown. Visibility follows the looper's free mode and loop count plus
 * managerShowing and drumsPanelOpen, which must be set before applyControlVisibility runs. The kit
 * button, kit level and fills switch belong to the window but are lent to the drums call-out while
 * it is open; whichever of the two is destroyed first returns them.
 */
#include "jam_window/RiffRecorderComponent.h"

#include "audio_bus/Transport.h"
#include "jam/JamUiPreferences.h"
#include "jam_window/JamShortcuts.h"
#include "look/ComponentIds.h"
#include "look/CorvaleLookAndFeel.h"
#include "tools/Metronome.h"

namespace
{
using LF = CorvaleLookAndFeel;
// Goes through fromUTF8 because a juce::String built from a plain char literal expects ASCII, and
// these bytes are not.
const juce::String arrow = juce::String::fromUTF8 ("\xe2\x86\x92");

void flatButton (juce::TextButton& button)
{
    button.setColour (juce::TextButton::buttonColourId, LF::field);
    button.setColour (juce::TextButton::textColourOffId, LF::textPrimary);
}

void fieldBox (juce::ComboBox& box)
{
    box.setColour (juce::ComboBox::backgroundColourId, LF::field);
    box.setColour (juce::ComboBox::outlineColourId, LF::panelOutline);
    box.getProperties().set (PropertyKeys::nameDropdown, true);
    box.getProperties().set (PropertyKeys::centred, true);
    // Leaves keyboard focus with the window, which asks for it in the constructor, so choosing
    // from a box doesn't take the keys away from it.
    box.setWantsKeyboardFocus (false);
}

// Repaints only when the flag really changes, so callers can run it on every refresh at little
// cost. A component that never had the property reads as false, so a first call with false does
// nothing.
void setGlow (juce::Component& c, bool on)
{
    if ((bool)c.getProperties()[PropertyKeys::glow] != on)
    {
        c.getProperties().set (PropertyKeys::glow, on);
        c.repaint();
    }
}

// Icon-only buttons carry their tooltip as their accessible title.
void nameUnlabelledButtons (juce::Component& component)
{
    // Walks the whole tree below the component but only fills titles that are still empty, so a
    // title set by hand wins. It sees just the children present at the time, which is why the
    // constructor calls it after the buttons have been added and given their tooltips.
    for (auto* child : component.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child))
            if (button->getTitle().isEmpty() && button->getButtonText().trim().isEmpty() &&
                button->getTooltip().isNotEmpty())
                button->setTitle (button->getTooltip());
        nameUnlabelledButtons (*child);
    }
}
} // namespace

// Wires the controls first, then applies the saved preferences, then derives the display from the
// looper, and starts the callbacks and timer last. Controls added with addChildComponent stay
// hidden until applyControlVisibility or showManager decides about them.
RiffRecorderComponent::RiffRecorderComponent (RiffRecorder& jamLooper, Transport& jamTransport,
                                              Metronome& jamMetronome)
    : looperTabButton ("LOOPER"), looper (jamLooper), transport (jamTransport), metronome (jamMetronome)
{
    setOpaque (true);
    getProperties().set (PropertyKeys::keyHintRoot, true);
    setWantsKeyboardFocus (true);

    // Shared setup for buttons that exclude one another. Group 7704 holds SONG and LOOPER, 7705
    // holds the one-loop and two-loop buttons; being in a group, a lit button stays lit when
    // clicked again instead of switching off.
    auto tab = [this] (juce::TextButton& button, const juce::String& text, const juce::String& tip, int group)
    {
        button.setButtonText (text);
        button.setTooltip (tip);
        button.setComponentID (ComponentIds::riffPlayMode);
        flatButton (button);
        button.setClickingTogglesState (true);
        button.setRadioGroupId (group);
        addAndMakeVisible (button);
    };
    tab (songTabButton, "SONG", "Song: record loops in order, with drums", 7704);
    songTabButton.getProperties().set (PropertyKeys::jamWorkspaceTab, true);
    songTabButton.onClick = [this]
    {
        // Leaves free mode only if it is on, so clicking SONG while already in song mode doesn't
        // run the mode change. The sync below still runs, putting both tabs back in step with the
        // looper.
        if (looper.freeMode.load())
            setLoopMode (false);
        syncWorkspaceButtons();
    };
    tab (oneLoopButton, "1", "One loop", 7705);
    tab (twoLoopsButton, "2", "Two loops", 7705);
    for (auto* b : {&oneLoopButton, &twoLoopsButton})
        b->setColour (juce::TextButton::textColourOnId, LF::accent);
    setupUnitLabel (loopCountLabel, "LOOPS");
    setupUnitLabel (tempoLabel, "TEMPO");

    songRecButton.setButtonText ("SONG REC");
    songRecButton.setTitle ("Song REC");
    songRecButton.setComponentID (ComponentIds::freeLoopBtn);
    songRecButton.setColour (juce::TextButton::buttonColourId, LF::field);
    songRecButton.getProperties().set (PropertyKeys::loopIcon, "rec");
    songRecButton.onClick = [this] { pressSongRec(); };
    addChildComponent (songRecButton);

    // An item's id packs the meter as numerator * 100 + denominator: 7/4 becomes 704, 12/4 becomes
    // 1204 and 6/8 becomes 608. Another meter added here needs a denominator below 100 to be
    // unpacked correctly.
    for (int numerator = 1; numerator <= 12; ++numerator)
        meterBox.addItem (juce::String (numerator) + "/4", numerator * 100 + 4);
    meterBox.addItem ("6/8", 608);
    meterBox.setTooltip ("Time signature");
    meterBox.setTitle ("Time signature");
    meterBox.setJustificationType (juce::Justification::centred);
    meterBox.getProperties().set (PropertyKeys::nameDropdown, true);
    meterBox.getProperties().set (PropertyKeys::centred, true);
    meterBox.setWantsKeyboardFocus (false);
    meterBox.onChange = [this]
    {
        // A combo box reports id 0 when nothing is selected; that is no meter, so the transport
        // and the jam keep the one they have.
        const auto id = meterBox.getSelectedId();
        if (id <= 0)
            return;
        // Unpacks the id: 608 gives 608 / 100 = 6 and 608 % 100 = 8. The transport is changed
        // first, before the jam's tempo is noted, the library is synced and the owner is told.
        transport.setTimeSignature (juce::jmax (1, id / 100), juce::jmax (1, id % 100));
        noteJamTempo();
        meterId = id;
        syncLoadedJamTempoToLibrary();
        if (onJamTempoChanged)
            onJamTempoChanged();
        updateFromState();
    };
    addChildComponent (meterBox);
    loopCountLabel.setJustificationType (juce::Justification::centredRight);
    loopCountLabel.setBorderSize ({1, 2, 1, 5});
    oneLoopButton.onClick = [this] { setFormHasSectionB (false); };
    twoLoopsButton.onClick = [this] { setFormHasSectionB (true); };

    fillsButton.setButtonText ("ON");
    flatButton (fillsButton);
    fillsButton.setComponentID (ComponentIds::toggleSwitch);
    fillsButton.setClickingTogglesState (true);
    fillsButton.setTooltip ("Play a one-bar fill at the end of the current section");
    fillsButton.setToggleState (JamUiPreferences::loadDrumFills(), juce::dontSendNotification);
    // The looper takes the saved setting before updateFillsButton runs below, because that method
    // reads the looper and would otherwise overwrite the button with the looper's earlier state.
    looper.setFillsEnabled (fillsButton.getToggleState());
    fillsButton.onClick = [this]
    {
        looper.setFillsEnabled (fillsButton.getToggleState());
        // Saves what the looper reports rather than the button's state, so the preference matches
        // what is in effect.
        JamUiPreferences::saveDrumFills (looper.isFillsEnabled());
        updateFillsButton();
    };
    addAndMakeVisible (fillsButton);
    updateFillsButton();

    // Sets up the same row of boxes for both parts. The handlers capture their box by reference,
    // which holds because the boxes are members of this window and each handler is stored in the
    // very box it refers to.
    for (auto section : {RiffRecorder::sectionA, RiffRecorder::sectionB})
    {
        auto& bars = section == RiffRecorder::sectionA ? barsBoxA : barsBoxB;
        // The item id is the bar count itself, 1 to 12, so the selected id can go straight to the
        // looper without conversion.
        for (int n = 1; n <= 12; ++n)
            bars.addItem (juce::String (n) + (n == 1 ? " Bar" : " Bars"), n);
        bars.setSelectedId (looper.getBars (section), juce::dontSendNotification);
        (section == RiffRecorder::sectionA ? barsShownA : barsShownB) = looper.getBars (section);
        bars.setTooltip ("Audible bars for " + juce::String (section == RiffRecorder::sectionA ? "A" : "B") +
                         ". Click to choose the bar count. Shortening crops playback non-destructively; "
                         "lengthening restores retained audio, then adds silence.");
        bars.onChange = [this, section, &bars]
        {
            // Notes the requested count per part before the looper is asked, so the request is on
            // record by the time updateFromState runs at the end of this handler.
            barsAskedInBox[(size_t)section] = bars.getSelectedId();
            looper.setBars (section, bars.getSelectedId());
            syncLoadedJamBarsToLibrary();
            updateFromState();
        };

        auto& pattern = section == RiffRecorder::sectionA ? patternBoxA : patternBoxB;
        pattern.populateStyles (1000);
        // Styles count from 0 in the looper but from 1 in the box, since a combo box keeps id 0
        // for no selection: style 0 is shown as id 1. Id 1000 stands for drums off and must stay
        // above the highest style id.
        pattern.setSelectedId (looper.isDrumsEnabled (section) ? looper.getStyle (section) + 1 : 1000,
                               juce::dontSendNotification);
        // The beat callbacks hold a pointer that turns null when the window is deleted, so one
        // that arrives after the window has closed does nothing.
        juce::Component::SafePointer<RiffRecorderComponent> safeThis (this);
        pattern.onImportBeat = [safeThis, section]
        {
            if (safeThis != nullptr)
                safeThis->chooseBeatForPart (section);
        };
        pattern.onUseImportedBeat = [safeThis, section]
        {
            // An imported beat isn't switched on while the window is disabled or a recording is
            // running, so the drums can't come in halfway through a take by this route.
            if (safeThis == nullptr || !safeThis->isEnabled() || safeThis->isCapturingAny())
                return;
            safeThis->looper.setDrumsEnabled (section, true);
            safeThis->updateFromState();
        };
        pattern.onCustomBeatChosen = [safeThis, section] (BeatProject beat)
        {
            if (safeThis != nullptr)
                safeThis->applyLibraryBeat (section, beat, false);
        };
        pattern.onChange = [this, section, &pattern]
        {
            // Only drums off and the looper's own styles are handled here. Another id, or 0 for no
            // selection, changes neither the looper nor the saved preference; imported and custom
            // beats come in through the callbacks above.
            const auto id = pattern.getSelectedId();
            if (id == 1000)
            {
                looper.setDrumsEnabled (section, false);
                JamUiPreferences::saveDrumsEnabled (section, false);
            }
            else if (id >= 1 && id <= RiffRecorder::numStyles)
            {
                // The style is set before the drums are enabled, so they don't start on the style
                // chosen earlier.
                looper.setStyle (section, id - 1);
                looper.setDrumsEnabled (section, true);
                JamUiPreferences::saveDrumsEnabled (section, true);
            }
        };

        auto& scene = section == RiffRecorder::sectionA ? sceneBoxA : sceneBoxB;
        scene.setComponentID (ComponentIds::jamScene);
        scene.setTooltip (juce::String ("Host preset scene for jam ") +
                          (section == RiffRecorder::sectionA ? "A" : "B"));
        scene.onChange = [this, section, &scene]
        {
            // Refilling the scene list can change the box's selection. The flag keeps such a
            // change from being taken for the user's choice and written to the part's scene
            // assignment.
            if (!refreshingSceneChoices)
                setSceneAssignment (section, RiffEditorComponent::sceneFromBox (scene));
        };
    }
    for (auto* box : std::initializer_list<juce::ComboBox*>{&barsBoxA, &barsBoxB, &patternBoxA, &patternBoxB,
                                                            &sceneBoxA, &sceneBoxB})
    {
        fieldBox (*box);
        addAndMakeVisible (*box);
    }
    refreshHostSceneChoices();

    kitButton.setTooltip (
        "Choose the drum kit: Acoustic Kit, Rock Kit, Hard Rock Kit, Metal Kit, Modern Kit or "
        "Synth Kit");
    for (auto* key : {PropertyKeys::dropdown, PropertyKeys::nameDropdown, PropertyKeys::centred})
        kitButton.getProperties().set (key, true);
    kitButton.onClick = [this]
    {
        // The menu is asynchronous and its answer can come after the window is gone, hence the
        // checked pointer instead of a captured this.
        juce::Component::SafePointer<RiffRecorderComponent> safeThis (this);
        createDrumKitMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&kitButton),
                                           [safeThis] (int id)
                                           {
                                               if (safeThis != nullptr)
                                                   safeThis->applyDrumKitMenuSelection (id);
                                           });
    };
    addAndMakeVisible (kitButton);
    tab (looperTabButton, "LOOPER",
         "Looper: like a looper pedal. REC starts at once and REC again closes the loop at whatever length "
         "you "
         "played; A and B keep their own lengths. No drums",
         7704);
    looperTabButton.getProperties().set (PropertyKeys::jamWorkspaceTab, true);
    looperTabButton.onClick = [this]
    {
        setLoopMode (true);
        syncWorkspaceButtons();
    };
    flatButton (closeModeButton);
    closeModeButton.setTooltip (
        "What closing a loop with REC does: start playback (REC then PLAY) or go straight "
        "into an overdub (REC then DUB). Saved with the jam");
    closeModeButton.onClick = [this]
    {
        // Flips between REC then PLAY and REC then DUB. The flag is stored first because both the
        // library sync and applyControlVisibility, which writes the button's text and glow, come
        // after it.
        looper.recEndsInDub.store (!looper.recEndsInDub.load());
        syncLoadedJamTempoToLibrary();
        applyControlVisibility();
        updateFromState();
    };
    addAndMakeVisible (closeModeButton);

    tempoStepper.setRange (40.0, 300.0, 1.0);
    tempoStepper.stepSize = 1.0;
    tempoStepper.typeOnClick = true;
    tempoStepper.presetValues.clear();
    tempoStepper.setTextBoxIsEditable (true);
    tempoStepper.setVerticalStepButtons (true);
    tempoStepper.setTextValueSuffix (" BPM");
    tempoStepper.setValue (transport.getBpm(), juce::dontSendNotification);
    tempoStepper.setTitle ("Jam tempo");
    tempoStepper.setTooltip ("Jam tempo: click the number to type; up / down changes by 1 BPM");
    // The window's own tempo controls set the jam's tempo, shown or not.
    tempoStepper.onValueChange = [this]
    {
        // Only real edits reach this handler: the starting value above is set without
        // notification, so opening the window doesn't write the tempo back to the transport.
        transport.setBpm (tempoStepper.getValue());
        noteJamTempo();
    };
    addAndMakeVisible (tempoStepper);

    tapButton.setButtonText ("TAP");
    tapButton.setTooltip ("Tap the tempo (four taps or more)");
    flatButton (tapButton);
    tapButton.getProperties().set (PropertyKeys::jamControl, true);
    tapButton.onClick = [this] { tapTempo (juce::Time::getMillisecondCounterHiRes()); };
    addAndMakeVisible (tapButton);
    countInButton.getProperties().set (PropertyKeys::jamControl, true);

    loopButton.setComponentID (ComponentIds::riffLoop);
    loopButton.setTooltip ("Loop playback");
    loopButton.setColour (juce::TextButton::buttonColourId, LF::field);
    loopButton.setClickingTogglesState (true);
    loopButton.setToggleState (looper.isLooping(), juce::dontSendNotification);
    loopButton.onClick = [this]
    {
        looper.setLooping (loopButton.getToggleState());
        updateFromState();
    };
    addAndMakeVisible (loopButton);
    drumsButton.setComponentID (ComponentIds::jamDrums);
    drumsButton.setTooltip ("Drums: kit, level and fills");
    drumsButton.setTitle ("Drums");
    drumsButton.setColour (juce::TextButton::buttonColourId, LF::field);
    drumsButton.getProperties().set (PropertyKeys::dropdown, true);
    drumsButton.onClick = [this] { showDrumsPopover(); };
    addAndMakeVisible (drumsButton);

    fileMenuButton.setComponentID (ComponentIds::moreMenu);
    fileMenuButton.setTooltip ("Export loops, export mix or clear all loops");
    fileMenuButton.setTitle ("File menu");
    fileMenuButton.setColour (juce::TextButton::buttonColourId, LF::field);
    fileMenuButton.onClick = [this] { showFileMenu(); };
    addChildComponent (fileMenuButton);
    sessionsButton.setComponentID (ComponentIds::toolSettings);
    sessionsButton.setTooltip ("Jam sessions: save, load, and organise jams");
    sessionsButton.setColour (juce::TextButton::buttonColourId, LF::field);
    sessionsButton.onClick = [this]
    {
        // With a Jam Manager inside this window the button toggles it in place; without one the
        // request goes to the owner, if it has set a callback.
        if (jamManager != nullptr)
            showManager (!managerShowing);
        else if (onOpenJamManager)
            onOpenJamManager();
    };
    addChildComponent (sessionsButton);
    doneButton.setButtonText ("DONE");
    doneButton.setTooltip ("Load this jam and return to the player");
    doneButton.setColour (juce::TextButton::buttonColourId, LF::field);
    doneButton.onClick = [this]
    {
        // Loads only when a jam is selected in the library. With no selection, DONE just closes
        // the manager and leaves the looper's present material alone.
        if (jamManager != nullptr && library != nullptr && library->getSelectedJamIndex() >= 0)
        {
            // The flag is raised only for the duration of this load. The setter restores its
            // former value at the end of the block, on an early exit as well, so later reloads are
            // treated as usual.
            const juce::ScopedValueSetter<bool> keepUndo (reloadKeepsUndo, true);
            jamManager->loadLibraryEntry (true, library->getSelectedJamIndex());
        }
        showManager (false);
    };
    addChildComponent (doneButton);

    struct PartButton
    {
        juce::TextButton* button;
        Section section;
        bool rec;
        int action;
    };
    // One table drives all four loop buttons, tying each to its part, its role and its shortcut
    // action. A button added here also needs a line in applyControlVisibility, since it starts
    // hidden.
    for (auto entry : {PartButton{&freeRecButtonA, RiffRecorder::sectionA, true, JamShortcuts::loopARec},
                       PartButton{&freePlayButtonA, RiffRecorder::sectionA, false, JamShortcuts::loopAPlay},
                       PartButton{&freeRecButtonB, RiffRecorder::sectionB, true, JamShortcuts::loopBRec},
                       PartButton{&freePlayButtonB, RiffRecorder::sectionB, false, JamShortcuts::loopBPlay}})
    {
        auto& b = *entry.button;
        b.setButtonText (entry.rec ? "REC" : "PLAY");
        b.setTitle (juce::String ("Loop ") + (entry.section == RiffRecorder::sectionA ? "A" : "B") +
                    (entry.rec ? " REC / DUB" : " PLAY / STOP"));
        b.setComponentID (ComponentIds::freeLoopBtn);
        b.setColour (juce::TextButton::buttonColourId, LF::field);
        b.getProperties().set (PropertyKeys::loopIcon, entry.rec ? "rec" : "play");
        b.getProperties().set (PropertyKeys::shortcutAction, entry.action);
        // The entry is captured by copy because the table's list is gone once the loop ends. The
        // button pointer inside it points to a member of the window and stays valid.
        b.onClick = [this, entry]
        {
            if (entry.rec)
                pressLoopRec (entry.section);
            else
                pressLoopPlay (entry.section);
        };
        addChildComponent (b);
    }
    for (auto section : {RiffRecorder::sectionA, RiffRecorder::sectionB})
    {
        auto& b = section == RiffRecorder::sectionA ? partNameButtonA : partNameButtonB;
        b.setComponentID (ComponentIds::partName);
        b.setTooltip ("Loop name: click to choose");
        b.onClick = [this, section] { showPartNameMenu (section); };
        addChildComponent (b);
    }

    countInButton.setButtonText ("OFF");
    countInButton.setTooltip ("Count-in before recording. Click to cycle through Off, 1 Bar and 2 Bars.");
    countInButton.setTitle ("Count-in");
    flatButton (countInButton);
    countInButton.setColour (juce::TextButton::textColourOnId, LF::accent);
    countInButton.onClick = [this]
    {
        // Cycles 0, 1, 2 and back to 0: from two bars, (2 + 1) % 3 is 0, which is Off.
        metronome.setCountInBars ((metronome.getCountInBars() + 1) % 3);
        if (onJamTempoChanged)
            onJamTempoChanged();
        updateFromState();
    };
    addAndMakeVisible (countInButton);
    undoButton.setComponentID (ComponentIds::riffUndo);
    undoButton.setTooltip ("Undo the last recording or edit");
    playButton.setComponentID (ComponentIds::riffPlay);
    playButton.setTooltip ("Pause / resume");
    playButton.setClickingTogglesState (true);
    stopButton.setComponentID (ComponentIds::riffStop);
    stopButton.setTooltip ("Stop and return to the start of the loop");
    for (auto* b : {&undoButton, &playButton, &stopButton})
    {
        b->setColour (juce::TextButton::buttonColourId, LF::field);
        addAndMakeVisible (*b);
    }
    undoButton.onClick = [this] { undoLastJamEdit(); };
    playButton.onClick = [this] { handlePlay(); };
    stopButton.onClick = [this] { handleStop(); };

    setupRotary (loopLevelSlider);
    loopLevelSlider.setTooltip ("Loop volume");
    loopLevelSlider.setTitle ("Loop level");
    loopLevelSlider.setRange (-40.0, 6.0, 0.5);
    // Puts -8 dB at the middle of the knob's travel. On a linear scale from -40 to 6 the middle
    // would be -17 dB, leaving far less travel for the louder levels. A double click returns to
    // the same -8 dB.
    loopLevelSlider.setSkewFactorFromMidPoint (-8.0);
    loopLevelSlider.setDoubleClickReturnValue (true, -8.0);
    // Takes the level from the looper before the handler is attached, so building the window never
    // changes the volume.
    loopLevelSlider.setValue (looper.getLoopLevelDb(), juce::dontSendNotification);
    loopLevelSlider.onValueChange = [this] { looper.setLoopLevelDb ((float)loopLevelSlider.getValue()); };
    setupUnitLabel (loopLevelLabel, "LOOP");
    setupRotary (kitLevelSlider);
    kitLevelSlider.setTooltip ("Drum kit volume");
    kitLevelSlider.setTitle ("Kit level");
    kitLevelSlider.setRange (-40.0, 6.0, 0.5);
    kitLevelSlider.setSkewFactorFromMidPoint (-10.0);
    kitLevelSlider.setDoubleClickReturnValue (true, -10.0);
    kitLevelSlider.setValue (looper.getDrumLevelDb(), juce::dontSendNotification);
    kitLevelSlider.onValueChange = [this] { looper.setDrumLevelDb ((float)kitLevelSlider.getValue()); };

    setupUnitLabel (transportLabel, "TRANSPORT");
    setupUnitLabel (fileLabel, "FILE");
    setupUnitLabel (countInLabel, "COUNT-IN");
    setupUnitLabel (drumsLabel, "DRUMS");
    statusLabel.setFont (LF::displayFont (12.0f, 1));
    statusLabel.setJustificationType (juce::Justification::centred);
    statusLabel.setBorderSize ({0, 8, 0, 8});
    statusLabel.setColour (juce::Label::textColourId, LF::textPrimary);
    statusLabel.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (statusLabel);
    jamNameLabel.setFont (LF::nameFont (29.095f));
    jamNameLabel.setJustificationType (juce::Justification::centredLeft);
    jamNameLabel.setBorderSize ({});
    // A minimum scale of 1 stops the label from squeezing a long name to fit; it keeps its letter
    // width and is cut short instead.
    jamNameLabel.setMinimumHorizontalScale (1.0f);
    jamNameLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (jamNameLabel);

    // These preferences must reach the looper before applyControlVisibility below, which asks it
    // whether part B is enabled to decide which of the second row's controls to show.
    looper.setSectionBEnabled (JamUiPreferences::loadSectionBEnabled());
    looper.setDrumsEnabled (RiffRecorder::sectionA, JamUiPreferences::loadDrumsEnabled (0));
    looper.setDrumsEnabled (RiffRecorder::sectionB, JamUiPreferences::loadDrumsEnabled (1));

    workspace = Workspace::song;
    syncWorkspaceButtons();
    applyControlVisibility();
    updateFromState();
    refreshWavePeaks();
    nameUnlabelledButtons (*this);
    lastSeenBpm = transport.getBpm();
    noteJamTempo();
    sidebarScale = JamUiPreferences::loadSidebarScale();
    sidebarResizer = std::make_unique<SidebarResizer> (*this);
    addChildComponent (*sidebarResizer);
    juce::Component::SafePointer<RiffRecorderComponent> safeThis (this);
    // Follows the playing part's host scene. With one loop it uses A's scene whatever part is
    // reported, so a scene left assigned to B isn't called up while B is off. The destructor
    // removes this callback.
    looper.onSectionStart = [safeThis] (RiffRecorder::Section section)
    {
        if (safeThis != nullptr && safeThis->hostScenesAvailable)
            safeThis->followSectionScene (safeThis->looper.isSectionBEnabled() ? section
                                                                               : RiffRecorder::sectionA);
    };
    startTimerHz (30);
}

// Takes the window apart in a fixed order: first the sources of callbacks, then the lent drum
// controls, then the owned panels.
RiffRecorderComponent::~RiffRecorderComponent()
{
    // The looper is only referenced and isn't owned here, so it must not be left holding a
    // callback of a window that is going away.
    looper.onSectionStart = nullptr;
    stopTimer();
    if (drumsPopover != nullptr)
    {
        // These three controls are members of this window but children of the open popover. Adding
        // them here takes them out of the popover, so it is not left with children that are
        // destroyed along with the window.
        for (juce::Component* c : {(juce::Component*)&kitButton, (juce::Component*)&kitLevelSlider,
                                   (juce::Component*)&fillsButton})
        {
            addChildComponent (c);
            c->setBounds ({});
        }
        // The popover may be deleted after this window. The flag makes its destructor return at
        // once instead of reaching through its owner reference, which by then would dangle.
        drumsPopover->detached = true;
        drumsPopover = nullptr;
        if (drumsCallout != nullptr)
        {
            // The call-out sits in the top-level window, which must hold nothing but its content
            // when it goes; the modal manager deletes the call-out itself later.
            if (auto* parent = drumsCallout->getParentComponent())
                parent->removeChildComponent (drumsCallout.getComponent());
            drumsCallout->exitModalState (0);
        }
    }
    // Released by hand while the window's other members still exist. The resizer, for one, was
    // given a reference to this window.
    sidebar.reset();
    sidebarResizer.reset();
    jamManager.reset();
}

void RiffRecorderComponent::setupUnitLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (LF::displayFont (9.5f, 1));
    label.setColour (juce::Label::textColourId, LF::textDim);
    label.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (label);
}

void RiffRecorderComponent::setupRotary (juce::Slider& slider)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.getProperties().set (PropertyKeys::rotaryFillFromStart, true);
    // The knobs have no text box, so this bubble is where the number appears: it shows during a
    // drag, not when the mouse merely hovers.
    slider.setPopupDisplayEnabled (true, false, this, 2000);
    slider.setTextValueSuffix (" dB");
    slider.setNumDecimalPlacesToDisplay (1);
    addAndMakeVisible (slider);
}

// Sets both tabs from the looper's free mode, not from the click. A clicked tab has already
// toggled itself, so if setLoopMode leaves the mode as it was, this puts the old tab back. No
// notification is sent, so the click handlers don't run again.
void RiffRecorderComponent::syncWorkspaceButtons()
{
    const auto free = looper.freeMode.load();
    songTabButton.setToggleState (!free, juce::dontSendNotification);
    looperTabButton.setToggleState (free, juce::dontSendNotification);
    setGlow (songTabButton, !free);
    setGlow (looperTabButton, free);
    songTabButton.repaint();
    looperTabButton.repaint();
}

// The central rule for what is on screen, worked out afresh from the current state, so it can be
// called after any change without knowing what was shown before. Run it after changing the mode,
// the loop count, the scene availability or the drums panel flag.
void RiffRecorderComponent::applyControlVisibility()
{
    // While the manager covers the jam body, only DONE is touched. Going on would show controls
    // that showManager has hidden; it calls this method again once the manager is closed.
    if (managerShowing)
    {
        doneButton.setVisible (true);
        return;
    }
    doneButton.setVisible (false);
    const auto twoLoops = looper.isSectionBEnabled();
    // True in song mode. Tempo, meter, count-in, bars and drum controls belong to that mode only,
    // while the close-mode button further down belongs to looper mode.
    const auto sync = !looper.freeMode.load();
    const auto scenes = hostScenesAvailable;
    // The panel flag alone isn't enough: in looper mode the drum controls stay hidden and the
    // button unlit even if the flag is still set.
    const auto calloutOpen = sync && drumsPanelOpen;

    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &tempoLabel, &tempoStepper, &tapButton, &meterBox, &countInLabel, &countInButton, &songRecButton,
             &drumsLabel, &drumsButton, &barsBoxA, &patternBoxA, &partNameButtonA})
        c->setVisible (sync);
    for (juce::Component* c :
         std::initializer_list<juce::Component*>{&barsBoxB, &patternBoxB, &partNameButtonB})
        c->setVisible (sync && twoLoops);
    // Scenes depend on the host offering them, not on the mode, so these boxes can appear in
    // looper mode too. B's also needs a second loop.
    sceneBoxA.setVisible (scenes);
    sceneBoxB.setVisible (scenes && twoLoops);
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &songTabButton, &looperTabButton, &loopCountLabel, &oneLoopButton, &twoLoopsButton, &fileLabel,
             &fileMenuButton, &transportLabel, &undoButton, &playButton, &stopButton, &loopButton,
             &loopLevelSlider, &loopLevelLabel, &statusLabel, &jamNameLabel, &freeRecButtonA,
             &freePlayButtonA})
        c->setVisible (true);
    freeRecButtonB.setVisible (twoLoops);
    freePlayButtonB.setVisible (twoLoops);
    closeModeButton.setVisible (!sync);
    // With the call-out closed these are children of the window with no place in its layout, so
    // they are shown only while the popover holds them.
    for (juce::Component* c :
         {(juce::Component*)&kitButton, (juce::Component*)&kitLevelSlider, (juce::Component*)&fillsButton})
        c->setVisible (calloutOpen);

    syncWorkspaceButtons();
    loopCountLabel.setText ("LOOPS", juce::dontSendNotification);
    oneLoopButton.setTooltip ("One loop");
    twoLoopsButton.setTooltip ("Two loops");
    const auto dub = looper.recEndsInDub.load();
    closeModeButton.setButtonText ("REC " + arrow + (dub ? " DUB" : " PLAY"));
    setGlow (closeModeButton, dub);
    drumsButton.setToggleState (calloutOpen, juce::dontSendNotification);
    setGlow (drumsButton, calloutOpen);
    transportLabel.setText (sync ? "SONG" : "TRANSPORT", juce::dontSendNotification);
    loopLevelLabel.setText ("LOOP", juce::dontSendNotification);
    updateFillsButton();
    syncKeyHints();
}

void RiffRecorderComponent::updateFillsButton()
{
    const auto on = looper.isFillsEnabled();
    fillsButton.setToggleState (on, juce::dontSendNotification);
    fillsButton.setButtonText (on ? "ON" : "OFF");
    setGlow (fillsButton, on);
    fillsButton.repaint();
}

//==============================================================================
// Drums call-out and kit menu.
namespace
{
struct KitEntry
{
    const char* name;
    int id;
};
// Listed in display order, not id order. An id is the looper's kit number plus one, because a
// popup menu returns 0 when it is dismissed. The ids are what applyDrumKitMenuSelection accepts,
// so a new kit has to be allowed there as well.
constexpr KitEntry kitMenu[] = {{"Acoustic Kit", 3}, {"Rock Kit", 2},   {"Hard Rock Kit", 7},
                                {"Metal Kit", 4},    {"Modern Kit", 6}, {"Synth Kit", 1}};
} // namespace

juce::PopupMenu RiffRecorderComponent::createDrumKitMenu() const
{
    juce::PopupMenu menu;
    // Ticks the kit in use by undoing the offset: when the looper reports kit 2, the entry with id
    // 3, Acoustic Kit, is ticked.
    for (const auto& kit : kitMenu)
        menu.addItem (kit.id, kit.name, true, looper.getDrumKit() == kit.id - 1);
    return menu;
}

void RiffRecorderComponent::applyDrumKitMenuSelection (int itemId)
{
    // Id 0 means the menu was closed without a choice, and 5 has no entry in the table. Both leave
    // the kit as it is; id 7, for example, goes on as kit 6.
    if (itemId < 1 || itemId > 7 || itemId == 5)
        return;
    looper.setDrumKit (itemId - 1);
    updateFromState();
}

void RiffRecorderComponent::showDrumsPopover()
{
    // A call-out that still exists is closed instead of opening a second one, as there is just one
    // set of drum controls to lend. The popover's destructor then clears the panel flag.
    if (drumsCallout != nullptr)
    {
        drumsCallout->dismiss();
        return;
    }
    // Set before the visibility pass, which reads it to light the drums button and to show the
    // three controls about to be lent.
    drumsPanelOpen = true;
    applyControlVisibility();
    auto* top = getTopLevelComponent();
    // The call-out becomes a child of the top-level component, so the button's bounds must be
    // converted to that component's coordinates for the arrow to point at it.
    const auto area = top->getLocalArea (this, drumsButton.getBounds());
    // The call-out box manages its own lifetime and takes the popover with it. The window keeps
    // only a pointer to it, which the next click and the destructor check for null.
    auto& box = juce::CallOutBox::launchAsynchronously (std::make_unique<DrumsPopover> (*this), area, top);
    drumsCallout = &box;
}

RiffRecorderComponent::DrumsPopover::DrumsPopover (RiffRecorderComponent& window) : owner (window)
{
    owner.drumsPopover = this;
    headingLabel.setText ("DRUMS", juce::dontSendNotification);
    headingLabel.setFont (LF::displayFont (10.5f, 1));
    headingLabel.setColour (juce::Label::textColourId, LF::textDim);
    for (auto [label, text] :
         {std::pair{&kitLabel, "Kit"}, std::pair{&levelLabel, "Level"}, std::pair{&fillsLabel, "Fills"}})
    {
        label->setText (text, juce::dontSendNotification);
        label->setFont (LF::uiFont (14.0f));
        label->setColour (juce::Label::textColourId, LF::textPrimary);
    }
    for (auto* label : {&headingLabel, &kitLabel, &levelLabel, &fillsLabel})
        addAndMakeVisible (label);
    // A component has one parent at a time, so adding the controls here removes them from the
    // window. They keep their handlers and values, and nothing has to be copied between two sets
    // of controls.
    for (juce::Component* c : {(juce::Component*)&owner.kitButton, (juce::Component*)&owner.kitLevelSlider,
                               (juce::Component*)&owner.fillsButton})
    {
        c->setVisible (true);
        addAndMakeVisible (c);
    }
    // Comes last because it triggers resized, which lays out the labels and controls added above.
    // The height fits exactly: 158 less 8 at top and bottom is 142, the heading takes 22, and
    // three rows of 40 take the remaining 120.
    setSize (280, 158);
}

// Runs when the call-out closes while the window is still alive: returns the controls, then clears
// the panel flag before applyControlVisibility so that they are hidden and the drums button goes
// dark. If the window went first it has already taken them back, and its reference must not be
// used.
RiffRecorderComponent::DrumsPopover::~DrumsPopover()
{
    if (detached)
        return;
    for (juce::Component* c : {(juce::Component*)&owner.kitButton, (juce::Component*)&owner.kitLevelSlider,
                               (juce::Component*)&owner.fillsButton})
    {
        // Emptied so that a returned control takes up no room in the window, whose layout has no
        // place for it.
        c->setBounds ({});
        owner.addChildComponent (c);
    }
    owner.drumsPopover = nullptr;
    owner.drumsPanelOpen = false;
    owner.applyControlVisibility();
    owner.repaint();
}

void RiffRecorderComponent::DrumsPopover::resized()
{
    auto area = getLocalBounds().reduced (12, 8);
    headingLabel.setBounds (area.removeFromTop (22));
    struct Row
    {
        juce::Label* label;
        juce::Component* control;
    };
    int kind = 0;
    for (auto row : {Row{&kitLabel, &owner.kitButton}, Row{&levelLabel, &owner.kitLevelSlider},
                     Row{&fillsLabel, &owner.fillsButton}})
    {
        // Each row is 40 high and, after the 96 for the label, leaves a cell 160 wide at the set
        // size. The kit button fills that width at height 28, the level knob gets a 38 by 38
        // square, and the fills switch is 40 by 22, set in by (44 - 40) / 2 = 2.
        auto line = area.removeFromTop (40);
        row.label->setBounds (line.removeFromLeft (96));
        const auto cell = line;
        if (kind == 0)
            row.control->setBounds (cell.withSizeKeepingCentre (cell.getWidth(), 28));
        else if (kind == 1)
            row.control->setBounds (cell.getX() + 1, cell.getY() + 1,
                                    juce::jmin (juce::jmax (cell.getWidth(), 2), 40) - 2,
                                    juce::jmax (cell.getHeight(), 2) - 2);
        else
            row.control->setBounds (cell.getX() + (juce::jmin (cell.getWidth(), 44) - 40) / 2,
                                    cell.getCentreY() - 11, 40, 22);
        ++kind;
    }
}

// Swaps the jam body for the Jam Manager and back. The order matters: the flag changes first, then
// visibility, then the manager's contents, and the layout comes last, when it is settled what is
// showing.
void RiffRecorderComponent::showManager (bool show)
{
    // Asking for the state already in force does nothing. Otherwise a second show would find the
    // body already hidden, and could add further entries to the list kept for restoring it.
    if (jamManager == nullptr || show == managerShowing)
        return;
    managerShowing = show;
    // The Jam Manager takes the place of the jam body; hiding it shows again what it covered.
    if (show)
    {
        // Only children visible at this moment are recorded, so what was already hidden isn't
        // brought out on return. The manager, DONE, the sidebar and its resizer are left out
        // because they stay in use beside or above the form.
        for (auto* child : getChildren())
            if (child != jamManager.get() && child != &doneButton && child != sidebar.get() &&
                child != sidebarResizer.get() && child->isVisible())
            {
                hiddenByManager.emplace_back (child);
                child->setVisible (false);
            }
    }
    else
    {
        // Entries that have become null are skipped, so a child deleted while the manager was open
        // does no harm here.
        for (auto& child : hiddenByManager)
            if (child != nullptr)
                child->setVisible (true);
        hiddenByManager.clear();
    }
    jamManager->setVisible (show);
    doneButton.setVisible (show);
    if (sidebar == nullptr)
        sessionsButton.setVisible (false);
    // The restored set reflects the moment the manager was opened. DONE may have loaded a jam with
    // another mode or loop count since then, so visibility is worked out again from the looper.
    if (!show)
        applyControlVisibility();
    // The form shows the jam chosen in the list, else the loaded one; DONE loads only that jam.
    if (show && library != nullptr)
    {
        // Showing the loaded jam re-applies its record, so a change not saved yet is saved first.
        if (loadedJamIndex() >= 0)
            pollJamAutoSave (juce::Time::getMillisecondCounter(), true);
        // The list's selection wins over the loaded jam: with jam 3 selected and jam 1 loaded the
        // form opens on 3, and with no selection (-1) it opens on 1. If both are negative there is
        // nothing to edit and only the list is refreshed.
        const auto chosen =
            library->getSelectedJamIndex() >= 0 ? library->getSelectedJamIndex() : loadedJamIndex();
        if (chosen >= 0)
            jamManager->editLibraryEntry (true, chosen);
        else
            jamManager->refreshLibrary();
    }
    if (sidebar != nullptr)
    {
        sidebar->refreshSessionRows();
        sidebar->syncSidebar();
    }
    // The owner is told first, since it may resize the window for the new content. The layout is
    // then run explicitly, because JUCE calls resized by itself only when the size has really
    // changed.
    if (onPreferredSizeChanged)
        onPreferredSizeChanged();
    resized();
    repaint();
}

// The Jam Manager's form: filling it from the selected jam, storing every edit at once, the
// group, preset and scene choices, the layout and the painting.
#include "jam_window/RiffEditorComponent.h"

#include "jam/BeatProject.h"
#include "jam_window/JamPartAudio.h"
#include "look/BarlowFonts.h"
#include "look/ComponentIds.h"
#include "look/CorvaleLookAndFeel.h"

#include <cmath>

namespace
{
using LF = CorvaleLookAndFeel;
// Suggestions only: the loop name boxes are editable and the jam stores their text, not an item
// id, so this list can be reordered or extended without touching saved jams.
const juce::StringArray partNameChoices{"A",      "B",      "Intro", "Verse", "Pre-chorus",
                                        "Chorus", "Bridge", "Solo",  "Outro"};

void styleCaption (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (LF::displayFont (10.5f, juce::Font::bold));
    label.setColour (juce::Label::textColourId, LF::textDim);
    label.setJustificationType (juce::Justification::centredLeft);
}

int roundHalfEven (double value)
{
    return (int)std::nearbyint (value);
}

// Limits a level to -40 to +6 dB, then rounds it to a tenth: -3.14 becomes -31.4, then -31, then
// -3.1, while 9 comes out as 6.
float heldLevel (float db)
{
    return (float)std::round (juce::jlimit (-40.0, 6.0, (double)db) * 10.0) / 10.0f;
}
} // namespace

// Meant to run once, because the boxes are filled with addItem and not cleared first, so a second
// run would add every item again. The item ids chosen here are a contract with
// loadSelectedIntoEditors and applyEditorsToSelected, which turn them into jam values and back.
// Most controls store their edit by calling applyEditorsToSelected, which reads the whole form and
// not just the control that changed.
void RiffEditorComponent::buildForm()
{
    titleLabel.setText ("Jam Manager", juce::dontSendNotification);
    titleLabel.setFont (BarlowFonts::font ("SemiBold", 29.095f));
    titleLabel.setColour (juce::Label::textColourId, LF::textPrimary);
    subtitleLabel.setFont (LF::uiFont (12.0f));
    subtitleLabel.setColour (juce::Label::textColourId, LF::textDim);
    deleteButton.setComponentID (ComponentIds::recorderTrash);
    deleteButton.setTooltip ("Delete this jam");
    deleteButton.setTitle ("Delete this jam");
    deleteButton.onClick = [this]
    {
        if (onDeleteJam && selectionValid())
            onDeleteJam (selectedJam);
    };

    styleCaption (nameCaption, "NAME");
    styleCaption (groupCaption, "GROUP");
    styleCaption (presetCaption, "PRESET");
    styleCaption (modeCaption, "MODE");
    styleCaption (loopsCaption, "LOOPS");
    styleCaption (tempoCaption, "TEMPO");
    styleCaption (timeCaption, "TIME");
    styleCaption (kitCaption, "DRUM KIT");
    for (auto* c : {&barsCaptionA, &barsCaptionB})
        styleCaption (*c, "BARS");
    for (auto* c : {&patternCaptionA, &patternCaptionB})
        styleCaption (*c, "PATTERN");
    for (auto* c : {&sceneCaptionA, &sceneCaptionB})
        styleCaption (*c, "SCENE");
    for (auto* c : {&audioCaptionA, &audioCaptionB})
        styleCaption (*c, "AUDIO");
    for (auto* l : {&audioNameLabelA, &audioNameLabelB})
    {
        l->setFont (LF::uiFont (13.0f));
        l->setColour (juce::Label::textColourId, LF::textPrimary);
        // Clicks go through the label to whatever lies behind it, so the name does not block the
        // audio slot.
        l->setInterceptsMouseClicks (false, false);
    }
    for (auto* l : {&dropHintA, &dropHintB})
    {
        l->setText ("Drag loop or open WAV", juce::dontSendNotification);
        l->setFont (LF::uiFont (12.0f));
        l->setColour (juce::Label::textColourId, LF::textDim);
        l->setJustificationType (juce::Justification::centredLeft);
        l->setInterceptsMouseClicks (false, false);
    }
    // The lambda needs the init capture part = part because C++17 does not allow a structured
    // binding to be captured directly.
    for (auto [button, part] : {std::pair (&openAudioButtonA, RiffRecorder::sectionA),
                                std::pair (&openAudioButtonB, RiffRecorder::sectionB)})
    {
        button->setComponentID (ComponentIds::recorderFolder);
        button->setTooltip ("Open a WAV from the loops folder");
        button->setTitle ("Open a WAV from the loops folder");
        button->onClick = [this, part = part] { assignSectionFromChooser (part); };
    }
    clearAudioButtonA.onClick = [this] { clearLibrarySection (RiffRecorder::sectionA); };
    clearAudioButtonB.onClick = [this] { clearLibrarySection (RiffRecorder::sectionB); };

    nameEditor.setFont (BarlowFonts::font ("SemiBold", 18.515f));
    nameEditor.setIndents (12, nameEditor.getTopIndent());
    nameEditor.setJustification (juce::Justification::centredLeft);
    nameEditor.setTooltip ("Jam name");
    nameEditor.setTitle ("Jam name");
    nameEditor.onReturnKey = [this] { commitJamName(); };
    nameEditor.onFocusLost = [this] { commitJamName(); };
    // The stored name must be put back before the focus is dropped. Losing focus runs
    // commitJamName, which would otherwise find the text the user has just abandoned.
    nameEditor.onEscapeKey = [this]
    {
        nameEditor.setText (selectionName(), false);
        juce::Component::unfocusAllComponents();
    };

    // The casts give the list a single pointer type. Without them the pattern boxes, which are of
    // a derived class, would stop the initializer list from being deduced.
    for (auto* box :
         {&groupBox, &presetBox, &modeBox, &timeBox, &kitBox, &partNameBoxA, &partNameBoxB, &barsBoxA,
          &barsBoxB, &sceneBoxA, &sceneBoxB, (juce::ComboBox*)&patternBoxA, (juce::ComboBox*)&patternBoxB})
    {
        box->setColour (juce::ComboBox::backgroundColourId, LF::field);
        box->getProperties().set (PropertyKeys::nameDropdown, true);
    }
    groupBox.setTitle ("Jam group");
    // Ids: 1 is ungrouped, 2 asks for a new group, and 3 upwards are existing groups, as filled in
    // by refreshJamGroupChoices. Id 0 means nothing is selected and is ignored. A move is handed
    // to the callback with an empty group name for id 1.
    groupBox.onChange = [this]
    {
        const auto id = groupBox.getSelectedId();
        if (id == 0 || !selectionValid())
            return;
        const auto name = selectionName();
        if (id == 2)
        {
            // Puts the box back on the jam's present group, so that "New group..." does not stay
            // selected as if it were a group, even if no group gets created.
            refreshJamGroupChoices();
            if (onNewJamGroup)
                onNewJamGroup (name);
        }
        else if (onMoveJamToGroup)
            onMoveJamToGroup (name, id == 1 ? juce::String() : groupBox.getText());
    };
    presetBox.setTooltip ("Host preset linked to this jam");
    // The order matters. The new link is stored first, since refreshHostSceneChoices reads the
    // preset from the stored jam and would otherwise list the scenes of the previous one. Id 1 is
    // "No linked preset", so only higher ids ask the host to load something.
    presetBox.onChange = [this]
    {
        if (refreshingPresets)
            return;
        applyEditorsToSelected();
        if (selectionValid() && presetBox.getSelectedId() > 1 && onLoadPreset)
            onLoadPreset (presetBox.getText());
        refreshHostSceneChoices();
    };
    modeBox.addItem ("SONG", 1);
    modeBox.addItem ("LOOPER", 2);
    // The id packs the meter as numerator * 100 + denominator: 4/4 is 404, 6/8 is 608 and 12/8 is
    // 1208. applyEditorsToSelected unpacks it with / 100 and % 100, which works as long as the
    // denominator stays below 100.
    for (int n = 2; n <= 7; ++n)
        timeBox.addItem (juce::String (n) + "/4", n * 100 + 4);
    for (int n : {3, 6, 9, 12})
        timeBox.addItem (juce::String (n) + "/8", n * 100 + 8);
    // Each id is the jam's drumKit number plus one, because a ComboBox keeps id 0 for "nothing
    // selected". Synth Kit is therefore drumKit 0 and Acoustic Kit drumKit 2. The order here is
    // only the menu order; changing an id would change which kit saved jams show.
    const std::pair<const char*, int> kits[] = {{"Acoustic Kit", 3}, {"Rock Kit", 2},   {"Hard Rock Kit", 7},
                                                {"Metal Kit", 4},    {"Modern Kit", 6}, {"Synth Kit", 1}};
    for (const auto& [text, id] : kits)
        kitBox.addItem (text, id);
    for (auto* box : {&modeBox, &timeBox, &kitBox})
    {
        box->getProperties().set (PropertyKeys::compactPicker, true);
        // The layout is redone after storing because the mode decides which controls are placed
        // and visible.
        box->onChange = [this]
        {
            applyEditorsToSelected();
            resized();
        };
    }
    for (auto* box : {&partNameBoxA, &partNameBoxB})
    {
        box->addItemList (partNameChoices, 1);
        box->setEditableText (true);
        box->setTooltip ("Loop name");
        box->onChange = [this] { applyEditorsToSelected(); };
    }
    // The item id is the number of bars itself, so no conversion is needed when loading or
    // storing.
    for (auto* box : {&barsBoxA, &barsBoxB})
    {
        for (int n = 1; n <= 12; ++n)
            box->addItem (juce::String (n) + (n == 1 ? " Bar" : " Bars"), n);
        // refreshingScenes is set while refreshHostSceneChoices rebuilds the scene boxes. Storing
        // in the middle of that would read a half-filled form.
        box->onChange = [this]
        {
            if (!refreshingScenes)
                applyEditorsToSelected();
        };
    }
    for (auto [box, part] :
         {std::pair (&patternBoxA, RiffRecorder::sectionA), std::pair (&patternBoxB, RiffRecorder::sectionB)})
    {
        box->populateStyles (0);
        box->onChange = [this]
        {
            if (!refreshingScenes)
                applyEditorsToSelected();
        };
        // The SafePointer turns null when the editor is deleted, so a beat chosen after that is
        // dropped instead of reaching a dead object.
        juce::Component::SafePointer<RiffEditorComponent> safeThis (this);
        box->onCustomBeatChosen = [safeThis, part = part] (BeatProject beat)
        {
            if (safeThis != nullptr)
                safeThis->applyCustomBeat (part, beat);
        };
    }
    for (auto* box : {&sceneBoxA, &sceneBoxB})
    {
        box->setComponentID (ComponentIds::jamScene);
        box->onChange = [this]
        {
            if (!refreshingScenes)
                applyEditorsToSelected();
        };
    }
    sceneBoxA.setTooltip ("Host preset scene for section A");
    sceneBoxB.setTooltip ("Host preset scene for section B");

    // A click does not flip these buttons by itself. setFormHasSectionB changes the jam and
    // loadSelectedIntoEditors then sets both toggles from what was stored, so they show the jam's
    // real state. The shared radio group keeps them exclusive.
    for (auto* b : {&oneLoopButton, &twoLoopsButton})
    {
        b->setComponentID (ComponentIds::riffPlayMode);
        b->setRadioGroupId (8802);
        b->setClickingTogglesState (false);
    }
    oneLoopButton.setTooltip ("One loop");
    twoLoopsButton.setTooltip ("Two loops");
    oneLoopButton.onClick = [this] { setFormHasSectionB (false); };
    twoLoopsButton.onClick = [this] { setFormHasSectionB (true); };
    // Unlike the loop buttons, this one toggles on the click, before onClick runs, so
    // applyEditorsToSelected already reads the new state.
    recToDubButton.setClickingTogglesState (true);
    recToDubButton.setTooltip ("Closing a LOOPER loop starts overdubbing");
    recToDubButton.onClick = [this]
    {
        applyEditorsToSelected();
        resized();
    };
    for (auto* b : {&deleteButton, &oneLoopButton, &twoLoopsButton, &recToDubButton, &openAudioButtonA,
                    &openAudioButtonB, &clearAudioButtonA, &clearAudioButtonB})
    {
        b->setColour (juce::TextButton::buttonColourId, LF::field);
        b->setColour (juce::TextButton::textColourOffId, LF::textPrimary);
    }

    tempoLabel.setFont (BarlowFonts::font ("SemiBold", 18.515f));
    tempoLabel.setColour (juce::Label::textColourId, LF::textPrimary);
    tempoLabel.setColour (juce::Label::backgroundColourId, LF::field);
    tempoLabel.setJustificationType (juce::Justification::centredLeft);
    tempoLabel.setBorderSize ({1, 12, 1, 5});
    // A single or double click starts editing. The last argument, false, means that losing focus
    // keeps the typed text, so clicking elsewhere commits the tempo instead of discarding it.
    tempoLabel.setEditable (true, true, false);
    tempoLabel.setTooltip ("Tempo (BPM)");
    tempoLabel.onTextChange = [this] { applyBpmFromEditor(); };

    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &titleLabel,     &subtitleLabel,   &deleteButton,    &audioCaptionA,  &audioCaptionB,
             &barsCaptionA,   &barsBoxA,        &barsCaptionB,    &barsBoxB,       &patternCaptionA,
             &patternBoxA,    &patternCaptionB, &patternBoxB,     &sceneCaptionA,  &sceneBoxA,
             &sceneCaptionB,  &sceneBoxB,       &oneLoopButton,   &twoLoopsButton, &tempoCaption,
             &tempoLabel,     &presetCaption,   &groupCaption,    &presetBox,      &groupBox,
             &modeBox,        &timeBox,         &kitBox,          &modeCaption,    &timeCaption,
             &kitCaption,     &partNameBoxA,    &partNameBoxB,    &nameCaption,    &nameEditor,
             &recToDubButton, &loopsCaption,    &audioNameLabelA, &audioNameLabelB})
        addAndMakeVisible (c);
    for (juce::Component* c :
         std::initializer_list<juce::Component*>{&openAudioButtonA, &openAudioButtonB, &clearAudioButtonA,
                                                 &clearAudioButtonB, &dropHintA, &dropHintB})
        addChildComponent (c); // shown by the audio slots as the jam's parts have audio or not
}

void RiffEditorComponent::setLibraryTab()
{
    refreshLibraryBox();
    loadSelectedIntoEditors();
    resized();
}

// With no jam selected the form shows both columns, in line with loadSelectedIntoEditors, which
// then lights the two-loops button.
bool RiffEditorComponent::showsSectionB() const
{
    const auto* jam = library.getJam (selectedJam);
    return jam == nullptr || jam->twoParts;
}

//==============================================================================
void RiffEditorComponent::loadSelectedIntoEditors()
{
    // Fills every control from the stored jam. Values are set without notification, since a change
    // callback here would run applyEditorsToSelected while some controls still hold the previous
    // jam's values and write those into this one. A field added to the form has to be loaded here
    // as well as stored there, or the next edit of anything else overwrites it.
    const auto* jam = library.getJam (selectedJam);
    const bool valid = jam != nullptr;
    // groupBox is absent from this list because refreshJamGroupChoices enables or disables it
    // along with filling it.
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &modeBox, &timeBox, &kitBox, &recToDubButton, &partNameBoxA, &partNameBoxB, &nameEditor,
             &barsBoxA, &barsBoxB, &patternBoxA, &patternBoxB, &deleteButton, &tempoLabel, &oneLoopButton,
             &twoLoopsButton, &sceneBoxA, &sceneBoxB, &presetBox})
        c->setEnabled (valid);
    refreshJamGroupChoices();
    if (valid)
    {
        subtitleLabel.setText ("Jam setup and loops", juce::dontSendNotification);
        nameEditor.setText (jam->name, false);
        modeBox.setSelectedId (jam->looperMode ? 2 : 1, juce::dontSendNotification);
        const auto meter = jam->numerator * 100 + jam->denominator;
        // A meter outside the standard list, such as 5/16 with id 516, gets its own item.
        // Otherwise nothing could be selected for it and the box would not show the jam's meter.
        if (timeBox.indexOfItemId (meter) < 0)
            timeBox.addItem (juce::String (jam->numerator) + "/" + juce::String (jam->denominator), meter);
        timeBox.setSelectedId (meter, juce::dontSendNotification);
        // The menu has no item with id 5, which drumKit 4 would map to, so 4 is shown as id 6,
        // Modern Kit. Other values are limited to 0 to 6 and moved up by one: drumKit 2 gives id
        // 3, Acoustic Kit.
        kitBox.setSelectedId (jam->drumKit == 4 ? 6 : juce::jlimit (0, 6, jam->drumKit) + 1,
                              juce::dontSendNotification);
        // These values are not read back from any control set up in buildForm. They are kept from
        // here until applyEditorsToSelected writes them into the jam again, so they have to be
        // refreshed on each load or one jam's settings would end up in another. heldCountIn only
        // records whether there is a count-in; its length stays with the stored jam.
        heldCountIn = jam->countIn > 0;
        heldFills = jam->fills;
        heldLooping = jam->looping;
        heldDrumsA = jam->drumsA;
        heldDrumsB = jam->drumsB;
        heldLoopDb = heldLevel (jam->loopDb);
        heldDrumDb = heldLevel (jam->drumDb);
        recToDubButton.setToggleState (jam->recEndsInDub, juce::dontSendNotification);
        partNameBoxA.setText (jam->partNames.size() > 0 ? jam->partNames[0] : "Verse",
                              juce::dontSendNotification);
        partNameBoxB.setText (jam->partNames.size() > 1 ? jam->partNames[1] : "Chorus",
                              juce::dontSendNotification);
        barsBoxA.setSelectedId (jam->barsA, juce::dontSendNotification);
        barsBoxB.setSelectedId (jam->barsB, juce::dontSendNotification);
        patternBoxA.setSelectedId (jam->styleA + 1, juce::dontSendNotification);
        patternBoxB.setSelectedId (jam->styleB + 1, juce::dontSendNotification);
        // An imported beat takes the place of the style selected just above. Id 0 tells
        // applyEditorsToSelected that no style is chosen, so it leaves the beat alone. The id has
        // to be cleared before the title is set, since setSelectedId (0) also empties the text.
        // Beat text that is empty or does not parse leaves the style showing.
        for (auto [box, beat] : {std::pair (&patternBoxA, jam->beatA), std::pair (&patternBoxB, jam->beatB)})
        {
            // Cleared for each load so that the title of a beat from the previously selected jam
            // does not linger.
            box->getProperties().set (PropertyKeys::importedBeatTitle, juce::String());
            BeatProject parsed;
            if (beat.isNotEmpty() && BeatProject::parse (beat, parsed).wasOk())
            {
                const auto title = parsed.title.isNotEmpty() ? parsed.title : juce::String ("Imported beat");
                box->getProperties().set (PropertyKeys::importedBeatTitle, title);
                box->setSelectedId (0, juce::dontSendNotification);
                box->setText (title, juce::dontSendNotification);
            }
        }
        oneLoopButton.setToggleState (!jam->twoParts, juce::dontSendNotification);
        twoLoopsButton.setToggleState (jam->twoParts, juce::dontSendNotification);
        // The field shows whole numbers only: a stored 92.6 appears as 93. applyEditorsToSelected
        // allows for this so that the fraction is not lost.
        tempoLabel.setText (juce::String (roundHalfEven (jam->bpm)), juce::dontSendNotification);
        audioNameLabelA.setText (jam->hasA ? audioDisplayName (RiffRecorder::sectionA) : juce::String(),
                                 juce::dontSendNotification);
        audioNameLabelB.setText (jam->hasB ? audioDisplayName (RiffRecorder::sectionB) : juce::String(),
                                 juce::dontSendNotification);
    }
    else
    {
        subtitleLabel.setText ("Select a jam", juce::dontSendNotification);
        nameEditor.setText ({}, false);
        tempoLabel.setText ("120", juce::dontSendNotification);
        oneLoopButton.setToggleState (false, juce::dontSendNotification);
        twoLoopsButton.setToggleState (true, juce::dontSendNotification);
        audioNameLabelA.setText ({}, juce::dontSendNotification);
        audioNameLabelB.setText ({}, juce::dontSendNotification);
    }
    // The glow property is separate from the toggle state, so it has to be copied whenever the
    // toggles are set.
    for (auto* b : {&oneLoopButton, &twoLoopsButton})
        b->getProperties().set (PropertyKeys::glow, b->getToggleState());
    refreshHostSceneChoices();
    refreshHostPresetChoices();
    resized();
}

// Builds the new jam from a copy of the stored one, so fields the form does not know keep their
// values, then overwrites the rest from the controls and the held values and saves it in one go.
// The controls must therefore already hold the selected jam's values when this runs. With no jam
// selected it does nothing.
void RiffEditorComponent::applyEditorsToSelected()
{
    const auto* stored = library.getJam (selectedJam);
    if (stored == nullptr)
        return;
    auto jam = *stored;
    jam.looperMode = modeBox.getSelectedId() == 2;
    jam.recEndsInDub = recToDubButton.getToggleState();
    // Id 0 means no meter is selected, and the stored one is kept. Otherwise 608 gives 608 / 100 =
    // 6 and 608 % 100 = 8.
    if (const auto meter = timeBox.getSelectedId(); meter > 0)
    {
        jam.numerator = meter / 100;
        jam.denominator = meter % 100;
    }
    jam.drumKit = juce::jmax (0, kitBox.getSelectedId() - 1);
    // The form holds only on or off, so a stored count of 2 or more is kept as it is, and turning
    // the count-in on from 0 gives 1.
    jam.countIn = heldCountIn ? (stored->countIn >= 2 ? stored->countIn : 1) : 0;
    jam.fills = heldFills;
    jam.looping = heldLooping;
    jam.loopDb = heldLoopDb;
    jam.drumDb = heldDrumDb;
    jam.drumsA = heldDrumsA;
    jam.drumsB = heldDrumsB;
    // Jams may have fewer than two part names, and the list is filled up so that both entries
    // exist before they are set.
    while (jam.partNames.size() < 2)
        jam.partNames.add ({});
    // A name left blank or made only of spaces falls back to the same defaults that loading uses.
    const auto nameA = partNameBoxA.getText().trim(), nameB = partNameBoxB.getText().trim();
    jam.partNames.set (0, nameA.isNotEmpty() ? nameA : "Verse");
    jam.partNames.set (1, nameB.isNotEmpty() ? nameB : "Chorus");
    jam.leadIn = true;
    jam.barsA = juce::jmax (1, barsBoxA.getSelectedId());
    jam.barsB = juce::jmax (1, barsBoxB.getSelectedId());
    // Choosing a style replaces an imported beat: id 5 stores style 4 and empties the beat. Id 0
    // means that the box shows an imported beat's title, so both style and beat are left as
    // stored.
    if (patternBoxA.getSelectedId() > 0)
    {
        jam.styleA = patternBoxA.getSelectedId() - 1;
        jam.beatA = {};
    }
    if (patternBoxB.getSelectedId() > 0)
    {
        jam.styleB = patternBoxB.getSelectedId() - 1;
        jam.beatB = {};
    }
    // With no scene selected the stored scene is kept, so an edit elsewhere does not reset it.
    if (sceneBoxA.getSelectedId() > 0)
        jam.sceneA = sceneFromBox (sceneBoxA);
    if (sceneBoxB.getSelectedId() > 0)
        jam.sceneB = sceneFromBox (sceneBoxB);
    applySceneLook (sceneBoxA, jam.sceneA);
    applySceneLook (sceneBoxB, jam.sceneB);
    jam.preset = presetBox.getSelectedId() > 1 ? presetBox.getText() : juce::String();
    const auto tempo = tempoLabel.getText().trim();
    const auto bpm = tempo.getDoubleValue();
    // Only digits and a point are allowed, so "-90" and "1e2" are refused, and the value must be
    // between 40 and 300. Empty text reads as 0 and fails the range check. In these cases the
    // stored tempo and fullSetup stay as they are, while the other fields are still saved.
    if (tempo.containsOnly ("0123456789.") && bpm >= 40.0 && bpm <= 300.0)
    {
        // The field shows a stored tempo rounded: a tempo taken from a free loop keeps its fraction
        // until the user types another one, or the loop would stop fitting its bars.
        const auto typed = roundHalfEven (bpm);
        // With 92.6 stored the field shows 93. Reading back 93 matches the rounded stored value
        // and 92.6 stays, while typing 95 stores 95. A jam without fullSetup takes the shown value
        // even when it matches.
        if (!stored->fullSetup || typed != roundHalfEven (stored->bpm))
            jam.bpm = typed;
        jam.fullSetup = true;
    }
    // The parts with audio get the bars the Jam window would give them for this tempo, meter or
    // mode; the loaded jam's take is the looper's, and one being captured is sized as it ends.
    using R = RiffRecorder;
    const auto loaded = selectedJam == findLoadedJam();
    const auto capturing = isCapturing();
    // Returns the length of a part's audio in seconds, or -1 when there is none to size by. The
    // loaded jam is measured in the looper, and not at all during a capture; other jams are
    // measured from their section files. The edited copy decides whether a part has audio.
    const auto audioSeconds = [&] (int section) -> double
    {
        const auto part = section == 0 ? R::sectionA : R::sectionB;
        if (loaded)
            return looper.hasSection (part) && !capturing ? looper.getContentSeconds (part) : -1.0;
        if (!(part == R::sectionA ? jam.hasA : jam.hasB))
            return -1.0;
        return JamPartAudio::audioSeconds (library.getJamSectionFile (jam.name, part));
    };
    // Has to come before updateJam, so that the old and the edited jam can be compared and the
    // resulting bars are part of what gets saved.
    const auto sized = RiffManager::sizePartsForEdit (*stored, jam, audioSeconds);
    library.updateJam (selectedJam, jam);
    // The bar boxes still show the values from before the sizing. Without this reload the next
    // edit of any field would write those old bars back. Loading sends no change notifications, so
    // this does not call back into storing.
    if (sized)
        loadSelectedIntoEditors();
    if (onChanged)
        onChanged();
}

void RiffEditorComponent::setFormHasSectionB (bool twoLoops)
{
    const auto* stored = library.getJam (selectedJam);
    if (stored == nullptr)
    {
        // No jam is selected, so the buttons return to the look loadSelectedIntoEditors gives the
        // empty form.
        oneLoopButton.setToggleState (false, juce::dontSendNotification);
        twoLoopsButton.setToggleState (true, juce::dontSendNotification);
        return;
    }
    if (stored->twoParts == twoLoops)
        return;
    // The switch goes through JamPartAudio and not applyEditorsToSelected, which does not write
    // twoParts. The form is reloaded afterwards so that its controls match the jam again.
    JamPartAudio::setTwoLoops (library, selectedJam, twoLoops);
    loadSelectedIntoEditors();
    if (onChanged)
        onChanged();
}

void RiffEditorComponent::applyCustomBeat (RiffRecorder::Section section, const BeatProject& beat)
{
    const auto* stored = library.getJam (selectedJam);
    // An imported beat is accepted only for a jam in song mode and in 4/4, and only while the
    // editor is enabled. In other cases it is ignored and the jam stays as it was.
    if (stored == nullptr || !isEnabled() || stored->looperMode || stored->numerator != 4 ||
        stored->denominator != 4)
        return;
    auto jam = *stored;
    const bool partA = section == RiffRecorder::sectionA;
    (partA ? jam.beatA : jam.beatB) = beat.jsonText;
    (partA ? jam.drumsA : jam.drumsB) = true;
    // Kit 0, the Synth Kit, or a negative number is replaced by 2, which the form shows as
    // Acoustic Kit.
    if (jam.drumKit <= 0)
        jam.drumKit = 2;
    if (!library.updateJam (selectedJam, jam))
        return;
    // This reload is needed for the beat to survive the next edit. It sets the pattern box to id 0
    // and refreshes heldDrumsA and heldDrumsB; with the old style still selected,
    // applyEditorsToSelected would empty the beat again.
    loadSelectedIntoEditors();
    if (onChanged)
        onChanged();
}

void RiffEditorComponent::applyBpmFromEditor()
{
    const auto* stored = library.getJam (selectedJam);
    if (stored == nullptr)
        return;
    const auto tempo = JamPartAudio::tempoFromText (tempoLabel.getText(), stored->bpm);
    // The label is rewritten before storing because applyEditorsToSelected reads the tempo from
    // the label text. Sending no notification keeps this from triggering onTextChange again.
    tempoLabel.setText (juce::String (tempo.shown), juce::dontSendNotification);
    if (tempo.accepted)
        applyEditorsToSelected();
}

//==============================================================================
void RiffEditorComponent::refreshHostSceneChoices()
{
    // The setter restores the flag when the function returns. Until then the bars, pattern and
    // scene boxes ignore their changes.
    const juce::ScopedValueSetter<bool> busy (refreshingScenes, true);
    const auto* jam = library.getJam (selectedJam);
    auto names = getHostSceneNames ? getHostSceneNames() : juce::StringArray();
    // A jam linked to a preset lists that preset's scenes instead of those the host has at the
    // moment.
    if (jam != nullptr && getPresetSceneNames && jam->preset.trim().isNotEmpty())
        names = getPresetSceneNames (jam->preset);
    // If all names are blank, the list is filled up to four entries and the first is named, so two
    // blank names become "Scene A" and three blanks. This is skipped when the host offers no scene
    // names at all, as the scene rows are then hidden.
    if (getHostSceneNames && names.joinIntoString ({}).trim().isEmpty())
    {
        while (names.size() < 4)
            names.add ({});
        names.set (0, "Scene A");
    }
    populateSceneBox (sceneBoxA, names, jam != nullptr ? jam->sceneA : -1);
    populateSceneBox (sceneBoxB, names, jam != nullptr ? jam->sceneB : -1);
    resized();
}

void RiffEditorComponent::refreshHostPresetChoices()
{
    // While this flag is set, presetBox.onChange returns at once, so rebuilding the list cannot
    // store a preset or ask the host to load one.
    const juce::ScopedValueSetter<bool> busy (refreshingPresets, true);
    auto names = getPresetNames ? getPresetNames() : juce::StringArray();
    const auto* jam = library.getJam (selectedJam);
    const auto linked = jam != nullptr ? jam->preset.trim() : juce::String();
    // A linked preset the host does not list is added, so the jam still shows its link. If it were
    // missing, the next edit would store an empty preset and drop the link.
    if (linked.isNotEmpty() && !names.contains (linked))
        names.add (linked);
    names.removeEmptyStrings();
    names.removeDuplicates (false);
    presetBox.clear (juce::dontSendNotification);
    presetBox.addItem ("No linked preset", 1);
    // Ids are the list index plus 2, since 1 is "No linked preset": the third name, index 2, gets
    // id 4. The list must be cleaned of blanks and duplicates before this, because the selection
    // below uses the same indexes.
    for (int i = 0; i < names.size(); ++i)
        presetBox.addItem (names[i], i + 2);
    presetBox.setSelectedId (linked.isEmpty() ? 1 : names.indexOf (linked) + 2, juce::dontSendNotification);
}

void RiffEditorComponent::refreshJamGroupChoices()
{
    groupBox.clear (juce::dontSendNotification);
    const auto* jam = library.getJam (selectedJam);
    groupBox.setEnabled (jam != nullptr);
    if (jam == nullptr)
        return;
    const auto groups = library.getJamGroups();
    groupBox.addItem ("Ungrouped", 1);
    // Ungrouped is the fallback when the jam has no group or its group is not in the list. Group
    // names are matched without regard to case. Groups start at id 3 because 2 belongs to "New
    // group...".
    int selected = 1;
    for (int i = 0; i < groups.size(); ++i)
    {
        groupBox.addItem (groups[i], i + 3);
        if (groups[i].equalsIgnoreCase (jam->group))
            selected = i + 3;
    }
    groupBox.addSeparator();
    groupBox.addItem ("New group...", 2);
    groupBox.setSelectedId (selected, juce::dontSendNotification);
}

//==============================================================================
void RiffEditorComponent::resized()
{
    // The header and the name row are cut from the top and the setup row from the bottom; the loop
    // columns get what is left between them. Every cut is limited to the space remaining, so in a
    // small window the rows that do not fit shrink to nothing. The mode comes from the box, so the
    // box must be set before this runs.
    const bool looperMode = modeBox.getSelectedId() == 2;
    const bool twoColumns = showsSectionB();
    const bool scenes = (bool)getHostSceneNames;
    auto r = getLocalBounds();
    const auto w = r.getWidth();
    auto take = [] (juce::Rectangle<int>& area, int n)
    { return area.removeFromTop (juce::jmin (n, area.getHeight())); };
    auto header = take (r, 32);
    header.removeFromRight (juce::jmin (104, header.getWidth()));
    deleteButton.setBounds (header.removeFromRight (juce::jmin (30, header.getWidth())));
    header.removeFromRight (juce::jmin (8, header.getWidth()));
    titleLabel.setBounds (header);
    subtitleLabel.setBounds (take (r, 24));
    take (r, 8);
    auto captions = take (r, 18), fields = take (r, 30);
    // Three columns with two gaps of 12: a width of 624 gives 200 each. The last column takes all
    // the remaining width, including the pixels lost in the division.
    const auto c = juce::jmax (0, (w - 24) / 3);
    nameCaption.setBounds (captions.removeFromLeft (c));
    nameEditor.setBounds (fields.removeFromLeft (c));
    captions.removeFromLeft (juce::jmin (12, captions.getWidth()));
    fields.removeFromLeft (juce::jmin (12, fields.getWidth()));
    groupCaption.setBounds (captions.removeFromLeft (juce::jmin (c, captions.getWidth())));
    groupBox.setBounds (fields.removeFromLeft (juce::jmin (c, fields.getWidth())));
    captions.removeFromLeft (juce::jmin (12, captions.getWidth()));
    fields.removeFromLeft (juce::jmin (12, fields.getWidth()));
    presetCaption.setBounds (captions);
    presetBox.setBounds (fields);
    take (r, 14);
    separatorTop = take (r, 1);
    take (r, 8);
    loopsHeadingArea = take (r, 22);
    take (r, 8);

    // The 48 pixels hold 16 for the captions and 30 for the controls. The controls are cut from
    // the bottom, which leaves a gap of 2 between the two rows.
    auto setup = r.removeFromBottom (juce::jmin (48, r.getHeight()));
    auto setupCaptions = setup.removeFromTop (juce::jmin (16, setup.getHeight()));
    auto setupRow = setup.removeFromBottom (juce::jmin (30, setup.getHeight()));
    // Captions and controls are cut from two separate strips. A null caption moves only the
    // control strip on, so place it last in the row or the captions after it would no longer line
    // up.
    auto place = [&] (juce::Component* caption, juce::Component* control, int width)
    {
        const auto used = juce::jmin (width, setupRow.getWidth());
        if (caption != nullptr)
            caption->setBounds (setupCaptions.removeFromLeft (juce::jmin (width, setupCaptions.getWidth())));
        if (control != nullptr)
            control->setBounds (setupRow.removeFromLeft (used));
    };
    auto skip = [&] (int n)
    {
        setupCaptions.removeFromLeft (juce::jmin (n, setupCaptions.getWidth()));
        setupRow.removeFromLeft (juce::jmin (n, setupRow.getWidth()));
    };
    place (&modeCaption, &modeBox, 92);
    skip (8);
    loopsCaption.setBounds (setupCaptions.removeFromLeft (juce::jmin (68, setupCaptions.getWidth())));
    auto loopsRow = setupRow.removeFromLeft (juce::jmin (68, setupRow.getWidth()));
    oneLoopButton.setBounds (loopsRow.removeFromLeft (juce::jmin (32, loopsRow.getWidth())));
    loopsRow.removeFromLeft (juce::jmin (4, loopsRow.getWidth()));
    twoLoopsButton.setBounds (loopsRow.removeFromLeft (juce::jmin (32, loopsRow.getWidth())));
    skip (24);
    if (looperMode)
        place (nullptr, &recToDubButton, 140);
    else
    {
        place (&tempoCaption, &tempoLabel, 72);
        skip (12);
        place (&timeCaption, &timeBox, 80);
        skip (12);
        place (&kitCaption, &kitBox, 170);
    }
    // From here the cuts go upwards from the setup row: gap, heading, gap, separator line, gap.
    // Changing their order changes where paint draws them.
    r.removeFromBottom (juce::jmin (8, r.getHeight()));
    setupHeadingArea = r.removeFromBottom (juce::jmin (22, r.getHeight()));
    r.removeFromBottom (juce::jmin (8, r.getHeight()));
    separatorBottom = r.removeFromBottom (juce::jmin (1, r.getHeight()));
    r.removeFromBottom (juce::jmin (12, r.getHeight()));

    // With two loops the width less a gap of 12 is halved: 612 gives 300 for each column. With one
    // loop the first column takes the full width.
    const auto columnA = twoColumns ? juce::jmin (w, juce::jmax (1, (w - 12) / 2)) : w;
    auto colA = r.removeFromLeft (juce::jmin (columnA, r.getWidth()));
    r.removeFromLeft (juce::jmin (12, r.getWidth()));
    auto colB = twoColumns ? r : juce::Rectangle<int>();
    // Lays out one column from the top and returns its audio slot. Rows that do not apply take no
    // space, so what follows moves up: the full column needs 270 pixels, and looper mode with
    // scenes 162. The visibility code further down must use the same conditions.
    auto fill = [&] (juce::Rectangle<int> col, juce::ComboBox& name, juce::Label& sceneCaption,
                     juce::ComboBox& scene, juce::Label& barsCaption, juce::ComboBox& bars,
                     juce::Label& patternCaption, juce::ComboBox& pattern, juce::Label& audioCaption,
                     juce::Label& audioName)
    {
        name.setBounds (take (col, 30));
        take (col, 6);
        if (scenes)
        {
            sceneCaption.setBounds (take (col, 16));
            scene.setBounds (take (col, 30));
            take (col, 8);
        }
        if (!looperMode)
        {
            barsCaption.setBounds (take (col, 16));
            bars.setBounds (take (col, 30));
            take (col, 8);
            patternCaption.setBounds (take (col, 16));
            pattern.setBounds (take (col, 30));
            take (col, 8);
        }
        audioCaption.setBounds (take (col, 16));
        const auto slot = take (col, 56);
        auto inner = slot.reduced (8, 10);
        // Keeps 36 pixels clear on the left and 62 on the right for the slot's buttons. A slot 300
        // wide has 284 inside its margins, which leaves 186 for the name.
        audioName.setBounds (inner.withTrimmedLeft (36).withTrimmedRight (juce::jmin (62, inner.getWidth())));
        return slot;
    };
    auto placeSlotControls =
        [] (juce::Rectangle<int> slot, juce::Button& open, juce::Button& clear, juce::Label& hint)
    {
        auto inner = slot.reduced (8, 10);
        open.setBounds (inner.withWidth (juce::jmin (28, inner.getWidth()))
                            .withSizeKeepingCentre (juce::jmin (28, inner.getWidth()),
                                                    juce::jmin (28, inner.getHeight())));
        const auto clearWidth = juce::jmin (56, inner.getWidth());
        clear.setBounds (inner.removeFromRight (clearWidth)
                             .withSizeKeepingCentre (clearWidth, juce::jmin (28, inner.getHeight())));
        // The hint gets the same rectangle as the audio name, so the two must not be shown
        // together. Change these margins together with those in fill.
        hint.setBounds (slot.reduced (8, 10).withTrimmedLeft (36).withTrimmedRight (
            juce::jmin (62, slot.reduced (8, 10).getWidth())));
    };
    // The slots are kept as members because paint draws their frames. With one loop slot B is
    // empty, which gives its controls no size and makes paint skip it.
    audioSlotA = fill (colA, partNameBoxA, sceneCaptionA, sceneBoxA, barsCaptionA, barsBoxA, patternCaptionA,
                       patternBoxA, audioCaptionA, audioNameLabelA);
    audioSlotB = twoColumns ? fill (colB, partNameBoxB, sceneCaptionB, sceneBoxB, barsCaptionB, barsBoxB,
                                    patternCaptionB, patternBoxB, audioCaptionB, audioNameLabelB)
                            : juce::Rectangle<int>();
    placeSlotControls (audioSlotA, openAudioButtonA, clearAudioButtonA, dropHintA);
    placeSlotControls (audioSlotB, openAudioButtonB, clearAudioButtonB, dropHintB);

    // Controls that do not apply have to be hidden here, not just left out of the layout: those
    // skipped above keep the bounds of an earlier layout and would cover the ones now in use.
    for (juce::Component* c2 :
         std::initializer_list<juce::Component*>{&partNameBoxB, &audioCaptionB, &audioNameLabelB})
        c2->setVisible (twoColumns);
    recToDubButton.setVisible (looperMode);
    for (juce::Component* c2 : std::initializer_list<juce::Component*>{
             &tempoCaption, &tempoLabel, &timeCaption, &timeBox, &kitCaption, &kitBox, &barsCaptionA,
             &barsBoxA, &patternCaptionA, &patternBoxA})
        c2->setVisible (!looperMode);
    for (juce::Component* c2 :
         std::initializer_list<juce::Component*>{&barsCaptionB, &barsBoxB, &patternCaptionB, &patternBoxB})
        c2->setVisible (!looperMode && twoColumns);
    sceneCaptionA.setVisible (scenes);
    sceneBoxA.setVisible (scenes);
    sceneCaptionB.setVisible (scenes && twoColumns);
    sceneBoxB.setVisible (scenes && twoColumns);
    recToDubButton.getProperties().set (PropertyKeys::glow, recToDubButton.getToggleState());
    recToDubButton.getProperties().set (PropertyKeys::stateFill, recToDubButton.getToggleState());
    updateAudioSlots();
    repaint();
}

void RiffEditorComponent::paint (juce::Graphics& g)
{
    const bool looperMode = modeBox.getSelectedId() == 2;
    auto heading = [&g] (juce::Rectangle<int> area, const juce::String& word, const juce::String& text)
    {
        if (area.getWidth() < 1 || area.getHeight() < 1)
            return;
        const auto font = LF::displayFont (12.0f, juce::Font::bold);
        g.setColour (LF::textDim);
        g.setFont (font);
        // The width is rounded up with 4 pixels to spare, as the text is drawn at a minimum
        // horizontal scale of 1 and would be cut short instead of squeezed.
        const auto wordWidth =
            juce::jmin (area.getWidth(), (int)std::ceil (font.getStringWidthFloat (word)) + 4);
        g.drawFittedText (word, area.removeFromLeft (wordWidth), juce::Justification::centredLeft, 1, 1.0f);
        area.removeFromLeft (juce::jmin (12, area.getWidth()));
        g.setFont (LF::uiFont (11.5f));
        g.drawFittedText (text, area, juce::Justification::centredLeft, 1, 1.0f);
    };
    heading (loopsHeadingArea, "LOOPS",
             looperMode ? "Loop names, scenes and audio"
                        : "Name, scene, bars, drum pattern and audio for each loop");
    heading (setupHeadingArea, "SETUP",
             looperMode ? "Looper setup" : "Mode, tempo and drum kit for the whole jam");
    g.setColour (LF::panelOutline.withAlpha (0.65f));
    g.fillRect (separatorTop);
    g.fillRect (separatorBottom);
    const auto* jam = library.getJam (selectedJam);
    for (int part = 0; part < 2; ++part)
    {
        const auto slot = part == 0 ? audioSlotA : audioSlotB;
        if (slot.getWidth() < 1 || slot.getHeight() < 1)
            continue;
        g.setColour (LF::field);
        g.fillRoundedRectangle (slot.toFloat(), 6.0f);
        const bool dropTarget = dragOverPart == part;
        g.setColour (dropTarget ? LF::accent : LF::panelOutline.withAlpha (0.85f));
        g.drawRoundedRectangle (slot.toFloat().reduced (0.5f), 6.0f, dropTarget ? 1.8f : 1.0f);
        // A part with audio gets a waveform mark in the strip the audio name leaves clear. For
        // slots at least 44 wide it is 44 - 22 = 22 pixels wide, and 30 high in a full slot of 56.
        // In narrower slots it shrinks, reaching 0 at a slot width of 22.
        if (jam != nullptr && (part == 0 ? jam->hasA : jam->hasB))
            LF::drawLogoWaveform (
                g,
                juce::Rectangle<int> (slot.getX() + 11, slot.getY() + 13,
                                      juce::jmax (0, juce::jmin (juce::jmax (slot.getWidth(), 16), 44) - 22),
                                      juce::jmax (0, slot.getHeight() - 26))
                    .toFloat());
    }
}

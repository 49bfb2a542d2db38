/*
 * Shows the engine's tuner as a note, a cents meter and a status, with an expandable section for
 * calibration and a reference tone. While the panel is active, a timer runs the analysis, copies
 * the result into members and repaints the display row, which paint draws from those members.
 * Calibration and the tone's on/off state live in the tuner: handlers write there first, then sync
 * methods read the values back into the controls. The tuning and note index are kept here and
 * pushed to the tuner. Deactivating or destroying the panel silences the tone and lifts the mute,
 * since both act on the engine.
 */
#include "tool_panels/TunerComponent.h"

#include "engine/AudioEngine.h"
#include "look/ComponentIds.h"
#include "look/CorvaleLookAndFeel.h"
#include "tool_panels/ToolPanelKit.h"
#include "tools/Tuner.h"

namespace
{
using LF = CorvaleLookAndFeel;
namespace Kit = ToolPanelKit;

// Each table lists MIDI note numbers that toneNoteIndex selects from; in standard, index 0 is 40,
// the low E. A table's length must match its count in getTuningNoteCount, because that count is
// the only bound on the index.
const int standardNotes[] = {40, 45, 50, 55, 59, 64};
const int eFlatNotes[] = {39, 44, 49, 54, 58, 63};
const int dropDNotes[] = {38, 45, 50, 55, 59, 64};
const int dadgadNotes[] = {38, 45, 50, 55, 57, 62};
const int openGNotes[] = {38, 43, 50, 55, 59, 62};
const int openDNotes[] = {38, 45, 50, 54, 57, 62};
const int bassNotes[] = {28, 33, 38, 43};
const int sevenStringNotes[] = {35, 40, 45, 50, 55, 59, 64};

struct PitchPreset
{
    const char* name;
    int hz;
};
// The order matters: a preset's menu id is its position plus one, both when the menu is built and
// when a choice is applied.
const PitchPreset pitchPresets[] = {{"A4", 440},     {"Verdi", 432},   {"Europe", 442}, {"Vienna", 443},
                                    {"Berlin", 444}, {"Baroque", 415}, {"Chorton", 466}};

juce::String noteNameOf (int note)
{
    // Decodes the name as UTF-8, because juce::String expects plain ASCII from an ordinary char
    // pointer.
    return juce::String (juce::CharPointer_UTF8 (Tuner::getNoteName (note)));
}

juce::String signedRounded (float value)
{
    // Rounding comes before the sign is chosen, so 0.3 gives "0" and not "+0", while 3.6 gives
    // "+4" and -2.7 gives "-3".
    const auto rounded = juce::roundToInt (value);
    return (rounded > 0 ? "+" : "") + juce::String (rounded);
}
} // namespace

// A row of the reference-pitch menu: the name, its pitch and a tick when it is the current one.
class TunerComponent::PitchPresetMenuItem : public juce::PopupMenu::CustomComponent
{
public:
    // Passing true to the base class lets a click on the row choose the item and close the menu,
    // with no mouse code here.
    PitchPresetMenuItem (juce::String presetName, int presetHz, bool isCurrent)
        : juce::PopupMenu::CustomComponent (true), name (std::move (presetName)), hz (presetHz),
          current (isCurrent)
    {
    }

    void getIdealSize (int& width, int& height) override
    {
        width = 168;
        height = 28;
    }

    void paint (juce::Graphics& g) override
    {
        auto& laf = getLookAndFeel();
        const auto highlighted = isItemHighlighted();
        const auto area = getLocalBounds().toFloat();
        if (highlighted)
        {
            g.setColour (laf.findColour (juce::PopupMenu::highlightedBackgroundColourId));
            g.fillRoundedRectangle (area.reduced (1.0f), 3.0f);
        }
        const auto x = area.getX(), cy = area.getCentreY();
        if (current)
        {
            juce::Path tick;
            tick.startNewSubPath (x + 12.0f, cy);
            tick.lineTo (x + 16.0f, cy + 3.5f);
            tick.lineTo (x + 22.0f, cy - 4.0f);
            g.setColour (LF::accent);
            g.strokePath (tick, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved,
                                                      juce::PathStrokeType::rounded));
        }
        // Keeps 10 px clear on each side and 16 px for the tick whether or not it is drawn, so the
        // names line up. At the ideal width of 168, w is 148 and the name starts at 26. The jmax
        // and jmin calls keep the widths from going negative in a narrow row.
        const auto w = juce::jmax (area.getWidth() - 20.0f, 0.0f);
        const auto m = juce::jmin (w, 16.0f);
        const auto textColour = laf.findColour (highlighted ? juce::PopupMenu::highlightedTextColourId
                                                            : juce::PopupMenu::textColourId);
        g.setFont (LF::uiFont (14.0f));
        g.setColour (textColour);
        g.drawText (name, juce::Rectangle<float> (x + 10.0f + m, area.getY(), w - m, area.getHeight()),
                    juce::Justification::centredLeft, false);
        const auto hzWidth = juce::jmin (w - m, 56.0f);
        // On a highlighted row the pitch takes the highlight's text colour, so that it stands out
        // from the background just as the name does.
        g.setColour (highlighted ? textColour : LF::textDim);
        g.drawText (juce::String (hz) + " Hz",
                    juce::Rectangle<float> (x + 10.0f + w - hzWidth, area.getY(), hzWidth, area.getHeight()),
                    juce::Justification::centredRight, false);
    }

private:
    juce::String name;
    int hz;
    bool current;
};

// Gives the number of valid indices for a tuning, which getTuningMidi, the wrap in nudgeToneNote
// and the note menu rely on. An unknown kind counts as one note, so the highest index is 0 and a
// modulo by the count never divides by zero.
int TunerComponent::getTuningNoteCount (int kind)
{
    switch (kind)
    {
    case standard:
    case eFlat:
    case dropD:
    case dadgad:
    case openG:
    case openD:
        return 6;
    case bass:
        return 4;
    case chromatic:
        return 41;
    case sevenString:
        return 7;
    default:
        return 1;
    }
}

int TunerComponent::getTuningMidi (int kind, int index)
{
    // Clamping first keeps the table reads in bounds: index 9 in the bass tuning becomes 3 and
    // yields 43.
    index = juce::jlimit (0, getTuningNoteCount (kind) - 1, index);
    switch (kind)
    {
    case standard:
        return standardNotes[index];
    case eFlat:
        return eFlatNotes[index];
    case dropD:
        return dropDNotes[index];
    case dadgad:
        return dadgadNotes[index];
    case openG:
        return openGNotes[index];
    case openD:
        return openDNotes[index];
    case bass:
        return bassNotes[index];
    case chromatic:
        // Chromatic needs no table: its 41 indices, 0 to 40, run in semitones from MIDI note 36 to
        // 76.
        return 36 + index;
    case sevenString:
        return sevenStringNotes[index];
    default:
        // MIDI note 69 is A4, the standard reference note, used here for an unknown kind.
        return 69;
    }
}

// Holds a reference to the engine and a pointer to its tuner, and the destructor uses both, so the
// engine must outlive this component. Controls are configured first; the sync and update calls at
// the end then fill them from the current state.
TunerComponent::TunerComponent (AudioEngine& e) : engine (e), tuner (&e.getTuner())
{
    Kit::setupTitle (*this, title, "TUNER");

    noteLabel.setText ("-", juce::dontSendNotification);
    noteLabel.setFont (LF::displayFont (40.0f, 1));
    noteLabel.setJustificationType (juce::Justification::centredLeft);
    octaveLabel.setFont (LF::displayFont (18.0f, 1));
    // Without a border the digit starts exactly at the x that positionOctave works out from the
    // letter's width.
    octaveLabel.setBorderSize ({});
    octaveLabel.setJustificationType (juce::Justification::bottomLeft);
    centsLabel.setText ("--", juce::dontSendNotification);
    centsLabel.setFont (LF::uiFont (12.0f));
    centsLabel.setColour (juce::Label::textColourId, LF::textPrimary);
    centsLabel.setJustificationType (juce::Justification::centredLeft);
    statusLabel.setText ("LISTENING", juce::dontSendNotification);
    statusLabel.setFont (LF::displayFont (12.0f, 1));
    statusLabel.setJustificationType (juce::Justification::centredLeft);
    for (auto* label : {&noteLabel, &octaveLabel, &centsLabel, &statusLabel})
    {
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*label);
    }

    muteButton.setComponentID (ComponentIds::tunerMute);
    muteButton.setClickingTogglesState (true);
    muteButton.setColour (juce::TextButton::buttonColourId, LF::field);
    muteButton.setTooltip ("Silence amp chain while tuning (drone still plays)");
    // The button has already flipped its toggle state when this runs, so the state is taken as the
    // new preference. The engine is told only while the panel is active; otherwise the preference
    // waits for setPanelActive.
    muteButton.onClick = [this]
    {
        mutePreferred = muteButton.getToggleState();
        updateMuteButton();
        if (active)
            engine.setTunerMuteActive (mutePreferred);
        if (onMutePreferenceChanged)
            onMutePreferenceChanged();
    };
    addAndMakeVisible (muteButton);

    expandButton.setComponentID (ComponentIds::setlistExpand);
    expandButton.setClickingTogglesState (true);
    expandButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    // The click has already toggled the button, so its state is the wanted one. When setExpanded
    // is called from code instead, updateExpandButton brings the button into line.
    expandButton.onClick = [this] { setExpanded (expandButton.getToggleState()); };
    addAndMakeVisible (expandButton);

    toneButton.setComponentID (ComponentIds::tunerTone);
    toneButton.setClickingTogglesState (true);
    toneButton.setColour (juce::TextButton::buttonColourId, LF::field);
    toneButton.setTooltip ("Play a reference drone to tune by ear");
    // The tuner holds the tone state; updateToneButton reads it back so that the button shows what
    // the tuner reports.
    toneButton.onClick = [this]
    {
        tuner->setToneEnabled (toneButton.getToggleState());
        updateToneButton();
    };
    // Added without being made visible, like the other controls of the expanded section, since
    // updateExpandedVisibility decides when they show.
    addChildComponent (toneButton);
    // The caption set-up makes its label visible at once, so this caption relies on
    // updateExpandedVisibility at the end of the constructor to hide it again.
    setupUnitLabel (playToneCaption, "PLAY TONE");

    // The tuning constants double as item ids, so the selected id can be stored as the tuning
    // without a lookup.
    const std::pair<int, const char*> items[] = {{standard, "Standard"},  {sevenString, "7-string Std"},
                                                 {eFlat, "E Flat"},       {dropD, "Drop D"},
                                                 {dadgad, "DADGAD"},      {openG, "Open G"},
                                                 {openD, "Open D"},       {bass, "Bass"},
                                                 {chromatic, "Chromatic"}};
    for (auto& [id, text] : items)
        tuningBox.addItem (text, id);
    tuningBox.setTooltip ("Reference tone tuning");
    tuningBox.setJustificationType (juce::Justification::centred);
    tuningBox.getProperties().set (PropertyKeys::centred, true);
    tuningBox.setColour (juce::ComboBox::textColourId, LF::textPrimary);
    tuningBox.setColour (juce::ComboBox::backgroundColourId, LF::field);
    tuningBox.setColour (juce::ComboBox::outlineColourId, LF::panelOutline);
    tuningBox.setColour (juce::ComboBox::arrowColourId, LF::textDim);
    // Runs for a choice made in the box; setTuning changes the box without a notification. The
    // index restarts at 0 because the same position can mean a different string, or none, in the
    // new tuning.
    tuningBox.onChange = [this]
    {
        tuning = tuningBox.getSelectedId();
        toneNoteIndex = 0;
        applyCurrentToneNote();
    };
    addChildComponent (tuningBox);
    setupUnitLabel (referenceCaption, "REFERENCE TONE");

    toneNoteLabel.setFont (LF::displayFont (22.0f, 1));
    toneNoteLabel.setColour (juce::Label::textColourId, LF::textPrimary);
    toneNoteLabel.setJustificationType (juce::Justification::centred);
    toneNoteLabel.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    toneNoteLabel.setTooltip ("Choose a note in this tuning");
    // The label has no click callback of its own, so the panel listens to it and mouseDown tells
    // the sources apart.
    toneNoteLabel.addMouseListener (this, false);
    addChildComponent (toneNoteLabel);
    setupUnitLabel (noteCaption, "NOTE");

    previousButton.setComponentID (ComponentIds::controlPrevious);
    previousButton.setTooltip ("Previous note in tuning");
    previousButton.onClick = [this] { nudgeToneNote (-1); };
    nextButton.setComponentID (ComponentIds::controlNext);
    nextButton.setTooltip ("Next note in tuning");
    nextButton.onClick = [this] { nudgeToneNote (1); };
    a4Minus.setComponentID (ComponentIds::controlDecrease);
    a4Plus.setComponentID (ComponentIds::controlIncrease);
    offsetMinus.setComponentID (ComponentIds::controlDecrease);
    offsetPlus.setComponentID (ComponentIds::controlIncrease);
    a4Minus.onClick = [this] { nudgeA4 (-1.0f); };
    a4Plus.onClick = [this] { nudgeA4 (1.0f); };
    offsetMinus.onClick = [this] { nudgeOffset (-1.0f); };
    offsetPlus.onClick = [this] { nudgeOffset (1.0f); };
    resetButton.setTooltip ("Reset A4 to 440 Hz and offset to 0 cents");
    // Both values are set before the notification, so a listener hears of one change and finds the
    // complete new calibration.
    resetButton.onClick = [this]
    {
        tuner->setA4Hz (440.0f);
        tuner->setCentOffset (0.0f);
        syncA4Editor();
        syncOffsetEditor();
        calibrationChanged();
    };
    for (auto* button :
         {&previousButton, &nextButton, &a4Minus, &a4Plus, &offsetMinus, &offsetPlus, &resetButton})
    {
        Kit::setupFlatButton (*button);
        addChildComponent (*button);
    }

    // Set up by hand instead of through setupUnitLabel, because that makes a label ignore the
    // mouse and this one opens the preset menu.
    a4Caption.setText ("A4", juce::dontSendNotification);
    a4Caption.setFont (LF::displayFont (9.5f, 1));
    a4Caption.setColour (juce::Label::textColourId, LF::accent);
    a4Caption.setJustificationType (juce::Justification::centred);
    a4Caption.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    a4Caption.addMouseListener (this, false);
    addChildComponent (a4Caption);
    setupUnitLabel (calibrationCaption, "CALIBRATION");
    // Must follow the caption set-up, which centres the text; these row headings are aligned left
    // instead.
    calibrationCaption.setJustificationType (juce::Justification::centredLeft);
    referenceCaption.setJustificationType (juce::Justification::centredLeft);
    setupUnitLabel (offsetCaption, "OFFSET");

    Kit::setupNumberEditor (a4Editor, 16.0f, true);
    a4Editor.setTooltip ("Reference pitch (Hz)");
    // The sync methods write the editor's text without a notification, so writing the accepted
    // value back does not trigger this again.
    a4Editor.onTextChange = [this] { applyA4FromEditor(); };
    Kit::setupNumberEditor (offsetEditor, 16.0f, true);
    offsetEditor.setTooltip ("Global cent offset");
    offsetEditor.onTextChange = [this] { applyOffsetFromEditor(); };
    addChildComponent (a4Editor);
    addChildComponent (offsetEditor);

    calibrationSummary.setFont (LF::uiFont (12.0f));
    calibrationSummary.setColour (juce::Label::textColourId, LF::textDim);
    calibrationSummary.setJustificationType (juce::Justification::centredRight);
    calibrationSummary.setInterceptsMouseClicks (false, false);
    calibrationSummary.setTooltip ("Nonstandard calibration is active; expand to adjust or reset");
    addChildComponent (calibrationSummary);

    syncA4Editor();
    syncOffsetEditor();
    // Also sends the first note of the tuning to the tuner and fills the note label, so the tone
    // has a defined pitch before it is switched on.
    setTuning (standard, true);
    muteButton.setToggleState (mutePreferred, juce::dontSendNotification);
    updateMuteButton();
    updateToneButton();
    updateExpandButton();
    updateExpandedVisibility();
    showNoDetection();
}

// The timer stops first so that no further analysis starts. The tone and mute are engine state
// that would outlast the panel, leaving a drone sounding or the amp chain silent.
TunerComponent::~TunerComponent()
{
    stopTimer();
    tuner->setToneEnabled (false);
    engine.setTunerMuteActive (false);
    toneNoteLabel.removeMouseListener (this);
    a4Caption.removeMouseListener (this);
}

void TunerComponent::setupUnitLabel (juce::Label& label, const juce::String& text)
{
    Kit::setupCaption (*this, label, text);
}

// Receives presses on the two labels the panel listens to as well as on the panel itself; anything
// but those labels is ignored.
void TunerComponent::mouseDown (const juce::MouseEvent& event)
{
    if (event.eventComponent == &toneNoteLabel)
        showToneNoteMenu();
    else if (event.eventComponent == &a4Caption)
        showPitchPresetMenu();
}

// Ties the engine's work to the panel being in use: activating applies the mute preference and
// starts polling, and deactivating undoes both and clears the reading. A repeated call with the
// same value returns early, so it neither restarts the timer nor resets the tuner.
void TunerComponent::setPanelActive (bool shouldBeActive)
{
    if (active == shouldBeActive)
        return;
    active = shouldBeActive;
    if (active)
    {
        engine.setTunerMuteActive (mutePreferred);
        // Polls 40 times a second, or every 25 ms, which also sets the pace of the needle's
        // smoothing.
        startTimerHz (40);
        updateToneButton();
        syncToneNoteLabel();
        return;
    }
    stopTimer();
    tuner->setToneEnabled (false);
    // Must follow the call that switches the tone off, since the button takes its state from the
    // tuner.
    updateToneButton();
    engine.setTunerMuteActive (false);
    // Clearing these stops paint from drawing an old needle, and makes the first reading after
    // reactivation start afresh instead of gliding from the last one.
    detection = inTune = shownCentsValid = false;
    rawCents = shownCents = 0.0f;
    showNoDetection();
    tuner->reset();
    repaint();
}

// Puts the labels into their resting state. The name becomes one character long, which also keeps
// paint from drawing a flat sign. The detection flag is left alone, so callers set it themselves.
void TunerComponent::showNoDetection()
{
    noteName = "-";
    noteLabel.setText ("-", juce::dontSendNotification);
    noteLabel.setColour (juce::Label::textColourId, LF::textDim);
    octaveLabel.setText ({}, juce::dontSendNotification);
    centsLabel.setText ("--", juce::dontSendNotification);
    statusLabel.setText ("LISTENING", juce::dontSendNotification);
    statusLabel.setColour (juce::Label::textColourId, LF::textDim);
}

// Stores the preference and brings the button into line without running its click handler. The
// callback fires even when the value is unchanged, so an owner that calls this from the callback
// would recurse.
void TunerComponent::setMutePreferred (bool shouldMute)
{
    mutePreferred = shouldMute;
    muteButton.setToggleState (shouldMute, juce::dontSendNotification);
    updateMuteButton();
    if (active)
        engine.setTunerMuteActive (mutePreferred);
    if (onMutePreferenceChanged)
        onMutePreferenceChanged();
}

// Switches the lower section on or off. The flag changes first, because the button, the visibility
// and the layout all read it.
void TunerComponent::setExpanded (bool shouldExpand)
{
    if (expanded == shouldExpand)
        return;
    expanded = shouldExpand;
    updateExpandButton();
    updateExpandedVisibility();
    // Called directly because the bounds may be the same as before, in which case JUCE would not
    // lay out the newly shown controls.
    resized();
    // The tone button is hidden once collapsed, so a drone left on could not be switched off from
    // here.
    if (!expanded)
    {
        tuner->setToneEnabled (false);
        updateToneButton();
    }
    repaint();
    // Comes last so that an owner reacting to the new state, for example by changing the panel's
    // height, finds it complete.
    if (onExpandedChanged)
        onExpandedChanged();
}

// Lifts the mute in the engine but keeps mutePreferred and the button as they are, so
// applyTunerMuteFromPreference can bring it back.
void TunerComponent::clearTunerMute()
{
    engine.setTunerMuteActive (false);
}

// Unlike setMutePreferred, this does not look at the active flag, so the caller decides when the
// mute should apply.
void TunerComponent::applyTunerMuteFromPreference()
{
    engine.setTunerMuteActive (mutePreferred);
}

// Moves one analysis result from the tuner to the screen. The analysis has to run before the
// getters are read, and the members are filled before the labels because pitchColour depends on
// them.
void TunerComponent::timerCallback()
{
    tuner->analyse();
    detection = tuner->hasDetection();
    inTune = tuner->isInTune();
    if (detection)
    {
        rawCents = tuner->getCents();
        // Moves the needle half of the remaining distance on each tick: from 0 towards a steady 20
        // it shows 10, 15, 17.5. The first reading after silence is taken as it is, so the needle
        // does not sweep in from the centre. The cents text and the status use the raw value.
        shownCents = shownCentsValid ? shownCents + (rawCents - shownCents) * 0.5f : rawCents;
        shownCentsValid = true;
        const auto note = tuner->getMidiNote();
        noteName = noteNameOf (note);
        // Only the letter goes into the label. noteName keeps the full name, whose length tells
        // paint and positionOctave that there is an accidental to allow for.
        noteLabel.setText (noteName.substring (0, 1), juce::dontSendNotification);
        octaveLabel.setText (juce::String (Tuner::getNoteOctave (note)), juce::dontSendNotification);
        noteLabel.setColour (juce::Label::textColourId, pitchColour());
        octaveLabel.setColour (juce::Label::textColourId, pitchColour());
        centsLabel.setText (signedRounded (rawCents) + " cents", juce::dontSendNotification);
    }
    else
    {
        rawCents = shownCents = 0.0f;
        shownCentsValid = false;
        showNoDetection();
    }
    // The order of the tests matters: without a detection the other values mean nothing, and being
    // in tune outranks the sign. Negative cents mean the note is flat, so -12 gives "TUNE UP" and
    // +12 gives "TUNE DOWN".
    statusLabel.setText (!detection        ? "LISTENING"
                         : inTune          ? "IN TUNE"
                         : rawCents < 0.0f ? "TUNE UP"
                                           : "TUNE DOWN",
                         juce::dontSendNotification);
    statusLabel.setColour (juce::Label::textColourId, pitchColour());
    // Has to follow the new letter, because the octave's place depends on the width of the label's
    // current text.
    positionOctave();
    // The meter, its captions, the flat sign and the status dot all lie in this row, so the rest
    // of the panel need not be redrawn on each tick.
    repaint (displayRow);
}

// Gives the x of the letter's right edge in panel coordinates. This holds because noteLabel is
// left-aligned, so the text begins right after its left border.
float TunerComponent::letterRight() const
{
    const auto letterWidth = std::ceil (noteLabel.getFont().getStringWidthFloat (noteLabel.getText()));
    return (float)(noteLabel.getX() + noteLabel.getBorderSize().getLeft()) + letterWidth;
}

void TunerComponent::positionOctave()
{
    // The wider gap makes room for the flat sign that paint draws: its stem stands 3 px after the
    // letter and its bow reaches about 9 px further, so 17 px clears it.
    const auto gap = detection && noteName.length() >= 2 ? 17.0f : 2.0f;
    octaveLabel.setBounds (juce::roundToInt (letterRight() + gap), noteLabel.getY() + 10, 20, 30);
}

juce::Colour TunerComponent::pitchColour() const
{
    // Used for the letter, octave, flat sign, status text and dot, so they change colour together.
    // Detection is tested first, so a leftover inTune cannot turn an empty display green or amber.
    return !detection ? LF::textDim : inTune ? LF::statusOk : LF::statusWarn;
}

void TunerComponent::paint (juce::Graphics& g)
{
    // Draws the flat sign as a path: a 26 px stem, then a bow that leaves it 15 px down and
    // returns at its foot. Any name of two or more characters gets this sign, so it relies on the
    // tuner spelling accidentals as flats.
    if (detection && noteName.length() >= 2)
    {
        const auto x0 = letterRight() + 3.0f, y0 = (float)noteLabel.getY() + 7.0f;
        juce::Path flat;
        flat.startNewSubPath (x0, y0);
        flat.lineTo (x0, y0 + 26.0f);
        flat.startNewSubPath (x0, y0 + 15.0f);
        flat.cubicTo (x0 + 11.0f, y0 + 8.0f, x0 + 13.0f, y0 + 20.0f, x0, y0 + 26.0f);
        g.setColour (pitchColour());
        g.strokePath (
            flat, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // The meter is empty until resized has run and in a very narrow panel; then the scale and its
    // captions are skipped.
    if (meter.getWidth() > 0 && meter.getHeight() > 0)
    {
        const auto m = meter.toFloat();
        g.setColour (LF::field);
        g.fillRoundedRectangle (m, 4.0f);
        g.setColour (LF::panelOutline);
        // The half-pixel inset puts the 1 px outline on whole pixels, so it is drawn sharp and
        // stays inside the fill.
        g.drawRoundedRectangle (m.getX() + 0.5f, m.getY() + 0.5f, juce::jmax (0.0f, m.getWidth() - 1.0f),
                                juce::jmax (0.0f, m.getHeight() - 1.0f), 4.0f, 1.0f);
        // Draws 21 marks, one every 5 cents from -50 to +50. Mark 10 is the tall centre at 0, and
        // marks 0, 5, 15 and 20 are medium, standing at -50, -25, +25 and +50.
        for (int i = 0; i <= 20; ++i)
        {
            const auto x = m.getX() + 5.0f + (m.getWidth() - 10.0f) * (float)i / 20.0f;
            const auto centre = i == 10;
            const auto half = centre ? 13.0f : (i % 5 == 0 ? 8.0f : 4.5f);
            g.setColour (LF::textDim.withAlpha (centre ? 0.9f : 0.4f));
            g.drawLine (x, m.getCentreY() - half, x, m.getCentreY() + half, centre ? 1.5f : 1.0f);
        }
        if (detection)
        {
            // Larger deviations are held at the ends of the scale. The needle uses the same 5 px
            // inset as the marks: in a meter 210 px wide, +25 cents lands 155 px from its left
            // edge, exactly on mark 15.
            const auto c = juce::jlimit (-50.0f, 50.0f, shownCents);
            const auto x = m.getX() + 5.0f + (m.getWidth() - 10.0f) * (c + 50.0f) / 100.0f;
            g.setColour (inTune ? LF::statusOk : LF::statusWarn);
            g.fillRoundedRectangle (x - 3.0f, m.getY() + 2.0f, 6.0f, m.getHeight() - 4.0f, 3.0f);
        }
        // Starts 5 px under the meter and is 16 px tall, ending 57 px into the 64 px display row,
        // so the timer's partial repaint covers it.
        const auto strip = juce::Rectangle<float> (m.getX(), m.getBottom() + 5.0f, m.getWidth(), 16.0f);
        g.setFont (LF::displayFont (9.5f, 1));
        g.setColour (LF::textDim);
        g.drawText ("FLAT", strip, juce::Justification::centredLeft, false);
        g.drawText ("SHARP", strip, juce::Justification::centredRight, false);
    }

    g.setColour (pitchColour());
    // The 6 px dot starts 9 px left of the status label, inside the 18 px that resized leaves
    // between meter and status.
    g.fillEllipse ((float)statusLabel.getX() - 9.0f, (float)statusLabel.getBounds().getCentreY() - 3.0f, 6.0f,
                   6.0f);

    if (expanded)
    {
        // These heights follow from resized: the display row ends at 96 and the calibration block
        // runs from 104 to 164. Changing the row heights there means moving these lines too.
        g.setColour (LF::panelOutline);
        g.drawHorizontalLine (100, 0.0f, (float)getWidth());
        g.drawHorizontalLine (168, 0.0f, (float)getWidth());
    }
}

// Cuts the bounds into a 24 px header, a 64 px display row and, when expanded, a calibration row
// and a tone row. Widths are limited to what is left, so a narrow panel shrinks the later items to
// nothing instead of giving them negative sizes. The expanded rows end at 216, which is the height
// they need to be seen in full.
void TunerComponent::resized()
{
    auto area = getLocalBounds();
    auto header = area.removeFromTop (juce::jmin (area.getHeight(), 24));
    // textWidth leaves out the label's border, so 10 px are added for the default 5 px on each
    // side.
    title.setBounds (header.removeFromLeft (juce::jmin (header.getWidth(), Kit::textWidth (title) + 10)));
    expandButton.setBounds (
        Kit::centredIn (header.removeFromLeft (juce::jmin (18, header.getWidth())), 18, 18));
    muteButton.setBounds (
        Kit::centredIn (header.removeFromRight (juce::jmin (24, header.getWidth())), 24, 24));
    // The summary takes whatever remains between the expand and mute buttons, after a 12 px gap.
    header.removeFromRight (juce::jmin (12, header.getWidth()));
    calibrationSummary.setBounds (header);

    area.removeFromTop (juce::jmin (area.getHeight(), 8));
    displayRow = area.removeFromTop (juce::jmin (area.getHeight(), 64));
    const auto x = displayRow.getX(), top = displayRow.getY(), w = displayRow.getWidth();
    noteLabel.setBounds (x + 6, top, 64, 42);
    centsLabel.setBounds (x + 6, top + 42, juce::jmin (w, 84), 22);
    // Skips the cents column: 6 px inset, 84 px text and 18 px gap, 108 in all. In a row 400 wide
    // that leaves 292; the status takes 100 and another gap 18, so the meter is 174 wide.
    auto rest = displayRow.withTrimmedLeft (juce::jmin (w, 6 + 84 + 18));
    auto status = rest.removeFromRight (juce::jmin (rest.getWidth(), 100));
    statusLabel.setBounds (status.getX(), top + 10, status.getWidth(), 26);
    rest.removeFromRight (juce::jmin (rest.getWidth(), 18));
    meter = juce::Rectangle<int> (rest.getX(), top + 10, rest.getWidth(), 26);
    // Needs noteLabel's new bounds, since the octave is placed relative to them.
    positionOctave();

    // The remaining controls are hidden while collapsed and may keep old bounds; setExpanded runs
    // the layout again when they appear.
    if (!expanded)
        return;
    area.removeFromTop (8);
    auto calibration = area.removeFromTop (60);
    const auto left = calibration.getX(), calibrationTop = calibration.getY();
    // The 112 px caption column and its 12 px gap recur in the tone row below, so the controls of
    // both rows start at the same x.
    calibration.removeFromLeft (juce::jmin (calibration.getWidth(), 112 + 12));
    calibrationCaption.setBounds (left, calibrationTop + 20, 112, 32);
    auto reset = calibration.removeFromRight (juce::jmin (calibration.getWidth(), 64));
    resetButton.setBounds (reset.getX(), calibrationTop + 20, reset.getWidth(), 32);
    calibration.removeFromRight (juce::jmin (calibration.getWidth(), 16));
    // Splits the remaining width between the A4 and offset groups with 24 px between them, at most
    // 176 each. In a panel 560 wide, 356 is left after the caption, reset button and gaps, so each
    // group gets 166 and its editor 102.
    const auto groupWidth = juce::jmax (0, juce::jmin ((calibration.getWidth() - 24) / 2, 176));
    // Lays out one group as minus, editor and plus, with 28 px buttons and 4 px gaps. The caption
    // sits above the editor in the top 16 px, which is why the controls start 20 px down.
    auto placeGroup = [&] (int groupX, juce::TextButton& minus, juce::Label& editor, juce::TextButton& plus,
                           juce::Label& caption)
    {
        const auto editorX = groupX + 28 + 4, editorWidth = juce::jmax (0, groupWidth - 2 * (28 + 4));
        minus.setBounds (groupX, calibrationTop + 20, 28, 32);
        editor.setBounds (editorX, calibrationTop + 20, editorWidth, 32);
        plus.setBounds (editorX + editorWidth + 4, calibrationTop + 20, 28, 32);
        caption.setBounds (editorX, calibrationTop, editorWidth, 16);
    };
    placeGroup (calibration.getX(), a4Minus, a4Editor, a4Plus, a4Caption);
    placeGroup (calibration.getX() + groupWidth + 24, offsetMinus, offsetEditor, offsetPlus, offsetCaption);

    // Starts at 184: the calibration row's top at 104, its height of 60, then 8 and 12 px of
    // spacing around the divider line.
    auto tone = juce::Rectangle<int> (left, calibrationTop + 60 + 8 + 12, getWidth() - left, 32);
    referenceCaption.setBounds (tone.removeFromLeft (juce::jmin (tone.getWidth(), 112)));
    tone.removeFromLeft (juce::jmin (tone.getWidth(), 12));
    tuningBox.setBounds (tone.removeFromLeft (juce::jmin (tone.getWidth(), 136)));
    tone.removeFromLeft (juce::jmin (tone.getWidth(), 14));
    // Of the 128 px, the two buttons take 56 and the 4 px insets 8, leaving 64 for the note name.
    auto noteGroup = tone.removeFromLeft (juce::jmin (tone.getWidth(), 128));
    previousButton.setBounds (noteGroup.removeFromLeft (28));
    nextButton.setBounds (noteGroup.removeFromRight (28));
    toneNoteLabel.setBounds (noteGroup.reduced (4, 0));
    tone.removeFromLeft (juce::jmin (tone.getWidth(), 14));
    toneButton.setBounds (tone.removeFromLeft (juce::jmin (tone.getWidth(), 32)));
    tone.removeFromLeft (juce::jmin (tone.getWidth(), 6));
    playToneCaption.setBounds (tone.removeFromLeft (juce::jmin (tone.getWidth(), 72)));
}

// Reads the pitch back from the tuner instead of keeping what was typed or added, so the text
// shows the value actually in use, rounded to whole hertz.
void TunerComponent::syncA4Editor()
{
    a4Editor.setText (juce::String (juce::roundToInt (tuner->getA4Hz())) + " Hz", juce::dontSendNotification);
    syncPitchPresetLabel();
}

void TunerComponent::syncOffsetEditor()
{
    offsetEditor.setText (signedRounded (tuner->getCentOffset()) + " cents", juce::dontSendNotification);
    syncCalibrationSummary();
}

// Looks for a preset equal to the rounded pitch, so 441.6 counts as 442 and "Europe"; without a
// match the name stays "Custom". The name appears in the tooltip, while the caption itself stays
// "A4".
void TunerComponent::syncPitchPresetLabel()
{
    const auto hz = juce::roundToInt (tuner->getA4Hz());
    juce::String name ("Custom");
    for (auto& preset : pitchPresets)
        if (preset.hz == hz)
            name = preset.name;
    a4Caption.setText ("A4", juce::dontSendNotification);
    a4Caption.setTooltip ("Reference pitch presets: " + name);
    syncCalibrationSummary();
}

void TunerComponent::syncCalibrationSummary()
{
    const auto hz = juce::roundToInt (tuner->getA4Hz());
    const auto offset = juce::roundToInt (tuner->getCentOffset());
    auto text = "A4 " + juce::String (hz) + " Hz";
    if (offset != 0)
        text << " / " << signedRounded ((float)offset) << " cents";
    calibrationSummary.setText (text, juce::dontSendNotification);
    // Shown only while the editors are hidden and the calibration differs from 440 Hz and 0 cents,
    // for example as "A4 442 Hz / -5 cents". The rounded values decide, so 440.3 counts as
    // standard.
    calibrationSummary.setVisible (!expanded && (hz != 440 || offset != 0));
}

// Selects a tuning from code. Without resetIndex the current position is kept but clamped: index 6
// of the seven-string tuning becomes 5 in a tuning of six notes.
void TunerComponent::setTuning (int newTuning, bool resetIndex)
{
    tuning = newTuning;
    // Without a notification, because the box's onChange would set the index to 0 and defeat
    // resetIndex being false.
    tuningBox.setSelectedId (newTuning, juce::dontSendNotification);
    toneNoteIndex = resetIndex ? 0 : juce::jlimit (0, getTuningNoteCount (tuning) - 1, toneNoteIndex);
    applyCurrentToneNote();
}

// Every change of tuning or index ends here, so the tuner's pitch and the label on screen stay the
// same note.
void TunerComponent::applyCurrentToneNote()
{
    tuner->setToneMidi (getTuningMidi (tuning, toneNoteIndex));
    syncToneNoteLabel();
}

void TunerComponent::syncToneNoteLabel()
{
    toneNoteLabel.setText (formatMidiNote (getTuningMidi (tuning, toneNoteIndex)),
                           juce::dontSendNotification);
}

juce::String TunerComponent::formatMidiNote (int note) const
{
    return noteNameOf (note) + juce::String (Tuner::getNoteOctave (note));
}

void TunerComponent::nudgeToneNote (int delta)
{
    const auto count = getTuningNoteCount (tuning);
    // The remainder of a negative number is negative in C++, so count is added before the second
    // modulo. Stepping back from 0 with six notes gives -1, then 5, the last note.
    toneNoteIndex = ((toneNoteIndex + delta) % count + count) % count;
    applyCurrentToneNote();
}

void TunerComponent::applyToneNoteMenuSelection (int id)
{
    // A menu closed without a choice reports 0. The upper bound covers an id that does not fit the
    // tuning current at this moment.
    if (id < 1 || id > getTuningNoteCount (tuning))
        return;
    toneNoteIndex = id - 1;
    applyCurrentToneNote();
}

void TunerComponent::applyPitchPresetMenuSelection (int id)
{
    // Turns away 0, the result of a dismissed menu, and keeps the array index in range.
    if (id < 1 || id > (int)std::size (pitchPresets))
        return;
    tuner->setA4Hz ((float)pitchPresets[id - 1].hz);
    syncA4Editor();
    calibrationChanged();
}

void TunerComponent::applyA4FromEditor()
{
    // Parsing stops at the first character that is not part of a number, so "442 Hz" gives 442 and
    // the unit may stay in the text. Text without a leading number gives 0, and that is what the
    // tuner receives.
    tuner->setA4Hz (a4Editor.getText().trim().getFloatValue());
    syncA4Editor();
    calibrationChanged();
}

void TunerComponent::applyOffsetFromEditor()
{
    // The sign that the display adds is accepted on the way back in, so "+5 cents" parses as 5.
    tuner->setCentOffset (offsetEditor.getText().trim().getFloatValue());
    syncOffsetEditor();
    calibrationChanged();
}

void TunerComponent::nudgeA4 (float delta)
{
    // Steps from the tuner's exact value, not the rounded text: 440.4 becomes 441.4 and is shown
    // as 441.
    tuner->setA4Hz (tuner->getA4Hz() + delta);
    syncA4Editor();
    calibrationChanged();
}

void TunerComponent::nudgeOffset (float delta)
{
    tuner->setCentOffset (tuner->getCentOffset() + delta);
    syncOffsetEditor();
    calibrationChanged();
}

// Called after the reset button, a preset, an edit or a nudge has changed the calibration, once
// the controls are in sync. Filling the editors in the constructor does not call it.
void TunerComponent::calibrationChanged()
{
    if (onCalibrationChanged)
        onCalibrationChanged();
}

void TunerComponent::updateMuteButton()
{
    muteButton.setColour (juce::TextButton::textColourOffId, mutePreferred ? LF::accent : LF::textPrimary);
    muteButton.setColour (juce::TextButton::textColourOnId, LF::accent);
    muteButton.repaint();
}

// Copies the tone state from the tuner to the button, so it must run after each change to that
// state. No click is sent, which keeps it from switching the tone again.
void TunerComponent::updateToneButton()
{
    const auto on = tuner->isToneEnabled();
    toneButton.setToggleState (on, juce::dontSendNotification);
    toneButton.getProperties().set (PropertyKeys::glow, on);
    toneButton.repaint();
}

void TunerComponent::updateExpandButton()
{
    expandButton.setToggleState (expanded, juce::dontSendNotification);
    expandButton.setTooltip (expanded ? "Hide advanced tuner options"
                                      : "Show calibration and reference tone");
}

// Shows or hides the lower section as a whole. A control added to that section must join this
// list, or it stays in its initial visibility.
void TunerComponent::updateExpandedVisibility()
{
    for (auto* c : std::initializer_list<juce::Component*>{
             &toneButton, &playToneCaption, &tuningBox, &referenceCaption, &toneNoteLabel, &previousButton,
             &nextButton, &a4Caption, &calibrationCaption, &a4Editor, &a4Minus, &a4Plus, &offsetCaption,
             &offsetEditor, &offsetMinus, &offsetPlus, &resetButton})
        c->setVisible (expanded);
    // The caption set-up made this label visible and no layout places it, so it is kept hidden in
    // both states.
    noteCaption.setVisible (false);
    // The summary shows only when collapsed, so its visibility has to be worked out again here.
    syncCalibrationSummary();
}

// Ids start at 1 because the menu reports 0 when it is dismissed; applyToneNoteMenuSelection
// subtracts the 1 again.
juce::PopupMenu TunerComponent::createToneNoteMenu() const
{
    juce::PopupMenu menu;
    for (int i = 0; i < getTuningNoteCount (tuning); ++i)
        menu.addItem (i + 1, formatMidiNote (getTuningMidi (tuning, i)), true, i == toneNoteIndex);
    return menu;
}

void TunerComponent::showToneNoteMenu()
{
    // The menu is asynchronous and may still be open when the panel is deleted. The weak reference
    // then reads as null and the choice is dropped instead of reaching a dead object.
    juce::WeakReference<TunerComponent> weak (this);
    createToneNoteMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&toneNoteLabel),
                                        [weak] (int id)
                                        {
                                            if (weak != nullptr)
                                                weak->applyToneNoteMenuSelection (id);
                                        });
}

juce::PopupMenu TunerComponent::createPitchPresetMenu() const
{
    juce::PopupMenu menu;
    const auto hz = juce::roundToInt (tuner->getA4Hz());
    int id = 1;
    for (auto& preset : pitchPresets)
    {
        juce::PopupMenu::Item item;
        // Numbering from 1 in array order gives the ids that applyPitchPresetMenuSelection turns
        // back into indices.
        item.itemID = id++;
        // The item holds its custom component through a reference-counted pointer, so the new
        // object needs no delete here. The tick goes to the preset equal to the rounded pitch; a
        // custom pitch ticks none.
        item.customComponent = new PitchPresetMenuItem (preset.name, preset.hz, preset.hz == hz);
        menu.addItem (item);
    }
    return menu;
}

void TunerComponent::showPitchPresetMenu()
{
    // Guards against the panel being deleted while the menu is open, as in showToneNoteMenu.
    juce::WeakReference<TunerComponent> weak (this);
    createPitchPresetMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&a4Caption),
                                           [weak] (int id)
                                           {
                                               if (weak != nullptr)
                                                   weak->applyPitchPresetMenuSelection (id);
                                           });
}

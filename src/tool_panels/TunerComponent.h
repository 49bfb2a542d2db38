/*
 * Declares a JUCE component that keeps its panel state in three separate flags, for being active,
 * preferring mute and being expanded, each with a setter and an inline getter. The timer base is
 * private, so outside code cannot start or stop the polling directly and has to go through the
 * panel's own methods. The chosen tuning and the note index belong together, and the static tuning
 * lookups take the same pair, so they work without a panel. The owner can hook three callbacks,
 * for mute preference, calibration and expansion.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class AudioEngine;
class Tuner;

// The TUNER panel: the detected note, octave and cents on a needle meter with a status line,
// the rig silenced while tuning when the user wants that, and (expanded) the calibration and a
// reference drone in nine tunings. Its 40 Hz timer runs the detector, only while it is active.
class TunerComponent : public juce::Component, private juce::Timer
{
public:
    // Values run from 1 to 9. JUCE combo boxes and popup menus keep id 0 for nothing selected, so
    // a value here can serve as an item id unchanged.
    enum TuningKind
    {
        standard = 1,
        eFlat,
        dropD,
        dadgad,
        openG,
        openD,
        bass,
        chromatic,
        sevenString
    };

    explicit TunerComponent (AudioEngine&);
    ~TunerComponent() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void setPanelActive (bool shouldBeActive);
    bool isPanelActive() const { return active; }
    void setMutePreferred (bool shouldMute);
    bool isMutePreferred() const { return mutePreferred; }
    void setExpanded (bool shouldExpand);
    bool isExpanded() const { return expanded; }
    // Depends on the expanded flag alone: a flip moves it by 136 pixels, so a parent that lays out
    // by this height must ask again afterwards.
    int getPreferredContentHeight() const { return expanded ? 232 : 96; }
    void clearTunerMute();
    void applyTunerMuteFromPreference();

    static int getTuningNoteCount (int tuning);
    static int getTuningMidi (int tuning, int index);

    // Empty until the owner assigns them, and calling an empty std::function throws, so test each
    // one before the call.
    std::function<void()> onMutePreferenceChanged, onCalibrationChanged, onExpandedChanged;

private:
    friend struct TunerPanelProbe;
    class PitchPresetMenuItem;

    void timerCallback() override;
    void setupUnitLabel (juce::Label& label, const juce::String& text);
    void syncA4Editor();
    void syncOffsetEditor();
    void syncPitchPresetLabel();
    void syncCalibrationSummary();
    void setTuning (int tuning, bool resetIndex);
    void applyCurrentToneNote();
    void syncToneNoteLabel();
    juce::String formatMidiNote (int note) const;
    void nudgeToneNote (int delta);
    void applyToneNoteMenuSelection (int id);
    void applyPitchPresetMenuSelection (int id);
    void applyA4FromEditor();
    void applyOffsetFromEditor();
    void nudgeA4 (float delta);
    void nudgeOffset (float delta);
    void calibrationChanged();
    void updateMuteButton();
    void updateToneButton();
    void updateExpandButton();
    void updateExpandedVisibility();
    juce::Colour pitchColour() const;
    juce::PopupMenu createToneNoteMenu() const;
    void showToneNoteMenu();
    juce::PopupMenu createPitchPresetMenu() const;
    void showPitchPresetMenu();
    void positionOctave();
    void showNoDetection();
    float letterRight() const;

    // A reference cannot be reseated, so the engine must outlive the panel.
    AudioEngine& engine;
    Tuner* tuner;
    bool active = false;
    bool mutePreferred = true;
    bool expanded = false;
    int tuning = standard;
    // Counts within the current tuning, so it means nothing without that value.
    int toneNoteIndex = 0;

    juce::Label title, noteLabel, octaveLabel, centsLabel, statusLabel, playToneCaption, referenceCaption,
        toneNoteLabel, noteCaption, a4Caption, calibrationCaption, a4Editor, offsetCaption, offsetEditor,
        calibrationSummary;
    juce::TextButton muteButton, expandButton, toneButton, previousButton{"<"}, nextButton{">"}, a4Minus{"-"},
        a4Plus{"+"}, offsetMinus{"-"}, offsetPlus{"+"}, resetButton{"RESET"};
    juce::ComboBox tuningBox;

    juce::Rectangle<int> displayRow, meter;
    float rawCents = 0.0f, shownCents = 0.0f;
    bool shownCentsValid = false, detection = false, inTune = false;
    juce::String noteName{"-"};

    // Lets a deferred callback, such as a menu result, find out that the panel has been deleted
    // before it touches it.
    JUCE_DECLARE_WEAK_REFERENCEABLE (TunerComponent)
    JUCE_DECLARE_NON_COPYABLE (TunerComponent)
};

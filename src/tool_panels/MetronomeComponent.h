#pragma once

#include "look/ShowingWatcher.h"
#include "tools/Metronome.h"
#include "tool_panels/ToolShortcuts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class Transport;

// The METRONOME tool panel: tempo, meter, sound, level, pan and swing of the shared click, tap
// tempo, and the beat in a readout and (expanded) a row of lamps. It keeps no state the engine
// does not hold but the tap times, so syncFromEngine always brings it up to date.
class MetronomeComponent : public juce::Component, private juce::Timer
{
public:
    // The beat lamps: the lamp of the current beat lights fully and fades over a third of a second.
    class BeatIndicator : public juce::Component, private juce::Timer
    {
    public:
        BeatIndicator (Transport&, Metronome&);
        void paint (juce::Graphics&) override;
        int getShownBeat() const { return beatShown; }
        float getFlash() const { return flash; }

    private:
        void timerCallback() override;

        Transport& transport;
        Metronome& metronome;
        int beatShown = -1;
        juce::int64 lastWholeBeat = -1;
        double lastFraction = 0.0;
        int lastNumerator = 0, lastDenominator = 0;
        float flash = 0.0f;
        // The beat is polled at 60 Hz only while the indicator can be seen.
        ShowingWatcher showing{*this, [this] (bool shown) { shown ? startTimerHz (60) : stopTimer(); }};
    };

    MetronomeComponent (Transport&, Metronome&);
    ~MetronomeComponent() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void setExpanded (bool shouldExpand);
    bool isExpanded() const { return expanded; }
    int getPreferredContentHeight() const { return expanded ? 144 : 84; }
    void setClickControlEnabled (bool enabled);
    void syncFromEngine();
    void registerTap();
    // One tap at a given wall-clock time in milliseconds (registerTap passes the current time).
    void registerTapAt (juce::int64 milliseconds);

    std::function<void()> onMetronomeClickChanged, onExpandedChanged, onSettingsChanged;
    // The panel's timer saw the click start or stop, whoever switched it.
    std::function<void()> onClickActivityChanged;
    ToolShortcuts shortcuts;

    // The lamps' layout for n lamps in a width: diameter and gap.
    static std::pair<float, float> lampSizes (int lamps, float width);

private:
    friend struct MetronomePanelProbe;

    void timerCallback() override;
    void syncBpmEditorFromTransport();
    void updateClickButton();
    void updateMuteState();
    void updateShuffleButton();
    void updateSoundButton();
    void updateExpandButton();
    void updateBeatReadout();
    void updateExpandedVisibility();
    void syncSettingsFromEngine();
    juce::PopupMenu createSoundMenu() const;
    void applySoundMenuSelection (int result);
    void notifySettingsChanged();
    void showSoundMenu();
    void applyBpmFromEditor();
    void nudgeBpm (int step);
    void applyMeterSelection();
    bool nativeResizeRunning() const;

    Transport& transport;
    Metronome& metronome;
    bool expanded = false;
    bool clickSeenOn = false;
    int lastMeterId = -1;
    juce::Array<juce::Rectangle<float>> separators;
    juce::Array<juce::int64> tapTimes;
    juce::Rectangle<int> soundColumn, levelColumn;

    juce::Label title, beatReadout, beatCaption, tempoLabel, bpmCaption, timeCaption, soundCaption,
        levelCaption, swingCaption, panCaption;
    juce::TextButton expandButton, decreaseButton{"<"}, increaseButton{">"}, tapButton{"TAP"}, soundButton,
        clickButton, swingButton;
    juce::ComboBox meterBox;
    juce::Slider levelKnob, panKnob;
    BeatIndicator lamps;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MetronomeComponent)
    JUCE_DECLARE_NON_COPYABLE (MetronomeComponent)
};

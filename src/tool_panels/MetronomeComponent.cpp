/*
 * Builds the metronome panel, passes the user's edits to the shared Transport and Metronome, and
 * polls both so that changes made elsewhere show up too. An edit runs from a control's callback
 * into the engine, then refreshes the controls it affects and ends in notifySettingsChanged. The
 * other way, a 12 Hz timer compares what is drawn with what the engine holds and rewrites what
 * differs, without notification, so a refresh does not come back as an edit. The beat lamps run on
 * a faster timer of their own and remember the last beat they saw.
 */
#include "tool_panels/MetronomeComponent.h"

#include "audio_bus/Transport.h"
#include "look/ComponentIds.h"
#include "look/CorvaleLookAndFeel.h"
#include "tool_panels/ToolPanelKit.h"

namespace
{
using LF = CorvaleLookAndFeel;
namespace Kit = ToolPanelKit;

// The same packing as meterIdOf, 6 * 100 + 8, so a transport in 6/8 finds this item.
constexpr int sixEightId = 608;

// Packs the meter into one menu id: 3/4 gives 304 and 12/4 gives 1204. applyMeterSelection takes
// it apart again with / and %, which works as long as the denominator stays below 100.
int meterIdOf (const Transport& transport)
{
    return transport.getBeatsPerBar() * 100 + transport.getTimeSignatureDenominator();
}

// Whole numbers: 119.6 reads "120". The timer compares this text with the editor's, so a tempo
// change too small to alter the rounded number causes no rewrite.
juce::String tempoText (double bpm)
{
    return juce::String (juce::roundToInt (bpm));
}
} // namespace

// ---------------------------------------------------------------------------------------------
MetronomeComponent::BeatIndicator::BeatIndicator (Transport& t, Metronome& m) : transport (t), metronome (m)
{
    // Clicks on the lamps go through to the panel behind them.
    setInterceptsMouseClicks (false, false);
}

// Each tick either starts a flash on a new beat, fades the running one, or redraws for a changed
// meter; with none of these it asks for no repaint.
void MetronomeComponent::BeatIndicator::timerCallback()
{
    // While the top-level window carries this flag the tick is skipped before any field changes,
    // so the first tick afterwards still compares with the last beat seen.
    if (auto* top = getTopLevelComponent();
        top != nullptr && (bool)top->getProperties()["nativeWindowInteraction"])
        return;
    const auto active = metronome.isBeatDisplayActive();
    const auto beat = active ? metronome.getCurrentBeat() : -1;
    // Counts in beats instead of quarter notes: with 0.5 ppq per beat, position 1.5 is beat 3.0.
    // The lower bound keeps a zero beat length from dividing by zero.
    const auto position = transport.getPpqPosition() / juce::jmax (1.0e-9, transport.getPpqPerBeat());
    const auto whole = active ? (juce::int64)std::floor (position) : (juce::int64)-1;
    const auto fraction = position - std::floor (position);

    // Three signs of a new beat, since one is not enough. The beat number changes in ordinary
    // meters; in a one-beat bar it stays the same, but the whole beat count moves on; and a jump
    // back inside the same beat, say from 0.9 to 0.1, shows in the fraction alone. While inactive
    // both numbers are -1, so nothing flashes.
    const auto newBeat = beat != beatShown || whole != lastWholeBeat || (active && fraction < lastFraction);
    const auto numerator = transport.getBeatsPerBar(), denominator = transport.getTimeSignatureDenominator();
    // The number of lamps depends on the meter, so a change must redraw them even when no beat is
    // running and no flash is fading.
    const auto meterChanged = numerator != lastNumerator || denominator != lastDenominator;
    // Stored on every compared tick, whether or not a repaint follows; otherwise the fraction test
    // would measure against an old position.
    lastWholeBeat = whole;
    lastFraction = fraction;
    lastNumerator = numerator;
    lastDenominator = denominator;

    if (newBeat)
    {
        beatShown = beat;
        // When the display goes inactive the flash drops to zero at once instead of fading.
        flash = beat < 0 ? 0.0f : 1.0f;
        repaint();
    }
    else if (flash > 0.0f)
    {
        // At 60 ticks a second, steps of 0.05 take the flash from 1 to 0 in about twenty ticks.
        flash = juce::jmax (flash - 0.05f, 0.0f);
        repaint();
    }
    else if (meterChanged)
        repaint();
}

// Keeps lamps at 18 px and spreads them over the width, shrinking them once the gap would fall
// below 8 px. Four lamps in 200 px: 196 are usable, so the gap is (196 - 72) / 3, about 41. Twelve
// lamps in 200 px would need a negative gap, so the diameter becomes (196 - 88) / 12 = 9 and the
// gap 8. At the 7 px floor the gap takes what is left and can go below 8. A single lamp ignores
// the width.
std::pair<float, float> MetronomeComponent::lampSizes (int n, float width)
{
    float diameter = 18.0f, gap = 14.0f;
    if (n > 1)
    {
        const auto available = juce::jmax (width - 4.0f, 1.0f);
        gap = (available - 18.0f * (float)n) / (float)(n - 1);
        if (gap < 8.0f)
        {
            diameter = juce::jmax ((available - 8.0f * (float)(n - 1)) / (float)n, 7.0f);
            gap = (available - diameter * (float)n) / (float)(n - 1);
        }
    }
    return {diameter, gap};
}

void MetronomeComponent::BeatIndicator::paint (juce::Graphics& g)
{
    const auto n = transport.getBeatsPerBar();
    if (n <= 0)
        return;
    const auto bounds = getLocalBounds().toFloat();
    const auto [d, gap] = lampSizes (n, bounds.getWidth());
    // Centres lamp and number as one block; if the height is too small the block starts at the top
    // edge rather than above it.
    const auto y = bounds.getY() + juce::jmax ((bounds.getHeight() - (d + 4.0f + 11.0f)) / 2.0f, 0.0f);
    // When the row fills the width, the 4 px held back by lampSizes end up as 2 px on each side,
    // where the ring around an end lamp is drawn.
    const auto x0 =
        bounds.getX() + juce::jmax ((bounds.getWidth() - (gap * (float)(n - 1) + d * (float)n)) / 2.0f, 0.0f);
    // 6/8 counts as two groups of three, so the fourth lamp (index 3) gets the accent colour as
    // well; in 6/4 the first lamp alone has it.
    const auto sixEight = n == 6 && transport.getTimeSignatureDenominator() == 8;
    g.setFont (LF::displayFont (9.5f, 1));

    for (int i = 0; i < n; ++i)
    {
        const auto x = x0 + (float)i * (d + gap);
        const auto accentLamp = i == 0 || (sixEight && i == 3);
        const auto shown = i == beatShown;
        // The shown lamp fades from 1.0 down to 0.7, not to the 0.35 of the others, so the current
        // beat stays visible after its flash. Unlit lamps without accent are dimmer still, 0.35 *
        // 0.55, about 0.19.
        const auto alpha = shown ? flash * 0.3f + 0.7f : 0.35f;
        const auto lamp = juce::Rectangle<float> (x, y, d, d);
        if (accentLamp)
            g.setColour (LF::accent.withAlpha (alpha));
        else
            g.setColour (LF::textPrimary.withAlpha (shown ? alpha : alpha * 0.55f));
        g.fillEllipse (lamp);

        if (shown)
        {
            g.setColour (LF::accent.withAlpha (flash * 0.45f + 0.45f));
            g.drawEllipse (lamp.expanded (2.0f), 1.5f);
            g.setColour (accentLamp ? LF::accent.withAlpha (flash * 0.35f + 0.65f)
                                    : LF::textPrimary.withAlpha (flash * 0.45f + 0.55f));
        }
        else
            g.setColour (LF::textDim.withAlpha (0.9f));
        // The text box reaches 5 px past the lamp on both sides: under a 9 px lamp it is 19 px
        // wide, which gives two-digit numbers more room.
        g.drawText (juce::String (i + 1), juce::Rectangle<float> (x - 5.0f, y + d + 3.0f, d + 10.0f, 11.0f),
                    juce::Justification::centred, false);
    }
}

// ---------------------------------------------------------------------------------------------
MetronomeComponent::MetronomeComponent (Transport& t, Metronome& m)
    : transport (t), metronome (m), lamps (t, m)
{
    Kit::setupTitle (*this, title, "METRONOME");

    expandButton.setClickingTogglesState (true);
    expandButton.setComponentID (ComponentIds::setlistExpand);
    expandButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    // The button has flipped its own toggle by the time onClick runs, so its state is already the
    // wanted one.
    expandButton.onClick = [this] { setExpanded (expandButton.getToggleState()); };
    addAndMakeVisible (expandButton);

    beatReadout.setFont (LF::displayFont (22.0f, 1));
    beatReadout.setJustificationType (juce::Justification::centred);
    beatReadout.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (beatReadout);
    Kit::setupCaption (*this, beatCaption, "BEAT");

    for (auto* button : {&decreaseButton, &increaseButton, &tapButton, &soundButton, &swingButton})
    {
        Kit::setupFlatButton (*button);
        addAndMakeVisible (*button);
    }
    decreaseButton.setComponentID (ComponentIds::controlDecrease);
    increaseButton.setComponentID (ComponentIds::controlIncrease);
    tapButton.setComponentID (ComponentIds::metronomeTap);
    decreaseButton.onClick = [this] { nudgeBpm (-1); };
    increaseButton.onClick = [this] { nudgeBpm (1); };
    tapButton.onClick = [this] { registerTap(); };
    tapButton.setTooltip (shortcuts.tooltip ("tapTempo", "Tap tempo"));

    Kit::setupNumberEditor (tempoLabel, 22.0f, true);
    tempoLabel.setTooltip ("Tempo (BPM)");
    // Runs for text the user commits; syncBpmEditorFromTransport writes without notification, so
    // it does not lead back here.
    tempoLabel.onTextChange = [this] { applyBpmFromEditor(); };
    addAndMakeVisible (tempoLabel);
    Kit::setupCaption (*this, bpmCaption, "BPM");

    // Ids follow meterIdOf, from 104 for 1/4 to 1204 for 12/4, so that engine and menu can be
    // compared by number.
    for (int n = 1; n <= 12; ++n)
        meterBox.addItem (juce::String (n) + "/4", n * 100 + 4);
    meterBox.addItem ("6/8", sixEightId);
    meterBox.setJustificationType (juce::Justification::centred);
    meterBox.getProperties().set (PropertyKeys::nameDropdown, true);
    meterBox.getProperties().set (PropertyKeys::centred, true);
    meterBox.setTooltip ("Time signature");
    meterBox.setColour (juce::ComboBox::textColourId, LF::textPrimary);
    meterBox.setColour (juce::ComboBox::backgroundColourId, LF::field);
    meterBox.setColour (juce::ComboBox::outlineColourId, LF::panelOutline);
    meterBox.setColour (juce::ComboBox::arrowColourId, LF::textDim);
    meterBox.onChange = [this] { applyMeterSelection(); };
    addAndMakeVisible (meterBox);
    Kit::setupCaption (*this, timeCaption, "TIME");

    for (auto* key : {PropertyKeys::dropdown, PropertyKeys::nameDropdown, PropertyKeys::centred})
        soundButton.getProperties().set (key, true);
    soundButton.setTooltip ("Click sound");
    soundButton.onClick = [this] { showSoundMenu(); };
    Kit::setupCaption (*this, soundCaption, "SOUND");

    Kit::setupRotaryKnob (*this, levelKnob, -40.0, 6.0, 0.5, -12.0, -12.0);
    levelKnob.getProperties().set (PropertyKeys::rotaryFillFromStart, true);
    levelKnob.setTooltip ("Click level");
    // The engine follows the knob during a drag; syncSettingsFromEngine leaves the knob alone
    // while the mouse button is down.
    levelKnob.onValueChange = [this]
    {
        metronome.setLevelDb ((float)levelKnob.getValue());
        notifySettingsChanged();
    };
    addAndMakeVisible (levelKnob);
    Kit::setupCaption (*this, levelCaption, "LEVEL");
    // The caption doubles as the mute switch: it has to accept clicks itself, and the panel
    // listens to it and handles them in mouseDown.
    levelCaption.setInterceptsMouseClicks (true, false);
    levelCaption.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    levelCaption.addMouseListener (this, false);

    clickButton.setComponentID (ComponentIds::metronomePlay);
    clickButton.setColour (juce::TextButton::buttonColourId, LF::field);
    // This button does not toggle itself. The new state is the opposite of the engine's, so a
    // press is right even if the click was switched elsewhere since the last tick.
    clickButton.onClick = [this]
    {
        const auto on = !metronome.isClickEnabled();
        metronome.setClickEnabled (on, on);
        updateClickButton();
        updateBeatReadout();
        lamps.repaint();
        if (onMetronomeClickChanged)
            onMetronomeClickChanged();
    };
    addAndMakeVisible (clickButton);

    swingButton.setClickingTogglesState (true);
    swingButton.onClick = [this]
    {
        metronome.setShuffleEnabled (swingButton.getToggleState());
        updateShuffleButton();
        notifySettingsChanged();
    };
    Kit::setupCaption (*this, swingCaption, "SWING");
    Kit::setupRotaryKnob (*this, panKnob, -1.0, 1.0, 0.01, 0.0, 0.0);
    panKnob.setTooltip ("Click pan (L/R)");
    panKnob.onValueChange = [this]
    {
        metronome.setPan ((float)panKnob.getValue());
        notifySettingsChanged();
    };
    addAndMakeVisible (panKnob);
    Kit::setupCaption (*this, panCaption, "PAN");
    addAndMakeVisible (lamps);

    tempoLabel.setText (tempoText (transport.getBpm()), juce::dontSendNotification);
    // Remembering the current meter here keeps the first sync from taking it for a change.
    lastMeterId = meterIdOf (transport);
    meterBox.setSelectedId (meterBox.indexOfItemId (lastMeterId) >= 0 ? lastMeterId : 404,
                            juce::dontSendNotification);
    updateSoundButton();
    // Set without notification, or filling the knobs would run onValueChange and write back to the
    // engine.
    levelKnob.setValue (metronome.getLevelDb(), juce::dontSendNotification);
    panKnob.setValue (metronome.getPan(), juce::dontSendNotification);
    updateExpandButton();
    updateExpandedVisibility();
    updateClickButton();
    updateMuteState();
    updateShuffleButton();
    updateBeatReadout();
    syncSettingsFromEngine();
    startTimerHz (12);
}

MetronomeComponent::~MetronomeComponent()
{
    // Undone while the caption and the other members still exist, so no late tick or click reaches
    // a half-destroyed panel.
    levelCaption.removeMouseListener (this);
    stopTimer();
}

// Gets the panel's own clicks as well as those of the LEVEL caption; without this test a click on
// empty panel space would mute the metronome.
void MetronomeComponent::mouseDown (const juce::MouseEvent& event)
{
    if (event.eventComponent != &levelCaption)
        return;
    metronome.setClickMuted (!metronome.isClickMuted());
    updateMuteState();
    notifySettingsChanged();
}

void MetronomeComponent::paint (juce::Graphics& g)
{
    g.setColour (LF::panelOutline.withAlpha (0.65f));
    for (auto& line : separators)
        g.fillRect (line);
}

// Slices rows off the top: 24 title, 8 gap, 52 controls, which makes 84, and when expanded another
// 8 and 52, which makes 144. Those are the heights getPreferredContentHeight returns, so the two
// must change together. The jmin calls let a panel that is too small end in empty slices.
void MetronomeComponent::resized()
{
    auto area = getLocalBounds();
    separators.clear();

    auto titleRow = area.removeFromTop (juce::jmin (area.getHeight(), 24));
    title.setBounds (titleRow.removeFromLeft (juce::jmin (titleRow.getWidth(), Kit::textWidth (title) + 10)));
    expandButton.setBounds (
        Kit::centredIn (titleRow.removeFromLeft (juce::jmin (18, titleRow.getWidth())), 18, 18));

    area.removeFromTop (juce::jmin (area.getHeight(), 8));
    auto row = area.removeFromTop (juce::jmin (area.getHeight(), 52));
    const auto controlHeight = juce::jmin (row.getHeight(), 34);

    // Takes a column from the left of the row. A separator uses 17 px after it: 8 px of space, the
    // 1 px line, 8 px of space.
    auto column = [&] (int width, bool separator)
    {
        auto slice = row.removeFromLeft (juce::jmin (width, row.getWidth()));
        if (separator)
        {
            separators.add (juce::Rectangle<float> ((float)slice.getRight() + 8.0f, (float)row.getY() + 8.0f,
                                                    1.0f, 36.0f));
            row.removeFromLeft (juce::jmin (17, row.getWidth()));
        }
        return slice;
    };
    // The control is centred in the top 34 px and the caption gets the rest, 18 px of a full row.
    // The slice is a copy, so the stored columns keep their full height for the second row.
    auto place =
        [&] (juce::Rectangle<int> slice, juce::Component& control, juce::Label& caption, int w, int h)
    {
        const auto top = slice.removeFromTop (controlHeight);
        control.setBounds (Kit::centredIn (top, w, h));
        caption.setBounds (slice);
    };

    auto beat = column (48, true);
    beatReadout.setBounds (beat.removeFromTop (controlHeight));
    beatCaption.setBounds (beat);

    // Of the 156 px, the arrows take 22 each, TAP 42 and its gap 4, which leaves 66; with 4 px
    // trimmed on both sides the number is 58 px wide.
    auto tempo = column (156, true);
    auto tempoTop = tempo.removeFromTop (controlHeight);
    decreaseButton.setBounds (Kit::centredIn (tempoTop.removeFromLeft (22), 22, 22));
    tapButton.setBounds (Kit::centredIn (tempoTop.removeFromRight (42), 42, 24));
    tempoTop.removeFromRight (4);
    increaseButton.setBounds (Kit::centredIn (tempoTop.removeFromRight (22), 22, 22));
    tempoTop.reduce (4, 0);
    tempoLabel.setBounds (tempoTop);
    bpmCaption.setBounds (tempo.withX (tempoTop.getX()).withWidth (tempoTop.getWidth()));

    place (column (68, true), meterBox, timeCaption, 68, 32);
    // Kept in fields, as the expanded row lines swing up under sound and pan under level.
    soundColumn = column (86, true);
    place (soundColumn, soundButton, soundCaption, 86, 32);
    levelColumn = column (48, false);
    place (levelColumn, levelKnob, levelCaption, 40, 40);
    row.removeFromLeft (juce::jmin (10, row.getWidth()));
    clickButton.setBounds (Kit::centredIn (
        row.removeFromLeft (juce::jmin (32, row.getWidth())).withHeight (controlHeight), 32, 32));

    if (!expanded)
    {
        for (auto* c : std::initializer_list<juce::Component*>{&swingButton, &swingCaption, &panKnob,
                                                               &panCaption, &lamps})
            c->setBounds ({});
        return;
    }
    area.removeFromTop (juce::jmin (area.getHeight(), 8));
    auto second = area.removeFromTop (juce::jmin (area.getHeight(), 52));
    const auto secondHeight = juce::jmin (second.getHeight(), 34);
    auto swingSlice = soundColumn.withY (second.getY()).withHeight (second.getHeight());
    swingButton.setBounds (Kit::centredIn (swingSlice.removeFromTop (secondHeight), 56, 32));
    swingCaption.setBounds (swingSlice);
    auto panSlice = levelColumn.withY (second.getY()).withHeight (second.getHeight());
    panKnob.setBounds (Kit::centredIn (panSlice.removeFromTop (secondHeight), 40, 40));
    panCaption.setBounds (panSlice);
    // The lamps use the space left of the sound column. At full width that column starts at 323,
    // so they get 311 px, just enough for twelve lamps of 18 px with gaps a little over 8. The
    // jmax avoids a negative width in a narrow panel.
    lamps.setBounds (second.withRight (juce::jmax (second.getX(), soundColumn.getX() - 12)));
}

// The flag changes first because the calls after it read it. The layout is run by hand since the
// component's size may not have changed yet, and the owner is told last, when
// getPreferredContentHeight already gives the new height.
void MetronomeComponent::setExpanded (bool shouldExpand)
{
    if (expanded == shouldExpand)
        return;
    expanded = shouldExpand;
    updateExpandButton();
    updateExpandedVisibility();
    resized();
    if (onExpandedChanged)
        onExpandedChanged();
}

void MetronomeComponent::setClickControlEnabled (bool enabled)
{
    // Enabled state first: updateClickButton picks its tooltip by it.
    clickButton.setEnabled (enabled);
    updateClickButton();
}

// Brings the panel up to date at once instead of at the next tick. A tempo being typed is left
// alone, or the user's text would vanish under the cursor.
void MetronomeComponent::syncFromEngine()
{
    if (!tempoLabel.isBeingEdited())
        syncBpmEditorFromTransport();
    syncSettingsFromEngine();
    updateClickButton();
    updateBeatReadout();
    lamps.repaint();
}

void MetronomeComponent::registerTap()
{
    registerTapAt (juce::Time::currentTimeMillis());
}

// Averages over up to five taps, held newest first. Taps at 0, 500 and 1000 ms span 1000 ms over
// two intervals, 500 ms each, so 120 BPM.
void MetronomeComponent::registerTapAt (juce::int64 now)
{
    // A pause of more than two seconds starts a new series, so an old tap does not distort the
    // average. Two taps exactly 2000 ms apart still count and mean 30 BPM.
    if (!tapTimes.isEmpty() && now - tapTimes.getFirst() > 2000)
        tapTimes.clear();
    tapTimes.insert (0, now);
    while (tapTimes.size() > 5)
        tapTimes.removeLast();
    if (tapTimes.size() < 2)
        return;
    const auto span = tapTimes.getFirst() - tapTimes.getLast();
    // Two taps in the same millisecond, or a system clock set back between taps, give no usable
    // interval and would divide by zero or turn negative.
    if (span <= 0)
        return;
    const auto bpm = 60000.0 / ((double)span / (double)(tapTimes.size() - 1));
    // An average outside the range is dropped rather than clamped. The taps stay in the list, so
    // the next one can still bring the average into range.
    if (bpm < Transport::minimumBpm || bpm > Transport::maximumBpm)
        return;
    transport.setBpm (std::round (bpm));
    syncBpmEditorFromTransport();
    notifySettingsChanged();
}

void MetronomeComponent::timerCallback()
{
    if (nativeResizeRunning())
        return;
    const auto glow = metronome.isClickEnabled() || metronome.isBeatFollowEnabled();
    // Reports a click that started or stopped, once per change. The field starts out false, so a
    // click already running when the panel is made is reported on the first tick.
    if (clickSeenOn != metronome.isClickEnabled())
    {
        clickSeenOn = !clickSeenOn;
        if (onClickActivityChanged)
            onClickActivityChanged();
    }
    // Toggle and glow are compared separately, because the glow is also on when beat follow runs
    // with the click off.
    if (clickButton.getToggleState() != metronome.isClickEnabled() ||
        (bool)clickButton.getProperties()[PropertyKeys::glow] != glow)
        updateClickButton();
    // The owner can change the shortcuts after construction, so the text is built anew on each
    // tick.
    tapButton.setTooltip (shortcuts.tooltip ("tapTempo", "Tap tempo"));
    if (!tempoLabel.isBeingEdited() && tempoLabel.getText() != tempoText (transport.getBpm()))
        syncBpmEditorFromTransport();
    syncSettingsFromEngine();
    updateBeatReadout();
}

// A top-level component without the property yields an empty value, which reads as false.
bool MetronomeComponent::nativeResizeRunning() const
{
    auto* top = getTopLevelComponent();
    return top != nullptr && (bool)top->getProperties()["nativeWindowInteraction"];
}

// Also serves to undo rejected input, by putting the transport's tempo back over the typed text.
void MetronomeComponent::syncBpmEditorFromTransport()
{
    tempoLabel.setText (tempoText (transport.getBpm()), juce::dontSendNotification);
}

// The toggle stands for the click itself, the glow for click or beat follow. A disabled button's
// tooltip takes precedence over the other two.
void MetronomeComponent::updateClickButton()
{
    const auto on = metronome.isClickEnabled(), follow = metronome.isBeatFollowEnabled();
    clickButton.setToggleState (on, juce::dontSendNotification);
    Kit::setFlag (clickButton, PropertyKeys::glow, on || follow);
    if (!clickButton.isEnabled())
        clickButton.setTooltip ("Jam is running; click stays with the loop");
    else if (follow && !on)
        clickButton.setTooltip (shortcuts.tooltip ("metronomeClick", "Click off; beat lamps follow Jam"));
    else
        clickButton.setTooltip (shortcuts.tooltip ("metronomeClick", "Start / stop count"));
}

// Muting leaves the knob's value alone and just dims it. The caption text is more than a label:
// syncSettingsFromEngine tests for "MUTE" to learn what is drawn, so a new wording must be changed
// there too.
void MetronomeComponent::updateMuteState()
{
    const auto muted = metronome.isClickMuted();
    levelCaption.setText (muted ? "MUTE" : "LEVEL", juce::dontSendNotification);
    levelCaption.setColour (juce::Label::textColourId, muted ? LF::accent : LF::textDim);
    levelCaption.setTooltip (muted ? "Unmute click (keeps level)" : "Mute click (keeps level)");
    levelKnob.setAlpha (muted ? 0.4f : 1.0f);
}

// Swing is offered in meters over 4. In 6/8 the button reads N/A and is disabled, but its toggle
// still follows the engine's setting, which shows as ON or OFF again once a quarter-note meter
// returns.
void MetronomeComponent::updateShuffleButton()
{
    const auto enabled = transport.getTimeSignatureDenominator() == 4;
    const auto on = metronome.isShuffleEnabled();
    swingButton.setEnabled (enabled);
    swingButton.setTooltip (enabled ? "Swung eighth clicks" : "Swing is unavailable in eighth-note meters");
    swingButton.setToggleState (on, juce::dontSendNotification);
    swingButton.setButtonText (enabled ? (on ? "ON" : "OFF") : "N/A");
    Kit::setFlag (swingButton, PropertyKeys::glow, enabled && on);
}

void MetronomeComponent::updateSoundButton()
{
    soundButton.setButtonText (Metronome::getSoundName (metronome.getSound()));
}

void MetronomeComponent::updateExpandButton()
{
    expandButton.setToggleState (expanded, juce::dontSendNotification);
    expandButton.setTooltip (expanded ? "Collapse metronome" : "Show beat lamps, swing and pan");
}

// Beats count from 0 and are shown from 1, with the first in the accent colour. An inactive
// display or a negative beat shows a dash.
void MetronomeComponent::updateBeatReadout()
{
    const auto beat = metronome.getCurrentBeat();
    if (metronome.isBeatDisplayActive() && beat >= 0)
    {
        beatReadout.setText (juce::String (beat + 1), juce::dontSendNotification);
        beatReadout.setColour (juce::Label::textColourId, beat == 0 ? LF::accent : LF::textPrimary);
    }
    else
    {
        beatReadout.setText ("-", juce::dontSendNotification);
        beatReadout.setColour (juce::Label::textColourId, LF::textPrimary);
    }
}

// Hiding the lamps also matters for their timer, which runs while they can be seen.
void MetronomeComponent::updateExpandedVisibility()
{
    for (auto* c :
         std::initializer_list<juce::Component*>{&lamps, &swingButton, &swingCaption, &panKnob, &panCaption})
        c->setVisible (expanded);
}

// Each control is compared with the engine before it is written, so a quiet tick leaves them
// untouched. The order lets the meter settle first, while the swing check at the end reads the
// denominator from the transport itself.
void MetronomeComponent::syncSettingsFromEngine()
{
    const auto id = meterIdOf (transport);
    if (id != lastMeterId)
    {
        lastMeterId = id;
        meterBox.setSelectedId (id, juce::dontSendNotification);
        // A meter without a menu item, such as 7/8 with id 708, leaves the box with no selection
        // instead of a wrong one.
        if (meterBox.indexOfItemId (id) < 0)
            meterBox.setSelectedId (0, juce::dontSendNotification);
    }
    if (soundButton.getButtonText() != Metronome::getSoundName (metronome.getSound()))
        updateSoundButton();
    // During a drag the user's hand wins over the engine's value.
    if (!levelKnob.isMouseButtonDown() && levelKnob.getValue() != (double)metronome.getLevelDb())
        levelKnob.setValue (metronome.getLevelDb(), juce::dontSendNotification);
    if (!panKnob.isMouseButtonDown() && panKnob.getValue() != (double)metronome.getPan())
        panKnob.setValue (metronome.getPan(), juce::dontSendNotification);
    if ((levelCaption.getText() == "MUTE") != metronome.isClickMuted())
        updateMuteState();
    // Availability is checked too, as a new meter can enable or disable swing without touching its
    // setting.
    if (swingButton.getToggleState() != metronome.isShuffleEnabled() ||
        swingButton.isEnabled() != (transport.getTimeSignatureDenominator() == 4))
        updateShuffleButton();
}

juce::PopupMenu MetronomeComponent::createSoundMenu() const
{
    juce::PopupMenu menu;
    // Ids start at 1 because the menu returns 0 when it is dismissed without a choice.
    for (int i = 0; i < 5; ++i)
        menu.addItem (i + 1, Metronome::getSoundName ((Metronome::Sound)i), true, metronome.getSound() == i);
    return menu;
}

void MetronomeComponent::applySoundMenuSelection (int result)
{
    // Drops the 0 of a dismissed menu; ids 1 to 5 become sounds 0 to 4.
    if (result < 1 || result > 5)
        return;
    metronome.setSound ((Metronome::Sound) (result - 1));
    updateSoundButton();
    notifySettingsChanged();
}

// Callers run this after the engine has taken the new value, so the owner's handler reads current
// settings.
void MetronomeComponent::notifySettingsChanged()
{
    if (onSettingsChanged)
        onSettingsChanged();
}

void MetronomeComponent::showSoundMenu()
{
    // The menu is asynchronous and the panel may be gone when the answer comes; the weak reference
    // is then null and the choice is ignored.
    juce::WeakReference<MetronomeComponent> weak (this);
    createSoundMenu().showMenuAsync (juce::PopupMenu::Options()
                                         .withTargetComponent (&soundButton)
                                         .withMinimumWidth (juce::jmax (120, soundButton.getWidth())),
                                     [weak] (int result)
                                     {
                                         if (weak != nullptr)
                                             weak->applySoundMenuSelection (result);
                                     });
}

// A valid number is rounded before it is applied, so "99.6" sets 100. Text that is no number or
// out of range changes nothing in the engine, and the editor goes back to the current tempo.
void MetronomeComponent::applyBpmFromEditor()
{
    const auto text = tempoLabel.getText().trim();
    const auto value = text.getDoubleValue();
    // Only a plain number counts: "12x" is not a tempo.
    const auto isNumber = text.isNotEmpty() && text.containsOnly ("0123456789.+-");
    if (isNumber && value >= Transport::minimumBpm && value <= Transport::maximumBpm)
    {
        transport.setBpm (std::round (value));
        syncBpmEditorFromTransport();
        notifySettingsChanged();
        return;
    }
    syncBpmEditorFromTransport();
}

// Steps from the exact tempo, not the rounded text: 120.4 goes to 121.4 and shows 121. At either
// limit a further step leaves the tempo there.
void MetronomeComponent::nudgeBpm (int step)
{
    transport.setBpm (juce::jlimit (Transport::minimumBpm, Transport::maximumBpm, transport.getBpm() + step));
    syncBpmEditorFromTransport();
    notifySettingsChanged();
}

// Splits the id again: 608 gives 6 and 8. The lower bounds keep both parts at 1 or more when
// nothing is selected and the id is 0.
void MetronomeComponent::applyMeterSelection()
{
    const auto id = meterBox.getSelectedId();
    transport.setTimeSignature (juce::jmax (1, id / 100), juce::jmax (1, id % 100));
    // Stored so that the next sync does not take the panel's own change for one from elsewhere.
    lastMeterId = id;
    lamps.repaint();
    updateShuffleButton();
    updateBeatReadout();
    notifySettingsChanged();
}

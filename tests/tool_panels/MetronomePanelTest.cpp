#include "ToolPanelHarness.h"

#include "engine/AudioEngine.h"
#include "engine/JackTestClient.h"
#include "audio_bus/Transport.h"
#include "tool_panels/MetronomeComponent.h"
#include "tools/Metronome.h"

struct MetronomePanelProbe
{
    MetronomeComponent& panel;
    juce::Label& tempo() { return panel.tempoLabel; }
    juce::Label& levelCaption() { return panel.levelCaption; }
    juce::Slider& levelKnob() { return panel.levelKnob; }
    juce::ComboBox& meter() { return panel.meterBox; }
    juce::TextButton& swing() { return panel.swingButton; }
    juce::TextButton& tap() { return panel.tapButton; }
    juce::TextButton& click() { return panel.clickButton; }
    juce::TextButton& decrease() { return panel.decreaseButton; }
    juce::TextButton& increase() { return panel.increaseButton; }
    juce::Label& readout() { return panel.beatReadout; }
};

namespace
{
using LF = CorvaleLookAndFeel;

class MetronomePanelTest : public ToolPanelTest
{
protected:
    void SetUp() override
    {
        ToolPanelTest::SetUp();
        panel = new MetronomeComponent (transport, metronome);
        panel->onSettingsChanged = [this] { ++settingsChanges; };
        panel->onExpandedChanged = [this] { ++expandedChanges; };
        show (panel, 560, panel->getPreferredContentHeight());
    }

    MetronomePanelProbe probe() { return {*panel}; }

    Transport transport;
    Metronome metronome;
    MetronomeComponent* panel = nullptr;
    int settingsChanges = 0, expandedChanges = 0;
};

// Tap tempo averages the last four intervals, forgets taps after two seconds of silence and
// ignores tempi outside 40..300.
TEST_F (MetronomePanelTest, TapTempoFollowsTheMeanIntervalOfTheLastFiveTaps)
{
    struct Case
    {
        const char* name;
        std::vector<juce::int64> taps;
        double bpm;
    };
    const Case cases[] = {
        {"two taps 500 ms apart", {0, 500}, 120.0},
        {"the fifth and sixth keep averaging the last five", {0, 500, 1000, 1500, 2000, 2400}, 126.0},
        {"a pause of 2.5 s starts a new series that changes nothing alone", {0, 600, 3100}, 100.0},
        {"600 BPM is refused", {0, 100, 200}, 100.0},
        {"a new series after the pause sets its own tempo", {0, 600, 3100, 3400}, 200.0},
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        transport.setBpm (100.0);
        // Each series starts far from the last one, so no tap of it is remembered.
        static juce::int64 base = 0;
        base += 100000;
        for (auto t : c.taps)
            panel->registerTapAt (base + t);
        EXPECT_DOUBLE_EQ (transport.getBpm(), c.bpm);
        EXPECT_EQ (probe().tempo().getText(), juce::String (juce::roundToInt (c.bpm)));
    }
}

// The real TAP button, clicked through the X server every 500 ms, sets 120 BPM.
TEST_F (MetronomePanelTest, TappingTheButtonEveryHalfSecondGives120Bpm)
{
    TONVIK_REQUIRE_DISPLAY();
    transport.setBpm (90.0);
    const auto centre = probe().tap().getScreenBounds().getCentre();
    ASSERT_TRUE (xdotool ({"mousemove", juce::String (centre.x), juce::String (centre.y), "sleep", "0.2",
                           "click", "--repeat", "5", "--delay", "500", "1"}));
    // Each tap after the first sets a tempo; the last ones settle at 120.
    EXPECT_TRUE (
        tonvik::test::pumpUntil ([this] { return std::abs (transport.getBpm() - 120.0) <= 1.0; }, 10000));
    EXPECT_NEAR (transport.getBpm(), 120.0, 1.0);
    EXPECT_GE (settingsChanges, 1);
}

// A typed tempo applies only as a plain number within 40..300, rounded; anything else shows the
// tempo again. The nudge buttons stop at the ends.
TEST_F (MetronomePanelTest, TypedTempoIsCheckedAndNudgesStopAtTheLimits)
{
    struct Case
    {
        const char* typed;
        double bpm;
    };
    const Case cases[] = {{" 128 ", 128.0}, {"300", 300.0}, {"40", 40.0},   {"301", 100.0}, {"39.6", 100.0},
                          {"fast", 100.0},  {"", 100.0},    {"12x", 100.0}, {"99.6", 100.0}};
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        transport.setBpm (100.0);
        probe().tempo().setText ("100", juce::dontSendNotification);
        probe().tempo().setText (c.typed, juce::sendNotificationSync);
        EXPECT_DOUBLE_EQ (transport.getBpm(), c.bpm);
        EXPECT_EQ (probe().tempo().getText(), juce::String (juce::roundToInt (c.bpm)));
    }

    transport.setBpm (40.0);
    probe().decrease().triggerClick();
    tonvik::test::drainMessages();
    EXPECT_DOUBLE_EQ (transport.getBpm(), 40.0);
    transport.setBpm (300.0);
    probe().increase().triggerClick();
    tonvik::test::drainMessages();
    EXPECT_DOUBLE_EQ (transport.getBpm(), 300.0);
    transport.setBpm (120.5);
    probe().increase().triggerClick();
    tonvik::test::drainMessages();
    EXPECT_DOUBLE_EQ (transport.getBpm(), 121.5);
    EXPECT_EQ (probe().tempo().getText(), "122");
}

// 6/8 makes swing unavailable without forgetting it; 4/4 brings it back. A click on the LEVEL
// caption mutes and dims the knob; expanding raises the height once.
TEST_F (MetronomePanelTest, MeterSwingMuteAndExpandedState)
{
    TONVIK_REQUIRE_DISPLAY();
    panel->setExpanded (true);
    resizeWindow (560, panel->getPreferredContentHeight());
    EXPECT_EQ (panel->getPreferredContentHeight(), 144);
    EXPECT_EQ (expandedChanges, 1);
    panel->setExpanded (true);
    EXPECT_EQ (expandedChanges, 1);
    tonvik::test::drainMessages();

    ASSERT_TRUE (clickOn (probe().swing()));
    ASSERT_TRUE (tonvik::test::pumpUntil ([this] { return metronome.isShuffleEnabled(); }, 2000));
    EXPECT_EQ (probe().swing().getButtonText(), "ON");

    probe().meter().setSelectedId (608, juce::sendNotificationSync);
    EXPECT_EQ (transport.getBeatsPerBar(), 6);
    EXPECT_EQ (transport.getTimeSignatureDenominator(), 8);
    EXPECT_FALSE (probe().swing().isEnabled());
    EXPECT_EQ (probe().swing().getButtonText(), "N/A");
    EXPECT_EQ (probe().swing().getTooltip(), "Swing is unavailable in eighth-note meters");
    EXPECT_TRUE (metronome.isShuffleEnabled());
    probe().meter().setSelectedId (404, juce::sendNotificationSync);
    EXPECT_TRUE (probe().swing().isEnabled());
    EXPECT_EQ (probe().swing().getButtonText(), "ON");

    // A meter set elsewhere without an item leaves the box empty.
    transport.setTimeSignature (7, 8);
    tonvik::test::pumpUntil ([this] { return probe().meter().getSelectedId() == 0; }, 1000);
    EXPECT_EQ (probe().meter().getSelectedId(), 0);

    ASSERT_TRUE (clickOn (probe().levelCaption()));
    ASSERT_TRUE (tonvik::test::pumpUntil ([this] { return metronome.isClickMuted(); }, 2000));
    EXPECT_EQ (probe().levelCaption().getText(), "MUTE");
    EXPECT_EQ (probe().levelCaption().findColour (juce::Label::textColourId), LF::accent);
    EXPECT_FLOAT_EQ (probe().levelKnob().getAlpha(), 0.4f);
    ASSERT_TRUE (clickOn (probe().levelCaption()));
    ASSERT_TRUE (tonvik::test::pumpUntil ([this] { return !metronome.isClickMuted(); }, 2000));
    EXPECT_EQ (probe().levelCaption().getText(), "LEVEL");
    EXPECT_FLOAT_EQ (probe().levelKnob().getAlpha(), 1.0f);
}

// With the Jam's beat follow on and the click off, the click button glows with its follow tooltip.
TEST_F (MetronomePanelTest, BeatFollowGlowsAndADisabledClickSaysWhy)
{
    metronome.setBeatFollowEnabled (true);
    panel->syncFromEngine();
    EXPECT_TRUE ((bool)probe().click().getProperties()["glow"]);
    EXPECT_EQ (probe().click().getTooltip(), "Click off; beat lamps follow Jam");
    panel->setClickControlEnabled (false);
    EXPECT_EQ (probe().click().getTooltip(), "Jam is running; click stays with the loop");
}

// Lamps keep 8 px gaps by shrinking, down to 7 px; below that the gaps shrink instead.
TEST (MetronomeLamps, TwelveLampsShrinkThenTheGapsDo)
{
    struct Case
    {
        int lamps;
        float width, diameter, gap;
    };
    const Case cases[] = {{4, 204.0f, 18.0f, 128.0f / 3.0f},
                          {12, 304.0f, 53.0f / 3.0f, 8.0f},
                          {12, 172.0f, 7.0f, 84.0f / 11.0f}};
    for (auto& c : cases)
    {
        const auto [d, gap] = MetronomeComponent::lampSizes (c.lamps, c.width);
        EXPECT_NEAR (d, c.diameter, 1.0e-4f) << c.lamps << " lamps in " << c.width;
        EXPECT_NEAR (gap, c.gap, 1.0e-4f) << c.lamps << " lamps in " << c.width;
    }
}

// The click switched on from the panel sounds on the beat: at 120 BPM the onsets the JACK
// client records lie exactly half a second apart, and the readout counts the beats.
TEST_F (MetronomePanelTest, ClicksAreRecordedOnTheBeat)
{
    TONVIK_REQUIRE_DISPLAY();
    TONVIK_REQUIRE_JACK();
    window.reset();
    tonvik::test::JackTestClient interface (440.0f, 0.0f, 4);
    ASSERT_TRUE (interface.isOpen());
    AudioEngine engine;
    ASSERT_TRUE (interface.startEngine (engine));
    engine.setOutputMuted (false);
    auto& click = engine.getMetronome();
    click.setSound (Metronome::click);
    engine.getTransport().setBpm (120.0);
    panel = new MetronomeComponent (engine.getTransport(), click);
    show (panel, 560, panel->getPreferredContentHeight());

    ASSERT_TRUE (clickOn (probe().click()));
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return click.isClickEnabled(); }, 10000));
    ASSERT_TRUE (interface.record (3000));
    EXPECT_TRUE (tonvik::test::pumpUntil ([this] { return probe().readout().getText() != "-"; }, 10000));

    const auto& heard = interface.channel (0);
    std::vector<int> onsets;
    const auto beat = (int)(interface.getSampleRate() * 0.5);
    for (int i = 0; i < interface.getNumRecorded(); ++i)
        if (std::abs (heard[(size_t)i]) > 0.02f && (onsets.empty() || i - onsets.back() > beat / 2))
            onsets.push_back (i);
    ASSERT_GE (onsets.size(), 5u);
    auto* device = engine.getDeviceManager().getCurrentAudioDevice();
    const auto xruns = device != nullptr ? device->getXRunCount() : 0;
    int offBeat = 0;
    for (size_t i = 1; i < onsets.size(); ++i)
        offBeat += std::abs (onsets[i] - onsets[i - 1] - beat) > 2 ? 1 : 0;
    EXPECT_LE (offBeat, xruns);
    window.reset();
    engine.shutdown();
}
} // namespace

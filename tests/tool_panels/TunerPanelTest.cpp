#include "ToolPanelHarness.h"

#include "engine/AudioEngine.h"
#include "engine/JackTestClient.h"
#include "tool_panels/TunerComponent.h"
#include "tools/Tuner.h"

struct TunerPanelProbe
{
    TunerComponent& panel;
    juce::String note() const { return panel.noteLabel.getText(); }
    juce::String octave() const { return panel.octaveLabel.getText(); }
    juce::String status() const { return panel.statusLabel.getText(); }
    juce::String cents() const { return panel.centsLabel.getText(); }
    float shownCents() const { return panel.shownCents; }
    juce::String toneNote() const { return panel.toneNoteLabel.getText(); }
    juce::Label& a4Editor() { return panel.a4Editor; }
    juce::Label& a4Caption() { return panel.a4Caption; }
    juce::Label& summary() { return panel.calibrationSummary; }
    juce::TextButton& tone() { return panel.toneButton; }
    juce::TextButton& next() { return panel.nextButton; }
    juce::TextButton& previous() { return panel.previousButton; }
    juce::ComboBox& tunings() { return panel.tuningBox; }
    int toneMenuItems() const { return panel.createToneNoteMenu().getNumItems(); }
    void choosePitchPreset (int id) { panel.applyPitchPresetMenuSelection (id); }
};

namespace
{
// The period in samples of a tone of 60..160 Hz (at 48 kHz): the lag of the strongest
// autocorrelation, refined between its neighbours. The drone is rich in harmonics, so zero
// crossings would not count its fundamental.
double periodOf (const std::vector<float>& signal, int count)
{
    auto correlation = [&] (int lag)
    {
        double sum = 0.0;
        for (int i = 0; i + lag < count; ++i)
            sum += (double)signal[(size_t)i] * signal[(size_t)(i + lag)];
        return sum / (count - lag);
    };
    int best = 300;
    double bestValue = -1.0e9;
    for (int lag = 300; lag <= 800; ++lag)
        if (const auto value = correlation (lag); value > bestValue)
        {
            best = lag;
            bestValue = value;
        }
    const auto before = correlation (best - 1), after = correlation (best + 1);
    const auto denominator = before - 2.0 * bestValue + after;
    return best + (denominator != 0.0 ? 0.5 * (before - after) / denominator : 0.0);
}

class TunerPanelTest : public ToolPanelTest
{
protected:
    // The engine on a JACK client that plays a sine of this frequency into it.
    void startOn (float hz)
    {
        interface = std::make_unique<tonvik::test::JackTestClient> (hz, 0.25f, 3);
        ASSERT_TRUE (interface->isOpen());
        ASSERT_TRUE (interface->startEngine (engine));
        engine.setOutputMuted (false);
        panel = new TunerComponent (engine);
        show (panel, 620, panel->getPreferredContentHeight());
        panel->setPanelActive (true);
    }

    void TearDown() override
    {
        window.reset();
        engine.shutdown();
        interface.reset();
        ToolPanelTest::TearDown();
    }

    bool waitForStatus (const juce::String& status)
    {
        return tonvik::test::pumpUntil ([this, status] { return probe().status() == status; }, 4000);
    }

    TunerPanelProbe probe() { return {*panel}; }

    AudioEngine engine;
    std::unique_ptr<tonvik::test::JackTestClient> interface;
    TunerComponent* panel = nullptr;
};

// An A2 fed in reads "A" in tune with the needle at the centre; at A4 = 432 Hz the same string
// reads about 32 cents sharp. While the panel is shown the rig is silent, but the drone sounds
// at its note's frequency; hiding the panel stops the drone and gives the rig back.
TEST_F (TunerPanelTest, A110HzSineReadsAInTuneAndTheDroneSoundsAtItsNote)
{
    TONVIK_REQUIRE_DISPLAY();
    TONVIK_REQUIRE_JACK();
    startOn (110.0f);
    ASSERT_TRUE (waitForStatus ("IN TUNE")) << probe().status().toStdString();
    EXPECT_EQ (probe().note(), "A");
    EXPECT_EQ (probe().octave(), "2");
    EXPECT_TRUE (tonvik::test::pumpUntil ([this] { return std::abs (probe().shownCents()) < 3.0f; }, 3000))
        << probe().shownCents();
    EXPECT_TRUE (engine.isTunerMuteActive());

    probe().choosePitchPreset (2);
    EXPECT_FLOAT_EQ (engine.getTuner().getA4Hz(), 432.0f);
    EXPECT_EQ (probe().a4Caption().getTooltip(), "Reference pitch presets: Verdi");
    ASSERT_TRUE (waitForStatus ("TUNE DOWN"));
    EXPECT_TRUE (
        tonvik::test::pumpUntil ([this] { return std::abs (probe().shownCents() - 31.8f) < 3.0f; }, 3000))
        << probe().shownCents();
    // The text follows the tuner's own smoothing, which settles a little later than the needle.
    EXPECT_TRUE (tonvik::test::pumpUntil (
        [this] {
            return juce::StringArray{"+31 cents", "+32 cents", "+33 cents"}.contains (probe().cents());
        },
        3000))
        << probe().cents();
    EXPECT_TRUE (probe().summary().isVisible());
    EXPECT_EQ (probe().summary().getText(), "A4 432 Hz");

    // The drone of the low E (82.41 Hz) reaches the output although the rig is muted.
    panel->setExpanded (true);
    EXPECT_FALSE (probe().summary().isVisible());
    resizeWindow (620, panel->getPreferredContentHeight());
    probe().choosePitchPreset (1);
    ASSERT_TRUE (clickOn (probe().tone()));
    ASSERT_TRUE (tonvik::test::pumpUntil ([this] { return engine.getTuner().isToneEnabled(); }, 2000));
    interface->waitForAudio (300);
    ASSERT_TRUE (interface->record (2000));
    EXPECT_NEAR (interface->getSampleRate() / periodOf (interface->channel (0), interface->getNumRecorded()),
                 82.41, 0.3);

    panel->setPanelActive (false);
    EXPECT_FALSE (engine.getTuner().isToneEnabled());
    EXPECT_FALSE (engine.isTunerMuteActive());
    EXPECT_EQ (probe().status(), "LISTENING");
}

TEST_F (TunerPanelTest, A113HzSineAsksToTuneDown)
{
    TONVIK_REQUIRE_DISPLAY();
    TONVIK_REQUIRE_JACK();
    startOn (113.0f);
    ASSERT_TRUE (waitForStatus ("TUNE DOWN")) << probe().status().toStdString();
    EXPECT_EQ (probe().note(), "A");
    // The needle is smoothed: it reaches the reading (+47 cents) after the status has turned.
    EXPECT_TRUE (tonvik::test::pumpUntil ([this] { return probe().shownCents() > 40.0f; }, 10000))
        << probe().shownCents();
}

// The mute preference is applied only while the panel is shown, and at once when it changes.
TEST_F (TunerPanelTest, MutePreferenceFollowsThePanel)
{
    TONVIK_REQUIRE_DISPLAY();
    panel = new TunerComponent (engine);
    int changes = 0;
    panel->onMutePreferenceChanged = [&changes] { ++changes; };
    show (panel, 620, panel->getPreferredContentHeight());
    panel->setMutePreferred (false);
    panel->setPanelActive (true);
    EXPECT_FALSE (engine.isTunerMuteActive());
    panel->setMutePreferred (true);
    EXPECT_TRUE (engine.isTunerMuteActive());
    EXPECT_EQ (changes, 2);
    panel->setExpanded (true);
    engine.getTuner().setToneEnabled (true);
    panel->setExpanded (false);
    EXPECT_FALSE (engine.getTuner().isToneEnabled());
}

// The drone steps through the chosen tuning and wraps at both ends; typed calibrations are
// clamped and shown rounded while the tuner keeps the fraction.
TEST_F (TunerPanelTest, TuningsAndCalibrationEditing)
{
    panel = new TunerComponent (engine);
    show (panel, 620, 232);
    panel->setExpanded (true);
    auto& tuner = engine.getTuner();
    EXPECT_EQ (tuner.getToneMidi(), 40);
    EXPECT_EQ (probe().toneNote(), "E2");

    probe().tunings().setSelectedId (TunerComponent::bass, juce::sendNotificationSync);
    EXPECT_EQ (tuner.getToneMidi(), 28);
    EXPECT_EQ (probe().toneNote(), "E1");
    probe().previous().triggerClick();
    tonvik::test::drainMessages();
    EXPECT_EQ (probe().toneNote(), "G2");
    probe().next().triggerClick();
    tonvik::test::drainMessages();
    EXPECT_EQ (probe().toneNote(), "E1");
    probe().tunings().setSelectedId (TunerComponent::chromatic, juce::sendNotificationSync);
    EXPECT_EQ (probe().toneMenuItems(), 41);
    EXPECT_EQ (TunerComponent::getTuningMidi (TunerComponent::chromatic, 40), 76);
    EXPECT_EQ (TunerComponent::getTuningMidi (TunerComponent::eFlat, 9), 63);
    EXPECT_EQ (TunerComponent::getTuningMidi (99, 0), 69);

    struct Case
    {
        const char* typed;
        float hz;
        const char* shown;
        const char* preset;
    };
    const Case cases[] = {{"441.6", 441.6f, "442 Hz", "Europe"},
                          {"500 Hz", 466.0f, "466 Hz", "Chorton"},
                          {"tuned", 415.0f, "415 Hz", "Baroque"},
                          {"437", 437.0f, "437 Hz", "Custom"}};
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        probe().a4Editor().setText (c.typed, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (tuner.getA4Hz(), c.hz);
        EXPECT_EQ (probe().a4Editor().getText(), c.shown);
        EXPECT_EQ (probe().a4Caption().getTooltip(), juce::String ("Reference pitch presets: ") + c.preset);
    }
}
} // namespace

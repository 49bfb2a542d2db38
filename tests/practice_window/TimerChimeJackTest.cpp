// The end of the practice timer, started with real clicks on the JOURNAL page, is heard: the
// chime is recorded from the engine's output ports on the JACK dummy server.
#include "PracticeJackHarness.h"

#include "journal/TimerChime.h"

namespace
{
using tonvik::test::JackTestClient;
using tonvik::test::pumpUntil;

class TimerChimeJackTest : public PracticeJackTest
{
protected:
    double clock = 50.0;
};

TEST_F (TimerChimeJackTest, TimerEndSoundsTheChimeOnTheOutput)
{
    TONVIK_REQUIRE_DISPLAY();
    TONVIK_REQUIRE_JACK();
    ASSERT_TRUE (interface.isOpen());
    ASSERT_TRUE (interface.startEngine (engine));
    engine.setOutputMuted (false);
    writeLibrary ({});
    openWindow (engine.practicePlayer, false);
    auto& p = panel();
    auto& timer = p.timerPanel;
    timer.timer.clock = [this] { return clock; };
    int chimes = 0;
    // As the main window does with the timer's end.
    p.onTimerChime = [&]
    {
        ++chimes;
        engine.timerChime.trigger();
    };

    ASSERT_TRUE (clickAt (p.journalButton.getScreenBounds().getCentre()));
    ASSERT_TRUE (pumpUntil ([&] { return p.journalPage.isShowing(); }, 5000));
    ASSERT_TRUE (clickAt (timer.presetButtons[0].getScreenBounds().getCentre()));
    ASSERT_TRUE (pumpUntil ([&] { return timer.timer.lengthSeconds == 120; }, 5000));
    ASSERT_TRUE (clickAt (timer.startButton.getScreenBounds().getCentre()));
    ASSERT_TRUE (pumpUntil ([&] { return timer.isRunning(); }, 5000));

    const auto rate = interface.getSampleRate();
    ASSERT_TRUE (interface.record (300));
    const float before = interface.peak (0);

    clock += 120.05;
    ASSERT_TRUE (pumpUntil ([&] { return chimes == 1; }, 5000));
    ASSERT_TRUE (interface.record (400));
    const int count = interface.getNumRecorded();
    const auto& out = interface.channel (0);
    EXPECT_LT (before, JackTestClient::silenceThreshold);
    EXPECT_GT (interface.peak (0), 0.05f);
    // The bell's first tone, 880 Hz, well above anything else in the recording.
    const float bell = JackTestClient::medianAmplitudeAt (out, 0, count / 2, 880.0, rate);
    const float other = JackTestClient::medianAmplitudeAt (out, 0, count / 2, 620.0, rate);
    EXPECT_GT (bell, 0.02f);
    EXPECT_GT (bell, 5.0f * other);
    EXPECT_TRUE (timer.isFlashing());
    EXPECT_EQ (juce::String ("00:00"), timer.countdownText());
}
} // namespace

// The Practice window over the real audio engine on the JACK dummy server: tracks of every
// format play, TEMPO and KEY set with the steppers are heard after the debounce, and a marker's
// scene is switched as playback crosses it.
#include "PracticeJackHarness.h"

#include "practice/PracticePlayer.h"

namespace
{
using practice_jack::convert;
using practice_jack::recordedFrequency;
using practice_jack::toneHz;
using PracticeWindowJackTest = PracticeJackTest;
} // namespace

TEST_F (PracticeWindowJackTest, TracksOfEveryFormatLoadAndPlayAtTheirPitch)
{
    TONVIK_REQUIRE_DISPLAY();
    TONVIK_REQUIRE_JACK();
    ASSERT_TRUE (interface.isOpen());
    ASSERT_TRUE (interface.startEngine (engine));
    engine.setOutputMuted (false);

    const auto wav = writeTone ("tone.wav", 2.0, toneHz);
    std::vector<PracticeSong> songs;
    for (const auto& file : {wav, convert (wav, "flac"), convert (wav, "mp3"), convert (wav, "m4a")})
    {
        ASSERT_TRUE (file.existsAsFile());
        songs.push_back (songWithTrack (file.getFileExtension(), file));
    }
    writeLibrary (songs, songs[0].id);
    openWindow (engine.practicePlayer, false);

    for (int i = 0; i < (int)songs.size(); ++i)
    {
        SCOPED_TRACE (songs[(size_t)i].title);
        panel().selectSong (i);
        ASSERT_TRUE (waitForTrack());
        // MP3 and AAC add or drop a few milliseconds of codec delay.
        EXPECT_NEAR (engine.practicePlayer.durationSeconds.load(), 2.0, 0.06);
        EXPECT_NEAR (panel().thumbnail.getTotalLength(), 2.0, 0.06);
        panel().handlePlay();
        ASSERT_TRUE (engine.practicePlayer.playing.load());
        // Record once the track sounds, so no silence before it enters the measurement.
        ASSERT_TRUE (tonvik::test::pumpUntil (
            [&] { return engine.practicePlayer.positionSeconds.load() > 0.05; }, 3000));
        ASSERT_TRUE (interface.record (300));
        EXPECT_NEAR (recordedFrequency (interface), toneHz, 8.0);
        panel().handleStop();
    }
}

TEST_F (PracticeWindowJackTest, TempoAndKeyFromTheSteppersAreHeardAfterTheDebounce)
{
    TONVIK_REQUIRE_DISPLAY();
    TONVIK_REQUIRE_JACK();
    ASSERT_TRUE (interface.isOpen());
    ASSERT_TRUE (interface.startEngine (engine));
    engine.setOutputMuted (false);
    writeLibrary ({songWithTrack ("Slow it down", writeTone ("slow.wav", 6.0, toneHz))});
    openWindow (engine.practicePlayer, false);
    ASSERT_TRUE (waitForTrack());
    auto& p = panel();
    auto& player = engine.practicePlayer;

    // Five clicks on TEMPO's down button and two on KEY's up button, in one gesture quicker than
    // the debounce.
    const auto stepClicks = [] (StepperSlider& slider, bool up, int count)
    {
        const auto strip = slider.getScreenBounds().removeFromRight (juce::jmin (slider.getWidth() / 3, 30));
        const auto point = up ? strip.getCentre().withY (strip.getY() + strip.getHeight() / 4)
                              : strip.getCentre().withY (strip.getBottom() - strip.getHeight() / 4);
        return juce::StringArray{"mousemove",
                                 juce::String (point.x),
                                 juce::String (point.y),
                                 "sleep",
                                 "0.05",
                                 "click",
                                 "--repeat",
                                 juce::String (count),
                                 "--delay",
                                 "60",
                                 "1"};
    };
    auto gesture = stepClicks (p.tempoSlider, false, 5);
    gesture.addArray (stepClicks (p.keySlider, true, 2));
    int renders = 0;
    bool wasLoading = false;
    const auto countRenders = [&]
    {
        if (player.loading && !wasLoading)
            ++renders;
        wasLoading = player.loading;
    };
    juce::ChildProcess clicks;
    gesture.insert (0, "xdotool");
    ASSERT_TRUE (clicks.start (gesture, 0));
    ASSERT_TRUE (tonvik::test::pumpUntil (
        [&]
        {
            countRenders();
            return !clicks.isRunning() && selected().key == 2 && !player.loading &&
                   player.durationSeconds.load() > 0.0;
        },
        20000));
    EXPECT_EQ (p.tempoSlider.getValue(), 75.0);
    EXPECT_EQ (p.keySlider.getValue(), 2.0);
    EXPECT_EQ (renders, 1);
    EXPECT_EQ (selected().speed, 0.75);
    EXPECT_EQ (selected().key, 2);

    ASSERT_TRUE (clickAt (p.playButton.getScreenBounds().getCentre()));
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return player.playing.load(); }, 2000));
    const double before = player.positionSeconds.load();
    ASSERT_TRUE (interface.record (1000));
    const double advanced = player.positionSeconds.load() - before;
    // Two semitones up: 441 Hz sounds at 495 Hz; three quarters of the tempo: 0.75 s of the
    // track pass in a second.
    EXPECT_NEAR (recordedFrequency (interface), toneHz * std::pow (2.0, 2.0 / 12.0), 10.0);
    EXPECT_NEAR (advanced, 0.75, 0.12);
}

TEST_F (PracticeWindowJackTest, AMarkersSceneSwitchesTheRigAsPlaybackCrossesIt)
{
    TONVIK_REQUIRE_DISPLAY();
    TONVIK_REQUIRE_JACK();
    ASSERT_TRUE (interface.isOpen());
    ASSERT_TRUE (interface.startEngine (engine));
    auto song = songWithTrack ("Scenes", writeTone ("scenes.wav", 3.0));
    song.sections = {{"Verse", 0.0, 0}, {"Chorus", 0.8, 1}, {"Free", 1.6, -1}};
    writeLibrary ({song});
    openWindow (engine.practicePlayer, false);
    ASSERT_TRUE (waitForTrack());

    struct Switch
    {
        int scene;
        double previousTick, position;
    };
    std::vector<Switch> switches;
    panel().onSwitchHostScene = [&] (int scene) {
        switches.push_back ({scene, panel().lastTickPosition, engine.practicePlayer.positionSeconds.load()});
    };
    panel().handlePlay();
    ASSERT_TRUE (
        tonvik::test::pumpUntil ([&] { return engine.practicePlayer.positionSeconds.load() > 2.0; }, 8000));
    panel().handleStop();

    // Scene A at the start, B on the first tick past 0.8 s, nothing for the section without a scene.
    ASSERT_EQ (switches.size(), 2u);
    EXPECT_EQ (switches[0].scene, 0);
    EXPECT_EQ (switches[1].scene, 1);
    EXPECT_LT (switches[1].previousTick, 0.8);
    EXPECT_GE (switches[1].position, 0.8);
}

// The Jam window over the running audio engine on the JACK dummy server, in its own window under
// Xvfb: a JACK client of the tests plays a sine into the rig, the window records it with its
// keys and plays the takes back over the drums; parts with scenes switch the rig's scene early.
#include "JamJackFixture.h"
#include "engine/JackTestClient.h"
#include "jam/JamUiPreferences.h"
#include "jam/RiffRecorder.h"
#include "jam_window/JamShortcuts.h"
#include "jam_window/RiffRecorderComponent.h"
#include "look/CorvaleLookAndFeel.h"
#include "support/TestSupport.h"
#include "tools/Metronome.h"

#include <cmath>
#include <thread>

namespace
{
using R = RiffRecorder;
using tonvik::test::JackTestClient;
using tonvik::test::pumpUntil;

class JamWindowJackTest : public JamJackTest
{
protected:
    void SetUp() override
    {
        JamJackTest::SetUp();
        JamShortcuts::install ({[] (int action)
                                {
                                    switch (action)
                                    {
                                    case JamShortcuts::record:
                                        return juce::KeyPress ('r');
                                    case JamShortcuts::play:
                                        return juce::KeyPress (juce::KeyPress::spaceKey);
                                    case JamShortcuts::stop:
                                        return juce::KeyPress (juce::KeyPress::escapeKey);
                                    default:
                                        return juce::KeyPress();
                                    }
                                },
                                {},
                                {},
                                {},
                                [] { return false; }});
    }
};
} // namespace

TEST_F (JamWindowJackTest, RecordKeyRecordsBothPartsOnTheGridAndPlayPlaysThemOverTheDrums)
{
    TONVIK_REQUIRE_DISPLAY();
    TONVIK_REQUIRE_JACK();
    JackTestClient interface (440.0f, 0.25f, 3);
    ASSERT_TRUE (interface.isOpen());
    AudioEngine engine;
    ASSERT_TRUE (interface.startEngine (engine));
    engine.setOutputMuted (false);
    engine.getTransport().setBpm (240.0); // a bar is one second
    auto& looper = engine.getRiffRecorder();
    looper.setDrumKit (0);

    const juce::ScopeGuard closeWindow{[this] { window.reset(); }};
    auto& w = open (engine);
    w.setFormHasSectionB (true);
    w.barsBoxA.setSelectedId (1, juce::sendNotificationSync);
    w.barsBoxB.setSelectedId (1, juce::sendNotificationSync);
    engine.getMetronome().setCountInBars (1);

    ASSERT_TRUE (w.keyPressed (juce::KeyPress ('r')));
    EXPECT_TRUE (looper.isCountingIn());
    // One key press: the count-in, then A and B recorded back to back, then playback by itself.
    // (A busy machine may stall this thread through a whole part, so only the outcome is awaited.)
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            return looper.getMode() == R::playing && looper.hasSection (R::sectionA) &&
                   looper.hasSection (R::sectionB);
        },
        10000))
        << "mode " << looper.getMode() << " parts " << looper.hasSection (R::sectionA)
        << looper.hasSection (R::sectionB) << " samples " << looper.getContentSamples (R::sectionA) << " "
        << looper.getContentSamples (R::sectionB) << " device " << engine.isDeviceRunning();
    ASSERT_TRUE (w.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    ASSERT_TRUE (pumpUntil ([&] { return looper.getMode() == R::stopped; }, 2000));

    // Both takes are exactly one bar of the grid, and the window shows them.
    EXPECT_EQ (looper.getContentSamples (R::sectionA), 48000);
    EXPECT_EQ (looper.getContentSamples (R::sectionB), 48000);
    EXPECT_EQ (w.getStatusText(), "UNSAVED");
    w.tick();
    const auto snapshot = w.createComponentSnapshot (w.getLocalBounds());
    int waveformPixels = 0;
    for (int y = 0; y < snapshot.getHeight(); y += 2)
        for (int x = 0; x < snapshot.getWidth(); x += 2)
        {
            const auto c = snapshot.getPixelAt (x, y);
            waveformPixels += c.getBlue() > 200 && c.getGreen() > 150 && c.getRed() < 90 ? 1 : 0;
        }
    EXPECT_GT (waveformPixels, 2000) << "both lanes draw their stored waveform";

    // PLAY plays A then B over the drums: the sine at the loop level plus drum hits.
    interface.setAmplitude (0.0f);
    ASSERT_TRUE (interface.waitForAudio (100));
    ASSERT_TRUE (w.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (looper.getPlayMode(), R::aThenB);
    ASSERT_TRUE (pumpUntil ([&] { return looper.isPlaying(); }, 2000));
    ASSERT_TRUE (interface.record (2000));
    const auto& out = interface.channel (0);
    const auto rate = interface.getSampleRate();
    const auto count = (int)rate;
    const auto sine = JackTestClient::medianAmplitudeAt (out, 0, count, 440.0, rate);
    double energy = 0.0;
    for (int i = 0; i < count; ++i)
        energy += (double)out[(size_t)i] * out[(size_t)i];
    const auto sineEnergy = 0.5 * sine * sine * count;
    EXPECT_GT (sine, 0.25f * 0.2f) << "the takes play back";
    EXPECT_GT (energy, 1.3 * sineEnergy) << "and the drums play under them";
    w.handleStop();

    // The take is one undo step that empties both parts again.
    ASSERT_TRUE (w.undoLastJamEdit());
    EXPECT_FALSE (looper.hasSection (R::sectionA));
    EXPECT_FALSE (looper.hasSection (R::sectionB));
    EXPECT_EQ (w.getStatusText(), "Undid Verse and Chorus");
    window.reset();
}

TEST_F (JamWindowJackTest, APartsSceneIsSwitchedToBeforeThePartStarts)
{
    TONVIK_REQUIRE_DISPLAY();
    TONVIK_REQUIRE_JACK();
    JackTestClient interface (440.0f, 0.25f, 1);
    ASSERT_TRUE (interface.isOpen());
    AudioEngine engine;
    ASSERT_TRUE (interface.startEngine (engine));
    engine.getTransport().setBpm (240.0);
    auto& looper = engine.getRiffRecorder();

    const juce::ScopeGuard closeWindow{[this] { window.reset(); }};
    auto& w = open (engine);
    int hostScene = 2; // the rig plays Lead: starting A switches to Clean at once
    struct Switch
    {
        int scene;
        R::Section playing;
    };
    std::vector<Switch> switches;
    w.getHostSceneNames = [] { return juce::StringArray{"Clean", "Drive", "Lead", "Ambient"}; };
    w.getCurrentHostScene = [&] { return hostScene; };
    w.onSwitchHostScene = [&] (int scene)
    {
        switches.push_back ({scene, looper.getPlayingSection()});
        // What exchanging the plug-in states costs; the window learns it and switches that much earlier.
        std::this_thread::sleep_for (std::chrono::milliseconds (120));
        hostScene = scene;
    };
    w.refreshHostSceneChoices();
    w.setFormHasSectionB (true);
    w.setSceneAssignment (R::sectionA, 0);
    w.setSceneAssignment (R::sectionB, 1);
    std::vector<float> take (96000, 0.1f); // two bars, two seconds
    ASSERT_TRUE (looper.restoreSectionContent (R::sectionA, take.data(), take.data(), 96000, 2));
    ASSERT_TRUE (looper.restoreSectionContent (R::sectionB, take.data(), take.data(), 96000, 2));

    w.handlePlay(); // A then B
    auto describe = [&]
    {
        juce::String text;
        for (const auto& s : switches)
            text << s.scene << "@" << (int)s.playing << " ";
        return text;
    };
    ASSERT_TRUE (pumpUntil ([&] { return switches.size() >= 3; }, 10000))
        << describe() << "mode " << looper.getMode() << " parts " << looper.hasSection (R::sectionA)
        << looper.hasSection (R::sectionB) << " device " << engine.isDeviceRunning();
    EXPECT_EQ (switches[0].scene, 0) << "A's scene as A starts";
    EXPECT_GE (w.getSceneSwitchLatencyMs(), 100.0);
    EXPECT_EQ (switches[1].scene, 1);
    EXPECT_EQ (switches[1].playing, R::sectionA) << "B's scene is switched to while A still plays";
    EXPECT_EQ (switches[2].scene, 0) << "then A's again, with no switch back and forth in between";
    w.handleStop();
    window.reset();
}

// A message stands over the loop playing, but a take or a dub the player starts after it shows
// its state at once: the count-in is what the player must read.
TEST_F (JamWindowJackTest, ACaptureStartedAfterAMessageShowsItsStateAtOnce)
{
    TONVIK_REQUIRE_DISPLAY();
    TONVIK_REQUIRE_JACK();
    JackTestClient interface (440.0f, 0.25f, 1);
    ASSERT_TRUE (interface.isOpen());
    AudioEngine engine;
    ASSERT_TRUE (interface.startEngine (engine));
    engine.getTransport().setBpm (60.0); // a count-in bar lasts four seconds
    engine.getMetronome().setCountInBars (1);
    auto& looper = engine.getRiffRecorder();

    const juce::ScopeGuard closeWindow{[this] { window.reset(); }};
    auto& w = open (engine);
    std::vector<float> take (192000, 0.1f);
    ASSERT_TRUE (looper.restoreSectionContent (R::sectionA, take.data(), take.data(), 192000, 1));
    looper.unsavedMask.store (0); // saved: Clear asks nothing

    struct Case
    {
        const char* what;
        std::function<void()> edit;
        juce::String message;
    };
    const Case cases[] = {
        {"Clear, then REC", [&] { w.clearPart (R::sectionA); }, "Cleared Verse"},
        {"Undo, then DUB", [&] { ASSERT_TRUE (w.undoLastJamEdit()); }, "Undid Verse"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.edit();
        w.tick();
        ASSERT_EQ (w.getStatusText(), c.message);
        w.pressLoopRec (R::sectionA);
        ASSERT_TRUE (pumpUntil ([&] { return w.isCapturingAny(); }, 2000));
        w.tick();
        EXPECT_EQ (w.getStatusText(), "COUNT IN") << "mode " << looper.getMode();
        w.handleStop();
        ASSERT_TRUE (pumpUntil ([&] { return !w.isCapturingAny(); }, 2000));
    }
}

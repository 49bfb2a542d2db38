// A jam recorded on the running engine, saved, replaced by a new jam and opened again from the
// sessions list by a real click sounds as it did: the same part comes out of JACK.
#include "JamJackFixture.h"
#include "engine/JackTestClient.h"
#include "jam/JamUiPreferences.h"
#include "jam/RiffManager.h"
#include "jam/RiffRecorder.h"
#include "jam_window/JamShortcuts.h"
#include "jam_window/RiffRecorderComponent.h"
#include "look/CorvaleLookAndFeel.h"
#include "storage/UserProfileManager.h"
#include "support/PointerInput.h"
#include "support/TestSupport.h"
#include "support/Waits.h"
#include "tools/Metronome.h"

namespace
{
using R = RiffRecorder;

float takePeak (R& looper)
{
    juce::HeapBlock<float> left, right;
    int samples = 0, bars = 0;
    looper.copySectionContent (R::sectionA, left, right, samples, bars);
    float peak = 0;
    for (int i = 0; i < samples; ++i)
        peak = std::max (peak, std::abs (left[i]));
    return peak;
}

float outPeak (const std::vector<float>& out)
{
    float peak = 0;
    for (auto v : out)
        peak = std::max (peak, std::abs (v));
    return peak;
}
using tonvik::test::JackTestClient;
using tonvik::test::pumpUntil;

class JamSessionsJackTest : public JamJackTest
{
protected:
    void SetUp() override
    {
        JamJackTest::SetUp();
        UserProfileManager::ensureInitialised();
    }

    // Plays the loaded part for a second and gives the level of the 440 Hz tone that comes out.
    float playedToneLevel (RiffRecorderComponent& w, JackTestClient& interface, R& looper)
    {
        w.handlePlay();
        EXPECT_TRUE (pumpUntil ([&] { return looper.isPlaying(); }, 2000));
        EXPECT_TRUE (interface.record (1000));
        w.handleStop();
        EXPECT_TRUE (pumpUntil ([&] { return looper.getMode() == R::stopped; }, 2000));
        // The loudest tenth of a second: playback may begin a little into the recording.
        const auto& out = interface.channel (0);
        const auto window = (int)(interface.getSampleRate() / 10.0);
        float level = 0.0f;
        for (int from = 0; from + window <= (int)out.size(); from += window)
            level = std::max (level, JackTestClient::medianAmplitudeAt (out, from, window, 440.0,
                                                                        interface.getSampleRate()));
        return level;
    }
};
} // namespace

TEST_F (JamSessionsJackTest, ASavedJamReopenedFromTheListPlaysTheSamePart)
{
    TONVIK_REQUIRE_DISPLAY();
    TONVIK_REQUIRE_JACK();
    JackTestClient interface (440.0f, 0.25f, 3);
    ASSERT_TRUE (interface.isOpen());
    AudioEngine engine;
    ASSERT_TRUE (interface.startEngine (engine));
    engine.setOutputMuted (false);
    engine.getTransport().setBpm (240.0); // a bar is one second
    engine.getMetronome().setCountInBars (0);
    auto& looper = engine.getRiffRecorder();
    RiffManager library;

    auto* w = &open (engine, &library, 1700, 700);
    const juce::ScopeGuard closeWindow{[this] { window.reset(); }};

    // Record one bar of the tone on part A, without drums so that only the part sounds.
    w->setFormHasSectionB (false);
    w->barsBoxA.setSelectedId (1, juce::sendNotificationSync);
    looper.setDrumsEnabled (R::sectionA, false);
    w->pressSongRec();
    ASSERT_TRUE (pumpUntil ([&] { return looper.hasSection (R::sectionA) && !w->isCapturingAny(); }, 10000));
    w->handleStop();
    ASSERT_TRUE (pumpUntil ([&] { return looper.getMode() == R::stopped; }, 2000));
    interface.setAmplitude (0.0f); // from here on only the looper sounds
    ASSERT_TRUE (interface.waitForAudio (100));
    const auto recorded = playedToneLevel (*w, interface, looper);
    ASSERT_GT (recorded, 0.25f * 0.1f) << "the take plays; samples " << looper.getContentSamples (R::sectionA)
                                       << " out " << interface.channel (0).size() << " mode "
                                       << looper.getMode() << " level " << looper.getLoopLevelDb() << " take "
                                       << takePeak (looper) << " out " << outPeak (interface.channel (0));

    ASSERT_TRUE (w->pollJamAutoSave (juce::Time::getMillisecondCounter(), true));
    const auto saved = library.findJamIndex ("Jam 1");
    ASSERT_GE (saved, 0);
    ASSERT_TRUE (w->startNewJam());
    EXPECT_FALSE (looper.hasSection (R::sectionA)) << "the new jam starts empty";

    // A real click on the saved jam's row.
    auto& sidebar = *w->getSidebar();
    w->refreshSidebar();
    const auto row = sidebar.rowForJam (saved);
    ASSERT_GE (row, 0);
    ASSERT_TRUE (tonvik::test::waitUntilUnderPointer (sidebar.sessionList));
    const auto where = sidebar.sessionList.getRowPosition (row, true).getCentre().translated (-40, 0);
    ASSERT_TRUE (tonvik::test::clickAt (sidebar.sessionList.localPointToGlobal (where)));
    ASSERT_TRUE (pumpUntil ([&] { return w->getJamManager()->findLoadedJam() == saved; }, 5000));
    looper.setDrumsEnabled (R::sectionA, false);

    const auto reopened = playedToneLevel (*w, interface, looper);
    EXPECT_NEAR (reopened, recorded, recorded * 0.1f) << "the reopened jam sounds as recorded";
    window.reset();
}

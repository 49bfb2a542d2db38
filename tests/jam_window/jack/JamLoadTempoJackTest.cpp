// Jams loaded one after another into the Jam window over the running engine on the JACK dummy
// server, the looper's commands applied by the audio callback: each jam's loop is sized at its own
// tempo and meter whatever tempo, meter or loop mode came before, a dub keeps its take's length,
// Export loops writes the loop, and a part keeps the bars its entry stores (cropped or at a nudged
// tempo) through a reload and a restart.
#include "JamJackFixture.h"
#include "engine/JackTestClient.h"
#include "jam/RiffManager.h"
#include "jam/RiffRecorder.h"
#include "jam_window/JamPartFiles.h"
#include "storage/UserProfileManager.h"
#include "support/TestSupport.h"
#include "support/Waits.h"
#include "tools/Metronome.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>

namespace
{
using R = RiffRecorder;
using tonvik::test::JackTestClient;
using tonvik::test::pumpUntil;

// A saved jam with one 48 kHz take on part A.
struct JamSpec
{
    juce::String name;
    double bpm;
    int numerator, denominator, barsA;
    double takeSeconds;
    bool looperMode = false;
};

double wavSeconds (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    return reader != nullptr ? (double)reader->lengthInSamples / reader->sampleRate : -1.0;
}

class JamLoadTempoJackTest : public JamJackTest
{
protected:
    void SetUp() override
    {
        JamJackTest::SetUp();
        UserProfileManager::ensureInitialised();
        library = std::make_unique<RiffManager>();
    }

    void TearDown() override
    {
        window.reset();
        library.reset();
        JamJackTest::TearDown();
    }

    void addJam (const JamSpec& spec)
    {
        const auto index = library->addJam (spec.name, {});
        ASSERT_GE (index, 0);
        auto jam = *library->getJam (index);
        jam.fullSetup = true;
        jam.bpm = spec.bpm;
        jam.numerator = spec.numerator;
        jam.denominator = spec.denominator;
        jam.looperMode = spec.looperMode;
        jam.barsA = spec.barsA;
        jam.twoParts = false;
        jam.countIn = 0;
        jam.hasA = true;
        const auto samples = (int)std::lround (spec.takeSeconds * 48000.0);
        ASSERT_TRUE (jam_parts::writeWav (partFile (spec.name), samples).existsAsFile());
        ASSERT_TRUE (library->updateJam (index, jam));
    }

    juce::File partFile (const juce::String& name) const
    {
        return library->getJamSectionFile (name, R::sectionA);
    }

    // The jam's entry as the next start reads it from jams.xml.
    RiffManager::Jam storedJam (const juce::String& name) const
    {
        RiffManager fresh;
        const auto index = fresh.findJamIndex (name);
        return index >= 0 ? *fresh.getJam (index) : RiffManager::Jam();
    }

    // Loads the jam as its row in the sessions list does.
    void load (const juce::String& name)
    {
        const auto index = library->findJamIndex (name);
        ASSERT_GE (index, 0) << name;
        jam->getJamManager()->loadLibraryEntry (true, index);
        ASSERT_EQ (jam->getJamManager()->findLoadedJam(), index) << name << " loaded";
    }

    // A new window and a new library read from disk over the same engine, as after a restart.
    RiffRecorderComponent& restart (AudioEngine& engine)
    {
        window.reset();
        library = std::make_unique<RiffManager>();
        return open (engine, library.get());
    }

    double loopSeconds (const R& looper) const
    {
        return looper.getLoopLength (R::sectionA) / looper.getSampleRate();
    }

    // FILE -> Export loops with the file it proposes; the seconds written, -1 when none was.
    double exportedLoopSeconds()
    {
        juce::File written;
        jam->chooseFile = [&written] (const RiffRecorderComponent::FileRequest& request,
                                      std::function<void (juce::File)> answer)
        {
            written = request.start;
            answer (request.start);
        };
        jam->saveLoop();
        return written.existsAsFile() ? wavSeconds (written) : -1.0;
    }

    // SONG REC on the loaded part, which holds audio: one dub pass, then the automatic save.
    void dubOnce (R& looper)
    {
        jam->pressSongRec();
        ASSERT_TRUE (pumpUntil ([&] { return looper.isOverdubbing(); }, 5000)) << "the dub starts";
        ASSERT_TRUE (pumpUntil ([&] { return !jam->isCapturingAny(); }, 20000)) << "the dub ends";
        jam->handleStop();
        ASSERT_TRUE (pumpUntil ([&] { return looper.getMode() == R::stopped; }, 2000));
        ASSERT_TRUE (jam->pollJamAutoSave (juce::Time::getMillisecondCounter(), true));
    }

    std::unique_ptr<RiffManager> library;
};

constexpr double ms = 0.001;
} // namespace

// Each jam is loaded after the one before it (or first after a start at the session tempo): its
// loop is its stored bars at its own tempo and meter, Export loops writes that loop, a dub keeps
// the take's length, a level change saves the same bars, and a reload after the jam before gives
// the same loop again.
TEST_F (JamLoadTempoJackTest, ALoadedJamLoopsAtItsOwnTempoAndMeterWhateverCameBefore)
{
    TONVIK_REQUIRE_DISPLAY();
    TONVIK_REQUIRE_JACK();
    struct Case
    {
        const char* what;
        std::optional<JamSpec> before;
        double sessionBpm;
        JamSpec loaded;
        double loopSeconds;
        bool dub;
    };
    const Case cases[] = {
        {"Q at 110 after P at 120",
         JamSpec{"P", 120.0, 4, 4, 4, 8.0},
         120.0,
         {"Q", 110.0, 4, 4, 4, 8.727273},
         8.727273,
         false},
        {"S at 130 after R at 100",
         JamSpec{"R", 100.0, 4, 4, 4, 9.6},
         100.0,
         {"S", 130.0, 4, 4, 4, 7.384615},
         7.384615,
         false},
        {"R at 100 after P at 120, dubbed",
         JamSpec{"P", 120.0, 4, 4, 4, 8.0},
         120.0,
         {"R", 100.0, 4, 4, 4, 9.6},
         9.6,
         true},
        {"Q at 110 first after a start at 100",
         std::nullopt,
         100.0,
         {"Q", 110.0, 4, 4, 4, 8.727273},
         8.727273,
         false},
        {"4/4 P after 5/4 F, dubbed",
         JamSpec{"F", 120.0, 5, 4, 4, 10.0},
         120.0,
         {"P", 120.0, 4, 4, 4, 8.0},
         8.0,
         true},
        {"SYNC S at 90 after LOOPER L at 120",
         JamSpec{"L", 120.0, 4, 4, 3, 5.376, true},
         120.0,
         {"S", 90.0, 4, 4, 4, 10.666667},
         10.666667,
         false},
    };

    JackTestClient interface (440.0f, 0.25f, 3);
    ASSERT_TRUE (interface.isOpen());
    AudioEngine engine;
    ASSERT_TRUE (interface.startEngine (engine));
    const juce::ScopeGuard closeWindow{[this] { window.reset(); }};
    auto& looper = engine.getRiffRecorder();
    auto& transport = engine.getTransport();

    int number = 0;
    for (auto c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case has jams of its own in the one library, and starts as the application does:
        // an empty looper in SYNC at the session's tempo, no jam loaded.
        const auto prefix = juce::String (++number) + " ";
        if (c.before)
            c.before->name = prefix + c.before->name;
        c.loaded.name = prefix + c.loaded.name;
        if (c.before)
            addJam (*c.before);
        addJam (c.loaded);
        window.reset();
        ASSERT_TRUE (looper.clearAllSections());
        ASSERT_TRUE (looper.setFreeMode (false, 0.0));
        transport.setBpm (c.sessionBpm);
        transport.setTimeSignature (4, 4);
        auto& w = open (engine, library.get());
        const auto loadInOrder = [&]
        {
            if (c.before)
                load (c.before->name);
            load (c.loaded.name);
        };
        loadInOrder();

        EXPECT_EQ (transport.getBpm(), c.loaded.bpm);
        EXPECT_EQ (looper.getBars (R::sectionA), c.loaded.barsA);
        EXPECT_NEAR (loopSeconds (looper), c.loopSeconds, ms);
        EXPECT_NEAR (exportedLoopSeconds(), c.loopSeconds, ms) << "Export loops writes the loop";

        if (c.dub)
        {
            dubOnce (looper);
            EXPECT_NEAR (wavSeconds (partFile (c.loaded.name)), c.loaded.takeSeconds, ms)
                << "the dub keeps the take's length";
        }
        w.loopLevelSlider.setValue (w.loopLevelSlider.getValue() - 3.0, juce::sendNotificationSync);
        ASSERT_TRUE (w.pollJamAutoSave (juce::Time::getMillisecondCounter(), true));
        EXPECT_EQ (storedJam (c.loaded.name).barsA, c.loaded.barsA) << "jams.xml keeps the bars";

        loadInOrder();
        EXPECT_EQ (looper.getBars (R::sectionA), c.loaded.barsA) << "after a reload";
        EXPECT_NEAR (loopSeconds (looper), c.loopSeconds, ms) << "after a reload";
    }
}

// A part's bars box set below its take crops the loop, and a take a hair longer than its bars at a
// nudged tempo keeps its bars: both stay so after another jam and back and after a restart.
TEST_F (JamLoadTempoJackTest, APartKeepsItsStoredBarsThroughAReloadAndARestart)
{
    TONVIK_REQUIRE_DISPLAY();
    TONVIK_REQUIRE_JACK();
    struct Case
    {
        const char* what;
        JamSpec verse;
        int cropTo; // 0: the bars box is left alone
        int bars;
        double loopSeconds;
    };
    const Case cases[] = {
        {"a 4-bar Verse cropped to 2", {"Verse", 120.0, 4, 4, 4, 8.0}, 2, 2, 4.0},
        {"a 4-bar Verse at 121 after a nudge from 120", {"Verse", 121.0, 4, 4, 4, 8.0}, 0, 4, 7.933884},
    };

    JackTestClient interface (440.0f, 0.0f, 3);
    ASSERT_TRUE (interface.isOpen());
    AudioEngine engine;
    ASSERT_TRUE (interface.startEngine (engine));
    const juce::ScopeGuard closeWindow{[this] { window.reset(); }};
    auto& looper = engine.getRiffRecorder();
    addJam ({"Other", 100.0, 3, 4, 2, 3.6});

    int number = 0;
    for (auto c : cases)
    {
        SCOPED_TRACE (c.what);
        c.verse.name = juce::String (++number) + " " + c.verse.name;
        addJam (c.verse);
        auto* w = &restart (engine);
        load (c.verse.name);
        if (c.cropTo > 0)
        {
            w->barsBoxA.setSelectedId (c.cropTo, juce::sendNotificationSync);
            EXPECT_EQ (storedJam (c.verse.name).barsA, c.cropTo) << "jams.xml has the crop at once";
        }
        EXPECT_EQ (looper.getBars (R::sectionA), c.bars);
        EXPECT_NEAR (loopSeconds (looper), c.loopSeconds, ms);

        load ("Other");
        load (c.verse.name);
        w->updateFromState();
        EXPECT_EQ (looper.getBars (R::sectionA), c.bars) << "after another jam and back";
        EXPECT_EQ (w->barsBoxA.getSelectedId(), c.bars) << "after another jam and back";
        EXPECT_NEAR (loopSeconds (looper), c.loopSeconds, ms) << "after another jam and back";
        EXPECT_NEAR (exportedLoopSeconds(), c.loopSeconds, ms) << "Export loops writes the loop";

        engine.getTransport().setBpm (100.0);
        w = &restart (engine);
        load (c.verse.name);
        EXPECT_EQ (looper.getBars (R::sectionA), c.bars) << "after a restart";
        EXPECT_NEAR (loopSeconds (looper), c.loopSeconds, ms) << "after a restart";
        EXPECT_EQ (storedJam (c.verse.name).barsA, c.bars) << "after a restart";
    }
}

// Jams loaded one after another into the Jam window over the running engine on the JACK dummy
// server, the looper's commands applied by the audio callback: each jam's loop is sized at its own
// tempo and meter whatever tempo, meter or loop mode came before, a dub keeps its take's length,
// Export loops writes the loop, and a part keeps the bars its entry stores (cropped or at a nudged
// tempo) through a reload and a restart.
#include "JamJackFixture.h"
#include "engine/JackTestClient.h"
#include "jam/PartBars.h"
#include "jam/RiffManager.h"
#include "jam/RiffRecorder.h"
#include "jam_window/JamPartFiles.h"
#include "jam_window/RiffEditorComponent.h"
#include "storage/UserProfileManager.h"
#include "support/TestSupport.h"
#include "support/Waits.h"
#include "tools/Metronome.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <iterator>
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

// The largest difference between the file's samples from..to seconds and the take a JamSpec
// writes (jam_parts::writeWav); -1 when the file is shorter or cannot be read.
double differenceFromTake (const juce::File& file, double from, double to)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    const auto first = (int)std::lround (from * 48000.0), last = (int)std::lround (to * 48000.0);
    if (reader == nullptr || reader->lengthInSamples < last || last <= first)
        return -1.0;
    juce::AudioBuffer<float> audio (2, last - first);
    reader->read (&audio, 0, last - first, first, true, true);
    double worst = 0.0;
    for (int i = first; i < last; ++i)
        for (int c = 0; c < 2; ++c)
            worst = juce::jmax (worst, std::abs (audio.getSample (c, i - first) - 0.3 * std::sin (0.05 * i)));
    return worst;
}

// The loudest sample of the file from that second on (-1 when it cannot be read).
double peakFrom (const juce::File& file, double from)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    const auto first = (juce::int64)std::lround (from * 48000.0);
    if (reader == nullptr || reader->lengthInSamples < first)
        return -1.0;
    juce::Range<float> ranges[2];
    reader->readMaxLevels (first, reader->lengthInSamples - first, ranges, 2);
    return juce::jmax (ranges[0].getEnd(), -ranges[0].getStart(), ranges[1].getEnd(), -ranges[1].getStart());
}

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
        engine.reset();
        interface.reset();
        library.reset();
        JamJackTest::TearDown();
    }

    // The engine running on the JACK server with the test's client as its audio interface, a tone
    // of that level on its input; null when either cannot start. The window closes before it stops.
    AudioEngine* startEngine (float inputLevel)
    {
        interface = std::make_unique<JackTestClient> (440.0f, inputLevel, 3);
        engine = std::make_unique<AudioEngine>();
        return interface->isOpen() && interface->startEngine (*engine) ? engine.get() : nullptr;
    }

    // Each row of a table gets jams of its own in the one library ("1 Q", "2 Q"...).
    juce::String nextRowPrefix() { return juce::String (++rows) + " "; }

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

    // Part A plays that many bars in a loop of that many seconds (to the millisecond).
    void expectLoop (const R& looper, int bars, double seconds, const char* when) const
    {
        EXPECT_EQ (looper.getBars (R::sectionA), bars) << when;
        EXPECT_NEAR (loopSeconds (looper), seconds, 0.001) << when;
    }

    // FILE -> Export loops with the file it proposes; the seconds written, -1 when none was.
    double exportedLoopSeconds (juce::File* file = nullptr)
    {
        juce::File written;
        jam->chooseFile = [&written] (const RiffRecorderComponent::FileRequest& request,
                                      std::function<void (juce::File)> answer)
        {
            written = request.start;
            answer (request.start);
        };
        jam->saveLoop();
        if (file != nullptr)
            *file = written;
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
    std::unique_ptr<JackTestClient> interface;
    std::unique_ptr<AudioEngine> engine;
    int rows = 0;
};

// The jam the rows load in between theirs.
const JamSpec other{"Other", 100.0, 3, 4, 2, 3.6};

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

    auto* running = startEngine (0.25f);
    ASSERT_NE (running, nullptr);
    auto& engine = *running;
    auto& looper = engine.getRiffRecorder();
    auto& transport = engine.getTransport();

    for (auto c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case has jams of its own in the one library, and starts as the application does:
        // an empty looper in SYNC at the session's tempo, no jam loaded.
        const auto prefix = nextRowPrefix();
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
        expectLoop (looper, c.loaded.barsA, c.loopSeconds, "loaded");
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
        expectLoop (looper, c.loaded.barsA, c.loopSeconds, "after a reload");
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

    auto* running = startEngine (0.0f);
    ASSERT_NE (running, nullptr);
    auto& engine = *running;
    auto& looper = engine.getRiffRecorder();
    addJam (other);

    for (auto c : cases)
    {
        SCOPED_TRACE (c.what);
        c.verse.name = nextRowPrefix() + c.verse.name;
        addJam (c.verse);
        auto* w = &restart (engine);
        load (c.verse.name);
        if (c.cropTo > 0)
        {
            w->barsBoxA.setSelectedId (c.cropTo, juce::sendNotificationSync);
            EXPECT_EQ (storedJam (c.verse.name).barsA, c.cropTo) << "jams.xml has the crop at once";
        }
        expectLoop (looper, c.bars, c.loopSeconds, "loaded");

        load (other.name);
        load (c.verse.name);
        w->updateFromState();
        expectLoop (looper, c.bars, c.loopSeconds, "after another jam and back");
        EXPECT_EQ (w->barsBoxA.getSelectedId(), c.bars) << "after another jam and back";
        EXPECT_NEAR (exportedLoopSeconds(), c.loopSeconds, ms) << "Export loops writes the loop";

        engine.getTransport().setBpm (100.0);
        w = &restart (engine);
        load (c.verse.name);
        expectLoop (looper, c.bars, c.loopSeconds, "after a restart");
        EXPECT_EQ (storedJam (c.verse.name).barsA, c.bars) << "after a restart";
    }
}

// The table below runs in parts, each a test of its own: its rows play in real time, and the whole
// table would hold the server past a single test's time limit.
class JamLoadTempoTableTest : public JamLoadTempoJackTest, public ::testing::WithParamInterface<int>
{
};
constexpr int tableParts = 6;

// Every path that sets a part's bars or its jam's tempo, meter or loop mode, on a jam with a take,
// with the audio blocks running: the live loop, jams.xml, Export loops and a reload give the same
// bars and loop, and the take stays whole (in the looper and in its file) except where the user's
// bars box crops it or a nudged tempo rounds it.
TEST_P (JamLoadTempoTableTest, EveryPathGivesAPartTheBarsItsTakeFillsAndAReloadAgrees)
{
    TONVIK_REQUIRE_DISPLAY();
    TONVIK_REQUIRE_JACK();
    struct Steps
    {
        RiffRecorderComponent& window;
        RiffEditorComponent& manager;
        R& looper;
        int index;
        Transport& transport;
        Metronome& metronome;
    };
    struct Path
    {
        const char* what;
        JamSpec jam;
        bool loadFirst; // the jam is loaded before the path's steps
        std::function<void (Steps&)> act;
        int bars;
        double bpm, loopSeconds;
        double takeSeconds; // what must stay of the take (0: the take as recorded on the path)
        bool dubAndUndo = false;
        // The part's file holds the jam's take from this second to its end (-1: not checked).
        double takeFrom = -1.0;
        // Export loops is silent from this second on (0: not checked): a crop plays no audio past it.
        double silentFrom = 0.0;
    };
    const auto manager = [] (Steps& s)
    {
        s.window.showManager (true);
        s.manager.editLibraryEntry (true, s.index);
    };
    const auto done = [] (Steps& s) { s.window.doneButton.onClick(); };
    // A take of part A with count-in off, ended by the looper (SYNC) or by the player (LOOPER) once
    // the given seconds are recorded; during applies its steps once the take runs.
    const auto take = [] (Steps& s, double endAfter, const std::function<void()>& during)
    {
        s.looper.setCountInBars (0);
        s.looper.startRecording();
        ASSERT_TRUE (pumpUntil ([&] { return s.looper.isRecording(); }, 5000));
        during();
        if (endAfter > 0.0)
        {
            ASSERT_TRUE (
                pumpUntil ([&] { return s.looper.getWritePosition() >= endAfter * 48000.0; }, 10000));
            s.looper.spaceAction();
        }
        ASSERT_TRUE (pumpUntil ([&] { return !s.window.isCapturingAny(); }, 10000));
        s.window.updateFromState();
    };
    // The Manager's MODE SONG and TEMPO set while a LOOPER take runs, applied as the take ends.
    // bpm null: MODE alone.
    const auto heldThroughATake = [&] (double takeSeconds, const char* bpm)
    {
        return [&take, &manager, takeSeconds, bpm] (Steps& s)
        {
            take (s, takeSeconds,
                  [&]
                  {
                      manager (s);
                      s.manager.modeBox.setSelectedId (1, juce::sendNotificationSync);
                      if (bpm != nullptr)
                          s.manager.tempoLabel.setText (bpm, juce::sendNotificationSync);
                      s.window.showManager (false);
                  });
        };
    };
    const auto tempo = [] (Steps& s, double bpm)
    { s.window.tempoStepper.setValue (bpm, juce::sendNotificationSync); };
    const auto dub = [this] (Steps& s) { dubOnce (s.looper); };
    const auto undo = [] (Steps& s)
    {
        ASSERT_TRUE (s.window.undoLastJamEdit());
        s.window.updateFromState();
    };
    // The part's CLEAR, a tempo change, then Undo.
    const auto undoOfClearAfter = [&tempo, &undo] (double bpm)
    {
        return [&tempo, &undo, bpm] (Steps& s)
        {
            s.window.clearPart (R::sectionA, true);
            tempo (s, bpm);
            undo (s);
        };
    };
    // The window says the part plays its first 12 bars.
    const auto saysFirst12Bars = [] (Steps& s)
    {
        EXPECT_TRUE (pumpUntil (
            [&]
            {
                s.window.updateFromState();
                return s.window.getStatusText().contains ("first 12 bars");
            },
            3000))
            << s.window.getStatusText();
    };
    const auto crop = [] (Steps& s, int bars)
    { s.window.barsBoxA.setSelectedId (bars, juce::sendNotificationSync); };
    // SONG REC with the tempo set while its count-in runs, while it waits for its bar, or during it.
    enum class DubStage
    {
        countIn,
        waiting,
        dubbing
    };
    const auto tempoDuringADub = [&tempo] (double bpm, DubStage stage)
    {
        return [&tempo, bpm, stage] (Steps& s)
        {
            s.metronome.setCountInBars (stage == DubStage::countIn ? 1 : 0);
            if (stage == DubStage::waiting)
            {
                s.window.handlePlay();
                ASSERT_TRUE (pumpUntil ([&] { return s.looper.isPlaying(); }, 5000));
            }
            s.window.pressSongRec();
            ASSERT_TRUE (pumpUntil (
                [&]
                {
                    return stage == DubStage::countIn   ? s.looper.isCountingIn()
                           : stage == DubStage::waiting ? s.looper.isOverdubPending()
                                                        : s.looper.isOverdubbing();
                },
                5000));
            tempo (s, bpm);
            ASSERT_TRUE (pumpUntil ([&] { return s.looper.isOverdubbing(); }, 20000)) << "the dub starts";
            ASSERT_TRUE (pumpUntil ([&] { return !s.window.isCapturingAny(); }, 20000)) << "the dub ends";
            s.window.handleStop();
            s.metronome.setCountInBars (0);
        };
    };

    const JamSpec q{"Q", 120.0, 4, 4, 4, 8.0};
    const JamSpec eightBars{"E", 120.0, 4, 4, 8, 16.0};
    const Path paths[] = {
        {"a load", q, true, [] (Steps&) {}, 4, 120.0, 8.0, 8.0},
        {"a crop to 2 bars", q, true,
         [] (Steps& s) { s.window.barsBoxA.setSelectedId (2, juce::sendNotificationSync); }, 2, 120.0, 4.0,
         8.0},
        {"a nudge 120 -> 121", q, true, [&] (Steps& s) { tempo (s, 121.0); }, 4, 121.0, 7.933884, 8.0},
        {"a faster tempo 120 -> 180, dubbed and undone", q, true, [&] (Steps& s) { tempo (s, 180.0); }, 6,
         180.0, 8.0, 8.0, true},
        {"a slower tempo 120 -> 90", q, true, [&] (Steps& s) { tempo (s, 90.0); }, 3, 90.0, 8.0, 8.0},
        {"a slower tempo 120 -> 100", q, true, [&] (Steps& s) { tempo (s, 100.0); }, 4, 100.0, 9.6, 8.0},
        {"a meter change 4/4 -> 3/4", q, true,
         [] (Steps& s) { s.window.meterBox.setSelectedId (304, juce::sendNotificationSync); }, 6, 120.0, 9.0,
         8.0},
        {"the Manager's TEMPO 180 on a jam not loaded", q, false,
         [&] (Steps& s)
         {
             manager (s);
             s.manager.tempoLabel.setText ("180", juce::sendNotificationSync);
             EXPECT_EQ (s.manager.barsBoxA.getSelectedId(), 6) << "the form shows the bars";
             done (s);
         },
         6, 180.0, 8.0, 8.0},
        {"the window's LOOPER -> SONG",
         {"L", 120.0, 4, 4, 4, 5.5, true},
         true,
         [] (Steps& s) { s.window.setLoopMode (false); },
         3,
         130.909091,
         5.5,
         5.5},
        {"the Manager's LOOPER -> SONG on a jam not loaded",
         {"L", 120.0, 4, 4, 4, 5.627, true},
         false,
         [&] (Steps& s)
         {
             manager (s);
             s.manager.modeBox.setSelectedId (1, juce::sendNotificationSync);
             EXPECT_EQ (s.manager.barsBoxA.getSelectedId(), 3) << "the form shows the bars";
             EXPECT_EQ (s.manager.tempoLabel.getText(), "128");
             done (s);
         },
         3,
         127.954505,
         5.627,
         5.627},
        {"the Manager's SONG and TEMPO 90 held through a LOOPER take",
         {"H", 120.0, 4, 4, 4, 0.0, true},
         true,
         heldThroughATake (2.0, "90"),
         1,
         90.0,
         2.666667,
         0.0},
        // 8.18 s fills 4 bars at 120 within the nudge's share, but 6.135 bars at 180: left at 120
        // first, the loop would keep 8.0 s of the take and give 6 bars at 180.
        {"the Manager's SONG and TEMPO 180 held through a LOOPER take of just over 4 bars at 120",
         {"H", 120.0, 4, 4, 4, 0.0, true},
         true,
         heldThroughATake (8.18, "180"),
         7,
         180.0,
         9.333333,
         0.0},
        {"a nudge 240 -> 242 during a SYNC take of 2 bars",
         {"T", 240.0, 4, 4, 2, 0.0},
         true,
         [&] (Steps& s) { take (s, 0.0, [&] { tempo (s, 242.0); }); },
         2,
         242.0,
         1.983471,
         0.0},
        // bpm 0: the tempo the take fits, as the window's own LOOPER -> SONG gives it; the loop is the
        // take whole.
        {"the Manager's SONG alone held through a LOOPER take",
         {"H", 120.0, 4, 4, 4, 0.0, true},
         true,
         heldThroughATake (8.053, nullptr),
         4,
         0.0,
         0.0,
         0.0},
        // Undo of CLEAR gives the part back as it was kept, sized at the tempo in force.
        {"Undo of CLEAR after TEMPO 180, dubbed and undone", q, true, undoOfClearAfter (180.0), 6, 180.0, 8.0,
         8.0, true, 0.0},
        {"Undo of CLEAR after TEMPO 90", q, true, undoOfClearAfter (90.0), 3, 90.0, 8.0, 8.0, false, 0.0},
        // Undo of a dub gives the part before the dub, sized at the tempo in force.
        {"a dub at 120, TEMPO 100, Undo", q, true,
         [&] (Steps& s)
         {
             dub (s);
             tempo (s, 100.0);
             undo (s);
         },
         4, 100.0, 9.6, 8.0, false, 0.0},
        {"TEMPO 100, a dub, TEMPO 120, Undo", q, true,
         [&] (Steps& s)
         {
             tempo (s, 100.0);
             dub (s);
             tempo (s, 120.0);
             undo (s);
         },
         4, 120.0, 8.0, 8.0, false, 0.0},
        // A dub's end sizes the part by the rule at the tempo in force.
        {"TEMPO 180 during a dub", q, true, tempoDuringADub (180.0, DubStage::dubbing), 6, 180.0, 8.0, 8.0},
        {"TEMPO 100 during a dub's count-in", q, true, tempoDuringADub (100.0, DubStage::countIn), 4, 100.0,
         9.6, 8.0},
        {"TEMPO 100 while a dub waits for its bar", q, true, tempoDuringADub (100.0, DubStage::waiting), 4,
         100.0, 9.6, 8.0},
        // The part plays its first 12 bars; its file keeps the rest through a dub.
        {"an 8-bar take of 16 s at TEMPO 200, dubbed and undone", eightBars, true,
         [&] (Steps& s)
         {
             tempo (s, 200.0);
             saysFirst12Bars (s);
         },
         12, 200.0, 14.4, 16.0, true, 0.0},
        // A part at 12 bars already comes to play part of its take with no change of bars.
        {"a 12-bar take of 14.4 s at 200, TEMPO 250",
         {"T", 200.0, 4, 4, 12, 14.4},
         true,
         [&] (Steps& s)
         {
             tempo (s, 250.0);
             saysFirst12Bars (s);
         },
         12,
         250.0,
         11.52,
         14.4},
        {"an 8-bar take of 16 s at TEMPO 200, a dub, TEMPO 120", eightBars, true,
         [&] (Steps& s)
         {
             tempo (s, 200.0);
             dub (s);
             tempo (s, 120.0);
         },
         8, 120.0, 16.0, 16.0, false, 14.4},
        // The rounding's tail stays in the file through a dub.
        {"a 10 s take at TEMPO 50, dubbed and undone",
         {"R", 120.0, 4, 4, 5, 10.0},
         true,
         [&] (Steps& s) { tempo (s, 50.0); },
         2,
         50.0,
         9.6,
         10.0,
         true,
         0.0},
        // A crop plays the take up to the crop point and silence to the bar line, at any tempo.
        {"a crop to 2 bars, TEMPO 90", q, true,
         [&] (Steps& s)
         {
             crop (s, 2);
             tempo (s, 90.0);
         },
         2, 90.0, 5.333333, 8.0, false, 0.0, 4.0},
        {"a crop to 2 bars, TEMPO 90, a reload, TEMPO 120", q, true,
         [&] (Steps& s)
         {
             crop (s, 2);
             tempo (s, 90.0);
             ASSERT_TRUE (s.window.pollJamAutoSave (juce::Time::getMillisecondCounter(), true));
             load (other.name);
             load (library->getJamName (s.index));
             tempo (s, 120.0);
         },
         2, 120.0, 4.0, 8.0, false, 0.0, 4.0},
        // The user's own bars are kept: lengthened bars, a SYNC take stopped early.
        {"the bars box at 6, TEMPO 121", q, true,
         [&] (Steps& s)
         {
             crop (s, 6);
             tempo (s, 121.0);
         },
         6, 121.0, 11.900826, 8.0},
        {"the bars box at 6, a tempo set outside JAM", q, true,
         [&] (Steps& s)
         {
             crop (s, 6);
             // PLAY's metronome while the Jam window is hidden.
             window->setVisible (false);
             s.transport.setBpm (100.0);
             EXPECT_TRUE (pumpUntil ([&] { return s.looper.getBars (R::sectionA) == 5; }, 3000));
             ASSERT_TRUE (s.window.pollJamAutoSave (juce::Time::getMillisecondCounter(), true));
             const auto stored = storedJam (library->getJamName (s.index));
             EXPECT_EQ (stored.barsA, 6) << "jams.xml keeps the jam's bars";
             EXPECT_NEAR (stored.bpm, 120.0, 0.001) << "jams.xml keeps the jam's tempo";
             s.transport.setBpm (120.0);
             window->setVisible (true);
         },
         6, 120.0, 12.0, 8.0},
        {"a SYNC take of 4 bars stopped after 3.5 s, TEMPO 121",
         {"T", 120.0, 4, 4, 4, 0.0},
         true,
         [&] (Steps& s)
         {
             take (s, 3.5, [] {});
             tempo (s, 121.0);
         },
         4,
         121.0,
         7.933884,
         0.0},
    };

    auto* running = startEngine (0.25f);
    ASSERT_NE (running, nullptr);
    auto& engine = *running;
    auto& looper = engine.getRiffRecorder();
    auto& transport = engine.getTransport();
    engine.getMetronome().setCountInBars (0);
    addJam (other);

    const auto count = (int)std::size (paths);
    for (auto i = count * GetParam() / tableParts; i < count * (GetParam() + 1) / tableParts; ++i)
    {
        auto path = paths[i];
        SCOPED_TRACE (path.what);
        path.jam.name = nextRowPrefix() + path.jam.name;
        addJam (path.jam);
        if (path.jam.takeSeconds <= 0.0)
        {
            // A jam whose take the path records.
            auto entry = storedJam (path.jam.name);
            entry.hasA = false;
            ASSERT_TRUE (partFile (path.jam.name).deleteFile());
            ASSERT_TRUE (library->updateJam (library->findJamIndex (path.jam.name), entry));
        }
        transport.setBpm (120.0);
        transport.setTimeSignature (4, 4);
        auto& w = restart (engine);
        load (path.loadFirst ? path.jam.name : other.name);
        Steps steps{w,         *w.getJamManager(),   looper, library->findJamIndex (path.jam.name),
                    transport, engine.getMetronome()};
        path.act (steps);
        if (::testing::Test::HasFatalFailure())
            return;
        w.showManager (false);
        if (jam->getJamManager()->findLoadedJam() != library->findJamIndex (path.jam.name))
            load (path.jam.name);
        if (path.bpm <= 0.0)
        {
            double fits = 0.0;
            int bars = 0;
            const auto take = looper.getContentSamples (R::sectionA) / 48000.0;
            ASSERT_TRUE (PartBars::songTempoFromLoop (take, 4, fits, bars));
            path.bpm = fits;
            path.loopSeconds = take;
        }
        const auto kept =
            path.takeSeconds > 0.0 ? path.takeSeconds : looper.getContentSamples (R::sectionA) / 48000.0;

        // Live, read while the blocks run.
        EXPECT_TRUE (pumpUntil (
            [&]
            {
                return looper.getBars (R::sectionA) == path.bars &&
                       std::abs (loopSeconds (looper) - path.loopSeconds) < ms;
            },
            3000))
            << "live: " << looper.getBars (R::sectionA) << " bars, " << loopSeconds (looper) << " s";
        EXPECT_NEAR (transport.getBpm(), path.bpm, 0.001);
        EXPECT_GE (looper.getContentSamples (R::sectionA) / 48000.0, kept - ms) << "the take stays whole";

        // jams.xml and Export loops.
        ASSERT_TRUE (w.pollJamAutoSave (juce::Time::getMillisecondCounter(), true));
        const auto stored = storedJam (path.jam.name);
        EXPECT_EQ (stored.barsA, path.bars) << "jams.xml";
        EXPECT_NEAR (stored.bpm, path.bpm, 0.001) << "jams.xml";
        EXPECT_FALSE (stored.looperMode);
        juce::File exported;
        EXPECT_NEAR (exportedLoopSeconds (&exported), path.loopSeconds, ms) << "Export loops writes the loop";
        if (path.silentFrom > 0.0)
        {
            EXPECT_EQ (peakFrom (exported, path.silentFrom), 0.0) << "nothing plays past the crop";
        }
        EXPECT_GE (wavSeconds (partFile (path.jam.name)), kept - ms) << "the take's file stays whole";
        // The take's own samples, where no dub went.
        const auto takeIs = [&] (double from, const char* when)
        {
            if (path.jam.takeSeconds > 0.0 && from >= 0.0 && from < path.jam.takeSeconds)
            {
                EXPECT_NEAR (differenceFromTake (partFile (path.jam.name), from, path.jam.takeSeconds), 0.0,
                             1.0e-4)
                    << when << ": the file holds the take from " << from << " s";
            }
        };
        takeIs (path.takeFrom, "after the path");

        if (path.dubAndUndo)
        {
            dubOnce (looper);
            EXPECT_GE (wavSeconds (partFile (path.jam.name)), kept - ms)
                << "the dub keeps the part's file whole";
            takeIs (path.loopSeconds, "after a dub");
            ASSERT_TRUE (w.undoLastJamEdit());
            EXPECT_TRUE (pumpUntil (
                [&]
                {
                    return looper.getBars (R::sectionA) == path.bars &&
                           std::abs (loopSeconds (looper) - path.loopSeconds) < ms;
                },
                3000))
                << "after Undo: " << looper.getBars (R::sectionA) << " bars, " << loopSeconds (looper)
                << " s";
            ASSERT_TRUE (w.pollJamAutoSave (juce::Time::getMillisecondCounter(), true));
            EXPECT_NEAR (wavSeconds (partFile (path.jam.name)), kept, ms) << "Undo gives the take back";
            takeIs (0.0, "after Undo of the dub");
        }

        // Another jam and back, then a restart.
        load (other.name);
        load (path.jam.name);
        expectLoop (looper, path.bars, path.loopSeconds, "after a reload");
        restart (engine);
        load (path.jam.name);
        expectLoop (looper, path.bars, path.loopSeconds, "after a restart");
    }
}

INSTANTIATE_TEST_SUITE_P (Rows, JamLoadTempoTableTest, ::testing::Range (0, tableParts));

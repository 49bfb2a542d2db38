// The loaded jam's tempo while the Jam window is hidden, over a running device on the JACK server:
// a tempo or meter set in PLAY (the metronome panel, its TAP, a MIDI tap) is not written into the
// jam, and back in JAM the jam plays at its own tempo and the length of its take. A tempo that
// changes the parts' bars leaves the Jam window's width, and its transport, where they were.
#include "MainJackHarness.h"

#include "jam/RiffManager.h"
#include "jam/RiffRecorder.h"
#include "jam_window/RiffRecorderComponent.h"
#include "main/AppModes.h"
#include "main/JamWindow.h"
#include "support/PointerInput.h"
#include "tool_panels/MetronomeComponent.h"

#include <functional>
#include <vector>

using tonvik::test::pumpUntil;
using Mode = MainComponent::AppMode;
using R = RiffRecorder;

namespace
{
class MainJamTempoTest : public MainJackTest
{
protected:
    const RiffManager& library() { return main().getModes().getJamLibrary(); }
    RiffRecorderComponent& jam() { return *main().getModes().jamContent(); }
    R& looper() { return engine->getRiffRecorder(); }

    // The main window with room on its left for the Jam window, so it covers none of its buttons,
    // over an engine running on the JACK server.
    bool startBesideTheJamWindow()
    {
        buildMain();
        window->setTopLeftPosition (1000, 60);
        client = std::make_unique<tonvik::test::JackTestClient>();
        return client->startEngine (*engine);
    }

    // The jam's entry as jams.xml holds it on disk, as the next start reads it.
    std::unique_ptr<juce::XmlElement> storedEntry (const juce::String& name)
    {
        auto root = juce::XmlDocument::parse (library().getJamIndexFile());
        if (root == nullptr)
            return {};
        for (auto* e : root->getChildWithTagNameIterator ("JAM"))
            if (e->getStringAttribute ("name") == name)
                return std::make_unique<juce::XmlElement> (*e);
        return {};
    }

    // Waits until the Jam window's automatic save polled well after everything it could save
    // had rested its 500 ms.
    bool autoSaveHadItsChance()
    {
        const auto from = juce::Time::getMillisecondCounter();
        return pumpUntil ([&] { return (juce::int32) (jam().getLastAutoSavePoll() - from) >= 1500; }, 10000);
    }
};
} // namespace

TEST_F (MainJamTempoTest, ATempoSetInPlayStaysOutOfTheLoadedJamWhichPlaysAtItsOwnTempoBackInJam)
{
    TONVIK_REQUIRE_DISPLAY();
    TONVIK_REQUIRE_JACK();
    ASSERT_TRUE (startBesideTheJamWindow());
    main().setToolVisible (MainComponent::ToolPanel::metronome, true);
    auto& transport = engine->getTransport();

    // A jam at 110 with a 4-bar take, saved by the Jam window as it is played.
    ASSERT_TRUE (clickMode (Mode::Jam));
    auto& w = jam();
    w.tempoStepper.setValue (110.0, juce::sendNotificationSync);
    ASSERT_TRUE (pumpUntil ([&] { return looper().snapshot().bpm == 110.0; }, 3000));
    const auto takeSamples = looper().snapshot().samplesForBars (4);
    std::vector<float> take ((size_t)takeSamples, 0.3f);
    ASSERT_TRUE (looper().restoreSectionContent (R::sectionA, take.data(), take.data(), takeSamples, 4));
    const auto loopLength = looper().getLoopLength (R::sectionA);
    ASSERT_EQ (loopLength, takeSamples);
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            const auto index = library().findJamIndex ("Jam 1");
            return index >= 0 && w.getJamManager()->findLoadedJam() == index &&
                   library().getJam (index)->hasA;
        },
        5000));
    ASSERT_DOUBLE_EQ (storedEntry ("Jam 1")->getDoubleAttribute ("bpm"), 110.0);

    // In PLAY the metronome panel's stepper and its TAP set the tempo, its box the meter, and a
    // MIDI tap or a Practice routine sets the transport's tempo straight.
    ASSERT_TRUE (clickMode (Mode::Play));
    ASSERT_FALSE (w.isShowing());
    auto* panel = findChild<MetronomeComponent> (main());
    ASSERT_NE (panel, nullptr);
    auto* faster =
        findChildWhere<juce::Button> (*panel, [] (juce::Button& b) { return b.getButtonText() == ">"; });
    ASSERT_NE (faster, nullptr);
    faster->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return transport.getBpm() == 111.0; }, 2000));
    ASSERT_TRUE (autoSaveHadItsChance());
    EXPECT_DOUBLE_EQ (storedEntry ("Jam 1")->getDoubleAttribute ("bpm"), 110.0) << "the stepper";

    panel->registerTapAt (1000);
    panel->registerTapAt (1600);
    ASSERT_DOUBLE_EQ (transport.getBpm(), 100.0);
    auto* meter = findChild<juce::ComboBox> (*panel);
    ASSERT_NE (meter, nullptr);
    meter->setSelectedId (304, juce::sendNotificationSync);
    ASSERT_EQ (transport.getBeatsPerBar(), 3);
    ASSERT_TRUE (autoSaveHadItsChance());
    EXPECT_DOUBLE_EQ (storedEntry ("Jam 1")->getDoubleAttribute ("bpm"), 110.0) << "TAP";
    EXPECT_EQ (storedEntry ("Jam 1")->getIntAttribute ("numerator"), 4) << "the meter";
    // The live loop follows 100 BPM in 3/4 (5 bars), but the jam keeps the bars of its own tempo.
    EXPECT_EQ (storedEntry ("Jam 1")->getIntAttribute ("barsA"), 4) << "the meter";

    transport.setBpm (97.0);
    ASSERT_TRUE (autoSaveHadItsChance());
    EXPECT_DOUBLE_EQ (storedEntry ("Jam 1")->getDoubleAttribute ("bpm"), 110.0) << "a MIDI tap";
    EXPECT_DOUBLE_EQ (library().getJam (library().findJamIndex ("Jam 1"))->bpm, 110.0);

    // Back in JAM the jam plays at its own tempo and meter, its loop the length of its take.
    ASSERT_TRUE (clickMode (Mode::Jam));
    ASSERT_TRUE (pumpUntil ([&] { return transport.getBpm() == 110.0; }, 2000)) << transport.getBpm();
    EXPECT_EQ (transport.getBeatsPerBar(), 4);
    EXPECT_EQ (w.getJamManager()->findLoadedJam(), library().findJamIndex ("Jam 1"));
    ASSERT_TRUE (pumpUntil ([&] { return w.tempoStepper.getValue() == 110.0; }, 2000));
    w.handlePlay();
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            const auto state = looper().snapshot();
            return looper().isPlaying() && state.bpm == 110.0 && state.beatsPerBar == 4;
        },
        3000));
    EXPECT_EQ (looper().getLoopLength (R::sectionA), loopLength);
    EXPECT_EQ (looper().getBars (R::sectionA), 4);
    ASSERT_TRUE (autoSaveHadItsChance());
    EXPECT_DOUBLE_EQ (storedEntry ("Jam 1")->getDoubleAttribute ("bpm"), 110.0);
    EXPECT_EQ (storedEntry ("Jam 1")->getIntAttribute ("numerator"), 4);
    w.handleStop();
}

// Only the bars box and the window's own edge change the Jam window's width for a part's bars:
// a tempo, a meter or a take that changes the bars leaves the transport's buttons where the
// pointer found them, so a click right after lands on the same button.
TEST_F (MainJamTempoTest, ABarsChangeNotAskedInTheBarsBoxLeavesTheTransportWhereItWas)
{
    TONVIK_REQUIRE_DISPLAY();
    TONVIK_REQUIRE_JACK();
    ASSERT_TRUE (startBesideTheJamWindow());
    auto& transport = engine->getTransport();

    ASSERT_TRUE (clickMode (Mode::Jam));
    auto& w = jam();
    auto* jamWindow = main().getModes().getJamWindow();
    ASSERT_NE (jamWindow, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return jamWindow->isShowing(); }, 3000));
    w.twoLoopsButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return looper().isSectionBEnabled(); }, 2000));
    w.tempoStepper.setValue (120.0, juce::sendNotificationSync);
    ASSERT_TRUE (pumpUntil ([&] { return looper().snapshot().bpm == 120.0; }, 3000));

    const std::vector<juce::Component*> controls{
        &w.playButton,   &w.stopButton, &w.undoButton, &w.songRecButton,  &w.countInButton, &w.loopButton,
        &w.tempoStepper, &w.tapButton,  &w.meterBox,   &w.fileMenuButton, &w.barsBoxA,      &w.barsBoxB};
    auto places = [&]
    {
        std::vector<juce::Rectangle<int>> result;
        for (auto* c : controls)
            result.push_back (c->getScreenBounds());
        return result;
    };
    auto before = places();
    auto windowBefore = jamWindow->getScreenBounds();

    // The window is told whether to keep its width each time the page asks it to size itself.
    std::vector<bool> kept;
    const auto sizeWindow = w.onPreferredSizeChanged;
    const juce::ScopedValueSetter<std::function<void()>> watch (w.onPreferredSizeChanged,
                                                                [&]
                                                                {
                                                                    kept.push_back (w.keepsWindowWidth());
                                                                    sizeWindow();
                                                                });

    // Each path changes both parts' bars, enough to change the width the lanes would take; the
    // bars box alone may size the window for its bars.
    const auto takeSamples = looper().snapshot().samplesForBars (12);
    std::vector<float> take ((size_t)takeSamples, 0.2f);
    struct Row
    {
        const char* path;
        std::function<void()> apply;
        int barsA, barsB;
        bool askedInBox = false;
    };
    const std::vector<Row> rows{
        {"a 12-bar take in each part",
         [&]
         {
             for (auto section : {R::sectionA, R::sectionB})
                 ASSERT_TRUE (
                     looper().restoreSectionContent (section, take.data(), take.data(), takeSamples, 12));
         },
         12, 12},
        {"TEMPO 60", [&] { w.tempoStepper.setValue (60.0, juce::sendNotificationSync); }, 6, 6},
        {"the meter 2/4", [&] { w.meterBox.setSelectedId (204, juce::sendNotificationSync); }, 12, 12},
        {"the meter 4/4", [&] { w.meterBox.setSelectedId (404, juce::sendNotificationSync); }, 6, 6},
        {"TEMPO 120", [&] { w.tempoStepper.setValue (120.0, juce::sendNotificationSync); }, 12, 12},
        {"A's bars box", [&] { w.barsBoxA.setSelectedId (8, juce::sendNotificationSync); }, 8, 12, true},
        {"TEMPO 90", [&] { w.tempoStepper.setValue (90.0, juce::sendNotificationSync); }, 6, 9},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.path);
        kept.clear();
        row.apply();
        ASSERT_TRUE (pumpUntil (
            [&]
            {
                return looper().getBars (R::sectionA) == row.barsA &&
                       looper().getBars (R::sectionB) == row.barsB &&
                       w.barsBoxA.getSelectedId() == row.barsA && w.barsBoxB.getSelectedId() == row.barsB;
            },
            3000))
            << looper().getBars (R::sectionA) << " " << looper().getBars (R::sectionB) << " at "
            << transport.getBpm();
        ASSERT_FALSE (kept.empty());
        EXPECT_EQ (kept, std::vector<bool> (kept.size(), !row.askedInBox));
        if (!row.askedInBox)
        {
            EXPECT_EQ (jamWindow->getScreenBounds(), windowBefore);
            const auto after = places();
            for (size_t i = 0; i < controls.size(); ++i)
                EXPECT_EQ (after[i], before[i]) << "control " << i;
        }
        before = places();
        windowBefore = jamWindow->getScreenBounds();
    }
}

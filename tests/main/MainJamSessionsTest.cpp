// The jam sessions as the user meets them from the main window: opening and closing the Jam window
// (mode buttons, Escape, quitting) keeps or starts jams by the preset that plays, and its edits
// reach the loaded jam's record when jams are opened from the sessions list and the Jam Manager.
#include "MainHarness.h"

#include "jam/RiffManager.h"
#include "jam/RiffRecorder.h"
#include "jam_window/JamSessionsSidebar.h"
#include "jam_window/RiffEditorComponent.h"
#include "jam_window/RiffRecorderComponent.h"
#include "main/AppModes.h"
#include "main/JamWindow.h"
#include "support/PointerInput.h"

#include <vector>

using tonvik::test::pumpUntil;
using Mode = MainComponent::AppMode;
using R = RiffRecorder;

class MainJamSessionsTest : public MainComponentTest
{
protected:
    void SetUp() override
    {
        MainComponentTest::SetUp();
        savePresets ({threePluginRig ("Alpha"), threePluginRig ("Beta")});
        buildMain();
        // Room on the left of the main window for the Jam window, so it covers none of its buttons.
        window->setTopLeftPosition (1000, 60);
        tonvik::test::pumpMessages (100);
        // No device runs in these tests: the looper is prepared as the device would.
        engine->getRiffRecorder().prepare (48000.0, 512, 2);
    }

    const RiffManager& library() { return main().getModes().getJamLibrary(); }
    RiffRecorderComponent& jam() { return *main().getModes().jamContent(); }
    JamWindow* jamWindow() { return main().getModes().getJamWindow(); }
    R& looper() { return engine->getRiffRecorder(); }

    const RiffManager::Jam* record (const juce::String& name)
    {
        return library().getJam (library().findJamIndex (name));
    }

    // A click on a mode button of the main window, until that mode is the one shown.
    bool clickMode (Mode mode)
    {
        auto& button = main().getModeButton (mode);
        // The Jam window beside takes the focus as it opens; a click reaches the main window anyway.
        if (!tonvik::test::waitUntilSettled (*window))
            return false;
        for (int attempt = 0; attempt < 4 && main().getAppMode() != mode; ++attempt)
            if (tonvik::test::clickAt (button.getScreenBounds().getCentre()))
                pumpUntil ([&] { return main().getAppMode() == mode; }, 2000);
        if (main().getAppMode() != mode)
            return false;
        return mode != Mode::Jam || pumpUntil ([this] { return jamWindow()->isShowing(); }, 5000);
    }

    // Real clicks on the sessions-list row that shows the jam, until what the click does shows.
    bool clickJamRow (const juce::String& name, std::function<bool()> done)
    {
        auto* sidebar = jam().getSidebar();
        if (sidebar == nullptr || !sidebar->isShowing())
            return false;
        for (int attempt = 0; attempt < 4 && !done(); ++attempt)
        {
            const auto row = sidebar->rowForJam (library().findJamIndex (name));
            if (row < 0)
                return false;
            sidebar->sessionList.scrollToEnsureRowIsOnscreen (row);
            tonvik::test::drainMessages();
            const auto where = sidebar->sessionList.getRowPosition (row, true);
            if (tonvik::test::waitUntilUnderPointer (sidebar->sessionList) &&
                tonvik::test::clickAt (
                    sidebar->sessionList.localPointToGlobal (where.getCentre()).translated (-40, 0)))
                pumpUntil (done, 2000);
        }
        return done();
    }

    void putTake (R::Section section, float level)
    {
        std::vector<float> take (48000, level);
        ASSERT_TRUE (looper().restoreSectionContent (section, take.data(), take.data(), 48000, 1));
    }
};

TEST_F (MainJamSessionsTest, LeavingOrQuittingSavesTheJamAndOnlyAnotherPresetStartsANewOne)
{
    TONVIK_REQUIRE_DISPLAY();
    main().loadPreset (indexOf ("Alpha"));
    const auto jamsAtStart = library().getNumJams();

    // The first visit starts a new jam; leaving by the PLAY button saves the take, linked to Alpha.
    ASSERT_TRUE (clickMode (Mode::Jam));
    EXPECT_EQ (jam().getJamManager()->findLoadedJam(), -1);
    putTake (R::sectionA, 0.3f);
    ASSERT_TRUE (clickMode (Mode::Play));
    ASSERT_EQ (library().getNumJams(), jamsAtStart + 1) << "leaving saves the take at once";
    const auto saved = library().findJamIndex ("Jam 1");
    ASSERT_GE (saved, 0);
    EXPECT_EQ (record ("Jam 1")->preset, "Alpha");
    EXPECT_TRUE (library().getJamFolder ("Jam 1").getChildFile ("A.wav").existsAsFile());

    // Back on the same preset: the same jam, with its take.
    ASSERT_TRUE (clickMode (Mode::Jam));
    EXPECT_TRUE (looper().hasSection (R::sectionA));
    EXPECT_EQ (jam().getJamManager()->findLoadedJam(), saved);

    // A second take, then the window is closed with Escape: that too saves before it goes.
    putTake (R::sectionB, 0.4f);
    ASSERT_TRUE (tonvik::test::pressKeyIntoWindowUntil (
        *jamWindow(), "Escape", [this] { return main().getAppMode() == Mode::Play; }));
    EXPECT_FALSE (jamWindow()->isVisible());
    EXPECT_TRUE (record ("Jam 1")->hasB) << "closing the window saves the jam";
    EXPECT_TRUE (library().getJamFolder ("Jam 1").getChildFile ("B.wav").existsAsFile());

    // Another preset now plays: the window opens on a new, empty jam; the old one is kept.
    main().loadPreset (indexOf ("Beta"));
    ASSERT_EQ (main().getCurrentPresetName(), "Beta");
    ASSERT_TRUE (clickMode (Mode::Jam));
    EXPECT_FALSE (looper().hasSection (R::sectionA));
    EXPECT_FALSE (looper().hasSection (R::sectionB));
    EXPECT_EQ (jam().getJamManager()->findLoadedJam(), -1);
    EXPECT_EQ (library().getNumJams(), jamsAtStart + 1);
    EXPECT_TRUE (record ("Jam 1")->hasA && record ("Jam 1")->hasB);

    // Quitting while in JAM keeps a take made seconds before, linked to the preset that plays.
    putTake (R::sectionA, 0.5f);
    closeMain();
    RiffManager afterRestart;
    const auto* kept = afterRestart.getJam (afterRestart.findJamIndex ("Jam 2"));
    ASSERT_NE (kept, nullptr);
    EXPECT_TRUE (kept->hasA);
    EXPECT_EQ (kept->preset, "Beta");
    EXPECT_TRUE (afterRestart.getJamFolder ("Jam 2").getChildFile ("A.wav").existsAsFile());
}

TEST_F (MainJamSessionsTest, TheJamWindowsEditsReachTheLoadedJamAndAPendingTempoStaysWithItsJam)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& transport = engine->getTransport();
    ASSERT_TRUE (clickMode (Mode::Jam));
    auto& w = jam();
    auto loaded = [&] (const juce::String& name)
    { return w.getJamManager()->findLoadedJam() == library().findJamIndex (name); };
    ASSERT_TRUE (clickJamRow ("Slow Blues", [&] { return loaded ("Slow Blues"); }));
    ASSERT_DOUBLE_EQ (transport.getBpm(), 76.0);

    // The meter, the bars and the loop mode are written into the jam's record at once.
    w.meterBox.setSelectedId (608, juce::sendNotificationSync);
    EXPECT_EQ (record ("Slow Blues")->numerator, 6);
    EXPECT_EQ (record ("Slow Blues")->denominator, 8);
    w.barsBoxA.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (record ("Slow Blues")->barsA, 4);
    w.looperTabButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return looper().freeMode.load(); }, 2000));
    EXPECT_TRUE (record ("Slow Blues")->looperMode);
    w.songTabButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return !looper().freeMode.load(); }, 2000));
    EXPECT_FALSE (record ("Slow Blues")->looperMode);

    // A tempo is written once it has rested a moment.
    w.tempoStepper.setValue (90.0, juce::sendNotificationSync);
    ASSERT_DOUBLE_EQ (transport.getBpm(), 90.0);
    EXPECT_TRUE (pumpUntil ([&] { return record ("Slow Blues")->bpm == 90.0; }, 5000));

    // Another jam opened from the list before a new tempo was written: the tempo stays with the jam
    // it was played in, and the opened jam keeps its own.
    w.tempoStepper.setValue (100.0, juce::sendNotificationSync);
    ASSERT_TRUE (clickJamRow ("Metal Riffs", [&] { return loaded ("Metal Riffs"); }));
    EXPECT_DOUBLE_EQ (record ("Slow Blues")->bpm, 100.0);
    EXPECT_DOUBLE_EQ (record ("Metal Riffs")->bpm, 150.0);
    EXPECT_DOUBLE_EQ (transport.getBpm(), 150.0);

    // The same through the Jam Manager: pick the first jam there and press DONE.
    w.tempoStepper.setValue (160.0, juce::sendNotificationSync);
    w.showManager (true);
    ASSERT_TRUE (
        clickJamRow ("Slow Blues", [&] { return w.getJamManager()->selectionName() == "Slow Blues"; }));
    w.doneButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return loaded ("Slow Blues"); }, 5000));
    EXPECT_DOUBLE_EQ (record ("Metal Riffs")->bpm, 160.0);
    EXPECT_DOUBLE_EQ (transport.getBpm(), 100.0);
    EXPECT_EQ (transport.getBeatsPerBar(), 6);
    EXPECT_EQ (transport.getTimeSignatureDenominator(), 8);
    EXPECT_EQ (looper().getBars (R::sectionA), 4);
    EXPECT_DOUBLE_EQ (record ("Slow Blues")->bpm, 100.0) << "opening a jam writes nothing into it";
}

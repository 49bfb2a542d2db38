// JAM in the main window: the metronome panel stays on the main window with its settings and its
// own click switch rests while the jam plays (the jam's count owns the click then), the Jam
// window grows taller only for an open LOOPS tree that needs it, and JAM left while the main
// window is minimised is left as from the mode buttons.
#include "MainHarness.h"

#include "controls/MidiManager.h"

#include "jam/RiffRecorder.h"
#include "jam_window/RiffRecorderComponent.h"
#include "look/ComponentIds.h"
#include "main/AppModes.h"
#include "storage/UserMediaPaths.h"
#include "support/PointerInput.h"
#include "support/Waits.h"
#include "tool_panels/MetronomeComponent.h"
#include "tools/Metronome.h"

#include <vector>

using tonvik::test::pumpUntil;
using Mode = MainComponent::AppMode;

namespace
{
// Forwards its minimisation to the side windows as the application's main window does.
struct MinimisingWindow : juce::DocumentWindow
{
    explicit MinimisingWindow (MainComponent& content)
        : juce::DocumentWindow ("Tonvik test", CorvaleLookAndFeel::background, allButtons), main (content)
    {
    }
    void minimisationStateChanged (bool minimised) override { main.syncSideWindowsMinimised (minimised); }
    MainComponent& main;
};

bool clickModeButton (MainComponent& main, Mode mode)
{
    auto& button = main.getModeButton (mode);
    return tonvik::test::waitUntilUnderPointer (button) &&
           tonvik::test::clickAt (button.getScreenBounds().getCentre()) &&
           pumpUntil ([&] { return main.getAppMode() == mode; }, 3000);
}
} // namespace

TEST_F (MainComponentTest, InJamTheMetronomeStaysOnTheMainWindowAndItsClickSwitchRestsWhileTheJamPlays)
{
    TONVIK_REQUIRE_DISPLAY();
    buildMain();
    main().setToolVisible (MainComponent::ToolPanel::metronome, true);
    auto* panel = findChild<MetronomeComponent> (main());
    ASSERT_NE (panel, nullptr);
    auto& transport = main().getAudioEngine().getTransport();
    auto& metronome = main().getAudioEngine().getMetronome();
    transport.setBpm (133.0);
    metronome.setSound ((Metronome::Sound)3);
    metronome.setLevelDb (-20.0f);
    panel->setExpanded (true);
    panel->syncFromEngine();
    ASSERT_TRUE (tonvik::test::waitUntilSettled (*window));

    ASSERT_TRUE (clickModeButton (main(), Mode::Jam));
    auto* jamWindow = main().getModes().getJamWindow();
    ASSERT_NE (jamWindow, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return jamWindow->isShowing(); }, 3000));
    EXPECT_TRUE (main().isParentOf (panel));
    EXPECT_FALSE (jamWindow->isParentOf (panel));
    EXPECT_TRUE (panel->isShowing());

    // The jam plays: the click is the jam's, and the panel's switch rests and says so.
    auto* jam = main().getModes().jamContent();
    auto* clickSwitch = dynamic_cast<juce::Button*> (showingWithId (*panel, ComponentIds::metronomePlay));
    ASSERT_NE (clickSwitch, nullptr);
    EXPECT_TRUE (clickSwitch->isEnabled());
    // No audio device runs here: the looper is prepared as a starting device would prepare it.
    auto& looper = main().getAudioEngine().getRiffRecorder();
    looper.prepare (48000.0, 512, 2);
    std::vector<float> take (48000, 0.3f);
    ASSERT_TRUE (
        looper.restoreSectionContent (RiffRecorder::sectionA, take.data(), take.data(), (int)take.size(), 1));
    jam->handlePlay();
    ASSERT_TRUE (jam->locksMetronomePlay());
    ASSERT_TRUE (pumpUntil ([&] { return !clickSwitch->isEnabled(); }, 3000));
    EXPECT_EQ (clickSwitch->getTooltip(), "Jam is running; click stays with the loop");
    jam->handleStop();
    ASSERT_TRUE (pumpUntil ([&] { return clickSwitch->isEnabled(); }, 3000));

    // Back in PLAY (the Jam window may cover the mode buttons on a small screen) the panel is
    // where it was, with the same settings.
    main().applyAppMode (Mode::Play);
    ASSERT_FALSE (jamWindow->isVisible());
    EXPECT_TRUE (main().isParentOf (panel));
    EXPECT_TRUE (panel->isShowing());
    EXPECT_TRUE (panel->isExpanded());
    EXPECT_EQ (transport.getBpm(), 133.0);
    EXPECT_EQ ((int)metronome.getSound(), 3);
    EXPECT_FLOAT_EQ (metronome.getLevelDb(), -20.0f);
}

TEST_F (MainComponentTest, TheJamWindowMayGrowTallerOnlyWhileTheOpenLoopsTreeHasMoreRowsThanFit)
{
    TONVIK_REQUIRE_DISPLAY();
    buildMain();
    main().applyAppMode (Mode::Jam);
    auto* jamWindow = main().getModes().getJamWindow();
    auto* page = main().getModes().jamContent();
    ASSERT_NE (jamWindow, nullptr);
    ASSERT_NE (page->getSidebar(), nullptr);
    page->getSidebar()->showSidebarTab (true);
    auto& limits = *jamWindow->getConstrainer();
    EXPECT_EQ (limits.getMaximumHeight(), limits.getMinimumHeight())
        << "a short tree leaves the height fixed";

    const auto media = UserMediaPaths::root();
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE (media.getChildFile ("Loop " + juce::String (i) + ".wav").create().wasOk());
    page->refreshSidebar();
    const auto extra = page->extraHeightForLoops();
    ASSERT_GT (extra, 0);
    EXPECT_NEAR (limits.getMaximumHeight() - limits.getMinimumHeight(), extra * jamWindow->getUiScale(), 1.0);

    page->getSidebar()->showSidebarTab (false);
    EXPECT_EQ (limits.getMaximumHeight(), limits.getMinimumHeight());
}

TEST_F (MainComponentTest, AScaledJamSidebarWidensTheJamWindowAndTheBodyKeepsItsWidth)
{
    TONVIK_REQUIRE_DISPLAY();
    buildMain();
    main().applyAppMode (Mode::Jam);
    auto* jamWindow = main().getModes().getJamWindow();
    auto* page = main().getModes().jamContent();
    ASSERT_NE (jamWindow, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return jamWindow->isShowing(); }, 3000));
    const auto baseWidth = jamWindow->getBaseSize().x;
    const auto bodyWidth = page->getWidth() - page->getSidebar()->getBoundsInParent().getWidth();

    page->setSidebarScale (1.25f);
    EXPECT_EQ (page->getSidebar()->getBoundsInParent().getWidth(), 295);
    EXPECT_GT (jamWindow->getBaseSize().x, baseWidth);
    EXPECT_EQ (page->getWidth() - page->getSidebar()->getBoundsInParent().getWidth(), bodyWidth)
        << "the window grows by what the sidebar took";
}

TEST_F (MainComponentTest, AFootswitchLeavingJamWhileTheMainWindowIsMinimisedStopsAndSavesTheJam)
{
    TONVIK_REQUIRE_DISPLAY();
    buildMain();
    window->clearContentComponent();
    auto forwarding = std::make_unique<MinimisingWindow> (main());
    forwarding->setUsingNativeTitleBar (true);
    forwarding->setContentNonOwned (mainComponent.get(), true);
    forwarding->setTopLeftPosition (40, 40);
    forwarding->setVisible (true);
    window = std::move (forwarding);
    ASSERT_TRUE (pumpUntil ([&] { return window->isShowing(); }, 5000));

    main().applyAppMode (Mode::Jam);
    auto* jamWindow = main().getModes().getJamWindow();
    auto* jam = main().getModes().jamContent();
    ASSERT_NE (jamWindow, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return jamWindow->isShowing(); }, 3000));
    // No audio device runs here: the looper is prepared as a starting device would prepare it.
    auto& looper = main().getAudioEngine().getRiffRecorder();
    looper.prepare (48000.0, 512, 2);
    std::vector<float> take (48000, 0.3f);
    ASSERT_TRUE (
        looper.restoreSectionContent (RiffRecorder::sectionA, take.data(), take.data(), (int)take.size(), 1));
    jam->handlePlay();
    ASSERT_TRUE (pumpUntil ([&] { return looper.isPlaying(); }, 3000));
    const auto& jams = main().getModes().getJamLibrary();
    const auto jamsBefore = jams.getNumJams();

    window->setMinimised (true);
    ASSERT_TRUE (pumpUntil ([&] { return !jamWindow->isVisible(); }, 5000))
        << "minimising hides the Jam window";

    MidiManager::Command toPlay;
    toPlay.action = ShortcutManager::showPlay;
    engine->midiManager.onCommand ({toPlay, false});
    ASSERT_EQ (main().getAppMode(), Mode::Play);
    EXPECT_FALSE (looper.isPlaying());
    EXPECT_EQ (jams.getNumJams(), jamsBefore + 1) << "the jam is saved as it is left";

    // Restored in PLAY, the main window comes back alone.
    window->setMinimised (false);
    ASSERT_TRUE (pumpUntil ([&] { return window->isShowing() && !window->isMinimised(); }, 5000));
    ASSERT_TRUE (tonvik::test::waitUntilSettled (*window));
    EXPECT_FALSE (jamWindow->isVisible());
}

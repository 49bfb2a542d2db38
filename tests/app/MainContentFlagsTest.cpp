// The main window's content keeps the tool panels' state in the profile's interface preferences.
#include "app/CrashRecovery.h"
#include "app/MainWindow.h"
#include "app/UiScale.h"
#include "main/MainComponent.h"
#include "storage/UserProfileManager.h"
#include "tool_panels/MetronomeComponent.h"
#include "tool_panels/RecorderComponent.h"
#include "tool_panels/TunerComponent.h"

#include "support/TestSupport.h"

namespace
{
// Walks the content's component tree depth first, each child before its own children, and returns
// the first T it meets. The window must hold such a panel, because the result is dereferenced.
template <typename T> T& panelOf (MainWindow& window)
{
    T* found = nullptr;
    // A std::function, because the lambda calls itself by name for each child.
    std::function<void (juce::Component&)> search = [&] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            // The walk goes on after a match, so this check keeps a later T from replacing the
            // first one.
            if (found == nullptr)
                found = dynamic_cast<T*> (child);
            search (*child);
        }
    };
    search (*window.getContentComponent());
    EXPECT_NE (found, nullptr);
    return *found;
}

class MainContentFlagsTest : public TempHomeTest
{
};
} // namespace

TEST_F (MainContentFlagsTest, ToolPanelStateGoesToTheUiPreferencesAndComesBack)
{
    TONVIK_REQUIRE_DISPLAY();
    // Read before any window exists, so the false expected further down has to come from
    // setMutePreferred.
    EXPECT_TRUE (UiScale::loadTunerMute()) << "muting while tuning is the default";
    {
        // The inner scope destroys this window before the preferences are read, so the test
        // accepts a write at the change as well as one at closing.
        MainWindow window;
        panelOf<MetronomeComponent> (window).setExpanded (true);
        panelOf<TunerComponent> (window).setExpanded (true);
        panelOf<TunerComponent> (window).setMutePreferred (false);
        EXPECT_FALSE (panelOf<RecorderComponent> (window).isExpanded());
        // Opened and closed again: if only the opening were stored, the load below would give
        // true.
        panelOf<RecorderComponent> (window).setExpanded (true);
        panelOf<RecorderComponent> (window).setExpanded (false);
    }
    EXPECT_TRUE (UiScale::loadMetronomeExpanded());
    EXPECT_TRUE (UiScale::loadTunerExpanded());
    EXPECT_FALSE (UiScale::loadRecorderExpanded());
    EXPECT_FALSE (UiScale::loadTunerMute());

    // A second window in the same process stands in for the restart: its panels can know the state
    // only from what was stored.
    MainWindow window;
    EXPECT_TRUE (panelOf<MetronomeComponent> (window).isExpanded());
    EXPECT_TRUE (panelOf<TunerComponent> (window).isExpanded());
    EXPECT_FALSE (panelOf<TunerComponent> (window).isMutePreferred());
    EXPECT_FALSE (panelOf<RecorderComponent> (window).isExpanded());
}

TEST_F (MainContentFlagsTest, MetronomeTempoSoundAndLevelSurviveARestart)
{
    TONVIK_REQUIRE_DISPLAY();
    {
        MainWindow window;
        auto& engine = window.getAudioEngine();
        EXPECT_DOUBLE_EQ (engine.getTransport().getBpm(), 120.0)
            << "a new profile starts at the default tempo";
        engine.getTransport().setBpm (87.0);
        engine.getMetronome().setSound (Metronome::Sound (3));
        engine.getMetronome().setLevelDb (-21.5f);
    }

    MainWindow window;
    auto& engine = window.getAudioEngine();
    EXPECT_DOUBLE_EQ (engine.getTransport().getBpm(), 87.0);
    EXPECT_EQ (static_cast<int> (engine.getMetronome().getSound()), 3);
    EXPECT_FLOAT_EQ (engine.getMetronome().getLevelDb(), -21.5f);

    // The panel shows what was restored, not the defaults it was built with.
    bool tempoShown = false;
    std::function<void (juce::Component&)> search = [&] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            // One label reading exactly "87" is enough, and the || keeps the result true through
            // the labels that follow.
            if (auto* label = dynamic_cast<juce::Label*> (child))
                tempoShown = tempoShown || label->getText() == "87";
            search (*child);
        }
    };
    search (panelOf<MetronomeComponent> (window));
    EXPECT_TRUE (tempoShown);

    // A backup saves the metronome with every other store; restoring a profile reads it back.
    auto* main = dynamic_cast<MainComponent*> (window.getContentComponent());
    ASSERT_NE (main, nullptr);
    // 140 is saved and 60 is not, so the reload has to bring back 140. A reload that did nothing
    // would leave 60, and a save that did nothing could not yield 140.
    engine.getTransport().setBpm (140.0);
    main->persistActiveProfile();
    engine.getTransport().setBpm (60.0);
    main->reloadActiveProfile();
    EXPECT_DOUBLE_EQ (engine.getTransport().getBpm(), 140.0);
}

TEST_F (MainContentFlagsTest, AProfileReloadLeavesNoSessionLoadForTheNextStartToBlame)
{
    TONVIK_REQUIRE_DISPLAY();
    MainWindow window;
    bool finished = false;
    window.beginStartup ([&] { finished = true; });
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return finished; }, 20000));
    auto* main = dynamic_cast<MainComponent*> (window.getContentComponent());
    ASSERT_NE (main, nullptr);
    // Must be false beforehand, so that a true at the end could only come from the save or the
    // reload.
    ASSERT_FALSE (CrashRecovery::restoreWasInterrupted());
    main->persistActiveProfile();
    // Without a session file the reload would have no session to load, and the last check would
    // prove nothing.
    ASSERT_TRUE (UserProfileManager::currentDirectory().getChildFile ("last_session.xml").existsAsFile());

    // Restoring a backup reloads the profile's session; a crash later in this run must not read
    // at the next start as one while loading the session.
    main->reloadActiveProfile();
    EXPECT_FALSE (CrashRecovery::restoreWasInterrupted());
}

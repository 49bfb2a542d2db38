// The main window's content keeps the tool panels' state in the profile's interface preferences.
#include "app/MainWindow.h"
#include "app/UiScale.h"
#include "tool_panels/MetronomeComponent.h"
#include "tool_panels/RecorderComponent.h"
#include "tool_panels/TunerComponent.h"

#include "support/TestSupport.h"

namespace
{
template <typename T> T& panelOf (MainWindow& window)
{
    T* found = nullptr;
    std::function<void (juce::Component&)> search = [&] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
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
    EXPECT_TRUE (UiScale::loadTunerMute()) << "muting while tuning is the default";
    {
        MainWindow window;
        panelOf<MetronomeComponent> (window).setExpanded (true);
        panelOf<TunerComponent> (window).setExpanded (true);
        panelOf<TunerComponent> (window).setMutePreferred (false);
        EXPECT_FALSE (panelOf<RecorderComponent> (window).isExpanded());
        panelOf<RecorderComponent> (window).setExpanded (true);
        panelOf<RecorderComponent> (window).setExpanded (false);
    }
    EXPECT_TRUE (UiScale::loadMetronomeExpanded());
    EXPECT_TRUE (UiScale::loadTunerExpanded());
    EXPECT_FALSE (UiScale::loadRecorderExpanded());
    EXPECT_FALSE (UiScale::loadTunerMute());

    MainWindow window;
    EXPECT_TRUE (panelOf<MetronomeComponent> (window).isExpanded());
    EXPECT_TRUE (panelOf<TunerComponent> (window).isExpanded());
    EXPECT_FALSE (panelOf<TunerComponent> (window).isMutePreferred());
    EXPECT_FALSE (panelOf<RecorderComponent> (window).isExpanded());
}

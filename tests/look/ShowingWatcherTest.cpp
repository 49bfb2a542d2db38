#include "look/ShowingWatcher.h"
#include "support/TestSupport.h"

#include <vector>

// The watcher reports each change of whether the view can be seen: its panel hidden and shown,
// the view moved out of the window and back, and the window itself hidden; nothing while the
// view sits in a hidden panel that it joined.
TEST (ShowingWatcher, ReportsEveryChangeOfTheViewBeingSeen)
{
    TONVIK_REQUIRE_DISPLAY();
    juce::Component window, panel, view, elsewhere;
    std::vector<bool> seen;
    ShowingWatcher watcher (view, [&] (bool showing) { seen.push_back (showing); });
    window.setBounds (0, 0, 100, 100);
    window.addToDesktop (0);
    window.setVisible (true);
    window.addChildComponent (panel);
    panel.addAndMakeVisible (view);
    EXPECT_TRUE (seen.empty()) << "the panel is hidden";

    panel.setVisible (true);
    panel.setVisible (false);
    panel.setVisible (true);
    EXPECT_EQ (seen, (std::vector<bool>{true, false, true}));

    seen.clear();
    elsewhere.addChildComponent (view); // out of the window
    window.addAndMakeVisible (view);
    window.setVisible (false);
    window.setVisible (true);
    EXPECT_EQ (seen, (std::vector<bool>{false, true, false, true}));
}

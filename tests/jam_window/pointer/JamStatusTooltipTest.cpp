// The Jam window's narrow status line under the real pointer: a message it cannot show whole
// comes up whole as its tooltip, while the line keeps its width.
#include "../JamWindowFixture.h"
#include "support/PointerInput.h"
#include "support/Waits.h"

using R = RiffRecorder;

TEST_F (JamWindowTest, AStatusMessageTooLongForTheStatusLineShowsWholeAsItsTooltip)
{
    TONVIK_REQUIRE_DISPLAY();
    juce::TooltipWindow tips (nullptr, 300);
    auto& w = open();
    ASSERT_TRUE (tonvik::test::waitUntilUnderPointer (w.statusLabel));

    // A beat refused in 3/4: the message is far wider than the line.
    transport.setTimeSignature (3, 4);
    w.applyLibraryBeat (R::sectionA, BeatProject{}, false);
    const juce::String message = "Choose SONG mode and 4/4 before using this beat.";
    ASSERT_EQ (w.getStatusText(), message);
    EXPECT_LE (w.statusLabel.getWidth(), 152) << "the line keeps its width";
    EXPECT_TRUE (
        tonvik::test::hoverUntil (w.statusLabel.getScreenBounds().getCentre(), [&]
                                  { return tips.isVisible() && tips.getTipFor (w.statusLabel) == message; }));

    // A message that fits has no tooltip of its own.
    putTake (R::sectionA, 1.0);
    w.clearLoops();
    ASSERT_EQ (w.getStatusText(), "Cleared");
    EXPECT_EQ (tips.getTipFor (w.statusLabel), "");
}

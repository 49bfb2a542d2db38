// The Jam window's status line under the real pointer: a message wider than the state texts takes
// the row's width so that it is read whole, and needs no tooltip then.
#include "../JamWindowFixture.h"
#include "support/PointerInput.h"
#include "support/Waits.h"

using R = RiffRecorder;

TEST_F (JamWindowTest, AStatusMessageWiderThanTheStateTextsTakesTheRowAndIsReadWithoutHovering)
{
    TONVIK_REQUIRE_DISPLAY();
    juce::TooltipWindow tips (nullptr, 300);
    auto& w = open();
    ASSERT_TRUE (tonvik::test::waitUntilUnderPointer (w.statusLabel));

    // A beat refused in 3/4: the message is far wider than the state texts.
    transport.setTimeSignature (3, 4);
    w.applyLibraryBeat (R::sectionA, BeatProject{}, false);
    const juce::String message = "Choose SONG mode and 4/4 before using this beat.";
    ASSERT_EQ (w.getStatusText(), message);
    const auto room = w.statusLabel.getBorderSize().subtractedFrom (w.statusLabel.getLocalBounds());
    EXPECT_GE ((float)room.getWidth(), w.statusLabel.getFont().getStringWidthFloat (message))
        << "the whole message is on the line";
    EXPECT_EQ (tips.getTipFor (w.statusLabel), "");

    // A message that fits has no tooltip of its own.
    putTake (R::sectionA, 1.0);
    w.clearLoops();
    ASSERT_EQ (w.getStatusText(), "Cleared");
    EXPECT_EQ (tips.getTipFor (w.statusLabel), "");
}

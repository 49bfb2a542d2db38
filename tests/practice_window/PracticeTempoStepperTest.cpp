// The player's TEMPO in the Practice window, used with the real pointer and keys: a click on its
// value offers the common speeds, and the keys choose one.
#include "PracticeWindowHarness.h"

#include "support/PointerInput.h"

TEST_F (PracticeWindowTest, AClickOnTheTempoValueOffersTheCommonSpeedsForTheKeysToChoose)
{
    TONVIK_REQUIRE_DISPLAY();
    writeLibrary ({songWithTrack ("Tempo", writeTone ("tempo.wav", 4.0))});
    openWindow (standalonePlayer, false);
    ASSERT_TRUE (waitForTrack());
    auto& tempo = panel().tempoSlider;
    ASSERT_TRUE (tonvik::test::waitUntilUnderPointer (tempo));
    const auto menuItems = []
    {
        for (auto& menu : CorvaleLookAndFeel::openMenuWindows())
            if (menu != nullptr)
                return menu->getNumChildComponents();
        return -1;
    };

    ASSERT_TRUE (clickAt (tempo.localPointToGlobal (juce::Point<int> (20, tempo.getHeight() / 2))));
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return menuItems() == 11; }, 5000));
    // 50, 60, 70, 75: the fourth speed.
    ASSERT_TRUE (xdotool ({"key", "--delay", "60", "Down", "Down", "Down", "Down", "Return"}));
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return tempo.getValue() == 75.0; }, 5000));
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return selected().speed == 0.75; }, 5000))
        << "the song plays at the chosen speed";
}

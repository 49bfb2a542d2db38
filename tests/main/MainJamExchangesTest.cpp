// What the Jam page asks of the main window: a mix sent to PRACTICE becomes a song of the
// Practice page (made for it when it is not open yet), and a jam's preset offers its scenes.
#include "MainHarness.h"

#include "jam/RiffRecorder.h"
#include "jam_window/RiffRecorderComponent.h"
#include "main/AppModes.h"
#include "practice_window/PracticeComponent.h"

#include <vector>

using tonvik::test::pumpUntil;
using Mode = MainComponent::AppMode;

TEST_F (MainComponentTest, TheJamPageSendsItsMixToPracticeAndReadsAPresetsScenes)
{
    TONVIK_REQUIRE_DISPLAY();
    RigPreset rig;
    rig.name = "Scenes Rig";
    rig.sceneNames = juce::StringArray{"CLN", "DRV", "LD", "AMB"};
    savePresets ({rig});
    buildMain();
    main().applyAppMode (Mode::Jam);
    auto* jam = main().getModes().jamContent();
    ASSERT_NE (jam, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return main().getModes().getJamWindow()->isShowing(); }, 3000));

    ASSERT_TRUE (jam->getPresetSceneNames != nullptr);
    EXPECT_EQ (jam->getPresetSceneNames ("Scenes Rig"), rig.sceneNames);
    EXPECT_TRUE (jam->getPresetSceneNames ("No Such Rig").isEmpty());

    // No device runs in these tests: the looper is prepared as the device would.
    auto& looper = engine->getRiffRecorder();
    looper.prepare (48000.0, 512, 2);
    std::vector<float> take (48000, 0.2f);
    ASSERT_TRUE (looper.restoreSectionContent (RiffRecorder::sectionA, take.data(), take.data(), 48000, 1));
    jam->sendMixToPractice();
    ASSERT_TRUE (answerDialog ("Name this jam", 1, {{"name", "Main Jam"}}));
    EXPECT_EQ (jam->getStatusText(), "Added to Practice  Main Jam");
    auto* practice = main().getModes().practiceContent();
    ASSERT_NE (practice, nullptr);
    ASSERT_FALSE (practice->library.songs.empty());
    const auto& song = practice->library.songs.back();
    EXPECT_EQ (song.title, "Main Jam");
    EXPECT_EQ (song.artist, "Jam");
    EXPECT_EQ (song.preset, main().getCurrentPresetName());
    EXPECT_TRUE (juce::File (song.audio).existsAsFile());
}

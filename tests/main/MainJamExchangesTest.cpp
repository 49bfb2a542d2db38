// What the Jam page asks of the main window: a mix sent to PRACTICE becomes a song of the
// Practice page (made for it when it is not open yet), and a jam's preset offers its scenes.
// The page sees the rig's unsaved scenes and the preset library as the main window does.
#include "MainHarness.h"

#include "controls/MidiManager.h"

#include "jam/RiffRecorder.h"
#include "jam_window/RiffRecorderComponent.h"
#include "main/AppModes.h"
#include "practice/PracticeLibrary.h"
#include "practice_window/PracticeComponent.h"
#include "storage/UserProfileManager.h"
#include "tool_panels/RecorderComponent.h"

#include <vector>

using tonvik::test::pumpUntil;
using Mode = MainComponent::AppMode;

namespace
{
juce::StringArray itemsOf (const juce::ComboBox& box)
{
    juce::StringArray items;
    for (int i = 0; i < box.getNumItems(); ++i)
        items.add (box.getItemText (i));
    return items;
}
} // namespace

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

    // The page made hidden for the mix chose its first song, whose linked preset reaches the rig
    // only once PRACTICE shows that song, never while the jam goes on.
    const auto* first = &practice->library.songs.front();
    ASSERT_NE (first->preset, main().getCurrentPresetName());
    main().applyAppMode (Mode::Practice);
    EXPECT_TRUE (pumpUntil ([&] { return main().getCurrentPresetName() == first->preset; }, 5000));
}

TEST_F (MainComponentTest, TheJamPageSeesUnsavedScenesSwitchesOnlyShownScenesAndFollowsTheLibraryOnDisk)
{
    TONVIK_REQUIRE_DISPLAY();
    savePresets ({threePluginRig ("Alpha")});
    buildMain();
    main().loadPreset (indexOf ("Alpha"));
    ASSERT_TRUE (pumpUntil ([this] { return !main().isDirtyTrackingSettling(); }, 5000));
    main().applyAppMode (Mode::Jam);
    auto* jam = main().getModes().jamContent();
    ASSERT_NE (jam, nullptr);
    EXPECT_EQ (jam->getHostSceneNames(), juce::StringArray ({"A", "B", "", ""}));

    // A footswitch bypasses the delay in scene A: only A is marked.
    MidiManager::Command bypass;
    bypass.kind = 2;
    bypass.slot = 1;
    engine->midiManager.onCommand ({bypass, false});
    ASSERT_TRUE (pumpUntil ([this] { return main().isPresetDirty(); }, 2000));
    EXPECT_EQ (jam->getHostSceneNames(), juce::StringArray ({"A*", "B", "", ""}));

    // A scene the main window does not show is not switched to; a shown one is.
    jam->onSwitchHostScene (3);
    EXPECT_EQ (main().getActiveScene(), 0);
    jam->onSwitchHostScene (1);
    EXPECT_EQ (main().getActiveScene(), 1);

    // Another program rewrites presets.xml: the Jam Manager's preset list follows.
    jam->showManager (true);
    auto& box = jam->getJamManager()->presetBox;
    auto listed = [&box] (const juce::String& name) { return itemsOf (box).contains (name); };
    ASSERT_TRUE (listed ("Alpha"));
    savePresets ({threePluginRig ("Alpha"), threePluginRig ("Gamma From Disk")});
    EXPECT_TRUE (pumpUntil ([&] { return listed ("Gamma From Disk"); }, 10000));
}

TEST_F (MainComponentTest, TheJamScenePickersFollowThePresetItsScenesAndTheirUnsavedMarks)
{
    TONVIK_REQUIRE_DISPLAY();
    auto plain = threePluginRig ("Plain");
    plain.sceneNames = {"", "", "", ""};
    for (auto& slot : plain.slots)
        slot.sceneStates = {};
    savePresets ({plain, threePluginRig ("Alpha")});
    buildMain();
    // The copy of a scene waits for the start-up restore to end.
    waitForLoad();
    main().loadPreset (indexOf ("Plain"));
    ASSERT_TRUE (pumpUntil ([this] { return !main().isDirtyTrackingSettling(); }, 5000));
    main().applyAppMode (Mode::Jam);
    auto* jam = main().getModes().jamContent();
    ASSERT_NE (jam, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return main().getModes().getJamWindow()->isShowing(); }, 3000));
    jam->showManager (true);
    auto* manager = jam->getJamManager();
    ASSERT_NE (manager, nullptr);

    // The two part pickers and the Manager's two, each with the choices the rig offers now.
    auto pickersShow = [&] (const juce::StringArray& expected)
    {
        for (auto* box : {&jam->sceneBoxA, &jam->sceneBoxB, &manager->sceneBoxA, &manager->sceneBoxB})
            if (itemsOf (*box) != expected)
                return false;
        return true;
    };
    auto shown = [&]
    {
        return itemsOf (jam->sceneBoxA).joinIntoString ("|") + " / Manager " +
               itemsOf (manager->sceneBoxA).joinIntoString ("|");
    };
    EXPECT_TRUE (pickersShow ({"Scene A"})) << shown();

    main().loadPreset (indexOf ("Alpha"));
    ASSERT_TRUE (pumpUntil ([this] { return !main().isDirtyTrackingSettling(); }, 5000));
    EXPECT_TRUE (pickersShow ({"A", "B"})) << shown();

    main().promptToAddScene();
    ASSERT_TRUE (answerDialog ("Add a Scene", 1, {{"name", "SOL"}}));
    answerDialog ("How scenes work", 0);
    EXPECT_TRUE (pickersShow ({"A", "B", "SOL"})) << shown();

    main().promptToRenameScene (1);
    ASSERT_TRUE (answerDialog ("Rename Scene", 1, {{"name", "VS"}}));
    EXPECT_TRUE (pickersShow ({"A", "VS", "SOL"})) << shown();

    // A copy onto the fourth scene names it; the preset is left to save.
    juce::String copyRefused;
    ASSERT_TRUE (pumpUntil ([&] { return (copyRefused = main().copySceneTo (0, 3)).isEmpty(); }, 10000))
        << copyRefused;
    EXPECT_TRUE (main().isPresetDirty());
    EXPECT_TRUE (pickersShow ({"A", "VS", "SOL", "D"})) << shown();

    // With the preset unsaved already, a footswitch bypasses the delay in scene A, then in VS:
    // each is marked in turn.
    MidiManager::Command bypass;
    bypass.kind = 2;
    bypass.slot = 1;
    engine->midiManager.onCommand ({bypass, false});
    EXPECT_TRUE (pickersShow ({"A*", "VS", "SOL", "D"})) << shown();
    main().switchToScene (1);
    engine->midiManager.onCommand ({bypass, false});
    EXPECT_TRUE (pickersShow ({"A*", "VS*", "SOL", "D"})) << shown();

    // Saved, nothing is marked.
    main().saveToCurrentPreset();
    ASSERT_TRUE (pumpUntil ([this] { return !main().isPresetDirty(); }, 5000));
    EXPECT_TRUE (pumpUntil ([&] { return pickersShow ({"A", "VS", "SOL", "D"}); }, 3000)) << shown();
}

TEST_F (MainComponentTest, TheJamManagersPresetListFollowsEveryPresetCommandOfTheMainWindow)
{
    TONVIK_REQUIRE_DISPLAY();
    savePresets ({threePluginRig ("Lead")});
    buildMain();
    main().loadPreset (indexOf ("Lead"));
    main().applyAppMode (Mode::Jam);
    auto* jam = main().getModes().jamContent();
    ASSERT_NE (jam, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return main().getModes().getJamWindow()->isShowing(); }, 3000));
    jam->showManager (true);
    ASSERT_NE (jam->getJamManager(), nullptr);
    auto& box = jam->getJamManager()->presetBox;
    // The Manager offers "No linked preset" and then the library, in its order.
    auto library = [this]
    {
        juce::StringArray names ("No linked preset");
        for (int i = 0; i < main().getPresetManager().getNumPresets(); ++i)
            names.add (main().getPresetManager().getPresetName (i));
        return names;
    };
    EXPECT_EQ (itemsOf (box), library());

    const struct
    {
        const char* step;
        std::function<void()> command;
        const char* dialog;
        std::map<juce::String, juce::String> fields;
        const char* listed;
        const char* gone;
    } steps[] = {
        {"save as new",
         [this] { main().promptToSaveAsNew (false, false); },
         "Save As New Preset",
         {{"name", "Lead 2"}},
         "Lead 2",
         nullptr},
        {"new preset",
         [this] { main().promptToSaveAsNew (false, true); },
         "New Preset",
         {{"name", "Empty"}},
         "Empty",
         nullptr},
        {"duplicate",
         [this] { main().duplicateCurrentPreset(); },
         "Duplicate Preset",
         {},
         "Empty copy",
         nullptr},
        {"rename",
         [this] { main().promptToRenamePreset(); },
         "Rename Preset",
         {{"name", "Solo"}},
         "Solo",
         "Empty copy"},
        {"delete", [this] { main().promptToDeletePreset(); }, "Delete Preset", {}, nullptr, "Solo"},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.step);
        step.command();
        ASSERT_TRUE (answerDialog (step.dialog, 1, step.fields));
        waitForLoad();
        if (step.listed != nullptr)
        {
            EXPECT_TRUE (itemsOf (box).contains (step.listed));
        }
        if (step.gone != nullptr)
        {
            EXPECT_FALSE (itemsOf (box).contains (step.gone));
        }
        EXPECT_EQ (itemsOf (box), library());
    }
}

TEST_F (MainComponentTest, TakesMadeWhilePractisingASongAreNamedAfterIt)
{
    TONVIK_REQUIRE_DISPLAY();
    {
        PracticeLibrary library (UserProfileManager::currentDirectory().getChildFile ("practice.xml"));
        PracticeSong song;
        song.title = "Blue Bossa";
        library.songs.push_back (song);
        ASSERT_TRUE (library.save());
    }
    buildMain();
    auto* recorder = findChild<RecorderComponent> (main());
    ASSERT_NE (recorder, nullptr);
    ASSERT_TRUE (recorder->getSongTitle != nullptr);
    EXPECT_EQ (recorder->getSongTitle(), "");

    main().applyAppMode (Mode::Practice);
    auto* practice = main().getModes().practiceContent();
    ASSERT_NE (practice, nullptr);
    practice->selectSong (0);
    ASSERT_TRUE (pumpUntil ([&] { return practice->loadedSongId.isNotEmpty(); }, 3000));
    EXPECT_EQ (recorder->getSongTitle(), "Blue Bossa");

    // Outside PRACTICE, with the song stopped, the take is not the song's.
    main().applyAppMode (Mode::Play);
    EXPECT_EQ (recorder->getSongTitle(), "");
}

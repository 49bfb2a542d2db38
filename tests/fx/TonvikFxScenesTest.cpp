/*
 * Tests how the processor keeps up to four scenes of a rig in line with its plug-ins and its host
 * parameter. A scene change comes either from a direct switchScene call or from the host moving
 * the parameter, which takes effect only while the test pumps messages. Afterwards the active
 * scene, the parameter's index and the plug-in states must agree, also when a switch is refused or
 * fails halfway. Each test works on a fresh processor.
 */
#include "FxTestRig.h"
#include "support/Waits.h"
#include "fx/TonvikFxLog.h"

namespace
{
class FxScenesTest : public TempHomeTest
{
protected:
    std::unique_ptr<TonvikFxProcessor> fx;

    void SetUp() override
    {
        TempHomeTest::SetUp();
        fx = fxtest::preparedFx();
    }
    void TearDown() override
    {
        // The processor is destroyed before the base class undoes its own setup, so it never
        // outlives the home it was created in.
        fx.reset();
        TempHomeTest::TearDown();
    }

    juce::MemoryBlock stateOf (int slot)
    {
        juce::MemoryBlock state;
        fx->getChain().getPluginState (slot, state);
        return state;
    }

    // The host moves the parameter; the processor's timer takes it on its next tick.
    void hostChoosesScene (int scene)
    {
        // Hosts pass parameter values from 0 to 1, so the scene number is converted first.
        sceneParameter().setValueNotifyingHost (sceneParameter().convertTo0to1 ((float)scene));
    }

    // Relies on the scene choice being the processor's first parameter.
    juce::AudioParameterChoice& sceneParameter()
    {
        return *dynamic_cast<juce::AudioParameterChoice*> (fx->getParameters()[0]);
    }

    // A real edit of a hosted plug-in, as its editor would make it.
    void setGainInPlugin (int slot, float gain)
    {
        for (auto* parameter : fx->getChain().getPlugin (slot)->getParameters())
            if (parameter->getName (32) == "Gain")
                parameter->setValueNotifyingHost (gain / 2.0f);
    }
};
} // namespace

TEST_F (FxScenesTest, TheFirstSwitchCopiesTheSoundAndEditsStayWithTheirScene)
{
    auto rig = fxtest::gainRig ({0.5f, 1.0f});
    rig.sceneNames = {"VS", "CH", "", ""};
    fx->loadRig (rig, {});
    const auto soundA = stateOf (0);

    // Scene B has a name but no state yet. The switch gives it A's sound, and that copy does not
    // count as an edit.
    fx->switchScene (1);
    EXPECT_EQ (fx->getActiveScene(), 1);
    EXPECT_EQ (sceneParameter().getIndex(), 1);
    EXPECT_EQ (stateOf (0), soundA);
    EXPECT_TRUE (fx->getRig().slots[0].scenesEnabled);
    EXPECT_FALSE (fx->isEdited());

    setGainInPlugin (0, 1.5f);
    const auto soundB = stateOf (0);
    ASSERT_NE (soundB, soundA);
    fx->switchScene (0);
    EXPECT_EQ (stateOf (0), soundA);
    fx->switchScene (1);
    EXPECT_EQ (stateOf (0), soundB);
    EXPECT_TRUE (fx->slotShowsSceneLetters (0));
    // Slot 1 sounds the same in both scenes, so it shows no scene letters.
    EXPECT_FALSE (fx->slotShowsSceneLetters (1));
}

TEST_F (FxScenesTest, SwitchesThatCannotHappenPutTheParameterBack)
{
    auto rig = fxtest::gainRig ({0.5f});
    rig.sceneNames = {"A", "B", "", ""};
    fx->loadRig (rig, {});
    // Scene 0 is already active, 2 has no name and 7 does not exist. The parameter cannot express
    // 7, so the host asks for the unnamed scene 3 in that round.
    for (const auto scene : {0, 2, 7})
    {
        hostChoosesScene (scene == 7 ? 3 : scene);
        ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return sceneParameter().getIndex() == 0; }, 2000))
            << scene;
        fx->switchScene (scene);
        EXPECT_EQ (fx->getActiveScene(), 0);
    }

    fx->clearRig();
    fx->switchScene (1);
    EXPECT_EQ (fx->getActiveScene(), 0);
}

TEST_F (FxScenesTest, QuickHostChangesEndOnTheLastScene)
{
    auto rig = fxtest::gainRig ({0.5f});
    rig.sceneNames = {"A", "B", "C", "D"};
    fx->loadRig (rig, {});
    hostChoosesScene (2);
    hostChoosesScene (3);
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return fx->getActiveScene() == 3; }, 10000));
    // Handles what is still queued, so a late switch back to C would be seen by the checks below.
    tonvik::test::drainMessages();
    EXPECT_EQ (fx->getActiveScene(), 3);
    // Only the last request played: C never got a state of its own.
    EXPECT_TRUE (fx->getRig().slots[0].sceneStates[2].isEmpty());
}

TEST_F (FxScenesTest, APluginRefusingTheNewSceneRollsEverySlotBack)
{
    auto rig = fxtest::gainRig ({0.5f, 0.75f, 1.25f});
    rig.sceneNames = {"A", "B", "", ""};
    for (int i = 0; i < 3; ++i)
    {
        auto& slot = rig.slots.getReference (i);
        slot.scenesEnabled = true;
        slot.sceneStates[1] = rigtest::fxState (0.1f);
        slot.sceneBypassed[1] = true;
    }
    // The last slot refuses its state after the first two have had their turn, so there is
    // something to undo. It is index 2 here and "slot 3" in the log.
    rig.slots.getReference (2).sceneStates[1] = rigtest::fxState (1.0f, rigtest::throwsOnRestore);
    fx->loadRig (rig, {});
    const auto status = fx->getStatusText();

    fx->switchScene (1);
    EXPECT_EQ (fx->getActiveScene(), 0);
    EXPECT_EQ (sceneParameter().getIndex(), 0);
    EXPECT_EQ (stateOf (0), rigtest::fxState (0.5f));
    EXPECT_EQ (stateOf (1), rigtest::fxState (0.75f));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE (fx->getChain().isBypassed (i)) << i;
    // The failure goes to the log, and the status line stays as it was.
    EXPECT_EQ (fx->getStatusText(), status);
    EXPECT_TRUE (TonvikFxLog::file().loadFileAsString().contains ("scene B failed in slot 3; stayed on A"));
}

TEST_F (FxScenesTest, NamingChecksTheNameAndTheFirstNameMakesItsSceneActive)
{
    EXPECT_EQ (fx->setSceneName (0, "VS"), "Choose a preset first.");
    fx->loadRig (fxtest::gainRig ({0.5f}), {});
    const auto state = stateOf (0);

    struct Case
    {
        int scene;
        const char* name;
        const char* answer;
    };
    // The cases run in order on one processor and build on each other. " Ch " is trimmed and
    // accepted for scene 2, so "cH" is then refused for scene 1, yet scene 2 itself may change to
    // "ch".
    const Case cases[] = {
        {4, "VS", "Choose a preset first."},
        {2, "   ", "Give the scene a name."},
        {2, "Verse", "Scene names are up to 3 characters (like VS, CH, SOL)."},
        {2, " Ch ", ""},
        {1, "cH", "Another scene is already called \"cH\"."},
        {2, "ch", ""},
        {3, "SOL", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ (fx->setSceneName (c.scene, c.name), c.answer) << c.scene << " " << c.name;

    // Scene 2 was the first to get a name and became active; naming scene 3 afterwards did not
    // change that.
    EXPECT_EQ (fx->getActiveScene(), 2);
    EXPECT_EQ (fx->getSceneLabel (2), "ch");
    // A scene without a name is labelled with its letter.
    EXPECT_EQ (fx->getSceneLabel (1), "B");
    EXPECT_EQ (fx->getFirstUnnamedScene(), 0);
    EXPECT_EQ (stateOf (0), state);
    EXPECT_EQ (sceneParameter().getIndex(), 2);
    EXPECT_TRUE (fx->isEdited());
}

TEST_F (FxScenesTest, RemovingTheActiveSceneSwitchesToTheFirstOtherNamedScene)
{
    auto rig = fxtest::gainRig ({0.5f});
    rig.sceneNames = {"A", "B", "", "D"};
    rig.slots.getReference (0).scenesEnabled = true;
    rig.slots.getReference (0).sceneStates[1] = rigtest::fxState (1.5f);
    fx->loadRig (rig, {});

    fx->removeScene (0);
    EXPECT_EQ (fx->getActiveScene(), 1);
    EXPECT_EQ (stateOf (0), rigtest::fxState (1.5f));
    EXPECT_FALSE (fx->sceneIsNamed (0));
    EXPECT_TRUE (fx->getRig().slots[0].sceneStates[0].isEmpty());

    // D goes first while B is active, then B, the last named scene. With no other named scene to
    // switch to, the active index stays at 1.
    fx->removeScene (3);
    fx->removeScene (1);
    EXPECT_FALSE (fx->hasNamedScenes());
    EXPECT_EQ (fx->getActiveScene(), 1);
}

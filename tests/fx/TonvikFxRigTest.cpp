/*
 * Drives TonvikFxProcessor through loading, editing and clearing a rig, and compares three views
 * of it: the rig it holds, the chain of loaded plug-ins, and the name, badge and detail shown for
 * a slot. The usual path is to build a RigPreset, load it into a prepared processor, make an edit,
 * then read back slot infos, the status line or a captured rig. Plug-ins that are disabled or
 * cannot be found must hold their place in the rig as placeholders. Tests that depend on
 * preferences or the plug-in list write those files before they create the processor.
 */
#include "FxTestRig.h"

namespace
{
class FxRigTest : public TempHomeTest
{
protected:
    // plugin_prefs.xml of the application with these plug-ins disabled.
    static void disable (const juce::PluginDescription& description)
    {
        juce::XmlElement prefs ("PluginPrefs");
        prefs.createNewChildElement ("Disabled")
            ->createNewChildElement ("Id")
            ->addTextElement (description.createIdentifierString());
        fxtest::makeProfile();
        ASSERT_TRUE (prefs.writeTo (RigLibraryPaths::pluginPrefsFile()));
    }

    // Starts from the real test effect and changes its name, path and both ids, so that neither
    // the file nor an id leads back to the installed one.
    static juce::PluginDescription missingPlugin (const juce::String& name)
    {
        auto description = rigtest::testFx();
        description.name = name;
        description.fileOrIdentifier = "/nowhere/" + name + ".vst3";
        description.uniqueId = 4711;
        description.deprecatedUid = 4711;
        return description;
    }
};
} // namespace

TEST_F (FxRigTest, ADisabledPluginBecomesAPlaceholderThatSavesBackUnchanged)
{
    auto rig = fxtest::gainRig ({0.5f, 0.25f, 1.5f});
    auto disabled = rigtest::systemLv2 (rigtest::mdaDelay);
    // The four bytes are no real plug-in state. They can be used here because the slot is never
    // loaded, and they must come back exactly as given.
    rig.slots.getReference (1) = fxtest::slotOf (disabled, juce::MemoryBlock ("kept", 4));
    rig.slots.getReference (1).displayName = "Echo";
    disable (disabled);

    auto fx = fxtest::preparedFx();
    fx->loadRig (rig, "Rig");
    ASSERT_EQ (fx->getNumSlots(), 3);
    // The placeholder counts as a slot but not as a loaded plug-in, hence three slots and two
    // plug-ins.
    EXPECT_EQ (fx->getChain().getNumLoadedPlugins(), 2);
    const auto info = fx->getSlotInfo (1);
    EXPECT_EQ (info.badge, "Disabled");
    EXPECT_EQ (info.name, "Echo");
    EXPECT_TRUE (info.detail.endsWith (" is disabled in Tonvik (Settings > Plugins).")) << info.detail;
    EXPECT_FALSE (info.loaded);
    // The status line uses the plug-in's own name, while the slot shows "Echo", the name the user
    // gave it.
    EXPECT_EQ (fx->getStatusText(), disabled.name + " is disabled in Tonvik");
    EXPECT_EQ (fx->getStatusLevel(), TonvikFxProcessor::StatusLevel::warning);

    const auto captured = fx->captureRig();
    EXPECT_EQ (captured.slots[1].state, juce::MemoryBlock ("kept", 4));
    EXPECT_EQ (captured.slots[1].description.fileOrIdentifier, disabled.fileOrIdentifier);
    // The slot behind the placeholder still captures its own state, so slot numbers do not shift
    // when a plug-in in the middle is not loaded.
    EXPECT_EQ (captured.slots[2].state, rigtest::fxState (1.5f));
}

TEST_F (FxRigTest, PlaceholdersExplainWhyAPluginDidNotLoad)
{
    RigPreset rig;
    // A slot that carries the name of Tonvik FX itself gets a reason of its own instead of the one
    // for a plug-in that was not found.
    rig.slots.add (fxtest::slotOf (missingPlugin ("Tonvik FX")));
    rig.slots.add (fxtest::slotOf (missingPlugin ("Gone Drive")));
    auto fx = fxtest::preparedFx();
    fx->loadRig (rig, {});

    EXPECT_EQ (fx->getChain().getMissingReason (0), "Not supported in Tonvik FX");
    const auto gone = fx->getSlotInfo (1);
    EXPECT_EQ (gone.badge, "Missing Plugin");
    EXPECT_EQ (gone.detail, "Gone Drive: " + fx->getChain().getMissingReason (1) +
                                ". Its settings are kept and return when the plugin is available.");
    EXPECT_TRUE (fx->getStatusText().contains ("Gone Drive")) << fx->getStatusText();
}

TEST_F (FxRigTest, ARigLoadsTheActiveScenesStatesAndBypasses)
{
    auto rig = fxtest::gainRig ({1.0f, 1.0f});
    rig.sceneNames = {"A", "B", "C", ""};
    rig.activeScene = 2;
    auto& first = rig.slots.getReference (0);
    first.scenesEnabled = true;
    first.sceneStates[2] = rigtest::fxState (0.5f);
    first.sceneBypassed[2] = true;
    // The second slot has no state of its own for C: its base state plays.
    rig.slots.getReference (1).scenesEnabled = true;

    auto fx = fxtest::preparedFx();
    fx->loadRig (rig, {});
    EXPECT_EQ (fx->getActiveScene(), 2);
    EXPECT_TRUE (fx->getChain().isBypassed (0));
    EXPECT_FALSE (fx->getChain().isBypassed (1));
    juce::MemoryBlock state;
    fx->getChain().getPluginState (0, state);
    // The state stored for scene C, gain 0.5, wins over the slot's base state of 1.0.
    EXPECT_EQ (state, rigtest::fxState (0.5f));
}

TEST_F (FxRigTest, EmptyPresetReportsNoPluginsAndAMissingLibraryPresetKeepsTheRig)
{
    auto fx = fxtest::preparedFx();
    RigPreset empty;
    empty.name = "Nothing";
    fx->loadRig (empty, {});
    EXPECT_EQ (fx->getStatusText(), "0 plugins loaded.");
    EXPECT_EQ (fx->getStatusLevel(), TonvikFxProcessor::StatusLevel::normal);

    EXPECT_FALSE (fx->loadLibraryPreset ("Lead"));
    EXPECT_EQ (fx->getStatusText(), "\"Lead\" is no longer in your Tonvik library.");
    EXPECT_EQ (fx->getStatusLevel(), TonvikFxProcessor::StatusLevel::error);
    // A failed library load changes the status only; the rig loaded before it stays in place.
    EXPECT_EQ (fx->getRig().name, "Nothing");
}

TEST_F (FxRigTest, AddingClampsTheIndexAndRefusesInstrumentsAndItself)
{
    auto fx = fxtest::preparedFx();
    fx->loadRig (fxtest::gainRig ({0.5f, 0.25f}), {});
    // The rig has two slots, so -1 and 99 both put the new plug-in last, in slot 2. Removing it
    // again gives the second round the same start.
    for (const auto index : {-1, 99})
    {
        EXPECT_EQ (fx->addPlugin (rigtest::systemLv2 (rigtest::mdaDelay), index), "");
        EXPECT_EQ (fx->getSlotInfo (fx->getNumSlots() - 1).pluginName,
                   rigtest::systemLv2 (rigtest::mdaDelay).name);
        fx->removeSlot (fx->getNumSlots() - 1);
    }
    EXPECT_EQ (fx->addPlugin (rigtest::testFx(), 0), "");
    EXPECT_EQ (fx->getRig().slots.size(), 3);
    // A plug-in added by hand has scenes enabled from the start.
    EXPECT_TRUE (fx->getRig().slots[0].scenesEnabled);
    EXPECT_TRUE (fx->isEdited());

    EXPECT_EQ (fx->addPlugin (rigtest::testSynth(), 0),
               "Instruments go in a Keys rig in Tonvik; Tonvik FX plays effects.");
    auto self = rigtest::testFx();
    // The name differs from "Tonvik FX" in case only, so the check for loading itself has to
    // ignore case.
    self.name = "TONVIK fx";
    EXPECT_EQ (fx->addPlugin (self, 0), "Tonvik FX cannot load itself.");
    // Still the two loaded slots plus the test effect: a refused plug-in leaves no slot behind,
    // not even a placeholder.
    EXPECT_EQ (fx->getNumSlots(), 3);

    auto broken = missingPlugin ("Gone Drive");
    const auto error = fx->addPlugin (broken, 0);
    EXPECT_NE (error, "");
    EXPECT_EQ (fx->getStatusText(), "Gone Drive could not be added: " + error);
    EXPECT_EQ (fx->getNumSlots(), 3);
}

TEST_F (FxRigTest, SlotEditsKeepTheRigAndTheChainInStep)
{
    auto fx = fxtest::preparedFx();
    fx->loadRig (fxtest::gainRig ({0.5f, 0.25f, 1.5f}), {});
    const auto first = fx->getChain().getPlugin (0);

    // Moving a slot onto itself is no edit, so the rig must not be marked as changed.
    fx->moveSlot (1, 1);
    EXPECT_FALSE (fx->isEdited());
    // The target 10 is limited to the last slot. The gains 0.5, 0.25, 1.5 become 0.25, 1.5, 0.5.
    fx->moveSlot (0, 10);
    // The same plug-in instance has moved; it was not loaded anew.
    EXPECT_EQ (fx->getChain().getPlugin (2), first);
    EXPECT_EQ (fx->getRig().slots[2].state, rigtest::fxState (0.5f));
    EXPECT_TRUE (fx->isEdited());

    fx->renameSlot (2, "  Clean  ");
    EXPECT_EQ (fx->getSlotInfo (2).name, "Clean");
    EXPECT_EQ (fx->getRig().slots[2].displayName, "Clean");
    // An empty name removes the user's name, and the slot shows the plug-in's name again.
    fx->renameSlot (2, "");
    EXPECT_EQ (fx->getSlotInfo (2).name, fx->getSlotInfo (2).pluginName);

    fx->removeSlot (0);
    // The name is read after the removal, from the slot that is now first. This works because the
    // slots here hold the same test effect.
    EXPECT_EQ (fx->getStatusText(), "Removed " + fx->getSlotInfo (0).pluginName + ".");
    EXPECT_EQ (fx->getRig().slots.size(), 2);
    // With the gains 1.5 and 0.5 left, the moved plug-in is now in slot 1.
    EXPECT_EQ (fx->captureRig().slots[1].state, rigtest::fxState (0.5f));
}

TEST_F (FxRigTest, BypassChangesOnlyWhenItDiffers)
{
    auto fx = fxtest::preparedFx();
    fx->loadRig (fxtest::gainRig ({0.5f}), {});
    fx->setSlotBypassed (0, false);
    EXPECT_FALSE (fx->isEdited());
    fx->setSlotBypassed (0, true);
    EXPECT_TRUE (fx->getSlotInfo (0).bypassed);
    EXPECT_TRUE (fx->isEdited());
    EXPECT_TRUE (fx->captureRig().slots[0].bypassed);
    // A captured rig takes the bypass from the running chain, while the rig held by the processor
    // still has the value it was loaded with. Code that needs the current state should capture.
    EXPECT_FALSE (fx->getRig().slots[0].bypassed);
}

TEST_F (FxRigTest, InvalidSlotsAndPlaceholdersAnswerEmpty)
{
    auto fx = fxtest::preparedFx();
    RigPreset rig;
    rig.slots.add (fxtest::slotOf (missingPlugin ("Gone Drive")));
    fx->loadRig (rig, {});
    // The rig has one slot, so these are the indexes just before and just after it.
    for (const auto index : {-1, 1})
    {
        const auto info = fx->getSlotInfo (index);
        EXPECT_TRUE (info.name.isEmpty() && info.badge.isEmpty() && info.detail.isEmpty() && !info.bypassed &&
                     !info.loaded);
    }
    const auto status = fx->getStatusText();
    EXPECT_EQ (fx->showSlotEditor (0), "This plugin is not loaded");
    // The refusal is returned to the caller and does not replace the status line, which still
    // tells about the missing plug-in.
    EXPECT_EQ (fx->getStatusText(), status);
    EXPECT_FALSE (fx->isSlotEditorShowing (0));
}

TEST_F (FxRigTest, ClearingLeavesAnEmptyRigThatPassesAudio)
{
    auto fx = fxtest::preparedFx (128);
    fx->loadRig (fxtest::gainRig ({0.5f}), "Rig");
    fx->clearRig();
    EXPECT_FALSE (fx->hasLoadedRig());
    EXPECT_EQ (fx->getNumSlots(), 0);
    EXPECT_EQ (fx->getStatusText(), "Empty rig: audio passes through.");
    const auto input = fxtest::testSignal (2, 512);
    const auto output = fxtest::runBlocks (*fx, input, 128);
    // Sample 300 lies in the third block of 128, so the comparison is made after the first two
    // blocks have run.
    EXPECT_NEAR (output.getSample (0, 300), input.getSample (0, 300), 1.0e-6f);
}

TEST_F (FxRigTest, AddablePluginsAreKnownEffectsSortedByMakerThenName)
{
    juce::KnownPluginList list;
    // Of these five entries two remain: the synth is an instrument, the amp is disabled below, and
    // the test effect is listed in two formats but offered once.
    for (const auto& description :
         {rigtest::systemLv2 (rigtest::mdaDelay), rigtest::testSynth(), rigtest::testFx(),
          rigtest::systemLv2 (rigtest::guitarixAmp), rigtest::testFx ("LV2")})
        list.addType (description);
    fxtest::makeProfile();
    ASSERT_TRUE (list.createXml()->writeTo (RigLibraryPaths::pluginListFile()));
    disable (rigtest::systemLv2 (rigtest::guitarixAmp));

    // The processor is created after both files are written, so it cannot start from an older list
    // or older preferences.
    TonvikFxProcessor fx;
    juce::StringArray names;
    for (const auto& description : fx.getAddablePlugins())
        names.add (description.manufacturerName + "/" + description.name + "/" +
                   description.pluginFormatName);
    // The test effect exists in both formats: VST3 is preferred by default.
    const auto delay = rigtest::systemLv2 (rigtest::mdaDelay);
    juce::StringArray expected{delay.manufacturerName + "/" + delay.name + "/LV2",
                               "Tonvik Tests/Tonvik Test Fx/VST3"};
    expected.sort (true);
    EXPECT_EQ (names, expected);
}

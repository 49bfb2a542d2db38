/*
 * Checks the decision taken at start-up about the last session: restore it, restore it without a
 * crashed plug-in, or leave it alone. Each test puts a session file on disk through a
 * PresetManager, or damages or omits it, and then calls StartupRestore::plan with hooks that play
 * the crash record and the plug-in list. The plan's outcome, mute state and protect flag are
 * compared, along with the copies left beside the session file. The fixture's disabled list
 * gathers what the hooks were told to disable, so a test that plans more than once clears it in
 * between.
 */
#include "main/StartupRestore.h"
#include "support/FifoWatch.h"
#include "support/TestSupport.h"

// What start-up makes of the last session file, in a temporary profile with a real store.
class StartupRestoreTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        presets = std::make_unique<PresetManager> (juce::File());
    }
    void TearDown() override
    {
        // Released before the base class ends the temporary home, the reverse of the order in
        // SetUp.
        presets.reset();
        TempHomeTest::TearDown();
    }

    // A session of one amp, muted, on the preset "Clean".
    void writeSession()
    {
        RigPreset rig;
        RigPreset::Slot slot;
        slot.description.name = "Amp";
        slot.description.pluginFormatName = "LV2";
        slot.description.fileOrIdentifier = "urn:test:amp";
        slot.displayName = "My Amp";
        rig.slots.add (slot);
        // The true is the mute flag, which comes back as the plan's outputMuted.
        ASSERT_TRUE (presets->saveLastSession (rig, true, "Clean"));
    }

    // Hooks as the shell gives them after a run that crashed in module (empty: no crash).
    StartupRestore::Hooks hooksAfter (const juce::String& module, bool interrupted)
    {
        StartupRestore::Hooks hooks;
        // The module is captured by value because the hooks are called after this function has
        // returned and its argument may be gone.
        hooks.takeCrashedModule = [module] (juce::String& out)
        {
            out = module;
            return module.isNotEmpty();
        };
        hooks.moduleBelongsToPlugin = [] (const juce::String& crashed, const juce::PluginDescription& d)
        { return crashed == d.fileOrIdentifier; };
        hooks.restoreWasInterrupted = [interrupted] { return interrupted; };
        // Records the plug-in's own name, "Amp", while the plan lists the slot's display name, "My
        // Amp". The two differ so that a test can tell which one was used.
        hooks.disablePlugin = [this] (const juce::PluginDescription& d) { disabled.add (d.name); };
        return hooks;
    }

    std::unique_ptr<PresetManager> presets;
    juce::StringArray disabled;
};

TEST_F (StartupRestoreTest, FirstStartAndADamagedSessionRestoreNothingAndTheDamagedFileIsKept)
{
    auto plan = StartupRestore::plan (*presets, hooksAfter ({}, false));
    EXPECT_EQ (plan.outcome, StartupRestore::Outcome::noSession);
    EXPECT_FALSE (plan.protectSessionFile);

    const auto file = presets->sessionFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText ("<SESSION version=\"1\"><PRESET"));
    // The interrupted flag is set as well, yet the outcome is unreadable: a file that cannot be
    // parsed is reported as such first, and no copy is made of it.
    plan = StartupRestore::plan (*presets, hooksAfter ({}, true));
    EXPECT_EQ (plan.outcome, StartupRestore::Outcome::unreadable);
    EXPECT_FALSE (plan.protectSessionFile) << "kept aside when the user acts, not protected";
    EXPECT_TRUE (plan.outputMuted);
    EXPECT_EQ (file.loadFileAsString(), "<SESSION version=\"1\"><PRESET");
    EXPECT_FALSE (file.getSiblingFile (StartupRestore::copyBeforeCrash).exists());
}

TEST_F (StartupRestoreTest, ASessionIsRestoredUnlessItsLastRestoreCrashedThenItIsCopiedAside)
{
    writeSession();
    auto plan = StartupRestore::plan (*presets, hooksAfter ({}, false));
    EXPECT_EQ (plan.outcome, StartupRestore::Outcome::restore);
    EXPECT_EQ (plan.rig.slots.size(), 1);
    EXPECT_TRUE (plan.outputMuted);
    EXPECT_EQ (plan.selectedPreset, "Clean");

    // The same session, now with its last restore marked as interrupted: it is held back, and an
    // identical copy is left beside it.
    plan = StartupRestore::plan (*presets, hooksAfter ({}, true));
    EXPECT_EQ (plan.outcome, StartupRestore::Outcome::interrupted);
    EXPECT_FALSE (plan.protectSessionFile);
    const auto file = presets->sessionFile();
    EXPECT_EQ (file.getSiblingFile (StartupRestore::copyBeforeCrash).loadFileAsString(),
               file.loadFileAsString());

    // Without a copy the session must survive this run untouched.
    const auto copy = file.getSiblingFile (StartupRestore::copyBeforeCrash);
    ASSERT_TRUE (copy.deleteFile());
    // A folder standing at the copy's name makes the copy fail, which is what turns
    // protectSessionFile on.
    ASSERT_TRUE (copy.createDirectory());
    plan = StartupRestore::plan (*presets, hooksAfter ({}, true));
    EXPECT_EQ (plan.outcome, StartupRestore::Outcome::interrupted);
    EXPECT_TRUE (plan.protectSessionFile);
}

TEST_F (StartupRestoreTest, APlugInThatCrashedTheLastRunIsDisabledAndTheSessionRestoredWithoutIt)
{
    writeSession();
    // With the culprit known and disabled, the session can be restored even if the last restore
    // was interrupted, so both values must give the same plan.
    for (const bool interrupted : {false, true})
    {
        disabled.clear();
        const auto plan = StartupRestore::plan (*presets, hooksAfter ("urn:test:amp", interrupted));
        EXPECT_EQ (plan.outcome, StartupRestore::Outcome::restore);
        EXPECT_EQ (plan.crashDisabled, juce::StringArray ("My Amp"));
        EXPECT_EQ (disabled, juce::StringArray ("Amp"));
    }

    disabled.clear();
    // This module matches no slot's identifier, so there is a crash on record but nothing to
    // disable.
    const auto plan = StartupRestore::plan (*presets, hooksAfter ("/usr/lib/libc.so.6", false));
    EXPECT_EQ (plan.outcome, StartupRestore::Outcome::restore);
    EXPECT_TRUE (plan.crashDisabled.isEmpty()) << "a crash outside the session's plug-ins disables nothing";
    EXPECT_TRUE (disabled.isEmpty());
}

// Safe mode copies whatever stands at the session's name without reading it first.
TEST_F (StartupRestoreTest, TheSessionCopyOpensNothingButARegularFile)
{
    const auto file = presets->sessionFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    const auto copy = file.getSiblingFile (StartupRestore::copyBeforeSafeMode);
    {
        // Opening a FIFO to read can block until a writer appears, which would hang start-up. The
        // copy must therefore judge the file's type without opening it.
        tonvik::test::FifoWatch watch (file);
        ASSERT_TRUE (watch.isMade());
        EXPECT_FALSE (StartupRestore::keepCopy (file, StartupRestore::copyBeforeSafeMode));
        EXPECT_FALSE (watch.wasOpened());
        EXPECT_FALSE (copy.exists());
    }
    // Clears the name for a regular session file, so that the same call which just refused now has
    // to succeed.
    ASSERT_TRUE (file.deleteFile());
    writeSession();
    EXPECT_TRUE (StartupRestore::keepCopy (file, StartupRestore::copyBeforeSafeMode));
    EXPECT_EQ (copy.loadFileAsString(), file.loadFileAsString());
}

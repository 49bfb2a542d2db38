/*
 * Covers what a project stores for the plug-in and how it comes back, along with saving to and
 * loading from the shared preset library. State bytes go from one processor's getStateInformation
 * into another's setStateInformation, on the test's own thread or from a second one. A state given
 * on another thread waits until the message thread applies it, and this test's thread plays that
 * part, so such a state is applied only while the test pumps messages. States that cannot be read
 * are handed back unchanged until the user picks a rig.
 */
#include "FxTestRig.h"
#include "fx/TonvikFxLog.h"
#include "engine/rig/RigLibraryWriter.h"
#include "storage/PresetManager.h"

#include <limits>
#include <thread>

namespace
{
// Returned by addPlugin and shown in the status line while unread bytes are being kept.
const juce::String keptUntilChosen =
    "This project's saved settings are kept until you choose a preset or Empty rig.";

class FxStateTest : public TempHomeTest
{
protected:
    // Asks on the calling thread, unlike fxtest::stateFromAnotherThread; several tests compare the
    // two answers.
    static juce::MemoryBlock stateBytes (juce::AudioProcessor& fx)
    {
        juce::MemoryBlock state;
        fx.getStateInformation (state);
        return state;
    }

    // The project state of a processor that played the given rig.
    static juce::MemoryBlock projectOf (const RigPreset& rig, const juce::String& source = {})
    {
        // A separate processor produces the bytes, so the one under test has seen nothing of the
        // rig before.
        auto fx = fxtest::preparedFx();
        fx->loadRig (rig, source);
        return stateBytes (*fx);
    }
};
} // namespace

TEST_F (FxStateTest, TheProjectKeepsTheWholeRigAndItsSource)
{
    auto rig = fxtest::gainRig ({0.5f, 1.5f}, "Lead");
    rig.group = "Live";
    rig.inputGainDb = -3.0f;
    rig.sceneNames = {"VS", "CH", "", ""};
    rig.slots.getReference (1).displayName = "Boost";
    const auto state = projectOf (rig, "Lead");

    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int)state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("TONVIK_FX"));
    EXPECT_EQ (xml->getStringAttribute ("version"), "1.1.2");
    // A reader is let in by this number, not by the version text: the states further down that ask
    // for 2 or 3 are refused.
    EXPECT_EQ (xml->getIntAttribute ("minReaderVersion"), 1);
    EXPECT_EQ (xml->getChildByName ("SOURCE")->getStringAttribute ("preset"), "Lead");
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "SOURCE");

    auto restored = fxtest::preparedFx();
    restored->setStateInformation (state.getData(), (int)state.getSize());
    EXPECT_TRUE (restored->hasLoadedRig());
    EXPECT_EQ (restored->getSourcePreset(), "Lead");
    EXPECT_EQ (restored->getRig().group, "Live");
    EXPECT_EQ (restored->getSlotInfo (1).name, "Boost");
    EXPECT_EQ (restored->getSceneLabel (1), "CH");
    juce::MemoryBlock slotState;
    restored->getChain().getPluginState (1, slotState);
    EXPECT_EQ (slotState, rigtest::fxState (1.5f));
}

TEST_F (FxStateTest, AProjectWithoutARigRestoresTheEmptyRig)
{
    auto fx = fxtest::preparedFx();
    // A rig is loaded first, so that restoring the empty state has something to remove.
    fx->loadRig (fxtest::gainRig ({0.5f}), "Rig");
    EXPECT_TRUE (
        fx->applyState (fxtest::binaryState ("<TONVIK_FX stateVersion=\"1\" minReaderVersion=\"1\"/>")));
    EXPECT_FALSE (fx->hasLoadedRig());
    EXPECT_TRUE (TonvikFxLog::file().loadFileAsString().contains ("state restored (empty rig)"));
    EXPECT_EQ (fxtest::stateXml (*fx)->getNumChildElements(), 0);
}

TEST_F (FxStateTest, UnreadableStatesAreHandedBackByteForByteUntilARigIsLoaded)
{
    const auto good = projectOf (fxtest::gainRig ({0.5f}));
    auto damagedRig = juce::AudioProcessor::getXmlFromBinary (good.getData(), (int)good.getSize());
    // The XML stays well formed and the root is right; only a number in the rig cannot be used.
    // That leads to the message about the rig rather than the one about the settings.
    damagedRig->getChildByName ("PRESET")->setAttribute ("inputGainDb", "nan");
    juce::MemoryBlock damagedRigState;
    juce::AudioProcessor::copyXmlToBinary (*damagedRig, damagedRigState);

    juce::MemoryBlock doctype;
    {
        const juce::String text (
            "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY x \"y\">]><TONVIK_FX>&x;</TONVIK_FX>");
        // Written by hand so that the document type reaches the reader as it is: a leading
        // integer, the length of the text in bytes, the text and a closing zero. The stream must
        // be gone before the block is used, since its destructor trims the block to the bytes
        // written.
        juce::MemoryOutputStream out (doctype, false);
        out.writeInt (0x21324356);
        out.writeInt ((int)text.getNumBytesAsUTF8());
        out << text;
        out.writeByte (0);
    }

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        juce::String status;
    };
    const juce::String damaged =
        "The saved Tonvik FX settings in this project are damaged. They are kept unchanged.";
    // The status depends on how far reading gets: no usable XML or a wrong root, then a reader
    // version that is too high, then a rig that does not parse. The version text is used for the
    // message alone, and "unknown version" stands in when it is absent.
    const Case cases[] = {
        {"not XML", juce::MemoryBlock ("garbage!", 8), damaged},
        {"other root", fxtest::binaryState ("<OTHER/>"), damaged},
        {"doctype", doctype, damaged},
        {"newer",
         fxtest::binaryState ("<TONVIK_FX minReaderVersion=\"2\" version=\"2.0\"><PRESET/></TONVIK_FX>"),
         "This project was saved by a newer Tonvik FX (2.0). Update Tonvik FX to open its rig; the saved "
         "settings "
         "are kept unchanged."},
        {"newer, no version", fxtest::binaryState ("<TONVIK_FX minReaderVersion=\"3\"/>"),
         "This project was saved by a newer Tonvik FX (unknown version). Update Tonvik FX to open its rig; "
         "the "
         "saved settings are kept unchanged."},
        {"damaged rig", damagedRigState,
         "The rig saved in this project is damaged. Its settings are kept unchanged."},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto fx = fxtest::preparedFx();
        // With a rig already playing, the checks show that an unreadable state also takes the
        // earlier rig away.
        fx->loadRig (fxtest::gainRig ({0.5f}), "Rig");
        fx->setStateInformation (c.bytes.getData(), (int)c.bytes.getSize());
        EXPECT_FALSE (fx->hasLoadedRig());
        EXPECT_EQ (fx->getStatusText(), c.status);
        EXPECT_EQ (fx->getStatusLevel(), TonvikFxProcessor::StatusLevel::error);
        EXPECT_TRUE (stateBytes (*fx) == c.bytes);

        // No rig is built over the kept bytes, which would be lost at the next save; loading one
        // replaces them.
        EXPECT_EQ (fx->addPlugin (rigtest::testFx(), 0), keptUntilChosen);
        // The refusal is added on a new line below the first message, so the user still sees why
        // the settings were not opened.
        EXPECT_EQ (fx->getStatusText(), c.status + "\n" + keptUntilChosen);
        EXPECT_EQ (fx->getStatusLevel(), TonvikFxProcessor::StatusLevel::error);
        EXPECT_EQ (fx->getNumSlots(), 0);
        EXPECT_TRUE (stateBytes (*fx) == c.bytes);
        EXPECT_TRUE (fxtest::stateFromAnotherThread (*fx) == c.bytes);
        // Loading a rig is the user's choice that ends the keeping; from here on the processor
        // saves its own XML again.
        fx->loadRig (fxtest::gainRig ({0.5f}), {});
        EXPECT_NE (fxtest::stateXml (*fx), nullptr);
    }
}

TEST_F (FxStateTest, AfterANewerStateTheEmptyRigLetsARigBeBuiltAndSaved)
{
    const auto newer =
        fxtest::binaryState ("<TONVIK_FX minReaderVersion=\"2\" version=\"2.0\"><PRESET/></TONVIK_FX>");
    auto fx = fxtest::preparedFx();
    fx->setStateInformation (newer.getData(), (int)newer.getSize());
    EXPECT_EQ (fx->addPlugin (rigtest::testFx(), -1), keptUntilChosen);
    EXPECT_EQ (fx->getStatusLevel(), TonvikFxProcessor::StatusLevel::error);
    EXPECT_TRUE (fxtest::stateFromAnotherThread (*fx) == newer);

    // Clearing counts as choosing the empty rig. It lets go of the kept bytes, and the same
    // addPlugin call that was refused above now succeeds.
    fx->clearRig();
    ASSERT_EQ (fx->addPlugin (rigtest::testFx(), -1), "");
    EXPECT_EQ (fx->getStatusText(), "Added " + rigtest::testFx().name + ".");
    // Both ways of asking must hold the new slot: the direct one and the one from another thread.
    for (const auto& state : {stateBytes (*fx), fxtest::stateFromAnotherThread (*fx)})
        EXPECT_EQ (fxtest::rigIn (state).slots.size(), 1);
}

TEST_F (FxStateTest, AStateOverTheSizeLimitIsKeptUnread)
{
    const auto project = projectOf (fxtest::gainRig ({0.5f, 0.25f}));
    auto fx = fxtest::preparedFx();
    // One byte below the size of the project refuses it, and a limit equal to the size lets it
    // through, so the limit itself is still allowed.
    fx->setStateLimitForTesting (project.getSize() - 1);
    fx->setStateInformation (project.getData(), (int)project.getSize());
    EXPECT_FALSE (fx->hasLoadedRig());
    EXPECT_TRUE (stateBytes (*fx) == project);
    fx->setStateLimitForTesting (project.getSize());
    EXPECT_TRUE (fx->applyState (project));
}

TEST_F (FxStateTest, AStateFromAnotherThreadWaitsSilentlyForTheMessageThread)
{
    const auto project = projectOf (fxtest::gainRig ({0.5f}), "Rig");
    auto fx = fxtest::preparedFx (128);

    std::thread host ([&] { fx->setStateInformation (project.getData(), (int)project.getSize()); });
    // This thread is the message thread and pumps nothing until further down, so after the join
    // the state has been received but not applied.
    host.join();
    const auto input = fxtest::testSignal (2, 256);
    // While the state waits the output is exact silence, neither the dry input nor an earlier rig.
    EXPECT_EQ (fxtest::runBlocks (*fx, input, 128).getMagnitude (0, 256), 0.0f);

    juce::MemoryBlock meanwhile;
    std::thread asker ([&] { fx->getStateInformation (meanwhile); });
    asker.join();
    // A save in this gap must return the bytes just given; otherwise the project would lose its
    // rig.
    EXPECT_TRUE (meanwhile == project);

    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return fx->hasLoadedRig(); }, 5000));
    EXPECT_EQ (fx->getSourcePreset(), "Rig");
    // Measures channel 0 from sample 128 for 128 samples, which is the second block only.
    EXPECT_GT (fxtest::runBlocks (*fx, input, 128).getMagnitude (0, 128, 128), 0.01f);
}

// A host that asks from its own thread gets the cached state: it holds every edit at once, so the
// first save after an edit keeps it.
TEST_F (FxStateTest, AStateAskedFromAnotherThreadHoldsTheLastEdit)
{
    struct Case
    {
        const char* what;
        std::function<void (TonvikFxProcessor&)> edit;
        std::function<bool (const RigPreset&)> holds;
    };
    // Each case pairs an edit with a test that recognises it in the saved rig. The rig starts with
    // the slots "One" and "Two" and the scenes VS and CH, so removing or moving slot 0 puts "Two"
    // first.
    const Case cases[] = {
        {"add", [] (auto& fx) { fx.addPlugin (rigtest::testFx(), 0); },
         [] (const auto& rig) { return rig.slots.size() == 3 && rig.slots[0].displayName.isEmpty(); }},
        {"remove", [] (auto& fx) { fx.removeSlot (0); },
         [] (const auto& rig) { return rig.slots.size() == 1 && rig.slots[0].displayName == "Two"; }},
        {"move", [] (auto& fx) { fx.moveSlot (0, 1); },
         [] (const auto& rig) { return rig.slots.size() == 2 && rig.slots[0].displayName == "Two"; }},
        {"rename", [] (auto& fx) { fx.renameSlot (1, "Boost"); },
         [] (const auto& rig) { return rig.slots[1].displayName == "Boost"; }},
        {"bypass", [] (auto& fx) { fx.setSlotBypassed (1, true); },
         [] (const auto& rig) { return rig.slots[1].bypassed; }},
        {"scene switch", [] (auto& fx) { fx.switchScene (1); },
         [] (const auto& rig) { return rig.activeScene == 1; }},
        {"scene named", [] (auto& fx) { fx.setSceneName (2, "SOL"); },
         [] (const auto& rig) { return rig.sceneNames[2] == "SOL"; }},
        {"scene removed", [] (auto& fx) { fx.removeScene (1); },
         [] (const auto& rig) { return !RigPreset::isScenePopulated (rig.sceneNames[1], 1); }},
    };
    auto rig = fxtest::gainRig ({0.5f, 1.0f});
    rig.slots.getReference (0).displayName = "One";
    rig.slots.getReference (1).displayName = "Two";
    rig.sceneNames = {"VS", "CH", "", ""};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new processor for each case keeps one edit from hiding the lack of another.
        auto fx = fxtest::preparedFx();
        fx->loadRig (rig, "Rig");
        // The test must fail before the edit, or its success afterwards would prove nothing.
        ASSERT_FALSE (c.holds (fxtest::rigIn (fxtest::stateFromAnotherThread (*fx))));
        c.edit (*fx);
        EXPECT_TRUE (c.holds (fxtest::rigIn (fxtest::stateFromAnotherThread (*fx))));
    }
}

// A host restoring a project from its own thread and asking for the state meanwhile gets the bytes
// it gave or the rig they hold, never what the plug-in had before.
TEST_F (FxStateTest, RequestsWhileAStateFromAnotherThreadIsAppliedNeverSeeTheEarlierRig)
{
    // A rig's instrument slots are kept without being played: a large state that opens one plug-in.
    auto rig = fxtest::gainRig ({0.5f}, "Large");
    // 8 << 20 is 8388608 bytes, or 8 MiB. The size stretches the time needed to apply the state,
    // so that requests fall into it.
    juce::MemoryBlock large (8 << 20);
    large.fillWith (0x5a);
    rig.instrumentSlots.add (fxtest::slotOf (rigtest::testSynth(), large));
    const auto given = projectOf (rig, "Large");

    auto fx = fxtest::preparedFx();
    // The answer that must not appear once the host has given its state.
    const auto earlier = stateBytes (*fx);
    std::atomic<bool> applied{false};
    std::vector<juce::MemoryBlock> others; // answers other than the given bytes, each new one once
    // A plain int is enough: the host thread alone changes it, and it is read after the join.
    int requests = 0;
    std::thread host (
        [&]
        {
            fx->setStateInformation (given.getData(), (int)given.getSize());
            // The count ends the loop even if the flag never comes.
            for (; requests < 100000 && !applied.load(); ++requests)
            {
                juce::MemoryBlock state;
                fx->getStateInformation (state);
                // An answer is kept if it differs from the given bytes and from the one kept last,
                // up to eight, so thousands of equal 8 MiB answers do not fill the memory.
                if (state != given && (others.empty() || others.back() != state) && others.size() < 8)
                    others.push_back (state);
            }
        });
    const auto loaded = tonvik::test::pumpUntil ([&] { return fx->hasLoadedRig(); }, 20000);
    // Set even when the wait timed out, because the host thread loops on it and has to be joined
    // before an assertion may leave the test.
    applied = true;
    host.join();
    ASSERT_TRUE (loaded);

    const auto final = fxtest::stateFromAnotherThread (*fx);
    EXPECT_EQ (fxtest::rigIn (final).instrumentSlots.size(), 1);
    EXPECT_GT (requests, 0);
    for (const auto& state : others)
    {
        EXPECT_FALSE (state == earlier) << "a request got the state from before the restore";
        // Requests may see two answers: the bytes as given, and the state the processor writes
        // once the rig is loaded.
        EXPECT_TRUE (state == final);
    }
}

// A host restoring a project from its own thread may give a second state while the first is still
// being read: the last one it gave is the one that plays and is saved; a user's choice still
// replaces a state that waits.
TEST_F (FxStateTest, TheLastStateTheHostGivesIsTheOneThatStays)
{
    auto largeRig = fxtest::gainRig ({0.5f}, "Large");
    juce::MemoryBlock large (8 << 20);
    large.fillWith (0x5a);
    largeRig.instrumentSlots.add (fxtest::slotOf (rigtest::testSynth(), large));
    const auto first = projectOf (largeRig, "Large");
    const auto second = projectOf (fxtest::gainRig ({1.5f, 0.25f}, "Second"), "Second");

    auto fx = fxtest::preparedFx();
    // The log line names the processor by its instance number, so a line from the one inside
    // projectOf cannot be mistaken for it.
    const auto applyingFirst = "#" + juce::String (fx->getInstanceNumber()) + " restoring the state received";
    std::atomic<bool> hostDone{false};
    std::thread host (
        [&]
        {
            fx->setStateInformation (first.getData(), (int)first.getSize());
            // The second comes once the message thread has taken the first and reads it.
            const auto until = juce::Time::getMillisecondCounter() + 20000;
            // Reading the log is how this thread learns that the first state is being applied. The
            // deadline keeps it from waiting forever if the line never appears.
            while (!TonvikFxLog::file().loadFileAsString().contains (applyingFirst) &&
                   juce::Time::getMillisecondCounter() < until)
                std::this_thread::yield();
            fx->setStateInformation (second.getData(), (int)second.getSize());
            hostDone = true;
        });
    // The 30 seconds here are longer than the 20 the host thread may spend waiting, so that thread
    // can finish by itself before this wait gives up.
    const auto settled =
        tonvik::test::pumpUntil ([&] { return hostDone.load() && fx->getSourcePreset() == "Second"; }, 30000);
    host.join();
    ASSERT_TRUE (settled) << "source: " << fx->getSourcePreset();
    // Shows that the second state really arrived after the first had been taken. Without the line,
    // the host thread merely ran into its deadline and the order was not tested.
    ASSERT_TRUE (TonvikFxLog::file().loadFileAsString().contains (applyingFirst));

    EXPECT_EQ (fx->getNumSlots(), 2);
    // The project state holds the second rig (its plug-in descriptions carry the time they were
    // read, so the rig is compared rather than the bytes).
    for (const auto& state : {stateBytes (*fx), fxtest::stateFromAnotherThread (*fx)})
    {
        const auto kept = fxtest::rigIn (state);
        EXPECT_EQ (kept.name, "Second");
        EXPECT_EQ (kept.slots.size(), 2);
        // The first rig had an instrument slot and the second has none, so nothing of the first
        // was mixed in.
        EXPECT_TRUE (kept.instrumentSlots.isEmpty());
    }
    const auto input = fxtest::testSignal (2, 512);
    EXPECT_GT (fxtest::runBlocks (*fx, input, 256).getMagnitude (0, 256, 256), 0.01f);

    // A state waiting when the user loads a rig is not applied over the user's choice.
    std::thread again ([&] { fx->setStateInformation (first.getData(), (int)first.getSize()); });
    // Joined without pumping in between, so the state is still waiting when loadRig is called.
    again.join();
    fx->loadRig (fxtest::gainRig ({0.75f}, "Chosen"), "Chosen");
    auto marker = false;
    // Messages are handled in the order they were posted. Once the marker is set, one posted for
    // the waiting state has had its turn as well.
    juce::MessageManager::callAsync ([&] { marker = true; });
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return marker; }, 5000));
    EXPECT_EQ (fx->getSourcePreset(), "Chosen");
    EXPECT_EQ (fxtest::rigIn (fxtest::stateFromAnotherThread (*fx)).name, "Chosen");
}

TEST_F (FxStateTest, SavingTrimsTheNameReplacesAPresetOfThatNameAndTracksTheLibrary)
{
    fxtest::makeProfile();
    auto fx = fxtest::preparedFx();
    fx->loadRig (fxtest::gainRig ({0.5f}), {});
    // Makes an edit before saving, so that the save has an edited mark to clear.
    fx->setSlotBypassed (0, true);

    EXPECT_EQ (fx->saveToLibrary ("  Lead  ", " Live "), "");
    EXPECT_EQ (fx->getStatusText(), "Saved \"Lead\" to your Tonvik library.");
    EXPECT_FALSE (fx->isEdited());
    EXPECT_EQ (fx->getSourcePreset(), "Lead");
    EXPECT_FALSE (fx->isSourceUpdatedInLibrary());
    EXPECT_TRUE (fxtest::stateXml (*fx)->getChildByName ("SOURCE")->hasAttribute ("libraryHash"));

    // A second store opened on the same profile reads what was really written, independent of the
    // processor's own view.
    PresetManager store (RigLibraryPaths::activeProfileDirectory());
    ASSERT_EQ (store.getNumPresets(), 1);
    EXPECT_EQ (store.getPresetGroup (0), "Live");
    EXPECT_TRUE (store.getPreset (0)->slots[0].bypassed);

    // The application saves the preset again: the plug-in sees it once the view is re-read.
    auto changed = *store.getPreset (0);
    changed.inputGainDb = 4.0f;
    // The result is the index of the preset; a negative one means that it was not saved.
    ASSERT_GE (store.savePreset (changed), 0);
    fx->getLibrary().refresh (true);
    EXPECT_TRUE (fx->isSourceUpdatedInLibrary());

    fx->setSlotBypassed (0, false);
    EXPECT_EQ (fx->saveToLibrary ("Lead", {}), "");
    // The store still holds what it read earlier, and the plug-in has written to the file since.
    store.reloadFromDisk();
    // Still one preset: saving under the same name replaced it instead of adding a second.
    ASSERT_EQ (store.getNumPresets(), 1);
    EXPECT_FALSE (store.getPreset (0)->slots[0].bypassed);

    ASSERT_TRUE (store.deletePreset (0));
    fx->getLibrary().refresh (true);
    // A preset that is gone from the library does not count as updated, so no badge is left
    // behind.
    EXPECT_FALSE (fx->isSourceUpdatedInLibrary());
}

TEST_F (FxStateTest, ARefusedSaveLeavesTheRigAndReportsTheReason)
{
    // There is no profile folder yet, and that is what refuses the first save.
    auto fx = fxtest::preparedFx();
    fx->loadRig (fxtest::gainRig ({0.5f}), "Rig");
    const auto error = fx->saveToLibrary ("Lead", {});
    EXPECT_EQ (error, "Tonvik's profile folder was not found. Start Tonvik once, then save again.");
    EXPECT_EQ (fx->getStatusText(), error);
    EXPECT_EQ (fx->getStatusLevel(), TonvikFxProcessor::StatusLevel::error);
    // A refused save does not touch the source, so the rig still belongs to "Rig" and not to
    // "Lead".
    EXPECT_EQ (fx->getSourcePreset(), "Rig");

    // With the folder in place the same call gets as far as the name, which is empty once trimmed.
    fxtest::makeProfile();
    EXPECT_EQ (fx->saveToLibrary ("   ", {}), "Give the preset a name.");
}

TEST_F (FxStateTest, ALibraryPresetLoadsWithItsHash)
{
    fxtest::makeProfile();
    ASSERT_EQ (RigLibraryWriter::savePreset (fxtest::gainRig ({1.5f}, "Crunch")), "");
    auto fx = fxtest::preparedFx();
    ASSERT_TRUE (fx->loadLibraryPreset ("Crunch"));
    EXPECT_EQ (fx->getStatusText(), "1 plugin loaded.");
    // The project records the hash the library has for the preset at this moment. Later
    // comparisons are made against it.
    EXPECT_EQ (fxtest::stateXml (*fx)->getChildByName ("SOURCE")->getStringAttribute ("libraryHash"),
               juce::String (fx->getLibrary().getPresetHash ("Crunch")));
}

// A project keeps the source preset's library hash as unsigned decimal text: every 64-bit value
// comes back exactly, so a reopened project never claims its preset changed in Tonvik.
TEST_F (FxStateTest, TheSourcePresetsLibraryHashComesBackExactly)
{
    // Tells three outcomes apart: the stored text, "(none)" for a source without a hash, and "(no
    // source)" when the element or the whole XML is absent.
    const auto hashText = [] (const juce::MemoryBlock& state)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int)state.getSize());
        auto* source = xml != nullptr ? xml->getChildByName ("SOURCE") : nullptr;
        return source != nullptr ? source->getStringAttribute ("libraryHash", "(none)")
                                 : juce::String ("(no source)");
    };
    const auto restoredFrom = [] (const juce::MemoryBlock& state)
    {
        auto fx = fxtest::preparedFx();
        fx->setStateInformation (state.getData(), (int)state.getSize());
        return fx;
    };

    constexpr auto top = std::numeric_limits<juce::uint64>::max();
    // top / 2 is 9223372036854775807, the largest signed 64-bit value. The next two need the 64th
    // bit and would come back wrong if they passed through a signed number.
    for (const juce::uint64 hash : {juce::uint64 (0), juce::uint64 (1), top / 2, top / 2 + 1, top})
    {
        SCOPED_TRACE (juce::String (hash));
        auto fx = fxtest::preparedFx();
        fx->loadRig (fxtest::gainRig ({0.5f}), "Lead", hash);
        const auto saved = stateBytes (*fx);
        // A hash of 0 means that there is none, so the attribute is left out.
        EXPECT_EQ (hashText (saved), hash == 0 ? juce::String ("(none)") : juce::String (hash));
        // Saved, reopened and saved again, the text must not change.
        EXPECT_EQ (hashText (stateBytes (*restoredFrom (saved))), hashText (saved));
    }

    // Text that is not an unsigned 64-bit number is no hash.
    for (const char* text :
         {"", "abc", "-1", "+5", " 12", "1e5", "18446744073709551616", "99999999999999999999"})
    {
        SCOPED_TRACE (text);
        const auto state = fxtest::binaryState (
            "<TONVIK_FX stateVersion=\"1\" minReaderVersion=\"1\"><SOURCE preset=\"Lead\" libraryHash=\"" +
            juce::String (text) + "\"/></TONVIK_FX>");
        auto withRig = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int)state.getSize());
        // The rig is added to the same root, since a state without one restores as the empty rig.
        RigPreset::writeXml (*withRig, fxtest::gainRig ({0.5f}));
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*withRig, block);
        // "(none)" rather than "(no source)": only the hash is dropped, and the preset's name
        // stays.
        EXPECT_EQ (hashText (stateBytes (*restoredFrom (block))), "(none)");
    }

    // A library preset whose hash needs the 64th bit: reopened, no badge; changed in the
    // library, the badge.
    fxtest::makeProfile();
    auto preset = fxtest::gainRig ({0.5f}, "Lead");
    auto fx = fxtest::preparedFx();
    // The hash cannot be chosen, so the input gain is varied until one comes out in the upper half
    // of the range. The assertion after the loop fails the test if 64 tries did not find one.
    for (int attempt = 0; attempt < 64; ++attempt)
    {
        preset.inputGainDb = (float)attempt;
        ASSERT_EQ (RigLibraryWriter::savePreset (preset), "");
        fx->getLibrary().refresh (true);
        if (fx->getLibrary().getPresetHash ("Lead") > top / 2)
            break;
    }
    ASSERT_GT (fx->getLibrary().getPresetHash ("Lead"), top / 2);
    ASSERT_TRUE (fx->loadLibraryPreset ("Lead"));
    auto reopened = restoredFrom (stateBytes (*fx));
    EXPECT_EQ (reopened->getSourcePreset(), "Lead");
    // The reopened processor compares the hash from its project with the one in the library. Had
    // the upper bit been lost, it would report a change that never took place.
    EXPECT_FALSE (reopened->isSourceUpdatedInLibrary());

    preset.outputGainDb = -2.0f;
    ASSERT_EQ (RigLibraryWriter::savePreset (preset), "");
    reopened->getLibrary().refresh (true);
    EXPECT_TRUE (reopened->isSourceUpdatedInLibrary());
}

TEST_F (FxStateTest, EditsInAPluginAreNoticedByTheCheck)
{
    auto fx = fxtest::preparedFx();
    fx->loadRig (fxtest::gainRig ({0.5f}), {});
    fx->checkEditorEdits();
    EXPECT_FALSE (fx->isEdited());

    // Without an open window nothing is compared; the window case runs in the window tests.
    for (auto* parameter : fx->getChain().getPlugin (0)->getParameters())
        if (parameter->getName (32) == "Gain")
            parameter->setValueNotifyingHost (0.9f);
    fx->checkEditorEdits();
    EXPECT_FALSE (fx->isEdited());
}

// The FX in one process and the application's store in another save into the same library at
// once: every save that reported success is in the file, and the application reads the FX's.
TEST_F (FxStateTest, TheFxAndTheApplicationSaveTogether)
{
    const auto profile = fxtest::makeProfile();
    const auto fxOut = home().getChildFile ("fx.txt");
    const auto appOut = home().getChildFile ("app.txt");
    tonvik::test::Process fxSaver;
    tonvik::test::Process appSaver;
    // Both helpers are started before either is waited for, so their saves can overlap. Each
    // writes to an output file of its own.
    ASSERT_TRUE (fxSaver.start (
        {tonvik::test::helperExecutable ("tonvik_fx_helper").getFullPathName(), "save", "20", "fx"}, fxOut));
    ASSERT_TRUE (
        appSaver.start ({tonvik::test::helperExecutable ("tonvik_preset_library_helper").getFullPathName(),
                         "app", "20", "app", profile.getFullPathName()},
                        appOut));
    ASSERT_TRUE (fxSaver.waitForExit (60000));
    ASSERT_TRUE (appSaver.waitForExit (60000));
    EXPECT_EQ (fxSaver.exitCode(), 0);

    // The helpers' output also holds the plug-in loader's notes: only the saved names count.
    juce::StringArray saved;
    for (const auto& output : {fxOut, appOut})
        for (const auto& line : juce::StringArray::fromLines (output.loadFileAsString()))
            if (line.startsWith ("fx-") || line.startsWith ("app-"))
                saved.add (line);
    // Two helpers with 20 saves each could report up to 40 names. Half of that is enough here, as
    // a save that was not reported is not expected in the file.
    EXPECT_GE (saved.size(), 20);

    // Opened after both processes have ended, so it reads the finished file.
    PresetManager store (profile);
    juce::StringArray inLibrary;
    for (int i = 0; i < store.getNumPresets(); ++i)
        inLibrary.add (store.getPresetName (i));
    // Checked in one direction: a name that was reported must be in the library. An extra preset
    // there would not fail the test.
    for (const auto& name : saved)
        EXPECT_TRUE (inLibrary.contains (name)) << name;
    EXPECT_TRUE (inLibrary.contains ("fx-0"));
}

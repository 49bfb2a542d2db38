/*
 * Drives edits of a plug-in chain through its panel: dragging, removing, duplicating, replacing,
 * disabling, renaming and undoing. Slots are set up through the panel or on the chain directly,
 * and a refresh after direct changes brings the rows back in line. Results are read back from the
 * chain as slot names and placeholder reasons and, where the audio path or a restored state
 * matters, as the level at which a steady signal comes out. Failed loads and confirmations open
 * dialogs, which a test has to answer before it goes on.
 */
#include "ChainPanelHarness.h"

namespace
{
// Taking juce::String items lets literals and names such as delay.name stand side by side in one
// expected list.
juce::StringArray list (std::initializer_list<juce::String> items)
{
    juce::StringArray result;
    for (auto& item : items)
        result.add (item);
    return result;
}

// The level a steady signal of 1.0 comes out of the chain at, once fades have settled.
float outputLevel (PluginChain& chain)
{
    // Forty blocks of 128 samples give the chain 5120 samples to settle; only the very last sample
    // is read, so the fades before it do not count.
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    for (int block = 0; block < 40; ++block)
    {
        // The chain writes its output into the same buffer, so the input is filled in again before
        // each block. Without that a gain of 0.5 would be applied to its own output, and the level
        // would shrink from block to block.
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 1.0f, 128);
        chain.process (buffer, midi, nullptr);
    }
    return buffer.getSample (0, 127);
}

void setFxBehaviour (juce::AudioPluginInstance& instance, rigtest::FxBehaviour behaviour)
{
    // The parameter is found by its name and takes a value from 0 to 1, hence the division by the
    // last behaviour. The cast comes before the division, so the fraction survives even if both
    // sides are integers. An instance without such a parameter is left as it is.
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (32) == "Behaviour")
            parameter->setValueNotifyingHost ((float)behaviour / rigtest::lastFxBehaviour);
}
} // namespace

TEST_F (ChainPanelTest, DraggingARowMovesTheSlotAndTheAudioPath)
{
    TONVIK_REQUIRE_DISPLAY();
    // The drone puts out 0.25 whatever comes in. Placed first it is halved, 0.25 x 0.5 = 0.125;
    // placed last it receives 0.5 and still gives 0.25. The level therefore proves the order of
    // the audio path independently of the names.
    ASSERT_EQ (juce::String(), add (fx, rigtest::fxState (1.0f, rigtest::drone)));
    ASSERT_EQ (juce::String(), add (fx, rigtest::fxState (0.5f)));
    ASSERT_EQ (juce::String(), add (delay));
    chain().setPluginDisplayName (0, "Drone");
    chain().setPluginDisplayName (1, "Half");
    // Bypassed, the delay cannot change the level that the other two produce.
    chain().setBypassed (2, true);
    panel().refresh();
    EXPECT_NEAR (0.125f, outputLevel (chain()), 1.0e-4f) << "the drone, halved";

    std::pair<int, int> moved;
    panel().onPluginMoved = [&] (int from, int to) { moved = {from, to}; };
    auto& handle = panel().getRow (0)->handle;
    const auto from = handle.getScreenBounds().getCentre();
    // The drop point keeps the handle's x and lies 8 px above the Add button, which counts as gap
    // 3, after the last of the three rows.
    const auto gapAfterLast =
        panel().getScreenPosition() +
        juce::Point<int> (from.x - panel().getScreenX(), panel().getAddButton().getY() - 8);
    ASSERT_TRUE (dragFromTo (from, gapAfterLast));
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return chain().getPluginName (2) == "Drone"; }, 5000))
        << names().joinIntoString (",");
    EXPECT_EQ (list ({"Half", delay.name, "Drone"}), names());
    // The callback reports the slot the plug-in ends up in, not the gap: gap 3 less the place the
    // dragged row gave up is slot 2.
    EXPECT_EQ (std::make_pair (0, 2), moved);
    EXPECT_EQ (-1, panel().getDragInsertIndex());
    EXPECT_NEAR (0.25f, outputLevel (chain()), 1.0e-4f) << "the drone now comes last";
}

TEST_F (ChainPanelTest, DropGapsAndTheInstrumentStayingFirst)
{
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_EQ (juce::String(), add (delay));
        // All four slots hold the same plug-in, so only these names make an order visible.
        chain().setPluginDisplayName (i, juce::String (i));
    }
    panel().refresh();
    struct Case
    {
        int from, gap;
        const char* expected;
    };
    // The cases share one chain, each starting from the order the last one left. Gap n lies before
    // row n, and gap 4 after the last row. Gaps 1 and 2 both touch row 1, so nothing moves. Row 2
    // dropped in gap 4 lands in slot 3, as its own old place closes up. Row 3 is then the one
    // named "2", and gap 0 brings it to the front.
    for (auto c :
         {Case{1, 1, "0,1,2,3"}, Case{1, 2, "0,1,2,3"}, Case{2, 4, "0,1,3,2"}, Case{3, 0, "2,0,1,3"}})
    {
        panel().finishDrop (c.from, c.gap);
        EXPECT_EQ (juce::String (c.expected), names().joinIntoString (",")) << c.from << " to gap " << c.gap;
    }

    // The gaps the pointer shows: before a row in its upper third, after it in its lower third.
    auto* row1 = panel().getRow (1);
    EXPECT_EQ (1, panel().insertIndexAtY (row1->getY() + 2));
    EXPECT_EQ (2, panel().insertIndexAtY (row1->getBottom() - 2));
    // Positions above the first row or below the last are held to the outermost gaps.
    EXPECT_EQ (0, panel().insertIndexAtY (-5));
    EXPECT_EQ (4, panel().insertIndexAtY (panel().getHeight()));

    buildPanel (true);
    ASSERT_EQ (juce::String(), add (piano));
    ASSERT_EQ (juce::String(), add (delay));
    ASSERT_EQ (juce::String(), add (limiter));
    const auto before = names();
    // Neither moving the instrument behind the effects nor moving an effect in front of it may
    // change the order.
    panel().finishDrop (0, 3);
    panel().finishDrop (2, 0);
    EXPECT_EQ (before, names());

    // With one row there is no indicator.
    buildPanel();
    ASSERT_EQ (juce::String(), add (delay));
    panel().setDragInsertIndex (0);
    EXPECT_EQ (-1, panel().getDragInsertIndex());
}

TEST_F (ChainPanelTest, UndoBringsBackRemovedReplacedAndDuplicatedPlugins)
{
    TONVIK_REQUIRE_DISPLAY();
    ASSERT_EQ (juce::String(), add (fx, rigtest::fxState (0.3f)));
    ASSERT_EQ (juce::String(), add (delay));
    chain().setPluginDisplayName (0, "Boost");
    chain().setPluginIcon (0, "amp");
    chain().setBypassed (0, true);
    // With the delay bypassed, the level measured further down is the gain of "Boost" alone.
    chain().setBypassed (1, true);
    int pushes = 0;
    panel().onUndoEntryPushed = [&] { ++pushes; };
    panel().refresh();

    // Remove, then undo: name, icon, bypass and state come back at the same index.
    panel().removePlugin (0, true);
    EXPECT_EQ (juce::StringArray (delay.name), names());
    ASSERT_TRUE (panel().undoLastEdit());
    EXPECT_EQ (list ({"Boost", delay.name}), names());
    EXPECT_EQ (juce::String ("amp"), chain().getPluginIcon (0));
    EXPECT_TRUE (chain().isBypassed (0));
    chain().setBypassed (0, false);
    // The gain of 0.3 was handed over as state when the plug-in was added, so 1.0 in and 0.3 out
    // shows that the undo restored the state too.
    EXPECT_NEAR (0.3f, outputLevel (chain()), 1.0e-4f);

    // Duplicate, then undo: the copy goes.
    panel().duplicatePlugin (0);
    EXPECT_EQ (list ({"Boost", "Boost", delay.name}), names());
    ASSERT_TRUE (panel().undoLastEdit());
    EXPECT_EQ (list ({"Boost", delay.name}), names());
    // One entry came from the removal and one from the duplicate; undoing pushes none.
    EXPECT_EQ (2, pushes);

    // Replace, then undo: the new one goes and the old comes back in its place.
    panel().replacePlugin (1, limiter);
    EXPECT_EQ (list ({"Boost", limiter.name}), names());
    ASSERT_TRUE (panel().undoLastEdit());
    EXPECT_EQ (list ({"Boost", delay.name}), names());

    // Duplicate, remove the copy, undo: the copy comes back (the duplicate's entry went with it).
    panel().duplicatePlugin (1);
    // The copy of slot 1 sits in slot 2. The count goes from three to two and back to three; a
    // leftover entry for the duplicate would let the next undo take a plug-in away again.
    panel().removePlugin (2, true);
    ASSERT_TRUE (panel().undoLastEdit());
    EXPECT_EQ (3, chain().getNumPlugins());
    EXPECT_FALSE (panel().undoLastEdit()) << "nothing older is left";

    // A plug-in disabled while it was out comes back as a "Disabled" placeholder.
    panel().removePlugin (2, true);
    manager->setDisabled (delay, true);
    ASSERT_TRUE (panel().undoLastEdit());
    EXPECT_EQ (juce::String ("Disabled"), chain().getMissingReason (2));
}

TEST_F (ChainPanelTest, UndoKeepsTheNewestTwentyEdits)
{
    for (int i = 0; i < 25; ++i)
        ASSERT_EQ (juce::String(), add (delay));
    // Slot 0 is removed each time, as the rest move up. The 25 removals exceed the limit by five,
    // so the five oldest entries are dropped and only 20 plug-ins can return.
    for (int i = 0; i < 25; ++i)
        panel().removePlugin (0, true);
    EXPECT_EQ (20, panel().getNumUndoEntries());
    int undone = 0;
    while (panel().undoLastEdit())
        ++undone;
    EXPECT_EQ (20, undone);
    EXPECT_EQ (20, chain().getNumPlugins());
}

TEST_F (ChainPanelTest, PluginsThatFailToOpenNeverCostAPlugin)
{
    TONVIK_REQUIRE_DISPLAY();
    // This description points at a file the test never creates, so loading it fails.
    juce::PluginDescription gone = fx;
    gone.fileOrIdentifier = home().getChildFile ("Gone.vst3").getFullPathName();
    gone.name = "Gone";

    // A plug-in that throws as its copy opens: the chain stays as it was.
    ASSERT_EQ (juce::String(), add (fx));
    // Set only once the plug-in is open: adding it succeeds, and the failure waits until its state
    // is restored into another instance.
    setFxBehaviour (*chain().getPlugin (0), rigtest::throwsOnRestore);
    panel().duplicatePlugin (0);
    EXPECT_EQ (juce::String ("Could not duplicate plugin | The plugin failed while opening"), dialogText());
    answerDialog (0);
    EXPECT_EQ (1, chain().getNumPlugins());

    // Replacing it with one that is gone: it cannot come back with its state either, so it stays
    // as a placeholder that keeps its state.
    chain().setPluginDisplayName (0, "Thrower");
    panel().replacePlugin (0, gone);
    EXPECT_TRUE (dialogText().startsWith ("Could not load plugin | "));
    answerDialog (0);
    ASSERT_EQ (1, chain().getNumPlugins());
    EXPECT_EQ (juce::String ("Could not load"), chain().getMissingReason (0));
    EXPECT_EQ (juce::String ("Thrower"), chain().getPluginDisplayName (0));
    juce::MemoryBlock kept;
    chain().getPluginState (0, kept);
    EXPECT_FALSE (kept.isEmpty());

    // Undoing a replace whose old plug-in will not open keeps the new one and the entry.
    panel().removePlugin (0, false);
    ASSERT_EQ (juce::String(), add (fx));
    setFxBehaviour (*chain().getPlugin (0), rigtest::throwsOnRestore);
    panel().replacePlugin (0, delay);
    ASSERT_EQ (juce::StringArray (delay.name), names()) << dialogText();
    // A failed undo must leave both the chain and the entry alone, since dropping the entry would
    // leave no way back to the replaced plug-in.
    EXPECT_FALSE (panel().undoLastEdit());
    EXPECT_EQ (juce::String ("Could not restore plugin | The plugin failed while opening"), dialogText());
    answerDialog (0);
    EXPECT_EQ (juce::StringArray (delay.name), names());
    EXPECT_EQ (1, panel().getNumUndoEntries());

    // A placeholder replaced by one that is gone keeps its name, icon and reason.
    panel().refresh();
    panel().removePlugin (0, false);
    chain().addMissingPlugin (fx, {}, false, {}, 0);
    chain().setPluginIcon (0, "delay");
    panel().refresh();
    panel().replacePlugin (0, gone);
    answerDialog (0);
    EXPECT_EQ (juce::String ("Unavailable"), chain().getMissingReason (0));
    EXPECT_EQ (juce::String ("delay"), chain().getPluginIcon (0));
}

TEST_F (ChainPanelTest, DisableRetryAndAPluginThatIsNotInstalled)
{
    TONVIK_REQUIRE_DISPLAY();
    ASSERT_EQ (juce::String(), add (delay));
    int changed = 0;
    panel().onSlotInstanceChanged = [&] (int) { ++changed; };

    panel().setPluginDisabled (0, true);
    EXPECT_TRUE (manager->isDisabled (delay));
    EXPECT_EQ (juce::String ("Disabled"), chain().getMissingReason (0));
    EXPECT_EQ (juce::String ("- Disabled"), panel().getRow (0)->reasonLabel.getText());

    panel().setPluginDisabled (0, false);
    EXPECT_FALSE (manager->isDisabled (delay));
    EXPECT_NE (nullptr, chain().getPlugin (0));
    // One change is counted when the instance goes and one when it comes back.
    EXPECT_EQ (2, changed);

    juce::PluginDescription gone = fx;
    gone.fileOrIdentifier = home().getChildFile ("Gone.vst3").getFullPathName();
    gone.name = "Gone";
    chain().addMissingPlugin (gone, {}, false, "Unavailable", 1);
    panel().refresh();
    // A failed retry updates the reason as well, from "Unavailable" to "Not installed".
    panel().retryPlaceholder (1);
    EXPECT_EQ ("Could not load plugin | Gone: not installed (" + gone.fileOrIdentifier + ")", dialogText());
    answerDialog (0);
    EXPECT_EQ (juce::String ("- Not installed"), panel().getRow (1)->reasonLabel.getText());
}

TEST_F (ChainPanelTest, APopupClickOnARowOpensItsSlotMenu)
{
    TONVIK_REQUIRE_DISPLAY();
    ASSERT_EQ (juce::String(), add (delay));
    const auto name = panel().getRow (0)->handle.getScreenBounds().getCentre();
    struct Case
    {
        int button;
        bool ctrl;
        bool opens;
    };
    // Only button 3, or button 1 with Ctrl, opens the menu. That a menu stays away can only be
    // shown by waiting the whole time out, so that case gets 300 ms instead of 3000.
    for (auto c : {Case{1, false, false}, Case{3, false, true}, Case{1, true, true}})
    {
        ASSERT_TRUE (clickAt (name, c.button, c.ctrl));
        EXPECT_EQ (c.opens,
                   tonvik::test::pumpUntil ([] { return !openMenus().isEmpty(); }, c.opens ? 3000 : 300))
            << "button " << c.button << (c.ctrl ? " with Ctrl" : "");
        juce::PopupMenu::dismissAllActiveMenus();
        // A menu left open would satisfy the next case's check without any click.
        tonvik::test::pumpUntil ([] { return openMenus().isEmpty(); }, 2000);
    }
}

TEST_F (ChainPanelTest, RenameTakesATrimmedNameAndKeepsTheOldOneForBlanks)
{
    TONVIK_REQUIRE_DISPLAY();
    ASSERT_EQ (juce::String(), add (delay));
    // The order matters: the blank name is typed into a slot already called "Slapback", which is
    // the name it has to keep.
    for (auto [typed, expected] : {std::pair{"  Slapback ", "Slapback"}, std::pair{"   ", "Slapback"}})
    {
        panel().renamePlugin (0);
        auto* dialog = waitForDialog();
        ASSERT_NE (nullptr, dialog);
        dialog->getTextEditor ("name")->setText (typed);
        answerDialog (1);
        EXPECT_EQ (juce::String (expected), chain().getPluginName (0)) << typed;
    }
}

TEST_F (ChainPanelTest, RemovingAsksFirstAndCanBeUndone)
{
    TONVIK_REQUIRE_DISPLAY();
    ASSERT_EQ (juce::String(), add (delay));
    ASSERT_EQ (juce::String(), add (limiter));
    // Nothing is removed until the question is answered: 0 declines, 1 goes ahead and leaves an
    // undo entry.
    panel().requestRemovePlugin (0);
    EXPECT_EQ ("Remove Plugin | Remove \"" + delay.name + "\"?", dialogText());
    answerDialog (0);
    EXPECT_EQ (2, chain().getNumPlugins());

    panel().requestRemovePlugin (0);
    answerDialog (1);
    EXPECT_EQ (juce::StringArray (limiter.name), names());
    ASSERT_TRUE (panel().undoLastEdit());
    EXPECT_EQ (list ({delay.name, limiter.name}), names());
}

// The two places of the Practice window and its views: the compact panel asks its owner for the
// full window, DONE returns it, hiding keeps the track playing for an owner, keys and saving.
#include "PracticeWindowHarness.h"

#include "storage/UserProfileManager.h"

// Each test writes a practice library, opens the real window on it, then calls the panel's methods
// and reads its fields directly. The test stands in for the owner by filling the panel's
// callbacks, so a null or set callback decides which path the panel takes. Clicks, focus, dialogs
// and timed saves finish later on the message loop and are pumped for before they are checked.
// What was saved is checked by building a new PracticeLibrary from practice.xml, not from the
// panel's memory.
TEST_F (PracticeWindowTest, TheCompactPanelAsksItsOwnerForTheFullWindowAndDoneReturnsIt)
{
    TONVIK_REQUIRE_DISPLAY();
    writeLibrary ({songWithTrack ("Compact", writeTone ("compact.wav", 2.0))});
    auto& player = standalonePlayer;
    openWindow (player, false);
    auto& p = panel();
    int openedForManager = 0, returned = 0;
    // In compact mode showManager(true) ends up in this callback, so the callback must leave
    // compact mode before it calls showManager again. The mode switch sits between raising and
    // lowering reparenting.
    p.onOpenManagerWindow = [&]
    {
        ++openedForManager;
        p.reparenting = true;
        p.setCompactMode (false);
        p.reparenting = false;
        p.showManager (true);
    };
    p.onReturnToMain = [&]
    {
        ++returned;
        p.reparenting = true;
        p.setCompactMode (true);
        p.reparenting = false;
    };

    p.setCompactMode (true);
    EXPECT_FALSE (p.isOpaque());
    EXPECT_FALSE (p.sidebarPanel.isVisible());
    EXPECT_EQ ((int)p.windowToggleButton.getProperties()["glyph"], 0xE740);
    EXPECT_EQ (p.windowToggleButton.getTooltip(), "Open full Practice window");
    // The compact panel refuses the journal: the call returns with journalShown still false.
    p.showJournal (true);
    EXPECT_FALSE (p.journalShown);

    // The manager from the compact panel opens the full window; DONE puts the panel back.
    p.showManager (true);
    // A count of 1 shows that the nested showManager call, made once the panel was full, did not
    // ask the owner a second time.
    EXPECT_EQ (openedForManager, 1);
    EXPECT_TRUE (p.managerShown);
    EXPECT_TRUE (p.managerFromCompact);
    EXPECT_FALSE (p.compactMode);
    // triggerClick only posts the click, so the queue has to be drained before the results are
    // read.
    p.doneButton.triggerClick();
    tonvik::test::drainMessages();
    EXPECT_EQ (returned, 1);
    EXPECT_TRUE (p.compactMode);
    EXPECT_FALSE (p.managerShown);

    // Opened in the full window, DONE only hides the manager; the same mode changes nothing.
    p.setCompactMode (false);
    p.showManager (true);
    // Set by hand as a marker: a repeated setCompactMode (false) must leave it alone. It is
    // cleared again below so that DONE takes the path that does not call onReturnToMain, and
    // returned stays at 1.
    p.managerFromCompact = true;
    p.setCompactMode (false);
    EXPECT_TRUE (p.managerFromCompact);
    p.managerFromCompact = false;
    p.doneButton.triggerClick();
    tonvik::test::drainMessages();
    EXPECT_EQ (returned, 1);
    EXPECT_FALSE (p.managerShown);
    EXPECT_TRUE (p.waveform->isVisible());

    // The docked inset: no value means 16 px.
    p.setDockedPanelTopInset (40);
    EXPECT_EQ (p.sidebarPanel.getY(), 40);
    p.setDockedPanelTopInset ({});
    EXPECT_EQ (p.dockedTopInset, 16);
}

TEST_F (PracticeWindowTest, HidingKeepsPlayingForAnOwnerAndEveryExitSaves)
{
    TONVIK_REQUIRE_DISPLAY();
    writeLibrary ({songWithTrack ("Keep", writeTone ("keep.wav", 2.0))});
    auto& player = standalonePlayer;
    openWindow (player, false);
    ASSERT_TRUE (waitForTrack());
    const auto practiceFile = UserProfileManager::currentDirectory().getChildFile ("practice.xml");

    // The body is empty because only its presence matters here: a callback that is set means the
    // panel has an owner.
    panel().onReturnToMain = [] {};
    selected().loopA = 0.5;
    selected().loopB = 1.5;
    player.playing = true;
    panel().setVisible (false);
    EXPECT_TRUE (player.playing.load());
    // Read back with no pumping in between, so the save must be finished when setVisible (false)
    // returns.
    EXPECT_EQ (PracticeLibrary (practiceFile).songs[0].loopB, 1.5);

    panel().onReturnToMain = nullptr;
    panel().setVisible (true);
    selected().loopB = 1.75;
    panel().setVisible (false);
    EXPECT_FALSE (player.playing.load());
    EXPECT_EQ (PracticeLibrary (practiceFile).songs[0].loopB, 1.75);

    panel().setVisible (true);
    selected().notes = "slow the bridge";
    player.playing = true;
    // Destroying the window must stop the player and save the notes by itself. The panel is not
    // touched after this line.
    window.reset();
    EXPECT_FALSE (player.playing.load());
    EXPECT_EQ (PracticeLibrary (practiceFile).songs[0].notes, "slow the bridge");
}

TEST_F (PracticeWindowTest, KeysPlayStopDeleteOrGoToTheOwner)
{
    TONVIK_REQUIRE_DISPLAY();
    writeLibrary ({songWithTrack ("Keys", writeTone ("keys.wav", 2.0))});
    auto& player = standalonePlayer;
    openWindow (player, false);
    ASSERT_TRUE (waitForTrack());
    auto& p = panel();
    // The shortcut table of the controls subsystem: Space plays, Escape stops, M is the owner's.
    p.shortcuts.actionFor = [] (const juce::KeyPress& key)
    {
        if (key.getKeyCode() == juce::KeyPress::spaceKey)
            return 0;
        if (key.getKeyCode() == juce::KeyPress::escapeKey)
            return 1;
        // 39 answers for every other key, Q and Delete included. Q is then refused, while Delete
        // is still handled further down, so the panel does not rely on this table for it.
        return key.getKeyCode() == 'M' ? 7 : 39;
    };
    juce::Array<int> forwarded;
    p.onShortcut = [&] (int action)
    {
        forwarded.add (action);
        return true;
    };

    EXPECT_TRUE (p.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (player.playing.load());
    EXPECT_TRUE (p.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (player.playing.load());
    EXPECT_TRUE (p.keyPressed (juce::KeyPress ('M')));
    EXPECT_FALSE (p.keyPressed (juce::KeyPress ('Q')));
    // Just M's 7 arrives: Space and Escape are handled by the panel itself, and Q's 39 is not
    // passed on.
    EXPECT_EQ (forwarded, juce::Array<int> ({7}));

    // A focused text field keeps its keys.
    p.showManager (true);
    p.titleEditor.grabKeyboardFocus();
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return p.titleEditor.hasKeyboardFocus (false); }, 2000));
    EXPECT_FALSE (p.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    // Focus must leave the title field first, or Delete would count as one of the field's own
    // keys.
    p.grabKeyboardFocus();
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return p.hasKeyboardFocus (false); }, 2000));

    // Delete asks before it removes the song.
    EXPECT_TRUE (p.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    ASSERT_NE (waitForDialog(), nullptr);
    EXPECT_EQ (waitForDialog()->getName(), "Delete Song");
    // Answer 0 declines, so the song is still in the library.
    answerDialog (0);
    EXPECT_EQ (p.library.songs.size(), 1u);
}

TEST_F (PracticeWindowTest, AFailedSaveIsShownAndTriedAgain)
{
    TONVIK_REQUIRE_DISPLAY();
    writeLibrary ({songWithTrack ("Locked", writeTone ("locked.wav", 1.0))});
    auto& player = standalonePlayer;
    openWindow (player, false);
    const auto profile = UserProfileManager::currentDirectory();
    const auto file = profile.getChildFile ("practice.xml");
    // A folder in the place of the library makes the replace fail (a read-only folder would not
    // stop the tests' root user).
    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (file.createDirectory());
    // An empty folder could be removed like a file; one with an entry in it cannot, so the save
    // keeps failing.
    ASSERT_TRUE (file.getChildFile ("keep").create());
    selected().notes = "changed";
    panel().dataDirty = true;
    panel().save();
    EXPECT_EQ (panel().statusLabel.getText(),
               "Practice changes could not be saved. Check the profile folder.");
    // The flag has to survive the failed save, because the later retry depends on it.
    EXPECT_TRUE (panel().dataDirty);
    ASSERT_TRUE (file.deleteRecursively());
    panel().dataSaveTicks = 120; // the periodic save is five ticks away
    // Nothing here calls save() again, so a cleared flag means the periodic save did the work.
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return !panel().dataDirty; }, 3000));
    EXPECT_EQ (PracticeLibrary (profile.getChildFile ("practice.xml")).songs[0].notes, "changed");
}

TEST_F (PracticeWindowTest, TheDropHintUnderTheLearnCardsStaysInsideTheViewAtEveryPanelHeight)
{
    TONVIK_REQUIRE_DISPLAY();
    PracticeSong song;
    song.title = "No Track Yet";
    writeLibrary ({song}, song.id);
    openWindow (standalonePlayer, false);
    auto& p = panel();
    constexpr int line = 14;
    int placed = 0;
    for (const bool compact : {true, false})
        for (const int height : {90, 100, 110, 120, 140, 180, 260, 400})
        {
            SCOPED_TRACE ((compact ? "compact " : "full ") + juce::String (height));
            p.setCompactMode (compact);
            p.setSize (compact ? 460 : 900, height);
            const auto& view = *p.waveform;
            // Sizes with no cards or no view height have nothing to check and are skipped, as are
            // those where the hint area comes back empty for lack of room.
            if (!p.lessonCard.isVisible() || view.getHeight() <= 0)
                continue;
            const auto hint = view.learnHintArea (line);
            if (hint.isEmpty())
                continue;
            ++placed;
            EXPECT_GE (hint.getHeight(), line);
            EXPECT_TRUE (view.getLocalBounds().contains (hint)) << hint.toString();
            // The hint is in the view's own coordinates and the card in its parent's, so the
            // view's offset is added: a hint at 30 in a view at 50 lies at 80, and the card must
            // end at 80 or above.
            EXPECT_GE (hint.getY() + view.getY(), p.lessonCard.getBottom()) << "the hint is under the cards";
        }
    // Without this count the test would pass even if every size had been skipped.
    EXPECT_GT (placed, 0) << "no height showed the hint under the cards";
}

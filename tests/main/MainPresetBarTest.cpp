/*
 * These tests drive a fully built main component through its preset bar, scene bar and setlist
 * commands, using dialogs, keys and the pointer as a user would. A typical test first writes
 * presets and setlists to the profile, then builds the main component, issues commands and
 * compares three views: what the bar shows, what the component's own store holds, and what a newly
 * built store or the raw bytes say about the file. Loads, background saves, menus and dialogs
 * finish on the message loop, so steps wait for a condition before the next one relies on it.
 */
#include "MainHarness.h"

#include "controls/MidiManager.h"
#include "look/ComponentIds.h"
#include "look/ThemedDialogs.h"
#include "main/PresetBrowserItems.h"
#include "storage/SetlistManager.h"
#include "storage/UserProfileManager.h"
#include "../storage/helpers/ScopedTmpfs.h"
#include "support/PointerInput.h"

using tonvik::test::pumpMessages;
using tonvik::test::pumpUntil;

namespace
{
// The library as one line per preset: name, group and favourite mark.
juce::String describe (const PresetManager& store)
{
    juce::StringArray lines;
    // The mark is appended only for favourites, so a starred "Lead" in group "Live" gives
    // "Lead|Live|*" and an unstarred one "Lead|Live". Lines follow the store's order, so a
    // comparison of two results also catches presets that changed places.
    for (int i = 0; i < store.getNumPresets(); ++i)
        lines.add (store.getPresetName (i) + "|" + store.getPresetGroup (i) +
                   (store.isFavorite (i) ? "|*" : ""));
    return lines.joinIntoString ("\n");
}

// Builds a separate store on each call, so the text reflects what can be loaded from the file at
// that moment and not the copy the main component holds in memory.
juce::String libraryOnDisk()
{
    PresetManager store (juce::File{});
    return describe (store);
}

// Raw bytes catch changes that describe() leaves out, such as gain, slots or scene names. A file
// that cannot be read gives an empty block, because the result of the load is not checked.
juce::MemoryBlock libraryBytes()
{
    juce::MemoryBlock bytes;
    PresetManager::getPresetFile().loadFileAsData (bytes);
    return bytes;
}

// True when a modal dialog of that title shows.
bool alertShown (const juce::String& title)
{
    // isCurrentlyModal() with its default argument counts the foremost modal component alone, so a
    // dialog lying under another one, or one already dismissed, does not match.
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i));
            alert != nullptr && alert->getName() == title && alert->isCurrentlyModal())
            return true;
    return false;
}

// The showing browser row of a preset, or null.
PresetStarMenuItem* browserRow (const juce::String& name)
{
    // A std::function, because the lambda has to call itself by name to go down the component
    // tree. The search is depth first and stops at the first match. The pointer it gives belongs
    // to the open menu, so callers look the row up again instead of keeping it.
    std::function<PresetStarMenuItem*(juce::Component&)> find =
        [&] (juce::Component& parent) -> PresetStarMenuItem*
    {
        for (auto* child : parent.getChildren())
        {
            // isShowing() passes over rows whose menu or parent is hidden, and the cast keeps out
            // other components that happen to show the same name.
            if (auto* row = dynamic_cast<PresetStarMenuItem*> (child);
                row != nullptr && row->getPresetName() == name && row->isShowing())
                return row;
            if (auto* deeper = find (*child))
                return deeper;
        }
        return nullptr;
    };
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* found = find (*juce::Desktop::getInstance().getComponent (i)))
            return found;
    return nullptr;
}

// Clicks a browser row with the real pointer, on its star or on its name, until what the click
// does shows (arrived). Given openBrowser, a browser that is not open is opened first, and again
// when it closed before the click (it closes when the application loses the focus for a moment,
// as when the window manager hands the focus back late after a dialog).
bool clickRow (const juce::String& name, bool star, std::function<bool()> arrived,
               std::function<void()> openBrowser = {})
{
    // Without an opener there is one try, with one up to three. arrived() is asked before each
    // try, so a click that took effect late is not repeated; on a star a second click would undo
    // the first.
    for (int attempt = 0; attempt < (openBrowser ? 3 : 1) && !arrived(); ++attempt)
    {
        // Opening is skipped while the row already shows, so a browser left open by an earlier
        // step is used as it is.
        if (openBrowser && browserRow (name) == nullptr)
            openBrowser();
        // The row is passed as a lookup and not as a pointer, since the menu can close or be
        // rebuilt while the click is being prepared, which would leave a pointer dangling.
        tonvik::test::chooseMenuRow ([&] { return browserRow (name); }, arrived,
                                     [star] (juce::Component& row)
                                     {
                                         const auto bounds = row.getScreenBounds();
                                         // The star is hit 16 pixels in from the left edge, the
                                         // name at the middle of the row. For a row starting at x
                                         // = 100 and 200 wide, that is x = 116 for the star and x
                                         // = 200 for the name.
                                         return juce::Point<int> (bounds.getX() +
                                                                      (star ? 16 : bounds.getWidth() / 2),
                                                                  bounds.getCentreY());
                                     });
    }
    return arrived();
}

void closeMenus()
{
    juce::PopupMenu::dismissAllActiveMenus();
    // Handles the messages of the dismissal, so that the closing menu windows do not get in the
    // way of the next step or outlive the main component.
    pumpMessages (120);
}
} // namespace

TEST_F (MainComponentTest, CtrlSSavesTheEditedPresetToTheLibraryWithoutBlocking)
{
    TONVIK_REQUIRE_DISPLAY();
    savePresets ({threePluginRig ("Lead")});
    buildMain();
    main().loadPreset (indexOf ("Lead"));
    // After a load the dirty tracking needs time to settle on its clean state. An edit made before
    // that could be taken for part of the loaded preset, and isPresetDirty() would then not turn
    // true.
    ASSERT_TRUE (pumpUntil ([this] { return !main().isDirtyTrackingSettling(); }, 5000));
    main().getOutputGainKnob().setValue (-6.0);
    ASSERT_TRUE (pumpUntil ([this] { return main().isPresetDirty(); }, 2000));

    // Either state counts as arrival: a fast save may have finished before the condition is looked
    // at, and waiting for a running save alone would then miss it.
    ASSERT_TRUE (tonvik::test::pressKeyUntil (
        main(), "ctrl+s", [this] { return main().isBackgroundSaveRunning() || !main().isPresetDirty(); }));
    // Both halves are needed. The preset is still dirty while the write is under way, and a save
    // that ended in failure would leave it dirty too.
    ASSERT_TRUE (
        pumpUntil ([this] { return !main().isBackgroundSaveRunning() && !main().isPresetDirty(); }, 5000));

    PresetManager onDisk (juce::File{});
    const auto* saved = onDisk.getPreset (onDisk.findPreset ("Lead"));
    // findPreset() gives a negative index for an unknown name, so the pointer is asserted before
    // the lines below read through it.
    ASSERT_NE (saved, nullptr);
    EXPECT_FLOAT_EQ (saved->outputGainDb, -6.0f);
    EXPECT_EQ (saved->slots.size(), 3);
    EXPECT_EQ (main().getCurrentPresetName(), "Lead");
    EXPECT_TRUE (main().getSavePresetButton().isEnabled());
    EXPECT_EQ (main().getPresetNameButton().getButtonText(), "Lead");
}

TEST_F (MainComponentTest, EveryPresetCommandLeavesTheFileHoldingWhatTheBarShows)
{
    TONVIK_REQUIRE_DISPLAY();
    savePresets ({threePluginRig ("Lead"), threePluginRig ("Clean")});
    buildMain();
    // Compares names, groups, favourite marks and order after a step. The trace puts the step's
    // name into a failure message, since the same line fails for whichever step went wrong.
    auto expectFileMatchesBar = [this] (const char* step)
    {
        SCOPED_TRACE (step);
        EXPECT_EQ (libraryOnDisk(), describe (main().getPresetManager()));
    };
    main().loadPreset (indexOf ("Lead"));

    // Save as new into a group made in the form.
    main().promptToSaveAsNew (false, false);
    auto* form = waitForDialog();
    ASSERT_NE (form, nullptr);
    auto* groups = form->getComboBoxComponent ("group");
    // The last entry of the group box is the one that makes a new group. It has to be chosen
    // before the form is answered, so that the "newGroup" text filled in below is used.
    groups->setSelectedItemIndex (groups->getNumItems() - 1);
    // The blanks around " Lead 2 " are typed on purpose: the preset is expected under the trimmed
    // name "Lead 2".
    ASSERT_TRUE (answerDialog ("Save As New Preset", 1, {{"name", " Lead 2 "}, {"newGroup", "Live"}}));
    EXPECT_EQ (main().getCurrentPresetName(), "Lead 2");
    EXPECT_EQ (main().getPresetManager().getPresetGroup (main().getCurrentPresetIndex()), "Live");
    expectFileMatchesBar ("save as");

    main().promptToRenamePreset();
    ASSERT_TRUE (answerDialog ("Rename Preset", 1, {{"name", "Solo"}}));
    EXPECT_EQ (main().getPresetNameButton().getButtonText(), "Solo");
    expectFileMatchesBar ("rename");

    // A taken name is refused without a change.
    main().promptToRenamePreset();
    ASSERT_TRUE (answerDialog ("Rename Preset", 1, {{"name", "Clean"}}));
    // Answering with 0 dismisses the error dialog. It must be gone before the next command opens a
    // dialog of its own.
    ASSERT_TRUE (answerDialog ("Could not rename preset", 0));
    expectFileMatchesBar ("refused rename");

    // The copy keeps the group and proposes " copy".
    main().duplicateCurrentPreset();
    form = waitForDialog();
    ASSERT_NE (form, nullptr);
    EXPECT_EQ (form->getTextEditorContents ("name"), "Solo copy");
    ASSERT_TRUE (answerDialog ("Duplicate Preset", 1));
    EXPECT_EQ (main().getCurrentPresetName(), "Solo copy");
    EXPECT_EQ (main().getPresetManager().getPresetGroup (main().getCurrentPresetIndex()), "Live");
    expectFileMatchesBar ("duplicate");

    main().promptToDeletePreset();
    ASSERT_TRUE (answerDialog ("Delete Preset", 1));
    EXPECT_EQ (main().getPresetNameButton().getButtonText(), "No Preset");
    // Deleting removes the library entry but not the loaded rig, so the chain still has its three
    // plugins while the bar reads "No Preset".
    EXPECT_EQ (chainNames().size(), 3); // the rig keeps playing
    expectFileMatchesBar ("delete");

    // Star and unstar in the browser with the real pointer; the menu stays open meanwhile.
    const auto starred = [this] { return main().getPresetManager().isFavorite (indexOf ("Clean")); };
    // The clicks below use the real pointer, so the main window has to be on screen and reachable
    // at that spot before the browser is opened over it.
    ASSERT_TRUE (tonvik::test::waitUntilUnderPointer (main().getPresetNameButton()));
    ASSERT_TRUE (clickRow ("Clean", true, starred, [this] { main().showPresetBrowser(); }));
    ASSERT_TRUE (pumpUntil (starred, 3000));
    expectFileMatchesBar ("star");
    // No opener is passed here, so this click can succeed only if a browser is still showing after
    // the star was set.
    ASSERT_TRUE (clickRow ("Clean", true, [&] { return !starred(); }));
    ASSERT_TRUE (pumpUntil ([&] { return !starred(); }, 3000));
    expectFileMatchesBar ("unstar");
    // A click on the star must not count as a click on the row, which would have loaded "Clean".
    EXPECT_NE (main().getCurrentPresetName(), "Clean");

    // A click on the name loads the preset. A star's click opened the browser anew and closes the
    // earlier one a moment later: the click goes to the new one alone.
    ASSERT_TRUE (pumpUntil (
        []
        {
            // While the old and the new browser overlap, both can hold a "Clean" row and
            // browserRow() might return the one about to close. Exactly one menu window, and the
            // row inside it, shows that the changeover is done.
            const auto menus = CorvaleLookAndFeel::openMenuWindows();
            return menus.size() == 1 && menus.front() != nullptr && browserRow ("Clean") != nullptr &&
                   menus.front()->isParentOf (browserRow ("Clean"));
        },
        3000));
    const auto loaded = [this] { return main().getCurrentPresetName() == "Clean"; };
    ASSERT_TRUE (clickRow ("Clean", false, loaded));
    ASSERT_TRUE (pumpUntil (loaded, 3000));
    closeMenus();
}

TEST_F (MainComponentTest, OnALibraryThatCannotBeWrittenEveryCommandShowsItsErrorAndTheFileStays)
{
    TONVIK_REQUIRE_DISPLAY();
    for (const bool newer : {false, true})
    {
        SCOPED_TRACE (newer ? "written by a newer version" : "read-only disk");
        // Declared inside the loop so that both passes start from their own empty profile
        // directory. It is released at the end of the pass, after closeMain() has shut the main
        // component down.
        ScopedTmpfs disk (UserProfileManager::currentDirectory(), "16m");
        if (!newer)
        {
            // Only the read-only pass depends on a real mount that can be switched to read-only.
            // The newer-version pass just rewrites a file, so it makes no such demand.
            TONVIK_REQUIRE_TMPFS (disk);
        }
        auto lead = threePluginRig ("Lead");
        savePresets ({lead, threePluginRig ("Clean")});
        buildMain();
        main().loadPreset (indexOf ("Lead"));
        if (newer)
        {
            // Another version rewrites the library while the app runs; the app reloads it. (The
            // store notices a change by size and whole seconds, so the size changes here.)
            auto text = PresetManager::getPresetFile().loadFileAsString();
            // "30" is one character longer than "2", so the file grows by a byte and the change is
            // noticed even within the same second.
            PresetManager::getPresetFile().replaceWithText (
                text.replace ("<PRESETS version=\"2\"", "<PRESETS version=\"30\""));
            // The commands must meet a store that has already taken in the newer version; before
            // the reload it would still consider the library writable.
            ASSERT_TRUE (pumpUntil ([this] { return !main().getPresetManager().isWritable(); }, 5000));
        }
        else
            ASSERT_TRUE (disk.makeReadOnly());
        // Both baselines are taken after the library became unwritable, so the rewritten version
        // text belongs to the expected bytes and any later difference comes from the commands.
        const auto before = libraryBytes();
        const auto shown = describe (main().getPresetManager());

        main().promptToRenamePreset();
        ASSERT_TRUE (answerDialog ("Rename Preset", 1, {{"name", "Solo"}}));
        EXPECT_TRUE (answerDialog ("Could not rename preset", 0));

        main().promptToDeletePreset();
        ASSERT_TRUE (answerDialog ("Delete Preset", 1));
        EXPECT_TRUE (answerDialog ("Could not delete preset", 0));
        // A refused delete leaves the preset loaded, in contrast to a successful one, after which
        // the bar shows no preset.
        EXPECT_EQ (main().getCurrentPresetName(), "Lead");

        main().promptToRenameScene (1);
        ASSERT_TRUE (answerDialog ("Rename Scene", 1, {{"name", "SOL"}}));
        EXPECT_TRUE (answerDialog ("Could not rename the scene", 0));
        // Scene 1 is the second scene. It keeps the name "B" in memory too, so the bar does not
        // show a name the file lacks.
        EXPECT_EQ (main().getSceneNames()[1], "B");

        ASSERT_TRUE (pumpUntil ([this] { return !main().isDirtyTrackingSettling(); }, 5000));
        main().getOutputGainKnob().setValue (-6.0);
        main().saveToCurrentPreset();
        // This save runs in the background, so its failure is reported by a dialog that comes up
        // later and not by the call itself.
        EXPECT_TRUE (answerDialog ("Save incomplete", 0, {}));
        EXPECT_TRUE (pumpUntil ([this] { return !main().isBackgroundSaveRunning(); }, 5000));
        // The edit has not reached the file, so it must still count as unsaved. Clearing the mark
        // here would let the user lose it without a question.
        EXPECT_TRUE (main().isPresetDirty());

        main().promptToSaveAsNew (false, false);
        ASSERT_TRUE (answerDialog ("Save As New Preset", 1, {{"name", "Another"}}));
        EXPECT_TRUE (answerDialog ("Could not save preset", 0));

        ASSERT_TRUE (tonvik::test::waitUntilUnderPointer (main().getPresetNameButton()));
        // The favourite cannot change here, so the error dialog itself is the sign that the click
        // arrived. Waiting for the star would run through the tries and fail.
        ASSERT_TRUE (clickRow (
            "Clean", true, [] { return alertShown ("Could not change the favourite"); },
            [this] { main().showPresetBrowser(); }));
        EXPECT_TRUE (answerDialog ("Could not change the favourite", 0));
        closeMenus();

        // Checks memory and file separately: a command that changed the list first and failed to
        // write afterwards would leave the bytes equal but the list different.
        EXPECT_EQ (describe (main().getPresetManager()), shown);
        EXPECT_EQ (libraryBytes(), before);
        // The main component must go before the disk under its profile directory does, and the
        // next pass builds a new one.
        closeMain();
    }
}

TEST_F (MainComponentTest, AnFxSaveAndADeleteInTheBarAtOnceBothReachTheFileAndTheList)
{
    TONVIK_REQUIRE_DISPLAY();
    savePresets ({threePluginRig ("Keep"), threePluginRig ("Gone")});
    buildMain();
    main().loadPreset (indexOf ("Gone"));

    const auto helperOutput = home().getChildFile ("fx-saved.txt");
    tonvik::test::Process fx;
    // A second process saves its presets into the same library while this one deletes from it. If
    // either side wrote back a stale copy of the list, an FX preset would be lost or "Gone" would
    // come back.
    ASSERT_TRUE (fx.start ({tonvik::test::helperExecutable ("tonvik_preset_library_helper").getFullPathName(),
                            "fx", "12", "fx", "0"},
                           helperOutput));
    // The delete is started without waiting for the helper, so that the two writers can overlap.
    main().promptToDeletePreset();
    ASSERT_TRUE (answerDialog ("Delete Preset", 1));
    // The helper's output is read only after it has exited; before that the list of names could be
    // incomplete.
    ASSERT_TRUE (fx.waitForExit (20000));
    EXPECT_EQ (fx.exitCode(), 0);
    juce::StringArray fxSaved;
    fxSaved.addLines (helperOutput.loadFileAsString());
    // The helper prints a name per line, and the line end after the last one would otherwise count
    // as an empty name.
    fxSaved.removeEmptyStrings();
    // Without this check an empty or short list would let the loops below pass while proving
    // little.
    ASSERT_EQ (fxSaved.size(), 12);

    // The bar takes in the FX presets at its next look at the file.
    const auto fxShown = [&]
    {
        for (const auto& name : fxSaved)
            if (main().getPresetManager().findPreset (name) < 0)
                return false;
        return true;
    };
    ASSERT_TRUE (pumpUntil (fxShown, 5000));
    PresetManager onDisk (juce::File{});
    // "Gone" is looked for in both places, because taking in the helper's presets makes the bar
    // reload the file, and that reload must not bring the deleted preset back into the list.
    EXPECT_LT (onDisk.findPreset ("Gone"), 0);
    EXPECT_LT (main().getPresetManager().findPreset ("Gone"), 0);
    EXPECT_GE (onDisk.findPreset ("Keep"), 0);
    for (const auto& name : fxSaved)
        EXPECT_GE (onDisk.findPreset (name), 0) << name;
}

TEST_F (MainComponentTest, SetlistKeysStepThroughTheSongsAndASongWithoutPresetAsksBeforeEmptyingAnEditedRig)
{
    TONVIK_REQUIRE_DISPLAY();
    savePresets ({threePluginRig ("Alpha"), threePluginRig ("Beta")});
    {
        // This manager lives in its own block, so the setlist is written and the manager gone
        // before the main component builds its own and reads it.
        SetlistManager setlists;
        const auto gig = setlists.addSetlist ("Gig");
        juce::Array<SetlistManager::Song> songs;
        // The third song has an empty preset name, which stands for a song without a preset and
        // leads to an emptied rig further down.
        for (const auto& [name, preset] :
             {std::pair<const char*, const char*>{"One", "Alpha"}, {"Two", "Beta"}, {"Three", ""}})
        {
            SetlistManager::Song song;
            song.name = name;
            song.preset = preset;
            song.band = "The Band";
            songs.add (song);
        }
        setlists.setSongs (gig, songs);
        setlists.setSelection (gig, 0);
    }
    buildMain();
    main().setSetlistMode (true);
    main().loadSong (main().getSelectedSetlist(), 0);
    ASSERT_EQ (main().getCurrentPresetName(), "Alpha");
    // The bytes C2 B7 are the UTF-8 form of the middle dot between band and preset. They go
    // through CharPointer_UTF8 because a plain char literal is expected to be ASCII by
    // juce::String.
    EXPECT_EQ (main().getPresetNameButton().getProperties()[PropertyKeys::subtitle].toString(),
               juce::String (juce::CharPointer_UTF8 ("The Band  \xc2\xb7  Preset: Alpha")));
    auto press = [this] (const char* key, std::function<bool()> arrived)
    { return tonvik::test::pressKeyUntil (main(), key, std::move (arrived)); };

    ASSERT_TRUE (press ("bracketright", [this] { return main().getCurrentPresetName() == "Beta"; }));
    // With a song loaded in setlist mode the button shows the song's name, here "Two", and the
    // preset's name moves to the subtitle.
    EXPECT_EQ (main().getPresetNameButton().getButtonText(), "Two");
    EXPECT_EQ (main().getSelectedSong(), 1);

    // The song without a preset asks first while the rig has unsaved edits.
    ASSERT_TRUE (pumpUntil ([this] { return !main().isDirtyTrackingSettling(); }, 5000));
    main().getOutputGainKnob().setValue (-6.0);
    ASSERT_TRUE (pumpUntil ([this] { return main().isPresetDirty(); }, 2000));
    // The selection moves to the third song before the question is answered; it is the emptying of
    // the rig that waits for the answer.
    ASSERT_TRUE (press ("bracketright", [this] { return main().getSelectedSong() == 2; }));
    // Answer 0 keeps the rig: the chain still has its three plugins, although the song without a
    // preset is now the selected one.
    ASSERT_TRUE (answerDialog ("Discard unsaved rig changes?", 0));
    EXPECT_EQ (chainNames().size(), 3);
    // Going back to "Two" loads its preset afresh and drops the knob edit, so the next step to
    // "Three" meets an unedited rig and empties it without asking.
    main().stepSong (-1);
    ASSERT_TRUE (
        pumpUntil ([this] { return main().getSelectedSong() == 1 && !main().isPresetDirty(); }, 3000));
    ASSERT_TRUE (press ("bracketright", [this] { return main().getSelectedSong() == 2; }));
    ASSERT_TRUE (pumpUntil ([this] { return chainNames().isEmpty(); }, 3000));
    EXPECT_EQ (main().getCurrentPresetIndex(), -1);

    // Both ends wrap.
    ASSERT_TRUE (press ("bracketright", [this] { return main().getSelectedSong() == 0; }));
    // With three songs, one step on from index 2 leads to 0, and one step back from 0 leads to 2.
    EXPECT_EQ (main().getCurrentPresetName(), "Alpha");
    ASSERT_TRUE (press ("bracketleft", [this] { return main().getSelectedSong() == 2; }));
    EXPECT_EQ (SetlistManager().getSelectedSong(), 2); // the selection is stored
}

TEST_F (MainComponentTest, MidiPresetCommandsLoadByNameAndABouncingFootswitchStepsOnce)
{
    TONVIK_REQUIRE_DISPLAY();
    savePresets ({threePluginRig ("Alpha"), threePluginRig ("Beta")});
    buildMain();
    // Calls the manager's callback directly, as if a MIDI command had come in. In this test kind 1
    // carries the name of a preset to load and kind 0 a shortcut action to run.
    auto send = [this] (int kind, ShortcutManager::Action action, const juce::String& preset)
    {
        MidiManager::CommandEvent event;
        event.command.kind = kind;
        event.command.action = action;
        event.command.preset = preset;
        engine->midiManager.onCommand (event);
    };
    auto& library = main().getPresetManager();
    // The wrap below depends on "Beta" being the last entry. The first name is read from the
    // library, so the test makes no assumption about which preset comes first.
    ASSERT_EQ (indexOf ("Beta"), library.getNumPresets() - 1);
    const auto first = library.getPresetName (0);
    send (1, ShortcutManager::none, "Beta");
    // Checked without handling messages in between, so a load by name has to be complete in this
    // respect when the callback returns.
    EXPECT_EQ (main().getCurrentPresetName(), "Beta");
    send (0, ShortcutManager::nextPreset, {}); // a bounce 250 ms inside the load
    EXPECT_EQ (main().getCurrentPresetName(), "Beta");

    // The pause puts the next command outside the time in which a repeated press is taken for a
    // bounce, so the same action now does step.
    pumpMessages (300);
    send (0, ShortcutManager::nextPreset, {});
    EXPECT_EQ (main().getCurrentPresetName(), first); // wraps past the last preset
    // With this pause too, an unchanged preset can be put down to "beta" not matching "Beta", and
    // not to the command coming too soon after the last one.
    pumpMessages (300);
    send (1, ShortcutManager::none, "beta"); // names are exact
    EXPECT_EQ (main().getCurrentPresetName(), first);
}

TEST_F (MainComponentTest, ScenesAreAddedNamedAndCopiedFromTheSceneBar)
{
    TONVIK_REQUIRE_DISPLAY();
    auto plain = threePluginRig ("Plain");
    // Takes the scenes out of the standard rig: four empty names and cleared states in each slot,
    // so the bar starts as it does for a preset without scenes.
    plain.sceneNames = {"", "", "", ""};
    for (auto& slot : plain.slots)
        slot.sceneStates = {};
    savePresets ({plain});
    buildMain();
    main().loadPreset (indexOf ("Plain"));
    ASSERT_TRUE (pumpUntil ([this] { return !main().isDirtyTrackingSettling(); }, 5000));

    // Without scenes the bar shows "A" alone, with "+".
    EXPECT_TRUE (main().getSceneButton (0).isVisible());
    EXPECT_FALSE (main().getSceneButton (1).isVisible());
    EXPECT_EQ (main().getSceneButton (0).getTooltip(), "Scene A. Use + to add scenes.");
    EXPECT_TRUE (main().getAddSceneButton().isVisible());

    main().promptToAddScene();
    auto* form = waitForDialog();
    ASSERT_NE (form, nullptr);
    EXPECT_EQ (form->getTextEditorContents ("first"), "A");
    EXPECT_EQ (form->getTextEditorContents ("name"), "B");
    // The form names two scenes at once: "first" is for the existing scene A, "name" for the new
    // one. "SOLO" is cut to three characters, hence "SOL" on the button and in the file.
    ASSERT_TRUE (answerDialog ("Add a Scene", 1, {{"first", "VS"}, {"name", "SOLO"}}));
    EXPECT_TRUE (answerDialog ("How scenes work", 0));
    EXPECT_EQ (main().getSceneButton (1).getButtonText(), "SOL");
    EXPECT_FALSE (main().isPresetDirty()); // naming stores the names, not the rig
    {
        // Read through a new store without any save in between, which shows that the names were
        // written by the command itself.
        PresetManager onDisk (juce::File{});
        EXPECT_EQ (onDisk.getSceneName (onDisk.findPreset ("Plain"), 0), "VS");
        EXPECT_EQ (onDisk.getSceneName (onDisk.findPreset ("Plain"), 1), "SOL");
    }

    // A blank-padded other case of A's name is refused and quotes A's name.
    main().promptToRenameScene (1);
    ASSERT_TRUE (answerDialog ("Rename Scene", 1, {{"name", " vs "}}));
    form = waitForDialog();
    ASSERT_NE (form, nullptr);
    EXPECT_EQ (ThemedDialogs::messageOf (*form), "Two scenes can't share the name \"VS\".");
    ASSERT_TRUE (answerDialog ("Could not rename the scene", 0));

    // Copying onto an unnamed scene names it with its letter and leaves the preset to save.
    EXPECT_EQ (main().copySceneTo (0, 2), "");
    EXPECT_EQ (main().getSceneButton (2).getButtonText(), "C");
    EXPECT_TRUE (main().getSceneButton (2).isVisible());
    EXPECT_TRUE (main().isPresetDirty());
    {
        PresetManager onDisk (juce::File{});
        // The new name is already in the file although the preset is still dirty: the name is
        // stored at once, the copied scene states wait for a save.
        EXPECT_EQ (onDisk.getSceneName (onDisk.findPreset ("Plain"), 2), "C");
    }

    // A copy confirmed after a scene switch does nothing.
    main().promptToCopyScene (1, 0);
    ASSERT_NE (waitForDialog(), nullptr);
    // The switch happens while the question is still open, so the situation the user was asked
    // about no longer holds when the answer comes.
    main().switchToScene (1);
    ASSERT_TRUE (answerDialog ("Copy Scene", 1));
    // A refusal passes without a word: no dialog, neither an error nor another question, may come
    // up within 300 ms.
    EXPECT_EQ (waitForDialog (300), nullptr);
}

TEST_F (MainComponentTest, ABackgroundSaveKeepsLaterEditsUnsavedAndLoadsAPresetAskedForMeanwhile)
{
    TONVIK_REQUIRE_DISPLAY();
    savePresets ({threePluginRig ("Lead"), threePluginRig ("Clean")});
    buildMain();
    main().loadPreset (indexOf ("Lead"));
    ASSERT_TRUE (pumpUntil ([this] { return !main().isDirtyTrackingSettling(); }, 5000));
    main().getOutputGainKnob().setValue (-6.0);

    // The knob turns again before the write ends: the preset holds -6 and stays dirty.
    main().saveToCurrentPreset();
    // The save must be running as soon as the call returns; the steps below depend on the knob
    // being turned before it ends.
    ASSERT_TRUE (main().isBackgroundSaveRunning());
    EXPECT_FALSE (main().getSavePresetButton().isEnabled());
    // The value to write was fixed when the save began, so the -9 set here must not slip into the
    // file, which is expected to hold -6.
    main().getOutputGainKnob().setValue (-9.0);
    ASSERT_TRUE (pumpUntil ([this] { return !main().isBackgroundSaveRunning(); }, 5000));
    {
        PresetManager onDisk (juce::File{});
        EXPECT_FLOAT_EQ (onDisk.getPreset (onDisk.findPreset ("Lead"))->outputGainDb, -6.0f);
    }
    EXPECT_TRUE (main().isPresetDirty());
    // What was written is the new clean state.
    main().getOutputGainKnob().setValue (-6.0);
    ASSERT_TRUE (pumpUntil ([this] { return !main().isPresetDirty(); }, 2000));

    // A preset chosen during a save loads once the save ends.
    main().getOutputGainKnob().setValue (-3.0);
    ASSERT_TRUE (pumpUntil ([this] { return main().isPresetDirty(); }, 2000));
    main().saveToCurrentPreset();
    main().loadPreset (indexOf ("Clean"));
    // The load is put off while the save runs, so "Lead" stays current right after the call.
    // "Clean" takes its place once the write is over.
    EXPECT_EQ (main().getCurrentPresetName(), "Lead");
    ASSERT_TRUE (pumpUntil ([this] { return main().getCurrentPresetName() == "Clean"; }, 5000));
    PresetManager onDisk (juce::File{});
    // The -3 belongs to "Lead": the put-off load must neither cancel that write nor let it land in
    // "Clean".
    EXPECT_FLOAT_EQ (onDisk.getPreset (onDisk.findPreset ("Lead"))->outputGainDb, -3.0f);
}

TEST_F (MainComponentTest,
        InSetlistModeSavingAnUneditedOtherPresetOnlyLinksItAndRevertBringsTheSongsPresetBack)
{
    TONVIK_REQUIRE_DISPLAY();
    savePresets ({threePluginRig ("Alpha"), threePluginRig ("Beta")});
    {
        SetlistManager setlists;
        const auto gig = setlists.addSetlist ("Gig");
        SetlistManager::Song song;
        song.name = "One";
        song.preset = "Alpha";
        setlists.setSongs (gig, {song});
    }
    buildMain();
    main().setSetlistMode (true);
    // No selection was stored with this setlist, so it is looked up by name before its first song
    // is loaded.
    main().loadSong (main().getSetlistManager().findSetlistIndex ("Gig"), 0);
    ASSERT_EQ (main().getCurrentPresetName(), "Alpha");

    main().loadPreset (indexOf ("Beta"));
    // Loading another preset does not change the song. The name is held as pending until a save
    // links it or a revert drops it.
    EXPECT_EQ (main().getPendingSongPresetName(), "Beta");
    main().revertCurrentPreset();
    EXPECT_EQ (main().getCurrentPresetName(), "Alpha");

    main().loadPreset (indexOf ("Beta"));
    // Taken after the load and before the save, so the comparison at the end covers just what
    // linking does.
    const auto before = libraryBytes();
    main().saveToCurrentPreset();
    auto* question = waitForDialog();
    ASSERT_NE (question, nullptr);
    juce::StringArray buttons;
    // Collects the captions in child order, which is the order the user sees them in; the answers
    // below are given by number, 1 for linking and 2 for saving as new.
    for (auto* child : question->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            buttons.add (button->getButtonText());
    EXPECT_EQ (buttons.joinIntoString ("|"), "Link \"Beta\"|Save As New...|Cancel");
    ASSERT_TRUE (answerDialog ("Save", 1));
    // A store built after the answer, so the link is read from what was written and not from the
    // main component's memory.
    SetlistManager stored;
    EXPECT_EQ (stored.getSetlist (stored.findSetlistIndex ("Gig"))->songs[0].preset, "Beta");
    EXPECT_EQ (main().getPendingSongPresetName(), "");
    EXPECT_EQ (libraryBytes(), before); // linking writes no preset
}

// Save As New under another preset's name asks first, Cancel being the default: Cancel brings the
// form back with nothing saved, Replace replaces as before. The loaded preset's own name asks nothing.
TEST_F (MainComponentTest, SavingAsNewUnderAnotherPresetsNameAsksBeforeReplacingIt)
{
    TONVIK_REQUIRE_DISPLAY();
    auto britRock = threePluginRig ("Brit Rock");
    britRock.group = "Rock";
    savePresets ({britRock, threePluginRig ("Edge"), threePluginRig ("Lead")});
    int gig = -1;
    {
        SetlistManager setlists;
        gig = setlists.addSetlist ("Gig");
        juce::Array<SetlistManager::Song> songs;
        for (const auto& [name, preset] :
             {std::pair<const char*, const char*>{"Opener", "Edge"}, {"Closer", "Lead"}})
        {
            SetlistManager::Song song;
            song.name = name;
            song.preset = preset;
            songs.add (song);
        }
        setlists.setSongs (gig, songs);
    }
    buildMain();
    main().loadPreset (indexOf ("Lead"));
    waitForLoad();
    // Looks at the foremost modal component alone and gives null for another title, so it tells
    // the form, the question and no dialog apart while they replace one another.
    const auto modal = [] (const juce::String& title) -> juce::AlertWindow*
    {
        auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        return alert != nullptr && alert->getName() == title ? alert : nullptr;
    };
    // Reads the songs' presets through a new manager on each call, which makes a link that changed
    // in memory alone show up as missing.
    const auto links = [gig]
    {
        SetlistManager stored;
        juce::StringArray presets;
        for (const auto& song : stored.getSetlist (gig)->songs)
            presets.add (song.preset);
        return presets;
    };

    // The loaded preset's own name saves over it, as before.
    main().promptToSaveAsNew (false, false);
    ASSERT_TRUE (answerDialog ("Save As New Preset", 1, {{"name", "Lead"}}));
    // Nothing may be modal after the answer, so neither a replace question nor an error follows
    // when the loaded preset is saved under its own name.
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ (main().getCurrentPresetName(), "Lead");

    // The typed and the taken name are kept apart because blanks are trimmed for the comparison
    // but must come back in the form untouched.
    struct Case
    {
        const char* step;
        std::function<void()> openForm;
        const char* typed;
        const char* taken;
        juce::StringArray linksAfter;
    };
    // The order matters: the first case runs outside setlist mode and leaves the links at Edge and
    // Lead. The second turns the mode on, loads song 1, which is linked to "Lead", and saves as
    // "Edge", so both songs end up with "Edge".
    const Case cases[] = {
        {"save as new from the preset bar",
         [this] { main().promptToSaveAsNew (false, false); },
         "Brit Rock  ",
         "Brit Rock",
         {"Edge", "Lead"}},
        {"the setlist's save as new",
         [&]
         {
             main().setSetlistMode (true);
             main().loadSong (gig, 1);
             waitForLoad();
             main().saveToCurrentPreset();
             ASSERT_TRUE (answerDialog ("Save", 2));
         },
         "Edge",
         "Edge",
         {"Edge", "Edge"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.step);
        c.openForm();
        // The baselines are taken once the form is open, because opening it can itself load a song
        // and answer a first dialog.
        const auto before = libraryBytes();
        const auto linksBefore = links();
        const auto presets = main().getPresetManager().getNumPresets();
        ASSERT_TRUE (answerDialog ("Save As New Preset", 1, {{"name", c.typed}}));
        const auto title = juce::String ("Replace \"") + c.taken + "\"?";
        ASSERT_TRUE (pumpUntil ([&] { return modal (title) != nullptr; }, 3000));

        // Return answers Cancel: the form comes back as it was typed, and nothing was written.
        ASSERT_TRUE (tonvik::test::pressKeyIntoWindowUntil (
            *modal (title), "Return", [&] { return modal ("Save As New Preset") != nullptr; }));
        EXPECT_EQ (modal ("Save As New Preset")->getTextEditorContents ("name"), c.typed);
        EXPECT_EQ (libraryBytes(), before);
        EXPECT_EQ (links(), linksBefore);

        // No name is given this time: the form is sent off with the text it kept from before the
        // Cancel.
        ASSERT_TRUE (answerDialog ("Save As New Preset", 1));
        ASSERT_TRUE (answerDialog (title, 1));
        EXPECT_EQ (main().getCurrentPresetName(), c.taken);
        // The count stays the same, so the existing preset was replaced and no second one of that
        // name was added.
        EXPECT_EQ (main().getPresetManager().getNumPresets(), presets);
        EXPECT_NE (libraryBytes(), before);
        EXPECT_EQ (links(), c.linksAfter);
    }
}

TEST_F (MainComponentTest, ARightClickOnThePresetNameOpensItsCommandsAndALeftClickTheBrowser)
{
    TONVIK_REQUIRE_DISPLAY();
    savePresets ({threePluginRig ("Lead")});
    buildMain();
    main().loadPreset (indexOf ("Lead"));
    auto& name = main().getPresetNameButton();
    ASSERT_TRUE (tonvik::test::waitUntilUnderPointer (name));
    const auto centre = name.getScreenBounds().getCentre();
    auto& desktop = juce::Desktop::getInstance();

    // The number of desktop windows is the baseline: a menu opening raises it, and its return to
    // this value shows that the menu is gone.
    const auto windows = desktop.getNumComponents();
    // Button 3 is the right mouse button.
    ASSERT_TRUE (tonvik::test::clickAt (centre, 3));
    ASSERT_TRUE (pumpUntil ([&] { return desktop.getNumComponents() > windows; }, 3000));
    // Waits out the full 300 ms before concluding that the menu from the right click is not the
    // browser, since a row could also appear late.
    EXPECT_FALSE (pumpUntil ([] { return browserRow ("Lead") != nullptr; }, 300));
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    // The left click must wait until the menu window is gone. Otherwise the click could serve to
    // close that menu and not reach the button.
    ASSERT_TRUE (pumpUntil ([&] { return desktop.getNumComponents() == windows; }, 3000));

    ASSERT_TRUE (tonvik::test::clickAt (centre));
    EXPECT_TRUE (pumpUntil ([] { return browserRow ("Lead") != nullptr; }, 3000));
    closeMenus();
}

TEST_F (MainComponentTest, TheNameFieldOfEachPresetBarFormTakesTheKeysTypedAsItOpens)
{
    TONVIK_REQUIRE_DISPLAY();
    savePresets ({threePluginRig ("Lead")});
    buildMain();
    main().loadPreset (indexOf ("Lead"));
    waitForLoad();

    struct Form
    {
        const char* title;
        const char* field;
        std::function<void()> open;
    };
    // The second flag of promptToSaveAsNew() picks the form: true gives "New Preset" here, while
    // false gives "Save As New Preset" in the other tests.
    const Form forms[] = {
        {"Rename Preset", "name", [this] { main().promptToRenamePreset(); }},
        {"New Preset", "name", [this] { main().promptToSaveAsNew (false, true); }},
        {"Add a Scene", "name", [this] { main().promptToAddScene(); }},
    };
    for (const auto& form : forms)
    {
        SCOPED_TRACE (form.title);
        form.open();
        auto* dialog = waitForDialog();
        ASSERT_NE (dialog, nullptr);
        ASSERT_EQ (dialog->getName(), form.title);
        auto* field = dialog->getTextEditor (form.field);
        ASSERT_NE (field, nullptr);
        // The key is pressed into the dialog's window as a user types: nothing is clicked first.
        EXPECT_TRUE (
            tonvik::test::pressKeyIntoWindowUntil (*dialog, "q", [field] { return field->getText() == "q"; }))
            << "the field holds \"" << field->getText() << "\"";
        // Answer 0 cancels the form, so nothing is stored and the next form opens on the same
        // preset.
        ASSERT_TRUE (answerDialog (form.title, 0));
    }
}

TEST_F (MainComponentTest, InSetlistModeAPresetOtherThanTheSongsIsFlaggedAndRevertGoesBackToTheSongs)
{
    TONVIK_REQUIRE_DISPLAY();
    savePresets ({threePluginRig ("Alpha"), threePluginRig ("Beta")});
    {
        SetlistManager setlists;
        const auto gig = setlists.addSetlist ("Gig");
        SetlistManager::Song song;
        song.name = "One";
        song.band = "The Band";
        song.preset = "Alpha";
        setlists.setSongs (gig, {song});
        setlists.setSelection (gig, 0);
    }
    buildMain();
    main().setSetlistMode (true);
    main().loadSong (main().getSelectedSetlist(), 0);
    ASSERT_EQ (main().getCurrentPresetName(), "Alpha");
    ASSERT_TRUE (pumpUntil ([this] { return !main().isDirtyTrackingSettling(); }, 5000));

    auto& name = main().getPresetNameButton();
    auto& revert = main().getRevertPresetButton();
    // A copy of what the bar shows at one moment. Values and not references, so a snapshot taken
    // before a command keeps its content after the button has changed.
    struct Shown
    {
        juce::String subtitle, text, revertTip;
        bool warn, glow, revertEnabled;
    };
    auto shown = [&]
    {
        return Shown{name.getProperties()[PropertyKeys::subtitle].toString(),
                     name.getButtonText(),
                     revert.getTooltip(),
                     (bool)name.getProperties()[PropertyKeys::subtitleWarn],
                     (bool)main().getSavePresetButton().getProperties()[PropertyKeys::glow],
                     revert.isEnabled()};
    };
    const juce::String band (juce::CharPointer_UTF8 ("The Band  \xc2\xb7  "));

    auto linked = shown();
    EXPECT_EQ (linked.subtitle, band + "Preset: Alpha");
    EXPECT_FALSE (linked.warn);
    EXPECT_FALSE (linked.glow);
    EXPECT_EQ (linked.text, "One");

    // Another preset while the song is shown: named as not linked, in the warning style, glowing.
    main().loadPreset (indexOf ("Beta"));
    ASSERT_EQ (main().getCurrentPresetName(), "Beta");
    auto other = shown();
    EXPECT_EQ (other.subtitle, band + "Preset: Beta - not linked to this song");
    EXPECT_TRUE (other.warn);
    EXPECT_TRUE (other.glow);
    // The star marks the unsaved link here: no knob has been turned since the load.
    EXPECT_EQ (other.text, "One*");
    EXPECT_TRUE (other.revertEnabled);
    EXPECT_TRUE (other.revertTip.startsWith ("Revert to this song's saved preset")) << other.revertTip;
    // Gives the dirty comparison time to run. It finds the rig equal to the loaded preset, and the
    // glow has to outlast that result.
    pumpMessages (60);
    EXPECT_TRUE (shown().glow) << "the mismatch is not an edit the dirty comparison can absorb";

    // REVERT goes back to the song's own preset and the warning goes with it.
    revert.triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return main().getCurrentPresetName() == "Alpha"; }, 3000));
    auto back = shown();
    EXPECT_EQ (back.subtitle, band + "Preset: Alpha");
    EXPECT_FALSE (back.warn);
    EXPECT_FALSE (back.glow);
    EXPECT_TRUE (back.revertTip.startsWith ("Revert changes since this preset was loaded")) << back.revertTip;
}

TEST_F (MainComponentTest, ASetlistLineCutAtThePresetNamesWidthShowsWholeAsItsTooltip)
{
    TONVIK_REQUIRE_DISPLAY();
    const juce::String longName = "Crunch For The Second Verse With The Long Ringing Outro";
    savePresets ({threePluginRig ("Alpha"), threePluginRig (longName)});
    {
        SetlistManager setlists;
        const auto gig = setlists.addSetlist ("Gig");
        SetlistManager::Song song;
        song.name = "One";
        song.preset = "Alpha";
        setlists.setSongs (gig, {song});
        setlists.setSelection (gig, 0);
    }
    buildMain();
    // A null parent puts the tooltip in a window of its own on the desktop, shown after 300 ms of
    // hovering.
    juce::TooltipWindow tips (nullptr, 300);
    main().setSetlistMode (true);
    main().loadSong (main().getSelectedSetlist(), 0);
    ASSERT_EQ (main().getCurrentPresetName(), "Alpha");
    auto& name = main().getPresetNameButton();
    ASSERT_EQ (name.getProperties()[PropertyKeys::subtitle].toString(), "Preset: Alpha");
    EXPECT_EQ (tips.getTipFor (name), "") << "a line shown whole has no tooltip";

    // Another preset with a long name: the line ends in "not linked to this song", cut on screen.
    main().loadPreset (indexOf (longName));
    // The property holds the whole line even where the button has to cut it on screen, so it can
    // serve as the text expected in the tooltip.
    const auto line = name.getProperties()[PropertyKeys::subtitle].toString();
    ASSERT_EQ (line, "Preset: " + longName + " - not linked to this song");
    ASSERT_TRUE (tonvik::test::waitUntilUnderPointer (name));
    // Needs a visible tooltip as well as the right text: getTipFor() alone would show what the
    // button offers but not that hovering brings it up.
    EXPECT_TRUE (tonvik::test::hoverUntil (name.getScreenBounds().getCentre(), [&]
                                           { return tips.isVisible() && tips.getTipFor (name) == line; }));
}

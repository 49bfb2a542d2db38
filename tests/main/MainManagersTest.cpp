// The library manager window opened from the main window: its pages' edits while the FX plug-in
// saves into the same library, and setlists edited there then stepped in the main window.
#include "MainHarness.h"

#include "chain/LibraryManagerComponent.h"
#include "jam/RiffManager.h"
#include "jam_window/RiffEditorComponent.h"
#include "jam_window/RiffRecorderComponent.h"
#include "main/AppModes.h"
#include "look/ComponentIds.h"
#include "look/ThemedDialogs.h"
#include "look/WindowManagerFrame.h"
#include "storage/SetlistManager.h"
#include "support/PointerInput.h"

using tonvik::test::pumpUntil;
using tonvik::test::typeAndReturn;

namespace
{
// Clicks at most four times and waits for done after each click that clickAt reports as made,
// since one click can be lost while a window is still being placed or a list rebuilt. The point
// comes from a callback so that each attempt aims at where the target is now.
bool clickUntil (std::function<juce::Point<int>()> where, std::function<bool()> done)
{
    // done is asked before the first click too: if the state is already reached, nothing is
    // clicked, so a target that acts on each click is not triggered needlessly.
    for (int attempt = 0; attempt < 4 && !done(); ++attempt)
        if (tonvik::test::clickAt (where()))
            pumpUntil (done, 1500);
    // Asking again here, instead of keeping the result of the last wait, also covers the case
    // where done held from the start and the loop never ran.
    return done();
}

// Aims at the centre of a component. The bounds are read inside the callback, so a target that
// moves between two attempts is still hit.
bool clickUntil (juce::Component& target, std::function<bool()> done)
{
    return clickUntil ([&] { return target.getScreenBounds().getCentre(); }, std::move (done));
}

using tonvik::test::menuRow;

// Works in two steps: click the opener until the menu has a row with that text, then choose the
// row until done holds. If the menu never opens, the && skips the second step and the result is
// false. The row is looked up by text each time because the pointer to it lasts no longer than the
// menu.
bool pickFromMenu (juce::Component& opener, const juce::String& item, std::function<bool()> done)
{
    return clickUntil (opener, [&] { return menuRow (item) != nullptr; }) &&
           tonvik::test::chooseMenuRow ([&] { return menuRow (item); }, std::move (done));
}

// Finds an open alert by its title, which JUCE also uses as the component's name. The result is
// not owned and dies with the dialog, so callers look it up again instead of keeping it, and use
// nullptr as the sign that the dialog has closed.
juce::AlertWindow* modalDialog (const juce::String& title)
{
    // The decrement sits in the condition: with 3 desktop components the indices are 2, 1, 0, and
    // with none the body is not entered.
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i));
            alert != nullptr && alert->getName() == title && alert->isCurrentlyModal())
            return alert;
    return nullptr;
}

// The row of the list whose preset has that name.
juce::Point<int> presetRow (PresetEditorComponent& page, PresetManager& library, const juce::String& name)
{
    // A row number is not a preset index, because the list shows the presets of the selected
    // group, so getPresetAtRow translates before the name is compared. A name that is not listed
    // gives the point (0, 0); the callers' done conditions check the selected name, so a click
    // there does not pass for a selection.
    auto& list = page.getPresetList();
    for (int row = 0; row < list.getModel()->getNumRows(); ++row)
        if (library.getPresetName (page.getPresetAtRow (row)) == name)
            return list.getScreenPosition() + list.getRowPosition (row, true).getCentre();
    return {};
}
} // namespace

// Adds to the main window fixture the one control these tests share: the browse button that opens
// the library manager.
class MainManagersTest : public MainComponentTest
{
protected:
    // Searches by component ID, so the lookup does not depend on the button's text, and the same
    // helper serves both preset and setlist mode.
    juce::Button& browseButton()
    {
        auto* button = findChildWhere<juce::Button> (
            main(), [] (juce::Button& b) { return b.getComponentID() == ComponentIds::presetBrowse; });
        EXPECT_NE (button, nullptr);
        return *button;
    }
};

// Runs rename, group, delete and scene name edits through real clicks while another process saves
// presets into the same library. An edit written from a stale copy would drop the other side's
// presets, and an edit applied by a stale index would hit the wrong preset; the checks at the end
// look for both.
TEST_F (MainManagersTest, PresetManagerEditsLandOnTheChosenPresetsAndKeepEveryPresetTheFxPluginSaves)
{
    TONVIK_REQUIRE_DISPLAY();
    savePresets ({threePluginRig ("Keep"), threePluginRig ("Rename me"), threePluginRig ("Move me"),
                  threePluginRig ("Delete me")});
    buildMain();
    // Loaded before the manager opens, because the manager is expected to select the current
    // preset and the rename below must then show up as the main window's preset name.
    main().loadPreset (indexOf ("Rename me"));
    waitForLoad();
    // This is the main window's own library, as it last read the file. Presets in it are looked up
    // by name each time, because their indices can change whenever the helper's saves are read in.
    auto& library = main().getPresetManager();

    ASSERT_TRUE (
        clickUntil (browseButton(), [] { return shownUtilityWindow ("Preset Manager") != nullptr; }));
    auto& page = main().getLibraryManager()->presetPage;
    EXPECT_EQ (library.getPresetName (page.getSelectedPreset()), "Rename me");
    ASSERT_TRUE (tonvik::test::waitUntilUnderPointer (page.getPresetList()));

    // The FX plug-in saves presets all the while; the main window reads the library again
    // each time the file changed.
    const auto helperOutput = home().getChildFile ("fx-saved.txt");
    // Started before the first edit so that its saves overlap with all of them. The count of 40
    // passed here is the number of saved names expected from its output below.
    tonvik::test::Process fx;
    ASSERT_TRUE (fx.start ({tonvik::test::helperExecutable ("tonvik_preset_library_helper").getFullPathName(),
                            "fx", "40", "fx", "0"},
                           helperOutput));

    ASSERT_TRUE (clickUntil (page.getPresetButton (PresetEditorComponent::renamePresetButton),
                             [] { return modalDialog ("Rename Preset") != nullptr; }));
    ASSERT_TRUE (typeAndReturn (*modalDialog ("Rename Preset")->getTextEditor ("name"), "Renamed",
                                [] { return modalDialog ("Rename Preset") == nullptr; }));
    // The closed dialog alone does not show that the rename took effect, so the test also waits
    // for the new name in the main window.
    ASSERT_TRUE (pumpUntil ([&] { return main().getCurrentPresetName() == "Renamed"; }, 3000));

    ASSERT_TRUE (clickUntil (page.getGroupButton (PresetEditorComponent::addGroupButton),
                             [] { return modalDialog ("Add Group") != nullptr; }));
    // Waits for the group in the library, not just for the dialog to close, because the menu
    // further down needs \"Live\" as an entry.
    ASSERT_TRUE (typeAndReturn (*modalDialog ("Add Group")->getTextEditor ("name"), "Live",
                                [&] { return library.findGroupIndex ("Live") >= 0; }));
    // Back to the ungrouped presets, the first row while some preset has no group.
    ASSERT_TRUE (clickUntil (
        [&]
        {
            return page.getGroupList().getScreenPosition() +
                   page.getGroupList().getRowPosition (0, true).getCentre();
        },
        [&] { return page.getSelectedBucketRow() == 0; }));
    // The row is worked out by name for each click, since presets arriving from the helper can
    // move it. The wait confirms the selection before an edit is applied to it.
    ASSERT_TRUE (clickUntil ([&] { return presetRow (page, library, "Move me"); },
                             [&] { return library.getPresetName (page.getSelectedPreset()) == "Move me"; }));
    ASSERT_TRUE (
        pickFromMenu (page.getGroupAssignBox(), "Live",
                      [&] { return library.getPresetGroup (library.findPreset ("Move me")) == "Live"; }));

    // Delete acts on the selected preset, so the right selection is confirmed first; otherwise a
    // list that shifted under the pointer would cost another preset.
    ASSERT_TRUE (clickUntil ([&] { return presetRow (page, library, "Delete me"); }, [&]
                             { return library.getPresetName (page.getSelectedPreset()) == "Delete me"; }));
    ASSERT_TRUE (clickUntil (page.getPresetButton (PresetEditorComponent::deletePresetButton),
                             [] { return modalDialog ("Delete Preset") != nullptr; }));
    // findPreset gives a negative index for a missing name, which is how the deletion is
    // recognised here and in the checks on disk.
    ASSERT_TRUE (clickUntil (*buttonWithText (*modalDialog ("Delete Preset"), "Delete"),
                             [&] { return library.findPreset ("Delete me") < 0; }));

    // \"Keep\" was given no group, so it is still listed among the ungrouped presets that were
    // selected above.
    ASSERT_TRUE (clickUntil ([&] { return presetRow (page, library, "Keep"); },
                             [&] { return library.getPresetName (page.getSelectedPreset()) == "Keep"; }));
    // Scene indices start at 0, so index 2 is the third scene. The edit goes to the preset
    // selected just before.
    ASSERT_TRUE (typeAndReturn (page.getSceneField (2), "LD",
                                [&]
                                { return library.getSceneName (library.findPreset ("Keep"), 2) == "LD"; }));

    // The helper must have ended before its output is read, or the list of names could be
    // incomplete.
    ASSERT_TRUE (fx.waitForExit (30000));
    EXPECT_EQ (fx.exitCode(), 0);
    juce::StringArray fxSaved;
    fxSaved.addLines (helperOutput.loadFileAsString());
    fxSaved.removeEmptyStrings();
    ASSERT_EQ (fxSaved.size(), 40);
    // Tells whether the main window's library has caught up with the file. The last saves can
    // still be unread when the helper exits, hence the wait instead of a single check.
    const auto allFxShown = [&]
    {
        for (const auto& name : fxSaved)
            if (library.findPreset (name) < 0)
                return false;
        return true;
    };
    ASSERT_TRUE (pumpUntil (allFxShown, 5000));

    // A second manager, created after all the writes, shows what the file holds rather than what
    // the main window has in memory.
    PresetManager onDisk (juce::File{});
    for (const auto& name : fxSaved)
        EXPECT_GE (onDisk.findPreset (name), 0) << name;
    EXPECT_LT (onDisk.findPreset ("Rename me"), 0);
    EXPECT_GE (onDisk.findPreset ("Renamed"), 0);
    EXPECT_LT (onDisk.findPreset ("Delete me"), 0);
    EXPECT_EQ (onDisk.getPresetGroup (onDisk.findPreset ("Move me")), "Live");
    // The renamed preset was selected when the manager opened. Its empty group, and its empty
    // scene name below, show that the later edits did not land on it.
    EXPECT_EQ (onDisk.getPresetGroup (onDisk.findPreset ("Renamed")), "");
    EXPECT_EQ (onDisk.getSceneName (onDisk.findPreset ("Keep"), 2), "LD");
    EXPECT_EQ (onDisk.getSceneName (onDisk.findPreset ("Renamed"), 2), "");
}

// A jam linked to a preset keeps it through a rename from the preset selector and from the
// Preset Manager, as setlist songs do; a jam whose preset is gone says so when it loads.
TEST_F (MainManagersTest, RenamingAPresetFromEitherPlaceKeepsTheJamsLinkedToIt)
{
    TONVIK_REQUIRE_DISPLAY();
    savePresets ({threePluginRig ("British Rock"), threePluginRig ("Other")});
    {
        // The block ends the life of these two managers before the main window is built, so the
        // window starts from the stored jams and setlist.
        RiffManager jams;
        // \"Gone Preset\" is deliberately absent from the two presets saved above; it serves the
        // missing link check at the end.
        for (const auto& [name, preset] : {std::pair<const char*, const char*>{"Rock Groove", "British Rock"},
                                           {"Other Groove", "Other"},
                                           {"Orphan Jam", "Gone Preset"}})
        {
            // The starter profile's "Rock Groove" already links "British Rock".
            auto index = jams.findJamIndex (name);
            if (index < 0)
                index = jams.addJam (name, {});
            ASSERT_GE (index, 0);
            // This is a copy, so the new link reaches the library only through updateJam.
            auto jam = *jams.getJam (index);
            jam.preset = preset;
            ASSERT_TRUE (jams.updateJam (index, jam));
        }
        SetlistManager setlists;
        const auto gig = setlists.addSetlist ("Gig");
        SetlistManager::Song song;
        song.name = "Opener";
        song.preset = "British Rock";
        setlists.setSongs (gig, {song});
    }
    buildMain();
    // Starting on \"Other\" makes the later change to \"British Rock\" proof that the jam loaded
    // its preset.
    main().loadPreset (indexOf ("Other"));
    waitForLoad();
    main().applyAppMode (MainComponent::AppMode::Jam);
    auto* jam = main().getModes().jamContent();
    ASSERT_NE (jam, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return main().getModes().getJamWindow()->isShowing(); }, 3000));
    jam->showManager (true);
    auto& manager = *jam->getJamManager();
    const auto& library = main().getModes().getJamLibrary();
    // Loads a jam by name as the manager would from its library. The name is resolved to an index
    // on each call.
    const auto loadJam = [&] (const juce::String& name)
    {
        manager.loadLibraryEntry (true, library.findJamIndex (name));
        waitForLoad();
    };
    loadJam ("Rock Groove");
    ASSERT_TRUE (pumpUntil ([this] { return main().getCurrentPresetName() == "British Rock"; }, 5000));

    // What a restart reads: the jams, and the setlist song for comparison.
    const auto linksOnDisk = []
    {
        // Fresh managers are built on each call, so the links come from storage. The result has
        // four entries: the three jams in the order named here, then the setlist's song.
        RiffManager jams;
        SetlistManager setlists;
        juce::StringArray links;
        for (const auto* name : {"Rock Groove", "Other Groove", "Orphan Jam"})
            links.add (jams.getJam (jams.findJamIndex (name))->preset);
        links.add (setlists.getSetlist (setlists.findSetlistIndex ("Gig"))->songs[0].preset);
        return links;
    };

    // The preset selector's Rename.
    main().promptToRenamePreset();
    // The two trailing spaces are part of the test: the name is expected to be stored trimmed, in
    // the library and in the links alike.
    ASSERT_TRUE (answerDialog ("Rename Preset", 1, {{"name", "Brit Rock  "}}));
    waitForLoad();
    // The first and last entries follow the rename; the two in the middle link other presets and
    // must stay as they were.
    EXPECT_EQ (linksOnDisk(), juce::StringArray ({"Brit Rock", "Other", "Gone Preset", "Brit Rock"}));
    // The open jam manager must show the new name as well, not just the stored jam.
    EXPECT_EQ (manager.presetBox.getText(), "Brit Rock");

    // The Preset Manager's RENAME.
    ASSERT_TRUE (
        clickUntil (browseButton(), [] { return shownUtilityWindow ("Preset Manager") != nullptr; }));
    auto& page = main().getLibraryManager()->presetPage;
    // RENAME acts on the page's selected preset, so the test stops here if the manager did not
    // open on the current one.
    ASSERT_EQ (main().getPresetManager().getPresetName (page.getSelectedPreset()), "Brit Rock");
    ASSERT_TRUE (tonvik::test::waitUntilUnderPointer (page.getPresetList()));
    ASSERT_TRUE (clickUntil (page.getPresetButton (PresetEditorComponent::renamePresetButton),
                             [] { return modalDialog ("Rename Preset") != nullptr; }));
    ASSERT_TRUE (typeAndReturn (*modalDialog ("Rename Preset")->getTextEditor ("name"), "Classic Rock",
                                [] { return modalDialog ("Rename Preset") == nullptr; }));
    ASSERT_TRUE (pumpUntil ([&] { return main().getCurrentPresetName() == "Classic Rock"; }, 3000));
    EXPECT_EQ (linksOnDisk(), juce::StringArray ({"Classic Rock", "Other", "Gone Preset", "Classic Rock"}));
    EXPECT_EQ (manager.presetBox.getText(), "Classic Rock");

    // The jam loads its renamed preset.
    loadJam ("Other Groove");
    // The renamed preset is already loaded at this point. Going to \"Other\" first makes the next
    // load a visible change.
    ASSERT_TRUE (pumpUntil ([this] { return main().getCurrentPresetName() == "Other"; }, 5000));
    loadJam ("Rock Groove");
    ASSERT_TRUE (pumpUntil ([this] { return main().getCurrentPresetName() == "Classic Rock"; }, 5000));

    // A link to a preset the library lacks loads nothing and says so on the window's status line.
    loadJam ("Orphan Jam");
    EXPECT_EQ (jam->getStatusText(), "Preset \"Gone Preset\" is not in your library.");
    // The preset loaded by the jam before stays in place when the link leads nowhere.
    EXPECT_EQ (main().getCurrentPresetName(), "Classic Rock");
}

TEST_F (MainManagersTest, SetlistsEditedInTheSetlistManagerAreSteppedInTheMainWindow)
{
    TONVIK_REQUIRE_DISPLAY();
    savePresets ({threePluginRig ("Alpha"), threePluginRig ("Beta"), threePluginRig ("Gamma")});
    // Kept outside the block because the index is needed after the manager that created the
    // setlist is gone.
    int gig = -1;
    {
        SetlistManager setlists;
        gig = setlists.addSetlist ("Gig");
        juce::Array<SetlistManager::Song> songs;
        for (const auto& [name, preset] :
             {std::pair<const char*, const char*>{"One", "Alpha"}, {"Two", "Beta"}})
        {
            SetlistManager::Song song;
            song.name = name;
            song.preset = preset;
            songs.add (song);
        }
        setlists.setSongs (gig, songs);
        setlists.setSelection (gig, 0);
    }
    buildMain();
    main().setSetlistMode (true);
    // Loads \"One\", whose preset is \"Alpha\", so the later steps to the right start from index
    // 0.
    main().loadSong (gig, 0);
    waitForLoad();
    ASSERT_EQ (main().getCurrentPresetName(), "Alpha");

    // BROWSE in setlist mode opens the Setlist Manager on the stored song.
    ASSERT_TRUE (
        clickUntil (browseButton(), [] { return shownUtilityWindow ("Setlist Manager") != nullptr; }));
    auto& page = main().getLibraryManager()->setlistPage;
    EXPECT_EQ (page.getSelectedSetlist(), gig);
    auto& songs = page.getSongList();
    ASSERT_TRUE (tonvik::test::waitUntilUnderPointer (songs));
    // Returns a copy of the song. juce::Array gives a default Song for an index out of range, so
    // asking for song 2 before it exists yields empty fields and the wait simply goes on.
    const auto stored = [&] (int song) { return main().getSetlistManager().getSetlist (gig)->songs[song]; };

    // "Two" is linked to Gamma; a new song "Three" on Alpha goes up between the two.
    ASSERT_TRUE (
        clickUntil ([&] { return songs.getScreenPosition() + songs.getRowPosition (1, true).getCentre(); },
                    [&] { return page.getSelectedSong() == 1; }));
    ASSERT_TRUE (
        pickFromMenu (page.getPresetChoice(), "Gamma", [&] { return stored (1).preset == "Gamma"; }));
    // The new song is appended and selected: the order is now One, Two and the new one at index 2.
    // The title and preset edits that follow apply to it.
    ASSERT_TRUE (clickUntil (page.getButton ("ADD SONG"), [&] { return page.getSelectedSong() == 2; }));
    ASSERT_TRUE (typeAndReturn (page.getTitleField(), "Three", [&] { return stored (2).name == "Three"; }));
    ASSERT_TRUE (
        pickFromMenu (page.getPresetChoice(), "Alpha", [&] { return stored (2).preset == "Alpha"; }));
    // Moves the selected song one place up, from index 2 to 1, which leaves One, Three, Two.
    ASSERT_TRUE (clickUntil (page.getButton ("presetPrev"), [&] { return stored (1).name == "Three"; }));
    EXPECT_EQ (stored (0).preset, "Alpha");

    // The main window steps through the edited setlist.
    auto step = [this] (const juce::String& title)
    {
        // The title on the preset name button is the sign that the step arrived, since two songs
        // can share a preset: \"One\" and \"Three\" are both on \"Alpha\".
        return tonvik::test::pressKeyUntil (
            main(), "bracketright", [&] { return main().getPresetNameButton().getButtonText() == title; });
    };
    ASSERT_TRUE (step ("Three"));
    EXPECT_EQ (main().getSelectedSong(), 1);
    ASSERT_TRUE (step ("Two"));
    // The title can change before the preset has loaded, so the preset gets a wait of its own.
    // \"Gamma\" also proves that the link edited in the manager is the one used.
    ASSERT_TRUE (pumpUntil ([this] { return main().getCurrentPresetName() == "Gamma"; }, 5000));
    EXPECT_EQ (main().getSelectedSong(), 2);
}

// The expanded song list in the main window grows and shrinks with the songs the Setlist
// Manager adds and deletes, without a blank band or a cut-off row.
TEST_F (MainManagersTest, SongsAddedOrDeletedInTheSetlistManagerRefitTheExpandedSongList)
{
    TONVIK_REQUIRE_DISPLAY();
    int gig = -1;
    {
        SetlistManager setlists;
        gig = setlists.addSetlist ("Gig");
        juce::Array<SetlistManager::Song> songs;
        for (const auto* name : {"One", "Two"})
        {
            // No preset is set, so this test depends on the number of songs alone.
            SetlistManager::Song song;
            song.name = name;
            songs.add (song);
        }
        setlists.setSongs (gig, songs);
        setlists.setSelection (gig, 0);
    }
    buildMain();
    main().setSetlistMode (true);
    main().loadSong (gig, 0);
    main().setSetlistExpanded (true);
    // The window's height is what its content asks for, one row per song in the expanded list.
    const auto fitted = [&] { return main().getHeight() == main().getPreferredContentHeight(); };
    ASSERT_TRUE (pumpUntil (fitted, 5000));
    // The baseline for both height checks, taken only after the window has settled on its fitted
    // height.
    const auto twoSongs = main().getHeight();

    // Page 1 is the setlist page; page 0, used in other tests, is the preset page.
    main().openLibraryManager (1);
    ASSERT_NE (shownUtilityWindow ("Setlist Manager"), nullptr);
    auto& page = main().getLibraryManager()->setlistPage;
    ASSERT_EQ (page.getSelectedSetlist(), gig);
    const auto songCount = [&] { return main().getSetlistManager().getSetlist (gig)->songs.size(); };
    ASSERT_TRUE (clickUntil (page.getButton ("ADD SONG"), [&] { return songCount() == 3; }));
    EXPECT_TRUE (fitted()) << main().getHeight() << " for " << main().getPreferredContentHeight();
    // A row is 30 px high, so going from two songs to three adds exactly 30.
    EXPECT_EQ (main().getHeight(), twoSongs + 30);

    // REMOVE takes the new song, then the first one.
    ASSERT_TRUE (clickUntil (page.getButton ("REMOVE"), [&] { return songCount() == 2; }));
    auto& songs = page.getSongList();
    ASSERT_TRUE (
        clickUntil ([&] { return songs.getScreenPosition() + songs.getRowPosition (0, true).getCentre(); },
                    [&] { return page.getSelectedSong() == 0; }));
    ASSERT_TRUE (clickUntil (page.getButton ("REMOVE"), [&] { return songCount() == 1; }));
    EXPECT_TRUE (fitted()) << main().getHeight() << " for " << main().getPreferredContentHeight();
    // One song is left, one fewer than in the baseline, so the window is one 30 px row shorter
    // than it was with two.
    EXPECT_EQ (main().getHeight(), twoSongs - 30);
}

TEST_F (MainManagersTest, ManagerItemsOpenOneWindowOnTheirPageAndSceneSetupFocusesTheSceneNames)
{
    TONVIK_REQUIRE_DISPLAY();
    savePresets ({threePluginRig ("Alpha"), threePluginRig ("Beta")});
    buildMain();
    main().loadPreset (indexOf ("Beta"));
    waitForLoad();
    auto& play = main().getModeButton (MainComponent::AppMode::Play);

    main().applyAppModeContextMenuResult (MainComponent::openSetlistManagerItem, play);
    // The pointer is kept to compare with later lookups: the same address under another title
    // shows that the window was reused, not built again.
    auto* window = shownUtilityWindow ("Setlist Manager");
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (main().getLibraryManager()->getPage(), LibraryManagerComponent::setlistsPage);

    // The same window switches page and title, and shows the current preset.
    main().applyAppModeContextMenuResult (MainComponent::openManagerItem, play);
    EXPECT_EQ (shownUtilityWindow ("Preset Manager"), window);
    auto& page = main().getLibraryManager()->presetPage;
    EXPECT_EQ (main().getPresetManager().getPresetName (page.getSelectedPreset()), "Beta");

    // Hides the window without its close button, so openSceneSetup has to bring the existing one
    // back before it can focus a field.
    window->setVisible (false);
    main().openSceneSetup();
    EXPECT_EQ (shownUtilityWindow ("Preset Manager"), window);
    ASSERT_TRUE (pumpUntil ([&] { return page.getSceneField (0).hasKeyboardFocus (false); }, 5000));
    // The field's whole name is highlighted, so typing replaces it.
    EXPECT_EQ (page.getSceneField (0).getHighlightedText(), "A");
}

// The window manager places a window it maps again as it likes, unless the window asks for its
// place: the resizable Preset Manager reopens where the user dragged it before closing it.
TEST_F (MainManagersTest, ThePresetManagerReopensWhereItWasClosed)
{
    TONVIK_REQUIRE_DISPLAY();
    buildMain();
    main().openLibraryManager (0);
    auto* window = shownUtilityWindow ("Preset Manager");
    ASSERT_NE (window, nullptr);
    ASSERT_TRUE (tonvik::test::waitUntilSettled (*window));
    // Asks the X server for the position, because JUCE's own record can lag behind what the window
    // manager did.
    const auto onServer = [&] { return WindowManagerFrame::serverPositionOf (*window); };
    const auto id = juce::String ((juce::pointer_sized_uint)window->getPeer()->getNativeHandle());
    const auto before = onServer();
    // A move that reaches the window manager before it has finished placing the new window is
    // undone by that placement: the move is asked again until it holds once the window settled.
    const auto moved = [&] { return onServer() != before && window->getScreenPosition() == *onServer(); };
    // A try counts only if the move still holds after the window has settled; a move undone by the
    // late placement leads to another try, five at most.
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        ASSERT_TRUE (tonvik::test::xdotool ({"windowmove", id, "37", "53"}));
        pumpUntil (moved, 2000);
        if (tonvik::test::waitUntilSettled (*window) && moved())
            break;
    }
    ASSERT_TRUE (moved());
    // The place is read back rather than taken as 37, 53, because the window manager may put the
    // content elsewhere than asked, for example to fit its frame.
    const auto left = onServer();

    // The second round checks that the place also survives a close that follows a reopening, not
    // just the close after the drag.
    for (int reopening = 0; reopening < 2; ++reopening)
    {
        window->closeButtonPressed();
        ASSERT_TRUE (pumpUntil ([&] { return !window->isShowing(); }, 3000));
        main().openLibraryManager (0);
        ASSERT_EQ (shownUtilityWindow ("Preset Manager"), window);
        // A frame top above 0 means the window manager has decorated the window. Without that
        // condition the position could match for a moment before the placement that would move it.
        EXPECT_TRUE (pumpUntil (
            [&] { return WindowManagerFrame::frameOf (*window).getTop() > 0 && onServer() == left; }, 5000))
            << "reopening " << reopening << " at " << onServer().value_or (juce::Point<int>()).toString()
            << ", closed at " << left.value_or (juce::Point<int>()).toString();
    }
}

// The open Preset Manager edits the same scene names: adding and renaming a scene go to its
// fields instead of a dialog of their own, and a copy waits until it is closed.
TEST_F (MainManagersTest, SceneCommandsDeferToTheOpenPresetManager)
{
    TONVIK_REQUIRE_DISPLAY();
    savePresets ({threePluginRig ("Alpha")});
    buildMain();
    main().loadPreset (indexOf ("Alpha"));
    waitForLoad();
    main().openLibraryManager (0);
    auto* window = shownUtilityWindow ("Preset Manager");
    ASSERT_NE (window, nullptr);
    auto& page = main().getLibraryManager()->presetPage;
    auto& modals = *juce::ModalComponentManager::getInstance();

    // Each command comes with a name for the failure trace, so both run through the same checks.
    const std::pair<const char*, std::function<void()>> namings[] = {
        {"add", [this] { main().getAddSceneButton().triggerClick(); }},
        {"rename", [this] { main().promptToRenameScene (1); }},
    };
    for (const auto& [what, ask] : namings)
    {
        SCOPED_TRACE (what);
        // Takes the focus away from the scene field first; otherwise the second command would pass
        // on the focus left by the first.
        page.getPresetList().grabKeyboardFocus();
        ASSERT_TRUE (pumpUntil ([&] { return !page.getSceneField (0).hasKeyboardFocus (false); }, 3000));
        ask();
        // Checked straight after the command and before any messages are pumped, so it covers a
        // dialog opened within the call itself.
        EXPECT_EQ (modals.getNumModalComponents(), 0);
        EXPECT_TRUE (pumpUntil ([&] { return page.getSceneField (0).hasKeyboardFocus (false); }, 5000));
    }

    main().promptToCopyScene (0, 1);
    auto* refusal = waitForDialog();
    ASSERT_NE (refusal, nullptr);
    EXPECT_EQ (ThemedDialogs::messageOf (*refusal), "Close the Preset Manager before copying a scene.");
    ASSERT_TRUE (answerDialog ("Copy Scene", 0));
    // The refused copy must leave the preset untouched, so it does not count as edited.
    EXPECT_FALSE (main().isPresetDirty());

    // Closed, the manager leaves the scene commands their own dialogs again.
    window->closeButtonPressed();
    main().getAddSceneButton().triggerClick();
    // answerDialog succeeding is itself the proof that the dialog appeared; the answer 0 dismisses
    // it.
    EXPECT_TRUE (answerDialog ("Add a Scene", 0));
}

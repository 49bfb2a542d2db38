// The Preset Manager and Setlist Manager pages in a real window over real stores in a temporary
// profile, driven with real clicks and keys.
#include "chain/LibraryManagerComponent.h"
#include "look/BarlowFonts.h"
#include "look/CorvaleLookAndFeel.h"
#include "look/ThemedDialogs.h"
#include "storage/PresetManager.h"
#include "storage/SetlistManager.h"
#include "storage/UserProfileManager.h"
#include "support/PointerInput.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

namespace
{
using tonvik::test::pumpUntil;
using tonvik::test::typeAndReturn;

// Only a dialog that is modal right now counts, so one that was answered but still sits on the
// desktop no longer matches. That lets the tests use the same call to wait for a dialog to open
// and, compared with null, for it to close.
juce::AlertWindow* openDialog (const juce::String& title)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i));
            alert != nullptr && alert->getName() == title && alert->isCurrentlyModal())
            return alert;
    return nullptr;
}

// Keeps messages running for up to 5 seconds while it looks. Returns null when the dialog never
// shows, so callers assert on the result before using it.
juce::AlertWindow* waitForDialog (const juce::String& title)
{
    juce::AlertWindow* found = nullptr;
    // The condition stores what it finds, so found holds the result of the last look and
    // pumpUntil's own result is not needed.
    pumpUntil ([&] { return (found = openDialog (title)) != nullptr; }, 5000);
    return found;
}

// Searches depth first and compares the whole button text, case included. The parent itself is not
// tested, and null means that no button below it has the text.
juce::Button* buttonIn (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child);
            button != nullptr && button->getButtonText() == text)
            return button;
        if (auto* deeper = buttonIn (*child, text))
            return deeper;
    }
    return nullptr;
}

// Clicks until done holds: a window the window manager has just mapped can miss a click.
bool clickUntil (std::function<juce::Point<int>()> where, std::function<bool()> done, int count = 1)
{
    // At most four clicks, each given 1.5 seconds to take effect. The condition is tested before
    // every click, so nothing is clicked when it already holds, and where() is asked anew each
    // time because a row or button may have moved. A click that could not be sent uses up an
    // attempt without the wait.
    for (int attempt = 0; attempt < 4 && !done(); ++attempt)
        if (tonvik::test::clickAt (where(), 1, false, count))
            pumpUntil (done, 1500);
    // Asked once more because the last attempt's wait may have ended either way.
    return done();
}

// The button is held by reference and must live until done holds. clickUntil tests done before it
// reads the button's position, so a button whose own dialog goes away with the click is not read
// again once done is true.
bool clickButtonUntil (juce::Component& button, std::function<bool()> done)
{
    return clickUntil ([&] { return button.getScreenBounds().getCentre(); }, std::move (done));
}

// The row position is asked relative to the list's top left corner with scrolling taken into
// account, then moved to screen coordinates. A row scrolled out of view gives a point outside the
// list.
juce::Point<int> rowCentre (juce::ListBox& list, int row)
{
    return list.getScreenPosition() + list.getRowPosition (row, true).getCentre();
}

using tonvik::test::menuRow;

// The tests rely on these scene names: index 1 is "B", and indices 2 and 3 are blank until a test
// names them.
RigPreset preset (const juce::String& name, const juce::String& group = {})
{
    RigPreset made;
    made.name = name;
    made.group = group;
    made.sceneNames = {"A", "B", "", ""};
    return made;
}
} // namespace

// Fixture that owns both stores, the component over them and its window. A test may change or
// replace the stores after SetUp, and then calls openManager, which builds the component over the
// stores as they are at that moment. The helpers then find presets by name on each use, because
// library indices and list rows shift whenever presets are added, grouped or reordered.
class LibraryManagerTest : public TempHomeTest
{
public:
    void SetUp() override
    {
        // The base comes first: the preset file's path, asked for below, must already point into
        // the temporary profile.
        TempHomeTest::SetUp();
        juce::LookAndFeel::setDefaultLookAndFeel (&laf);
        PresetManager::getPresetFile().getParentDirectory().createDirectory();
        {
            // The writer lives only in this block, so the library below is built from what reached
            // the file. The profile starts with an empty group "Live" and three presets without a
            // group.
            PresetManager writer ({});
            writer.addGroup ("Live");
            for (const auto& name : {"Alpha", "Bravo", "Charlie"})
                writer.savePreset (preset (name));
        }
        library = std::make_unique<PresetManager> (juce::File());
        setlists = std::make_unique<SetlistManager>();
    }

    // Takes things down from the user's side inwards: dialogs, window, component, stores. Each is
    // gone before what it refers to.
    void TearDown() override
    {
        // Counts down because a dialog may leave the desktop as it is dismissed, which would shift
        // the indices of those after it.
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* alert =
                    dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
                alert->exitModalState (0);
        // A dialog's callback runs from the message queue after it leaves its modal state.
        // Draining here lets it run while the component and the stores still exist.
        tonvik::test::drainMessages();
        window.reset();
        manager.reset();
        setlists.reset();
        library.reset();
        // The default look is a plain pointer to a member of this fixture, so it must be cleared
        // before the fixture is destroyed.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        TempHomeTest::TearDown();
    }

    // Call it after the stores are in their final state for the test. It returns nothing because
    // the ASSERT macros can only be used in void functions; this holds for the other asserting
    // helpers too.
    void openManager()
    {
        manager = std::make_unique<LibraryManagerComponent> (*library, *setlists);
        window = tonvik::test::openTestWindow (*manager, false, {60, 60});
        // A window is not ready for clicks as soon as it is created, so this waits until the list
        // is really under the pointer.
        ASSERT_TRUE (tonvik::test::waitUntilUnderPointer (manager->presetPage.getPresetList()));
    }

    PresetEditorComponent& page() { return manager->presetPage; }

    // Goes from list row to library index to name on every attempt, since the list shows one
    // group's presets and its rows are not library indices. The preset must be in the group now
    // shown.
    void clickPreset (const juce::String& name)
    {
        auto& list = page().getPresetList();
        ASSERT_TRUE (clickUntil (
            [&]
            {
                for (int row = 0; row < list.getModel()->getNumRows(); ++row)
                    if (library->getPresetName (page().getPresetAtRow (row)) == name)
                        return rowCentre (list, row);
                // A name that is not listed gives the screen's origin. The selection then never
                // matches, and the assertion fails with the name.
                return juce::Point<int>();
            },
            [&] { return library->getPresetName (page().getSelectedPreset()) == name; }))
            << name;
    }

    // Another process puts a preset before all others, and the library is read again as the
    // main window does when the file changed on disk.
    void reorderFromAnotherProcess (const juce::String& name)
    {
        // A real second process is used so that this library object learns of the change only
        // through the file, not through its own calls.
        tonvik::test::Process helper;
        ASSERT_TRUE (helper.start (
            {tonvik::test::helperExecutable ("tonvik_library_reorder_helper").getFullPathName(), name}));
        ASSERT_TRUE (helper.waitForExit (10000));
        ASSERT_EQ (0, helper.exitCode());
        // Checked before the reload to prove that the library noticed the foreign write by itself.
        ASSERT_TRUE (library->changedOnDisk());
        library->reloadFromDisk();
        // With the new preset at 0, an index remembered from before now points one preset too
        // early: what was at 1 is at 2.
        ASSERT_EQ (0, library->findPreset (name));
    }

    CorvaleLookAndFeel laf;
    // Both stores are held by pointer so that a test can drop one and read it again from a
    // prepared file. Do that only while no component is open, because the component is built on
    // references to them.
    std::unique_ptr<PresetManager> library;
    std::unique_ptr<SetlistManager> setlists;
    std::unique_ptr<LibraryManagerComponent> manager;
    std::unique_ptr<juce::DocumentWindow> window;
};

// Each way of acting on a preset is started on "Bravo", then another process puts a preset
// before all others and the library is read again, then the user answers: the answer lands on
// "Bravo" and nothing else changes.
struct ActOnPresetCase
{
    // Serves as the test's name suffix, so it may hold only letters, digits and underscores. The
    // test body also compares it to choose extra checks, so a renamed case must be renamed there
    // as well.
    const char* name;
    // Leaves something unanswered on "Bravo": an open dialog, an open menu or typed text not yet
    // confirmed.
    std::function<void (LibraryManagerTest&)> start;
    // Completes what start left open, after the indices have moved.
    std::function<void (LibraryManagerTest&)> answer;
    // Looks at the library in memory once the checks shared by all cases are done.
    std::function<void (PresetManager&)> check;
};

// GoogleTest finds this by argument type and prints the case's name in failure messages instead of
// the struct's raw bytes.
void PrintTo (const ActOnPresetCase& actCase, std::ostream* out)
{
    *out << actCase.name;
}

// LibraryManagerTest already brings the test base class, so only the parameter interface is added
// here.
class LibraryManagerActTest : public LibraryManagerTest, public ::testing::WithParamInterface<ActOnPresetCase>
{
};

TEST_P (LibraryManagerActTest, TheAnswerLandsOnThePresetChosenAfterAnotherProcessMovedEveryIndex)
{
    TONVIK_REQUIRE_DISPLAY();
    openManager();
    juce::StringArray renamed;
    juce::StringArray scenesOf;
    page().onPresetRenamed = [&] (const juce::String& from, const juce::String& to) { renamed = {from, to}; };
    // The index is turned into a name at the moment of the call, after the reorder, so an index
    // kept from before would record another preset's name.
    page().onSceneNamesChanged = [&] (int index) { scenesOf.add (library->getPresetName (index)); };

    // The order matters: choose, start, reorder, wait for the page to catch up, answer. Answering
    // before the page has seen the reload would not test the moved indices.
    clickPreset ("Bravo");
    GetParam().start (*this);
    reorderFromAnotherProcess ("Zulu");
    // The open page shows the other process's preset and keeps "Bravo" chosen.
    ASSERT_TRUE (pumpUntil ([&] { return page().getPresetList().getModel()->getNumRows() == 4; }, 5000));
    // The selection must follow the preset, not its old row, which now belongs to a different one.
    EXPECT_EQ (juce::String ("Bravo"), library->getPresetName (page().getSelectedPreset()));
    GetParam().answer (*this);

    const auto& p = *library;
    // The presets that were not chosen must still have no group and their own second scene name.
    // An answer that hit a neighbour would show up in one of the two.
    for (const auto& kept : {"Alpha", "Charlie", "Zulu"})
    {
        ASSERT_GE (p.findPreset (kept), 0) << kept;
        EXPECT_EQ (juce::String (""), p.getPresetGroup (p.findPreset (kept))) << kept;
        EXPECT_EQ (juce::String ("B"), p.getSceneName (p.findPreset (kept), 1)) << kept;
    }
    GetParam().check (*library);
    // What is in memory is what the file holds.
    PresetManager reread ({});
    // Compares the counts only: three in both for the delete case, four in both for the others.
    EXPECT_EQ (library->getNumPresets(), reread.getNumPresets());
    // The callbacks are checked only in the cases that fire them; each must report "Bravo" and
    // nothing else.
    if (juce::String (GetParam().name) == "rename")
    {
        EXPECT_EQ (juce::StringArray ({"Bravo", "Bravo Live"}), renamed);
    }
    if (juce::String (GetParam().name) == "sceneName")
    {
        EXPECT_EQ (juce::StringArray ({"Bravo"}), scenesOf);
    }
}

// The last argument builds the test names from the cases, so a run can be filtered by "rename" or
// "moveToGroup". An ASSERT inside one of these lambdas ends only that lambda.
INSTANTIATE_TEST_SUITE_P (
    DialogsAndMenus, LibraryManagerActTest,
    ::testing::Values (
        ActOnPresetCase{"rename",
                        [] (LibraryManagerTest& t)
                        {
                            ASSERT_TRUE (clickButtonUntil (
                                t.page().getPresetButton (PresetEditorComponent::renamePresetButton),
                                [] { return openDialog ("Rename Preset") != nullptr; }));
                        },
                        [] (LibraryManagerTest&)
                        {
                            // The dialog was opened by start and has stayed open through the
                            // reload; this picks it up again.
                            auto* dialog = waitForDialog ("Rename Preset");
                            ASSERT_NE (nullptr, dialog);
                            ASSERT_TRUE (typeAndReturn (*dialog->getTextEditor ("name"), "Bravo Live",
                                                        []
                                                        { return openDialog ("Rename Preset") == nullptr; }));
                            // The dialog stops being modal before its callback has run, so the
                            // queue is emptied to let the rename happen before the checks.
                            tonvik::test::drainMessages();
                        },
                        [] (PresetManager& p)
                        {
                            // The old name must be gone as well, which tells a rename from a copy.
                            EXPECT_LT (p.findPreset ("Bravo"), 0);
                            EXPECT_GE (p.findPreset ("Bravo Live"), 0);
                        }},
        ActOnPresetCase{"delete",
                        [] (LibraryManagerTest& t)
                        {
                            ASSERT_TRUE (clickButtonUntil (
                                t.page().getPresetButton (PresetEditorComponent::deletePresetButton),
                                [] { return openDialog ("Delete Preset") != nullptr; }));
                        },
                        [] (LibraryManagerTest& t)
                        {
                            auto* dialog = waitForDialog ("Delete Preset");
                            ASSERT_NE (nullptr, dialog);
                            // The question must still name the preset it was asked about.
                            EXPECT_TRUE (ThemedDialogs::messageOf (*dialog).contains ("\"Bravo\""));
                            // Waits for the preset to go rather than for the dialog to close,
                            // because the deletion is what the following checks depend on.
                            ASSERT_TRUE (clickButtonUntil (*buttonIn (*dialog, "Delete"), [&t]
                                                           { return t.library->findPreset ("Bravo") < 0; }));
                        },
                        [] (PresetManager& p) { EXPECT_LT (p.findPreset ("Bravo"), 0); }},
        ActOnPresetCase{"moveToGroup",
                        [] (LibraryManagerTest& t)
                        {
                            // Only opens the menu. It stays open while the other process reorders
                            // the library.
                            ASSERT_TRUE (clickButtonUntil (t.page().getGroupAssignBox(),
                                                           [] { return menuRow ("Live") != nullptr; }));
                        },
                        [] (LibraryManagerTest& t)
                        {
                            ASSERT_TRUE (tonvik::test::chooseMenuRow (
                                [] { return menuRow ("Live"); },
                                [&]
                                {
                                    // The index is looked up on every poll, since the one from
                                    // before the reorder is stale.
                                    const auto& p = *t.library;
                                    return p.getPresetGroup (p.findPreset ("Bravo")) == "Live";
                                }));
                        },
                        [] (PresetManager& p)
                        { EXPECT_EQ (juce::String ("Live"), p.getPresetGroup (p.findPreset ("Bravo"))); }},
        ActOnPresetCase{"sceneName",
                        [] (LibraryManagerTest& t)
                        {
                            auto& field = t.page().getSceneField (1);
                            // Selecting all until the highlighted text is "B" proves that the
                            // field has the keyboard and shows the second scene, so the typing
                            // that follows replaces the old name instead of adding to it.
                            ASSERT_TRUE (tonvik::test::pressKeyUntil (
                                field, "ctrl+a", [&] { return field.getHighlightedText() == "B"; }));
                            tonvik::test::xdotool ({"type", "SOL"});
                            // Waits for the text to arrive in full but does not press Return, so
                            // the name is still unconfirmed when the library is reloaded.
                            ASSERT_TRUE (pumpUntil ([&] { return field.getText() == "SOL"; }, 5000));
                        },
                        [] (LibraryManagerTest& t)
                        {
                            auto& field = t.page().getSceneField (1);
                            const auto& p = *t.library;
                            // The typed text must have outlived the reload, and Return must store
                            // it on "Bravo" at its new index.
                            ASSERT_TRUE (tonvik::test::pressKeyUntil (
                                field, "Return",
                                [&] { return p.getSceneName (p.findPreset ("Bravo"), 1) == "SOL"; }));
                        },
                        [] (PresetManager& p)
                        { EXPECT_EQ (juce::String ("SOL"), p.getSceneName (p.findPreset ("Bravo"), 1)); }}),
    [] (const ::testing::TestParamInfo<ActOnPresetCase>& info) { return std::string (info.param.name); });

namespace
{
// Sets only these three fields; the others, the id among them, stay as the constructor leaves
// them.
SetlistManager::Song songOf (const juce::String& title, const juce::String& band, const juce::String& preset)
{
    SetlistManager::Song song;
    song.name = title;
    song.band = band;
    song.preset = preset;
    return song;
}
} // namespace

// Adds a setlist with three songs to the fixture. Tests call addGig first and then
// openSetlistPage, which clicks the row of that setlist.
class SetlistManagerPageTest : public LibraryManagerTest
{
public:
    // A setlist "Gig" whose songs are not in the page's clean form: a title with a trailing
    // part in parentheses, an artist with spaces around it, a link to a preset that is gone.
    void addGig()
    {
        gig = setlists->addSetlist ("Gig");
        setlists->setSongs (gig,
                            {songOf ("Opener  (live)", " Band ", "Alpha"),
                             songOf ("Middle", "", "Gone Preset"), songOf ("Closer", "Band", "Charlie")});
        // Delivers whatever the changes above have queued, so that it does not arrive in the
        // middle of a test.
        tonvik::test::drainMessages();
    }

    SetlistEditorComponent& setlistPage() { return manager->setlistPage; }

    void clickRow (juce::ListBox& list, int row, std::function<bool()> done)
    {
        ASSERT_TRUE (clickUntil ([&] { return rowCentre (list, row); }, std::move (done))) << row;
    }

    // Waits twice for the pointer: once for the preset page that opens first, once for the song
    // list after the switch. Without the second wait the first row click could come before the
    // page is in place.
    void openSetlistPage()
    {
        openManager();
        manager->showPage (LibraryManagerComponent::setlistsPage);
        ASSERT_TRUE (tonvik::test::waitUntilUnderPointer (setlistPage().getSongList()));
        clickRow (setlistPage().getSetlistList(), gig,
                  [this] { return setlistPage().getSelectedSetlist() == gig; });
    }

    // Reads the store anew on each call and returns a reference into it, so do not keep the result
    // across a change. It goes through gig and gives the wrong setlist once an earlier one has
    // been deleted.
    const SetlistManager::Song& stored (int song)
    {
        return setlists->getSetlist (gig)->songs.getReference (song);
    }

    // Index of the setlist "Gig", valid after addGig and only until a setlist before it is
    // removed. It is not the first one: several tests click or delete setlist 0 as a different
    // setlist.
    int gig = -1;
};

TEST_F (SetlistManagerPageTest, ClickingThroughSongsRewritesNoLinkEvenWhenThePresetLibraryCannotBeRead)
{
    TONVIK_REQUIRE_DISPLAY();
    // The readable pass must come first, because it creates the setlist that the damaged pass uses
    // again.
    for (const bool damaged : {false, true})
    {
        SCOPED_TRACE (damaged ? "damaged presets.xml" : "readable presets.xml");
        if (damaged)
        {
            // The window and the component go before the library they were built on is replaced.
            window.reset();
            manager.reset();
            library.reset();
            // XML cut off in the middle of an attribute, which no parser can read as a whole
            // document.
            PresetManager::getPresetFile().replaceWithText ("<PRESETS version=\"2\"><PRESET name=");
            library = std::make_unique<PresetManager> (juce::File());
            ASSERT_FALSE (library->isWritable());
        }
        else
            addGig();
        // Taken before the page opens, so a write caused by merely opening it would be noticed
        // too.
        const auto before = SetlistManager::getSetlistFile().loadFileAsString();

        openSetlistPage();
        // Coming back to the first song and then choosing another setlist means each of the three
        // songs is left at least once, which is when a page could write its fields back.
        for (int song : {0, 1, 2, 0})
            clickRow (setlistPage().getSongList(), song,
                      [&] { return setlistPage().getSelectedSong() == song; });
        clickRow (setlistPage().getSetlistList(), 0,
                  [this] { return setlistPage().getSelectedSetlist() == 0; });
        tonvik::test::drainMessages();

        // The whole file is compared as text. The double space in the title and the spaces around
        // the artist would be lost if the page stored its cleaned form.
        EXPECT_EQ (before, SetlistManager::getSetlistFile().loadFileAsString());
        EXPECT_EQ (juce::String ("Alpha"), stored (0).preset);
        EXPECT_EQ (juce::String ("Opener  (live)"), stored (0).name);
        EXPECT_EQ (juce::String (" Band "), stored (0).band);
        EXPECT_EQ (juce::String ("Gone Preset"), stored (1).preset);
    }
}

TEST_F (SetlistManagerPageTest, AnEditWritesOnlyItsFieldAndTheChoiceListRelinksTheSongInEverySetlist)
{
    TONVIK_REQUIRE_DISPLAY();
    addGig();
    const auto wedding = setlists->addSetlist ("Wedding");
    // Puts the same song in a second setlist; later edits made in "Gig" are expected to show there
    // as well.
    setlists->addSongToSetlist (wedding, setlists->getSetlist (gig)->songs[1]);
    int changes = 0;
    openSetlistPage();
    // Attached after the page has opened, so only what follows is counted.
    setlistPage().onSetlistsChanged = [&] { ++changes; };

    clickRow (setlistPage().getSongList(), 1, [this] { return setlistPage().getSelectedSong() == 1; });
    // A link to a preset that does not exist stays visible, so the user can see what the song was
    // meant to use.
    EXPECT_TRUE (setlistPage().getPresetChoice().getText().contains ("Gone Preset"));
    EXPECT_EQ (juce::String ("Also in Wedding"), setlistPage().getAddChoice().getTextWhenNothingSelected());

    // A typed artist is stored; the title and the link to the missing preset stay as they were.
    ASSERT_TRUE (typeAndReturn (setlistPage().getArtistField(), "New Band",
                                [this] { return stored (1).band == "New Band"; }));
    EXPECT_EQ (juce::String ("Gone Preset"), stored (1).preset);
    EXPECT_EQ (juce::String ("Middle"), stored (1).name);

    // Picking a preset relinks the song here and in the other setlist that holds it.
    ASSERT_TRUE (
        clickButtonUntil (setlistPage().getPresetChoice(), [] { return menuRow ("Charlie") != nullptr; }));
    ASSERT_TRUE (tonvik::test::chooseMenuRow ([] { return menuRow ("Charlie"); },
                                              [this] { return stored (1).preset == "Charlie"; }));
    // The song is at 0 here and at 1 in "Gig", so the change cannot have been carried over by
    // position.
    EXPECT_EQ (juce::String ("Charlie"), setlists->getSetlist (wedding)->songs[0].preset);
    EXPECT_EQ (juce::String ("New Band"), setlists->getSetlist (wedding)->songs[0].band);
    EXPECT_EQ (juce::String ("Alpha"), stored (0).preset);
    // One for the artist and one for the preset. Selecting the song adds none.
    EXPECT_EQ (2, changes);

    // The down arrow moves the song; the selection follows it.
    ASSERT_TRUE (clickButtonUntil (setlistPage().getButton ("presetNext"),
                                   [this] { return stored (2).name == "Middle"; }));
    // "Middle" went from 1 to 2 and "Closer" took its place at 1.
    EXPECT_EQ (2, setlistPage().getSelectedSong());
    EXPECT_EQ (juce::String ("Closer"), stored (1).name);
}

TEST_F (LibraryManagerTest, ALibraryThatCannotBeWrittenSaysSoAndStaysAsItWas)
{
    TONVIK_REQUIRE_DISPLAY();
    // A newer Tonvik's library: readable, never replaced.
    const auto file = PresetManager::getPresetFile();
    // Changing the file alone is not enough: the library from SetUp has already read it, so a new
    // one is made below to see the other version number.
    file.replaceWithText (file.loadFileAsString().replace ("version=\"2\"", "version=\"3\""));
    const auto before = file.loadFileAsString();
    library = std::make_unique<PresetManager> (juce::File());
    ASSERT_FALSE (library->isWritable());
    openManager();

    ASSERT_TRUE (clickButtonUntil (page().getGroupButton (PresetEditorComponent::addGroupButton),
                                   [] { return openDialog ("Add Group") != nullptr; }));
    // The name is entered as usual; the refusal comes in a second dialog after this one has
    // closed.
    ASSERT_TRUE (typeAndReturn (*openDialog ("Add Group")->getTextEditor ("name"), "Jazz",
                                [] { return openDialog ("Add Group") == nullptr; }));
    auto* refused = waitForDialog ("Could not add group");
    ASSERT_NE (nullptr, refused);
    EXPECT_TRUE (ThemedDialogs::messageOf (*refused).contains ("Nothing was changed"));
    refused->exitModalState (0);
    // The file must be the same text as before, version number included.
    EXPECT_EQ (before, file.loadFileAsString());
}

// The menu is filled while the indices are still the old ones, and the choice is made after they
// have moved. "Zoo" is there to catch a stale index: if "Wedding" was at 2 and "Zoo" at 3, then
// after the deletion index 2 means "Zoo".
TEST_F (SetlistManagerPageTest, MoveToSetlistLandsInThePickedSetlistAfterTheSetlistsChangedUnderTheOpenList)
{
    TONVIK_REQUIRE_DISPLAY();
    addGig();
    const auto wedding = setlists->addSetlist ("Wedding");
    setlists->addSetlist ("Zoo");
    openSetlistPage();
    clickRow (setlistPage().getSongList(), 0, [this] { return setlistPage().getSelectedSong() == 0; });
    // The id is taken now because gig becomes stale with the deletion below, and the song is about
    // to leave that setlist.
    const auto opener = stored (0).id;

    ASSERT_TRUE (
        clickButtonUntil (setlistPage().getMoveChoice(), [] { return menuRow ("Wedding") != nullptr; }));
    // Elsewhere (Practice, the preset bar) the first setlist goes: every index moves down by one.
    ASSERT_GT (wedding, 0);
    setlists->deleteSetlist (0);
    tonvik::test::drainMessages();
    ASSERT_TRUE (
        tonvik::test::chooseMenuRow ([] { return menuRow ("Wedding"); },
                                     [&] { return setlists->memberships (opener).contains ("Wedding"); }));
    // Exactly one membership: the song was moved, not copied.
    EXPECT_EQ (juce::StringArray ({"Wedding"}), setlists->memberships (opener));
    // The song is no longer in the setlist on show, so nothing is selected.
    EXPECT_EQ (-1, setlistPage().getSelectedSong());
}

TEST_F (LibraryManagerTest, TypedSceneNamesStayWithTheirPresetAndTheLastUngroupedPresetIsFollowedIntoItsGroup)
{
    TONVIK_REQUIRE_DISPLAY();
    // With these two moved, "Bravo" is the only preset left without a group, which the last part
    // of the test needs.
    library->setPresetGroup (library->findPreset ("Alpha"), "Live");
    library->setPresetGroup (library->findPreset ("Charlie"), "Live");
    openManager();
    // "Alpha" is now in "Live", so the page is sent to it directly instead of relying on the group
    // shown first.
    page().showPreset (library->findPreset ("Alpha"));
    const auto scene = [this] (const char* preset, int index)
    { return library->getSceneName (library->findPreset (preset), index); };

    // A name typed for Alpha is stored on Alpha when the user clicks Charlie, cleaned of spaces.
    auto& thirdScene = page().getSceneField (2);
    ASSERT_TRUE (
        tonvik::test::pressKeyUntil (thirdScene, "space", [&] { return thirdScene.getText() == " "; }));
    tonvik::test::xdotool ({"type", "ld"});
    // The leading space must be in the field before the click on the next preset, or the cleaning
    // would not be tested.
    ASSERT_TRUE (pumpUntil ([&] { return thirdScene.getText() == " ld"; }, 5000));
    clickPreset ("Charlie");
    // The click on "Charlie" stores the pending text on the preset it was typed for, although the
    // selection moves on at the same time.
    EXPECT_EQ (juce::String ("ld"), scene ("Alpha", 2));
    EXPECT_EQ (juce::String (""), scene ("Charlie", 2));

    // A name another scene of the preset has, in other letter case, is refused and reverts.
    ASSERT_TRUE (typeAndReturn (page().getSceneField (1), "a",
                                [&] { return page().getSceneField (1).getText() == "B"; }));
    EXPECT_EQ (juce::String ("B"), scene ("Charlie", 1));

    // Bravo, the last ungrouped preset, moves into Live: the bucket goes, the page follows Bravo.
    ASSERT_TRUE (clickUntil ([this] { return rowCentre (page().getGroupList(), 0); },
                             [this] { return page().getSelectedBucketRow() == 0; }));
    // Choosing the ungrouped bucket selects the one preset in it.
    EXPECT_EQ (juce::String ("Bravo"), library->getPresetName (page().getSelectedPreset()));
    ASSERT_TRUE (clickButtonUntil (page().getGroupAssignBox(), [] { return menuRow ("Live") != nullptr; }));
    ASSERT_TRUE (tonvik::test::chooseMenuRow (
        [] { return menuRow ("Live"); },
        [this] { return library->getPresetGroup (library->findPreset ("Bravo")) == "Live"; }));
    EXPECT_EQ (juce::String ("Bravo"), library->getPresetName (page().getSelectedPreset()));
    // Bucket 0 always stands for the ungrouped presets, even when the list does not show it, so
    // groups count from 1 here. With "Live" as group 0 the bucket is 1, while its list row,
    // checked below, is 0.
    EXPECT_EQ (library->findGroupIndex ("Live") + 1, page().getSelectedBucketRow());
    // One row per group and no more: the ungrouped row has gone with its last preset.
    EXPECT_EQ (library->getNumGroups(), page().getGroupList().getModel()->getNumRows());
    EXPECT_EQ (library->getNumGroups(), page().getGroupAssignBox().getNumItems());
    EXPECT_EQ (page().getGroupList().getSelectedRow(), library->findGroupIndex ("Live"));
}

TEST_F (LibraryManagerTest, TheToggleSwitchesPagesAndAClickOnTheShownPageKeepsIt)
{
    TONVIK_REQUIRE_DISPLAY();
    openManager();
    // Tests the page number, both pages' visibility and both toggles together, so a half-finished
    // switch does not pass.
    const auto shows = [this] (int page, bool presetOn)
    {
        return manager->getPage() == page && manager->presetPage.isVisible() == presetOn &&
               manager->setlistPage.isVisible() != presetOn &&
               manager->presetToggle.getToggleState() == presetOn &&
               manager->setlistToggle.getToggleState() != presetOn;
    };
    ASSERT_TRUE (shows (LibraryManagerComponent::presetsPage, true));
    ASSERT_TRUE (clickButtonUntil (manager->setlistToggle,
                                   [&] { return shows (LibraryManagerComponent::setlistsPage, false); }));
    // A click on the toggle of the page already shown changes nothing that could be waited for, so
    // a listener counts clicks to prove that it arrived.
    struct Clicks : juce::Button::Listener
    {
        void buttonClicked (juce::Button*) override { ++count; }
        int count = 0;
    } clicks;
    manager->setlistToggle.addListener (&clicks);
    ASSERT_TRUE (clickButtonUntil (manager->setlistToggle, [&] { return clicks.count > 0; }));
    // The listener is a local object and the toggle outlives it, so it has to be removed before
    // the test ends.
    manager->setlistToggle.removeListener (&clicks);
    EXPECT_TRUE (shows (LibraryManagerComponent::setlistsPage, false));
    ASSERT_TRUE (clickButtonUntil (manager->presetToggle,
                                   [&] { return shows (LibraryManagerComponent::presetsPage, true); }));
}

TEST_F (SetlistManagerPageTest, SetlistDialogsActOnTheSetlistTheyWereOpenedForAfterTheSetlistsChanged)
{
    TONVIK_REQUIRE_DISPLAY();
    addGig();
    openSetlistPage();
    // Reads the names afresh on every call, so it can be used inside wait conditions.
    const auto names = [this]
    {
        juce::StringArray all;
        for (int i = 0; i < setlists->getNumSetlists(); ++i)
            all.add (setlists->getSetlistName (i));
        return all;
    };

    ASSERT_TRUE (clickButtonUntil (setlistPage().getButton ("RENAME"),
                                   [] { return openDialog ("Rename Setlist") != nullptr; }));
    const auto first = setlists->getSetlistName (0);
    // Makes sure the deletion below takes a different setlist and not the one being renamed.
    ASSERT_NE (first, "Gig");
    setlists->deleteSetlist (0); // elsewhere, while the dialog is open
    tonvik::test::drainMessages();
    ASSERT_TRUE (typeAndReturn (*openDialog ("Rename Setlist")->getTextEditor ("name"), "Gig Night",
                                [] { return openDialog ("Rename Setlist") == nullptr; }));
    // The dialog may close before its callback has renamed the setlist, hence a wait instead of a
    // direct check.
    ASSERT_TRUE (pumpUntil ([&] { return names().contains ("Gig Night"); }, 3000));
    EXPECT_FALSE (names().contains ("Gig"));
    // Still three songs, so the setlist itself was renamed and not replaced by a new one.
    EXPECT_EQ (3, setlists->getSetlist (setlists->findSetlistIndex ("Gig Night"))->songs.size());
    EXPECT_EQ (setlists->findSetlistIndex ("Gig Night"), setlistPage().getSelectedSetlist());

    ASSERT_TRUE (clickButtonUntil (setlistPage().getButton ("DELETE"),
                                   [] { return openDialog ("Delete Setlist") != nullptr; }));
    // Again a different setlist must be at 0, or the outside deletion would take the one the
    // question is about.
    ASSERT_GT (setlists->findSetlistIndex ("Gig Night"), 0);
    setlists->deleteSetlist (0); // again elsewhere, while the question is open
    tonvik::test::drainMessages();
    // Recorded after the outside deletion, so the only difference left to see is the one the
    // dialog makes.
    auto expected = names();
    expected.removeString ("Gig Night");
    ASSERT_TRUE (clickButtonUntil (*buttonIn (*openDialog ("Delete Setlist"), "Delete"),
                                   [&] { return !names().contains ("Gig Night"); }));
    EXPECT_EQ (expected, names());
    // With the chosen setlist gone, no other is selected in its place.
    EXPECT_EQ (-1, setlistPage().getSelectedSetlist());
}

TEST_F (SetlistManagerPageTest, ADoubleClickOnASongEditsTheColumnUnderThePointer)
{
    TONVIK_REQUIRE_DISPLAY();
    addGig();
    openSetlistPage();
    auto& songs = setlistPage().getSongList();
    // Gives a point at a fraction of the row's width, at half its height. In a row 600 px wide,
    // 0.1 is 60 px from the left, in the title column, and 0.9 is 540 px, in the preset column.
    const auto at = [&] (int row, float fraction)
    {
        const auto area = songs.getRowPosition (row, true);
        return songs.getScreenPosition() +
               juce::Point<int> (area.getX() + (int)((float)area.getWidth() * fraction), area.getCentreY());
    };
    auto& title = setlistPage().getTitleField();
    ASSERT_TRUE (
        clickUntil ([&] { return at (2, 0.1f); }, [&] { return title.hasKeyboardFocus (false); }, 2));
    EXPECT_EQ (2, setlistPage().getSelectedSong());
    // The whole title is highlighted, so typing would replace it at once.
    EXPECT_EQ (juce::String ("Closer"), title.getHighlightedText());

    ASSERT_TRUE (
        clickUntil ([&] { return at (0, 0.9f); }, [] { return menuRow ("No linked preset") != nullptr; }, 2));
    EXPECT_EQ (0, setlistPage().getSelectedSong());
    // Opening the menu by double click must not change the link.
    EXPECT_EQ (juce::String ("Alpha"), setlistPage().getPresetChoice().getText());
}

// The section heading a choice list files an entry under, or "(absent)".
juce::String choiceSection (juce::ComboBox& box, const juce::String& entry)
{
    // Walks the top level of the menu in order and remembers the last heading passed. An entry
    // before the first heading gives an empty string, which differs from the "(absent)" of a
    // missing one.
    juce::String heading;
    for (juce::PopupMenu::MenuItemIterator items (*box.getRootMenu()); items.next();)
    {
        const auto& item = items.getItem();
        if (item.isSectionHeader)
            heading = item.text;
        else if (item.text == entry)
            return heading;
    }
    return "(absent)";
}

// Presets saved from the preset bar while the manager lives, hidden or shown, join the PRESET
// choices under their group, presets without one under the ungrouped label; a title being typed
// meanwhile keeps its text and the song keeps its link.
TEST_F (SetlistManagerPageTest, PresetsSavedElsewhereJoinThePresetChoicesUnderTheirGroup)
{
    TONVIK_REQUIRE_DISPLAY();
    addGig();
    openSetlistPage();
    auto& choice = setlistPage().getPresetChoice();
    clickRow (setlistPage().getSongList(), 1, [this] { return setlistPage().getSelectedSong() == 1; });

    // Hidden first, so the preset is saved while the page cannot be seen and has to be there once
    // the window is back.
    window->setVisible (false);
    ASSERT_GE (library->savePreset (preset ("Fresh Clean")), 0);
    window->setVisible (true);
    // The window is mapped again and may miss clicks until the pointer is seen over it.
    ASSERT_TRUE (tonvik::test::waitUntilUnderPointer (setlistPage().getSongList()));
    // The page looks for new presets on its timer and leaves an open menu as it is: a menu opened
    // before it looked would lie over the box and take the next clicks.
    ASSERT_TRUE (pumpUntil ([&] { return choiceSection (choice, "Fresh Clean") != "(absent)"; }, 5000));
    ASSERT_TRUE (clickButtonUntil (choice, [] { return menuRow ("Fresh Clean") != nullptr; }));
    EXPECT_EQ (juce::String ("Ungrouped"), choiceSection (choice, "Fresh Clean"));
    ASSERT_TRUE (tonvik::test::chooseMenuRow ([] { return menuRow ("Fresh Clean"); },
                                              [this] { return stored (1).preset == "Fresh Clean"; }));

    clickRow (setlistPage().getSongList(), 0, [this] { return setlistPage().getSelectedSong() == 0; });
    auto& title = setlistPage().getTitleField();
    // Set without a notification, the text sits in the field as if typed but not confirmed, and
    // nothing is stored yet.
    title.setText ("Opener typed", juce::dontSendNotification);
    ASSERT_GE (library->savePreset (preset ("Stage Lead", "Live")), 0);
    ASSERT_TRUE (pumpUntil ([&] { return choiceSection (choice, "Stage Lead") == "Live"; }, 5000));
    EXPECT_EQ (juce::String ("Opener typed"), title.getText());
    // Filling the choices again must keep both the shown preset and, above, the unfinished title.
    EXPECT_EQ (juce::String ("Alpha"), choice.getText());
    ASSERT_TRUE (
        tonvik::test::pressKeyUntil (title, "Return", [this] { return stored (0).name == "Opener typed"; }));
    EXPECT_EQ (juce::String ("Alpha"), stored (0).preset);
}

// At the window's first size the starter songs' titles, artists and linked presets fit their
// columns without being cut short.
TEST_F (LibraryManagerTest, TheStarterSongsFitTheirColumnsAtTheFirstSize)
{
    TONVIK_REQUIRE_DISPLAY();
    ASSERT_TRUE (UserProfileManager::installStarterProfile (UserProfileManager::currentDirectory()));
    // The store from SetUp was made before the starter files existed, so it is made again to read
    // them.
    setlists = std::make_unique<SetlistManager>();
    ASSERT_GT (setlists->getNumSetlists(), 0);
    openManager();
    manager->showPage (LibraryManagerComponent::setlistsPage);
    auto& songs = manager->setlistPage.getSongList();
    ASSERT_TRUE (tonvik::test::waitUntilUnderPointer (songs));

    // The check is only meaningful while the list draws its rows in this font and size; change
    // them together.
    const auto font = BarlowFonts::font ("SemiBold", 18.515f);
    // Uses the width the rows really have on screen, so the page must be open and laid out first.
    const auto columns = SetlistEditorComponent::songColumns (songs.getVisibleRowWidth());
    for (int i = 0; i < setlists->getNumSetlists(); ++i)
        for (const auto& song : setlists->getSetlist (i)->songs)
        {
            // In the order of the columns. The title is measured in its cleaned form, not as
            // stored.
            const juce::String texts[] = {sanitizeSongName (song.name), song.band, song.preset};
            // A text must leave 16 px of its column free: in a column of 200 px it may be 184 px
            // wide.
            for (size_t c = 0; c < 3; ++c)
                EXPECT_LE (font.getStringWidthFloat (texts[c]), (float)(columns[c].getLength() - 16))
                    << texts[c] << " in a row " << songs.getVisibleRowWidth() << " px wide";
        }
}

// Each scene's name is drawn in its own scene colour, and no other scene's colour shows in it.
TEST_F (LibraryManagerTest, EachSceneNameIsDrawnInItsSceneColour)
{
    TONVIK_REQUIRE_DISPLAY();
    const auto alpha = library->findPreset ("Alpha");
    // The last two scenes start without names, and an empty field would have no letters to show
    // its colour.
    ASSERT_TRUE (library->setSceneName (alpha, 2, "CLN"));
    ASSERT_TRUE (library->setSceneName (alpha, 3, "LD"));
    openManager();
    page().showPreset (alpha);

    // Looks for one pixel whose red, green and blue differences add up to less than 24. Off by 7
    // in each channel (21) still matches, off by 8 (24) does not.
    const auto shows = [] (const juce::Image& image, juce::Colour colour)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                if (std::abs (pixel.getRed() - colour.getRed()) +
                        std::abs (pixel.getGreen() - colour.getGreen()) +
                        std::abs (pixel.getBlue() - colour.getBlue()) <
                    24)
                    return true;
            }
        return false;
    };
    for (int scene = 0; scene < 4; ++scene)
    {
        auto& field = page().getSceneField (scene);
        ASSERT_TRUE (field.isShowing());
        // Painted by the component into an image of its own, so windows lying over it and the
        // screen's colours play no part.
        const auto image = field.createComponentSnapshot (field.getLocalBounds());
        // Tests every field against all four colours: its own must be found and the other three
        // must not.
        for (int other = 0; other < 4; ++other)
            EXPECT_EQ (other == scene, shows (image, CorvaleLookAndFeel::sceneColour (other)))
                << field.getText() << " drawn with scene " << other << "'s colour";
    }
}

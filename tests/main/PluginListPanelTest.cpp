// The Plugin Manager's own controls: the selected plug-in's SMOOTH SCENE CHANGES switch and the
// choice of version for plug-ins installed in both formats.
#include "engine/PluginManager.h"
#include "look/ComponentIds.h"
#include "look/CorvaleLookAndFeel.h"
#include "look/ThemedDialogs.h"
#include "main/MainHarness.h"
#include "main/PluginListPanel.h"
#include "support/PointerInput.h"
#include "support/TestSupport.h"

namespace
{
// Describes a plug-in without needing one on disk. The id is the hash of the name, so it is the
// same in every run and differs between the names used here; the identifier string searched for in
// the preferences file is built from such fields. The maker matters too, since it decides whether
// scene changes are smoothed by default.
juce::PluginDescription described (const juce::String& name, const juce::String& maker)
{
    juce::PluginDescription d;
    d.name = name;
    d.manufacturerName = maker;
    d.pluginFormatName = "VST3";
    d.fileOrIdentifier = "/usr/lib/vst3/" + name + ".vst3";
    d.uniqueId = name.hashCode();
    d.deprecatedUid = d.uniqueId;
    return d;
}

// Searches depth first: each child is tested before its own children and the first match wins,
// while the parent itself is not tested. Matching a prefix lets "SMOOTH SCENE CHANGES" find the
// button whether its text ends in ON or OFF. Returns null when nothing matches.
template <typename T> T* withText (juce::Component& parent, const juce::String& prefix)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* c = dynamic_cast<T*> (child))
        {
            // Buttons offer getButtonText() and labels and combo boxes getText(). The choice has
            // to be made at compile time, because the branch not taken would not compile for the
            // other kind.
            if constexpr (std::is_base_of_v<juce::Button, T>)
            {
                if (c->getButtonText().startsWith (prefix))
                    return c;
            }
            else if (c->getText().startsWith (prefix))
                return c;
        }
        if (auto* found = withText<T> (*child, prefix))
            return found;
    }
    return nullptr;
}

// Sets a real PluginManager and its panel in a temporary home, with the list filled by hand
// instead of by a scan: two plug-ins and one file marked as failed, which makes three table rows.
class PluginListPanelTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // Made only after the base class has set up the temporary home, so that its preferences
        // belong to that home and not to the user's.
        manager = std::make_unique<PluginManager>();
        auto& list = manager->getKnownPluginList();
        list.addType (described ("Amp One", "Neural DSP"));
        list.addType (described ("Chorus Two", "Someone Else"));
        list.addToBlacklist ("/usr/lib/vst3/Broken.vst3");
        panel = std::make_unique<PluginListPanel> (*manager);
        panel->setSize (600, 540);
        // The table sorts the list once it has shown; rows are read after that.
        tonvik::test::pumpMessages (100);
    }

    void TearDown() override
    {
        // The panel works on the manager it was given by reference, so it goes first, and both go
        // before the temporary home does.
        panel.reset();
        manager.reset();
        TempHomeTest::TearDown();
    }

    // Refreshes the switch by hand after selecting, so a test can read it on the next line without
    // running the message loop.
    void select (int row)
    {
        panel->getListComponent().getTableListBox().selectRow (row);
        panel->refreshSmoothSceneChanges();
    }

    // Gives the position in the known list, which serves as the table row only while both are in
    // the same order. Ask again after anything that sorts or adds; an index kept from before may
    // point to another plug-in. Returns -1 for a name not in the list.
    int rowOf (const juce::String& name)
    {
        const auto types = manager->getKnownPluginList().getTypes();
        for (int i = 0; i < types.size(); ++i)
            if (types[i].name == name)
                return i;
        return -1;
    }

    // Declared before the panel so that, destroyed in reverse order, it also outlives the panel
    // without TearDown.
    std::unique_ptr<PluginManager> manager;
    std::unique_ptr<PluginListPanel> panel;
};
} // namespace

TEST_F (PluginListPanelTest, SmoothSceneChangesFollowsTheSelectedPluginAndStoresOnlyOverrides)
{
    auto* toggle = withText<juce::TextButton> (*panel, "SMOOTH SCENE CHANGES");
    ASSERT_NE (toggle, nullptr);
    // With no row selected there is nothing to switch, and the label asks for a selection.
    EXPECT_FALSE (toggle->isEnabled());
    EXPECT_NE (withText<juce::Label> (*panel, "Select a plugin in the list"), nullptr);

    // A maker whose plug-ins smooth by default: on, glowing; off and on again stores and removes
    // the override.
    const auto amp = manager->getKnownPluginList().getTypes()[rowOf ("Amp One")];
    select (rowOf ("Amp One"));
    EXPECT_TRUE (toggle->isEnabled());
    EXPECT_EQ (toggle->getButtonText(), "SMOOTH SCENE CHANGES: ON");
    EXPECT_TRUE ((bool)toggle->getProperties()[PropertyKeys::glow]);
    EXPECT_NE (withText<juce::Label> (*panel, "Amp One"), nullptr);
    toggle->triggerClick();
    // triggerClick() only posts the click, so the manager is polled until the change has arrived.
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return !manager->smoothsSceneChanges (amp); }, 2000));
    EXPECT_EQ (toggle->getButtonText(), "SMOOTH SCENE CHANGES: OFF");
    // Off differs from this maker's default, so it has to be written down under the plug-in's
    // identifier.
    EXPECT_TRUE (
        PluginManager::getPluginPrefsFile().loadFileAsString().contains (amp.createIdentifierString()));
    toggle->triggerClick();
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return manager->smoothsSceneChanges (amp); }, 2000));
    EXPECT_EQ (toggle->getButtonText(), "SMOOTH SCENE CHANGES: ON");
    // Back at the default the entry disappears instead of being stored as "on", so the file lists
    // only departures from the default.
    EXPECT_FALSE (
        PluginManager::getPluginPrefsFile().loadFileAsString().contains (amp.createIdentifierString()));

    // A maker without smoothing by default: the same button now reads OFF, without any override.
    select (rowOf ("Chorus Two"));
    EXPECT_EQ (toggle->getButtonText(), "SMOOTH SCENE CHANGES: OFF");

    // The row of a file that failed to scan selects no plug-in.
    select (manager->getKnownPluginList().getNumTypes());
    EXPECT_FALSE (toggle->isEnabled());
    EXPECT_EQ (toggle->getButtonText(), "SMOOTH SCENE CHANGES: OFF");
    toggle->triggerClick();
    // Gives the posted click time to arrive; with no plug-in selected it must leave the panel as
    // it was.
    tonvik::test::pumpMessages (50);
    EXPECT_NE (withText<juce::Label> (*panel, "Select a plugin in the list"), nullptr);
}

TEST_F (PluginListPanelTest, TheBothFormatsChoiceShowsTheStoredOneAndChangesTheMenus)
{
    auto* box = withText<juce::ComboBox> (*panel, "OFFER VST3 WHEN BOTH");
    ASSERT_NE (box, nullptr);
    // The synchronous notification runs the change handler before this returns, so the manager can
    // be read on the next line.
    box->setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (manager->getBothFormats(), PluginInventory::BothFormats::au);

    // A second panel on the same manager shows that the choice is read from the manager and not
    // remembered by the box that made it.
    PluginListPanel again (*manager);
    EXPECT_NE (withText<juce::ComboBox> (again, "OFFER LV2 WHEN BOTH"), nullptr);
}

// In a real window in the application's look: OPTIONS opens its menu under the real pointer, and
// SCAN FOR PLUGINS asks for the VST3 folders and then the LV2 folders, each dialog saying which
// format's folders it lists, in the panel's look.
TEST_F (PluginListPanelTest, OptionsOpensItsMenuAndEachFolderDialogNamesItsFormat)
{
    TONVIK_REQUIRE_DISPLAY();
    // Local to the test, while the panel belongs to the fixture and lives longer. The panel must
    // therefore let go of it at the end, or it would keep using a destroyed look.
    CorvaleLookAndFeel laf;
    panel->setLookAndFeel (&laf);
    auto window = tonvik::test::openTestWindow (*panel, false, {60, 60});
    auto& options = panel->getListComponent().getOptionsButton();
    // A JUCE popup menu is a desktop window of its own named "menu", not a child of the panel, so
    // the desktop's components are searched.
    auto menuShowing = []
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu" && c->isShowing())
                return true;
        return false;
    };
    ASSERT_TRUE (tonvik::test::waitUntilUnderPointer (options));
    ASSERT_TRUE (tonvik::test::clickAt (options.getScreenBounds().getCentre()));
    EXPECT_TRUE (tonvik::test::pumpUntil (menuShowing, 5000)) << "OPTIONS opened no menu";
    // An open menu is modal as well, and the dialogs below are found as the currently modal
    // component.
    juce::PopupMenu::dismissAllActiveMenus();

    panel->startScan();
    for (const auto* format : {"VST3", "LV2"})
    {
        SCOPED_TRACE (format);
        juce::AlertWindow* dialog = nullptr;
        ASSERT_TRUE (tonvik::test::pumpUntil (
            [&]
            {
                // The cast gives null for a modal component of another kind, so the wait goes on
                // until an alert window is up.
                dialog = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
                return dialog != nullptr && dialog->isShowing();
            },
            5000));
        EXPECT_EQ (dialog->getName(), juce::String ("Scan for ") + format + " plugins");
        EXPECT_EQ (ThemedDialogs::messageOf (*dialog),
                   juce::String ("Tonvik looks for ") + format + " plugins in these folders.");
        // Compares addresses: the dialog must use the panel's own look object, not merely one of
        // the same type.
        EXPECT_EQ (&dialog->getLookAndFeel(), &laf);
        // Dismissing the VST3 dialog with 0 does not end the sequence; the LV2 dialog still has to
        // follow.
        dialog->exitModalState (0);
        // Only the pointer's value is compared here, since the dialog may already be deleted.
        // Without this wait the next pass could pick up the old dialog.
        ASSERT_TRUE (tonvik::test::pumpUntil (
            [&] { return juce::Component::getCurrentlyModalComponent() != dialog; }, 3000));
    }
    EXPECT_TRUE (tonvik::test::pumpUntil ([&] { return !panel->isScanning(); }, 3000));
    window.reset();
    panel->setLookAndFeel (nullptr);
}

// "Show folder containing..." in both menus opens the plug-in's folder with the file manager,
// never through a shell: a folder whose name holds a command reaches the opener as it is. A
// stand-in xdg-open writes down what it was given.
TEST_F (PluginListPanelTest, ShowFolderHandsTheWholeFolderToTheOpenerFromBothMenus)
{
    TONVIK_REQUIRE_DISPLAY();
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto bin = home.getChildFile ("bin");
    const auto opened = home.getChildFile ("opened.txt");
    ASSERT_TRUE (bin.createDirectory());
    // Written by another process: a file this process wrote can still be open for writing in a
    // child forked meanwhile, and the kernel refuses to run it ("text file busy").
    juce::ChildProcess writer;
    const auto out = opened.getFullPathName();
    // The argument after the script becomes $0, the path of the new xdg-open. That file writes its
    // first argument to opened.txt.part and then renames it, so a reader polling opened.txt never
    // finds half a path. It adds no newline, so the content can be compared as a whole.
    ASSERT_TRUE (writer.start (juce::StringArray{"sh", "-c",
                                                 "printf '%s\\n' '#!/bin/sh' 'printf %s \"$1\" > \"" + out +
                                                     ".part\" && mv \"" + out + ".part\" \"" + out +
                                                     "\"' > \"$0\" && chmod +x \"$0\"",
                                                 bin.getChildFile ("xdg-open").getFullPathName()}));
    ASSERT_TRUE (writer.waitForProcessToFinish (10000));
    struct PathFirst
    {
        explicit PathFirst (const juce::File& folder)
        {
            setenv ("PATH", (folder.getFullPathName() + ":" + old).toRawUTF8(), 1);
        }
        ~PathFirst() { setenv ("PATH", old.toRawUTF8(), 1); }
        // Initialised before the constructor's body runs, so it holds the PATH from before the
        // change.
        const juce::String old{getenv ("PATH")};
    } pathFirst (bin);

    {
        juce::ChildProcess standIn;
        ASSERT_TRUE (standIn.start (juce::StringArray{"xdg-open", "probe"}, 0));
        ASSERT_TRUE (tonvik::test::pumpUntil (
            [&] { return opened.existsAsFile() && opened.loadFileAsString() == "probe"; }, 5000))
            << "the stand-in opener does not run";
        ASSERT_TRUE (opened.deleteFile());
    }

    // A shell would run the command in the name and hand over "Plug-ran-ins".
    const auto folder = home.getChildFile ("Plug-$(echo ran)-ins");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("Crafted.vst3").replaceWithText ("x"));
    auto crafted = described ("Crafted", "Someone Else");
    // Replaces the made-up path with the real file, whose parent is the folder under test.
    crafted.fileOrIdentifier = folder.getChildFile ("Crafted.vst3").getFullPathName();
    manager->getKnownPluginList().addType (crafted);
    auto& table = panel->getListComponent().getTableListBox();
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return table.getNumRows() == 4; }, 3000))
        << "three plug-ins, one failed file";
    CorvaleLookAndFeel laf;
    panel->setLookAndFeel (&laf);
    auto window = tonvik::test::openTestWindow (*panel, false, {60, 60});
    // Rows are chosen once the window shows: showing sorts the table again and drops the selection.
    const auto row = rowOf ("Crafted");
    ASSERT_GE (row, 0);
    select (row);
    ASSERT_EQ (panel->selectedPlugin().name, "Crafted");
    // Menu rows are found by their accessibility title. The result is null while no menu shows the
    // row, so the function itself is handed on and can be asked again once the menu is up.
    auto menuRow = [] (const juce::String& text) -> juce::Component*
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* menu = desktop.getComponent (i); menu != nullptr && menu->getName() == "menu")
                if (auto* item = findChildWhere<juce::Component> (
                        *menu,
                        [&] (juce::Component& c)
                        {
                            auto* handler = c.getAccessibilityHandler();
                            return c.isShowing() && handler != nullptr && handler->getTitle() == text;
                        }))
                    return item;
        return nullptr;
    };
    // Compares the whole text, so the literal "$(echo ran)" has to arrive unchanged.
    auto openedFolder = [&]
    { return opened.existsAsFile() && opened.loadFileAsString() == folder.getFullPathName(); };

    auto& options = panel->getListComponent().getOptionsButton();
    ASSERT_TRUE (tonvik::test::waitUntilUnderPointer (options));
    ASSERT_TRUE (tonvik::test::clickAt (options.getScreenBounds().getCentre()));
    EXPECT_TRUE (tonvik::test::chooseMenuRow (
        [&] { return menuRow ("Show folder containing selected plug-in"); }, openedFolder))
        << opened.loadFileAsString();
    // Removed so that the second menu has to produce the file anew.
    ASSERT_TRUE (opened.deleteFile());

    // With true the row's position allows for scrolling and is relative to the table, which is
    // what localAreaToGlobal needs to find the point on screen.
    const auto rowOnScreen = table.localAreaToGlobal (table.getRowPosition (row, true)).getCentre();
    ASSERT_TRUE (tonvik::test::clickAt (rowOnScreen, 3));
    EXPECT_TRUE (tonvik::test::chooseMenuRow ([&] { return menuRow ("Show folder containing plug-in"); },
                                              openedFolder))
        << opened.loadFileAsString();

    juce::PopupMenu::dismissAllActiveMenus();
    window.reset();
    panel->setLookAndFeel (nullptr);
}

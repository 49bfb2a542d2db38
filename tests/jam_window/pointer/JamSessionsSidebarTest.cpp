// The sessions sidebar over a real library and looper: saved and starter jams open again by real
// clicks, search and groups filter the list, and rename, copy and delete ask first and act on the
// jam the user chose.
#include "JamLibraryWindowFixture.h"
#include "look/ThemedDialogs.h"
#include "storage/UserMediaPaths.h"
#include "support/PointerInput.h"
#include "support/ScreenPixels.h"
#include "support/Waits.h"

using R = RiffRecorder;

namespace
{
class JamSessionsSidebarTest : public JamLibraryWindowTest
{
protected:
    JamSessionsSidebar& sidebar() { return *jam->getSidebar(); }

    juce::StringArray rowNames()
    {
        juce::StringArray names;
        for (int row = 0; row < sidebar().getNumRows(); ++row)
            names.add (sidebar().getNameForRow (row));
        return names;
    }

    // A real click on the row that shows the jam (button 3, or Ctrl with button 1, opens its menu).
    void clickJam (const juce::String& name, int button = 1, bool ctrl = false)
    {
        const auto row = sidebar().rowForJam (library->findJamIndex (name));
        ASSERT_GE (row, 0) << name;
        sidebar().sessionList.scrollToEnsureRowIsOnscreen (row);
        tonvik::test::drainMessages();
        const auto where = sidebar().sessionList.getRowPosition (row, true);
        ASSERT_TRUE (tonvik::test::waitUntilUnderPointer (sidebar().sessionList));
        ASSERT_TRUE (tonvik::test::clickAt (
            sidebar().sessionList.localPointToGlobal (where.getCentre()).translated (-40, 0), button, ctrl));
    }

    juce::AlertWindow* waitForDialog()
    {
        auto& modal = *juce::ModalComponentManager::getInstance();
        tonvik::test::pumpUntil ([&modal] { return modal.getNumModalComponents() > 0; }, 3000);
        return modal.getNumModalComponents() > 0
                   ? dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (0))
                   : nullptr;
    }

    // Clicks the dialog's button by its text, as the user would.
    void answer (juce::AlertWindow& dialog, const juce::String& button)
    {
        juce::Component::SafePointer<juce::Component> alive (&dialog);
        juce::Button* b = nullptr;
        for (auto* child : dialog.getChildren())
            if (auto* candidate = dynamic_cast<juce::Button*> (child);
                candidate != nullptr && candidate->getButtonText() == button)
                b = candidate;
        ASSERT_NE (b, nullptr) << button;
        // A dialog that has just appeared does not always take the first click: clicked again only
        // while it is still open.
        for (int attempt = 0; attempt < 3 && alive != nullptr; ++attempt)
        {
            ASSERT_TRUE (tonvik::test::waitUntilUnderPointer (*b));
            ASSERT_TRUE (tonvik::test::clickAt (b->getScreenBounds().getCentre()));
            tonvik::test::pumpUntil ([&alive] { return alive == nullptr; }, 5000);
        }
        ASSERT_TRUE (alive == nullptr);
    }

    // Opens the row menu with a right-click and chooses the item with the pointer, as the user would.
    void pickFromRowMenu (const juce::String& jamName, const juce::String& item)
    {
        clickJam (jamName, 3);
        // The open menu is modal too: the item was taken when its dialog is in front.
        const auto dialogShown = []
        {
            auto& modal = *juce::ModalComponentManager::getInstance();
            return modal.getNumModalComponents() > 0 &&
                   dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (0)) != nullptr;
        };
        ASSERT_TRUE (
            tonvik::test::chooseMenuRow ([&item] { return tonvik::test::menuRow (item); }, dialogShown))
            << item;
    }

    // Rests the pointer on the sidebar's title, away from every row, as a user moving on does.
    void pointerAwayFromTheRows()
    {
        const auto title = sidebar().titleLabel.getScreenBounds().getCentre();
        ASSERT_TRUE (tonvik::test::xdotool ({"mousemove", juce::String (title.x + 2), juce::String (title.y),
                                             "mousemove", juce::String (title.x), juce::String (title.y)}));
    }

    // The rows whose background on the screen carries a tint, the selection's or the hover's:
    // a row painted plainly shows the list's own colour beside its title.
    juce::Array<int> tintedRows()
    {
        auto& list = sidebar().sessionList;
        const auto area = list.getScreenBounds();
        const auto screen = tonvik::test::screenArea (area, home());
        juce::Array<int> tinted;
        for (int row = 0; row < sidebar().getNumRows(); ++row)
        {
            const auto where = list.getRowPosition (row, true);
            if (!list.getLocalBounds().contains (where))
                continue;
            const auto p =
                list.localPointToGlobal (where.getTopLeft() + juce::Point<int> (6, 22)) - area.getPosition();
            const auto c = screen.getPixelAt (p.x, p.y), plain = CorvaleLookAndFeel::field;
            if (std::abs (c.getRed() - plain.getRed()) + std::abs (c.getGreen() - plain.getGreen()) +
                    std::abs (c.getBlue() - plain.getBlue()) >
                6)
                tinted.add (row);
        }
        return tinted;
    }

    // With the pointer away from the list, only the selected row carries a tint.
    bool onlyTheSelectedRowLooksSelected()
    {
        pointerAwayFromTheRows();
        juce::Array<int> tinted;
        const auto expected = juce::Array<int> ({sidebar().sessionList.getSelectedRow()});
        if (tonvik::test::pumpUntil ([&] { return (tinted = tintedRows()) == expected; }, 3000))
            return true;
        std::cerr << "tinted rows:";
        for (auto row : tinted)
            std::cerr << " " << row;
        std::cerr << "; selected: " << expected[0] << std::endl;
        return false;
    }

    std::vector<float> partSamples (R::Section section)
    {
        juce::HeapBlock<float> left, right;
        int samples = 0, bars = 0;
        if (!looper.copySectionContent (section, left, right, samples, bars))
            return {};
        return std::vector<float> (left.get(), left.get() + samples);
    }
};
} // namespace

TEST_F (JamSessionsSidebarTest, ASavedJamAndAStarterJamOpenAgainByAClickOnTheirRows)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& w = openWithLibrary();
    ASSERT_NE (w.getSidebar(), nullptr);
    EXPECT_TRUE (sidebar().isShowing());
    EXPECT_TRUE (rowNames().contains ("Slow Blues")) << rowNames().joinIntoString ("|");
    EXPECT_TRUE (sidebar().isNewJamRow (0)) << "nothing is loaded yet";

    // Record (a take of a shape the test can recognise), save, start a new jam.
    std::vector<float> take (48000);
    for (size_t i = 0; i < take.size(); ++i)
        take[i] = 0.5f * std::sin ((float)i * 0.01f);
    ASSERT_TRUE (looper.restoreSectionContent (R::sectionA, take.data(), take.data(), (int)take.size(), 1));
    ASSERT_TRUE (w.pollJamAutoSave (juce::Time::getMillisecondCounter(), true));
    ASSERT_GE (library->findJamIndex ("Jam 1"), 0);
    EXPECT_EQ (sidebar().sessionList.getSelectedRow(), sidebar().rowForJam (library->findJamIndex ("Jam 1")))
        << "the saved take shows as its jam, selected";
    EXPECT_FALSE (sidebar().isNewJamRow (0));
    const auto saved = partSamples (R::sectionA);
    ASSERT_FALSE (saved.empty());
    ASSERT_TRUE (w.startNewJam());
    EXPECT_FALSE (looper.hasSection (R::sectionA));
    EXPECT_TRUE (sidebar().isNewJamRow (0)) << "a new jam heads the list again";
    EXPECT_EQ (sidebar().sessionList.getSelectedRow(), 0) << "and is the selected row";

    // A starter jam: its tempo, meter and bars come back, and it becomes the loaded jam.
    clickJam ("Slow Blues");
    ASSERT_TRUE (tonvik::test::pumpUntil (
        [&] { return w.getJamManager()->findLoadedJam() == library->findJamIndex ("Slow Blues"); }, 5000));
    EXPECT_DOUBLE_EQ (transport.getBpm(), 76.0);
    EXPECT_EQ (looper.getBars (R::sectionA), 12);
    EXPECT_FALSE (sidebar().isNewJamRow (0)) << "a loaded jam has no new-jam row";

    // The recorded jam: the same samples are back on part A.
    clickJam ("Jam 1");
    ASSERT_TRUE (tonvik::test::pumpUntil (
        [&] { return w.getJamManager()->findLoadedJam() == library->findJamIndex ("Jam 1"); }, 5000));
    const auto reopened = partSamples (R::sectionA);
    ASSERT_EQ (reopened.size(), saved.size());
    for (size_t i = 0; i < saved.size(); i += 997)
        ASSERT_FLOAT_EQ (reopened[i], saved[i]) << "sample " << i;
    EXPECT_EQ (sidebar().sessionList.getSelectedRow(), sidebar().rowForJam (library->findJamIndex ("Jam 1")));
}

TEST_F (JamSessionsSidebarTest, SearchAndGroupsFilterTheRowsAndTheNewJamRowOnlyHeadsUngroupedLists)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& w = openWithLibrary();
    w.moveJamToGroup ("Slow Blues", "Live");
    w.moveJamToGroup ("Metal Riffs", "live "); // the spelling of the existing group is kept
    EXPECT_EQ (library->getJam (library->findJamIndex ("Metal Riffs"))->group, "Live");

    struct Case
    {
        juce::String search;
        int filterId; // 1 all, 2 ungrouped, 3 the first group
        juce::StringArray rows;
    };
    const Case cases[] = {
        {"",
         1,
         {"New jam, not saved yet", "Rock Groove", "Slow Blues, group Live", "Metal Riffs, group Live"}},
        {"", 2, {"New jam, not saved yet", "Rock Groove"}},
        {"", 3, {"Slow Blues, group Live", "Metal Riffs, group Live"}},
        {"blu", 1, {"Slow Blues, group Live"}},
        {"NEW", 1, {"New jam, not saved yet"}},
        {"rock", 3, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.search + " / " + juce::String (c.filterId));
        sidebar().groupFilter.setSelectedId (c.filterId, juce::sendNotificationSync);
        sidebar().searchBox.setText (c.search, true);
        tonvik::test::drainMessages(); // the field tells of a change asynchronously
        EXPECT_EQ (rowNames().joinIntoString ("|"), c.rows.joinIntoString ("|"));
    }

    // Escape in the search field clears it and leaves the field.
    sidebar().groupFilter.setSelectedId (1, juce::sendNotificationSync);
    ASSERT_TRUE (tonvik::test::pressKeyUntil (sidebar().searchBox, "Escape",
                                              [&] { return sidebar().searchBox.isEmpty(); }));
    EXPECT_EQ (rowNames().size(), 4);
    EXPECT_FALSE (sidebar().searchBox.hasKeyboardFocus (true));

    // A group that no jam has any more drops out of the filter, which falls back to all sessions.
    sidebar().groupFilter.setSelectedId (3, juce::sendNotificationSync);
    w.moveJamToGroup ("Slow Blues", {});
    w.moveJamToGroup ("Metal Riffs", {});
    EXPECT_EQ (sidebar().groupFilter.getSelectedId(), 1);
    EXPECT_EQ (sidebar().groupFilter.getNumItems(), 2);

    // Switching tabs drops a search.
    sidebar().searchBox.setText ("rock", true);
    tonvik::test::drainMessages();
    sidebar().showSidebarTab (true);
    EXPECT_TRUE (sidebar().searchBox.isEmpty());
    EXPECT_TRUE (sidebar().loops.isVisible());
    EXPECT_FALSE (sidebar().sessionList.isVisible());
}

TEST_F (JamSessionsSidebarTest, ANewJamLeavesAGroupFilterForAllSessionsAndSelectsItsRow)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& w = openWithLibrary();
    w.openOnPreset ("Alpha");
    w.moveJamToGroup ("Slow Blues", "Live");
    sidebar().groupFilter.setSelectedId (3, juce::sendNotificationSync);
    ASSERT_EQ (rowNames().joinIntoString ("|"), "Slow Blues, group Live");
    clickJam ("Slow Blues");
    ASSERT_TRUE (tonvik::test::pumpUntil (
        [&] { return w.getJamManager()->findLoadedJam() == library->findJamIndex ("Slow Blues"); }, 5000));

    // Back in JAM on another preset: a new jam starts, and the list shows and selects its row.
    w.noteJamLeft ("Alpha");
    w.openOnPreset ("Beta");
    ASSERT_EQ (w.getJamManager()->findLoadedJam(), -1);
    EXPECT_EQ (sidebar().groupFilter.getSelectedId(), 1);
    EXPECT_EQ (sidebar().groupFilter.getText(), "All sessions");
    EXPECT_TRUE (rowNames().contains ("Slow Blues, group Live"));
    const auto selected = sidebar().sessionList.getSelectedRow();
    EXPECT_TRUE (sidebar().isNewJamRow (selected)) << selected;
    EXPECT_EQ (sidebar().getNameForRow (selected), "New jam, not saved yet");
    EXPECT_EQ (w.getJamManager()->findLoadedJam(), -1) << "selecting the row loads nothing";
}

TEST_F (JamSessionsSidebarTest, RenameAndDeleteAskFirstAndActOnTheChosenJam)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& w = openWithLibrary();
    const auto rockId = library->getJam (library->findJamIndex ("Rock Groove"))->storageId;
    clickJam ("Rock Groove");
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return w.getJamManager()->findLoadedJam() >= 0; }, 5000));

    // Rename from the row menu: the loaded jam keeps being the loaded one under its new name.
    pickFromRowMenu ("Rock Groove", "Rename...");
    auto* rename = waitForDialog();
    ASSERT_NE (rename, nullptr);
    EXPECT_EQ (rename->getName(), "Rename Jam");
    rename->getTextEditor ("name")->setText ("  Friday Rock  ");
    answer (*rename, "OK");
    ASSERT_GE (library->findJamIndex ("Friday Rock"), 0);
    EXPECT_EQ (library->getJam (library->findJamIndex ("Friday Rock"))->storageId, rockId);
    EXPECT_EQ (w.getJamManager()->findLoadedJam(), library->findJamIndex ("Friday Rock"));

    // A name another jam has is refused with a message.
    pickFromRowMenu ("Friday Rock", "Rename...");
    rename = waitForDialog();
    ASSERT_NE (rename, nullptr);
    rename->getTextEditor ("name")->setText ("slow blues");
    answer (*rename, "OK");
    auto* refused = waitForDialog();
    ASSERT_NE (refused, nullptr);
    EXPECT_EQ (refused->getName(), "Rename failed");
    answer (*refused, "OK");
    EXPECT_GE (library->findJamIndex ("Friday Rock"), 0);

    // Delete asks; Cancel keeps the jam, Delete removes the one the user chose, not the first.
    const auto jamsBefore = library->getNumJams();
    pickFromRowMenu ("Metal Riffs", "Delete...");
    auto* confirm = waitForDialog();
    ASSERT_NE (confirm, nullptr);
    EXPECT_EQ (confirm->getName(), "Delete Jam");
    EXPECT_TRUE (ThemedDialogs::messageOf (*confirm).contains ("\"Metal Riffs\""));
    answer (*confirm, "Cancel");
    EXPECT_EQ (library->getNumJams(), jamsBefore);

    w.showManager (true);
    w.loadSidebarEntry (true, library->findJamIndex ("Metal Riffs")); // the Jam Manager shows it
    EXPECT_EQ (w.getJamManager()->selectionName(), "Metal Riffs");
    w.getJamManager()->deleteButton.triggerClick();
    confirm = waitForDialog();
    ASSERT_NE (confirm, nullptr);
    answer (*confirm, "Delete");
    EXPECT_EQ (library->getNumJams(), jamsBefore - 1);
    EXPECT_LT (library->findJamIndex ("Metal Riffs"), 0);
    EXPECT_GE (library->findJamIndex ("Friday Rock"), 0);
    EXPECT_GE (library->findJamIndex ("Slow Blues"), 0);

    // Deleting the loaded jam forgets it: the take counts as a new jam again.
    w.confirmDeleteJam (library->findJamIndex ("Friday Rock"));
    confirm = waitForDialog();
    ASSERT_NE (confirm, nullptr);
    answer (*confirm, "Delete");
    EXPECT_EQ (w.getJamManager()->findLoadedJam(), -1);
    EXPECT_TRUE (sidebar().isNewJamRow (0));
}

TEST_F (JamSessionsSidebarTest, DoneLoadsTheJamChosenInTheJamManager)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& w = openWithLibrary();
    ASSERT_TRUE (w.startNewJam()); // nothing chosen: the library's selection is cleared
    w.showManager (true);
    EXPECT_EQ (w.getJamManager()->getSelectedJam(), -1) << "no jam is picked for the user";
    w.doneButton.triggerClick();
    tonvik::test::drainMessages();
    EXPECT_EQ (w.getJamManager()->findLoadedJam(), -1) << "DONE loads nothing that was not chosen";
    EXPECT_FALSE (w.isManagerShowing());

    w.showManager (true);
    clickJam ("Metal Riffs"); // while the Jam Manager shows, a click picks the jam for editing
    ASSERT_TRUE (
        tonvik::test::pumpUntil ([&] { return w.getJamManager()->selectionName() == "Metal Riffs"; }, 5000));
    EXPECT_EQ (w.getJamManager()->findLoadedJam(), -1);
    w.doneButton.triggerClick();
    tonvik::test::drainMessages();
    EXPECT_EQ (w.getJamManager()->findLoadedJam(), library->findJamIndex ("Metal Riffs"));
    EXPECT_DOUBLE_EQ (transport.getBpm(), 150.0);
}

TEST_F (JamSessionsSidebarTest, TheAddButtonAsksForANameInTheFilteredGroupAndLoadsTheNewJam)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& w = openWithLibrary();
    w.moveJamToGroup ("Slow Blues", "Live");
    sidebar().groupFilter.setSelectedId (3, juce::sendNotificationSync);
    putTake (R::sectionA, 0.5); // an unsaved take: it is saved into a jam of its own first

    ASSERT_TRUE (tonvik::test::waitUntilUnderPointer (sidebar().addJamButton));
    ASSERT_TRUE (tonvik::test::clickAt (sidebar().addJamButton.getScreenBounds().getCentre()));
    auto* prompt = waitForDialog();
    ASSERT_NE (prompt, nullptr);
    EXPECT_EQ (prompt->getName(), "Add Jam");
    EXPECT_EQ (prompt->getComboBoxComponent ("group")->getText(), "Live");
    prompt->getTextEditor ("name")->setText ("Blues in A");
    answer (*prompt, "OK");

    const auto added = library->findJamIndex ("Blues in A");
    ASSERT_GE (added, 0);
    EXPECT_EQ (library->getJam (added)->group, "Live");
    EXPECT_GE (library->findJamIndex ("Jam 1"), 0) << "the take went into its own jam";
    EXPECT_EQ (w.getJamManager()->findLoadedJam(), added);
    EXPECT_FALSE (looper.hasSection (R::sectionA)) << "the new jam starts empty";
    EXPECT_EQ (sidebar().sessionList.getSelectedRow(), sidebar().rowForJam (added));
}

TEST_F (JamSessionsSidebarTest, TheDeleteKeyAsksAboutTheSelectedRowsJam)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& w = openWithLibrary();
    clickJam ("Metal Riffs");
    ASSERT_TRUE (tonvik::test::pumpUntil (
        [&] { return w.getJamManager()->findLoadedJam() == library->findJamIndex ("Metal Riffs"); }, 5000));
    ASSERT_TRUE (tonvik::test::pressKeyUntil (
        sidebar().sessionList, "Delete",
        [] { return juce::Component::getCurrentlyModalComponent() != nullptr; }));
    auto* confirm = waitForDialog();
    ASSERT_NE (confirm, nullptr);
    EXPECT_TRUE (ThemedDialogs::messageOf (*confirm).contains ("\"Metal Riffs\""));
    answer (*confirm, "Delete");
    EXPECT_LT (library->findJamIndex ("Metal Riffs"), 0);
    EXPECT_GE (library->findJamIndex ("Slow Blues"), 0);

    // In the search field the key edits the text and deletes nothing.
    const auto jams = library->getNumJams();
    sidebar().searchBox.setText ("x", false);
    ASSERT_TRUE (tonvik::test::pressKeyUntil (sidebar().searchBox, "BackSpace",
                                              [&] { return sidebar().searchBox.isEmpty(); }));
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ (library->getNumJams(), jams);
}

TEST_F (JamSessionsSidebarTest, CtrlWithTheLeftButtonIsAPopupClickOnARowAndOnALoopsFolder)
{
    TONVIK_REQUIRE_DISPLAY();
    ASSERT_TRUE (UserMediaPaths::root().getChildFile ("Riffs/funk.wav").create().wasOk());
    auto& w = openWithLibrary();

    // On a saved jam's row: its menu opens and nothing is loaded.
    clickJam ("Metal Riffs", 1, true);
    ASSERT_TRUE (
        tonvik::test::pumpUntil ([] { return !CorvaleLookAndFeel::openMenuWindows().empty(); }, 5000));
    EXPECT_EQ (w.getJamManager()->findLoadedJam(), -1);
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (
        tonvik::test::pumpUntil ([] { return CorvaleLookAndFeel::openMenuWindows().empty(); }, 5000));

    // On a LOOPS folder: a Ctrl+click leaves it as it is, a plain click opens it. The tree may be
    // built again meanwhile, so the folder is looked up each time.
    sidebar().showSidebarTab (true);
    auto& tree = sidebar().loops.tree;
    const auto folder = [&tree]() -> juce::TreeViewItem*
    {
        for (int i = 0; tree.getRootItem() != nullptr && i < tree.getRootItem()->getNumSubItems(); ++i)
            if (tree.getRootItem()->getSubItem (i)->getAccessibilityName() == "Riffs")
                return tree.getRootItem()->getSubItem (i);
        return nullptr;
    };
    ASSERT_NE (folder(), nullptr);
    ASSERT_FALSE (folder()->isOpen());
    ASSERT_TRUE (tonvik::test::waitUntilUnderPointer (tree));
    const auto where = tree.localPointToGlobal (folder()->getItemPosition (true).getCentre());
    ASSERT_TRUE (tonvik::test::clickAt (where, 1, true));
    tonvik::test::drainMessages();
    EXPECT_FALSE (folder()->isOpen());
    // Elsewhere on the row, so that the two clicks do not count as a double-click.
    ASSERT_TRUE (tonvik::test::clickAt (where.translated (40, 0)));
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return folder() != nullptr && folder()->isOpen(); }, 5000));
}

TEST_F (JamSessionsSidebarTest, TheRowMenuOpensAtThePointerOnARowNearTheTopOfALongList)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& w = openWithLibrary();
    for (int i = 1; i <= 20; ++i)
        ASSERT_GE (library->addJam ("Practice " + juce::String (i), {}), 0);
    w.refreshLibraryBrowser();
    ASSERT_GT (sidebar().getNumRows() * sidebar().sessionList.getRowHeight(),
               sidebar().sessionList.getHeight())
        << "the list is longer than the sidebar shows";

    clickJam ("Rock Groove", 3);
    ASSERT_TRUE (
        tonvik::test::pumpUntil ([] { return !CorvaleLookAndFeel::openMenuWindows().empty(); }, 5000));
    const auto pointer = juce::Desktop::getMousePosition();
    const auto menus = CorvaleLookAndFeel::openMenuWindows();
    ASSERT_NE (menus.front(), nullptr);
    const auto menu = menus.front()->getScreenBounds();
    EXPECT_LT (menu.getPosition().getDistanceFrom (pointer), 12)
        << "menu at " << menu.toString() << ", pointer at " << pointer.toString();
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (
        tonvik::test::pumpUntil ([] { return CorvaleLookAndFeel::openMenuWindows().empty(); }, 5000));
}

TEST_F (JamSessionsSidebarTest, OnlyTheSelectedRowLooksSelectedAfterTheGearAMenuAndTheAddButton)
{
    TONVIK_REQUIRE_DISPLAY();
    auto& w = openWithLibrary();
    clickJam ("Rock Groove");
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return w.getJamManager()->findLoadedJam() >= 0; }, 5000));
    ASSERT_TRUE (onlyTheSelectedRowLooksSelected());

    // The pointer comes onto another row, onto its gear, and leaves through the gear.
    const auto metal = sidebar().rowForJam (library->findJamIndex ("Metal Riffs"));
    const auto rowArea = sidebar().sessionList.getRowPosition (metal, true);
    auto* jamRow = sidebar().sessionList.getComponentForRowNumber (metal);
    ASSERT_NE (jamRow, nullptr);
    auto& gear = *dynamic_cast<juce::Button*> (jamRow->getChildComponent (0));
    ASSERT_TRUE (tonvik::test::hoverUntil (
        sidebar().sessionList.localPointToGlobal (rowArea.getCentre().translated (-40, 0)),
        [&] { return gear.isVisible(); }));
    ASSERT_TRUE (
        tonvik::test::hoverUntil (gear.getScreenBounds().getCentre(), [&] { return gear.isMouseOver(); }));
    EXPECT_TRUE (onlyTheSelectedRowLooksSelected()) << "left through the gear";

    // A row menu opened on another row and closed without a choice.
    clickJam ("Slow Blues", 3);
    ASSERT_TRUE (
        tonvik::test::pumpUntil ([] { return !CorvaleLookAndFeel::openMenuWindows().empty(); }, 5000));
    pointerAwayFromTheRows();
    ASSERT_TRUE (tonvik::test::clickAt (sidebar().titleLabel.getScreenBounds().getCentre()));
    ASSERT_TRUE (
        tonvik::test::pumpUntil ([] { return CorvaleLookAndFeel::openMenuWindows().empty(); }, 5000));
    EXPECT_EQ (sidebar().sessionList.getSelectedRow(),
               sidebar().rowForJam (library->findJamIndex ("Rock Groove")))
        << "the loaded jam's row is the selected one again";
    EXPECT_TRUE (onlyTheSelectedRowLooksSelected()) << "after a menu closed without a choice";

    // Three jams made with the add button.
    for (const auto* name : {"One", "Two", "Three"})
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (tonvik::test::waitUntilUnderPointer (sidebar().addJamButton));
        ASSERT_TRUE (tonvik::test::clickAt (sidebar().addJamButton.getScreenBounds().getCentre()));
        auto* prompt = waitForDialog();
        ASSERT_NE (prompt, nullptr);
        prompt->getTextEditor ("name")->setText (name);
        answer (*prompt, "OK");
        ASSERT_TRUE (tonvik::test::pumpUntil (
            [&] { return w.getJamManager()->findLoadedJam() == library->findJamIndex (name); }, 5000));
        EXPECT_TRUE (onlyTheSelectedRowLooksSelected());
    }
}

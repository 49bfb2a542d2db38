// The song sidebar: search, the filters and their order, stars in the rows, collapsing and the
// corner grip, with real clicks in the window.
#include "PracticeWindowHarness.h"

namespace
{
PracticeSong makeSong (const juce::String& title, const juce::String& artist)
{
    PracticeSong song;
    song.title = title;
    song.artist = artist;
    return song;
}
} // namespace

TEST_F (PracticeWindowTest, SearchAndFiltersChooseTheRowsAndTheirOrder)
{
    TONVIK_REQUIRE_DISPLAY();
    const std::vector<PracticeSong> songs = {makeSong ("Hello World", "Adele"), makeSong ("Black Dog", "Led"),
                                             makeSong ("Yellow", "Coldplay"), makeSong ("Gone", "")};
    writeLibrary (songs);
    auto& player = standalonePlayer;
    openWindow (player, true);
    auto& p = panel();
    const auto titles = [&p]
    {
        juce::StringArray list;
        for (int row : p.visibleRows)
            list.add (p.library.songs[(size_t)row].title);
        return list;
    };

    struct Query
    {
        const char* text;
        juce::StringArray expected;
    };
    const Query queries[] = {
        {"   ", {"Hello World", "Black Dog", "Yellow", "Gone"}},
        {"ELLO", {"Hello World", "Yellow"}},
        {"World Ade", {"Hello World"}},
        {"nothing", {}},
    };
    for (const auto& q : queries)
    {
        SCOPED_TRACE (q.text);
        p.songSearch.setText (q.text, false);
        p.refreshList();
        EXPECT_EQ (titles(), q.expected);
    }
    p.songSearch.setText ({}, false);

    // Recent: newest first, only songs still in the library.
    p.selectSong (2);
    p.selectSong (0);
    p.library.recent.insert (0, "no-such-song");
    p.songFilter.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (titles(), juce::StringArray ({"Hello World", "Yellow"}));

    // Favourites in library order.
    p.toggleFavorite (songs[3].id);
    p.toggleFavorite (songs[1].id);
    p.songFilter.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (titles(), juce::StringArray ({"Black Dog", "Gone"}));

    // A setlist shows its songs in the setlist's order and follows a reorder.
    p.assignSetlist (songs[2].id, "Gig", {});
    p.assignSetlist (songs[0].id, "Gig", {});
    tonvik::test::drainMessages();
    p.refreshFilters();
    EXPECT_EQ (p.songFilter.getItemText (p.songFilter.indexOfItemId (10)), "Gig");
    p.songFilter.setSelectedId (10, juce::sendNotificationSync);
    EXPECT_EQ (titles(), juce::StringArray ({"Yellow", "Hello World"}));
    p.selectSong (2);
    p.moveSelectedSong (1);
    tonvik::test::drainMessages();
    EXPECT_EQ (titles(), juce::StringArray ({"Hello World", "Yellow"}));
    EXPECT_EQ (setlists->getSetlist (0)->songs.getReference (0).name, "Hello World");
    // "Up" on the first row does nothing.
    p.selectSong (p.visibleRows[0]);
    p.moveSelectedSong (-1);
    EXPECT_EQ (titles(), juce::StringArray ({"Hello World", "Yellow"}));

    // A setlist that got another name elsewhere falls back to All Songs.
    setlists->renameSetlist (0, "Friday");
    tonvik::test::drainMessages();
    EXPECT_EQ (p.songFilter.getSelectedId(), 1);

    // "+ Song" while a setlist is chosen puts the new song at that setlist's end.
    p.songFilter.setSelectedId (p.songFilter.getNumItems() >= 4 ? 10 : 1, juce::sendNotificationSync);
    p.addNewSong();
    tonvik::test::drainMessages();
    EXPECT_EQ (p.song()->title, "New song");
    EXPECT_EQ (setlists->memberships (p.song()->id), juce::StringArray ("Friday"));
    EXPECT_EQ (titles().strings.getLast(), "New song");
    EXPECT_TRUE (p.managerShown);
}

TEST_F (PracticeWindowTest, StarsInARowRateOnlyTheSelectedSong)
{
    TONVIK_REQUIRE_DISPLAY();
    writeLibrary ({makeSong ("First", "A"), makeSong ("Second", "B")});
    auto& player = standalonePlayer;
    openWindow (player, false);
    auto& p = panel();
    ASSERT_EQ (p.selectedIndex, 0);
    ASSERT_TRUE (tonvik::test::waitUntilSettled (*p.getTopLevelComponent()));

    const auto starOfRow = [&p] (int row, int star)
    {
        auto* rowComponent = p.songList.getComponentForRowNumber (row);
        const int w = rowComponent->getWidth();
        return rowComponent->localPointToGlobal (juce::Point<int> (w - 104 + 6 + star * 13, 31));
    };
    ASSERT_TRUE (clickAt (starOfRow (0, 2)));
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return p.library.songs[0].rating == 3; }, 2000));
    EXPECT_EQ (p.progressStars->rating, 3);
    ASSERT_TRUE (clickAt (starOfRow (0, 2)));
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return p.library.songs[0].rating == 0; }, 2000));
    // On a row that is not selected the click only selects.
    ASSERT_TRUE (clickAt (starOfRow (1, 4)));
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return p.selectedIndex == 1; }, 2000));
    EXPECT_EQ (p.library.songs[1].rating, 0);

    // The star control: digits set, arrows step and stay in range.
    auto& stars = *p.progressStars;
    stars.setEnabled (true);
    stars.setRating (5, false);
    EXPECT_TRUE (stars.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_EQ (stars.rating, 5);
    EXPECT_TRUE (stars.keyPressed (juce::KeyPress ('0', {}, '0')));
    EXPECT_EQ (stars.rating, 0);
    EXPECT_EQ (p.library.songs[1].rating, 0);
    EXPECT_FALSE (stars.keyPressed (juce::KeyPress ('x', {}, 'x')));
}

TEST_F (PracticeWindowTest, SidebarCollapseAndScaleSurviveARestart)
{
    TONVIK_REQUIRE_DISPLAY();
    writeLibrary ({makeSong ("Only", "One")});
    {
        auto& player = standalonePlayer;
        openWindow (player, false);
        auto& p = panel();
        // The grip: a long drag stops at 1.5, a double-click restores 1.0, the last drag is saved.
        auto& grip = *p.sidebarResizer;
        const auto centre = grip.getScreenBounds().getCentre();
        ASSERT_TRUE (dragFromTo (centre, centre + juce::Point<int> (300, 100)));
        // The drag's events arrive after xdotool has sent them: the wait is for what they do.
        ASSERT_TRUE (
            tonvik::test::pumpUntil ([&] { return !grip.dragging && p.sidebarScale == 1.5f; }, 10000));
        EXPECT_FLOAT_EQ (p.sidebarScale, 1.5f);
        EXPECT_EQ (p.sidebarWidth(), 336);
        ASSERT_TRUE (clickAt (grip.getScreenBounds().getCentre(), 1, false, 2));
        ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return p.sidebarScale == 1.0f; }, 2000));
        const auto again = grip.getScreenBounds().getCentre();
        ASSERT_TRUE (dragFromTo (again, again + juce::Point<int> (36, 0)));
        ASSERT_TRUE (tonvik::test::pumpUntil (
            [&] { return !grip.dragging && std::abs (p.sidebarScale - 1.1f) <= 0.01f; }, 10000));
        EXPECT_NEAR (p.sidebarScale, 1.1f, 0.01f);

        ASSERT_TRUE (clickAt (p.sidebarToggle.getScreenBounds().getCentre()));
        ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return p.sidebarCollapsed; }, 2000));
        EXPECT_FALSE (p.songList.isVisible());
        EXPECT_TRUE (p.managerButton.isVisible());
        EXPECT_EQ (p.contentX(), 92);
        window.reset(); // destruction saves
    }
    auto& player = standalonePlayer;
    openWindow (player, false);
    EXPECT_TRUE (panel().sidebarCollapsed);
    EXPECT_FALSE (panel().songSearch.isVisible());
    EXPECT_NEAR (panel().sidebarScale, 1.1f, 0.01f);
}

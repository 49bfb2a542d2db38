// The built-in song catalogue and its view: the data keeps its shape, and the view pages,
// filters and adds songs through real clicks and keys.
#include "PracticeWindowHarness.h"

#include <map>
#include <set>

namespace
{
juce::var catalogueJson()
{
    // Parses the embedded text directly, so the checks see the data itself and not what the loader
    // made of it. Text that fails to parse has no songs array, which the first assertion reports.
    return juce::JSON::parse (LearningPathsComponent::catalogText());
}

bool menuOpen()
{
    // An open popup menu counts as modal, but so does any other modal component, so callers must
    // know which one they are waiting for.
    return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
}

bool key (const juce::String& name, int times = 1)
{
    // The name is repeated as separate arguments of one call, so six Down keys arrive 80
    // milliseconds apart.
    juce::StringArray args{"key", "--delay", "80"};
    for (int i = 0; i < times; ++i)
        args.add (name);
    return tonvik::test::xdotool (args);
}
} // namespace

TEST (PracticeCatalogue, HoldsRealSongsInThreePathsOfTwoHundredWithRisingBands)
{
    const auto root = catalogueJson();
    // This points into the array held by root, so root has to stay alive while the songs are used.
    const auto* songs = root["songs"].getArray();
    ASSERT_NE (songs, nullptr);
    ASSERT_EQ (songs->size(), 420);
    std::set<juce::String> ids;
    std::map<juce::String, std::set<juce::String>> declaredPaths;
    for (const auto& song : *songs)
    {
        const auto id = song["id"].toString();
        SCOPED_TRACE (id);
        EXPECT_TRUE (id.length() >= 9 && id.length() <= 55);
        EXPECT_TRUE (id.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789-"));
        EXPECT_FALSE (id.startsWith ("-") || id.endsWith ("-") || id.contains ("--"));
        // The insertion reports false for an id seen before, so this check finds duplicates while
        // it fills the set that the path entries are looked up in.
        EXPECT_TRUE (ids.insert (id).second);
        EXPECT_TRUE (song["title"].toString().trim().isNotEmpty());
        EXPECT_TRUE (song["artist"].toString().trim().isNotEmpty());
        for (const auto* filler : {"placeholder", "untitled", "lorem", "song 1", "artist 1", "tbd"})
            EXPECT_FALSE (
                (song["title"].toString() + " " + song["artist"].toString()).containsIgnoreCase (filler));
        EXPECT_TRUE (song["searchHints"]["tabQuery"].toString().isNotEmpty());
        const auto* paths = song["paths"].getArray();
        ASSERT_NE (paths, nullptr);
        EXPECT_TRUE (paths->size() >= 1 && paths->size() <= 3);
        for (const auto& path : *paths)
            declaredPaths[id].insert (path.toString());
    }

    // Each row lists the songs per band from Starter to Expert and adds up to 200, for example 13
    // + 33 + 41 + 69 + 33 + 11 for riffs.
    const std::map<juce::String, std::vector<int>> bandSizes{{"riffs", {13, 33, 41, 69, 33, 11}},
                                                             {"rhythm", {8, 23, 44, 75, 37, 13}},
                                                             {"lead", {6, 8, 19, 33, 58, 76}}};
    const juce::StringArray bands{"Starter", "Beginner", "Developing", "Intermediate", "Advanced", "Expert"};
    std::set<juce::String> onAPath;
    for (const auto& [path, sizes] : bandSizes)
    {
        SCOPED_TRACE (path);
        const auto* entries = root["paths"][juce::Identifier (path)].getArray();
        ASSERT_NE (entries, nullptr);
        ASSERT_EQ (entries->size(), 200);
        std::vector<int> counted (6, 0);
        int lastBand = 0;
        double lastRelative = 0.0;
        std::set<juce::String> inPath;
        for (int i = 0; i < entries->size(); ++i)
        {
            const auto& entry = entries->getReference (i);
            const auto songId = entry["songId"].toString();
            EXPECT_EQ ((int)entry["rank"], i + 1);
            EXPECT_EQ (ids.count (songId), 1u) << songId;
            EXPECT_TRUE (inPath.insert (songId).second) << songId;
            // An unknown id gets an empty set from the map, so the count is 0 and the check fails
            // without a crash.
            EXPECT_EQ (declaredPaths[songId].count (path), 1u) << songId;
            const int band = bands.indexOf (entry["difficultyBand"].toString());
            // Keeps the bands rising and also guards the index below: an unknown band name gives
            // -1, which is less than lastBand, and the test stops before counted is touched.
            ASSERT_GE (band, lastBand);
            lastBand = band;
            ++counted[(size_t)band];
            const double relative = entry["relativeDifficulty"];
            // Equal neighbours are allowed, so the difficulty may stay level from one rank to the
            // next but not fall.
            EXPECT_TRUE (relative >= 1.0 && relative <= 100.0 && relative >= lastRelative);
            lastRelative = relative;
            onAPath.insert (songId);
        }
        EXPECT_EQ (counted, sizes);
    }
    // The three paths have 600 entries for 420 songs, so some songs appear in more than one path.
    // Reaching 420 here means that no song is left without a place.
    EXPECT_EQ (onAPath.size(), 420u);
    EXPECT_EQ (LearningPathsComponent::loadCatalog().size(), 420u);
}

TEST (PracticeCatalogue, DamagedCataloguesGiveEmptyLanesAndSkipWhatTheyCannotPlace)
{
    // In the last case the song without a title is dropped, and the path entry that names an
    // unknown song is skipped, which leaves one song. The first three have no usable songs list
    // and must give an empty result instead of an error.
    const struct
    {
        const char* json;
        size_t songs;
    } cases[] = {
        {"", 0},
        {"{not json", 0},
        {R"({"paths": {}})", 0},
        {R"({"songs": [{"id": "no-title-song", "artist": "A"}, {"id": "kept-song-1", "title": "T", "artist": "A"}],
             "paths": {"riffs": [{"rank": 1, "songId": "missing-song", "relativeDifficulty": 5},
                                 {"rank": 2, "songId": "kept-song-1", "relativeDifficulty": 0.5,
                                  "difficultyBand": "Starter"}],
                       "lead": [{"rank": 3, "songId": "kept-song-1", "relativeDifficulty": 6.97,
                                 "difficultyBand": "Expert"}]}})",
         1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        const auto songs = LearningPathsComponent::parseCatalog (c.json);
        ASSERT_EQ (songs.size(), c.songs);
    }
    const auto songs = LearningPathsComponent::parseCatalog (cases[3].json);
    EXPECT_EQ (songs[0].relativeDifficulty[0], 0); // below 1: the song stays out of the riffs lane
    // 6.97 becomes 6, so the fraction is cut off and not rounded.
    EXPECT_EQ (songs[0].relativeDifficulty[2], 6);
    EXPECT_EQ (songs[0].rank[2], 3);
    EXPECT_EQ (LearningPathsComponent::lessonSearch (songs[0]).getParameterValues()[0],
               "T A guitar live tab");
}

TEST_F (PracticeWindowTest, TheCatalogueViewSearchesFiltersPagesAndAddsASongThroughClicks)
{
    TONVIK_REQUIRE_DISPLAY();
    // Starting with no songs lets the end of the test take any song in the library as the one
    // added through the view.
    writeLibrary ({});
    openWindow (standalonePlayer);
    setlists->addSetlist ("Lessons");
    tonvik::test::drainMessages();
    auto& p = panel();
    auto& view = p.songExplorer;
    std::vector<juce::URL> opened;
    // Takes the place of the real opener, so the click is recorded and no browser starts.
    // Returning true reports success to the view.
    view.openUrl = [&opened] (const juce::URL& url)
    {
        opened.push_back (url);
        return true;
    };

    clickAt (p.songExplorerButton.getScreenBounds().getCentre());
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return view.isShowing(); }, 3000));
    // The page count fits twenty songs of a lane per page: 200 give 10 pages, and the 76 Expert
    // songs of the longest lane below give 4.
    EXPECT_EQ (view.pageText(), "Page 1 of 10");
    EXPECT_FALSE (view.previousButton.isEnabled());
    clickAt (view.nextButton.getScreenBounds().getCentre());
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return view.pageText() == "Page 2 of 10"; }, 3000));
    EXPECT_TRUE (view.previousButton.isEnabled());

    // Expert is the last level: the list opens on click at "All Levels" and the keys walk down.
    clickAt (view.levelBox.getScreenBounds().getCentre());
    ASSERT_TRUE (tonvik::test::pumpUntil ([] { return menuOpen(); }, 3000));
    // All Levels has id 1 and the six bands follow, so six steps down from it end at Expert, id 7.
    key ("Down", 6);
    key ("Return");
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return view.levelBox.getSelectedId() == 7; }, 3000));
    // The view was on page 2, so the filter also has to go back to the first page. The lane sizes
    // below are the last numbers of the band table above.
    EXPECT_EQ (view.pageText(), "Page 1 of 4");
    EXPECT_EQ (view.lanes[0].size(), 11u);
    EXPECT_EQ (view.lanes[1].size(), 13u);
    EXPECT_EQ (view.lanes[2].size(), 76u);

    // A search across the end of the title and the start of the artist, with blanks around it.
    clickAt (view.searchBox.getScreenBounds().getCentre());
    // The keys go to whatever has the focus, so the click on the box must come first. The Expert
    // filter is still on, and the search narrows its result.
    tonvik::test::xdotool ({"type", "--delay", "40", "  puppets metal "});
    ASSERT_TRUE (
        tonvik::test::pumpUntil ([&] { return view.searchBox.getText() == "  puppets metal "; }, 5000));
    ASSERT_TRUE (view.lanes[0].size() + view.lanes[2].size() >= 1u);
    EXPECT_EQ (view.songs[(size_t)view.lanes[2][0]].title, "Master of Puppets");

    // All levels again, then the song's lesson search and "Add to a setlist".
    view.levelBox.setSelectedId (1);
    // The song may be in either lane, so the first one that has it is used; the lanes hold indices
    // into view.songs.
    const auto lane = view.lanes[0].empty() ? 2 : 0;
    const int index = view.laneSongIndex (lane, 0);
    ASSERT_GE (index, 0);
    // The list builds its rows from queued messages, so without this the row could be missing or
    // still show the old filter.
    tonvik::test::drainMessages();
    auto* row = view.list.getComponentForRowNumber (0);
    ASSERT_NE (row, nullptr);
    juce::TextButton* lesson = nullptr;
    juce::TextButton* actions = nullptr;
    // A row can hold several buttons with the same id, so the first visible one of each kind is
    // taken.
    for (auto* child : row->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->isVisible())
        {
            if (button->getComponentID() == "linkLesson" && lesson == nullptr)
                lesson = button;
            if (button->getComponentID() == "controlIncrease" && actions == nullptr)
                actions = button;
        }
    ASSERT_NE (lesson, nullptr);
    ASSERT_NE (actions, nullptr);
    clickAt (lesson->getScreenBounds().getCentre());
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return !opened.empty(); }, 3000));
    EXPECT_EQ (opened[0].getDomain(), "www.youtube.com");
    EXPECT_TRUE (opened[0].getParameterValues()[0].contains ("Master of Puppets"));

    clickAt (actions->getScreenBounds().getCentre());
    ASSERT_TRUE (tonvik::test::pumpUntil ([] { return menuOpen(); }, 3000));
    // A fresh menu has nothing highlighted, so one step down selects its first entry.
    key ("Down");
    key ("Return");
    // The setlist picker follows; its one setlist takes the song.
    ASSERT_TRUE (tonvik::test::pumpUntil ([] { return menuOpen(); }, 3000));
    key ("Down");
    key ("Return");
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return !p.library.songs.empty(); }, 3000));
    EXPECT_EQ (p.library.songs[0].title, "Master of Puppets");
    // The new song gets its own id in the library and keeps the catalogue id beside it; the
    // setlist below refers to the library id.
    EXPECT_EQ (p.library.songs[0].catalogId, view.songs[(size_t)index].id);
    EXPECT_EQ (setlists->memberships (p.library.songs[0].id), juce::StringArray{"Lessons"});
    EXPECT_EQ (view.statusLine.getText(), "Added to Lessons");
}

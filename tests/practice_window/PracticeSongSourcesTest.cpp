// Songs that reach the Practice window from the preset bar's setlists and from the catalogue,
// and the saved web loops of a song opened, renamed and removed from its menu.
#include "PracticeWindowHarness.h"

#include "practice/PracticeWebImport.h"
#include "storage/UserProfileManager.h"
#include "support/ImportLinks.h"

namespace
{
PracticeLibrary reloadLibrary()
{
    return PracticeLibrary (UserProfileManager::currentDirectory().getChildFile ("practice.xml"));
}
} // namespace

TEST_F (PracticeWindowTest, SetlistEntriesSelectTheirSongAndAreCreatedOnlyOnce)
{
    TONVIK_REQUIRE_DISPLAY();
    PracticeSong known;
    known.title = "Known by id";
    PracticeSong other;
    other.title = "Other";
    writeLibrary ({known, other}, other.id);
    openWindow (standalonePlayer, false);
    auto& p = panel();
    p.songSearch.setText ("zzz", false);

    // An entry whose id the library holds selects that song, whatever its title says.
    SetlistManager::Song byId;
    byId.id = known.id;
    byId.name = "Renamed in the setlist";
    p.loadSetlistEntry ("Gig", byId);
    EXPECT_EQ (p.song()->id, known.id);
    EXPECT_TRUE (p.songSearch.getText().isEmpty());
    EXPECT_EQ (p.songFilter.getSelectedId(), 1);
    EXPECT_TRUE (p.pendingPresetName.isEmpty());

    // An entry without a usable id is made once, keyed by setlist, title and band.
    SetlistManager::Song loose;
    loose.id = {};
    loose.name = "Intro";
    loose.band = "Band A";
    loose.preset = "Crunch";
    p.loadSetlistEntry ("Gig", loose);
    ASSERT_EQ (p.library.songs.size(), 3u);
    EXPECT_EQ (p.song()->title, "Intro");
    EXPECT_EQ (p.song()->artist, "Band A");
    EXPECT_EQ (p.song()->setlist, "Gig");
    EXPECT_EQ (p.song()->sourceEntry, "3:Gig5:Intro6:Band A");
    p.selectSong (0);
    p.loadSetlistEntry ("Gig", loose);
    EXPECT_EQ (p.library.songs.size(), 3u);
    EXPECT_EQ (p.song()->title, "Intro");

    // A nameless entry takes its preset's name.
    SetlistManager::Song nameless;
    nameless.id = {};
    nameless.preset = "Lead";
    p.loadSetlistEntry ("Gig", nameless);
    EXPECT_EQ (p.song()->title, "Lead");
}

TEST_F (PracticeWindowTest, CatalogueSongsJoinTheLibraryOnlyWithASetlist)
{
    TONVIK_REQUIRE_DISPLAY();
    PracticeSong tuned;
    tuned.title = "Iron Man";
    tuned.artist = "Black Sabbath";
    tuned.tuning = "Drop D";
    writeLibrary ({tuned});
    openWindow (standalonePlayer, true);
    auto& p = panel();
    LearningSong catalogueSong;
    catalogueSong.id = "iron-man-black-sabbath";
    catalogueSong.title = "Iron Man";
    catalogueSong.artist = "Black Sabbath";

    // A song of the same name in another tuning is another song: it waits for a setlist.
    p.addCatalogSong (catalogueSong);
    ASSERT_TRUE (p.hasPendingCatalogSong);
    EXPECT_EQ (p.pendingCatalogSong.catalogId, catalogueSong.id);
    EXPECT_EQ (p.library.songs.size(), 1u);
    // Picking a setlist adds it; adding it again finds it by its catalogue id.
    p.assignSetlist (p.pendingCatalogSong.id, "Lessons", {});
    ASSERT_EQ (p.library.songs.size(), 2u);
    p.hasPendingCatalogSong = false;
    p.addCatalogSong (catalogueSong);
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_FALSE (p.hasPendingCatalogSong);
    EXPECT_EQ (p.library.songs.size(), 2u);
}

TEST_F (PracticeWindowTest, SavedWebLoopsOpenRenameAndRemoveFromTheSongMenu)
{
    TONVIK_REQUIRE_DISPLAY();
    PracticeWebLoop first, second;
    juce::String error;
    ASSERT_TRUE (PracticeWebImport::parseJson (tonvik::test::practiceLoopJson(), first, error)) << error;
    second = first;
    second.loopName = "Outro";
    PracticeSong song;
    song.title = "Solo practice";
    song.webLoops = {first, second};
    writeLibrary ({song}, song.id);
    openWindow (standalonePlayer, false);
    auto& p = panel();
    std::vector<juce::URL> opened;
    p.launchUrl = [&opened] (const juce::URL& url)
    {
        opened.push_back (url);
        return true;
    };

    EXPECT_FALSE (p.handleWebLoopMenu (5000, song.id));
    EXPECT_TRUE (p.handleWebLoopMenu (6000 + 3, song.id)); // open the second loop
    ASSERT_EQ (opened.size(), 1u);
    EXPECT_TRUE (opened[0].toString (true).contains ("Outro"));
    EXPECT_TRUE (p.linkPracticeSongId.isEmpty());

    // Renaming to the other loop's name is refused; a new name is kept and saved.
    p.handleWebLoopMenu (6001, song.id);
    answerDialog (1, "Outro");
    auto* refusal = waitForDialog();
    ASSERT_NE (refusal, nullptr);
    EXPECT_EQ (refusal->getName(), "Web loop import");
    answerDialog (0);
    EXPECT_EQ (p.song()->webLoops[0].loopName, "Bridge");
    p.handleWebLoopMenu (6001, song.id);
    answerDialog (1, "  Solo  ");
    EXPECT_EQ (p.song()->webLoops[0].loopName, "Solo");

    p.handleWebLoopMenu (6002, song.id); // remove the first
    ASSERT_EQ (p.song()->webLoops.size(), 1u);
    EXPECT_EQ (p.song()->webLoops[0].loopName, "Outro");
    EXPECT_EQ (reloadLibrary().songs[0].webLoops.size(), 1u);

    // With one loop left, the lesson button opens it at once and times the practice.
    opened.clear();
    EXPECT_TRUE (p.openSavedWebLoop());
    EXPECT_EQ (opened.size(), 1u);
    EXPECT_EQ (p.linkPracticeSongId, song.id);
}

// Mixes sent from the Jam window become songs of the library, saved at once; a mix that is not a
// file adds nothing.
#include "PracticeWindowHarness.h"

#include "practice/PracticeLibrary.h"
#include "storage/UserProfileManager.h"

TEST_F (PracticeWindowTest, JamMixesBecomeSavedSongsAndMissingMixesAddNothing)
{
    TONVIK_REQUIRE_DISPLAY();
    const auto keep = songWithTrack ("Kept", writeTone ("kept.wav", 0.5));
    writeLibrary ({keep}, keep.id);
    openWindow (standalonePlayer);
    const auto mix = writeTone ("Riff 7-practice.wav", 0.5);
    const auto selectedBefore = selected().id;

    // A missing file or a folder: no song.
    EXPECT_TRUE (panel().addJamMix (mix.getSiblingFile ("gone.wav"), "Riff 7", "Clean").isEmpty());
    EXPECT_TRUE (panel().addJamMix (mix.getParentDirectory(), "Riff 7", "Clean").isEmpty());
    EXPECT_EQ (panel().library.songs.size(), 1u);

    const auto id = panel().addJamMix (mix, "  Riff 7 ", "Clean");
    ASSERT_TRUE (id.isNotEmpty());
    const auto blank = panel().addJamMix (mix, "  ", {});
    ASSERT_TRUE (blank.isNotEmpty());
    EXPECT_NE (blank, id);
    EXPECT_EQ (panel().statusLabel.getText(), "Added from Jam: Riff 7-practice");
    EXPECT_EQ (selected().id, selectedBefore) << "the selection stays";

    // Both are in the saved library: titled after the jam (or the file), by "Jam", the preset linked.
    PracticeLibrary saved (UserProfileManager::currentDirectory().getChildFile ("practice.xml"));
    ASSERT_TRUE (saved.loadError.isEmpty()) << saved.loadError;
    ASSERT_EQ (saved.songs.size(), 3u);
    EXPECT_EQ (saved.songs[1].id, id);
    EXPECT_EQ (saved.songs[1].title, "Riff 7");
    EXPECT_EQ (saved.songs[1].artist, "Jam");
    EXPECT_EQ (saved.songs[1].preset, "Clean");
    EXPECT_EQ (saved.songs[1].audio, mix.getFullPathName());
    EXPECT_TRUE (saved.songs[1].setlists.isEmpty());
    EXPECT_EQ (saved.songs[2].title, "Riff 7-practice");
}

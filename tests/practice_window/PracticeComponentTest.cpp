// The Practice window in its own window under Xvfb: choosing songs, the loop buttons and the
// waveform gestures, markers, the TEMPO/KEY render protocol, and the end-of-track fault.
#include "PracticeWindowHarness.h"

#include "audio_bus/Transport.h"
#include "look/ThemedDialogs.h"
#include "storage/UserProfileManager.h"
#include "support/PointerInput.h"

namespace
{
PracticeLibrary reloadLibrary()
{
    return PracticeLibrary (UserProfileManager::currentDirectory().getChildFile ("practice.xml"));
}
} // namespace

TEST_F (PracticeWindowTest, InitialiseChoosesTheStoredSongAndClampsTheSidebar)
{
    TONVIK_REQUIRE_DISPLAY();
    struct Case
    {
        const char* name;
        int songs;
        juce::String selected; // "#n" names the n-th song's id
        double scale;
        bool collapsed;
        juce::String expectedTitle;
        int sidebarWidth, contentX;
    };
    const Case cases[] = {
        {"empty library", 0, {}, 1.0, false, "Choose your next song", 224, 268},
        {"stored id of the second song", 3, "#1", 0.5, false, "Song 1", 190, 234},
        {"stored id that no song has", 3, "gone", 2.0, false, "Song 0", 336, 380},
        {"collapsed", 2, {}, 1.0, true, "Song 0", 48, 92},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<PracticeSong> songs;
        for (int i = 0; i < c.songs; ++i)
        {
            PracticeSong s;
            s.title = "Song " + juce::String (i);
            songs.push_back (s);
        }
        const auto selected = c.selected.startsWith ("#")
                                  ? songs[(size_t)c.selected.substring (1).getIntValue()].id
                                  : c.selected;
        writeLibrary (songs, selected, c.scale, c.collapsed);
        auto& player = standalonePlayer;
        openWindow (player, false);
        EXPECT_EQ (panel().titleLabel.getText(), c.expectedTitle);
        EXPECT_EQ (panel().sidebarWidth(), c.sidebarWidth);
        EXPECT_EQ (panel().contentX(), c.contentX);
        EXPECT_EQ (panel().songSearch.isVisible(), !c.collapsed);
        EXPECT_EQ (panel().managerButton.isVisible(), c.collapsed);
        if (c.songs == 0)
        {
            EXPECT_FALSE (panel().titleEditor.isEnabled());
        }
        window.reset();
    }
}

TEST_F (PracticeWindowTest, LoopButtonsTakeTheCursorOrThePlayhead)
{
    TONVIK_REQUIRE_DISPLAY();
    writeLibrary ({songWithTrack ("Loop", writeTone ("loop.wav", 60.0))});
    auto& player = standalonePlayer;
    openWindow (player, false);
    ASSERT_TRUE (waitForTrack());
    auto& song = selected();
    auto& wave = *panel().waveform;

    // A at 50 s with B at 40 s moves B to the end; B at 5 s with A at 10 s moves A to 0.
    song.loopA = 10.0;
    song.loopB = 40.0;
    wave.cursorTime = 50.0;
    panel().pressLoopStart();
    EXPECT_DOUBLE_EQ (song.loopA, 50.0);
    EXPECT_NEAR (song.loopB, 60.0, 1e-6);
    song.loopA = 10.0;
    wave.cursorTime = 5.0;
    panel().pressLoopEnd();
    EXPECT_DOUBLE_EQ (song.loopB, 5.0);
    EXPECT_DOUBLE_EQ (song.loopA, 0.0);

    // A cursor at 0 s is a cursor; without one the playhead counts.
    wave.cursorTime = 0.0;
    player.positionSeconds = 7.0;
    panel().pressLoopStart();
    EXPECT_DOUBLE_EQ (song.loopA, 0.0);
    wave.cursorTime = -1.0;
    panel().pressLoopEnd();
    EXPECT_DOUBLE_EQ (song.loopB, 7.0);

    // X clears both and looping; Loop then lights for the click only.
    song.looping = true;
    panel().clearLoop();
    EXPECT_FALSE (song.looping);
    EXPECT_EQ (song.loopA, song.loopB);
    EXPECT_FALSE (player.looping.load());
    panel().loopButton.setToggleState (true, juce::dontSendNotification);
    panel().pressLoopToggle();
    EXPECT_FALSE (song.looping);
    EXPECT_FALSE (panel().loopButton.getToggleState());

    // Stop while looping with A >= B returns to 0.
    song.looping = true;
    song.loopA = 30.0;
    song.loopB = 30.0;
    panel().handleStop();
    EXPECT_EQ (player.seekSeconds.load(), 0.0);
}

TEST_F (PracticeWindowTest, DraggingOverTheWaveformLoopsAndDraggingAnEdgeTrimsIt)
{
    TONVIK_REQUIRE_DISPLAY();
    writeLibrary ({songWithTrack ("Drag", writeTone ("drag.wav", 40.0))});
    auto& player = standalonePlayer;
    openWindow (player, false);
    ASSERT_TRUE (waitForTrack());
    auto& song = selected();
    const int y = panel().waveform->getHeight() / 2;
    const double secondsPerPixel = 40.0 / panel().waveform->getWidth();

    // From 30 s back to 20 s: A 20, B 30, looping, the player sent to A.
    ASSERT_TRUE (dragFromTo (waveformPoint (30.0, y), waveformPoint (20.0, y)));
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return song.looping; }, 3000));
    EXPECT_NEAR (song.loopA, 20.0, 2 * secondsPerPixel);
    EXPECT_NEAR (song.loopB, 30.0, 2 * secondsPerPixel);
    EXPECT_TRUE (player.looping.load());
    EXPECT_NEAR (panel().waveform->cursorTime, song.loopA, 1e-9);

    // Dragging B far left of A leaves B 0.01 s after A.
    const double a = song.loopA;
    ASSERT_TRUE (dragFromTo (waveformPoint (song.loopB, y), waveformPoint (2.0, y)));
    EXPECT_TRUE (tonvik::test::pumpUntil ([&] { return std::abs (song.loopB - (a + 0.01)) <= 1e-9; }, 10000));
    EXPECT_NEAR (song.loopB, a + 0.01, 1e-9);

    // A press on both bars picks the nearer; at equal distance, A.
    song.loopA = 10.0;
    song.loopB = 10.0 + 6.0 * secondsPerPixel;
    const float barA = (float)juce::roundToInt (panel().waveform->xOf (10.0));
    ASSERT_EQ ((float)juce::roundToInt (panel().waveform->xOf (song.loopB)), barA + 6.0f);
    EXPECT_EQ (panel().waveform->loopEdgeAt (barA + 3.0f, 100.0f), 0);
    EXPECT_EQ (panel().waveform->loopEdgeAt (barA + 4.0f, 100.0f), 1);
}

TEST_F (PracticeWindowTest, MarkersStartASectionAndSwitchScenesWhenPlaybackEntersThem)
{
    TONVIK_REQUIRE_DISPLAY();
    writeLibrary ({songWithTrack ("Marks", writeTone ("marks.wav", 30.0))});
    auto& player = standalonePlayer;
    openWindow (player, false);
    ASSERT_TRUE (waitForTrack());
    auto& song = selected();

    // The first marker at 12 s brings a Start marker at 0 s with scene A.
    panel().addMarker (12.0, false);
    ASSERT_EQ (song.sections.size(), 2u);
    EXPECT_EQ (song.sections[0].name, "Start");
    EXPECT_EQ (song.sections[0].scene, 0);
    EXPECT_EQ (song.sections[1].name, "Section 1");
    EXPECT_EQ (panel().currentSection, 1);
    // Within 0.05 s of a marker the dialog renames and re-scenes it instead of adding one.
    panel().promptAddSection (12.03);
    auto* dialog = waitForDialog();
    ASSERT_NE (dialog, nullptr);
    ASSERT_NE (dialog->getComboBoxComponent ("scene"), nullptr);
    EXPECT_EQ (dialog->getComboBoxComponent ("scene")->getNumItems(), 2); // only named scenes
    dialog->getComboBoxComponent ("scene")->setSelectedItemIndex (1);
    answerDialog (1, "Solo");
    ASSERT_EQ (song.sections.size(), 2u);
    EXPECT_EQ (song.sections[1].name, "Solo");
    EXPECT_EQ (song.sections[1].scene, 1);

    // Moving a marker past its neighbour re-sorts it and the selection follows.
    panel().addMarker (20.0, false);
    const int moved = panel().moveMarker (2, 5.0);
    EXPECT_EQ (moved, 1);
    EXPECT_EQ (song.sections[1].start, 5.0);
    EXPECT_EQ (panel().currentSection, 1);
    panel().applyMarkerMenuSelection (1, 6);
    EXPECT_EQ (song.sections[1].scene, -1);
    panel().applyMarkerMenuSelection (1, 1);
    ASSERT_EQ (song.sections.size(), 2u);

    // Played through the player's own mixing: entering the Solo section at 12 s switches to B on
    // the first tick after the crossing, and a jump back applies A again.
    player.prepare (48000.0, 512, 2);
    std::vector<float> left (512), right (512);
    float* channels[] = {left.data(), right.data()};
    Transport transport;
    player.seekSeconds = 11.8;
    player.mixInto (channels, 2, 512, transport);
    panel().togglePlay();
    ASSERT_TRUE (player.playing.load());
    double positionBeforeSwitch = -1.0;
    panel().onSwitchHostScene = [&] (int scene)
    {
        switchedScenes.add (scene);
        positionBeforeSwitch = panel().lastTickPosition;
    };
    switchedScenes.clear();
    const auto start = juce::Time::getMillisecondCounter();
    while (!switchedScenes.contains (1) && juce::Time::getMillisecondCounter() - start < 5000)
    {
        player.mixInto (channels, 2, 512, transport);
        tonvik::test::pumpMessages (10);
    }
    ASSERT_TRUE (switchedScenes.contains (1));
    EXPECT_LT (positionBeforeSwitch, 12.0);
    EXPECT_GE (player.positionSeconds.load(), 12.0);
    switchedScenes.clear();
    player.seekSeconds = 1.0;
    player.mixInto (channels, 2, 512, transport);
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return !switchedScenes.isEmpty(); }, 2000));
    EXPECT_EQ (switchedScenes.getLast(), 0);
}

TEST_F (PracticeWindowTest, TheSectionFormsTakeTheKeysTypedAsTheyOpen)
{
    TONVIK_REQUIRE_DISPLAY();
    writeLibrary ({songWithTrack ("Marks", writeTone ("marks.wav", 30.0))});
    openWindow (standalonePlayer, false);
    ASSERT_TRUE (waitForTrack());
    panel().addMarker (12.0, false);
    ASSERT_EQ (selected().sections.size(), 2u);

    const std::pair<const char*, std::function<void()>> forms[] = {
        {"Add Section", [this] { panel().promptAddSection (20.0); }},
        {"Rename Section", [this] { panel().nameSection (1); }},
    };
    for (const auto& [title, open] : forms)
    {
        SCOPED_TRACE (title);
        open();
        auto* dialog = waitForDialog();
        ASSERT_NE (dialog, nullptr);
        ASSERT_EQ (dialog->getName(), title);
        auto* field = dialog->getTextEditor ("name");
        ASSERT_NE (field, nullptr);
        // Typed into the dialog's window as it opened, without a click on the field.
        EXPECT_TRUE (
            tonvik::test::pressKeyIntoWindowUntil (*dialog, "q", [field] { return field->getText() == "q"; }))
            << "the field holds \"" << field->getText() << "\"";
        answerDialog (0);
    }
    EXPECT_EQ (selected().sections.size(), 2u) << "both forms were cancelled";
}

TEST_F (PracticeWindowTest, TempoAndKeyRenderOnceAfterTheLastChangeAndReturnToThePosition)
{
    TONVIK_REQUIRE_DISPLAY();
    writeLibrary ({songWithTrack ("Tempo", writeTone ("tempo.wav", 8.0))});
    auto& player = standalonePlayer;
    openWindow (player, false);
    ASSERT_TRUE (waitForTrack());
    auto& song = selected();

    // 100 -> 110 -> 100 inside the debounce renders nothing.
    panel().tempoSlider.setValue (110.0, juce::sendNotificationSync);
    panel().tempoSlider.setValue (100.0, juce::sendNotificationSync);
    EXPECT_EQ (panel().tempoKeyDue, 0u);
    tonvik::test::pumpMessages (500);
    EXPECT_FALSE (player.loading);
    EXPECT_EQ (song.speed, 1.0);

    // KEY +2 while playing at 3 s: playback stops, one render, then the playhead is back at 3 s.
    player.positionSeconds = 3.0;
    player.playing = true;
    panel().keySlider.setValue (2.0, juce::sendNotificationSync);
    EXPECT_NE (panel().tempoKeyDue, 0u);
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return player.loading; }, 2000));
    EXPECT_FALSE (player.playing.load());
    EXPECT_EQ (song.key, 2);
    EXPECT_DOUBLE_EQ (song.position, 3.0);
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return !player.loading; }, 15000));
    tonvik::test::drainMessages();
    EXPECT_DOUBLE_EQ (player.seekSeconds.load(), 3.0);
    EXPECT_FALSE (player.playing.load());
}

// Play, and the play request of a routine's song exercise on the timer, both start a track that
// stopped at its stretched end again from the start (or from A while looping).
TEST_F (PracticeWindowTest, PlayAtTheEndOfAStretchedTrackStartsAgain)
{
    TONVIK_REQUIRE_DISPLAY();
    // One sample more than a second: at 0.75 the clip is 58801 samples, a quarter sample short.
    const auto file = home().getChildFile ("end.wav");
    ASSERT_TRUE (
        tonvik::test::writeWav (file, 44100.0, 2, 44101, [] (int, int i) { return (i % 100) * 0.001f; }));
    auto song = songWithTrack ("End", file);
    song.speed = 0.75;
    writeLibrary ({song});
    JournalRoutine routine;
    {
        const auto journalFile = UserProfileManager::currentDirectory().getChildFile ("journal.xml");
        journalFile.deleteFile();
        PracticeJournal journal (journalFile);
        routine.name = "Ending";
        JournalRoutine::Step step;
        step.name = "To the end";
        step.seconds = 600;
        step.songId = song.id;
        step.speed = 0.75;
        routine.steps = {step};
        journal.routines = {routine};
        ASSERT_TRUE (journal.save());
    }
    auto& player = standalonePlayer;
    openWindow (player, false);
    ASSERT_TRUE (waitForTrack());

    player.prepare (44100.0, 441, 2);
    std::vector<float> left (441), right (441);
    float* channels[] = {left.data(), right.data()};
    Transport transport;
    panel().togglePlay();
    for (int i = 0; i < 400 && player.playing.load(); ++i)
        player.mixInto (channels, 2, 441, transport);
    ASSERT_FALSE (player.playing.load());
    // The clip ends a fraction of a sample short of the source length.
    EXPECT_LT (player.positionSeconds.load(), player.durationSeconds.load());

    // The exercise is loaded and its countdown paused, so that resuming it asks the player to play.
    auto& timer = panel().timerPanel;
    timer.loadStep (routine.id, 0);
    ASSERT_EQ (timer.loadedRoutineId, routine.id);
    const std::pair<const char*, std::function<void()>> requests[] = {
        {"Play", [&] { panel().togglePlay(); }},
        {"the timer's exercise",
         [&]
         {
             timer.startPause();
             ASSERT_TRUE (timer.isRunning());
         }},
    };
    for (const auto& [name, request] : requests)
        for (const bool looping : {false, true})
        {
            SCOPED_TRACE (juce::String (name) + (looping ? ", looping" : ", not looping"));
            if (timer.isRunning())
                timer.startPause();
            selected().loopA = 0.25;
            selected().loopB = 0.5;
            selected().looping = looping;
            player.playing = false;
            player.seekSeconds = -1.0;
            request();
            EXPECT_TRUE (player.playing.load());
            EXPECT_DOUBLE_EQ (player.seekSeconds.load(), looping ? 0.25 : 0.0);
        }
    timer.stop();
}

TEST_F (PracticeWindowTest, SongsWrittenInTheManagerReachTheFileAndTheSetlists)
{
    TONVIK_REQUIRE_DISPLAY();
    auto first = songWithTrack ("First", writeTone ("first.wav", 2.0));
    writeLibrary ({first});
    auto& player = standalonePlayer;
    openWindow (player, true);
    panel().showManager (true);
    ASSERT_TRUE (panel().titleEditor.isShowing());

    panel().assignSetlist (first.id, "Gig", {});
    EXPECT_EQ (panel().statusLabel.getText(), "Added to Gig");
    tonvik::test::drainMessages();
    panel().titleEditor.setText ("First Light", true);
    panel().tuningEditor.setText ("Drop D", true);
    panel().presetBox.setSelectedId (3); // "Crunch"
    panel().progressStars->setRating (4, true);
    tonvik::test::drainMessages(); // editors and boxes announce their changes asynchronously
    panel().lessonLinkEditor.setText ("  https://example.com/lesson", true);
    tonvik::test::drainMessages();
    EXPECT_EQ (panel().lessonLinkEditor.getText(), "  https://example.com/lesson");
    panel().save();

    const auto saved = reloadLibrary();
    ASSERT_EQ (saved.songs.size(), 1u);
    EXPECT_EQ (saved.songs[0].title, "First Light");
    EXPECT_EQ (saved.songs[0].youtubeUrl, "https://example.com/lesson");
    EXPECT_EQ (saved.songs[0].tuning, "Drop D");
    EXPECT_EQ (saved.songs[0].preset, "Crunch");
    EXPECT_EQ (saved.songs[0].rating, 4);
    SetlistManager fromDisk;
    ASSERT_EQ (fromDisk.getNumSetlists(), 1);
    const auto& shared = fromDisk.getSetlist (0)->songs.getReference (0);
    EXPECT_EQ (shared.name, "First Light");
    EXPECT_EQ (shared.tuning, "Drop D");
    EXPECT_EQ (shared.preset, "Crunch");

    // A preset that no longer exists stays visible in the box and reports the missing link.
    presetNames = {"Clean"};
    panel().populate();
    EXPECT_EQ (panel().presetBox.getText(), "Crunch");
    panel().presetBox.setSelectedId (1);
    EXPECT_TRUE (tonvik::test::pumpUntil ([&] { return selected().preset.isEmpty(); }, 10000));
}

// The details editors and the preset box tell of an edit by a message that comes later, and a
// refresh of the details or a save (a backup saves as it is pressed) may come first. Each path
// runs with every field's change message still queued, and the player's tempo and key still
// waiting to be applied: the edits reach the song they were made on, and its file, and no other
// song.
TEST_F (PracticeWindowTest, DetailsEditedJustBeforeARefreshOrASaveReachTheirSong)
{
    TONVIK_REQUIRE_DISPLAY();
    PracticeSong edited, other;
    edited.title = "Edited";
    other.title = "Other";
    other.notes = "kept";
    writeLibrary ({edited, other}, edited.id);
    openWindow (standalonePlayer, true);
    const auto indexOf = [this] (const juce::String& id)
    {
        const auto& songs = panel().library.songs;
        for (size_t i = 0; i < songs.size(); ++i)
            if (songs[i].id == id)
                return (int)i;
        return -1;
    };
    const auto byId = [] (const std::vector<PracticeSong>& songs, const juce::String& id)
    {
        const auto found =
            std::find_if (songs.begin(), songs.end(), [&id] (const PracticeSong& s) { return s.id == id; });
        return found != songs.end() ? *found : PracticeSong{};
    };

    juce::String n; // the path's number, in each text typed
    struct Path
    {
        const char* name;
        // Before the typing, and after it with its messages still queued.
        std::function<void()> before, after;
    };
    const Path paths[] = {
        {"the setlists' change message queued first", [this] { setlists->saveToDisk(); }, {}},
        {"hidden and shown",
         {},
         [this]
         {
             panel().setVisible (false);
             panel().setVisible (true);
         }},
        {"the manager closed", {}, [this] { panel().showManager (false); }},
        {"another song chosen", {}, [&] { panel().selectSong (indexOf (other.id)); }},
        {"saved as a backup saves",
         {},
         [&]
         {
             panel().save();
             EXPECT_EQ (byId (reloadLibrary().songs, edited.id).notes, "notes " + n);
         }},
    };
    for (int i = 0; i < (int)std::size (paths); ++i)
    {
        const auto& path = paths[i];
        SCOPED_TRACE (path.name);
        panel().selectSong (indexOf (edited.id));
        panel().showManager (true);
        tonvik::test::drainMessages();

        if (path.before)
            path.before();
        n = juce::String (i);
        const juce::String preset = i % 2 == 0 ? "Crunch" : "Clean";
        panel().titleEditor.setText ("Title " + n, true);
        panel().artistEditor.setText ("Artist " + n, true);
        panel().lessonLinkEditor.setText ("https://example.com/lesson/" + n, true);
        panel().tabLinkEditor.setText ("https://example.com/tab/" + n, true);
        panel().notesEditor.setText ("notes " + n, true);
        panel().tuningEditor.setText ("Tuning " + n, true);
        panel().presetBox.setSelectedId (presetNames.indexOf (preset) + 2);
        // The player's tempo and key wait 350 ms before they are applied: the path comes first.
        panel().tempoSlider.setValue (80.0 + 5.0 * i, juce::sendNotificationSync);
        panel().keySlider.setValue (1.0 + i, juce::sendNotificationSync);
        if (path.after)
            path.after();
        tonvik::test::drainMessages();

        panel().save();
        for (const auto& songs : {panel().library.songs, reloadLibrary().songs})
        {
            const auto s = byId (songs, edited.id);
            EXPECT_EQ (s.title, "Title " + n);
            EXPECT_EQ (s.artist, "Artist " + n);
            EXPECT_EQ (s.youtubeUrl, "https://example.com/lesson/" + n);
            EXPECT_EQ (s.tabUrl, "https://example.com/tab/" + n);
            EXPECT_EQ (s.notes, "notes " + n);
            EXPECT_EQ (s.tuning, "Tuning " + n);
            EXPECT_EQ (s.preset, preset);
            EXPECT_DOUBLE_EQ (s.speed, 0.8 + 0.05 * i);
            EXPECT_EQ (s.key, 1 + i);
            const auto untouched = byId (songs, other.id);
            EXPECT_EQ (untouched.title, "Other");
            EXPECT_EQ (untouched.notes, "kept");
            EXPECT_TRUE (untouched.preset.isEmpty());
            EXPECT_DOUBLE_EQ (untouched.speed, 1.0);
            EXPECT_EQ (untouched.key, 0);
        }
    }
}

// A rename in the setlists and a note typed just before or after it, both messages queued: only
// the field typed is applied, here and in the setlists, so the rename stays.
TEST_F (PracticeWindowTest, AQueuedEditKeepsARenameFromTheSetlists)
{
    TONVIK_REQUIRE_DISPLAY();
    PracticeSong song;
    song.title = "Before";
    writeLibrary ({song});
    openWindow (standalonePlayer, true);
    panel().showManager (true);
    panel().assignSetlist (song.id, "Gig", {});
    tonvik::test::drainMessages();

    for (const bool typedFirst : {false, true})
    {
        SCOPED_TRACE (typedFirst ? "typed first" : "renamed first");
        const juce::String renamed = typedFirst ? "Renamed later" : "Renamed";
        const juce::String typed = typedFirst ? "typed first" : "typed";
        if (typedFirst)
            panel().notesEditor.setText (typed, true);
        auto shared = setlists->getSetlist (0)->songs.getFirst();
        shared.name = renamed;
        setlists->updateSong (shared);
        if (!typedFirst)
            panel().notesEditor.setText (typed, true);
        tonvik::test::drainMessages();
        EXPECT_EQ (selected().title, renamed);
        EXPECT_EQ (panel().titleEditor.getText(), renamed);
        EXPECT_EQ (selected().notes, typed);
        EXPECT_EQ (setlists->getSetlist (0)->songs.getFirst().name, renamed);
    }
}

TEST_F (PracticeWindowTest, SetlistMembershipIsToggledCreatedAndMoved)
{
    TONVIK_REQUIRE_DISPLAY();
    PracticeSong song;
    song.title = "Member";
    writeLibrary ({song});
    auto& player = standalonePlayer;
    openWindow (player, true);

    panel().toggleSetlist (song.id, "Practice");
    EXPECT_EQ (panel().statusLabel.getText(), "Added to Practice");
    EXPECT_EQ (setlists->memberships (song.id), juce::StringArray ("Practice"));
    EXPECT_EQ (selected().setlist, "Practice");
    panel().assignSetlist (song.id, "  Gig  ", "Practice"); // a move
    EXPECT_EQ (setlists->memberships (song.id), juce::StringArray ("Gig"));
    panel().assignSetlist (song.id, "   ", {}); // blank names do nothing
    EXPECT_EQ (setlists->getNumSetlists(), 2);
    panel().toggleSetlist (song.id, "Gig");
    EXPECT_EQ (panel().statusLabel.getText(), "Removed from Gig");
    EXPECT_TRUE (setlists->memberships (song.id).isEmpty());
    // Leaving every setlist keeps the Practice song.
    EXPECT_EQ (panel().library.songs.size(), 1u);

    // "New Setlist..." with an existing name joins that setlist.
    panel().promptNewSetlist (song.id, {});
    answerDialog (1, "Practice");
    EXPECT_EQ (setlists->memberships (song.id), juce::StringArray ("Practice"));
    EXPECT_EQ (setlists->getNumSetlists(), 2);
}

TEST_F (PracticeWindowTest, DeletingASongAsksFirstAndKeepsItsAudio)
{
    TONVIK_REQUIRE_DISPLAY();
    const auto audio = writeTone ("keep.wav", 1.0);
    auto keep = songWithTrack ("   ", audio);
    auto other = songWithTrack ("Other", audio);
    writeLibrary ({keep, other}, keep.id);
    auto& player = standalonePlayer;
    openWindow (player, true);
    panel().assignSetlist (keep.id, "Gig", {});
    ASSERT_EQ (panel().song()->id, keep.id);

    panel().promptDeleteSong (keep.id);
    auto* dialog = waitForDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (ThemedDialogs::messageOf (*dialog).contains ("\"this song\""));
    answerDialog (0);
    EXPECT_EQ (panel().library.songs.size(), 2u);

    panel().promptDeleteSong (keep.id);
    answerDialog (1);
    ASSERT_EQ (panel().library.songs.size(), 1u);
    EXPECT_EQ (panel().library.songs[0].id, other.id);
    EXPECT_TRUE (setlists->memberships (keep.id).isEmpty());
    EXPECT_FALSE (panel().library.recent.contains (keep.id));
    EXPECT_EQ (panel().selectedIndex, -1);
    EXPECT_TRUE (audio.existsAsFile());
}

TEST_F (PracticeWindowTest, ThePopupClickIsTheRightButtonOrCtrlWithTheLeft)
{
    TONVIK_REQUIRE_DISPLAY();
    auto song = songWithTrack ("Menus", writeTone ("menus.wav", 20.0));
    song.sections = {{"Intro", 0.0, 0}, {"Verse", 8.0, 1}};
    writeLibrary ({song});
    auto& player = standalonePlayer;
    openWindow (player, false);
    ASSERT_TRUE (waitForTrack());
    const auto menuOpen = []
    {
        for (auto& menu : CorvaleLookAndFeel::openMenuWindows())
            if (menu != nullptr)
                return true;
        return false;
    };
    struct Case
    {
        const char* name;
        int button;
        bool ctrl;
        double seconds;
        int y;
        bool menu;
    };
    const Case cases[] = {
        {"right button on a marker label", 3, false, 10.0, 20, true},
        {"Ctrl with the left button on a marker label", 1, true, 10.0, 20, true},
        {"Ctrl with the left button on the waveform", 1, true, 14.0, 150, true},
        {"plain left button on the waveform", 1, false, 14.0, 150, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (clickAt (waveformPoint (c.seconds, c.y), c.button, c.ctrl));
        EXPECT_EQ (tonvik::test::pumpUntil (menuOpen, c.menu ? 2000 : 300), c.menu);
        juce::PopupMenu::dismissAllActiveMenus();
        tonvik::test::pumpUntil ([&] { return !menuOpen(); }, 2000);
    }
    // The plain click set the cursor; no click added or moved a marker.
    EXPECT_NEAR (panel().waveform->cursorTime, 14.0, 0.1);
    EXPECT_EQ (selected().sections.size(), 2u);
}

// Backing tracks, PDFs and links chosen in the file dialog or dropped on the Practice window:
// tracks of every format play through the engine on JACK, files that cannot be played leave the
// song as it was, and dropped texts and files land where a guitarist expects.
#include "PracticeJackHarness.h"
#include "XdndSource.h"

#include "storage/UserProfileManager.h"
#include "support/FileDialogs.h"

#include <filesystem>

namespace
{
using practice_jack::convert;
using practice_jack::recordedFrequency;
using practice_jack::toneHz;
using tonvik::test::findButton;
using tonvik::test::findChild;

// The file dialog JUCE shows where the desktop offers none: the file is typed into its name
// field and "Open" is clicked with the pointer.
bool chooseInDialog (const juce::File& file)
{
    // The caller must already have asked for the chooser. It opens through the message loop, so
    // the loop is pumped until a modal component exists; without the wait, the lookups below would
    // find no dialog.
    auto& modal = *juce::ModalComponentManager::getInstance();
    if (!tonvik::test::pumpUntil ([&] { return modal.getNumModalComponents() > 0; }, 5000))
        return false;
    // Index 0 is the foremost modal component, so the chooser is found even when it stands over
    // another modal window.
    auto* dialog = modal.getModalComponent (0);
    auto* browser = findChild<juce::FileBrowserComponent> (*dialog);
    auto* open = findButton (*dialog, "Open");
    if (browser == nullptr || open == nullptr)
        return false;
    // The name field is resolved against the browser's root, so the path is given in two parts:
    // the folder as root, then the bare file name.
    browser->setRoot (file.getParentDirectory());
    browser->setFileName (file.getFileName());
    // The button's screen position is read only after the layout has come to rest, or the pointer
    // could click where "Open" no longer is.
    tonvik::test::waitUntilSettled (*dialog->getTopLevelComponent());
    // The dialog may be deleted while messages are pumped, and a raw pointer would then dangle.
    // The SafePointer turns null instead, which is also the sign that the dialog has closed. True
    // therefore means "closed", not "file accepted"; callers check the song themselves.
    juce::Component::SafePointer<juce::Component> alive (dialog);
    clickAt (open->getScreenBounds().getCentre());
    return tonvik::test::pumpUntil ([&] { return alive == nullptr; }, 5000);
}

using PracticeFilesJackTest = PracticeJackTest;
} // namespace

TEST_F (PracticeFilesJackTest, ChosenOrDroppedTracksOfEveryFormatBecomeTheSongsTrackAndPlay)
{
    TONVIK_REQUIRE_DISPLAY();
    TONVIK_REQUIRE_JACK();
    ASSERT_TRUE (interface.isOpen());
    // The engine runs before the window opens, because the window is given the engine's own player
    // and the tracks are heard through it.
    ASSERT_TRUE (interface.startEngine (engine));
    engine.setOutputMuted (false);

    PracticeSong song;
    song.title = "My own song";
    // The song starts without a track, so the first file fills an empty field and each later one
    // replaces the file before it.
    writeLibrary ({song}, song.id);
    openWindow (engine.practicePlayer, false);
    const auto wav = writeTone ("tone.wav", 2.0, toneHz);

    // The even positions use the dialog and the odd ones a drop: wav (0), flac (2) and mp3 (4) are
    // chosen, while aiff (1), ogg (3) and m4a (5) are dropped.
    int index = 0;
    for (const auto* extension : {"wav", "aiff", "flac", "ogg", "mp3", "m4a"})
    {
        SCOPED_TRACE (extension);
        // The WAV is used as it is: convert would derive the same path for "wav" and have ffmpeg
        // read and write one file.
        const auto file = juce::String (extension) == "wav" ? wav : convert (wav, extension);
        // convert returns an empty File when its tool fails, so a failed conversion stops the test
        // here and is not mistaken for a player that cannot read the format.
        ASSERT_TRUE (file.existsAsFile());
        // Half are chosen in the file dialog, half dropped on the window.
        if (index++ % 2 == 0)
        {
            clickAt (panel().getScreenBounds().getCentre());
            panel().chooseFile (false);
            ASSERT_TRUE (chooseInDialog (file));
        }
        else
            panel().filesDropped ({file.getFullPathName()}, 400, 300);
        // The path is in the song as soon as the choice or drop is handled, but the sound may
        // still be loading; hence waitForTrack before the length is read.
        ASSERT_EQ (selected().audio, file.getFullPathName());
        EXPECT_EQ (selected().title, "My own song");
        ASSERT_TRUE (waitForTrack());
        // Lossy encoders pad the stream, so the decoded length may differ a little from the two
        // seconds that were written.
        EXPECT_NEAR (engine.practicePlayer.durationSeconds.load(), 2.0, 0.06);
        panel().handlePlay();
        // Recording starts only once the position has moved, so the silence before playback does
        // not end up in the measurement.
        ASSERT_TRUE (tonvik::test::pumpUntil (
            [&] { return engine.practicePlayer.positionSeconds.load() > 0.05; }, 3000));
        ASSERT_TRUE (interface.record (300));
        // This also catches a track played at the wrong rate: 44.1 kHz samples run at 48 kHz would
        // sound at 480 Hz, far outside the 433 to 449 Hz allowed.
        EXPECT_NEAR (recordedFrequency (interface), toneHz, 8.0);
        panel().handleStop();
    }
    // Nothing here saves by hand. The panel writes its changes some time later and clears
    // dataDirty, and reading the file before that could show an older state.
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return !panel().dataDirty; }, 8000));
    // A second library object reads the file from disk, so the check does not lean on the panel's
    // copy in memory. The m4a came last, so its path is the one stored.
    PracticeLibrary stored (UserProfileManager::currentDirectory().getChildFile ("practice.xml"));
    stored.reload();
    EXPECT_TRUE (stored.songs.front().audio.endsWith (".m4a"));
}

TEST_F (PracticeWindowTest, TracksThatCannotBePlayedAreRefusedAndTheSongKeepsItsOwn)
{
    TONVIK_REQUIRE_DISPLAY();
    const auto good = writeTone ("good.wav", 1.0);
    auto song = songWithTrack ("Keeper", good);
    // The section is there to be lost: a refused file that still reset the song would change the
    // section count.
    song.sections.push_back ({"Verse", 0.25, -1});
    writeLibrary ({song}, song.id);
    openWindow (standalonePlayer);
    ASSERT_TRUE (waitForTrack());
    // Counted after the track has loaded, so the baseline is the state the song really has before
    // the first bad file.
    const auto sectionsBefore = selected().sections.size();

    const auto unreadable = home().getChildFile ("noise.wav");
    unreadable.replaceWithText ("this is not audio at all, only a text with a .wav name");
    const auto empty = home().getChildFile ("empty.flac");
    empty.create();
    const auto truncated = home().getChildFile ("cut.wav");
    {
        juce::MemoryBlock bytes;
        writeTone ("long.wav", 4.0).loadFileAsData (bytes);
        // The header still promises four seconds, but only a third of the bytes are there. The
        // file must be refused, not taken as a shorter track.
        truncated.replaceWithData (bytes.getData(), bytes.getSize() / 3);
    }
    const auto headerOnly = home().getChildFile ("header.mp3");
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (convert (writeTone ("short.wav", 1.0), "mp3").loadFileAsData (bytes));
        // Forty bytes are not enough for even one frame at 192 kbit/s, so the file starts like an
        // MP3 but holds nothing to decode.
        headerOnly.replaceWithData (bytes.getData(), 40);
    }
    // A 16-bit mono WAV whose header promises 70 million samples; the file is sparse.
    const auto oversized = home().getChildFile ("huge.wav");
    {
        juce::WavAudioFormat format;
        // release() gives up the stream because the writer that is created takes ownership of it.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (oversized.createOutputStream().release(), 8000.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> block (1, 8000);
        block.clear();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (block, 0, 8000));
        // Destroying the writer completes the header and closes the file; the bytes read back
        // below depend on that.
        writer.reset();
        juce::MemoryBlock bytes;
        oversized.loadFileAsData (bytes);
        // 70,000,000 frames of 2 bytes are 140,000,000 bytes. That passes the 64 million sample
        // limit, and at 8000 Hz it lasts 8750 seconds, so it passes the 20 minute limit too.
        const juce::uint32 frames = 70000000, dataBytes = frames * 2;
        auto* data = static_cast<char*> (bytes.getData());
        const char tag[] = "data";
        // The position of the data chunk is searched for because other chunks may come before it.
        // Its size field starts 4 bytes after the tag and its samples 8 bytes after it.
        const auto at = (int)(std::search (data, data + bytes.getSize(), tag, tag + 4) - data);
        // When the tag is missing, std::search returns the end and "at" equals the size; stopping
        // here keeps the memcpy below inside the block.
        ASSERT_LT (at, (int)bytes.getSize());
        std::memcpy (data + at + 4, &dataBytes, 4);
        // The RIFF size counts everything after its own first 8 bytes. With the tag at offset 36,
        // for example, the file is 140,000,044 bytes long and the field holds 140,000,036.
        const juce::uint32 riff = (juce::uint32) (at + 8) + dataBytes - 8;
        std::memcpy (data + 4, &riff, 4);
        oversized.replaceWithData (bytes.getData(), bytes.getSize());
        // The file is extended after its header is written back, since replacing the contents
        // would undo the new length. Its real size then matches the header, so it is refused for
        // its length and not as a cut file.
        std::filesystem::resize_file (oversized.getFullPathName().toStdString(),
                                      (std::uintmax_t)at + 8 + dataBytes);
    }

    const struct
    {
        juce::File file;
        const char* message;
    } cases[] = {
        {unreadable, "Could not read this audio file. Relink a WAV or another supported audio file."},
        {empty, "Could not read this audio file. Relink a WAV or another supported audio file."},
        {truncated, "Could not read this audio file. Relink a WAV or another supported audio file."},
        {headerOnly, "Could not read this audio file. Relink a WAV or another supported audio file."},
        {oversized, "This file is too long. Import a track under 20 minutes (64 million samples)."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        // Four cases expect the same message, so the label is emptied first; otherwise the text
        // left by one case would satisfy the next.
        panel().statusLabel.setText ({}, juce::dontSendNotification);
        panel().filesDropped ({c.file.getFullPathName()}, 300, 300);
        EXPECT_EQ (panel().statusLabel.getText(), c.message);
        EXPECT_EQ (selected().audio, good.getFullPathName());
        ASSERT_EQ (selected().sections.size(), sectionsBefore);
        EXPECT_EQ (panel().library.songs.size(), 1u);
    }
    // Dropped together, the playable one becomes a song and the others are refused.
    panel().filesDropped ({unreadable.getFullPathName(), writeTone ("other.wav", 1.0).getFullPathName()}, 300,
                          300);
    // The count goes from 1 to 2: "Keeper" stays, the readable file adds one song, and the refused
    // one leaves no empty entry behind.
    ASSERT_EQ (panel().library.songs.size(), 2u);
    EXPECT_EQ (selected().title, "other");
}

TEST_F (PracticeWindowTest, DroppedTextsFilesAndShortcutsLandInTheSongTheyBelongTo)
{
    TONVIK_REQUIRE_DISPLAY();
    PracticeSong song;
    song.title = "Target";
    writeLibrary ({song}, song.id);
    openWindow (standalonePlayer);
    auto& p = panel();

    // Texts dragged from a browser or an editor: accepted links go to the lesson or tab field.
    const struct
    {
        const char* text;
        const char* lesson;
        const char* tab;
    } texts[] = {
        {"example.com/tabs/song", "", "https://example.com/tabs/song"},
        {"tabs.example.org:8080/x?y=1", "", "https://tabs.example.org:8080/x?y=1"},
        {"My favourite lesson\nhttp://www.youtube.com/watch?v=abc", "http://www.youtube.com/watch?v=abc", ""},
        {"https://youtu.be/abcdefghijk", "https://youtu.be/abcdefghijk", ""},
        {"localhost/tabs", "", ""},
        {"example.com:port/x", "", ""},
        {"example..com/x", "", ""},
        {"-example.com/x", "", ""},
        {"example.c/x", "", ""},
        {"example.c0m/x", "", ""},
        {"just some words", "", ""},
    };
    for (const auto& t : texts)
    {
        SCOPED_TRACE (t.text);
        // Both fields are emptied for each row, so a link accepted earlier cannot hide that a
        // later text was put in the wrong field or in none.
        p.song()->youtubeUrl.clear();
        p.song()->tabUrl.clear();
        // The answer given during the drag must agree with the drop. Refused texts are dropped all
        // the same, to show that textDropped checks them itself.
        EXPECT_EQ (p.isInterestedInTextDrag (t.text),
                   juce::String (t.lesson).isNotEmpty() || juce::String (t.tab).isNotEmpty());
        p.textDropped (t.text, 200, 200);
        EXPECT_EQ (p.song()->youtubeUrl, t.lesson);
        EXPECT_EQ (p.song()->tabUrl, t.tab);
    }

    // An internet shortcut written in lower case, two PDFs (the first is linked) and a file of
    // another type (ignored).
    const auto shortcut = home().getChildFile ("lesson.url");
    shortcut.replaceWithText ("[InternetShortcut]\nurl=https://www.youtube.com/watch?v=zzz\n");
    // The upper-case extension makes the second file a PDF as well, so the check below shows that
    // the first wins, not that the second went unrecognised.
    const auto first = home().getChildFile ("first.pdf"), second = home().getChildFile ("second.PDF");
    first.replaceWithText ("%PDF-1.4\n");
    second.replaceWithText ("%PDF-1.4\n");
    const auto other = home().getChildFile ("notes.txt");
    other.replaceWithText ("notes");
    // Alone, the text file is not accepted for dragging; among usable files it must not spoil the
    // drop.
    EXPECT_FALSE (p.isInterestedInFileDrag ({other.getFullPathName()}));
    p.filesDropped ({shortcut.getFullPathName(), first.getFullPathName(), second.getFullPathName(),
                     other.getFullPathName()},
                    200, 200);
    EXPECT_EQ (p.song()->youtubeUrl, "https://www.youtube.com/watch?v=zzz");
    EXPECT_EQ (p.song()->pdf, first.getFullPathName());

    // Three tracks make three songs named after their files, the first one selected.
    p.filesDropped ({writeTone ("one.wav", 0.5).getFullPathName(),
                     writeTone ("two.wav", 0.5).getFullPathName(),
                     writeTone ("three.wav", 0.5).getFullPathName()},
                    200, 200);
    // "Target" has no track, yet it is not filled: three songs are added behind it, which makes
    // four, with "three" at index 3.
    ASSERT_EQ (p.library.songs.size(), 4u);
    EXPECT_EQ (p.song()->title, "one");
    EXPECT_EQ (p.library.songs[3].title, "three");

    // With no song selected a dropped link makes "New song" and opens the manager.
    p.selectSong (-1);
    p.textDropped ("https://tabs.example.net/riff", 200, 200);
    ASSERT_NE (p.song(), nullptr);
    EXPECT_EQ (p.song()->title, "New song");
    EXPECT_EQ (p.song()->tabUrl, "https://tabs.example.net/riff");
    EXPECT_TRUE (p.managerShown);
}

TEST_F (PracticeWindowTest, TheTrackMenuAndTheRemovalsClearOnlyWhatTheyName)
{
    TONVIK_REQUIRE_DISPLAY();
    const auto track = writeTone ("track.wav", 1.0);
    auto song = songWithTrack ("Linked", track);
    song.pdf = home().getChildFile ("tab.pdf").getFullPathName();
    song.youtubeUrl = "https://www.youtube.com/watch?v=abc";
    song.tabUrl = "https://tabs.example.com/a";
    song.sections.push_back ({"Intro", 0.1, -1});
    song.loopA = 0.2;
    song.loopB = 0.6;
    writeLibrary ({song}, song.id);
    openWindow (standalonePlayer);
    // The track must be loaded before it is removed, so that clearAudio takes away a track in use
    // and not one still on its way.
    ASSERT_TRUE (waitForTrack());
    auto& p = panel();

    // The argument picks the link: true clears the lesson and must leave the tab link alone.
    p.clearWebLink (true);
    EXPECT_TRUE (p.song()->youtubeUrl.isEmpty());
    EXPECT_EQ (p.song()->tabUrl, "https://tabs.example.com/a");
    p.clearPdf();
    EXPECT_TRUE (p.song()->pdf.isEmpty());
    p.clearAudio();
    EXPECT_TRUE (p.song()->audio.isEmpty());
    // Sections and loop points are times within the track, so they go with it.
    EXPECT_TRUE (p.song()->sections.empty());
    // A loop exists only while A lies before B, so the check accepts any cleared pair, whatever
    // values it holds.
    EXPECT_FALSE (p.song()->loopA < p.song()->loopB);
    // Removing the track only unlinks it; the user's file stays on disk.
    EXPECT_TRUE (track.existsAsFile());
    // Without a track the learn cards stand over the waveform.
    EXPECT_TRUE (p.lessonCard.isVisible());
    EXPECT_TRUE (p.tabCard.isVisible());
    // The tab link was never cleared, so the card offers to open it.
    EXPECT_EQ (p.tabCard.title, "OPEN TAB");
}

TEST_F (PracticeWindowTest, AFileDraggedFromAnotherXClientBecomesTheSongsTrack)
{
    TONVIK_REQUIRE_DISPLAY();
    PracticeSong song;
    song.title = "Dropped on";
    writeLibrary ({song}, song.id);
    openWindow (standalonePlayer);
    const auto track = writeTone ("from the file manager.wav", 1.0);

    auto* peer = window->getPeer();
    ASSERT_NE (peer, nullptr);
    // The drop position is in screen coordinates, because the source is a separate X client that
    // knows nothing of the window's own.
    const auto at = panel().waveform->getScreenBounds().getCentre();
    // The native handle is the X window id, which the source needs to address its messages. The
    // path goes as a file URL ended by CR LF, as a URI list requires, and the spaces in the name
    // arrive escaped, so the panel has to decode them.
    tonvik::test::XdndSource source ((unsigned long)(juce::pointer_sized_int)peer->getNativeHandle(), at.x,
                                     at.y, juce::URL (track).toString (false).toStdString() + "\r\n");
    ASSERT_TRUE (
        tonvik::test::pumpUntil ([&] { return selected().audio == track.getFullPathName(); }, 15000));
    EXPECT_TRUE (waitForTrack());
    // The flag set while something hovers must be cleared by the drop as well, not only when the
    // drag leaves.
    EXPECT_FALSE (panel().dragOver);
}

TEST_F (PracticeWindowTest, TheChoosersOpenBesideTheSongsFilesOrInTheUsersOwnFolders)
{
    TONVIK_REQUIRE_DISPLAY();
    PracticeSong song;
    song.title = "Chooser";
    writeLibrary ({song}, song.id);
    openWindow (standalonePlayer);
    auto& p = panel();
    const auto userHome = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    // Both folders are deleted just below, so the test stops here unless they lie under the home
    // folder.
    ASSERT_TRUE (music.isAChildOf (userHome) && documents.isAChildOf (userHome)) << "the test's own home";

    // Nothing linked and no Music or Documents folder: the home folder, never the working folder.
    music.deleteRecursively();
    documents.deleteRecursively();
    // False asks for the track chooser's folder and true for the PDF chooser's.
    EXPECT_EQ (p.chooserStartFolder (false), userHome);
    EXPECT_EQ (p.chooserStartFolder (true), userHome);

    ASSERT_TRUE (music.createDirectory() && documents.createDirectory());
    const auto tracks = userHome.getChildFile ("tracks"), tabs = userHome.getChildFile ("tabs");
    ASSERT_TRUE (tracks.createDirectory() && tabs.createDirectory());
    const struct
    {
        // A linked file that is gone still leads to its folder while that exists, so "gone.wav"
        // opens in "tracks". A missing folder falls back to Music, and a bare "solo.pdf", which
        // names no folder, to Documents.
        juce::String audio, pdf;
        juce::File trackFolder, pdfFolder;
    } cases[] = {
        {{}, {}, music, documents},
        {tracks.getChildFile ("gone.wav").getFullPathName(), tabs.getChildFile ("solo.pdf").getFullPathName(),
         tracks, tabs},
        {userHome.getChildFile ("no/such/folder/a.wav").getFullPathName(), "solo.pdf", music, documents},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.audio + " | " + c.pdf);
        p.song()->audio = c.audio;
        p.song()->pdf = c.pdf;
        EXPECT_EQ (p.chooserStartFolder (false), c.trackFolder);
        EXPECT_EQ (p.chooserStartFolder (true), c.pdfFolder);
    }
}

// With its selected song deleted the Practice Manager's form is covered, but the backing track's
// chooser still works: the chosen file becomes a new, selected song. A click elsewhere on the
// cover still takes the keyboard, so typing reaches no shortcut.
TEST_F (PracticeWindowTest, AnEmptiedManagerStillChoosesAudioIntoANewSong)
{
    TONVIK_REQUIRE_DISPLAY();
    PracticeSong song;
    song.title = "Gone soon";
    writeLibrary ({song}, song.id);
    openWindow (standalonePlayer);
    auto& p = panel();
    p.showManager (true);
    ASSERT_TRUE (tonvik::test::waitUntilUnderPointer (p.removeSongButton));
    ASSERT_TRUE (clickAt (p.removeSongButton.getScreenBounds().getCentre()));
    ASSERT_NE (waitForDialog(), nullptr);
    EXPECT_EQ (waitForDialog()->getName(), "Delete Song");
    // Answer 1 confirms the deletion; the checks below need the library to be empty.
    answerDialog (1);
    ASSERT_EQ (p.song(), nullptr);
    ASSERT_TRUE (p.library.songs.empty());
    ASSERT_TRUE (p.noSongCover.isShowing());

    // Both controls lie under the cover, so a click aimed at them must reach the cover instead.
    for (auto* elsewhere : std::initializer_list<juce::Component*>{&p.titleEditor, &p.setlistButton})
    {
        // Focus goes back to the panel before each click, so the second pass cannot succeed on the
        // focus left by the first.
        p.grabKeyboardFocus();
        ASSERT_TRUE (clickAt (elsewhere->getScreenBounds().getCentre()));
        EXPECT_TRUE (tonvik::test::pumpUntil ([&] { return p.noSongCover.hasKeyboardFocus (false); }, 3000));
    }

    const auto track = writeTone ("Harbour Lights.wav", 1.0);
    ASSERT_TRUE (tonvik::test::waitUntilUnderPointer (p.chooseAudioButton));
    ASSERT_TRUE (clickAt (p.chooseAudioButton.getScreenBounds().getCentre()));
    ASSERT_TRUE (chooseInDialog (track));
    // The library was empty, so exactly one song proves that the choice created it, and its title
    // is the file name without the extension.
    ASSERT_EQ (p.library.songs.size(), 1u);
    ASSERT_NE (p.song(), nullptr);
    EXPECT_EQ (p.song()->title, "Harbour Lights");
    EXPECT_EQ (p.song()->audio, track.getFullPathName());
    EXPECT_EQ (p.songList.getSelectedRow(), 0);
    EXPECT_FALSE (p.noSongCover.isVisible());
}

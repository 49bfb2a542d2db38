// Renders the PRACTICE window into PNG sheets for review, with a generated backing track loaded,
// a loop set and section markers:
//   PracticeWindowSheet <output folder>
// Sheets: practice-full (the full window), practice-compact (the compact panel), practice-manager
// (the Practice Manager of the same song), practice-manager-empty (the Manager with no song
// chosen), practice-learn-cards (a song without a track),
// practice-catalogue (the song catalogue view) and practice-import (the web-loop import dialog).
#include "look/CorvaleLookAndFeel.h"
#include "practice/PracticeLibrary.h"
#include "practice_window/PracticeComponent.h"
#include "practice_window/PracticeComponentParts.h"
#include "storage/SetlistManager.h"
#include "storage/UserProfileManager.h"
#include "ReviewSheet.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

namespace
{
// A 40 s track whose loudness swells and falls, so the waveform has a shape.
juce::File writeTrack (const juce::File& folder)
{
    const auto file = folder.getChildFile ("Backing Track.wav");
    const double rate = 22050.0;
    // 22050 × 40 gives 882000 frames, and dividing the index by the same rate below turns it back
    // into seconds.
    const int frames = (int)(rate * 40.0);
    juce::AudioBuffer<float> buffer (2, frames);
    for (int i = 0; i < frames; ++i)
    {
        const double t = i / rate;
        // The three terms keep the envelope between -0.10 and 0.60, so the 110 Hz tone cannot clip
        // in the 16-bit file. A negative value only flips the phase.
        const double envelope =
            0.25 + 0.2 * std::sin (t * 0.6) + 0.15 * std::sin (t * 5.0) * std::sin (t * 0.23);
        const float sample = (float)(envelope * std::sin (juce::MathConstants<double>::twoPi * 110.0 * t));
        buffer.setSample (0, i, sample);
        buffer.setSample (1, i, sample * 0.8f);
    }
    // An output stream on an existing file appends to it, so an old track has to go first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // The writer takes over the released stream. Its destruction on return closes the file, so the
    // WAV is complete before the caller hands out its path.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), rate, 2, 16, {}, 0));
    if (writer == nullptr || !writer->writeFromAudioSampleBuffer (buffer, 0, frames))
        return {};
    return file;
}

// Polls for up to 400 × 25 ms, about 10 s, running the message loop so that loading can progress.
// An empty thumbnail also counts as fully loaded, hence the extra test for a length above zero.
bool settle (PracticeComponent& panel)
{
    for (int i = 0; i < 400; ++i)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (25);
        if (!panel.player.loading && panel.thumbnail.isFullyLoaded() &&
            panel.thumbnail.getTotalLength() > 0.0)
            return true;
    }
    return false;
}

// Writes the sheets into the folder: 0, or 1 when one was not written.
int renderSheets (const juce::File& folder)
{
    const auto home = folder.getChildFile ("home");
    // Once set to 1 this stays 1, but the sheets after a failed one are still rendered.
    int result = 0;
    {
        const auto track = writeTrack (home);
        PracticeSong song;
        song.title = "Midnight Run";
        song.artist = "The Practice Band";
        song.audio = track.getFullPathName();
        song.youtubeUrl = "https://www.youtube.com/watch?v=example";
        song.rating = 3;
        song.loopA = 12.0;
        song.loopB = 24.0;
        song.looping = true;
        song.sections = {{"Intro", 0.0, 0}, {"Verse", 8.0, 0}, {"Chorus", 16.0, 1}, {"Solo", 28.0, 2}};
        PracticeSong other;
        other.title = "Slow Blues in A";
        other.artist = "Standards";
        other.rating = 1;
        other.tabUrl = "https://example.com/tab";
        PracticeLibrary library (UserProfileManager::currentDirectory().getChildFile ("practice.xml"));
        // The order matters: selectSong below picks by index, 0 being the song with the track and
        // 1 the one without.
        library.songs = {song, other};
        library.selected = song.id;
        library.save();

        PracticePlayer player;
        SetlistManager setlists;
        PracticeComponent panel (player);
        panel.getPresetNames = [] { return juce::StringArray{"Clean", "Crunch", "Lead"}; };
        panel.getHostSceneNames = [] { return juce::StringArray{"Rhythm", "Chorus", "Lead", ""}; };
        panel.getCurrentHostScene = [] { return 0; };
        panel.bindSetlists (setlists);
        panel.assignSetlist (song.id, "Friday Gig", {});
        panel.setCompactMode (false);
        panel.initialise();
        panel.setSize (1040, 580);
        if (!settle (panel))
        {
            std::cerr << "The backing track did not load\n";
            result = 1;
        }
        // The state is set by hand to agree with the song: 17.5 s lies in section 2, Chorus, which
        // runs from 16 to 28 s, and inside the 12 to 24 s loop.
        panel.currentSection = 2;
        panel.waveform->cursorTime = 14.0;
        panel.player.positionSeconds = 17.5;
        panel.player.playing = true;
        panel.resized();
        if (!ReviewSheet::write (panel, folder.getChildFile ("practice-full.png")))
            result = 1;

        panel.showManager (true);
        panel.setSize (1040, 620);
        if (!ReviewSheet::write (panel, folder.getChildFile ("practice-manager.png")))
            result = 1;
        panel.selectSong (-1);
        if (!ReviewSheet::write (panel, folder.getChildFile ("practice-manager-empty.png")))
            result = 1;
        // The empty Manager sheet left no song selected, so the first one is chosen again and its
        // track awaited before the compact sheet.
        panel.selectSong (0);
        settle (panel);
        panel.showManager (false);

        panel.setCompactMode (true);
        panel.setSize (720, 190);
        settle (panel);
        // Set again after settle, directly before the snapshot, because the song was reselected
        // and the message loop has run since the full sheet.
        panel.player.positionSeconds = 17.5;
        panel.player.playing = true;
        if (!ReviewSheet::write (panel, folder.getChildFile ("practice-compact.png")))
            result = 1;
        panel.player.playing = false;

        panel.setCompactMode (false);
        panel.setSize (1040, 580);
        // No settle here: this song has no audio, and settle waits for a thumbnail with a length.
        panel.selectSong (1);
        panel.resized();
        if (!ReviewSheet::write (panel, folder.getChildFile ("practice-learn-cards.png")))
            result = 1;

        // triggerClick only posts the click, so the message loop must run before the catalogue is
        // open.
        panel.songExplorerButton.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        // The combo box reports its change asynchronously, so the loop runs once more before the
        // snapshot.
        panel.songExplorer.levelBox.setSelectedId (5);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        if (!ReviewSheet::write (panel, folder.getChildFile ("practice-catalogue.png")))
            result = 1;
        panel.songExplorer.onBack();

        PracticeWebLoop loop;
        juce::String error;
        // The title and artist match the song selected above. The loop lasts 82 - 75.5 = 6.5 s, or
        // about 8.7 s at the 0.75 rate.
        PracticeWebImport::parseJson (
            R"({"schema": "tonvik.practice.loop", "version": 1, "provider": "youtube", "videoId": "dQw4w9WgXcQ",
"sourceUrl": "https://www.youtube.com/watch?v=dQw4w9WgXcQ", "title": "Slow Blues in A", "artist": "Standards",
"loopName": "Turnaround", "notes": "Slow it down first", "contentType": "song", "startSeconds": 75.5,
"endSeconds": 82, "playbackRate": 0.75})",
            loop, error);
        panel.importWebLoop (loop);
        // A dialog that did not open counts as a sheet not written.
        if (panel.importDialog == nullptr ||
            !ReviewSheet::write (*panel.importDialog, folder.getChildFile ("practice-import.png")))
            result = 1;
        if (auto* dialog = dynamic_cast<juce::AlertWindow*> (panel.importDialog.getComponent()))
            dialog->exitModalState (0);
        // This is the shared settle, not the one above: it lets the dismissed dialog finish while
        // the panel still exists, since the panel is destroyed at the end of this block.
        ReviewSheet::settle();
    }
    return result;
}
} // namespace

int main (int argc, char* argv[])
{
    // The library lives in the profile: a profile of the sheet's own.
    return ReviewSheet::run (argc, argv, "PracticeWindowSheet", renderSheets);
}

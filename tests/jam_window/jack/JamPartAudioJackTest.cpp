// Audio files put on the Jam window's parts play on the real JACK output bar by bar, and a mix
// sent to PRACTICE becomes a Practice song that plays there.
#include "../JamPartFiles.h"
#include "JamJackFixture.h"
#include "engine/JackTestClient.h"
#include "jam/JamUiPreferences.h"
#include "jam/RiffRecorder.h"
#include "jam_window/JamShortcuts.h"
#include "jam_window/RiffRecorderComponent.h"
#include "look/CorvaleLookAndFeel.h"
#include "practice_window/PracticeComponent.h"
#include "storage/UserMediaPaths.h"
#include "support/TestSupport.h"
#include "support/Waits.h"
#include "tools/Metronome.h"

#include <cmath>

namespace
{
using R = RiffRecorder;
using jam_parts::pointOn;
using tonvik::test::JackTestClient;
using tonvik::test::pumpUntil;

// One second of a sine at the given rate in the given format, by the framework's writers.
juce::File writeTone (const juce::File& file, double rate, double frequency)
{
    // The frame count equals the rate, so each file lasts one second whatever its rate: 96000
    // frames at 96 kHz, 44100 at 44.1 kHz.
    const int n = (int)rate;
    juce::AudioBuffer<float> audio (2, n);
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 2; ++c)
            audio.setSample (
                c, i, 0.5f * (float)std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));
    std::unique_ptr<juce::AudioFormat> format;
    if (file.hasFileExtension ("flac"))
        format = std::make_unique<juce::FlacAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();
    // A FileOutputStream on an existing file starts at its end, so a leftover file would keep its
    // old header and audio in front of the new.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    // 24 bits, stereo. The writer takes over the stream only when it is created, so until then the
    // unique_ptr keeps ownership and frees the stream on the early return.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), rate, 2, 24, {}, 0));
    if (writer == nullptr)
        return {};
    stream.release();
    // The writer is destroyed as the function returns, which completes the file before the caller
    // opens it. A failed write gives an empty File, which the caller's existsAsFile check catches.
    return writer->writeFromAudioSampleBuffer (audio, 0, n) ? file : juce::File();
}

using JamPartAudioJackTest = JamJackTest;

} // namespace

TEST_F (JamPartAudioJackTest, FilesOnBothPartsPlayBarByBarAtTheDeviceRate)
{
    TONVIK_REQUIRE_DISPLAY();
    TONVIK_REQUIRE_JACK();
    // The client's own 440 Hz sine has zero amplitude, so any 440 Hz in the output comes from part
    // A's file.
    JackTestClient interface (440.0f, 0.0f, 4);
    ASSERT_TRUE (interface.isOpen());
    AudioEngine engine;
    ASSERT_TRUE (interface.startEngine (engine));
    engine.setOutputMuted (false);
    engine.getTransport().setBpm (240.0); // a bar is one second
    auto& looper = engine.getRiffRecorder();
    const auto rate = interface.getSampleRate();

    // The window belongs to the fixture and would outlive the local engine it works on. Declared
    // after the engine, the guard closes the window first, also when an ASSERT leaves the test
    // early.
    const juce::ScopeGuard closeWindow{[this] { window.reset(); }};
    auto& w = open (engine);
    w.setFormHasSectionB (true);
    looper.setDrumsEnabled (R::sectionA, false);
    looper.setDrumsEnabled (R::sectionB, false);
    // A bar of 440 Hz at a rate other than the device's, and a bar of 880 Hz as 96 kHz FLAC.
    const auto fileA =
        writeTone (home().getChildFile ("low.wav"), rate == 44100.0 ? 48000.0 : 44100.0, 440.0);
    const auto fileB = writeTone (home().getChildFile ("high.flac"), 96000.0, 880.0);
    ASSERT_TRUE (fileA.existsAsFile() && fileB.existsAsFile());
    // The answer comes at once from inside the call, without a dialog. The lambda refers to fileA,
    // which lives until the test ends.
    w.chooseFile = [&fileA] (const RiffRecorderComponent::FileRequest&,
                             std::function<void (juce::File)> answer) { answer (fileA); };
    w.chooseFileForPart (R::sectionA);
    // Part A gets its file through the chooser and part B through a drop, so both ways in are
    // covered.
    const auto p = pointOn (w, 1);
    w.filesDropped ({fileB.getFullPathName()}, p.x, p.y);
    // No messages are pumped before these checks, so both files must be loaded by the time the
    // calls return.
    ASSERT_EQ (looper.getBars (R::sectionA), 1) << looper.getContentSamples (R::sectionA) << " at " << rate;
    ASSERT_EQ (looper.getBars (R::sectionB), 1);
    // Content is counted in device samples: on a 48 kHz device the 96000 frames of the FLAC become
    // 48000. Two samples are allowed for rounding.
    EXPECT_NEAR (looper.getContentSamples (R::sectionA), rate, 2);
    EXPECT_NEAR (looper.getContentSamples (R::sectionB), rate, 2);
    EXPECT_EQ (looper.getPlayMode(), R::aThenB);

    w.handlePlay();
    ASSERT_TRUE (pumpUntil ([&] { return looper.isPlaying(); }, 2000));
    ASSERT_TRUE (interface.waitForAudio (2000));
    // With one-second bars, 3.5 seconds span at least three bar lines wherever the recording
    // starts, one more than the two changes required below.
    ASSERT_TRUE (interface.record (3500));
    w.handleStop();

    // Each 50 ms of the output is A's tone or B's; the tone changes every bar, on the bar.
    const auto& out = interface.channel (0);
    // At 48 kHz this is 2400 samples, 20 windows to a bar. Each window holds whole cycles of both
    // tones, 22 of A's and 44 of B's.
    const int hop = (int)(rate / 20);
    std::vector<int> heard;
    for (int start = 0; start + hop <= interface.getNumRecorded(); start += hop)
    {
        const auto low = JackTestClient::amplitudeAt (out, start, hop, 440.0, rate);
        const auto high = JackTestClient::amplitudeAt (out, start, hop, 880.0, rate);
        // 0 stands for A, 1 for B and -1 for neither. A tone must exceed 0.05 and be four times
        // the other, so silence counts as neither.
        heard.push_back (low > 0.05f && low > 4.0f * high ? 0 : high > 0.05f && high > 4.0f * low ? 1 : -1);
    }
    // A window across a bar line hears both tones and counts for neither.
    std::vector<int> changes;
    int last = -1;
    for (size_t i = 0; i < heard.size(); ++i)
    {
        // Skipping keeps the last clear tone: 0, 0, -1, 1 gives a single change, at index 3.
        if (heard[i] < 0)
            continue;
        if (last >= 0 && heard[i] != last)
            changes.push_back ((int)i);
        last = heard[i];
    }
    juce::String seen;
    for (auto h : heard)
        seen << (h < 0 ? "." : h == 0 ? "a" : "b");
    ASSERT_GE (changes.size(), 2u) << "both parts are heard, one after the other: " << seen << " peak "
                                   << interface.peak (0);
    // Only distances between changes are measured, because the recording may start in mid-bar.
    // Changes at 7, 27 and 47 pass; one window of slack covers a bar line that falls inside a
    // window.
    for (size_t i = 1; i < changes.size(); ++i)
        EXPECT_NEAR (changes[i] - changes[i - 1], 20, 1) << "a part lasts one bar";
    int unclear = 0;
    for (auto h : heard)
        unclear += h < 0 ? 1 : 0;
    EXPECT_LE (unclear, (int)changes.size() + 2) << "only the windows across a bar line mix the two";
}

TEST_F (JamPartAudioJackTest, AMixSentToPracticeBecomesASongThatPlays)
{
    TONVIK_REQUIRE_DISPLAY();
    TONVIK_REQUIRE_JACK();
    JackTestClient interface (440.0f, 0.0f, 1);
    ASSERT_TRUE (interface.isOpen());
    AudioEngine engine;
    ASSERT_TRUE (interface.startEngine (engine));
    engine.setOutputMuted (false);
    engine.getTransport().setBpm (120.0);
    auto& looper = engine.getRiffRecorder();
    const auto rate = interface.getSampleRate();

    PracticeComponent practice (engine.practicePlayer);
    practice.setCompactMode (true);
    practice.initialise();
    const auto songsBefore = practice.library.songs.size();

    // The window's hook refers to the local practice, so this guard comes after it and closes the
    // window while practice still exists.
    const juce::ScopeGuard closeWindow{[this] { window.reset(); }};
    auto& w = open (engine);
    w.onSendMixToPractice =
        [&practice] (const juce::File& mix, const juce::String& jam, const juce::String& preset)
    { return practice.addJamMix (mix, jam, preset).isNotEmpty(); };
    w.getCurrentPresetName = [] { return juce::String ("Clean"); };
    // Four beats at 120 BPM last two seconds, the duration expected of the song below.
    const int bar = (int)(rate * 2.0);
    std::vector<float> take ((size_t)bar);
    for (int i = 0; i < bar; ++i)
        take[(size_t)i] = 0.4f * (float)std::sin (juce::MathConstants<double>::twoPi * 660.0 * i / rate);
    ASSERT_TRUE (looper.restoreSectionContent (R::sectionA, take.data(), take.data(), bar, 1));
    looper.setDrumsEnabled (R::sectionA, false);

    w.sendMixToPractice();
    auto& modal = *juce::ModalComponentManager::getInstance();
    ASSERT_TRUE (pumpUntil ([&] { return modal.getNumModalComponents() > 0; }, 3000));
    auto* prompt = dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (0));
    ASSERT_NE (prompt, nullptr);
    EXPECT_EQ (prompt->getName(), "Name this jam");
    prompt->getTextEditor ("name")->setText ("Sunday Jam");
    // Modal callbacks are delivered by the message loop, so the messages are drained before the
    // result is checked.
    prompt->exitModalState (1);
    tonvik::test::drainMessages();
    EXPECT_EQ (w.getStatusText(), "Added to Practice  Sunday Jam");

    // The new song: titled after the jam, by "Jam", the mix as its track, the preset linked.
    ASSERT_EQ (practice.library.songs.size(), songsBefore + 1);
    const auto song = practice.library.songs.back();
    EXPECT_EQ (song.title, "Sunday Jam");
    EXPECT_EQ (song.artist, "Jam");
    EXPECT_EQ (song.preset, "Clean");
    EXPECT_EQ (juce::File (song.audio),
               UserMediaPaths::jamSubfolder (true).getChildFile ("Sunday Jam/Sunday Jam-practice.wav"));
    EXPECT_EQ (practice.statusLabel.getText(), "Added from Jam: Sunday Jam");

    // Selected and played in PRACTICE, the jam's 660 Hz take is what the output plays.
    practice.selectSong ((int)practice.library.songs.size() - 1);
    // Not loading is also true of a player that holds no song, so a positive duration is required
    // too.
    ASSERT_TRUE (pumpUntil (
        [&] { return !engine.practicePlayer.loading && engine.practicePlayer.durationSeconds.load() > 0.0; },
        15000));
    EXPECT_NEAR (engine.practicePlayer.durationSeconds.load(), 2.0, 0.01);
    practice.handlePlay();
    // Waiting until the position moves keeps the start-up silence out of the 300 ms recorded,
    // which fit well within the two-second song.
    ASSERT_TRUE (pumpUntil ([&] { return engine.practicePlayer.positionSeconds.load() > 0.05; }, 3000));
    ASSERT_TRUE (interface.record (300));
    EXPECT_GT (
        JackTestClient::medianAmplitudeAt (interface.channel (0), 0, interface.getNumRecorded(), 660.0, rate),
        0.05f);
    practice.handleStop();
}

// Part audio files and the mix render, read back through a real WAV reader.
#include "core/SaveFileName.h"
#include "practice/PracticeAudioFiles.h"
#include "support/LyingAudioFiles.h"
#include "support/TestSupport.h"

#include "jam/RiffRecorder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

using R = RiffRecorder;

namespace
{
// What a file really contains, as the reader reports it. ok stays false unless the header was
// accepted and the samples were read.
struct Wav
{
    bool ok = false;
    double rate = 0.0;
    int channels = 0, bits = 0;
    bool floating = false;
    juce::AudioBuffer<float> audio;
};

Wav readWav (const juce::File& file)
{
    Wav w;
    juce::WavAudioFormat format;
    // The stream is released to the format, which deletes it if opening fails because of the final
    // true; otherwise the reader owns it.
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return w;
    w.rate = reader->sampleRate;
    w.channels = (int)reader->numChannels;
    w.bits = (int)reader->bitsPerSample;
    w.floating = reader->usesFloatingPointData;
    // The buffer is sized from the header before reading, so the later sample counts are those the
    // file declares.
    w.audio.setSize (w.channels, (int)reader->lengthInSamples);
    w.ok = reader->read (&w.audio, 0, w.audio.getNumSamples(), 0, true, true);
    return w;
}

// A part's file: the signal on the left, half of it on the right.
bool writeWav (const juce::File& file, double rate, int channels, int frames,
               const std::function<float (int)>& sample)
{
    // The unequal channels make a swapped, summed or duplicated channel visible. A mono file has
    // only channel 0 and so holds the full signal.
    return tonvik::test::writeWav (file, rate, channels, frames,
                                   [&] (int c, int i) { return sample (i) * (c == 0 ? 1.0f : 0.5f); });
}

// A prepared looper at 120 BPM 4/4 (4 bars = 384000 samples at 48 kHz) whose part holds the
// given samples of the signal on the left and half of it on the right.
struct Looper
{
    // prepare sets the engine's rate and channel count and has to run before a part is filled, so
    // the constructor does it.
    explicit Looper (int channels = 2, double rate = 48000.0) { recorder.prepare (rate, 256, channels); }

    // Puts audio into a part without recording it in real time. A failed ASSERT here ends only
    // this helper, not the calling test, though the test is still marked as failed.
    void fill (R::Section section, int samples, int bars, const std::function<float (int)>& signal)
    {
        std::vector<float> left ((size_t)samples), right ((size_t)samples);
        for (int i = 0; i < samples; ++i)
        {
            left[(size_t)i] = signal (i);
            right[(size_t)i] = 0.5f * signal (i);
        }
        ASSERT_TRUE (recorder.restoreSectionContent (section, left.data(), right.data(), samples, bars));
    }

    R recorder;
};

// Repeats every 1000 samples from -0.5 to 0.499: ramp (1234) is 0.234 - 0.5 = -0.266. It stays
// within full scale, and as the part files hold 32-bit floats the tests can compare it exactly.
float ramp (int i)
{
    return (float)(i % 1000) / 1000.0f - 0.5f;
}
} // namespace

class RiffRecorderFilesTest : public TempHomeTest
{
};

TEST_F (RiffRecorderFilesTest, PartFilesAreFloatWavsAtTheEngineRateWithTheRightLength)
{
    struct Case
    {
        const char* name;
        int channels;
        double rate;
        // Chooses between the loop and the recording: false writes the current bars, true writes
        // everything the part holds, even beyond its bars.
        bool wholeContent;
        int expectedSamples;
        // The part's name after the write. In these cases a loop export takes over the target's
        // file name as it was given, while writing the whole content leaves the default "Loop A".
        const char* label;
    };
    // 400000 samples recorded as 4 bars, then the bars cut to 2 (a loop of 192000 samples).
    const Case cases[] = {
        {"export.aiff", 2, 48000.0, false, 192000, "export.aiff"},
        {"export", 1, 48000.0, false, 192000, "export"},
        {"jam-a", 2, 44100.0, true, 400000, "Loop A"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Looper looper (c.channels, c.rate);
        looper.fill (R::sectionA, 400000, 4, ramp);
        // Shortening the bars cuts the loop but not the recording: 2 bars of 4 beats at 24000
        // samples are 192000, while the 400000 samples stay in memory for the whole-content case.
        looper.recorder.setBars (R::sectionA, 2);
        // Bit 1 stands for part A and bit 2 for part B. Starting from 3, a successful write of A
        // must leave 2; clearing the whole mask would lose the warning about B.
        looper.recorder.unsavedMask.store (3);

        // The "parts" folder does not exist at the first case, so the writer has to create it.
        const auto target = home().getChildFile ("parts").getChildFile (c.name);
        ASSERT_TRUE (looper.recorder.writeSectionToFile (R::sectionA, target, c.wholeContent));
        const auto written = SaveFileName::withExtension (target, "wav");
        // The audio must exist only under the .wav name, with no second file under the name that
        // was asked for.
        EXPECT_FALSE (target.existsAsFile() && target != written);

        const auto wav = readWav (written);
        ASSERT_TRUE (wav.ok);
        EXPECT_TRUE (wav.floating);
        EXPECT_EQ (wav.bits, 32);
        EXPECT_EQ (wav.rate, c.rate);
        EXPECT_EQ (wav.channels, c.channels);
        ASSERT_EQ (wav.audio.getNumSamples(), c.expectedSamples);
        const int last = c.expectedSamples - 1;
        // Comparing the very last sample catches a file that has the right length but ends in
        // silence.
        EXPECT_EQ (wav.audio.getSample (0, last), ramp (last));
        if (c.channels == 2)
        {
            EXPECT_EQ (wav.audio.getSample (1, 1234), 0.5f * ramp (1234));
        }
        EXPECT_EQ (looper.recorder.getLoopLabel (R::sectionA), c.label);
        EXPECT_EQ (looper.recorder.unsavedMask.load(), 2) << "only part A is saved now";
    }

    // Nothing to write, or busy recording: false and no file.
    Looper empty;
    EXPECT_FALSE (empty.recorder.writeSectionToFile (R::sectionB, home().getChildFile ("b.wav"), false));
    empty.recorder.startRecording();
    EXPECT_FALSE (empty.recorder.writeSectionToFile (R::sectionA, home().getChildFile ("a.wav"), true));
    EXPECT_FALSE (home().getChildFile ("b.wav").exists() || home().getChildFile ("a.wav").exists());
}

TEST_F (RiffRecorderFilesTest, MixPeaksAboveOneAreScaledTo098AndQuieterMixesAreLeftAlone)
{
    struct Case
    {
        float loopDb;
        // A gain of +6 dB is a factor of about 1.995, which would clip, so the mix is scaled down
        // to 0.98. At -6 dB the factor is 0.5011872 and the mix must not be raised to 0.98.
        float expectedPeak;
    };
    // A part at amplitude 1 on the left: +6 dB gives a peak near 2, -6 dB one near 0.5.
    for (const auto c : {Case{6.0f, 0.98f}, Case{-6.0f, 0.5011872f}})
    {
        SCOPED_TRACE (c.loopDb);
        Looper looper;
        looper.fill (R::sectionA, 96000, 1, [] (int i) { return std::sin (0.01f * (float)i); });
        // Drums and part B are switched off so that the loop alone decides the peak.
        looper.recorder.setDrumsEnabled (R::sectionA, false);
        looper.recorder.setSectionBEnabled (false);
        looper.recorder.setLoopLevelDb (c.loopDb);
        // Remembered to show that rendering leaves the live content alone; a change to the parts
        // would move this counter.
        const auto generation = looper.recorder.contentGeneration.load();

        // ".txt" is not replaced: the writer appends its own extension, giving mix.txt.wav, and
        // creates the missing Exports folder.
        const auto target = home().getChildFile ("Exports/mix.txt");
        ASSERT_TRUE (looper.recorder.writeMixToFile (target, 120.0, 4, 4));
        const auto wav = readWav (target.getSiblingFile ("mix.txt.wav"));
        ASSERT_TRUE (wav.ok);
        EXPECT_TRUE (wav.floating);
        EXPECT_EQ (wav.bits, 32);
        EXPECT_EQ (wav.rate, 48000.0);
        EXPECT_EQ (wav.channels, 2);
        ASSERT_EQ (wav.audio.getNumSamples(), 96000);
        EXPECT_NEAR (wav.audio.getMagnitude (0, 0, 96000), c.expectedPeak, 1.0e-4f);
        // The scale applies to both channels alike, so the right channel stays at half the left.
        EXPECT_NEAR (wav.audio.getSample (1, 157), 0.5f * wav.audio.getSample (0, 157), 1.0e-6f);

        EXPECT_EQ (looper.recorder.contentGeneration.load(), generation) << "the live engine is not changed";
        EXPECT_EQ (looper.recorder.getMode(), R::stopped);
    }
}

TEST_F (RiffRecorderFilesTest, MixOfDrumsAloneCoversThePartsBarsButNotInFreeMode)
{
    Looper looper;
    // Neither part has any audio. The length of the render comes from the bar counts alone, at
    // 96000 samples a bar.
    looper.recorder.setBars (R::sectionA, 2);
    looper.recorder.setBars (R::sectionB, 1);
    looper.recorder.setSectionBEnabled (true);
    const auto target = home().getChildFile ("drums.wav");
    ASSERT_TRUE (looper.recorder.writeMixToFile (target, 120.0, 4, 4));
    const auto wav = readWav (target);
    ASSERT_TRUE (wav.ok);
    EXPECT_EQ (wav.audio.getNumSamples(), 3 * 96000) << "two bars of A, then one of B";
    // The drums follow the beat grid through both parts: every beat starts with a hit.
    for (int beat = 0; beat < 12; ++beat)
        EXPECT_GT (wav.audio.getMagnitude (0, beat * 24000, 1200), 0.05f) << "beat " << beat;

    Looper free;
    ASSERT_TRUE (free.recorder.setFreeMode (true, 120.0));
    EXPECT_FALSE (free.recorder.writeMixToFile (home().getChildFile ("free.wav"), 120.0, 4, 4));
    EXPECT_FALSE (home().getChildFile ("free.wav").exists());
}

TEST_F (RiffRecorderFilesTest, LoadingResamplesToTheEngineRateAndCutsAtSixtySeconds)
{
    struct Case
    {
        const char* name;
        double fileRate;
        int fileSamples;
        // Lengths are counted at the engine's 48 kHz. The 61 seconds at 44.1 kHz would become
        // 2928000 samples and are cut to 2880000, so the limit applies to time and not to the
        // samples in the file.
        int expectedSamples;
    };
    const Case cases[] = {
        {"one second at 44.1 kHz", 44100.0, 44100, 48000}, // one second stays one second (and one bar)
        {"61 s at 44.1 kHz", 44100.0, 61 * 44100, 60 * 48000},
        {"61 s at 48 kHz", 48000.0, 61 * 48000, 60 * 48000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A 441 Hz sine: at the engine's rate it must still be 441 Hz at the same level.
        const auto rate = c.fileRate;
        const auto file = home().getChildFile ("Take 1.wav");
        ASSERT_TRUE (writeWav (file, rate, 2, c.fileSamples,
                               [rate] (int i)
                               { return 0.5f * (float)std::sin (2.0 * M_PI * 441.0 * i / rate); }));

        Looper looper;
        ASSERT_TRUE (looper.recorder.loadSectionFromFile (R::sectionA, file, true));
        EXPECT_EQ (looper.recorder.getContentSamples (R::sectionA), c.expectedSamples);
        EXPECT_EQ (looper.recorder.getLoopLabel (R::sectionA), "Take 1");
        // A freshly loaded part counts as unsaved; bit 1 is part A.
        EXPECT_EQ (looper.recorder.unsavedMask.load(), 1);

        juce::HeapBlock<float> left, right;
        int samples = 0, bars = 0;
        ASSERT_TRUE (looper.recorder.copySectionContent (R::sectionA, left, right, samples, bars));
        // Samples taken over without conversion would sound too high: 441 Hz recorded at 44.1 kHz
        // would measure 480 Hz at 48 kHz.
        EXPECT_NEAR (tonvik::test::measuredFrequency (left.get(), 48000, 48000.0), 441.0, 0.5);
        float peakLeft = 0.0f, peakRight = 0.0f;
        for (int i = 0; i < 48000; ++i)
        {
            peakLeft = juce::jmax (peakLeft, std::abs (left[i]));
            peakRight = juce::jmax (peakRight, std::abs (right[i]));
        }
        // Resampling must also keep the level, and the right channel must still be half the left.
        // The small tolerances leave room for interpolation.
        EXPECT_NEAR (peakLeft, 0.5f, 2.0e-3f);
        EXPECT_NEAR (peakRight, 0.25f, 1.0e-3f);
    }
}

TEST_F (RiffRecorderFilesTest, DamagedFilesLeaveThePartsAsTheyWere)
{
    const auto missing = home().getChildFile ("missing.wav");
    const auto text = home().getChildFile ("notes.wav");
    const auto headerOnly = home().getChildFile ("empty.wav");
    const auto truncated = home().getChildFile ("truncated.wav");
    ASSERT_TRUE (text.replaceWithText ("this is not audio"));
    // A correct header with no frames counts as damaged too, since there is nothing to put into
    // the part.
    ASSERT_TRUE (writeWav (headerOnly, 48000.0, 2, 0, ramp));
    ASSERT_TRUE (writeWav (truncated, 48000.0, 2, 4800, ramp));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (truncated.loadFileAsData (bytes));
    ASSERT_TRUE (truncated.replaceWithData (bytes.getData(), 30)); // cut inside the header
    // A header claiming 655350 Hz and 2^32 samples: nothing may be sized from it.
    const auto lyingRate = home().getChildFile ("lying.flac");
    // 2^32 samples do not fit into 32 bits and would wrap to 0, so the claimed length must be
    // checked at its full width before anything is allocated.
    const auto lyingBytes = tonvik::test::lying::flac (655350, 1ull << 32);
    ASSERT_TRUE (lyingRate.replaceWithData (lyingBytes.getData(), lyingBytes.getSize()));

    for (const auto& file : {missing, text, headerOnly, truncated, lyingRate})
    {
        SCOPED_TRACE (file.getFileName());
        Looper looper;
        looper.fill (R::sectionA, 1000, 1, ramp);
        // An unchanged counter shows that the part was never swapped out, not even for a moment
        // before a failing load was undone.
        const auto generation = looper.recorder.contentGeneration.load();
        EXPECT_FALSE (looper.recorder.loadSectionFromFile (R::sectionA, file, true));
        // Loading both parts at once is a separate entry point and must fail as a whole, without
        // clearing the part that is already there.
        EXPECT_FALSE (looper.recorder.loadSectionsFromFiles (file, file, true, true, 120.0, 4, 4));
        EXPECT_EQ (looper.recorder.contentGeneration.load(), generation);
        EXPECT_EQ (looper.recorder.getContentSamples (R::sectionA), 1000);
        EXPECT_EQ (looper.recorder.getLoopLabel (R::sectionA), "Loop A");
    }
}

TEST_F (RiffRecorderFilesTest, LoadingBothPartsWithoutBLeavesBEmptyAndTakesTheMeter)
{
    const auto fileA = home().getChildFile ("a.wav");
    ASSERT_TRUE (writeWav (fileA, 48000.0, 1, 72000, ramp));
    Looper looper;
    // Part B is filled beforehand, so finding it empty later proves that the load cleared it.
    looper.fill (R::sectionB, 5000, 1, ramp);
    looper.recorder.unsavedMask.store (3);

    ASSERT_TRUE (looper.recorder.loadSectionsFromFiles (fileA, {}, true, false, 90.0, 3, 4));
    EXPECT_EQ (looper.recorder.getContentSamples (R::sectionA), 72000);
    EXPECT_EQ (looper.recorder.getBars (R::sectionA), 1) << "one 3/4 bar at 90 BPM";
    // At 90 BPM a beat is 32000 samples, so a 3/4 bar is 96000. The file's 72000 samples fit
    // inside one bar, and the loop runs on to the end of that bar.
    EXPECT_EQ (looper.recorder.getLoopLength (R::sectionA), 96000);
    EXPECT_EQ (looper.recorder.getContentSamples (R::sectionB), 0);
    EXPECT_FALSE (looper.recorder.hasSection (R::sectionB));

    // A mono file repeats its left channel on the right.
    juce::HeapBlock<float> left, right;
    int samples = 0, bars = 0;
    ASSERT_TRUE (looper.recorder.copySectionContent (R::sectionA, left, right, samples, bars));
    // The right side carries the full value, not half: writeWav halves only a second channel, and
    // this file has none.
    EXPECT_EQ (right[4321], ramp (4321));
}

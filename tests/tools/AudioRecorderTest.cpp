/*
 * Tests the take recorder without an audio device. RecorderRig makes the calls of one audio block
 * in a fixed order and advances a transport, so a test arms, plays or stops between runs and knows
 * which input sample falls where. Most inputs are functions of a running sample index, which lets
 * a take be compared with what was fed at that position. Other tests cover rate conversion, names,
 * saving and loading, hostile files, a command that meets a busy audio thread, and a device
 * restart.
 */
#include "ToolFixtures.h"
#include "audio_bus/Transport.h"
#include "support/TestSupport.h"
#include "core/SaveFileName.h"
#include "tools/AudioRecorder.h"

#include "support/LyingAudioFiles.h"

#include <cmath>
#include <thread>

using namespace tonvik::test;

namespace
{
using State = AudioRecorder::State;

// One recorder driven block by block as the engine drives it, with a running transport.
struct RecorderRig
{
    AudioRecorder recorder;
    Transport transport;
    double rate;
    // Filled from index 0 for each block, so its 4096 samples are the largest block size run() may
    // be given.
    juce::AudioBuffer<float> practice{2, 4096};
    // A test switches this between runs. While it is set, the practice input is a constant 0.25 on
    // the left and -0.25 on the right.
    bool practiceProduced = false;

    explicit RecorderRig (double sampleRate = 48000.0, int channels = 2) : rate (sampleRate)
    {
        transport.prepare (sampleRate);
        transport.setBpm (120.0);
        transport.setPlaying (true);
        recorder.prepare (sampleRate, 512, channels);
    }

    // Feeds n samples of value(i) (i counted from the first sample fed by this rig) in blocks and
    // returns what playback added.
    juce::AudioBuffer<float> run (int n, const std::function<float (int)>& value, int blockSize = 128)
    {
        // The right input is the negated left, so swapped or merged channels show in the result.
        // The output buffer covers the whole run, and each block writes at its own offset.
        juce::AudioBuffer<float> in (2, blockSize), out (2, n);
        out.clear();
        for (int start = 0; start < n; start += blockSize)
        {
            const auto count = juce::jmin (blockSize, n - start);
            for (int i = 0; i < count; ++i)
            {
                in.setSample (0, i, value (fed + i));
                in.setSample (1, i, -value (fed + i));
            }
            // The transport advances only after the recorder's four calls, so all of them see the
            // position at which the block starts. The last block may be shorter than blockSize.
            recorder.prepareCaptureBlock (transport, count);
            recorder.pushSamples (in.getArrayOfReadPointers(), 2, count);
            float* outs[] = {out.getWritePointer (0, start), out.getWritePointer (1, start)};
            recorder.mixInto (outs, 2, count, transport);
            for (int i = 0; i < count; ++i)
                for (int c = 0; c < 2; ++c)
                    practice.setSample (c, i, practiceProduced ? 0.25f * (c == 0 ? 1.0f : -1.0f) : 0.0f);
            recorder.pushPracticeSamples (practice.getArrayOfReadPointers(), 2, count, practiceProduced);
            transport.advance (count);
            fed += count;
        }
        return out;
    }

    // Keeps counting from one run() to the next, so a second run continues the signal where the
    // first ended.
    int fed = 0;
};

// Rises from 0.1 to 0.599 and repeats every 500 samples. It never reaches zero or full scale, so a
// gap, a shift or clipping changes the compared values.
float ramp (int i)
{
    return 0.001f * (float)(i % 500) + 0.1f;
}

juce::AudioBuffer<float> readWav (const juce::File& file, double* rate = nullptr,
                                  unsigned int* bits = nullptr)
{
    // Reads with JUCE's own WAV format, independent of the application's format list. A file it
    // cannot open gives an empty buffer and leaves rate and bits untouched.
    std::unique_ptr<juce::AudioFormatReader> reader (
        juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (file), true));
    if (reader == nullptr)
        return {};
    if (rate != nullptr)
        *rate = reader->sampleRate;
    if (bits != nullptr)
        *bits = reader->bitsPerSample;
    juce::AudioBuffer<float> buffer ((int)reader->numChannels, (int)reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}

TEST (RetainedAudioTest, ConvertsAndKeepsTheCapacity)
{
    juce::HeapBlock<float> source (3), destination;
    source[0] = 0.2f;
    source[1] = 0.4f;
    source[2] = -0.6f;

    // A capacity of zero is refused, and the destination stays unallocated.
    EXPECT_FALSE (buildRetainedAudio (destination, source, 3, 48000.0, 48000.0, 0));
    EXPECT_EQ (destination.get(), nullptr);

    // No source samples is a valid case: the result is the full capacity of silence.
    ASSERT_TRUE (buildRetainedAudio (destination, source, 0, 48000.0, 48000.0, 4));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (destination[i], 0.0f);

    // Doubling the rate puts output i at source position i / 2. Index 1 is midway between 0.2 and
    // 0.4, or 0.3, and index 3 is midway between 0.4 and -0.6, or -0.1. Position 2.5 has no right
    // neighbour and holds the last value; the rest of the capacity is zero.
    ASSERT_TRUE (buildRetainedAudio (destination, source, 3, 48000.0, 96000.0, 8));
    const float doubled[] = {0.2f, 0.3f, 0.4f, -0.1f, -0.6f, -0.6f, 0.0f, 0.0f};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ (destination[i], doubled[i]) << i;

    // Long takes: 300 s at 44.1 kHz fills 300 s at 48 kHz; 10 s at 48 kHz becomes 441,000 samples.
    const struct
    {
        int length;
        double from, to;
        int capacity, expected;
    } lengths[] = {{13230000, 44100.0, 48000.0, 14400000, 14400000},
                   {480000, 48000.0, 44100.0, 13230000, 441000}};
    for (const auto& c : lengths)
    {
        juce::HeapBlock<float> big ((size_t)c.length);
        std::fill (big.get(), big.get() + c.length, 0.5f);
        ASSERT_TRUE (buildRetainedAudio (destination, big, c.length, c.from, c.to, c.capacity));
        // The last converted sample and the one after it pin the length exactly. When the result
        // fills the capacity, there is no sample after it to check.
        EXPECT_EQ (destination[c.expected - 1], 0.5f);
        if (c.expected < c.capacity)
        {
            EXPECT_EQ (destination[c.expected], 0.0f);
        }
    }
}

TEST (AudioRecorderTest, CountInStartsTheTakeOnTheQuarterNoteAndKeepsWhatWasFed)
{
    // 120 BPM at 48 kHz: a quarter note is 24000 samples. Starting 1000 samples into the
    // transport, four boundaries come at 23000, 47000, 71000 and 95000.
    for (const auto beats : {1, 4})
    {
        SCOPED_TRACE (beats);
        TempHome home;
        RecorderRig rig;
        rig.run (1000, ramp);
        rig.recorder.armRecording (beats, false, {});
        EXPECT_EQ (rig.recorder.getState(), State::countingIn);
        // In rig samples the take starts at 24000 after one beat and at 96000 after four. Neither
        // is on a 128-sample block edge counted from 1000, so the recorder has to start inside a
        // block.
        const auto start = 1000 + 23000 + (beats - 1) * 24000;
        // 1000 samples are already fed, so this run ends 4800 samples after the start, which is
        // the length expected of the take.
        rig.run (start - 1000 + 4800, ramp);
        EXPECT_EQ (rig.recorder.getState(), State::recording);
        EXPECT_EQ (rig.recorder.getCountInBeatsLeft(), 0);
        rig.recorder.stopRecording();

        const auto take = rig.recorder.copyTake();
        ASSERT_EQ (take.getNumSamples(), 4800);
        for (const auto i : {0, 1, 2399, 4799})
        {
            EXPECT_EQ (take.getSample (0, i), ramp (start + i)) << i;
            EXPECT_EQ (take.getSample (1, i), -ramp (start + i)) << i;
        }
        EXPECT_TRUE (rig.recorder.hasUnsavedTake());
        EXPECT_EQ (rig.recorder.getTakeLabel(), "Take 1");
    }
}

TEST (AudioRecorderTest, WaitingForInputStartsAtTheFirstLoudSample)
{
    // The threshold is inclusive: a peak of 0.012 starts the take and 0.0119 does not.
    for (const auto& [peak, starts] : {std::pair{0.012f, true}, std::pair{0.0119f, false}})
    {
        SCOPED_TRACE (peak);
        TempHome home;
        RecorderRig rig;
        rig.recorder.armRecording (0, true, {});
        // The lone peak sits inside the third block, samples 256 to 383. The capture copies peak
        // by name because C++17 lambdas cannot capture a structured binding directly.
        rig.run (512, [peak = peak] (int i) { return i == 300 ? peak : 0.0f; });
        EXPECT_EQ (rig.recorder.getState(), starts ? State::recording : State::waitingForInput);
        rig.recorder.stopRecording();
        EXPECT_EQ (rig.recorder.hasTake(), starts);
        if (starts)
        {
            const auto take = rig.recorder.copyTake();
            // The loud sample itself is the first of the take: 512 - 300 = 212.
            EXPECT_EQ (take.getNumSamples(), 212);
            EXPECT_EQ (take.getSample (0, 0), peak);
        }
    }
}

TEST (AudioRecorderTest, StopsAtThreeHundredSecondsAndKeepsTheFullTake)
{
    TempHome home;
    // The low rate keeps the buffers small: 300 s at 8 kHz is 2400000 samples.
    RecorderRig rig (8000.0);
    ASSERT_EQ (rig.recorder.getCapacity(), 2400000);
    rig.recorder.armRecording (0, false, {});
    // Feeds 1000 samples beyond the capacity. The recorder must stop by itself and leave them out.
    rig.run (2400000 + 1000, ramp, 4096);
    EXPECT_EQ (rig.recorder.getState(), State::idle);
    // stopRecording() is never called here. The capture that ended inside run() is completed by
    // this call, and the checks on the take follow it.
    EXPECT_TRUE (rig.recorder.finalizePendingCapture());
    EXPECT_DOUBLE_EQ (rig.recorder.getTakeLengthSeconds(), 300.0);
    EXPECT_EQ (rig.recorder.copyTake().getSample (0, 2399999), ramp (2399999));
}

TEST (AudioRecorderTest, DubRunsOnePassAndSavesAsMixesAndLayer)
{
    TempHome home;
    RecorderRig rig;
    // The trailing dot and space are dropped, so the label and the folder both use "My Song".
    rig.recorder.armRecording (0, false, "My Song. ");
    rig.practiceProduced = true;
    rig.run (1000, [] (int) { return 0.6f; });
    rig.practiceProduced = false;
    rig.recorder.stopRecording();
    EXPECT_TRUE (rig.recorder.hasPracticeCapture());
    EXPECT_EQ (rig.recorder.getTakeLabel(), "My Song - Take 1");

    // The dub plays the take while it records one pass of it, then stops by itself.
    rig.recorder.armOverdub (0, false);
    EXPECT_EQ (rig.recorder.getState(), State::overdubbing);
    // The take ends at sample 1000, inside the eighth block. The run goes on to 1280 and shows
    // that the dub stops after one pass without a stop call.
    const auto heard = rig.run (1280, [] (int) { return 0.7f; });
    EXPECT_EQ (rig.recorder.getState(), State::idle);
    EXPECT_TRUE (rig.recorder.hasSeparableDub());
    EXPECT_EQ (rig.recorder.getCommittedDubCount(), 1);
    EXPECT_NEAR (heard.getSample (0, 10), 0.6f * 0.50118721f, 1.0e-6f); // playback at -6 dB

    const auto folder = rig.recorder.getTakeFolder ("My Song. ");
    EXPECT_EQ (folder, rig.recorder.getRecordingsDirectory().getChildFile ("My Song"));
    // The take is 0.6, the dub 0.7 and the practice sound 0.25. The mix adds up to 1.3 and is
    // written as 1.0. The practice mix must hold the dub too, since 0.6 + 0.25 alone would give
    // 0.85.
    const struct
    {
        AudioRecorder::SaveContent content;
        const char* name;
        float left, right;
    } saves[] = {{AudioRecorder::mix, "mix.aiff", 1.0f, -1.0f},
                 {AudioRecorder::dubOnly, "dub.wav", 0.7f, -0.7f},
                 {AudioRecorder::practiceMix, "practice.wav", 1.0f, -1.0f}};
    for (const auto& save : saves)
    {
        SCOPED_TRACE (save.name);
        ASSERT_TRUE (rig.recorder.writeTakeToFile (folder.getChildFile (save.name), save.content));
        // Another extension typed stays part of the name: "mix.aiff" is written as "mix.aiff.wav".
        const auto written = SaveFileName::withExtension (folder.getChildFile (save.name), "wav");
        double rate = 0.0;
        unsigned int bits = 0;
        const auto samples = readWav (written, &rate, &bits);
        ASSERT_EQ (samples.getNumSamples(), 1000);
        EXPECT_EQ (rate, 48000.0);
        EXPECT_EQ (bits, 32u);
        EXPECT_FLOAT_EQ (samples.getSample (0, 500), save.left);
        EXPECT_FLOAT_EQ (samples.getSample (1, 500), save.right);
        // A save renames the take after the file without its last extension, so the first one is
        // labelled "mix.aiff", and it clears the unsaved mark.
        EXPECT_EQ (rig.recorder.getTakeLabel(), written.getFileNameWithoutExtension());
        EXPECT_FALSE (rig.recorder.hasUnsavedTake());
    }
    EXPECT_FALSE (folder.getChildFile ("mix.aiff").exists());
    // A layer-only save without a layer, after undo, is refused.
    rig.recorder.undoLastDub();
    EXPECT_EQ (rig.recorder.getCommittedDubCount(), 0);
    EXPECT_FALSE (rig.recorder.writeTakeToFile (folder.getChildFile ("none.wav"), AudioRecorder::dubOnly));
}

TEST (AudioRecorderTest, PlaybackStopsOrLoopsAtTheEnd)
{
    TempHome home;
    RecorderRig rig;
    rig.recorder.armRecording (0, false, {});
    rig.run (300, ramp);
    rig.recorder.stopRecording();
    rig.recorder.startPlayback();
    // The input is silent, so the output holds playback only. The take ends at 300 inside a block,
    // and the sample after it must be zero.
    auto out = rig.run (512, [] (int) { return 0.0f; });
    EXPECT_EQ (rig.recorder.getState(), State::idle);
    EXPECT_EQ (rig.recorder.getPlaybackElapsedSeconds(), 0.0);
    EXPECT_EQ (out.getSample (0, 300), 0.0f);

    rig.recorder.setLooping (true);
    rig.recorder.startPlayback();
    out = rig.run (512, [] (int) { return 0.0f; });
    EXPECT_EQ (rig.recorder.getState(), State::playing);
    // With looping on, index 300 plays the take's first sample again and 301 its second, with no
    // gap at the seam. The factor is the -6 dB playback level.
    EXPECT_FLOAT_EQ (out.getSample (0, 300), out.getSample (0, 0));
    EXPECT_FLOAT_EQ (out.getSample (1, 301), -ramp (1) * 0.50118721f);
}

TEST (AudioRecorderTest, TakeNamesContinueAboveTheFilesOnDisk)
{
    TempHome home;
    AudioRecorder recorder;
    const auto recordings = recorder.getRecordingsDirectory();
    for (const auto* name :
         {"Take 3.wav", "Take 12 - Mix.wav", "take 2x.wav", "Other 40.wav", "Take 99.aiff"})
        ASSERT_TRUE (recordings.getChildFile (name).replaceWithText ("x"));
    // "Take 12 - Mix" counts despite its suffix, giving 13. "Other 40" and "Take 99.aiff" do not,
    // or the result would be 41 or 100.
    EXPECT_EQ (recorder.nextTakeName ({}), "Take 13");
    // No file named "Take 13" exists, so the recorder must remember the numbers it has already
    // handed out.
    EXPECT_EQ (recorder.nextTakeName ({}), "Take 14");

    ASSERT_TRUE (recordings.getChildFile ("My Song - Take 4.wav").replaceWithText ("x"));
    // A song has its own count, continued from its own files. A name of dots alone leaves nothing
    // after trimming and falls back to the unnamed count and the main folder.
    EXPECT_EQ (recorder.nextTakeName ("My Song. "), "My Song - Take 5");
    EXPECT_EQ (recorder.nextTakeName ("..."), "Take 15");
    // A take saved as ".WAV" counts: the save took that name as ending in its extension.
    ASSERT_TRUE (recordings.getChildFile ("Take 20.WAV").replaceWithText ("x"));
    EXPECT_EQ (recorder.nextTakeName ({}), "Take 21");
    EXPECT_EQ (recorder.getTakeFolder ("..."), recordings);
}

TEST (AudioRecorderTest, LoadsFilesAtTheRecorderRate)
{
    TempHome home;
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto writeSine = [&folder] (const juce::String& name, double rate, int length)
    {
        juce::AudioBuffer<float> buffer (1, length);
        for (int i = 0; i < length; ++i)
            buffer.setSample (0, i, 0.5f * (float)std::sin (i * 0.01));
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (writeWavFloat (file, buffer, rate));
        return file;
    };

    RecorderRig rig;
    ASSERT_TRUE (rig.recorder.loadFile (writeSine ("cd.wav", 44100.0, 44100), nullptr));
    // One second at 44.1 kHz becomes one second at the rig's 48 kHz.
    EXPECT_EQ (rig.recorder.copyTake().getNumSamples(), 48000);
    EXPECT_EQ (rig.recorder.getTakeLabel(), "cd");
    // A loaded take already exists as a file, so it does not count as unsaved.
    EXPECT_FALSE (rig.recorder.hasUnsavedTake());
    EXPECT_FALSE (rig.recorder.wasLoadShortened());

    // Six minutes at 8 kHz load their first 300 s.
    RecorderRig slow (8000.0);
    ASSERT_TRUE (slow.recorder.loadFile (writeSine ("long.wav", 8000.0, 8000 * 360), nullptr));
    EXPECT_EQ (slow.recorder.getTakeLengthSeconds(), 300.0);
    EXPECT_TRUE (slow.recorder.wasLoadShortened());

    // Damaged files fail and leave the take as it was.
    juce::Random random (5);
    juce::MemoryBlock garbage (4000);
    random.fillBitsRandomly (garbage.getData(), garbage.getSize());
    const auto good = folder.getChildFile ("cd.wav");
    juce::MemoryBlock goodData;
    ASSERT_TRUE (good.loadFileAsData (goodData));
    // Besides empty and random data, one file is a WAV's first 44 bytes with no audio after them,
    // and another is an intact WAV under a .flac name.
    const struct
    {
        const char* name;
        juce::MemoryBlock data;
    } damaged[] = {{"empty.wav", {}},
                   {"garbage.wav", garbage},
                   {"garbage.m4a", garbage},
                   {"header.wav", juce::MemoryBlock (goodData.getData(), 44)},
                   {"cd.flac", goodData}};
    for (const auto& d : damaged)
    {
        const auto file = folder.getChildFile (d.name);
        ASSERT_TRUE (file.replaceWithData (d.data.getData(), d.data.getSize()));
        EXPECT_FALSE (rig.recorder.loadFile (file, nullptr)) << d.name;
        // The label still names the first file loaded, so a failed load has not replaced the take.
        EXPECT_EQ (rig.recorder.getTakeLabel(), "cd") << d.name;
    }
    EXPECT_FALSE (rig.recorder.loadFile (folder.getChildFile ("missing.wav"), nullptr));
}

// A header that claims more than any real file is refused before anything is sized from it; one
// within the limits is read a block at a time, however long it claims to be.
TEST (AudioRecorderTest, LyingHeadersAreRefusedOrReadInBlocks)
{
    TempHome home;
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // The last case claims 11 hours, or 1900800000 samples, and must still load. The other three
    // go beyond the limits on rate or length.
    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
        bool loads;
    } cases[] = {
        {"rate.flac", lying::flac (655350, 1ull << 32), false},
        {"length.flac", lying::flac (48000, 0xffffffffull), false},
        {"rate.wav", lying::wav (4000000000u, 2), false},
        {"long.flac", lying::flac (48000, 48000ull * 3600 * 11), true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile (c.name);
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        // A new rig for each case, so a take loaded earlier cannot be mistaken for this one's.
        RecorderRig rig;
        EXPECT_EQ (c.loads, rig.recorder.loadFile (file, nullptr));
        if (c.loads)
        {
            const auto take = rig.recorder.copyTake();
            // The real audio sits at the start of the take. What the header claims beyond it must
            // come out as silence, not as leftover memory.
            EXPECT_GT (take.getMagnitude (0, 0, 4800), 0.2f);
            EXPECT_EQ (take.getMagnitude (0, 10000, take.getNumSamples() - 10000), 0.0f);
        }
    }
}

TEST (AudioRecorderTest, CommandsGiveUpWhileTheAudioThreadStaysInside)
{
    TempHome home;
    RecorderRig rig;
    rig.recorder.armRecording (0, false, {});
    rig.run (256, ramp);

    // A block that never ends: the save waits its 250 ms and fails, the capture goes on after.
    ASSERT_TRUE (rig.recorder.beginBufferAccess());
    const auto started = juce::Time::getMillisecondCounterHiRes();
    std::thread command (
        [&rig]
        {
            EXPECT_FALSE (rig.recorder.writeTakeToFile (
                juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("t.wav"),
                AudioRecorder::mix));
        });
    command.join();
    // The elapsed time shows that the save waited its full limit and did not fail at once.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - started, 250.0);
    rig.recorder.endBufferAccess();
    rig.run (256, ramp);
    // 256 samples before and 256 after: the failed save neither ended the recording nor lost a
    // sample of it.
    EXPECT_EQ (rig.recorder.getRecordedSamples(), 512);
}

TEST (AudioRecorderTest, DeviceRestartKeepsTheTake)
{
    TempHome home;
    RecorderRig rig;
    rig.recorder.armRecording (0, false, {});
    rig.run (4800, ramp);
    // A restart during the recording turns it into the take first; another rate converts it.
    rig.recorder.prepare (48000.0, 512, 2);
    EXPECT_EQ (rig.recorder.getState(), State::idle);
    const auto same = rig.recorder.copyTake();
    ASSERT_EQ (same.getNumSamples(), 4800);
    EXPECT_EQ (same.getSample (0, 4799), ramp (4799));

    rig.recorder.prepare (96000.0, 512, 2);
    const auto doubled = rig.recorder.copyTake();
    ASSERT_EQ (doubled.getNumSamples(), 9600);
    // Twice the rate gives twice the samples, and each even index falls on an original one: 200 /
    // 2 = 100.
    EXPECT_FLOAT_EQ (doubled.getSample (0, 200), ramp (100));
    // The capacity stays 300 s, so its sample count grows with the rate.
    EXPECT_EQ (rig.recorder.getCapacity(), 96000 * 300);
}
} // namespace

// The looper inside the real audio engine on the JACK dummy server: a JACK client plays a sine
// into the rig, the looper records a bar of it after a count-in and plays it back over the drums.
#include "engine/AudioEngine.h"
#include "engine/JackTestClient.h"
#include "jam/RiffRecorder.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using tonvik::test::JackTestClient;
using R = RiffRecorder;

// The amplitude of the frequency in the samples (a single-bin Fourier sum).
float amplitudeAt (const std::vector<float>& samples, int from, int count, double frequency, double rate)
{
    double re = 0.0, im = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const auto phase = juce::MathConstants<double>::twoPi * frequency * i / rate;
        re += samples[(size_t)(from + i)] * std::cos (phase);
        im += samples[(size_t)(from + i)] * std::sin (phase);
    }
    return (float)(2.0 * std::sqrt (re * re + im * im) / count);
}
float median (std::vector<float> values)
{
    std::nth_element (values.begin(), values.begin() + (long)values.size() / 2, values.end());
    return values[values.size() / 2];
}
} // namespace

TEST_F (TempHomeTest, LooperRecordsTheRigAfterACountInAndPlaysItOverTheDrums)
{
    TONVIK_REQUIRE_JACK();
    JackTestClient interface (440.0f, 0.25f, 3);
    AudioEngine engine;
    ASSERT_TRUE (interface.startEngine (engine));
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return engine.getActiveOutputChannelCount() == 2; }, 3000));
    engine.setOutputMuted (false);
    engine.getTransport().setBpm (240.0); // a bar is one second

    auto& looper = engine.getRiffRecorder();
    looper.setBars (R::sectionA, 1);
    looper.setDrumKit (0); // the synthesised kit repeats exactly, bar by bar
    looper.setCountInBars (1);
    looper.startRecording();
    EXPECT_TRUE (looper.isCountingIn());
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return looper.getMode() == R::recording; }, 3000));
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return looper.getMode() == R::playing; }, 3000));

    // The take is one bar of the rig: the sine after the (0 dB) gains, whole from its first sample.
    juce::HeapBlock<float> left, right;
    int samples = 0, bars = 0;
    ASSERT_TRUE (looper.copySectionContent (R::sectionA, left, right, samples, bars));
    EXPECT_EQ (samples, 48000);
    EXPECT_EQ (bars, 1);
    float peak = 0.0f;
    for (int i = 0; i < samples; ++i)
        peak = juce::jmax (peak, std::abs (left[i]));
    EXPECT_NEAR (peak, 0.25f, 0.01f);
    EXPECT_GT (std::abs (left[0]) + std::abs (left[1]) + std::abs (left[2]), 0.0f)
        << "no silence at the start";

    // With the player silent, the output holds the loop at its level plus the drums. The
    // overloaded dummy server drops cycles many times a second here, and each drop shifts all
    // that is heard after it; so the checks use short windows and the median over them.
    interface.setAmplitude (0.0f);
    ASSERT_TRUE (interface.waitForAudio (100)); // the rig's last input has passed
    ASSERT_TRUE (interface.record (2900));
    EXPECT_EQ (looper.getMode(), R::playing);
    const auto& out = interface.channel (0);
    const auto count = interface.getNumRecorded();
    const auto loopLevel = 0.25f * std::pow (10.0f, -8.0f / 20.0f);
    std::vector<float> levels;
    for (int from = 0; from + 2400 <= count; from += 2400) // 22 whole periods each
        levels.push_back (amplitudeAt (out, from, 2400, 440.0, 48000.0));
    EXPECT_NEAR (median (levels), loopLevel, 0.2f * loopLevel);
    EXPECT_GT (interface.medianBlockPeak (0), loopLevel * 0.8f);
    EXPECT_GT (interface.peak (0), loopLevel * 1.5f) << "the drums play under the loop";

    // On the bar grid: the loop repeats every bar, so one bar later the output is the same loop
    // audio again with the same drums under it; looked for within what the dropped cycles have
    // shifted it (a busy machine drops dozens in a second), and there it repeats exactly.
    std::vector<float> mismatches;
    constexpr int piece = 1200, slack = 9600;
    const auto cycle = juce::jmax (1, interface.getBufferSize());
    for (int from = 0; from + 48000 + slack + piece <= count; from += piece)
    {
        float loudest = 0.0f;
        for (int i = from; i < from + piece; ++i)
            loudest = juce::jmax (loudest, std::abs (out[(size_t)i]));
        if (loudest < loopLevel * 1.5f)
            continue; // no drum hit: a bare sine matches itself at many shifts
        double energy = 0.0;
        for (int i = from; i < from + piece; ++i)
            energy += out[(size_t)i] * out[(size_t)i];
        double best = energy * 4.0;
        int bestLag = 0;
        for (int lag = 48000 - slack; lag <= 48000 + slack; ++lag)
        {
            double difference = 0.0;
            for (int i = from; i < from + piece && difference < best; ++i)
            {
                const auto d = out[(size_t)i] - out[(size_t)(i + lag)];
                difference += d * d;
            }
            if (difference < best)
                bestLag = lag;
            best = juce::jmin (best, difference);
        }
        // A dropped cycle shifts by whole cycles of the server; a loop off its bar by any other
        // amount does not repeat there.
        const auto onGrid = (bestLag - 48000) % cycle == 0;
        mismatches.push_back (onGrid ? (float)(best / energy) : 1.0f);
    }
    ASSERT_GE (mismatches.size(), 6u);
    EXPECT_LT (median (mismatches), 0.05f);
    engine.shutdown();
}

// The exports render the jam off-line on the message thread while the engine goes on playing on
// the JACK server: the mix with its drums (also what "Send mix to Practice" writes) and each loop.
TEST_F (TempHomeTest, ExportsRenderWhileTheEnginePlays)
{
    TONVIK_REQUIRE_JACK();
    JackTestClient interface (440.0f, 0.25f, 3);
    AudioEngine engine;
    ASSERT_TRUE (interface.startEngine (engine));
    engine.getTransport().setBpm (240.0); // a bar is one second

    auto& looper = engine.getRiffRecorder();
    looper.setBars (R::sectionA, 1);
    looper.setCountInBars (1);
    looper.startRecording();
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return looper.getMode() == R::playing; }, 6000));
    looper.stop();
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return looper.getMode() == R::stopped; }, 3000));
    ASSERT_TRUE (engine.isDeviceRunning());

    const auto folder = home().getChildFile ("Music/Tonvik/Jams/Exports/Jam 1");
    ASSERT_TRUE (folder.createDirectory());
    const auto mix = folder.getChildFile ("Jam 1-mix.wav");
    ASSERT_TRUE (looper.writeMixToFile (mix, 240.0, 4, 4));
    const auto loop = folder.getChildFile ("Loop A.wav");
    ASSERT_TRUE (looper.writeSectionToFile (R::sectionA, loop, false));

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // The mix plays the loop's bar of A, then B's bars of drums.
    const auto mixBars = 1 + (looper.isSectionBEnabled() ? looper.getBars (R::sectionB) : 0);
    for (const auto& [file, bars] : {std::pair (mix, mixBars), std::pair (loop, 1)})
    {
        SCOPED_TRACE (file.getFileName());
        const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, bars * 48000);
        juce::Range<float> levels[2];
        reader->readMaxLevels (0, reader->lengthInSamples, levels, 2);
        EXPECT_GT (levels[0].getLength(), 0.4f) << "the take is in it";
    }
    EXPECT_TRUE (engine.isDeviceRunning());
    engine.shutdown();
}

// A step that sizes a loop takes the tempo and meter the transport has when the step is applied,
// though the audio callback applies it before the block plays: the caller sets them just before
// the step, with blocks running before and after.
TEST_F (TempHomeTest, SizingStepsTakeTheTransportsTempoAndMeterSetJustBefore)
{
    TONVIK_REQUIRE_JACK();
    struct Meter
    {
        double bpm;
        int numerator;
    };
    struct Case
    {
        const char* what;
        Meter before, after;
        bool free;
        double takeSeconds;
        int bars;
        double loopSeconds;
    };
    const Case cases[] = {
        {"bars after a tempo change", {120.0, 4}, {110.0, 4}, false, 8.727273, 4, 8.727273},
        {"bars after a meter change", {120.0, 5}, {120.0, 4}, false, 8.0, 4, 8.0},
        {"leaving LOOPER after a tempo change", {120.0, 4}, {90.0, 4}, true, 10.666667, 4, 10.666667},
    };

    JackTestClient interface (440.0f, 0.0f, 3);
    AudioEngine engine;
    ASSERT_TRUE (interface.startEngine (engine));
    auto& looper = engine.getRiffRecorder();
    auto& transport = engine.getTransport();
    const auto rate = looper.getSampleRate();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (looper.setFreeMode (c.free, 0.0));
        transport.setBpm (c.before.bpm);
        transport.setTimeSignature (c.before.numerator, 4);
        const auto barBefore = (int)(rate * 60.0 / c.before.bpm * c.before.numerator);
        ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return looper.samplesForBars (1) == barBefore; }, 2000))
            << "the looper plays at the tempo before";
        std::vector<float> take ((size_t)(rate * c.takeSeconds), 0.1f);
        ASSERT_TRUE (
            looper.restoreSectionContent (R::sectionA, take.data(), take.data(), (int)take.size(), 4));

        transport.setBpm (c.after.bpm);
        transport.setTimeSignature (c.after.numerator, 4);
        if (c.free)
            ASSERT_TRUE (looper.setFreeMode (false, 0.0)); // sets the bars the take fills
        else
            looper.setBars (R::sectionA, c.bars);
        EXPECT_EQ (looper.getBars (R::sectionA), c.bars);
        EXPECT_NEAR (looper.getLoopLength (R::sectionA) / rate, c.loopSeconds, 0.001);
    }
    engine.shutdown();
}

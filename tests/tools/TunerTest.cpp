#include "PluckedString.h"
#include "support/TestSupport.h"
#include "tools/Tuner.h"

#include <cmath>

namespace
{
constexpr double rate = 48000.0;

std::vector<float> sine (double frequency, int numSamples, float amplitude = 0.3f, double startPhase = 0.0)
{
    std::vector<float> samples ((size_t)numSamples);
    for (int i = 0; i < numSamples; ++i)
        samples[(size_t)i] = amplitude * (float)std::sin (startPhase + juce::MathConstants<double>::twoPi *
                                                                           frequency * i / rate);
    return samples;
}

std::vector<float> pluck (double wanted, int numSamples, double& actual)
{
    return tonvik::test::pluckedString (wanted, rate, numSamples, actual, 7);
}

// Feeds the signal in blocks the way the engine does, with the panel's analysis after each one.
void play (Tuner& tuner, const std::vector<float>& signal, int blockSize = 256)
{
    for (size_t start = 0; start < signal.size(); start += (size_t)blockSize)
    {
        const auto n = (int)juce::jmin ((size_t)blockSize, signal.size() - start);
        tuner.pushSamples (signal.data() + start, n);
        tuner.analyse();
    }
}

float centsBetween (double measured, double reference)
{
    return (float)(1200.0 * std::log2 (measured / reference));
}

TEST (TunerTest, PrepareChoosesTheDecimationForTheRate)
{
    const struct
    {
        double deviceRate;
        int factor;
        double analysisRate;
    } cases[] = {{44100.0, 1, 44100.0},
                 {48000.0, 1, 48000.0},
                 {96000.0, 2, 48000.0},
                 {192000.0, 4, 48000.0},
                 {4000.0, 1, 8000.0}};
    for (const auto& c : cases)
    {
        Tuner tuner;
        tuner.prepare (c.deviceRate);
        EXPECT_EQ (tuner.getDecimationFactor(), c.factor) << c.deviceRate;
        EXPECT_EQ (tuner.getAnalysisRate(), c.analysisRate) << c.deviceRate;
    }
}

TEST (TunerTest, ReadsSinesAndPluckedStringsFromE1To1200Hz)
{
    const double notes[] = {41.2034, 55.0,    82.4069, 110.0,   146.832, 195.998,
                            246.942, 329.628, 440.0,   659.255, 987.767, 1190.0};
    enum class Kind
    {
        sine,
        plucked,
        pluckedInNoise
    };
    for (const auto wanted : notes)
        for (const auto kind : {Kind::sine, Kind::plucked, Kind::pluckedInNoise})
        {
            SCOPED_TRACE (juce::String (wanted) + " kind " + juce::String ((int)kind));
            double actual = wanted;
            // A quarter second in noise: a high string has faded into it by half a second.
            const auto length = kind == Kind::pluckedInNoise ? 12000 : 24000;
            auto signal = kind == Kind::sine ? sine (wanted, length) : pluck (wanted, length, actual);
            // Hum and hiss of a pickup about 40 dB under the string.
            juce::Random random (11);
            if (kind == Kind::pluckedInNoise)
                for (size_t i = 0; i < signal.size(); ++i)
                    signal[i] += 0.004f * (2.0f * random.nextFloat() - 1.0f) +
                                 0.002f * (float)std::sin (juce::MathConstants<double>::twoPi * 50.0 *
                                                           (double)i / rate);
            // Silence before the note, so that frames straddle its start as they do when playing.
            std::vector<float> withLeadIn ((size_t)Tuner::frameSize, 0.0f);
            withLeadIn.insert (withLeadIn.end(), signal.begin(), signal.end());
            Tuner tuner;
            tuner.prepare (rate);
            play (tuner, withLeadIn);
            ASSERT_TRUE (tuner.hasDetection());
            const auto exact = 69.0 + 12.0 * std::log2 (actual / 440.0);
            const auto tolerance = kind == Kind::pluckedInNoise ? 2.0f : 1.0f;
            EXPECT_EQ (tuner.getMidiNote(), (int)std::lround (exact));
            EXPECT_NEAR (tuner.getCents(), (exact - std::lround (exact)) * 100.0, tolerance);
            EXPECT_NEAR (centsBetween (tuner.getFrequencyHz(), actual), 0.0f, tolerance);
        }
}

TEST (TunerTest, CalibrationShiftsTheReading)
{
    Tuner tuner;
    tuner.prepare (rate);
    tuner.setA4Hz (432.0f);
    play (tuner, sine (82.4069, 24000));
    EXPECT_EQ (tuner.getMidiNote(), 40);
    EXPECT_NEAR (tuner.getCents(), 31.8f, 1.0f);
    EXPECT_FALSE (tuner.isInTune());

    // +10 cents of offset: a tone 10 cents sharp of A4 reads in tune.
    Tuner offset;
    offset.prepare (rate);
    offset.setCentOffset (10.0f);
    play (offset, sine (440.0 * std::pow (2.0, 10.0 / 1200.0), 24000));
    EXPECT_EQ (offset.getMidiNote(), 69);
    EXPECT_NEAR (offset.getCents(), 0.0f, 1.0f);
    EXPECT_TRUE (offset.isInTune());
}

TEST (TunerTest, HeldNoteKeepsUntilSixtyCentsAway)
{
    Tuner tuner;
    tuner.prepare (rate);
    const auto e2 = 82.4069;
    const struct
    {
        double centsFromE2;
        int note;
        float shownCents;
    } steps[] = {
        {0.0, 40, 0.0f}, {55.0, 40, 55.0f}, {65.0, 41, -35.0f}, {45.0, 41, -55.0f}, {35.0, 40, 35.0f}};
    // Going back down, 41 is kept until the pitch is 60 cents flat of it (E2 + 40 cents).
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.centsFromE2);
        // Enough frames for the smoothing to settle on the new pitch.
        play (tuner, sine (e2 * std::pow (2.0, step.centsFromE2 / 1200.0), 96000));
        EXPECT_EQ (tuner.getMidiNote(), step.note);
        EXPECT_NEAR (tuner.getCents(), step.shownCents, 1.5f);
    }
}

TEST (TunerTest, LevelGateAndMissesBeforeTheNoteClears)
{
    // RMS 3e-4: below the gate with no note shown, above the lower gate of a shown note.
    const auto quiet = (float)(3.0e-4 * std::sqrt (2.0));
    Tuner tuner;
    tuner.prepare (rate);
    play (tuner, sine (110.0, 24000, quiet));
    EXPECT_FALSE (tuner.hasDetection());

    play (tuner, sine (110.0, 24000));
    ASSERT_TRUE (tuner.hasDetection());
    play (tuner, sine (110.0, 24000, quiet));
    EXPECT_EQ (tuner.getMidiNote(), 45);

    // Silence: nine frames keep the note, the tenth clears it; the frequency stays.
    const std::vector<float> frame (Tuner::frameSize, 0.0f);
    for (int i = 0; i < 9; ++i)
    {
        tuner.pushSamples (frame.data(), (int)frame.size());
        tuner.analyse();
        EXPECT_EQ (tuner.getMidiNote(), 45) << i;
    }
    // Analyses overlap, but the note still stays for ten frames' worth of silence, not ten analyses.
    tuner.pushSamples (frame.data(), Tuner::frameSize - 2 * Tuner::hopSize);
    tuner.analyse();
    EXPECT_TRUE (tuner.hasDetection());
    tuner.pushSamples (frame.data(), 2 * Tuner::hopSize);
    tuner.analyse();
    EXPECT_FALSE (tuner.hasDetection());
    EXPECT_EQ (tuner.getMidiNote(), -1);
    EXPECT_NEAR (tuner.getFrequencyHz(), 110.0f, 0.2f);
}

// The player moves to another string while the device overruns more often than once a frame: no
// frame is read whole, and the audio skipped at each loss clears the old note as silence would.
TEST (TunerTest, AudioSkippedAtLossesClearsTheNoteAsSilenceDoes)
{
    Tuner tuner;
    tuner.prepare (rate);
    play (tuner, sine (110.0, 24000));
    ASSERT_EQ (tuner.getMidiNote(), 45);

    const auto e3 = sine (164.814, 12 * Tuner::frameSize);
    const auto lossEvery = 3 * Tuner::frameSize / 4;
    for (int played = 0; played < (int)e3.size(); played += 256)
    {
        if (played % lossEvery == 0)
            tuner.markInputLoss();
        tuner.pushSamples (e3.data() + played, 256);
        tuner.analyse();
        if (played + 256 <= 9 * Tuner::frameSize)
        {
            ASSERT_EQ (tuner.getMidiNote(), 45) << "after " << played + 256 << " samples";
        }
        // Cleared once ten frames' worth was skipped, counted up to the latest loss.
        if (played + 256 >= 10 * Tuner::frameSize + lossEvery + Tuner::frameSize)
        {
            ASSERT_FALSE (tuner.hasDetection()) << "after " << played + 256 << " samples";
        }
    }
    EXPECT_EQ (tuner.getMidiNote(), -1);

    // Once the losses stop, the new string reads after a whole frame of it.
    play (tuner, sine (164.814, 2 * Tuner::frameSize));
    EXPECT_EQ (tuner.getMidiNote(), 52);
}

TEST (TunerTest, FullRingKeepsTheAudioOfThePauseAndNeverReadsAcrossTheLoss)
{
    Tuner tuner;
    tuner.prepare (rate);
    // While nobody analyses, the ring fills once with the first note and then drops.
    const auto a2 = sine (110.0, 20000);
    tuner.pushSamples (a2.data(), (int)a2.size());
    EXPECT_EQ (tuner.availableSamples(), Tuner::ringSize - 1);
    const auto e3 = sine (164.814, 20000);
    tuner.pushSamples (e3.data(), (int)e3.size());
    tuner.analyse();
    EXPECT_EQ (tuner.getMidiNote(), 45);
    // Audio after the loss is read only once a whole frame of it came: one sample short, the
    // frame would still hold audio from before the loss.
    tuner.pushSamples (e3.data(), Tuner::frameSize - 1);
    tuner.analyse();
    EXPECT_EQ (tuner.availableSamples(), Tuner::frameSize - 1);
    tuner.pushSamples (e3.data() + Tuner::frameSize - 1, 1);
    tuner.analyse();
    EXPECT_EQ (tuner.getMidiNote(), 45);
    // Another note shows once two analyses agree on it.
    tuner.pushSamples (e3.data() + Tuner::frameSize, Tuner::hopSize);
    tuner.analyse();
    EXPECT_EQ (tuner.getMidiNote(), 52);
}

// A busy computer runs the panel's timer late and then in bursts, while the engine's blocks keep
// coming: the full ring loses samples again and again, and every note shown must still be the
// one played (113 Hz: A2, 47 cents sharp).
TEST (TunerTest, LateAndBurstyAnalysesShowOnlyThePlayedNote)
{
    Tuner tuner;
    tuner.prepare (rate);
    const auto signal = sine (113.0, 48000 * 30);
    const auto expectedCents = 1200.0f * std::log2 (113.0f / 110.0f);
    juce::Random random (7);
    int reads = 0;
    for (size_t position = 0; position + 60 * 256 < signal.size();)
    {
        // Blocks of 256 before the next analysis: mostly the usual 25 ms or less, sometimes a stall.
        const auto blocks = random.nextInt (5) == 0 ? 17 + random.nextInt (50) : 1 + random.nextInt (6);
        for (int b = 0; b < blocks; ++b, position += 256)
            tuner.pushSamples (signal.data() + position, 256);
        tuner.analyse();
        if (!tuner.hasDetection())
            continue;
        ++reads;
        ASSERT_EQ (tuner.getMidiNote(), 45) << "at sample " << position;
        ASSERT_NEAR (tuner.getCents(), expectedCents, 2.0f) << "at sample " << position;
    }
    EXPECT_GT (reads, 100);
}

TEST (TunerTest, ReferenceDroneFrequencyLevelAndFade)
{
    const struct
    {
        int note;
        float offset;
        double hz;
    } cases[] = {
        {40, 0.0f, 82.4069}, {57, 0.0f, 220.0}, {69, 0.0f, 440.0}, {69, 10.0f, 442.549}, {0, 0.0f, 30.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.note);
        Tuner drone;
        drone.prepare (rate);
        drone.setToneMidi (c.note);
        drone.setCentOffset (c.offset);
        drone.setToneEnabled (true);
        juce::AudioBuffer<float> out (2, 48000);
        out.clear();
        drone.mixTone (out.getArrayOfWritePointers(), 2, 48000);
        EXPECT_EQ (out.getSample (0, 0), 0.0f); // starts from silence
        EXPECT_LE (out.getMagnitude (0, 0, 48000), 0.18f);
        EXPECT_GT (out.getMagnitude (0, 24000, 24000), 0.09f);
        EXPECT_EQ (out.getSample (1, 30000), out.getSample (0, 30000));

        // The fundamental: far stronger at the expected frequency than 3 Hz either side.
        const auto power = [&out] (double hz)
        {
            double re = 0.0, im = 0.0;
            for (int i = 0; i < 48000; ++i)
            {
                const auto phase = juce::MathConstants<double>::twoPi * hz * i / rate;
                re += out.getSample (0, i) * std::cos (phase);
                im += out.getSample (0, i) * std::sin (phase);
            }
            return re * re + im * im;
        };
        EXPECT_GT (power (c.hz), 10.0 * power (c.hz - 3.0));
        EXPECT_GT (power (c.hz), 10.0 * power (c.hz + 3.0));

        // Off: it fades out within about 1.4 ms and then adds nothing.
        drone.setToneEnabled (false);
        out.clear();
        drone.mixTone (out.getArrayOfWritePointers(), 2, 480);
        EXPECT_EQ (out.getMagnitude (0, 100, 380), 0.0f);
    }
}

TEST (TunerTest, NamesAndClampedSettings)
{
    EXPECT_STREQ (Tuner::getNoteName (61), "D\xe2\x99\xad");
    EXPECT_STREQ (Tuner::getNoteName (64), "E");
    EXPECT_EQ (Tuner::getNoteOctave (60), 4);
    EXPECT_STREQ (Tuner::getNoteName (128), "-");
    EXPECT_STREQ (Tuner::getNoteName (-1), "-");
    EXPECT_EQ (Tuner::getNoteOctave (-1), 0);

    Tuner tuner;
    tuner.setA4Hz (500.0f);
    EXPECT_EQ (tuner.getA4Hz(), 466.0f);
    tuner.setCentOffset (-80.0f);
    EXPECT_EQ (tuner.getCentOffset(), -50.0f);
    tuner.setToneMidi (200);
    EXPECT_EQ (tuner.getToneMidi(), 127);
    tuner.setToneMidi (-3);
    EXPECT_EQ (tuner.getToneMidi(), 0);
}
} // namespace

// The tools' audio cost and the tuner's accuracy and speed.
// First a report: the tuner against aubio's aubiopitch (methods yin and yinfft) on the same
// plucked strings from E2 to C6, clean and in noise: mean absolute cents error, gross errors, the
// time to the first stable reading, and CPU time per second of audio. Then benchmarks of one
// 64-sample block of the metronome on its sampled kit, the kit with eight hits sounding, and the recorder
// capturing and playing, each with its share of the block's time at 48 kHz.
#include "BenchFigures.h"
#include "audio_bus/Transport.h"
#include "tools/PluckedString.h"
#include "tools/AudioRecorder.h"
#include "tools/Metronome.h"
#include "tools/SampledDrumKit.h"
#include "tools/Tuner.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cstdio>
#include <sys/resource.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 64;

std::vector<float> pluck (int midiNote, int numSamples, double& actual)
{
    return tonvik::test::pluckedString (440.0 * std::pow (2.0, (midiNote - 69) / 12.0), rate, numSamples,
                                        actual, midiNote);
}

// One tuner's readings of a note that starts after a lead-in: absolute cents errors, gross
// errors (a reading on another note, octave errors included) and the time from the note's start to
// the first reading from which on every reading within the note's first second stays within
// stableCents of the truth.
constexpr double stableCents = 3.0;

struct Readings
{
    std::vector<std::pair<double, double>> timesAndHz; // seconds after the note's start

    double mean = 0.0, worst = 0.0, stableMs = -1.0;
    int counted = 0, gross = 0;

    void add (double seconds, double hz) { timesAndHz.emplace_back (seconds, hz); }

    Readings& finish (double actual)
    {
        double sum = 0.0;
        for (const auto& [seconds, hz] : timesAndHz)
        {
            if (seconds < 0.0 || hz <= 0.0)
                continue;
            const auto cents = std::abs (1200.0 * std::log2 (hz / actual));
            if (cents > 50.0)
            {
                ++gross;
                continue;
            }
            sum += cents;
            worst = std::max (worst, cents);
            ++counted;
        }
        mean = counted > 0 ? sum / counted : 0.0;
        for (size_t i = timesAndHz.size(); i-- > 0;)
        {
            const auto [seconds, hz] = timesAndHz[i];
            if (seconds > 1.0)
                continue;
            if (seconds < 0.0 || hz <= 0.0 || std::abs (1200.0 * std::log2 (hz / actual)) > stableCents)
                break;
            stableMs = 1000.0 * seconds;
        }
        return *this;
    }
};

// The note after leadIn samples of the given noise, the note's samples with the same noise added.
std::vector<float> withLeadIn (const std::vector<float>& note, int leadIn, float noise, int seed)
{
    std::vector<float> signal ((size_t)leadIn, 0.0f);
    signal.insert (signal.end(), note.begin(), note.end());
    juce::Random random (seed);
    if (noise > 0.0f)
        for (size_t i = 0; i < signal.size(); ++i)
            signal[i] +=
                noise * (2.0f * random.nextFloat() - 1.0f) +
                0.5f * noise * (float)std::sin (juce::MathConstants<double>::twoPi * 50.0 * (double)i / rate);
    return signal;
}

// The tuner as the panel drives it, analysing after every 256-sample block (the tuner itself
// decides whether a hop of new samples has come).
Readings runTuner (const std::vector<float>& signal, int leadIn, double actual)
{
    Tuner tuner;
    tuner.prepare (rate);
    Readings readings;
    for (size_t start = 0; start + 256 <= signal.size(); start += 256)
    {
        tuner.pushSamples (signal.data() + start, 256);
        tuner.analyse();
        const auto seconds = ((double)(start + 256) - leadIn) / rate;
        readings.add (seconds, tuner.hasDetection() ? tuner.getFrequencyHz() : 0.0);
    }
    return readings.finish (actual);
}
bool writeWav (const juce::File& file, const std::vector<float>& samples)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (stream.get(), rate, 1, 32, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    const float* channels[] = {samples.data()};
    return writer->writeFromFloatArrays (channels, 1, (int)samples.size());
}

double childCpuSeconds()
{
    rusage usage{};
    getrusage (RUSAGE_CHILDREN, &usage);
    return (double)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           (double)(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1.0e6;
}

bool aubioInstalled()
{
    return juce::File ("/usr/bin/aubiopitch").existsAsFile();
}

// aubiopitch on the file with the tuner's frame and hop: a line per hop, stamped with the hop's
// start; its reading can be shown once the hop's samples have come.
Readings runAubio (const juce::File& file, const char* method, int leadIn, double actual)
{
    juce::ChildProcess process;
    Readings readings;
    if (!process.start (juce::StringArray{"aubiopitch", "-i", file.getFullPathName(), "-p", method, "-B",
                                          "4096", "-H", "256", "-r", "48000"}))
        return readings;
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    for (const auto& line : juce::StringArray::fromLines (output))
    {
        const auto fields = juce::StringArray::fromTokens (line, " ", "");
        if (fields.size() >= 2)
            readings.add (fields[0].getDoubleValue() + (256.0 - leadIn) / rate, fields[1].getDoubleValue());
    }
    return readings.finish (actual);
}

struct Totals
{
    std::vector<double> means, stableMs;
    int gross = 0, readings = 0, unstable = 0;

    void add (const Readings& r)
    {
        means.push_back (r.mean);
        gross += r.gross;
        readings += r.gross + r.counted;
        if (r.stableMs < 0.0)
            ++unstable;
        else
            stableMs.push_back (r.stableMs);
    }
};

// The tuner against aubiopitch (yin and yinfft) on the same plucked strings E2 to C6, clean and
// with hiss and hum about 40 dB under the string, each note after a lead-in of silence (or noise)
// whose length moves the note's start against the analysis hops.
void accuracyReport()
{
    const auto folder = juce::File::createTempFile ("tuner-bench");
    folder.createDirectory();
    const auto aubio = aubioInstalled();
    if (!aubio)
        std::printf ("aubiopitch is not installed: the tuner's figures stand alone\n");
    const char* methods[] = {"yin", "yinfft"};
    for (const auto noise : {0.0f, 0.004f})
    {
        Totals tuner, peers[2];
        for (int note = 40; note <= 84; ++note)
        {
            double actual = 0.0;
            const auto leadIn = 12000 + 37 * (note - 40);
            const auto signal = withLeadIn (pluck (note, 72000, actual), leadIn, noise, note);
            tuner.add (runTuner (signal, leadIn, actual));
            if (!aubio)
                continue;
            const auto file = folder.getChildFile ("note" + juce::String (note) + ".wav");
            writeWav (file, signal);
            for (int m = 0; m < 2; ++m)
                peers[m].add (runAubio (file, methods[m], leadIn, actual));
        }
        std::printf ("\nPlucked strings E2-C6 (45 notes, 1.5 s each), %s\n",
                     noise > 0.0f ? "in noise" : "clean");
        auto line = [] (const char* name, const Totals& t)
        {
            std::printf (
                "  %-13s mean |cents| %.3f, gross errors %d of %d readings (%.2f %%), time to a stable "
                "reading median %.1f ms, notes never stable %d\n",
                name, benchfigures::median (t.means), t.gross, t.readings,
                100.0 * t.gross / std::max (1, t.readings), benchfigures::median (t.stableMs), t.unstable);
        };
        line ("tuner", tuner);
        for (int m = 0; m < 2 && aubio; ++m)
        {
            line ((std::string ("aubio ") + methods[m]).c_str(), peers[m]);
            std::printf ("  tuner / aubio %s: mean error %.3f, time to a stable reading %.3f\n", methods[m],
                         benchfigures::median (tuner.means) /
                             std::max (1e-9, benchfigures::median (peers[m].means)),
                         benchfigures::median (tuner.stableMs) /
                             std::max (1e-9, benchfigures::median (peers[m].stableMs)));
        }
    }

    // E2, the slowest string to read, with its start at 16 places against the hops.
    std::vector<double> ours, theirs[2];
    double actual = 0.0;
    const auto e2 = pluck (40, 48000, actual);
    for (int k = 0; k < 16; ++k)
    {
        const auto leadIn = 12000 + 16 * k;
        const auto signal = withLeadIn (e2, leadIn, 0.0f, k);
        ours.push_back (runTuner (signal, leadIn, actual).stableMs);
        if (!aubio)
            continue;
        const auto file = folder.getChildFile ("e2.wav");
        writeWav (file, signal);
        for (int m = 0; m < 2; ++m)
            theirs[m].push_back (runAubio (file, methods[m], leadIn, actual).stableMs);
    }
    std::printf ("\n");
    benchfigures::printValues ("E2: tuner's time to a stable reading (goal at most 50)", ours, "ms");
    for (int m = 0; m < 2 && aubio; ++m)
        benchfigures::printValues (std::string ("E2: aubio ") + methods[m] + "'s time to a stable reading",
                                   theirs[m], "ms");

    // CPU per second of audio on all notes in one file, so aubio's start-up weighs little.
    std::vector<float> all;
    for (int note = 40; note <= 84; ++note)
    {
        const auto signal = pluck (note, 72000, actual);
        all.insert (all.end(), signal.begin(), signal.end());
    }
    const auto seconds = (double)all.size() / rate;
    const auto started = std::chrono::steady_clock::now();
    runTuner (all, 0, 1.0);
    const auto tunerSeconds =
        std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    std::printf ("CPU per second of audio: tuner analysing every hop %.2f ms (the panel analyses at most 40 "
                 "times a second)\n",
                 1000.0 * tunerSeconds / seconds);
    if (aubio)
    {
        const auto longFile = folder.getChildFile ("all.wav");
        writeWav (longFile, all);
        for (const auto* method : methods)
        {
            const auto before = childCpuSeconds();
            runAubio (longFile, method, 0, 1.0);
            std::printf ("CPU per second of audio: aubio %s %.2f ms\n", method,
                         1000.0 * (childCpuSeconds() - before) / seconds);
        }
    }
    folder.deleteRecursively();
}

// Virtual memory now and at its peak, in MB, from /proc/self/status.
std::pair<double, double> virtualMemory()
{
    const auto status = juce::File ("/proc/self/status").loadFileAsString();
    const auto field = [&status] (const char* name)
    { return status.fromFirstOccurrenceOf (name, false, false).trim().getLargeIntValue() / 1024.0; };
    return {field ("VmSize:"), field ("VmPeak:")};
}

// The recorder's memory at 48 kHz and 192 kHz, including the rebuild between them: the peak
// over the memory before the first prepare, against one set of six 300 s blocks.
void memoryReport()
{
    const auto home = juce::File::createTempFile ("recorder-memory");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    const auto [before, peakBefore] = virtualMemory();
    if (peakBefore > before + 1.0)
        std::printf (
            "(memory peak already above the current size by %.0f MB; figures below are lower bounds)\n",
            peakBefore - before);
    auto recorder = std::make_unique<AudioRecorder>();
    for (const auto rate : {48000.0, 192000.0})
    {
        recorder->prepare (rate, blockSize, 2);
        const auto [now, peak] = virtualMemory();
        const auto set = 6.0 * (int)(rate * 300) * 4 / (1024.0 * 1024.0);
        std::printf (
            "recorder at %.0f Hz: holds %.0f MB (six blocks %.0f MB); peak so far %.0f MB above the start\n",
            rate, now - before, set, peak - before);
    }
    recorder.reset();
    home.deleteRecursively();
}

void reportShare (benchmark::State& state)
{
    // The inverse of 1 % of the audio time per CPU second: the CPU time in percent of the audio's.
    state.counters["percent_of_block"] =
        benchmark::Counter (0.01 * (double)state.iterations() * blockSize / rate,
                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void MetronomeRockKit (benchmark::State& state)
{
    Transport transport;
    transport.prepare (rate);
    transport.setBpm (240.0);
    transport.setPlaying (true);
    Metronome metronome;
    metronome.prepare (rate, blockSize, 2);
    metronome.setSound (Metronome::rockKit);
    metronome.setShuffleEnabled (true);
    metronome.setClickEnabled (true, true);
    juce::AudioBuffer<float> block (2, blockSize);
    for (auto _ : state)
    {
        metronome.mixInto (block.getArrayOfWritePointers(), 2, blockSize, transport);
        transport.advance (blockSize);
        benchmark::DoNotOptimize (block.getWritePointer (0));
    }
    reportShare (state);
}

void DrumKitEightHits (benchmark::State& state)
{
    SampledDrumKit kit;
    kit.prepare (rate);
    kit.setKit (1);
    juce::AudioBuffer<float> block (2, blockSize);
    int counter = 0;
    for (auto _ : state)
    {
        // A new hit every eighth block keeps about eight voices sounding.
        if (++counter % 8 == 0)
            kit.trigger ((SampledDrumKit::Instrument) (counter / 8 % 8), 10, 0.9f, false);
        kit.mixInto (block.getArrayOfWritePointers(), 2, blockSize, 1.0f, 0.0f, 0);
        benchmark::DoNotOptimize (block.getWritePointer (0));
    }
    reportShare (state);
}

void RecorderCaptureAndPlay (benchmark::State& state)
{
    const auto home = juce::File::createTempFile ("recorder-bench");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    Transport transport;
    transport.prepare (rate);
    AudioRecorder recorder;
    recorder.prepare (rate, blockSize, 2);
    recorder.armRecording (0, false, {});
    juce::AudioBuffer<float> in (2, blockSize), out (2, blockSize);
    in.clear();
    // A full 300 s take, so a dub pass lasts 225,000 blocks and re-arming seldom interrupts.
    while (recorder.getState() == AudioRecorder::State::recording)
        recorder.pushSamples (in.getArrayOfReadPointers(), 2, 4096);
    recorder.finalizePendingCapture();
    recorder.armOverdub (0, false); // captures and plays in every block
    for (auto _ : state)
    {
        recorder.prepareCaptureBlock (transport, blockSize);
        recorder.pushSamples (in.getArrayOfReadPointers(), 2, blockSize);
        recorder.mixInto (out.getArrayOfWritePointers(), 2, blockSize, transport);
        recorder.pushPracticeSamples (in.getArrayOfReadPointers(), 2, blockSize, true);
        if (recorder.getState() != AudioRecorder::State::overdubbing)
        {
            state.PauseTiming();
            recorder.armOverdub (0, false);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize (out.getWritePointer (0));
    }
    reportShare (state);
    home.deleteRecursively();
}

void TunerAnalyseFrame (benchmark::State& state)
{
    Tuner tuner;
    tuner.prepare (rate);
    double actual = 0.0;
    const auto signal = pluck (40, Tuner::frameSize, actual);
    for (auto _ : state)
    {
        tuner.pushSamples (signal.data(), Tuner::frameSize);
        tuner.analyse();
    }
}
} // namespace

BENCHMARK (MetronomeRockKit);
BENCHMARK (DrumKitEightHits);
BENCHMARK (RecorderCaptureAndPlay);
BENCHMARK (TunerAnalyseFrame)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    const auto smoke = benchfigures::isSmokeRun (argc, argv);
    benchmark::Initialize (&argc, argv);
    memoryReport();
    if (!smoke)
        accuracyReport();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

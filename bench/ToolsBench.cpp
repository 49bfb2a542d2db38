// The tools' audio cost and the tuner's accuracy.
// First a report: the tuner against aubio's aubiopitch (methods yin and yinfft) on the same
// plucked strings from E2 to C6, mean and worst absolute cents error per note, octave errors,
// and CPU time per second of audio. Then benchmarks of one 64-sample block of the metronome on
// its sampled kit, the kit with eight hits sounding, and the recorder capturing and playing, each
// with its share of the block's time at 48 kHz.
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

struct Errors
{
    double mean = 0.0, worst = 0.0;
    int frames = 0, octaveErrors = 0;

    void add (double measured, double actual)
    {
        if (measured <= 0.0)
            return;
        const auto cents = std::abs (1200.0 * std::log2 (measured / actual));
        if (cents > 600.0)
        {
            ++octaveErrors;
            return;
        }
        mean += cents;
        worst = std::max (worst, cents);
        ++frames;
    }

    Errors& finish()
    {
        mean = frames > 0 ? mean / frames : 0.0;
        return *this;
    }
};

Errors runTuner (const std::vector<float>& signal, double actual)
{
    Tuner tuner;
    tuner.prepare (rate);
    Errors errors;
    for (size_t start = 0; start + 256 <= signal.size(); start += 256)
    {
        tuner.pushSamples (signal.data() + start, 256);
        if (tuner.availableSamples() < Tuner::frameSize)
            continue;
        tuner.analyse();
        if (tuner.hasDetection())
            errors.add (tuner.getFrequencyHz(), actual);
    }
    return errors.finish();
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
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1.0e6;
}

// aubiopitch on the file: one frequency per hop; frames of the first 0.1 s are left out, as the
// tuner's first frame comes after 85 ms.
Errors runAubio (const juce::File& file, const char* method, double actual)
{
    juce::ChildProcess process;
    Errors errors;
    if (!process.start (juce::StringArray{"aubiopitch", "-i", file.getFullPathName(), "-p", method, "-B",
                                          "4096", "-H", "256", "-r", "0"}))
        return errors;
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    for (const auto& line : juce::StringArray::fromLines (output))
    {
        const auto fields = juce::StringArray::fromTokens (line, " ", "");
        if (fields.size() >= 2 && fields[0].getDoubleValue() >= 0.1)
            errors.add (fields[1].getDoubleValue(), actual);
    }
    return errors.finish();
}

void accuracyReport()
{
    const auto folder = juce::File::createTempFile ("tuner-bench");
    folder.createDirectory();
    std::printf ("Tuner against aubiopitch on plucked strings (1.5 s each), absolute cents error\n");
    std::printf ("%-6s %9s | %23s | %19s | %19s\n", "note", "Hz", "tuner mean/worst/octave", "aubio yin",
                 "aubio yinfft");
    std::vector<float> all;
    const char* names[] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
    int tunerOctaves = 0, yinOctaves = 0, fftOctaves = 0, worseNotes = 0;
    double tunerSum = 0.0, yinSum = 0.0, fftSum = 0.0;
    for (int note = 40; note <= 84; ++note)
    {
        double actual = 0.0;
        const auto signal = pluck (note, 72000, actual);
        all.insert (all.end(), signal.begin(), signal.end());
        const auto file = folder.getChildFile ("note" + juce::String (note) + ".wav");
        writeWav (file, signal);
        const auto ours = runTuner (signal, actual);
        const auto yin = runAubio (file, "yin", actual);
        const auto fft = runAubio (file, "yinfft", actual);
        tunerOctaves += ours.octaveErrors;
        yinOctaves += yin.octaveErrors;
        fftOctaves += fft.octaveErrors;
        tunerSum += ours.mean;
        yinSum += yin.mean;
        fftSum += fft.mean;
        const auto best = std::min (yin.mean, fft.mean);
        worseNotes += ours.mean > best ? 1 : 0;
        std::printf ("%-3s%-3d %9.2f | %7.3f %7.3f%s %3d | %7.3f %7.3f %3d | %7.3f %7.3f %3d\n",
                     names[note % 12], note / 12 - 1, actual, ours.mean, ours.worst,
                     ours.mean > best ? "*" : " ", ours.octaveErrors, yin.mean, yin.worst, yin.octaveErrors,
                     fft.mean, fft.worst, fft.octaveErrors);
    }
    const auto notes = 84 - 40 + 1;
    std::printf (
        "mean over notes: tuner %.3f, yin %.3f, yinfft %.3f cents; octave errors (frames): tuner %d, yin %d, "
        "yinfft %d; notes where the tuner's mean is above aubio's best (*): %d of %d\n",
        tunerSum / notes, yinSum / notes, fftSum / notes, tunerOctaves, yinOctaves, fftOctaves, worseNotes,
        notes);

    // CPU per second of audio on all notes in one file, so aubio's start-up weighs little.
    const auto seconds = all.size() / rate;
    const auto longFile = folder.getChildFile ("all.wav");
    writeWav (longFile, all);
    double actual = 0.0;
    const auto started = std::chrono::steady_clock::now();
    runTuner (all, actual = 1.0);
    const auto ours = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    for (const auto* method : {"yin", "yinfft"})
    {
        const auto before = childCpuSeconds();
        runAubio (longFile, method, 1.0);
        std::printf ("CPU per second of audio: aubio %s %.2f ms\n", method,
                     1000.0 * (childCpuSeconds() - before) / seconds);
    }
    std::printf ("CPU per second of audio: tuner (every frame analysed) %.2f ms\n", 1000.0 * ours / seconds);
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
    benchmark::Initialize (&argc, argv);
    memoryReport();
    accuracyReport();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The looper's audio cost per 64-sample block at 48 kHz as a share of the block's time budget,
// playing a recorded part over the sampled drums, against the bare cost of adding the same loop
// samples into the output; and the offline mix render of a 12-bar jam against its real-time
// length.
#include "audio_bus/Transport.h"
#include "jam/RiffRecorder.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;
constexpr double blockBudgetSeconds = blockSize / sampleRate;

struct PlayingLooper
{
    PlayingLooper()
    {
        transport.prepare (sampleRate);
        transport.setPlaying (true);
        looper.prepare (sampleRate, blockSize, 2);
        std::vector<float> take ((size_t)looper.samplesForBars (4));
        juce::Random random (3);
        for (auto& s : take)
            s = random.nextFloat() * 0.5f - 0.25f;
        looper.restoreSectionContent (RiffRecorder::sectionA, take.data(), take.data(), (int)take.size(), 4);
        looper.setStyle (RiffRecorder::sectionA, 30); // rock verse 4 with fills
        looper.play();
        input.setSize (2, blockSize);
        input.clear();
        output.setSize (2, blockSize);
    }

    void block()
    {
        output.clear();
        looper.pushSamples (input.getArrayOfReadPointers(), 2, blockSize, &transport);
        looper.mixInto (output.getArrayOfWritePointers(), 2, blockSize, transport);
        transport.advance (blockSize);
    }

    Transport transport;
    RiffRecorder looper;
    juce::AudioBuffer<float> input, output;
};

void BM_LooperAndDrumsPerBlock (benchmark::State& state)
{
    PlayingLooper p;
    p.looper.setDrumKit ((int)state.range (0));
    for (int i = 0; i < 2000; ++i) // warm: voices sounding, caches filled
        p.block();
    for (auto _ : state)
    {
        p.block();
        benchmark::DoNotOptimize (p.output.getReadPointer (0)[0]);
    }
    // Seconds per block divided by the block's real-time length.
    state.counters["shareOfBudget"] =
        benchmark::Counter ((double)state.iterations() * blockBudgetSeconds,
                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_LooperAndDrumsPerBlock)->Arg (0)->Arg (1);

// The honest bare cost: the loop samples added into the block at the loop gain, nothing else.
void BM_BareLoopAddPerBlock (benchmark::State& state)
{
    std::vector<float> loop ((size_t)(sampleRate * 8));
    juce::AudioBuffer<float> output (2, blockSize);
    size_t position = 0;
    for (auto _ : state)
    {
        output.clear();
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::addWithMultiply (output.getWritePointer (c), loop.data() + position,
                                                          0.4f, blockSize);
        position = (position + blockSize) % (loop.size() - blockSize);
        benchmark::DoNotOptimize (output.getReadPointer (0)[0]);
    }
    state.counters["shareOfBudget"] =
        benchmark::Counter ((double)state.iterations() * blockBudgetSeconds,
                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_BareLoopAddPerBlock);

void BM_MixRenderTwelveBars (benchmark::State& state)
{
    PlayingLooper p;
    p.looper.stop();
    p.looper.setBars (RiffRecorder::sectionA, 12);
    const auto file = juce::File::createTempFile (".wav");
    const auto realTimeSeconds = p.looper.samplesForBars (12) / sampleRate;
    for (auto _ : state)
        benchmark::DoNotOptimize (p.looper.writeMixToFile (file, 120.0, 4, 4));
    file.deleteFile();
    // Render seconds per second of jam.
    state.counters["shareOfRealTime"] =
        benchmark::Counter ((double)state.iterations() * realTimeSeconds,
                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_MixRenderTwelveBars)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();

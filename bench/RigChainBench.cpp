// Cost of the plug-in chain per block at 48 kHz with six real LV2 plug-ins, against the same six
// plug-ins' processBlock called directly, and the allocations on the processing path. The chain
// also holds a seventh LV2 plug-in, bypassed and at rest, which the direct calls leave out as a
// bypassed slot is not heard: what it costs counts against the chain. A second, separate copy of
// the plug-ins called directly gives the noise floor of the comparison.
#include "BenchFigures.h"
#include "engine/rig/PluginChain.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <new>
#include <stdexcept>

// The replacement operators below pair malloc with free themselves.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace
{
std::atomic<long> allocations{0};
thread_local bool countingAllocations = false;
} // namespace

// Counts every allocation made on a thread while it measures the processing path.
void* operator new (std::size_t size)
{
    if (countingAllocations)
        allocations.fetch_add (1, std::memory_order_relaxed);
    if (auto* memory = std::malloc (size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    return operator new (size);
}

void operator delete (void* memory) noexcept
{
    std::free (memory);
}

void operator delete[] (void* memory) noexcept
{
    std::free (memory);
}

void operator delete (void* memory, std::size_t) noexcept
{
    std::free (memory);
}

void operator delete[] (void* memory, std::size_t) noexcept
{
    std::free (memory);
}

namespace
{
constexpr double sampleRate = 48000.0;

const char* const pluginUris[] = {
    "http://guitarix.sourceforge.net/plugins/gx_amp_stereo#GUITARIX_ST",
    "http://drobilla.net/plugins/mda/Overdrive",
    "http://lsp-plug.in/plugins/lv2/compressor_stereo",
    "http://drobilla.net/plugins/mda/Combo",
    "http://drobilla.net/plugins/mda/Delay",
    "http://drobilla.net/plugins/mda/Ambience",
};

struct Rig
{
    explicit Rig (int blockSizeToUse) : blockSize (blockSizeToUse)
    {
        formats.addDefaultFormats();
        juce::AudioPluginFormat* lv2 = nullptr;
        for (auto* format : formats.getFormats())
            if (format->getName() == "LV2")
                lv2 = format;
        if (lv2 == nullptr)
            throw std::runtime_error ("no LV2 hosting");

        chain.prepare (sampleRate, blockSize, 2);
        for (const auto* uri : pluginUris)
        {
            juce::OwnedArray<juce::PluginDescription> found;
            lv2->findAllTypesForFile (found, uri);
            if (found.isEmpty())
                throw std::runtime_error (std::string ("missing LV2 plug-in ") + uri);

            if (auto error = chain.addPlugin (*found[0], formats, {}, false, -1); error.isNotEmpty())
                throw std::runtime_error (error.toStdString());

            for (auto* copies : {&directPlugins, &secondDirectPlugins})
            {
                juce::String error;
                auto direct = formats.createPluginInstance (*found[0], sampleRate, blockSize, error);
                if (direct == nullptr)
                    throw std::runtime_error (error.toStdString());
                direct->setRateAndBufferSizeDetails (sampleRate, blockSize);
                direct->prepareToPlay (sampleRate, blockSize);
                direct->reset();
                copies->push_back (std::move (direct));
            }
        }
        // A bypassed plug-in whose editor nobody uses.
        juce::OwnedArray<juce::PluginDescription> bypassed;
        lv2->findAllTypesForFile (bypassed, "http://drobilla.net/plugins/mda/Leslie");
        if (bypassed.isEmpty())
            throw std::runtime_error ("missing LV2 plug-in MDA Leslie");
        if (auto error = chain.addPlugin (*bypassed[0], formats, {}, true, -1); error.isNotEmpty())
            throw std::runtime_error (error.toStdString());
        buffer.setSize (2, blockSize);
    }

    void fillInput()
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto value = 0.3f * (float)std::sin (phase);
            phase += juce::MathConstants<double>::twoPi * 110.0 / sampleRate;
            buffer.setSample (0, i, value);
            buffer.setSample (1, i, value);
        }
    }

    void runChain()
    {
        fillInput();
        chain.process (buffer, midi, nullptr);
    }

    void runDirect() { runCopy (directPlugins); }
    void runSecondDirect() { runCopy (secondDirectPlugins); }

    void runCopy (std::vector<std::unique_ptr<juce::AudioPluginInstance>>& plugins)
    {
        fillInput();
        for (auto& plugin : plugins)
            plugin->processBlock (buffer, midi);
    }

    const int blockSize;
    juce::AudioPluginFormatManager formats;
    PluginChain chain;
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> directPlugins, secondDirectPlugins;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    double phase = 0.0;
};

std::unique_ptr<Rig> theRig;

Rig& rig()
{
    if (theRig == nullptr)
        theRig = std::make_unique<Rig> (128);
    return *theRig;
}

template <typename Run> void measureBlocks (benchmark::State& state, Run run)
{
    auto& r = rig();
    for (int i = 0; i < 200; ++i) // settle every plug-in's first-block work
        run (r);

    const auto before = allocations.load();
    countingAllocations = true;
    for (auto _ : state)
    {
        run (r);
        benchmark::DoNotOptimize (r.buffer.getReadPointer (0));
    }
    countingAllocations = false;
    state.counters["allocations"] = (double)(allocations.load() - before);
}

void BM_DirectPlugins (benchmark::State& state)
{
    measureBlocks (state, [] (Rig& r) { r.runDirect(); });
}

void BM_PluginChain (benchmark::State& state)
{
    measureBlocks (state, [] (Rig& r) { r.runChain(); });
}

BENCHMARK (BM_DirectPlugins)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_PluginChain)->Unit (benchmark::kMicrosecond);

// Remembers the allocation count of the chain's processing path for the summary.
class AllocationReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
            if (run.counters.count ("allocations") != 0 &&
                run.benchmark_name().rfind ("BM_PluginChain", 0) == 0)
                chainAllocations = run.counters.at ("allocations");
        ConsoleReporter::ReportRuns (runs);
    }

    double chainAllocations = -1.0;
};

struct Ratios
{
    std::vector<double> chain, noise;
};

// The chain, the plug-ins called directly and their second copy run block by block in turn, in
// an order that rotates, with denormals flushed for all three alike. Each round compares the
// medians of the per-block times, which a preempted block on a loaded machine does not move.
Ratios measureInterleaved (int blockSize, int rounds, int blocksPerRound)
{
    const juce::ScopedNoDenormals noDenormals;
    Rig r (blockSize);
    using Clock = std::chrono::steady_clock;
    auto timed = [] (auto run)
    {
        const auto start = Clock::now();
        run();
        return (double)std::chrono::duration_cast<std::chrono::nanoseconds> (Clock::now() - start).count();
    };
    for (int i = 0; i < 500; ++i) // settle every plug-in's first-block work
    {
        r.runChain();
        r.runDirect();
        r.runSecondDirect();
    }

    Ratios ratios;
    for (int round = 0; round < rounds; ++round)
    {
        std::vector<double> chainNs, directNs, secondNs;
        for (int block = 0; block < blocksPerRound; ++block)
        {
            for (int k = 0; k < 3; ++k)
            {
                switch ((block + k) % 3)
                {
                case 0:
                    chainNs.push_back (timed ([&] { r.runChain(); }));
                    break;
                case 1:
                    directNs.push_back (timed ([&] { r.runDirect(); }));
                    break;
                default:
                    secondNs.push_back (timed ([&] { r.runSecondDirect(); }));
                    break;
                }
            }
        }
        const auto direct = benchfigures::median (directNs);
        ratios.chain.push_back (benchfigures::median (chainNs) / direct);
        ratios.noise.push_back (benchfigures::median (secondNs) / direct);
    }
    return ratios;
}
} // namespace

int main (int argc, char** argv)
{
    const auto smoke = benchfigures::isSmokeRun (argc, argv);
    benchmark::Initialize (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    AllocationReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    std::cout << "Allocations on the chain's processing path: " << reporter.chainAllocations << "\n";
    theRig.reset(); // the plug-ins go while JUCE is still up

    for (const auto blockSize : {64, 128})
    {
        const auto ratios = measureInterleaved (blockSize, smoke ? 2 : 15, smoke ? 200 : 4000);
        const auto size = std::to_string (blockSize);
        benchfigures::printRatio ("Chain / direct at " + size + " samples", ratios.chain, "at most 1.01");
        benchfigures::printRatio ("Second copy / direct at " + size + " samples (noise floor)", ratios.noise);
    }
    benchmark::Shutdown();
    return 0;
}

// Cost of the plug-in chain per 128-sample block at 48 kHz with six real LV2 plug-ins, against
// the same six plug-ins' processBlock called directly, and the allocations on the processing path.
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
constexpr int blockSize = 128;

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
    Rig()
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

            juce::String error;
            auto direct = formats.createPluginInstance (*found[0], sampleRate, blockSize, error);
            if (direct == nullptr)
                throw std::runtime_error (error.toStdString());
            direct->setRateAndBufferSizeDetails (sampleRate, blockSize);
            direct->prepareToPlay (sampleRate, blockSize);
            direct->reset();
            directPlugins.push_back (std::move (direct));
        }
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

    void runDirect()
    {
        fillInput();
        for (auto& plugin : directPlugins)
            plugin->processBlock (buffer, midi);
    }

    juce::AudioPluginFormatManager formats;
    PluginChain chain;
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> directPlugins;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    double phase = 0.0;
};

std::unique_ptr<Rig> theRig;

Rig& rig()
{
    if (theRig == nullptr)
        theRig = std::make_unique<Rig>();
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

// Both paths block by block in turn, so that the ratio sees the same machine state.
void BM_ChainOverDirect (benchmark::State& state)
{
    auto& r = rig();
    using Clock = std::chrono::steady_clock;
    Clock::duration chainTime{}, directTime{};
    auto timed = [] (Clock::duration& total, auto run)
    {
        const auto start = Clock::now();
        run();
        total += Clock::now() - start;
    };
    bool chainFirst = false;
    for (auto _ : state)
    {
        // Which path runs first alternates, so neither always finds the caches warm.
        if (chainFirst)
            timed (chainTime, [&] { r.runChain(); });
        timed (directTime, [&] { r.runDirect(); });
        if (!chainFirst)
            timed (chainTime, [&] { r.runChain(); });
        chainFirst = !chainFirst;
    }
    state.counters["ratio"] =
        (double)chainTime.count() / (double)juce::jmax ((Clock::rep)1, directTime.count());
}

BENCHMARK (BM_DirectPlugins)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_PluginChain)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ChainOverDirect)->Unit (benchmark::kMicrosecond);

// Remembers the measured times so that main can print the host overhead.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
        {
            const auto name = run.benchmark_name();
            if (name.rfind ("BM_DirectPlugins", 0) == 0)
                directNs = run.GetAdjustedRealTime();
            else if (name.rfind ("BM_PluginChain", 0) == 0)
                chainNs = run.GetAdjustedRealTime();
            else if (name.rfind ("BM_ChainOverDirect", 0) == 0 && run.counters.count ("ratio") != 0)
                interleavedRatio = run.counters.at ("ratio");
            if (run.counters.count ("allocations") != 0 && name.rfind ("BM_PluginChain", 0) == 0)
                chainAllocations = run.counters.at ("allocations");
        }
        ConsoleReporter::ReportRuns (runs);
    }

    double directNs = 0.0, chainNs = 0.0, interleavedRatio = 0.0, chainAllocations = -1.0;
};
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);

    if (reporter.directNs > 0.0)
        std::cout << "Chain / direct per block (separate runs): " << reporter.chainNs / reporter.directNs
                  << "\n";
    std::cout << "Chain / direct per block (interleaved): " << reporter.interleavedRatio
              << "  (goal: at most 1.03)\n";
    std::cout << "Allocations on the chain's processing path: " << reporter.chainAllocations << "\n";
    theRig.reset(); // the plug-ins go while JUCE is still up
    benchmark::Shutdown();
    return 0;
}

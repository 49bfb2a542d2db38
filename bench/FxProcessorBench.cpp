// Cost of Tonvik FX per 64-sample block at 48 kHz around a rig of six real LV2 plug-ins, against
// the same six plug-ins' processBlock called directly, both paths alternating in one loop; and the
// floor of that comparison, a second set of the same plug-ins against the first.
#include "fx/TonvikFxProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;

const char* const pluginUris[] = {
    "http://guitarix.sourceforge.net/plugins/gx_amp_stereo#GUITARIX_ST",
    "http://drobilla.net/plugins/mda/Overdrive",
    "http://lsp-plug.in/plugins/lv2/compressor_stereo",
    "http://drobilla.net/plugins/mda/Combo",
    "http://drobilla.net/plugins/mda/Delay",
    "http://drobilla.net/plugins/mda/Ambience",
};

struct Bench
{
    Bench()
    {
        // The FX writes its log into the settings root: keep it out of the user's.
        const auto home =
            juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tonvik-fx-bench");
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

        formats.addDefaultFormats();
        juce::AudioPluginFormat* lv2 = nullptr;
        for (auto* format : formats.getFormats())
            if (format->getName() == "LV2")
                lv2 = format;
        if (lv2 == nullptr)
            throw std::runtime_error ("no LV2 hosting");

        RigPreset rig;
        rig.name = "Bench";
        for (const auto* uri : pluginUris)
        {
            juce::OwnedArray<juce::PluginDescription> found;
            lv2->findAllTypesForFile (found, uri);
            if (found.isEmpty())
                throw std::runtime_error (std::string ("missing LV2 plug-in ") + uri);
            RigPreset::Slot slot;
            slot.description = *found[0];
            rig.slots.add (slot);

            directPlugins.push_back (preparedInstance (*found[0]));
            secondSet.push_back (preparedInstance (*found[0]));
        }

        fx = std::make_unique<TonvikFxProcessor>();
        fx->setRateAndBufferSizeDetails (sampleRate, blockSize);
        fx->prepareToPlay (sampleRate, blockSize);
        fx->loadRig (rig, {});
        if (fx->getChain().getNumLoadedPlugins() != 6)
            throw std::runtime_error ("the FX did not load the six plug-ins");
        buffer.setSize (2, blockSize);
    }

    std::unique_ptr<juce::AudioPluginInstance> preparedInstance (const juce::PluginDescription& description)
    {
        juce::String error;
        auto instance = formats.createPluginInstance (description, sampleRate, blockSize, error);
        if (instance == nullptr)
            throw std::runtime_error (error.toStdString());
        instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
        instance->prepareToPlay (sampleRate, blockSize);
        instance->reset();
        return instance;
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

    void runFx()
    {
        fillInput();
        fx->processBlock (buffer, midi);
    }

    void runDirect() { runPlugins (directPlugins); }
    void runSecondSet() { runPlugins (secondSet); }

    void runPlugins (std::vector<std::unique_ptr<juce::AudioPluginInstance>>& plugins)
    {
        fillInput();
        for (auto& plugin : plugins)
            plugin->processBlock (buffer, midi);
    }

    juce::AudioPluginFormatManager formats;
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> directPlugins, secondSet;
    std::unique_ptr<TonvikFxProcessor> fx;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    double phase = 0.0;
};

// Made on first use and destroyed by main while the framework still runs: left to static
// destruction, the processor would go after the framework's own shutdown.
std::unique_ptr<Bench> benchInstance;

Bench& bench()
{
    if (benchInstance == nullptr)
        benchInstance = std::make_unique<Bench>();
    return *benchInstance;
}

void BM_DirectPlugins (benchmark::State& state)
{
    auto& b = bench();
    for (int i = 0; i < 500; ++i)
        b.runDirect();
    for (auto _ : state)
    {
        b.runDirect();
        benchmark::DoNotOptimize (b.buffer.getReadPointer (0));
    }
}

void BM_TonvikFx (benchmark::State& state)
{
    auto& b = bench();
    for (int i = 0; i < 500; ++i)
        b.runFx();
    for (auto _ : state)
    {
        b.runFx();
        benchmark::DoNotOptimize (b.buffer.getReadPointer (0));
    }
}

// Two paths block by block in turn, the first of each pair alternating, so the ratio sees the
// same machine state. Each block is timed on its own and the ratio is of the median block times:
// on a shared machine a few blocks preempted by other work would otherwise decide it. The ratio
// of the totals is given too.
template <typename Measured, typename Base>
void pairedRatio (benchmark::State& state, Measured runMeasured, Base runBase)
{
    for (int i = 0; i < 500; ++i)
    {
        runMeasured();
        runBase();
    }
    using Clock = std::chrono::steady_clock;
    std::vector<double> measuredTimes, baseTimes;
    measuredTimes.reserve (1 << 20);
    baseTimes.reserve (1 << 20);
    auto timed = [] (std::vector<double>& times, auto& run)
    {
        const auto start = Clock::now();
        run();
        if (times.size() < times.capacity())
            times.push_back (std::chrono::duration<double, std::nano> (Clock::now() - start).count());
    };
    bool measuredFirst = false;
    for (auto _ : state)
    {
        if (measuredFirst)
            timed (measuredTimes, runMeasured);
        timed (baseTimes, runBase);
        if (!measuredFirst)
            timed (measuredTimes, runMeasured);
        measuredFirst = !measuredFirst;
    }
    const auto total = [] (const std::vector<double>& times)
    { return std::accumulate (times.begin(), times.end(), 0.0); };
    state.counters["ratio_of_totals"] = total (measuredTimes) / juce::jmax (1.0, total (baseTimes));
    auto median = [] (std::vector<double>& times)
    {
        if (times.empty())
            return 0.0;
        std::nth_element (times.begin(), times.begin() + (std::ptrdiff_t) (times.size() / 2), times.end());
        return times[times.size() / 2];
    };
    const auto measured = median (measuredTimes);
    const auto base = median (baseTimes);
    state.counters["measured_ns"] = measured;
    state.counters["base_ns"] = base;
    state.counters["ratio"] = base > 0.0 ? measured / base : 0.0;
}

// The figure: the FX around the six plug-ins against the same plug-ins called directly.
void BM_FxOverDirect (benchmark::State& state)
{
    auto& b = bench();
    pairedRatio (
        state, [&] { b.runFx(); }, [&] { b.runDirect(); });
}

// The floor of the method: a second set of the same six plug-ins against the first, which
// differs only in where the instances sit in memory.
void BM_SecondSetOverDirect (benchmark::State& state)
{
    auto& b = bench();
    pairedRatio (
        state, [&] { b.runSecondSet(); }, [&] { b.runDirect(); });
}
} // namespace

BENCHMARK (BM_DirectPlugins);
BENCHMARK (BM_TonvikFx);
BENCHMARK (BM_FxOverDirect);
BENCHMARK (BM_SecondSetOverDirect);
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchInstance.reset();
    return 0;
}

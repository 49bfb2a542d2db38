// Cost of Tonvik FX per 64-sample block at 48 kHz around a rig of six real LV2 plug-ins, against
// the same six plug-ins' processBlock called directly, both paths alternating in one loop.
#include "fx/TonvikFxProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <stdexcept>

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

            juce::String error;
            auto direct = formats.createPluginInstance (*found[0], sampleRate, blockSize, error);
            if (direct == nullptr)
                throw std::runtime_error (error.toStdString());
            direct->setRateAndBufferSizeDetails (sampleRate, blockSize);
            direct->prepareToPlay (sampleRate, blockSize);
            direct->reset();
            directPlugins.push_back (std::move (direct));
        }

        fx = std::make_unique<TonvikFxProcessor>();
        fx->setRateAndBufferSizeDetails (sampleRate, blockSize);
        fx->prepareToPlay (sampleRate, blockSize);
        fx->loadRig (rig, {});
        if (fx->getChain().getNumLoadedPlugins() != 6)
            throw std::runtime_error ("the FX did not load the six plug-ins");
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

    void runFx()
    {
        fillInput();
        fx->processBlock (buffer, midi);
    }

    void runDirect()
    {
        fillInput();
        for (auto& plugin : directPlugins)
            plugin->processBlock (buffer, midi);
    }

    juce::AudioPluginFormatManager formats;
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> directPlugins;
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

// Both paths block by block in turn, the first of each pair alternating, so the ratio sees the
// same machine state.
void BM_FxOverDirect (benchmark::State& state)
{
    auto& b = bench();
    for (int i = 0; i < 500; ++i)
    {
        b.runFx();
        b.runDirect();
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration fxTime{}, directTime{};
    auto timed = [] (Clock::duration& total, auto run)
    {
        const auto start = Clock::now();
        run();
        total += Clock::now() - start;
    };
    bool fxFirst = false;
    for (auto _ : state)
    {
        if (fxFirst)
            timed (fxTime, [&] { b.runFx(); });
        timed (directTime, [&] { b.runDirect(); });
        if (!fxFirst)
            timed (fxTime, [&] { b.runFx(); });
        fxFirst = !fxFirst;
    }
    state.counters["ratio"] = (double)fxTime.count() / (double)juce::jmax ((Clock::rep)1, directTime.count());
}
} // namespace

BENCHMARK (BM_DirectPlugins);
BENCHMARK (BM_TonvikFx);
BENCHMARK (BM_FxOverDirect);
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

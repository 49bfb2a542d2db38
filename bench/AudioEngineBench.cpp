// The audio callback's own cost per block at 48 kHz, as a share of the block's time budget:
// the engine with an empty rig, and with a rig of 6 real LV2 plug-ins against the same 6
// plug-ins' processBlock called directly, the two timed alternately in one loop, both with
// denormals flushed to zero (the engine's callback sets it). Figures are medians of per-block
// times, and the engine / bare ratio is taken per stretch of 1000 blocks to show its spread.
// The engine's share is the difference.
#include "BenchFigures.h"
#include "engine/AudioEngine.h"
#include "support/FakeAudioDevice.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdlib>
#include <map>

namespace
{
constexpr double sampleRate = 48000.0;

const char* const rigUris[] = {
    "http://guitarix.sourceforge.net/plugins/gx_amp#GUITARIX",
    "http://drobilla.net/plugins/mda/Delay",
    "http://drobilla.net/plugins/mda/Overdrive",
    "http://drobilla.net/plugins/mda/Leslie",
    "http://drobilla.net/plugins/mda/Ambience",
    "http://drobilla.net/plugins/mda/Limiter",
};

std::unique_ptr<juce::AudioPluginInstance> instantiate (juce::AudioPluginFormatManager& formats,
                                                        const char* uri)
{
    juce::LV2PluginFormat lv2;
    juce::OwnedArray<juce::PluginDescription> found;
    lv2.findAllTypesForFile (found, uri);
    if (found.isEmpty())
        return nullptr;
    juce::String error;
    return formats.createPluginInstance (*found[0], sampleRate, 128, error);
}

std::map<std::string, double> medianNanoseconds;
std::map<int, std::vector<double>> stretchRatios;

void record (const std::string& name, const std::vector<double>& blockNs)
{
    medianNanoseconds[name] = benchfigures::median (blockNs);
}

juce::AudioPluginFormatManager& formats()
{
    static juce::AudioPluginFormatManager manager;
    if (manager.getNumFormats() == 0)
        manager.addDefaultFormats();
    return manager;
}

using Clock = std::chrono::steady_clock;

// The engine driven block by block as a device would, with an empty rig or the 6 plug-ins.
struct EngineRun
{
    EngineRun (int size, bool withRig) : blockSize (size), device (1, 2, size), in (1, size), out (2, size)
    {
        engine.initialise(); // no server is named, so no device opens; the bench drives the block
        if (withRig)
        {
            juce::LV2PluginFormat lv2;
            for (auto* uri : rigUris)
            {
                juce::OwnedArray<juce::PluginDescription> found;
                lv2.findAllTypesForFile (found, uri);
                if (found.isEmpty() ||
                    engine.getPluginChain().addPlugin (*found[0], formats(), {}, false, -1).isNotEmpty())
                    return;
            }
        }
        engine.audioDeviceAboutToStart (&device);
        engine.setOutputMuted (false);
        for (int i = 0; i < blockSize; ++i)
            in.setSample (0, i, 0.2f * (float)std::sin (i * 0.05));
        ready = true;
    }

    ~EngineRun()
    {
        if (ready)
            engine.audioDeviceStopped();
    }

    Clock::duration block()
    {
        const juce::AudioIODeviceCallbackContext context{};
        const auto start = Clock::now();
        engine.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 1,
                                                 out.getArrayOfWritePointers(), 2, blockSize, context);
        const auto took = Clock::now() - start;
        benchmark::DoNotOptimize (out.getReadPointer (0));
        return took;
    }

    int blockSize;
    AudioEngine engine;
    tonvik::test::FakeAudioDevice device;
    juce::AudioBuffer<float> in, out;
    bool ready = false;
};

// The same 6 plug-ins' processBlock called directly, one after the other.
struct BareRun
{
    explicit BareRun (int size) : blockSize (size), buffer (2, size)
    {
        for (auto* uri : rigUris)
        {
            auto plugin = instantiate (formats(), uri);
            if (plugin == nullptr)
                return;
            plugin->enableAllBuses();
            plugin->prepareToPlay (sampleRate, blockSize);
            plugins.push_back (std::move (plugin));
        }
        ready = true;
    }

    ~BareRun()
    {
        for (auto& plugin : plugins)
            plugin->releaseResources();
    }

    Clock::duration block()
    {
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (0, i, 0.2f * (float)std::sin (i * 0.05));
        buffer.copyFrom (1, 0, buffer, 0, 0, blockSize);
        const auto start = Clock::now();
        const juce::ScopedNoDenormals noDenormals;
        for (auto& plugin : plugins)
        {
            // Each plug-in gets a view sized to its own channel count, as a chain gives it.
            const auto channels =
                juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), juce::jmin (2, channels),
                                           blockSize);
            midi.clear();
            plugin->processBlock (view, midi);
        }
        const auto took = Clock::now() - start;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        return took;
    }

    int blockSize;
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> plugins;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    bool ready = false;
};

double nanoseconds (Clock::duration d)
{
    return (double)std::chrono::duration_cast<std::chrono::nanoseconds> (d).count();
}

void engineEmptyRig (benchmark::State& state, int blockSize)
{
    EngineRun run (blockSize, false);
    if (!run.ready)
        return state.SkipWithError ("the engine did not start");
    std::vector<double> blockNs;
    for (auto _ : state)
        blockNs.push_back (nanoseconds (run.block()));
    record ("empty" + std::to_string (blockSize), blockNs);
}

// The engine with the rig and the bare plug-ins block by block in turn, which one first
// alternating, so that both see the same machine state and the difference cannot flip sign
// from one run's noise to the next.
void engineRigAgainstBare (benchmark::State& state, int blockSize)
{
    EngineRun engine (blockSize, true);
    BareRun bare (blockSize);
    if (!engine.ready || !bare.ready)
        return state.SkipWithError ("a plug-in of the rig did not load");
    for (int i = 0; i < 200; ++i) // settle every plug-in's first-block work
    {
        engine.block();
        bare.block();
    }

    std::vector<double> engineNs, bareNs, ratios;
    bool engineFirst = false;
    for (auto _ : state)
    {
        if (engineFirst)
            engineNs.push_back (nanoseconds (engine.block()));
        bareNs.push_back (nanoseconds (bare.block()));
        if (!engineFirst)
            engineNs.push_back (nanoseconds (engine.block()));
        engineFirst = !engineFirst;
        if (bareNs.size() % 1000 == 0)
            ratios.push_back (benchfigures::median ({engineNs.end() - 1000, engineNs.end()}) /
                              benchfigures::median ({bareNs.end() - 1000, bareNs.end()}));
    }
    record ("rig" + std::to_string (blockSize), engineNs);
    record ("bare" + std::to_string (blockSize), bareNs);
    stretchRatios[blockSize] = ratios;
}
} // namespace

int main (int argc, char** argv)
{
    // No device for this engine: the bench calls the block itself.
    ::setenv ("JACK_DEFAULT_SERVER", "tonvik-bench-no-server", 1);
    ::setenv ("JACK_NO_START_SERVER", "1", 1);
    juce::ScopedJuceInitialiser_GUI juce;
    // The profile folders this run creates go to a throw-away home, never the user's.
    const auto home = juce::File::createTempFile ("tonvik-bench-home");
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", (home.getFullPathName() + "/.config").toRawUTF8(), 1);

    for (int blockSize : {64, 128})
    {
        benchmark::RegisterBenchmark (("EngineEmptyRig/" + std::to_string (blockSize)).c_str(),
                                      [blockSize] (benchmark::State& s) { engineEmptyRig (s, blockSize); });
        benchmark::RegisterBenchmark (("EngineRig6AgainstBare/" + std::to_string (blockSize)).c_str(),
                                      [blockSize] (benchmark::State& s)
                                      { engineRigAgainstBare (s, blockSize); });
    }
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    for (int blockSize : {64, 128})
    {
        const auto budget = 1.0e9 * blockSize / sampleRate;
        const auto n = std::to_string (blockSize);
        const auto empty = medianNanoseconds["empty" + n];
        const auto rig = medianNanoseconds["rig" + n];
        const auto bare = medianNanoseconds["bare" + n];
        std::printf (
            "%d samples (budget %.1f us): empty rig %.3f%% of budget; 6 plug-ins bare %.3f%%, in the engine "
            "%.3f%%; engine's own share %.3f%% (ratio engine/bare %.3f)\n",
            blockSize, budget / 1000.0, 100.0 * empty / budget, 100.0 * bare / budget, 100.0 * rig / budget,
            100.0 * (rig - bare) / budget, bare > 0.0 ? rig / bare : 0.0);
        benchfigures::printRatio ("Engine with 6 plug-ins / the plug-ins bare at " + n +
                                      " samples, per 1000 blocks",
                                  stretchRatios[blockSize]);
    }
    home.deleteRecursively();
    return 0;
}

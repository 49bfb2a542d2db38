// Scan time of every LV2 plug-in installed from Debian plus the fixture VST3, out of process
// (one scan child for the whole scan) against inside the process, in one run.
#include "engine/PluginScanner.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdlib>

namespace
{
double outOfProcessSeconds = 0.0, inProcessSeconds = 0.0;
int pluginsFound = 0;

struct Job
{
    juce::AudioPluginFormat* format;
    juce::String fileOrIdentifier;
};

double scanAll (bool outOfProcess, int& found)
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    std::vector<Job> jobs;
    for (auto* format : formats.getFormats())
    {
        const auto path = format->getName() == "LV2"
                              ? juce::FileSearchPath ("/usr/lib/lv2")
                              : juce::FileSearchPath (juce::String (TONVIK_FIXTURE_PLUGIN_DIR) + "/VST3");
        for (auto& file : format->searchPathsForPlugins (path, true, false))
            jobs.push_back ({format, file});
    }

    juce::KnownPluginList list;
    if (outOfProcess)
        list.setCustomScanner (std::make_unique<PluginScanner> (
            juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                .getSiblingFile ("tonvik_scan_helper")));

    const auto start = std::chrono::steady_clock::now();
    for (auto& job : jobs)
    {
        juce::OwnedArray<juce::PluginDescription> descriptions;
        list.scanAndAddFile (job.fileOrIdentifier, false, descriptions, *job.format);
    }
    list.scanFinished();
    found = list.getNumTypes();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

void ScanInProcess (benchmark::State& state)
{
    for (auto _ : state)
        inProcessSeconds = scanAll (false, pluginsFound);
    state.counters["plugins"] = pluginsFound;
}

void ScanOutOfProcess (benchmark::State& state)
{
    int found = 0;
    for (auto _ : state)
        outOfProcessSeconds = scanAll (true, found);
    state.counters["plugins"] = found;
    if (found != pluginsFound)
        state.SkipWithError ("the scan child found a different set of plug-ins");
}
} // namespace

BENCHMARK (ScanInProcess)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (ScanOutOfProcess)->Iterations (1)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    // The profile folders this run creates go to a throw-away home, never the user's.
    const auto home = juce::File::createTempFile ("tonvik-bench-home");
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", (home.getFullPathName() + "/.config").toRawUTF8(), 1);
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf ("%d plug-ins: in process %.2f s, out of process %.2f s, ratio out/in %.2f\n", pluginsFound,
                 inProcessSeconds, outOfProcessSeconds,
                 inProcessSeconds > 0.0 ? outOfProcessSeconds / inProcessSeconds : 0.0);
    home.deleteRecursively();
    return 0;
}

// Scan time of every LV2 plug-in installed from Debian plus the fixture VST3, out of process
// (one scan child for the whole scan, checked to have really scanned) against inside the
// process, in one run.
#include "BenchFigures.h"
#include "engine/PluginScanner.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdlib>

namespace
{
double outOfProcessSeconds = 0.0, inProcessSeconds = 0.0;
int pluginsFound = 0;
std::vector<double> roundRatios;

struct Job
{
    juce::AudioPluginFormat* format;
    juce::String fileOrIdentifier;
};

struct Scan
{
    double seconds = 0.0;
    int found = 0;
    bool ranInWorker = false;
};

Scan scanAll (bool outOfProcess)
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
    PluginScanner* scanner = nullptr;
    if (outOfProcess)
    {
        auto owned = std::make_unique<PluginScanner> (
            juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                .getSiblingFile ("tonvik_scan_helper"));
        scanner = owned.get();
        list.setCustomScanner (std::move (owned));
    }

    Scan scan;
    const auto start = std::chrono::steady_clock::now();
    for (auto& job : jobs)
    {
        juce::OwnedArray<juce::PluginDescription> descriptions;
        list.scanAndAddFile (job.fileOrIdentifier, false, descriptions, *job.format);
    }
    // A scanner that could not start or keep its child falls back to scanning in this process,
    // which would make the two sides the same.
    scan.ranInWorker = scanner != nullptr && !jobs.empty() && !scanner->isScanningInProcess();
    list.scanFinished();
    scan.seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    scan.found = list.getNumTypes();
    return scan;
}

// Both modes in each round, which one first alternating, so that neither always meets the
// plug-in files cold.
void ScanInAndOutOfProcess (benchmark::State& state)
{
    bool outFirst = false;
    int rounds = 0;
    double inTotal = 0.0, outTotal = 0.0;
    for (auto _ : state)
    {
        double roundIn = 0.0, roundOut = 0.0;
        for (const auto outOfProcess : {outFirst, !outFirst})
        {
            const auto scan = scanAll (outOfProcess);
            if (outOfProcess)
            {
                outTotal += scan.seconds;
                roundOut = scan.seconds;
                if (!scan.ranInWorker)
                    return state.SkipWithError (
                        "the scan child did not run: the scan fell back to this process");
                if (scan.found != pluginsFound && pluginsFound != 0)
                    return state.SkipWithError ("the scan child found a different set of plug-ins");
            }
            else
            {
                inTotal += scan.seconds;
                roundIn = scan.seconds;
            }
            pluginsFound = scan.found;
        }
        roundRatios.push_back (roundOut / juce::jmax (roundIn, 1.0e-9));
        outFirst = !outFirst;
        ++rounds;
    }
    inProcessSeconds = inTotal / juce::jmax (1, rounds);
    outOfProcessSeconds = outTotal / juce::jmax (1, rounds);
    state.counters["plugins"] = pluginsFound;
    state.counters["out/in"] = inProcessSeconds > 0.0 ? outOfProcessSeconds / inProcessSeconds : 0.0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    // The profile folders this run creates go to a throw-away home, never the user's.
    const auto home = juce::File::createTempFile ("tonvik-bench-home");
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", (home.getFullPathName() + "/.config").toRawUTF8(), 1);
    // Single rounds range widely on a shared machine: the full run takes ten, each its own ratio.
    const auto rounds = benchfigures::isSmokeRun (argc, argv) ? 1 : 10;
    benchmark::Initialize (&argc, argv);
    benchmark::RegisterBenchmark ("ScanInAndOutOfProcess", ScanInAndOutOfProcess)
        ->Iterations (rounds)
        ->Unit (benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf ("%d plug-ins: in process %.2f s, out of process %.2f s, ratio out/in %.2f\n", pluginsFound,
                 inProcessSeconds, outOfProcessSeconds,
                 inProcessSeconds > 0.0 ? outOfProcessSeconds / inProcessSeconds : 0.0);
    benchfigures::printRatio ("Plug-in scan out of process / in process, per round", roundRatios,
                              "at most 1.2");
    home.deleteRecursively();
    return 0;
}

// Saving a library of 1024 presets after one preset changed: the store's save with its text
// cache, against the same save with every preset's text made anew (an empty cache each time).
#include "engine/RigLibraryFile.h"
#include "storage/PresetManager.h"
#include "storage/PresetTextCache.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>

namespace
{
constexpr int numPresets = 1024;
constexpr int stateBytes = 8192;

RigPreset makePreset (int index)
{
    RigPreset rig;
    rig.name = "Preset " + juce::String (index);
    rig.group = "Group " + juce::String (index % 8);
    juce::Random random (index + 1);
    for (int s = 0; s < 2; ++s)
    {
        RigPreset::Slot slot;
        slot.description.name = "Plug-in " + juce::String (s);
        slot.description.pluginFormatName = "LV2";
        slot.description.fileOrIdentifier = "urn:example:" + juce::String (s);
        slot.state.setSize ((size_t) stateBytes / 2);
        random.fillBitsRandomly (slot.state.getData(), slot.state.getSize());
        rig.slots.add (slot);
    }
    return rig;
}

// The library document with every preset's text made anew, written as the store writes it.
bool writeDocument (const juce::Array<RigPreset>& presets, const juce::File& file)
{
    PresetTextCache empty;
    juce::MemoryOutputStream document;
    document << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PRESETS version=\"2\">\r\n  ";
    for (int i = 0; i < presets.size(); ++i)
    {
        const auto text = empty.textFor (presets.getReference (i));
        if (text.isEmpty())
            return false;
        document << (i > 0 ? "\r\n  " : "") << text;
    }
    document << "\r\n</PRESETS>\r\n";
    return RigLibraryFile::replaceFile (file, [&document] (juce::OutputStream& out)
                                        { return out.write (document.getData(), document.getDataSize()); });
}

struct Library
{
    Library()
    {
        // Keep the settings root (the lock file) out of the user's own folders.
        home = juce::File::createTempFile ("tonvik-bench-home");
        home.createDirectory();
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        folder = home.getChildFile ("profile");
        folder.createDirectory();

        for (int i = 0; i < numPresets; ++i)
            presets.add (makePreset (i));
        writeDocument (presets, folder.getChildFile ("presets.xml"));

        // Loaded as at start-up; the first save finds the texts of every preset in the cache.
        store = std::make_unique<PresetManager> (folder);
        store->savePreset (presets[0]);
    }

    ~Library()
    {
        store.reset();
        home.deleteRecursively();
    }

    // One preset changes a byte of its state, as after a tweak of one plug-in.
    RigPreset changedPreset()
    {
        auto rig = presets[changeIndex % numPresets];
        rig.slots.getReference (0).state[0] = (char) (++changeCounter);
        ++changeIndex;
        return rig;
    }

    juce::File home, folder;
    std::unique_ptr<PresetManager> store;
    juce::Array<RigPreset> presets;
    int changeIndex = 0;
    int changeCounter = 0;
};

Library& library()
{
    static Library instance;
    return instance;
}

double withCacheNs = 0, withoutCacheNs = 0;

void BM_SaveWithTextCache (benchmark::State& state)
{
    auto& lib = library();
    for (auto _ : state)
    {
        const auto index = lib.store->savePreset (lib.changedPreset());
        if (index < 0)
            state.SkipWithError ("save failed");
    }
}

// The same document with every text made anew: what a save costs when nothing is cached.
void BM_SaveWithoutTextCache (benchmark::State& state)
{
    auto& lib = library();
    for (auto _ : state)
    {
        state.PauseTiming();
        auto presets = lib.presets;
        presets.set (lib.changeIndex % numPresets, lib.changedPreset());
        state.ResumeTiming();

        if (! writeDocument (presets, lib.folder.getChildFile ("presets.xml")))
            state.SkipWithError ("write failed");
    }
}

BENCHMARK (BM_SaveWithTextCache)->Unit (benchmark::kMillisecond)->MinTime (0.5);
BENCHMARK (BM_SaveWithoutTextCache)->Unit (benchmark::kMillisecond)->MinTime (0.5);

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
        {
            const auto name = run.benchmark_name();
            if (name.rfind ("BM_SaveWithTextCache", 0) == 0)
                withCacheNs = run.GetAdjustedRealTime();
            else if (name.rfind ("BM_SaveWithoutTextCache", 0) == 0)
                withoutCacheNs = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns (runs);
    }
};
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    if (withCacheNs > 0)
        std::cout << "Save of " << numPresets << " presets after one change, without / with the text cache: "
                  << withoutCacheNs / withCacheNs << "x faster with the cache\n";
    benchmark::Shutdown();
    return 0;
}

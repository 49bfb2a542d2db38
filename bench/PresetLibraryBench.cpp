// Saving a library of 1024 presets after one preset changed, side by side in one loop, all warm:
// - the store's save (its text cache finds the 1023 unchanged presets),
// - the plain encoding of every preset written the same way (no cache, no bookkeeping),
// - the floor: the same number of bytes written to a new file, fsynced and renamed over the
//   last one (what any save that never leaves a half-written file must do at the least),
// and, to show where a save's time goes, those bytes written and fsynced in place (no rename),
// the atomic replace of those bytes alone (which also fsyncs the folder) and the small recents
// file (which the store replaces only when its content changed). Each side's figure is
// the median of its per-save times; the run is made once on a quiet disk and once while a second
// process writes and syncs 4 MB at a time to the same disk, each over some thirty rounds.
#include "BenchFigures.h"
#include "core/AtomicFile.h"
#include "engine/rig/RigLibraryFile.h"
#include "storage/PresetManager.h"
#include "storage/PresetTextCache.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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
        slot.state.setSize ((size_t)stateBytes / 2);
        random.fillBitsRandomly (slot.state.getData(), slot.state.getSize());
        rig.slots.add (slot);
    }
    return rig;
}

// The library document with every preset encoded anew, written with the store's atomic replace.
bool writePlain (const juce::Array<RigPreset>& presets, const juce::File& file)
{
    juce::MemoryOutputStream document;
    document << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PRESETS version=\"2\">\r\n  ";
    for (int i = 0; i < presets.size(); ++i)
    {
        const auto text = PresetTextCache::encode (presets.getReference (i));
        if (text.isEmpty())
            return false;
        document << (i > 0 ? "\r\n  " : "") << text;
    }
    document << "\r\n</PRESETS>\r\n";
    return AtomicFile::replace (file, [&document] (juce::OutputStream& out)
                                { return out.write (document.getData(), document.getDataSize()); });
}

// What the disk asks at the least: the bytes written to one open file and flushed to it.
bool writeAndSync (const juce::File& file, const juce::MemoryBlock& bytes)
{
    const int fd =
        ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    auto* data = static_cast<const char*> (bytes.getData());
    size_t done = 0;
    while (done < bytes.getSize())
    {
        const auto written = ::write (fd, data + done, bytes.getSize() - done);
        if (written <= 0)
            break;
        done += (size_t)written;
    }
    const bool ok = done == bytes.getSize() && ::fsync (fd) == 0;
    ::close (fd);
    return ok;
}

// The floor: the bytes written to a new file, fsynced, and renamed over the target.
bool writeSyncAndRename (const juce::File& target, const juce::MemoryBlock& bytes)
{
    const auto staged = target.getSiblingFile (target.getFileName() + ".new");
    return writeAndSync (staged, bytes) &&
           std::rename (staged.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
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
        // The other sides write beside the store's file, never over it: the store would see a
        // change on disk and merge it.
        others = home.getChildFile ("others");
        others.createDirectory();

        for (int i = 0; i < numPresets; ++i)
            presets.add (makePreset (i));
        writePlain (presets, folder.getChildFile ("presets.xml"));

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
        const auto index = changeIndex++ % numPresets;
        auto& rig = presets.getReference (index);
        rig.slots.getReference (0).state[0] = (char)(++changeCounter);
        return rig;
    }

    juce::File home, folder, others;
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

enum Side
{
    cachedSave,
    plainSave,
    floorWrite,
    inPlaceWrite,
    replaceOnly,
    recentsReplace,
    numSides
};
const char* const sideNames[numSides] = {"store's save (text cache)",
                                         "plain encoding of every preset",
                                         "write + fsync + rename of the same bytes (floor)",
                                         "write + fsync in place, no rename",
                                         "atomic replace (also fsyncs the folder)",
                                         "replace of the recents file"};
std::array<double, numSides> meanMs[2]{};
// The store's save over the floor, round by round (each round runs every side once).
std::vector<double> roundRatios[2];
double libraryBytes = 0;

// A second process that keeps writing to the same disk: 4 MB written and synced, over and over.
pid_t startBusyWriter (const juce::File& file)
{
    const auto path = file.getFullPathName().toStdString();
    const auto pid = fork();
    if (pid != 0)
        return pid;
    std::vector<char> block ((size_t)4 << 20, 'x');
    for (;;)
    {
        const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            _exit (1);
        if (::write (fd, block.data(), block.size()) < 0 || ::fsync (fd) != 0)
            _exit (1);
        ::close (fd);
    }
}

void BM_SaveSideBySide (benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    auto& lib = library();
    const auto libraryFile = lib.folder.getChildFile ("presets.xml");
    juce::MemoryBlock bytes;
    bool ok = true;

    const std::array<std::function<void()>, numSides> sides{
        [&] { ok = lib.store->savePreset (lib.changedPreset()) >= 0 && ok; },
        [&]
        {
            lib.changedPreset();
            ok = writePlain (lib.presets, lib.others.getChildFile ("plain.xml")) && ok;
        },
        [&] { ok = writeSyncAndRename (lib.others.getChildFile ("floor.bin"), bytes) && ok; },
        [&] { ok = writeAndSync (lib.others.getChildFile ("in-place.bin"), bytes) && ok; },
        [&]
        {
            ok = AtomicFile::replace (lib.others.getChildFile ("replaced.xml"),
                                      [&bytes] (juce::OutputStream& out)
                                      { return out.write (bytes.getData(), bytes.getSize()); }) &&
                 ok;
        },
        [&]
        {
            ok = AtomicFile::replaceWithText (lib.others.getChildFile ("recents.xml"),
                                              "<RECENTS><NAME>Preset 1</NAME></RECENTS>") &&
                 ok;
        },
    };

    // Warm every side; the floor then writes as many bytes as the store's file holds.
    sides[cachedSave]();
    libraryFile.loadFileAsData (bytes);
    for (int round = 0; round < 2; ++round)
        for (const auto& side : sides)
            side();

    const auto busy = state.range (0) != 0;
    const auto writer = busy ? startBusyWriter (lib.others.getChildFile ("busy.bin")) : -1;
    std::array<std::vector<double>, numSides> times;
    int first = 0;
    for (auto _ : state)
    {
        // Each round starts with the next side, so that none always runs after the same one.
        for (int k = 0; k < numSides; ++k)
        {
            const auto side = (first + k) % numSides;
            const auto start = Clock::now();
            sides[(size_t)side]();
            times[(size_t)side].push_back (
                std::chrono::duration<double, std::milli> (Clock::now() - start).count());
        }
        first = (first + 1) % numSides;
    }
    if (!ok)
        state.SkipWithError ("a write failed");

    if (writer > 0)
    {
        kill (writer, SIGKILL);
        waitpid (writer, nullptr, 0);
    }

    auto& ratios = roundRatios[busy ? 1 : 0];
    for (size_t i = 0; i < std::min (times[cachedSave].size(), times[floorWrite].size()); ++i)
        ratios.push_back (times[cachedSave][i] / juce::jmax (1.0e-9, times[floorWrite][i]));

    auto& medians = meanMs[busy ? 1 : 0];
    for (int side = 0; side < numSides; ++side)
        medians[(size_t)side] = benchfigures::median (times[(size_t)side]);
    libraryBytes = (double)bytes.getSize();
    state.counters["cached/floor"] = medians[cachedSave] / juce::jmax (1.0e-9, medians[floorWrite]);
    state.counters["plain/cached"] = medians[plainSave] / juce::jmax (1.0e-9, medians[cachedSave]);
}

} // namespace

int main (int argc, char** argv)
{
    auto* save = benchmark::RegisterBenchmark ("BM_SaveSideBySide", BM_SaveSideBySide)
                     ->Arg (0)
                     ->Arg (1)
                     ->Unit (benchmark::kMillisecond);
    if (!benchfigures::isSmokeRun (argc, argv))
        save->MinTime (15.0);
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (int busy = 0; busy < 2; ++busy)
    {
        const auto& ms = meanMs[busy];
        if (ms[floorWrite] <= 0)
            continue;
        std::printf ("\nSave of %d presets after one change (%.1f MB), median per save, %s:\n", numPresets,
                     libraryBytes / 1.0e6, busy ? "while another process writes to the disk" : "quiet disk");
        for (int side = 0; side < numSides; ++side)
            std::printf ("  %-42s %8.2f ms\n", sideNames[side], ms[(size_t)side]);
        std::printf ("Plain encoding / store's save: %.2fx faster with the cache\n",
                     ms[plainSave] / ms[cachedSave]);
        std::printf ("Store's save / floor: %.2fx (goal: at most 2x; load %s)\n",
                     ms[cachedSave] / ms[floorWrite], benchfigures::loadAverage().c_str());
        std::printf ("Store's save / write + fsync in place: %.2fx\n", ms[cachedSave] / ms[inPlaceWrite]);
        std::fflush (stdout);
        benchfigures::printRatio (std::string ("Preset save / write+fsync+rename, ") +
                                      (busy ? "another process writing" : "quiet disk"),
                                  roundRatios[busy], "at most 2");
    }
    benchmark::Shutdown();
    return 0;
}

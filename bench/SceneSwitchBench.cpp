// The PLAY page's rig changes as the player hears them, for a rig of 6 real LV2 plug-ins: the
// number of blocks from a scene-switch command to the new sound, against setting the changed
// plug-in's state on the chain directly (the bare cost of the new sound), the two alternated in
// one loop; and the deepest level dip and the longest gap at a whole-rig switch between two
// presets of the same level. The engine's block is driven here, as a device would.
#include "engine/AudioEngine.h"
#include "engine/PluginManager.h"
#include "look/CorvaleLookAndFeel.h"
#include "main/MainComponent.h"
#include "storage/PresetManager.h"
#include "support/FakeAudioDevice.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>

namespace
{
constexpr int blockSize = 128;

const char* const rigUris[] = {
    "http://guitarix.sourceforge.net/plugins/gx_amp#GUITARIX",
    "http://drobilla.net/plugins/mda/Overdrive",
    "http://drobilla.net/plugins/mda/Delay",
    "http://lsp-plug.in/plugins/lv2/limiter_stereo",
    "http://drobilla.net/plugins/mda/Leslie",
    "http://drobilla.net/plugins/mda/Ambience",
};
constexpr int delaySlot = 2;

std::map<std::string, double> figures;

juce::PluginDescription find (const char* uri)
{
    juce::LV2PluginFormat lv2;
    juce::OwnedArray<juce::PluginDescription> found;
    lv2.findAllTypesForFile (found, uri);
    return found.isEmpty() ? juce::PluginDescription() : *found[0];
}

// The delay's state with its output at that level, everything dry.
juce::MemoryBlock delayState (PluginManager& manager, float output)
{
    juce::String error;
    auto plugin = manager.getFormatManager().createPluginInstance (find (rigUris[delaySlot]), 48000.0,
                                                                   blockSize, error);
    if (plugin == nullptr)
        return {};
    plugin->prepareToPlay (48000.0, blockSize);
    for (auto* parameter : plugin->getParameters())
    {
        if (parameter->getName (32) == "Output")
            parameter->setValue (output);
        if (parameter->getName (32) == "FX Mix")
            parameter->setValue (0.0f);
    }
    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    plugin->processBlock (buffer, midi);
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    return state;
}

struct Rig
{
    Rig() : device (1, 2, blockSize), in (1, blockSize), out (2, blockSize)
    {
        engine.initialise(); // no server is named: no device opens, the bench drives the block
        engine.audioDeviceAboutToStart (&device);

        loud = delayState (manager, 0.5f);
        quiet = delayState (manager, 0.1f);
        RigPreset scenes;
        scenes.name = "Scenes";
        scenes.sceneNames = {"A", "B", "", ""};
        for (int i = 0; i < 6; ++i)
        {
            RigPreset::Slot slot;
            slot.description = find (rigUris[i]);
            slot.scenesEnabled = true;
            slot.bypassed = i == 4 || i == 5; // modulation and reverb off: a steady level to measure
            slot.sceneBypassed = {slot.bypassed, slot.bypassed, false, false};
            if (i == delaySlot)
            {
                slot.state = loud;
                slot.sceneStates = {loud, quiet, {}, {}};
            }
            scenes.slots.add (slot);
        }
        auto other = scenes;
        other.name = "Other";
        PresetManager store (juce::File{});
        store.savePreset (scenes);
        store.savePreset (other);

        main = std::make_unique<MainComponent> (engine, manager, false);
        auto& library = main->getPresetManager();
        for (int i = 0; i < library.getNumPresets(); ++i)
            (library.getPresetName (i) == "Scenes"  ? scenesIndex
             : library.getPresetName (i) == "Other" ? otherIndex
                                                    : unused) = i;
        main->loadPreset (scenesIndex);
        engine.setOutputMuted (false);
        ready = engine.getPluginChain().getNumPlugins() == 6;
    }

    ~Rig()
    {
        main.reset();
        engine.audioDeviceStopped();
    }

    // One block of a steady sine; answers the block's output peak.
    float block()
    {
        for (int i = 0; i < blockSize; ++i, ++sample)
            in.setSample (0, i,
                          0.2f * (float)std::sin ((double)sample * juce::MathConstants<double>::twoPi *
                                                  196.0 / 48000.0));
        const juce::AudioIODeviceCallbackContext context{};
        engine.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 1,
                                                 out.getArrayOfWritePointers(), 2, blockSize, context);
        return out.getMagnitude (0, 0, blockSize);
    }

    float settle (int blocks)
    {
        float peak = 0.0f;
        for (int i = 0; i < blocks; ++i)
            peak = block();
        return peak;
    }

    // Blocks until the output peak is within 10 % of the target level (at most 200).
    int blocksUntil (float target)
    {
        for (int n = 1; n <= 200; ++n)
            if (std::abs (block() - target) <= 0.1f * target)
                return n;
        return 200;
    }

    // Blocks until the output peak has moved a tenth of the way from one level to the other: the
    // first block of the new sound (at most 200).
    int blocksUntilMoved (float from, float to)
    {
        for (int n = 1; n <= 200; ++n)
            if (std::abs (block() - from) >= 0.1f * std::abs (to - from))
                return n;
        return 200;
    }

    PluginManager manager;
    AudioEngine engine;
    tonvik::test::FakeAudioDevice device;
    juce::AudioBuffer<float> in, out;
    std::unique_ptr<MainComponent> main;
    juce::MemoryBlock loud, quiet;
    int scenesIndex = -1, otherIndex = -1, unused = -1;
    juce::int64 sample = 0;
    bool ready = false;
};

void sceneSwitchAgainstBare (benchmark::State& state)
{
    Rig rig;
    if (!rig.ready)
    {
        state.SkipWithError ("the 6-plug-in rig did not load");
        return;
    }
    auto& chain = rig.engine.getPluginChain();
    const auto levelA = rig.settle (400);
    rig.main->switchToScene (1);
    const auto levelB = rig.settle (400);
    rig.main->switchToScene (0);
    rig.settle (400);

    double switchOnset = 0.0, bareOnset = 0.0, switchSettled = 0.0, bareSettled = 0.0;
    for (auto _ : state)
    {
        rig.main->switchToScene (1);
        const auto onset = rig.blocksUntilMoved (levelA, levelB);
        switchOnset += onset;
        switchSettled += onset + rig.blocksUntil (levelB);
        rig.main->switchToScene (0);
        rig.blocksUntil (levelA);

        chain.setPluginState (delaySlot, rig.quiet);
        const auto bare = rig.blocksUntilMoved (levelA, levelB);
        bareOnset += bare;
        bareSettled += bare + rig.blocksUntil (levelB);
        chain.setPluginState (delaySlot, rig.loud);
        rig.blocksUntil (levelA);
    }
    const auto n = (double)std::max<juce::int64> (1, (juce::int64)state.iterations());
    figures["switch"] = switchOnset / n;
    figures["bare"] = bareOnset / n;
    figures["switchSettled"] = switchSettled / n;
    figures["bareSettled"] = bareSettled / n;
    state.counters["blocks_to_new_sound"] = switchOnset / n;
    state.counters["bare_blocks_to_new_sound"] = bareOnset / n;
}

void rigSwitchDip (benchmark::State& state)
{
    Rig rig;
    if (!rig.ready)
    {
        state.SkipWithError ("the 6-plug-in rig did not load");
        return;
    }
    const auto level = rig.settle (400);
    float deepest = 1.0f;
    int longestGap = 0;
    bool toOther = true;
    for (auto _ : state)
    {
        rig.main->loadPreset (toOther ? rig.otherIndex : rig.scenesIndex);
        toOther = !toOther;
        int gap = 0;
        for (int i = 0; i < 100; ++i) // the crossfade and more
        {
            const auto ratio = rig.block() / level;
            deepest = juce::jmin (deepest, ratio);
            gap = ratio < 0.1f ? gap + 1 : 0;
            longestGap = juce::jmax (longestGap, gap);
        }
        rig.main->getGuitarChainPanel(); // the message thread frees the outgoing rig on its timer
        rig.engine.getPluginChain().releaseFinishedOutgoing();
    }
    figures["dip"] = deepest;
    figures["gap"] = longestGap;
    state.counters["lowest_level_ratio"] = deepest;
    state.counters["longest_gap_blocks"] = longestGap;
}
} // namespace

int main (int argc, char** argv)
{
    ::setenv ("JACK_DEFAULT_SERVER", "tonvik-bench-no-server", 1);
    ::setenv ("JACK_NO_START_SERVER", "1", 1);
    const auto home = juce::File::createTempFile ("tonvik-bench-home");
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", (home.getFullPathName() + "/.config").toRawUTF8(), 1);
    juce::ScopedJuceInitialiser_GUI juce;
    CorvaleLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    benchmark::RegisterBenchmark ("SceneSwitchAgainstBare/rig6", sceneSwitchAgainstBare)->Iterations (20);
    benchmark::RegisterBenchmark ("RigSwitchDip/rig6", rigSwitchDip)->Iterations (10);
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf (
        "scene switch: the new sound in block %.2f of %d samples after the command (bare state change "
        "%.2f); within 10%% of its level after %.2f blocks (bare %.2f)\n",
        figures["switch"], blockSize, figures["bare"], figures["switchSettled"], figures["bareSettled"]);
    std::printf ("rig switch: lowest level %.1f%% of steady, longest gap %.0f blocks\n",
                 100.0 * figures["dip"], figures["gap"]);
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    home.deleteRecursively();
    return 0;
}

/*
 * Finds the test plug-ins and produces saved states for them by running real instances. Look-ups
 * go through find, which asks the one format manager that formats() sets up on its first call.
 * stateWith opens an instance, sets its parameters, processes a block, reads the state and then
 * hands the instance to PluginRetirement. That shared object is kept alive for the whole test run,
 * so handing over an instance does not create and destroy it each time.
 */
#include "RigFixturePlugins.h"

#include "engine/rig/PluginRetirement.h"
#include "support/TestSupport.h"

#include <cmath>

namespace rigtest
{
namespace
{
// Holds the process's plug-in retirement for the whole run, so that the instances the fixtures
// retire wait in it without each fixture waiting for them.
class RetirementHolder : public ::testing::Environment
{
public:
    void SetUp() override { retirement = std::make_unique<juce::SharedResourcePointer<PluginRetirement>>(); }
    void TearDown() override { retirement.reset(); }

private:
    // A SharedResourcePointer creates or joins the shared object as soon as it is constructed. The
    // unique_ptr delays that until SetUp and lets TearDown release it before static objects are
    // destroyed.
    std::unique_ptr<juce::SharedResourcePointer<PluginRetirement>> retirement;
};

// Registration happens during static initialisation, before the tests run. GoogleTest takes
// ownership of the environment, so it must not be deleted here.
[[maybe_unused]] const auto* const retirementHolder =
    ::testing::AddGlobalTestEnvironment (new RetirementHolder);

// LV2 plug-ins are looked up by URI, others by file path: "Tonvik Test Fx" becomes VST3/Tonvik
// Test Fx.vst3 in the fixture folder.
juce::String fixtureIdentifier (const juce::String& format, const juce::String& product,
                                const juce::String& uri)
{
    if (format == "LV2")
        return uri;
    return tonvik::test::fixturePluginFolder()
        .getChildFile ("VST3")
        .getChildFile (product + ".vst3")
        .getFullPathName();
}
} // namespace

juce::PluginDescription find (const juce::String& format, const juce::String& identifier)
{
    for (auto* candidate : formats().getFormats())
    {
        if (candidate->getName() != format)
            continue;
        juce::OwnedArray<juce::PluginDescription> found;
        candidate->findAllTypesForFile (found, identifier);
        // The description is returned as a copy, because the array deletes its entries on leaving
        // this scope. If a file holds several types, the first one wins.
        if (!found.isEmpty())
            return *found.getFirst();
    }
    // This failure does not stop the test, so the caller carries on with an empty description.
    ADD_FAILURE() << "Plug-in not found: " << format << " " << identifier;
    return {};
}

juce::AudioPluginFormatManager& formats()
{
    // One manager serves all callers. The count check keeps later calls from adding the formats
    // and searching the LV2 folder again.
    static juce::AudioPluginFormatManager manager;
    if (manager.getNumFormats() == 0)
    {
        manager.addDefaultFormats();
        // The LV2 world ignores LV2_PATH; the fixtures' bundles are loaded by searching their folder.
        for (auto* format : manager.getFormats())
            if (format->getName() == "LV2")
                format->searchPathsForPlugins (
                    juce::FileSearchPath (
                        tonvik::test::fixturePluginFolder().getChildFile ("LV2").getFullPathName()),
                    true, false);
    }
    return manager;
}

juce::PluginDescription testFx (const juce::String& format)
{
    return find (format, fixtureIdentifier (format, "Tonvik Test Fx", "https://tonvik.invalid/test/fx"));
}

juce::PluginDescription testSynth (const juce::String& format)
{
    return find (format,
                 fixtureIdentifier (format, "Tonvik Test Synth", "https://tonvik.invalid/test/synth"));
}

juce::PluginDescription systemLv2 (const juce::String& uri)
{
    return find ("LV2", uri);
}

juce::MemoryBlock stateWith (const juce::PluginDescription& description,
                             const std::map<juce::String, float>& parameters)
{
    // The host wraps a plug-in's own bytes in its format's state, so the state comes from a
    // real instance whose parameters were set.
    juce::String error;
    auto plugin = formats().createPluginInstance (description, 48000.0, 128, error);
    if (plugin == nullptr)
    {
        ADD_FAILURE() << "Cannot open " << description.name << ": " << error;
        return {};
    }
    plugin->prepareToPlay (48000.0, 128);
    // Parameters that the map does not name keep their initial values, and a map name that matches
    // no parameter is ignored without a failure.
    for (auto* parameter : plugin->getParameters())
        if (auto found = parameters.find (parameter->getName (64)); found != parameters.end())
            parameter->setValue (found->second);
    // The host hands parameter values to the plug-in (an LV2 plug-in's ports) in the next block.
    juce::AudioBuffer<float> buffer (2, 128);
    // A new AudioBuffer has undefined contents, so it is cleared before the plug-in reads it.
    buffer.clear();
    juce::MidiBuffer midi;
    plugin->processBlock (buffer, midi);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    // Ownership moves away here, so the state has to be read first.
    juce::SharedResourcePointer<PluginRetirement>()->retire (std::move (plugin), true, true);
    return state;
}

// Gain is halved to fit the normalised range, which covers 0 to 2: a gain of 0.5 is stored as
// 0.25. The behaviour throwsOnRestore becomes 3 / 8 = 0.375.
juce::MemoryBlock fxState (float gain, FxBehaviour behaviour, const juce::String& format)
{
    return stateWith (testFx (format),
                      {{"Gain", gain / 2.0f}, {"Behaviour", (float)behaviour / lastFxBehaviour}});
}

void fillSine (juce::AudioBuffer<float>& buffer, double frequency, float amplitude, int64_t startSample,
               double sampleRate)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // The phase comes from the absolute sample position, so a block of 128 from sample 0 and
        // the next from sample 128 join without a jump.
        const auto value = amplitude * (float)std::sin (juce::MathConstants<double>::twoPi * frequency *
                                                        (double)(startSample + i) / sampleRate);
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.setSample (channel, i, value);
    }
}
} // namespace rigtest

#pragma once

#include "engine/RigFixturePlugins.h"
#include "engine/rig/RigLibraryPaths.h"
#include "fx/TonvikFxProcessor.h"
#include "support/TestSupport.h"

#include <thread>

// Small real rigs for the FX processor's tests: fixture and Debian plug-ins in preset slots.
namespace fxtest
{
inline RigPreset::Slot slotOf (const juce::PluginDescription& description,
                               const juce::MemoryBlock& state = {})
{
    RigPreset::Slot slot;
    slot.description = description;
    slot.state = state;
    return slot;
}

// A preset of test effects with the given gains (VST3), named "Rig".
inline RigPreset gainRig (std::initializer_list<float> gains, const juce::String& name = "Rig")
{
    RigPreset preset;
    preset.name = name;
    for (auto gain : gains)
        preset.slots.add (slotOf (rigtest::testFx(), rigtest::fxState (gain)));
    return preset;
}

// The profile folder the library writer needs ("Start Tonvik once").
inline juce::File makeProfile()
{
    auto folder = RigLibraryPaths::activeProfileDirectory();
    folder.createDirectory();
    return folder;
}

// A processor prepared on the message thread for stereo blocks of the given size.
inline std::unique_ptr<TonvikFxProcessor> preparedFx (int blockSize = 256, double sampleRate = 48000.0)
{
    auto fx = std::make_unique<TonvikFxProcessor>();
    fx->setRateAndBufferSizeDetails (sampleRate, blockSize);
    fx->prepareToPlay (sampleRate, blockSize);
    return fx;
}

// A block holding a ramp that differs per channel, so a swapped or dropped channel shows.
inline juce::AudioBuffer<float> testSignal (int channels, int samples, int64_t start = 0)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, (float)(((start + i) % 97) - 48) / 100.0f * (c == 0 ? 1.0f : -0.5f));
    return buffer;
}

// Processes a long signal in host blocks of the given size and returns the output.
inline juce::AudioBuffer<float> runBlocks (juce::AudioProcessor& fx, const juce::AudioBuffer<float>& input,
                                           int hostBlock, bool bypassed = false)
{
    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;
    for (int start = 0; start < input.getNumSamples(); start += hostBlock)
    {
        const auto n = juce::jmin (hostBlock, input.getNumSamples() - start);
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, n);
        if (bypassed)
            fx.processBlockBypassed (block, midi);
        else
            fx.processBlock (block, midi);
    }
    return output;
}

// The processor's project state decoded, or nullptr.
inline std::unique_ptr<juce::XmlElement> stateXml (juce::AudioProcessor& fx)
{
    juce::MemoryBlock state;
    fx.getStateInformation (state);
    return juce::AudioProcessor::getXmlFromBinary (state.getData(), (int)state.getSize());
}

// The project state as a host asks for it from a thread of its own.
inline juce::MemoryBlock stateFromAnotherThread (juce::AudioProcessor& fx)
{
    juce::MemoryBlock state;
    std::thread host ([&] { fx.getStateInformation (state); });
    host.join();
    return state;
}

// The rig a project state holds; an empty preset when it holds none.
inline RigPreset rigIn (const juce::MemoryBlock& state)
{
    RigPreset rig;
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int)state.getSize());
    if (auto* preset = xml != nullptr ? xml->getChildByName ("PRESET") : nullptr)
        RigPreset::readXml (*preset, rig);
    return rig;
}

inline juce::MemoryBlock binaryState (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    auto xml = juce::parseXML (xmlText);
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}
} // namespace fxtest

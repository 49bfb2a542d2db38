// The built Tonvik FX bundles, loaded the way a DAW loads them: through JUCE's VST3 and LV2 hosts
// in this process, with the message loop running while the plug-in works.
#include "engine/RigFixturePlugins.h"
#include "engine/RigPreset.h"
#include "support/TestSupport.h"

namespace
{
using Set = juce::AudioChannelSet;

juce::File pluginFolder()
{
    return juce::File (TONVIK_FX_PLUGIN_DIR);
}

juce::AudioPluginFormatManager& hostFormats()
{
    static juce::AudioPluginFormatManager manager;
    if (manager.getNumFormats() == 0)
    {
        manager.addDefaultFormats();
        for (auto* format : manager.getFormats())
            if (format->getName() == "LV2")
                format->searchPathsForPlugins (
                    juce::FileSearchPath (pluginFolder().getChildFile ("LV2").getFullPathName()), true,
                    false);
    }
    return manager;
}

std::unique_ptr<juce::AudioPluginInstance> loadFx (const juce::String& format, double rate = 48000.0,
                                                   int block = 256)
{
    const auto identifier = format == "LV2"
                                ? juce::String ("https://tonvik.invalid/fx")
                                : pluginFolder().getChildFile ("VST3/Tonvik FX.vst3").getFullPathName();
    for (auto* candidate : hostFormats().getFormats())
    {
        if (candidate->getName() != format)
            continue;
        juce::OwnedArray<juce::PluginDescription> found;
        candidate->findAllTypesForFile (found, identifier);
        if (found.isEmpty())
            break;
        juce::String error;
        auto instance = hostFormats().createPluginInstance (*found.getFirst(), rate, block, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }
    ADD_FAILURE() << "Tonvik FX not found as " << format << " at " << identifier;
    return {};
}

// The FX's project state for a rig, as the FX writes it.
juce::MemoryBlock projectFor (const RigPreset& rig)
{
    juce::XmlElement root ("TONVIK_FX");
    root.setAttribute ("stateVersion", 1);
    root.setAttribute ("minReaderVersion", 1);
    root.setAttribute ("version", "1.1.2");
    root.createNewChildElement ("SOURCE")->setAttribute ("preset", rig.name);
    RigPreset::writeXml (root, rig);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (root, block);
    return block;
}

RigPreset::Slot slotOf (const juce::PluginDescription& description, const juce::MemoryBlock& state = {})
{
    RigPreset::Slot slot;
    slot.description = description;
    slot.state = state;
    return slot;
}

RigPreset latencyRig (int slots)
{
    RigPreset rig;
    rig.name = "Latency";
    for (int i = 0; i < slots; ++i)
        rig.slots.add (slotOf (rigtest::testFx(), rigtest::fxState (1.0f, rigtest::reportsLatency)));
    return rig;
}

std::unique_ptr<juce::XmlElement> decode (juce::AudioPluginInstance& fx)
{
    juce::MemoryBlock state;
    fx.getStateInformation (state);
    return juce::AudioProcessor::getXmlFromBinary (state.getData(), (int)state.getSize());
}

// Hosts may hand a state over on any thread; the plug-in applies it on its message thread.
bool restore (juce::AudioPluginInstance& fx, const juce::MemoryBlock& project, int expectedSlots)
{
    fx.setStateInformation (project.getData(), (int)project.getSize());
    return tonvik::test::pumpUntil (
        [&]
        {
            const auto xml = decode (fx);
            auto* preset = xml != nullptr ? xml->getChildByName ("PRESET") : nullptr;
            int slots = 0;
            if (preset != nullptr)
                for ([[maybe_unused]] auto* slot : preset->getChildWithTagNameIterator ("SLOT"))
                    ++slots;
            return preset != nullptr && slots == expectedSlots;
        },
        10000);
}

juce::AudioBuffer<float> play (juce::AudioPluginInstance& fx, const juce::AudioBuffer<float>& input,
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

juce::AudioBuffer<float> sine (int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    rigtest::fillSine (buffer, 220.0, 0.3f, 0);
    return buffer;
}

class FxPluginHostTest : public TempHomeTest
{
};
} // namespace

TEST_F (FxPluginHostTest, BothFormatsPlayARigOfRealLv2PluginsAndKeepItInTheProject)
{
    RigPreset rig;
    rig.name = "Amp and delay";
    rig.slots.add (slotOf (rigtest::systemLv2 (rigtest::guitarixAmp)));
    rig.slots.add (slotOf (rigtest::systemLv2 (rigtest::mdaDelay)));
    const auto project = projectFor (rig);

    for (const auto format : {"VST3", "LV2"})
    {
        SCOPED_TRACE (format);
        auto fx = loadFx (format);
        ASSERT_NE (fx, nullptr);
        EXPECT_EQ (fx->getName(), "Tonvik FX");
        fx->prepareToPlay (48000.0, 256);
        ASSERT_TRUE (restore (*fx, project, 2));

        const auto input = sine (2, 48000 / 2);
        const auto output = play (*fx, input, 256);
        EXPECT_GT (output.getMagnitude (0, 12000, 12000), 0.01f);
        float difference = 0.0f;
        for (int i = 12000; i < 24000; ++i)
            difference = juce::jmax (difference, std::abs (output.getSample (0, i) - input.getSample (0, i)));
        EXPECT_GT (difference, 0.01f) << "the rig changed nothing";

        const auto xml = decode (*fx);
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->hasTagName ("TONVIK_FX"));
        EXPECT_EQ (xml->getChildByName ("SOURCE")->getStringAttribute ("preset"), "Amp and delay");
        fx->releaseResources();
    }
}

TEST_F (FxPluginHostTest, Vst3OffersEveryBusLayoutWithNoMoreInputsThanOutputs)
{
    auto fx = loadFx ("VST3");
    ASSERT_NE (fx, nullptr);
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    const Case cases[] = {
        {Set::mono(), Set::mono(), true},
        {Set::mono(), Set::stereo(), true},
        {Set::stereo(), Set::stereo(), true},
        {Set::stereo(), Set::mono(), false},
    };
    ASSERT_TRUE (restore (*fx, projectFor (latencyRig (1)), 1));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.in.getDescription() + " -> " + c.out.getDescription());
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (fx->setBusesLayout (layout), c.accepted);
        if (!c.accepted)
            continue;
        fx->prepareToPlay (48000.0, 128);
        const auto channels = juce::jmax (c.in.size(), c.out.size());
        auto input = sine (channels, 4096);
        const auto output = play (*fx, input, 128);
        for (int channel = 0; channel < c.out.size(); ++channel)
            EXPECT_NEAR (output.getSample (channel, 3000), input.getSample (0, 3000 - 512), 1.0e-4f)
                << channel;
        fx->releaseResources();
    }
}

TEST_F (FxPluginHostTest, LargeHostBlocksGiveTheSameAudioAsPreparedBlocks)
{
    RigPreset rig = latencyRig (1);
    rig.slots.add (slotOf (rigtest::systemLv2 (rigtest::mdaDelay)));
    const auto project = projectFor (rig);
    auto big = loadFx ("VST3");
    auto small = loadFx ("VST3");
    ASSERT_TRUE (big != nullptr && small != nullptr);
    for (auto* fx : {big.get(), small.get()})
    {
        fx->prepareToPlay (48000.0, 256);
        ASSERT_TRUE (restore (*fx, project, 2));
    }
    const auto input = sine (2, 8000);
    const auto a = play (*big, input, 1000);
    const auto b = play (*small, input, 256);
    float worst = 0.0f;
    for (int i = 0; i < 8000; ++i)
        worst = juce::jmax (worst, std::abs (a.getSample (1, i) - b.getSample (1, i)));
    EXPECT_LT (worst, 1.0e-5f);
    EXPECT_GT (a.getMagnitude (1, 4000, 4000), 0.01f);
}

TEST_F (FxPluginHostTest, LatencyIsTheRigsSumAndTheHostBypassDelaysTheDryInputByIt)
{
    auto fx = loadFx ("VST3");
    ASSERT_NE (fx, nullptr);
    fx->prepareToPlay (48000.0, 128);
    ASSERT_TRUE (restore (*fx, projectFor (latencyRig (2)), 2));
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return fx->getLatencySamples() == 1024; }, 5000))
        << fx->getLatencySamples();
    EXPECT_EQ (fx->getTailLengthSeconds(), 0.0);

    const auto input = sine (2, 4096);
    const auto output = play (*fx, input, 128, true);
    float worst = 0.0f;
    for (int i = 1024; i < 4096; ++i)
        worst = juce::jmax (worst, std::abs (output.getSample (0, i) - input.getSample (0, i - 1024)));
    EXPECT_EQ (worst, 0.0f);
    EXPECT_EQ (output.getMagnitude (0, 0, 1024), 0.0f);
}

TEST_F (FxPluginHostTest, TheSceneParameterSwitchesTheRigsScene)
{
    auto rig = latencyRig (1);
    rig.sceneNames = {"VS", "CH", "SOL", ""};
    auto& slot = rig.slots.getReference (0);
    slot.scenesEnabled = true;
    slot.sceneStates[2] = rigtest::fxState (0.5f);
    const auto project = projectFor (rig);

    for (const auto format : {"VST3", "LV2"})
    {
        SCOPED_TRACE (format);
        auto fx = loadFx (format);
        ASSERT_NE (fx, nullptr);
        fx->prepareToPlay (48000.0, 128);
        ASSERT_TRUE (restore (*fx, project, 1));

        juce::AudioProcessorParameter* scene = nullptr;
        for (auto* parameter : fx->getParameters())
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
                if (hosted->getParameterID().endsWithIgnoreCase ("scene") ||
                    hosted->getParameterID() ==
                        juce::String ((int)(juce::String ("scene").hashCode() & 0x7fffffff)))
                    scene = parameter;
        ASSERT_NE (scene, nullptr);
        EXPECT_EQ (scene->getName (16), "Scene");
        EXPECT_EQ (scene->getNumSteps(), 4);

        scene->setValueNotifyingHost (2.0f / 3.0f);
        // The parameter reaches the processor with the next audio block.
        juce::AudioBuffer<float> block (2, 128);
        juce::MidiBuffer midi;
        EXPECT_TRUE (tonvik::test::pumpUntil (
            [&]
            {
                block.clear();
                fx->processBlock (block, midi);
                const auto xml = decode (*fx);
                return xml != nullptr && xml->getChildByName ("PRESET") != nullptr &&
                       xml->getChildByName ("PRESET")->getIntAttribute ("activeScene", -1) == 2;
            },
            5000));
        fx->releaseResources();
    }
}

TEST_F (FxPluginHostTest, ARefusedStateIsReturnedByteForByte)
{
    juce::MemoryBlock newer;
    {
        juce::XmlElement root ("TONVIK_FX");
        root.setAttribute ("minReaderVersion", 2);
        root.setAttribute ("version", "9.0");
        root.createNewChildElement ("FUTURE")->setAttribute ("x", juce::String::repeatedString ("z", 5000));
        juce::AudioProcessor::copyXmlToBinary (root, newer);
    }
    for (const auto format : {"VST3", "LV2"})
    {
        SCOPED_TRACE (format);
        auto fx = loadFx (format);
        ASSERT_NE (fx, nullptr);
        fx->prepareToPlay (48000.0, 128);
        fx->setStateInformation (newer.getData(), (int)newer.getSize());
        EXPECT_TRUE (tonvik::test::pumpUntil (
            [&]
            {
                juce::MemoryBlock state;
                fx->getStateInformation (state);
                return state == newer;
            },
            5000));
        fx->releaseResources();
    }
}

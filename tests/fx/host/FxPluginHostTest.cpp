// The built Tonvik FX bundles, loaded the way a DAW loads them: through JUCE's VST3 and LV2 hosts
// in this process, with the message loop running while the plug-in works.
#include "engine/RigFixturePlugins.h"
#include "engine/rig/RigPreset.h"
#include "fx/FxTestRig.h"
#include "support/TestSupport.h"

#include <cstring>

namespace
{
using Set = juce::AudioChannelSet;

juce::File pluginFolder()
{
    return juce::File (TONVIK_FX_PLUGIN_DIR);
}

// The fixtures' formats, with the built FX's LV2 bundle made known to the LV2 world too.
juce::AudioPluginFormatManager& hostFormats()
{
    static const bool fxBundleKnown = []
    {
        for (auto* format : rigtest::formats().getFormats())
            if (format->getName() == "LV2")
                format->searchPathsForPlugins (
                    juce::FileSearchPath (pluginFolder().getChildFile ("LV2").getFullPathName()), true,
                    false);
        return true;
    }();
    juce::ignoreUnused (fxBundleKnown);
    return rigtest::formats();
}

std::unique_ptr<juce::AudioPluginInstance> loadFx (const juce::String& format, double rate = 48000.0,
                                                   int block = 256)
{
    const auto identifier = format == "LV2"
                                ? juce::String ("https://tonvik.invalid/fx")
                                : pluginFolder().getChildFile ("VST3/Tonvik FX.vst3").getFullPathName();
    auto& formats = hostFormats();
    const auto description = rigtest::find (format, identifier);
    if (description.name.isEmpty())
        return {};
    juce::String error;
    auto instance = formats.createPluginInstance (description, rate, block, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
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

RigPreset latencyRig (int slots)
{
    RigPreset rig;
    rig.name = "Latency";
    for (int i = 0; i < slots; ++i)
        rig.slots.add (fxtest::slotOf (rigtest::testFx(), rigtest::fxState (1.0f, rigtest::reportsLatency)));
    return rig;
}

bool isLv2 (juce::AudioPluginInstance& fx)
{
    return fx.getPluginDescription().pluginFormatName == "LV2";
}

// Where the plug-in's own bytes sit in a host's state: base 64 in the VST3 host's IComponent
// element, or in the LV2 state's StateString property.
juce::Range<int> lv2StateText (const juce::String& turtle)
{
    const auto property = turtle.indexOf ("StateString>");
    const auto open = turtle.indexOfChar (property, '"');
    const auto close = turtle.indexOfChar (open + 1, '"');
    return property < 0 || open < 0 || close < 0 ? juce::Range<int>() : juce::Range<int> (open + 1, close);
}

juce::MemoryBlock ownBytes (juce::AudioPluginInstance& fx)
{
    juce::MemoryBlock hostState, own;
    fx.getStateInformation (hostState);
    if (isLv2 (fx))
    {
        const auto turtle = hostState.toString();
        const auto range = lv2StateText (turtle);
        own.fromBase64Encoding (turtle.substring (range.getStart(), range.getEnd()));
        return own;
    }
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int)hostState.getSize());
    if (xml != nullptr && xml->getChildByName ("IComponent") != nullptr)
        own.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText());
    return own;
}

void setOwnBytes (juce::AudioPluginInstance& fx, const juce::MemoryBlock& own)
{
    juce::MemoryBlock hostState;
    if (isLv2 (fx))
    {
        fx.getStateInformation (hostState);
        const auto turtle = hostState.toString();
        const auto range = lv2StateText (turtle);
        ASSERT_FALSE (range.isEmpty()) << turtle;
        const auto replaced =
            turtle.replaceSection (range.getStart(), range.getLength(), own.toBase64Encoding());
        hostState.reset();
        hostState.append (replaced.toRawUTF8(), replaced.getNumBytesAsUTF8() + 1);
    }
    else
    {
        juce::XmlElement wrapper ("VST3PluginState");
        wrapper.createNewChildElement ("IComponent")->addTextElement (own.toBase64Encoding());
        juce::AudioProcessor::copyXmlToBinary (wrapper, hostState);
    }
    fx.setStateInformation (hostState.getData(), (int)hostState.getSize());
}

std::unique_ptr<juce::XmlElement> decode (juce::AudioPluginInstance& fx)
{
    const auto state = ownBytes (fx);
    return juce::AudioProcessor::getXmlFromBinary (state.getData(), (int)state.getSize());
}

juce::AudioBuffer<float> sine (int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    rigtest::fillSine (buffer, 220.0, 0.3f, 0);
    return buffer;
}

juce::AudioBuffer<float> silence (int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    buffer.clear();
    return buffer;
}

// The output level of one probe block of a sine through the FX.
float probeLevel (juce::AudioPluginInstance& fx, int block)
{
    auto probe = sine (fx.getTotalNumOutputChannels(), block);
    juce::MidiBuffer none;
    fx.processBlock (probe, none);
    return probe.getMagnitude (0, 0, block);
}

// Hosts may hand a state over on any thread; the plug-in applies it on its own message thread and
// plays silence until the rig is built. Until then it hands the host's bytes back, so only the
// sound tells that the rig is live.
bool restore (juce::AudioPluginInstance& fx, const juce::MemoryBlock& project, int expectedSlots,
              int block = 256)
{
    setOwnBytes (fx, project);
    return tonvik::test::pumpUntil (
        [&]
        {
            const auto xml = decode (fx);
            auto* preset = xml != nullptr ? xml->getChildByName ("PRESET") : nullptr;
            int slots = 0;
            if (preset != nullptr)
                for ([[maybe_unused]] auto* slot : preset->getChildWithTagNameIterator ("SLOT"))
                    ++slots;
            return preset != nullptr && slots == expectedSlots && probeLevel (fx, block) > 0.0f;
        },
        10000);
}

class FxPluginHostTest : public TempHomeTest
{
};
} // namespace

TEST_F (FxPluginHostTest, BothFormatsPlayARigOfRealLv2PluginsAndKeepItInTheProject)
{
    RigPreset rig;
    rig.name = "Amp and delay";
    rig.slots.add (fxtest::slotOf (rigtest::systemLv2 (rigtest::guitarixAmp)));
    rig.slots.add (fxtest::slotOf (rigtest::systemLv2 (rigtest::mdaDelay)));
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
        const auto output = fxtest::runBlocks (*fx, input, 256);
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
        // A preparation the host makes off the plug-in's message thread completes there.
        ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return probeLevel (*fx, 128) > 0.0f; }, 5000));
        const auto channels = juce::jmax (c.in.size(), c.out.size());
        auto input = sine (channels, 4096);
        const auto output = fxtest::runBlocks (*fx, input, 128);
        // The rig's effect reports latency but plays at unity: every output carries the first input.
        for (int channel = 0; channel < c.out.size(); ++channel)
            for (const auto i : {1000, 2345, 4000})
                EXPECT_NEAR (output.getSample (channel, i), input.getSample (0, i), 1.0e-4f)
                    << channel << " " << i;
        fx->releaseResources();
    }
}

// An LV2 host learns the latency from the plug-in's latency port after a block has run; a host
// bypasses through the plug-in's bypass parameter.
TEST_F (FxPluginHostTest, LatencyIsTheRigsSumAndTheHostBypassDelaysTheDryInputByIt)
{
    for (const auto format : {"VST3", "LV2"})
    {
        SCOPED_TRACE (format);
        auto fx = loadFx (format);
        ASSERT_NE (fx, nullptr);
        fx->prepareToPlay (48000.0, 128);
        ASSERT_TRUE (restore (*fx, projectFor (latencyRig (2)), 2, 128));
        ASSERT_TRUE (tonvik::test::pumpUntil (
            [&]
            {
                probeLevel (*fx, 128);
                return fx->getLatencySamples() == 1024;
            },
            5000))
            << fx->getLatencySamples();
        EXPECT_EQ (fx->getTailLengthSeconds(), 0.0);

        auto* bypass = fx->getBypassParameter();
        ASSERT_NE (bypass, nullptr);
        bypass->setValueNotifyingHost (1.0f);
        // The probes went through the dry ring too: fill it with silence first.
        fxtest::runBlocks (*fx, silence (2, 4096), 128, true);
        const auto input = sine (2, 4096);
        const auto output = fxtest::runBlocks (*fx, input, 128, true);
        float worst = 0.0f;
        for (int i = 1024; i < 4096; ++i)
            worst = juce::jmax (worst, std::abs (output.getSample (0, i) - input.getSample (0, i - 1024)));
        EXPECT_EQ (worst, 0.0f);
        EXPECT_EQ (output.getMagnitude (0, 0, 1024), 0.0f);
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
        setOwnBytes (*fx, newer);
        // The VST3 wrapper appends its own data after the plug-in's bytes.
        EXPECT_TRUE (tonvik::test::pumpUntil (
            [&]
            {
                const auto state = ownBytes (*fx);
                return state.getSize() >= newer.getSize() &&
                       std::memcmp (state.getData(), newer.getData(), newer.getSize()) == 0;
            },
            5000));
        fx->releaseResources();
    }
}

// Two instances in one host, one fed the announced block size and one blocks four times larger:
// the second cuts its blocks into the prepared size, so both play the same rig alike. Only through
// LV2: a VST3 host never exceeds the announced size, and the VST3 wrapper has no room for more.
TEST_F (FxPluginHostTest, TwoInstancesPlayAlikeWhenOneGetsBlocksLargerThanAnnounced)
{
    RigPreset rig;
    rig.name = "Delay";
    rig.slots.add (fxtest::slotOf (rigtest::systemLv2 (rigtest::mdaDelay)));
    rig.slots.add (fxtest::slotOf (rigtest::testFx(), rigtest::fxState (0.5f)));
    const auto project = projectFor (rig);

    auto announced = loadFx ("LV2");
    auto larger = loadFx ("LV2");
    ASSERT_NE (announced, nullptr);
    ASSERT_NE (larger, nullptr);
    for (auto* fx : {announced.get(), larger.get()})
    {
        fx->prepareToPlay (48000.0, 256);
        ASSERT_TRUE (restore (*fx, project, 2));
    }
    // Each instance has played exactly one live probe block (restore stops at the first one);
    // the same silence follows in both, so their delay lines hold the same echoes.
    fxtest::runBlocks (*announced, silence (2, 96000), 256);
    fxtest::runBlocks (*larger, silence (2, 96000), 256);

    const auto input = sine (2, 24000);
    const auto expected = fxtest::runBlocks (*announced, input, 256);
    const auto output = fxtest::runBlocks (*larger, input, 1000);
    EXPECT_GT (expected.getMagnitude (0, 0, 24000), 0.01f);
    float worst = 0.0f;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 24000; ++i)
            worst = juce::jmax (worst,
                                std::abs (output.getSample (channel, i) - expected.getSample (channel, i)));
    EXPECT_LT (worst, 1.0e-5f);
    announced->releaseResources();
    larger->releaseResources();
}

// The id a host stores for the parameter "scene": VST3 hosts know it by the wrapper's number for
// that id, LV2 hosts by its URI (which JUCE's LV2 host marks with "des:").
juce::String hostIdOfScene (const juce::String& format)
{
    if (format == "VST3")
        return juce::String (juce::String ("scene").hashCode() & 0x7fffffff);
    return "des:https://tonvik.invalid/fx:scene";
}

juce::AudioProcessorParameter* sceneParameterOf (juce::AudioPluginInstance& fx, const juce::String& format)
{
    for (auto* parameter : fx.getParameters())
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (withId->getParameterID() == hostIdOfScene (format))
                return parameter;
    return nullptr;
}

// Scene A plays the test effect at unity, scene B at a quarter.
RigPreset twoSceneRig()
{
    RigPreset rig;
    rig.name = "Scenes";
    rig.sceneNames = {"Clean", "Quiet"};
    auto slot = fxtest::slotOf (rigtest::testFx(), rigtest::fxState (1.0f));
    slot.scenesEnabled = true;
    slot.sceneStates[0] = rigtest::fxState (1.0f);
    slot.sceneStates[1] = rigtest::fxState (0.25f);
    rig.slots.add (slot);
    return rig;
}

// The host finds the parameter by its id "scene" and moves it; the rig plays that scene's settings.
TEST_F (FxPluginHostTest, TheSceneParameterSwitchesTheRigsScene)
{
    const auto rig = twoSceneRig();
    for (const auto format : {"VST3", "LV2"})
    {
        SCOPED_TRACE (format);
        auto fx = loadFx (format);
        ASSERT_NE (fx, nullptr);
        fx->prepareToPlay (48000.0, 256);
        ASSERT_TRUE (restore (*fx, projectFor (rig), 1));

        auto* scene = sceneParameterOf (*fx, format);
        ASSERT_NE (scene, nullptr);
        EXPECT_EQ (scene->getNumSteps(), 4);
        EXPECT_EQ (scene->getText (scene->getValue(), 8), "A");

        const auto level = probeLevel (*fx, 256);
        scene->setValueNotifyingHost (1.0f / 3.0f);
        EXPECT_TRUE (tonvik::test::pumpUntil (
            [&] { return std::abs (probeLevel (*fx, 256) - level * 0.25f) < 1.0e-3f; }, 5000))
            << probeLevel (*fx, 256) << " against " << level;
        EXPECT_TRUE (tonvik::test::pumpUntil (
            [&]
            {
                const auto xml = decode (*fx);
                auto* preset = xml != nullptr ? xml->getChildByName ("PRESET") : nullptr;
                return preset != nullptr && preset->getIntAttribute ("activeScene") == 1;
            },
            5000));
        fx->releaseResources();
    }
}

// An LV2 host asks for the state on its own thread. The first request after an edit already holds
// it: a project saved then and opened again plays the edited rig.
TEST_F (FxPluginHostTest, AnLv2HostSavesTheEditMadeJustBefore)
{
    auto fx = loadFx ("LV2");
    ASSERT_NE (fx, nullptr);
    fx->prepareToPlay (48000.0, 256);
    ASSERT_TRUE (restore (*fx, projectFor (twoSceneRig()), 1));
    const auto level = probeLevel (*fx, 256);
    auto* scene = sceneParameterOf (*fx, "LV2");
    ASSERT_NE (scene, nullptr);
    scene->setValueNotifyingHost (1.0f / 3.0f);
    ASSERT_TRUE (tonvik::test::pumpUntil (
        [&] { return std::abs (probeLevel (*fx, 256) - level * 0.25f) < 1.0e-3f; }, 5000));
    const auto saved = ownBytes (*fx);
    fx->releaseResources();

    auto reopened = loadFx ("LV2");
    ASSERT_NE (reopened, nullptr);
    reopened->prepareToPlay (48000.0, 256);
    ASSERT_TRUE (restore (*reopened, saved, 1));
    EXPECT_NEAR (probeLevel (*reopened, 256), level * 0.25f, 1.0e-3f);
    reopened->releaseResources();
}

// A plug-in module that the host and the FX both load is one module in the process, and it keeps
// the FX's host context: the host still creates that plug-in after the FX has gone.
TEST_F (FxPluginHostTest, APluginTheHostAndTheFxShareStillLoadsAfterTheFxIsGone)
{
    RigPreset rig;
    rig.name = "Shared";
    rig.slots.add (fxtest::slotOf (rigtest::testFx(), rigtest::fxState (0.5f)));
    {
        auto fx = loadFx ("LV2");
        ASSERT_NE (fx, nullptr);
        fx->prepareToPlay (48000.0, 256);
        ASSERT_TRUE (restore (*fx, projectFor (rig), 1));
        fx->releaseResources();
    }
    juce::String error;
    auto direct = rigtest::formats().createPluginInstance (rigtest::testFx(), 48000.0, 256, error);
    ASSERT_NE (direct, nullptr) << error;
    direct->prepareToPlay (48000.0, 256);
    auto block = sine (2, 256);
    juce::MidiBuffer none;
    direct->processBlock (block, none);
    EXPECT_NEAR (block.getMagnitude (0, 0, 256), 0.3f, 0.01f);
}

// A host that changes the sample rate prepares again; JUCE's LV2 host even re-creates the plug-in
// from its saved state. Either way the rig is still there and plays: two effects at half gain
// each, where an empty rig would pass the input unchanged.
TEST_F (FxPluginHostTest, TheRigSurvivesANewSampleRate)
{
    RigPreset rig;
    rig.name = "Rate change";
    rig.slots.add (fxtest::slotOf (rigtest::testFx(), rigtest::fxState (0.5f)));
    rig.slots.add (fxtest::slotOf (rigtest::testFx(), rigtest::fxState (0.5f)));
    const auto quarter = 0.3f * 0.25f;

    for (const auto format : {"VST3", "LV2"})
    {
        SCOPED_TRACE (format);
        auto fx = loadFx (format);
        ASSERT_NE (fx, nullptr);
        fx->prepareToPlay (48000.0, 256);
        ASSERT_TRUE (restore (*fx, projectFor (rig), 2));
        EXPECT_TRUE (tonvik::test::pumpUntil (
            [&] { return std::abs (probeLevel (*fx, 256) - quarter) < 0.005f; }, 5000));

        fx->prepareToPlay (44100.0, 512);
        EXPECT_TRUE (tonvik::test::pumpUntil (
            [&] { return std::abs (probeLevel (*fx, 512) - quarter) < 0.005f; }, 10000))
            << probeLevel (*fx, 512);
        const auto xml = decode (*fx);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getChildByName ("SOURCE")->getStringAttribute ("preset"), "Rate change");
        fx->releaseResources();
    }
}

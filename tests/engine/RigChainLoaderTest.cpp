/*
 * Runs rig slots through RigChainLoader::appendSlot into a PluginChain and checks both the
 * returned result (loaded, reason, message) and what the chain then holds. The slots come from
 * presetSlot, with a description that points either at a plug-in found through formats() or at a
 * file that does not exist. A slot that cannot load still takes its place in the chain as a
 * placeholder, so the indexes used in the checks follow the order of the appendSlot calls. One
 * table test calls unavailableReason and describeUnavailable directly, without a chain.
 */
#include "engine/rig/RigChainLoader.h"
#include "RigFixturePlugins.h"
#include "support/TestSupport.h"

using namespace rigtest;

namespace
{
// The name differs from the plug-ins' own names, so a test can tell that the slot's name reached
// the chain. appendSlot takes state and bypass as separate arguments, so the values set here count
// only where a test passes them on or compares the slot itself.
RigPreset::Slot presetSlot (const juce::PluginDescription& description, const juce::MemoryBlock& state)
{
    RigPreset::Slot slot;
    slot.description = description;
    slot.state = state;
    slot.bypassed = true;
    slot.midiRouted = true;
    slot.displayName = "My Amp";
    slot.icon = "amp";
    return slot;
}

// The path lies in a folder that does not exist, so a look-up finds nothing. The remaining fields
// are filled so that a comparison of the written XML has real values to lose.
juce::PluginDescription goneVst3 (const juce::String& name, const juce::String& fileName)
{
    juce::PluginDescription description;
    description.name = name;
    description.descriptiveName = name;
    description.pluginFormatName = "VST3";
    description.manufacturerName = "Maker";
    description.fileOrIdentifier = "/nonexistent/plugins/" + fileName;
    description.uniqueId = 1234;
    description.numInputChannels = 2;
    description.numOutputChannels = 2;
    return description;
}

// What the main window writes when it saves the live rig again.
RigPreset::Slot slotFromChain (PluginChain& chain, int index)
{
    RigPreset::Slot slot;
    chain.getPluginDescription (index, slot.description);
    chain.getPluginState (index, slot.state);
    slot.bypassed = chain.isBypassed (index);
    slot.midiRouted = chain.isMidiRouted (index);
    slot.displayName = chain.getPluginDisplayName (index);
    slot.icon = chain.getPluginIcon (index);
    return slot;
}

// Comparing the XML text covers every field that writeXml stores in one check. The rig name is
// fixed, so two texts can differ only through their slots.
juce::String presetText (const juce::Array<RigPreset::Slot>& slots)
{
    RigPreset rig;
    rig.name = "Saved";
    rig.slots = slots;
    juce::XmlElement root ("ROOT");
    RigPreset::writeXml (root, rig);
    return root.toString();
}

// The input is 1.0 throughout, so the output sample is the gain itself: a chain with one effect at
// gain 0.5 returns 0.5. Only the first sample of the first channel is read.
float gainOf (PluginChain& chain)
{
    juce::AudioBuffer<float> buffer (2, 128);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 1.0f, 128);
    juce::MidiBuffer midi;
    chain.process (buffer, midi, nullptr);
    return buffer.getSample (0, 0);
}
} // namespace

TEST (RigChainLoader, MissingPluginsWriteBackExactlyWhatTheyWereLoadedWith)
{
    juce::MemoryBlock opaque;
    // Each pass appends one byte of i, which on a little-endian machine is the lowest. The bytes
    // then run from 0 to 255 and start again, 19 full rounds and 136 more, so the state holds
    // zeros and non-text bytes that must survive saving.
    for (int i = 0; i < 5000; ++i)
        opaque.append (&i, 1);

    // The loadable slot sits between two missing ones, so a placeholder that was dropped or moved
    // would shift the indexes checked below. The last slot has neither a name nor a state, which
    // covers the wording for an unnamed plug-in and the writing of an empty state.
    juce::Array<RigPreset::Slot> saved;
    saved.add (presetSlot (goneVst3 ("Gone Amp", "Gone Amp.vst3"), opaque));
    auto loadable = presetSlot (testFx(), fxState (0.5f));
    loadable.bypassed = false;
    saved.add (loadable);
    saved.add (presetSlot (goneVst3 ("", "Mystery.vst3"), {}));

    PluginChain chain;
    chain.prepare (48000.0, 128, 2);
    juce::StringArray sentences;
    for (const auto& slot : saved)
    {
        const auto result =
            RigChainLoader::appendSlot (chain, formats(), slot, slot.state, slot.bypassed, {});
        // A slot that loads gives an empty message, so three slots yield two sentences.
        if (result.message.isNotEmpty())
            sentences.add (result.message);
    }

    EXPECT_EQ (chain.getMissingReason (0), "Not installed");
    EXPECT_FALSE (chain.isMissing (1));
    EXPECT_EQ (sentences, juce::StringArray ({"Gone Amp is not installed (Gone Amp.vst3)",
                                              "A plugin is not installed (Mystery.vst3)"}));

    // Saving the rig again writes the placeholders' slots byte for byte as the preset had them.
    for (int i : {0, 2})
        EXPECT_EQ (presetText ({slotFromChain (chain, i)}), presetText ({saved[i]})) << i;
}

// Each case feeds its description and error to unavailableReason, then passes the resulting reason
// on to describeUnavailable. A wrong reason can therefore make the sentence check fail as well.
TEST (RigChainLoader, ReasonsAndSentences)
{
    struct Case
    {
        const char* what;
        juce::PluginDescription description;
        juce::String error;
        juce::String reason;
        juce::String sentence;
    };

    auto audioUnit = goneVst3 ("Tube Amp", "x");
    audioUnit.pluginFormatName = "AudioUnit";
    audioUnit.fileOrIdentifier = "AudioUnit:Effects/aufx,tamp,Acme";
    // This plug-in is installed, so the error text alone decides between "Wrong slot" and "Could
    // not load" in the cases that use it.
    auto present = testFx();
    auto lv2Uri = goneVst3 ("Gone LV2", "x");
    lv2Uri.pluginFormatName = "LV2";
    lv2Uri.fileOrIdentifier = "urn:gone:lv2";

    // The brackets hold what the name does not already say. "Gone Amp" in Amp64.vst3 gets the file
    // name, while "Amp.vst3" in Amp.vst3 gets no brackets. The Audio Unit and LV2 cases show the
    // format instead, as their identifiers are not file names.
    const std::vector<Case> cases{
        {"file gone, other file name", goneVst3 ("Gone Amp", "Amp64.vst3"), "Could not create plugin",
         "Not installed", "Gone Amp is not installed (Amp64.vst3)"},
        {"file gone, same file name", goneVst3 ("Amp.vst3", "Amp.vst3"), "", "Not installed",
         "Amp.vst3 is not installed"},
        {"Audio Unit on this system", audioUnit, "", "Not installed",
         "Tube Amp is not installed (Audio Unit)"},
        {"instrument rule", present, "Choose an instrument for the first slot", "Wrong slot",
         "Tonvik Test Fx: Choose an instrument for the first slot"},
        {"instrument rule, second instrument", present, "Add audio effects after the instrument",
         "Wrong slot", "Tonvik Test Fx: Add audio effects after the instrument"},
        {"present but failing", present, "The plugin failed while opening", "Could not load",
         "Tonvik Test Fx: The plugin failed while opening"},
        {"LV2 plug-in the LV2 world no longer holds", lv2Uri,
         "Unable to locate plugin with the requested URI", "Not installed",
         "Gone LV2 is not installed (LV2)"},
        {"installed LV2 plug-in that fails to open", systemLv2 (guitarixAmp),
         "The plugin failed while opening", "Could not load",
         systemLv2 (guitarixAmp).name + ": The plugin failed while opening"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto reason = RigChainLoader::unavailableReason (c.description, c.error, formats());
        EXPECT_EQ (reason, c.reason);
        EXPECT_EQ (RigChainLoader::describeUnavailable (c.description, reason, c.error), c.sentence);
    }
}

TEST (RigChainLoader, KeysRuleWithARealInstrument)
{
    // A chain built with true demands an instrument first and effects after it.
    PluginChain keys (true);
    keys.prepare (48000.0, 128, 2);

    auto effect = RigChainLoader::appendSlot (keys, formats(), presetSlot (testFx(), {}), {}, false, {});
    EXPECT_FALSE (effect.loaded);
    EXPECT_EQ (effect.reason, "Wrong slot");
    EXPECT_EQ (effect.message, "Tonvik Test Fx: Choose an instrument for the first slot");
    // The refused effect stays in the chain as a placeholder. Without clearing, the piano would be
    // appended behind it and not as the first slot.
    keys.clear();

    const auto piano = presetSlot (systemLv2 (mdaPiano), {});
    // The rest of the test depends on the piano being marked as an instrument, so it stops here if
    // that fails.
    ASSERT_TRUE (piano.description.isInstrument);
    EXPECT_TRUE (RigChainLoader::appendSlot (keys, formats(), piano, {}, false, {}).loaded);
    EXPECT_TRUE (
        RigChainLoader::appendSlot (keys, formats(), presetSlot (testFx(), {}), {}, false, {}).loaded);
    const auto second = RigChainLoader::appendSlot (keys, formats(), piano, {}, false, {});
    EXPECT_EQ (second.reason, "Wrong slot");
    // The three are the piano, the effect and the placeholder of the refused second piano.
    EXPECT_EQ (keys.getNumPlugins(), 3);
    EXPECT_EQ (keys.getPluginName (0), "My Amp") << "the flags land on the slot that was added";
    EXPECT_TRUE (keys.isMissing (0));
    EXPECT_FALSE (keys.isMissing (1));
}

TEST (RigChainLoader, DisabledAndDeferredSlotsKeepEverything)
{
    PluginChain chain;
    chain.prepare (48000.0, 128, 2);
    const auto slot = presetSlot (testFx(), fxState (0.5f));

    RigChainLoader::Options disabled;
    // The slot is captured by reference and must outlive the calls that use these options.
    disabled.isDisabled = [&] (const juce::PluginDescription& d)
    { return d.fileOrIdentifier == slot.description.fileOrIdentifier; };
    // Bypass is off here so that the effect can be heard once the placeholder is reloaded at the
    // end.
    const auto off = RigChainLoader::appendSlot (chain, formats(), slot, slot.state, false, disabled);
    EXPECT_FALSE (off.loaded);
    EXPECT_EQ (off.reason, "Disabled");
    EXPECT_EQ (off.message, "");

    RigChainLoader::Options deferred;
    deferred.deferLoad = true;
    const auto later = RigChainLoader::appendSlot (chain, formats(), slot, slot.state, true, deferred);
    EXPECT_EQ (later.reason, "Loading...");
    // Disabled and deferred slots carry a reason but no message, so a caller that collects
    // messages as the first test does would list neither.
    EXPECT_EQ (later.message, "");
    EXPECT_TRUE (chain.isBypassed (1));
    EXPECT_TRUE (chain.isMidiRouted (1));
    EXPECT_EQ (chain.getPluginName (1), "My Amp");
    EXPECT_EQ (chain.getPluginIcon (1), "amp");

    // Enabling the plug-in and reloading the placeholder restores the preset's state.
    chain.removePlugin (1);
    // An empty return text means success. The deferred slot was removed before this, so the gain
    // measured next comes from this one plug-in.
    ASSERT_EQ (chain.reloadPlaceholder (0, formats()), "");
    EXPECT_FLOAT_EQ (gainOf (chain), 0.5f);
}

TEST (RigChainLoader, FailuresBecomePlaceholdersWithThePresetsDescription)
{
    PluginChain chain;
    chain.prepare (48000.0, 128, 2);

    // Creation that throws, for both hosted formats.
    for (const auto* format : {"VST3", "LV2"})
    {
        // The state selects the behaviour that throws on restore, so the plug-in is found but
        // fails while opening. The two rounds fill indexes 0 and 1.
        const auto throwing = presetSlot (testFx (format), fxState (1.0f, throwsOnRestore, format));
        const auto result =
            RigChainLoader::appendSlot (chain, formats(), throwing, throwing.state, false, {});
        EXPECT_FALSE (result.loaded);
        EXPECT_EQ (result.reason, "Could not load");
        EXPECT_EQ (result.message, "Tonvik Test Fx: The plugin failed while opening");
    }

    // A relocation that still fails keeps what the preset said.
    const auto moved = presetSlot (goneVst3 ("Moved Amp", "Moved Amp.vst3"), fxState (0.3f));
    RigChainLoader::Options relocating;
    relocating.resolveDescription = [] (const juce::PluginDescription&)
    { return goneVst3 ("Moved Amp", "Elsewhere.vst3"); };
    const auto result = RigChainLoader::appendSlot (chain, formats(), moved, moved.state, false, relocating);
    EXPECT_EQ (result.reason, "Not installed");
    juce::PluginDescription kept;
    // Index 2 follows the two throwing slots. The placeholder must name the preset's file, not
    // Elsewhere.vst3, or saving the rig would overwrite the original location with a failed guess.
    ASSERT_TRUE (chain.getPluginDescription (2, kept));
    EXPECT_EQ (kept.fileOrIdentifier, moved.description.fileOrIdentifier);

    // A relocation that works loads the resolved plug-in.
    relocating.resolveDescription = [] (const juce::PluginDescription&) { return testFx(); };
    EXPECT_TRUE (RigChainLoader::appendSlot (chain, formats(), moved, moved.state, false, relocating).loaded);

    // The unsupported test sees the resolved description and refuses before anything loads.
    RigChainLoader::Options refusing;
    // An empty text lets the plug-in through, and other text becomes the reason.
    refusing.unsupportedReason = [] (const juce::PluginDescription& d)
    { return d.name == "Tonvik Test Fx" ? juce::String ("Cannot host itself") : juce::String(); };
    const auto self =
        RigChainLoader::appendSlot (chain, formats(), presetSlot (testFx(), {}), {}, false, refusing);
    EXPECT_EQ (self.reason, "Cannot host itself");
    EXPECT_EQ (self.message, "Tonvik Test Fx: Cannot host itself");
    // Two throwing slots, one failed relocation, one that loaded and one refusal make five, of
    // which one is loaded.
    EXPECT_EQ (chain.getNumPlugins(), 5);
    EXPECT_EQ (chain.getNumLoadedPlugins(), 1);
}

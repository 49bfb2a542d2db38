/*
 * Turns one saved rig slot into one chain slot. appendSlot resolves the description, goes through
 * the refusals in a fixed order and only then opens the plug-in; what does not load becomes a
 * placeholder, and routing, name and icon are applied last to either kind. After a failed load,
 * unavailableReason picks the short reason and describeUnavailable builds the user's sentence from
 * it, so the two depend on the same "Not installed" text.
 */
#include "engine/rig/RigChainLoader.h"

namespace
{
bool isAudioUnit (const juce::PluginDescription& description)
{
    return description.pluginFormatName == "AudioUnit";
}

bool isLv2 (const juce::PluginDescription& description)
{
    return description.pluginFormatName == "LV2";
}

// The LV2 world knows plug-ins by URI, not by file: a plug-in it no longer holds is not installed.
bool lv2StillExists (const juce::PluginDescription& description,
                     juce::AudioPluginFormatManager& formatManager)
{
    for (auto* format : formatManager.getFormats())
        if (format->getName() == "LV2")
            return format->doesPluginStillExist (description);
    return false;
}

bool isAbsolutePath (const juce::String& text)
{
    return juce::File::isAbsolutePath (text);
}

// Audio Units exist only where JUCE's own AU switch built them in; elsewhere they are never installed.
bool audioUnitStillExists (const juce::PluginDescription& description)
{
#if JUCE_PLUGINHOST_AU && (JUCE_MAC || JUCE_IOS)
    juce::AudioUnitPluginFormat format;
    return format.doesPluginStillExist (description);
#else
    juce::ignoreUnused (description);
    return false;
#endif
}

// The slot just added: the last one, or the first for an instrument of an instrument chain.
int addedSlotIndex (const PluginChain& chain, const juce::PluginDescription& description, int countBefore)
{
    // An unchanged count means nothing was added, and -1 keeps the caller from changing some other
    // slot.
    if (chain.getNumPlugins() == countBefore)
        return -1;
    // With three plug-ins before and four after, an added effect is at index 3, while an
    // instrument is at 0 once the chain has its instrument.
    if (description.isInstrument && chain.hasInstrumentPlugin())
        return 0;
    return chain.getNumPlugins() - 1;
}
} // namespace

namespace RigChainLoader
{
Result appendSlot (PluginChain& chain, juce::AudioPluginFormatManager& formatManager,
                   const RigPreset::Slot& slot, const juce::MemoryBlock& state, bool bypassed,
                   const Options& options)
{
    // The support check and the load use the resolved description; the disabled check, the
    // messages and the placeholder use the saved one.
    const auto resolved =
        options.resolveDescription ? options.resolveDescription (slot.description) : slot.description;
    const auto countBefore = chain.getNumPlugins();
    Result result;

    // The first case that applies decides the reason, so an unsupported or disabled plug-in keeps
    // that reason even when loading is deferred. Disabled and deferred slots leave the message
    // empty.
    if (const auto unsupported =
            options.unsupportedReason ? options.unsupportedReason (resolved) : juce::String();
        unsupported.isNotEmpty())
    {
        result.reason = unsupported;
        result.message = describeUnavailable (slot.description, unsupported, unsupported);
    }
    else if (options.isDisabled && options.isDisabled (slot.description))
    {
        result.reason = "Disabled";
    }
    else if (options.deferLoad)
    {
        result.reason = "Loading...";
    }
    else
    {
        juce::String error;
        // An exception becomes an ordinary error text, so the slot still gets its placeholder and
        // the caller can go on with the next one.
        try
        {
            error = chain.addPlugin (resolved, formatManager, state, bypassed, -1);
        }
        catch (...)
        {
            error = "The plugin failed while opening";
        }

        if (error.isEmpty())
        {
            result.loaded = true;
        }
        else
        {
            juce::Logger::writeToLog ("Rig loader: " + slot.description.name + ": " + error);
            result.reason = unavailableReason (slot.description, error, formatManager);
            result.message = describeUnavailable (slot.description, result.reason, error);
        }
    }

    // A placeholder keeps the preset's own description, so saving the rig writes what it said.
    if (!result.loaded)
        chain.addMissingPlugin (slot.description, state, bypassed, result.reason, -1);

    const auto index = addedSlotIndex (chain, slot.description, countBefore);
    if (index >= 0)
    {
        chain.setMidiRouted (index, slot.midiRouted);
        chain.setPluginDisplayName (index, slot.displayName);
        chain.setPluginIcon (index, slot.icon);
    }
    return result;
}

juce::String unavailableReason (const juce::PluginDescription& description, const juce::String& errorText,
                                juce::AudioPluginFormatManager& formatManager)
{
    // The installed check comes first and overrides the error text. An identifier that is neither
    // an Audio Unit, an LV2 nor an absolute path cannot be looked up here, so its reason comes
    // from the text alone.
    if (isAudioUnit (description))
    {
        if (!audioUnitStillExists (description))
            return "Not installed";
    }
    else if (isLv2 (description))
    {
        if (!lv2StillExists (description, formatManager))
            return "Not installed";
    }
    else if (isAbsolutePath (description.fileOrIdentifier) &&
             !juce::File (description.fileOrIdentifier).exists())
    {
        return "Not installed";
    }

    // Only the opening words are matched, so rewording these messages where they are produced
    // would change the reason to "Could not load".
    if (errorText.startsWith ("Choose an instrument") || errorText.startsWith ("Add audio effects"))
        return "Wrong slot";
    return "Could not load";
}

juce::String describeUnavailable (const juce::PluginDescription& description, const juce::String& reason,
                                  const juce::String& errorText)
{
    const auto name = description.name.isNotEmpty() ? description.name : juce::String ("A plugin");
    if (reason != "Not installed")
        return name + ": " + errorText;

    if (isAudioUnit (description))
        return name + " is not installed (Audio Unit)";
    if (isLv2 (description))
        return name + " is not installed (LV2)";

    // For a plug-in named Echo at /plugins/Echo.vst3 the label is Echo.vst3, giving "Echo is not
    // installed (Echo.vst3)". A label equal to the name would add nothing and is dropped.
    const auto& identifier = description.fileOrIdentifier;
    const auto label = isAbsolutePath (identifier) ? juce::File (identifier).getFileName() : identifier;
    if (label.isNotEmpty() && label != name)
        return name + " is not installed (" + label + ")";
    return name + " is not installed";
}
} // namespace RigChainLoader

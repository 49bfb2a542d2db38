#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The FX plug-in's read-only view of the application's plug-in catalogue: the known plug-ins of
// plugin_list.xml and, from plugin_prefs.xml, the disabled plug-ins and the both-formats choice.
// Both files are read again whenever their modification time changes.
class PluginInventory
{
public:
    // Which format to offer for a plug-in installed both as VST3 and in the platform's second format.
    enum class BothFormats
    {
        vst3 = 0,
        au = 1,
        both = 2
    };

    PluginInventory() = default;

    void refresh();

    int getNumKnownPlugins() const;
    juce::Array<juce::PluginDescription> getKnownPlugins() const;
    bool isDisabled (const juce::PluginDescription& description) const;
    BothFormats getBothFormats() const;
    // A known plug-in to load in place of a description whose file is gone, else the description.
    juce::PluginDescription relocate (const juce::PluginDescription& description) const;

    // The list without the twins of the format that is not chosen.
    static juce::Array<juce::PluginDescription> forMenus (const juce::Array<juce::PluginDescription>& list,
                                                          BothFormats choice);
    static BothFormats bothFormatsFromString (const juce::String& text);
    static juce::String toString (BothFormats choice);

private:
    juce::CriticalSection inventoryLock;
    juce::Array<juce::PluginDescription> knownPlugins;
    juce::StringArray disabledIds;
    BothFormats bothFormats = BothFormats::vst3;
    juce::Time listFileTime;
    juce::Time prefsFileTime;

    JUCE_DECLARE_NON_COPYABLE (PluginInventory)
};

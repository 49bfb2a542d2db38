#pragma once

#include "engine/rig/PluginInventory.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>

// The application's plug-in catalogue: the formats (VST3 and LV2), the known-plugin list kept as
// plugin_list.xml in the profile folder and scanned through PluginScanner, the user's plug-in
// preferences (plugin_prefs.xml), the scan settings and the scan crash pedal in the settings
// root. One instance, owned by the main window; message thread only.
class PluginManager : public juce::ChangeListener
{
public:
    PluginManager();
    ~PluginManager() override;

    juce::AudioPluginFormatManager& getFormatManager() { return formatManager; }
    juce::KnownPluginList& getKnownPluginList() { return knownPlugins; }
    juce::PropertiesFile* getScanProperties() { return scanProperties.get(); }
    juce::File getDeadMansPedalFile() const;
    static juce::File getPluginListFile();
    static juce::File getPluginPrefsFile();
    bool isPrefsWritable() const { return prefsWritable; }

    void persistPluginList();
    // Clears the list and the preferences and reads plugin_list.xml and plugin_prefs.xml of the
    // now active profile.
    void reloadPluginList();
    // The files named in the crash pedal, now blacklisted; the pedal is emptied once the list
    // holding the blacklist was saved (else it stays for the next start). Empty when the pedal
    // holds nothing, in which case nothing is touched.
    juce::StringArray takeScanCrash();

    bool isFavorite (const juce::PluginDescription& description) const;
    void toggleFavorite (const juce::PluginDescription& description);
    juce::Array<juce::PluginDescription> getFavorites() const;

    void addRecent (const juce::PluginDescription& description);
    juce::Array<juce::PluginDescription> getRecents() const;

    bool isDisabled (const juce::PluginDescription& description) const;
    void setDisabled (const juce::PluginDescription& description, bool shouldBeDisabled);

    static bool smoothsSceneChangesByDefault (const juce::PluginDescription& description);
    bool smoothsSceneChanges (const juce::PluginDescription& description) const;
    void setSmoothsSceneChanges (const juce::PluginDescription& description, bool on);

    void setBothFormats (PluginInventory::BothFormats choice);
    PluginInventory::BothFormats getBothFormats() const { return bothFormats; }
    juce::Array<juce::PluginDescription> forMenus (const juce::Array<juce::PluginDescription>& list) const;

    static constexpr juce::int64 maximumPrefsBytes = 4 * 1024 * 1024;
    // plugin_list.xml grows with the user's plug-ins; far beyond any real list, it is refused.
    static constexpr juce::int64 maximumListBytes = 64 * 1024 * 1024;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void loadPluginList();
    // False (logged) when the list could not be written.
    bool savePluginList();
    void loadPluginPrefs();
    void savePluginPrefs();
    void repairScanPath();
    juce::Array<juce::PluginDescription> descriptionsFromIds (const juce::StringArray& ids) const;

    juce::AudioPluginFormatManager formatManager;
    juce::KnownPluginList knownPlugins;
    std::unique_ptr<juce::PropertiesFile> scanProperties;
    juce::StringArray favorites;
    juce::StringArray recents;
    juce::StringArray disabled;
    std::map<juce::String, bool> smoothSceneChanges;
    PluginInventory::BothFormats bothFormats = PluginInventory::BothFormats::vst3;
    bool prefsWritable = true;
};

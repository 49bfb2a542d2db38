#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class PluginManager;
class PluginListPanel;
class SettingsComponent;
class UtilityWindow;

// Opens the windows that set the rig up: the settings page, the Plugin Manager and the audio
// settings. Each is built on first
// use and then only hidden and shown again; the main window keeps them in its own window members so that its
// pin and its profile reload reach them. Message thread only.
class SetupWindows
{
public:
    struct Slots
    {
        std::unique_ptr<juce::Component>& pluginManager;
        std::unique_ptr<juce::Component>& audioSettings;
        std::unique_ptr<juce::Component>& settings;
    };

    // Sets the page's callbacks once, when it is built; and the keys rig's live state, which the
    // page shows each time it opens.
    std::function<void (SettingsComponent&)> wireSettingsPage;
    std::function<bool()> isKeysRigEnabled;

    SetupWindows (PluginManager& plugins, juce::AudioDeviceManager& devices, Slots slots,
                  std::function<bool()> isPinnedOnTop);
    ~SetupWindows();

    // Shows the Plugin Manager and, when asked, starts a scan of every format.
    void openPluginManager (bool startScan);
    PluginListPanel* pluginListPanel() const;
    void openAudioSettings();
    // Shows the settings page, or hides it when it is showing.
    void toggleSettings();
    SettingsComponent* settingsPage() const;

private:
    UtilityWindow* present (std::unique_ptr<juce::Component>& slot, const juce::String& title,
                            const std::function<juce::Component*()>& build);

    PluginManager& plugins;
    juce::AudioDeviceManager& devices;
    Slots slots;
    std::function<bool()> isPinnedOnTop;
};

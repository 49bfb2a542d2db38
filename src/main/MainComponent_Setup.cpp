#include "main/MainComponent.h"

#include "main/SetupWindows.h"

void MainComponent::wireSetupWindows()
{
    setupWindows = std::make_unique<SetupWindows> (
        pluginManager, audioEngine.getDeviceManager(),
        SetupWindows::Slots{pluginManagerWindow, audioSettingsWindow}, [this] { return isPinnedOnTop(); });

    statusButton.onClick = [this] { setupWindows->openAudioSettings(); };

    managePluginsButton.onClick = [this] { setupWindows->openPluginManager (false); };
    auto scan = [this] { setupWindows->openPluginManager (true); };
    guitarChainPanel.onScanForPlugins = scan;
    keysChainPanel.onScanForPlugins = scan;
    openPluginManagerAndScan = scan;
}

#include "main/MainComponent.h"

#include "main/SetupWindows.h"

void MainComponent::wireSetupWindows()
{
    setupWindows = std::make_unique<SetupWindows> (pluginManager, SetupWindows::Slots{pluginManagerWindow},
                                                   [this] { return isPinnedOnTop(); });

    managePluginsButton.onClick = [this] { setupWindows->openPluginManager (false); };
    auto scan = [this] { setupWindows->openPluginManager (true); };
    guitarChainPanel.onScanForPlugins = scan;
    keysChainPanel.onScanForPlugins = scan;
    openPluginManagerAndScan = scan;
}

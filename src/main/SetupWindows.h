#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class PluginManager;
class PluginListPanel;
class UtilityWindow;

// Opens the windows that set the rig up: the Plugin Manager. Each is built on first use and then
// only hidden and shown again; the main window keeps them in its own window members so that its
// pin and its profile reload reach them. Message thread only.
class SetupWindows
{
public:
    struct Slots
    {
        std::unique_ptr<juce::Component>& pluginManager;
    };

    SetupWindows (PluginManager& plugins, Slots slots, std::function<bool()> isPinnedOnTop);
    ~SetupWindows();

    // Shows the Plugin Manager and, when asked, starts a scan of every format.
    void openPluginManager (bool startScan);
    PluginListPanel* pluginListPanel() const;

private:
    UtilityWindow* present (std::unique_ptr<juce::Component>& slot, const juce::String& title,
                            const std::function<juce::Component*()>& build, int width, int height);

    PluginManager& plugins;
    Slots slots;
    std::function<bool()> isPinnedOnTop;
};

#include "main/SetupWindows.h"

#include "main/PluginListPanel.h"
#include "main/UtilityWindow.h"

SetupWindows::SetupWindows (PluginManager& pluginManager, Slots windowSlots,
                            std::function<bool()> pinnedOnTop)
    : plugins (pluginManager), slots (windowSlots), isPinnedOnTop (std::move (pinnedOnTop))
{
}

SetupWindows::~SetupWindows() = default;

UtilityWindow* SetupWindows::present (std::unique_ptr<juce::Component>& slot, const juce::String& title,
                                      const std::function<juce::Component*()>& build, int width, int height)
{
    auto* window = dynamic_cast<UtilityWindow*> (slot.get());
    if (window == nullptr)
    {
        slot.reset();
        auto made = UtilityWindow::create (title, build(), width, height, isPinnedOnTop && isPinnedOnTop());
        window = made.get();
        slot = std::move (made);
    }
    window->present();
    return window;
}

void SetupWindows::openPluginManager (bool startScan)
{
    present (
        slots.pluginManager, "Plugins", [this] { return new PluginListPanel (plugins); }, 600, 540);
    if (startScan)
        if (auto* panel = pluginListPanel())
            panel->startScan();
}

PluginListPanel* SetupWindows::pluginListPanel() const
{
    if (auto* window = dynamic_cast<UtilityWindow*> (slots.pluginManager.get()))
        return dynamic_cast<PluginListPanel*> (window->getContentComponent());
    return nullptr;
}

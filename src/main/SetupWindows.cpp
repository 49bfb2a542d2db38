/*
 * Shows the settings page, the plugin list and the audio settings through one path, present, which
 * builds a window on first use and later brings the kept one forward. The windows live in slots
 * that belong to the caller and are held here by reference, so the lookups start from a slot and
 * cast to the window and its content. The settings page is also given fresh state and refitted to
 * the screen at each opening.
 */
#include "main/SetupWindows.h"

#include "help/SettingsComponent.h"

#include "main/AudioSettingsPanel.h"
#include "main/PluginListPanel.h"
#include "main/UtilityWindow.h"

SetupWindows::SetupWindows (PluginManager& pluginManager, juce::AudioDeviceManager& deviceManager,
                            Slots windowSlots, std::function<bool()> pinnedOnTop)
    : plugins (pluginManager), devices (deviceManager), slots (windowSlots),
      isPinnedOnTop (std::move (pinnedOnTop))
{
}

SetupWindows::~SetupWindows() = default;

UtilityWindow* SetupWindows::present (std::unique_ptr<juce::Component>& slot, const juce::String& title,
                                      const std::function<juce::Component*()>& build)
{
    // An empty slot and one holding another kind of component both give null here, and both lead
    // to a new window.
    auto* window = dynamic_cast<UtilityWindow*> (slot.get());
    if (window == nullptr)
    {
        slot.reset();
        // The content comes at its own size, and the window follows it from then on.
        auto* content = build();
        // The pin is asked for here just at the building, and an empty callback counts as not
        // pinned.
        auto made = UtilityWindow::create (title, content, content->getWidth(), content->getHeight(),
                                           isPinnedOnTop && isPinnedOnTop());
        window = made.get();
        slot = std::move (made);
    }
    window->present();
    return window;
}

void SetupWindows::openPluginManager (bool startScan)
{
    present (slots.pluginManager, "Plugins",
             [this]
             {
                 auto* panel = new PluginListPanel (plugins);
                 panel->setSize (600, 540);
                 return panel;
             });
    // The panel is looked up through the slot, because the builder above does not run when the
    // window already exists.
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

void SetupWindows::openAudioSettings()
{
    // No size is set here, so the panel must leave its constructor with one: present reads it for
    // the window.
    present (slots.audioSettings, "Audio Settings", [this] { return new AudioSettingsPanel (devices); });
}

void SetupWindows::toggleSettings()
{
    if (auto* window = dynamic_cast<UtilityWindow*> (slots.settings.get());
        window != nullptr && window->isVisible())
    {
        window->closeButtonPressed();
        return;
    }
    auto* window = present (slots.settings, "Settings",
                            [this]
                            {
                                auto* page = new SettingsComponent();
                                if (wireSettingsPage)
                                    wireSettingsPage (*page);
                                page->updateOfferedControls();
                                page->setSize (480, page->getPreferredHeight());
                                return page;
                            });
    auto* page = settingsPage();
    if (page == nullptr)
        return;
    // Done outside the builder, which runs on first use alone, so that a reopened page shows the
    // present state.
    if (isKeysRigEnabled)
        page->setKeysRigEnabled (isKeysRigEnabled());
    // The page stays visible inside its hidden window, so it is told that it shows again.
    page->refresh();
    // As tall as the page wants, within the screen it is on.
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window->getBounds());
    if (display == nullptr)
        return;
    const auto area = display->userArea;
    // What the window adds around the page. With a window of 740 and a page of 700 that is 40, so
    // on a screen area 800 high a page that wants 900 gets 760.
    const auto frame = window->getHeight() - page->getHeight();
    const auto height = juce::jmin (page->getPreferredHeight(), area.getHeight() - frame);
    // The page is resized first and the window follows it, so the bounds read next have the new
    // height and can be moved back inside the area.
    page->setSize (page->getWidth(), height);
    window->setBounds (window->getBounds().constrainedWithin (area));
    page->grabKeyboardFocus();
}

SettingsComponent* SetupWindows::settingsPage() const
{
    if (auto* window = dynamic_cast<UtilityWindow*> (slots.settings.get()))
        return dynamic_cast<SettingsComponent*> (window->getContentComponent());
    return nullptr;
}

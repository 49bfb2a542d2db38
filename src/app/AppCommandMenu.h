#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class MainComponent;

// The application's six commands (About, Settings, the user guide, Close Window, Mini View,
// Minimize) in one command manager. Linux has no global menu bar: their keys work in every
// application window, and the View, Window and Help menus open as a popup from the header's logo.
// Message thread only.
class AppCommandMenu : public juce::ApplicationCommandTarget, private juce::FocusChangeListener
{
public:
    enum CommandIds
    {
        about = 0x4A01,
        settings = 0x4A02,
        userGuide = 0x4A03,
        closeWindow = 0x4A04,
        miniView = 0x4A05,
        minimise = 0x4A06
    };

    explicit AppCommandMenu (std::function<MainComponent*()> mainComponentGetter);
    ~AppCommandMenu() override;

    // The About box's opener; while none is set the menus leave About out.
    std::function<void()> openAbout;

    // The application menu's items, then View, Window and Help as submenus.
    juce::PopupMenu createMenu();
    void showMenu (juce::Component& logo);
    juce::ApplicationCommandManager& getCommandManager() { return commandManager; }
    // Makes the command keys work in this window (every window that takes the focus gets them).
    void listenForKeysIn (juce::Component& topLevelWindow);

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>&) override;
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override;
    bool perform (const InvocationInfo&) override;

private:
    void globalFocusChanged (juce::Component* focused) override;
    MainComponent* readyMainComponent() const;

    std::function<MainComponent*()> getMainComponent;
    juce::ApplicationCommandManager commandManager;
    juce::Array<juce::Component::SafePointer<juce::Component>> keyWindows;

    JUCE_DECLARE_NON_COPYABLE (AppCommandMenu)
};

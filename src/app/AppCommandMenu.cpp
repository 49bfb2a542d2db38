/*
 * Registers the application's commands with one command manager and carries them out, whether they
 * come from a key or from the popup menu. A focus listener hooks the manager's key mappings into
 * each top-level window as it first gains the focus, and the destructor unhooks them again. The
 * main component is fetched through a getter at each use and may be null. Actions that need it
 * also wait until its startup is over.
 */
#include "app/AppCommandMenu.h"

#include "app/MainWindow.h"
#include "help/UserGuide.h"
#include "look/WindowFocus.h"
#include "main/MainComponent.h"

AppCommandMenu::AppCommandMenu (std::function<MainComponent*()> getter)
    : getMainComponent (std::move (getter))
{
    // This calls getAllCommands and getCommandInfo at once, and the latter uses the getter for the
    // Mini View tick, so getMainComponent has to be initialised before this line.
    commandManager.registerAllCommandsForTarget (this);
    // Commands come straight here whichever component has the focus; getNextCommandTarget returns
    // null, so the search ends here too.
    commandManager.setFirstCommandTarget (this);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

// The key mappings belong to commandManager and go with it, so windows that live longer must drop
// their pointer to them first. Windows already deleted read as null.
AppCommandMenu::~AppCommandMenu()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    for (auto& window : keyWindows)
        if (window != nullptr)
            window->removeKeyListener (commandManager.getKeyMappings());
}

void AppCommandMenu::listenForKeysIn (juce::Component& topLevelWindow)
{
    for (auto& window : keyWindows)
        if (window == &topLevelWindow)
            return;
    // Entries of deleted windows have turned null; dropping them keeps the list from growing as
    // windows come and go.
    keyWindows.removeIf ([] (auto& window) { return window == nullptr; });
    topLevelWindow.addKeyListener (commandManager.getKeyMappings());
    keyWindows.add (&topLevelWindow);
}

void AppCommandMenu::globalFocusChanged (juce::Component* focused)
{
    // Temporary windows (menus, the floating bar) never take these keys.
    if (focused != nullptr)
        if (auto* top = focused->getTopLevelComponent(); dynamic_cast<juce::TopLevelWindow*> (top) != nullptr)
            listenForKeysIn (*top);
}

// Null when there is no getter, when it returns null, or while the main component's startup is
// pending.
MainComponent* AppCommandMenu::readyMainComponent() const
{
    auto* main = getMainComponent ? getMainComponent() : nullptr;
    return main != nullptr && !main->isStartupPending() ? main : nullptr;
}

void AppCommandMenu::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.addArray ({about, settings, userGuide, closeWindow, miniView, minimise});
}

void AppCommandMenu::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    const auto ctrl = juce::ModifierKeys::commandModifier;
    switch (id)
    {
    case about:
        info.setInfo ("About Tonvik", "Version, licences and credits", "App", 0);
        break;
    case settings:
        info.setInfo ("Settings...", "Open Tonvik's settings", "App", 0);
        info.addDefaultKeypress (',', ctrl);
        break;
    case userGuide:
        info.setInfo ("Tonvik User Guide", "Open the user guide in your browser", "Help", 0);
        break;
    case closeWindow:
        info.setInfo ("Close Window", "Close the front side window (Practice, Jam, Plugins...)", "Window", 0);
        info.addDefaultKeypress ('W', ctrl);
        break;
    case miniView:
    {
        info.setInfo ("Mini View", "Switch between the mini and the full view", "View", 0);
        // The plain getter is enough here, as the tick only reads the mode.
        auto* main = getMainComponent ? getMainComponent() : nullptr;
        info.setTicked (main != nullptr && main->isMiniMode());
        break;
    }
    case minimise:
        info.setInfo ("Minimize", "Minimize the front window", "Window", 0);
        info.addDefaultKeypress ('M', ctrl);
        break;
    default:
        break;
    }
}

// Returns true for each of its own commands even when there was nothing to act on, so the key or
// click counts as handled; only an unknown id gives false.
bool AppCommandMenu::perform (const InvocationInfo& invocation)
{
    // Close Window needs the main component even during startup: with the filtered pointer, null
    // until then, the main window would pass for a side window.
    auto* main = getMainComponent ? getMainComponent() : nullptr;
    auto* ready = readyMainComponent();
    switch (invocation.commandID)
    {
    case about:
        if (ready != nullptr && openAbout)
            openAbout();
        return true;
    case settings:
        if (ready != nullptr)
            ready->openSettings();
        return true;
    case userGuide:
        UserGuide::open();
        return true;
    case closeWindow:
    {
        // Side windows only: the main window's close button would quit the application.
        auto* active = juce::TopLevelWindow::getActiveTopLevelWindow();
        if (auto* document = dynamic_cast<juce::DocumentWindow*> (active))
            if (main == nullptr || document != main->getTopLevelComponent())
            {
                // Closing may delete the window, and then this pointer turns null instead of
                // dangling.
                juce::Component::SafePointer<juce::Component> closed (document);
                document->closeButtonPressed();
                // A window that hides or goes leaves the keyboard nowhere: it goes back to the main
                // window.
                WindowFocus::returnHome (closed.getComponent());
            }
        return true;
    }
    case miniView:
        if (ready != nullptr)
            if (auto* window = ready->findParentComponentOfClass<MainWindow>())
            {
                window->toggleMiniMode();
                // Has the manager ask for the command info again, so the Mini View tick follows
                // the new mode.
                commandManager.commandStatusChanged();
            }
        return true;
    case minimise:
        if (auto* active = juce::TopLevelWindow::getActiveTopLevelWindow())
            if (auto* peer = active->getPeer())
                peer->setMinimised (true);
        return true;
    default:
        return false;
    }
}

// Built afresh for each opening, so a later change of openAbout is picked up. The items point to
// commandManager, so this object must outlive the menu.
juce::PopupMenu AppCommandMenu::createMenu()
{
    juce::PopupMenu view, window, help, menu;
    view.addCommandItem (&commandManager, miniView);
    window.addCommandItem (&commandManager, minimise);
    window.addCommandItem (&commandManager, closeWindow);
    help.addCommandItem (&commandManager, userGuide);
    if (openAbout)
    {
        menu.addCommandItem (&commandManager, about);
        menu.addSeparator();
    }
    menu.addCommandItem (&commandManager, settings);
    menu.addSeparator();
    menu.addSubMenu ("View", view);
    menu.addSubMenu ("Window", window);
    menu.addSubMenu ("Help", help);
    return menu;
}

// Returns at once; the chosen item reaches perform later through the command manager.
void AppCommandMenu::showMenu (juce::Component& logo)
{
    createMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&logo));
}

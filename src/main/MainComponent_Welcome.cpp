/*
 * Shows the Welcome window at startup or on request and puts the program into its playing state
 * when the user finishes it. Two saved flags decide whether it is due: one set whenever the
 * Welcome is closed, one that asks for it at each start. openWelcome() keeps a single window and
 * brings it forward if it exists; skipping, finishing and the close button end in closeWelcome(),
 * which hides the window at once and destroys it later. The user guide is reached from a shortcut,
 * the settings page and the Welcome itself.
 */
#include "help/SettingsComponent.h"
#include "help/UserGuide.h"
#include "help/WelcomeComponent.h"
#include "main/MainComponent.h"
#include "main/SetupWindows.h"
#include "main/UtilityWindow.h"

UtilityWindow* MainComponent::getWelcomeWindow() const
{
    return dynamic_cast<UtilityWindow*> (welcomeWindow.get());
}

bool MainComponent::welcomeDue() const
{
    // Never completed: always; afterwards only when the user asked for it.
    return !loadFlag (UiFlags::OnboardingCompleted.attribute, false) ||
           loadFlag (UiFlags::ShowWelcomeAtStartup.attribute, false);
}

// Has to be called after startup has ended; before that it opens nothing, even if the Welcome is
// due.
void MainComponent::showWelcomeIfFirstRun()
{
    if (!isStartupPending() && welcomeDue())
        openWelcome();
}

void MainComponent::openWelcome()
{
    // A window that was only hidden with Escape is found here too, and comes back with its content
    // as it was.
    if (auto* existing = dynamic_cast<UtilityWindow*> (welcomeWindow.get()))
    {
        existing->present();
        return;
    }
    // The level function gives the louder of the first two inputs, so the instrument shows
    // whichever one it is plugged into.
    auto* welcome = new WelcomeComponent (
        audioEngine.getDeviceManager(), pluginManager,
        [this] { return juce::jmax (audioEngine.getInputLevel (0), audioEngine.getInputLevel (1)); });
    // Set before the callback below, so restoring the choice does not save it again.
    welcome->setShowAtStartup (loadFlag (UiFlags::ShowWelcomeAtStartup.attribute, false));
    welcome->onShowAtStartupChanged = [this] (bool shown)
    { saveFlag (UiFlags::ShowWelcomeAtStartup.attribute, shown); };
    welcome->onOpenAudioSettings = [this] { setupWindows->openAudioSettings(); };
    welcome->onOpenPluginManager = [this] { setupWindows->openPluginManager (false); };
    welcome->onOpenUserGuide = [] { UserGuide::open(); };
    welcome->onSkip = [this] { closeWelcome (false); };
    welcome->onFinish = [this] { closeWelcome (true); };

    auto window = UtilityWindow::create ("Welcome to Tonvik", welcome, WelcomeComponent::width,
                                         WelcomeComponent::height, false);
    // The close button counts as skipping: the Welcome is marked as completed, unlike with Escape.
    window->onClose = [this] { closeWelcome (false); };
    // Escape puts the Welcome aside at its step: it is offered again, at the next start too.
    window->escapeOnlyHides = true;
    window->present();
    welcomeWindow = std::move (window);
}

// With startPlaying true it also leaves the mini view, switches to Play mode and brings the main
// window to the front; skipping leaves the mode alone.
void MainComponent::closeWelcome (bool startPlaying)
{
    saveFlag (UiFlags::OnboardingCompleted.attribute, true);
    if (startPlaying)
    {
        if (isMiniMode())
            setMiniMode (false);
        applyAppMode (AppMode::Play);
        // An empty rig's add button now invites the first plug-in.
        guitarChainPanel.firstPluginPrompt = true;
        guitarChainPanel.updateAddButtonText();
        if (auto* top = getTopLevelComponent())
            top->toFront (true);
    }
    // The window may be the caller (its close button, its own buttons): it goes after this call.
    juce::Component::SafePointer<MainComponent> weak (this);
    juce::MessageManager::callAsync (
        [weak]
        {
            // The main component may have been destroyed before this message is delivered; the
            // weak pointer is null then.
            if (weak != nullptr)
                weak->welcomeWindow.reset();
        });
    // Hides the window right away, since its deletion waits for the message loop.
    if (welcomeWindow != nullptr)
        welcomeWindow->setVisible (false);
}

void MainComponent::wireUserGuide()
{
    shortcutDispatch.actions[(size_t)ShortcutManager::openUserGuide] = []
    {
        UserGuide::open();
        return true;
    };
}

void MainComponent::wireWelcomeOnSettingsPage (SettingsComponent& page)
{
    page.onOpenWelcome = [this] { openWelcome(); };
    page.onOpenUserGuide = [] { return UserGuide::open(); };
}

/*
 * Raises the settings window when it is already showing, and otherwise delegates to setupWindows.
 */
#include "main/MainComponent.h"
#include "main/SetupWindows.h"

void MainComponent::openSettings()
{
    if (settingsWindow != nullptr && settingsWindow->isShowing())
        settingsWindow->toFront (true);
    else
        setupWindows->toggleSettings();
}

// The library manager window (Preset Manager and Setlist Manager): its creation on first use,
// the menus and buttons that open it, and what its pages' edits change in the main window.
#include "main/MainComponent.h"

#include "chain/LibraryManagerComponent.h"
#include "main/UtilityWindow.h"

void MainComponent::wireLibraryManager()
{
    menuTargets.openLibraryManager = [this] (int page) { openLibraryManager (page); };
}

void MainComponent::openLibraryManager (int page)
{
    if (libraryManager == nullptr)
    {
        auto* content = new LibraryManagerComponent (presetSession.presets(), presetSession.setlists());
        libraryManager = content;
        auto window = UtilityWindow::create (page == 1 ? "Setlist Manager" : "Preset Manager", content, 680,
                                             560, isPinnedOnTop());
        window->setResizable (true, false);
        window->setResizeLimits (560, 460, 1600, 1200);
        libraryManagerWindow = std::move (window);

        content->presetPage.onPresetsChanged = [this] { applyPresetEditsFromManager(); };
        content->presetPage.onPresetRenamed =
            [this] (const juce::String& oldName, const juce::String& newName)
        {
            rewritePresetLinks (oldName, newName);
            if (currentPresetName == oldName)
                setCurrentPresetIndex (presetSession.presets().findPreset (newName));
        };
        content->presetPage.onSceneNamesChanged = [this] (int presetIndex)
        {
            if (presetIndex < 0 || presetSession.presets().getPresetName (presetIndex) != currentPresetName)
                return;
            currentPresetIndex = presetIndex;
            const auto* preset = presetSession.presets().getPreset (presetIndex);
            // The active scene stays unless its name was cleared; then the first named one.
            auto scene = sceneTracker.activeScene();
            if (preset != nullptr && !juce::isPositiveAndBelow (scene, preset->sceneNames.size()))
                scene = 0;
            if (preset != nullptr && preset->sceneNames[scene].isEmpty())
                for (int i = 0; i < preset->sceneNames.size(); ++i)
                    if (preset->sceneNames[i].isNotEmpty())
                    {
                        scene = i;
                        break;
                    }
            applySceneNamesChanged (scene);
        };
        content->setlistPage.onSetlistsChanged = [this] { followSetlistEdits(); };
    }

    auto* window = dynamic_cast<UtilityWindow*> (libraryManagerWindow.get());
    if (page == 1)
    {
        libraryManager->setlistPage.changeListenerCallback (nullptr);
        libraryManager->showPage (LibraryManagerComponent::setlistsPage);
    }
    else
    {
        const auto current = presetIndexStillNames (currentPresetIndex, currentPresetName)
                                 ? currentPresetIndex
                                 : presetSession.presets().findPreset (currentPresetName);
        libraryManager->showPreset (current);
    }
    if (window != nullptr)
    {
        window->setName (page == 1 ? "Setlist Manager" : "Preset Manager");
        window->present();
    }
}

void MainComponent::openSceneSetup()
{
    openLibraryManager (0);
    if (libraryManager != nullptr)
        libraryManager->presetPage.focusSceneNames();
}

void MainComponent::applyPresetEditsFromManager()
{
    auto& library = presetSession.presets();
    if (currentPresetName.isNotEmpty() && library.findPreset (currentPresetName) < 0)
    {
        // The preset on stage was deleted from the library: the rig stays, unsaved.
        setCurrentPresetIndex (-1);
        sceneTracker.forgetBaseline();
        updateSaveGlow();
    }
    else
        reconcileCurrentPresetSelection();
    if (libraryManager != nullptr)
        libraryManager->setlistPage.presetsChanged();
    updatePresetNameButton();
    refreshSetlistSongBox();
    refreshJamPresetChoices();
    persistSession();
}

void MainComponent::followSetlistEdits()
{
    // The store keeps its selected song by id through the pages' edits; the preset bar follows.
    auto& setlists = presetSession.setlists();
    currentSetlistIndex = setlists.getSelectedSetlist();
    currentSongIndex = setlists.getSelectedSong();
    if (setlistMode && setlists.getSetlist (currentSetlistIndex) == nullptr)
        setSetlistMode (false);
    refreshSetlistSongBox();
    updatePresetNameButton();
    // The expanded song list has one row per song: the window grows or shrinks with it.
    if (setlistMode && setlistExpanded)
        fitToChainContent();
}

void MainComponent::noteLibraryReloaded()
{
    if (libraryManager == nullptr)
        return;
    libraryManager->presetPage.libraryChanged();
    libraryManager->setlistPage.presetsChanged();
}

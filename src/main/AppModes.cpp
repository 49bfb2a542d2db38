#include "main/AppModes.h"

#include "core/Log.h"
#include "jam/BeatProject.h"
#include "jam_window/RiffRecorderComponent.h"
#include "practice_window/PracticeComponent.h"
#include "storage/UserProfileManager.h"
#include "tools/MetronomeComponent.h"

namespace
{
const char* modeName (MainComponent::AppMode mode)
{
    switch (mode)
    {
    case MainComponent::AppMode::Practice:
        return "Practice";
    case MainComponent::AppMode::Jam:
        return "Jam";
    case MainComponent::AppMode::Play:
        break;
    }
    return "Play";
}
void revealWithFocus (JamWindow* window, juce::Component* page)
{
    if (window == nullptr)
        return;
    window->revealAnimated();
    if (page != nullptr)
        page->grabKeyboardFocus();
}
} // namespace

AppModes::AppModes (MainComponent& owner, JamWindow::Preferences preferences)
    : main (owner), prefs (std::move (preferences)), docking (owner, *this)
{
    for (auto& [button, mode] : modeButtons())
        button->onClick = [this, mode = mode] { applyAppMode (mode); };

    auto& actions = main.shortcutDispatch.actions;
    actions[(size_t)ShortcutManager::showPlay] = [this]
    {
        applyAppMode (AppMode::Play);
        return true;
    };
    actions[(size_t)ShortcutManager::togglePractice] = [this]
    {
        applyAppMode (main.appMode == AppMode::Practice ? AppMode::Play : AppMode::Practice);
        return true;
    };
    actions[(size_t)ShortcutManager::toggleJam] = [this]
    {
        applyAppMode (main.appMode == AppMode::Jam ? AppMode::Play : AppMode::Jam);
        return true;
    };

    // The Jam window reopens in JAM when it was open at the last quit.
    if (main.loadFlag (MainComponent::Flags::riffVisible, false))
    {
        main.appMode = AppMode::Jam;
        main.jamWindowVisible = true;
    }
    updateAppModeButtons();
}

AppModes::~AppModes()
{
    if (jamPage != nullptr)
    {
        jamPage->handleStop();
        jamPage->pollJamAutoSave (juce::Time::getMillisecondCounter(), true);
    }
    for (auto* window : {jamWindow.get(), practiceWindow.get()})
        if (window != nullptr)
            window->cancelRevealAnimation();
    jamWindow.reset();
    practiceWindow.reset();
}

float AppModes::mainScale() const
{
    if (main.shell.mainWindowScale)
        return main.shell.mainWindowScale();
    return prefs.loadMainScale ? prefs.loadMainScale() : 1.0f;
}

juce::StringArray AppModes::presetNames() const
{
    juce::StringArray names;
    for (int i = 0; i < main.presetManager.getNumPresets(); ++i)
        if (const auto* preset = main.presetManager.getPreset (i))
            names.add (preset->name);
    return names;
}

bool AppModes::loadPresetNamed (const juce::String& name)
{
    auto& presets = main.presetManager;
    for (int i = 0; i < presets.getNumPresets(); ++i)
    {
        const auto* preset = presets.getPreset (i);
        if (preset == nullptr || preset->name != name)
            continue;
        if (main.currentPresetName != name)
            main.loadPresetInBackground (i);
        return true;
    }
    return false;
}

std::unique_ptr<JamWindow> AppModes::createWindow (JamWindow::Role role)
{
    auto window = std::make_unique<JamWindow> (role, prefs);
    window->mainWindowScale = [this] { return mainScale(); };
    window->availableSpace = [this] { return docking.roomBesideMainWindow(); };
    if (main.shell.isPinnedOnTop != nullptr && main.shell.isPinnedOnTop())
        window->setAlwaysOnTop (true);
    return window;
}

void AppModes::applyAppMode (AppMode mode)
{
    if (mode == AppMode::Practice && main.miniView)
        main.setMiniMode (false);
    CrashReporter::note (juce::String ("Mode: ") + modeName (mode));
    const auto previous = main.appMode;
    main.appMode = mode;

    const bool songLinksPreset = practiceComponent != nullptr && practiceComponent->loadedSongHasPresetLink();
    if (mode != AppMode::Practice && previous == AppMode::Practice)
        practicePresetName = songLinksPreset ? main.currentPresetName : juce::String();
    if (mode == AppMode::Practice && previous != AppMode::Practice && songLinksPreset &&
        practicePresetName.isNotEmpty() && practicePresetName != main.currentPresetName)
        loadPresetNamed (practicePresetName);

    if (mode == AppMode::Practice)
    {
        ensurePracticeComponent();
        if (practiceWindow != nullptr && practiceWindow->isVisible())
            returnPracticeToMain();
        practiceComponent->setVisible (true);
        if (practiceComponent->loadedSongId.isNotEmpty())
            onLoadedSongChanged (practiceComponent->loadedSongId);
    }
    else if (practiceComponent != nullptr)
    {
        main.audioEngine.practicePlayer.playing.store (false);
        if (practiceWindow != nullptr && practiceWindow->isVisible())
            returnPracticeToMain();
        practiceComponent->setVisible (false);
    }

    const juce::ScopedValueSetter<bool> batch (main.layoutBatch, true);
    setRiffVisible (mode == AppMode::Jam, false);
    if (main.jamWindowVisible && jamWindow != nullptr)
        revealRiffMachineWindow();
    updateAppModeButtons();
    main.fitToChainContent();
}

std::array<std::pair<juce::TextButton*, AppModes::AppMode>, 3> AppModes::modeButtons() const
{
    return {{{&main.playModeButton, AppMode::Play},
             {&main.practiceModeButton, AppMode::Practice},
             {&main.jamModeButton, AppMode::Jam}}};
}

void AppModes::updateAppModeButtons()
{
    main.repaint (main.modeStripBounds);
    for (auto& [button, mode] : modeButtons())
        MainComponent::showChoiceState (*button, main.appMode == mode);
}

void AppModes::ensurePracticeComponent()
{
    if (practiceComponent != nullptr)
        return;
    auto page = std::make_unique<PracticeComponent> (main.audioEngine.practicePlayer);
    wirePracticePage (*page);
    page->setCompactMode (true);
    page->initialise();
    practiceComponent = std::move (page);
    practiceComponent->onPreferredSizeChanged = [this]
    {
        if (expectedCompactHeight() != compactHeightUsed)
            main.fitToChainContent();
    };
    main.addChildComponent (*practiceComponent);
    practiceComponent->toFront (false);
    practiceComponent->setVisible (false);
}

void AppModes::wirePracticePage (PracticeComponent& page)
{
    page.getPresetNames = [this] { return presetNames(); };
    page.getHostSceneNames = [this] { return main.getSceneNames(); };
    page.getCurrentHostScene = [this] { return main.getActiveScene(); };
    page.bindSetlists (main.setlistManager);
    page.getSetlists = [this]
    {
        std::vector<SetlistManager::Setlist> lists;
        for (int i = 0; i < main.setlistManager.getNumSetlists(); ++i)
            if (const auto* setlist = main.setlistManager.getSetlist (i))
                lists.push_back (*setlist);
        return lists;
    };
    page.onLoadPreset = [this] (const juce::String& name) { return loadPresetNamed (name); };
    page.onSwitchHostScene = [this] (int scene) { main.switchToScene (scene); };
    page.onOpenManagerWindow = [this] { openPracticeWindow (true); };
    page.onOpenFullWindow = [this] { openPracticeWindow (false); };
    page.onCloseWindow = [this]
    {
        juce::Component::SafePointer<MainComponent> weak (&main);
        juce::MessageManager::callAsync (
            [this, weak]
            {
                if (weak != nullptr && practiceWindow != nullptr)
                    practiceWindow->closeButtonPressed();
            });
    };
    page.onReturnToMain = [this] { returnPracticeToMain(); };
    page.onLoadedSongChanged = [this] (const juce::String& songId) { onLoadedSongChanged (songId); };
    page.shortcuts.actionFor = [] (const juce::KeyPress& key)
    { return (int)ShortcutManager::actionFor (key); };
    page.shortcuts.withShortcut = [] (int action, const juce::String& text)
    {
        return juce::isPositiveAndBelow (action, ShortcutManager::numActions)
                   ? ShortcutManager::withShortcut ((ShortcutManager::Action)action, text)
                   : text;
    };
    page.onShortcut = [this] (int action)
    {
        if (action == ShortcutManager::play || action == ShortcutManager::stop ||
            !juce::isPositiveAndBelow (action, ShortcutManager::numActions))
            return false;
        return main.shortcutDispatch.performShortcut ((ShortcutManager::Action)action);
    };
    page.onSetClickEnabled = [this] (bool on)
    {
        auto& metronome = main.audioEngine.getMetronome();
        if ((jamPage != nullptr && jamPage->locksMetronomePlay()) || metronome.isClickEnabled() == on)
            return false;
        metronome.setClickEnabled (on, on);
        if (main.metronomeTool != nullptr)
            main.metronomeTool->syncFromEngine();
        main.updateMetronomeButton();
        return true;
    };
    page.onSetTempoAndMeter = [this] (int bpm, int numerator, int denominator)
    {
        if (jamPage != nullptr && jamPage->locksMetronomePlay())
            return;
        auto& transport = main.audioEngine.getTransport();
        transport.setBpm (juce::jlimit (40, 300, bpm));
        transport.setTimeSignature (numerator, denominator);
        if (main.metronomeTool != nullptr)
            main.metronomeTool->syncFromEngine();
    };
    page.onTimerChime = [this] { main.audioEngine.timerChime.ring(); };
}

void AppModes::onLoadedSongChanged (const juce::String& songId)
{
    auto& setlists = main.setlistManager;
    auto find = [&] (int index)
    {
        if (const auto* setlist = setlists.getSetlist (index))
            for (int song = 0; song < setlist->songs.size(); ++song)
                if (setlist->songs.getReference (song).id == songId)
                    return song;
        return -1;
    };
    int setlistIndex = main.currentSetlistIndex;
    int songIndex = find (setlistIndex);
    for (int i = 0; songIndex < 0 && i < setlists.getNumSetlists(); ++i)
        if ((songIndex = find (i)) >= 0)
            setlistIndex = i;
    if (songIndex < 0 || (setlistIndex == main.currentSetlistIndex && songIndex == main.currentSongIndex))
        return;
    main.currentSetlistIndex = setlistIndex;
    main.currentSongIndex = songIndex;
    setlists.setSelection (setlistIndex, songIndex);
    main.setlistSongList.updateContent();
    main.setlistSongList.selectRow (songIndex);
    main.repaint();
    main.updatePresetNameButton();
}

int AppModes::expectedCompactHeight() const
{
    if (practiceComponent == nullptr || main.miniView || main.appMode != AppMode::Practice ||
        (practiceWindow != nullptr && practiceWindow->isVisible()))
        return 0;
    return practiceComponent->hasBackingTrack() ? compactCardHeightWithTrack : compactCardHeight;
}

void AppModes::placeCompactPractice (juce::Rectangle<int> card)
{
    compactHeightUsed = card.getHeight();
    if (practiceComponent != nullptr && practiceComponent->getParentComponent() == &main)
        practiceComponent->setBounds (card);
}

void AppModes::openPracticeWindow (bool showManager)
{
    ensurePracticeComponent();
    if (practiceWindow == nullptr)
    {
        practiceWindow = createWindow (JamWindow::Role::Practice);
        practiceWindow->onClose = [this] { returnPracticeToMain(); };
        practiceWindow->onMoved = [this] { docking.noteUserMove (SideWindowDocking::Which::practice); };
        practiceWindow->onResized = [this]
        {
            const auto& state = docking.dock (SideWindowDocking::Which::practice);
            if (state.side != 0 && !state.positioning)
                docking.position (SideWindowDocking::Which::practice, false);
        };
        practiceWindow->setUiScaleBaseSize (1040, 580, true, 0, 0);
    }

    {
        const juce::ScopedValueSetter<bool> rehosting (practiceComponent->reparenting, true);
        practiceComponent->setCompactMode (false);
        practiceComponent->setSize (1040, 580);
        practiceWindow->setContentNonOwned (practiceComponent.get(), false);
    }
    if (showManager)
        practiceComponent->showManager (true);
    practiceWindow->openWithPreferredScale (mainScale());
    docking.dock (SideWindowDocking::Which::practice).side = 0;
    docking.position (SideWindowDocking::Which::practice, true);
    revealPracticeWindow();
    main.fitToChainContent();
}

void AppModes::closePracticeForProfileReload()
{
    if (practiceWindow != nullptr)
    {
        practiceWindow->cancelRevealAnimation();
        practiceWindow->clearContentComponent();
    }
    practiceWindow.reset();
    if (practiceComponent != nullptr)
        main.audioEngine.practicePlayer.playing.store (false);
    practiceComponent.reset();
    practicePresetName.clear();
    practiceHiddenByMinimise = false;
}

void AppModes::reloadJamLibrary()
{
    jamLibrary.loadFromDisk();
    if (jamPage != nullptr)
    {
        jamPage->refreshHostSceneChoices();
        jamPage->refreshHostPresetChoices();
    }
}

void AppModes::restoreModeAfterProfileReload()
{
    if (main.jamWindowVisible)
        applyAppMode (AppMode::Jam);
    else
        applyAppMode (main.appMode == AppMode::Practice ? AppMode::Practice : AppMode::Play);
}

void AppModes::returnPracticeToMain()
{
    if (practiceComponent == nullptr || practiceWindow == nullptr)
        return;
    const juce::ScopedValueSetter<bool> rehosting (practiceComponent->reparenting, true);
    practiceWindow->cancelRevealAnimation();
    practiceWindow->clearContentComponent();
    practiceWindow->setVisible (false);
    practiceComponent->setTransform ({});
    main.addChildComponent (*practiceComponent);
    practiceComponent->toFront (false);
    practiceComponent->setCompactMode (true);
    practiceComponent->setVisible (main.appMode == AppMode::Practice);
    main.fitToChainContent();
}

void AppModes::revealPracticeWindow()
{
    revealWithFocus (practiceWindow.get(), practiceComponent.get());
}

void AppModes::revealRiffMachineWindow()
{
    revealWithFocus (jamWindow.get(), jamPage.get());
}

void AppModes::ensureJamPage()
{
    if (jamPage != nullptr)
        return;
    auto& engine = main.audioEngine;
    jamPage = std::make_unique<RiffRecorderComponent> (engine.getRiffRecorder(), engine.getTransport(),
                                                       engine.getMetronome());
    wireJamPage (*jamPage);
    jamPage->attachLibrary (jamLibrary);
    // A popup click on a Jam button with an action offers its learn menu.
    jamPage->addMouseListener (&main, true);
}

void AppModes::wireJamPage (RiffRecorderComponent& page)
{
    page.onOpenJamManager = [this] { openJamManager(); };
    page.onMetronomeClickChanged = [this]
    {
        if (main.metronomeTool != nullptr)
            main.metronomeTool->syncFromEngine();
    };
    page.onPreferredSizeChanged = [this] { syncRiffMachineWindowSize(); };
    page.getHostSceneNames = [this] { return main.getSceneNames(); };
    page.getCurrentHostScene = [this] { return main.getActiveScene(); };
    page.onSwitchHostScene = [this] (int scene) { main.switchToScene (scene); };
    page.getPresetNames = [this] { return presetNames(); };
    page.onLoadPreset = [this] (const juce::String& name) { return loadPresetNamed (name); };
    page.getCurrentPresetName = [this] { return main.currentPresetName; };
    // Play, stop and record are the page's own; a key of one that reaches here is not the rig's.
    page.onShortcut = [this] (int action)
    {
        if (action <= ShortcutManager::record ||
            !juce::isPositiveAndBelow (action, ShortcutManager::numActions))
            return false;
        return main.shortcutDispatch.performShortcut ((ShortcutManager::Action)action);
    };
}

void AppModes::openJamManager()
{
    if (!main.jamWindowVisible)
        applyAppMode (AppMode::Jam);
    if (jamPage != nullptr)
        jamPage->showManager (true);
    if (jamWindow != nullptr)
        jamWindow->toFront (true);
}

void AppModes::setRiffVisible (bool visible, bool reveal)
{
    main.jamWindowVisible = visible;
    main.saveFlag (MainComponent::Flags::riffVisible, visible);
    if (visible)
    {
        openRiffMachineWindow (reveal);
        return;
    }
    if (jamWindow != nullptr && jamWindow->isVisible())
    {
        if (jamPage != nullptr)
        {
            jamPage->showManager (false);
            jamPage->handleStop();
            jamPage->noteJamLeft (main.currentPresetName);
        }
        jamWindow->cancelRevealAnimation();
        jamWindow->setAlpha (1.0f);
        jamWindow->setVisible (false);
    }
}

void AppModes::openRiffMachineWindow (bool reveal)
{
    ensureJamPage();
    jamPage->openOnPreset (main.currentPresetName);
    bool wasVisible = false;
    if (jamWindow != nullptr)
        wasVisible = jamWindow->isVisible();
    else
    {
        jamWindow = createWindow (JamWindow::Role::Jam);
        jamWindow->onClose = [this]
        {
            if (jamPage != nullptr)
                jamPage->handleStop();
            if (main.appMode == AppMode::Jam)
            {
                main.jamWindowVisible = false;
                main.saveFlag (MainComponent::Flags::riffVisible, false);
                applyAppMode (AppMode::Play);
            }
        };
        jamWindow->onMoved = [this] { docking.noteUserMove (SideWindowDocking::Which::jam); };
        jamWindow->onResized = [this]
        {
            const auto& state = docking.dock (SideWindowDocking::Which::jam);
            if (state.side != 0 && !state.positioning)
                docking.position (SideWindowDocking::Which::jam, false);
        };
        jamPage->setPaintingIsUnclipped (true);
        jamWindow->setContentNonOwned (jamPage.get(), false);
    }
    syncRiffMachineWindowSize();
    jamWindow->openWithPreferredScale (mainScale());
    if (!wasVisible)
    {
        docking.dock (SideWindowDocking::Which::jam).side = 0;
        docking.position (SideWindowDocking::Which::jam, true);
    }
    if (reveal)
        revealRiffMachineWindow();
}

void AppModes::syncRiffMachineWindowSize()
{
    if (jamWindow == nullptr || jamPage == nullptr)
        return;
    const auto width = jamPage->getPreferredContentWidth();
    const auto height = jamPage->getPreferredContentHeight();
    jamPage->setSize (width, height);
    jamWindow->setUiScaleBaseSize (width, height, true, jamPage->getMaximumContentHeight(),
                                   jamPage->getMinimumContentWidth());
    docking.position (SideWindowDocking::Which::jam, false);
}

void AppModes::dockAndRevealJamIfVisible()
{
    if (!main.jamWindowVisible)
        return;
    if (jamWindow == nullptr)
        openRiffMachineWindow (false);
    docking.position (SideWindowDocking::Which::jam, !docking.dock (SideWindowDocking::Which::jam).placed);
    revealRiffMachineWindow();
    docking.position (SideWindowDocking::Which::jam, false);
}

void AppModes::syncJamWindowMinimised (bool minimised)
{
    auto sync = [minimised] (JamWindow* window, bool& hiddenByMinimise, bool showAgain)
    {
        if (window == nullptr)
            return;
        if (minimised && window->isVisible())
        {
            hiddenByMinimise = true;
            window->cancelRevealAnimation();
            window->setAlpha (1.0f);
            window->setVisible (false);
        }
        else if (!minimised && hiddenByMinimise)
        {
            hiddenByMinimise = false;
            if (showAgain)
                window->setVisible (true);
        }
    };
    sync (jamWindow.get(), jamHiddenByMinimise, main.jamWindowVisible);
    sync (practiceWindow.get(), practiceHiddenByMinimise, main.appMode == AppMode::Practice);
}

void AppModes::importPracticeRequest (const juce::String& text)
{
    if (text.startsWith ("tonvik://beats/"))
    {
        BeatProject beat;
        if (!BeatProject::parseLink (text, beat))
            return;
        applyAppMode (AppMode::Jam);
        openRiffMachineWindow (true);
        jamPage->importWebBeat (beat);
        return;
    }
    applyAppMode (AppMode::Practice);
    openPracticeWindow (true);
    if (text.startsWith ("tonvik://"))
        practiceComponent->importWebLink (text);
    else if (juce::File::isAbsolutePath (text))
        practiceComponent->importWebFile (juce::File (text));
}

void AppModes::rewritePracticePresetLinks (const juce::String& oldName, const juce::String& newName)
{
    if (practiceComponent != nullptr)
    {
        practiceComponent->rewritePresetLink (oldName, newName);
        return;
    }
    PracticeLibrary library (UserProfileManager::currentDirectory().getChildFile ("practice.xml"));
    for (auto& song : library.songs)
        if (song.preset == oldName)
            song.preset = newName;
    // A library that failed to load writes nothing, so a damaged file stays as it is.
    library.save();
}

void MainComponent::applyAppMode (AppMode mode)
{
    appModes->applyAppMode (mode);
}

void MainComponent::importPracticeRequest (const juce::String& text)
{
    appModes->importPracticeRequest (text);
}

void MainComponent::rewritePracticePresetLinks (const juce::String& oldName, const juce::String& newName)
{
    appModes->rewritePracticePresetLinks (oldName, newName);
}

void MainComponent::syncSideWindowsWithMainWindow()
{
    if (appModes != nullptr)
        appModes->getDocking().syncPositions();
}

void MainComponent::syncSideWindowsMinimised (bool minimised)
{
    appModes->syncJamWindowMinimised (minimised);
}

void MainComponent::dockAndRevealJamIfVisible()
{
    appModes->dockAndRevealJamIfVisible();
}

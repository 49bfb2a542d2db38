/*
 * Switches the main window between Play, Practice and Jam, and keeps the pages and side windows of
 * the last two in step with the mode. A mode change runs through applyAppMode, which stores the
 * mode through the host hooks, shows or hides the practice page and then opens or leaves the Jam
 * window. Pages are created on first need and shown by windows that do not own them; the single
 * practice page moves between a card in the main window and a window of its own. Callbacks wired
 * here connect the pages to presets, scenes, set lists and the metronome, while the docking object
 * places the windows. The MainComponent methods at the end forward to this class.
 */
#include "main/AppModes.h"

#include "core/Log.h"
#include "core/ThreadContracts.h"
#include "jam/BeatProject.h"
#include "jam/RiffRecorder.h"
#include "jam_window/RiffRecorderComponent.h"
#include "journal/TimerChime.h"
#include "look/WindowManagerFrame.h"
#include "practice/PracticePlayer.h"
#include "practice_window/PracticeComponent.h"
#include "storage/UserProfileManager.h"
#include "tool_panels/MetronomeComponent.h"
#include "tools/Metronome.h"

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
    // Play breaks out of the switch to here, so a value outside the three cases gets a name too.
    return "Play";
}
// Layout changes made in its scope are batched into one.
struct LayoutBatch
{
    explicit LayoutBatch (const AppModes::Host& modesHost)
        : host (modesHost), previous (host.setLayoutBatch (true))
    {
    }
    // Restores the state found at the start rather than false, so a batch opened inside another
    // does not end the outer one.
    ~LayoutBatch() { host.setLayoutBatch (previous); }
    const AppModes::Host& host;
    const bool previous;
};

// The window is revealed first because JUCE gives the keyboard only to a component that is
// showing. Without a window nothing happens; without a page the window is still revealed.
void revealWithFocus (JamWindow* window, juce::Component* page)
{
    if (window == nullptr)
        return;
    window->revealAnimated();
    if (page != nullptr)
        page->grabKeyboardFocus();
}
} // namespace

// docking is built from host.docking, so host must be initialised before it. The order of the
// member declarations decides that, not the order of this list.
AppModes::AppModes (MainComponent& owner, Host hooks, JamWindow::Preferences preferences)
    : main (owner), host (std::move (hooks)), prefs (std::move (preferences)),
      docking (owner, *this, host.docking)
{
    // The pairs live in a temporary array that is gone after the loop, so each handler keeps its
    // own copy of the mode.
    for (auto& [button, mode] : modeButtons())
        button->onClick = [this, mode = mode] { applyAppMode (mode); };

    auto& actions = main.getShortcutDispatch().actions;
    actions[(size_t)ShortcutManager::showPlay] = [this]
    {
        applyAppMode (AppMode::Play);
        return true;
    };
    // The two toggles go back to Play when their mode is already on.
    actions[(size_t)ShortcutManager::togglePractice] = [this]
    {
        applyAppMode (main.getAppMode() == AppMode::Practice ? AppMode::Play : AppMode::Practice);
        return true;
    };
    actions[(size_t)ShortcutManager::toggleJam] = [this]
    {
        applyAppMode (main.getAppMode() == AppMode::Jam ? AppMode::Play : AppMode::Jam);
        return true;
    };

    // The Jam window reopens in JAM when it was open at the last quit.
    if (host.loadFlag (MainComponent::Flags::riffVisible, false))
    {
        // Only the mode and the shown state are set here; no window is created.
        // dockAndRevealJamIfVisible creates it when the host reports Jam as shown.
        host.setMode (AppMode::Jam);
        host.setJamShown (true);
    }
    updateAppModeButtons();
}

AppModes::~AppModes()
{
    if (jamPage != nullptr)
    {
        jamPage->handleStop();
        jamPage->saveJamAtQuit();
    }
    for (auto* window : {jamWindow.get(), practiceWindow.get()})
        if (window != nullptr)
            window->cancelRevealAnimation();
    // The windows show pages they do not own, so they go here, before the member destructors reach
    // the pages.
    jamWindow.reset();
    practiceWindow.reset();
}

// Takes the live scale from the host when that hook is set, else the loaded preference, else 1, so
// both hooks may be left empty.
float AppModes::mainScale() const
{
    if (host.mainWindowScale)
        return host.mainWindowScale();
    return prefs.loadMainScale ? prefs.loadMainScale() : 1.0f;
}

// Empty slots are skipped, so a position in this list can differ from the preset manager's index.
// Presets are therefore requested by name, not by position.
juce::StringArray AppModes::presetNames() const
{
    juce::StringArray names;
    for (int i = 0; i < main.getPresetManager().getNumPresets(); ++i)
        if (const auto* preset = main.getPresetManager().getPreset (i))
            names.add (preset->name);
    return names;
}

bool AppModes::loadPresetNamed (const juce::String& name)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    return main.requestPresetLoadNamed (name);
}

// The scale and the free room are passed as callbacks, so the window gets the values of the moment
// it asks. They capture `this`, so the window must not outlive this object.
std::unique_ptr<JamWindow> AppModes::createWindow (JamWindow::Role role)
{
    auto window = std::make_unique<JamWindow> (role, prefs);
    window->mainWindowScale = [this] { return mainScale(); };
    window->availableSpace = [this] { return docking.roomBesideMainWindow(); };
    if (host.isPinnedOnTop())
        window->setAlwaysOnTop (true);
    return window;
}

// Handles the linked preset first, then the practice page, then the Jam window. Calling it with
// the mode already set is allowed and runs the page and window steps again, which
// restoreModeAfterProfileReload relies on.
void AppModes::applyAppMode (AppMode mode)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    // The practice card has no height in mini mode (expectedCompactHeight gives 0), so mini mode
    // ends before Practice begins.
    if (mode == AppMode::Practice && main.isMiniMode())
        main.setMiniMode (false);
    CrashReporter::note (juce::String ("Mode: ") + modeName (mode));
    // Read before setMode replaces it: the checks below must know whether Practice is being
    // entered or left.
    const auto previous = main.getAppMode();
    host.setMode (mode);

    const bool songLinksPreset = practiceComponent != nullptr && practiceComponent->loadedSongHasPresetLink();
    // Leaving Practice remembers the preset in use when the loaded song links one, and coming back
    // loads it again if another is in use by then. Practice with preset A, then Jam with preset B,
    // then Practice brings A back. For a song without a link the stored name is empty, and the
    // return changes nothing.
    if (mode != AppMode::Practice && previous == AppMode::Practice)
        practicePresetName = songLinksPreset ? main.getCurrentPresetName() : juce::String();
    if (mode == AppMode::Practice && previous != AppMode::Practice && songLinksPreset &&
        practicePresetName.isNotEmpty() && practicePresetName != main.getCurrentPresetName())
        loadPresetNamed (practicePresetName);

    if (mode == AppMode::Practice)
    {
        ensurePracticeComponent();
        // Choosing Practice while the page stands in its own window brings it back into the main
        // window as the compact card.
        if (practiceWindow != nullptr && practiceWindow->isVisible())
            returnPracticeToMain();
        practiceComponent->setVisible (true);
        // The set list selection may name another song by now, so it is moved back to the one the
        // page has loaded.
        if (practiceComponent->loadedSongId.isNotEmpty())
            onLoadedSongChanged (practiceComponent->loadedSongId);
    }
    else if (practiceComponent != nullptr)
    {
        // The player belongs to the audio engine, not to the page, so its flag is cleared here
        // rather than left to the hiding of the page.
        main.getAudioEngine().practicePlayer.playing.store (false);
        if (practiceWindow != nullptr && practiceWindow->isVisible())
            returnPracticeToMain();
        practiceComponent->setVisible (false);
    }

    // Lives until the function returns, so the layout changes of the Jam step and of
    // fitToChainContent fall into one batch.
    const LayoutBatch batch{host};
    // Opened without a reveal, as the reveal follows below once the window has its size and place.
    setRiffVisible (mode == AppMode::Jam, false);
    if (host.docking.isJamShown() && jamWindow != nullptr)
        revealRiffMachineWindow();
    updateAppModeButtons();
    main.fitToChainContent();
}

// The one place that pairs buttons with modes, used both for the click handlers and for the
// highlighted state, so the two cannot disagree.
std::array<std::pair<juce::TextButton*, AppModes::AppMode>, 3> AppModes::modeButtons() const
{
    return {{{&main.getModeButton (AppMode::Play), AppMode::Play},
             {&main.getModeButton (AppMode::Practice), AppMode::Practice},
             {&main.getModeButton (AppMode::Jam), AppMode::Jam}}};
}

void AppModes::updateAppModeButtons()
{
    host.repaintModeStrip();
    for (auto& [button, mode] : modeButtons())
        MainComponent::showChoiceState (*button, main.getAppMode() == mode);
}

void AppModes::ensurePracticeComponent()
{
    if (practiceComponent != nullptr)
        return;
    // The page stays a local until it is wired and initialised, so code that tests
    // practiceComponent for null finds either no page or a finished one.
    auto page = std::make_unique<PracticeComponent> (main.getAudioEngine().practicePlayer);
    wirePracticePage (*page);
    page->setCompactMode (true);
    page->initialise();
    practiceComponent = std::move (page);
    practiceComponent->onPreferredSizeChanged = [this]
    {
        // Refits only when the card needs a height other than the one last laid out, for example
        // when a song with a backing track replaces one without.
        if (expectedCompactHeight() != compactHeightUsed)
            main.fitToChainContent();
    };
    main.addChildComponent (*practiceComponent);
    practiceComponent->toFront (false);
    practiceComponent->setVisible (false);
}

// The getters run when the page asks, so it sees the presets, scenes and set lists of that moment.
// The callbacks capture `this`, so the page must not outlive this object.
void AppModes::wirePracticePage (PracticeComponent& page)
{
    page.getPresetNames = [this] { return presetNames(); };
    page.getHostSceneNames = [this] { return main.getSceneNames(); };
    page.getCurrentHostScene = [this] { return main.getActiveScene(); };
    page.bindSetlists (main.getSetlistManager());
    page.getSetlists = [this]
    {
        std::vector<SetlistManager::Setlist> lists;
        for (int i = 0; i < main.getSetlistManager().getNumSetlists(); ++i)
            if (const auto* setlist = main.getSetlistManager().getSetlist (i))
                lists.push_back (*setlist);
        return lists;
    };
    page.onLoadPreset = [this] (const juce::String& name) { return loadPresetNamed (name); };
    page.onSwitchHostScene = [this] (int scene) { main.switchToScene (scene); };
    page.onOpenManagerWindow = [this] { openPracticeWindow (true); };
    page.onOpenFullWindow = [this] { openPracticeWindow (false); };
    // Closing takes the page out of the window that holds it, so it waits for the message loop and
    // the page's own call finishes first. The weak pointer is tested before practiceWindow, which
    // is read through `this`.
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
    page.onSetlistSongsChanged = [this] { main.followSetlistEdits(); };
    // Actions cross to the page as plain ints, so the callbacks below that take one back check its
    // range before casting it to the enum.
    page.shortcuts.actionFor = [] (const juce::KeyPress& key)
    { return (int)ShortcutManager::actionFor (key); };
    page.shortcuts.withShortcut = [] (int action, const juce::String& text)
    {
        return juce::isPositiveAndBelow (action, ShortcutManager::numActions)
                   ? ShortcutManager::withShortcut ((ShortcutManager::Action)action, text)
                   : text;
    };
    // Play and stop are refused here, so they do not reach the main dispatcher from this page.
    // Record is passed on, unlike on the Jam page.
    page.onShortcut = [this] (int action)
    {
        if (action == ShortcutManager::play || action == ShortcutManager::stop ||
            !juce::isPositiveAndBelow (action, ShortcutManager::numActions))
            return false;
        return main.getShortcutDispatch().performShortcut ((ShortcutManager::Action)action);
    };
    // True only when this call changed the click. It is false while the Jam page locks the
    // metronome or when the click was already in the wanted state, so the caller can tell its own
    // change from one made earlier.
    page.onSetClickEnabled = [this] (bool on)
    {
        auto& metronome = main.getAudioEngine().getMetronome();
        if ((jamPage != nullptr && jamPage->locksMetronomePlay()) || metronome.isClickEnabled() == on)
            return false;
        metronome.setClickEnabled (on, on);
        host.syncMetronomePanel();
        host.updateMetronomeButton();
        return true;
    };
    page.onSetTempoAndMeter = [this] (int bpm, int numerator, int denominator)
    {
        if (jamPage != nullptr && jamPage->locksMetronomePlay())
            return;
        auto& transport = main.getAudioEngine().getTransport();
        // The tempo is held between 40 and 300, so a request for 20 sets 40; the meter is passed
        // on as given.
        transport.setBpm (juce::jlimit (40, 300, bpm));
        transport.setTimeSignature (numerator, denominator);
        host.syncMetronomePanel();
    };
    page.onTimerChime = [this] { main.getAudioEngine().timerChime.trigger(); };
}

// Moves the set list selection to the song the page has loaded. The selected set list is searched
// first, so a song that stands in several lists stays in the one in use. A song found in no list
// leaves the selection alone.
void AppModes::onLoadedSongChanged (const juce::String& songId)
{
    auto& setlists = main.getSetlistManager();
    auto find = [&] (int index)
    {
        if (const auto* setlist = setlists.getSetlist (index))
            for (int song = 0; song < setlist->songs.size(); ++song)
                if (setlist->songs.getReference (song).id == songId)
                    return song;
        return -1;
    };
    int setlistIndex = main.getSelectedSetlist();
    int songIndex = find (setlistIndex);
    // Stops at the first list that holds the song. If the selected list 2 lacks it and list 0 has
    // it at row 3, the result is list 0, row 3.
    for (int i = 0; songIndex < 0 && i < setlists.getNumSetlists(); ++i)
        if ((songIndex = find (i)) >= 0)
            setlistIndex = i;
    if (songIndex < 0 || (setlistIndex == main.getSelectedSetlist() && songIndex == main.getSelectedSong()))
        return;
    host.setSongSelection (setlistIndex, songIndex);
    setlists.setSelection (setlistIndex, songIndex);
    // updateContent comes first because the list box selects only rows within the count it knows,
    // and the newly selected list may be longer than the one it showed.
    main.getSetlistSongList().updateContent();
    main.getSetlistSongList().selectRow (songIndex);
    main.repaint();
    main.updatePresetNameButton();
}

// Zero means that the main window shows no practice card. The conditions must match the cases in
// which the page is really a visible child of the main window, or space would be kept for nothing.
int AppModes::expectedCompactHeight() const
{
    if (practiceComponent == nullptr || main.isMiniMode() || main.getAppMode() != AppMode::Practice ||
        (practiceWindow != nullptr && practiceWindow->isVisible()))
        return 0;
    return practiceComponent->hasBackingTrack() ? compactCardHeightWithTrack : compactCardHeight;
}

// The height is recorded even without a page, because onPreferredSizeChanged compares against the
// last layout. The page is resized only while it is a child of the main component; in its own
// window it keeps the size given there. A card of 400 by 200 leaves it 368 by 172.
void AppModes::placeCompactPractice (juce::Rectangle<int> card)
{
    compactHeightUsed = card.getHeight();
    if (practiceComponent != nullptr && practiceComponent->getParentComponent() == &main)
        // Inside the card's content inset, as every other card's panel, clear of its rounded border.
        practiceComponent->setBounds (
            card.withTrimmedLeft (16).withTrimmedRight (16).withTrimmedTop (16).withTrimmedBottom (12));
}

// Moves the practice page out of the main window into its own window, which is created on first
// use and kept hidden between uses. returnPracticeToMain is the way back.
void AppModes::openPracticeWindow (bool showManager)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    ensurePracticeComponent();
    if (practiceWindow == nullptr)
    {
        practiceWindow = createWindow (JamWindow::Role::Practice);
        practiceWindow->onClose = [this] { returnPracticeToMain(); };
        practiceWindow->onMoved = [this] { docking.noteUserMove (SideWindowDocking::Which::practice); };
        practiceWindow->onResized = [this]
        {
            // A docked window is placed again after a resize. Resizes made by the docking itself
            // are skipped through `positioning`, or placing the window would trigger another
            // placing.
            const auto& state = docking.dock (SideWindowDocking::Which::practice);
            if (state.side != 0 && !state.positioning)
                docking.position (SideWindowDocking::Which::practice, false);
        };
        practiceWindow->setUiScaleBaseSize (1040, 580, true, 0, 0);
    }

    {
        // Marks the change of parent for the page while it lasts; the old value returns at the end
        // of the block, before the window is shown.
        const juce::ScopedValueSetter<bool> rehosting (practiceComponent->reparenting, true);
        practiceComponent->setCompactMode (false);
        practiceComponent->setSize (1040, 580);
        // The window does not own the page, which stays with practiceComponent, and the false
        // keeps it from resizing itself to follow the page.
        practiceWindow->setContentNonOwned (practiceComponent.get(), false);
    }
    if (showManager)
        practiceComponent->showManager (true);
    practiceWindow->openWithPreferredScale (mainScale());
    // Clears the docked side left from an earlier opening, so the placing does not start from it.
    // Both steps come before the reveal, so the window does not appear at its old place first.
    docking.dock (SideWindowDocking::Which::practice).side = 0;
    docking.position (SideWindowDocking::Which::practice, true);
    revealPracticeWindow();
    // Comes after the reveal because expectedCompactHeight counts the card as gone only once the
    // window is visible.
    main.fitToChainContent();
}

void AppModes::closePracticeForProfileReload()
{
    // The page still holds the replaced profile's songs and journal: it goes without writing them.
    if (practiceComponent != nullptr)
        practiceComponent->leaveProfile();
    if (practiceWindow != nullptr)
    {
        // The window drops its pointer to the page before either of them is destroyed.
        practiceWindow->cancelRevealAnimation();
        practiceWindow->clearContentComponent();
    }
    practiceWindow.reset();
    practiceComponent.reset();
    // The remembered preset and the minimise mark refer to what was just closed and must not act
    // on the next profile's page.
    practicePresetName.clear();
    practiceHiddenByMinimise = false;
}

// The page notes its take while the old library is still loaded and refreshes its lists after the
// new one is read. The same library object is filled again, so the page stays attached to it.
void AppModes::reloadJamLibrary()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (jamPage != nullptr)
        jamPage->noteTakeBeforeLibraryReload();
    jamLibrary.loadFromDisk();
    if (jamPage != nullptr)
    {
        jamPage->refreshLibraryBrowser();
        jamPage->refreshHostSceneChoices();
        jamPage->refreshHostPresetChoices();
    }
}

// Call it after reloadJamLibrary: the page opens the jam again from what that call loaded.
void AppModes::reopenJamAfterProfileReload()
{
    if (jamPage != nullptr)
        jamPage->reopenJamFromReloadedLibrary();
}

// The shown state of Jam wins over the stored mode. Otherwise Practice stays, and a Jam mode whose
// window is not shown becomes Play. For Practice, applyAppMode also creates the page that
// closePracticeForProfileReload destroyed.
void AppModes::restoreModeAfterProfileReload()
{
    if (host.docking.isJamShown())
        applyAppMode (AppMode::Jam);
    else
        applyAppMode (main.getAppMode() == AppMode::Practice ? AppMode::Practice : AppMode::Play);
}

void AppModes::returnPracticeToMain()
{
    if (practiceComponent == nullptr || practiceWindow == nullptr)
        return;
    const juce::ScopedValueSetter<bool> rehosting (practiceComponent->reparenting, true);
    practiceWindow->cancelRevealAnimation();
    // The window lets go of the page before the main component takes it, and is then hidden rather
    // than destroyed so the next opening can use it again.
    practiceWindow->clearContentComponent();
    practiceWindow->setVisible (false);
    // A transform kept from the window would distort the bounds that placeCompactPractice sets.
    practiceComponent->setTransform ({});
    main.addChildComponent (*practiceComponent);
    practiceComponent->toFront (false);
    practiceComponent->setCompactMode (true);
    // The window can be closed in another mode too; the page then goes back to the main window
    // hidden.
    practiceComponent->setVisible (main.getAppMode() == AppMode::Practice);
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
    auto& engine = main.getAudioEngine();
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
    page.onMetronomeClickChanged = [this] { host.syncMetronomePanel(); };
    page.onPreferredSizeChanged = [this] { syncRiffMachineWindowSize(); };
    page.getHostSceneNames = [this] { return main.getJamSceneNames(); };
    page.getCurrentHostScene = [this] { return main.getActiveScene(); };
    // A scene that the main window does not show is ignored rather than switched to.
    page.onSwitchHostScene = [this] (int scene)
    {
        if (main.isSceneShownOnMainUi (scene))
            main.switchToScene (scene);
    };
    page.getPresetNames = [this] { return presetNames(); };
    page.onLoadPreset = [this] (const juce::String& name) { return loadPresetNamed (name); };
    page.getCurrentPresetName = [this] { return main.getCurrentPresetName(); };
    wireJamExchanges (page);
    // Play, stop and record are the page's own; a key of one that reaches here is not the rig's.
    page.onShortcut = [this] (int action)
    {
        // The first test also covers play and stop, which holds only while the enum lists them
        // before record.
        if (action <= ShortcutManager::record ||
            !juce::isPositiveAndBelow (action, ShortcutManager::numActions))
            return false;
        return main.getShortcutDispatch().performShortcut ((ShortcutManager::Action)action);
    };
}

// Entering Jam creates the page and the window when needed. When Jam is already shown the mode is
// left alone, so the running jam is not opened a second time.
void AppModes::openJamManager()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (!host.docking.isJamShown())
        applyAppMode (AppMode::Jam);
    if (jamPage != nullptr)
        jamPage->showManager (true);
    if (jamWindow != nullptr)
        jamWindow->toFront (true);
}

// Brings the Jam window in line with the mode and saves the flag the constructor reads at the next
// start. `reveal` matters only when showing.
void AppModes::setRiffVisible (bool visible, bool reveal)
{
    host.setJamShown (visible);
    host.saveFlag (MainComponent::Flags::riffVisible, visible);
    if (visible)
    {
        openRiffMachineWindow (reveal);
        return;
    }
    // Minimising hid the window without leaving the jam: it is left here all the same, and the
    // restore no longer brings the window back.
    if (jamWindow != nullptr && (jamWindow->isVisible() || jamHiddenByMinimise))
    {
        jamHiddenByMinimise = false;
        if (jamPage != nullptr)
        {
            jamPage->showManager (false);
            jamPage->handleStop();
            jamPage->noteJamLeft (main.getCurrentPresetName());
        }
        jamWindow->cancelRevealAnimation();
        // A reveal cut short can leave the window partly transparent, which would still show at
        // the next opening.
        jamWindow->setAlpha (1.0f);
        jamWindow->setVisible (false);
    }
}

void AppModes::openRiffMachineWindow (bool reveal)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    ensureJamPage();
    jamPage->openOnPreset (main.getCurrentPresetName());
    // Read before the window opens, because only a window that was not on the screen is given a
    // new place; one already visible keeps its own.
    bool wasVisible = false;
    if (jamWindow != nullptr)
        wasVisible = jamWindow->isVisible();
    else
    {
        jamWindow = createWindow (JamWindow::Role::Jam);
        jamWindow->onClose = [this]
        {
            // The window hid itself already: leave the jam here as hiding it from the modes does.
            if (jamPage != nullptr)
            {
                jamPage->showManager (false);
                jamPage->handleStop();
                jamPage->noteJamLeft (main.getCurrentPresetName());
            }
            // applyAppMode calls setRiffVisible (false), which finds the window hidden already and
            // so does not leave the jam a second time.
            if (main.getAppMode() == AppMode::Jam)
            {
                host.setJamShown (false);
                host.saveFlag (MainComponent::Flags::riffVisible, false);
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
        // JUCE no longer clips the page's painting after this, so the page must keep its drawing
        // inside its own bounds.
        jamPage->setPaintingIsUnclipped (true);
        jamWindow->setContentNonOwned (jamPage.get(), false);
    }
    // Sets the base size first, since openWithPreferredScale scales from it.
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

// Runs at each opening and whenever the page reports a new preferred size. The page is sized
// first, then the window gets the matching base size and limits, and the docking then places it
// for the new size.
void AppModes::syncRiffMachineWindowSize()
{
    if (jamWindow == nullptr || jamPage == nullptr)
        return;
    const auto width = jamPage->getPreferredContentWidth();
    const auto height = jamPage->getPreferredContentHeight();
    jamPage->setSize (width, height);
    // The window grows taller only while an open LOOPS tree has more rows than fit.
    jamWindow->setUiScaleBaseSize (width, height, jamPage->allowsVerticalWorkspaceGrow(),
                                   jamPage->getMaximumContentHeight(), jamPage->getMinimumContentWidth(),
                                   jamPage->keepsWindowWidth());
    docking.position (SideWindowDocking::Which::jam, false);
}

// Covers a start with Jam restored, when the shown state is set but no window exists yet. A window
// the docking has already placed is not treated as new.
void AppModes::dockAndRevealJamIfVisible()
{
    if (!host.docking.isJamShown())
        return;
    if (jamWindow == nullptr)
        openRiffMachineWindow (false);
    docking.position (SideWindowDocking::Which::jam, !docking.dock (SideWindowDocking::Which::jam).placed);
    revealRiffMachineWindow();
    // Positioned once more after the reveal, because the window manager's frame sizes are not
    // known before it has framed the window.
    docking.position (SideWindowDocking::Which::jam, false);
}

// Hides the visible side windows together with the main window and later brings back only those.
// The marks tell a window hidden here from one the user closed, which stays closed.
void AppModes::syncJamWindowMinimised (bool minimised)
{
    auto sync = [this, minimised] (SideWindowDocking::Which which, bool& hiddenByMinimise, bool showAgain)
    {
        auto* window = which == SideWindowDocking::Which::jam ? jamWindow.get() : practiceWindow.get();
        if (window == nullptr)
            return;
        if (minimised && window->isVisible())
        {
            hiddenByMinimise = true;
            // The docking is told while the window still stands in its place, before it is hidden.
            docking.noteHiddenWithMainWindow (which);
            window->cancelRevealAnimation();
            window->setAlpha (1.0f);
            window->setVisible (false);
        }
        else if (!minimised && hiddenByMinimise)
        {
            // The mark is used up even when the mode changed meanwhile and the window stays
            // hidden, so a later restore does not bring it back.
            hiddenByMinimise = false;
            if (!showAgain)
                return;
            // Where it stood, docked or not, rather than where the window manager finds room.
            WindowManagerFrame::keepPlaceAtNextShow (*window);
            docking.noteShowing (which);
            window->setVisible (true);
        }
    };
    sync (SideWindowDocking::Which::jam, jamHiddenByMinimise, host.docking.isJamShown());
    sync (SideWindowDocking::Which::practice, practiceHiddenByMinimise,
          main.getAppMode() == AppMode::Practice);
}

// Switching off reaches a window that is in this state whether docked or not, so one undocked in
// the meantime does not stay in it. Switching on is limited to visible, docked windows.
void AppModes::setDockedWindowsNativeInteraction (bool on)
{
    for (auto which : {SideWindowDocking::Which::jam, SideWindowDocking::Which::practice})
    {
        auto* window = which == SideWindowDocking::Which::jam ? jamWindow.get() : practiceWindow.get();
        if (window == nullptr)
            continue;
        if (!on && window->isInNativeInteraction())
            window->setNativeInteraction (false);
        else if (on && window->isVisible() && docking.dock (which).side != 0)
            window->setNativeInteraction (true);
    }
}

// A beat link goes to Jam; another link or an absolute file path goes to Practice. The beat prefix
// is tested first because the general one matches it too. Other text opens the practice window and
// imports nothing.
void AppModes::importPracticeRequest (const juce::String& text)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (text.startsWith ("tonvik://beats/"))
    {
        BeatProject beat;
        // An unreadable link returns before the mode changes, so the user stays where they were.
        if (!BeatProject::parseLink (text, beat))
            return;
        applyAppMode (AppMode::Jam);
        // Also creates the Jam page if needed, so the next line can use it without a null test;
        // openPracticeWindow does the same for the practice page below.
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

// While the page exists it holds the library in memory, so the change goes through it; an edit to
// the file alone could be overwritten by the page's next save. Without a page the file is loaded,
// changed and saved here.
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

void AppModes::rewriteJamPresetLinks (const juce::String& oldName, const juce::String& newName)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    // The library is rewritten even without a page, so it stands first in the test. The page
    // follows only when that call returns true.
    if (jamLibrary.rewritePresetLinks (oldName, newName) && jamPage != nullptr)
        jamPage->followPresetRename (oldName, newName);
}

// Chooses between the open page and the file as rewritePracticePresetLinks does, but saves the
// file only when the library reports a change.
void AppModes::followMovedMedia (const juce::File& from, const juce::File& to)
{
    if (practiceComponent != nullptr)
    {
        practiceComponent->followMovedMedia (from, to);
        return;
    }
    PracticeLibrary library (UserProfileManager::currentDirectory().getChildFile ("practice.xml"));
    // A library that failed to load writes nothing, so a damaged file stays as it is.
    if (library.followMovedMedia (from, to))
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

// Set lists, practice songs and jams each refer to presets by name, so a rename must reach all
// three or some links would keep the old name.
void MainComponent::rewritePresetLinks (const juce::String& oldName, const juce::String& newName)
{
    presetSession.setlists().rewritePresetLinks (oldName, newName);
    appModes->rewritePracticePresetLinks (oldName, newName);
    appModes->rewriteJamPresetLinks (oldName, newName);
}

// Does nothing while appModes is null; the other forwarding methods here need it to exist.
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

// The actions whose target depends on the mode (the transport keys, the looper keys, the
// metronome click), the keys that go to the Practice or Jam page, and the context menus of the
// buttons that carry an action.
#include "main/MainComponent.h"

#include "controls_window/KeyHints.h"
#include "jam_window/JamShortcuts.h"
#include "jam_window/RiffRecorderComponent.h"
#include "look/ComponentIds.h"
#include "main/AppModes.h"
#include "look/PopupClick.h"
#include "practice_window/PracticeComponent.h"
#include "tool_panels/MetronomeComponent.h"
#include "tool_panels/RecorderComponent.h"
#include "tools/Metronome.h"

namespace
{
// Shared by the button menus and the mode menus, so both use the same item ids and one result
// handler serves them. A learn item appears only if its target is set.
void addLearnItems (juce::PopupMenu& menu, const MainComponent::MenuTargets& targets)
{
    if (targets.learnKeyboardShortcut != nullptr)
        menu.addItem (MainComponent::learnKeyItem, "Learn keyboard shortcut...");
    if (targets.learnMidiControl != nullptr)
        menu.addItem (MainComponent::learnMidiItem, "Learn MIDI control...");
}

// One transport operation of each page: the Jam page's in JAM, the Practice page's in PRACTICE
// (nothing before the page exists), the recorder's in PLAY.
struct TransportOperation
{
    // All three pointers must be set, since runTransport() calls through them without a check.
    void (RiffRecorderComponent::*jam)();
    void (PracticeComponent::*practice)();
    void (RecorderComponent::*recorder)();
};

// Picks the page by mode and calls its member function. A Jam or Practice page that is not built
// yet simply drops the operation; it does not fall through to the recorder.
void runTransport (MainComponent::AppMode mode, AppModes& modes, RecorderComponent& recorder,
                   const TransportOperation& operation)
{
    if (mode == MainComponent::AppMode::Jam)
    {
        if (auto* jam = modes.jamContent())
            (jam->*operation.jam)();
    }
    else if (mode == MainComponent::AppMode::Practice)
    {
        if (auto* practice = modes.practiceContent())
            (practice->*operation.practice)();
    }
    else
        (recorder.*operation.recorder)();
}
} // namespace

// Fills the dispatch table and registers the buttons. Each table entry returns whether it used the
// key. The entries read the mode when they run and not when they are wired, so nothing has to be
// wired again on a mode change.
void MainComponent::wireModeShortcuts()
{
    using SM = ShortcutManager::Action;
    auto& actions = shortcutDispatch.actions;
    // Turns a plain call into a table entry that always reports the key as used, even if the page
    // behind it did nothing.
    auto handled = [] (std::function<void()> run)
    {
        // Moved into the returned lambda, because the parameter itself ends with this call.
        return [run = std::move (run)]
        {
            run();
            return true;
        };
    };
    actions[(size_t)SM::play] = handled ([this] { playActiveTransport(); });
    actions[(size_t)SM::stop] = handled ([this] { stopActiveTransport(); });
    actions[(size_t)SM::loop] = handled ([this] { loopActiveTransport(); });
    actions[(size_t)SM::record] = handled ([this] { recordActiveTransport(); });
    actions[(size_t)SM::metronomeClick] = handled ([this] { toggleMetronomeClick(); });

    // The looper keys belong to the Jam page in JAM; elsewhere only undo and save mean something,
    // to the recorder while it is shown.
    for (const auto action :
         {SM::undoLoop, SM::clearLoop, SM::switchLoopTrack, SM::loopTrackA, SM::loopTrackB, SM::loopTrackAB,
          SM::loopARec, SM::loopAPlay, SM::loopBRec, SM::loopBPlay, SM::saveTake})
        actions[(size_t)action] = [this, action]
        {
            // In JAM the key counts as used even before the page exists, so a looper key never
            // reaches the recorder from there.
            if (appMode == AppMode::Jam)
            {
                if (auto* jam = appModes->jamContent())
                    jam->handleLooperAction (action);
                return true;
            }
            // A hidden recorder is not asked at all, and the key is reported as unused. While it
            // is shown, its own answer is passed on.
            if (action == SM::undoLoop)
                return recorderVisible && recorderTool->undoFromShortcut();
            if (action == SM::saveTake)
                return recorderVisible && recorderTool->saveFromShortcut();
            return false;
        };

    // Forward delete deletes on the page of the mode: a jam in JAM, a song in PRACTICE.
    shortcutDispatch.pageKey = [this] (const juce::KeyPress& key) -> std::optional<bool>
    {
        // An empty result means that no page claims the key, while true or false is a page's
        // answer. The comparison includes the modifiers, so Shift with delete is not taken here.
        if (key != juce::KeyPress (juce::KeyPress::deleteKey) || appModes == nullptr)
            return std::nullopt;
        if (appMode == AppMode::Jam)
        {
            auto* jam = appModes->jamContent();
            // With no Jam page the answer is false and not empty, unlike the Practice branch
            // below, which then falls through to the empty result.
            return jam != nullptr && jam->keyPressed (key);
        }
        if (appMode == AppMode::Practice)
            if (auto* practice = appModes->practiceContent())
                return practice->keyPressed (key);
        return std::nullopt;
    };
    // Keys without an action: the recorder's own keys while it is shown, else the Jam page's.
    shortcutDispatch.unmappedKey = [this] (const juce::KeyPress& key)
    {
        // The recorder goes first, but a key it refuses still gets its chance on the Jam page.
        if (recorderVisible && recorderTool->keyPressed (key))
            return true;
        auto* jam = appModes != nullptr ? appModes->jamContent() : nullptr;
        // An existing page is not enough: while the Jam window is hidden it gets no keys, so it
        // cannot react unseen.
        return jamWindowVisible && jam != nullptr && jam->keyPressed (key);
    };

    // The Jam page reads the same key map.
    JamShortcuts::install ({[] (int action) { return ShortcutManager::get (action); },
                            [] (const juce::KeyPress& key) { return (int)ShortcutManager::actionFor (key); },
                            [] (const juce::KeyPress& key) { return ShortcutManager::describe (key); },
                            [] { return ShortcutManager::showsKeyHints(); },
                            [] { return ShortcutManager::isTextInputFocused(); }});

    registerShortcutContext (metronomeButton, SM::toggleMetronome);
    registerShortcutContext (tunerButton, SM::toggleTuner);
    registerShortcutContext (recorderButton, SM::toggleRecorder);
    registerShortcutContext (practiceModeButton, SM::togglePractice);
    registerShortcutContext (jamModeButton, SM::toggleJam);
    registerShortcutContext (playModeButton, SM::showPlay);
    registerShortcutContext (settingsButton, SM::openSettings);
    registerShortcutContext (muteLabelButton, SM::mute);
    // The key hint of the mute goes on the lamp.
    muteLabelButton.getProperties().set (PropertyKeys::keyHintSkip, true);
    registerShortcutContext (muteLedButton, SM::mute);
    registerShortcutContext (presetBar.presetNameButton, SM::presetBrowser);
    registerShortcutContext (presetBar.savePresetButton, SM::savePreset);
    registerShortcutContext (presetBar.previousSongButton, SM::previousPreset);
    registerShortcutContext (presetBar.nextSongButton, SM::nextPreset);
    // Scene buttons 0 to 3 each get their own action from sceneAction().
    for (int scene = 0; scene < 4; ++scene)
        registerShortcutContext (presetBar.sceneButtons[(size_t)scene], ShortcutManager::sceneAction (scene));
    // The tool panels' transport and metronome buttons offer their learn menus too (the Jam
    // page's are reached when the modes build it).
    metronomePanel.addMouseListener (this, true);
    // The true here also reports clicks on nested children, so showPopupClickMenu() receives the
    // button that was clicked and not just the panel. registerShortcutContext() passes false, as
    // it listens to a single button.
    recorderPanel.addMouseListener (this, true);
}

// Stores the action's number on the button and sends the button's mouse events to this component,
// where a popup click can open the learn menu.
void MainComponent::registerShortcutContext (juce::Button& button, ShortcutManager::Action action)
{
    button.getProperties().set (PropertyKeys::shortcutAction, (int)action);
    button.addMouseListener (this, false);
}

ShortcutManager::Action MainComponent::shortcutActionFor (const juce::Component* component) const
{
    return KeyHints::actionFor (component);
}

void MainComponent::playActiveTransport()
{
    // The three pointers follow the field order of TransportOperation: Jam, Practice, recorder.
    // The stop and loop methods below do the same.
    runTransport (
        appMode, *appModes, *recorderTool,
        {&RiffRecorderComponent::handlePlay, &PracticeComponent::handlePlay, &RecorderComponent::handlePlay});
}

void MainComponent::stopActiveTransport()
{
    runTransport (
        appMode, *appModes, *recorderTool,
        {&RiffRecorderComponent::handleStop, &PracticeComponent::handleStop, &RecorderComponent::handleStop});
}

void MainComponent::loopActiveTransport()
{
    runTransport (
        appMode, *appModes, *recorderTool,
        {&RiffRecorderComponent::handleLoop, &PracticeComponent::handleLoop, &RecorderComponent::handleLoop});
}

// Does not go through runTransport() like the three methods above, because PRACTICE and PLAY share
// one target here.
void MainComponent::recordActiveTransport()
{
    // The Practice page has no recorder of its own: PRACTICE records with the take recorder.
    if (appMode != AppMode::Jam)
        recorderTool->handleRecord();
    else if (auto* jam = appModes->jamContent())
        jam->handleRecord();
}

// Flips the click in the engine and then brings the display into line. Before the Jam page exists
// there is nothing to lock the click, so the toggle goes ahead.
void MainComponent::toggleMetronomeClick()
{
    // While the jam plays or records, its count and click are the Jam page's.
    if (auto* jam = appModes->jamContent(); jam != nullptr && jam->locksMetronomePlay())
        return;
    auto& metronome = audioEngine.getMetronome();
    const auto on = !metronome.isClickEnabled();
    metronome.setClickEnabled (on, on);
    // Runs after the engine has been changed, since the tool takes its state from there.
    metronomeTool->syncFromEngine();
    updateMetronomeButton();
}

// Maps a mode back to its button; PLAY is the fallback. showAppModeContextMenu() uses it to find
// the button again when the menu result arrives.
juce::TextButton& MainComponent::getModeButton (AppMode mode)
{
    return mode == AppMode::Jam        ? jamModeButton
           : mode == AppMode::Practice ? practiceModeButton
                                       : playModeButton;
}

bool MainComponent::isModeButton (const juce::Component* component) const
{
    return component == &playModeButton || component == &practiceModeButton || component == &jamModeButton;
}

// Returns an empty menu when neither learn target is set, so the caller can skip showing it and no
// menu consisting of a header alone appears.
juce::PopupMenu MainComponent::createShortcutContextMenu (ShortcutManager::Action action) const
{
    juce::PopupMenu menu;
    if (menuTargets.learnKeyboardShortcut == nullptr && menuTargets.learnMidiControl == nullptr)
        return menu;
    menu.addSectionHeader (ShortcutManager::getActionName (action));
    addLearnItems (menu, menuTargets);
    return menu;
}

// The targets are tested again because the menu closes some time after it was built. A dismissed
// menu gives 0, which matches neither item.
void MainComponent::applyShortcutContextMenuResult (int result, ShortcutManager::Action action)
{
    if (result == learnKeyItem && menuTargets.learnKeyboardShortcut != nullptr)
        menuTargets.learnKeyboardShortcut (action);
    else if (result == learnMidiItem && menuTargets.learnMidiControl != nullptr)
        menuTargets.learnMidiControl (action);
}

// The three mode menus reuse openManagerItem for different managers, so a result has meaning only
// together with its button. applyAppModeContextMenuResult() therefore has to be given the same
// one.
juce::PopupMenu MainComponent::createAppModeContextMenu (const juce::Button& modeButton) const
{
    juce::PopupMenu menu;
    if (&modeButton == &playModeButton)
    {
        if (menuTargets.openLibraryManager != nullptr)
        {
            menu.addItem (openManagerItem, "Open Preset Manager");
            menu.addItem (openSetlistManagerItem, "Open Setlist Manager");
        }
    }
    else if (&modeButton == &practiceModeButton)
        menu.addItem (openManagerItem, "Open Practice Manager");
    else if (&modeButton == &jamModeButton)
        menu.addItem (openManagerItem, "Open Jam Manager");
    else
        return menu;

    if (menuTargets.learnKeyboardShortcut != nullptr || menuTargets.learnMidiControl != nullptr)
    {
        menu.addSeparator();
        addLearnItems (menu, menuTargets);
    }
    return menu;
}

void MainComponent::applyAppModeContextMenuResult (int result, const juce::Button& modeButton)
{
    // The learn items are the same in every mode menu, so they are settled first with the action
    // of the button.
    if (result == learnKeyItem || result == learnMidiItem)
    {
        applyShortcutContextMenuResult (result, shortcutActionFor (&modeButton));
        return;
    }
    if (&modeButton == &playModeButton)
    {
        // The library manager takes a number: 0 for the preset item, 1 for the setlist item.
        if ((result == openManagerItem || result == openSetlistManagerItem) &&
            menuTargets.openLibraryManager != nullptr)
            menuTargets.openLibraryManager (result == openManagerItem ? 0 : 1);
    }
    else if (result == openManagerItem && &modeButton == &practiceModeButton)
        appModes->openPracticeWindow (true);
    else if (result == openManagerItem && &modeButton == &jamModeButton)
        appModes->openJamManager();
}

// Opens the learn menu without waiting for it. The callback keeps only a weak reference and the
// action; the clicked component serves to place the menu and is not touched afterwards.
void MainComponent::showShortcutContextMenu (juce::Component& component, ShortcutManager::Action action)
{
    auto menu = createShortcutContextMenu (action);
    // An empty menu is not opened at all.
    if (!menu.containsAnyActiveItems())
        return;
    juce::WeakReference<MainComponent> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&component),
                        [self, action] (int result)
                        {
                            if (self != nullptr)
                                self->applyShortcutContextMenuResult (result, action);
                        });
}

void MainComponent::showAppModeContextMenu (juce::Button& modeButton)
{
    auto menu = createAppModeContextMenu (modeButton);
    if (!menu.containsAnyActiveItems())
        return;
    juce::WeakReference<MainComponent> self (this);
    // The callback captures the mode and not the button, which is a member of this component. It
    // is looked up again only once the weak reference has proved that the component still exists.
    const auto mode = &modeButton == &jamModeButton        ? AppMode::Jam
                      : &modeButton == &practiceModeButton ? AppMode::Practice
                                                           : AppMode::Play;
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&modeButton),
                        [self, mode] (int result)
                        {
                            if (self != nullptr)
                                self->applyAppModeContextMenuResult (result, self->getModeButton (mode));
                        });
}

// Returns true only when the click belonged to a menu of this component. False leaves it to the
// caller, for ordinary clicks as well as for buttons with menus of their own.
bool MainComponent::showPopupClickMenu (const juce::MouseEvent& event)
{
    if (!PopupClick::is (event.mods))
        return false;
    auto* component = event.eventComponent;
    // Mode buttons are tested first: they have registered actions too, and the general path below
    // would give them the learn items without their manager items.
    if (isModeButton (component))
    {
        // The cast holds because isModeButton() has just matched the address against the three
        // mode buttons.
        showAppModeContextMenu (*static_cast<juce::Button*> (component));
        return true;
    }
    // The preset name and the scene letters open their own menus.
    if (component == &presetBar.presetNameButton ||
        std::any_of (presetBar.sceneButtons.begin(), presetBar.sceneButtons.end(),
                     [component] (auto& b) { return component == &b; }))
        return false;
    const auto action = shortcutActionFor (component);
    // The listeners on the tool panels also report children that carry no action; those clicks end
    // here without a menu.
    if (component == nullptr || component == this || action == ShortcutManager::none)
        return false;
    showShortcutContextMenu (*component, action);
    return true;
}

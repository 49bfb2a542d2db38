// The tool panels in their cards, and the key map and MIDI commands turned into actions: set up
// once, in the constructor.
#include "main/MainComponent.h"

#include "controls/MidiManager.h"
#include "look/ComponentIds.h"
#include "look/CorvaleLookAndFeel.h"
#include "main/AppModes.h"
#include "practice/PracticePlayer.h"
#include "practice_window/PracticeComponent.h"

#include "tool_panels/MetronomeComponent.h"
#include "tool_panels/RecorderComponent.h"
#include "tool_panels/TunerComponent.h"
#include "tools/AudioRecorder.h"
#include "tools/Metronome.h"

namespace
{
// Gives the tool panels the key map as plain functions on strings and key presses, so they can
// show and match shortcuts through ToolShortcuts.
ToolShortcuts keyMapShortcuts()
{
    ToolShortcuts shortcuts;
    shortcuts.withShortcut = [] (const juce::String& action, const juce::String& text)
    {
        const auto id = ShortcutManager::actionForId (action);
        // A text whose action id is unknown comes back unchanged.
        return id == ShortcutManager::none ? text : ShortcutManager::withShortcut (id, text);
    };
    shortcuts.actionFor = [] (const juce::KeyPress& key)
    {
        const auto action = ShortcutManager::actionFor (key);
        // An empty string stands for a key without an action.
        return action == ShortcutManager::none ? juce::String() : ShortcutManager::getActionId (action);
    };
    shortcuts.isTextInputFocused = [] { return ShortcutManager::isTextInputFocused(); };
    return shortcuts;
}
} // namespace

// Builds the three panels in the same way: create the view, keep a plain pointer to it, restore
// its saved state, set its callbacks, then hand the view to setToolPanel(). The metronome comes
// first, and the recorder's click callback uses it.
void MainComponent::createToolPanels()
{
    auto& transport = audioEngine.getTransport();
    auto& metronome = audioEngine.getMetronome();

    // Each panel comes back as it was left; its callbacks are set after that, so restoring
    // writes nothing.
    auto metronomeView = std::make_unique<MetronomeComponent> (transport, metronome);
    // The pointer is taken before the view is moved away below and does not own it, so it is valid
    // only as long as the panel lives.
    metronomeTool = metronomeView.get();
    metronomeTool->shortcuts = keyMapShortcuts();
    metronomeTool->setExpanded (loadFlag (Flags::metronomeExpanded, false));
    metronomeTool->onExpandedChanged = [this]
    {
        saveFlag (Flags::metronomeExpanded, metronomeTool->isExpanded());
        fitToChainContent();
    };
    metronomeTool->onSettingsChanged = [this] { absorbTunerSideEffects(); };
    metronomeTool->onMetronomeClickChanged = [this]
    {
        updateMetronomeButton();
        metronomePanel.repaint();
    };
    // A click started or stopped elsewhere (Practice, Jam) shows on the header button too.
    metronomeTool->onClickActivityChanged = [this] { updateMetronomeButton(); };
    // The height is passed as a function, not a number, because it has to be asked again when the
    // panel is expanded or collapsed.
    setToolPanel (ToolPanel::metronome, std::move (metronomeView),
                  [this] { return metronomeTool->getPreferredContentHeight(); });

    auto tunerView = std::make_unique<TunerComponent> (audioEngine);
    tunerTool = tunerView.get();
    tunerTool->setExpanded (loadFlag (Flags::tunerExpanded, false));
    // Muting while tuning is on until the user has stored another choice.
    tunerTool->setMutePreferred (loadFlag (Flags::tunerMute, true));
    tunerTool->onExpandedChanged = [this]
    {
        saveFlag (Flags::tunerExpanded, tunerTool->isExpanded());
        fitToChainContent();
    };
    tunerTool->onMutePreferenceChanged = [this]
    { saveFlag (Flags::tunerMute, tunerTool->isMutePreferred()); };
    tunerTool->onCalibrationChanged = [this] { absorbTunerSideEffects(); };
    setToolPanel (ToolPanel::tuner, std::move (tunerView),
                  [this] { return tunerTool->getPreferredContentHeight(); });

    auto recorderView =
        std::make_unique<RecorderComponent> (audioEngine.getAudioRecorder(), transport, metronome);
    recorderTool = recorderView.get();
    recorderTool->shortcuts = keyMapShortcuts();
    recorderTool->getSongTitle = [this] { return currentSongTitle(); };
    recorderTool->setExpanded (loadFlag (Flags::recorderExpanded, false));
    recorderTool->onExpandedChanged = [this]
    {
        saveFlag (Flags::recorderExpanded, recorderTool->isExpanded());
        fitToChainContent();
    };
    // The recorder can change the click too, so the metronome panel reads the engine again before
    // the header button and the panel are redrawn.
    recorderTool->onMetronomeClickChanged = [this]
    {
        metronomeTool->syncFromEngine();
        updateMetronomeButton();
        metronomePanel.repaint();
    };
    // A shell without this function counts as not pinned; calling it unset would fail.
    recorderTool->isPinnedOnTop = [this] { return shell.isPinnedOnTop != nullptr && shell.isPinnedOnTop(); };
    setToolPanel (ToolPanel::recorder, std::move (recorderView),
                  [this] { return recorderTool->getPreferredContentHeight(); });
}

// The bubble is created at the first change of control set and used again after that.
void MainComponent::showControlSetNotice (int set)
{
    if (controlSetNotice == nullptr)
    {
        controlSetNotice = std::make_unique<juce::BubbleMessageComponent> (150);
        controlSetNotice->setColour (juce::BubbleComponent::backgroundColourId, CorvaleLookAndFeel::panel);
        controlSetNotice->setColour (juce::BubbleComponent::outlineColourId, CorvaleLookAndFeel::accent);
        // Added without being made visible; showAt() below does that.
        addChildComponent (*controlSetNotice);
    }
    const auto text = "Control set " + juce::String (set);
    juce::AttributedString message;
    message.append (text, CorvaleLookAndFeel::uiFont (14.0f, juce::Font::bold),
                    CorvaleLookAndFeel::textPrimary);
    message.setJustification (juce::Justification::centred);
    // The title gives screen readers the same text as the bubble.
    controlSetNotice->setTitle (text);
    // Stays for 1500 ms or until a mouse click. The last argument must stay false:
    // controlSetNotice owns the bubble, which therefore may not delete itself.
    controlSetNotice->showAt (&presetBar.presetNameButton, message, 1500, true, false);
}

// Returns false when nothing could be undone. An entry whose panel has no edit left is dropped and
// the next older one is tried: with guitar, keys, guitar recorded, a failing guitar undo leads on
// to the keys panel.
bool MainComponent::undoLastChainEdit()
{
    // The newest recorded edit of either chain goes first.
    while (!chainUndoOrder.empty())
    {
        auto* panel = chainUndoOrder.back();
        // Removed before the undo runs, so an entry is used up whether or not it succeeds.
        chainUndoOrder.pop_back();
        if (panel->undoLastEdit())
            return true;
    }
    return false;
}

void MainComponent::syncTunerActive()
{
    // The detector runs only while the tuner can be seen.
    if (tunerTool != nullptr)
        tunerTool->setPanelActive (tunerVisible && !miniView);
}

// Looks for a title in the practice window first, then in the setlist, and gives an empty string
// if neither has one. The practice song counts in Practice mode, or in another mode while its
// player is running, and needs a non-blank title.
juce::String MainComponent::currentSongTitle() const
{
    // A take made while practising a song is named after that song.
    if (const auto* practice = appModes != nullptr ? appModes->practiceContent() : nullptr;
        practice != nullptr && (appMode == AppMode::Practice || audioEngine.practicePlayer.playing.load()))
        for (const auto& song : practice->library.songs)
            if (song.id == practice->loadedSongId && song.id.isNotEmpty() && song.title.trim().isNotEmpty())
                return song.title.trim();
    if (!setlistMode)
        return {};
    const auto* setlist = presetSession.setlists().getSetlist (currentSetlistIndex);
    // The index may point past the end or be negative when no song is selected, so it is checked
    // before the song is read.
    if (setlist == nullptr || !juce::isPositiveAndBelow (currentSongIndex, setlist->songs.size()))
        return {};
    return SetlistManager::formatSongTitle (setlist->songs.getReference (currentSongIndex));
}

// Goes to the next scene shown on the main page in the given direction, passing over hidden ones.
// It tries the three other scenes and changes nothing if none of them is shown.
void MainComponent::stepScene (int direction)
{
    for (int step = 1; step < 4; ++step)
    {
        // The second modulo keeps the result in 0 to 3 for negative sums too. From scene 0 with
        // direction -1, -1 % 4 is -1, plus 4 is 3, and 3 % 4 is 3; from scene 3 with direction 1,
        // the sum 4 gives 0.
        const auto scene = ((sceneTracker.activeScene() + direction * step) % 4 + 4) % 4;
        if (isSceneShownOnMainUi (scene))
        {
            switchToScene (scene);
            return;
        }
    }
}

// The automatic mutes are cleared before the output is flipped, and the session is saved last so
// that it holds the new state.
void MainComponent::toggleMute()
{
    clearAutomaticMutes();
    audioEngine.setOutputMuted (!audioEngine.isOutputMuted());
    updateMuteButton();
    persistSession();
}

// Fills the dispatcher's table, which is indexed by action. Key presses and MIDI commands both go
// through shortcutDispatch, so a handler is written once for the two.
void MainComponent::wireShortcuts()
{
    using SM = ShortcutManager::Action;
    auto& actions = shortcutDispatch.actions;
    auto set = [&actions] (SM action, std::function<bool()> handler)
    { actions[(size_t)action] = std::move (handler); };

    // The scene is captured by value, so each handler keeps its own number after the loop has
    // ended.
    for (int scene = 0; scene < 4; ++scene)
        set (ShortcutManager::sceneAction (scene),
             [this, scene]
             {
                 switchToScene (scene);
                 return true;
             });
    set (ShortcutManager::nextScene,
         [this]
         {
             stepScene (1);
             return true;
         });
    set (ShortcutManager::previousScene,
         [this]
         {
             stepScene (-1);
             return true;
         });
    set (ShortcutManager::mute,
         [this]
         {
             toggleMute();
             return true;
         });
    set (ShortcutManager::toggleTuner,
         [this]
         {
             // leaveMiniModeForTool() stands first so that it runs on every press. If it returns
             // true the tuner is shown even if it was already marked visible; otherwise the press
             // just flips it.
             setToolVisible (ToolPanel::tuner, leaveMiniModeForTool() || !tunerVisible);
             return true;
         });
    set (ShortcutManager::toggleMetronome,
         [this]
         {
             // In Jam mode the first test fails before leaveMiniModeForTool() is called, so the
             // mini view is left as it is and the metronome simply toggles.
             setToolVisible (ToolPanel::metronome,
                             (appMode != AppMode::Jam && leaveMiniModeForTool()) || !metronomeShown);
             return true;
         });
    set (ShortcutManager::toggleRecorder,
         [this]
         {
             setToolVisible (ToolPanel::recorder, leaveMiniModeForTool() || !recorderVisible);
             return true;
         });
    set (ShortcutManager::toggleMiniMode,
         [this]
         {
             setMiniMode (!miniView);
             return true;
         });
    set (ShortcutManager::tapTempo,
         [this]
         {
             metronomeTool->registerTap();
             return true;
         });
    shortcutDispatch.isStartupPending = [this] { return startupPending; };
    shortcutDispatch.onKeyHintsToggled = [this] { keyHintTicks = 10; };
    shortcutDispatch.onControlSetChanged = [this] (int set) { showControlSetNotice (set); };
    // Undo for the chains: Command+Z on macOS, Ctrl+Z elsewhere, without Shift or Alt.
    shortcutDispatch.beforeKeyMap = [this] (const juce::KeyPress& key)
    {
        const auto mods = key.getModifiers();
        // Upper-casing the key code makes z and Z match alike. undoLastChainEdit() must stay last
        // in the chain of tests, as it changes the rig and may run only for this key; its false
        // result, with nothing to undo, is passed on.
        return juce::CharacterFunctions::toUpperCase ((juce::juce_wchar)key.getKeyCode()) == 'Z' &&
               mods.isCommandDown() && !mods.isShiftDown() && !mods.isAltDown() && undoLastChainEdit();
    };
    // A footswitch toggles a guitar slot; the keys chain is never addressed.
    shortcutDispatch.toggleSlotBypass = [this] (int slot)
    {
        // A footswitch may address a slot the chain doesn't have; that press does nothing.
        if (guitarChain().getPlugin (slot) != nullptr)
            guitarChainPanel.toggleBypass (slot);
    };
    keysMidiButton.onClick = [this] { showKeysMidiMenu(); };
    audioEngine.midiManager.onCommand = [this] (const MidiManager::CommandEvent& event)
    { shortcutDispatch.performMidiCommand (event); };
    wireModeShortcuts();
}

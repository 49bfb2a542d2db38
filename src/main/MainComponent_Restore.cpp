// Start-up: the last session restored with its plug-ins opened one at a time, a plug-in that
// crashed the last run disabled first, a restore that crashed not repeated, and safe mode.
#include "main/MainComponent.h"

#include "controls/MidiManager.h"
#include "controls_window/ShortcutManager.h"
#include "core/AtomicFile.h"
#include "core/Log.h"
#include "look/ThemedDialogs.h"
#include "main/AppModes.h"
#include "main/OnScreen.h"
#include "main/StartupRestore.h"

// Polls every 100 ms until the component is showing and no modal window is open, then calls the
// function once. Only a wait for the component to show uses up a retry: with retries at 100 a
// component that stays hidden is checked for about ten seconds, and when the count reaches 0 the
// function runs anyway. A wait for another modal window passes the count on unchanged, so it has
// no time limit.
void showOnceOnScreen (juce::Component* component, std::function<void()> function, int retries)
{
    // The safe pointer turns null when the component is deleted during the delay; the function is
    // then dropped without being called, so callers may capture the component in it.
    juce::Component::SafePointer<juce::Component> weak (component);
    juce::Timer::callAfterDelay (
        100,
        [weak, function = std::move (function), retries]() mutable
        {
            if (weak == nullptr)
                return;
            // One notice at a time: a second modal window opened beside the first lands behind the
            // main window once that takes the focus.
            const bool otherModal = juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
            if (otherModal || (!weak->isShowing() && retries > 0))
                showOnceOnScreen (weak.getComponent(), std::move (function),
                                  otherModal ? retries : retries - 1);
            else
                function();
        });
}

// Runs once per component: a repeated call returns before it stores its callback. The callback is
// kept in startupCompletion and is called at the end of finishStartupRestoration, which may be
// before this function returns or only after the deferred plug-ins have loaded.
void MainComponent::restoreStartupSession (std::function<void()> done)
{
    if (startupRestoreBegun)
        return;
    startupRestoreBegun = true;
    startupCompletion = std::move (done);
    setStatusText ("Restoring your session...");

    // Without a deferred start-up the restore still opens its plug-ins one at a time.
    {
        // True only for this block. restoreLastSession reads it to keep the output muted and to
        // leave the restore marker open, and the setter puts the earlier value back when the block
        // ends.
        const juce::ScopedValueSetter<bool> pending (startupPending, true);
        if (shell.startsInSafeMode != nullptr && shell.startsInSafeMode())
            startInSafeMode();
        else
            restoreLastSession();
    }
    // Applied after either branch, so the output stays muted while plug-ins load whatever the
    // branch chose. The choice itself survives in sessionMute, from which finishStartupRestoration
    // works out the final state.
    setOutputMute (true);

    // With no slot waiting for a plug-in, as with an empty rig, there is nothing to queue and the
    // start-up ends here, completion callback included.
    if (!anySlotLoading())
    {
        finishStartupRestoration();
        return;
    }
    // The loader's state is reset before the first plug-in is queued. The failure list has to
    // start empty because finishStartupRestoration reads it as the list of unavailable plug-ins
    // and mutes the output if it holds anything.
    startupRestoring = true;
    backgroundLoadCursor = 0;
    backgroundLoadFailures.clear();
    pendingScene = -1;
    setBackgroundPresetLoading (true);
    queueBackgroundPlugin (loadGeneration);
}

// Asks StartupRestore for a plan and carries it out. Only the restore outcome goes on past the
// switch and builds a chain; the others set their own mute state and return. It also serves
// reloadActiveProfile, so it must not assume that the application is starting.
void MainComponent::restoreLastSession()
{
    StartupRestore::Hooks hooks;
    hooks.takeCrashedModule = shell.takeCrashedModule;
    hooks.moduleBelongsToPlugin = shell.moduleBelongsToPlugin;
    hooks.restoreWasInterrupted = shell.restoreWasInterrupted;
    // Handed to the planner so that a plug-in blamed for the crash is already disabled when
    // replaceChainFromPreset builds the chain further down.
    hooks.disablePlugin = [this] (const juce::PluginDescription& description)
    { pluginManager.setDisabled (description, true); };
    auto plan = StartupRestore::plan (presetSession.presets(), hooks);
    // Assigned for every outcome, so a value left by an earlier restore in the same run cannot
    // linger after a profile reload.
    restoredSessionModified = plan.outcome == StartupRestore::Outcome::restore && plan.presetModified;
    if (plan.protectSessionFile)
        presetSession.protectSessionFile();
    // Set to true or false each time, which lets a profile with a readable session clear the mark
    // left by an unreadable one.
    presetSession.setSessionFileUnreadable (plan.outcome == StartupRestore::Outcome::unreadable);
    // A crash in the last run that came from a plug-in of this session disabled it first.
    if (plan.outcome == StartupRestore::Outcome::interrupted ||
        plan.outcome == StartupRestore::Outcome::restore)
        crashDisabled = plan.crashDisabled;

    switch (plan.outcome)
    {
    case StartupRestore::Outcome::unreadable:
        // Damaged, or written by a newer version: it stays until the user builds or loads a rig.
        CrashReporter::note ("The last session could not be read; it stays until a rig is loaded, then is "
                             "kept as last_session_unreadable.xml.");
        // Kept in sessionMute as well as applied now, because finishStartupRestoration sets the
        // output again from sessionMute and would otherwise open it.
        sessionMute = true;
        firstLaunchMute = false;
        setOutputMute (true);
        ThemedDialogs::showMessage (juce::MessageBoxIconType::WarningIcon,
                                    "Saved session could not be loaded",
                                    "The saved session is unreadable. Output remains muted. Your session "
                                    "file has not been changed; open a preset when ready.",
                                    this, nullptr);
        return;
    case StartupRestore::Outcome::noSession:
        // Without a saved session the output is muted only if no instrument input has been chosen
        // yet; both flags record that so the reason for the mute is known later.
        sessionMute = firstLaunchMute = !audioEngine.hasChosenInstrumentInput();
        setOutputMute (sessionMute || startupPending);
        if (presetSession.presets().getNumPresets() > 0)
            loadPreset (0);
        return;
    case StartupRestore::Outcome::interrupted:
        if (plan.protectSessionFile)
            CrashReporter::note (
                "The interrupted session could not be copied; it is kept and not overwritten.");
        // Closes the marker that the unfinished restore left open, so the same interruption is not
        // reported again at the next start.
        if (shell.endRestore)
            shell.endRestore();
        CrashReporter::note ("The last session restore did not finish: started with an empty rig");
        sessionMute = plan.outputMuted;
        ThemedDialogs::showMessage (
            juce::MessageBoxIconType::WarningIcon, "Started with an empty rig",
            "Tonvik closed while loading your last session, so it has started with an "
            "empty signal chain this time.\n\nYour saved presets are unchanged. The "
            "previous session was kept as last_session_before_crash.xml.",
            this, nullptr);
        return;
    case StartupRestore::Outcome::restore:
        break;
    }

    auto& rig = plan.rig;
    const auto muted = plan.outputMuted;
    const auto& selected = plan.selectedPreset;
    // Any earlier marker is closed before a new one is opened. The new one has to be open before
    // replaceChainFromPreset runs, since a plug-in that crashes while it opens can only be noticed
    // by the next run through a marker left behind.
    if (shell.endRestore)
        shell.endRestore();
    // Held until the preset index is set below; saveCurrentPresetInBackground refuses to save
    // while it is true.
    loadingPreset = true;
    CrashReporter::note ("Restoring last session");
    if (shell.beginRestore)
        shell.beginRestore();
    // Outside start-up the chain loads here and now, so the marker closes right after; at start-up
    // it stays open until the last deferred plug-in has loaded.
    restoreMarkerOpen = true;

    juce::StringArray unavailable;
    replaceChainFromPreset (rig, unavailable);
    // During start-up the first test fails, the exchange is not evaluated and the flag stays set
    // for finishStartupRestoration. Otherwise the exchange clears the flag as it reads it, so the
    // marker is closed once.
    if (!startupPending && std::exchange (restoreMarkerOpen, false) && shell.endRestore)
        shell.endRestore();
    if (!unavailable.isEmpty())
        CrashReporter::note ("Unavailable plugins: " + unavailable.joinIntoString ("; "));
    if (!crashDisabled.isEmpty())
        CrashReporter::note ("Disabled after a crash: " + crashDisabled.joinIntoString (", "));

    applyRigGains (rig);

    // A missing plug-in mutes the session even if it was saved unmuted, because the chain would
    // not sound as it was built. The first-launch reason applies only when the plan asked for the
    // mute, nothing is missing and no input has been chosen.
    sessionMute = !unavailable.isEmpty() || muted;
    firstLaunchMute = muted && unavailable.isEmpty() && !audioEngine.hasChosenInstrumentInput();
    setOutputMute (startupPending || sessionMute);

    // Finds the selected preset by name and stops at the first match. An empty name, or one that
    // is no longer in the library, leaves -1, meaning that no preset is current.
    int current = -1;
    for (int i = 0; i < presetSession.presets().getNumPresets() && current < 0; ++i)
        if (selected.isNotEmpty() && presetSession.presets().getPresetName (i) == selected)
            current = i;
    setCurrentPresetIndex (current);
    loadingPreset = false;

    // The notices run only while this component exists.
    if (!unavailable.isEmpty())
        showOnceOnScreen (
            this, [this, unavailable] { showUnavailableBox (unavailable); }, 100);
    if (!crashDisabled.isEmpty())
    {
        // Joined into a string of its own because the notice opens later, when crashDisabled may
        // have changed. If the unavailable box is open by then, this notice waits for it to close.
        const auto names = crashDisabled.joinIntoString (", ");
        showOnceOnScreen (
            this,
            [this, names]
            {
                ThemedDialogs::showMessage (
                    juce::MessageBoxIconType::WarningIcon, "Plugin disabled after a crash",
                    "Tonvik closed unexpectedly last time, and the crash came from " + names +
                        ".\n\nIt has been disabled so it does not load: it stays in the signal chain, "
                        "greyed "
                        "out, and your presets keep its settings. After updating it, right-click it and "
                        "choose Enable Plugin.",
                    this, nullptr);
            },
            100);
    }
    // The baseline is taken last, once chain, gains and current preset are in place; at start-up
    // finishStartupRestoration takes it again after the deferred plug-ins.
    fitToChainContent();
    markRestoredSessionBaseline();
}

// Starts with an empty chain and opens no plug-ins. The saved session is held first, before
// anything else can touch it.
void MainComponent::startInSafeMode()
{
    presetSession.holdSessionForSafeMode();
    const auto file = presetSession.presets().sessionFile();
    const bool hasSession = file.existsAsFile();
    // An existing session leaves these flags false even if no input was chosen; only a start with
    // neither a session nor an input is muted as a first launch.
    sessionMute = firstLaunchMute = !hasSession && !audioEngine.hasChosenInstrumentInput();
    setOutputMute (sessionMute || startupPending);
    // A failed copy is only logged; safe mode goes on, as it has to work when other things do not.
    if (hasSession && !StartupRestore::keepCopy (file, StartupRestore::copyBeforeSafeMode))
        CrashReporter::note ("The session could not be copied before safe mode.");

    const bool afterFailures =
        shell.safeModeAfterFailedLaunches != nullptr && shell.safeModeAfterFailedLaunches();
    const juce::String message =
        juce::String (afterFailures
                          ? "Tonvik closed during startup more than once, so it has started in safe mode. "
                          : "Tonvik started in safe mode. ") +
        "No plugins were loaded and the signal chain is empty.\n\nLoad a preset when you are ready. If a "
        "plugin is "
        "causing the problem, remove it from that preset. Your presets and last session are unchanged: start "
        "Tonvik normally to get your last session back.";
    juce::WeakReference<MainComponent> weak (this);
    // Posted so that the box opens after the current start-up call has returned; if the component
    // is gone by then, nothing is shown.
    juce::MessageManager::callAsync (
        [weak, message]
        {
            if (weak != nullptr)
                ThemedDialogs::showMessage (juce::MessageBoxIconType::InfoIcon, "Safe Mode", message,
                                            weak.get(), nullptr);
        });
}

// The common end of start-up, whether or not plug-ins had to be loaded. It closes the marker,
// lifts the start-up state, settles the mute and only then calls the completion callback and
// queues the notices.
void MainComponent::finishStartupRestoration()
{
    startupRestoring = false;
    refreshScenesAfterLoad();
    loadKeysRigSetting();
    requestAlignmentReset();
    updateSceneButtons();

    // Closing the marker this late means that a crash in any deferred plug-in still counts as an
    // unfinished restore. If it was closed earlier, or never opened, the exchange gives false and
    // nothing happens.
    if (std::exchange (restoreMarkerOpen, false) && shell.endRestore)
        shell.endRestore();
    sessionRestoreInProgress = false;
    startupPending = false;
    setEnabled (true);
    markRestoredSessionBaseline();

    // A copy, because the notice below is shown later and the member is cleared when another load
    // begins.
    const auto unavailable = backgroundLoadFailures;
    if (!unavailable.isEmpty())
        firstLaunchMute = false;
    usingFallbackDevice = audioEngine.isUsingFallbackDevice();
    if (usingFallbackDevice)
    {
        // The fallback device counts as the reason for the mute only if no plug-in is missing.
        // muteBeforeFallback keeps the state that would apply without the fallback.
        fallbackMute = unavailable.isEmpty();
        CrashReporter::note ("Audio interface missing at startup (" + audioEngine.getChosenDeviceName() +
                             "): output muted on the fallback device");
    }
    else
        fallbackMute = false;
    muteBeforeFallback = sessionMute;
    // Any one reason is enough: with sessionMute false and the chosen device present, a single
    // failed plug-in still keeps the output muted.
    setOutputMute (sessionMute || usingFallbackDevice || !unavailable.isEmpty());

    statusText.clear();
    updateStatusLabel (true);
    fitToChainContent();
    repaint();
    CrashReporter::note ("Startup ready");

    // The member is emptied before the call, so the callback runs once even if it leads back here.
    if (auto done = std::exchange (startupCompletion, {}))
        done();
    if (!unavailable.isEmpty())
    {
        CrashReporter::note ("Unavailable plugins: " + unavailable.joinIntoString ("; "));
        showOnceOnScreen (
            this, [this, unavailable] { showUnavailableBox (unavailable); }, 100);
    }
    showOnceOnScreen (
        this, [this] { showStartupReport(); }, 100);
}

// The default depends on what the keys chain holds, so this has to run after the chain has been
// restored, as both callers do.
void MainComponent::loadKeysRigSetting()
{
    // Off by default unless the keys chain already holds a plug-in; the guitar view when off.
    keysRigEnabled = loadFlag (Flags::keysRigEnabled, keysChain().getNumPlugins() > 0);
    updateInstrumentRouting();
    updateRigViewUi();
}

void MainComponent::loadSetlistSelection()
{
    currentSetlistIndex = presetSession.setlists().getSelectedSetlist();
    currentSongIndex = presetSession.setlists().getSelectedSong();
    // A stored setlist mode is ignored when the selected setlist no longer exists.
    setlistMode = loadFlag (Flags::setlistMode, false) &&
                  presetSession.setlists().getSetlist (currentSetlistIndex) != nullptr;
    updateModeButtons();
    updatePresetNameButton();
}

// Switches to the data of the active profile without a restart. The order matters: practice mode
// and the open windows go first, then the plug-in list and libraries are read again, and only then
// is the session restored, since it looks up its plug-ins and preset in them.
void MainComponent::reloadActiveProfile()
{
    if (appModes != nullptr)
        appModes->closePracticeForProfileReload();
    for (auto* window : {pluginManagerWindow.get(), libraryManagerWindow.get()})
        if (window != nullptr)
            window->setVisible (false);

    pluginManager.reloadPluginList();
    presetSession.presets().reloadFromDisk();
    presetSession.setlists().reloadFromDisk();
    if (appModes != nullptr)
        appModes->reloadJamLibrary();
    closeControlsWindowsForProfileReload();
    ShortcutManager::load();
    audioEngine.midiManager.reload();
    audioEngine.reloadAudioSettings();
    // Outside start-up startupPending is false, so the chain is loaded and the marker closed
    // before this returns, and the keys setting below sees the finished chain.
    restoreLastSession();
    loadKeysRigSetting();

    // Reads the selection from the setlists reloaded above, so it cannot move ahead of them.
    loadSetlistSelection();
    refreshSetlistSongBox();

    applySavedPanelStates();
    jamWindowVisible = loadFlag (Flags::riffVisible, false);
    if (appModes != nullptr)
    {
        // After the restored metronome tempo, so that the jam's own tempo is the one that plays.
        appModes->reopenJamAfterProfileReload();
        appModes->restoreModeAfterProfileReload();
    }
    updateStatusLabel (true);
    fitToChainContent();
}

#pragma once

#include "core/UiFlags.h"
#include "engine/AudioEngine.h"
#include "engine/LiveSceneTracker.h"
#include "engine/PluginManager.h"
#include "engine/TickSchedule.h"
#include "engine/rig/RigPreset.h"
#include "chain/PluginChainComponent.h"
#include "help/FeedbackPrompt.h"
#include "controls_window/ShortcutDispatch.h"
#include "look/LevelMeter.h"
#include "look/SpectrumView.h"
#include "main/JamWindow.h"
#include "main/PanelPlace.h"
#include "main/PresetBar.h"
#include "main/PresetSession.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class AppModes;
class ControlsComponent;
class LibraryManagerComponent;
class SetupWindows;
class HelpWindows;
class SettingsComponent;
class UtilityWindow;
class MetronomeComponent;
class RecorderComponent;
class TunerComponent;

// The content of the main window in PLAY mode: it owns the preset and setlist stores, the session
// writer, the header controls, the preset bar with its scene buttons and the two chain panels, and
// wires them to the engine. Presets replace the whole rig at once; scenes change only the slots
// whose stored settings differ; every change of the live rig is written as the last session.
// Message thread only, apart from the plug-in listener callbacks.
class MainComponent : public juce::Component,
                      public juce::Timer,
                      public juce::ChangeListener,
                      public juce::AudioProcessorListener,
                      public juce::AudioProcessorParameter::Listener
{
public:
    enum class AppMode
    {
        Play = 0,
        Practice = 1,
        Jam = 2
    };

    enum class RigView
    {
        guitar = 0,
        keys = 1
    };

    // A scene letter or the preset name of the preset bar: a popup-menu click never presses it,
    // it opens the button's context menu instead.
    using SceneBarButton = PresetBar::SceneBarButton;

    // The scene snapshots of one guitar slot, kept beside the live chain in slot order.
    using LiveSlotScenes = LiveSceneTracker::SlotScenes;

    // The header's tool panels; each keeps an empty card until its panel is given.
    enum class ToolPanel
    {
        metronome = 0,
        tuner = 1,
        recorder = 2
    };

    // What the main component asks of the application shell above it: the interface preferences,
    // the window it sits in and the crash-recovery marks. A hook left empty means the default.
    struct ShellHooks
    {
        std::function<bool (const char* key, bool defaultValue)> loadFlag;
        std::function<void (const char* key, bool value)> saveFlag;
        // The metronome's sound, level and tempo, read into and written from the engine.
        std::function<void (Metronome&, Transport&)> loadMetronomePreferences;
        std::function<void (const Metronome&, const Transport&)> saveMetronomePreferences;
        std::function<void (int width, int height)> setBaseSize;
        std::function<void()> updateMaximiseGlyph;
        std::function<void (bool pinned)> setPinnedOnTop;
        std::function<bool()> isPinnedOnTop;
        std::function<void()> beginRestore;
        std::function<void()> endRestore;
        std::function<bool()> startsInSafeMode;
        // The main window's interface factor, and the side windows' preferences.
        std::function<float()> mainWindowScale;
        JamWindow::Preferences sideWindowPreferences;
        // Crash recovery and reports of the previous run (empty: none).
        std::function<bool()> safeModeAfterFailedLaunches;
        std::function<bool (juce::String& crashedModule)> takeCrashedModule;
        std::function<bool (const juce::String& module, const juce::PluginDescription&)>
            moduleBelongsToPlugin;
        std::function<bool()> restoreWasInterrupted;
        std::function<juce::File()> finishPendingReport;
        std::function<void (const juce::File& report)> emailReport;
        // REPORT A PROBLEM's report of this run; and whether the daily update check may run.
        std::function<juce::File()> writeDiagnosticReport;
        std::function<bool()> automaticUpdateChecks;
        // The web site the update check and the feedback form talk to; empty: the product's.
        juce::String helpSiteRoot;
        // Sections 1 to 3 of the crash and hang reports' context: session, audio, plugins.
        std::function<void (int section, const juce::String& text)> setReportContext;
        // Dragging the window by its header.
        std::function<void (juce::Point<int> screen)> beginHeaderDrag, dragHeader;
        std::function<void()> endHeaderDrag;
        // Lets the window see for itself whether it was minimised or restored (main timer).
        std::function<void()> followWindowMinimisation;
    };

    // Preference keys of the shell's flags.
    struct Flags
    {
        static constexpr const char* miniMode = UiFlags::MiniMode.attribute;
        static constexpr const char* headerAnalyzer = UiFlags::HeaderAnalyzer.attribute;
        static constexpr const char* setlistMode = UiFlags::SetlistMode.attribute;
        static constexpr const char* showPluginSceneLetters = UiFlags::ShowPluginSceneLetters.attribute;
        static constexpr const char* keysRigEnabled = UiFlags::KeysRigEnabled.attribute;
        static constexpr const char* tunerVisible = UiFlags::TunerVisible.attribute;
        static constexpr const char* metronomeVisible = UiFlags::MetronomeVisible.attribute;
        static constexpr const char* recorderVisible = UiFlags::RecorderVisible.attribute;
        static constexpr const char* metronomeExpanded = UiFlags::MetronomeExpanded.attribute;
        static constexpr const char* tunerExpanded = UiFlags::TunerExpanded.attribute;
        static constexpr const char* recorderExpanded = UiFlags::RecorderExpanded.attribute;
        static constexpr const char* tunerMute = UiFlags::TunerMute.attribute;
        static constexpr const char* sceneGuideShown = UiFlags::SceneGuideShown.attribute;
        static constexpr const char* riffVisible = UiFlags::RiffVisible.attribute;
    };

    MainComponent (AudioEngine& engine, PluginManager& manager, bool startupPending, ShellHooks hooks = {});
    ~MainComponent() override;

    // Component
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;
    void parameterValueChanged (int, float) override;
    void parameterGestureChanged (int, bool) override;
    void timerCallback() override;

    // Start-up: restores the last session with its plug-ins opened one at a time, then calls done.
    void restoreStartupSession (std::function<void()> done);
    bool isStartupPending() const { return startupPending; }
    void setStatusText (const juce::String& text);

    // Layout
    void setHeaderAnalyzer (bool analyzer);
    void fitToChainContent();
    int getPreferredContentWidth() const { return contentWidth; }
    int getPreferredContentHeight() const;
    int getTunerPanelHeight() const;
    int getRecorderPanelHeight() const;
    int getMetronomePanelHeight() const;
    int getPresetsPanelHeight() const;
    int getPracticePanelHeight() const;
    int getModulesPanelHeight() const;
    void setMiniMode (bool mini);
    bool isMiniMode() const { return miniView; }
    bool leaveMiniModeForTool();
    void layoutStatusButton();
    juce::Point<int> getWindowButtonsLeftCentre() const;
    void setWindowButtonsRight (int x);
    void noteWindowInteraction();
    static bool isMouseButtonHeld();
    // Gives a tool panel its real component; the preferred height is of its content.
    void setToolPanel (ToolPanel which, std::unique_ptr<juce::Component> panel,
                       std::function<int()> preferredContentHeight);
    void setToolVisible (ToolPanel which, bool visible);

    // Presets
    void loadPreset (int index);
    void replaceChainFromPreset (const RigPreset& preset, juce::StringArray& unavailable);
    void loadPresetInBackground (int index);
    // Loads the named preset in the background for a page (a Practice or Jam song's link),
    // asking first when that would discard unsaved rig edits. False when no preset has the name.
    bool requestPresetLoadNamed (const juce::String& name);
    void setCurrentPresetIndex (int index);
    void reconcileCurrentPresetSelection();
    void reloadPresetLibraryIfChangedOnDisk();
    // The Jam page's choices follow the rig's scenes and the preset library.
    void refreshJamSceneChoices();
    void refreshJamPresetChoices();
    void attachPluginParamListeners();
    void detachPluginParamListeners();
    // True while index still names the preset called name (a library reload may move presets).
    bool presetIndexStillNames (int index, const juce::String& name) const;

    // Scenes
    void switchToScene (int scene);
    bool applySlotScene (int slot, int scene, bool keepState);
    bool isSceneShownOnMainUi (int scene) const;
    int firstSceneIndex() const;
    bool slotHasDistinctScenes (int slot) const;
    bool slotSceneHasOwnSettings (int slot, int scene) const;
    void ensureSlotSceneCount();
    void captureSlotSceneFromLive (int slot, int scene);
    void ensureNamedSceneSnapshots();
    void syncActiveSceneFromLive (bool seed);
    void updateSceneButtons();

    // Dirty state
    juce::MemoryBlock fingerprintCurrentState (int exclude);
    void markCleanFromCurrentState();
    // The clean mark after a session restore, keeping the edits the session held unsaved.
    void markRestoredSessionBaseline();
    bool presetModifiedForSession() const;
    void markDirty();
    void absorbTunerSideEffects();
    void refreshDirtyState();
    void updateSaveGlow();
    void updatePresetNameButton();
    void beginWatchingSlotEditor (int slot);
    void finishWatchingSlotEditor (int slot);
    void markUserEditIfChanged (int slot, bool compareState);
    void beginChainMutation();
    void flushPendingChainWork();

    // Status line, device changes and automatic mutes.
    void updateStatusLabel (bool full);
    void audioDevicesChanged();
    void releaseFirstLaunchMute();
    void reopenChosenDeviceIfBack();
    juce::TextButton& getStatusButton() { return statusButton; }

    // Start-up notices, invalid-audio notices and the crash reports' context.
    void showStartupReport();
    void showScanCrashOffer (const juce::StringArray& scanCrash, const juce::File& report);
    void showCrashReportOffer (const juce::File& report);
    void showUnreadableLibraryWarning();
    void showPluginCrashNotices();
    void showSessionNotSavedNotice();
    void updateCrashReportContext();
    juce::String crashContextSession();
    juce::String crashContextAudio();
    juce::String crashContextPlugins();
    // The setup the feedback form attaches: no paths, no owner's names in device names.
    juce::String feedbackSetupDetails();
    // Data files of this profile's stores that could not be read, in the order they are named.
    juce::StringArray unreadableDataFiles() const;

    // Restore of the last session, safe mode and the reload after a backup was restored.
    void restoreLastSession();
    void startInSafeMode();
    void reloadActiveProfile();
    // The settings page's KEYS RIG: stores the choice and shows or hides the keys rig.
    void setKeysRigEnabled (bool on);

    // Session
    RigPreset captureSession() const;
    void persistSession();
    void persistActiveProfile();
    // Writes the metronome's sound, level and tempo to the interface preferences.
    void saveMetronomePreferences() const;

    // For the shell, the tools and tests.
    AudioEngine& getAudioEngine() { return audioEngine; }
    PresetManager& getPresetManager() { return presetSession.presets(); }
    SessionWriter& getSessionWriter() { return presetSession.writer(); }
    PluginChainComponent& getGuitarChainPanel() { return guitarChainPanel; }
    PluginChainComponent& getKeysChainPanel() { return keysChainPanel; }
    ShortcutDispatch& getShortcutDispatch() { return shortcutDispatch; }
    int getCurrentPresetIndex() const { return currentPresetIndex; }
    juce::String getCurrentPresetName() const { return currentPresetName; }
    int getActiveScene() const { return sceneTracker.activeScene(); }
    juce::StringArray getSceneNames() const { return sceneTracker.sceneNames(); }
    // The four scene names for the Jam page, each with "*" when it has unsaved changes.
    juce::StringArray getJamSceneNames() const;
    bool isPresetDirty() const { return sceneTracker.isDirty(); }
    // After a load or save the dirty comparison waits while the plug-ins settle.
    bool isDirtyTrackingSettling() const { return sceneTracker.isSettling(); }
    // The main window moved or resized a moment ago and has not rested since, or docking still
    // watches the place it moved the window to, to make room for a side window.
    bool isWindowSettling() const;
    bool isLoadingPreset() const { return loadingPreset; }
    bool isBackgroundLoading() const { return backgroundLoading; }
    int getLoadGeneration() const { return loadGeneration; }
    const std::vector<LiveSlotScenes>& getLiveSlotScenes() const { return sceneTracker.slots(); }
    juce::Slider& getInputGainKnob() { return inputGainKnob; }
    juce::Slider& getOutputGainKnob() { return outputGainKnob; }
    juce::Slider& getInstrumentLevelKnob() { return instrumentLevelKnob; }
    juce::TextButton& getPresetNameButton() { return presetBar.presetNameButton; }
    juce::TextButton& getSceneButton (int scene) { return presetBar.sceneButtons[(size_t)scene]; }
    juce::TextButton& getMuteLedButton() { return muteLedButton; }
    juce::Rectangle<int> getPresetCardBounds() const { return presetCardBounds; }
    juce::Rectangle<int> getChainCardBounds() const { return chainCardBounds; }

    // The preset bar: saving, preset commands, browser menus, scene editing and setlist songs.
    void saveToCurrentPreset();
    void saveCurrentPresetInBackground();
    // The form of a new preset or of the rig saved as one; Cancel on a replace question brings it
    // back with what was typed.
    void promptToSaveAsNew (bool linkToSong, bool emptyPreset, const juce::String& name = {},
                            const juce::String& groupChoice = {}, const juce::String& newGroup = {});
    void promptSetlistSave();
    bool saveCurrentChainAsPreset (const juce::String& name);
    bool saveCurrentChainAsPreset (const juce::String& name, const juce::String& group);
    bool createEmptyPreset (const juce::String& name, const juce::String& group);
    bool isBackgroundSaveRunning() const { return presetSession.isSaving(); }
    void revertCurrentPreset();
    void linkPresetToCurrentSong (const juce::String& presetName);
    void promptToRenamePreset();
    void duplicateCurrentPreset();
    void promptToDeletePreset();
    void requestEmptyRig();
    void startEmptyRig();
    // 0 the preset page, 1 the setlist page of the library manager window.
    void openLibraryManager (int page);
    void openSceneSetup();
    void showPresetBrowser (juce::Component* target = nullptr);
    void showSetlistBrowser();
    void showPresetSelectorContextMenu();
    juce::String sceneTooltip (int scene) const;
    void promptToAddScene();
    void promptToRenameScene (int scene);
    void showSceneContextMenu (int scene);
    void promptToCopyScene (int from, int to);
    juce::String copySceneTo (int from, int to);
    juce::String nameScenes (int presetIndex, const std::vector<std::pair<int, juce::String>>& names);
    void applySceneNamesChanged (int scene);
    bool showSceneGuideOnce();
    bool jamSceneHasUnsavedChanges (int scene) const;
    void loadSong (int setlist, int song);
    bool loadSongById (const juce::String& setlistName, const juce::String& songId);
    void selectSetlist (int setlist);
    void stepSong (int delta);
    void stepPresetOrSong (int delta);
    void loadCurrentSongPresetIfClean();
    void resetSceneBank();
    void setSetlistMode (bool on);
    void setSetlistExpanded (bool expanded);
    void refreshSetlistSongBox();
    // Another page changed the setlists' songs: the preset bar takes the store's selection again.
    void followSetlistEdits();
    juce::String getPendingSongPresetName() const;
    SetlistManager& getSetlistManager() { return presetSession.setlists(); }
    bool isSetlistMode() const { return setlistMode; }
    bool isSetlistExpanded() const { return setlistExpanded; }
    int getSelectedSetlist() const { return currentSetlistIndex; }
    int getSelectedSong() const { return currentSongIndex; }
    juce::TextButton& getSavePresetButton() { return presetBar.savePresetButton; }
    juce::TextButton& getRevertPresetButton() { return presetBar.revertPresetButton; }
    juce::TextButton& getAddSceneButton() { return presetBar.addSceneButton; }
    juce::ListBox& getSetlistSongList() { return presetBar.setlistSongList; }
    // Modes, the Practice and Jam pages in their side windows, docking and opened links and files.
    AppModes& getModes() { return *appModes; }
    bool isPracticeWindowOpen() const;
    void applyAppMode (AppMode mode);
    AppMode getAppMode() const { return appMode; }
    void importPracticeRequest (const juce::String& text);
    void rewritePracticePresetLinks (const juce::String& oldName, const juce::String& newName);
    // After a preset rename: the setlist songs, Practice songs and jams linked to it follow.
    void rewritePresetLinks (const juce::String& oldName, const juce::String& newName);
    void syncSideWindowsWithMainWindow();
    void syncSideWindowsMinimised (bool minimised);
    void dockAndRevealJamIfVisible();

    static constexpr int contentWidth = 580;
    static constexpr int backgroundStepMs = 35;

    // Keys rig MIDI source, MIDI command hooks and the control-set notice.
    // The input (empty: every input) and channel (0: every channel) that play the keys chain.
    void setInstrumentMidiSource (const juce::String& deviceId, int channel);
    juce::String getKeysMidiInput() const { return keysMidiInput; }
    int getKeysMidiChannel() const { return keysMidiChannel; }
    juce::TextButton& getKeysMidiButton() { return keysMidiButton; }
    // The keys MIDI menu over the given input identifiers, and what picking its item result does.
    juce::PopupMenu createKeysMidiMenu (const juce::StringArray& identifiers) const;
    void applyKeysMidiMenuSelection (int result, const juce::StringArray& identifiers);
    void showControlSetNotice (int set);

private:
    // Construction helpers
    void setupButton (juce::TextButton& button);
    void setupToolIconButton (juce::TextButton& button, const char* icon);
    void setupPresetIconButton (juce::TextButton& button, const char* icon);
    void setupAppModeButton (juce::TextButton& button, const juce::String& text);
    void setupControlLabel (juce::Label& label, const juce::String& text);
    void setupSectionLabel (juce::Label& label, const juce::String& text);
    void setupRotaryKnob (juce::Slider& slider);
    void wireSceneTracker();
    void wireGuitarChainPanel();
    void wireKeysChainPanel();
    // The real tool panels in their cards, and the actions of keys and MIDI commands.
    void createToolPanels();
    void wireShortcuts();
    void syncTunerActive();
    juce::String currentSongTitle() const;
    void stepScene (int direction);
    void toggleMute();
    void setPanelsLoading (bool loading);

    // Background loading
    void setBackgroundPresetLoading (bool on);
    void queueBackgroundPlugin (int generation);
    // Opens the slot when it still waits for the plug-in queued as fileOrIdentifier.
    void runBackgroundStep (int slot, bool keys, const juce::String& queued);
    bool anySlotLoading();
    void finishBackgroundPresetLoad();
    // After plug-ins were opened: scene snapshots taken again, listeners re-attached, panels redrawn.
    void refreshScenesAfterLoad();
    void finishStartupRestoration();
    void showUnavailableBox (const juce::StringArray& messages);
    // The rig's input and output gains to the knobs and the engine.
    void applyRigGains (const RigPreset& rig);
    void listenToSlot (int slot);
    void stopListeningToSlot (int slot);
    void setOutputMute (bool muted);
    void updateMuteButton();
    void updateInstrumentRouting();
    void updateRigViewUi();
    // The keys rig switch and the setlist selection as the preferences and stores hold them, read
    // at start and at a profile reload (the keys rig also when start-up restoration ends).
    void loadKeysRigSetting();
    void loadSetlistSelection();
    void setRigView (RigView view);
    void requestAlignmentReset();

    // Scenes and dirty helpers
    void copyPluginParameters (int slot, juce::Array<float>& out) const
    {
        sceneTracker.copyPluginParameters (slot, out);
    }
    void persistSceneSelection();
    bool isSlotUnderEdit (const LiveSlotScenes& record, int slot, juce::uint32 now) const
    {
        return sceneTracker.isSlotUnderEdit (record, slot, now);
    }
    LiveSlotScenes* recordFor (int slot) { return sceneTracker.recordFor (slot); }
    PluginChain& guitarChain() { return audioEngine.getPluginChain(); }
    PluginChain& keysChain() { return audioEngine.keysChain; }
    bool loadFlag (const char* key, bool defaultValue) const;
    void saveFlag (const char* key, bool value) const;
    void clearAutomaticMutes();

    // Members in construction order.
    AudioEngine& audioEngine;
    PluginManager& pluginManager;
    ShellHooks shell;
    std::unique_ptr<juce::Component> feedbackWindow;
    juce::TextButton updateButton;
    bool startupPending;
    bool sessionRestoreInProgress = true;
    bool startupRestoring = false;
    bool firstLaunchMute = false, usingFallbackDevice = false, fallbackMute = false,
         muteBeforeFallback = false, reopenAttempted = false;
    juce::String statusText{"Starting audio..."};
    std::function<void()> startupCompletion;
    bool startupOutputMuted = true;
    bool backgroundLoadRequested = false;
    bool backgroundLoading = false;
    int loadGeneration = 0;
    int backgroundLoadCursor = 0;
    int pendingScene = -1;
    juce::StringArray backgroundLoadFailures;
    juce::String backgroundPresetName;
    PresetSession presetSession;
    juce::String deferredLoadName;
    bool deferredLoadInBackground = false;
    juce::Slider inputGainKnob, outputGainKnob;
    std::array<LevelMeter, 4> levelMeters;
    juce::TextButton settingsButton, pinButton;
    std::unique_ptr<juce::Component> audioSettingsWindow, settingsWindow, aboutWindow, controlsWindow,
        midiDevicesWindow, controllerSetupWindow;
    juce::TextButton managePluginsButton;
    std::unique_ptr<juce::Component> pluginManagerWindow, libraryManagerWindow;
    std::unique_ptr<SpectrumView> spectrumView;
    PluginChainComponent guitarChainPanel;
    juce::Viewport guitarChainViewport;
    PluginChainComponent keysChainPanel;
    std::vector<PluginChainComponent*> chainUndoOrder;
    juce::Viewport keysChainViewport;
    juce::TextButton guitarTabButton, keysTabButton;
    juce::TextButton guitarPathButton, keysPathButton;
    RigView rigView = RigView::guitar;
    juce::Slider instrumentLevelKnob;
    bool keysPathOn = false, guitarPathOn = true;
    juce::String keysMidiInput;
    int keysMidiChannel = 0;
    juce::TextButton keysMidiButton;
    bool keysRigEnabled = false;
    float guitarGainDb = 0.0f;
    juce::TextButton metronomeButton;
    PanelPlace metronomePanel{"Metronome"};
    bool metronomeShown = false;
    juce::TextButton tunerButton;
    PanelPlace tunerPanel{"Tuner"};
    bool tunerVisible = false, miniView = false;
    juce::TextButton recorderButton;
    PanelPlace recorderPanel{"Recorder"};
    bool recorderVisible = false;
    PanelPlace jamPanel{"Jam"};
    bool jamWindowVisible = false;
    juce::TextButton playModeButton, practiceModeButton, jamModeButton;
    AppMode appMode = AppMode::Play;
    PresetBar presetBar;
    bool setlistMode = false, setlistExpanded = false;
    int currentSetlistIndex = -1, currentSongIndex = -1;
    int currentPresetIndex = -1;
    juce::String currentPresetName;
    bool loadingPreset = false;
    bool fitPending = false;
    bool sceneFadeActive = false;
    LiveSceneTracker sceneTracker{audioEngine.getPluginChain(), audioEngine.keysChain};
    juce::Label logoLabel;
    juce::Image logoImage;
    juce::TextButton statusButton;
    juce::Label inputLabel;
    juce::TextButton muteLabelButton, muteLedButton;
    juce::Label chainSectionLabel;
    bool layoutBatch = false, fitting = false;
    juce::Rectangle<int> headerBounds, modeStripBounds, tunerCardBounds, metronomeCardBounds,
        recorderCardBounds, presetCardBounds, practiceCardBounds, chainCardBounds;
    int windowButtonsRight = 0;
    bool headerDragActive = false;
    std::unique_ptr<juce::Component> welcomeWindow;
    int keyHintTicks = 0;
    // The timer's periodic work; a window move or resize holds the live polling for a while.
    TickSchedule timerWork;
    static constexpr const char* windowSettleWait = "window settle";
    void scheduleTimerWork();
    // The docked side windows run light while the main window moves; a move is told from a
    // resize by the main window's place on the screen, which a move changes.
    bool nativeInteractionActive = false;
    juce::Point<int> windowPlaceAtRest;
    bool windowPlaceKnown = false;
    // Processors this component listens to, so it can stop listening to exactly those.
    juce::Array<juce::AudioProcessor*> listenedProcessors;
    // Owned by their cards; set once by createToolPanels.
    MetronomeComponent* metronomeTool = nullptr;
    TunerComponent* tunerTool = nullptr;
    RecorderComponent* recorderTool = nullptr;
    ShortcutDispatch shortcutDispatch{&audioEngine.midiManager};
    // The preset bar's song list model, its popup-click hook, and the write-failure messages.
    class SetlistSongListModel;
    std::unique_ptr<juce::ListBoxModel> setlistSongListModel;
    std::unique_ptr<juce::MouseListener> popupClickHook;
    void wirePresetBar();
    void wirePresetShortcuts();
    void showLibraryWriteFailure (const juce::String& title);
    bool rigHasUnsavedChanges();
    void emptyGuitarChainForSong();
    // Ends the scene fade that a scene change began, however the change ends.
    struct SceneFadeScope
    {
        MainComponent& owner;
        ~SceneFadeScope();
    };
    // Start-up restore, status line and crash context.
    bool mediaFolderMissing = false, statusFallback = false;
    bool sessionMute = false;
    juce::String lastAudioContext;
    juce::StringArray crashDisabled;
    // The restored session held unsaved edits of its preset; what the last session write said.
    bool restoredSessionModified = false, sessionWrittenModified = false;
    bool startupRestoreBegun = false, restoreMarkerOpen = false;

    // Keys rig MIDI source, MIDI command hooks and the control-set notice (MainComponent_Keys.cpp,
    // MainComponent_Tools.cpp).
    bool keysMidiChoiceMatters() const;
    void updateKeysMidiButton();
    juce::StringArray keysMidiMenuIdentifiers() const;
    void showKeysMidiMenu();
    bool undoLastChainEdit();
    std::unique_ptr<juce::BubbleMessageComponent> controlSetNotice;
    // Actions that depend on the mode, key routing to the pages, and the buttons' context menus
    // (MainComponent_Dispatch.cpp).
public:
    // One choice of a button row (PLAY/PRACTICE/JAM, PRESET/SETLIST): toggled on and in the accent
    // colour when active, dimmed when not.
    static void showChoiceState (juce::TextButton& button, bool active);

    // What the context menus' learn and library items open. An item whose target is not set is
    // left out, so a window that arrives later adds its items by setting its target.
    struct MenuTargets
    {
        std::function<void (ShortcutManager::Action)> learnKeyboardShortcut;
        std::function<void (ShortcutManager::Action)> learnMidiControl;
        std::function<void (int page)> openLibraryManager;
    };
    MenuTargets menuTargets;
    enum MenuItem
    {
        learnKeyItem = 1,
        learnMidiItem = 2,
        openManagerItem = 3,
        openSetlistManagerItem = 4
    };
    ShortcutManager::Action shortcutActionFor (const juce::Component* component) const;
    // The menus are built and applied apart from showing them, so each can be checked alone.
    juce::PopupMenu createShortcutContextMenu (ShortcutManager::Action action) const;
    void applyShortcutContextMenuResult (int result, ShortcutManager::Action action);
    juce::PopupMenu createAppModeContextMenu (const juce::Button& modeButton) const;
    void applyAppModeContextMenuResult (int result, const juce::Button& modeButton);
    void showShortcutContextMenu (juce::Component& component, ShortcutManager::Action action);
    void showAppModeContextMenu (juce::Button& modeButton);
    juce::TextButton& getModeButton (AppMode mode);
    void playActiveTransport();
    void stopActiveTransport();
    void loopActiveTransport();
    void recordActiveTransport();
    void toggleMetronomeClick();

private:
    void wireModeShortcuts();
    void registerShortcutContext (juce::Button& button, ShortcutManager::Action action);
    bool showPopupClickMenu (const juce::MouseEvent& event);
    bool isModeButton (const juce::Component* component) const;
    // States of the header's tool and pin buttons and the PRESET/SETLIST pair
    // (MainComponent_HeaderButtons.cpp).
    void updateTunerButton();
    void updateRecorderButton();
    void updateMetronomeButton();
    void updateAlwaysOnTopButton();
    // The side and tool windows that exist and the plug-in editors follow the pin; the About,
    // Welcome and feedback windows do not.
    void applyAlwaysOnTopToOpenWindows (bool onTop);
    void updateModeButtons();
    bool isPinnedOnTop() const;
    // The tool panels and the Jam window as the interface preferences say (construction, profile reload).
    void applySavedPanelStates();
    // The modes and side windows: built last, gone first, they use the members above.
    void createAppModes();
    std::unique_ptr<AppModes> appModes;

    // The settings page, the Plugin Manager and the audio settings, and the controls that open
    // them (MainComponent_Setup.cpp).
    void wireSetupWindows();
    void wireSettingsPage (SettingsComponent& page);
    std::unique_ptr<SetupWindows> setupWindows;

    // The Preset Manager and Setlist Manager window and what its pages' edits change here
    // (MainComponent_Managers.cpp).
public:
    LibraryManagerComponent* getLibraryManager() const { return libraryManager; }

private:
    void wireLibraryManager();
    void applyPresetEditsFromManager();
    void noteLibraryReloaded();
    // The window is on screen: the scene commands send the user to its scene names.
    bool libraryManagerShown() const;
    LibraryManagerComponent* libraryManager = nullptr;

public:
    // The Controls, MIDI Devices and Set Up Controller windows, the controller offer, the learn
    // items and the key-hint overlays (MainComponent_Controls.cpp).
    ControlsComponent* showControls();
    void openMidiSettings (ShortcutManager::Action action);
    void openControllerSetup (const juce::String& deviceId, const juce::String& deviceName);
    void offerControllerSetup();

private:
    void wireControls();
    // A profile switch ends a setup, a learn or a capture that began in the old profile.
    void closeControlsWindowsForProfileReload();
    // The open MIDI DEVICES page rebuilds its rows, whose switches name slots by index.
    void refreshOpenMidiDevicesPage();
    struct ControlsState;
    std::shared_ptr<ControlsState> controlsState; // shared: its type is known in one file only

public:
    // The Welcome at first start and from the settings page, and the user guide's keys
    // (MainComponent_Welcome.cpp).
    void showWelcomeIfFirstRun();
    void openWelcome();
    UtilityWindow* getWelcomeWindow() const;
    // Opens the settings page, or brings it to the front (MainComponent_AppMenu.cpp).
    void openSettings();
    // A plain click on the header's logo: the application's menu opens there.
    std::function<void (juce::Component& logo)> onLogoMenu;

private:
    bool welcomeDue() const;
    void closeWelcome (bool startPlaying);
    void wireUserGuide();
    void wireWelcomeOnSettingsPage (SettingsComponent& page);
    // The About box, the feedback form and the update check (MainComponent_Help.cpp).
    void wireHelpWindows();
    void updateUpdateButton();
    void reportProblem (SettingsComponent& page);
    std::unique_ptr<HelpWindows> helpWindows;

public:
    void openAbout();
    void openFeedback (FeedbackPrompt::Moment moment);
    void checkForUpdatesNow();
    HelpWindows* getHelpWindows() const { return helpWindows.get(); }

    // What the start-up offers' buttons open; set by the wiring of the Plugin Manager and the
    // feedback form.
    std::function<void()> openPluginManagerAndScan, openFeedbackAfterCrash;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (MainComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};

#pragma once

#include "jam/BeatProject.h"
#include "jam_window/DrumPatternBox.h"
#include "jam/RiffManager.h"
#include "jam/RiffRecorder.h"
#include "jam/UnsavedJamTake.h"
#include "jam_window/JamSessionsSidebar.h"
#include "jam_window/RiffEditorComponent.h"
#include "look/StepperSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Transport;
class Metronome;

// The JAM window's content: the song page with loop parts A and B over the drums, the
// transport, tempo, meter, count-in and drums controls, the status line, scene following and
// the jam's automatic save into the library. The main window builds one over the looper, the
// transport and the metronome, sets the owner callbacks once and attaches the jam library.
// Everything here runs on the message thread; the looper is read through its atomic getters.
class RiffRecorderComponent : public juce::Component,
                              public juce::DragAndDropContainer,
                              public juce::FileDragAndDropTarget,
                              public juce::DragAndDropTarget,
                              private juce::Timer
{
public:
    class DrumsPopover;
    class SidebarResizer;
    // The status line: kept narrow, so a message it cannot show whole is its tooltip as well.
    class StatusLabel : public juce::Label
    {
    public:
        juce::String getTooltip() override;
    };
    struct PartUndoStep
    {
        struct Part
        {
            RiffRecorder::Section section = RiffRecorder::sectionA;
            juce::HeapBlock<float> left, right;
            int length = 0;
            int bars = 4;
            int kept = 0; // the part's kept length: Undo sizes it by the rule at the tempo then
            bool hadContent = false;
            juce::String audioName; // the name the loaded jam's entry gave the part's audio
        };
        bool kind = false; // true: an overdub marker, undone by the looper's own overdub undo
        std::vector<std::unique_ptr<Part>> parts;
    };
    enum class Workspace
    {
        song = 0
    };

    RiffRecorderComponent (RiffRecorder& looper, Transport& transport, Metronome& metronome);
    ~RiffRecorderComponent() override;

    // Owner callbacks, set once after construction; each may stay empty.
    std::function<void()> onOpenJamManager;
    std::function<bool (const juce::File&, const juce::String&, const juce::String&)> onSendMixToPractice;
    std::function<void()> onMetronomeClickChanged;
    std::function<void()> onPreferredSizeChanged;
    std::function<void()> onJamTempoChanged;
    std::function<juce::StringArray()> getHostSceneNames;
    std::function<int()> getCurrentHostScene;
    std::function<juce::StringArray (const juce::String&)> getPresetSceneNames;
    std::function<void (int)> onSwitchHostScene;
    std::function<juce::StringArray()> getPresetNames;
    std::function<bool (const juce::String&)> onLoadPreset;
    std::function<juce::String()> getCurrentPresetName;
    std::function<bool (int)> onShortcut;

    // Audio files onto parts, beat files and exports (the FILE menu).
    struct FileRequest
    {
        juce::String title;
        juce::File start;
        juce::String patterns;
        bool save = false; // a save dialog that warns before it overwrites
    };
    // Shows a file dialog and answers with the chosen file, or none; empty: the system's dialog.
    std::function<void (const FileRequest&, std::function<void (juce::File)>)> chooseFile;
    static bool isAudioFile (const juce::File& file);
    bool importFileToSection (const juce::File& file, RiffRecorder::Section section);
    void chooseFileForPart (RiffRecorder::Section section);
    int sectionIndexAt (juce::Point<int> p) const;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;
    void applyLibraryBeat (RiffRecorder::Section section, const BeatProject& beat, bool saveToMyBeats);
    void chooseBeatForPart (RiffRecorder::Section section);
    void showFileMenu();
    bool hasLoopsToExport() const;
    void saveLoop();
    void saveMix();
    void sendMixToPractice();
    void confirmClearEverything();
    void clearLoops();
    juce::String loopExportName (RiffRecorder::Section section, const juce::File& folder) const;
    int dropTargetPart = -1;

    // Binds the jam library: creates the Jam Manager and makes the current state the saved one.
    void attachLibrary (RiffManager& library);

    // Transport entries of the main window.
    void handlePlay();
    void handleStop();
    void handleRecord();
    void handleLoop();
    void handleLooperAction (int action);
    bool locksMetronomePlay() const;
    bool keyPressed (const juce::KeyPress&) override;
    // Shows or hides the Jam Manager over the jam body; nothing before a library is attached.
    void showManager (bool show);
    bool isManagerShowing() const { return managerShowing; }

    // The sessions sidebar (after attachLibrary): rows and the loop tree from the library and disk.
    void refreshSidebar();
    void refreshLibraryBrowser();
    void loadSidebarEntry (bool jams, int jam);
    void showJamRowMenu (int jam);
    void promptRenameJam (const juce::String& name);
    void promptNewJamGroup (const juce::String& jamName);
    void moveJamToGroup (const juce::String& jamName, const juce::String& group);
    void confirmDeleteJam (int jam);
    // The Delete key: asks to delete the jam chosen in the list (or shown in the Jam Manager).
    bool deleteChosenJam();
    JamSessionsSidebar* getSidebar() const { return sidebar.get(); }
    // The sidebar's size factor, 0.85 to 1.5, changed by dragging its corner grip.
    float getSidebarScale() const { return sidebarScale; }
    void setSidebarScale (float scale);
    SidebarResizer& getSidebarResizer() const { return *sidebarResizer; }
    // The sidebar's panel on screen (in this component's space); empty without a library.
    juce::Rectangle<int> sidebarPanelBounds() const;

    // Scene following and the jam's life with the main window.
    void refreshHostSceneChoices();
    void refreshHostPresetChoices();
    // After the library's links to a renamed preset were rewritten: the window shows the new name.
    void followPresetRename (const juce::String& oldName, const juce::String& newName);
    void openOnPreset (const juce::String& preset);
    // Offers to save a beat from a beat-import link into My Beats, renaming it when the name is taken.
    void importWebBeat (const BeatProject& beat);
    void noteJamLeft (const juce::String& preset);
    bool pollJamAutoSave (juce::uint32 now, bool force);
    // At the quit: the jam is saved, or a take it cannot save is kept in the profile, to be offered
    // back when the window next gets its library.
    void saveJamAtQuit();
    void resetJamAutoSaveBaseline();
    bool startNewJam();
    void libraryLoadCompleted();
    // Before the library is read again from a restored backup: the tempo, meter and bars the take
    // was recorded with, which the restored session's tempo would replace.
    void noteTakeBeforeLibraryReload();
    // After the library was read from a restored backup: the loaded jam is opened again as the
    // library now holds it, or forgotten when it has no such jam; nothing of the live state is saved
    // into the restored library. A take kept as a new jam stays unsaved, so it is saved as any is;
    // so is a take that was in no file when the restore began, whatever its restored jam holds.
    void reopenJamFromReloadedLibrary();
    void captureJamSetup (RiffManager::Jam& jam) const;
    void restoreJamSetup (const RiffManager::Jam& jam);
    void syncLoadedJamTempoToLibrary();
    void syncLoadedJamBarsToLibrary();
    juce::String unlinkedPresetNote() const;
    // The clock value of the latest automatic-save poll: a test waits on it to know a save had its
    // chance.
    juce::uint32 getLastAutoSavePoll() const { return lastAutoSavePoll; }

    // Sizes for the side window.
    int getPreferredContentHeight() const;
    int getPreferredContentWidth() const;
    int getMinimumContentWidth() const;
    // While the window sizes itself for bars that no bars box asked for (a tempo's, a meter's, a
    // take's, a load's, Undo's): it keeps its width, so the transport stays under the pointer. The
    // Jam Manager covers the transport and takes a width of its own.
    bool keepsWindowWidth() const { return windowWidthKept && !managerShowing; }
    // The LOOPS tree's open rows (30 px each) may make the window taller than its preferred height.
    int getMaximumContentHeight() const { return getPreferredContentHeight() + extraHeightForLoops(); }
    bool allowsVerticalWorkspaceGrow() const;
    int extraHeightForLoops() const;
    int loopTreeContentHeight() const;
    // The room the LOOPS tree has in a window of that height, below the sidebar's fixed rows.
    static int sidebarLoopsViewportHeight (int height) { return height < 147 ? 0 : height - 146; }
    int getPixelsPerBar() const;
    int sectionPixelWidth (RiffRecorder::Section section) const;
    void setDockedPanelTopInset (std::optional<int> inset);

    // Operations the controls run (public so that the main window and tests reach them alike).
    void updateFromState();
    void refreshWavePeaks();
    void setLoopMode (bool looper);
    void tapTempo (double milliseconds);
    void pressSongRec();
    void pressLoopRec (RiffRecorder::Section section);
    void pressLoopPlay (RiffRecorder::Section section);
    void setFormHasSectionB (bool twoLoops);
    bool undoLastJamEdit();
    bool canUndoJamEdit() const;
    bool copyPart (RiffRecorder::Section from, RiffRecorder::Section to);
    // saveAtOnce: the jam's files follow at once (a CLEAR in the Jam Manager, which shows them).
    void clearPart (RiffRecorder::Section section, bool saveAtOnce = false);
    void setPartName (RiffRecorder::Section section, const juce::String& name);
    void setSceneAssignment (RiffRecorder::Section section, int scene);
    void showDrumsPopover();
    juce::PopupMenu createDrumKitMenu() const;
    void applyDrumKitMenuSelection (int itemId);
    bool isCapturingAny() const;
    juce::String partName (RiffRecorder::Section section) const;
    juce::String audioPartName (RiffRecorder::Section section) const;
    juce::String getStatusText() const { return statusLabel.getText(); }
    const std::vector<PartUndoStep>& getUndoSteps() const { return undoSteps; }
    RiffEditorComponent* getJamManager() const { return jamManager.get(); }
    double getSceneSwitchLatencyMs() const { return sceneSwitchLatencyMs; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

    // Runs one tick of the 30 Hz timer (the timer calls it; a screenshot can too).
    void tick() { timerCallback(); }

    // Children, reachable by the window's tests and the screenshot sheet by their member names.
    juce::TextButton songTabButton, looperTabButton, oneLoopButton, twoLoopsButton, fillsButton;
    juce::ComboBox barsBoxA, barsBoxB;
    DrumPatternBox patternBoxA, patternBoxB;
    juce::ComboBox sceneBoxA, sceneBoxB;
    juce::Label transportLabel;
    juce::TextButton kitButton, loopButton, drumsButton, sessionsButton, doneButton;
    juce::TextButton freeRecButtonA, freePlayButtonA, freeRecButtonB, freePlayButtonB, partNameButtonA,
        partNameButtonB, countInButton;
    juce::Label countInLabel;
    juce::TextButton undoButton, playButton, stopButton;
    juce::Slider loopLevelSlider;
    juce::Label loopLevelLabel;
    juce::Slider kitLevelSlider;
    juce::Label fileLabel, drumsLabel, loopCountLabel, tempoLabel;
    StatusLabel statusLabel;
    juce::TextButton songRecButton;
    juce::ComboBox meterBox;
    juce::Label jamNameLabel;
    juce::TextButton fileMenuButton, tapButton, closeModeButton;
    StepperSlider tempoStepper;
    bool drumsPanelOpen = false;
    bool importDialogOpen = false;
    DrumsPopover* drumsPopover = nullptr;

private:
    friend class DrumsPopover;
    using Section = RiffRecorder::Section;

    void timerCallback() override;
    void setupUnitLabel (juce::Label& label, const juce::String& text);
    void setupRotary (juce::Slider& slider);
    void syncWorkspaceButtons();
    void applyControlVisibility();
    void updateFillsButton();
    void syncJamNameLabel();
    void syncMetronomeBeatFollow();
    void layoutStatusLabel();
    void syncFormButtons();
    void releaseOwnedMetronomeClick();
    void updatePartButtons (Section section);
    void updateStatusText (bool hasA, bool hasB, const juce::String& note);
    void setStatus (const juce::String& text, juce::Colour colour);
    void showBeatSaveOutcome (const juce::Result& outcome);
    void openFileDialog (const FileRequest& request, std::function<void (juce::File)> answer);
    void repaintDropLanes();

    // Exports.
    // what: the action as the refusal names it ("export loops") while the media folder is away.
    void withJamExportFolder (const juce::String& what, std::function<void (juce::File)> action);
    void exportIntoFolder (const juce::String& name, const juce::String& what,
                           std::function<void (juce::File)> action);
    bool refuseExportWhileMediaMissing (const juce::String& what);
    void saveLoopsInFolder (const juce::File& folder);
    void exportLoopPart (Section section, const juce::File& folder, std::function<void()> then);
    void promptSaveMix (const juce::File& folder);
    void sendMixInFolder (const juce::File& folder);
    void removeEmptyExportFolder (const juce::File& folder);

    // Transport.
    void beginOrStopCapture();
    bool isCaptureSelectionValid() const;
    void startOwnedCountInClick();
    void pressPartRec (Section);
    void pressPartLoop (Section);
    void pressFreeRec (Section);
    void pressFreePlay (Section);
    void pressFreeLoopSwitch (Section);
    void switchFreeLoop (Section);
    void syncFreeArmsToTrack();
    void syncKeyHints();
    void refreshAndFocus();

    // Editing.
    void pushPartUndo (std::initializer_list<Section> sections);
    void restoreAudioName (Section section, const juce::String& name);
    void pushOverdubUndo();
    void trimUndo();
    void notifyPreferredSizeIfNeeded();
    void showPartNameMenu (Section);
    void showWaveformMenu (Section);
    bool seekFromWaveClick (juce::Point<int> p);

    // Scenes.
    void pollHostSceneFollow();
    void followSectionScene (int section);
    void forgetFollowedScene();

    // Waveforms.
    bool isTakeRecording (int section) const;
    void updateWaveScales (juce::uint32 now);
    float contentWaveReference (int section) const;
    static float wavePeakOf (const float* values, int count);

    // Painting.
    void paintLoopLane (juce::Graphics&, int section, juce::Rectangle<int> column, juce::Rectangle<int> wave,
                        bool songPage);
    void paintFormMeter (juce::Graphics&, juce::Rectangle<int> area, int bars, int beatsPerBar, bool active,
                         bool roundLeft, bool roundRight, float progress);
    static void paintWavePeaksInBounds (juce::Graphics&, juce::Rectangle<float> area, const float* peaks,
                                        int count, juce::Colour top, float reference,
                                        std::optional<juce::Colour> bottom);
    juce::Colour partOutlineColour (int section) const;
    juce::Colour laneStateColour (int section) const;

    // Layout.
    void layoutJamBody (juce::Rectangle<int> body, int widthA, int widthB);
    void layoutFreeBody (juce::Rectangle<int> body, int widthA, int widthB);
    void layoutLooperBar (juce::Rectangle<int> bar, bool songVariant);
    int sceneBoxWidthFor (const juce::ComboBox& box, int available) const;

    // Jam library.
    RiffManager::Jam currentJam() const;
    static juce::String jamSetupKey (const RiffManager::Jam& jam);
    int loadedJamIndex() const;
    // Applies a Jam Manager edit of the loaded jam, held while a take is captured: only what the
    // Manager changed in its entry, over the looper's and the window's state.
    void applyManagerEditAfterCapture();
    void applyJamEdit (const RiffManager::Jam& before, const RiffManager::Jam& after);
    void applySetupEdit (const RiffManager::Jam& before, const RiffManager::Jam& after);
    // The loaded jam's entry as the window last loaded, saved or wrote it.
    void noteLoadedJamEntry();
    // The tempo and meter the jam plays at. They follow the transport while the window shows; a
    // tempo set while it is hidden (metronome panel, TAP, Practice) belongs to what plays there.
    struct JamTempo
    {
        double bpm = 120.0;
        int numerator = 4, denominator = 4;
    };
    JamTempo jamTempo() const;
    void noteJamTempo();
    void returnToJamTempo();

    RiffRecorder& looper;
    Transport& transport;
    Metronome& metronome;

    Workspace workspace = Workspace::song;
    juce::StringArray partNames{"Verse", "Chorus"};
    bool leadIn = true;
    int meterId = -1;
    juce::Component::SafePointer<juce::CallOutBox> drumsCallout;

    bool wasCapturing = false, suppressAutoPlay = false;
    int barsShownA = -1, barsShownB = -1, patternShownA = -1, patternShownB = -1, sizedBarsA = -1,
        sizedBarsB = -1;
    // The bars each part's box asked for, until the window has sized itself for a change of bars.
    std::array<int, 2> barsAskedInBox{};
    // Whether each part played only the first 12 bars of its take at the last state update.
    std::array<bool, 2> partPlaysPartOfTake{};
    bool windowWidthKept = false;
    int partSceneA = -1, partSceneB = -1, followedSection = -1, followedScene = -2;
    double sceneSwitchLatencyMs = 10.0;
    int earlySwitchSection = -1;
    bool refreshingSceneChoices = false, hostScenesAvailable = false;
    std::vector<double> tapTimes;
    bool keyHintsShown = false, beatFollowShown = false;

    juce::Rectangle<int> laneColumn[2], waveBox[2], formStrip[2], lanePanel, controlRow[2], statusArea,
        headerDivider, nameDivider, transportSeparators[3];
    std::array<float, 128> contentPeaks[2]{}, recordingPeaks[2]{};
    bool hasContentPeaks[2]{}, hasRecordingPeaks[2]{};
    struct WaveScale
    {
        float takeScale = 0.4f, takeTarget = 0.4f;
        bool wasTakeRecording = false;
        juce::uint32 takeEndedAt = 0;
        float scaleAtTakeEnd = 0.4f, heldScale = 0.0f, heldReference = 0.0f;
        float transitionFrom = 0.0f, transitionTo = 0.0f;
        juce::uint32 transitionStart = 0;
        bool transitionActive = false;
    } waveScale[2];
    float lastContentLevel = 0.0f;
    juce::uint32 lastScaleUpdate = 0;
    juce::Colour outlineShown[2];

    std::vector<PartUndoStep> undoSteps;
    bool reloadKeepsUndo = false; // DONE reloading the loaded jam
    PartUndoStep pendingCaptureStep;
    bool ownsMetronomeClick = false;
    bool managerShowing = false;
    std::vector<juce::Component::SafePointer<juce::Component>> hiddenByManager;
    std::unique_ptr<RiffEditorComponent> jamManager;
    std::unique_ptr<JamSessionsSidebar> sidebar;
    int sidebarWidth() const;
    void attachSidebar();
    void layoutSidebar();
    void sidebarScaleChanged();
    std::unique_ptr<SidebarResizer> sidebarResizer;
    float sidebarScale = 1.0f;
    RiffManager* library = nullptr;
    double lastSeenBpm = 120.0;
    JamTempo shownTempo;
    bool wasShowing = false;
    juce::uint32 lastAutoSavePoll = 0;
    juce::uint32 tempoWriteDue = 0;
    bool managerEditPending = false;
    bool keepRigOnLoad = false;
    // What the loaded jam's entry held when the window last loaded, saved or wrote it: a Manager
    // edit is what differs from it. Empty storage id and name: not known.
    RiffManager::Jam loadedJamEntry;
    RiffManager::Jam takeBeforeReload;
    bool takeNotedBeforeReload = false;
    bool takeUnsavedBeforeReload = false;
    int dockedTopInset = 4;

    juce::String baselineKey, lastSeenKey;
    int baselineGeneration = 0, lastSeenGeneration = 0;
    juce::uint32 autoSaveDue = 0;
    // Parts the user emptied here since the last load or save (bit 1 A, bit 2 B): only their files
    // go with the next save; a file found beside a part that was never emptied here stays.
    int emptiedParts = 0;
    juce::String autoSaveFailure; // shown on the status line until a save succeeds
    // The take kept at an earlier quit that the looper now holds: it goes once a save succeeds.
    std::optional<UnsavedJamTake::Kept> offeredTake;
    void offerTakeKeptAtQuit();
    bool inJam = false, openedOnce = false;
    juce::String presetAtLeaving;
    juce::String exportJamName;
    juce::File createdExportFolder;
    juce::uint32 statusHeldUntil = 0; // a message set by setStatus shows until then
    bool statusOverCapture = false;   // it came while a capture ran, which it may stand over
    std::shared_ptr<juce::FileChooser> activeChooser;

    JUCE_DECLARE_WEAK_REFERENCEABLE (RiffRecorderComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RiffRecorderComponent)
};

// The grip at the sessions sidebar's bottom-right corner: dragging it right or down makes the
// sidebar bigger, left or up smaller; a double-click returns it to its normal size. The scale is
// saved when the drag ends.
class RiffRecorderComponent::SidebarResizer : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit SidebarResizer (RiffRecorderComponent& owner);

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    bool isHovered() const { return hovered; }
    bool isDragging() const { return dragging; }

private:
    RiffRecorderComponent& owner;
    float dragStartScale = 1.0f;
    bool hovered = false, dragging = false;
};

// The drums call-out's content: it borrows the window's kit button, kit level and fills switch
// while it is open and hands them back when it closes.
class RiffRecorderComponent::DrumsPopover : public juce::Component
{
public:
    explicit DrumsPopover (RiffRecorderComponent& owner);
    ~DrumsPopover() override;
    void resized() override;

    RiffRecorderComponent& owner;
    juce::Label headingLabel, kitLabel, levelLabel, fillsLabel;
    bool detached = false;
};

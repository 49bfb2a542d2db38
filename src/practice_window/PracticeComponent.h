#pragma once

#include "journal/PracticeJournal.h"
#include "journal_window/JournalTimerPanel.h"
#include "journal_window/PracticeJournalComponent.h"
#include "practice/PracticeLibrary.h"
#include "practice/PracticePlayer.h"
#include "practice_window/WaveformCache.h"
#include "practice_window/PracticeShortcuts.h"
#include "practice_window/PracticeCatalogView.h"
#include "practice_window/PracticeViewCards.h"
#include "look/StepperSlider.h"
#include "storage/SetlistManager.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
#include <functional>
#include <optional>
#include <vector>

// The whole PRACTICE user interface: the song library, the song list, the Practice Manager, the
// player with its waveform, loop and markers, and the steppers. The owner places it either as the
// compact panel of the main window or as the content of the full Practice window, and reaches it
// only through the callbacks below and the public operations.
class PracticeComponent : public juce::Component,
                          public juce::FileDragAndDropTarget,
                          public juce::TextDragAndDropTarget,
                          public juce::ListBoxModel,
                          public juce::Timer,
                          public juce::ChangeListener,
                          private juce::ComponentListener
{
public:
    class StarRating;
    class Waveform;
    class SongRow;
    class SidebarResizer;

    // The lesson, tab and PDF link controls: a right click opens the link menu, never the link.
    enum class LinkKind
    {
        lesson = 0,
        tab = 1,
        pdf = 2
    };
    class LinkButton : public juce::TextButton
    {
    public:
        std::function<void()> onContextClick;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
    };
    class LearnCard : public juce::Button
    {
    public:
        explicit LearnCard (bool tabCard);
        void setText (bool hasLinkNow, const juce::String& titleNow, const juce::String& subtitleNow);
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paintButton (juce::Graphics&, bool over, bool down) override;

        std::function<void()> onContextClick;
        const bool isTabCard;
        bool hasLink = false;
        juce::String title, subtitle;
    };

    // Stands over the Manager's form while no song is chosen, whose disabled fields have nothing to
    // edit: it shows a hint, and a click there takes the keyboard focus so that typing reaches no
    // shortcut of the window. It leaves open the controls that still act without a song.
    class NoSongCover : public juce::Component
    {
    public:
        NoSongCover();
        // Areas in the cover's own coordinates that it neither paints nor takes clicks in.
        void setOpenings (const juce::RectangleList<int>& areas);
        void paint (juce::Graphics&) override;
        bool hitTest (int x, int y) override;
        void mouseDown (const juce::MouseEvent&) override;
        bool keyPressed (const juce::KeyPress&) override;

    private:
        juce::RectangleList<int> openings;
    };

    explicit PracticeComponent (PracticePlayer& player);
    ~PracticeComponent() override;

    // Owner callbacks, set once after construction; every call site skips an empty one.
    std::function<juce::StringArray()> getPresetNames;
    std::function<juce::StringArray()> getHostSceneNames;
    std::function<int()> getCurrentHostScene;
    std::function<std::vector<SetlistManager::Setlist>()> getSetlists;
    std::function<bool (const juce::String&)> onLoadPreset;
    std::function<void (int)> onSwitchHostScene;
    std::function<void()> onOpenManagerWindow;
    std::function<void()> onOpenFullWindow;
    std::function<void()> onCloseWindow;
    std::function<void()> onReturnToMain;
    std::function<void()> onPreferredSizeChanged;
    std::function<void (const juce::String&)> onLoadedSongChanged;
    // The page removed, moved, added or reordered songs of a setlist in the store.
    std::function<void()> onSetlistSongsChanged;
    std::function<bool (int)> onShortcut;
    std::function<bool (bool)> onSetClickEnabled;
    std::function<void (int, int, int)> onSetTempoAndMeter;
    std::function<void()> onTimerChime;

    // The shortcut table and key hints of the controls subsystem, installed by the owner.
    PracticeShortcuts shortcuts;

    // Public operations of the owner (message thread).
    void bindSetlists (SetlistManager& manager);
    void setCompactMode (bool compact);
    void initialise();
    void save();
    // The profile was replaced under the page (a restored backup): it stops and never writes
    // again, so that its files stay the restored ones when the page goes.
    void leaveProfile();
    void showManager (bool show);
    void showJournal (bool show);
    void setDockedPanelTopInset (std::optional<int> inset);
    bool hasBackingTrack() const;
    bool loadedSongHasPresetLink() const;
    void rewritePresetLink (const juce::String& oldName, const juce::String& newName);
    // The media folder moved: the songs follow their tracks and PDFs, and the loaded track plays
    // on from its new place.
    void followMovedMedia (const juce::File& from, const juce::File& to);
    // Web loops opened as links or .tonvik-practice files: read, then offered in the import dialog.
    void importWebLink (const juce::String& link);
    void importWebFile (const juce::File& file);
    void importWebLoop (const PracticeWebLoop& loop);
    void showWebImportError (const juce::String& message);
    // A jam's mix as a new song (not selected, in no setlist); its id, or empty when nothing was added.
    juce::String addJamMix (const juce::File& mixFile, const juce::String& jamName,
                            const juce::String& presetName);
    // Songs from the catalogue and from the preset bar's setlists.
    void addCatalogSong (const LearningSong& catalogSong);
    void loadSetlistEntry (const juce::String& setlistName, const SetlistManager::Song& entry);
    void handlePlay() { togglePlay(); }
    void handleStop();
    void handleLoop();

    // Song list, details, setlists.
    void selectSong (int index);
    void populate();
    void refreshList();
    void refreshFilters();
    void syncSidebar();
    void syncSharedSongs();
    void toggleFavorite (const juce::String& songId);
    void promptDeleteSong (const juce::String& songId);
    void moveSelectedSong (int step);
    void addNewSong();
    void showSetlistEntries();
    void showSetlistDropdown();
    void chooseSetlist (const juce::String& songId, bool move, const juce::String& fromSetlist,
                        juce::Component* target);
    void assignSetlist (const juce::String& songId, const juce::String& setlistName,
                        const juce::String& fromSetlist);
    void toggleSetlist (const juce::String& songId, const juce::String& setlistName);
    void promptNewSetlist (const juce::String& songId, const juce::String& fromSetlist);
    void showSongMenu (const juce::String& songId, juce::Component* target);
    void applySongMenuResult (int result, const juce::String& songId, const juce::StringArray& memberships,
                              const juce::String& currentSetlist);
    PracticeSong* song();
    const PracticeSong* song() const;

    // The practice journal: routine exercises in the player, song practice in the log.
    void initialiseJournal();
    void cueExerciseSong (const JournalRoutine::Step& step);
    void playExerciseSong (bool play);
    void addSongToRoutine (const juce::String& songId, const juce::String& routineId);
    void addRoutineItems (juce::PopupMenu& songMenu);
    bool applyRoutineMenuResult (int result, const juce::String& songId);
    // Logs seconds of practice on a song, unless a routine exercise on the timer logs its own.
    void logSongPractice (const PracticeSong& song, double seconds);
    bool timerRunsExercise() const;
    void saveJournal();

    // Loading, transport and the tick.
    void loadAudio (bool keepView);
    void loadSelectedPlayback();
    void queueLinkedPreset();
    void loadPendingPreset();
    void commitManagerSelection();
    bool ensureStartSection();
    void refreshSections();
    void togglePlay();
    void scheduleTempoKey();
    void applyTempoKey();
    // A tempo or key change still waiting to be applied belongs to the song the sliders show: a
    // refresh or a save before it is due keeps it there. With reload the track of the song still
    // chosen is loaded again at once, as the wait would have done.
    void applyPendingTempoKey (bool reload);
    void rememberWaveformView();
    void syncLoop();
    void pressLoopStart();
    void pressLoopEnd();
    void pressLoopToggle();
    void clearLoop();

    // Sections and markers.
    bool sceneIsNamed (int scene) const;
    juce::String sceneName (int scene) const;
    juce::Colour sectionColour (int scene) const;
    double markerTime (double fallback) const;
    void selectSection (int index, bool apply);
    void addMarker (double time, bool prompt);
    void promptAddSection (double time);
    void nameSection (int index);
    int moveMarker (int index, double time);
    void deleteMarker (int index);
    void showMarkerMenu (int sectionIndex, juce::Point<int> screenPosition);
    void applyMarkerMenuSelection (int sectionIndex, int itemId);
    void placeBesideMarker (juce::Component& dialog, double time);
    void showWaveformMenu (double time, juce::Point<int> screenPosition);
    void clearAudio();
    void clearPdf();

    // Dropped and chosen files and links.
    void attachUrl (const juce::String& url);
    void attachAudio (const juce::File& file);
    void attachPdf (const juce::File& file);
    void clearWebLink (bool lesson);
    void showLinkMenu (LinkKind kind, juce::Component* target);
    void chooseFile (bool pdf);

    // Lesson, tab and PDF links, and the time spent working from them.
    void openLearningLink (bool lesson);
    bool openWebUrl (const juce::String& text);
    bool openPdfFile();
    void startLinkPractice();
    void stopLinkPractice();
    void tickLinkPractice (double seconds);
    bool showsLearnCards() const;
    void layoutLearnCards();
    void updateLearnCards();
    void searchForSong (bool lesson);
    void openLinkField (juce::TextEditor& field, const juce::String& label);

    // Saved web loops.
    bool openSavedWebLoop();
    void addWebLoopMenuItems (juce::PopupMenu& menu, const juce::String& songId);
    bool handleWebLoopMenu (int itemId, const juce::String& songId);

    // Layout.
    int sidebarWidth() const;
    int contentX() const;
    int contentW() const;

    // juce::Component
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    // Drops: only noted here, the import of dropped files and links comes with the links.
    bool isInterestedInFileDrag (const juce::StringArray&) override;
    void filesDropped (const juce::StringArray&, int, int) override;
    void fileDragEnter (const juce::StringArray&, int, int) override;
    void fileDragExit (const juce::StringArray&) override;
    bool isInterestedInTextDrag (const juce::String&) override;
    void textDragEnter (const juce::String&, int, int) override;
    void textDragExit (const juce::String&) override;
    void textDropped (const juce::String&, int, int) override;
    // The highlight while a file or link the page takes is dragged over it.
    void showDropHighlight (bool on);
    // Where the track or PDF chooser opens.
    juce::File chooserStartFolder (bool pdf) const;

    // juce::ListBoxModel
    int getNumRows() override;
    juce::String getNameForRow (int row) override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void deleteKeyPressed (int lastRowSelected) override;
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;

    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    static void drawStars (juce::Graphics&, juce::Rectangle<float> box, int rating);

private:
    // A badged transport button enabled or disabled: its key badge comes or goes as a whole.
    void componentEnablementChanged (juce::Component&) override;
    void configureControls();
    void configureLinkControls();
    void configureTextEditor (juce::TextEditor&, const juce::String& placeholder, const juce::Font&,
                              int indent);
    void songFieldsEdited();
    // Applies to the song the details show what was typed or picked there that it lacks yet.
    void applyDetailEdits();
    void presetChosen();
    // The setlists get the fields that changed alone: a rename there whose change message has not
    // come yet stays.
    void pushSharedEdits (const PracticeSong& before, const PracticeSong& after);
    void updateTransportState();
    void followSections (double dt);
    juce::Component* topWindow() const;
    bool isSetlistFilter() const;
    juce::String filterSetlistName() const;
    void layoutCompact();
    void layoutFull();
    void layoutSidebar();
    void layoutManager (juce::Rectangle<int> form);
    // Where the no-song cover leaves the form usable, in the cover's coordinates.
    juce::RectangleList<int> noSongOpenings() const;
    juce::Rectangle<int>
    layoutPlaybackControls (juce::Rectangle<int> area, int captionHeight, int controlHeight, int gap,
                            std::initializer_list<std::tuple<juce::Label*, juce::Component*, int>> controls);
    void placeSubtitleAndStatus (juce::Rectangle<int> row);
    // Reads a web loop with the reader given, then offers it or shows the reading error.
    void importWebLoopFrom (const std::function<bool (PracticeWebLoop&, juce::String&)>& read);
    void edited() { dataDirty = true; }

public:
    // Members in construction order; destruction runs in reverse.
    juce::Component sidebarPanel;
    std::unique_ptr<SidebarResizer> sidebarResizer;
    PracticePlayer& player;
    PracticeLibrary library;
    SetlistManager* setlistManager = nullptr;

    PracticeJournal journal;
    LearningPathsComponent songExplorer;
    PracticeJournalComponent journalPage{journal};
    JournalTimerPanel timerPanel{journal};
    juce::StringArray songMenuRoutineIds;
    juce::TextButton journalButton{"JOURNAL"};
    bool journalShown = false;
    juce::TextButton songExplorerButton{"ZEDE DIZOZORA"};
    juce::TextEditor tuningEditor;

    juce::AudioFormatManager formatManager;
    WaveformCache thumbnailCache;
    juce::AudioThumbnail thumbnail;
    std::unique_ptr<Waveform> waveform;
    juce::ListBox songList{"Practice songs", this};

    juce::TextEditor songSearch, titleEditor, artistEditor, setlistEditor, lessonLinkEditor, tabLinkEditor,
        notesEditor;
    juce::ComboBox songFilter, presetBox;
    std::unique_ptr<StarRating> progressStars;
    juce::TextButton managerButton, windowToggleButton, doneButton, setlistButton;
    juce::Label titleLabel, subtitleLabel;
    juce::TextButton sidebarToggle, addSongButton, removeSongButton, moveUpButton, moveDownButton,
        chooseAudioButton, choosePdfButton;
    LinkButton openPdfButton, openLessonButton, openTabButton;
    juce::TextButton removeLessonLinkButton, removeTabLinkButton, removePdfButton, searchLessonButton,
        searchTabButton;
    juce::TextButton playButton, stopButton, loopButton, loopStartButton, loopEndButton, clearLoopButton,
        addMarkerButton, fitButton;
    StepperSlider tempoSlider, keySlider, levelSlider;
    juce::Label practiceHeading, statusLabel, trackLabel, pdfLabel, tempoLabel, keyLabel, levelLabel;
    NoSongCover noSongCover;

    // Plain state.
    std::vector<int> visibleRows;
    int selectedIndex = -1;
    int currentSection = -1;
    int activeSection = -2;
    int dataSaveTicks = 0, practiceSaveTicks = 0;
    juce::String pendingPresetSongId, pendingPresetName;
    juce::String loadedSongId, loadedAudioPath;
    juce::String lastLinkedPreset;
    double resumePosition = 0.0;
    juce::uint32 tempoKeyDue = 0;
    bool updatingControls = false;
    // The song the details show, and what each of its editors and the preset box held when the
    // song last had it: one that differs holds an edit whose change message has not come yet.
    juce::String detailsSongId;
    std::array<juce::String, 7> detailsText;
    int detailsPresetId = 0;
    bool dataDirty = false;
    bool stepperDragging = false;
    bool linkedPresetMissing = false;
    bool practiceTimeDirty = false;
    bool managerShown = false;
    bool sidebarCollapsed = false;
    bool compactMode = false;
    bool reparenting = false;
    bool profileLeft = false;
    bool managerFromCompact = false;
    bool explorerShown = false;
    PracticeSong pendingCatalogSong;
    bool hasPendingCatalogSong = false;
    float sidebarScale = 1.0f;
    int dockedTopInset = 16;
    juce::uint32 lastTickMs = 0;
    juce::uint32 pendingPresetDue = 0;
    double lastTickPosition = 0.0;
    bool wasPractising = false;
    bool playWhenLoaded = false;
    bool dragOver = false;
    juce::uint32 lastThumbnailRefreshMs = 0;
    juce::Rectangle<int> resourcesBox;
    // The open web-loop import dialog or error box: only one at a time.
    juce::Component::SafePointer<juce::Component> importDialog;

    // Openers of pages and files; replaceable so the window can be driven without a browser.
    std::function<bool (const juce::URL&)> launchUrl;
    std::function<bool (const juce::URL&)> launchUrlInNewWindow;
    std::function<bool (const juce::File&)> launchPdf;
    juce::String linkPracticeSongId;
    double linkPracticeSeconds = 0.0;
    LearnCard lessonCard{false}, tabCard{true};
    std::unique_ptr<juce::FileChooser> fileChooser;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PracticeComponent)
};

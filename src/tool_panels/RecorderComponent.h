#pragma once

#include "tools/AudioRecorder.h"
#include "look/ShowingWatcher.h"
#include "tool_panels/ToolShortcuts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>

class Metronome;
class Transport;

// The RECORDER panel: arms takes and dubs with an optional count-in, stops, plays and loops
// them, undoes the last dub, shows a clock, and (expanded) the TAKES list of the current song's
// take files with rename, reveal, trash, save as and load. It holds no audio: it polls the
// engine at 20 Hz and writes every finished take to disk at once.
class RecorderComponent : public juce::Component,
                          public juce::FileDragAndDropTarget,
                          public juce::ListBoxModel,
                          private juce::Timer
{
public:
    struct TakeInfo
    {
        juce::Time modified;
        double seconds = 0.0;
    };

    // The file side of the last dub, so that its undo can trash the mix and go back.
    struct DubUndo
    {
        bool valid = false;
        juce::File previousTake, dubTake;
        juce::String previousLabel;
        // The take had a file before the dub (previousTake, emptied when that file is trashed or a
        // save writes over it).
        bool previousWasFiled = false;
    };

    static constexpr int maximumListedTakes = 200;
    static const juce::Colour recordColour;

    RecorderComponent (AudioRecorder&, Transport&, Metronome&);
    ~RecorderComponent() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void deleteKeyPressed (int lastRowSelected) override;
    void returnKeyPressed (int lastRowSelected) override;
    juce::String getTooltipForRow (int row) override;

    int getPreferredContentHeight() const { return expanded ? 210 : 84; }
    void setExpanded (bool shouldExpand);
    bool isExpanded() const { return expanded; }
    void handlePlay();
    void handleStop();
    void handleRecord();
    void handleLoop();
    bool saveFromShortcut();
    bool undoFromShortcut();
    void refreshTakeList();
    void updateFromState();

    // Writes the take to the file as the save dialog does when it closes on it; false (and
    // nothing changed) when the write failed.
    bool saveTakeTo (const juce::File& target, AudioRecorder::SaveContent content);
    juce::String suggestedSaveName (AudioRecorder::SaveContent content) const;
    static juce::String formatClock (double seconds, bool countDown);

    const juce::Array<juce::File>& getTakeFiles() const { return takeFiles; }
    juce::File getCurrentTakeFile() const { return currentTakeFile; }

    std::function<void()> onExpandedChanged, onMetronomeClickChanged;
    std::function<juce::String()> getSongTitle;
    // True while the owner's window is pinned above other windows: the panel's dialogs follow it.
    std::function<bool()> isPinnedOnTop;
    ToolShortcuts shortcuts;

private:
    friend struct RecorderPanelProbe;

    void timerCallback() override;
    bool isCapturing() const;
    bool isCapturing (AudioRecorder::State) const;
    double displaySecondsForState (AudioRecorder::State) const;
    void stopRecordingOnly();
    void stopMetronomeClick();
    void beginOrStopRecording();
    void togglePlayback();
    void startNewTake();
    void closeTake();
    void discardOrClear();
    void toggleTimerMode();
    void updateExpandedState();
    void layoutTransportRow (juce::Rectangle<int> row);

    // Take files
    juce::File recordingsFolder() const;
    juce::String currentSongTitle() const;
    juce::Array<juce::File> selectedTakes() const;
    juce::File takeForRow (int row) const;
    double takeSeconds (const juce::File& file);
    void showTakeMenu (int row);
    void renameTakeFile (const juce::File& file);
    void applyRename (const juce::File& file, const juce::String& typed);
    void deleteTakeFiles (const juce::Array<juce::File>& files);
    void deleteTakeFile (const juce::File& file);
    void moveTakesToTrash (const juce::Array<juce::File>& files);
    void saveTake();
    void promptPracticeMixChoice();
    void promptSaveChooser (AudioRecorder::SaveContent content);
    void keepFinishedTake();
    void undoLastDub();
    void openFolderOrChooser();
    void loadAudioFile (const juce::File& file);
    void loadAndPlay (const juce::File& file);
    void reportFailure (const juce::String& title, const juce::String& message);
    // The dialog just opened stays above the owner's window exactly when that window is pinned.
    void keepDialogAbovePinnedWindow();

    AudioRecorder& recorder;
    Transport& transport;
    Metronome& metronome;

    juce::Label title, clock, levelLabel, countInLabel, takesLabel;
    juce::TextButton saveButton, recButton{"REC"}, playButton, loopButton, undoButton, trashButton,
        countInButton{"OFF"}, folderButton, expandButton;
    juce::Slider levelKnob;
    juce::ListBox takeList{"Takes", this};

    juce::Rectangle<float> statusDot;
    bool countUp = true;
    bool wasCapturing = false;
    bool suppressKeep = false;
    bool dragHover = false;
    bool expanded = false;
    juce::File currentTakeFile;
    juce::String listedSongTitle, lastSongTitle;
    bool songTitleSeen = false;
    DubUndo dubUndo;
    juce::Array<juce::File> takeFiles;
    std::map<juce::String, TakeInfo> takeInfo;
    std::unique_ptr<juce::FileChooser> chooser;

    static constexpr int followHz = 20, hiddenIdleHz = 2;
    void shownChanged (bool shown);
    ShowingWatcher showing{*this, [this] (bool shown) { shownChanged (shown); }};

    JUCE_DECLARE_WEAK_REFERENCEABLE (RecorderComponent)
    JUCE_DECLARE_NON_COPYABLE (RecorderComponent)
};

/*
 * Builds the practice page and switches it between its faces: player, manager, journal, song
 * explorer and compact panel. The constructor attaches each control once, configureControls()
 * gives it its look and handler, and later switches mostly change visibility flags and lay the
 * page out again. Handlers write to the selected song in the library or to the player's shared
 * values, and edited() marks the data for a later save(). Construct first, let the owner install
 * its callbacks, then call initialise(), which picks the song to show. While profileLeft is set,
 * save() writes nothing.
 */
#include "practice_window/PracticeComponent.h"

#include "look/BarlowFonts.h"
#include "look/ComponentIds.h"
#include "look/CorvaleLookAndFeel.h"
#include "practice_window/PracticeComponentParts.h"
#include "storage/UserProfileManager.h"

#include <cmath>

namespace
{
const juce::Colour loopColour{0xffffd166};
constexpr int backToWindowGlyph = 0xE73F;
constexpr int fullScreenGlyph = 0xE740;

// The path is resolved when this is called. The constructor calls it once for each store, so a
// page keeps to the profile folder that was current when it was built.
juce::File profileFile (const char* name)
{
    return UserProfileManager::currentDirectory().getChildFile (name);
}

// The tooltip is set only on components that support one; others skip it without error. Pass false
// for title where the component should keep its own accessible name, as the A, B and X loop
// buttons do.
void setTip (juce::Component& component, const juce::String& text, bool title = true)
{
    if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (&component))
        client->setTooltip (text);
    if (title)
        component.setTitle (text);
}

// A null id leaves the component ID alone, and an empty tip skips both tooltip and title. That is
// how fitButton can set a title that differs from its tooltip, and how windowToggleButton waits
// for setCompactMode() to name it.
void setButton (juce::TextButton& button, const juce::String& text, const char* id, const juce::String& tip,
                bool title = true)
{
    button.setButtonText (text);
    if (id != nullptr)
        button.setComponentID (id);
    if (tip.isNotEmpty())
        setTip (button, tip, title);
}

// Makes the button fire when the mouse goes down instead of on release, so that a transport or
// loop action falls on the moment of the press.
void onPress (juce::Button& button)
{
    button.setTriggeredOnMouseDown (true);
}
} // namespace

// Members are built in the order the header declares them, not in the order written here. The
// thumbnail is given formatManager and thumbnailCache, so both must stay declared before it.
PracticeComponent::PracticeComponent (PracticePlayer& playerToUse)
    : sidebarResizer (std::make_unique<SidebarResizer> (*this)), player (playerToUse),
      library (profileFile ("practice.xml")), journal (profileFile ("journal.xml")),
      thumbnail (32, formatManager, thumbnailCache)
{
    registerPracticeAudioFormats (formatManager);
    thumbnail.addChangeListener (this);
    waveform = std::make_unique<Waveform> (*this);
    progressStars = std::make_unique<StarRating>();

    // These pages are added hidden. Their visibility is switched later together with flags such as
    // explorerShown and journalShown, so change a flag and its component as a pair.
    addChildComponent (songExplorer);
    addChildComponent (tuningEditor);
    songExplorer.onBack = [this]
    {
        explorerShown = false;
        songExplorer.setVisible (false);
        resized();
    };
    songExplorer.onAddToSetlist = [this] (const LearningSong& catalogSong) { addCatalogSong (catalogSong); };
    addChildComponent (journalPage);
    addChildComponent (noSongCover);
    initialiseJournal();

    sidebarPanel.addAndMakeVisible (journalButton);
    journalButton.onClick = [this] { showJournal (!journalShown); };
    sidebarPanel.addAndMakeVisible (songExplorerButton);
    // The journal and the explorer exclude each other, so an open journal closes first. Closing it
    // leaves explorerShown alone, which means the toggle below still starts from the state the
    // user saw.
    songExplorerButton.onClick = [this]
    {
        if (journalShown)
            showJournal (false);
        explorerShown = !explorerShown;
        songExplorer.setVisible (explorerShown);
        if (explorerShown)
            songExplorer.toFront (false);
        resized();
    };

    // A change of size runs resized() at once, before the next line. The objects held by pointer,
    // such as waveform and progressStars, are therefore created above.
    setSize (1040, 580);
    setWantsKeyboardFocus (true);

    for (auto* child : std::initializer_list<juce::Component*>{&sidebarToggle,
                                                               &songList,
                                                               &songSearch,
                                                               &songFilter,
                                                               &addSongButton,
                                                               &removeSongButton,
                                                               &moveUpButton,
                                                               &moveDownButton,
                                                               &titleEditor,
                                                               &artistEditor,
                                                               &setlistEditor,
                                                               &lessonLinkEditor,
                                                               &tabLinkEditor,
                                                               &notesEditor,
                                                               &presetBox,
                                                               progressStars.get(),
                                                               &chooseAudioButton,
                                                               &choosePdfButton,
                                                               &openPdfButton,
                                                               &openLessonButton,
                                                               &openTabButton,
                                                               &searchLessonButton,
                                                               &searchTabButton,
                                                               &removeLessonLinkButton,
                                                               &removeTabLinkButton,
                                                               &removePdfButton,
                                                               waveform.get(),
                                                               &playButton,
                                                               &stopButton,
                                                               &loopButton,
                                                               &loopStartButton,
                                                               &loopEndButton,
                                                               &clearLoopButton,
                                                               &tempoSlider,
                                                               &keySlider,
                                                               &levelSlider,
                                                               &addMarkerButton,
                                                               &practiceHeading,
                                                               &statusLabel,
                                                               &trackLabel,
                                                               &pdfLabel,
                                                               &tempoLabel,
                                                               &keyLabel,
                                                               &levelLabel,
                                                               &managerButton,
                                                               &windowToggleButton,
                                                               &doneButton,
                                                               &setlistButton,
                                                               &titleLabel,
                                                               &subtitleLabel,
                                                               &fitButton,
                                                               sidebarResizer.get()})
        addAndMakeVisible (child);

    addAndMakeVisible (sidebarPanel);
    // A component has one parent, so adding these here moves those that were first added to the
    // page into the sidebar panel. From then on they hide and show with the panel.
    for (auto* child : std::initializer_list<juce::Component*>{
             &sidebarToggle, &songList, &songSearch, &songFilter, &addSongButton, &songExplorerButton,
             &managerButton, &practiceHeading})
        sidebarPanel.addAndMakeVisible (child);
    // The panel was added after the resizer and would cover it, so the resizer is raised again.
    sidebarResizer->toFront (false);

    configureControls();
    getProperties().set ("keyHintRoot", true);

    // Everything above was made visible, player and manager controls alike. This call brings the
    // page to its starting state, with the manager's controls hidden, and needs the controls to be
    // configured by then.
    showManager (false);
    // Stamped just before the timer starts, so that time measured from it begins here and not at
    // zero. At 25 Hz the ticks are about 40 ms apart.
    lastTickMs = juce::Time::getMillisecondCounter();
    startTimerHz (25);
}

// The order matters: the exercise timer stops before save(), so the time it logs is in the journal
// that save() writes. Playback is told to stop before save() reads the position.
PracticeComponent::~PracticeComponent()
{
    for (auto* badged : {&playButton, &stopButton, &loopButton})
        badged->removeComponentListener (this);
    // The setlist manager is not owned by the page and may live longer. If the page stayed
    // registered, a later change would call into a destroyed object.
    if (setlistManager != nullptr)
        setlistManager->removeChangeListener (this);
    // A running exercise logs its time and switches off the click it started: no timer is left
    // to do it later.
    timerPanel.stop();
    stopTimer();
    player.playing.store (false);
    save();
    thumbnail.removeChangeListener (this);
    // The page is its own list model, and the list is destroyed only after this body has run.
    // Without a model it can no longer ask the page for rows on its way out.
    songList.setModel (nullptr);
}

// Only the left indent changes; the top one is read back and kept. TextEditor::setFont() applies
// to text added afterwards, so this has to run before populate() fills the fields.
void PracticeComponent::configureTextEditor (juce::TextEditor& editor, const juce::String& placeholder,
                                             const juce::Font& font, int indent)
{
    editor.setTextToShowWhenEmpty (placeholder, CorvaleLookAndFeel::textDim);
    editor.setFont (font);
    editor.setIndents (indent, editor.getTopIndent());
    editor.setJustification (juce::Justification::centredLeft);
}

void PracticeComponent::configureControls()
{
    const auto semiBold = BarlowFonts::font ("SemiBold", 18.515f);
    const auto small = CorvaleLookAndFeel::uiFont (12.5f);
    // The indent of 32, against 12 for the other fields, leaves room on the left for the search
    // icon requested below.
    configureTextEditor (songSearch, "Search songs", semiBold, 32);
    setTip (songSearch, "Search songs or artists");
    songSearch.getProperties().set (PropertyKeys::searchIcon, true);
    songSearch.onTextChange = [this] { refreshList(); };

    configureTextEditor (titleEditor, "Song you want to learn", semiBold, 12);
    configureTextEditor (artistEditor, "Artist", semiBold, 12);
    configureTextEditor (setlistEditor, "Practice setlist (type a name)", semiBold, 12);
    configureTextEditor (tuningEditor, "Tuning", semiBold, 12);
    configureTextEditor (lessonLinkEditor, "Paste or drop YouTube URL...", small, 12);
    configureTextEditor (tabLinkEditor, "Paste or drop Tab URL...", small, 12);
    notesEditor.setMultiLine (true, true);
    notesEditor.setReturnKeyStartsNewLine (true);
    notesEditor.setTextToShowWhenEmpty ("Practice notes, goals, fingering...", CorvaleLookAndFeel::textDim);
    notesEditor.setFont (small);
    notesEditor.setIndents (12, notesEditor.getTopIndent());
    // The editors deliver this callback through a posted message, so it can come after the text
    // has changed. For that reason save() calls applyDetailEdits() itself and does not rely on
    // this handler having run.
    for (auto* editor : {&titleEditor, &artistEditor, &setlistEditor, &lessonLinkEditor, &tabLinkEditor,
                         &notesEditor, &tuningEditor})
        editor->onTextChange = [this] { songFieldsEdited(); };
    // Waits until focus leaves the field, when the name is complete, before rebuilding the filter
    // choices. The list follows because its rows depend on the chosen filter.
    setlistEditor.onFocusLost = [this]
    {
        refreshFilters();
        refreshList();
    };
    songFilter.getProperties().set (PropertyKeys::nameDropdown, true);
    // While updatingControls is set, the box is being changed by code and not by the user, so the
    // list is left alone.
    songFilter.onChange = [this]
    {
        if (!updatingControls)
            refreshList();
    };
    presetBox.getProperties().set (PropertyKeys::nameDropdown, true);
    presetBox.onChange = [this] { presetChosen(); };
    // The rating goes straight into the selected song and is ignored when there is none. edited()
    // only marks the data as changed; the repaint lets the row in the list show the new stars.
    progressStars->onChange = [this] (int value)
    {
        if (auto* s = song())
        {
            s->rating = value;
            edited();
            songList.repaint();
        }
    };

    setTip (journalButton, "Journal: your goals, the exercise timer and routines", false);
    setButton (managerButton, "Practice manager", ComponentIds::toolSettings, "Open Practice Manager");
    managerButton.onClick = [this] { showManager (!managerShown); };
    setButton (windowToggleButton, {}, ComponentIds::toolWindowToggle, {});
    windowToggleButton.getProperties().set (PropertyKeys::glyph, backToWindowGlyph);
    windowToggleButton.onClick = [this]
    {
        if (compactMode && onOpenFullWindow)
            onOpenFullWindow();
        else if (!compactMode && onCloseWindow)
            onCloseWindow();
    };
    doneButton.setButtonText ("DONE");
    // managerFromCompact tells how the manager was opened. If the compact panel asked for it, DONE
    // hands control back to the owner; otherwise, or without that callback, it just returns to the
    // player.
    doneButton.onClick = [this]
    {
        if (managerFromCompact && onReturnToMain)
            onReturnToMain();
        else
            showManager (false);
    };
    setlistButton.setButtonText ("ADD TO SETLIST");
    setlistButton.onClick = [this] { showSetlistEntries(); };

    setButton (sidebarToggle, {}, ComponentIds::setlistExpand, "Hide song list");
    sidebarToggle.getProperties().set (PropertyKeys::horizontalSidebar, true);
    sidebarToggle.setClickingTogglesState (true);
    sidebarToggle.setToggleState (true, juce::dontSendNotification);
    // The handler flips its own flag and does not read the button's toggle state. The flag is
    // copied into the library so that initialise() can restore it in the next session.
    sidebarToggle.onClick = [this]
    {
        sidebarCollapsed = !sidebarCollapsed;
        library.listCollapsed = sidebarCollapsed;
        edited();
        syncSidebar();
    };
    setButton (addSongButton, "+ Song", ComponentIds::controlIncrease, "Add practice entry");
    addSongButton.onClick = [this] { addNewSong(); };
    setButton (removeSongButton, "Remove", ComponentIds::recorderTrash, "Remove practice song");
    // The song is passed on by its id and not by index or pointer, so the request still names the
    // same song if the list is reordered before it is confirmed.
    removeSongButton.onClick = [this]
    {
        if (auto* s = song())
            promptDeleteSong (s->id);
    };
    setButton (moveUpButton, "Up", ComponentIds::practiceUp, "Move song up");
    moveUpButton.onClick = [this] { moveSelectedSong (-1); };
    setButton (moveDownButton, "Down", ComponentIds::practiceDown, "Move song down");
    moveDownButton.onClick = [this] { moveSelectedSong (1); };
    setButton (chooseAudioButton, "Choose audio", ComponentIds::recorderFolder, "Choose a backing track");
    setButton (choosePdfButton, {}, ComponentIds::recorderFolder, "Choose a tab or PDF");
    setButton (openPdfButton, "Open PDF", ComponentIds::practiceDocument, "Open linked tabs / sheet music");
    setButton (openLessonButton, "OPEN", nullptr, "Open the saved YouTube link in your browser", false);
    setButton (openTabButton, "OPEN", nullptr, "Open the saved tab or sheet link in your browser", false);
    setButton (removeLessonLinkButton, {}, ComponentIds::recorderTrash, "Remove the saved YouTube link");
    setButton (removeTabLinkButton, {}, ComponentIds::recorderTrash, "Remove the saved tab / sheet link");
    setButton (removePdfButton, {}, ComponentIds::recorderTrash,
               "Remove the linked tab / PDF (the file stays on your computer)");
    setButton (searchLessonButton, {}, ComponentIds::practiceSearch, "Search YouTube for a lesson");
    setButton (searchTabButton, {}, ComponentIds::practiceSearch, "Search Google for guitar tabs");
    // The flag picks the link: true for the lesson, false for the tab. In the two chooseFile()
    // calls below, true means the PDF and false the backing track.
    removeLessonLinkButton.onClick = [this] { clearWebLink (true); };
    removeTabLinkButton.onClick = [this] { clearWebLink (false); };
    removePdfButton.onClick = [this] { clearPdf(); };
    chooseAudioButton.onClick = [this] { chooseFile (false); };
    choosePdfButton.onClick = [this] { chooseFile (true); };
    configureLinkControls();

    setButton (playButton, "Play", ComponentIds::recorderPlay, "Play / pause");
    playButton.getProperties().set ("shortcutAction", (int)PracticeShortcuts::play);
    playButton.onClick = [this] { togglePlay(); };
    setButton (stopButton, "Stop", ComponentIds::riffStop, "Stop");
    stopButton.getProperties().set ("shortcutAction", (int)PracticeShortcuts::stop);
    stopButton.onClick = [this] { handleStop(); };
    setButton (loopButton, "Loop", ComponentIds::recorderLoop,
               "Enable or disable the saved A/B loop range (keeps both markers)");
    loopButton.getProperties().set (PropertyKeys::practiceLoop, true);
    loopButton.getProperties().set ("shortcutAction", (int)PracticeShortcuts::loop);
    // The button flips its state before onClick runs, so pressLoopToggle() finds the new state
    // already set. Code that sets the state must pass dontSendNotification, or JUCE treats the
    // change as a click.
    loopButton.setClickingTogglesState (true);
    loopButton.onClick = [this] { pressLoopToggle(); };
    // The page listens for these buttons being enabled or disabled, because their key badges come
    // and go with that. The destructor unregisters the same three, so keep both lists alike.
    for (auto* badged : {&playButton, &stopButton, &loopButton})
        badged->addComponentListener (this);
    setButton (loopStartButton, "A", nullptr,
               "Set loop start at the waveform cursor, or playhead if none is selected", false);
    loopStartButton.onClick = [this] { pressLoopStart(); };
    setButton (loopEndButton, "B", nullptr,
               "Set loop end at the waveform cursor, or playhead if none is selected", false);
    loopEndButton.onClick = [this] { pressLoopEnd(); };
    setButton (clearLoopButton, "X", nullptr, "Clear the A/B range and turn looping off", false);
    clearLoopButton.onClick = [this] { clearLoop(); };
    for (auto* button : {&loopButton, &loopStartButton, &loopEndButton, &clearLoopButton})
    {
        button->setColour (juce::TextButton::textColourOffId, loopColour);
        button->setColour (juce::TextButton::textColourOnId, loopColour);
        if (button != &loopButton)
            button->getProperties().set (PropertyKeys::practiceLoopText, true);
    }
    setButton (
        addMarkerButton, "+ Marker", ComponentIds::practiceMarker,
        "Add section marker at the waveform cursor (or the playhead). Double-click the waveform to add one "
        "too; right-click a marker to name it or assign a scene.");
    // A marker needs a loaded track of known length, so a press is ignored while loading or when
    // the duration is still 0. The playhead passed here is the fallback for when no waveform
    // cursor is set.
    addMarkerButton.onClick = [this]
    {
        if (hasBackingTrack() && !player.loading && player.durationSeconds.load() > 0.0)
            promptAddSection (markerTime (player.positionSeconds.load()));
    };
    setButton (fitButton, "Fit", ComponentIds::practiceFit, {});
    fitButton.setTitle ("Fit the whole track in the waveform");
    fitButton.setTooltip (
        "Fit view: show the whole track. Mouse wheel zooms; Shift + wheel or the bottom view bar pans.");
    fitButton.onClick = [this] { waveform->fit(); };
    for (auto* button : {&playButton, &stopButton, &loopButton, &loopStartButton, &loopEndButton,
                         &clearLoopButton, &addMarkerButton, &fitButton})
        onPress (*button);

    waveform->setTitle ("Backing track waveform");
    songList.setRowHeight (44);

    const auto setupStepper = [] (StepperSlider& slider, double low, double high, double interval)
    {
        slider.setRange (low, high, interval);
        slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
        slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
        slider.setColour (juce::Slider::textBoxTextColourId, CorvaleLookAndFeel::textPrimary);
    };
    // The range moves in steps of 1 while the arrows use stepSize, which is 5. From 100% one press
    // up gives 105%, yet a drag can stop at 103%.
    setupStepper (tempoSlider, 50.0, 150.0, 1.0);
    tempoSlider.textFromValueFunction = [] (double v) { return juce::String (juce::roundToInt (v)) + "%"; };
    tempoSlider.stepSize = 5.0;
    tempoSlider.presetValues = {50, 60, 70, 75, 80, 85, 90, 95, 100, 110, 120};
    tempoSlider.setDoubleClickReturnValue (true, 100.0);
    tempoSlider.setTitle ("Tempo");
    tempoSlider.setTooltip (
        "Playback speed, preserving key. Up / down changes by 5%, click the value for common "
        "speeds, drag to fine-tune, double-click for 100%.");
    setupStepper (keySlider, -12.0, 12.0, 1.0);
    // Only positive values get a sign added, since negative ones bring their own: 2 reads "+2 st",
    // 0 reads "0 st" and -3 reads "-3 st".
    keySlider.textFromValueFunction = [] (double v)
    {
        const int st = juce::roundToInt (v);
        return (st > 0 ? "+" : "") + juce::String (st) + " st";
    };
    keySlider.stepSize = 1.0;
    keySlider.presetValues = {-6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6};
    keySlider.setDoubleClickReturnValue (true, 0.0);
    keySlider.setTitle ("Key");
    keySlider.setTooltip (
        "Transpose the backing track in semitones, preserving tempo. Up / down changes by one "
        "semitone, click the value for a list, double-click for 0.");
    setupStepper (levelSlider, -48.0, 6.0, 0.1);
    // Puts -3 dB at the middle of the travel: the lower half covers the 45 dB from -48 to -3, the
    // upper half the 9 dB up to +6. It is worked out from the range, so the range must be set
    // first.
    levelSlider.setSkewFactorFromMidPoint (-3.0);
    levelSlider.textFromValueFunction = [] (double v) { return juce::String (v, 1) + " dB"; };
    levelSlider.setStepZones (false);
    levelSlider.setDoubleClickReturnValue (true, -3.0);
    levelSlider.setTitle ("Level");
    levelSlider.setTooltip ("Backing-track level. Drag to change; double-click for -3 dB.");
    // Applying a new tempo or key can mean loading the track again, so a drag schedules that once,
    // on release, and not for every value it passes. Other changes schedule at once unless
    // updatingControls shows that code is filling in the sliders.
    for (auto* slider : {&tempoSlider, &keySlider})
    {
        slider->setVerticalStepButtons (true);
        slider->onDragStart = [this] { stepperDragging = true; };
        slider->onDragEnd = [this]
        {
            stepperDragging = false;
            scheduleTempoKey();
        };
        slider->onValueChange = [this]
        {
            if (!stepperDragging && !updatingControls)
                scheduleTempoKey();
        };
    }
    // Assigning a text function does not redraw the text box, so the values are formatted again
    // here.
    for (auto* slider : {&tempoSlider, &keySlider, &levelSlider})
        slider->updateText();
    tempoSlider.setValue (100.0, juce::sendNotificationAsync);
    levelSlider.setValue (-3.0, juce::sendNotificationAsync);
    levelSlider.onValueChange = [this]
    {
        const double db = levelSlider.getValue();
        // Converts decibels to a linear factor: 0 dB gives 1.0, -6 dB about 0.5 and +6 dB about
        // 2.0. The bottom of the range is forced to exact silence, where the formula would still
        // give about 0.004.
        player.gain.store (db <= -48.0 ? 0.0f : (float)std::pow (10.0, db / 20.0));
    };
    // The notification from setValue() above arrives later. Calling the handler directly gives the
    // player its starting gain now, about 0.71 for -3 dB.
    levelSlider.onValueChange();

    const auto caption = [] (juce::Label& label, const juce::String& text)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (CorvaleLookAndFeel::displayFont (9.5f, 1));
        label.setColour (juce::Label::textColourId, CorvaleLookAndFeel::textDim);
        label.setJustificationType (juce::Justification::centred);
    };
    caption (tempoLabel, "TEMPO");
    caption (keyLabel, "KEY");
    caption (levelLabel, "LEVEL");
    practiceHeading.setText ("PRACTICE", juce::dontSendNotification);
    practiceHeading.setFont (CorvaleLookAndFeel::displayFont (22.0f, 1));
    practiceHeading.setColour (juce::Label::textColourId, CorvaleLookAndFeel::textPrimary);
    practiceHeading.setJustificationType (juce::Justification::centredLeft);
    practiceHeading.getProperties().set (PropertyKeys::modeIcon, "practice");
    practiceHeading.getProperties().set (PropertyKeys::modeIconHeight, 28);
    titleLabel.setFont (BarlowFonts::font ("SemiBold", 29.095f));
    titleLabel.setColour (juce::Label::textColourId, CorvaleLookAndFeel::textPrimary);
    subtitleLabel.setColour (juce::Label::textColourId, CorvaleLookAndFeel::textDim);
    subtitleLabel.setFont (CorvaleLookAndFeel::uiFont (12.0f));
    statusLabel.setFont (CorvaleLookAndFeel::uiFont (11.5f));
    statusLabel.setColour (juce::Label::textColourId, CorvaleLookAndFeel::textDim);
    for (auto* label : {&trackLabel, &pdfLabel})
    {
        label->setColour (juce::Label::textColourId, CorvaleLookAndFeel::textDim);
        label->setJustificationType (juce::Justification::centredLeft);
        label->setBorderSize ({1, 0, 1, 5});
    }
}

// Setlist songs are merged in first, because that can change the library in which the selection is
// then looked up. The sidebar state is read before syncSidebar() applies it.
void PracticeComponent::initialise()
{
    syncSharedSongs();
    sidebarCollapsed = library.listCollapsed;
    // A stored scale outside the range is pulled to the nearest limit, so 2.0 becomes 1.5 and 0
    // becomes 0.85.
    sidebarScale = (float)juce::jlimit (0.85, 1.5, library.sidebarScale);
    refreshFilters();
    // -1 stands for no song and remains only for an empty library. Otherwise the first song is the
    // fallback when the remembered id is no longer found.
    int first = -1;
    if (!library.songs.empty())
    {
        first = 0;
        for (size_t i = 0; i < library.songs.size(); ++i)
            if (library.songs[i].id == library.selected)
                first = (int)i;
    }
    selectSong (first);
    // Shown after the selection, so that no status text set while selecting a song can replace the
    // load error.
    if (library.loadError.isNotEmpty())
        statusLabel.setText (library.loadError, juce::dontSendNotification);
    syncSidebar();
}

void PracticeComponent::save()
{
    if (profileLeft)
        return;
    // A save just after typing (a backup, a switch of song) holds what was typed.
    applyDetailEdits();
    // Passing false stores a waiting tempo or key change with its song without loading the track
    // again, which a save has no need for.
    applyPendingTempoKey (false);
    auto* s = song();
    // The player's position belongs to the track it has loaded, which need not be the selected
    // song's. Without the id check, saving after a switch from song A to song B could store A's
    // position in B; while loading or without a duration there is no position worth keeping.
    if (s != nullptr && s->id == loadedSongId && !player.loading && player.durationSeconds.load() > 0.0)
        s->position = player.positionSeconds.load();
    rememberWaveformView();
    // The dirty flags are cleared only when the write succeeds. After a failure they stay set, so
    // the changes still count as unsaved, and the journal below is written either way.
    if (library.save())
    {
        practiceTimeDirty = false;
        dataDirty = false;
    }
    else
        statusLabel.setText (PracticeWindowText::saveFailed, juce::dontSendNotification);
    saveJournal();
    practiceSaveTicks = 0;
}

// Nothing here clears the flag again, so this is final for the page. The destructor still calls
// save(), which then returns before touching the library or the journal.
void PracticeComponent::leaveProfile()
{
    stopTimer();
    player.playing.store (false);
    profileLeft = true;
}

// The setlists may have changed while the page was hidden, so they are merged before the fields
// are filled. Hiding it saves in every case, but playback goes on during a move to another parent
// or when the owner has set onReturnToMain.
void PracticeComponent::visibilityChanged()
{
    if (isVisible())
    {
        syncSharedSongs();
        populate();
        return;
    }
    if (!reparenting && !onReturnToMain)
        player.playing.store (false);
    save();
}

// In compact mode the owner is asked to open the manager in its own window and nothing changes
// here. If that callback is empty, the manager opens in place.
void PracticeComponent::showManager (bool show)
{
    if (show)
    {
        if (compactMode && onOpenManagerWindow)
        {
            CorvaleLookAndFeel::hideTooltips();
            onOpenManagerWindow();
            // Set after the callback, not before: setCompactMode() clears this flag, so an owner
            // that leaves compact mode inside the callback would otherwise wipe it and DONE would
            // not lead back.
            managerFromCompact = true;
            return;
        }
        // showJournal() closes the manager in the same way when it opens. The two cannot call each
        // other endlessly, because each does so only when opening and asks the other only to
        // close.
        if (journalShown)
            showJournal (false);
    }
    explorerShown = false;
    songExplorer.setVisible (false);
    managerShown = show;
    tuningEditor.setVisible (show);
    for (auto* c : std::initializer_list<juce::Component*>{&removeSongButton,
                                                           &moveUpButton,
                                                           &moveDownButton,
                                                           &titleEditor,
                                                           &artistEditor,
                                                           &setlistEditor,
                                                           &lessonLinkEditor,
                                                           &tabLinkEditor,
                                                           &notesEditor,
                                                           &presetBox,
                                                           progressStars.get(),
                                                           &choosePdfButton,
                                                           &searchLessonButton,
                                                           &searchTabButton,
                                                           &pdfLabel,
                                                           &setlistButton,
                                                           &doneButton,
                                                           &trackLabel,
                                                           &removeLessonLinkButton,
                                                           &removeTabLinkButton,
                                                           &removePdfButton})
        c->setVisible (show);
    // Has to follow the loop, which has just shown this field again. Once a setlist manager is
    // bound, the typed setlist name stays hidden in favour of the setlist button.
    if (setlistManager != nullptr)
        setlistEditor.setVisible (false);
    for (auto* c : std::initializer_list<juce::Component*>{
             waveform.get(), &playButton, &stopButton, &loopButton, &loopStartButton, &loopEndButton,
             &clearLoopButton, &tempoSlider, &keySlider, &levelSlider, &tempoLabel, &keyLabel, &levelLabel,
             &addMarkerButton, &fitButton})
        c->setVisible (!show);
    addSongButton.setVisible (true);
    // In full mode this button shows only while the sidebar is collapsed, in compact mode at all
    // times. setCompactMode() applies the same rule, so change both together.
    managerButton.setVisible (compactMode || sidebarCollapsed);
    managerButton.getProperties().set (PropertyKeys::glow, show);
    managerButton.repaint();
    // Closing the manager settles the song chosen in it before populate() refreshes the controls
    // from the selection.
    if (!show)
        commitManagerSelection();
    populate();
    syncSidebar();
}

void PracticeComponent::showJournal (bool show)
{
    // The compact panel has no journal, so a request to show it there works as a request to close
    // it.
    const bool visible = show && !compactMode;
    if (visible)
    {
        if (managerShown)
            showManager (false);
        explorerShown = false;
        songExplorer.setVisible (false);
    }
    journalShown = visible;
    journalPage.setVisible (visible);
    if (visible)
        journalPage.refresh();
    journalButton.getProperties().set (PropertyKeys::glow, visible);
    journalButton.repaint();
    resized();
    repaint();
    if (visible)
        journalPage.toFront (false);
}

// The new mode is stored before the other pages are closed, because showManager() and
// showJournal() read it. An unchanged mode returns early and spares the layout work.
void PracticeComponent::setCompactMode (bool compact)
{
    if (compact == compactMode)
        return;
    compactMode = compact;
    managerFromCompact = false;
    if (compact)
    {
        if (managerShown)
            showManager (false);
        explorerShown = false;
        songExplorer.setVisible (false);
        showJournal (false);
        timerPanel.stop();
    }
    // In full mode the button sits in the sidebar panel, which compact mode hides, so it moves to
    // the page itself. addAndMakeVisible() also shows it, which is why its final visibility is set
    // further down.
    if (compact)
        addAndMakeVisible (managerButton);
    else
        sidebarPanel.addAndMakeVisible (managerButton);
    // An opaque component promises to paint its whole area. The compact panel does not promise
    // that, so whatever lies behind it is drawn as well.
    setOpaque (!compact);
    sidebarPanel.setVisible (!compact);
    if (compact)
    {
        sidebarResizer->setVisible (false);
        managerButton.setVisible (true);
    }
    else
    {
        sidebarResizer->setVisible (!sidebarCollapsed);
        managerButton.setVisible (sidebarCollapsed);
    }
    windowToggleButton.getProperties().set (PropertyKeys::glyph,
                                            compact ? fullScreenGlyph : backToWindowGlyph);
    setTip (windowToggleButton, compact ? "Open full Practice window" : "Return to compact Practice panel");
    populate();
    // The cached image was drawn for the other layout; dropping it makes the waveform draw itself
    // afresh.
    waveform->cachedImage = {};
    waveform->repaint();
    resized();
    repaint();
}

void PracticeComponent::setDockedPanelTopInset (std::optional<int> inset)
{
    // No inset means the default of 16, the value dockedTopInset starts with. After an inset of
    // 40, passing nullopt returns the panel to 16, while a repeated value causes no layout.
    const int value = inset.value_or (16);
    if (value == dockedTopInset)
        return;
    dockedTopInset = value;
    resized();
    repaint();
}

void PracticeComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // A change in the setlists only needs the shared songs merged again. Any other source is taken
    // to be the thumbnail, so a new broadcaster needs its own branch above.
    if (setlistManager != nullptr && source == setlistManager)
    {
        syncSharedSongs();
        return;
    }
    const auto now = juce::Time::getMillisecondCounter();
    // While a track is being read the thumbnail reports many changes, so redraws are held to about
    // four a second. A fully loaded one passes regardless, so the last part is not left out. The
    // unsigned subtraction stays right when the counter wraps: 5 minus 4294967291 gives 10.
    if (thumbnail.isFullyLoaded() || now - lastThumbnailRefreshMs >= 250)
    {
        lastThumbnailRefreshMs = now;
        waveform->cachedImage = {};
        waveform->repaint();
    }
}

/*
 * Builds the main window's content, connects its controls to the audio engine, and takes it apart
 * again. Control callbacks push a new value to the engine and then mark the rig dirty, write the
 * session, or both, while the update methods go the other way and copy engine state or member
 * flags back into the buttons without notifying. Preferences and window actions go through the
 * shell's hooks, which may be empty. The constructor sets up the widgets first, then wires the
 * panels, shortcuts and modes, and applies saved states and restores the session last. The
 * destructor cuts callbacks and listeners before it writes the session a final time. Visibility
 * changes end in a new layout, because chains, tool panels and mini view share one window.
 */
#include "main/MainComponent.h"

#include "controls/MidiManager.h"
#include "main/AppModes.h"
#include "main/SetupWindows.h"
#include "main/HelpWindows.h"

#include "core/Log.h"
#include "look/ComponentIds.h"
#include "look/CorvaleLookAndFeel.h"
#include "look/PopupClick.h"

namespace
{
// Ticks per second, so timerCallback runs about every 33 ms (1000 / 30).
constexpr int timerHz = 30;

// Clears both the off and the on fill, so a toggled button shows no background either. Call it
// after setupButton, which sets the off fill to the field colour.
void makeTransparent (juce::TextButton& button)
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
}
} // namespace

// Children added with addChildComponent start hidden and are shown later by the update methods;
// those added with addAndMakeVisible show at once. With startsPending the component ends up
// disabled and restores nothing itself, leaving restoreStartupSession to be called later.
MainComponent::MainComponent (AudioEngine& engine, PluginManager& manager, bool startsPending,
                              ShellHooks hooks)
    : audioEngine (engine), pluginManager (manager), shell (std::move (hooks)),
      startupPending (startsPending), guitarChainPanel (engine.getPluginChain(), manager),
      keysChainPanel (engine.keysChain, manager)
{
    wireSceneTracker();
    scheduleTimerWork();
    audioEngine.getDeviceManager().addChangeListener (this);
    setOpaque (true);
    setWantsKeyboardFocus (true);

    // Header logo and analyser.
    logoImage = CorvaleLookAndFeel::headerLogo();
    // The name is the fallback for a missing logo image. With a valid image the label stays empty
    // and serves as the click area.
    logoLabel.setText (logoImage.isValid() ? juce::String() : juce::String ("TONVIK"),
                       juce::dontSendNotification);
    logoLabel.setJustificationType (juce::Justification::centred);
    logoLabel.setFont (CorvaleLookAndFeel::uiFont (22.0f, juce::Font::bold));
    logoLabel.setColour (juce::Label::textColourId, CorvaleLookAndFeel::textPrimary);
    // The label takes the clicks itself and passes them on through the mouse listener, so
    // mouseDown and mouseUp see them with eventComponent set to logoLabel.
    logoLabel.setInterceptsMouseClicks (true, false);
    logoLabel.addMouseListener (this, false);
    addAndMakeVisible (logoLabel);
    spectrumView = std::make_unique<SpectrumView> (audioEngine.spectrumTap);
    // The view must exist before setHeaderAnalyzer runs, since that method dereferences it.
    addChildComponent (*spectrumView);
    setHeaderAnalyzer (loadFlag (Flags::headerAnalyzer, false));

    statusButton.setComponentID (ComponentIds::statusDeviceLink);
    statusButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    makeTransparent (statusButton);
    statusButton.setColour (juce::TextButton::textColourOffId, CorvaleLookAndFeel::textDim);
    statusButton.setColour (juce::TextButton::textColourOnId, CorvaleLookAndFeel::accent);
    addChildComponent (statusButton);

    updateButton.setComponentID (ComponentIds::statusDeviceLink);
    updateButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    makeTransparent (updateButton);
    updateButton.setColour (juce::TextButton::textColourOffId, CorvaleLookAndFeel::accent);
    updateButton.setColour (juce::TextButton::textColourOnId, CorvaleLookAndFeel::textPrimary);
    addChildComponent (updateButton);

    // Tool buttons and their panels' places.
    setupToolIconButton (metronomeButton, ComponentIds::toolMetronome);
    metronomeButton.setClickingTogglesState (true);
    // The click has already flipped the toggle when this runs. If leaveMiniModeForTool returns
    // true, the panel is shown whatever the toggle now says; a metronome that was on before mini
    // view would otherwise be switched off by the click. In Jam mode the first test fails, so mini
    // view is not left and the toggle alone decides.
    metronomeButton.onClick = [this]
    {
        if (appMode != AppMode::Jam && leaveMiniModeForTool())
            setToolVisible (ToolPanel::metronome, true);
        else
            setToolVisible (ToolPanel::metronome, metronomeButton.getToggleState());
    };
    addAndMakeVisible (metronomeButton);
    addChildComponent (metronomePanel);

    setupToolIconButton (tunerButton, ComponentIds::toolTuner);
    tunerButton.setClickingTogglesState (true);
    // leaveMiniModeForTool stands first in the || so that it is called on each click. Swapped, a
    // toggle that is on would skip the call and mini view would stay. The recorder button follows
    // the same rule.
    tunerButton.onClick = [this]
    { setToolVisible (ToolPanel::tuner, leaveMiniModeForTool() || tunerButton.getToggleState()); };
    addAndMakeVisible (tunerButton);
    addChildComponent (tunerPanel);

    setupToolIconButton (recorderButton, ComponentIds::toolRecorder);
    recorderButton.setClickingTogglesState (true);
    recorderButton.onClick = [this]
    { setToolVisible (ToolPanel::recorder, leaveMiniModeForTool() || recorderButton.getToggleState()); };
    addAndMakeVisible (recorderButton);
    addChildComponent (recorderPanel);

    // Mode strip: the modes set the buttons' actions.
    setupAppModeButton (playModeButton, "PLAY");
    setupAppModeButton (practiceModeButton, "PRACTICE");
    setupAppModeButton (jamModeButton, "JAM");
    const std::array<std::pair<juce::TextButton*, std::pair<const char*, int>>, 3> modes{
        {{&playModeButton, {"play", 127928}},
         {&practiceModeButton, {"practice", 9835}},
         {&jamModeButton, {"jam", 128257}}}};
    for (auto& [button, icon] : modes)
    {
        // A starting value only for PLAY: updateRigViewUi switches its icon between "play" and
        // "keys" with the chain on view.
        button->getProperties().set (PropertyKeys::modeIcon, icon.first);
        button->getProperties().set (PropertyKeys::glyph, icon.second);
        button->getProperties().set ("glyphFont", "Segoe UI Symbol");
    }
    playModeButton.setTooltip ("Play: presets and signal chain");
    practiceModeButton.setTooltip ("Practice songs, backing tracks, section loops and scenes");
    jamModeButton.setTooltip ("Jam: looper, drums, and riff library");
    // Matches the initial appMode, and sends no notification so that no mode change is run during
    // construction.
    playModeButton.setToggleState (true, juce::dontSendNotification);
    addChildComponent (jamPanel);

    setupToolIconButton (pinButton, ComponentIds::toolPin);
    pinButton.setClickingTogglesState (true);
    pinButton.setTooltip ("Always on top");
    pinButton.onClick = [this]
    {
        // The hook moves the main window, and the call after it carries the same state to the
        // other open windows.
        if (shell.setPinnedOnTop)
            shell.setPinnedOnTop (pinButton.getToggleState());
        applyAlwaysOnTopToOpenWindows (pinButton.getToggleState());
        updateAlwaysOnTopButton();
    };
    updateAlwaysOnTopButton();
    addAndMakeVisible (pinButton);

    setupToolIconButton (settingsButton, ComponentIds::toolSettings);
    settingsButton.setTooltip ("Settings");
    addAndMakeVisible (settingsButton);

    // Gains and mute.
    setupControlLabel (inputLabel, "INPUT");
    setupButton (muteLabelButton);
    muteLabelButton.setButtonText ("OUTPUT");
    muteLabelButton.setComponentID (ComponentIds::controlMuteLabel);
    setupButton (muteLedButton);
    muteLedButton.setComponentID (ComponentIds::controlMuteLed);
    for (auto* button : {&muteLabelButton, &muteLedButton})
    {
        button->setClickingTogglesState (true);
        button->setTooltip ("Mute output");
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        makeTransparent (*button);
        // Both mute buttons share this handler. The clicked one has already toggled, so its state
        // is the new mute; updateMuteButton then brings the other into line. The pointer is
        // captured by value and names a member, so it stays valid after the loop.
        button->onClick = [this, button]
        {
            // Forgets the first-launch and fallback mutes first, so the state set next counts as
            // the user's own choice.
            clearAutomaticMutes();
            audioEngine.setOutputMuted (button->getToggleState());
            updateMuteButton();
            persistSession();
        };
        addAndMakeVisible (*button);
    }

    setupRotaryKnob (inputGainKnob);
    inputGainKnob.setRange (-24.0, 24.0, 0.1);
    inputGainKnob.setName ("Input");
    setupRotaryKnob (outputGainKnob);
    outputGainKnob.setRange (-60.0, 12.0, 0.1);
    outputGainKnob.setName ("Output");
    for (auto* knob : {&inputGainKnob, &outputGainKnob})
    {
        // Puts 0 dB at the middle of the travel, and needs the range set beforehand. For the
        // output knob 0 dB lies 60 / 72, about 83 %, along the range from -60 to 12, and the skew
        // moves it to 50 %. The input range is symmetric, so it stays linear.
        knob->setSkewFactorFromMidPoint (0.0);
        // The value is set silently and before onValueChange is assigned, so building the knobs
        // does not mark the preset dirty.
        knob->setValue (0.0, juce::dontSendNotification);
        knob->setTextValueSuffix (" dB");
        knob->setNumDecimalPlacesToDisplay (1);
        knob->setDoubleClickReturnValue (true, 0.0);
        addAndMakeVisible (*knob);
    }
    inputGainKnob.onValueChange = [this]
    {
        audioEngine.setInputGain ((float)inputGainKnob.getValue());
        markDirty();
    };
    outputGainKnob.onValueChange = [this]
    {
        audioEngine.setOutputGain ((float)outputGainKnob.getValue());
        markDirty();
    };

    // Meters 2 and 3 are the pair that updateMuteButton marks as muted. The second meter of each
    // pair starts hidden.
    addAndMakeVisible (levelMeters[0]);
    addChildComponent (levelMeters[1]);
    addAndMakeVisible (levelMeters[2]);
    addChildComponent (levelMeters[3]);

    // Preset bar.
    for (int i = 0; i < 4; ++i)
        presetBar.sceneButtons[(size_t)i].onClick = [this, i] { switchToScene (i); };
    addAndMakeVisible (presetBar);

    loadSetlistSelection();
    updateSaveGlow();

    // Chains.
    guitarChainPanel.setSceneLettersVisible (loadFlag (Flags::showPluginSceneLetters, true));
    wireGuitarChainPanel();
    setupSectionLabel (chainSectionLabel, "SIGNAL CHAIN");
    guitarTabButton.setButtonText ("GUITAR");
    keysTabButton.setButtonText ("KEYS");
    guitarTabButton.setTooltip ("Show the guitar chain");
    keysTabButton.setTooltip ("Show the keys chain");
    for (auto* tab : {&guitarTabButton, &keysTabButton})
    {
        setupButton (*tab);
        tab->setComponentID (ComponentIds::rigTab);
        addAndMakeVisible (*tab);
    }
    // The tabs do not toggle on a click, as setupButton turned that off. Their lit state comes
    // from updateRigViewUi, so a request that setRigView turns down leaves them correct.
    guitarTabButton.onClick = [this] { setRigView (RigView::guitar); };
    keysTabButton.onClick = [this] { setRigView (RigView::keys); };
    guitarPathButton.setButtonText ("guitar");
    keysPathButton.setButtonText ("keys");
    for (auto* dot : {&guitarPathButton, &keysPathButton})
    {
        setupButton (*dot);
        dot->setComponentID (ComponentIds::rigPathDot);
        dot->setClickingTogglesState (true);
        addAndMakeVisible (*dot);
    }
    guitarPathButton.onClick = [this]
    {
        guitarPathOn = guitarPathButton.getToggleState();
        // The engine takes the opposite sense: path on means bypass off.
        audioEngine.setGuitarBypassed (!guitarPathOn);
        markDirty();
        persistSession();
        updateRigViewUi();
    };
    keysPathButton.onClick = [this]
    {
        // Store the new state first: updateInstrumentRouting receives no argument, and
        // updateRigViewUi reads this flag below.
        keysPathOn = keysPathButton.getToggleState();
        updateInstrumentRouting();
        markDirty();
        persistSession();
        updateRigViewUi();
    };

    setupPresetIconButton (managePluginsButton, ComponentIds::managePlugins);
    managePluginsButton.setTooltip ("Manage and scan plugins");
    addAndMakeVisible (managePluginsButton);
    // False keeps ownership here: the panel is a member, so the viewport must not delete it.
    guitarChainViewport.setViewedComponent (&guitarChainPanel, false);
    // Vertical scrolling only; the chain is expected to fit the width.
    guitarChainViewport.setScrollBarsShown (true, false);
    addAndMakeVisible (guitarChainViewport);

    setupRotaryKnob (instrumentLevelKnob);
    instrumentLevelKnob.setRange (-60.0, 12.0, 0.1);
    instrumentLevelKnob.setSkewFactorFromMidPoint (0.0);
    instrumentLevelKnob.setValue (0.0, juce::dontSendNotification);
    instrumentLevelKnob.setDoubleClickReturnValue (true, 0.0);
    instrumentLevelKnob.setTooltip ("Instrument level");
    instrumentLevelKnob.onValueChange = [this]
    {
        audioEngine.setInstrumentGain ((float)instrumentLevelKnob.getValue());
        markDirty();
        // A drag sends many values in a row, so the session write is deferred with a time stamp
        // instead of being made for each value.
        presetSession.deferSessionWrite (juce::Time::getMillisecondCounter());
    };
    // Hidden until updateRigViewUi finds the keys chain on view outside mini view.
    addChildComponent (instrumentLevelKnob);

    setupButton (keysMidiButton);
    keysMidiButton.getProperties().set (PropertyKeys::dropdown, true);
    keysMidiButton.setTitle ("Keys MIDI input");
    addChildComponent (keysMidiButton);

    wireKeysChainPanel();
    keysChainViewport.setViewedComponent (&keysChainPanel, false);
    keysChainViewport.setScrollBarsShown (true, false);
    addChildComponent (keysChainViewport);

    loadKeysRigSetting();
    updateSceneButtons();
    updateMuteButton();

    createToolPanels();
    wireShortcuts();
    wirePresetBar();
    wireSetupWindows();
    wireLibraryManager();
    wireUserGuide();
    wireHelpWindows();
    createAppModes();
    wireControls();
    // Has to follow createToolPanels and createAppModes, because the saved states cover the tool
    // panels and the Jam window.
    applySavedPanelStates();

    startTimerHz (timerHz);
    // Mini view is entered only when it was saved as on; the fit after it then measures the final
    // arrangement.
    if (loadFlag (Flags::miniMode, false))
        setMiniMode (true);
    fitToChainContent();

    updateStatusLabel (true);
    // A pending start disables the whole component until the restore. Otherwise the session is
    // restored right here, with an empty completion callback.
    if (startupPending)
        setEnabled (false);
    else
        restoreStartupSession ({});
}

// The engine and the device manager are held by reference and live on, so whatever they could call
// back into is disconnected before the members go. The order of the steps matters.
MainComponent::~MainComponent()
{
    stopTimer();
    // The modes and side windows use the other members, so they go while those still exist.
    appModes.reset();
    audioEngine.midiManager.onCommand = nullptr;
    // The model is declared after the preset bar and is therefore destroyed before it. Without
    // this the list box would be left with a dangling pointer.
    presetBar.setlistSongList.setModel (nullptr);
    // Lets a running background preset save finish before the stores and the session are touched
    // further.
    presetSession.waitForSave();
    audioEngine.getDeviceManager().removeChangeListener (this);
    feedbackWindow.reset();
    // Closing during a start-up restore still ends it for the shell; otherwise its restore mark
    // would stay open.
    if (startupRestoring && shell.endRestore)
        shell.endRestore();
    // The plug-ins belong to the engine's chains, so they would otherwise keep calling a destroyed
    // listener.
    detachPluginParamListeners();
    logoLabel.removeMouseListener (this);
    saveMetronomePreferences();
    persistSession();
    welcomeWindow.reset();
    // The session writer runs the queued session write before it goes, while the store exists.
}

// Without a hook the caller's default is the answer, so the component also works without a shell.
bool MainComponent::loadFlag (const char* key, bool defaultValue) const
{
    return shell.loadFlag ? shell.loadFlag (key, defaultValue) : defaultValue;
}

// Without a hook the value is dropped silently.
void MainComponent::saveFlag (const char* key, bool value) const
{
    if (shell.saveFlag)
        shell.saveFlag (key, value);
}

// Turns click toggling off, so a button that should toggle must have it switched on after this
// call, as the tool, mute and path buttons do.
void MainComponent::setupButton (juce::TextButton& button)
{
    button.setClickingTogglesState (false);
    button.setColour (juce::TextButton::buttonColourId, CorvaleLookAndFeel::field);
    button.setColour (juce::TextButton::textColourOffId, CorvaleLookAndFeel::textPrimary);
}

// Removes the text and stores the icon's name as the component ID, which replaces any ID set
// earlier.
void MainComponent::setupToolIconButton (juce::TextButton& button, const char* icon)
{
    setupButton (button);
    button.setButtonText ({});
    button.setComponentID (icon);
}

void MainComponent::setupPresetIconButton (juce::TextButton& button, const char* icon)
{
    setupToolIconButton (button, icon);
}

void MainComponent::setupAppModeButton (juce::TextButton& button, const juce::String& text)
{
    setupButton (button);
    button.setButtonText (text);
    button.setComponentID (ComponentIds::appModeLink);
    button.setClickingTogglesState (true);
    // Buttons with the same group number under one parent exclude each other: switching one mode
    // on switches the others off.
    button.setRadioGroupId (2);
    makeTransparent (button);
    button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (button);
}

void MainComponent::setupControlLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (CorvaleLookAndFeel::displayFont (11.0f, juce::Font::bold));
    label.setColour (juce::Label::textColourId, CorvaleLookAndFeel::textDim);
    addAndMakeVisible (label);
}

void MainComponent::setupSectionLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (CorvaleLookAndFeel::displayFont (12.0f, juce::Font::bold));
    label.setColour (juce::Label::textColourId, CorvaleLookAndFeel::textDim);
    addAndMakeVisible (label);
}

void MainComponent::setupRotaryKnob (juce::Slider& slider)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The sweep runs from 225 to 495 degrees, clockwise from the top, 270 degrees in all. Its
    // middle is 360 degrees, straight up, so knobs with 0 dB at mid-travel point upwards at 0 dB.
    // True stops the knob at its ends instead of wrapping round.
    slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f,
                                juce::MathConstants<float>::pi * 2.75f, true);
    // With no text box, this bubble is where the value can be read. It shows on drag and on hover,
    // for 2000 ms when hovering.
    slider.setPopupDisplayEnabled (true, true, this, 2000);
}

// Changes the display only and saves nothing, so the constructor can use it for the loaded flag;
// mouseDown stores the user's choice.
void MainComponent::setHeaderAnalyzer (bool analyzer)
{
    spectrumView->setVisible (analyzer);
    logoLabel.setTitle (analyzer ? "Spectrum analyzer (right-click for the logo)"
                                 : "Tonvik (right-click for the spectrum analyzer)");
    // The logo image is no component of its own, so this component's area under the label is
    // repainted.
    repaint (logoLabel.getBounds());
}

void MainComponent::setStatusText (const juce::String& text)
{
    statusText = text;
    repaint (presetCardBounds);
}

// Handles clicks on the background and, through the listener, on the logo. The tests go from
// special to general: logo switch, context menu, then header drag, and the first match ends the
// handling.
void MainComponent::mouseDown (const juce::MouseEvent& event)
{
    if (startupPending)
        return;
    if (event.eventComponent == &logoLabel && PopupClick::is (event.mods))
    {
        const bool analyzer = !spectrumView->isVisible();
        setHeaderAnalyzer (analyzer);
        saveFlag (Flags::headerAnalyzer, analyzer);
        return;
    }
    if (showPopupClickMenu (event))
        return;
    if ((event.eventComponent == this || event.eventComponent == &logoLabel) &&
        event.mods.isLeftButtonDown() && !PopupClick::is (event.mods))
    {
        headerDragActive = true;
        // Screen coordinates are needed because the window moves under the pointer, which would
        // shift local ones during the drag.
        if (shell.beginHeaderDrag)
            shell.beginHeaderDrag (event.getScreenPosition());
    }
}

void MainComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (headerDragActive && shell.dragHeader)
        shell.dragHeader (event.getScreenPosition());
}

void MainComponent::mouseUp (const juce::MouseEvent& event)
{
    // The exchange comes first so the drag flag is cleared even when no end hook is set.
    if (std::exchange (headerDragActive, false) && shell.endHeaderDrag)
        shell.endHeaderDrag();
    // The menu opens on release, and only if the mouse did not move as a drag, so dragging the
    // window by its logo does not open it.
    if (event.eventComponent == &logoLabel && !startupPending && !PopupClick::is (event.mods) &&
        !event.mouseWasDraggedSinceMouseDown() && onLogoMenu)
        onLogoMenu (logoLabel);
}

bool MainComponent::keyPressed (const juce::KeyPress& key)
{
    // The dispatch swallows every key while start-up is pending.
    return shortcutDispatch.keyPressed (key);
}

// The mute buttons are refreshed for any source, and after audioDevicesChanged, so that a mute
// changed by the device handling shows.
void MainComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &audioEngine.getDeviceManager())
        audioDevicesChanged();
    updateMuteButton();
}

// The engine's state is the reference. Setting the toggles does not notify, so onClick is not run
// again.
void MainComponent::updateMuteButton()
{
    const bool muted = audioEngine.isOutputMuted();
    muteLabelButton.setToggleState (muted, juce::dontSendNotification);
    muteLedButton.setToggleState (muted, juce::dontSendNotification);
    for (int i = 2; i < 4; ++i)
        levelMeters[(size_t)i].setMuted (muted);
}

// Drops only the reasons for an automatic mute; the engine stays muted or unmuted as it was.
void MainComponent::clearAutomaticMutes()
{
    firstLaunchMute = false;
    fallbackMute = false;
}

// Unlike a click on the mute buttons, this keeps the automatic-mute flags and writes no session.
void MainComponent::setOutputMute (bool muted)
{
    audioEngine.setOutputMuted (muted);
    updateMuteButton();
}

void MainComponent::requestAlignmentReset()
{
    audioEngine.requestAlignmentReset();
}

// A request for the keys view falls back to guitar while the keys rig is off. The fit comes last,
// since the newly shown chain may need another height.
void MainComponent::setRigView (RigView view)
{
    rigView = keysRigEnabled ? view : RigView::guitar;
    updateRigViewUi();
    fitToChainContent();
}

// Derives the whole look of the rig area from keysRigEnabled, rigView, the two path flags and
// miniView, so callers change those first and then call this.
void MainComponent::updateRigViewUi()
{
    // Repeated here because callers can arrive without passing through setRigView, for example
    // from a path button.
    if (!keysRigEnabled)
        rigView = RigView::guitar;
    for (auto* button : {&guitarTabButton, &keysTabButton, &guitarPathButton, &keysPathButton})
        button->setVisible (keysRigEnabled);
    guitarTabButton.setToggleState (rigView == RigView::guitar, juce::dontSendNotification);
    keysTabButton.setToggleState (rigView == RigView::keys, juce::dontSendNotification);
    guitarPathButton.setToggleState (guitarPathOn, juce::dontSendNotification);
    keysPathButton.setToggleState (keysPathOn, juce::dontSendNotification);
    // The keys path is heard only with an instrument in its chain, so an empty one shows muted.
    const bool keysPathSilent = !(keysPathOn && keysChain().getNumPlugins() > 0);
    // Tab and dot of one path share a muted mark. With keysPathOn true and no plug-ins in the keys
    // chain, both keys buttons are marked muted, though the dot stays toggled on.
    for (auto [button, muted] : {std::pair<juce::Button*, bool>{&guitarTabButton, !guitarPathOn},
                                 {&guitarPathButton, !guitarPathOn},
                                 {&keysTabButton, keysPathSilent},
                                 {&keysPathButton, keysPathSilent}})
    {
        button->getProperties().set (PropertyKeys::pathMuted, muted);
        button->repaint();
    }
    // The tooltips follow the switches, not the muted mark: an empty keys chain that is switched
    // on still offers "Mute keys path".
    guitarPathButton.setTooltip (guitarPathOn ? "Mute guitar path" : "Unmute guitar path");
    keysPathButton.setTooltip (keysPathOn ? "Mute keys path" : "Unmute keys path");
    const bool keys = rigView == RigView::keys;
    playModeButton.getProperties().set (PropertyKeys::modeIcon, keys ? "keys" : "play");
    playModeButton.repaint();
    keysChainPanel.setAddButtonText (keysChain().getNumPlugins() > 0 ? "+   ADD PLUGIN"
                                                                     : "+   ADD INSTRUMENT");
    // At most one chain viewport is visible, and none in mini view.
    guitarChainViewport.setVisible (!keys && !miniView);
    keysChainViewport.setVisible (keys && !miniView);
    instrumentLevelKnob.setVisible (keys && !miniView);
    updateKeysMidiButton();
    // Changing a child's visibility does not lay out its parent, so the layout is run directly.
    resized();
}

// Takes ownership of the panel and hands it to the matching card together with the function that
// reports its height. The window is fitted again because the new content may differ in height from
// the empty card.
void MainComponent::setToolPanel (ToolPanel which, std::unique_ptr<juce::Component> panel,
                                  std::function<int()> preferredContentHeight)
{
    auto& place = which == ToolPanel::metronome ? metronomePanel
                  : which == ToolPanel::tuner   ? tunerPanel
                                                : recorderPanel;
    place.setPanel (std::move (panel), std::move (preferredContentHeight));
    fitToChainContent();
}

// Keeps the user's choice apart from what is on screen. In mini view the flag is stored and saved
// as true while the card stays hidden, so the choice is not lost.
void MainComponent::setToolVisible (ToolPanel which, bool visible)
{
    switch (which)
    {
    case ToolPanel::metronome:
        metronomeShown = visible;
        updateMetronomeButton();
        metronomePanel.setVisible (visible && !miniView);
        saveFlag (Flags::metronomeVisible, visible);
        break;
    case ToolPanel::tuner:
        tunerVisible = visible;
        updateTunerButton();
        tunerPanel.setVisible (visible && !miniView);
        // Runs after tunerVisible is updated, so the tuner's activity can follow the new state.
        syncTunerActive();
        saveFlag (Flags::tunerVisible, visible);
        break;
    case ToolPanel::recorder:
        recorderVisible = visible;
        updateRecorderButton();
        recorderPanel.setVisible (visible && !miniView);
        saveFlag (Flags::recorderVisible, visible);
        // The card has no panel until setToolPanel gives it one, and a window that is not on
        // screen, as during construction, cannot take the keyboard focus.
        if (visible && recorderPanel.getPanel() != nullptr && isShowing())
            recorderPanel.getPanel()->grabKeyboardFocus();
        break;
    }
    // While layoutBatch is set, several panels can change without a window fit for each; the code
    // that sets it has to fit once at the end.
    if (!layoutBatch)
        fitToChainContent();
}

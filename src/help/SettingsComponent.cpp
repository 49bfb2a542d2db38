/*
 * Builds a scrolling settings page whose buttons run callbacks set by the owner, and shows a live
 * readout of the audio load. The controls sit in content, which the viewport scrolls, and
 * layoutContent places them for both resized and getPreferredHeight. Controls tied to a null
 * callback are hidden by updateOfferedControls, which has to run again after the owner sets or
 * clears one. A 500 ms timer polls the performance provider, while refresh rereads the stored
 * choices each time the page becomes visible.
 */
#include "help/SettingsComponent.h"

#include "controls_window/ShortcutManager.h"
#include "look/CorvaleLookAndFeel.h"
#include "look/ThemedDialogs.h"
#include "platform/DesktopOpen.h"
#include "storage/UserMediaPaths.h"
#include "storage/UserProfileBackups.h"
#include "storage/UserProfileManager.h"
#include "help/MediaFolderMoveWindow.h"
#include "help/UpdateChecker.h"

#include <cmath>

namespace
{
const juce::Colour errorRed{0xffe25555};

// Equal parts of a row with 8-pixel gaps, the last part taking what is left.
void splitRow (const std::vector<juce::Component*>& parts, int x, int y, int width, int height)
{
    const auto count = (int)parts.size();
    if (count == 0)
        return;
    // Integer division can leave pixels over, which go to the last part: three parts in 449 pixels
    // are (449 - 16) / 3 = 144, 144 and then 145 wide.
    const auto part = (width - 8 * (count - 1)) / count;
    auto left = x;
    for (int i = 0; i < count; ++i)
    {
        const auto remaining = juce::jmax (0, x + width - left);
        const auto w = i == count - 1 ? remaining : juce::jmin (remaining, part);
        parts[(size_t)i]->setBounds (left, y, w, height);
        left += w + juce::jmin (8, juce::jmax (0, x + width - left - w));
    }
}

std::vector<juce::Component*> visibleOf (std::initializer_list<juce::Component*> components)
{
    // isVisible reads the component's own flag, not whether it is on screen, so this also works
    // while the page is hidden or has no parent.
    std::vector<juce::Component*> visible;
    for (auto* c : components)
        if (c->isVisible())
            visible.push_back (c);
    return visible;
}
} // namespace

void SettingsComponent::Content::paint (juce::Graphics& g)
{
    // The bounds come from layoutContent; until it has run there is no panel to draw.
    if (loadPanelBounds.isEmpty())
        return;
    const auto bounds = loadPanelBounds.toFloat();
    g.setColour (CorvaleLookAndFeel::field);
    g.fillRoundedRectangle (bounds, 7.0f);
    g.setColour (CorvaleLookAndFeel::panelOutline);
    // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it within the
    // panel.
    g.drawRoundedRectangle (bounds.getX() + 0.5f, bounds.getY() + 0.5f,
                            juce::jmax (0.0f, bounds.getWidth() - 1.0f),
                            juce::jmax (0.0f, bounds.getHeight() - 1.0f), 7.0f, 1.0f);
}

SettingsComponent::SettingsComponent()
{
    // Without keyboard focus, keyPressed would not get the shortcut that toggles the page.
    setWantsKeyboardFocus (true);
    // false: the viewport must not delete content, which is a member.
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);

    setupSectionLabel (audioHeading, "AUDIO");
    // This handler, like most of those below, calls its callback unchecked and relies on the
    // button being hidden while the callback is null. Calling an empty std::function throws, so
    // clearing a callback must be followed by updateOfferedControls.
    addButton (audioSettingsButton, "AUDIO SETTINGS", {}, [this] { onOpenAudioSettings(); });
    loadTitle.setText ("ENGINE LOAD", juce::dontSendNotification);
    loadTitle.setTooltip ("Share of each audio buffer's available processing time in use");
    loadTitle.setFont (CorvaleLookAndFeel::displayFont (10.5f, juce::Font::bold));
    loadTitle.setColour (juce::Label::textColourId, CorvaleLookAndFeel::textPrimary);
    loadTitle.setJustificationType (juce::Justification::centredLeft);
    loadBar.setColour (juce::ProgressBar::backgroundColourId, CorvaleLookAndFeel::field);
    loadBar.setColour (juce::ProgressBar::foregroundColourId, CorvaleLookAndFeel::accent);
    loadBar.setPercentageDisplay (false);
    loadValueLabel.setText ("--", juce::dontSendNotification);
    loadValueLabel.setFont (CorvaleLookAndFeel::displayFont (14.0f, juce::Font::bold));
    loadValueLabel.setColour (juce::Label::textColourId, CorvaleLookAndFeel::textPrimary);
    loadValueLabel.setJustificationType (juce::Justification::centred);
    loadValueLabel.setInterceptsMouseClicks (false, false);
    loadDetailsLabel.setFont (CorvaleLookAndFeel::uiFont (11.0f));
    loadDetailsLabel.setColour (juce::Label::textColourId, CorvaleLookAndFeel::textDim);
    loadDetailsLabel.setJustificationType (juce::Justification::topLeft);
    loadDetailsLabel.setMinimumHorizontalScale (0.85f);
    for (auto* c :
         std::initializer_list<juce::Component*>{&loadTitle, &loadBar, &loadValueLabel, &loadDetailsLabel})
        content.addAndMakeVisible (c);

    setupSectionLabel (rigHeading, "RIG & CONTROLS");
    addButton (
        keysRigButton, "KEYS RIG: OFF",
        "Add a keys (instrument) rig: shows the GUITAR / KEYS switch above the signal chain and runs the "
        "keys chain",
        [this]
        {
            updateKeysRigButton();
            if (onKeysRigChanged)
                onKeysRigChanged (keysRigButton.getToggleState());
        });
    // The toggle state flips before onClick runs, so the handler above already reads the new state
    // for the caption and the callback.
    keysRigButton.setClickingTogglesState (true);
    keysRigButton.setColour (juce::TextButton::textColourOnId, CorvaleLookAndFeel::accent);
    addButton (controlsButton, "KEYBOARD & MIDI", {}, [this] { onOpenControls(); });
    addButton (midiDevicesButton, "MIDI DEVICES", {}, [this] { onOpenMidiDevices(); });

    setupSectionLabel (managersHeading, "MANAGERS");
    addButton (presetsButton, "PRESETS", {}, [this] { onOpenPresetManager(); });
    addButton (setlistsButton, "SETLISTS", {}, [this] { onOpenSetlistManager(); });
    addButton (pluginsButton, "PLUGINS", {}, [this] { onOpenPluginManager(); });
    addButton (practiceButton, "PRACTICE", "Open Practice Manager", [this] { onOpenPracticeManager(); });
    addButton (jamButton, "JAM", "Open Jam Manager", [this] { onOpenJamManager(); });

    setupSectionLabel (filesHeading, "FILES & BACKUP");
    mediaFolderLabel.setColour (juce::Label::backgroundColourId, CorvaleLookAndFeel::field);
    mediaFolderLabel.setColour (juce::Label::outlineColourId, CorvaleLookAndFeel::panelOutline);
    mediaFolderLabel.setBorderSize ({0, 10, 0, 10});
    mediaFolderLabel.setFont (CorvaleLookAndFeel::uiFont (12.0f));
    // Full scale means a long path is never squeezed to fit.
    mediaFolderLabel.setMinimumHorizontalScale (1.0f);
    mediaFolderLabel.setJustificationType (juce::Justification::centredLeft);
    content.addAndMakeVisible (mediaFolderLabel);
    addButton (openMediaButton, "OPEN", "Show the folder in the file manager",
               [] { DesktopOpen::reveal (UserMediaPaths::root()); });
    addButton (changeMediaButton, "CHANGE...",
               "Save recordings, jams, riffs and loops in another folder (the ones you have move with them)",
               [this] { chooseStorageFolder(); });
    addButton (backupButton, "BACKUP", {}, [this] { chooseBackup(); });
    addButton (restoreButton, "RESTORE", {}, [this] { chooseRestore(); });
    addButton (openBackupsButton, "OPEN FOLDER", "Show your backups in the file manager",
               []
               {
                   const auto folder = UserProfileManager::backupsRoot();
                   if (folder.isDirectory())
                       DesktopOpen::reveal (folder);
               });

    setupSectionLabel (helpHeading, "HELP & FEEDBACK");
    addButton (userGuideButton, "USER GUIDE", {},
               [this]
               {
                   // The callback returns whether the guide opened; only a failure is reported on
                   // the status line.
                   if (!onOpenUserGuide())
                       setStatus ("Could not open the user guide.", true);
               });
    addButton (welcomeButton, "GETTING STARTED", "The Welcome: modes, audio check and plugin scan",
               [this] { onOpenWelcome(); });
    addButton (feedbackButton, "SEND FEEDBACK", "Tell the developer what you think. Every message gets read.",
               [this] { onSendFeedback(); });
    addButton (reportButton, "REPORT A PROBLEM",
               "Save a report of your setup and recent actions to send to support",
               [this] { onReportProblem(); });
    statusLabel.setFont (CorvaleLookAndFeel::uiFont (12.0f));
    statusLabel.setColour (juce::Label::textColourId, CorvaleLookAndFeel::textDim);
    content.addAndMakeVisible (statusLabel);

    setupSectionLabel (productHeading, "TONVIK");
    addButton (aboutButton, "ABOUT TONVIK", "Version and third-party notices", [this] { onOpenAbout(); });
    setUpUpdatesLine();

    // Visibility has to be settled before layoutContent, which shares each row among the visible
    // buttons. The width is still 0 here, so this call does no layout of its own; setSize then
    // triggers resized.
    updateOfferedControls();
    setSize (480, layoutContent (480));
    refresh();
    startTimer (500);
}

SettingsComponent::~SettingsComponent()
{
    // Stops the polling before the members that timerCallback uses are destroyed.
    stopTimer();
}

void SettingsComponent::setupSectionLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (CorvaleLookAndFeel::displayFont (10.5f, juce::Font::bold));
    label.setColour (juce::Label::textColourId, CorvaleLookAndFeel::textDim);
    content.addAndMakeVisible (label);
}

void SettingsComponent::addButton (juce::TextButton& button, const juce::String& text,
                                   const juce::String& tooltip, std::function<void()> onClick)
{
    button.setButtonText (text);
    button.setTooltip (tooltip);
    button.setColour (juce::TextButton::buttonColourId, CorvaleLookAndFeel::field);
    button.setColour (juce::TextButton::textColourOffId, CorvaleLookAndFeel::textPrimary);
    button.onClick = std::move (onClick);
    // Shown for now; updateOfferedControls makes the final choice at the end of the constructor.
    content.addAndMakeVisible (button);
}

void SettingsComponent::updateOfferedControls()
{
    // A new button with an optional callback needs an entry here, or it stays visible with nothing
    // to call. The three update controls share one callback and so appear and vanish together.
    const std::pair<juce::Component*, bool> offered[] = {
        {&audioSettingsButton, onOpenAudioSettings != nullptr},
        {&keysRigButton, onKeysRigChanged != nullptr},
        {&controlsButton, onOpenControls != nullptr},
        {&midiDevicesButton, onOpenMidiDevices != nullptr},
        {&presetsButton, onOpenPresetManager != nullptr},
        {&setlistsButton, onOpenSetlistManager != nullptr},
        {&pluginsButton, onOpenPluginManager != nullptr},
        {&practiceButton, onOpenPracticeManager != nullptr},
        {&jamButton, onOpenJamManager != nullptr},
        {&welcomeButton, onOpenWelcome != nullptr},
        {&userGuideButton, onOpenUserGuide != nullptr},
        {&feedbackButton, onSendFeedback != nullptr},
        {&reportButton, onReportProblem != nullptr},
        {&aboutButton, onOpenAbout != nullptr},
        {&updatesLabel, onCheckForUpdates != nullptr},
        {&updatesAutoButton, onCheckForUpdates != nullptr},
        {&checkNowButton, onCheckForUpdates != nullptr},
    };
    for (auto& [component, shown] : offered)
        component->setVisible (shown);
    // Hiding or showing a button changes the widths of its neighbours, so the rows are laid out
    // again once the page has a size.
    if (getWidth() > 0)
        resized();
}

// Places the controls for the given width and returns the height needed; the caller sizes content
// itself. Visibility of the buttons is an input, that of the headings a result. At width 480, w is
// 448, so a row of two gives 220 pixels each and a row of three 144 each.
int SettingsComponent::layoutContent (int width)
{
    // Every row keeps its place whichever buttons the owner offers, so the page is always 764
    // pixels tall; a row splits its width among the buttons it shows.
    const auto w = juce::jmax (0, width - 32);
    const auto heading = [w] (juce::Label& label, int y, bool shown)
    {
        label.setVisible (shown);
        label.setBounds (16, y, w, 18);
    };
    const auto row = [w] (int y, std::initializer_list<juce::Component*> parts)
    { splitRow (visibleOf (parts), 16, y, w, 32); };
    const auto anyShown = [] (std::initializer_list<juce::Component*> parts)
    { return !visibleOf (parts).empty(); };
    // The line on the left and two buttons packed from the right.
    const auto packedRow = [w] (int y, juce::Component& line, juce::Component& inner, int innerWidth,
                                juce::Component& outer, int outerWidth)
    {
        // At width 480 the media row starts with right = 464: the outer button takes 368 to 464,
        // the inner one, 72 wide, takes 288 to 360, and the line gets 16 to 280. When space runs
        // short the line shrinks first, then the inner button, then the outer one.
        auto right = 16 + w;
        const auto outerW = juce::jmin (right - 16, outerWidth);
        outer.setBounds (right - outerW, y, outerW, 32);
        right -= outerW + juce::jmin (right - outerW - 16, 8);
        const auto innerW = juce::jmin (right - 16, innerWidth);
        inner.setBounds (right - innerW, y, innerW, 32);
        right -= innerW + juce::jmin (right - innerW - 16, 8);
        line.setBounds (16, y, juce::jmax (0, right - 16), 32);
    };

    heading (audioHeading, 16, true);
    row (40, {&audioSettingsButton});
    content.loadPanelBounds = {16, 80, w, 96};
    // At w = 448, inner is 428: the title takes 142 from x = 26, the value 52 from x = 402, and
    // the bar the 226 between them, leaving an 8-pixel gap before the value.
    const auto inner = w > 20 ? w - 20 : 0;
    const auto titleWidth = juce::jmin (inner, 142);
    loadTitle.setBounds (26, 88, titleWidth, 26);
    const auto valueWidth = juce::jmin (inner - titleWidth, 52);
    loadValueLabel.setBounds (26 + inner - valueWidth, 88, valueWidth, 26);
    loadBar.setBounds (26 + titleWidth, 91, juce::jmax (0, inner - titleWidth - valueWidth - 8), 20);
    loadValueLabel.toFront (false);
    loadDetailsLabel.setBounds (26, 119, inner, 48);

    // The heading disappears with the last button of its section, while the rows below keep their
    // fixed positions.
    heading (rigHeading, 190, anyShown ({&keysRigButton, &controlsButton, &midiDevicesButton}));
    row (214, {&keysRigButton});
    row (254, {&controlsButton, &midiDevicesButton});

    heading (managersHeading, 300,
             anyShown ({&presetsButton, &setlistsButton, &pluginsButton, &practiceButton, &jamButton}));
    row (324, {&presetsButton, &setlistsButton, &pluginsButton});
    row (364, {&practiceButton, &jamButton});

    heading (filesHeading, 410, true);
    packedRow (434, mediaFolderLabel, openMediaButton, 72, changeMediaButton, 96);
    row (474, {&backupButton, &restoreButton, &openBackupsButton});

    // The status line reports every action of the page, so its section always shows.
    heading (helpHeading, 520, true);
    row (544, {&userGuideButton, &welcomeButton});
    row (584, {&feedbackButton, &reportButton});
    statusLabel.setBounds (16, 620, w, 22);

    heading (productHeading, 652, anyShown ({&aboutButton, &checkNowButton}));
    row (676, {&aboutButton});
    // Testing one of the three update controls is enough, as updateOfferedControls shows them
    // together.
    if (checkNowButton.isVisible())
        packedRow (716, updatesLabel, updatesAutoButton, 96, checkNowButton, 110);
    return 764;
}

int SettingsComponent::getPreferredHeight()
{
    // Measuring moves the controls as if the full width were free. If the page already has a size,
    // resized then puts them back, with room for the scroll bar where one is needed. Before the
    // first sizing, 480 stands in for the width.
    const auto height = layoutContent (getWidth() < 1 ? 480 : getWidth());
    if (!getLocalBounds().isEmpty())
        resized();
    return height;
}

void SettingsComponent::resized()
{
    viewport.setBounds (getLocalBounds());
    auto width = getWidth();
    auto height = layoutContent (width);
    // A page 480 by 600 is shorter than the 764 needed, so a vertical scroll bar appears; the
    // second pass lays the controls out in the narrower width so that the bar does not cover them.
    if (getHeight() < height)
    {
        width -= viewport.getScrollBarThickness();
        height = layoutContent (width);
    }
    content.setSize (width, height);
}

void SettingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (CorvaleLookAndFeel::panel);
}

bool SettingsComponent::keyPressed (const juce::KeyPress& key)
{
    // Returning false lets other components handle the key. The settings shortcut itself is
    // consumed even when no callback is set.
    if (!ShortcutManager::matches (ShortcutManager::openSettings, key))
        return false;
    if (onToggleSettings)
        onToggleSettings();
    return true;
}

void SettingsComponent::visibilityChanged()
{
    if (isVisible())
        refresh();
}

void SettingsComponent::updateUserGuideTooltip()
{
    userGuideButton.setTooltip (ShortcutManager::withShortcut (ShortcutManager::openUserGuide,
                                                               "Open the user guide in your browser"));
}

void SettingsComponent::refresh()
{
    refreshStoragePath();
    // The key may have been bound anew since the page was last shown.
    updateUserGuideTooltip();
    // A restored or reloaded profile brings its own choice of automatic update checks.
    updatesAutoButton.setToggleState (UpdateChecker::automaticChecks(), juce::dontSendNotification);
    // The toggle state above is set without a notification, so no click handler runs and this
    // update has to be called by hand.
    updateUpdateAutoButton();
    // The backup hint only fills an empty line: the result of an earlier action stays readable
    // when the page is shown again.
    if (statusLabel.getText().isEmpty())
    {
        const auto separator = juce::File::getSeparatorString();
        statusLabel.setColour (juce::Label::textColourId, CorvaleLookAndFeel::textDim);
        statusLabel.setText ("Backups are saved in " + UserProfileManager::userFilesBase().getFileName() +
                                 separator + "Tonvik" + separator + "Backups",
                             juce::dontSendNotification);
    }
}

void SettingsComponent::setStatus (const juce::String& text, bool isError)
{
    statusLabel.setText (text, juce::dontSendNotification);
    statusLabel.setColour (juce::Label::textColourId, isError ? errorRed : CorvaleLookAndFeel::textDim);
}

bool SettingsComponent::statusIsError() const
{
    // The text colour is the only record of an error, so changing it anywhere else changes this
    // answer. refresh sets the dim colour only while the line is empty.
    return statusLabel.findColour (juce::Label::textColourId) == errorRed;
}

void SettingsComponent::setKeysRigEnabled (bool enabled)
{
    // Sent without a notification: the owner is telling the page its state, and onKeysRigChanged
    // must not report it back. The caption therefore needs its own update.
    keysRigButton.setToggleState (enabled, juce::dontSendNotification);
    updateKeysRigButton();
}

void SettingsComponent::updateKeysRigButton()
{
    keysRigButton.setButtonText (keysRigButton.getToggleState() ? "KEYS RIG: ON" : "KEYS RIG: OFF");
}

void SettingsComponent::setAudioPerformanceProvider (std::function<AudioPerformanceInfo()> provider)
{
    performanceProvider = std::move (provider);
    // Clears the history so that peaks measured through the previous provider do not count towards
    // the new one.
    peakHistory.fill (0.0);
    peakIndex = 0;
    peakCount = 0;
    // Updates the readout now instead of up to half a second later. A null provider is allowed and
    // shows the page without a device.
    timerCallback();
}

void SettingsComponent::timerCallback()
{
    if (performanceProvider == nullptr)
    {
        loadValue = 0.0;
        loadValueLabel.setText ("--", juce::dontSendNotification);
        loadDetailsLabel.setText ("No active audio device", juce::dontSendNotification);
        loadBar.repaint();
        return;
    }
    const auto info = performanceProvider();
    // The load is a fraction of the buffer's time. Anything above 1 is held at 1, so both the
    // percentage and the recorded peak stop at 100%.
    const auto load = juce::jlimit (0.0, 1.0, info.load);
    loadValue = load;
    loadValueLabel.setText (juce::String (juce::roundToInt (load * 100.0)) + "%", juce::dontSendNotification);

    // A ring buffer: the index wraps and overwrites the oldest entry, and peakCount stops at the
    // array size. Slots not yet written are left out, and the order does not matter for a maximum.
    // At one entry every 500 ms, the "10 s" in the text corresponds to 20 entries, so the timer
    // interval, the array size and the text have to change together.
    peakHistory[(size_t)peakIndex] = load;
    peakIndex = (peakIndex + 1) % (int)peakHistory.size();
    peakCount = juce::jmin (peakCount + 1, (int)peakHistory.size());
    double peak = 0.0;
    for (int i = 0; i < peakCount; ++i)
        peak = juce::jmax (peak, peakHistory[(size_t)i]);

    // 256 samples at 48000 Hz last 5.33 ms, so a load of 0.25 reads "1.33 / 5.33 ms". A sample
    // rate of zero gives 0 instead of a division by zero.
    const auto bufferMs = info.sampleRate > 0.0 ? info.bufferSize * 1000.0 / info.sampleRate : 0.0;
    juce::String details;
    details << "Processing time " << juce::String (load * bufferMs, 2) << " / " << juce::String (bufferMs, 2)
            << " ms | 10 s peak " << juce::roundToInt (peak * 100.0) << "%\n";
    details << (info.deviceTypeName.isNotEmpty() ? info.deviceTypeName : juce::String ("Audio")) << " | "
            << (info.deviceName.isNotEmpty() ? info.deviceName : juce::String ("No device")) << " | "
            << info.bufferSize << " @ " << juce::String (info.sampleRate / 1000.0, 1) << " kHz";
    // Left out when the latency or the sample rate is not positive; 480 samples at 48000 Hz would
    // read "10.0 ms round trip".
    if (info.roundTripLatencySamples > 0 && info.sampleRate > 0.0)
        details << " | " << juce::String (info.roundTripLatencySamples * 1000.0 / info.sampleRate, 1)
                << " ms round trip";
    details << "\n";
    // A negative count means the driver gives no figure, whereas 0 is a real count and is shown.
    if (info.driverXruns < 0)
        details << "Driver xruns unavailable";
    else
        details << "Driver xruns " << info.driverXruns;
    details << " | callback overruns " << info.callbackOverruns;
    loadDetailsLabel.setText (details, juce::dontSendNotification);
    loadBar.repaint();
}

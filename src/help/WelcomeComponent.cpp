/*
 * Shows a four-step first-run guide: introduction, audio setup, plugin scan and finish. showStep()
 * is the hub: it switches the visible parts, refreshes the audio or plugin data and lays the
 * window out again. On the audio step the boxes apply a choice to the shared device manager and
 * refreshAudio() then reads back what is really set, with the updating flag blocking re-entry. A
 * timer drives both the level meter and the plugin scan, which runs in slices on the message
 * thread. Actions outside the window go to the owner through optional callbacks.
 */
#include "help/WelcomeComponent.h"

#include "engine/PluginManager.h"
#include "help/AudioSetupAdvice.h"
#include "look/ComponentIds.h"
#include "look/BarlowFonts.h"
#include "look/CorvaleLookAndFeel.h"
#include "look/ModeIcons.h"
#include "platform/DesktopOpen.h"
#include "platform/MicrophoneAccess.h"

#include <cmath>

namespace
{
const char* const websiteAddress = "https://www.tonvik.app";

struct StepText
{
    const char* title;
    const char* subtitle;
};

// Indexed by step, so the number and order of entries must match the steps 0 to 3 that showStep
// allows.
const StepText stepTexts[] = {
    {"Welcome to Tonvik",
     "Your instruments, plugins, practice tools and jam ideas, ready to go without opening a DAW."},
    {"Check your audio", "Pick your audio interface, then play a note. The meter should move. Until you pick "
                         "one, the output stays muted so your speakers cannot feed back."},
    {"Find your plugins", "Tonvik hosts the VST3 and LV2 effects and instruments you already have."},
    {"You're ready to play.",
     "Add a plugin to your rig and start playing. Practice and Jam are one click away "
     "at the top of the main window."},
};

void styleLabel (juce::Label& label, const juce::String& text, juce::Font font, juce::Colour colour,
                 juce::Justification justification = juce::Justification::centredLeft)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (font);
    label.setColour (juce::Label::textColourId, colour);
    label.setJustificationType (justification);
}

// Zero and negative gains skip the logarithm and give the floor. A gain of 0.5 gives about -6 dB;
// 0.0005 would be about -66 dB and is raised to -60.
float toDecibels (float gain)
{
    return gain > 0.0f ? juce::jmax (-60.0f, 20.0f * std::log10 (gain)) : -60.0f;
}
} // namespace

WelcomeComponent::ModeCard::ModeCard (juce::String modeKey, juce::String titleText,
                                      juce::String descriptionText)
    : mode (std::move (modeKey)), title (std::move (titleText)), description (std::move (descriptionText))
{
    // The cards are pictures, not buttons: clicks pass through to what lies behind them.
    setInterceptsMouseClicks (false, false);
}

void WelcomeComponent::ModeCard::paint (juce::Graphics& g)
{
    auto bounds = getLocalBounds().toFloat();
    g.setColour (CorvaleLookAndFeel::field);
    g.fillRoundedRectangle (bounds, 8.0f);
    g.setColour (CorvaleLookAndFeel::panelOutline);
    // The half-pixel inset keeps the one-pixel outline inside the card, where it would otherwise
    // be half clipped at the edges.
    g.drawRoundedRectangle (bounds.reduced (0.5f), 8.0f, 1.0f);

    // Icon, title and gaps are cut from the top in turn, and the description gets whatever height
    // remains, in up to four lines.
    auto inner = getLocalBounds().reduced (14, 16);
    const auto iconBand = inner.removeFromTop (40);
    ModeIcons::draw (g, mode, iconBand.withSizeKeepingCentre (48, 40).toFloat(), CorvaleLookAndFeel::accent);
    inner.removeFromTop (10);
    g.setColour (CorvaleLookAndFeel::textPrimary);
    g.setFont (BarlowFonts::font ("SemiBold", 18.515f).withExtraKerningFactor (0.1f));
    g.drawText (title, inner.removeFromTop (20), juce::Justification::centred, false);
    inner.removeFromTop (6);
    g.setColour (CorvaleLookAndFeel::textDim);
    g.setFont (CorvaleLookAndFeel::uiFont (12.5f));
    g.drawFittedText (description, inner, juce::Justification::centredTop, 4, 1.0f);
}

// Parts that belong to one step are added hidden, and showStep() makes the right ones visible. The
// callbacks may be set after construction, since the handlers test them at the moment of the
// click.
WelcomeComponent::WelcomeComponent (juce::AudioDeviceManager& devices, PluginManager& plugins,
                                    std::function<float()> level)
    : deviceManager (devices), pluginManager (plugins), inputLevel (std::move (level)),
      modeCards{
          {"play", "PLAY",
           "Your amps, effects and instruments in one rig. Switch sounds with presets and scenes."},
          {"practice", "PRACTICE",
           "Play along with songs. Loop the hard parts, slow them down, and the right rig loads with each "
           "song."},
          {"jam", "JAM", "Loop riffs over real drums, layer overdubs and turn ideas into songs."}}
{
    styleLabel (titleLabel, {}, CorvaleLookAndFeel::displayFont (24.0f, juce::Font::bold),
                CorvaleLookAndFeel::textPrimary);
    styleLabel (subtitleLabel, {}, CorvaleLookAndFeel::uiFont (14.0f), CorvaleLookAndFeel::textDim,
                juce::Justification::topLeft);
    // At full scale a long text wraps instead of being squeezed sideways.
    subtitleLabel.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (subtitleLabel);

    continueButton.getProperties().set (PropertyKeys::glow, true);
    backButton.onClick = [this] { showStep (step - 1); };
    skipButton.onClick = [this]
    {
        if (onSkip)
            onSkip();
    };
    // One button serves the whole guide: it moves on from steps 0 to 2 and finishes on step 3.
    continueButton.onClick = [this]
    {
        if (step < 3)
            showStep (step + 1);
        else if (onFinish)
            onFinish();
    };
    for (auto* button : {&backButton, &skipButton, &continueButton})
        addAndMakeVisible (button);
    for (auto& card : modeCards)
        addChildComponent (card);

    const std::pair<juce::Label*, const char*> headings[] = {{&driverLabel, "DRIVER"},
                                                             {&deviceLabel, "DEVICE"},
                                                             {&outputDeviceLabel, "OUTPUT DEVICE"},
                                                             {&inputLabel, "INPUT"},
                                                             {&outputLabel, "OUTPUT"}};
    for (auto& [label, text] : headings)
    {
        styleLabel (*label, text, CorvaleLookAndFeel::displayFont (10.5f, juce::Font::bold),
                    CorvaleLookAndFeel::textDim);
        addChildComponent (label);
    }
    styleLabel (adviceLabel, {}, CorvaleLookAndFeel::uiFont (12.0f), CorvaleLookAndFeel::textDim);
    addChildComponent (adviceLabel);
    for (auto* box : {&driverBox, &deviceBox, &outputDeviceBox, &inputBox, &outputBox})
    {
        box->getProperties().set (PropertyKeys::nameDropdown, true);
        addChildComponent (box);
    }
    // refreshAudio fills these boxes without notification, so the handlers are meant for the
    // user's own choices. Both device boxes share a handler because the input and output devices
    // are applied together.
    driverBox.onChange = [this] { applyDriver(); };
    deviceBox.onChange = [this] { applyDevice(); };
    outputDeviceBox.onChange = [this] { applyDevice(); };
    inputBox.onChange = [this] { applyChannels(); };
    outputBox.onChange = [this] { applyChannels(); };

    audioSettingsButton.setTooltip ("Sample rate, buffer size and every channel");
    audioSettingsButton.onClick = [this]
    {
        if (onOpenAudioSettings)
            onOpenAudioSettings();
    };
    driverPanelButton.setTooltip ("Open the audio driver's control panel");
    driverPanelButton.onClick = [this] { openDriverPanel(); };
    addChildComponent (audioSettingsButton);
    addChildComponent (driverPanelButton);

    scanButton.getProperties().set (PropertyKeys::glow, true);
    scanButton.onClick = [this] { scanButtonPressed(); };
    pluginManagerButton.setTooltip ("Plugin folders, the full list, and plugins that failed");
    pluginManagerButton.onClick = [this]
    {
        if (onOpenPluginManager)
            onOpenPluginManager();
    };
    styleLabel (scanHeadline, {}, BarlowFonts::font ("SemiBold", 21.16f), CorvaleLookAndFeel::textDim);
    styleLabel (scanDetail, {}, CorvaleLookAndFeel::uiFont (12.5f), CorvaleLookAndFeel::textDim);
    for (juce::Component* c : std::initializer_list<juce::Component*>{&scanButton, &pluginManagerButton,
                                                                      &scanHeadline, &scanDetail})
        addChildComponent (c);

    userGuideButton.setTooltip ("Open the user guide in your browser (F1)");
    userGuideButton.onClick = [this]
    {
        if (onOpenUserGuide)
            onOpenUserGuide();
    };
    websiteButton.setTooltip (websiteAddress);
    websiteButton.onClick = [] { DesktopOpen::openLink (websiteAddress); };
    startupToggle.setComponentID (ComponentIds::toggleSwitch);
    startupToggle.setClickingTogglesState (true);
    startupToggle.setTitle ("Show Welcome at startup");
    // The click has already flipped the toggle when this runs, so the state passed on is the new
    // one.
    startupToggle.onClick = [this]
    {
        if (onShowAtStartupChanged)
            onShowAtStartupChanged (startupToggle.getToggleState());
    };
    styleLabel (startupLabel, "Show Welcome at startup", CorvaleLookAndFeel::uiFont (13.0f),
                CorvaleLookAndFeel::textDim);
    styleLabel (finishText, {}, CorvaleLookAndFeel::uiFont (13.0f), CorvaleLookAndFeel::textDim,
                juce::Justification::topLeft);
    finishText.setMinimumHorizontalScale (1.0f);
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &userGuideButton, &websiteButton, &startupToggle, &startupLabel, &finishText})
        addChildComponent (c);

    deviceManager.addChangeListener (this);
    // setSize gives the window its size before the first step is laid out; the timer starts once
    // that step is complete.
    setSize (width, height);
    showStep (0);
    refreshPlugins();
    startTimerHz (20);
}

// The timer and the listener go first, so that neither can call in while the scanners are being
// released.
WelcomeComponent::~WelcomeComponent()
{
    stopTimer();
    deviceManager.removeChangeListener (this);
    // A running scan is abandoned: what it found stays in the list in memory, unsaved.
    scanner.reset();
    secondFormatScanner.reset();
}

// Set without notification, so loading the stored choice does not report it back as a change by
// the user.
void WelcomeComponent::setShowAtStartup (bool shown)
{
    startupToggle.setToggleState (shown, juce::dontSendNotification);
}

// This list is the source of each step's visibility, so a new control must be added here as well
// as in the step's layout. driverPanelButton is left out because its visibility depends on the
// open device.
juce::Array<juce::Component*> WelcomeComponent::stepComponents (int forStep)
{
    switch (forStep)
    {
    case 0:
        return {&modeCards[0], &modeCards[1], &modeCards[2]};
    case 1:
        return {&driverLabel, &driverBox,         &adviceLabel,         &deviceLabel,
                &deviceBox,   &outputDeviceLabel, &outputDeviceBox,     &inputLabel,
                &inputBox,    &outputBox,         &audioSettingsButton, &outputLabel};
    case 2:
        return {&scanButton, &pluginManagerButton, &scanHeadline, &scanDetail};
    case 3:
        return {&userGuideButton, &websiteButton, &startupToggle, &startupLabel, &finishText};
    default:
        return {};
    }
}

void WelcomeComponent::showStep (int wanted)
{
    // Clamped, so a step beyond either end shows the first or last one and stepTexts stays in
    // range.
    step = juce::jlimit (0, 3, wanted);
    for (int k = 0; k <= 3; ++k)
        for (auto* component : stepComponents (k))
            component->setVisible (k == step);
    titleLabel.setText (stepTexts[step].title, juce::dontSendNotification);
    subtitleLabel.setText (stepTexts[step].subtitle, juce::dontSendNotification);
    backButton.setVisible (step > 0);
    skipButton.setVisible (step == 0);
    continueButton.setButtonText (step == 3 ? "START PLAYING" : "CONTINUE");
    // Hidden on entering a step; refreshAudio shows it again on step 1 when the open device has a
    // control panel.
    driverPanelButton.setVisible (false);
    // Runs after the loop above has shown all parts of the step, because refreshAudio then hides
    // the output device row for drivers with a single device list.
    if (step == 1)
        refreshAudio();
    if (step == 2)
        refreshPlugins();
    // Nothing hides the guide button today; it stays one of the last step's parts.
    userGuideButton.setVisible (step == 3);
    finishText.setText ("The starter presets are empty: add your amp and effect plugins, then press SAVE.",
                        juce::dontSendNotification);
    // The layout depends on the step and on which rows are visible, and a change of visibility
    // alone does not run it.
    resized();
    repaint();
}

// Rebuilds the whole step from the device manager's state instead of from what was clicked, so a
// choice that the driver refused is shown as it really ended.
void WelcomeComponent::refreshAudio()
{
    // While this is set, the apply methods and changeListenerCallback return at once, so filling
    // the boxes cannot lead back into changing the device. The old value is restored on return.
    const juce::ScopedValueSetter<bool> busy (updating, true);

    juce::Array<Onboarding::DeviceTypeInfo> types;
    for (auto* type : deviceManager.getAvailableDeviceTypes())
    {
        // The names may not be read before a scan, and scanning each time also picks up an
        // interface plugged in since the last refresh.
        type->scanForDevices();
        types.add ({type->getTypeName(), type->getDeviceNames (false).size()});
    }
    const auto recommended = Onboarding::recommendedDeviceType (types);
    const auto currentTypeName = deviceManager.getCurrentAudioDeviceType();
    auto* device = deviceManager.getCurrentAudioDevice();
    const auto deviceName = device != nullptr ? device->getName() : juce::String();
    adviceLabel.setText (Onboarding::driverAdvice (currentTypeName, deviceName, types),
                         juce::dontSendNotification);

    driverBox.clear (juce::dontSendNotification);
    for (int i = 0; i < types.size(); ++i)
    {
        auto text = types[i].name;
        // The mark is for display, and a single driver gets none, since there is nothing to
        // choose. applyDriver looks the driver up by id, so the added text does not matter to it.
        if (types.size() >= 2 && text == recommended)
            text << "  (recommended)";
        // Ids start at 1 because 0 means "nothing selected" in a combo box. The other boxes here
        // are numbered the same way.
        driverBox.addItem (text, i + 1);
        if (types[i].name == currentTypeName)
            driverBox.setSelectedId (i + 1, juce::dontSendNotification);
    }

    const auto setup = deviceManager.getAudioDeviceSetup();
    bool separate = false;
    if (auto* type = deviceManager.getCurrentDeviceTypeObject())
    {
        separate = type->hasSeparateInputsAndOutputs();
        auto fill = [] (juce::ComboBox& box, const juce::StringArray& names, const juce::String& selected)
        {
            box.clear (juce::dontSendNotification);
            for (int i = 0; i < names.size(); ++i)
                box.addItem (names[i], i + 1);
            // A name that is not in the list has index -1, which gives id 0 and leaves the box
            // without a selection.
            box.setSelectedId (names.indexOf (selected) + 1, juce::dontSendNotification);
        };
        // With separate lists this box holds the inputs. Otherwise it holds the one list of
        // devices, and the output name stands for the whole device.
        fill (deviceBox, type->getDeviceNames (separate),
              separate ? setup.inputDeviceName : setup.outputDeviceName);
        fill (outputDeviceBox, type->getDeviceNames (false), setup.outputDeviceName);
    }
    deviceLabel.setText (separate ? "INPUT DEVICE" : "DEVICE", juce::dontSendNotification);
    outputDeviceLabel.setVisible (separate && step == 1);
    outputDeviceBox.setVisible (separate && step == 1);

    inputBox.clear (juce::dontSendNotification);
    outputBox.clear (juce::dontSendNotification);
    if (device != nullptr)
    {
        Onboarding::addInputChoices (inputBox, *device);
        const auto names = device->getOutputChannelNames();
        // Outputs are offered in pairs. Five channels give "1 + 2", "3 + 4" and a single "5", with
        // ids 1, 2 and 3.
        for (int j = 0; j < names.size(); j += 2)
        {
            const auto text = j + 1 < names.size()
                                  ? juce::String (j + 1) + " + " + juce::String (j + 2) + ": " + names[j]
                                  : juce::String (j + 1) + ": " + names[j];
            outputBox.addItem (text, j / 2 + 1);
        }
        // The lowest active channel picks the pair: index 2 or 3 gives id 2. With no active output
        // the result is -1 and nothing is selected.
        const auto lowest = device->getActiveOutputChannels().findNextSetBit (0);
        if (lowest >= 0)
            outputBox.setSelectedId (lowest / 2 + 1, juce::dontSendNotification);
    }
    for (juce::Component* c :
         std::initializer_list<juce::Component*>{&inputBox, &outputBox, &inputLabel, &outputLabel})
        c->setEnabled (device != nullptr);

    if (device != nullptr && device->isOpen())
    {
        const auto issue =
            Onboarding::channelIssue (device->getActiveInputChannels().countNumberOfSetBits(),
                                      device->getActiveOutputChannels().countNumberOfSetBits());
        // This colours the status dot, and an open device with no active output turns it to the
        // warning colour. Other issues change the text alone. The tests below run from the most to
        // the least pressing, and the first that applies supplies the message.
        outputOk = issue != Onboarding::ChannelIssue::noOutput;
        if (issue != Onboarding::ChannelIssue::none)
            statusText = Onboarding::channelIssueMessage (issue, currentTypeName);
        else if (MicrophoneAccess::current() == MicrophoneAccess::denied)
            statusText = "Input access is off, so no input is heard: allow Tonvik to record in your system "
                         "settings, then reopen it.";
        else if (setup.inputDeviceName.containsIgnoreCase ("microphone"))
            statusText = "Your input is a microphone, which can feed back through speakers. Choose your "
                         "interface as the INPUT DEVICE.";
        else
            statusText = "Audio ready: " + device->getName() + " (" + currentTypeName + ")";
        driverPanelButton.setVisible (step == 1 && device->hasControlPanel());
    }
    else
    {
        outputOk = false;
        statusText = "No audio device is open. Choose your interface below, or carry on and fix it later in "
                     "Audio Settings.";
        driverPanelButton.setVisible (false);
    }
    // The output device row or the driver button may have come or gone, which moves the rows
    // below.
    resized();
    repaint();
}

void WelcomeComponent::applyDriver()
{
    if (updating)
        return;
    // No selection gives -1, which the range test refuses. The refresh still runs, so the box
    // returns to the driver in use.
    const auto index = driverBox.getSelectedId() - 1;
    const auto& available = deviceManager.getAvailableDeviceTypes();
    if (juce::isPositiveAndBelow (index, available.size()))
        deviceManager.setCurrentAudioDeviceType (available[index]->getTypeName(), true);
    refreshAudio();
}

void WelcomeComponent::applyDevice()
{
    if (updating)
        return;
    auto setup = deviceManager.getAudioDeviceSetup();
    // Remembered before it is overwritten, to tell below whether the user changed the output or
    // just the input.
    const auto previousOutput = setup.outputDeviceName;
    auto* type = deviceManager.getCurrentDeviceTypeObject();
    const bool separate = type != nullptr && type->hasSeparateInputsAndOutputs();
    setup.inputDeviceName = deviceBox.getText();
    setup.outputDeviceName = separate ? outputDeviceBox.getText() : deviceBox.getText();
    // The old channel choice belonged to the previous device, so the manager picks default
    // channels for the new one.
    setup.useDefaultInputChannels = true;
    setup.useDefaultOutputChannels = true;
    // Runs just when the output has changed, so an input that the user picks by hand is left as
    // chosen.
    if (separate && setup.outputDeviceName != previousOutput)
        Onboarding::moveInputToOutput (setup, *type);
    // The status line shows the outcome; the error text itself says less than it does.
    deviceManager.setAudioDeviceSetup (setup, true);
    refreshAudio();
}

void WelcomeComponent::applyChannels()
{
    if (updating)
        return;
    // Starts from the current setup, so the devices, sample rate and buffer size go back in
    // unchanged.
    auto setup = deviceManager.getAudioDeviceSetup();
    setup.inputChannels = Onboarding::inputChannelsForChoice (inputBox.getSelectedId());
    setup.outputChannels.clear();
    if (const auto k = outputBox.getSelectedId(); k > 0)
    {
        // Reverses the numbering of refreshAudio: id 2 sets bits 2 and 3, which are shown as
        // channels "3 + 4". With nothing selected, no output bit is set.
        setup.outputChannels.setBit (2 * k - 2);
        setup.outputChannels.setBit (2 * k - 1);
    }
    // With these left on, the manager would replace the chosen bits with its default channels.
    setup.useDefaultInputChannels = false;
    setup.useDefaultOutputChannels = false;
    deviceManager.setAudioDeviceSetup (setup, true);
    refreshAudio();
}

// A true result from the panel means the device has to be reopened for its new settings to count.
// The refresh follows in either case, since names or channels may differ now.
void WelcomeComponent::openDriverPanel()
{
    if (auto* device = deviceManager.getCurrentAudioDevice(); device != nullptr && device->hasControlPanel())
        if (device->showControlPanel())
            deviceManager.restartLastAudioDevice();
    refreshAudio();
}

// Catches changes made elsewhere, such as in the audio settings or by unplugging a device. Other
// steps can ignore them, because showStep refreshes when the audio step is entered.
void WelcomeComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (step == 1 && !updating)
        refreshAudio();
}

void WelcomeComponent::timerCallback()
{
    if (step == 1 && inputLevel)
    {
        const auto level = inputLevel();
        // Rises at once and falls by 15 percent per tick, about 1.4 dB. At 20 ticks a second a
        // full-scale peak drops by roughly 28 dB in one second.
        meterLevel = juce::jmax (level, meterLevel * 0.85f);
        // -48 dB is a gain of about 0.004, so faint noise does not count as a played note. The
        // test for zero keeps the logarithm defined. A quiet tick does not clear the flag.
        if (level > 0.0f && 20.0f * std::log10 (level) > -48.0f)
            signalSeen = true;
        // The 20 pixels above and below take in the caption, which is drawn 18 pixels above the
        // meter.
        repaint (meterArea.expanded (4, 20));
    }
    // The guard stops a timer call that arrives while a slice is still running from starting a
    // second one inside it. Scanning goes on whatever step is shown; the plugin texts are
    // refreshed when theirs is visible.
    if (isScanning() && !inSlice)
    {
        const juce::ScopedValueSetter<bool> guard (inSlice, true);
        if (!scanSlice())
            finishScan();
        else if (step == 2)
            refreshPlugins();
    }
}

void WelcomeComponent::paint (juce::Graphics& g)
{
    g.fillAll (CorvaleLookAndFeel::panel);
    // One bar per step, at x = 28, 62, 96 and 130: the current one in full accent colour, those
    // already passed fainter, those to come as outline.
    for (int k = 0; k < 4; ++k)
    {
        const auto colour = k == step  ? CorvaleLookAndFeel::accent
                            : k < step ? CorvaleLookAndFeel::accent.withAlpha (0.45f)
                                       : CorvaleLookAndFeel::panelOutline;
        g.setColour (colour);
        g.fillRoundedRectangle (juce::Rectangle<float> (28.0f + 34.0f * (float)k, 20.0f, 28.0f, 4.0f), 2.0f);
    }
    g.setColour (CorvaleLookAndFeel::panelOutline);
    g.fillRect (0, getHeight() - 64, getWidth(), 1);

    if (step == 1)
        paintAudioStep (g);
    // The second test keeps the bar on screen after a scan has ended, as long as some progress is
    // recorded.
    if (step == 2 && (isScanning() || scanProgress > 0.0))
    {
        const auto area = progressArea.toFloat();
        g.setColour (CorvaleLookAndFeel::field);
        g.fillRoundedRectangle (area, 3.0f);
        g.setColour (CorvaleLookAndFeel::accent);
        g.fillRoundedRectangle (area.withWidth (juce::jmax (0.0f, area.getWidth() * (float)scanProgress)),
                                3.0f);
    }
}

void WelcomeComponent::paintAudioStep (juce::Graphics& g)
{
    g.setColour (outputOk ? CorvaleLookAndFeel::statusOk : CorvaleLookAndFeel::statusWarn);
    g.fillEllipse (juce::Rectangle<float> (8.0f, 8.0f)
                       .withPosition ((float)statusArea.getX(), (float)statusArea.getCentreY() - 4.0f));
    g.setColour (CorvaleLookAndFeel::textPrimary);
    g.setFont (CorvaleLookAndFeel::uiFont (13.5f, juce::Font::bold));
    g.drawFittedText (statusText, statusArea.withTrimmedLeft (16), juce::Justification::centredLeft, 2);

    // Derived from meterArea, so the caption moves with the meter. layoutAudioStep must leave at
    // least 18 pixels free above it.
    const auto band =
        juce::Rectangle<int> (meterArea.getX(), meterArea.getY() - 18, meterArea.getWidth(), 14);
    g.setFont (CorvaleLookAndFeel::displayFont (10.5f, juce::Font::bold));
    g.setColour (CorvaleLookAndFeel::textDim);
    g.drawText ("INPUT LEVEL", band, juce::Justification::centredLeft, false);
    g.setColour (signalSeen ? CorvaleLookAndFeel::statusOk : CorvaleLookAndFeel::textDim);
    g.drawText (signalSeen ? "Signal received" : "Play a note", band, juce::Justification::centredRight,
                false);

    const auto meter = meterArea.toFloat();
    g.setColour (CorvaleLookAndFeel::field);
    g.fillRoundedRectangle (meter, 4.0f);
    const auto db = toDecibels (meterLevel);
    // Maps -60 to 0 dB onto the width: -30 dB fills half of it and -6 dB nine tenths. Above -3 dB,
    // a gain of about 0.71, the bar turns to the warning colour.
    const auto fraction = juce::jlimit (0.0f, 1.0f, (db + 60.0f) / 60.0f);
    if (fraction > 0.0f)
    {
        g.setColour (db > -3.0f ? CorvaleLookAndFeel::statusWarn : CorvaleLookAndFeel::accent);
        g.fillRoundedRectangle (meter.withWidth (meter.getWidth() * fraction), 4.0f);
    }
}

void WelcomeComponent::resized()
{
    // Leaves a margin of 28 pixels on both sides. The jmax and jmin calls in the layout keep
    // widths from going negative in a very narrow window.
    const int contentWidth = juce::jmax (0, getWidth() - 56);
    auto footer = getLocalBounds().removeFromBottom (64).withTrimmedTop (14).removeFromTop (36);
    footer = footer.withX (28).withWidth (contentWidth);
    const int continueWidth = step == 3 ? 170 : 130;
    continueButton.setBounds (footer.removeFromRight (juce::jmin (continueWidth, contentWidth)));
    const auto backArea = juce::Rectangle<int> (
        28, footer.getY(), juce::jmax (0, juce::jmin (100, contentWidth - continueWidth)), 36);
    backButton.setBounds (backArea);
    // Skip takes the same place as Back. They do not collide, since Skip shows on step 0 and Back
    // on the later ones.
    skipButton.setBounds (
        backArea.withWidth (juce::jmin (120, juce::jmax (0, contentWidth - continueWidth))));

    auto area = juce::Rectangle<int> (28, 40, contentWidth, juce::jmax (0, getHeight() - 64 - 40));
    titleLabel.setBounds (24, area.getY(), contentWidth + 4, 36);
    area.removeFromTop (36);
    subtitleLabel.setBounds (26, area.getY(), contentWidth + 2, 44);
    area.removeFromTop (44 + 14);

    if (step == 0)
    {
        // The 24 pixels are the two gaps of 12 between three cards: a content width of 584 gives
        // cards of 186.
        const int cardWidth = juce::jmax (0, (contentWidth - 24) / 3);
        const int cardHeight = juce::jmin (184, area.getHeight());
        for (int i = 0; i < 3; ++i)
            modeCards[i].setBounds (area.getX() + i * (cardWidth + 12), area.getY(), cardWidth, cardHeight);
    }
    else if (step == 1)
        layoutAudioStep (area);
    else if (step == 2)
        layoutScanStep (area);
    else
        layoutFinishStep (area);
}

void WelcomeComponent::layoutAudioStep (juce::Rectangle<int> area)
{
    const int w = area.getWidth();
    statusArea = area.removeFromTop (34);
    area.removeFromTop (10);
    // Takes area by reference, so each call uses up 38 pixels. A hidden row is not laid out and
    // takes no space, and what follows moves up.
    auto row = [&area] (juce::Label& label, juce::Component& box)
    {
        auto line = area.removeFromTop (30);
        label.setBounds (line.removeFromLeft (130));
        box.setBounds (line);
        area.removeFromTop (8);
    };
    if (driverBox.isVisible())
        row (driverLabel, driverBox);
    // Placed in line with the boxes, whose labels are 130 wide, and moved up into the gap below
    // the driver row. The 20 pixels removed next leave 10 between this text and the following row.
    adviceLabel.setBounds (28 + 130, area.getY() - 6, w > 130 ? w - 130 : 0, 16);
    area.removeFromTop (20);
    if (deviceBox.isVisible())
        row (deviceLabel, deviceBox);
    if (outputDeviceBox.isVisible())
        row (outputDeviceLabel, outputDeviceBox);
    auto channels = area.removeFromTop (30);
    auto left = channels.removeFromLeft (juce::jmin (w, (w - 12) / 2));
    inputLabel.setBounds (left.removeFromLeft (juce::jmin (64, left.getWidth())));
    inputBox.setBounds (left);
    channels.removeFromLeft (12);
    outputLabel.setBounds (channels.removeFromLeft (juce::jmin (66, channels.getWidth())));
    outputBox.setBounds (channels);
    // Room for the caption and signal text that paintAudioStep draws above the meter.
    area.removeFromTop (26);
    meterArea = area.removeFromTop (12);
    area.removeFromTop (10);
    auto buttons = area.removeFromTop (32);
    audioSettingsButton.setBounds (buttons.removeFromLeft (juce::jmin (w, 180)));
    buttons.removeFromLeft (10);
    driverPanelButton.setBounds (buttons.removeFromLeft (juce::jmin (170, buttons.getWidth())));
}

void WelcomeComponent::layoutScanStep (juce::Rectangle<int> area)
{
    const int w = area.getWidth();
    auto row = area.removeFromTop (36);
    scanButton.setBounds (row.removeFromLeft (juce::jmin (w, 200)));
    // Gets what the 200 pixels for the scan button leave over, up to 170, so the two do not
    // overlap in a narrow window.
    pluginManagerButton.setBounds (row.removeFromRight (juce::jmax (0, juce::jmin (170, w - 200))));
    area.removeFromTop (20);
    // Kept for paint(), which draws the progress bar itself; there is no child component for it.
    progressArea = area.removeFromTop (6);
    area.removeFromTop (12);
    scanHeadline.setBounds (area.removeFromTop (44));
    scanDetail.setBounds (area.removeFromTop (40));
}

void WelcomeComponent::layoutFinishStep (juce::Rectangle<int> area)
{
    const int w = area.getWidth();
    auto row = area.removeFromTop (34);
    // Without the guide button the website button moves to the left edge.
    if (userGuideButton.isVisible())
    {
        userGuideButton.setBounds (row.removeFromLeft (juce::jmin (w, 150)));
        row.removeFromLeft (10);
    }
    websiteButton.setBounds (row.removeFromLeft (juce::jmin (180, row.getWidth())));
    area.removeFromTop (26);
    auto toggleRow = area.removeFromTop (26);
    // The 40 by 22 switch is centred in a 44 pixel slot, and its text is a separate label to the
    // right.
    startupToggle.setBounds (toggleRow.removeFromLeft (44).withSizeKeepingCentre (40, 22));
    toggleRow.removeFromLeft (8);
    startupLabel.setBounds (toggleRow);
    area.removeFromTop (22);
    finishText.setBounds (area.removeFromTop (90));
}

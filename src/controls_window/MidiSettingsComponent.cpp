/*
 * Lets the user switch MIDI inputs and plug-in slots on and off. refresh() is the centre: it drops
 * the rows, takes the manager's device list, creates device and route rows anew and ends in
 * layoutList(), which resized() calls as well. A switch writes straight to the manager or to its
 * chain, and a state change reported by the manager posts another refresh(). The page holds
 * references to the manager and the chains, which must therefore outlive it.
 */
#include "controls_window/MidiSettingsComponent.h"

#include "engine/rig/PluginChain.h"
#include "look/BarlowFonts.h"
#include "look/ComponentIds.h"
#include "look/CorvaleLookAndFeel.h"

namespace
{
using LF = CorvaleLookAndFeel;

void styleButton (juce::TextButton& button, bool compact)
{
    button.setColour (juce::TextButton::buttonColourId, LF::field);
    button.setColour (juce::TextButton::textColourOffId, LF::textPrimary);
    button.setColour (juce::TextButton::textColourOnId, LF::accent);
    if (compact)
        button.getProperties().set (PropertyKeys::compactShortcut, true);
}

void styleHeading (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (LF::displayFont (10.5f, juce::Font::bold));
    label.setColour (juce::Label::textColourId, LF::textDim);
    label.setInterceptsMouseClicks (false, false);
}

void styleRowLabel (juce::Label& label, const juce::String& text, juce::Colour colour)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (BarlowFonts::font ("SemiBold", 15.87f));
    label.setColour (juce::Label::textColourId, colour);
    label.setInterceptsMouseClicks (false, false);
}

juce::Rectangle<int> inset (juce::Rectangle<int> area)
{
    return area.withTrimmedLeft (2).withTrimmedTop (2).withTrimmedRight (2).withTrimmedBottom (2);
}
} // namespace

// Cuts from the right, so Host and Plugins line up in all rows whether or not Set up is shown. A
// 576 px row gives Plugins 490 to 576, Host 414 to 490, Set up 322 to 408 and the rest to the
// label, before the 2 px insets.
void MidiSettingsComponent::DeviceRow::resized()
{
    auto area = getLocalBounds();
    plugins.setBounds (inset (area.removeFromRight (86)));
    host.setBounds (inset (area.removeFromRight (76)));
    area.removeFromRight (6);
    if (setUp.isVisible())
        setUp.setBounds (inset (area.removeFromRight (86)));
    label.setBounds (area.withTrimmedLeft (2));
}

// The range test comes first because the chain may have shrunk and the slot may be gone. The name
// settles what the instance cannot: two placeholders both have a null instance, so replacing one
// by the other shows only in the name.
bool MidiSettingsComponent::RouteRow::showsItsSlot() const
{
    return juce::isPositiveAndBelow (slot, chain->getNumPlugins()) && chain->getPlugin (slot) == plugin &&
           chain->getPluginName (slot) == pluginName;
}

void MidiSettingsComponent::RouteRow::resized()
{
    auto area = getLocalBounds();
    receive.setBounds (inset (area.removeFromRight (126)));
    label.setBounds (area.withTrimmedLeft (2));
}

MidiSettingsComponent::MidiSettingsComponent (MidiManager& manager, PluginChain& guitarChain,
                                              PluginChain* keysChain)
    : midi (manager), guitar (guitarChain), keys (keysChain)
{
    title.setText ("MIDI DEVICES", juce::dontSendNotification);
    title.setFont (LF::displayFont (16.0f, juce::Font::bold));
    title.setColour (juce::Label::textColourId, LF::textPrimary);
    description.setText ("Host: the device can control Tonvik (assign its controls in Keyboard & MIDI). "
                         "Plugins: its other MIDI goes to plugins set to Receive MIDI.",
                         juce::dontSendNotification);
    description.setFont (LF::uiFont (12.0f));
    description.setColour (juce::Label::textColourId, LF::textDim);
    description.setMinimumHorizontalScale (1.0f);
    description.setJustificationType (juce::Justification::topLeft);
    for (auto* label : {&title, &description})
        addAndMakeVisible (label);

    styleButton (refreshDevices, false);
    refreshDevices.setButtonText ("REFRESH DEVICES");
    refreshDevices.onClick = [this]
    {
        midi.refreshDevices();
        refresh();
    };
    styleButton (openControls, false);
    openControls.setButtonText ("KEYBOARD & MIDI...");
    openControls.setTooltip ("Assign keys and MIDI controls to Tonvik actions");
    openControls.onClick = [this]
    {
        if (onOpenControls)
            onOpenControls();
    };
    addAndMakeVisible (refreshDevices);
    addAndMakeVisible (openControls);

    styleButton (extraPorts, true);
    extraPorts.setTooltip ("Keyboards and pedals can show up as several ports. Most only use the first; a "
                           "port you turned on is always listed.");
    extraPorts.onClick = [this]
    {
        const auto show = !showsExtraPorts();
        if (saveShowExtraPorts)
            saveShowExtraPorts (show);
        // Kept here too, so the choice holds for this page when no loader is set.
        extraPortsFallback = show;
        // A direct rebuild is possible here because this button belongs to the page and not to a
        // row that refresh() deletes.
        refresh();
    };
    list.addChildComponent (extraPorts);

    styleHeading (inputHeading, "INPUT DEVICES");
    styleHeading (enableHeading, "ENABLE CONTROL");
    enableHeading.setJustificationType (juce::Justification::centred);
    styleHeading (guitarHeading, "GUITAR PLUGIN DESTINATIONS - USE MIDI LEARN IN THE PLUGIN WINDOW");
    styleHeading (instrumentHeading, "INSTRUMENT DESTINATIONS - USE MIDI LEARN IN THE PLUGIN WINDOW");
    for (auto* label : {&inputHeading, &enableHeading, &guitarHeading, &deviceEmpty, &guitarEmpty})
        list.addAndMakeVisible (label);
    list.addChildComponent (instrumentHeading);
    for (auto* label : {&deviceEmpty, &guitarEmpty})
    {
        label->setFont (LF::uiFont (12.0f));
        label->setColour (juce::Label::textColourId, LF::textDim);
    }
    status.setFont (LF::uiFont (12.0f));
    status.setColour (juce::Label::textColourId, LF::textDim);
    addAndMakeVisible (status);

    // The list is a member of the page, so the viewport must not take ownership and delete it.
    viewport.setViewedComponent (&list, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);

    juce::WeakReference<MidiSettingsComponent> weak (this);
    // The handler only posts, so a change reported during a row's click rebuilds the rows after
    // that click has returned. The weak reference covers a page that is closed in between.
    midi.onStateChanged = [weak]
    {
        juce::MessageManager::callAsync (
            [weak]
            {
                if (weak != nullptr)
                    weak.get()->refresh();
            });
    };
    setSize (620, 560);
    // loadShowExtraPorts can be set only after construction, so this first build uses
    // extraPortsFallback, which is false; a later refresh() picks up the preference.
    refresh();
}

MidiSettingsComponent::~MidiSettingsComponent()
{
    midi.onStateChanged = nullptr;
    devices.clear();
    guitarRoutes.clear();
    keysRoutes.clear();
}

bool MidiSettingsComponent::showsExtraPorts() const
{
    return loadShowExtraPorts ? loadShowExtraPorts() : extraPortsFallback;
}

void MidiSettingsComponent::refreshLater()
{
    juce::MessageManager::callAsync (
        [weak = juce::WeakReference<MidiSettingsComponent> (this)]
        {
            if (weak != nullptr)
                weak.get()->refresh();
        });
}

MidiSettingsComponent::RouteRow* MidiSettingsComponent::addRouteRow (PluginChain& chain, int slot,
                                                                     juce::OwnedArray<RouteRow>& into)
{
    auto* row = into.add (new RouteRow());
    row->chain = &chain;
    row->slot = slot;
    row->plugin = chain.getPlugin (slot);
    row->pluginName = chain.getPluginName (slot);
    // Slots count from 0 in the chain but from 1 on the page, so slot 0 is shown as number 1.
    styleRowLabel (row->label, juce::String (slot + 1) + ". " + row->pluginName, LF::textPrimary);
    styleButton (row->receive, true);
    row->receive.setClickingTogglesState (true);
    row->receive.setToggleState (chain.isMidiRouted (slot), juce::dontSendNotification);
    // The raw row pointer cannot outlive the row, as the callback is held by the row's own button.
    row->receive.onClick = [this, row]
    {
        // A chain changed by a path that did not refresh the page: the switch would reach whatever
        // plug-in sits in the slot now, so it changes nothing and the rows are rebuilt instead.
        if (!row->showsItsSlot())
        {
            // The click has already flipped the switch, so flipping it once more brings back the
            // state from before the click.
            row->receive.setToggleState (!row->receive.getToggleState(), juce::dontSendNotification);
            refreshLater();
            return;
        }
        row->chain->setMidiRouted (row->slot, row->receive.getToggleState());
        if (onRoutingChanged)
            onRoutingChanged();
    };
    row->addAndMakeVisible (row->label);
    row->addAndMakeVisible (row->receive);
    list.addAndMakeVisible (row);
    return row;
}

void MidiSettingsComponent::refresh()
{
    devices.clear();
    guitarRoutes.clear();
    keysRoutes.clear();
    hiddenPorts = 0;
    // One list serves the whole rebuild, since portPlace() and displayDeviceName() take it along
    // with the device.
    const auto known = midi.getDevices();
    const auto showExtras = showsExtraPorts();
    for (const auto& device : known)
    {
        const auto place = MidiManager::portPlace (device, known);
        const auto extra = place.isExtra();
        // An extra port with either switch on stays listed. Of three extra ports with one set to
        // Host, that one gets a row and hiddenPorts ends at 2.
        if (extra && !showExtras && !device.host && !device.plugin)
        {
            ++hiddenPorts;
            continue;
        }
        auto* row = devices.add (new DeviceRow());
        row->id = device.id;
        row->name = device.name;
        const auto shownName =
            extra || showExtras ? MidiManager::displayDeviceName (device, known) : place.physicalName;
        styleRowLabel (row->label, shownName + (device.connected ? "" : " (disconnected)"),
                       device.connected ? LF::textPrimary : LF::textDim);
        for (auto* button : {&row->host, &row->plugins, &row->setUp})
        {
            styleButton (*button, true);
            row->addAndMakeVisible (button);
        }
        row->host.setTooltip ("Allow this device to control Tonvik commands and MIDI Learn.");
        row->plugins.setTooltip ("Send unassigned MIDI from this device to enabled plugin slots.");
        row->setUp.setTooltip ("Press each switch when asked: scenes, play, stop, record and more");
        for (auto* toggle : {&row->host, &row->plugins})
            toggle->setClickingTogglesState (true);
        row->host.setToggleState (device.host, juce::dontSendNotification);
        row->plugins.setToggleState (device.plugin, juce::dontSendNotification);
        // Both switches are sent on each click, because setDeviceModes() takes the two modes
        // together.
        auto modes = [this, row]
        { midi.setDeviceModes (row->id, row->host.getToggleState(), row->plugins.getToggleState()); };
        row->host.onClick = modes;
        row->plugins.onClick = modes;
        // Must follow the loop above, which made all three buttons visible. DeviceRow::resized()
        // reads this visibility when layoutList() gives the row its size.
        row->setUp.setVisible (!extra);
        row->setUp.setEnabled (device.connected);
        row->setUp.onClick = [this, row]
        {
            // Both strings are passed by reference from the row and end with it, so a handler that
            // needs them after a rebuild has to keep copies.
            if (onSetUpDevice)
                onSetUpDevice (row->id, row->name);
        };
        row->addAndMakeVisible (row->label);
        list.addAndMakeVisible (row);
    }

    for (int slot = 0; slot < guitar.getNumPlugins(); ++slot)
        addRouteRow (guitar, slot, guitarRoutes);
    if (keys != nullptr)
        for (int slot = 0; slot < keys->getNumPlugins(); ++slot)
            addRouteRow (*keys, slot, keysRoutes);

    instrumentHeading.setVisible (!keysRoutes.isEmpty());
    // Stays visible while the extras are shown, even with a count of 0, because it is then the way
    // to hide them again. While they are hidden, a count of 1 reads "Show 1 extra port" and 2
    // reads "Show 2 extra ports".
    extraPorts.setVisible (hiddenPorts > 0 || showExtras);
    extraPorts.setButtonText (showExtras ? juce::String ("Hide extra ports")
                                         : "Show " + juce::String (hiddenPorts) +
                                               (hiddenPorts == 1 ? " extra port" : " extra ports"));
    deviceEmpty.setText (devices.isEmpty() ? "No MIDI input devices found." : "", juce::dontSendNotification);
    enableHeading.setVisible (!devices.isEmpty());
    guitarEmpty.setText (guitar.getNumPlugins() == 0 ? "Add a plugin to select a destination." : "",
                         juce::dontSendNotification);
    if (status.getText().isEmpty())
        for (const auto& device : known)
            if (device.name.containsIgnoreCase ("FBV Express Mk II"))
                status.setText ("FBV ports 2-4 are optional; controls use port 1 by default.",
                                juce::dontSendNotification);
    layoutList();
}

void MidiSettingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (LF::panel);
}

// The strips at the top and bottom are cut off first and the viewport takes the rest: 588 by 386
// for a page of 620 by 560. layoutList() comes last because it reads the viewport's new width.
void MidiSettingsComponent::resized()
{
    auto area = getLocalBounds().reduced (16);
    title.setBounds (area.removeFromTop (24));
    area.removeFromTop (8);
    description.setBounds (area.removeFromTop (36));
    area.removeFromTop (8);
    auto buttons = area.removeFromTop (30);
    refreshDevices.setBounds (buttons.removeFromLeft ((buttons.getWidth() - 8) / 2));
    buttons.removeFromLeft (8);
    openControls.setBounds (buttons);
    area.removeFromTop (8);
    status.setBounds (area.removeFromBottom (22));
    area.removeFromBottom (6);
    viewport.setBounds (area);
    layoutList();
}

// Moves y down the page section by section. Two devices without the extra ports button take y from
// 26 to 94, which puts the guitar heading at 108 and the first route row at 134.
void MidiSettingsComponent::layoutList()
{
    // The list is at least 400 px wide and otherwise 12 px narrower than the viewport, which
    // leaves the right edge to the scroll bar.
    const auto W = juce::jmax (412, viewport.getWidth());
    const auto width = W - 12;
    inputHeading.setBounds (0, 0, width, 20);
    // Spans the Host and Plugins columns: with W at 588 it runs from 412 to 576, and the Host
    // column begins at 414.
    enableHeading.setBounds (W - 176, 0, 164, 20);
    int y = 26;
    if (devices.isEmpty())
    {
        deviceEmpty.setBounds (0, 26, width, 28);
        y = 58;
    }
    else
        deviceEmpty.setBounds ({});
    for (auto* row : devices)
    {
        row->setBounds (0, y, width, 32);
        y += 34;
    }
    if (extraPorts.isVisible())
    {
        extraPorts.setBounds (2, y + 2, 150, 26);
        y += 32;
    }
    guitarHeading.setBounds (0, y + 14, width, 20);
    if (guitarRoutes.isEmpty())
    {
        // With no devices and no extra ports button, y is 58 here, so the text covers 98 to 126.
        // Without instrument rows the list then ends up 150 px high.
        guitarEmpty.setBounds (0, y + 40, width, 28);
        y += 32;
    }
    else
        guitarEmpty.setBounds ({});
    y += 40;
    for (auto* row : guitarRoutes)
    {
        row->setBounds (0, y, width, 32);
        y += 34;
    }
    if (!keysRoutes.isEmpty())
    {
        instrumentHeading.setBounds (0, y + 14, width, 20);
        y += 40;
        for (auto* row : keysRoutes)
        {
            row->setBounds (0, y, width, 32);
            y += 34;
        }
    }
    list.setSize (width, y + 20);
}

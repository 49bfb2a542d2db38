// The keys rig's MIDI source: which input and channel play the keys chain, the button that shows
// it and the menu that picks it, and the routing handed to the engine and the MIDI manager.
#include "main/MainComponent.h"
#include "controls/MidiManager.h"

namespace
{
// Menu results are split into ranges: 1 for all inputs, 100 plus the index for one input, and 200
// plus the channel for channels. This leaves room for 100 inputs before the two ranges meet. 0
// stays free because JUCE returns it for a dismissed menu.
constexpr int allInputsItem = 1;
constexpr int firstInputItem = 100;
constexpr int allChannelsItem = 200;

// The result points into the given vector, so the caller must keep that vector alive while using
// it. An id that is not in the list gives null.
const MidiManager::Device* findDevice (const std::vector<MidiManager::Device>& devices,
                                       const juce::String& id)
{
    for (const auto& device : devices)
        if (device.id == id)
            return &device;
    return nullptr;
}
} // namespace

void MainComponent::updateInstrumentRouting()
{
    // All three must hold: the rig is enabled, its path is on and the chain has at least one
    // plug-in. The engine and the MIDI manager get the same value, so they cannot disagree.
    const bool enabled = keysRigEnabled && keysPathOn && keysChain().getNumPlugins() > 0;
    audioEngine.setInstrumentEnabled (enabled);
    // Only the chosen input and channel reach the keys chain; a change releases what it held.
    audioEngine.midiManager.setInstrumentRouting (keysMidiInput, keysMidiChannel, enabled);
    updateKeysMidiButton();
}

void MainComponent::setInstrumentMidiSource (const juce::String& deviceId, int channel)
{
    // Channel 0 stands for all channels and 1 to 16 for a single one. Values outside are pulled
    // in, so 20 becomes 16 and -1 becomes 0.
    channel = juce::jlimit (0, 16, channel);
    // Picking the current choice again must not mark the preset as changed or write the session.
    if (deviceId == keysMidiInput && channel == keysMidiChannel)
        return;
    // Both fields are stored before the routing update, which reads them.
    keysMidiInput = deviceId;
    keysMidiChannel = channel;
    updateInstrumentRouting();
    markDirty();
    persistSession();
}

// Decides whether the button is worth showing. A choice other than the default always counts, even
// with nothing connected, so that the user can undo it. With the default, one connected input
// leaves nothing to choose and two or more do.
bool MainComponent::keysMidiChoiceMatters() const
{
    if (keysMidiInput.isNotEmpty() || keysMidiChannel > 0)
        return true;
    int connected = 0;
    for (const auto& device : audioEngine.midiManager.getDevices())
        connected += device.connected ? 1 : 0;
    return connected > 1;
}

void MainComponent::updateKeysMidiButton()
{
    // The names start from the default, then fall to a general text for a chosen id that is
    // unknown, then to the device's own name when the list has it. On channel 3 the button reads
    // "MIDI CH3" with no chosen input, and "Piano CH3" for an input named Piano.
    juce::String shortName ("All MIDI"), longName ("every MIDI input");
    if (keysMidiInput.isNotEmpty())
    {
        shortName = longName = "a disconnected MIDI input";
        // This local copy keeps the pointer from findDevice valid.
        const auto devices = audioEngine.midiManager.getDevices();
        if (const auto* device = findDevice (devices, keysMidiInput))
            shortName = longName = device->name + (device->connected ? "" : " (not connected)");
    }
    const auto channelName =
        keysMidiChannel == 0 ? juce::String ("every channel") : "channel " + juce::String (keysMidiChannel);
    keysMidiButton.setButtonText (keysMidiChannel == 0 ? shortName
                                                       : (keysMidiInput.isEmpty() ? "MIDI" : shortName) +
                                                             " CH" + juce::String (keysMidiChannel));
    keysMidiButton.setTooltip ("The keys rig plays from " + longName + ", " + channelName +
                               ". Click to choose; saved with the preset.");
    const auto visible = keysTabButton.getToggleState() && !miniView && keysMidiChoiceMatters();
    if (keysMidiButton.isVisible() != visible)
        keysMidiButton.setVisible (visible);
}

// Fixes the order of the input items. The chosen input is added even when the manager no longer
// lists it, so the menu can still show it ticked.
juce::StringArray MainComponent::keysMidiMenuIdentifiers() const
{
    juce::StringArray ids;
    for (const auto& device : audioEngine.midiManager.getDevices())
        ids.addIfNotAlreadyThere (device.id);
    if (keysMidiInput.isNotEmpty())
        ids.addIfNotAlreadyThere (keysMidiInput);
    return ids;
}

// An item's number comes from its place in ids, so the same list must be passed to
// applyKeysMidiMenuSelection. Disconnected inputs can still be picked.
juce::PopupMenu MainComponent::createKeysMidiMenu (const juce::StringArray& ids) const
{
    const auto devices = audioEngine.midiManager.getDevices();
    juce::PopupMenu menu;
    menu.addSectionHeader ("MIDI INPUT");
    menu.addItem (allInputsItem, "All MIDI inputs", true, keysMidiInput.isEmpty());
    for (int i = 0; i < ids.size(); ++i)
    {
        const auto* device = findDevice (devices, ids[i]);
        const auto label = device == nullptr ? juce::String ("Disconnected input")
                                             : device->name + (device->connected ? "" : " (not connected)");
        menu.addItem (firstInputItem + i, label, true, ids[i] == keysMidiInput);
    }
    menu.addSeparator();
    juce::PopupMenu channels;
    channels.addItem (allChannelsItem, "All channels", true, keysMidiChannel == 0);
    for (int channel = 1; channel <= 16; ++channel)
        channels.addItem (allChannelsItem + channel, "Channel " + juce::String (channel), true,
                          keysMidiChannel == channel);
    menu.addSubMenu (keysMidiChannel == 0 ? juce::String ("All channels")
                                          : "Channel " + juce::String (keysMidiChannel),
                     channels);
    return menu;
}

// Turns a result back into a choice and keeps the half that was not picked. With three ids, 102 is
// the third input. 203 is 103 past the first input, which is not below 3, so it falls through and
// means channel 3.
void MainComponent::applyKeysMidiMenuSelection (int result, const juce::StringArray& ids)
{
    if (result == allInputsItem)
        setInstrumentMidiSource ({}, keysMidiChannel);
    else if (juce::isPositiveAndBelow (result - firstInputItem, ids.size()))
        setInstrumentMidiSource (ids[result - firstInputItem], keysMidiChannel);
    else if (result >= allChannelsItem && result <= allChannelsItem + 16)
        setInstrumentMidiSource (keysMidiInput, result - allChannelsItem);
}

void MainComponent::showKeysMidiMenu()
{
    // The callback keeps this very list, so an input plugged in or removed while the menu is open
    // cannot shift the meaning of a result. The weak reference covers a component deleted in the
    // meantime.
    const auto ids = keysMidiMenuIdentifiers();
    juce::WeakReference<MainComponent> weak (this);
    createKeysMidiMenu (ids).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&keysMidiButton),
                                            [weak, ids] (int result)
                                            {
                                                if (weak != nullptr && result > 0)
                                                    weak->applyKeysMidiMenuSelection (result, ids);
                                            });
}

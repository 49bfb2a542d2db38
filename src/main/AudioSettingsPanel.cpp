/*
 * Lets the user choose audio and MIDI devices, with a line of advice and an input chooser above
 * the framework's selector. The device manager holds the settings: choices are written to it, and
 * its change message refreshes the advice and the input list, while the selector's corrections
 * follow asynchronously. The panel gives the selector its width, the selector settles its height
 * from its rows, and the panel then takes its own height from that.
 */
#include "main/AudioSettingsPanel.h"

#include "help/AudioSetupAdvice.h"
#include "look/CorvaleLookAndFeel.h"

#include <cmath>

namespace
{
// The framework's selector with two corrections, applied again whenever it rebuilt its rows for
// another device: a short list of standard buffer sizes, and a named empty MIDI output.
class PolishedAudioDeviceSelector : public juce::AudioDeviceSelectorComponent, private juce::AsyncUpdater
{
public:
    // A minimum of 256 inputs makes the framework leave out its own input channel list, which it
    // shows only for a device with more inputs than the minimum; the panel's input box takes its
    // place.
    explicit PolishedAudioDeviceSelector (juce::AudioDeviceManager& manager)
        : juce::AudioDeviceSelectorComponent (manager, 256, 256, 0, 2, true, true, true, false),
          deviceManager (manager), changes (*this)
    {
        deviceManager.addChangeListener (&changes);
        normalizeMidiOutput();
        shortenBufferSizes();
    }

    ~PolishedAudioDeviceSelector() override
    {
        // The listener goes first, so that nothing can trigger a new update after the pending one
        // is cancelled.
        deviceManager.removeChangeListener (&changes);
        cancelPendingUpdate();
    }

    void normalizeMidiOutput()
    {
        for (auto* child : getChildren())
        {
            auto* label = dynamic_cast<juce::Label*> (child);
            if (label == nullptr || !label->getText().containsIgnoreCase ("MIDI Output"))
                continue;
            auto* attached = label->getAttachedComponent();
            if (attached == nullptr)
                continue;
            std::vector<juce::ComboBox*> boxes;
            if (auto* box = dynamic_cast<juce::ComboBox*> (attached))
                boxes.push_back (box);
            for (auto* inner : attached->getChildren())
                if (auto* box = dynamic_cast<juce::ComboBox*> (inner))
                    boxes.push_back (box);
            for (auto* box : boxes)
            {
                // Id -1 is the framework's entry for no device. Its text is read before the
                // renaming, because the test below compares the box with the old wording.
                const auto noneText = box->getItemText (box->indexOfItemId (-1));
                if (box->indexOfItemId (-1) < 0)
                    continue;
                // The framework leaves the box blank when nothing is chosen: that means no output too.
                const bool shown = box->getText() == noneText || box->getSelectedId() == 0;
                // Renaming an item leaves the displayed text as it was, so a box showing this
                // entry is set again, without a notification because the device stays the same.
                box->changeItemText (-1, "No MIDI output");
                if (shown)
                    box->setText ("No MIDI output", juce::dontSendNotification);
            }
        }
    }

    // Searches depth first, because the framework nests the device rows in a panel of their own.
    // Without a label of exactly this text the result is null and the list stays as it is.
    static juce::ComboBox* findBufferSizeBox (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* label = dynamic_cast<juce::Label*> (child);
                label != nullptr && label->getText() == "Audio buffer size:")
                return dynamic_cast<juce::ComboBox*> (label->getAttachedComponent());
            if (auto* found = findBufferSizeBox (*child))
                return found;
        }
        return nullptr;
    }

    void shortenBufferSizes()
    {
        auto* box = findBufferSizeBox (*this);
        if (box == nullptr)
            return;
        juce::Array<int> ids;
        juce::StringArray texts;
        for (int i = 0; i < box->getNumItems(); ++i)
        {
            ids.add (box->getItemId (i));
            texts.add (box->getItemText (i));
        }
        const auto keep = Onboarding::bufferSizeChoices (ids, box->getSelectedId());
        if (keep.size() == ids.size())
            return;
        // Clearing also wipes the selection, so the text is kept and set again. Items return under
        // their old ids, which the framework reads as the buffer size: if 64 and 256 are kept out
        // of 64, 100 and 256, their ids stay 64 and 256.
        const auto shown = box->getText();
        box->clear (juce::dontSendNotification);
        for (int i = 0; i < ids.size(); ++i)
            if (keep.contains (ids[i]))
                box->addItem (texts[i], ids[i]);
        box->setText (shown, juce::dontSendNotification);
    }

private:
    // A separate listener, since overriding the base class's own callback would replace the
    // framework's update. The asynchronous trigger lets the rows be rebuilt first, whatever order
    // the listeners are called in.
    struct DeviceChanges : juce::ChangeListener
    {
        explicit DeviceChanges (PolishedAudioDeviceSelector& s) : selector (s) {}
        void changeListenerCallback (juce::ChangeBroadcaster*) override { selector.triggerAsyncUpdate(); }
        PolishedAudioDeviceSelector& selector;
    };

    void handleAsyncUpdate() override
    {
        normalizeMidiOutput();
        shortenBufferSizes();
    }

    juce::AudioDeviceManager& deviceManager;
    DeviceChanges changes;
};
} // namespace

AudioSettingsPanel::AudioSettingsPanel (juce::AudioDeviceManager& manager)
    : deviceManager (manager), selector (std::make_unique<PolishedAudioDeviceSelector> (manager))
{
    hintLabel.setFont (CorvaleLookAndFeel::uiFont (12.0f));
    hintLabel.setJustificationType (juce::Justification::centred);
    hintLabel.setColour (juce::Label::textColourId, CorvaleLookAndFeel::textDim);
    inputLabel.setText ("Input channel:", juce::dontSendNotification);
    inputLabel.setJustificationType (juce::Justification::centredRight);
    inputChannelBox.setComponentID ("audioInputChannel");
    inputChannelBox.setTooltip (
        "The input your guitar is plugged into. Choose 1 + 2 only for a stereo source.");
    inputChannelBox.onChange = [this]
    {
        auto setup = deviceManager.getAudioDeviceSetup();
        setup.inputChannels = Onboarding::inputChannelsForChoice (inputChannelBox.getSelectedId());
        // With this flag left on, the manager would replace the chosen channels with its default
        // set.
        setup.useDefaultInputChannels = false;
        deviceManager.setAudioDeviceSetup (setup, true);
    };

    addAndMakeVisible (hintLabel);
    addAndMakeVisible (inputLabel);
    addAndMakeVisible (inputChannelBox);
    addAndMakeVisible (*selector);
    selector->addComponentListener (this);
    deviceManager.addChangeListener (this);

    lastOutputDeviceName = deviceManager.getAudioDeviceSetup().outputDeviceName;
    refreshHint();
    fillInputChoices();

    setSize (500, 560);
    fitHeightToSelector();
}

AudioSettingsPanel::~AudioSettingsPanel()
{
    deviceManager.removeChangeListener (this);
    selector->removeComponentListener (this);
}

juce::Component& AudioSettingsPanel::getSelector()
{
    return *selector;
}

void AudioSettingsPanel::refreshHint()
{
    juce::Array<Onboarding::DeviceTypeInfo> types;
    for (auto* type : deviceManager.getAvailableDeviceTypes())
        types.add ({type->getTypeName(), type->getDeviceNames (false).size()});
    auto* device = deviceManager.getCurrentAudioDevice();
    hintLabel.setText (Onboarding::driverAdvice (deviceManager.getCurrentAudioDeviceType(),
                                                 device != nullptr ? device->getName() : juce::String(),
                                                 types),
                       juce::dontSendNotification);
}

void AudioSettingsPanel::fillInputChoices()
{
    // No notification here, or onChange would run with nothing selected and write that to the
    // device setup.
    inputChannelBox.clear (juce::dontSendNotification);
    if (auto* device = deviceManager.getCurrentAudioDevice())
        Onboarding::addInputChoices (inputChannelBox, *device);
    inputChannelBox.setEnabled (inputChannelBox.getNumItems() > 0);
}

void AudioSettingsPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto setup = deviceManager.getAudioDeviceSetup();
    if (setup.outputDeviceName != lastOutputDeviceName)
    {
        // Stored before the setup is applied, because applying it can send another change message;
        // that one then finds the same name and stops here. An input chosen later under the same
        // output is also left alone.
        lastOutputDeviceName = setup.outputDeviceName;
        if (auto* type = deviceManager.getCurrentDeviceTypeObject())
            if (Onboarding::moveInputToOutput (setup, *type))
                deviceManager.setAudioDeviceSetup (setup, true);
    }
    refreshHint();
    fillInputChoices();
}

void AudioSettingsPanel::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    if (&component == selector.get() && wasResized)
        fitHeightToSelector();
}

void AudioSettingsPanel::fitHeightToSelector()
{
    // Resizing the panel lays out the selector again, which leads back here; the comparison with
    // the current height ends that cycle. A bottom of 0 means the selector has no bounds yet.
    const auto bottom = selector->getBottom();
    if (bottom > 0 && bottom != getHeight())
        setSize (getWidth(), bottom);
}

void AudioSettingsPanel::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto top = juce::jmin (height, 30);
    hintLabel.setBounds (16, 6, juce::jmax (0, width - 32), juce::jmax (0, top - 12));

    // The column is measured on one of the framework's own labels, so that both sets of labels
    // share an edge.
    const auto border = inputLabel.getBorderSize();
    const auto labelColumn =
        border.getLeft() +
        (int)std::ceil (inputLabel.getFont().getStringWidthFloat ("Active output channels:")) +
        border.getRight() + 16;
    const auto rowHeight = juce::jmin (height - top, 30);
    const auto controlHeight = juce::jmax (0, rowHeight - 6);
    inputLabel.setBounds (0, top + 3, labelColumn, controlHeight);
    inputChannelBox.setBounds (juce::jmin (width - 16, labelColumn), top + 3,
                               juce::jmax (0, width - 16 - labelColumn), controlHeight);

    // The framework's selector places its controls from 35% of its width over 60% of it: this
    // width and offset put them in line with the input chooser.
    const auto selectorWidth = juce::roundToInt ((width - 16 - labelColumn) / 0.6);
    // With a width of 500 and a label column of 180, the selector is 304 / 0.6 = 507 wide and
    // starts at 180 - 177 = 3, so its controls run from 180 to 484, like the input box. The height
    // of 1000 is provisional: the selector cuts it down to its rows.
    selector->setBounds (labelColumn - juce::roundToInt (0.35 * selectorWidth), top + rowHeight,
                         selectorWidth, 1000);
}

/*
 * Shows the actions, and with a MIDI manager also the presets and the plugins of the chain, as
 * rows whose buttons assign a key or a MIDI control. A click on KEY leads through beginKeyCapture
 * and keyPressed to assignKey; a click on MIDI leads to beginMidiLearn, after which timerCallback
 * polls the manager and calls finishMidiLearn. captureRow and learnRow hold the row being
 * assigned, or -1, and starting one kind of assignment ends the other. Action rows come first in
 * rows, at the index equal to their action number, and stay for the component's life; preset and
 * plugin rows follow and are rebuilt when their names change. The timer also picks up mappings,
 * devices and key hints changed elsewhere.
 */
#include "controls_window/ControlsComponent.h"

#include "engine/rig/PluginChain.h"
#include "look/BarlowFonts.h"
#include "look/ComponentIds.h"
#include "look/CorvaleLookAndFeel.h"
#include "look/PopupClick.h"
#include "storage/PresetManager.h"

namespace
{
using LF = CorvaleLookAndFeel;
using SM = ShortcutManager::Action;

// Doubles as the error flag: statusIsError compares the status label's colour with it.
const juce::Colour errorColour (0xffe25555);
// A rowStep of 32 leaves 4 px between rows of 28, and keyX leaves 8 px after the name column.
constexpr int margin = 16, rowHeight = 28, rowStep = 32, headerHeight = 18;
constexpr int nameWidth = 210, keyX = 218;

void styleButton (juce::TextButton& button)
{
    button.setColour (juce::TextButton::buttonColourId, LF::field);
    button.setColour (juce::TextButton::textColourOffId, LF::textPrimary);
    button.setColour (juce::TextButton::textColourOnId, LF::textPrimary);
}

void styleHeader (juce::Label& label, const juce::String& text, juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (LF::displayFont (10.5f, juce::Font::bold));
    label.setColour (juce::Label::textColourId, LF::textDim);
    label.setJustificationType (justification);
    label.setInterceptsMouseClicks (false, false);
}

void setGlow (juce::Component& component, bool on)
{
    // Returns early if nothing changes, so the refresh methods can call this for every row without
    // repainting each button.
    if ((bool)component.getProperties().getWithDefault (PropertyKeys::glow, false) == on)
        return;
    component.getProperties().set (PropertyKeys::glow, on);
    component.repaint();
}
} // namespace

// Gives the short form for the buttons. A control change 64 on channel 1 with the hold trigger
// reads "CC 64 ch 1 (hold)"; the press trigger, the usual case, gets no suffix. Machine control
// commands have a name instead of a number and channel.
juce::String mappingText (const MidiManager::Mapping& mapping)
{
    if (mapping.type == MidiManager::mmc)
        return "MMC " + MidiManager::machineControlName (mapping.number);
    const juce::String type = mapping.type == MidiManager::cc   ? "CC "
                              : mapping.type == MidiManager::pc ? "PC "
                                                                : "Note ";
    juce::String text = type + juce::String (mapping.number) + " ch " + juce::String (mapping.channel);
    if (mapping.trigger == MidiManager::release)
        text << " (release)";
    else if (mapping.trigger == MidiManager::change)
        text << " (any)";
    else if (mapping.trigger == MidiManager::hold)
        text << " (hold)";
    return text;
}

// The button must not take the keyboard focus: the pressed key has to reach
// ControlsComponent::keyPressed, and a focused button would treat Return as a click.
ControlsComponent::LearnButton::LearnButton()
{
    setTriggeredOnMouseDown (true);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    getProperties().set (PropertyKeys::compactShortcut, true);
    styleButton (*this);
}

// A popup click stops here, because passing it on would also fire onClick and start a capture or
// learn.
void ControlsComponent::LearnButton::mouseDown (const juce::MouseEvent& event)
{
    if (PopupClick::is (event.mods))
    {
        if (onPopupMenu)
            onPopupMenu();
        return;
    }
    juce::TextButton::mouseDown (event);
}

// Each pointer may be null: without a manager the page offers keys alone, and without presets or a
// chain their rows are left out. The objects are not owned, and the manager must outlive this
// component, whose destructor may still call it.
ControlsComponent::ControlsComponent (MidiManager* midiManager, PresetManager* presetManager,
                                      PluginChain* guitarChain)
    : midi (midiManager), presets (presetManager), chain (guitarChain)
{
    setWantsKeyboardFocus (true);
    title.setText ("KEYBOARD & MIDI", juce::dontSendNotification);
    title.setFont (LF::displayFont (16.0f, juce::Font::bold));
    title.setColour (juce::Label::textColourId, LF::textPrimary);
    addAndMakeVisible (title);

    styleHeader (keyHeader, "KEY", juce::Justification::centred);
    styleHeader (midiHeader, "MIDI", juce::Justification::centred);
    styleHeader (presetHeader, "LOAD PRESET", juce::Justification::centredLeft);
    styleHeader (slotHeader, "BYPASS PLUGIN", juce::Justification::centredLeft);
    list.addAndMakeVisible (keyHeader);
    list.addChildComponent (midiHeader);
    list.addChildComponent (presetHeader);
    list.addChildComponent (slotHeader);
    // Relies on presets being the last category. The header's index equals its category, which is
    // how layoutList finds it.
    for (int category = 0; category <= ShortcutManager::presets; ++category)
    {
        auto* header = categoryHeaders.add (new juce::Label());
        styleHeader (*header, ShortcutManager::getCategoryName (category), juce::Justification::centredLeft);
        list.addAndMakeVisible (header);
    }

    // The false keeps the viewport from deleting list, which is a member.
    viewport.setViewedComponent (&list, false);
    viewport.setScrollBarsShown (true, false);
    viewport.setWantsKeyboardFocus (false);
    list.setWantsKeyboardFocus (false);
    addAndMakeVisible (viewport);

    for (auto* button : {&resetKeys, &keyHints, &midiDevices, &set1, &set2})
        styleButton (*button);
    resetKeys.setButtonText ("RESET KEYS");
    resetKeys.setTooltip ("Put every keyboard key back to Tonvik's defaults (MIDI is kept)");
    resetKeys.onClick = [this]
    {
        // A running capture ends first, so that no key button keeps asking for a press after the
        // reset.
        endKeyCapture();
        ShortcutManager::resetToDefaults (true);
        refreshKeyButtons();
        if (ShortcutManager::lastSaveFailed())
            setStatus ("Could not save the keyboard keys: the profile folder cannot be written", true);
        else
            setStatus ("Keyboard keys reset to the defaults");
    };
    keyHints.setTooltip (ShortcutManager::withShortcut (ShortcutManager::toggleKeyHints,
                                                        "Show each button's keyboard key on every screen"));
    keyHints.onClick = [this]
    {
        ShortcutManager::setShowsKeyHints (!ShortcutManager::showsKeyHints());
        refreshKeyHintsButton();
    };
    addAndMakeVisible (resetKeys);
    addAndMakeVisible (keyHints);
    addAndMakeVisible (status);
    status.setFont (LF::uiFont (12.0f));
    status.setColour (juce::Label::textColourId, LF::textDim);

    if (midi != nullptr)
    {
        midiHeader.setVisible (true);
        midiDevices.setButtonText ("MIDI DEVICES...");
        midiDevices.setTooltip ("Choose which MIDI devices control Tonvik, and route MIDI to plugins");
        midiDevices.onClick = [this]
        {
            if (onOpenMidiDevices)
                onOpenMidiDevices();
        };
        addAndMakeVisible (midiDevices);
        for (auto* button : {&set1, &set2})
        {
            const auto n = button == &set1 ? 1 : 2;
            button->setButtonText ("SET " + juce::String (n));
            button->setTooltip ("Show and learn MIDI set " + juce::String (n) +
                                ". A switch assigned to Switch control set (TOOLS) changes sets; controls "
                                "in both sets work in either.");
            button->onClick = [this, n] { showSet (n); };
            addAndMakeVisible (button);
        }
    }

    // The action rows must exist before setSize, which calls resized and so layoutList, and that
    // indexes rows by every action. The preset and plugin rows are added afterwards by refresh.
    addActionRows();
    refreshKeyHintsButton();
    setSize (600, 700);
    refresh();
    showSet (1);
    showDefaultHint();
}

ControlsComponent::~ControlsComponent()
{
    stopTimer();
    // Cancels only a learn begun on this page.
    if (midi != nullptr && learnRow >= 0)
        midi->cancelLearn();
}

void ControlsComponent::configureRow (Row& row, const juce::String& text, bool withKey)
{
    row.name.setText (text, juce::dontSendNotification);
    row.name.setTooltip (text);
    row.name.setFont (BarlowFonts::font ("SemiBold", 15.87f));
    // A scale of 1 forbids squeezing the text, so a long name is shortened with an ellipsis
    // instead.
    row.name.setMinimumHorizontalScale (1.0f);
    row.name.setColour (juce::Label::textColourId, LF::textPrimary);
    row.name.setInterceptsMouseClicks (false, false);
    list.addAndMakeVisible (row.name);
    // The handlers keep the row's address, which stays valid because rows holds pointers to
    // separately allocated rows and the buttons die with their row. The index is looked up at
    // click time, since a rebuild can change it.
    auto* rowPointer = &row;
    if (withKey)
    {
        row.key = std::make_unique<LearnButton>();
        row.key->onClick = [this, rowPointer]
        {
            const auto index = rowIndexOf (rowPointer->command);
            // A second click on the row being captured cancels the capture.
            if (index == captureRow)
            {
                endKeyCapture();
                showDefaultHint();
            }
            else
                beginKeyCapture (index);
        };
        row.key->onPopupMenu = [this, rowPointer] { showKeyMenu (rowIndexOf (rowPointer->command)); };
        list.addAndMakeVisible (*row.key);
    }
    // Without a manager the MIDI button is neither wired nor added to the list.
    if (midi != nullptr)
    {
        row.midi.onClick = [this, rowPointer]
        {
            const auto index = rowIndexOf (rowPointer->command);
            if (index == learnRow)
                cancelMidiLearn (true);
            else
                beginMidiLearn (index, false);
        };
        row.midi.onPopupMenu = [this, rowPointer] { showMidiMenu (rowIndexOf (rowPointer->command)); };
        list.addAndMakeVisible (row.midi);
    }
}

// Adding the rows in enum order makes row index and action number equal. beginKeyCapture,
// createKeyMenu and layoutList depend on that.
void ControlsComponent::addActionRows()
{
    for (int action = 0; action < ShortcutManager::numActions; ++action)
    {
        auto row = std::make_unique<Row>();
        row->command.action = (SM)action;
        configureRow (*row, ShortcutManager::getActionName (action), true);
        rows.push_back (std::move (row));
    }
}

void ControlsComponent::rebuildItemRows()
{
    // A learn on a preset or plugin row has to end before the row is destroyed, or learnRow would
    // point to a different row or past the end. A learn on an action row can go on.
    if (learnRow >= ShortcutManager::numActions)
        cancelMidiLearn (false);
    // Cuts the list back to the action rows; destroying the others also takes their buttons off
    // the list.
    rows.resize ((size_t)ShortcutManager::numActions);
    lastRowsSignature = rowsSignature();
    if (midi == nullptr)
        return;
    if (presets != nullptr)
        for (int i = 0; i < presets->getNumPresets(); ++i)
        {
            auto row = std::make_unique<Row>();
            row->command.kind = 1;
            // A preset row is identified by the preset's name, so after a rename its row holds a
            // different command.
            row->command.preset = presets->getPresetName (i);
            configureRow (*row, row->command.preset, false);
            rows.push_back (std::move (row));
        }
    if (chain != nullptr)
        for (int slot = 0; slot < chain->getNumPlugins(); ++slot)
        {
            auto row = std::make_unique<Row>();
            row->command.kind = 2;
            // A plugin row is identified by its slot, not by the plugin in it. The label counts
            // from 1, so slot 0 reads "1. " and the name.
            row->command.slot = slot;
            configureRow (*row, juce::String (slot + 1) + ". " + chain->getPluginName (slot), false);
            rows.push_back (std::move (row));
        }
}

// Joins the names the item rows are built from, so the timer can spot a change by comparing two
// texts. Presets Clean and Lead with one plugin Amp give "Clean;Lead;|Amp;"; a reordering changes
// the text too.
juce::String ControlsComponent::rowsSignature() const
{
    juce::String signature;
    if (presets != nullptr)
        for (int i = 0; i < presets->getNumPresets(); ++i)
            signature << presets->getPresetName (i) << ";";
    signature << "|";
    if (chain != nullptr)
        for (int slot = 0; slot < chain->getNumPlugins(); ++slot)
            signature << chain->getPluginName (slot) << ";";
    return signature;
}

// Covers what the MIDI buttons depend on, including whether each device is connected, since
// plugging one in changes the dimming and the tooltip.
juce::String ControlsComponent::mappingsSignature() const
{
    juce::String signature;
    if (midi == nullptr)
        return signature;
    for (const auto& mapping : midi->getMappings())
        signature << MidiManager::commandName (mapping.command) << mappingText (mapping) << mapping.device
                  << mapping.set << ";";
    for (const auto& device : midi->getDevices())
        signature << device.id << (device.connected ? "+" : "-");
    return signature;
}

// Searches from the end, so of two rows with equal commands, such as presets of the same name, the
// later is found. Returns -1 if no row matches, which the callers' range checks turn into doing
// nothing.
int ControlsComponent::rowIndexOf (const MidiManager::Command& command) const
{
    for (int i = (int)rows.size() - 1; i >= 0; --i)
        if (rows[(size_t)i]->command == command)
            return i;
    return -1;
}

juce::String ControlsComponent::rowName (int rowIndex) const
{
    if (!juce::isPositiveAndBelow (rowIndex, (int)rows.size()))
        return {};
    return rows[(size_t)rowIndex]->name.getText();
}

bool ControlsComponent::statusIsError() const
{
    return status.findColour (juce::Label::textColourId) == errorColour;
}

void ControlsComponent::setStatus (const juce::String& text, bool error)
{
    status.setText (text, juce::dontSendNotification);
    status.setColour (juce::Label::textColourId, error ? errorColour : LF::textDim);
}

void ControlsComponent::showDefaultHint()
{
    setStatus (midi != nullptr ? "Click KEY and press a key, or MIDI and move a control. Delete clears; "
                                 "right-click for more."
                               : "Click a key, then press the shortcut. Delete clears.");
}

// Ends any assignment before the rows change, as captureRow and learnRow are indexes into them.
// The layout comes after the rebuild because new rows have no bounds yet.
void ControlsComponent::refresh()
{
    endKeyCapture();
    cancelMidiLearn (false);
    rebuildItemRows();
    refreshKeyButtons();
    refreshMidiButtons();
    layoutList();
    showDefaultHint();
}

void ControlsComponent::refreshKeyButtons()
{
    // Preset and plugin rows have no key button, hence the null test.
    for (int i = 0; i < (int)rows.size(); ++i)
        if (auto& key = rows[(size_t)i]->key)
        {
            const auto capturing = i == captureRow;
            key->setButtonText (capturing ? juce::String ("Press a key...")
                                          : ShortcutManager::describe (rows[(size_t)i]->command.action));
            setGlow (*key, capturing);
        }
}

// Returns the first mapping of the command that acts in the shown set; a mapping with set 0 acts
// in both. The result indexes the list passed in, so to use it with the manager's methods that
// list must be freshly read.
int ControlsComponent::shownMappingIndex (const MidiManager::Command& command,
                                          const std::vector<MidiManager::Mapping>& mappings) const
{
    for (int i = 0; i < (int)mappings.size(); ++i)
        if (mappings[(size_t)i].command == command &&
            (mappings[(size_t)i].set == 0 || mappings[(size_t)i].set == shownControlSet))
            return i;
    return -1;
}

void ControlsComponent::refreshMidiButtons()
{
    if (midi == nullptr)
        return;
    const auto mappings = midi->getMappings();
    const auto devices = midi->getDevices();
    for (int i = 0; i < (int)rows.size(); ++i)
    {
        auto& button = rows[(size_t)i]->midi;
        const auto learning = i == learnRow;
        const auto shown = shownMappingIndex (rows[(size_t)i]->command, mappings);
        auto connected = false;
        if (shown < 0)
        {
            button.setButtonText (learning ? "Move a control..." : "Unassigned");
            button.setTooltip ("Click, then move a control. Right-click for Hold.");
        }
        else
        {
            const auto& mapping = mappings[(size_t)shown];
            // If the device is not listed, the tooltip keeps the stored device id and the mapping
            // counts as not connected.
            juce::String deviceName = mapping.device;
            for (const auto& device : devices)
                if (device.id == mapping.device)
                {
                    deviceName = MidiManager::displayDeviceName (device, devices);
                    connected = device.connected;
                }
            button.setButtonText (learning ? juce::String ("Move a control...") : mappingText (mapping));
            button.setTooltip (
                deviceName + (connected ? "" : " (not connected)") + ": " + MidiManager::describe (mapping) +
                (mapping.set > 0 ? " (set " + juce::String (mapping.set) + ")" : juce::String()));
        }
        // Dims a mapping whose device is absent, except while the row is learning, when the prompt
        // has to stand out.
        const auto dim = shown >= 0 && !connected && !learning;
        button.setColour (juce::TextButton::textColourOffId, dim ? LF::textDim : LF::textPrimary);
        setGlow (button, learning);
    }
    // Remembers the state just drawn, so the timer refreshes again only after a change.
    lastMappingsSignature = mappingsSignature();
}

void ControlsComponent::refreshKeyHintsButton()
{
    const auto on = ShortcutManager::showsKeyHints();
    keyHints.setButtonText (on ? "KEY HINTS: ON" : "KEY HINTS: OFF");
    keyHints.setToggleState (on, juce::dontSendNotification);
    setGlow (keyHints, on);
}

void ControlsComponent::showSet (int set)
{
    // Any value other than 2 shows set 1. This selects what the page shows and learns and does not
    // change the set in use.
    shownControlSet = set == 2 ? 2 : 1;
    setGlow (set1, shownControlSet == 1);
    setGlow (set2, shownControlSet == 2);
    // A running learn was begun for the set shown before, so it cannot carry over.
    cancelMidiLearn (false);
    refreshMidiButtons();
    if (midi != nullptr && shownControlSet == 2 && !midi->usesControlSets())
        setStatus ("Set 2 is reached with Switch control set (TOOLS): assign it to a switch, or to a hold.");
}

void ControlsComponent::beginKeyCapture (int rowIndex)
{
    // The limit is numActions rather than the row count, because keys can be given to action rows
    // alone.
    if (!juce::isPositiveAndBelow (rowIndex, ShortcutManager::numActions))
        return;
    cancelMidiLearn (false);
    captureRow = rowIndex;
    refreshKeyButtons();
    // Keyboard focus can be taken only while the component is on screen; without it the key press
    // would not arrive in keyPressed.
    if (isShowing())
        grabKeyboardFocus();
    setStatus ("Press a key for " + rowName (rowIndex) + ". Delete clears; click again to cancel.");
}

void ControlsComponent::endKeyCapture()
{
    if (captureRow < 0)
        return;
    // Reset before the refresh, which uses captureRow to choose between the prompt and the
    // assigned key.
    captureRow = -1;
    refreshKeyButtons();
}

// Assigns the key, or clears it if the key is invalid, and reports the outcome. If Stop held the
// key now given to Play, the status says it was taken from Stop; if the save fails, Play gets its
// former key back and Stop gets this one.
void ControlsComponent::assignKey (int action, const juce::KeyPress& key)
{
    const auto name = ShortcutManager::getActionName (action);
    // Both values must be read before the change, because afterwards the map no longer tells who
    // held the key.
    const auto before = ShortcutManager::get (action);
    const auto taken = key.isValid() ? ShortcutManager::actionFor (key) : ShortcutManager::none;
    endKeyCapture();
    if (!ShortcutManager::set (action, key))
    {
        setStatus ("Could not assign that key", true);
        return;
    }
    if (ShortcutManager::lastSaveFailed())
    {
        // What is not stored is not shown as assigned: put the map back as it was.
        ShortcutManager::set (action, before);
        if (taken != ShortcutManager::none && taken != action)
            ShortcutManager::set (taken, key);
        refreshKeyButtons();
        setStatus ("Could not save the key for " + name + ": the profile folder cannot be written", true);
        return;
    }
    refreshKeyButtons();
    if (!key.isValid())
        setStatus ("Cleared the key for " + name);
    else
        setStatus (name + ": " + ShortcutManager::describe (key) +
                   (taken != ShortcutManager::none && taken != action
                        ? " (taken from " + ShortcutManager::getActionName (taken) + ")"
                        : juce::String()));
}

void ControlsComponent::startKeyCapture (int action)
{
    if (!ShortcutManager::isAction (action))
        return;
    // Has to equal the command stored in the action's row. If it did not, the index would be -1
    // and both calls below would do nothing.
    const auto index = rowIndexOf (MidiManager::Command{0, (SM)action, {}, -1});
    scrollToRow (index);
    beginKeyCapture (index);
}

void ControlsComponent::startMidiLearn (int action)
{
    if (!ShortcutManager::isAction (action) || midi == nullptr)
        return;
    const auto index = rowIndexOf (MidiManager::Command{0, (SM)action, {}, -1});
    scrollToRow (index);
    beginMidiLearn (index, false);
}

void ControlsComponent::scrollToRow (int rowIndex)
{
    if (!juce::isPositiveAndBelow (rowIndex, (int)rows.size()))
        return;
    // Leaves 48 px above the row so that a category header, 24 px higher, stays in view. The first
    // row, at 24, would give -24 and is clamped to 0.
    viewport.setViewPosition (0, juce::jmax (0, rows[(size_t)rowIndex]->name.getY() - 48));
}

// Arms a learn in the manager for the row's command and returns at once; the result is collected
// later by timerCallback.
void ControlsComponent::beginMidiLearn (int rowIndex, bool hold)
{
    if (midi == nullptr || !juce::isPositiveAndBelow (rowIndex, (int)rows.size()))
        return;
    endKeyCapture();
    if (learnRow >= 0)
        midi->cancelLearn();
    // finishMidiLearn compares against this copy to tell which commands lost their control.
    mappingsAtLearnStart = midi->getMappings();
    const auto& command = rows[(size_t)rowIndex]->command;
    // The switch that changes sets must work in both, so it is learned with 0. Otherwise page 2
    // learns for set 2, and page 1 learns for set 1 if sets are in use, else with 0 so the mapping
    // is not tied to a set.
    const auto set = command.kind == 0 && command.action == ShortcutManager::switchControlSet ? 0
                     : shownControlSet == 2                                                   ? 2
                     : midi->usesControlSets()                                                ? 1
                                                                                              : 0;
    midi->beginLearn (command, hold ? MidiManager::hold : MidiManager::press, false, set);
    learnRow = rowIndex;
    refreshMidiButtons();
    if (isShowing())
        grabKeyboardFocus();
    // A learn can succeed only if some device is both connected and a host. The learn stays armed
    // even when this fails, so turning on Host in the meantime still lets it finish.
    auto hostReady = false;
    for (const auto& device : midi->getDevices())
        hostReady = hostReady || (device.connected && device.host);
    if (!hostReady)
        setStatus ("No MIDI device is set to control Tonvik: turn on Host in MIDI Devices.", true);
    else if (hold)
        setStatus ("Press and release a footswitch (it must send CC 127 then 0). Esc cancels.");
    else
        setStatus ("Move a control for " + rowName (rowIndex) + ". Delete clears, Esc cancels.");
    // The timer is the only thing that notices the end of a learn, so it has to run.
    if (isVisible() && !isTimerRunning())
        startTimer (100);
}

void ControlsComponent::cancelMidiLearn (bool say)
{
    // Does nothing without a running learn, so callers need not test for one. The flag decides
    // whether the user is told; callers that show their own message pass false.
    if (learnRow < 0)
        return;
    learnRow = -1;
    if (midi != nullptr)
        midi->cancelLearn();
    refreshMidiButtons();
    if (say)
        setStatus ("MIDI learn cancelled");
}

void ControlsComponent::finishMidiLearn()
{
    const auto index = learnRow;
    // Cleared before the refresh so that the button shows its new mapping rather than the prompt.
    learnRow = -1;
    refreshMidiButtons();
    if (!juce::isPositiveAndBelow (index, (int)rows.size()) || midi == nullptr)
        return;
    const auto& command = rows[(size_t)index]->command;
    const auto mappings = midi->getMappings();
    // Points into the local copy above and so is valid until the method returns. If the command
    // has several mappings, the last one is used.
    const MidiManager::Mapping* made = nullptr;
    for (const auto& mapping : mappings)
        if (mapping.command == command)
            made = &mapping;
    // The learn ended without the command having a mapping, which counts as cancelled.
    if (made == nullptr)
    {
        setStatus ("MIDI learn cancelled");
        return;
    }
    juce::StringArray takenFrom;
    for (const auto& before : mappingsAtLearnStart)
    {
        if (before.command == command)
            continue;
        // A command is reported as having lost its control if it has no mapping left at all; one
        // that still has a mapping in the other set is not named. A command that lost two mappings
        // is named once.
        const auto stillMapped =
            std::any_of (mappings.begin(), mappings.end(),
                         [&] (const auto& now) { return now.command == before.command; });
        if (!stillMapped)
            takenFrom.addIfNotAlreadyThere (MidiManager::commandName (before.command));
    }
    // Unlike assignKey, a failed save is not rolled back: the mapping stays in effect and the
    // message says so.
    if (midi->lastSaveFailed())
        setStatus (rowName (index) + ": " + mappingText (*made) +
                       " works now, but the MIDI settings could not be saved",
                   true);
    else
        setStatus (
            rowName (index) + ": " + mappingText (*made) +
            (takenFrom.isEmpty() ? juce::String() : " (taken from " + takenFrom.joinIntoString (", ") + ")"));
}

// Removes the mapping that the row shows, so one made for the other set stays. The index comes
// from a list read right here and is used before anything can change it.
void ControlsComponent::clearMidi (int rowIndex)
{
    if (midi == nullptr || !juce::isPositiveAndBelow (rowIndex, (int)rows.size()))
        return;
    if (rowIndex == learnRow)
        cancelMidiLearn (false);
    const auto shown = shownMappingIndex (rows[(size_t)rowIndex]->command, midi->getMappings());
    if (shown >= 0)
        midi->removeMapping (shown);
    refreshMidiButtons();
    if (shown >= 0 && midi->lastSaveFailed())
        setStatus ("Cleared the MIDI control for " + rowName (rowIndex) +
                       " for now, but the MIDI settings could not be saved",
                   true);
    else
        setStatus ("Cleared the MIDI control for " + rowName (rowIndex));
}

// The item numbers 1 to 3 are the results that applyKeyMenuResult handles. "Default" is left out
// for an action without a default key and disabled when that key is already set.
juce::PopupMenu ControlsComponent::createKeyMenu (int rowIndex) const
{
    juce::PopupMenu menu;
    if (!juce::isPositiveAndBelow (rowIndex, ShortcutManager::numActions))
        return menu;
    const auto action = rows[(size_t)rowIndex]->command.action;
    menu.addSectionHeader (ShortcutManager::getActionName (action));
    menu.addItem (1, "Change key...");
    menu.addItem (2, "Clear", ShortcutManager::get (action).isValid());
    const auto fallback = ShortcutManager::getDefault (action);
    if (fallback.isValid())
        menu.addItem (3, "Default: " + ShortcutManager::describe (fallback),
                      !(ShortcutManager::get (action) == fallback));
    return menu;
}

// A dismissed menu gives 0 and matches no branch. Restoring a default goes through assignKey, so
// if another action now holds that key it is taken from it and the status tells so.
void ControlsComponent::applyKeyMenuResult (int result, int action)
{
    if (!ShortcutManager::isAction (action))
        return;
    if (result == 1)
        beginKeyCapture (rowIndexOf (MidiManager::Command{0, (SM)action, {}, -1}));
    else if (result == 2)
        assignKey (action, {});
    else if (result == 3)
        assignKey (action, ShortcutManager::getDefault (action));
}

void ControlsComponent::showKeyMenu (int rowIndex)
{
    if (!juce::isPositiveAndBelow (rowIndex, ShortcutManager::numActions))
        return;
    const auto action = (int)rows[(size_t)rowIndex]->command.action;
    // The menu answers later, when the page may be gone. SafePointer then turns null and the
    // answer is dropped.
    juce::Component::SafePointer<ControlsComponent> self (this);
    createKeyMenu (rowIndex).showMenuAsync (
        juce::PopupMenu::Options().withTargetComponent (rows[(size_t)rowIndex]->key.get()),
        [self, action] (int result)
        {
            if (self != nullptr)
                self->applyKeyMenuResult (result, action);
        });
}

juce::PopupMenu ControlsComponent::createMidiMenu (int rowIndex) const
{
    juce::PopupMenu menu;
    if (midi == nullptr || !juce::isPositiveAndBelow (rowIndex, (int)rows.size()))
        return menu;
    const auto mappings = midi->getMappings();
    const auto shown = shownMappingIndex (rows[(size_t)rowIndex]->command, mappings);
    menu.addSectionHeader (rowName (rowIndex));
    menu.addItem (1, "Learn (tap)...");
    menu.addItem (2, "Learn hold (2 s)...");
    // The choice of trigger is offered for a control change mapping that is not a hold. Items 10
    // to 12 and 20 must match applyMidiMenuResult.
    if (shown >= 0 && mappings[(size_t)shown].type == MidiManager::cc &&
        mappings[(size_t)shown].trigger != MidiManager::hold)
    {
        const auto trigger = mappings[(size_t)shown].trigger;
        menu.addSeparator();
        menu.addSectionHeader ("FIRES ON");
        menu.addItem (10, "Press", true, trigger == MidiManager::press);
        menu.addItem (11, "Release", true, trigger == MidiManager::release);
        menu.addItem (12, "Every change", true, trigger == MidiManager::change);
    }
    menu.addSeparator();
    menu.addItem (20, "Clear", shown >= 0);
    return menu;
}

void ControlsComponent::applyMidiMenuResult (int result, const MidiManager::Command& command)
{
    // The rows may have been rebuilt while the menu was open, so the row is looked up again; if
    // the preset or plugin is gone, nothing happens.
    const auto index = rowIndexOf (command);
    if (index < 0 || midi == nullptr)
        return;
    if (result == 1 || result == 2)
        beginMidiLearn (index, result == 2);
    else if (result >= 10 && result <= 12)
    {
        // The mapping's index is also read anew. If it was removed in the meantime, the buttons
        // are just refreshed.
        const auto shown = shownMappingIndex (command, midi->getMappings());
        if (shown >= 0)
            midi->setMappingTrigger (shown, result == 10   ? MidiManager::press
                                            : result == 11 ? MidiManager::release
                                                           : MidiManager::change);
        refreshMidiButtons();
    }
    else if (result == 20)
        clearMidi (index);
}

void ControlsComponent::showMidiMenu (int rowIndex)
{
    if (midi == nullptr || !juce::isPositiveAndBelow (rowIndex, (int)rows.size()))
        return;
    // A copy, because the timer can rebuild the rows and destroy this one while the menu is open.
    const auto command = rows[(size_t)rowIndex]->command;
    juce::Component::SafePointer<ControlsComponent> self (this);
    createMidiMenu (rowIndex).showMenuAsync (
        juce::PopupMenu::Options().withTargetComponent (&rows[(size_t)rowIndex]->midi),
        [self, command] (int result)
        {
            if (self != nullptr && result > 0)
                self->applyMidiMenuResult (result, command);
        });
}

bool ControlsComponent::keyPressed (const juce::KeyPress& key)
{
    // True when no keyboard modifier is held; a mouse button pressed at the same time does not
    // count.
    const auto plain = key.getModifiers().getRawFlags() == 0 ||
                       key.getModifiers().withoutMouseButtons() == juce::ModifierKeys();
    const auto isDelete =
        key.getKeyCode() == juce::KeyPress::backspaceKey || key.getKeyCode() == juce::KeyPress::deleteKey;
    if (captureRow >= 0)
    {
        // A modifier on its own is swallowed and the capture goes on, so that a combination such
        // as Ctrl+K can be completed.
        if (key.getKeyCode() == 0 || ShortcutManager::isModifierOnly (key))
            return true;
        const auto action = (int)rows[(size_t)captureRow]->command.action;
        // Plain Delete or Backspace clears the key, while with a modifier they can be assigned.
        // Escape has no special role here and becomes the key; clicking the button again cancels.
        assignKey (action, isDelete && plain ? juce::KeyPress() : key);
        return true;
    }
    if (learnRow >= 0)
    {
        if (key.getKeyCode() == juce::KeyPress::escapeKey && plain)
            cancelMidiLearn (true);
        else if (isDelete && plain)
            clearMidi (learnRow);
        // Every key is consumed during a learn, so that none of them triggers a shortcut.
        return true;
    }
    return false;
}

void ControlsComponent::timerCallback()
{
    // Key hints can also be switched by their shortcut, so the button follows the setting here.
    if (keyHints.getToggleState() != ShortcutManager::showsKeyHints())
        refreshKeyHintsButton();
    if (midi == nullptr)
        return;
    // While a learn runs nothing below is reached, so the rows are not rebuilt and learnRow keeps
    // its meaning. A change of presets or plugins is picked up on a tick after the learn has
    // ended.
    if (learnRow >= 0)
    {
        if (midi->isLearning())
        {
            const auto feedback = midi->getHoldLearnFeedback();
            if (feedback.isNotEmpty())
                setStatus (feedback);
        }
        else
            finishMidiLearn();
        return;
    }
    if (captureRow < 0 && rowsSignature() != lastRowsSignature)
    {
        // The rebuild creates rows without texts on their MIDI buttons and without bounds, so both
        // calls after it are needed.
        rebuildItemRows();
        refreshMidiButtons();
        layoutList();
    }
    // Catches mappings and devices changed outside this page, such as by the controller setup or
    // by plugging in a device.
    if (mappingsSignature() != lastMappingsSignature)
        refreshMidiButtons();
}

// Ten checks per second run only while the page is visible. Hiding it ends a capture or learn, so
// that a later key or control is not assigned unseen.
void ControlsComponent::visibilityChanged()
{
    if (isVisible())
    {
        refresh();
        startTimer (100);
        if (isShowing())
            grabKeyboardFocus();
    }
    else
    {
        endKeyCapture();
        cancelMidiLearn (false);
        stopTimer();
    }
}

void ControlsComponent::paint (juce::Graphics& g)
{
    g.fillAll (LF::panel);
}

void ControlsComponent::resized()
{
    auto area = getLocalBounds().reduced (margin);
    auto titleRow = area.removeFromTop (24);
    if (midi != nullptr)
    {
        // The set buttons are cut from the right first, and the title gets what remains.
        set2.setBounds (titleRow.removeFromRight (64));
        titleRow.removeFromRight (6);
        set1.setBounds (titleRow.removeFromRight (64));
    }
    title.setBounds (titleRow);
    area.removeFromTop (10);
    status.setBounds (area.removeFromBottom (22));
    area.removeFromBottom (8);
    auto buttons = area.removeFromBottom (32);
    area.removeFromBottom (10);
    viewport.setBounds (area);
    const auto w = buttons.getWidth();
    if (midi != nullptr)
    {
        // The last button takes the rest. At a width of 600, 568 px lie inside the margins and
        // each of the three buttons gets 184.
        const auto third = (w - 16) / 3;
        resetKeys.setBounds (buttons.removeFromLeft (third));
        buttons.removeFromLeft (8);
        keyHints.setBounds (buttons.removeFromLeft (third));
        buttons.removeFromLeft (8);
        midiDevices.setBounds (buttons);
    }
    else
    {
        const auto half = (w - 8) / 2;
        resetKeys.setBounds (buttons.removeFromLeft (half));
        buttons.removeFromLeft (8);
        keyHints.setBounds (buttons.removeFromLeft (half));
    }
    layoutList();
}

void ControlsComponent::layoutList()
{
    // The scroll bar's width is set aside whether or not it shows, so the columns do not jump.
    // Below 300 px the list stops shrinking.
    const auto W = juce::jmax (300, viewport.getWidth() - viewport.getScrollBarThickness());
    // The 226 is keyX plus the 8 px gap between the two button columns. For W = 560, d is 167, the
    // MIDI column starts at 393 and is 167 wide too. Without a manager the key column takes the
    // whole rest.
    const auto d = midi != nullptr ? (W - 226) / 2 : W - keyX;
    const auto midiX = 226 + d;
    int y = 0;
    int lastCategory = -1;
    auto placeRow = [&] (Row& row)
    {
        row.name.setBounds (0, y, nameWidth, rowHeight);
        if (row.key)
            row.key->setBounds (keyX, y, d, rowHeight);
        row.midi.setBounds (midiX, y, W - midiX, rowHeight);
        y += rowStep;
    };
    // The order keeps each category together, so a change of category marks the place for its
    // header, and each header is placed once.
    for (const auto action : ShortcutManager::listOrder())
    {
        const auto category = (int)ShortcutManager::getCategory (action);
        if (category != lastCategory)
        {
            // The first header shares its line with KEY and MIDI and is therefore as narrow as the
            // name column. Later ones span the list and get 10 px of space above: seven view rows
            // end at 24 + 7 * 32 = 248, so SCENES stands at 258.
            if (lastCategory < 0)
            {
                keyHeader.setBounds (keyX, y, d, headerHeight);
                midiHeader.setBounds (midiX, y, W - midiX, headerHeight);
                categoryHeaders[category]->setBounds (0, y, nameWidth, headerHeight);
            }
            else
            {
                y += 10;
                categoryHeaders[category]->setBounds (0, y, W, headerHeight);
            }
            y += 24;
            lastCategory = category;
        }
        placeRow (*rows[(size_t)action]);
    }
    // Tells whether any row of the kind exists, which decides if the section's header is shown.
    auto firstOfKind = [&] (int kind)
    {
        for (size_t i = (size_t)ShortcutManager::numActions; i < rows.size(); ++i)
            if (rows[i]->command.kind == kind)
                return true;
        return false;
    };
    for (auto kind : {1, 2})
    {
        auto& header = kind == 1 ? presetHeader : slotHeader;
        header.setVisible (firstOfKind (kind));
        if (!header.isVisible())
            continue;
        y += 10;
        header.setBounds (0, y, W, headerHeight);
        y += 24;
        for (size_t i = (size_t)ShortcutManager::numActions; i < rows.size(); ++i)
            if (rows[i]->command.kind == kind)
                placeRow (*rows[i]);
    }
    // The height follows from the rows and sets how far the viewport can scroll: the 39 actions
    // alone need 6 * 24 + 5 * 10 + 39 * 32 = 1442 px.
    list.setSize (W, y);
}

/*
 * Leads the user through a fixed list of actions and has the MIDI manager learn one switch for
 * each. Showing the component starts the current step and a timer; startStep arms a learn,
 * timerCallback notices when the manager has finished it, and advance moves on after a short
 * pause. The index current, the flag learning and the deadline pauseUntil carry the state between
 * timer ticks and button clicks. The constructor turns on host mode for the controller's ports,
 * and DONE or the destructor turns it off again on extra ports that got no mapping. After abandon,
 * the destructor and visibility changes leave the manager alone.
 */
#include "controls_window/ControllerSetupComponent.h"

#include "look/BarlowFonts.h"
#include "look/ComponentIds.h"
#include "look/CorvaleLookAndFeel.h"

namespace
{
using LF = CorvaleLookAndFeel;
using SM = ShortcutManager::Action;
constexpr int lineHeight = 30;
// How long "Got it." stays up. No learn of this setup is armed meanwhile, so what the switch sends
// just after its press is not taken for the next step.
constexpr juce::uint32 pauseMs = 400;

void styleButton (juce::TextButton& button)
{
    button.setColour (juce::TextButton::buttonColourId, LF::field);
    button.setColour (juce::TextButton::textColourOffId, LF::textPrimary);
    button.setColour (juce::TextButton::textColourOnId, LF::accent);
}
} // namespace

// The last value of a step is its control set: 1 or 2, or 0 for the switch that changes sets and
// so belongs to neither. That step must come before those of set 2, because learnSet asks whether
// sets are in use by then. With two sets one switch can serve twice, as FBV A does for Scene A and
// Play.
const std::vector<ControllerSetupComponent::Step>& ControllerSetupComponent::steps()
{
    static const std::vector<Step> list{
        {SM::sceneA, "Press the switch for Scene A (on an FBV: A)", 1},
        {SM::sceneB, "Press the switch for Scene B (on an FBV: B)", 1},
        {SM::sceneC, "Press the switch for Scene C (on an FBV: C)", 1},
        {SM::sceneD, "Press the switch for Scene D (on an FBV: D)", 1},
        {SM::tapTempo, "Press the switch for Tap tempo (on an FBV: TAP)", 1},
        {SM::previousPreset, "Press the switch for Previous preset (on an FBV: down)", 1},
        {SM::nextPreset, "Press the switch for Next preset (on an FBV: up)", 1},
        {SM::switchControlSet,
         "Press a switch for a second set of controls, or turn on HOLD and hold one for 2 s. SKIP for one "
         "set.",
         0},
        {SM::play, "Press the switch for Play / pause (on an FBV: A)", 2},
        {SM::stop, "Press the switch for Stop (on an FBV: B)", 2},
        {SM::record, "Press the switch for Record (on an FBV: C)", 2},
        {SM::loop, "Press the switch for Loop on/off (on an FBV: D)", 2},
        {SM::undoLoop, "Press the switch for Undo overdub (on an FBV: TAP)", 2},
    };
    return list;
}

bool ControllerSetupComponent::isKnownController (const juce::String& deviceName)
{
    MidiManager::Device device;
    device.name = deviceName;
    // With an empty device list the decision can rest on nothing but the name.
    return isKnownController (device, {});
}

bool ControllerSetupComponent::isKnownController (const MidiManager::Device& device,
                                                  const std::vector<MidiManager::Device>& devices)
{
    // Tests the display name, ignoring case, so that a controller with several ports is offered
    // once: "FBV" passes, "FBV Port 3" does not.
    const auto name = MidiManager::displayDeviceName (device, devices);
    return name.containsIgnoreCase ("FBV") && !name.containsIgnoreCase ("Port 2") &&
           !name.containsIgnoreCase ("Port 3") && !name.containsIgnoreCase ("Port 4");
}

namespace
{
// Returns a copy of the listed device or, if the id is not listed, a minimal device built from the
// id and name, so the constructor can still form a title and a device key.
MidiManager::Device deviceFor (const juce::String& id, const juce::String& name,
                               const std::vector<MidiManager::Device>& devices)
{
    for (const auto& device : devices)
        if (device.id == id)
            return device;
    MidiManager::Device device;
    device.id = id;
    device.name = name;
    device.connected = true;
    return device;
}
} // namespace

ControllerSetupComponent::ControllerSetupComponent (MidiManager& manager, const juce::String& id,
                                                    const juce::String& deviceName)
    : midi (manager), deviceId (id), skipped (steps().size(), false)
{
    // A copy of the list, so the mode changes in the loop below cannot disturb the iteration.
    const auto known = midi.getDevices();
    const auto self = deviceFor (id, deviceName, known);
    // Ports that share this key count as one controller, here and in isSameDevice.
    deviceKey = MidiManager::portPlace (self, known).deviceKey;
    for (const auto& device : known)
    {
        if (device.id == deviceId)
        {
            // The chosen port keeps host mode after the setup, so it is not added to extraPorts.
            // The plugin mode is passed back unchanged.
            if (!device.host)
                midi.setDeviceModes (device.id, true, device.plugin);
        }
        else if (!device.host && MidiManager::portPlace (device, known).deviceKey == deviceKey)
        {
            // Sibling ports are opened as well, because the switches may send on another port than
            // the chosen one. Only those that were off are remembered; a port that was already a
            // host must not be turned off at the end.
            midi.setDeviceModes (device.id, true, device.plugin);
            extraPorts.add (device.id);
        }
    }

    const auto shownName = MidiManager::displayDeviceName (self, known);
    title.setText ("SET UP " + shownName.toUpperCase(), juce::dontSendNotification);
    title.setFont (LF::displayFont (16.0f, juce::Font::bold));
    title.setColour (juce::Label::textColourId, LF::textPrimary);
    title.setMinimumHorizontalScale (0.7f);
    intro.setText (
        "Press each switch on your controller when it is asked for. SKIP the ones you don't have. "
        "Change any of them later in Keyboard & MIDI.\n" +
            juce::String (shownName.containsIgnoreCase ("FBV")
                              ? "Line 6 FBV: in the Line 6 FBV Control app, set each switch to Single "
                                "or Momentary. In Toggle mode a switch only works every other press."
                              : "If your controller has its own editor app, set its switches to send "
                                "one message per press (Single or Momentary, not Toggle)."),
        juce::dontSendNotification);
    intro.setFont (LF::uiFont (12.0f));
    intro.setColour (juce::Label::textColourId, LF::textDim);
    intro.setJustificationType (juce::Justification::topLeft);
    prompt.setFont (BarlowFonts::font ("SemiBold", 19.8375f));
    prompt.setColour (juce::Label::textColourId, LF::accent);
    status.setFont (LF::uiFont (12.0f));
    status.setColour (juce::Label::textColourId, LF::textDim);
    for (auto* label : {&title, &intro, &prompt, &status})
        addAndMakeVisible (label);

    for (auto* button : {&skip, &back, &done, &hold})
    {
        styleButton (*button);
        addAndMakeVisible (button);
    }
    skip.setTooltip ("This controller has no switch for it");
    hold.setTooltip (
        "Hold a switch for 2 s to change sets (its tap keeps its own action). The switch must be "
        "Momentary: CC 127 when pressed, 0 when released.");
    // The toggle state flips before onClick runs, so the handler and startStep read the new state.
    hold.setClickingTogglesState (true);
    hold.setVisible (false);
    // During the pause current already points to the next step, so SKIP after Scene A's "Got it."
    // marks Scene B. The pause is cleared because the step starts at once; otherwise the timer
    // would start it a second time. The jmin stops at the step count, which means finished.
    skip.onClick = [this]
    {
        status.setText ({}, juce::dontSendNotification);
        if (current < (int)steps().size())
            skipped[(size_t)current] = true;
        cancelLearn();
        pauseUntil = 0;
        current = juce::jmin (current + 1, (int)steps().size());
        startStep();
    };
    back.onClick = [this]
    {
        if (current == 0)
            return;
        cancelLearn();
        pauseUntil = 0;
        status.setText ({}, juce::dontSendNotification);
        // Decrement before indexing: from the finished state current is 13, and skipped has
        // entries 0 to 12. Clearing the flag lets the reopened step count as asked again.
        --current;
        skipped[(size_t)current] = false;
        startStep();
    };
    hold.onClick = [this]
    {
        hold.getProperties().set (PropertyKeys::glow, hold.getToggleState());
        hold.repaint();
        // Hold or tap is fixed when a learn begins, so a change on the set-switch step has to
        // cancel and begin anew.
        if (current < (int)steps().size() && steps()[(size_t)current].set == 0)
        {
            cancelLearn();
            startStep();
        }
    };
    // The callback comes last, after the manager has been tidied up, and the handler uses no
    // member after it. The destructor repeats part of this work, but finds extraPorts empty.
    done.onClick = [this]
    {
        cancelLearn();
        stopTimer();
        midi.mergeUnusedControlSets();
        midi.setControlSet (1);
        releaseExtraPorts();
        if (onFinished)
            onFinished();
    };
    // With 13 steps this is 266 + 390 = 656 px high. Margins and fixed rows take 240, which leaves
    // listArea 416 px for the 390 px of step rows.
    setSize (460, 266 + lineHeight * (int)steps().size());
}

// Closing without DONE keeps what was learned and still merges unused sets, but does not select
// set 1.
ControllerSetupComponent::~ControllerSetupComponent()
{
    stopTimer();
    cancelLearn();
    if (abandoned)
        return;
    midi.mergeUnusedControlSets();
    releaseExtraPorts();
}

// Cancels the running learn first, then drops the port ids, which belong to the old profile, and
// sets the flag that makes the destructor and visibilityChanged return early.
void ControllerSetupComponent::abandon()
{
    stopTimer();
    cancelLearn();
    pauseUntil = 0;
    extraPorts.clear();
    abandoned = true;
}

// Set 2 steps fall back to 0, meaning both sets, while no control sets are in use. If the set
// switch was skipped, Play is learned with 0; once it is assigned, with 2. The step must be a
// valid index.
int ControllerSetupComponent::learnSet (int step) const
{
    const auto set = steps()[(size_t)step].set;
    return set == 2 && !midi.usesControlSets() ? 0 : set;
}

void ControllerSetupComponent::cancelLearn()
{
    // Guards the manager's learn: without a learn begun here, one started elsewhere is not
    // cancelled.
    if (!learning)
        return;
    learning = false;
    midi.cancelLearn();
}

void ControllerSetupComponent::startStep()
{
    const auto count = (int)steps().size();
    // Finished: no learn is armed, so the timer keeps ticking without effect. BACK stays enabled
    // to redo the last step.
    if (current >= count)
    {
        prompt.setText ("All set. Click DONE.", juce::dontSendNotification);
        hold.setVisible (false);
        skip.setEnabled (false);
        back.setEnabled (count > 0);
        repaint();
        return;
    }
    const auto& step = steps()[(size_t)current];
    skip.setEnabled (true);
    back.setEnabled (current > 0);
    hold.setVisible (step.set == 0);
    prompt.setText ((step.set == 2 && midi.usesControlSets() ? "Set 2: " : "") + step.prompt,
                    juce::dontSendNotification);
    MidiManager::Command command;
    command.action = step.action;
    if (step.set == 0 && hold.getToggleState())
        midi.beginLearn (command, MidiManager::hold, false, 0);
    else
        midi.beginLearn (command, MidiManager::press, true, learnSet (current));
    learning = true;
    repaint();
}

void ControllerSetupComponent::advance()
{
    ++current;
    if (current < (int)steps().size())
    {
        prompt.setText ("Got it.", juce::dontSendNotification);
        hold.setVisible (false);
        // Zero means no pause, so a deadline that wraps to 0 is raised to 1: 4294966896 + 400
        // overflows 32 bits to exactly 0. A wrapped deadline merely ends the pause early.
        pauseUntil = juce::jmax ((juce::uint32)1, juce::Time::getMillisecondCounter() + pauseMs);
        repaint();
    }
    else
        startStep();
}

// Gives the text of the first mapping that fits the step's action and set, or an empty text. Set 0
// on either side fits any set, and kind 0 is an action rather than a preset or plugin. The device
// is not compared, so a switch on another controller counts too.
juce::String ControllerSetupComponent::assignmentFor (int step) const
{
    if (!juce::isPositiveAndBelow (step, (int)steps().size()))
        return {};
    const auto set = learnSet (step);
    for (const auto& mapping : midi.getMappings())
        if (mapping.command.kind == 0 && mapping.command.action == steps()[(size_t)step].action &&
            (set == 0 || mapping.set == 0 || mapping.set == set))
            return MidiManager::describe (mapping) + (mapping.trigger == MidiManager::hold ? " (hold)" : "");
    return {};
}

bool ControllerSetupComponent::isSameDevice (const juce::String& id) const
{
    if (id == deviceId)
        return true;
    // portPlace needs the whole device list to work out a key. An id that is no longer listed
    // counts as another device.
    const auto known = midi.getDevices();
    for (const auto& device : known)
        if (device.id == id)
            return MidiManager::portPlace (device, known).deviceKey == deviceKey;
    return false;
}

void ControllerSetupComponent::timerCallback()
{
    // The pause has priority: until its deadline passes nothing else is looked at, and then the
    // step that advance selected begins.
    if (pauseUntil != 0)
    {
        if (juce::Time::getMillisecondCounter() >= pauseUntil)
        {
            pauseUntil = 0;
            startStep();
        }
        return;
    }
    if (!learning || midi.isLearning())
        return;
    learning = false;
    // The learn ended and the step has no mapping, for example after a cancel from elsewhere, so
    // the same step is asked again.
    if (assignmentFor (current).isEmpty())
    {
        startStep();
        return;
    }
    juce::String message;
    // A step is passed only by a skip or with an assignment, so an earlier one that is neither
    // skipped nor assigned has lost its switch. Pressing A for Scene A and again for Scene B
    // reports that the switch was Scene A. This must run before advance, which changes current.
    for (int earlier = 0; earlier < current; ++earlier)
        if (!skipped[(size_t)earlier] && assignmentFor (earlier).isEmpty())
            message = "That switch was " + ShortcutManager::getActionName (steps()[(size_t)earlier].action) +
                      "; it is " + ShortcutManager::getActionName (steps()[(size_t)current].action) + " now.";
    const auto action = steps()[(size_t)current].action;
    const auto set = learnSet (current);
    for (const auto& mapping : midi.getMappings())
        if (mapping.command.kind == 0 && mapping.command.action == action &&
            (set == 0 || mapping.set == 0 || mapping.set == set))
        {
            // A press from a foreign device is accepted, but this notice replaces the one about a
            // reassigned switch.
            if (!isSameDevice (mapping.device))
                message = "That came from another MIDI device; it is assigned anyway.";
            break;
        }
    advance();
    status.setText (message, juce::dontSendNotification);
}

// Turns host mode off again on the extra ports that no mapping uses; a port with even one mapping
// must stay on or its switches would stop working. Clearing the list makes a second call do
// nothing.
void ControllerSetupComponent::releaseExtraPorts()
{
    const auto mappings = midi.getMappings();
    for (const auto& id : extraPorts)
    {
        const auto used =
            std::any_of (mappings.begin(), mappings.end(),
                         [&] (const MidiManager::Mapping& mapping) { return mapping.device == id; });
        if (used)
            continue;
        for (const auto& device : midi.getDevices())
            if (device.id == id && device.host)
                midi.setDeviceModes (id, false, device.plugin);
    }
    extraPorts.clear();
}

void ControllerSetupComponent::visibilityChanged()
{
    if (abandoned)
        return;
    if (isVisible())
    {
        // Showing the component again resumes at the current step, not at the first. The timer
        // polls about every 67 ms.
        startStep();
        startTimerHz (15);
    }
    else
    {
        stopTimer();
        cancelLearn();
        if (!abandoned)
            midi.mergeUnusedControlSets();
    }
}

void ControllerSetupComponent::paint (juce::Graphics& g)
{
    g.fillAll (LF::panel);
    const auto font = BarlowFonts::font ("SemiBold", 15.87f);
    g.setFont (font);
    auto area = listArea;
    const auto sets = midi.usesControlSets();
    // Stops when the area is used up, so a component that is too low cuts rows off at the end.
    for (int i = 0; i < (int)steps().size() && area.getHeight() > 0; ++i)
    {
        auto line = area.removeFromTop (juce::jmin (area.getHeight(), lineHeight));
        const auto& step = steps()[(size_t)i];
        if (i == current)
        {
            const auto box = line.toFloat().reduced (0.0f, 1.0f);
            g.setColour (LF::field);
            g.fillRoundedRectangle (box, 5.0f);
            g.setColour (LF::accent.withAlpha (0.8f));
            g.drawRoundedRectangle (box, 5.0f, 1.2f);
        }
        auto inner = line.reduced (10, 0);
        g.setColour (LF::textPrimary);
        g.drawText (ShortcutManager::getActionName (step.action) +
                        (sets && step.set != 0 ? "  (set " + juce::String (step.set) + ")" : juce::String()),
                    inner, juce::Justification::centredLeft, true);
        // The first state that fits wins: current, skipped, assigned, then passed without an
        // assignment. Steps still to come stay blank unless a mapping from before already fits
        // them.
        juce::String right;
        auto colour = LF::textPrimary;
        if (i == current)
        {
            right = "Press a switch...";
            colour = LF::accent;
        }
        else if (skipped[(size_t)i])
        {
            right = "Skipped";
            colour = LF::textDim;
        }
        else if (const auto text = assignmentFor (i); text.isNotEmpty())
            right = text;
        else if (i < current)
        {
            right = "Unassigned";
            colour = LF::textDim;
        }
        g.setColour (colour);
        g.drawText (right, inner, juce::Justification::centredRight, true);
    }
}

void ControllerSetupComponent::resized()
{
    auto area = getLocalBounds().reduced (16);
    title.setBounds (area.removeFromTop (24));
    area.removeFromTop (6);
    intro.setBounds (area.removeFromTop (64));
    area.removeFromTop (8);
    auto promptRow = area.removeFromTop (40);
    prompt.setBounds (promptRow.removeFromLeft (promptRow.getWidth() - 70));
    // The 70 px are reserved even while HOLD is hidden, so the prompt does not shift between
    // steps.
    hold.setBounds (promptRow.withSizeKeepingCentre (70, 28));
    area.removeFromTop (8);
    auto buttons = area.removeFromBottom (32);
    area.removeFromBottom (6);
    status.setBounds (area.removeFromBottom (20));
    // No child component covers this rest; paint draws the step list into it.
    listArea = area;
    const auto third = (buttons.getWidth() - 16) / 3;
    back.setBounds (buttons.removeFromLeft (third));
    buttons.removeFromLeft (8);
    skip.setBounds (buttons.removeFromLeft (third));
    buttons.removeFromLeft (8);
    // DONE takes what the integer division leaves: of 428 px, BACK and SKIP get 137 each and DONE
    // 138.
    done.setBounds (buttons);
}

// The keyboard and MIDI control windows: the KEYBOARD & MIDI page, the MIDI DEVICES page and the
// guided footswitch setup, the "Controller detected" offer, the learn items of the context menus,
// the key hints of the three pages and the keys rig's MIDI source after a replug.
#include "main/MainComponent.h"

#include "controls/MidiManager.h"
#include "controls_window/ControllerSetupComponent.h"
#include "controls_window/ControlsComponent.h"
#include "controls_window/KeyHintOverlay.h"
#include "controls_window/KeyHints.h"
#include "controls_window/MidiSettingsComponent.h"
#include "jam_window/RiffRecorderComponent.h"
#include "look/ThemedDialogs.h"
#include "main/AppModes.h"
#include "main/UtilityWindow.h"
#include "practice_window/PracticeComponent.h"

#include <set>

// Working memory of the two timer jobs that wireControls() starts: what the last device scan saw,
// and what the key hints were last drawn for. It lasts as long as the main component holds it, so
// none of it survives a restart.
struct MainComponent::ControlsState
{
    // False until the first scan has run. That scan only fills connectedDeviceIds, so a device
    // that was already plugged in at the start does not count as new.
    bool offeredDeviceIdsPrimed = false;
    // The ids connected at the previous scan; an id missing here but connected now has just been
    // plugged in.
    std::set<juce::String> connectedDeviceIds;
    // Arrivals whose offer is still due. An id stays here over many scans while another window
    // holds the offer back, and leaves when its device is handled or unplugged.
    std::vector<juce::String> newDeviceIds;
    KeyHintOverlay mainHints, jamHints;
    // The signature the Practice page was last checked against. The two overlays need no such
    // field here, because they are handed the signature on every tick.
    juce::String practiceHintSignature;
};

namespace
{
// Shows the window kept in the slot, calling build() only when the slot holds no UtilityWindow
// yet. Title, size and the on-top flag therefore count at creation only; a later call with other
// values just presents the existing window. The returned pointer is owned by the slot, so it must
// not be kept beyond the slot's next reset.
UtilityWindow* presentWindow (std::unique_ptr<juce::Component>& slot, const juce::String& title, int width,
                              int height, bool onTop, const std::function<juce::Component*()>& build)
{
    auto* window = dynamic_cast<UtilityWindow*> (slot.get());
    if (window == nullptr)
    {
        // Whatever else was in the slot is destroyed before build() runs, so the old and the new
        // content never exist together.
        slot.reset();
        auto made = UtilityWindow::create (title, build(), width, height, onTop);
        // Taken before the move, which leaves the unique_ptr empty.
        window = made.get();
        slot = std::move (made);
    }
    window->present();
    return window;
}

// Gives null for an empty slot, for a component that is not a UtilityWindow and for content of
// another type, so callers can use one null test for all three.
template <typename Content> Content* contentOf (const std::unique_ptr<juce::Component>& slot)
{
    if (auto* window = dynamic_cast<UtilityWindow*> (slot.get()))
        return dynamic_cast<Content*> (window->getContentComponent());
    return nullptr;
}
} // namespace

void MainComponent::wireControls()
{
    // Must come before the timer jobs below: both use this pointer without a null check.
    controlsState = std::make_shared<ControlsState>();
    menuTargets.learnKeyboardShortcut = [this] (ShortcutManager::Action action)
    {
        if (auto* page = showControls())
        {
            // The value none means that no particular action was chosen: the page only opens and
            // takes the focus, without starting a capture.
            if (action == ShortcutManager::none)
                page->grabKeyboardFocus();
            else
                page->startKeyCapture (action);
        }
    };
    menuTargets.learnMidiControl = [this] (ShortcutManager::Action action) { openMidiSettings (action); };

    controlsState->mainHints.attachTo (*this);
    timerWork.every ("controls and key hints", 10,
                     [this]
                     {
                         // The pages are built on first use; each gets its hints once.
                         auto& state = *controlsState;
                         // Read once per tick, so the Practice page and both overlays are compared
                         // against the same value.
                         const auto signature = KeyHints::signature();
                         // The Practice page paints its own badges, so that it can leave its
                         // JOURNAL page clear of them.
                         if (auto* practice = appModes != nullptr ? appModes->practiceContent() : nullptr)
                         {
                             // A page made while the hints are on (a first opening, a profile
                             // reload) was painted before it had the painter.
                             const auto newPage = !practice->shortcuts.paintKeyHints;
                             // The missing painter is what marks a page as new. Setting it makes
                             // this false on the next tick, so the extra repaint happens once per
                             // page.
                             if (newPage)
                             {
                                 practice->shortcuts.paintKeyHints = KeyHints::paint;
                                 practice->shortcuts.keyHintArea = KeyHints::badgeArea;
                             }
                             if (newPage || signature != state.practiceHintSignature)
                                 practice->repaint();
                         }
                         // Stored even when no Practice page exists. A page built later is still
                         // repainted, because newPage does not depend on the signature.
                         state.practiceHintSignature = signature;
                         // The parent test attaches the overlay on the first tick after the Jam
                         // page appears, and again if another page object takes its place. On
                         // other ticks nothing is attached.
                         if (auto* jam = appModes != nullptr ? appModes->jamContent() : nullptr;
                             jam != nullptr && state.jamHints.getParentComponent() != jam)
                             state.jamHints.attachTo (*jam);
                         for (auto* hints : {&state.mainHints, &state.jamHints})
                             hints->refresh (signature);
                     });
    timerWork.every ("MIDI inputs", 60,
                     [this]
                     {
                         // A replugged keyboard comes back under a new identifier; the keys rig
                         // follows it there.
                         const auto current = audioEngine.midiManager.currentIdOf (keysMidiInput);
                         // With an unchanged identifier nothing is rerouted and no session is
                         // written, so the usual tick stays cheap.
                         if (current != keysMidiInput)
                         {
                             // Stored before the two calls below, so that the routing and the
                             // session are updated with the new identifier already in place.
                             keysMidiInput = current;
                             updateInstrumentRouting();
                             persistSession();
                         }
                         updateKeysMidiButton();
                         offerControllerSetup();
                     });
}

// Opens the Controls window, or brings the existing one back, and returns its page. The result can
// be null, so callers test it before they start a capture or a learn.
ControlsComponent* MainComponent::showControls()
{
    auto* window =
        presentWindow (controlsWindow, "Controls", 620, 720, isPinnedOnTop(),
                       [this]
                       {
                           auto* page = new ControlsComponent (&audioEngine.midiManager, &getPresetManager(),
                                                               &guitarChain());
                           page->onOpenMidiDevices = [this] { openMidiSettings (ShortcutManager::none); };
                           page->setSize (620, 720);
                           return page;
                       });
    // The page follows its window: hidden, it ends a capture or learn; shown again, it refreshes.
    window->onClose = [this]
    {
        // The page is looked up when the window closes instead of being captured, so the callback
        // holds no pointer to a page that may be gone.
        if (auto* page = contentOf<ControlsComponent> (controlsWindow))
            page->setVisible (false);
    };
    auto* page = contentOf<ControlsComponent> (controlsWindow);
    // Undoes the hiding done by onClose. Presenting the window again does not by itself undo a
    // setVisible (false) on its content.
    if (page != nullptr && !page->isVisible())
        page->setVisible (true);
    return page;
}

// Leads to two different windows: an action starts a MIDI learn on the Controls page, while none
// opens the MIDI Devices page.
void MainComponent::openMidiSettings (ShortcutManager::Action action)
{
    if (action != ShortcutManager::none)
    {
        if (auto* page = showControls())
            page->startMidiLearn (action);
        // A request with an action ends here even when no page was found; it never falls through
        // to the devices window.
        return;
    }
    presentWindow (midiDevicesWindow, "MIDI Devices", 640, 580, isPinnedOnTop(),
                   [this]
                   {
                       auto* page =
                           new MidiSettingsComponent (audioEngine.midiManager, guitarChain(), &keysChain());
                       page->onRoutingChanged = [this]
                       {
                           markDirty();
                           persistSession();
                       };
                       page->onOpenControls = [this]
                       {
                           if (auto* controls = showControls())
                               controls->grabKeyboardFocus();
                       };
                       // The page's own set-up request ends in the same method as the "Controller
                       // detected" offer.
                       page->onSetUpDevice = [this] (const juce::String& id, const juce::String& name)
                       { openControllerSetup (id, name); };
                       page->loadShowExtraPorts = [this]
                       { return loadFlag (UiFlags::ShowExtraMidiPorts.attribute, false); };
                       page->saveShowExtraPorts = [this] (bool show)
                       { saveFlag (UiFlags::ShowExtraMidiPorts.attribute, show); };
                       page->setSize (640, 580);
                       return page;
                   });
    // Runs for a reused window too, whose page may still show the devices of its last opening.
    if (auto* page = contentOf<MidiSettingsComponent> (midiDevicesWindow))
        page->refresh();
}

// Leaves a hidden window alone, since openMidiSettings() refreshes the page whenever it is shown
// again.
void MainComponent::refreshOpenMidiDevicesPage()
{
    if (midiDevicesWindow != nullptr && midiDevicesWindow->isVisible())
        if (auto* page = contentOf<MidiSettingsComponent> (midiDevicesWindow))
            page->refresh();
}

// Starts the guided setup with a fresh component each time. The device is marked as offered first,
// so offerControllerSetup() will not ask about it again even if the user leaves the setup halfway.
void MainComponent::openControllerSetup (const juce::String& deviceId, const juce::String& deviceName)
{
    audioEngine.midiManager.markSetupOffered (deviceId);
    // The slot has to be empty here. Otherwise presentWindow() would show the old window and never
    // call build(), leaving the new setup component without an owner.
    controllerSetupWindow.reset();
    auto* setup = new ControllerSetupComponent (audioEngine.midiManager, deviceId, deviceName);
    juce::WeakReference<MainComponent> weak (this);
    setup->onFinished = [weak]
    {
        // Deferred to the message loop, so the window is hidden only after the setup's own
        // callback has returned. By then the main component may be gone, hence the weak reference.
        juce::MessageManager::callAsync (
            [weak]
            {
                auto* self = weak.get();
                if (self == nullptr)
                    return;
                // The slot can have been emptied between the callback and this call, for example
                // by a profile reload.
                if (self->controllerSetupWindow != nullptr)
                    self->controllerSetupWindow->setVisible (false);
                if (auto* page = contentOf<MidiSettingsComponent> (self->midiDevicesWindow))
                    page->refresh();
            });
    };
    // The component is built before the window because its own width and height set the window
    // size; build() merely hands it over.
    auto* window = presentWindow (controllerSetupWindow, "Set Up Controller", setup->getWidth(),
                                  setup->getHeight(), isPinnedOnTop(), [setup] { return setup; });
    // Closed without DONE: no learn may go on listening behind a hidden window.
    window->onClose = [setup] { setup->setVisible (false); };
}

void MainComponent::closeControlsWindowsForProfileReload()
{
    // The manager still holds the old profile's devices; the setup leaves them as they are.
    if (auto* setup = contentOf<ControllerSetupComponent> (controllerSetupWindow))
        setup->abandon();
    // Only the setup window is destroyed. The other two are closed through their close button when
    // visible, and this method leaves their slots filled.
    controllerSetupWindow.reset();
    for (auto* slot : {&controlsWindow, &midiDevicesWindow})
        if (auto* window = dynamic_cast<UtilityWindow*> (slot->get());
            window != nullptr && window->isVisible())
            window->closeButtonPressed();
}

// Works in two steps. The record of connected and new devices is updated on every call, even while
// a window blocks the offer; then at most one device is offered. Example: the first scan finds A
// and only records it. The next finds A and B, so B joins newDeviceIds. If a dialog is open then,
// B waits there and is offered on a later tick.
void MainComponent::offerControllerSetup()
{
    auto& state = *controlsState;
    auto& midi = audioEngine.midiManager;
    const auto devices = midi.getDevices();
    std::set<juce::String> connected;
    for (const auto& device : devices)
        if (device.connected)
            connected.insert (device.id);
    if (state.offeredDeviceIdsPrimed)
        for (const auto& id : connected)
            if (state.connectedDeviceIds.count (id) == 0 &&
                std::find (state.newDeviceIds.begin(), state.newDeviceIds.end(), id) ==
                    state.newDeviceIds.end())
                state.newDeviceIds.push_back (id);
    // A device unplugged before its turn loses its place. If it comes back on a later scan, it
    // counts as new again.
    state.newDeviceIds.erase (std::remove_if (state.newDeviceIds.begin(), state.newDeviceIds.end(),
                                              [&] (const juce::String& id)
                                              { return connected.count (id) == 0; }),
                              state.newDeviceIds.end());
    // Replaced only after the comparison above; done earlier, no id would ever look new.
    state.connectedDeviceIds = connected;
    state.offeredDeviceIdsPrimed = true;

    // Returning here keeps newDeviceIds as it is, so the offer is postponed and not lost.
    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0 ||
        (controllerSetupWindow != nullptr && controllerSetupWindow->isVisible()) ||
        (welcomeWindow != nullptr && welcomeWindow->isVisible()))
        return;

    const auto mappings = midi.getMappings();
    for (const auto& device : devices)
    {
        const auto isNew = std::find (state.newDeviceIds.begin(), state.newDeviceIds.end(), device.id) !=
                           state.newDeviceIds.end();
        const auto place = MidiManager::portPlace (device, devices);
        // A known controller qualifies even if it was connected from the start, while an unknown
        // device qualifies only if it arrived during this run. An offer made before or an extra
        // port rules out both kinds.
        if (!device.connected || device.setupOffered || place.isExtra() ||
            !(isNew || ControllerSetupComponent::isKnownController (device, devices)))
            continue;
        state.newDeviceIds.erase (
            std::remove (state.newDeviceIds.begin(), state.newDeviceIds.end(), device.id),
            state.newDeviceIds.end());
        // Marked before the question is asked, so "Not now" also counts as an answer and the next
        // tick does not repeat it.
        midi.markSetupOffered (device.id);
        const auto physical = place.physicalName;
        // Mappings are matched by deviceKey and not by port id: a mapping on one port counts for
        // every listed port that shares its key.
        const auto alreadySetUp = std::any_of (
            mappings.begin(), mappings.end(),
            [&] (const MidiManager::Mapping& mapping)
            {
                return std::any_of (devices.begin(), devices.end(),
                                    [&] (const MidiManager::Device& other)
                                    {
                                        return other.id == mapping.device &&
                                               MidiManager::portPlace (other, devices).deviceKey ==
                                                   place.deviceKey;
                                    });
            });
        // The device keeps its mark without a question, and the loop goes on to the next one.
        if (alreadySetUp)
            continue;

        const juce::String title ("Controller detected");
        const auto message = physical +
                             " is connected. Set it up for Tonvik? You press each switch or button when "
                             "asked: scenes, play, stop, record and more. You can also do this later in "
                             "Settings > MIDI DEVICES.";
        auto* alert = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, this);
        alert->addButton ("Set up", 1, juce::KeyPress (juce::KeyPress::returnKey));
        alert->addButton ("Not now", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        ThemedDialogs::compact (*alert, title, message);
        juce::WeakReference<MainComponent> weak (this);
        // The callback copies the id and the name, because the device list is a local that is gone
        // when the user answers. The final true lets JUCE delete the alert once it is dismissed.
        alert->enterModalState (true,
                                juce::ModalCallbackFunction::create (
                                    [weak, id = device.id, name = device.name] (int result)
                                    {
                                        if (result == 1 && weak != nullptr)
                                            weak->openControllerSetup (id, name);
                                    }),
                                true);
        // One question at a time: other new devices stay in the list, and the modal check above
        // holds them back until this alert is closed.
        return;
    }
}

// The states of the header's tool buttons, the pin and the preset bar's PRESET/SETLIST pair: each
// follows what it controls without sending a click, and a lit icon ("glow") shows what is on.
#include "main/MainComponent.h"

#include "controls_window/ShortcutManager.h"
#include "main/AppModes.h"
#include "look/ComponentIds.h"
#include "look/CorvaleLookAndFeel.h"
#include "tool_panels/MetronomeComponent.h"
#include "tool_panels/RecorderComponent.h"
#include "tool_panels/TunerComponent.h"
#include "tools/Metronome.h"

namespace
{
// The three-argument form does the drawing work for every header tool button and the pin. The two
// states are separate: `on` is the button's toggle, `glow` is a property kept on the component.
// Setting a property triggers no redraw by itself, so the repaint at the end is needed when only
// the glow has changed.
void showToolState (juce::TextButton& button, bool on, bool glow)
{
    button.setToggleState (on, juce::dontSendNotification);
    button.getProperties().set (PropertyKeys::glow, glow);
    button.setColour (juce::TextButton::textColourOnId, CorvaleLookAndFeel::textPrimary);
    button.repaint();
}

// Adds a tooltip that carries the shortcut of the given action, built again on each call. The pin
// uses the shorter form and so keeps its tooltip untouched.
void showToolState (juce::TextButton& button, bool on, bool glow, ShortcutManager::Action action,
                    const juce::String& name)
{
    showToolState (button, on, glow);
    button.setTooltip (ShortcutManager::withShortcut (action, name));
}
} // namespace

void MainComponent::updateTunerButton()
{
    showToolState (tunerButton, tunerVisible, tunerVisible, ShortcutManager::toggleTuner, "Tuner");
}

void MainComponent::updateRecorderButton()
{
    showToolState (recorderButton, recorderVisible, recorderVisible, ShortcutManager::toggleRecorder,
                   "Recorder");
}

// Toggle and glow can differ here: with the panel hidden and the click running, the button is
// toggled off but its icon glows. With the panel shown both are on, whether the click runs or not.
void MainComponent::updateMetronomeButton()
{
    // A click that runs with the panel hidden still lights the icon.
    showToolState (metronomeButton, metronomeShown,
                   metronomeShown || audioEngine.getMetronome().isClickEnabled(),
                   ShortcutManager::toggleMetronome, "Metronome");
}

// The shell's callback is optional. Without one the window counts as not pinned.
bool MainComponent::isPinnedOnTop() const
{
    return shell.isPinnedOnTop != nullptr && shell.isPinnedOnTop();
}

void MainComponent::updateAlwaysOnTopButton()
{
    const auto pinned = isPinnedOnTop();
    showToolState (pinButton, pinned, pinned);
}

// Brings the windows that are already open in line with the pin. Entries in the list may be null,
// since a window that was never opened has no object, so each pointer is tested before use.
void MainComponent::applyAlwaysOnTopToOpenWindows (bool onTop)
{
    std::vector<juce::Component*> windows{audioSettingsWindow.get(),   settingsWindow.get(),
                                          controlsWindow.get(),        midiDevicesWindow.get(),
                                          controllerSetupWindow.get(), pluginManagerWindow.get(),
                                          libraryManagerWindow.get()};
    // The practice and jam windows are reached only through appModes, which may not exist yet.
    if (appModes != nullptr)
    {
        windows.push_back (appModes->getPracticeWindow());
        windows.push_back (appModes->getJamWindow());
    }
    for (auto* window : windows)
        // On X11 a change of this flag makes a new native window: change it only when it differs.
        if (window != nullptr && window->isAlwaysOnTop() != onTop)
            window->setAlwaysOnTop (onTop);
    // The editor windows of the plug-ins are not in the list above, so each chain panel passes the
    // flag on to its own.
    guitarChainPanel.setEditorWindowsAlwaysOnTop (onTop);
    keysChainPanel.setEditorWindowsAlwaysOnTop (onTop);
}

// The active button of a pair has the accent colour for both toggle states, while the inactive one
// has dim text when off.
void MainComponent::showChoiceState (juce::TextButton& button, bool active)
{
    button.setToggleState (active, juce::dontSendNotification);
    button.setColour (juce::TextButton::textColourOffId,
                      active ? CorvaleLookAndFeel::accent : CorvaleLookAndFeel::textDim);
    button.setColour (juce::TextButton::textColourOnId, CorvaleLookAndFeel::accent);
}

// Both buttons are driven from the one setlistMode flag, so exactly one of them is active.
void MainComponent::updateModeButtons()
{
    showChoiceState (presetBar.presetModeButton, !setlistMode);
    showChoiceState (presetBar.setlistModeButton, setlistMode);
}

void MainComponent::applySavedPanelStates()
{
    // The flag is set for the whole method and gets its former value back on leaving, so the
    // visibility changes below all run with layoutBatch on.
    const juce::ScopedValueSetter<bool> batch (layoutBatch, true);
    // Expanded states go in before visibility, so a panel that is then shown already has its saved
    // form.
    if (metronomeTool != nullptr)
        metronomeTool->setExpanded (loadFlag (Flags::metronomeExpanded, false));
    if (tunerTool != nullptr)
        tunerTool->setExpanded (loadFlag (Flags::tunerExpanded, false));
    if (recorderTool != nullptr)
        recorderTool->setExpanded (loadFlag (Flags::recorderExpanded, false));
    setToolVisible (ToolPanel::tuner, loadFlag (Flags::tunerVisible, false));
    setToolVisible (ToolPanel::recorder, loadFlag (Flags::recorderVisible, false));
    setToolVisible (ToolPanel::metronome, loadFlag (Flags::metronomeVisible, false));
    if (shell.loadMetronomePreferences)
    {
        // The preferences go into the engine first and the panel then reads them back from it. In
        // the other order the panel would show the values from before the load.
        shell.loadMetronomePreferences (audioEngine.getMetronome(), audioEngine.getTransport());
        if (metronomeTool != nullptr)
            metronomeTool->syncFromEngine();
    }
}

void MainComponent::saveMetronomePreferences() const
{
    if (shell.saveMetronomePreferences)
        shell.saveMetronomePreferences (audioEngine.getMetronome(), audioEngine.getTransport());
}

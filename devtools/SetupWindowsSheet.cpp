// Renders the windows that set the rig up into PNG sheets for review: the settings page, the
// audio settings on an ALSA device, and the Plugin Manager during and after a scan of the system's
// LV2 plug-ins:
//   SetupWindowsSheet <output folder>
#include "engine/PluginManager.h"
#include "help/SettingsComponent.h"
#include "look/CorvaleLookAndFeel.h"
#include "main/AudioSettingsPanel.h"
#include "main/PluginListPanel.h"
#include "ReviewSheet.h"

#include <iostream>

namespace
{
void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::AlertWindow* modalAlert (const juce::String& title)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i));
            alert != nullptr && alert->getName() == title && alert->isCurrentlyModal())
            return alert;
    return nullptr;
}

bool waitFor (const std::function<bool()>& condition, int milliseconds)
{
    for (auto end = juce::Time::getMillisecondCounter() + (juce::uint32)milliseconds;
         juce::Time::getMillisecondCounter() < end; pump (10))
        if (condition())
            return true;
    return condition();
}

struct CallbackTimer : juce::Timer
{
    std::function<void()> callback;
    void timerCallback() override { callback(); }
};

// The panel with the open dialog drawn over its middle, as the user sees the two.
juce::Image withDialog (juce::Component& panel, juce::Component& dialog)
{
    juce::Image sheet (juce::Image::ARGB, panel.getWidth() + 24, panel.getHeight() + 24, true);
    {
        juce::Graphics g (sheet);
        g.fillAll (CorvaleLookAndFeel::panel);
        g.drawImageAt (panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f), 12, 12);
        const auto picture = dialog.createComponentSnapshot (dialog.getLocalBounds(), true, 1.0f);
        g.drawImageAt (picture, 12 + (panel.getWidth() - picture.getWidth()) / 2,
                       12 + (panel.getHeight() - picture.getHeight()) / 2);
    }
    return sheet;
}

bool settingsSheet (const juce::File& folder)
{
    SettingsComponent page;
    for (auto* callback : {&page.onOpenAudioSettings, &page.onOpenPluginManager, &page.onOpenPresetManager,
                           &page.onOpenSetlistManager, &page.onOpenPracticeManager, &page.onOpenJamManager})
        *callback = [] {};
    page.onKeysRigChanged = [] (bool) {};
    page.updateOfferedControls();
    page.setKeysRigEnabled (true);
    page.setAudioPerformanceProvider (
        []
        {
            SettingsComponent::AudioPerformanceInfo info;
            info.load = 0.23;
            info.sampleRate = 48000.0;
            info.bufferSize = 128;
            info.roundTripLatencySamples = 384;
            info.driverXruns = 0;
            info.deviceName = "system";
            info.deviceTypeName = "JACK";
            return info;
        });
    page.setSize (480, page.getPreferredHeight());
    pump (200); // the load bar follows its value on its own timer
    return ReviewSheet::write (page, folder.getChildFile ("settings-page.png"));
}

bool audioSettingsSheet (const juce::File& folder)
{
    // A device of the sheet's own ALSA configuration, so every row of the selector shows.
    juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile (".asoundrc")
        .replaceWithText (
            "pcm.reviewnull {\n type null\n hint {\n  show on\n  description \"Review Null\"\n }\n}\n");
    juce::AudioDeviceManager devices;
    devices.initialise (2, 2, nullptr, false);
    devices.setCurrentAudioDeviceType ("ALSA", true);
    auto setup = devices.getAudioDeviceSetup();
    setup.outputDeviceName = setup.inputDeviceName = "Review Null";
    setup.sampleRate = 48000;
    setup.bufferSize = 128;
    if (const auto error = devices.setAudioDeviceSetup (setup, true); error.isNotEmpty())
        std::cerr << "The review device did not open: " << error << "\n";
    bool written = false;
    {
        AudioSettingsPanel panel (devices);
        pump (200);
        written = ReviewSheet::write (panel, folder.getChildFile ("audio-settings.png"));
    }
    devices.closeAudioDevice();
    return written;
}

bool pluginManagerSheets (const juce::File& folder)
{
    PluginManager manager;
    // Scanned in this process: the review program is no scan child.
    manager.getKnownPluginList().setCustomScanner (nullptr);
    juce::DocumentWindow window ("Plugins", CorvaleLookAndFeel::panel, 0);
    auto* panel = new PluginListPanel (manager);
    panel->setSize (600, 540);
    window.setContentOwned (panel, true);
    window.setVisible (true);
    pump (100);

    bool ok = true;
    panel->startScan();
    // The VST3 folders of this home hold nothing: straight on to LV2.
    for (auto* step : {"VST3", "LV2"})
    {
        juce::AlertWindow* folders = nullptr;
        if (!waitFor (
                [&] {
                    return (folders = modalAlert ("Scan for " + juce::String (step) + " plugins")) != nullptr;
                },
                5000))
        {
            std::cerr << "No folder dialog for " << step << "\n";
            return false;
        }
        folders->exitModalState (1);
        if (juce::String (step) == "LV2")
        {
            // The scan runs in the framework's timer callbacks on the message thread, and on a
            // loaded machine or under a sanitizer it can go from reading the LV2 world to its last
            // plug-in without this loop getting a turn: the dialog is drawn from a timer of the
            // sheet's own, which runs among those callbacks, as soon as it tests a plug-in.
            juce::Image scanning;
            CallbackTimer catcher;
            catcher.callback = [&]
            {
                if (auto* progress = modalAlert ("Scanning for plug-ins...");
                    progress != nullptr && scanning.isNull() &&
                    progress->getDescription().contains ("Testing"))
                    scanning = withDialog (*panel, *progress);
            };
            catcher.startTimer (5);
            waitFor ([&] { return scanning.isValid() || !panel->getListComponent().isScanning(); }, 240000);
            catcher.stopTimer();
            if (scanning.isNull())
            {
                std::cerr << "No scan progress shown\n";
                return false;
            }
            ok = ReviewSheet::writePng (scanning, folder.getChildFile ("plugin-manager-scanning.png")) && ok;
        }
        waitFor ([&] { return !panel->getListComponent().isScanning(); }, 240000);
        if (auto* report = modalAlert ("Scan complete"))
            report->exitModalState (0);
    }
    waitFor ([&] { return !panel->isScanning(); }, 5000);
    panel->getListComponent().getTableListBox().selectRow (2);
    pump (300);
    ok = ReviewSheet::write (*panel, folder.getChildFile ("plugin-manager-scanned.png")) && ok;
    std::cout << manager.getKnownPluginList().getNumTypes() << " plug-ins in the catalogue\n";
    return ok;
}

// Writes the sheets into the folder: 0, or 1 when one was not written.
int renderSheets (const juce::File& folder)
{
    bool ok = settingsSheet (folder);
    ok = audioSettingsSheet (folder) && ok;
    ok = pluginManagerSheets (folder) && ok;
    return ok ? 0 : 1;
}
} // namespace

int main (int argc, char* argv[])
{
    return ReviewSheet::run (argc, argv, "SetupWindowsSheet", renderSheets);
}

// Renders the start-up offers the main window gives about the previous run (a scan crash with its
// report, a crash report, damaged saved data) into PNG sheets for review:
//   StartupNoticesSheet <output folder>
#include "engine/AudioEngine.h"
#include "engine/PluginManager.h"
#include "look/CorvaleLookAndFeel.h"
#include "main/MainComponent.h"
#include "storage/PresetManager.h"
#include "ReviewSheet.h"

#include <iostream>

namespace
{
// Dismisses every open offer; each deletes itself.
void closeOffers()
{
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}

// Writes the open offer as the sheet and closes it; false when none is open.
bool writeOpenOffer (const juce::File& file)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
        {
            const bool written = ReviewSheet::writePng (
                alert->createComponentSnapshot (alert->getLocalBounds(), true, 1.0f), file);
            closeOffers();
            return written;
        }
    std::cerr << "No offer open for " << file.getFileName() << "\n";
    return false;
}

// Writes the sheets into the folder: 0, or 1 when one was not written.
int renderSheets (const juce::File& folder)
{
    int result = 0;
    {
        const auto presets = PresetManager::getPresetFile();
        presets.getParentDirectory().createDirectory();
        presets.replaceWithText ("<PRESETS version=\"2\"><PRESET name=\"cut off");
        const auto report = folder.getChildFile ("home/Tonvik 2026-12-14 213004.txt");
        report.replaceWithText ("report");

        PluginManager manager;
        AudioEngine engine;
        MainComponent main (engine, manager, false);
        closeOffers(); // the start's own notice
        main.showScanCrashOffer ({"/usr/lib/vst3/Broken Amp.vst3", "/usr/lib/vst3/Old Chorus.vst3"}, report);
        result |= writeOpenOffer (folder.getChildFile ("startup-scan-offer.png")) ? 0 : 1;
        main.showCrashReportOffer (report);
        result |= writeOpenOffer (folder.getChildFile ("startup-crash-offer.png")) ? 0 : 1;
        main.showUnreadableLibraryWarning();
        result |= writeOpenOffer (folder.getChildFile ("startup-unreadable.png")) ? 0 : 1;
        closeOffers();
    }
    return result;
}
} // namespace

int main (int argc, char* argv[])
{
    return ReviewSheet::run (argc, argv, "StartupNoticesSheet", renderSheets);
}

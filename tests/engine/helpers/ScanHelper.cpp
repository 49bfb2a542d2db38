// Second process of the scanner tests.
//   tonvik_scan_helper --TonvikPluginScanner:<pipe>   a scan worker, as the application runs one
//   tonvik_scan_helper scan-in-process <folder>        scans the folder's VST3 modules inside this
//                                                      process with the crash pedal, as the
//                                                      application does after the fallback
#include "storage/UserProfileManager.h"
#include "engine/PluginScanWorker.h"
#include "engine/PluginScanner.h"

#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));
    const auto commandLine = arguments.joinIntoString (" ");

    if (PluginScanWorker::isWorkerCommandLine (commandLine))
    {
        PluginScanWorker worker;
        if (!worker.start (commandLine))
            return 1;
        juce::MessageManager::getInstance()->runDispatchLoop();
        return 0;
    }

    if (arguments.size() == 2 && arguments[0] == "scan-in-process")
    {
        juce::KnownPluginList list;
        // A worker that cannot start: the scanner falls back to scanning in this process.
        list.setCustomScanner (std::make_unique<PluginScanner> (juce::File ("/nonexistent/tonvik-worker")));

        juce::VST3PluginFormat vst3;
        const auto pedal = UserProfileManager::settingsRoot().getChildFile ("plugin_scan_crash.tmp");
        juce::PluginDirectoryScanner scanner (list, vst3, juce::FileSearchPath (arguments[1]), true, pedal);
        juce::String name;
        while (scanner.scanNextFile (true, name))
        {
        }
        return 0;
    }
    return 2;
}

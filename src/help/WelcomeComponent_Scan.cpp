/*
 * Runs the guide's plug-in scan and shows its state. A scan starts from the button or from
 * startPluginScan, which sets up the VST3 scanner. scanSlice then has to be called repeatedly: it
 * works through that scanner, swaps in the LV2 one and returns false once neither is left.
 * finishScan comes after that, to save the list and report skipped files. Whether a scan is
 * running is read from the two scanner pointers alone, and refreshPlugins derives the button and
 * label texts from them and the known plug-in list.
 */
#include "engine/PluginManager.h"
#include "help/WelcomeComponent.h"
#include "look/CorvaleLookAndFeel.h"

namespace
{
// VST3 comes first; LV2 stands where the second format of the platform stands.
const char* const firstFormat = "VST3";
const char* const secondFormat = "LV2";
const char* const vst3PathKey = "lastPluginScanPath_VST3";

// The number picks the word: 1 with "file" and "files" gives "1 file", while 0 gives "0 files".
juce::String countText (int n, const juce::String& singular, const juce::String& plural)
{
    return juce::String (n) + " " + (n == 1 ? singular : plural);
}

juce::AudioPluginFormat* formatNamed (juce::AudioPluginFormatManager& formats, const juce::String& name)
{
    for (auto* format : formats.getFormats())
        if (format->getName() == name)
            return format;
    return nullptr;
}
} // namespace

// Counts the whole known list, so plug-ins found by earlier scans are included.
int WelcomeComponent::getFoundPluginCount() const
{
    return pluginManager.getKnownPluginList().getNumTypes();
}

void WelcomeComponent::scanButtonPressed()
{
    auto* vst3 = formatNamed (pluginManager.getFormatManager(), firstFormat);
    if (vst3 == nullptr)
        return;
    juce::FileSearchPath folders;
    if (auto* properties = pluginManager.getScanProperties())
        folders = juce::FileSearchPath (properties->getValue (vst3PathKey));
    // No properties or no stored path leaves this list empty, and the format's default folders
    // step in.
    if (folders.getNumPaths() == 0)
        folders = vst3->getDefaultLocationsToSearch();
    startPluginScan (folders);
}

std::unique_ptr<juce::PluginDirectoryScanner>
WelcomeComponent::makeScanner (const juce::String& formatName, const juce::FileSearchPath& folders)
{
    auto* format = formatNamed (pluginManager.getFormatManager(), formatName);
    if (format == nullptr)
        return nullptr;
    // The search is recursive. JUCE notes the plug-in being tried in the dead man's pedal file, so
    // one that crashes the app can be recognised on a later run.
    return std::make_unique<juce::PluginDirectoryScanner> (pluginManager.getKnownPluginList(), *format,
                                                           folders, true,
                                                           pluginManager.getDeadMansPedalFile(), false);
}

void WelcomeComponent::startPluginScan (const juce::FileSearchPath& vst3Folders)
{
    if (isScanning())
        return;
    // A missing format returns before the results of the previous scan are cleared.
    scanner = makeScanner (firstFormat, vst3Folders);
    if (scanner == nullptr)
        return;
    secondFormatScanner.reset();
    scanAttempted = true;
    currentScanFile.clear();
    failedFiles.clear();
    // This copy lets finishScan tell files blacklisted during this scan from older entries.
    blacklistAtStart = pluginManager.getKnownPluginList().getBlacklistedFiles();
    scanProgress = 0.0;
    refreshPlugins();
}

void WelcomeComponent::startSecondFormatScan()
{
    // The LV2 format lists the system's plug-ins itself; an empty folder list scans them all.
    secondFormatScanner = makeScanner (secondFormat, {});
}

bool WelcomeComponent::scanSlice()
{
    // The time is checked only between files, so one slow plug-in can overrun the 40 ms. The
    // unsigned subtraction stays right when the counter wraps.
    const auto started = juce::Time::getMillisecondCounter();
    while (juce::Time::getMillisecondCounter() - started < 40)
    {
        auto* active = scanner != nullptr ? scanner.get() : secondFormatScanner.get();
        if (active == nullptr)
            return false;
        currentScanFile = active->getNextPluginFileThatWillBeScanned();
        juce::String scanned;
        if (active->scanNextFile (true, scanned))
            continue;

        // The failures must be copied out before the scanner that holds them is destroyed below.
        failedFiles.addArray (active->getFailedFiles());
        // refreshPlugins shortens VST3 and LV2 names differently, so a name from the finished
        // scanner must not linger.
        currentScanFile.clear();
        if (active == scanner.get())
        {
            scanner.reset();
            startSecondFormatScan();
        }
        else
            secondFormatScanner.reset();
        // Also ends the scan when the LV2 format is not available and no second scanner was made.
        if (!isScanning())
            return false;
    }
    // Looked up again because the loop may have switched scanners. Progress is that of the current
    // scanner alone, and the 0.99 cap leaves 1.0 to finishScan.
    if (auto* active = scanner != nullptr ? scanner.get() : secondFormatScanner.get())
        scanProgress = juce::jmin (0.99, (double)active->getProgress());
    return true;
}

void WelcomeComponent::finishScan()
{
    pluginManager.persistPluginList();
    auto skipped = failedFiles;
    for (auto& file : pluginManager.getKnownPluginList().getBlacklistedFiles())
        if (!blacklistAtStart.contains (file))
            skipped.addIfNotAlreadyThere (file);
    // A file that both failed and was newly blacklisted counts once: two failures, one of them
    // also blacklisted, give "2 files".
    skipped.removeDuplicates (false);
    const auto n = skipped.size();
    if (n > 0)
        scanDetail.setText (countText (n, "file", "files") + " could not be read and " +
                                (n == 1 ? "was" : "were") + " skipped. Plugin Manager lists them.",
                            juce::dontSendNotification);
    else
        scanDetail.setText ({}, juce::dontSendNotification);
    scanProgress = 1.0;
    refreshPlugins();
}

void WelcomeComponent::refreshPlugins()
{
    const auto count = getFoundPluginCount();
    scanButton.setEnabled (!isScanning());
    scanButton.setButtonText (count < 1 ? "SCAN FOR PLUGINS" : "RESCAN");
    scanButton.setTooltip (count < 1 ? "Scan the standard VST3 folders and this computer's LV2 plugins"
                                     : "Look for plugins added since the last scan");
    if (isScanning())
    {
        scanHeadline.setText ("Scanning... " + countText (count, "plugin", "plugins") + " so far",
                              juce::dontSendNotification);
        scanHeadline.setColour (juce::Label::textColourId, CorvaleLookAndFeel::textPrimary);
        juce::String detail;
        // While the VST3 scanner exists the entry is a file path. LV2 entries are identifiers, so
        // the part after the last slash is shown.
        if (currentScanFile.isNotEmpty())
            detail = scanner != nullptr
                         ? juce::File::createFileWithoutCheckingPath (currentScanFile).getFileName()
                         : currentScanFile.fromLastOccurrenceOf ("/", false, false);
        scanDetail.setText (detail, juce::dontSendNotification);
    }
    else if (count < 1)
    {
        scanHeadline.setText (scanAttempted
                                  ? "No VST3 or LV2 plugins were found. You can add plugin locations "
                                    "later from Plugin Manager."
                                  : "Not scanned yet.",
                              juce::dontSendNotification);
        scanHeadline.setColour (juce::Label::textColourId,
                                scanAttempted ? CorvaleLookAndFeel::statusWarn : CorvaleLookAndFeel::textDim);
    }
    else
    {
        scanHeadline.setText (countText (count, "plugin found", "plugins found"), juce::dontSendNotification);
        scanHeadline.setColour (juce::Label::textColourId, CorvaleLookAndFeel::statusOk);
    }
    repaint (progressArea);
}

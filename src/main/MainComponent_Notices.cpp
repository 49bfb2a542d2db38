// The one start-up notice about the previous run (a plug-in scan that crashed, a crash, data that
// could not be read), the invalid-audio notice, and the context the crash reports quote.
#include "main/MainComponent.h"
#include "controls/MidiManager.h"
#include "main/AppModes.h"

#include "core/Log.h"
#include "help/FeedbackPrompt.h"
#include "look/ThemedDialogs.h"
#include "platform/DesktopOpen.h"

#include <cstdio>

namespace
{
// Line separator for the report texts. updateCrashReportContext and feedbackSetupDetails cut those
// texts by searching for this same string, so the builders and the cutters have to change
// together.
const juce::String crlf ("\r\n");

// Shows the dialog without waiting and returns at once; the pressed button's number reaches
// onResult later. The callback therefore has to own copies of what it uses, since the caller's
// locals are gone by then. Result 0 is the cancelling choice and takes Escape even when it comes
// first in the list, so a list holding only that button has no Return key.
void offer (juce::Component* owner, const juce::String& title, const juce::String& message,
            const std::vector<std::pair<juce::String, int>>& buttons, std::function<void (int)> onResult)
{
    auto* alert = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, owner);
    // The first choice answers Return, the cancelling one Escape.
    for (const auto& [text, result] : buttons)
        alert->addButton (text, result,
                          result == 0                     ? juce::KeyPress (juce::KeyPress::escapeKey)
                          : text == buttons.front().first ? juce::KeyPress (juce::KeyPress::returnKey)
                                                          : juce::KeyPress());
    ThemedDialogs::compact (*alert, title, message);
    // The last argument hands the alert window to JUCE, which deletes it on dismissal. That is why
    // it is created with a plain new and not freed here.
    alert->enterModalState (true, juce::ModalCallbackFunction::create (std::move (onResult)), true);
}

// Writes a heading with the plug-in count, then two lines per slot: the description with its
// marks, and the file or identifier. Slots are numbered from 1 while the chain counts from 0. An
// empty chain gives the heading alone, such as "Keys chain (0)". Every line ends with the
// separator, so lists can be joined directly.
juce::String chainList (PluginChain& chain, const juce::String& title)
{
    auto text = title + " (" + juce::String (chain.getNumPlugins()) + ")" + crlf;
    for (int i = 0; i < chain.getNumPlugins(); ++i)
    {
        // A fresh description for each slot, so a field left unfilled cannot carry over from the
        // slot before.
        juce::PluginDescription d;
        chain.getPluginDescription (i, d);
        text << "  " << (i + 1) << ". " << d.name;
        if (const auto display = chain.getPluginDisplayName (i); display.isNotEmpty())
            text << " \"" << display << "\"";
        text << " - " << d.manufacturerName << " " << d.version << " (" << d.pluginFormatName << ")";
        if (chain.isMissing (i))
            text << " [" << chain.getMissingReason (i) << "]";
        if (chain.isBypassed (i))
            text << " [bypassed]";
        text << crlf << "     " << d.fileOrIdentifier << crlf;
    }
    return text;
}
} // namespace

// Shows at most one notice, the most specific first. A scan crash wins over a plain crash and
// takes the report along, so both are handled in one dialog. Unreadable data is mentioned only
// when neither applies.
void MainComponent::showStartupReport()
{
    // Without the hook this is an empty File, which does not exist as a file, so the later checks
    // treat it as no report.
    const auto report = shell.finishPendingReport != nullptr ? shell.finishPendingReport() : juce::File();
    const auto scanCrash = pluginManager.takeScanCrash();
    if (!scanCrash.isEmpty())
        showScanCrashOffer (scanCrash, report);
    else if (report.existsAsFile())
        showCrashReportOffer (report);
    else
        showUnreadableLibraryWarning();
}

// Turns each skipped entry into a readable name, notes the names for crash reports, then builds
// the message and buttons from what is available: a saved report and a way to reopen the scan.
void MainComponent::showScanCrashOffer (const juce::StringArray& scanCrash, const juce::File& report)
{
    juce::StringArray names;
    for (const auto& entry : scanCrash)
    {
        // The raw entry is the fallback, so a plug-in nobody can name is still listed. A path is
        // cut to its file name, for example "/plugins/Reverb.vst3" becomes "Reverb"; other
        // identifiers are put to the plug-in formats, where the last one to give a name wins.
        auto name = entry;
        if (juce::File::isAbsolutePath (entry))
            name = juce::File (entry).getFileNameWithoutExtension();
        else
            for (auto* format : pluginManager.getFormatManager().getFormats())
                if (format->fileMightContainThisPluginType (entry))
                    if (const auto found = format->getNameOfPluginFromIdentifier (entry); found.isNotEmpty())
                        name = found;
        // LV2 answers with the URI itself: the catalogue knows the name.
        if (name == entry)
            for (const auto& known : pluginManager.getKnownPluginList().getTypes())
                if (known.fileOrIdentifier == entry && known.name.isNotEmpty())
                    name = known.name;
        names.add (name);
    }
    const auto joined = names.joinIntoString (", ");
    CrashReporter::note ("Plugin scan stopped by a crash; now skipped: " + joined);

    // Counts entries, not different names: two entries that resolve to the same name still get the
    // plural wording.
    const bool one = names.size() == 1;
    auto message = "Tonvik closed while scanning plugins last time, reading " + joined + ". " +
                   (one ? "That plugin is" : "Those plugins are") +
                   " skipped from now on (Plugin Manager lists " + (one ? "it" : "them") +
                   "), and the plugins found so far are kept.\n\nContinue the scan to find the rest.";
    const bool hasReport = report.existsAsFile();
    if (hasReport)
        message << "\n\nA crash report was saved (" << report.getFileName()
                << "). Sending it helps fix the problem. Nothing is sent until you send the email yourself.";

    // A button is offered only where this build has somewhere for it to go.
    std::vector<std::pair<juce::String, int>> buttons;
    if (openPluginManagerAndScan)
        buttons.push_back ({"Continue Scan", 1});
    if (hasReport)
        buttons.push_back ({"Email Report", 2});
    // No branch of the handler below matches 0, so this choice just closes the dialog.
    buttons.push_back ({"Later", 0});
    // The dialog can outlive this component, so the callback holds a weak reference and tests it
    // before use. The email function is copied instead, and so works without the component.
    juce::WeakReference<MainComponent> weak (this);
    auto email = shell.emailReport;
    offer (this, "Plugin Scan", message, buttons,
           [weak, report, email] (int result)
           {
               // The hook is tested again because it may have been cleared while the dialog was
               // open, and calling an empty std::function throws.
               if (result == 1 && weak != nullptr && weak->openPluginManagerAndScan)
                   weak->openPluginManagerAndScan();
               else if (result == 2 && email)
                   email (report);
           });
}

// Offers what can be done with the saved report. The numbers belong to this dialog only: 2 sends
// the email here and in the scan dialog, but 1 reveals the report here and continues the scan
// there.
void MainComponent::showCrashReportOffer (const juce::File& report)
{
    // The invitation to tell what happened comes only with the button that opens the form.
    const bool canTell = openFeedbackAfterCrash != nullptr;
    const auto message = juce::String ("Tonvik closed unexpectedly last time. ") +
                         (canTell ? "Tell us what happened: a few words help the developer track it down.\n\n"
                                    "A crash report was also saved ("
                                  : "A crash report was saved (") +
                         report.getFileName() +
                         "). It lists your plugins, audio device and the last actions before the crash, with "
                         "paths in your user folder hidden. EMAIL REPORT opens your mail app to send it; "
                         "nothing is sent until you send the email yourself.";
    juce::WeakReference<MainComponent> weak (this);
    auto email = shell.emailReport;
    std::vector<std::pair<juce::String, int>> buttons;
    // Added first so that it answers Return. Without it, Email Report is first and takes that key.
    if (canTell)
        buttons.push_back ({"Tell Us What Happened", 3});
    for (auto button : {std::pair<juce::String, int>{"Email Report", 2}, {"Show Report", 1}, {"Close", 0}})
        buttons.push_back (button);
    offer (this, "Crash Report", message, buttons,
           [weak, report, email] (int result)
           {
               if (result == 3 && weak != nullptr && weak->openFeedbackAfterCrash)
                   weak->openFeedbackAfterCrash();
               else if (result == 2 && email)
                   email (report);
               else if (result == 1)
                   DesktopOpen::reveal (report);
           });
}

// Collects the names of the data files whose stores report that they cannot be written, which is
// how a failed read is recognised here. Only file names are returned, without folders. An empty
// list means there is nothing to warn about.
juce::StringArray MainComponent::unreadableDataFiles() const
{
    juce::StringArray files;
    if (!presetSession.presets().isWritable())
        files.add (presetSession.presets().libraryFile().getFileName());
    // The jam library is reached through the modes object; while that does not exist its index
    // files are left out, and the other stores are still checked.
    if (appModes != nullptr)
        for (const auto& path : appModes->getJamLibrary().getUnreadableIndexFiles())
            files.add (juce::File (path).getFileName());
    if (!presetSession.setlists().isWritable())
        files.add (SetlistManager::getSetlistFile().getFileName());
    if (!audioEngine.midiManager.isWritable())
        files.add (MidiManager::settingsFile().getFileName());
    if (!pluginManager.isPrefsWritable())
        files.add (PluginManager::getPluginPrefsFile().getFileName());
    return files;
}

// Names all affected files in a single dialog and leaves a note for crash reports. With nothing to
// list it does neither.
void MainComponent::showUnreadableLibraryWarning()
{
    const auto files = unreadableDataFiles();
    if (files.isEmpty())
        return;
    CrashReporter::note ("Saved data could not be read: " + files.joinIntoString (", "));
    ThemedDialogs::showMessage (
        juce::MessageBoxIconType::WarningIcon, "Some saved data could not be read",
        "Tonvik could not read " + files.joinIntoString (", ") +
            ". It may be damaged or from a newer version of Tonvik.\n\nThe file has not been changed, and "
            "changes "
            "to that library will not be saved until it can be read. Restore a backup (Settings > FILES & "
            "BACKUP > "
            "RESTORE), or move it out of the profile folder to start that library again.",
        this, nullptr);
}

void MainComponent::showSessionNotSavedNotice()
{
    if (!presetSession.takeSessionNotSavedNotice())
        return;
    // The message gives the folder as well as the name, because the user is asked to repair or
    // move this very file.
    const auto file = presetSession.presets().sessionFile();
    ThemedDialogs::showMessage (
        juce::MessageBoxIconType::WarningIcon, "Session not being saved",
        "Tonvik cannot read " + file.getFileName() + " in " + file.getParentDirectory().getFullPathName() +
            ", so it cannot keep a copy of it, and your current rig and settings are not being saved over "
            "it. The file has not been changed.\n\nMake the file readable, or move it out of that folder: "
            "the session is saved again with your next change.",
        this, nullptr);
}

// Gathers the notices of both chains into one dialog, so plug-ins muted in the guitar and keys
// chains are named together.
void MainComponent::showPluginCrashNotices()
{
    juce::StringArray names;
    // Both chains are asked before the test, each into its own flag. Joined in a single ||
    // expression, a guitar notice would keep the keys chain from being asked, and its names would
    // be missing from the message.
    const bool guitar = guitarChain().takeInvalidOutputNotice (names);
    const bool keys = keysChain().takeInvalidOutputNotice (names);
    if (!guitar && !keys)
        return;
    const auto joined = names.joinIntoString (", ");
    CrashReporter::note ("Plugin produced invalid audio (NaN/Inf) and is being skipped: " + joined);
    if (guitar)
        guitarChainPanel.refresh();
    if (keys)
        keysChainPanel.refresh();
    ThemedDialogs::showMessage (
        juce::MessageBoxIconType::WarningIcon, "Plugin output muted",
        joined + " produced invalid audio, so Tonvik is skipping it to protect your sound and "
                 "recordings. Its settings are kept.\n\nCheck its settings, then switch its "
                 "bypass off and on to try it again.",
        this, nullptr);
}

// Describes the state of the main window, one fact per line. The mode has to stay the first line:
// feedbackSetupDetails takes everything up to the first separator and expects to get only that.
juce::String MainComponent::crashContextSession()
{
    const auto onOff = [] (bool on) { return juce::String (on ? "on" : "off"); };
    const auto yesNo = [] (bool yes) { return juce::String (yes ? "yes" : "no"); };
    juce::StringArray lines;
    lines.add ("Mode: " + juce::String (appMode == AppMode::Play       ? "Play"
                                        : appMode == AppMode::Practice ? "Practice"
                                                                       : "Jam"));
    // An index outside the library, such as -1 for no preset, gives "(none)". The unsaved mark is
    // then dropped too, even if the scene tracker reports changes.
    const bool known = juce::isPositiveAndBelow (currentPresetIndex, presetSession.presets().getNumPresets());
    lines.add (
        "Preset: " +
        (known ? presetSession.presets().getPresetName (currentPresetIndex) : juce::String ("(none)")) +
        (known && sceneTracker.isDirty() ? " (unsaved changes)" : ""));
    // A scene without a name is given by letter, counted from A: scene 0 becomes "A" and scene 2
    // becomes "C".
    const auto sceneName = sceneTracker.sceneNames()[sceneTracker.activeScene()];
    lines.add ("Scene: " +
               (sceneName.isNotEmpty()
                    ? sceneName
                    : juce::String::charToString ((juce::juce_wchar) ('A' + sceneTracker.activeScene()))));
    lines.add ("Setlist mode: " + onOff (setlistMode));
    lines.add ("Guitar path: " + onOff (guitarPathOn) + ", keys path: " + onOff (keysPathOn));
    lines.add ("Output muted: " + yesNo (audioEngine.isOutputMuted()));
    lines.add ("Practice window open: " + yesNo (isPracticeWindowOpen()) +
               ", Jam: " + yesNo (jamWindowVisible));
    lines.add ("Safe mode: " + yesNo (shell.startsInSafeMode != nullptr && shell.startsInSafeMode()));
    return lines.joinIntoString (crlf);
}

// Describes the open audio device, or returns one fixed sentence when there is none. The latency
// line must come after the driver, device names, rate and buffer, because updateCrashReportContext
// cuts its note just before it.
juce::String MainComponent::crashContextAudio()
{
    auto& devices = audioEngine.getDeviceManager();
    auto* device = devices.getCurrentAudioDevice();
    if (device == nullptr)
        return "No audio device open";
    const auto setup = devices.getAudioDeviceSetup();
    juce::StringArray lines;
    lines.add ("Driver: " + device->getTypeName());
    lines.add ("Output: " + setup.outputDeviceName);
    lines.add ("Input: " + setup.inputDeviceName);
    char rate[32];
    // Six significant digits without trailing zeros: 44100.0 is written as "44100".
    std::snprintf (rate, sizeof (rate), "%.6g", device->getCurrentSampleRate());
    lines.add ("Sample rate: " + juce::String (rate) + " Hz, buffer " +
               juce::String (device->getCurrentBufferSizeSamples()) + " samples");
    lines.add ("Latency: in " + juce::String (device->getInputLatencyInSamples()) + ", out " +
               juce::String (device->getOutputLatencyInSamples()) + " samples");
    lines.add ("Channels: " + juce::String (device->getActiveInputChannels().countNumberOfSetBits()) +
               " in, " + juce::String (device->getActiveOutputChannels().countNumberOfSetBits()) + " out");
    return lines.joinIntoString (crlf);
}

juce::String MainComponent::crashContextPlugins()
{
    return chainList (guitarChain(), "Guitar chain") + chainList (keysChain(), "Keys chain");
}

// Rebuilds the three context texts, notes a changed audio device, and hands the texts to the shell
// if it accepts them.
void MainComponent::updateCrashReportContext()
{
    const auto session = crashContextSession();
    const auto audio = crashContextAudio();
    const auto plugins = crashContextPlugins();
    // The first call has nothing to compare with and writes no note. The whole text is compared,
    // so a change of latency or channels alone also counts, though the note stops at the buffer
    // size. It reads like "Driver: ...; Output: ...; Input: ...; Sample rate: 48000 Hz, buffer 256
    // samples". The sentence for no device contains no latency line and is quoted whole.
    if (audio != lastAudioContext && lastAudioContext.isNotEmpty())
        CrashReporter::note (
            "Audio device: " +
            audio.upToFirstOccurrenceOf (crlf + "Latency", false, false).replace (crlf, "; "));
    // Stored after the comparison and whether or not the shell takes contexts, so each change is
    // noted once.
    lastAudioContext = audio;
    if (shell.setReportContext)
    {
        shell.setReportContext (1, session);
        shell.setReportContext (2, audio);
        shell.setReportContext (3, plugins);
    }
}

// Builds the setup text for the feedback form. It tells less than the crash contexts: preset and
// scene names, plug-in file paths and the chain's display names are left out, and device names
// pass through withoutOwnerName. The finished text goes through cleanDetails as a whole.
juce::String MainComponent::feedbackSetupDetails()
{
    const auto yesNo = [] (bool yes) { return juce::String (yes ? "yes" : "no"); };
    juce::StringArray lines;
    // Keeps only the mode line of the session text.
    lines.add (crashContextSession().upToFirstOccurrenceOf (crlf, false, false));
    auto& devices = audioEngine.getDeviceManager();
    if (auto* device = devices.getCurrentAudioDevice())
    {
        const auto setup = devices.getAudioDeviceSetup();
        lines.add ("Audio driver: " + device->getTypeName());
        lines.add ("Output: " + FeedbackPrompt::withoutOwnerName (setup.outputDeviceName));
        lines.add ("Input: " + FeedbackPrompt::withoutOwnerName (setup.inputDeviceName));
        lines.add ("Sample rate: " + juce::String (juce::roundToInt (device->getCurrentSampleRate())) +
                   " Hz");
        lines.add ("Buffer: " + juce::String (device->getCurrentBufferSizeSamples()) + " samples");
        lines.add ("Latency: in " + juce::String (device->getInputLatencyInSamples()) + ", out " +
                   juce::String (device->getOutputLatencyInSamples()) + " samples");
        lines.add ("Channels: " + juce::String (device->getActiveInputChannels().countNumberOfSetBits()) +
                   " in, " + juce::String (device->getActiveOutputChannels().countNumberOfSetBits()) +
                   " out");
    }
    else
        lines.add ("Audio device: none open");
    lines.add ("Output muted: " + yesNo (audioEngine.isOutputMuted()));
    lines.add ("Safe mode: " + yesNo (shell.startsInSafeMode != nullptr && shell.startsInSafeMode()));
    // The same listing runs for both chains, guitar first. An empty chain gives a single line such
    // as "Keys plugins: none", and the inner loop does not run.
    for (auto [chain, title] : {std::pair<PluginChain*, const char*>{&guitarChain(), "Guitar plugins"},
                                {&keysChain(), "Keys plugins"}})
    {
        const auto count = chain->getNumPlugins();
        lines.add (juce::String (title) + ": " + (count > 0 ? juce::String (count) : juce::String ("none")));
        for (int i = 0; i < count; ++i)
        {
            juce::PluginDescription d;
            chain->getPluginDescription (i, d);
            auto entry = "  " + juce::String (i + 1) + ". " + d.name + " - " + d.manufacturerName + " " +
                         d.version + " (" + d.pluginFormatName + ")";
            // Only the fact is given here, while the crash context quotes the chain's reason text.
            if (chain->isMissing (i))
                entry << " [missing]";
            if (chain->isBypassed (i))
                entry << " [bypassed]";
            lines.add (entry);
        }
    }
    return FeedbackPrompt::cleanDetails (lines.joinIntoString ("\n"));
}

// A window that was never created, one that is hidden, and a missing modes object all count as
// closed, so this can be called before the modes exist.
bool MainComponent::isPracticeWindowOpen() const
{
    const auto* window = appModes != nullptr ? appModes->getPracticeWindow() : nullptr;
    return window != nullptr && window->isVisible();
}

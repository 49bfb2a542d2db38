#include "app/CorvaleApplication.h"

#include "app/CrashRecovery.h"
#include "app/CrashReportWriter.h"
#include "app/CrashReporter.h"
#include "app/UiScale.h"
#include "core/SettingsRoot.h"
#include "engine/PluginFormatsAhead.h"
#include "engine/rig/RigLibraryPaths.h"
#include "jam/MyBeats.h"
#include "look/BarlowFonts.h"
#include "look/PicturesAhead.h"
#include "look/ThemedDialogs.h"
#include "main/MainComponent.h"
#include "platform/DisplayAccess.h"
#include "platform/KeyboardState.h"
#include "platform/TerminationSignals.h"
#include "practice/PracticeWebImport.h"
#include "practice_window/WaveformCache.h"
#include "storage/StoreTemporaries.h"
#include "storage/UserProfileBackups.h"
#include "storage/UserProfileManager.h"
#include "tools/SampledDrumKit.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace ShutdownTrace
{
namespace
{
std::FILE* file = nullptr;
double origin = 0.0;

void atExit()
{
    trace ("exit handlers ran; static teardown and DLL unload next");
}
} // namespace

void open (const juce::File& logsFolder)
{
    logsFolder.createDirectory();
    file = std::fopen (logsFolder.getChildFile ("shutdown.log").getFullPathName().toRawUTF8(), "w");
    origin = juce::Time::getMillisecondCounterHiRes();
    if (file == nullptr)
        return;
    std::fprintf (file, "Tonvik quit at %s\n",
                  juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H:%M:%S").toRawUTF8());
    std::fflush (file);
    std::atexit (atExit);
}

void trace (const char* text)
{
    if (file == nullptr)
        return;
    std::fprintf (file, "%9.1f ms  %s\n", juce::Time::getMillisecondCounterHiRes() - origin, text);
    std::fflush (file);
}
} // namespace ShutdownTrace

namespace
{
bool fitsActivation (const juce::String& text)
{
    return text.getNumBytesAsUTF8() <= static_cast<size_t> (SingleInstance::maxMessageBytes);
}
} // namespace

CorvaleApplication::~CorvaleApplication()
{
    ShutdownTrace::trace ("application object destroyed");
}

bool CorvaleApplication::moreThanOneInstanceAllowed()
{
    // JUCE forwards no second launch on Linux and locks through /var/tmp; the shell's own lock
    // in the settings root decides instead, so the framework is never asked to.
    return true;
}

void CorvaleApplication::initialise (const juce::String& commandLine)
{
    if (PluginScanWorker::isWorkerCommandLine (commandLine))
    {
        scanWorker = std::make_unique<PluginScanWorker>();
        if (!scanWorker->start (commandLine))
            juce::Process::terminate();
        return;
    }

    // Without a display nothing can be shown: say so on the terminal and leave before anything is
    // created or written. A link for a Tonvik that already runs on a desktop is still handed over.
    if (const auto displayProblem = DisplayAccess::problem(); displayProblem.isNotEmpty())
    {
        const bool delivered = commandLine.trim().isNotEmpty() &&
                               SingleInstance (SettingsRoot::folder()).sendToPrimary (commandLine, 0);
        if (!delivered)
            std::fprintf (stderr, "%s\n", displayProblem.toRawUTF8());
        std::fflush (nullptr);
        std::_Exit (delivered ? 0 : 1);
    }

    // The drum takes the audio device's start decodes for the metronome are decoded meanwhile,
    // at the rate a device opens at without saved settings (and JACK's usual one).
    SampledDrumKit::buildBankAhead (48000.0);
    // So are the logo and the PLAY picture the window's first frame draws.
    PicturesAhead::start();

    // JUCE scans every system font folder before it makes its first typeface, even one from
    // memory; that scan runs beside the steps below (which mostly wait for the display's
    // settings) and is joined before anything else touches a font.
    std::thread fontScan ([] { BarlowFonts::typeface ("Regular"); });

    // A second launch hands its command line over and leaves before it touches the log or the
    // launch counter: it must never count as a failed launch.
    singleInstance = std::make_unique<SingleInstance> (SettingsRoot::folder());
    if (singleInstance->acquire() == SingleInstance::Role::secondary)
    {
        const bool delivered = singleInstance->sendToPrimary (commandLine);
        std::fflush (nullptr);
        std::_Exit (delivered ? 0 : 1);
    }
    singleInstance->startListening ([this] (const juce::String& text) { anotherInstanceStarted (text); });
    // The plug-in formats are made beside the steps below; the plug-in manager takes them.
    PluginFormatsAhead::start();

    juce::String profileError;
    const bool defaultActivated = UserProfileManager::activateDefaultProfile (profileError);

    CrashRecovery::install();
    CrashReporter::install ("Tonvik", getApplicationVersion());
    CrashReporter::installReports ("Tonvik", getApplicationVersion());
    // Before any store saves, so that nothing of this run is mistaken for a leftover.
    StoreTemporaries::removeStale (
        {MyBeats (UserProfileManager::currentDirectory()).getFolder(), WaveformCache::folder()});
    RigLibraryPaths::recordStandaloneExecutable (
        juce::File::getSpecialLocation (juce::File::currentExecutableFile));
    const auto launches = CrashRecovery::beginLaunch();

    const auto safeMode =
        CrashRecovery::chooseSafeMode (KeyboardState::isShiftHeld(),
                                       // The arguments as given: the framework quotes one that holds spaces.
                                       getCommandLineParameterArray().joinIntoString (" "), launches);
    CrashRecovery::setSafeMode (safeMode);
    if (safeMode == CrashRecovery::SafeMode::afterFailedLaunches)
        CrashReporter::note ("Safe mode after " + juce::String (launches) + " failed launches");
    else if (safeMode == CrashRecovery::SafeMode::requested)
        CrashReporter::note ("Safe mode requested");

    fontScan.join();
    lookAndFeel = std::make_unique<CorvaleLookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);

    if (fitsActivation (commandLine))
        pendingActivations.add (commandLine);

    mainWindow = std::make_unique<MainWindow>();
    juce::WeakReference<MainWindow> weakWindow (mainWindow.get());
    mainWindow->beginStartup (
        [this, weakWindow, defaultActivated]
        {
            if (weakWindow != nullptr)
                startupFinished (defaultActivated);
        });
    tooltipWindow = std::make_unique<PointerTooltipWindow> (nullptr, 1000);
    commandMenu = std::make_unique<AppCommandMenu> (
        [weakWindow]() -> MainComponent*
        {
            return weakWindow != nullptr ? dynamic_cast<MainComponent*> (weakWindow->getContentComponent())
                                         : nullptr;
        });
    commandMenu->openAbout = [weakWindow]
    {
        if (weakWindow != nullptr)
            if (auto* content = dynamic_cast<MainComponent*> (weakWindow->getContentComponent()))
                content->openAbout();
    };
    commandMenu->listenForKeysIn (*mainWindow);
    if (auto* content = dynamic_cast<MainComponent*> (mainWindow->getContentComponent()))
        content->onLogoMenu = [this] (juce::Component& logo) { commandMenu->showMenu (logo); };
    // After the engine: opening the audio and MIDI devices must not replace these handlers.
    TerminationSignals::install ([] { juce::JUCEApplication::getInstance()->systemRequestedQuit(); });

    if (!defaultActivated)
        ThemedDialogs::showMessage (juce::MessageBoxIconType::WarningIcon, "Could not switch to Default",
                                    profileError.isNotEmpty() ? profileError
                                                              : "Your existing profile remains unchanged.",
                                    mainWindow.get(), nullptr);
}

void CorvaleApplication::startupFinished (bool defaultActivated)
{
    startupComplete = true;
    const auto activations = pendingActivations;
    pendingActivations.clear();
    for (auto& activation : activations)
        processActivation (activation);

    juce::Timer::callAfterDelay (15000, [] { CrashRecovery::launchSucceeded(); });

    juce::WeakReference<MainWindow> weakWindow (mainWindow.get());
    juce::Timer::callAfterDelay (
        35,
        [weakWindow, defaultActivated]
        {
            if (weakWindow == nullptr || !defaultActivated)
                return;
            const auto started = juce::Time::getMillisecondCounterHiRes();
            juce::String error;
            if (!UserProfileManager::writeAutomaticBackupIfDue (error, false))
                ThemedDialogs::showMessage (juce::MessageBoxIconType::WarningIcon, "Automatic backup failed",
                                            error, weakWindow.get(), nullptr);
            CrashReporter::note ("Daily backup checked in " +
                                 juce::String (juce::Time::getMillisecondCounterHiRes() - started) + " ms");
        });
}

void CorvaleApplication::anotherInstanceStarted (const juce::String& commandLine)
{
    processActivation (commandLine);
}

void CorvaleApplication::processActivation (const juce::String& text)
{
    if (!startupComplete)
    {
        if (pendingActivations.size() < maxPendingActivations && fitsActivation (text))
            pendingActivations.add (text);
        return;
    }
    if (mainWindow == nullptr || !fitsActivation (text))
        return;

    if (text.trim().isNotEmpty())
        CrashReporter::note ("Opened with: " + CrashReporter::oneLine (text.trim()));
    // A refused text (a damaged link, an unsafe path, too many arguments) leaves the window
    // where it is; links and files go to the mode that imports them.
    PracticeWebImport::handleActivation (
        text,
        [this]
        {
            mainWindow->setMinimised (false);
            mainWindow->setVisible (true);
            mainWindow->toFront (true);
        },
        [this] (const PracticeWebImport::Activation& activation)
        {
            if (auto* content = dynamic_cast<MainComponent*> (mainWindow->getContentComponent()))
                content->importPracticeRequest (activation.text);
        });
}

void CorvaleApplication::shutdown()
{
    if (scanWorker != nullptr)
        return;

    ShutdownTrace::open (SettingsRoot::logsFolder());
    ShutdownTrace::trace ("shutdown started");
    if (mainWindow != nullptr)
        UiScale::save (mainWindow->getUiScale());
    tooltipWindow.reset();
    commandMenu.reset();
    CrashReporter::note ("Shutdown: closing the main window");
    mainWindow.reset();
    ShutdownTrace::trace ("main window closed (audio device and plugins released)");
    TerminationSignals::uninstall();
    singleInstance.reset();

    CrashRecovery::launchSucceeded();
    CrashReporter::shutdownReports();
    CrashReporter::shutdown();
    ShutdownTrace::trace ("app log closed");

    // Keeps the day's first automatic backup: the quit only writes one when the day has none.
    juce::String error;
    if (!UserProfileManager::writeAutomaticBackupIfDue (error, false))
        juce::Logger::writeToLog ("Automatic backup failed: " + error);

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    lookAndFeel.reset();
    ShutdownTrace::trace ("shutdown finished; JUCE closes the message loop next");
}

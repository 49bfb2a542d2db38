#include "app/CrashReporter.h"
#include "engine/PluginScanWorker.h"
#include "engine/RigLibraryPaths.h"
#include "platform/TerminationSignals.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// The first window: a plain, honest placeholder until the main window takes its place.
class MainWindow : public juce::DocumentWindow
{
public:
    MainWindow()
        : DocumentWindow ("Tonvik", juce::Colour (0xff15171a), DocumentWindow::allButtons)
    {
        setUsingNativeTitleBar (true);
        setResizable (true, false);
        centreWithSize (1100, 720);
        setVisible (true);
    }

    void closeButtonPressed() override
    {
        juce::JUCEApplication::getInstance()->systemRequestedQuit();
    }
};
} // namespace

class CorvaleApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Tonvik"; }
    const juce::String getApplicationVersion() override { return "0.1.0"; }
    bool moreThanOneInstanceAllowed() override
    {
        if (PluginScanWorker::isWorkerCommandLine (getCommandLineParameters()))
            return true; // a scan child runs beside the application that started it
        return true;     // JUCE hands nothing over on Linux; the shell's own lock decides
    }

    void initialise (const juce::String& commandLine) override
    {
        // A plug-in scan child does nothing else: no profile, log, window or audio.
        if (PluginScanWorker::isWorkerCommandLine (commandLine))
        {
            scanWorker = std::make_unique<PluginScanWorker>();
            if (! scanWorker->start (commandLine))
                juce::Process::terminate();
            return;
        }

        CrashReporter::install (getApplicationName(), getApplicationVersion());
        RigLibraryPaths::recordStandaloneExecutable (
            juce::File::getSpecialLocation (juce::File::currentExecutableFile));
        TerminationSignals::install ([] { juce::JUCEApplication::getInstance()->systemRequestedQuit(); });
        mainWindow = std::make_unique<MainWindow>();
    }

    void shutdown() override
    {
        if (scanWorker != nullptr)
            return;
        mainWindow.reset();
        TerminationSignals::uninstall();
        CrashReporter::shutdown();
    }

    void systemRequestedQuit() override { quit(); }

private:
    std::unique_ptr<PluginScanWorker> scanWorker;
    std::unique_ptr<MainWindow> mainWindow;
};

START_JUCE_APPLICATION (CorvaleApplication)

#pragma once

#include "app/AppCommandMenu.h"
#include "app/MainWindow.h"
#include "engine/PluginScanWorker.h"
#include "look/CorvaleLookAndFeel.h"
#include "look/PointerTooltipWindow.h"
#include "platform/SingleInstance.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The one application object: either the plug-in scan child or the desktop application, which
// runs as one instance per user, starts in a fixed order, hands over the activations it
// collected once the main window has started, and quits in a fixed order while it writes a
// timed trace into Logs/shutdown.log.
class CorvaleApplication : public juce::JUCEApplication
{
public:
    static constexpr int maxPendingActivations = 8;

    ~CorvaleApplication() override;

    const juce::String getApplicationName() override { return "TONVIK"; }
    const juce::String getApplicationVersion() override { return "1.1.2"; }
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override { quit(); }

    void processActivation (const juce::String& text);

private:
    void startupFinished (bool defaultActivated);

    std::unique_ptr<PluginScanWorker> scanWorker;
    std::unique_ptr<SingleInstance> singleInstance;
    bool startupComplete = false;
    juce::StringArray pendingActivations;
    std::unique_ptr<CorvaleLookAndFeel> lookAndFeel;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<PointerTooltipWindow> tooltipWindow;
    std::unique_ptr<AppCommandMenu> commandMenu;
};

// The timed trace of the quit: opened once, every line flushed at once, never closed.
namespace ShutdownTrace
{
void open (const juce::File& logsFolder);
void trace (const char* text);
} // namespace ShutdownTrace

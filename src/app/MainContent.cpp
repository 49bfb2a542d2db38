#include "app/CrashRecovery.h"
#include "app/CrashReportWriter.h"
#include "app/MainWindow.h"
#include "app/UiScale.h"
#include "main/MainComponent.h"

namespace
{
// The interface flags the main component keeps, by the names it asks for them.
bool loadUiFlag (const juce::String& key, bool defaultValue)
{
    const auto* flag = UiFlags::find (key);
    return flag != nullptr ? UiScale::loadFlag (*flag, defaultValue) : defaultValue;
}

void saveUiFlag (const juce::String& key, bool value)
{
    if (const auto* flag = UiFlags::find (key))
        UiScale::saveFlag (*flag, value);
}

// The side windows' sizes and factors per role, and the main window's factor.
JamWindow::Preferences sideWindowPreferences()
{
    using Role = JamWindow::Role;
    JamWindow::Preferences prefs;
    prefs.loadScale = [] (Role role)
    { return role == Role::Jam ? UiScale::loadJamScale() : UiScale::loadPracticeScale(); };
    prefs.saveScale = [] (Role role, float factor)
    {
        if (role == Role::Jam)
            UiScale::saveJamScale (factor);
        else
            UiScale::savePracticeScale (factor);
    };
    prefs.loadScaleCustomized = [] (Role role) {
        return role == Role::Jam ? UiScale::loadJamScaleCustomized() : UiScale::loadPracticeScaleCustomized();
    };
    prefs.saveScaleCustomized = [] (Role role, bool customized)
    {
        if (role == Role::Jam)
            UiScale::saveJamScaleCustomized (customized);
        else
            UiScale::savePracticeScaleCustomized (customized);
    };
    prefs.loadSize = [] (Role role, int width, int height)
    {
        return role == Role::Jam ? UiScale::loadJamWindowSize (width, height)
                                 : UiScale::loadPracticeWindowSize (width, height);
    };
    prefs.saveSize = [] (Role role, int width, int height)
    {
        if (role == Role::Jam)
            UiScale::saveJamWindowSize (width, height);
        else
            UiScale::savePracticeWindowSize (width, height);
    };
    prefs.loadJamWidthCustomized = [] { return UiScale::loadJamWindowWidthCustomized(); };
    prefs.saveJamWidthCustomized = [] (bool customized)
    { UiScale::saveJamWindowWidthCustomized (customized); };
    prefs.loadAlwaysOnTop = [] { return UiScale::loadAlwaysOnTop(); };
    prefs.loadMainScale = [] { return UiScale::load(); };
    prefs.maxFactorForBaseSize = [] (int width, int height)
    { return UiScale::maxFactorForBaseSize (width, height); };
    return prefs;
}
} // namespace

std::unique_ptr<juce::Component> createMainContent (MainWindow& window, MainWindow::ContentHooks& hooks)
{
    juce::Component::SafePointer<MainWindow> owner (&window);
    UiScale::installJamPreferences();
    UiScale::installUpdatePreferences();
    MainComponent::ShellHooks shell;
    shell.loadFlag = [] (const char* key, bool defaultValue) { return loadUiFlag (key, defaultValue); };
    shell.saveFlag = [] (const char* key, bool value) { saveUiFlag (key, value); };
    shell.loadMetronomePreferences = [] (Metronome& metronome, Transport& transport)
    { UiScale::loadMetronomePreferences (metronome, transport); };
    shell.saveMetronomePreferences = [] (const Metronome& metronome, const Transport& transport)
    { UiScale::saveMetronomePreferences (metronome, transport); };
    shell.setBaseSize = [owner] (int width, int height)
    {
        if (owner != nullptr)
            owner->setUiScaleBaseSize (width, height);
    };
    shell.updateMaximiseGlyph = [owner]
    {
        if (owner != nullptr)
            owner->updateMaximiseGlyph();
    };
    shell.setPinnedOnTop = [owner] (bool pinned)
    {
        if (owner != nullptr)
            owner->setPinnedOnTop (pinned);
    };
    shell.isPinnedOnTop = [] { return UiScale::loadAlwaysOnTop(); };
    shell.beginRestore = [] { CrashRecovery::beginRestore(); };
    shell.endRestore = [] { CrashRecovery::endRestore(); };
    shell.startsInSafeMode = [] { return CrashRecovery::getSafeMode() != CrashRecovery::SafeMode::none; };
    shell.mainWindowScale = [owner] { return owner != nullptr ? owner->getUiScale() : UiScale::load(); };
    shell.sideWindowPreferences = sideWindowPreferences();
    shell.safeModeAfterFailedLaunches = []
    { return CrashRecovery::getSafeMode() == CrashRecovery::SafeMode::afterFailedLaunches; };
    shell.takeCrashedModule = [] (juce::String& module)
    {
        CrashRecovery::Report report;
        if (!CrashRecovery::takePendingReport (report))
            return false;
        module = report.module;
        return true;
    };
    shell.moduleBelongsToPlugin = [] (const juce::String& module, const juce::PluginDescription& plugin)
    { return CrashRecovery::moduleBelongsToPlugin (module, plugin); };
    shell.restoreWasInterrupted = [] { return CrashRecovery::restoreWasInterrupted(); };
    shell.finishPendingReport = [] { return CrashReporter::finishPendingReport(); };
    shell.emailReport = [] (const juce::File& report) { CrashReporter::emailReport (report); };
    shell.writeDiagnosticReport = [] { return CrashReporter::writeDiagnosticReport(); };
    shell.automaticUpdateChecks = [] { return true; };
    shell.beginHeaderDrag = [owner] (juce::Point<int> screen)
    {
        if (owner != nullptr)
            owner->beginClientAreaDrag (screen);
    };
    shell.dragHeader = [owner] (juce::Point<int> screen)
    {
        if (owner != nullptr)
            owner->dragClientArea (screen);
    };
    shell.endHeaderDrag = [owner]
    {
        if (owner != nullptr)
            owner->endClientAreaDrag();
    };
    shell.followWindowMinimisation = [owner]
    {
        if (owner != nullptr)
            owner->followNativeMinimisation();
    };
    shell.setReportContext = [] (int section, const juce::String& text)
    { CrashReporter::setContext (static_cast<CrashReporter::Section> (section), text); };

    auto content = std::make_unique<MainComponent> (window.getAudioEngine(), window.getPluginManager(), true,
                                                    std::move (shell));
    content->setComponentID ("mainContent");
    juce::Component::SafePointer<MainComponent> weak (content.get());
    hooks.waitingForStartup = [weak] { return weak != nullptr && weak->isStartupPending(); };
    hooks.restoreStartupSession = [weak] (std::function<void()> done)
    {
        if (weak != nullptr)
            weak->restoreStartupSession (std::move (done));
        else
            done();
    };
    hooks.setStartupStatus = [weak] (const juce::String& text)
    {
        if (weak != nullptr)
            weak->setStatusText (text);
    };
    hooks.isMiniMode = [weak] { return weak != nullptr && weak->isMiniMode(); };
    hooks.setMiniMode = [weak] (bool mini)
    {
        if (weak != nullptr)
            weak->setMiniMode (mini);
    };
    hooks.noteWindowInteraction = [weak]
    {
        if (weak != nullptr)
            weak->noteWindowInteraction();
    };
    hooks.minimisationChanged = [weak] (bool minimised)
    {
        if (weak != nullptr)
            weak->syncSideWindowsMinimised (minimised);
    };
    hooks.showWelcomeIfFirstRun = [weak]
    {
        if (weak != nullptr)
            weak->showWelcomeIfFirstRun();
    };
    hooks.revealedAfterStartup = [weak]
    {
        if (weak != nullptr)
            weak->dockAndRevealJamIfVisible();
    };
    return content;
}

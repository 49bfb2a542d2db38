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
    if (key == MainComponent::Flags::miniMode)
        return UiScale::loadMiniMode();
    if (key == MainComponent::Flags::headerAnalyzer)
        return UiScale::loadHeaderAnalyzer();
    if (key == MainComponent::Flags::setlistMode)
        return UiScale::loadSetlistMode();
    if (key == MainComponent::Flags::showPluginSceneLetters)
        return UiScale::loadShowPluginSceneLetters();
    if (key == MainComponent::Flags::keysRigEnabled)
        return UiScale::loadKeysRigEnabled (defaultValue);
    if (key == MainComponent::Flags::tunerVisible)
        return UiScale::loadTunerVisible();
    if (key == MainComponent::Flags::metronomeVisible)
        return UiScale::loadMetronomeVisible();
    if (key == MainComponent::Flags::recorderVisible)
        return UiScale::loadRecorderVisible();
    if (key == MainComponent::Flags::sceneGuideShown)
        return UiScale::loadSceneGuideShown();
    if (key == MainComponent::Flags::metronomeExpanded)
        return UiScale::loadMetronomeExpanded();
    if (key == MainComponent::Flags::tunerExpanded)
        return UiScale::loadTunerExpanded();
    if (key == MainComponent::Flags::recorderExpanded)
        return UiScale::loadRecorderExpanded();
    if (key == MainComponent::Flags::tunerMute)
        return UiScale::loadTunerMute();
    return defaultValue;
}

void saveUiFlag (const juce::String& key, bool value)
{
    if (key == MainComponent::Flags::miniMode)
        UiScale::saveMiniMode (value);
    else if (key == MainComponent::Flags::headerAnalyzer)
        UiScale::saveHeaderAnalyzer (value);
    else if (key == MainComponent::Flags::setlistMode)
        UiScale::saveSetlistMode (value);
    else if (key == MainComponent::Flags::keysRigEnabled)
        UiScale::saveKeysRigEnabled (value);
    else if (key == MainComponent::Flags::tunerVisible)
        UiScale::saveTunerVisible (value);
    else if (key == MainComponent::Flags::metronomeVisible)
        UiScale::saveMetronomeVisible (value);
    else if (key == MainComponent::Flags::recorderVisible)
        UiScale::saveRecorderVisible (value);
    else if (key == MainComponent::Flags::sceneGuideShown)
        UiScale::saveSceneGuideShown (value);
    else if (key == MainComponent::Flags::showPluginSceneLetters)
        UiScale::saveShowPluginSceneLetters (value);
    else if (key == MainComponent::Flags::metronomeExpanded)
        UiScale::saveMetronomeExpanded (value);
    else if (key == MainComponent::Flags::tunerExpanded)
        UiScale::saveTunerExpanded (value);
    else if (key == MainComponent::Flags::recorderExpanded)
        UiScale::saveRecorderExpanded (value);
    else if (key == MainComponent::Flags::tunerMute)
        UiScale::saveTunerMute (value);
}
} // namespace

std::unique_ptr<juce::Component> createMainContent (MainWindow& window, MainWindow::ContentHooks& hooks)
{
    juce::Component::SafePointer<MainWindow> owner (&window);
    MainComponent::ShellHooks shell;
    shell.loadFlag = [] (const char* key, bool defaultValue) { return loadUiFlag (key, defaultValue); };
    shell.saveFlag = [] (const char* key, bool value) { saveUiFlag (key, value); };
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
    return content;
}

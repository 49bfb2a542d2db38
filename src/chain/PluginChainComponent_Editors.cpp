/*
 * Opens, finds and closes the plug-in editor windows, which editorWindows owns. A window is tied
 * to its plug-in instance and not to a slot number, since slots shift when plug-ins are moved or
 * removed; the slot is looked up again when a callback needs it. Windows of instances the chain
 * gave up after a crash must be let go before other windows are destroyed, which is why closing
 * them all starts with the quarantine.
 */
#include "chain/PluginChainComponent.h"
#include "chain/PluginEditorPlacement.h"

#include "core/Log.h"
#include "engine/rig/PluginChain.h"
#include "look/ThemedDialogs.h"

#include <X11/Xlib.h>

namespace
{
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

// A hosted editor's toolkit may put back Xlib's default error handler, which ends the process
// on the next X error; the host keeps one that lets it live.
void keepXErrorsSurvivable()
{
    // The handler is shared by the whole process, so showEditor sets it again after each attempt
    // to create an editor that did not throw.
    XSetErrorHandler (ignoreXError);
}
} // namespace

bool PluginChainComponent::isTopLevelAlwaysOnTop()
{
    auto* top = getTopLevelComponent();
    // A component without a parent is its own top level; that case counts as not pinned.
    return top != nullptr && top != this && top->isAlwaysOnTop();
}

PluginEditorWindow* PluginChainComponent::findEditorWindow (juce::AudioPluginInstance* instance) const
{
    for (auto* window : editorWindows)
        if (window->getInstance() == instance)
            return window;
    return nullptr;
}

void PluginChainComponent::showEditor (int slot)
{
    auto* instance = chain.getPlugin (slot);
    if (instance == nullptr)
        return;

    // A window that was only hidden is found here too, so it is shown again instead of a second
    // one being made for the same instance.
    if (auto* existing = findEditorWindow (instance))
    {
        PluginEditorPlacement::place (*existing);
        existing->setVisible (true);
        existing->toFront (true);
        if (onEditorShown)
            onEditorShown (slot);
        return;
    }

    const auto name = instance->getName();
    CrashReporter::note ("Opening editor: " + name);
    CrashReporter::setActivity ("Opening the editor of " + name);

    juce::AudioProcessorEditor* editor = nullptr;
    try
    {
        editor = instance->hasEditor() ? instance->createEditorIfNeeded()
                                       : new juce::GenericAudioProcessorEditor (*instance);
    }
    catch (...)
    {
        CrashReporter::setActivity ({});
        CrashReporter::note ("Editor failed to open: " + name);
        showWarning ("Plugin window",
                     name + " could not open its window. It keeps playing with its current settings.");
        return;
    }
    CrashReporter::setActivity ({});
    keepXErrorsSurvivable();
    // A plug-in may claim an editor and still return none; no window is made then and
    // onEditorShown is not called.
    if (editor == nullptr)
        return;

    auto* window = editorWindows.add (new PluginEditorWindow (*instance, editor, chain.getPluginName (slot)));
    juce::WeakReference<PluginChainComponent> weak (this);
    // Takes a pointer to the callback member, so one lambda serves both events. The slot is worked
    // out when the event happens: a plug-in opened at slot 2 and since moved to 0 is reported as
    // 0, and one that has left the chain is not reported.
    auto report = [weak, instance] (std::function<void (int)> PluginChainComponent::*callback)
    {
        if (weak == nullptr || !(weak->*callback))
            return;
        if (const auto index = weak->indexOfPlugin (instance); index >= 0)
            (weak->*callback) (index);
    };
    window->onClosed = [report] { report (&PluginChainComponent::onEditorClosed); };
    window->onInteraction = [report] { report (&PluginChainComponent::onEditorTouched); };
    window->setAlwaysOnTop (isTopLevelAlwaysOnTop());

    std::optional<juce::Rectangle<int>> anchor;
    if (auto* top = getTopLevelComponent())
        anchor = top->getScreenBounds();
    PluginEditorPlacement::place (*window, anchor);
    window->setVisible (true);
    window->toFront (true);
    if (onEditorShown)
        onEditorShown (slot);
}

void PluginChainComponent::closeEditorFor (juce::AudioPluginInstance* instance)
{
    if (instance == nullptr)
        return;
    // Runs backwards because remove shifts the later windows down by one. It also deletes the
    // window, so callers do this before the instance is unloaded.
    for (int i = editorWindows.size(); --i >= 0;)
        if (editorWindows[i]->getInstance() == instance)
            editorWindows.remove (i);
}

void PluginChainComponent::closeAllEditors()
{
    // clear() deletes the windows, so those of crashed instances have to be out of the array by
    // now.
    quarantineCrashedEditors();
    editorWindows.clear();
}

void PluginChainComponent::setEditorWindowsAlwaysOnTop (bool onTop)
{
    for (auto* window : editorWindows)
        window->setAlwaysOnTop (onTop);
}

// Unlike findEditorWindow, this does not count a hidden window.
bool PluginChainComponent::hasOpenEditor (int slot) const
{
    auto* instance = chain.getPlugin (slot);
    if (instance == nullptr)
        return false;
    for (auto* window : editorWindows)
        if (window->getInstance() == instance && window->isVisible())
            return true;
    return false;
}

void PluginChainComponent::quarantineCrashedEditors()
{
    for (int slot = 0; slot < chain.getNumPlugins(); ++slot)
    {
        // A slot silenced for its output still holds a sound instance, whose editor closes
        // as usual; only an instance the chain gave up is never called again.
        if (!chain.isCrashed (slot) || chain.getPlugin (slot) != nullptr)
            continue;
        // getPlugin gives null for such a slot, so the old pointer comes from here. It is only
        // compared with the windows' instances.
        auto* crashed = chain.getPluginForListenerCleanup (slot);
        for (int i = editorWindows.size(); --i >= 0;)
        {
            auto* window = editorWindows[i];
            if (window->getInstance() != crashed)
                continue;
            // Destroying the editor would call into the crashed plug-in, so the window is let go.
            window->abandon();
            editorWindows.removeObject (window, false);
        }
    }
}

void PluginChainComponent::keepAbovePinnedWindow (juce::Component& component)
{
    // A dialog without the flag could open behind a pinned main window and look as if nothing had
    // happened.
    component.setAlwaysOnTop (isTopLevelAlwaysOnTop());
}

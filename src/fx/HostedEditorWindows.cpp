/*
 * Keeps one floating window per hosted plug-in instance in an owned array, and each window owns
 * the editor it shows. show() reuses a window or builds one, and the close functions delete it at
 * once. The close button only hides the window and triggers an async update, whose sweep deletes
 * the hidden ones. A window refers to its plug-in without owning it, so closeFor() has to run
 * before the plug-in is deleted.
 */
#include "fx/HostedEditorWindows.h"

#include "chain/PluginEditorPlacement.h"

namespace
{
const juce::String couldNotOpen = "The plugin could not open its window";
}

HostedEditorWindows::Window::Window (HostedEditorWindows& ownerToUse,
                                     const juce::AudioProcessor& pluginToShow,
                                     juce::AudioProcessorEditor* editor, const juce::String& title)
    : juce::DocumentWindow (title, juce::Colour (0xff121821), juce::DocumentWindow::closeButton, true),
      owner (ownerToUse), plugin (pluginToShow)
{
    setUsingNativeTitleBar (true);
    // Owned content, sized by the editor: the window follows every resize the editor makes.
    setContentOwned (editor, true);
    setResizable (editor->isResizable(), false);
    setAlwaysOnTop (true);
}

HostedEditorWindows::Window::~Window()
{
    // Deletes the editor now, while the window is still whole and its plug-in still exists: an
    // editor's destructor reports back to its processor.
    clearContentComponent();
}

void HostedEditorWindows::Window::closeButtonPressed()
{
    // Deleting the window here would delete the editor inside its own callback.
    setVisible (false);
    owner.triggerAsyncUpdate();
}

HostedEditorWindows::~HostedEditorWindows()
{
    // A sweep still queued from a close button must not run once the array is going away.
    cancelPendingUpdate();
    closeAll();
}

juce::DocumentWindow* HostedEditorWindows::windowFor (const juce::AudioProcessor* plugin) const
{
    // Matches by address, so null finds nothing. A hidden window not yet swept still counts.
    for (auto* window : windows)
        if (&window->plugin == plugin)
            return window;
    return nullptr;
}

juce::String HostedEditorWindows::show (juce::AudioProcessor& plugin, const juce::String& title,
                                        juce::Component* owner)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (auto* existing = windowFor (&plugin))
    {
        PluginEditorPlacement::place (*existing);
        // Showing a window closed a moment ago also saves it from the pending sweep, which takes
        // only hidden ones.
        existing->setVisible (true);
        existing->toFront (true);
        return {};
    }

    juce::AudioProcessorEditor* editor = nullptr;
    try
    {
        editor = plugin.hasEditor() ? plugin.createEditorIfNeeded()
                                    : new juce::GenericAudioProcessorEditor (plugin);
    }
    catch (...)
    {
        editor = nullptr;
    }
    // Reached after an exception, or when a plug-in that claims an editor returned none.
    if (editor == nullptr)
        return couldNotOpen;

    auto* window = windows.add (new Window (*this, plugin, editor, title));
    juce::Rectangle<int> anchor;
    if (owner != nullptr && owner->isShowing())
        anchor = owner->getScreenBounds();
    PluginEditorPlacement::place (*window, anchor);
    window->setVisible (true);
    window->toFront (true);
    return {};
}

bool HostedEditorWindows::isShowing (const juce::AudioProcessor* plugin) const
{
    auto* window = windowFor (plugin);
    return window != nullptr && window->isVisible();
}

void HostedEditorWindows::closeFor (const juce::AudioProcessor* plugin)
{
    // Runs backwards because remove() shifts the later windows down by one.
    for (int i = windows.size(); --i >= 0;)
        if (&windows[i]->plugin == plugin)
            windows.remove (i);
}

void HostedEditorWindows::closeAll()
{
    for (int i = windows.size(); --i >= 0;)
        windows.remove (i);
}

void HostedEditorWindows::handleAsyncUpdate()
{
    for (int i = windows.size(); --i >= 0;)
        if (!windows[i]->isVisible())
            windows.remove (i);
}

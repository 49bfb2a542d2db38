/*
 * Shows a plug-in's editor in a desktop window and reports mouse activity inside it through
 * onInteraction. Closing hides the window and keeps the editor, while abandon cuts the callbacks
 * and the mouse listener for good. The listening flag tells the destructor whether that listener
 * is still attached.
 */
#include "chain/PluginEditorWindow.h"

#include "look/CorvaleLookAndFeel.h"
#include "look/WindowFocus.h"

PluginEditorWindow::PluginEditorWindow (juce::AudioPluginInstance& pluginInstance,
                                        juce::AudioProcessorEditor* editor, const juce::String& title)
    : DocumentWindow (title, CorvaleLookAndFeel::panel, closeButton, true), instance (&pluginInstance)
{
    setUsingNativeTitleBar (true);
    setContentOwned (editor, true);
    setResizable (editor->isResizable(), false);
    // Passing true also delivers events from the editor's nested children, not just from the
    // editor itself.
    editor->addMouseListener (this, true);
}

PluginEditorWindow::~PluginEditorWindow()
{
    if (listening)
        if (auto* content = getContentComponent())
            content->removeMouseListener (this);
    onClosed = nullptr;
    onInteraction = nullptr;
}

void PluginEditorWindow::closeButtonPressed()
{
    setVisible (false);
    WindowFocus::returnHome (this);
    // Runs last, so the callback finds the window already hidden.
    if (onClosed)
        onClosed();
}

void PluginEditorWindow::touched()
{
    if (onInteraction)
        onInteraction();
}

void PluginEditorWindow::mouseDown (const juce::MouseEvent&)
{
    touched();
}

void PluginEditorWindow::mouseDrag (const juce::MouseEvent&)
{
    touched();
}

void PluginEditorWindow::mouseUp (const juce::MouseEvent&)
{
    touched();
}

void PluginEditorWindow::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
    touched();
}

void PluginEditorWindow::abandon()
{
    setVisible (false);
    onClosed = nullptr;
    onInteraction = nullptr;
    if (listening)
        if (auto* content = getContentComponent())
            content->removeMouseListener (this);
    listening = false;
    removeFromDesktop();
    setLookAndFeel (nullptr);
}

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Draws the key-hint badges of a window over all of its children: a transparent child that
// ignores the mouse, stays in front and covers its parent, so a window takes part by owning one.
// Repaints when the hint signature changes (its owner's timer tells it the signature) and where a
// badged control's badge stands when that control is enabled or disabled: the badge stands past
// the control's edge, where the control's own repaint does not reach.
class KeyHintOverlay : public juce::Component, private juce::ComponentListener
{
public:
    KeyHintOverlay();
    ~KeyHintOverlay() override;

    // Adds the overlay to the root, in front of its children.
    void attachTo (juce::Component& root);
    // Repaints when the signature (KeyHints::signature) differs from the one last drawn, and
    // follows the enablement of controls added to the root since the last call.
    void refresh (const juce::String& signature);

    void paint (juce::Graphics& g) override;

private:
    void componentMovedOrResized (juce::Component&, bool, bool) override;
    void componentChildrenChanged (juce::Component&) override;
    void componentEnablementChanged (juce::Component&) override;
    // Listens to every control under the root that has a shortcut action, and to the components
    // between it and the root: the framework tells a change of a parent's enablement only to the
    // parent's own listeners.
    void watchBadgedControls (juce::Component& parent);
    void listenTo (juce::Component& component);

    juce::Component::SafePointer<juce::Component> root;
    juce::String lastSignature;
    juce::Array<juce::Component::SafePointer<juce::Component>> badged, listened;
};

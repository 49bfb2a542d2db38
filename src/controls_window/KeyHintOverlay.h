#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Draws the key-hint badges of a window over all of its children: a transparent child that
// ignores the mouse, stays in front and covers its parent, so a window takes part by owning one.
// Repaints only when the hint signature changes; its owner's timer tells it the signature.
class KeyHintOverlay : public juce::Component, private juce::ComponentListener
{
public:
    KeyHintOverlay();
    ~KeyHintOverlay() override;

    // Adds the overlay to the root, in front of its children.
    void attachTo (juce::Component& root);
    // Repaints when the signature (KeyHints::signature) differs from the one last drawn.
    void refresh (const juce::String& signature);

    void paint (juce::Graphics& g) override;

private:
    void componentMovedOrResized (juce::Component&, bool, bool) override;
    void componentChildrenChanged (juce::Component&) override;

    juce::Component::SafePointer<juce::Component> root;
    juce::String lastSignature;
};

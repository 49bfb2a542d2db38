#include "controls_window/KeyHintOverlay.h"

#include "controls_window/KeyHints.h"
#include "look/ComponentIds.h"

KeyHintOverlay::KeyHintOverlay()
{
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    // The overlay never badges itself or what it covers twice.
    getProperties().set (PropertyKeys::keyHintRoot, true);
}

KeyHintOverlay::~KeyHintOverlay()
{
    if (root != nullptr)
        root->removeComponentListener (this);
}

void KeyHintOverlay::attachTo (juce::Component& newRoot)
{
    if (root != nullptr)
        root->removeComponentListener (this);
    root = &newRoot;
    newRoot.addAndMakeVisible (this);
    newRoot.addComponentListener (this);
    setBounds (newRoot.getLocalBounds());
    toFront (false);
    lastSignature = KeyHints::signature();
}

void KeyHintOverlay::paint (juce::Graphics& g)
{
    if (root != nullptr)
        KeyHints::paint (g, *root);
}

void KeyHintOverlay::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    if (wasResized && &component == root.getComponent())
        setBounds (component.getLocalBounds());
}

void KeyHintOverlay::componentChildrenChanged (juce::Component& component)
{
    // A child added later would cover the badges.
    if (&component == root.getComponent() && component.getChildren().getLast() != this)
        juce::MessageManager::callAsync (
            [safe = juce::Component::SafePointer<KeyHintOverlay> (this)]
            {
                if (safe != nullptr)
                    safe->toFront (false);
            });
}

void KeyHintOverlay::refresh (const juce::String& signature)
{
    if (root == nullptr || signature == lastSignature)
        return;
    lastSignature = signature;
    repaint();
}

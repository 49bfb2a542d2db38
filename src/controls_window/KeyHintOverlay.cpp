/*
 * Makes itself a child and a listener of the root, then gathers the controls that carry a shortcut
 * action. Two paths lead to a repaint: refresh() redraws the whole overlay after a change of
 * signature, and an enablement callback redraws single badges. The drawing itself is left to
 * KeyHints::paint. The root and the controls are held through SafePointers, so they may be deleted
 * before the overlay.
 */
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
    for (auto& component : listened)
        if (component != nullptr)
            component->removeComponentListener (this);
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
    if (ShortcutManager::showsKeyHints())
        watchBadgedControls (newRoot);
}

void KeyHintOverlay::listenTo (juce::Component& component)
{
    if (listened.contains (&component))
        return;
    // Deleted components leave null entries behind; dropping them here keeps the list from growing
    // as controls come and go.
    listened.removeIf ([] (const auto& known) { return known == nullptr; });
    listened.add (&component);
    component.addComponentListener (this);
}

void KeyHintOverlay::watchBadgedControls (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (child == this)
            continue;
        // refresh() repeats this search, so a control already in badged is passed over, but its
        // children are still visited.
        if (KeyHints::actionFor (child) != ShortcutManager::none && !badged.contains (child))
        {
            badged.removeIf ([] (const auto& known) { return known == nullptr; });
            badged.add (child);
            for (auto* c = child; c != nullptr && c != root.getComponent(); c = c->getParentComponent())
                listenTo (*c);
        }
        watchBadgedControls (*child);
    }
}

void KeyHintOverlay::componentEnablementChanged (juce::Component& component)
{
    if (root == nullptr || !ShortcutManager::showsKeyHints())
        return;
    // Disabling a panel affects the badges inside it, so one callback can repaint several areas.
    // They are in root coordinates, which match the overlay's because it fills the root from 0, 0.
    for (auto& control : badged)
        if (control != nullptr && (control == &component || component.isParentOf (control)))
            repaint (KeyHints::badgeArea (*root, *control));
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

// Moving the overlay to the front changes the child order and so leads back here; the getLast()
// test ends that round.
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
    if (root == nullptr)
        return;
    // The badges are drawn only while the hints are on; switching them on changes the signature.
    if (ShortcutManager::showsKeyHints())
        watchBadgedControls (*root);
    // The search above comes before this test, since new controls can appear without a change of
    // signature.
    if (signature == lastSignature)
        return;
    lastSignature = signature;
    repaint();
}

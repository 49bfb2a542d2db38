#include "app/FloatingRigBar.h"

#include "look/ComponentIds.h"
#include "look/CorvaleLookAndFeel.h"
#include "main/MainComponent.h"

namespace
{
MainComponent* asMain (juce::Component* component)
{
    return dynamic_cast<MainComponent*> (component);
}

// Copies a property, repainting only when it changed.
void mirrorProperty (juce::Component& from, juce::Component& to, const char* key)
{
    const auto value = from.getProperties()[key];
    if (to.getProperties()[key] != value)
    {
        to.getProperties().set (key, value);
        to.repaint();
    }
}
} // namespace

FloatingRigBar::FloatingRigBar (MainComponent* main) : mainComponent (main)
{
    setName ("Tonvik floating bar");
    setOpaque (false);
    setAlwaysOnTop (true);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);

    dragHandle.setName ("Drag floating bar");
    dragHandle.setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    dragHandle.addMouseListener (this, false);
    addAndMakeVisible (dragHandle);

    presetButton.setComponentID (ComponentIds::presetName);
    presetButton.setTooltip ("Choose a preset");
    presetButton.setColour (juce::TextButton::textColourOffId, CorvaleLookAndFeel::textPrimary);
    presetButton.onClick = [this]
    {
        if (auto* main = asMain (mainComponent.getComponent()))
            main->showPresetBrowser (&presetButton);
    };
    addAndMakeVisible (presetButton);

    for (int i = 0; i < 4; ++i)
    {
        auto& button = sceneButtons[(size_t)i];
        button.setComponentID (ComponentIds::sceneLetter);
        button.onClick = [this, i]
        {
            if (auto* main = asMain (mainComponent.getComponent()))
            {
                main->switchToScene (i);
                refresh();
            }
        };
        addAndMakeVisible (button);
    }
    closeButton.setComponentID (ComponentIds::floatingBarClose);
    closeButton.setTooltip ("Close floating bar until Tonvik is minimised again");
    closeButton.onClick = [this] { closeUntilNextMinimise(); };
    addAndMakeVisible (closeButton);
    for (juce::Button* button : {(juce::Button*)&presetButton, (juce::Button*)&closeButton})
        button->setWantsKeyboardFocus (false);
    for (auto& button : sceneButtons)
        button.setWantsKeyboardFocus (false);

    // The whole height stays on screen, and at least 80 px of the width.
    constrainer.setMinimumOnscreenAmounts (height, 80, height, 80);
    setSize (width, height);
}

FloatingRigBar::~FloatingRigBar()
{
    stopTimer();
    dragHandle.removeMouseListener (this);
}

void FloatingRigBar::followMinimisation (bool minimised)
{
    if (minimised)
        show();
    else
    {
        setVisible (false);
        stopTimer();
    }
}

void FloatingRigBar::show()
{
    refresh();
    if (!positioned)
    {
        auto* main = mainComponent.getComponent();
        const auto reference = main != nullptr ? main->getScreenBounds() : getScreenBounds();
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (reference))
            setTopLeftPosition (display->userArea.getTopLeft() + juce::Point<int> (24, 24));
        positioned = true;
    }
    if (!isOnDesktop())
        addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
    auto bounds = getBounds();
    constrainer.checkBounds (bounds, bounds, juce::Desktop::getInstance().getDisplays().getTotalBounds (true),
                             false, false, false, false);
    setBounds (bounds);
    setVisible (true);
    toFront (false);
    startTimerHz (10);
}

void FloatingRigBar::closeUntilNextMinimise()
{
    setVisible (false);
    stopTimer();
}

void FloatingRigBar::refresh()
{
    auto* main = asMain (mainComponent.getComponent());
    if (main == nullptr)
    {
        setVisible (false);
        stopTimer();
        return;
    }
    const auto name = main->getCurrentPresetName();
    presetButton.setButtonText (name.isNotEmpty() ? name : juce::String ("No preset"));
    for (int i = 0; i < 4; ++i)
    {
        auto& source = main->getSceneButton (i);
        auto& mirror = sceneButtons[(size_t)i];
        mirror.setVisible (source.isVisible());
        mirror.setEnabled (source.isEnabled());
        mirror.setButtonText (source.getButtonText());
        mirror.setTooltip (source.getTooltip());
        for (auto* key : {PropertyKeys::sceneIndex, PropertyKeys::sceneEnabled, PropertyKeys::sceneActive,
                          PropertyKeys::sceneBar})
            mirrorProperty (source, mirror, key);
    }
    resized();
}

void FloatingRigBar::timerCallback()
{
    if (isVisible())
        refresh();
    else
        stopTimer();
}

void FloatingRigBar::mouseDown (const juce::MouseEvent& event)
{
    if (event.eventComponent == this || event.eventComponent == &dragHandle)
        dragger.startDraggingComponent (this, event.getEventRelativeTo (this));
}

void FloatingRigBar::mouseDrag (const juce::MouseEvent& event)
{
    if (event.eventComponent == this || event.eventComponent == &dragHandle)
        dragger.dragComponent (this, event.getEventRelativeTo (this), &constrainer);
}

void FloatingRigBar::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (2.0f);
    g.setColour (CorvaleLookAndFeel::background);
    g.fillRoundedRectangle (area, 7.0f);
    const std::pair<float, float> glow[] = {{0.04f, 6.0f}, {0.08f, 4.0f}, {0.12f, 2.0f}, {0.65f, 1.0f}};
    for (auto [alpha, thickness] : glow)
    {
        g.setColour (CorvaleLookAndFeel::accent.withAlpha (alpha));
        g.drawRoundedRectangle (area, 7.0f, thickness);
    }
    g.setColour (CorvaleLookAndFeel::textDim);
    const auto centre = dragHandle.getBounds().getCentre().toFloat();
    for (float dx : {-3.0f, 3.0f})
        for (float dy : {-5.0f, 0.0f, 5.0f})
            g.fillEllipse (centre.x + dx - 1.0f, centre.y + dy - 1.0f, 2.0f, 2.0f);
}

void FloatingRigBar::resized()
{
    const int iw = juce::jmax (0, getWidth() - 18), ih = juce::jmax (0, getHeight() - 16);
    auto inner = juce::Rectangle<int> (9, 8, iw, ih);
    dragHandle.setBounds (inner.removeFromLeft (juce::jmin (iw, 18)));
    inner.removeFromLeft (juce::jmin (inner.getWidth(), 5));

    const auto closeSpace = inner.removeFromRight (juce::jmin (inner.getWidth(), 22));
    closeButton.setBounds (closeSpace.getCentreX() - 11, 8 + (ih - 26) / 2, 22, 26);
    inner.removeFromRight (juce::jmin (inner.getWidth(), 6));

    int shown = 0;
    for (auto& button : sceneButtons)
        shown += button.isVisible() ? 1 : 0;
    auto slots = inner.removeFromRight (juce::jmin (inner.getWidth(), 36 * shown));
    for (auto& button : sceneButtons)
    {
        if (!button.isVisible())
        {
            button.setBounds ({});
            continue;
        }
        const auto slot = slots.removeFromLeft (juce::jmin (36, slots.getWidth()));
        button.setBounds (slot.getX() + 2, 13, juce::jmax (0, slot.getWidth() - 4), juce::jmax (0, ih - 10));
    }
    inner.removeFromRight (juce::jmin (inner.getWidth(), 8));
    presetButton.setBounds (inner);
}

/*
 * A bar slider whose presses are sorted by position into step clicks and clicks or drags on the
 * value. mouseDown stores the zone of the press, and mouseDrag and mouseUp go by that stored zone,
 * so a gesture keeps its meaning when the pointer moves. Presses outside the zones go to
 * juce::Slider or, with typeOnClick, open the text box on release. The value label is a child that
 * the base class lays out, so configureValueLabel runs after the base handlers.
 */
#include "look/StepperSlider.h"

#include "look/ComponentIds.h"
#include "look/PopupClick.h"

StepperSlider::StepperSlider()
{
    setSliderStyle (juce::Slider::LinearBar);
    // Without snapping, a press leaves the value alone and a drag changes it relative to its
    // start, 160 pixels for the full range.
    setSliderSnapsToMousePosition (false);
    setTextBoxStyle (juce::Slider::TextBoxBelow, true, 60, 20);
    setMouseDragSensitivity (160);
    getProperties().set (PropertyKeys::stepper, true);
}

bool StepperSlider::flag (const char* key) const
{
    return (bool)getProperties().getWithDefault (key, false);
}

void StepperSlider::setStepZones (bool on)
{
    getProperties().set (PropertyKeys::stepper, on);
    getProperties().set (PropertyKeys::valueBar, !on);
    repaint();
}

void StepperSlider::setVerticalStepButtons (bool on)
{
    getProperties().set (PropertyKeys::verticalStepper, on);
    resized();
    repaint();
}

int StepperSlider::zoneAt (juce::Point<int> point) const
{
    if (!flag (PropertyKeys::stepper) || !isEnabled())
        return 0;
    const int w = getWidth();
    if (flag (PropertyKeys::verticalStepper))
    {
        // At a width of 120 the strip is the right 30 pixels, from x = 90: the upper half gives
        // +1, the lower half -1.
        const int strip = juce::jmin (w / 3, 30);
        if (point.x < w - strip)
            return 0;
        return point.y < getHeight() / 2 ? 1 : -1;
    }
    // At a width of 80, m is 20: x below 20 steps down, x from 60 steps up.
    const int m = juce::jmin (w / 4, 22);
    if (point.x < m)
        return -1;
    return point.x >= w - m ? 1 : 0;
}

void StepperSlider::showPresets()
{
    juce::PopupMenu menu;
    for (size_t i = 0; i < presetValues.size(); ++i)
        menu.addItem ((int)i + 1, getTextFromValue (presetValues[i]), true,
                      std::abs (presetValues[i] - getValue()) <= 1e-6);
    // The menu outlives this call: the slider may be gone when the choice arrives, and the copied
    // values keep the item numbers matching even if presetValues changes. Ids start at 1 because a
    // dismissed menu returns 0.
    juce::Component::SafePointer<StepperSlider> self (this);
    const auto values = presetValues;
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMinimumWidth (getWidth()),
                        [self, values] (int result)
                        {
                            if (self != nullptr && result >= 1 && result <= (int)values.size())
                                self->setValue (values[(size_t)result - 1], juce::sendNotificationSync);
                        });
}

void StepperSlider::mouseMove (const juce::MouseEvent& event)
{
    juce::Slider::mouseMove (event);
    repaint();
}

void StepperSlider::mouseEnter (const juce::MouseEvent& event)
{
    juce::Slider::mouseEnter (event);
    repaint();
}

void StepperSlider::mouseExit (const juce::MouseEvent& event)
{
    juce::Slider::mouseExit (event);
    repaint();
}

void StepperSlider::mouseDown (const juce::MouseEvent& event)
{
    pressed = true;
    // Presses on the value label reach here in the label's coordinates.
    activeZone = zoneAt (event.getEventRelativeTo (this).getPosition());
    if (activeZone != 0)
    {
        // The base class is not told of this press, so activeZone stays set until the release to
        // keep the drag and release from it too.
        setValue (getValue() + activeZone * stepSize, juce::sendNotificationSync);
        return;
    }
    if (!typeOnClick)
        juce::Slider::mouseDown (event);
}

void StepperSlider::mouseDrag (const juce::MouseEvent& event)
{
    if (activeZone != 0 || typeOnClick)
        return;
    juce::Slider::mouseDrag (event);
}

void StepperSlider::mouseUp (const juce::MouseEvent& event)
{
    if (!pressed)
        return;
    pressed = false;
    if (activeZone != 0)
    {
        activeZone = 0;
        return;
    }
    if (typeOnClick)
    {
        if (PopupClick::is (event.mods))
            hideTextBox (true); // the label itself takes a Ctrl+click for a plain one
        else if (isEnabled() && !event.mouseWasDraggedSinceMouseDown())
            showTextBox();
        return;
    }
    // The base class ends its drag before the menu opens.
    juce::Slider::mouseUp (event);
    if (!event.mouseWasDraggedSinceMouseDown() && !PopupClick::is (event.mods) && !presetValues.empty())
        showPresets();
}

void StepperSlider::mouseDoubleClick (const juce::MouseEvent& event)
{
    // Two quick steps also arrive as a double click, which the base class could take as a reset to
    // its double-click value.
    if (typeOnClick || zoneAt (event.getEventRelativeTo (this).getPosition()) != 0)
        return;
    juce::Slider::mouseDoubleClick (event);
}

void StepperSlider::lookAndFeelChanged()
{
    juce::Slider::lookAndFeelChanged();
    configureValueLabel();
}

void StepperSlider::enablementChanged()
{
    juce::Slider::enablementChanged();
    configureValueLabel();
}

void StepperSlider::resized()
{
    juce::Slider::resized();
    configureValueLabel();
}

void StepperSlider::setTooltip (const juce::String& newTooltip)
{
    juce::Slider::setTooltip (newTooltip);
    for (auto* child : getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            label->setTooltip (newTooltip);
}

// The base class can recreate or reposition the label, hence the repeated calls. At a width of
// 120, typeOnClick gives d = 24 and a label from 24 to 96, 2 pixels clear of the step zones; with
// vertical buttons it ends at 88, before the strip at 90.
void StepperSlider::configureValueLabel()
{
    const bool vertical = flag (PropertyKeys::verticalStepper);
    if (!vertical && !typeOnClick)
        return;
    for (auto* child : getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
        {
            const int w = getWidth(), h = getHeight();
            if (vertical)
                label->setBounds (2, 1, juce::jmax (w - juce::jmin (w / 3, 30) - 4, 0),
                                  juce::jmax (h - 2, 0));
            else
            {
                const int d = juce::jmin (w / 4 + 2, 24);
                label->setBounds (d, 1, juce::jmax (w - 2 * d, 0), juce::jmax (h - 2, 0));
            }
            // One click edits while enabled; the last false keeps typed text when focus is lost.
            if (typeOnClick)
                label->setEditable (isEnabled(), false, false);
        }
}

/*
 * Builds message and confirm windows on juce::AlertWindow and replaces the framework's arrangement
 * with a tighter one. showMessage and showConfirm add their buttons first, since showLaidOut
 * measures them in compact before it opens the window modally. compact and compactForm stack the
 * text, an optional DialogTextPanel and, for forms, the fields, then resize the window and centre
 * the button row. The text is measured by textLayout, which reads the message back from the window
 * through messageOf.
 */
#include "look/ThemedDialogs.h"

#include "core/SaveFileName.h"
#include "look/DialogTextPanel.h"

#include <cmath>

namespace
{
constexpr int buttonGap = 12;

// The window's buttons in the order they were added. The framework brings each button to the
// front in that order whenever it lays the window out, so the child order keeps it.
juce::Array<juce::Button*> buttonsOf (juce::AlertWindow& window)
{
    juce::Array<juce::Component*> custom;
    // A button added as a custom component is part of the content and must stay out of the row.
    for (int i = 0; i < window.getNumCustomComponents(); ++i)
        custom.add (window.getCustomComponent (i));

    juce::Array<juce::Button*> buttons;
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            if (!custom.contains (child))
                buttons.add (button);
    return buttons;
}

int firstButtonHeight (const juce::Array<juce::Button*>& buttons)
{
    return buttons.isEmpty() ? 0 : buttons.getFirst()->getHeight();
}

int buttonRowWidth (const juce::Array<juce::Button*>& buttons)
{
    int total = 0;
    for (auto* button : buttons)
        total += button->getWidth();
    // Two 80-pixel buttons give 172; jmax keeps an empty row at 0 instead of -12.
    return total + buttonGap * juce::jmax (buttons.size() - 1, 0);
}

void placeButtonRow (juce::AlertWindow& window, const juce::Array<juce::Button*>& buttons, int y)
{
    auto x = (window.getWidth() - buttonRowWidth (buttons)) / 2;
    for (auto* button : buttons)
    {
        button->setTopLeftPosition (x, y);
        x += button->getWidth() + buttonGap;
    }
}

// Can return null when no display is known, so callers need a fallback.
const juce::Displays::Display* displayFor (juce::Rectangle<int> area)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    if (auto* display = displays.getDisplayForRect (area))
        return display;
    return displays.getPrimaryDisplay();
}

// The height a text panel may take on the window's screen, before the window's other parts.
int usableDisplayHeight (juce::AlertWindow& window, const DialogTextPanel& panel)
{
    if (auto* display = displayFor (window.getScreenBounds()))
        return display->userArea.getHeight();
    return panel.getMaxHeight();
}

int textHeight (juce::AlertWindow& window, int width)
{
    return (int)std::ceil (ThemedDialogs::textLayout (window, width).getHeight());
}

bool isFormField (juce::Component* child)
{
    return dynamic_cast<juce::TextEditor*> (child) != nullptr ||
           dynamic_cast<juce::ComboBox*> (child) != nullptr;
}

juce::AlertWindow* createWindow (const juce::String& title, const juce::String& message,
                                 juce::Component* associatedComponent)
{
    return new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, associatedComponent);
}

void showLaidOut (juce::AlertWindow* window, const juce::String& title, const juce::String& message,
                  juce::ModalComponentManager::Callback* callback)
{
    ThemedDialogs::compact (*window, title, message);
    // The last true makes the modal manager delete the window on dismissal; the caller must not
    // delete it, nor use it after that.
    window->enterModalState (true, callback, true);
}
} // namespace

namespace ThemedDialogs
{
// The icon type is ignored. Return and Escape both press OK, so the callback gets 0 either way.
void showMessage (juce::MessageBoxIconType, const juce::String& title, const juce::String& message,
                  juce::Component* associatedComponent, juce::ModalComponentManager::Callback* callback)
{
    auto* window = createWindow (title, message, associatedComponent);
    window->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey),
                       juce::KeyPress (juce::KeyPress::escapeKey));
    showLaidOut (window, title, message, callback);
}

// The callback gets 1 for the action and 0 for Cancel. A title without a space becomes the button
// text whole.
void showConfirm (juce::MessageBoxIconType, const juce::String& title, const juce::String& message,
                  juce::Component* associatedComponent, juce::ModalComponentManager::Callback* callback)
{
    auto* window = createWindow (title, message, associatedComponent);
    // A title that starts with a verb ("Delete preset") names the action on its button.
    window->addButton (title.upToFirstOccurrenceOf (" ", false, false), 1,
                       juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    showLaidOut (window, title, message, callback);
}

// Asks only when withExtension changed the path and something already exists there. The callback
// runs either at once, inside this call, or later from the dialog; a declined replacement hands it
// an empty File, which it must handle.
void askBeforeReplacing (const juce::File& chosen, const juce::String& extension,
                         juce::Component* associatedComponent, std::function<void (juce::File)> then)
{
    const auto target = SaveFileName::withExtension (chosen, extension);
    if (target == chosen || !target.exists())
    {
        then (target);
        return;
    }
    showConfirm (juce::MessageBoxIconType::WarningIcon, "Replace file",
                 "\"" + target.getFileName() + "\" already exists in " +
                     target.getParentDirectory().getFullPathName() + ". Replace it?",
                 associatedComponent,
                 juce::ModalCallbackFunction::create ([target, then = std::move (then)] (int result)
                                                      { then (result == 1 ? target : juce::File()); }));
}

// Keeps the window's width. With t = 60, b = 28 and no panel, contentBottom is 74, the window is
// 136 high and the buttons run from 92 to 120, 16 pixels above the bottom.
void compact (juce::AlertWindow& window, const juce::String&, const juce::String&)
{
    const auto width = window.getWidth();
    const auto buttons = buttonsOf (window);
    const auto t = textHeight (window, width);
    const auto b = firstButtonHeight (buttons);

    auto contentBottom = t + 14;
    if (auto* panel = DialogTextPanel::find (window))
    {
        // The rest of the window adds b + t + 60, so a panel at this limit leaves 48 pixels of the
        // screen free. Its height is read only after fitting.
        panel->fitToWidth (width - 40, usableDisplayHeight (window, *panel) - b - t - 108);
        panel->setTopLeftPosition (20, t + 26);
        contentBottom = t + 26 + panel->getHeight();
    }

    setSizeOnScreen (window, width, b + contentBottom + 34);
    placeButtonRow (window, buttons, contentBottom + 18);
}

void compactForm (juce::AlertWindow& window, int minimumWidth)
{
    const auto buttons = buttonsOf (window);
    const auto b = firstButtonHeight (buttons);

    int buttonsWidth = 24;
    for (auto* button : buttons)
        buttonsWidth += button->getWidth() + buttonGap;
    const auto width = juce::jmax (minimumWidth, buttonsWidth);
    // Set before the panel is fitted, because that step reads the window's width.
    window.setSize (width, window.getHeight());

    // A form field takes 54 pixels: 16 above it, its own 28 and 10 below. With t = 40 and no
    // panel, h starts at 64, two fields land at 80 and 134, and the buttons at 180.
    int fieldsHeight = 0;
    for (auto* child : window.getChildren())
        if (isFormField (child))
            fieldsHeight += 54;

    const auto t = textHeight (window, width);
    auto h = t + 24;
    if (auto* panel = DialogTextPanel::find (window))
    {
        panel->fitToWidth (window.getWidth() - 36,
                           usableDisplayHeight (window, *panel) - b - fieldsHeight - t - 108);
        panel->setTopLeftPosition (18, t + 26);
        h = t + 26 + panel->getHeight() + 10;
    }

    for (auto* child : window.getChildren())
    {
        if (!isFormField (child))
            continue;
        child->setBounds (18, h + 16, width - 36, 28);
        h += 54;
        // The buttons come first in the focus order otherwise, and the window's focus would go to
        // a button when it opens: the fields join them so the topmost field is where typing goes.
        child->setExplicitFocusOrder (1);
    }

    setSizeOnScreen (window, width, b + h + 24);
    placeButtonRow (window, buttons, h + 8);
}

juce::TextLayout textLayout (juce::AlertWindow& window, int width)
{
    auto& lookAndFeel = window.getLookAndFeel();
    juce::AttributedString string;
    string.append (window.getName(), lookAndFeel.getAlertWindowTitleFont());

    const auto message = messageOf (window);
    if (message.isNotEmpty())
        string.append ("\n\n" + message, lookAndFeel.getAlertWindowMessageFont());

    // The colour applies to the text appended so far, so it is set after the last append.
    string.setColour (window.findColour (juce::AlertWindow::textColourId));
    string.setJustification (juce::Justification::centredTop);

    juce::TextLayout layout;
    layout.createLayout (string, (float)(width - 40));
    return layout;
}

// Resizes around the window's centre, then moves it onto the screen: with x at 1700 on a 1920-wide
// area, a 400-wide window goes to 1520. One larger than the area starts at its edge and is cut to
// its size.
void setSizeOnScreen (juce::AlertWindow& window, int width, int height)
{
    auto x = window.getX() + (window.getWidth() - width) / 2;
    auto y = window.getY() + (window.getHeight() - height) / 2;

    // With a parent, the bounds are relative to it and cannot be compared with screen areas.
    if (window.getParentComponent() != nullptr)
    {
        window.setBounds (x, y, width, height);
        return;
    }

    const auto* display = displayFor ({x, y, width, height});
    if (display == nullptr)
    {
        window.setBounds (x, y, width, height);
        return;
    }

    const auto area = display->userArea;
    x = x < area.getX() ? area.getX() : juce::jmin (x, area.getX() + juce::jmax (area.getWidth() - width, 0));
    y = y < area.getY() ? area.getY()
                        : juce::jmin (y, area.getY() + juce::jmax (area.getHeight() - height, 0));
    window.setBounds (x, y, juce::jmin (width, area.getWidth()), juce::jmin (height, area.getHeight()));
}

// Takes the message back out of a description made of the title, a full stop, a space and the
// message: "Delete preset. Sure?" gives "Sure?". Any other description gives empty text, and
// textLayout then holds the title alone.
juce::String messageOf (const juce::AlertWindow& window)
{
    const auto description = window.getDescription();
    const auto prefix = window.getName() + ". ";
    return description.startsWith (prefix) ? description.substring (prefix.length()) : juce::String();
}
} // namespace ThemedDialogs

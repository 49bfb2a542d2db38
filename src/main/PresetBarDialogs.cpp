/*
 * Puts up forms, messages and questions. A form is made by form(), filled by addField() and opened
 * by show(), which must come last: it adds the buttons, lays the window out and passes it to the
 * modal manager, which deletes it on closing. show() and askCancelFirst() return at once; the
 * answer comes later through done, 0 for Cancel and 1 upwards for the actions.
 */
#include "main/PresetBarDialogs.h"

#include "look/ThemedDialogs.h"

namespace PresetBarDialogs
{
juce::AlertWindow* form (const juce::String& title, const juce::String& message, juce::Component* at)
{
    // The caller owns this window until show() takes it over.
    return new juce::AlertWindow (title, message, juce::MessageBoxIconType::QuestionIcon, at);
}

void addField (juce::AlertWindow& window, const juce::String& name, const juce::String& label,
               const juce::String& text, int maxLength)
{
    window.addTextEditor (name, text, label);
    // A maxLength of 0 or less sets no limit.
    if (maxLength > 0)
        if (auto* editor = window.getTextEditor (name))
            editor->setInputRestrictions (maxLength);
}

void show (juce::AlertWindow* window, const juce::StringArray& actions,
           std::function<void (int, juce::AlertWindow&)> done, bool asForm)
{
    // Results count from 1, since 0 is Cancel: with two actions, Return gives 1 and the second
    // button, which has no key, gives 2.
    for (int i = 0; i < actions.size(); ++i)
        window->addButton (actions[i], i + 1,
                           i == 0 ? juce::KeyPress (juce::KeyPress::returnKey) : juce::KeyPress());
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    if (asForm)
        ThemedDialogs::compactForm (*window, 320);
    else
        ThemedDialogs::compact (*window, window->getName(), ThemedDialogs::messageOf (*window));
    juce::Component::SafePointer<juce::AlertWindow> open (window);
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [open, done = std::move (done)] (int result)
                                 {
                                     // The window still exists during this call and is deleted
                                     // after it, so done may read the fields but must not keep the
                                     // reference. If the window was destroyed earlier, done does
                                     // not run.
                                     if (open != nullptr && done != nullptr)
                                         done (result, *open);
                                 }),
                             true);
}

void warn (const juce::String& title, const juce::String& message, juce::Component* at)
{
    // No callback is passed, so the caller does not learn when the message is closed.
    ThemedDialogs::showMessage (juce::MessageBoxIconType::WarningIcon, title, message, at, nullptr);
}

void inform (const juce::String& title, const juce::String& message, juce::Component* at)
{
    ThemedDialogs::showMessage (juce::MessageBoxIconType::InfoIcon, title, message, at, nullptr);
}

void askCancelFirst (const juce::String& title, const juce::String& message, const juce::String& action,
                     juce::Component* at, std::function<void (int)> done)
{
    auto* window = new juce::AlertWindow (title, message, juce::MessageBoxIconType::WarningIcon, at);
    // The action gets no key of its own; Return and Escape both mean Cancel.
    window->addButton (action, 1);
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::returnKey),
                       juce::KeyPress (juce::KeyPress::escapeKey));
    ThemedDialogs::compact (*window, title, message);
    // A focused button answers Return itself: only Cancel may take the focus.
    juce::Button* cancel = nullptr;
    for (auto* child : window->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
        {
            button->setWantsKeyboardFocus (button->getButtonText() == "Cancel");
            if (button->getButtonText() == "Cancel")
                cancel = button;
        }
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [done = std::move (done)] (int result)
                                 {
                                     if (done != nullptr)
                                         done (result);
                                 }),
                             true);
    // Has to follow enterModalState(), which gives the focus to the window itself.
    if (cancel != nullptr)
        cancel->grabKeyboardFocus();
}

void confirm (juce::MessageBoxIconType kind, const juce::String& title, const juce::String& message,
              juce::Component* at, std::function<void()> onConfirmed)
{
    ThemedDialogs::showConfirm (kind, title, message, at,
                                juce::ModalCallbackFunction::create (
                                    [onConfirmed = std::move (onConfirmed)] (int result)
                                    {
                                        // Any result other than 1 is dropped without notice to the
                                        // caller.
                                        if (result == 1 && onConfirmed != nullptr)
                                            onConfirmed();
                                    }));
}
} // namespace PresetBarDialogs

/*
 * Opens the dialogs a page needs: a one-field form, a confirmation and a plain warning. The first
 * two return at once and report later through a callback, which runs for result 1 alone;
 * cancelling ends silently, so the caller hears nothing of it.
 */
#include "chain/LibraryPrompts.h"

#include "look/ThemedDialogs.h"

namespace LibraryPrompts
{
void askName (juce::Component& page, const juce::String& title, const juce::String& message,
              const juce::String& label, const juce::String& text, const juce::String& confirmText,
              std::function<void (const juce::String&)> answered)
{
    auto* window = new juce::AlertWindow (title, message, juce::MessageBoxIconType::QuestionIcon, &page);
    window->addTextEditor ("name", text, label);
    window->addButton (confirmText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    ThemedDialogs::compactForm (*window, 320);
    // A form at the normal level could end up behind an always-on-top host window, so it takes the
    // same level.
    if (auto* top = page.getTopLevelComponent(); top != nullptr && top->isAlwaysOnTop())
        window->setAlwaysOnTop (true);
    juce::Component::SafePointer<juce::Component> weak (&page);
    // The modal manager deletes the window after it closes (the last argument is true), so the
    // callback reaches it through a safe pointer.
    juce::Component::SafePointer<juce::AlertWindow> open (window);
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [weak, open, answered = std::move (answered)] (int result)
                                 {
                                     // Result 1 is the confirm button or Return; Cancel and Escape
                                     // give 0. An empty text is passed on as it stands, so the
                                     // callback has to handle it.
                                     if (result == 1 && weak != nullptr && open != nullptr)
                                         answered (open->getTextEditorContents ("name"));
                                 }),
                             true);
}

void confirm (juce::Component& page, const juce::String& title, const juce::String& message,
              std::function<void()> confirmed)
{
    juce::Component::SafePointer<juce::Component> weak (&page);
    ThemedDialogs::showConfirm (juce::MessageBoxIconType::WarningIcon, title, message, &page,
                                juce::ModalCallbackFunction::create (
                                    [weak, confirmed = std::move (confirmed)] (int result)
                                    {
                                        if (result == 1 && weak != nullptr)
                                            confirmed();
                                    }));
}

void refuse (juce::Component& page, const juce::String& title, const juce::String& message)
{
    // The null callback means nobody is told when the message is closed.
    ThemedDialogs::showMessage (juce::MessageBoxIconType::WarningIcon, title, message, &page, nullptr);
}
} // namespace LibraryPrompts

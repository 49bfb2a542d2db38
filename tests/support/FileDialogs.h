#pragma once

#include "support/PointerInput.h"
#include "support/Waits.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The file dialog the framework shows where the desktop offers none, driven as a user does: the
// folder opened, the name typed into its name field and its Save or Open button clicked.
namespace tonvik::test
{
// The first component of the type anywhere below parent, depth first.
template <typename Type> Type* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child))
            return found;
        if (auto* deeper = findChild<Type> (*child))
            return deeper;
    }
    return nullptr;
}

// The first text button with this text anywhere below parent, depth first.
inline juce::TextButton* findButton (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() == text)
            return button;
        if (auto* deeper = findButton (*child, text))
            return deeper;
    }
    return nullptr;
}

// Waits for the file dialog, types the file's name in its folder and clicks Save (or Open); true
// once the dialog has closed, or shows its own question on top (a file of that very name exists:
// answer it as any other dialog). The name is typed as given, with or without an extension.
inline bool answerFileDialog (const juce::File& file, const juce::String& button = "Save")
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    auto dialogOpen = [&]
    {
        for (int i = 0; i < modal.getNumModalComponents(); ++i)
            if (dynamic_cast<juce::FileChooserDialogBox*> (modal.getModalComponent (i)) != nullptr)
                return true;
        return false;
    };
    if (!pumpUntil (dialogOpen, 5000))
        return false;
    juce::FileChooserDialogBox* dialog = nullptr;
    for (int i = 0; i < modal.getNumModalComponents() && dialog == nullptr; ++i)
        dialog = dynamic_cast<juce::FileChooserDialogBox*> (modal.getModalComponent (i));
    auto* browser = findChild<juce::FileBrowserComponent> (*dialog);
    auto* ok = findButton (*dialog, button);
    if (browser == nullptr || ok == nullptr)
        return false;
    browser->setRoot (file.getParentDirectory());
    browser->setFileName (file.getFileName());
    waitUntilSettled (*dialog->getTopLevelComponent());
    juce::Component::SafePointer<juce::Component> alive (dialog);
    clickAt (ok->getScreenBounds().getCentre());
    return pumpUntil ([&] { return alive == nullptr || modal.getModalComponent (0) != alive.getComponent(); },
                      5000);
}
} // namespace tonvik::test

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Message boxes, confirmations and small forms in one compact look: no icon, the title and
// message as one centred block, an optional DialogTextPanel, form fields, and a centred button
// row, the window fitted to its content and kept on its screen.
namespace ThemedDialogs
{
// One "OK" button (Return and Escape); the callback, when given, receives 0. Shown
// asynchronously; the window deletes itself when dismissed. The icon is never drawn.
void showMessage (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                  juce::Component* associatedComponent, juce::ModalComponentManager::Callback* callback);

// A confirm button named after the title's first word (1, Return) and "Cancel" (0, Escape).
void showConfirm (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                  juce::Component* associatedComponent, juce::ModalComponentManager::Callback* callback);

// For a save that adds its format's extension to the chosen name: the file it will really write
// (SaveFileName), and when that is not the name the file dialog already asked about and a file is
// there, "Replace file" and "Cancel" first. `then` gets the final file, or no file when the user
// cancelled (the existing file is left as it is).
void askBeforeReplacing (const juce::File& chosen, const juce::String& extension,
                         juce::Component* associatedComponent, std::function<void (juce::File)> then);

// Lays out a message-style window from its own title and message.
void compact (juce::AlertWindow& window, const juce::String& title, const juce::String& message);
// Lays out a form-style window: text fields and combo boxes in a column below the text. The
// topmost field takes the keyboard focus when the window opens.
void compactForm (juce::AlertWindow& window, int minimumWidth);

// The window's title and message laid out for a window of this width (40 px of margins).
juce::TextLayout textLayout (juce::AlertWindow& window, int width);
// Resizes the window about its centre and keeps it inside its display's usable area.
void setSizeOnScreen (juce::AlertWindow& window, int width, int height);
// The message text (the framework keeps it private; its accessible description holds it).
juce::String messageOf (const juce::AlertWindow& window);
} // namespace ThemedDialogs

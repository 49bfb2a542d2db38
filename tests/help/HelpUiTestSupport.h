#pragma once

#include "support/PointerInput.h"
#include "support/TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Finding the help windows' controls and pressing them as a user does.
namespace helptest
{
template <typename T> T* find (juce::Component& parent, std::function<bool (T&)> match)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* typed = dynamic_cast<T*> (child); typed != nullptr && match (*typed))
            return typed;
        if (auto* inner = find<T> (*child, match))
            return inner;
    }
    return nullptr;
}

inline juce::Button* button (juce::Component& parent, const juce::String& text)
{
    return find<juce::Button> (parent,
                               [&] (juce::Button& b) { return b.getButtonText() == text && b.isVisible(); });
}

inline juce::TextEditor* editor (juce::Component& parent, const juce::String& title)
{
    return find<juce::TextEditor> (parent, [&] (juce::TextEditor& e) { return e.getTitle() == title; });
}

// A real click in the middle of the component once its window is under the pointer.
inline bool click (juce::Component& component)
{
    // A window the window manager mapped without focus (another test's window took it) is
    // activated first, as a user would by clicking its frame.
    auto* top = component.getTopLevelComponent();
    if (top->getPeer() != nullptr && !top->getPeer()->isFocused())
    {
        const auto windowId = juce::String ((juce::pointer_sized_int)top->getWindowHandle());
        tonvik::test::xdotool ({"windowactivate", windowId});
        tonvik::test::xdotool ({"windowfocus", "--sync", windowId});
    }
    return tonvik::test::waitUntilUnderPointer (component) &&
           tonvik::test::clickAt (component.getScreenBounds().getCentre());
}

// Clicks into the editor and types the text with the keyboard.
inline bool type (juce::TextEditor& editor, const juce::String& text)
{
    if (!click (editor) || !tonvik::test::pumpUntil ([&] { return editor.hasKeyboardFocus (true); }, 10000))
        return false;
    const auto before = editor.getText();
    tonvik::test::xdotool ({"type", "--delay", "15", text});
    return tonvik::test::pumpUntil ([&] { return editor.getText() == before + text; }, 10000);
}
} // namespace helptest

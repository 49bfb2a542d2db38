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

// A real click in the middle of the component once its window is under the pointer. A window
// the window manager mapped without focus (a late frame on a loaded machine) is activated, as a
// user would by clicking its frame, and the wait is tried again.
inline bool click (juce::Component& component)
{
    auto* top = component.getTopLevelComponent();
    const auto windowId = juce::String ((juce::pointer_sized_int)top->getWindowHandle());
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        if (top->getPeer() != nullptr && !tonvik::test::hasServerFocus (*top))
        {
            tonvik::test::xdotool ({"windowactivate", windowId});
            tonvik::test::xdotool ({"windowfocus", "--sync", windowId});
        }
        if (tonvik::test::waitUntilUnderPointer (component))
            return tonvik::test::clickAt (component.getScreenBounds().getCentre());
    }
    return false;
}

// Clicks into the editor and types the text with the keyboard; typed again from the start when
// the focus went elsewhere on the way.
// A click whose effect the test can see: clicked again only while the effect has not shown (a
// window that has just appeared does not always take the first click under load).
template <typename Effect> inline bool clickUntil (juce::Component& component, Effect effect)
{
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        if (effect())
            return true;
        if (click (component) && tonvik::test::pumpUntil (effect, 5000))
            return true;
    }
    return effect();
}

inline bool type (juce::TextEditor& editor, const juce::String& text)
{
    const auto before = editor.getText();
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        editor.setText (before, false);
        if (!click (editor) ||
            !tonvik::test::pumpUntil ([&] { return editor.hasKeyboardFocus (true); }, 10000))
            continue;
        tonvik::test::xdotool ({"type", "--delay", "30", text});
        if (tonvik::test::pumpUntil ([&] { return editor.getText() == before + text; }, 10000))
            return true;
    }
    return false;
}
} // namespace helptest

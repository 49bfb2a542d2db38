#pragma once

#include "support/TestSupport.h"
#include "support/Waits.h"

#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <iostream>

// Real pointer and key input through the X server with xdotool, for the window tests.
namespace tonvik::test
{
// Clicks count times at a screen point. The pointer comes from a few pixels away, so the window
// sees it arrive even when it already rested there; "mousemove --sync" would wait for ever then.
inline bool clickAt (juce::Point<int> screen, int button = 1, bool ctrl = false, int count = 1)
{
    juce::StringArray args{
        "mousemove", juce::String (screen.x + 3), juce::String (screen.y + 3), "sleep", "0.05",
        "mousemove", juce::String (screen.x),     juce::String (screen.y),     "sleep", "0.1"};
    if (ctrl)
        args.addArray ({"keydown", "ctrl"});
    args.addArray ({"click", "--repeat", juce::String (count), "--delay", "60", juce::String (button)});
    if (ctrl)
        args.addArray ({"keyup", "ctrl"});
    return xdotool (args);
}

// Rests the pointer at a screen point until the condition holds; the pointer comes from a few
// pixels away each time, so the window under it sees it arrive.
inline bool hoverUntil (juce::Point<int> screen, std::function<bool()> condition)
{
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        if (!xdotool ({"mousemove", juce::String (screen.x + 2), juce::String (screen.y + 2), "mousemove",
                       juce::String (screen.x), juce::String (screen.y)}))
            return false;
        if (pumpUntil (condition, 2000))
            return true;
    }
    return false;
}

// The showing row of an open popup menu whose accessible title is the text, or null.
juce::Component* menuRow (const juce::String& title);

// True when the open menu highlights this row, the row it saw the pointer on: a click chooses
// only that one. A custom row says so itself; a plain row gets the accessibility focus.
inline bool menuRowHighlighted (juce::Component& row)
{
    if (auto* custom = dynamic_cast<juce::PopupMenu::CustomComponent*> (&row))
        return custom->isItemHighlighted();
    for (auto* c = &row; c != nullptr; c = c->getParentComponent())
        if (auto* handler = c->getAccessibilityHandler();
            handler != nullptr && handler->getRole() == juce::AccessibilityRole::menuItem)
            return handler->hasFocus (false);
    return false;
}

// Chooses a row of an open menu with the real pointer until what it does shows (arrived). A menu
// follows the pointer on a 20 Hz timer and a click chooses only the row it highlights, so the
// pointer rests on the row until the menu highlights it; a click after which the row still shows
// and nothing arrived was not taken, and is made again. False when the row never showed, or the
// menu closed without arrived holding (a menu closes when its application loses the focus: the
// caller may open it again). The click lands at the row's centre, or where `where` says.
inline bool chooseMenuRow (std::function<juce::Component*()> findRow, std::function<bool()> arrived,
                           std::function<juce::Point<int> (juce::Component& row)> where = {})
{
    for (int attempt = 0; attempt < 5 && !arrived(); ++attempt)
    {
        juce::Component::SafePointer<juce::Component> row;
        if (!pumpUntil (
                [&]
                {
                    row = findRow();
                    return (row != nullptr && row->isShowing()) || arrived();
                },
                5000))
            return false;
        if (arrived())
            return true;
        const auto gone = [&] { return row == nullptr || !row->isShowing(); };
        const auto at = where ? where (*row) : row->getScreenBounds().getCentre();
        // The pointer rests on the row until the menu highlights it; should that never show, the
        // click still goes, and is made again if it was not taken.
        if (!xdotool ({"mousemove", juce::String (at.x + 2), juce::String (at.y + 2), "mousemove",
                       juce::String (at.x), juce::String (at.y)}))
            return false;
        pumpUntil ([&] { return gone() || menuRowHighlighted (*row); }, 3000);
        if (gone())
            continue;
        if (!clickAt (at))
            return false;
        pumpUntil ([&] { return arrived() || gone(); }, 5000);
        if (gone())
            return pumpUntil (arrived, 5000);
    }
    return arrived();
}

// Presses at one point and releases at the other, moving in small steps as a hand does.
inline bool dragFromTo (juce::Point<int> from, juce::Point<int> to)
{
    juce::StringArray args{
        "mousemove", juce::String (from.x), juce::String (from.y), "sleep", "0.1", "mousedown", "1"};
    for (int step = 1; step <= 12; ++step)
    {
        const auto p = from + (to - from) * step / 12;
        args.addArray ({"sleep", "0.03", "mousemove", juce::String (p.x), juce::String (p.y)});
    }
    args.addArray ({"sleep", "0.1", "mouseup", "1"});
    return xdotool (args);
}

// Waits until the component's window has the focus and the window manager has framed and placed
// it where JUCE has it (framing a new window moves it once more after it shows), so the pointer
// finds the component.
inline bool waitUntilUnderPointer (juce::Component& component)
{
    auto* top = component.getTopLevelComponent();
    if (!waitUntilSettled (*top))
    {
        std::cerr << "waitUntilUnderPointer: never settled: " << describeWindow (*top) << std::endl;
        return false;
    }
    auto ready = [&]
    {
        auto* under = juce::Desktop::getInstance().findComponentAt (component.getScreenBounds().getCentre());
        return hasServerFocus (*top) && under != nullptr &&
               (under == &component || component.isParentOf (under));
    };
    // A busy window manager may not give a new window the focus, or give it to another window
    // first: the window is activated again until it has it.
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        if (pumpUntil (ready, 3000))
            return true;
        if (top->getPeer() != nullptr && !hasServerFocus (*top))
            xdotool ({"windowactivate", juce::String ((juce::pointer_sized_int)top->getWindowHandle())});
    }
    auto* under = juce::Desktop::getInstance().findComponentAt (component.getScreenBounds().getCentre());
    std::cerr << "waitUntilUnderPointer: not under the pointer: " << describeWindow (*top)
              << "; at the centre of \"" << component.getName() << "\" "
              << component.getScreenBounds().toString() << " is "
              << (under == nullptr ? juce::String ("nothing") : "\"" + under->getName() + "\"") << std::endl;
    return false;
}

// Presses a key into the component's window until what it does shows (arrived). Other tests'
// windows on the shared display can take the focus at any moment, and a key pressed then goes
// to them: the key is pressed again only after the window was seen to lose the focus, so a key
// that did arrive is never pressed twice.
inline bool pressKeyUntil (juce::Component& target, const juce::String& key, std::function<bool()> arrived)
{
    auto* top = target.getTopLevelComponent();
    const auto windowId = juce::String ((juce::pointer_sized_int)top->getWindowHandle());
    auto focused = [&] { return hasServerFocus (*top); };
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        if (!focused())
        {
            xdotool ({"windowactivate", windowId});
            xdotool ({"windowfocus", "--sync", windowId});
        }
        const auto ready = pumpUntil (
            [&]
            {
                if (!target.hasKeyboardFocus (false))
                    target.grabKeyboardFocus();
                return focused() && target.hasKeyboardFocus (false);
            },
            3000);
        if (!ready)
            continue;
        xdotool ({"key", key});
        // The X server sends the key before the focus change, so once the focus is seen gone
        // the key has either arrived or went elsewhere.
        pumpUntil ([&] { return arrived() || !focused(); }, 10000);
        if (arrived())
            return true;
    }
    return false;
}

// Presses a key into the window wherever the window itself put its keyboard focus, until what it
// does shows (arrived); unlike pressKeyUntil, no component is given the focus first. The key is
// pressed again only after the window was seen to lose the focus to another test's window.
inline bool pressKeyIntoWindowUntil (juce::Component& window, const juce::String& key,
                                     std::function<bool()> arrived)
{
    auto* top = window.getTopLevelComponent();
    const auto windowId = juce::String ((juce::pointer_sized_int)top->getWindowHandle());
    auto focused = [&] { return hasServerFocus (*top); };
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        if (!focused())
        {
            xdotool ({"windowactivate", windowId});
            xdotool ({"windowfocus", "--sync", windowId});
        }
        if (!pumpUntil (focused, 3000))
            continue;
        xdotool ({"key", key});
        pumpUntil ([&] { return arrived() || !focused(); }, 5000);
        if (arrived())
            return true;
    }
    return false;
}

// Types the text over the field's text (selected with ctrl+a) and presses Return until arrived
// holds.
inline bool typeAndReturn (juce::TextEditor& field, const juce::String& text, std::function<bool()> arrived)
{
    if (!pressKeyUntil (field, "ctrl+a", [&] { return field.getHighlightedText() == field.getText(); }))
        return false;
    xdotool ({"type", "--delay", "15", text});
    return pumpUntil ([&] { return field.getText() == text; }, 5000) &&
           pressKeyUntil (field, "Return", std::move (arrived));
}

} // namespace tonvik::test

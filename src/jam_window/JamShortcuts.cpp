/*
 * Answers which key an action has, which action a key runs and how both are worded, by asking the
 * callbacks of one shared Source. install replaces it whole; an empty callback has a fallback in
 * the function that would call it.
 */
#include "jam_window/JamShortcuts.h"

namespace JamShortcuts
{
namespace
{
// Built on first use, so a query before install finds an empty Source.
Source& installed()
{
    static Source source;
    return source;
}
} // namespace

void install (Source source)
{
    installed() = std::move (source);
}

juce::KeyPress get (int action)
{
    // An action out of range gives an invalid key, which describe words as "Unassigned".
    if (action < 0 || action > 38 || !installed().keyFor)
        return {};
    return installed().keyFor (action);
}

int actionFor (const juce::KeyPress& key)
{
    // In the fallback search below, the lowest action wins when two share a key.
    if (installed().actionFor)
        return installed().actionFor (key);
    // Without a key map, match the keys the table would give.
    for (int action = 0; action < noAction; ++action)
        if (get (action).isValid() && get (action) == key)
            return action;
    return noAction;
}

juce::String describe (const juce::KeyPress& key)
{
    if (!key.isValid())
        return "Unassigned";
    return installed().describe ? installed().describe (key) : key.getTextDescription();
}

juce::String describe (int action)
{
    return describe (get (action));
}

juce::String withShortcut (int action, const juce::String& text)
{
    const auto key = get (action);
    return key.isValid() ? text + " (" + describe (key) + ")" : text;
}

bool showsKeyHints()
{
    return installed().showsKeyHints ? installed().showsKeyHints() : true;
}

bool isTextInputFocused()
{
    if (installed().isTextInputFocused)
        return installed().isTextInputFocused();
    // A label counts only while it is being edited.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    return dynamic_cast<juce::TextEditor*> (focused) != nullptr ||
           dynamic_cast<juce::ComboBox*> (focused) != nullptr ||
           (dynamic_cast<juce::Label*> (focused) != nullptr &&
            static_cast<juce::Label*> (focused)->isBeingEdited());
}
} // namespace JamShortcuts

/*
 * Finds a row in the open popup menus by its accessible title, searching each menu window's
 * component tree depth first and stopping at the first match.
 */
#include "support/PointerInput.h"

#include "look/CorvaleLookAndFeel.h"

namespace tonvik::test
{
namespace
{
juce::Component* rowTitled (juce::Component& parent, const juce::String& title)
{
    for (auto* child : parent.getChildren())
    {
        // A hidden child is not returned itself, yet its children are still searched. A component
        // may have no handler, hence the null test.
        auto* handler = child->getAccessibilityHandler();
        if (child->isShowing() && handler != nullptr && handler->getTitle() == title)
            return child;
        if (auto* deeper = rowTitled (*child, title))
            return deeper;
    }
    return nullptr;
}
} // namespace

juce::Component* menuRow (const juce::String& title)
{
    for (auto& menu : CorvaleLookAndFeel::openMenuWindows())
        if (menu != nullptr)
            if (auto* found = rowTitled (*menu, title))
                return found;
    return nullptr;
}
} // namespace tonvik::test

/*
 * Looks a flag up by its attribute in a table generated from the same list that declares the
 * flags, plus KeysRigEnabled.
 */
#include "core/UiFlags.h"

namespace UiFlags
{
const Flag* find (const juce::String& attribute)
{
    static constexpr const Flag* all[] = {
#define TONVIK_UI_FLAG(name, attribute, defaultValue) &name,
#include "core/UiFlags.inc"
#undef TONVIK_UI_FLAG
        &KeysRigEnabled,
    };
    for (const auto* flag : all)
        if (attribute == flag->attribute)
            return flag;
    return nullptr;
}
} // namespace UiFlags

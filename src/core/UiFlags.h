#pragma once

#include <juce_core/juce_core.h>

// The interface's on/off preferences by their attribute in ui_settings.xml and their default,
// so that the shell, the main window and the Jam window name each one the same way.
namespace UiFlags
{
struct Flag
{
    const char* attribute;
    bool defaultValue;
    // The default depends on the user's rig and is given by the caller that asks.
    bool defaultFromCaller = false;
};

#define TONVIK_UI_FLAG(name, attribute, defaultValue) inline constexpr Flag name{attribute, defaultValue};
#include "core/UiFlags.inc"
#undef TONVIK_UI_FLAG

inline constexpr Flag KeysRigEnabled{"keysRigEnabled", false, true};

// The flag of that attribute; nullptr when there is none.
const Flag* find (const juce::String& attribute);
} // namespace UiFlags

#pragma once

// The live keyboard state at this moment, read from the X server rather than from an event:
// the framework only tracks modifiers from key events its own windows received.
namespace KeyboardState
{
// True while either Shift key is held down; false without a display.
bool isShiftHeld();
} // namespace KeyboardState

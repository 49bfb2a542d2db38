#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Keys typed into the FX's window that the FX does not use, handed to the host that embeds the
// window (jalv's Ctrl+S, a DAW's space bar). Message thread.
namespace HostKeys
{
// Sends the key, pressed and released, to the host's window that holds the peer's window, when
// the X focus is in the peer's window: a key the host handed on while its own window had the focus
// is not sent back, and one the host hands on again after this sent it is dropped as it arrives.
// False when it sent nothing: a window of its own on the desktop, no X display, or a key with no
// X key.
bool handBack (juce::ComponentPeer& peer, const juce::KeyPress& key);
} // namespace HostKeys

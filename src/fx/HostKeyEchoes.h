#pragma once

struct _XDisplay;

// Keys the FX hands back to the host that embeds its window, which the host can hand on to the FX
// again: Ardour does, with its plug-in window's keyboard button on, where every key goes to the
// plug-in. Such a key would go round between the two for ever. It comes back as a synthetic event
// that carries what the FX sent (key, modifiers and no time), and the FX's X connection drops it as
// it reads it. Message thread, under the X display's lock.
namespace HostKeyEchoes
{
// Notes a key event (X's KeyPress or KeyRelease) about to be sent to the host, and has the
// connection watch for it coming back. A key that has not come back within two seconds is
// forgotten: the host kept it.
void expect (_XDisplay* display, int type, unsigned int keycode, unsigned int state);
} // namespace HostKeyEchoes

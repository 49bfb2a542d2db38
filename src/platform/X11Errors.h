#pragma once

// The X server reports an error when this process asks about a window that another process has
// just closed (the focus and the window stack move between processes on a shared display). JUCE
// ignores such errors only inside a standalone application; programs that start JUCE's windowing
// in another way (test runners, review sheets) call this first, or Xlib's default handler ends them.
namespace X11Errors
{
void ignoreAll();
}

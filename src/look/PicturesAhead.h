#pragma once

#include <juce_graphics/juce_graphics.h>

// The embedded pictures the main window's first frame draws (the logo and the PLAY guitar) are
// decoded on a thread of their own from early in the launch, so that the message thread finds
// them decoded when it builds and draws the window.
namespace PicturesAhead
{
// The embedded PNG resources decoded ahead.
inline constexpr const char* logoResource = "tonvik_main_window_logo_png";
inline constexpr const char* guitarResource = "mode_play_art_png";

// Starts decoding the pictures; once, on the message thread, before the window is built.
void start();

// The embedded PNG resource as ImageCache::getFromMemory gives it: the picture decoded ahead
// when there is one (waiting for it if it is not ready yet), which then goes into the image
// cache under the key getFromMemory uses, so a later call finds it there. A null image when the
// resource is missing or does not decode. Message thread.
juce::Image decodeResource (const char* resourceName);
} // namespace PicturesAhead

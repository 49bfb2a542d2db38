#pragma once

#include <juce_core/juce_core.h>

// The FX plug-in's own log, tonvikfx.log beside the application's log. Every instance in a host
// process appends to the same file; the file is opened for each entry and never held open.
namespace TonvikFxLog
{
// Logs / tonvikfx.log in the settings root; creates nothing.
juce::File file();

// Appends "YYYY-MM-DD HH:MM:SS  " + text + CR LF, with the home folder shown as "~". Any thread
// but the audio thread; silent on every failure.
void write (const juce::String& text);
} // namespace TonvikFxLog

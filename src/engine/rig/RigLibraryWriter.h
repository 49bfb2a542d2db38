#pragma once

#include "engine/rig/RigPreset.h"

// How the FX plug-in saves a rig into the application's preset library: in place, under the
// shared library lock, replacing the preset of the same name or inserting a new one, and
// leaving everything else in the file as it was.
namespace RigLibraryWriter
{
// Empty when the preset was saved; otherwise a message ready to show. The file changes only
// on success.
juce::String savePreset (const RigPreset& preset);
} // namespace RigLibraryWriter

#pragma once

#include <juce_core/juce_core.h>

// The drives the system mounts at fixed places: /etc/fstab lists the mount points it sets up (a
// drive unplugged or not yet mounted stays listed), /proc/self/mountinfo what is mounted now. A
// folder under a listed mount point that is not mounted is the empty place of a drive that is
// away, whatever stands there on the local disk.
namespace MountTable
{
// The deepest mount point that /etc/fstab lists above or at the folder, when it is not mounted
// now; an empty File when the folder's drive is there or no listed mount point holds it. The list
// is read again only when the file changed; what is mounted is read on every call.
juce::File awayMountPointOf (const juce::File& folder);
// The deepest mount point holding the file or folder, its path resolved from its nearest existing
// folder (links followed); an empty File when the mount table cannot be read. No rename crosses it.
juce::File mountPointOf (const juce::File& item);
// Test seam: the file read in place of /etc/fstab (an empty File restores it).
void setListedMountsForTesting (const juce::File& fstab);
} // namespace MountTable

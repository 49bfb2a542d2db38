#pragma once

// The launch marker of crash recovery, which the plug-in scanner also clears: crashes while
// scanning never count as failed launches.
namespace CrashRecovery
{
// The current launch got far enough: deletes launch.pending in the settings root so that the
// next start does not count this one as failed. A missing marker is no error.
void launchSucceeded();
} // namespace CrashRecovery

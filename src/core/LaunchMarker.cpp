/*
 * Clears the crash-recovery launch marker from the settings root.
 */
#include "core/LaunchMarker.h"

#include "core/SettingsRoot.h"

namespace CrashRecovery
{
void launchSucceeded()
{
    SettingsRoot::folder().getChildFile ("launch.pending").deleteFile();
}
} // namespace CrashRecovery

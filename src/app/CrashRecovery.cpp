#include "app/CrashRecovery.h"

#include "engine/RigLibraryPaths.h"

namespace CrashRecovery
{
void launchSucceeded()
{
    RigLibraryPaths::settingsRoot().getChildFile ("launch.pending").deleteFile();
}
} // namespace CrashRecovery

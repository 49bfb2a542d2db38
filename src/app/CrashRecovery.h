#pragma once

// Crash recovery around each launch. launchSucceeded lives in the core, where the plug-in
// scanner reaches it too.
#include "core/LaunchMarker.h"

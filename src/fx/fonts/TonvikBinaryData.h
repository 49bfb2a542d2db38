#pragma once

// In the plug-in the shared Barlow font code finds its faces in the plug-in's own font resources.
#include "TonvikFonts.h"

namespace TonvikBinaryData = TonvikFonts;

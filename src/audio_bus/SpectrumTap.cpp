#include "audio_bus/SpectrumTap.h"

// The tap is header-only; this file gives the core library a home for it.
static_assert (SpectrumTap::ringSize == 8192, "the spectrum view reads rings of 8192 samples");

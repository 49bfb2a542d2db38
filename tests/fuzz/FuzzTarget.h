#pragma once

// One fuzz target per reader of outside input. Each target file defines the entry point libFuzzer
// calls and its seeds, written by the application's own writers. The seed driver feeds those
// seeds (and any files named on its command line) to the same entry point in a plain build.
#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

std::vector<juce::MemoryBlock> fuzzSeeds();

// Stops the run the way a sanitizer report does, so libFuzzer keeps the input.
#define TONVIK_FUZZ_CHECK(condition)                                                                         \
    do                                                                                                       \
    {                                                                                                        \
        if (!(condition))                                                                                    \
            __builtin_trap();                                                                                \
    } while (false)

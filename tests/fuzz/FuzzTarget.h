#pragma once

// One fuzz target per reader of outside input. Each target file defines the entry point libFuzzer
// calls and its seeds, written by the application's own writers. The seed driver feeds those
// seeds (and any files named on its command line) to the same entry point in a plain build.
#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

std::vector<juce::MemoryBlock> fuzzSeeds();

// Stops the run the way a sanitizer report does, so libFuzzer keeps the input.
#define TONVIK_FUZZ_CHECK(condition)                                                                         \
    do                                                                                                       \
    {                                                                                                        \
        if (!(condition))                                                                                    \
            __builtin_trap();                                                                                \
    } while (false)

// The file a target's round trips go through, in a folder of the process's own on a memory file
// system when there is one (the stores' saves sync the file to disk). The folder goes when the
// process ends.
inline juce::File fuzzScratchFile (const juce::String& target, const juce::String& fileName)
{
    struct ScratchFolder
    {
        explicit ScratchFolder (const juce::String& name)
        {
            const juce::File shm ("/dev/shm");
            const auto parent =
                shm.isDirectory() ? shm : juce::File::getSpecialLocation (juce::File::tempDirectory);
            folder = parent.getChildFile ("tonvik-fuzz-" + name + "-" + juce::String ((int)::getpid()));
            folder.createDirectory();
        }
        ~ScratchFolder() { folder.deleteRecursively(); }

        juce::File folder;
    };
    static const ScratchFolder scratch (target);
    return scratch.folder.getChildFile (fileName);
}

// Runs a fuzz target's entry point without libFuzzer:
//   <driver>                 feeds every seed of the target (CI runs this as a test)
//   <driver> --write DIR     writes the seeds into DIR, the corpus libFuzzer starts from
//   <driver> FILE...         feeds the files (a crash found by libFuzzer, replayed)
#include "FuzzTarget.h"

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc == 3 && juce::String (argv[1]) == "--write")
    {
        const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
        if (!folder.createDirectory())
            return 1;
        int index = 0;
        for (const auto& seed : fuzzSeeds())
            if (!folder.getChildFile ("seed-" + juce::String (index++))
                     .replaceWithData (seed.getData(), seed.getSize()))
                return 1;
        std::printf ("%d seeds written\n", index);
        return 0;
    }

    int fed = 0;
    auto feed = [&fed] (const juce::MemoryBlock& bytes)
    {
        LLVMFuzzerTestOneInput (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
        ++fed;
    };
    if (argc > 1)
    {
        for (int i = 1; i < argc; ++i)
        {
            juce::MemoryBlock bytes;
            if (!juce::File (juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]))
                     .loadFileAsData (bytes))
                return 1;
            feed (bytes);
        }
    }
    else
    {
        const auto seeds = fuzzSeeds();
        if (seeds.empty())
            return 1;
        for (const auto& seed : seeds)
            feed (seed);
    }
    std::printf ("%d inputs fed\n", fed);
    return 0;
}

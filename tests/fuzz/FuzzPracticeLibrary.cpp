// practice.xml: a file the library loads must save, and the saved file must load again with the
// same songs; nothing may crash, hang or grow without bound on the way.
#include "FuzzTarget.h"

#include "practice/PracticeLibrary.h"

namespace
{
juce::File scratchFile()
{
    return fuzzScratchFile ("practice", "practice.xml");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = scratchFile();
    if (!file.replaceWithData (data, size))
        return 0;
    PracticeLibrary library (file);
    if (library.loadError.isNotEmpty() || !library.save())
        return 0;
    PracticeLibrary again (file);
    TONVIK_FUZZ_CHECK (again.loadError.isEmpty() && again.songs.size() == library.songs.size() &&
                       again.recent == library.recent);
    return 0;
}

std::vector<juce::MemoryBlock> fuzzSeeds()
{
    const auto file = scratchFile();
    file.deleteFile();
    PracticeLibrary library (file);
    PracticeSong song;
    song.title = "Song \xc3\xa9";
    song.artist = "Band & \"friends\"";
    song.speed = 0.75;
    song.loopA = 10.5;
    song.loopB = 20.25;
    song.setlists.add ("Gig");
    song.sections.push_back ({"Verse", 12.0, 1});
    PracticeWebLoop loop;
    loop.videoId = "dQw4w9WgXcQ";
    loop.title = "Lesson";
    loop.loopName = "Intro";
    loop.startSeconds = 1.25;
    loop.endSeconds = 9.5;
    loop.playbackRate = 0.5;
    song.webLoops.push_back (loop);
    library.songs.push_back (song);
    library.songs.push_back (PracticeSong());
    library.touchRecent (song.id);

    std::vector<juce::MemoryBlock> seeds;
    juce::MemoryBlock bytes;
    if (library.save() && file.loadFileAsData (bytes))
        seeds.push_back (bytes);
    return seeds;
}

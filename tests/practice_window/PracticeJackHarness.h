#pragma once

#include "PracticeWindowHarness.h"

#include "engine/AudioEngine.h"
#include "engine/JackTestClient.h"

#include <algorithm>
#include <vector>

// The Practice window over the real audio engine, whose device is the test's own JACK client.
class PracticeJackTest : public PracticeWindowTest
{
protected:
    tonvik::test::JackTestClient interface {
        220.0f, 0.0f
    };
    AudioEngine engine;
};

namespace practice_jack
{
// The pitch of the tracks the tests write.
constexpr float toneHz = 441.0f;

// The same tone in another container (aiff, flac, mp3, ogg, m4a), made with the Debian tools the
// project installs; no file when the tool fails.
inline juce::File convert (const juce::File& wav, const juce::String& extension)
{
    const auto run = [] (const juce::StringArray& command)
    {
        juce::ChildProcess process;
        return process.start (command) && process.waitForProcessToFinish (30000) &&
               process.getExitCode() == 0;
    };
    const auto out = wav.withFileExtension (extension);
    const auto in = wav.getFullPathName(), path = out.getFullPathName();
    bool made = false;
    if (extension == "aiff" || extension == "flac")
        made = run ({"sox", in, path});
    else if (extension == "mp3")
        made = run ({"lame", "--quiet", "-b", "192", in, path});
    else if (extension == "ogg")
        made = run ({"ffmpeg", "-loglevel", "error", "-y", "-i", in, "-c:a", "libvorbis", "-q:a", "6", path});
    else
        made = run ({"ffmpeg", "-loglevel", "error", "-y", "-i", in, "-c:a", "aac", "-b:a", "192k", path});
    return made ? out : juce::File();
}

// The median of the frequencies of short windows of the recorded output: a cycle that a loaded
// dummy server skips spoils one window, not the measurement.
inline double recordedFrequency (const tonvik::test::JackTestClient& interface)
{
    const int count = interface.getNumRecorded(), window = 2048;
    std::vector<double> found;
    for (int start = count / 4; start + window <= count; start += window)
        found.push_back (tonvik::test::measuredFrequency (interface.channel (0).data() + start, window,
                                                          interface.getSampleRate()));
    if (found.empty())
        return 0.0;
    std::nth_element (found.begin(), found.begin() + (long)found.size() / 2, found.end());
    return found[found.size() / 2];
}
} // namespace practice_jack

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

// The frequency of the recorded output from the median of its periods (the spans between rising
// zero crossings, placed between samples): a cycle that a loaded dummy server skips shifts the
// phase once and spoils one period, where it spoiled a whole window of a count of crossings, and
// a few skips could move the median of five windows.
inline double recordedFrequency (const tonvik::test::JackTestClient& interface)
{
    const int count = interface.getNumRecorded();
    const auto* samples = interface.channel (0).data();
    std::vector<double> periods;
    double previous = -1.0;
    for (int i = count / 4 + 1; i < count; ++i)
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
        {
            const auto crossing = (i - 1) + (double)samples[i - 1] / ((double)samples[i - 1] - samples[i]);
            if (previous >= 0.0)
                periods.push_back (crossing - previous);
            previous = crossing;
        }
    if (periods.empty())
        return 0.0;
    std::nth_element (periods.begin(), periods.begin() + (long)periods.size() / 2, periods.end());
    return interface.getSampleRate() / periods[periods.size() / 2];
}
} // namespace practice_jack

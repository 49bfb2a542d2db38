// Backing-track render time and peak memory against the soundstretch and rubberband command
// lines on the same stereo 44.1 kHz track and settings. Every render runs as its own process so
// that each side's peak memory (ru_maxrss) is its own; the rounds alternate the sides after a
// warm-up. The bare cost is the plain decode (speed 1, key 0) of the same file. Like the command
// lines, Tonvik's child decodes, renders and writes a 16-bit WAV; its figure is given twice: the
// render itself, timed inside the child, and the child's whole run, which is what the ratios
// against soundstretch and rubberband (per round: min/median/max) compare.
//
//   bench_PracticeRenderBench                          five-minute track, three rounds
//   bench_PracticeRenderBench --benchmark_min_time=..  (as CTest runs it) a 20 s track, one round
#include "BenchFigures.h"
#include "practice/PracticePlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
// The zero defaults stand for a tool that is not installed: its Run is never filled in, so its
// table columns print 0 and no ratio is taken from it.
struct Run
{
    double seconds = 0.0;
    long peakKilobytes = 0;
    bool ok = false;
};

// Starts the command, waits for it and reads its wall time and peak resident memory; its
// standard output goes to the given file, or nowhere.
Run runProcess (const std::vector<std::string>& command, const std::string& outputFile = "/dev/null")
{
    // The pointers refer straight into the caller's strings, which must therefore live until the
    // exec. Building the array before the fork leaves the child only file descriptors to set up.
    // The const_cast is there because execvp takes pointers to non-const char.
    std::vector<char*> argv;
    for (const auto& part : command)
        argv.push_back (const_cast<char*> (part.c_str()));
    // execvp finds the end of the arguments by this null entry.
    argv.push_back (nullptr);

    // Started before the fork, so creating the process and loading the program count towards the
    // time.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        // O_TRUNC drops what an earlier run left in the file, so a reader finds this run's output
        // alone. If execvp returns, it has failed; _exit then ends the child with 127 without
        // running the exit handlers copied from the parent.
        const int output = ::open (outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int devNull = ::open ("/dev/null", O_WRONLY);
        ::dup2 (output, 1);
        ::dup2 (devNull, 2);
        ::execvp (argv[0], argv.data());
        ::_exit (127);
    }
    int status = 0;
    // wait4 fills in the usage of the child it reaps, whereas getrusage with RUSAGE_CHILDREN would
    // give the largest peak of all children so far and mix the sides.
    rusage usage{};
    ::wait4 (pid, &status, 0, &usage);
    Run run;
    run.seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    run.peakKilobytes = usage.ru_maxrss;
    // Death by a signal counts as failure, as does any non-zero exit code, including the 127 of a
    // command that could not be started.
    run.ok = WIFEXITED (status) && WEXITSTATUS (status) == 0;
    return run;
}

// Synthesises the input: a three-note chord plus short noise bursts. The fixed random seed makes
// the samples the same on every run. Blocks last one second, so whole blocks fill the track
// exactly: 20 s is 882000 frames in 20 blocks.
bool writeTrack (const juce::File& file, int seconds)
{
    const int frames = 44100 * seconds;
    juce::WavAudioFormat wav;
    // The writer takes over the released stream. Its destructor completes the WAV header, so the
    // file is ready for other processes only after this method has returned.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), 44100.0, 2, 16, {}, 0));
    if (writer == nullptr)
        return false;
    juce::Random random (3);
    juce::AudioBuffer<float> block (2, 44100);
    for (int done = 0; done < frames; done += block.getNumSamples())
    {
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            // Time counts from the start of the track, not of the block, so the sines run on
            // without a jump at block borders.
            const float t = (float)(done + i) / 44100.0f;
            const float chord = 0.2f * std::sin (6.2831855f * 110.0f * t) +
                                0.15f * std::sin (6.2831855f * 164.8f * t) +
                                0.1f * std::sin (6.2831855f * 220.0f * t * (1.0f + 0.001f * std::sin (t)));
            // A 20 ms burst, about 882 frames, every half second, within ±0.25. With the chord's
            // peak of at most 0.45 the sum stays below 0.7, so nothing clips at 16 bits.
            const float beat = std::fmod (t, 0.5f) < 0.02f ? 0.5f * (random.nextFloat() - 0.5f) : 0.0f;
            block.setSample (0, i, chord + beat);
            // A quieter chord and an inverted burst make the channels differ, so the track is not
            // mono in two copies.
            block.setSample (1, i, 0.8f * chord - beat);
        }
        if (!writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples()))
            return false;
    }
    return true;
}

// Child mode: one render of the file written as a WAV, the render's own time on stdout.
int renderOnce (const juce::File& file, double speed, int semitones, const juce::File& output)
{
    std::atomic<bool> cancel{false};
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto clip = PracticePlayer::decode (file, speed, semitones, cancel);
    // Taken before the WAV is written, so the printed figure covers decode and render alone; the
    // parent's wall time covers the rest.
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    if (clip == nullptr || clip->error.isNotEmpty())
        return 1;
    // A JUCE file output stream appends to an existing file, so the previous round's result has to
    // go first.
    output.deleteFile();
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        output.createOutputStream().release(), clip->sampleRate, 2, 16, {}, 0));
    if (writer == nullptr ||
        !writer->writeFromAudioSampleBuffer (clip->buffer, 0, clip->buffer.getNumSamples()))
        return 1;
    std::printf ("%.3f\n", seconds);
    return 0;
}

struct Setting
{
    const char* name;
    double speed;
    int semitones;
};

// Takes a copy because it sorts. An even count gives the upper of the two middle values: 1, 2, 3,
// 4 gives 3. An empty list gives 0.
double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}
} // namespace

// The program plays both parts: the parent makes the track and prints the figures, and starts this
// same executable with --render for each Tonvik run. That case must be handled first, or a child
// would build a track and start children of its own.
int main (int argc, char** argv)
{
    if (argc == 6 && juce::String (argv[1]) == "--render")
        return renderOnce (juce::File (argv[2]), juce::String (argv[3]).getDoubleValue(),
                           juce::String (argv[4]).getIntValue(), juce::File (argv[5]));

    bool brief = false;
    for (int i = 1; i < argc; ++i)
        brief = brief || juce::String (argv[i]).startsWith ("--benchmark_min_time");
    const int trackSeconds = brief ? 20 : 300;
    const int rounds = brief ? 1 : 3;

    // Deletes the track when main ends. The two files named after it below are not covered and are
    // removed by hand.
    juce::TemporaryFile temporary (".wav");
    const auto track = temporary.getFile();
    if (!writeTrack (track, trackSeconds))
        return 1;
    const auto self =
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
    const auto input = track.getFullPathName().toStdString();
    const auto output = (track.getFullPathName() + ".out.wav").toStdString();
    const auto renderTimeFile = (track.getFullPathName() + ".seconds").toStdString();
    // "command -v" is built into the shell, hence the sh; it exits with 0 only if the tool is
    // found.
    const bool haveSoundstretch = runProcess ({"sh", "-c", "command -v soundstretch"}).ok;
    const bool haveRubberband = runProcess ({"sh", "-c", "command -v rubberband"}).ok;

    const Setting settings[] = {{"speed 0.75", 0.75, 0},
                                {"speed 0.5", 0.5, 0},
                                {"key +3", 1.0, 3},
                                {"key -3", 1.0, -3},
                                {"key +5", 1.0, 5}};
    std::vector<std::pair<std::string, std::vector<double>>> ratioLines;
    const double n = 44100.0 * trackSeconds;
    std::printf ("Practice render of a %d s stereo 44.1 kHz track, %d round(s); medians\n", trackSeconds,
                 rounds);
    std::printf (
        "tonvik render: the render in the process (what a tempo change waits for); tonvik process:\n"
        "the whole process run, start-up, file reading and exit included, as for the command lines\n");
    std::printf ("%-11s %9s %10s %9s %12s %10s %12s %8s %10s %10s %10s\n", "setting", "render s", "process s",
                 "tonvik MB", "soundstr s", "sst MB", "rubberband s", "rb MB", "render/sst", "proc/sst",
                 "formula MB");

    // A single run, not a median. Its peak is also the baseline of the "formula MB" column.
    const auto bare = runProcess ({self, "--render", input, "1", "0", output});
    for (const auto& setting : settings)
    {
        const auto speedText = juce::String (setting.speed).toStdString();
        const auto keyText = juce::String (setting.semitones).toStdString();
        // The tools state speed differently: 0.75 is a tempo change of -25 percent for
        // soundstretch and a time ratio of 1.333 for rubberband.
        const auto tempoPercent = juce::String ((setting.speed - 1.0) * 100.0).toStdString();
        const auto timeRatio = juce::String (1.0 / setting.speed).toStdString();
        std::vector<double> tonvik, tonvikRender, soundstretch, rubberband, againstSoundstretch,
            againstRubberband;
        long tonvikPeak = 0, soundstretchPeak = 0, rubberbandPeak = 0;
        for (int round = -1; round < rounds; ++round) // round -1 warms every side up
        {
            const auto ours =
                runProcess ({self, "--render", input, speedText, keyText, output}, renderTimeFile);
            Run theirs, rb;
            if (haveSoundstretch)
                theirs = runProcess (
                    {"soundstretch", input, output, "-tempo=" + tempoPercent, "-pitch=" + keyText});
            if (haveRubberband)
                rb = runProcess ({"rubberband", "-t", timeRatio, "-p", keyText, input, output});
            if (round < 0)
                continue;
            // Both times come from the same round, so a load that lasts through the round weighs
            // on both sides of the ratio.
            if (haveSoundstretch && theirs.seconds > 0.0)
                againstSoundstretch.push_back (ours.seconds / theirs.seconds);
            if (haveRubberband && rb.seconds > 0.0)
                againstRubberband.push_back (ours.seconds / rb.seconds);
            tonvik.push_back (ours.seconds);
            // Must be read within the round, as the next child truncates the file.
            tonvikRender.push_back (juce::File (renderTimeFile).loadFileAsString().getDoubleValue());
            soundstretch.push_back (theirs.seconds);
            rubberband.push_back (rb.seconds);
            tonvikPeak = std::max (tonvikPeak, ours.peakKilobytes);
            soundstretchPeak = std::max (soundstretchPeak, theirs.peakKilobytes);
            rubberbandPeak = std::max (rubberbandPeak, rb.peakKilobytes);
        }

        // Peak of the render itself: decoded plus resampled, or resampled plus output and weights.
        const double ratio = std::pow (2.0, setting.semitones / 12.0);
        // Frames per channel: m after resampling, t in the output. For 300 s, n is 13230000; key
        // +3 has ratio 1.189 and m near 11125000, while speed 0.5 gives t = 26460000.
        const double m = std::floor (n / ratio), t = std::floor (n / setting.speed);
        // Two floats per stereo frame, and in the second case a third per output frame for the
        // weight. At speed 0.5 and key 0 that is 4n against 8n, so the second case decides.
        const double formulaFloats = std::max (2 * n + 2 * m, 2 * m + 3 * t);
        // The bare run's peak already holds the decoded track, so its 2n floats are taken off
        // again to leave the process's fixed share. For 300 s they are about 101 MB.
        const double formulaMB =
            formulaFloats * 4.0 / 1048576.0 + bare.peakKilobytes / 1024.0 - 2 * n * 4.0 / 1048576.0;
        // The zero also guards the two ratio columns below from a division by zero. Those columns
        // divide medians, unlike the per-round ratios gathered for the end.
        const double sst = haveSoundstretch ? median (soundstretch) : 0.0;
        std::printf ("%-11s %9.3f %10.3f %9.1f %12.3f %10.1f %12.3f %8.1f %10.2f %10.2f %10.1f\n",
                     setting.name, median (tonvikRender), median (tonvik), tonvikPeak / 1024.0, sst,
                     soundstretchPeak / 1024.0, median (rubberband), rubberbandPeak / 1024.0,
                     sst > 0.0 ? median (tonvikRender) / sst : 0.0, sst > 0.0 ? median (tonvik) / sst : 0.0,
                     formulaMB);
        ratioLines.emplace_back (std::string ("Render process / soundstretch, ") + setting.name,
                                 againstSoundstretch);
        ratioLines.emplace_back (std::string ("Render process / rubberband, ") + setting.name,
                                 againstRubberband);
    }
    // Held back until now so that these lines do not break up the table.
    for (const auto& [label, ratios] : ratioLines)
        benchfigures::printRatio (label, ratios);
    std::printf ("bare decode (speed 1, key 0): %.3f s, %.1f MB\n", bare.seconds,
                 bare.peakKilobytes / 1024.0);
    juce::File (output).deleteFile();
    juce::File (renderTimeFile).deleteFile();
    return 0;
}

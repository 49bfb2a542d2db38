#pragma once

#include "audio_bus/AuxSource.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

// The formats a practice track may have; the render, the waveform view and the take recorder
// all read through this one list.
void registerPracticeAudioFormats (juce::AudioFormatManager& formats);

// The Practice backing-track player: renders a whole track once per tempo or key change on a
// detached thread, then plays the rendered clip as the audio engine's fourth aux source.
//
// Clips cross to the audio thread through two single-producer pointer slots: the message thread
// puts new clips into `incoming` and frees used ones from `retired`; the audio thread never
// allocates or frees one. Every position exchanged with the message thread is in seconds of the
// source track, whatever the tempo of the clip.
class PracticePlayer : public AuxSource
{
public:
    struct Clip
    {
        juce::AudioBuffer<float> buffer; // 2 channels, or empty when the render failed
        double sampleRate = 44100.0;
        double sourceSeconds = 0.0;
        double speed = 1.0;
        juce::String error;
    };

    struct Request
    {
        juce::File file;
        double speed = 1.0;
        int semitones = 0;
    };

    // Shared by the player and one render thread; the thread writes `clip` before `done`.
    struct JobState
    {
        std::atomic<bool> cancel{false};
        std::atomic<bool> done{false};
        std::unique_ptr<Clip> clip;
    };

    static constexpr int blockSamples = 16384;
    static constexpr double minimumSpeed = 0.5, maximumSpeed = 1.5;
    static constexpr int maximumSemitones = 12;

    PracticePlayer() = default;
    ~PracticePlayer() override;

    // Any thread. No clip when cancelled; a clip with `error` set when the file cannot be used.
    static std::unique_ptr<Clip> decode (const juce::File& file, double speed, int semitones,
                                         const std::atomic<bool>& cancel);

    // Message thread: the render jobs.
    bool startJob (const Request& request);
    void abandonJob();
    void reapAbandonedJobs();

    // Message thread: the Practice window's controls.
    void load (const juce::File& file, double speed, int semitones);
    void unload();
    // True when a render finished or a waiting one failed to start: look at error and duration.
    bool poll();
    void setLoop (double startSeconds, double endSeconds, bool loopOn);

    void prepare (double sampleRate, int maximumBlockSize, int numChannels) override;
    void mixInto (float* const* channels, int numChannels, int numSamples,
                  const Transport& transport) override;

    // Read by the engine's block after the aux mix: the monitor channels (ended by a null
    // entry) and whether the player produced audio in this block.
    const float* const* getMonitorChannels() const { return monitorChannels.data(); }
    int getNumMonitorChannels() const { return monitor.getNumChannels(); }
    bool producedAudio() const { return hasOutput; }

    std::atomic<bool> playing{false};
    bool loading = false;
    juce::String error;
    std::atomic<double> durationSeconds{0.0};
    // Sample rate of the loaded source track (message thread): positions within two of its
    // samples of the duration count as the end.
    double sourceSampleRate = 44100.0;
    // A stretched clip ends a fraction of a sample short of the source length, so "at the end"
    // allows two source samples. Message thread.
    bool atEnd() const
    {
        return positionSeconds.load() >= durationSeconds.load() - 2.0 / juce::jmax (sourceSampleRate, 1.0);
    }
    std::atomic<double> positionSeconds{0.0};
    std::atomic<double> seekSeconds{-1.0};
    std::atomic<double> loopStartSeconds{0.0};
    std::atomic<double> loopEndSeconds{0.0};
    std::atomic<bool> looping{false};
    std::atomic<float> gain{0.7f};

    std::shared_ptr<JobState> job;
    std::vector<std::shared_ptr<JobState>> abandonedJobs;
    std::unique_ptr<Request> pendingRequest;

    // What the player added to the first two output channels in the current block.
    juce::AudioBuffer<float> monitor;
    bool hasOutput = false;
    double deviceSampleRate = 44100.0;

    static inline const juce::String startFailedText{
        "Could not start loading this track. Close other programs and try again."};

private:
    void putIncoming (std::unique_ptr<Clip> clip);
    void freeRetired();
    void startRequest (const Request& request);

    std::atomic<Clip*> incoming{nullptr};
    std::atomic<Clip*> retired{nullptr};
    Clip* current = nullptr; // audio thread only
    double clipPosition = 0.0;
    bool monitorWritten = false;
    std::array<const float*, 3> monitorChannels{};

    JUCE_DECLARE_NON_COPYABLE (PracticePlayer)
};

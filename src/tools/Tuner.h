#pragma once

#include "tools/BufferGuard.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <vector>

// The chromatic tuner: the audio thread decimates the guitar input into a lock-free ring and adds
// the reference drone; the panel's timer runs the YIN analysis on the message thread and reads
// the published note, cents and frequency.
class Tuner
{
public:
    static constexpr int ringSize = 8192;
    static constexpr int frameSize = 4096;
    // New samples between two analyses at the least: the frames overlap, so a note is read as
    // soon as the newest part of a frame holds it.
    static constexpr int hopSize = 256;

    // The thread that starts the device, before the device callback runs.
    void prepare (double sampleRate);
    void reset();

    // Audio thread, lock-free: averages groups of samples into the ring; a full ring drops, and
    // the first sample kept after a drop is marked so that no frame joins audio across the loss.
    void pushSamples (const float* samples, int numSamples) noexcept;
    // Audio thread: input was lost before the next block (the device reported an overrun).
    void markInputLoss() noexcept;
    // Audio thread: adds the reference drone to every non-null channel while it is on or fading.
    void mixTone (float* const* channels, int numChannels, int numSamples) noexcept;

    int availableSamples() const;
    bool beginRead();
    void endRead();

    // Message thread: one analysis step over the newest frame, when a full frame is unread.
    void analyse();
    float detectYin (const float* samples, int numSamples, float* aperiodicity) const;
    bool mapFrequency (float hz, int& note, float& cents) const;

    float getA4Hz() const { return a4.load(); }
    float getCentOffset() const { return centOffset.load(); }
    float getFrequencyHz() const { return frequency.load(); }
    float getCents() const { return cents.load(); }
    int getMidiNote() const { return midiNote.load(); }
    int getToneMidi() const { return toneNote.load(); }
    bool hasDetection() const { return detected.load(); }
    bool isToneEnabled() const { return toneEnabled.load(); }
    bool isInTune() const { return detected.load() && std::abs (cents.load()) <= 5.0f; }

    void setA4Hz (float hz) { a4.store (juce::jlimit (415.0f, 466.0f, hz)); }
    void setCentOffset (float value) { centOffset.store (juce::jlimit (-50.0f, 50.0f, value)); }
    void setToneEnabled (bool on) { toneEnabled.store (on); }
    void setToneMidi (int note) { toneNote.store (juce::jlimit (0, 127, note)); }
    float midiToHz (int note) const;

    static const char* getNoteName (int note);
    static int getNoteOctave (int note);

    int getDecimationFactor() const { return decimation; }
    double getAnalysisRate() const { return analysisRate; }
    // The decimated input as written, slot by slot (for tests of what the engine feeds).
    const std::vector<float>& getRing() const { return ring; }

private:
    void prepareAnalysisFrame();
    void miss (int newSamples);

    double deviceRate = 48000.0;
    double analysisRate = 48000.0;
    int decimation = 1;
    int decimationCount = 0;
    float decimationSum = 0.0f;
    bool droppedSinceLastWrite = false;
    std::vector<float> ring, frame;
    // Per ring slot: samples were lost just before this one (written with the slot's sample).
    std::vector<std::uint8_t> lossBefore;
    mutable std::vector<float> difference;
    std::atomic<int> writeIndex{0}, readIndex{0};
    BufferGuard guard;

    std::atomic<float> a4{440.0f}, centOffset{0.0f};
    std::atomic<float> frequency{0.0f}, cents{0.0f};
    std::atomic<int> midiNote{-1};
    std::atomic<bool> detected{false};
    std::atomic<bool> toneEnabled{false};
    std::atomic<int> toneNote{69};
    int missedSamples = 0;
    float previousHz = 0.0f;
    // Samples of the last frame still held for the next one (message thread).
    int keptSamples = 0;
    int heldNote = -1;
    float smoothedCents = 0.0f;
    double tonePhase = 0.0;
    float toneGain = 0.0f;
};

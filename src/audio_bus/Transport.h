#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

// The application's one musical clock: tempo, metre, a playing flag and the running position.
// It is the play head of every hosted plug-in and is read by the aux sources on the audio thread;
// every field is its own atomic, so any thread may call anything without a lock. Only one caller
// at a time may advance it (the audio callback, or an offline render on its own instance).
class Transport : public juce::AudioPlayHead
{
public:
    ~Transport() override = default;

    juce::Optional<PositionInfo> getPosition() const override;

    // Stores the device rate and restarts the position at 0 (every device start).
    void prepare (double newSampleRate);
    void rewind();

    void setBpm (double newBpm); // clamped to 40..300
    double getBpm() const { return bpm.load(); }

    // Numerator clamped to 1..12; the denominator is 8 only when exactly 8 is given, else 4.
    void setTimeSignature (int numerator, int newDenominator);
    // Numerator clamped to 1..12 with the denominator reset to 4.
    void setBeatsPerBar (int numerator);
    int getBeatsPerBar() const { return beatsPerBar.load(); }
    int getTimeSignatureDenominator() const { return denominator.load(); }

    double getPpqPerBeat() const;
    double getPpqPerBar() const;
    // Whole quarter notes per bar, truncated and at least 1 (7/8 gives 3).
    int getQuarterNotesPerBar() const;

    void setPlaying (bool shouldPlay) { playing.store (shouldPlay); }
    bool isPlaying() const { return playing.load(); }

    // Moves the position on by one block; nothing while stopped or before the first prepare.
    void advance (int numSamples);
    double getPpqPosition() const { return ppqPosition.load(); }

    static constexpr double minimumBpm = 40.0;
    static constexpr double maximumBpm = 300.0;
    static constexpr int maximumBeatsPerBar = 12;

private:
    std::atomic<double> bpm{120.0};
    std::atomic<int32_t> beatsPerBar{4};
    std::atomic<int32_t> denominator{4};
    std::atomic<bool> playing{true};
    std::atomic<double> sampleRate{0.0};
    std::atomic<double> ppqPosition{0.0};
    std::atomic<int64_t> samplePosition{0};
};

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <memory>
#include <utility>
#include <vector>

// The sampled drum voice of the metronome's kit sound and the Jam's drums: five sets of eight
// instruments with one to three takes each, up to 48 overlapping hits with sample-exact starts.
// prepare runs while no audio block is processed; everything else runs on the audio thread and
// neither allocates nor locks.
class SampledDrumKit
{
public:
    // A fixed underlying type makes any int a value, which the lookups refuse when out of range.
    enum Instrument : int
    {
        kick,
        snare,
        closedHat,
        ride,
        crash,
        openHat,
        highTom,
        floorTom
    };

    static constexpr int numSets = 5;
    static constexpr int numInstruments = 8;
    static constexpr int maxTakes = 3;
    static constexpr int numVoices = 48;

    // Finds an embedded WAV by resource name ("kick_01_wav"); null when there is none. Tests
    // replace it to leave takes out.
    using ResourceLookup = const char* (*)(const char* resourceName, int& dataSizeInBytes);
    static void setResourceLookup (ResourceLookup lookup);
    static ResourceLookup defaultResourceLookup();

    SampledDrumKit();

    // Decodes the takes for a rate on a thread of their own, so that the first prepare at that
    // rate (the audio device's start) finds them decoded or waits only for the rest.
    static void buildBankAhead (double sampleRate);

    void prepare (double sampleRate);
    bool isReady() const noexcept;
    void setKit (int set) noexcept;
    int getKit() const noexcept { return currentSet; }
    void reset() noexcept;
    void trigger (Instrument instrument, int sampleOffset, float velocity, bool lowerTom) noexcept;
    void mixInto (float* const* channels, int numChannels, int numSamples, float gain, float pan,
                  int startSample) noexcept;
    // The whole block at the centre, hits placed by their trigger offsets.
    void renderInto (float* const* channels, int numChannels, int numSamples, float gain) noexcept
    {
        mixInto (channels, numChannels, numSamples, gain, 0.0f, 0);
    }

    // Resource-name prefix and take count of an instrument in a set; set 4 answers with the set
    // it borrows from. Empty and 0 outside the table.
    static std::pair<juce::String, int> sourceFor (int set, Instrument instrument);
    static int takeCount (int set, Instrument instrument) noexcept;

    // For tests: the samples of a slot (take index 0 ... 2), and the number of sounding voices.
    const std::vector<float>& getTake (int set, Instrument instrument, int take, bool lowerTom = false) const;
    int getNumSoundingVoices() const noexcept;

private:
    struct Voice
    {
        const std::vector<float>* buffer = nullptr;
        int position = 0;
        float velocity = 1.0f;
        float panOffset = 0.0f;
        int instrument = 0;
        int stopAt = -1;
    };

    // The decoded takes of all sets at one rate, shared by every kit prepared at that rate.
    struct Bank;
    static std::shared_ptr<const Bank> bankFor (double sampleRate);
    static std::shared_ptr<const Bank> buildBank (double sampleRate, ResourceLookup lookup);
    const std::vector<float>& takeOf (int set, int instrument, int take) const noexcept;
    const std::vector<float>& lowerTomOf (int set, int take) const noexcept;

    std::shared_ptr<const Bank> bank;
    std::array<int, numInstruments> roundRobin{};
    std::array<Voice, numVoices> voices;
    int currentSet = 0;
    int stealCounter = 0;
    int fadeSamples = 144;
};

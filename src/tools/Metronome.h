#pragma once

#include "audio_bus/AuxSource.h"
#include "tools/SampledDrumKit.h"

#include <atomic>
#include <vector>

// The click: the first aux source. Beats fall on the exact sample at which the Transport's
// quarter-note position reaches them; the first beat of the bar (and the fourth in 6/8) is
// accented, swing adds offbeats, and during the Jam's count-in the grid is anchored where the
// count-in began and every beat plays the fixed count-in sound.
class Metronome : public AuxSource
{
public:
    enum Sound
    {
        click,
        drums,
        wood,
        cowbell,
        rockKit
    };

    static juce::String getSoundName (Sound sound);

    // Message thread.
    void setClickEnabled (bool on, bool restart);
    bool isClickEnabled() const { return clickOn.load(); }
    void setBeatFollowEnabled (bool on);
    bool isBeatFollowEnabled() const { return beatFollow.load(); }
    bool isBeatDisplayActive() const { return clickOn.load() || beatFollow.load(); }
    void setClickMuted (bool muted) { clickMuted.store (muted); }
    bool isClickMuted() const { return clickMuted.load(); }
    void setLevelDb (float db);
    float getLevelDb() const;
    void setPan (float newPan) { pan.store (juce::jlimit (-1.0f, 1.0f, newPan)); }
    float getPan() const { return pan.load(); }
    void setShuffleEnabled (bool on) { swing.store (on); }
    bool isShuffleEnabled() const { return swing.load(); }
    void setCountInBars (int bars) { countInBars.store (juce::jlimit (0, 2, bars)); }
    int getCountInBars() const { return countInBars.load(); }
    void setSound (Sound newSound) { sound.store (juce::jlimit (0, 4, (int)newSound)); }
    Sound getSound() const { return (Sound)sound.load(); }
    int getCurrentBeat() const { return currentBeat.load(); }
    void resetPosition();

    void prepare (double sampleRate, int maximumBlockSize, int numChannels) override;
    void mixInto (float* const* channels, int numChannels, int numSamples,
                  const Transport& transport) override;

    // Written by the engine's audio block every block, from the Jam recorder's count-in report:
    // the leading samples of the block that belong to the count-in, whether it counts in at all,
    // and whether its count-in began in this block.
    int looperCountInOffset = 0;
    bool looperReportedOffset = false;
    bool looperCountInStarted = false;

private:
    struct TablePair
    {
        std::vector<float> accent, normal;
    };

    void buildTables();
    void mixVoices (float* const* channels, int numChannels, int start, int count, float level,
                    float panPosition, int soundIndex) noexcept;
    void silenceVoices() noexcept;

    std::atomic<bool> clickOn{false}, beatFollow{false}, clickMuted{false}, swing{false};
    std::atomic<int> countInBars{0}, sound{drums}, currentBeat{-1};
    std::atomic<float> level{0.2511886f}, pan{0.0f};
    std::atomic<bool> resetRequested{false}, restartRequested{false};

    double sampleRate = 0.0;
    int tableLength = 0;
    TablePair tables[5];
    SampledDrumKit kit;
    int lastSound = -1;

    const std::vector<float>* clickTable = nullptr;
    int clickPosition = 0;
    float clickGain = 1.0f;
    bool countInActive = false;
    int countInPosition = 0;

    double jamAnchor = 0.0;
    bool jamAnchored = false;
    double clickAnchor = 0.0;
    bool clickAnchorValid = false;
};

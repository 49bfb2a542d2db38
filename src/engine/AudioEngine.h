#pragma once

#include "audio_bus/AuxMixer.h"
#include "audio_bus/SpectrumTap.h"
#include "audio_bus/Transport.h"
#include "engine/rig/PluginChain.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <memory>

class AudioRecorder;
class Metronome;
class MidiManager;
class PracticePlayer;
class RiffRecorder;
class TimerChime;
class Tuner;

// The application's one audio engine: it owns the audio device manager and is its callback, the
// guitar and keys rigs, the transport, the MIDI hub, the tools, the looper, the Practice player,
// the chime, the spectrum tap and the aux mixer. Gains cross to the audio thread as linear
// factors in single atomics; the audio block takes no lock, allocates nothing and never waits.
//
// It also remembers the interface the user chose in the profile's audio_settings.xml, and keeps
// that choice while the device layer falls back to another device.
class AudioEngine : public juce::AudioIODeviceCallback,
                    public juce::ChangeBroadcaster,
                    public juce::ChangeListener
{
public:
    AudioEngine();
    ~AudioEngine() override;

    // Registers the aux sources (once per engine), starts MIDI, becomes the device callback and
    // opens the device from the settings file. A second call does nothing.
    void initialise();
    // Lists the audio devices of every device type now (JACK's listing opens a client of its
    // own), so that initialise finds them listed; nothing once initialised.
    void listDevicesAhead();
    // Saves the settings, removes the callback, stops MIDI, closes the device and releases every
    // plug-in. The destructor calls it.
    void shutdown();

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;
    void audioDeviceError (const juce::String& errorMessage) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    juce::AudioDeviceManager& getDeviceManager() { return deviceManager; }
    PluginChain& getPluginChain() { return guitarChain; }
    Transport& getTransport() { return transport; }
    Metronome& getMetronome() { return metronome; }
    Tuner& getTuner() { return tuner; }
    AudioRecorder& getAudioRecorder() { return audioRecorder; }
    RiffRecorder& getRiffRecorder() { return riffRecorder; }

    // Decibels; -100 dB and below give silence. Any thread; heard from the next block.
    void setInputGain (float decibels);
    void setGuitarGain (float decibels);
    void setInstrumentGain (float decibels);
    void setOutputGain (float decibels);
    static float gainFactor (float decibels);

    void setGuitarBypassed (bool shouldBypass);
    // Clears both latency-alignment delay lines before the next block (any thread).
    void requestAlignmentReset() { delayResetRequested.store (true); }
    void setInstrumentEnabled (bool shouldBeEnabled);
    void setOutputMuted (bool shouldMute) { outputMuted.store (shouldMute); }
    bool isOutputMuted() const { return outputMuted.load(); }
    void setTunerMuteActive (bool shouldMute) { tunerMuteActive.store (shouldMute); }
    bool isTunerMuteActive() const { return tunerMuteActive.load(); }

    // Peaks of the last block: inputs before the input gain, outputs as sent to the device.
    float getInputLevel (int channel) const;
    float getOutputLevel (int channel) const;
    int getActiveInputChannelCount() const { return activeInputChannels.load(); }
    int getActiveOutputChannelCount() const { return activeOutputChannels.load(); }
    bool isDeviceRunning() const { return deviceRunning.load(); }
    juce::String getAudioDeviceError() const;

    // The chosen device and its settings file (message thread).
    static juce::File getAudioSettingsFile();
    void saveAudioSettings();
    void persistAudioSettings() { saveAudioSettings(); }
    void reloadAudioSettings();
    bool hasChosenAudioDevice();
    bool hasChosenInstrumentInput();
    bool isUsingFallbackDevice();
    bool isChosenDeviceAvailable();
    // The chosen device is not the one playing: a fallback stands in for it, or it closed under
    // the app (a stopped JACK server closes its clients) or never opened.
    bool isChosenDeviceDown();
    juce::String getChosenDeviceName();

    // The settings file is a few hundred bytes; anything far larger is not a device state.
    static constexpr juce::int64 maximumSettingsBytes = 1024 * 1024;
    static constexpr int maximumAlignmentDelay = 32768;

private:
    void reportDeviceError (const juce::String& text);
    void releaseClosedDevice();
    std::unique_ptr<juce::XmlElement> readSettingsFile() const;
    std::unique_ptr<juce::XmlElement> currentStateDocument() const;
    void updateChosenSetup();
    bool isChosenDeviceListed (const juce::XmlElement& document);
    static bool isChosenSetup (const juce::XmlElement& document, const juce::String& typeName,
                               const juce::AudioDeviceManager::AudioDeviceSetup& setup);
    static void alignBlock (juce::AudioBuffer<float>& buffer, juce::AudioBuffer<float>& delayLine,
                            int& writePosition, int numSamples, int delay) noexcept;

    juce::AudioDeviceManager deviceManager;
    std::unique_ptr<juce::XmlElement> chosenSetup;
    juce::String lastStateSignature;
    std::atomic<float> inputGain{1.0f};
    std::atomic<float> outputGain{1.0f};
    std::atomic<float> guitarGain{1.0f};
    std::atomic<bool> guitarBypassed{false};
    std::atomic<float> instrumentGain{1.0f};
    std::atomic<bool> instrumentEnabled{false};
    std::atomic<bool> outputMuted{true};
    std::atomic<bool> deviceRunning{false};
    juce::CriticalSection errorLock;
    juce::String lastDeviceError;
    bool initialised = false;
    bool auxSourcesRegistered = false;
    bool settingsSaveAllowed = false;
    std::atomic<bool> tunerMuteActive{false};
    std::atomic<int32_t> activeInputChannels{0};
    std::atomic<int32_t> activeOutputChannels{0};
    std::array<std::atomic<float>, 2> inputLevels{{0.0f, 0.0f}};
    std::array<std::atomic<float>, 2> outputLevels{{0.0f, 0.0f}};
    juce::AudioBuffer<float> workBuffer, keysBuffer, dryBuffer, guitarDelayLine, keysDelayLine;
    int32_t guitarDelayWritePosition = 0;
    int32_t keysDelayWritePosition = 0;
    std::atomic<bool> delayResetRequested{false};
    // The running device, for its overrun count (audio thread): input lost to an overrun is a
    // join in the tuner's audio.
    std::atomic<juce::AudioIODevice*> runningDevice{nullptr};
    int lastXRunCount = 0;
    juce::MidiBuffer guitarMidi, guitarRoutedMidi, keysRoutedMidi, keysMidi;
    PluginChain guitarChain;

    // The MIDI hub and the sources the engine mixes live in one block of their own, so this
    // header only names them; the references below reach into it.
    struct Sources;
    std::unique_ptr<Sources> sources;

public:
    PluginChain keysChain{true};
    MidiManager& midiManager;

private:
    Transport transport;
    Metronome& metronome;
    AuxMixer auxMixer;
    Tuner& tuner;

public:
    SpectrumTap spectrumTap;

private:
    AudioRecorder& audioRecorder;
    RiffRecorder& riffRecorder;

public:
    PracticePlayer& practicePlayer;
    TimerChime& timerChime;

    JUCE_DECLARE_NON_COPYABLE (AudioEngine)
};

/*
 * Runs the audio device and builds each block: the input passes the guitar rig, the keys rig is
 * rendered from its own MIDI and added, the recorders take the result, then the auxiliary sources
 * are mixed in and the outputs written. Gains and switches reach the callback through atomics,
 * while audioDeviceAboutToStart sizes its buffers beforehand. The rest keeps the chosen device
 * setup apart from the device that happens to be open, so that a fallback does not replace the
 * choice in the settings file.
 */
#include "engine/AudioEngine.h"

#include "core/AtomicFile.h"
#include "core/Log.h"
#include "core/SettingsRoot.h"
#include "core/ThreadContracts.h"
#include "core/XmlFile.h"
#include "controls/MidiManager.h"
#include "jam/RiffRecorder.h"
#include "journal/TimerChime.h"
#include "practice/PracticePlayer.h"
#include "tools/AudioRecorder.h"
#include "tools/Metronome.h"
#include "tools/Tuner.h"

#include <cmath>

namespace
{
// Reserved in each MIDI buffer at device start, so adding events in the callback needs no
// allocation until a block holds more than this.
constexpr int midiReserveBytes = 32768;

// The engine's own flag, and the process-wide one the thread contracts read, change together.
void markDeviceRunning (std::atomic<bool>& flag, bool running)
{
    // Only a real change moves the process-wide count: a device error followed by a stop subtracts
    // one, not two.
    if (flag.exchange (running) != running)
        ThreadContracts::setAudioDeviceRunning (running);
}

float peakOf (const float* samples, int numSamples) noexcept
{
    if (samples == nullptr || numSamples < 1)
        return 0.0f;
    // The peak is the larger magnitude of the two extremes: a block between -0.8 and 0.5 gives
    // 0.8.
    const auto range = juce::FloatVectorOperations::findMinAndMax (samples, numSamples);
    return juce::jmax (std::abs (range.getStart()), std::abs (range.getEnd()));
}

// Sized at device start only; a size change reallocates and zeroes the buffer.
void sizeBuffer (juce::AudioBuffer<float>& buffer, int channels, int samples)
{
    if (buffer.getNumChannels() != channels || buffer.getNumSamples() != samples)
    {
        buffer.setSize (channels, samples, false, true, true);
        buffer.clear();
    }
}

// Device callbacks may arrive on other threads, so the note is written later on the message
// thread; the lambda holds its own copy of the text.
void postNote (const juce::String& text)
{
    juce::MessageManager::callAsync ([text] { CrashReporter::note (text); });
}

// (input name, output name) of a device state document.
std::pair<juce::String, juce::String> chosenDeviceNames (const juce::XmlElement& document)
{
    // A single audioDeviceName stands for both directions; otherwise input and output are named
    // separately.
    const auto single = document.getStringAttribute ("audioDeviceName");
    if (single.isNotEmpty())
        return {single, single};
    return {document.getStringAttribute ("audioInputDeviceName"),
            document.getStringAttribute ("audioOutputDeviceName")};
}

// Identifies the open device by type and names only, so a new sample rate or buffer size does not
// count as a move to another device in updateChosenSetup.
juce::String signatureOf (const juce::XmlElement& document)
{
    const auto names = chosenDeviceNames (document);
    return document.getStringAttribute ("deviceType") + "\n" + names.first + "\n" + names.second;
}

// Writes the shutdown step's time since the previous one, when tracing.
class ShutdownTrace
{
public:
    explicit ShutdownTrace (bool shouldTrace) : tracing (shouldTrace) {}

    void step (const juce::String& what)
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (tracing)
            CrashReporter::note ("Shutdown: " + what + " (" + juce::String (now - last, 1) + " ms)");
        last = now;
    }

private:
    bool tracing;
    double last = juce::Time::getMillisecondCounterHiRes();
};
} // namespace

// Owns the MIDI manager and the sources in one allocation. The engine's members of the same names
// are references into it, so it has to outlive their use.
struct AudioEngine::Sources
{
    MidiManager midiManager;
    Metronome metronome;
    Tuner tuner;
    AudioRecorder audioRecorder;
    RiffRecorder riffRecorder;
    PracticePlayer practicePlayer;
    TimerChime timerChime;
};

// Members initialise in declaration order, so sources must be declared ahead of the references
// bound into it.
AudioEngine::AudioEngine()
    : sources (std::make_unique<Sources>()), midiManager (sources->midiManager),
      metronome (sources->metronome), tuner (sources->tuner), audioRecorder (sources->audioRecorder),
      riffRecorder (sources->riffRecorder), practicePlayer (sources->practicePlayer),
      timerChime (sources->timerChime)
{
    riffRecorder.followTransport (&transport);
}

AudioEngine::~AudioEngine()
{
    shutdown();
}

//==============================================================================
void AudioEngine::initialise()
{
    if (initialised)
        return;

    // Shutdown leaves this flag set, so initialising again does not add the same sources to the
    // mixer twice.
    if (!auxSourcesRegistered)
    {
        auxMixer.addSource (metronome);
        auxMixer.addSource (audioRecorder);
        auxMixer.addSource (riffRecorder);
        auxMixer.addSource (practicePlayer);
        auxMixer.addSource (timerChime);
        auxSourcesRegistered = true;
    }

    guitarChain.setPlayHead (&transport);
    keysChain.setPlayHead (&transport);
    midiManager.start();
    // Attached before the device is opened, so that audioDeviceAboutToStart has sized the buffers
    // by the time the first block arrives.
    deviceManager.addAudioCallback (this);
    deviceManager.addChangeListener (this);
    // Set before the device opens: the callback and listener are attached already, and shutdown
    // has to detach them even when opening fails.
    initialised = true;

    const auto document = readSettingsFile();
    // Used only when no settings document could be read. 128 samples at 48000 Hz make a block of
    // about 2.7 ms. With a document, its own device is tried, and the default device is selected
    // if that fails.
    juce::AudioDeviceManager::AudioDeviceSetup preferred;
    preferred.sampleRate = 48000.0;
    preferred.bufferSize = 128;
    const auto error =
        deviceManager.initialise (1, 2, document.get(), true, {}, document == nullptr ? &preferred : nullptr);
    // A failed start does not enable saving, so it cannot overwrite the stored choice;
    // changeListenerCallback enables it once a device runs.
    if (error.isNotEmpty())
        reportDeviceError (error);
    else
        settingsSaveAllowed = true;
}

void AudioEngine::listDevicesAhead()
{
    // Called for its side effect: the device manager creates and scans its device types on first
    // use, so a later initialise finds the list ready.
    if (!initialised)
        deviceManager.getAvailableDeviceTypes();
}

void AudioEngine::shutdown()
{
    ShutdownTrace trace (initialised || guitarChain.getNumPlugins() > 0 || keysChain.getNumPlugins() > 0);

    if (initialised)
    {
        // The listener goes first, so closing the device triggers no further save. The settings
        // are saved while the device is still open, because saveAudioSettings does nothing without
        // one.
        deviceManager.removeChangeListener (this);
        saveAudioSettings();
        // Once the callback is removed no block is being rendered, which the clearing of the
        // plugin chains below depends on.
        deviceManager.removeAudioCallback (this);
        trace.step ("audio callback removed");
        midiManager.stop();
        trace.step ("MIDI stopped");
        deviceManager.closeAudioDevice();
        trace.step ("audio device closed");
    }

    // The plugins lose their pointer to the transport before they are released. This part also
    // runs when the engine was never initialised, since the chains may hold plugins anyway.
    guitarChain.setPlayHead (nullptr);
    keysChain.setPlayHead (nullptr);
    guitarChain.clear();
    keysChain.clear();
    trace.step ("plugins released");

    initialised = false;
    // Changes nothing if audioDeviceStopped has already lowered the flag.
    markDeviceRunning (deviceRunning, false);
}

//==============================================================================
void AudioEngine::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    if (device == nullptr)
        return;

    const auto inputs = device->getActiveInputChannels().countNumberOfSetBits();
    const auto outputs = device->getActiveOutputChannels().countNumberOfSetBits();
    activeInputChannels.store (inputs);
    activeOutputChannels.store (outputs);

    // At least two channels, because the callback writes channel 1 even for a mono input: 1 in and
    // 2 out give 2, 4 in and 2 out give 4.
    const auto channels = juce::jmax (2, inputs, outputs);
    const auto blockSize = device->getCurrentBufferSizeSamples();
    const auto sampleRate = device->getCurrentSampleRate();

    sizeBuffer (workBuffer, channels, blockSize);
    sizeBuffer (keysBuffer, 2, blockSize);
    sizeBuffer (dryBuffer, channels, blockSize);
    // The line must be longer than the largest delay, or the delayed read position would wrap
    // round onto the sample just written.
    sizeBuffer (guitarDelayLine, 2, blockSize + maximumAlignmentDelay + 1);
    sizeBuffer (keysDelayLine, 2, blockSize + maximumAlignmentDelay + 1);
    // sizeBuffer clears only on a size change, so a restart with the same block size would
    // otherwise play the tail of the last run.
    guitarDelayLine.clear();
    keysDelayLine.clear();
    guitarDelayWritePosition = 0;
    keysDelayWritePosition = 0;

    for (auto* midi : {&guitarMidi, &guitarRoutedMidi, &keysRoutedMidi, &keysMidi})
        midi->ensureSize (midiReserveBytes);

    transport.prepare (sampleRate);
    auxMixer.prepare (sampleRate, blockSize, channels);
    guitarChain.prepare (sampleRate, blockSize, channels);
    keysChain.prepare (sampleRate, blockSize, 2);
    tuner.prepare (sampleRate);
    // Takes the present count as the baseline, so dropouts from before this start are not reported
    // to the tuner as lost input.
    lastXRunCount = device->getXRunCount();
    runningDevice.store (device);
    spectrumTap.sampleRate.store (sampleRate);

    // Raised only after the buffers, chains and sources are prepared.
    markDeviceRunning (deviceRunning, true);
    {
        const juce::ScopedLock lock (errorLock);
        lastDeviceError.clear();
    }

    if (audioRecorder.allocationFailed() || riffRecorder.allocationFailed())
        postNote (juce::String ("Out of memory preparing ") +
                  (audioRecorder.allocationFailed() ? "Recorder " : "") +
                  (riffRecorder.allocationFailed() ? "Jam " : "") +
                  "buffers; previous audio kept, recording paused.");

    sendChangeMessage();
}

void AudioEngine::audioDeviceStopped()
{
    // The device may be deleted after it stops, so the callback must no longer find it here.
    runningDevice.store (nullptr);
    markDeviceRunning (deviceRunning, false);
    sendChangeMessage();
    guitarChain.releaseResources();
    keysChain.releaseResources();
}

void AudioEngine::audioDeviceError (const juce::String& errorMessage)
{
    reportDeviceError (errorMessage);
}

void AudioEngine::reportDeviceError (const juce::String& text)
{
    // The flag and the text are both set before the change message goes out, so a listener that
    // asks for the error finds this one.
    markDeviceRunning (deviceRunning, false);
    {
        const juce::ScopedLock lock (errorLock);
        lastDeviceError = text;
    }
    sendChangeMessage();
    postNote ("Audio device error: " + text);
}

juce::String AudioEngine::getAudioDeviceError() const
{
    // Held while the string is copied for the caller, since a device callback may replace it from
    // another thread.
    const juce::ScopedLock lock (errorLock);
    return lastDeviceError;
}

void AudioEngine::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // A change message alone is no proof of a working device; saving is enabled only while one is
    // open and running.
    if (deviceRunning.load() && deviceManager.getCurrentAudioDevice() != nullptr)
        settingsSaveAllowed = true;
    saveAudioSettings();
}

//==============================================================================
float AudioEngine::gainFactor (float decibels)
{
    // At -100 dB and below the factor is exactly zero, giving true silence.
    if (decibels <= -100.0f)
        return 0.0f;
    // Multiplying by 0.05 divides by 20, the amplitude rule: 0 dB gives 1, -20 dB gives 0.1, and
    // -6 dB about 0.5.
    return std::pow (10.0f, decibels * 0.05f);
}

void AudioEngine::setInputGain (float decibels)
{
    inputGain.store (gainFactor (decibels));
}
void AudioEngine::setGuitarGain (float decibels)
{
    guitarGain.store (gainFactor (decibels));
}
void AudioEngine::setInstrumentGain (float decibels)
{
    instrumentGain.store (gainFactor (decibels));
}
void AudioEngine::setOutputGain (float decibels)
{
    outputGain.store (gainFactor (decibels));
}

void AudioEngine::setGuitarBypassed (bool shouldBypass)
{
    // Setting the same state again must not cut notes that are sounding, so only a real change
    // goes on.
    if (guitarBypassed.exchange (shouldBypass) == shouldBypass)
        return;
    guitarChain.requestMidiPanic();
    // The delay lines are in use by the callback, so it is asked to clear them rather than having
    // them cleared from here.
    delayResetRequested.store (true);
}

void AudioEngine::setInstrumentEnabled (bool shouldBeEnabled)
{
    // The rigs are aligned only while the keys are on, so switching changes the delay, and samples
    // left from before would come out at the wrong time.
    if (instrumentEnabled.exchange (shouldBeEnabled) != shouldBeEnabled)
        delayResetRequested.store (true);
}

float AudioEngine::getInputLevel (int channel) const
{
    // Two channels are metered; another index reads as silence instead of going past the array.
    return channel == 0 || channel == 1 ? inputLevels[(size_t)channel].load() : 0.0f;
}

float AudioEngine::getOutputLevel (int channel) const
{
    return channel == 0 || channel == 1 ? outputLevels[(size_t)channel].load() : 0.0f;
}

//==============================================================================
void AudioEngine::alignBlock (juce::AudioBuffer<float>& buffer, juce::AudioBuffer<float>& delayLine,
                              int& writePosition, int numSamples, int delay) noexcept
{
    // Delays the block in place through a ring: each sample is written at w and replaced by the
    // one written delay samples earlier. The write position lives on between calls, so the end of
    // one block comes out at the start of the next.
    const auto length = delayLine.getNumSamples();
    if (length == 0 || numSamples <= 0)
        return;

    delay = juce::jlimit (0, juce::jmin (length - 1, maximumAlignmentDelay), delay);
    if (buffer.getNumChannels() == 0)
    {
        // No samples to store, but the position still moves on by the length of the block.
        writePosition = (writePosition + numSamples) % length;
        return;
    }

    const auto channels = juce::jmin (2, buffer.getNumChannels());
    auto* line0 = delayLine.getWritePointer (0);
    auto* line1 = delayLine.getWritePointer (1);
    auto* samples0 = buffer.getWritePointer (0);
    auto* samples1 = channels > 1 ? buffer.getWritePointer (1) : nullptr;
    auto w = writePosition;
    for (int i = 0; i < numSamples; ++i)
    {
        // Adding length keeps the left side of % from going negative: with length 1000, w 10 and
        // delay 64 the read position is 946. As the write comes before the read, a delay of 0
        // returns the same sample.
        const auto r = (length + w - delay) % length;
        line0[w] = samples0[i];
        samples0[i] = line0[r];
        if (samples1 != nullptr)
        {
            line1[w] = samples1[i];
            samples1[i] = line1[r];
        }
        if (++w == length)
            w = 0;
    }
    writePosition = w;
}

void AudioEngine::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs,
                                                    float* const* outputs, int numOutputs, int numSamples,
                                                    const juce::AudioIODeviceCallbackContext&)
{
    // Marks this thread for the thread contracts until the callback returns, by whichever path.
    const ThreadContracts::ScopedAudioCallback audioThread;
    // Very small numbers in decaying tails are flushed to zero, as they can slow the processor
    // down sharply.
    const juce::ScopedNoDenormals noDenormals;
    const auto n = numSamples;
    activeInputChannels.store (numInputs);
    activeOutputChannels.store (numOutputs);

    // Before the buffers are sized, or when a block is larger than announced, silence goes out,
    // because growing them here would allocate on the audio thread. The transport does not advance
    // for such a block.
    const auto channels = workBuffer.getNumChannels();
    if (channels == 0 || n > workBuffer.getNumSamples())
    {
        for (int j = 0; j < numOutputs; ++j)
            if (outputs[j] != nullptr)
                juce::FloatVectorOperations::clear (outputs[j], n);
        outputLevels[0].store (0.0f);
        outputLevels[1].store (0.0f);
        return;
    }

    // Input, doubled for a mono device, metered before the input gain.
    for (int j = 0; j < channels; ++j)
    {
        if (j < numInputs && inputs[j] != nullptr)
            workBuffer.copyFrom (j, 0, inputs[j], n);
        else
            workBuffer.clear (j, 0, n);
    }
    // A single input is copied to the second channel so the rig gets it on both sides. Channel 1
    // exists because at least two channels were sized.
    if (numInputs == 1)
        workBuffer.copyFrom (1, 0, workBuffer, 0, 0, n);

    // Judged by the device's inputs, not the work buffer: a mono device shows 0 on the second
    // meter although channel 1 holds a copy.
    const auto level0 = numInputs > 0 ? peakOf (workBuffer.getReadPointer (0), n) : 0.0f;
    const auto level1 = numInputs > 1 ? peakOf (workBuffer.getReadPointer (1), n) : 0.0f;
    inputLevels[0].store (level0);
    inputLevels[1].store (level1);

    // Loaded once per block, so all channels get the same gain even if it is changed meanwhile.
    const auto inGain = inputGain.load();
    for (int j = 0; j < channels; ++j)
        juce::FloatVectorOperations::multiply (workBuffer.getWritePointer (j), inGain, n);

    // A changed count means that samples were lost. The tuner hears of the gap before it is given
    // the samples that follow it.
    if (auto* device = runningDevice.load(); device != nullptr && device->getXRunCount() != lastXRunCount)
    {
        lastXRunCount = device->getXRunCount();
        tuner.markInputLoss();
    }
    // The tuner gets the louder of the first two inputs, after the input gain but before the rig;
    // on a tie it is the first.
    tuner.pushSamples (workBuffer.getReadPointer (level1 > level0 ? 1 : 0), n);

    // The guitar rig.
    guitarMidi.clear();
    guitarRoutedMidi.clear();
    // The panic is requested ahead of process, so the chain can act on it within this block.
    if (midiManager.drain (guitarRoutedMidi))
        guitarChain.requestMidiPanic();

    // A view on the same memory, cut to n samples, since the block may be shorter than the buffer.
    juce::AudioBuffer<float> workView (workBuffer.getArrayOfWritePointers(), channels, n);
    // Read once, so that the processing and the latency reckoning below agree on the state for the
    // whole block.
    const auto bypassed = guitarBypassed.load();
    if (!bypassed)
    {
        guitarChain.process (workView, guitarMidi, &guitarRoutedMidi);
    }
    else if (guitarChain.isMidiPanicRequested())
    {
        // A bypassed rig still gets its notes-off; its sound is thrown away.
        for (int j = 0; j < channels; ++j)
            dryBuffer.copyFrom (j, 0, workBuffer, j, 0, n);
        guitarChain.process (workView, guitarMidi, nullptr);
        for (int j = 0; j < channels; ++j)
            workBuffer.copyFrom (j, 0, dryBuffer, j, 0, n);
    }

    // Applied to the bypassed signal as well.
    const auto gGain = guitarGain.load();
    for (int j = 0; j < channels; ++j)
        juce::FloatVectorOperations::multiply (workBuffer.getWritePointer (j), gGain, n);

    // The exchange takes the request and lowers it in one step, so one made after this point is
    // kept for the next block.
    if (delayResetRequested.exchange (false))
    {
        guitarDelayLine.clear();
        keysDelayLine.clear();
        guitarDelayWritePosition = 0;
        keysDelayWritePosition = 0;
    }

    // The two rigs line up on the slower one.
    const auto keysOn = instrumentEnabled.load();
    // While the keys are off both stay 0 and the guitar is not held back. With guitar 64 and keys
    // 256 samples the guitar waits 192 and the keys 0; a bypassed guitar counts as 0, so it then
    // waits 256.
    auto guitarLatency = 0;
    auto keysLatency = 0;
    if (keysOn)
    {
        guitarLatency = bypassed ? 0 : guitarChain.getTotalLatencySamples();
        keysLatency = keysChain.getTotalLatencySamples();
    }
    // Runs even for a delay of 0, so that the line already holds recent sound when a delay is
    // needed.
    alignBlock (workView, guitarDelayLine, guitarDelayWritePosition, n,
                juce::jmax (0, keysLatency - guitarLatency));

    const auto outGain = outputGain.load();
    const auto tapOn = spectrumTap.enabled.load();
    if (tapOn)
    {
        // The tap gets the average of both sides. The output gain is multiplied in here because
        // the work buffer itself receives it only after the keys are added.
        const auto* left = workBuffer.getReadPointer (0);
        const auto* right = workBuffer.getReadPointer (1);
        spectrumTap.write (SpectrumTap::guitar, n,
                           [&] (int i) { return 0.5f * outGain * (left[i] + right[i]); });
    }

    // The keys rig, also run once while off to deliver its notes-off.
    keysRoutedMidi.clear();
    if (midiManager.drainInstrument (keysRoutedMidi))
        keysChain.requestMidiPanic();

    if (keysOn || keysChain.isMidiPanicRequested())
    {
        // The keys rig has no audio input: it starts from silence, which also removes the previous
        // block.
        keysBuffer.clear (0, n);
        keysMidi.clear();
        juce::AudioBuffer<float> keysView (keysBuffer.getArrayOfWritePointers(), 2, n);
        keysChain.process (keysView, keysMidi, &keysRoutedMidi);

        // The run for the notes-off is not mixed in. The tap is still given n samples of silence,
        // as many as the guitar side got.
        if (!keysOn)
        {
            if (tapOn)
                spectrumTap.writeSilence (SpectrumTap::keys, n);
        }
        else
        {
            // The counterpart of the guitar's delay: at most one of the two differences is above
            // 0, so only the faster rig is held back.
            alignBlock (keysView, keysDelayLine, keysDelayWritePosition, n,
                        juce::jmax (0, guitarLatency - keysLatency));
            const auto keysGain = instrumentGain.load();
            // The keys go to the first two channels only, however many the device has.
            workBuffer.addFrom (0, 0, keysBuffer, 0, 0, n, keysGain);
            workBuffer.addFrom (1, 0, keysBuffer, 1, 0, n, keysGain);
            if (tapOn)
            {
                const auto* left = keysBuffer.getReadPointer (0);
                const auto* right = keysBuffer.getReadPointer (1);
                spectrumTap.write (SpectrumTap::keys, n,
                                   [&] (int i) { return 0.5f * keysGain * outGain * (left[i] + right[i]); });
            }
        }
    }
    else if (tapOn)
    {
        spectrumTap.writeSilence (SpectrumTap::keys, n);
    }

    // Comes after the keys are added, so that one output gain covers both rigs.
    for (int j = 0; j < channels; ++j)
        juce::FloatVectorOperations::multiply (workBuffer.getWritePointer (j), outGain, n);

    // Recordings hold the rig after the output gain, never the aux sources.
    auto* const* work = workBuffer.getArrayOfWritePointers();
    // The transport still stands at the start of this block, as it is advanced only at the very
    // end.
    audioRecorder.prepareCaptureBlock (transport, n);
    audioRecorder.pushSamples (work, channels, n);
    riffRecorder.pushSamples (work, channels, n, &transport);
    // A negative offset means there is no count-in to report: -1 becomes offset 0 with
    // looperReportedOffset false, while a real 0 has it true. The values must be set before
    // auxMixer.mix, which has the metronome among its sources.
    const auto countInOffset = riffRecorder.getCountInOffset();
    metronome.looperCountInOffset = juce::jmax (0, countInOffset);
    metronome.looperReportedOffset = countInOffset >= 0;
    metronome.looperCountInStarted = countInOffset >= 0 && riffRecorder.countInStartedThisBlock();

    auxMixer.mix (work, channels, n, transport);
    // Has to follow the mix, which has the practice player among its sources.
    audioRecorder.pushPracticeSamples (practicePlayer.getMonitorChannels(), channels, n,
                                       practicePlayer.producedAudio());

    // Device outputs: muted, tuner-muted (reference tone only) or the mix.
    const auto muted = outputMuted.load();
    const auto copyMix = !muted && !tunerMuteActive.load();
    for (int j = 0; j < numOutputs; ++j)
    {
        // A device may pass null for a channel that is not active.
        if (outputs[j] == nullptr)
            continue;
        // Channels without a mix are cleared explicitly, because the device's buffer may hold old
        // samples and the tone is added on top.
        if (copyMix && j < channels)
            juce::FloatVectorOperations::copy (outputs[j], workBuffer.getReadPointer (j), n);
        else
            juce::FloatVectorOperations::clear (outputs[j], n);
    }
    // Added to the outputs directly, so the tone is heard through the tuner's mute but not through
    // the full mute, and is not in the recordings.
    if (!muted)
        tuner.mixTone (outputs, numOutputs, n);

    // Measured on what the device receives, so a mute shows as 0 and the reference tone is
    // included.
    outputLevels[0].store (numOutputs > 0 ? peakOf (outputs[0], n) : 0.0f);
    outputLevels[1].store (numOutputs > 1 ? peakOf (outputs[1], n) : 0.0f);

    // Last, so everything above worked with the position at which this block begins.
    transport.advance (n);
}

//==============================================================================
juce::File AudioEngine::getAudioSettingsFile()
{
    // Looked up on each call, so a change of profile leads to that profile's file.
    return SettingsRoot::activeProfileDirectory().getChildFile ("audio_settings.xml");
}

std::unique_ptr<juce::XmlElement> AudioEngine::readSettingsFile() const
{
    // A cut-off file counts as unparsable: a device state without its device opens no device.
    std::unique_ptr<juce::XmlElement> document;
    // The result can be ignored: read empties document first and fills it only on success, so null
    // stands for every failure.
    XmlFile::read (getAudioSettingsFile(), maximumSettingsBytes, document);
    return document;
}

void AudioEngine::reloadAudioSettings()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    // The remembered choice came from the settings in use until now. Forgetting it lets
    // updateChosenSetup adopt the setup that the new document opens.
    chosenSetup.reset();
    lastStateSignature.clear();
    releaseClosedDevice();
    const auto document = readSettingsFile();
    const auto error = deviceManager.initialise (1, 2, document.get(), true, {}, nullptr);
    if (error.isNotEmpty())
        reportDeviceError (error);
    else
        settingsSaveAllowed = true;
}

void AudioEngine::saveAudioSettings()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    // Without an open device there is no current setup to record, and the stored choice is left
    // alone.
    if (!settingsSaveAllowed || deviceManager.getCurrentAudioDevice() == nullptr)
        return;
    updateChosenSetup();
    if (chosenSetup == nullptr)
        return;

    const auto file = getAudioSettingsFile();
    file.getParentDirectory().createDirectory();
    // A failure is only noted; the choice stays in memory, so the next save writes it again.
    if (!AtomicFile::replace (file,
                              [this] (juce::OutputStream& out)
                              {
                                  chosenSetup->writeTo (out);
                                  return true;
                              }))
        CrashReporter::note ("Could not save the audio settings to " + file.getFullPathName());
}

std::unique_ptr<juce::XmlElement> AudioEngine::currentStateDocument() const
{
    if (auto document = deviceManager.createStateXml())
        return document;

    // The device manager keeps a state document only for setups opened from one or chosen
    // explicitly; the setup it opened by default is described the same way, so that it can
    // become the choice.
    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr)
        return nullptr;
    const auto setup = deviceManager.getAudioDeviceSetup();
    auto document = std::make_unique<juce::XmlElement> ("DEVICESETUP");
    document->setAttribute ("deviceType", deviceManager.getCurrentAudioDeviceType());
    document->setAttribute ("audioOutputDeviceName", setup.outputDeviceName);
    document->setAttribute ("audioInputDeviceName", setup.inputDeviceName);
    // Rate and buffer size are taken from the device itself, so they are the values it really runs
    // at.
    document->setAttribute ("audioDeviceRate", device->getCurrentSampleRate());
    document->setAttribute ("audioDeviceBufferSize", device->getCurrentBufferSizeSamples());
    // Channel masks are written only when they differ from the default, as binary digits: the
    // first two channels give 11.
    if (!setup.useDefaultInputChannels)
        document->setAttribute ("audioDeviceInChans", setup.inputChannels.toString (2));
    if (!setup.useDefaultOutputChannels)
        document->setAttribute ("audioDeviceOutChans", setup.outputChannels.toString (2));
    return document;
}

void AudioEngine::updateChosenSetup()
{
    auto document = currentStateDocument();
    if (document == nullptr)
        return;

    const auto names = chosenDeviceNames (*document);
    const auto signature = signatureOf (*document);
    // Compared with the previous look, so a move to another device is judged once, when it
    // happens.
    const auto signatureChanged = signature != lastStateSignature;
    lastStateSignature = signature;

    auto* type = deviceManager.getCurrentDeviceTypeObject();
    // With nothing to compare against, the open setup becomes the choice.
    if (chosenSetup == nullptr || type == nullptr)
    {
        chosenSetup = std::move (document);
        return;
    }

    const auto chosenNames = chosenDeviceNames (*chosenSetup);
    const auto same =
        chosenSetup->getStringAttribute ("deviceType") == document->getStringAttribute ("deviceType") &&
        chosenNames == names;
    // A fallback that was already judged stays a fallback. Without this return, plugging the
    // chosen device back in would make it listed again, and the test below would take the fallback
    // still open for a new choice.
    if (!same && !signatureChanged)
        return;
    // For the same device the document is replaced too, which picks up a new rate or buffer size.
    // If another device is open although the chosen one is listed, the move was deliberate.
    if (same || isChosenDeviceListed (*chosenSetup))
    {
        chosenSetup = std::move (document);
        return;
    }

    // The chosen device is missing: a move to exactly the defaults is the fallback, not a choice.
    const auto inputs = type->getDeviceNames (true);
    const auto outputs = type->getDeviceNames (false);
    // An index out of range gives an empty string, so a type without devices has empty default
    // names.
    const auto defaultInput = inputs[type->getDefaultDeviceIndex (true)];
    const auto defaultOutput = outputs[type->getDefaultDeviceIndex (false)];
    if (names.first == defaultInput && names.second == defaultOutput)
        return;
    // Suppose the chosen interface is unplugged: landing on the default input and output keeps it
    // as the choice, while opening any other pair replaces it.
    chosenSetup = std::move (document);
}

// Goes by each type's last scan and does not scan itself. An empty name asks for nothing, so a
// setup without an input needs only its output listed; an unknown type counts as not listed.
bool AudioEngine::isChosenDeviceListed (const juce::XmlElement& document)
{
    const auto typeName = document.getStringAttribute ("deviceType");
    for (auto* type : deviceManager.getAvailableDeviceTypes())
    {
        if (type->getTypeName() != typeName)
            continue;
        const auto names = chosenDeviceNames (document);
        if (names.first.isNotEmpty() && !type->getDeviceNames (true).contains (names.first))
            return false;
        if (names.second.isEmpty())
            return true;
        return type->getDeviceNames (false).contains (names.second);
    }
    return false;
}

// The type has to match as well as both names, since the same device name can appear under more
// than one type.
bool AudioEngine::isChosenSetup (const juce::XmlElement& document, const juce::String& typeName,
                                 const juce::AudioDeviceManager::AudioDeviceSetup& setup)
{
    const auto names = chosenDeviceNames (document);
    return document.getStringAttribute ("deviceType") == typeName && setup.inputDeviceName == names.first &&
           setup.outputDeviceName == names.second;
}

bool AudioEngine::hasChosenAudioDevice()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    // Brings the choice up to date first, as the queries below do too, so the answer does not
    // depend on a change message having arrived.
    updateChosenSetup();
    return chosenSetup != nullptr;
}

bool AudioEngine::hasChosenInstrumentInput()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    updateChosenSetup();
    // Goes by the input's name in any letter case: "Built-in Microphone" is not taken for an
    // instrument input.
    return chosenSetup != nullptr &&
           !chosenDeviceNames (*chosenSetup).first.containsIgnoreCase ("microphone");
}

bool AudioEngine::isUsingFallbackDevice()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    updateChosenSetup();
    // With no device open there is no fallback either; isChosenDeviceDown covers that case.
    if (chosenSetup == nullptr || deviceManager.getCurrentAudioDevice() == nullptr)
        return false;
    return !isChosenSetup (*chosenSetup, deviceManager.getCurrentAudioDeviceType(),
                           deviceManager.getAudioDeviceSetup());
}

void AudioEngine::releaseClosedDevice()
{
    // A device that closed under the app (its JACK server stopped) keeps its place in the device
    // manager, which would reuse it for the same names instead of opening the device again, and
    // may still hold a port update that would call into its dead JACK client: deleting it
    // cancels that update. It goes before anything scans, since a scan can end the JACK library's
    // shared state.
    if (auto* device = deviceManager.getCurrentAudioDevice(); device != nullptr && !device->isOpen())
        deviceManager.closeAudioDevice();
}

bool AudioEngine::isChosenDeviceDown()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    // Comes first, so a device that has closed is gone from the manager and counts as none below.
    // The fallback test then refreshes chosenSetup before it is read.
    releaseClosedDevice();
    if (isUsingFallbackDevice())
        return true;
    return chosenSetup != nullptr && deviceManager.getCurrentAudioDevice() == nullptr;
}

bool AudioEngine::isChosenDeviceAvailable()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    updateChosenSetup();
    // The device types keep the list of their last scan: a device plugged in since is seen only
    // after scanning again.
    if (chosenSetup != nullptr)
        for (auto* type : deviceManager.getAvailableDeviceTypes())
            if (type->getTypeName() == chosenSetup->getStringAttribute ("deviceType"))
                type->scanForDevices();
    // Only the chosen type was scanned again, which is enough because the other types do not
    // affect this answer.
    return chosenSetup != nullptr && isChosenDeviceListed (*chosenSetup);
}

juce::String AudioEngine::getChosenDeviceName()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    updateChosenSetup();
    if (chosenSetup == nullptr)
        return {};
    const auto names = chosenDeviceNames (*chosenSetup);
    // The output's name is preferred; the input's serves for a setup without an output.
    return names.second.isNotEmpty() ? names.second : names.first;
}

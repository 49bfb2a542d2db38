/*
 * Runs the host's audio through the plug-in chain on two working channels, whichever mono or
 * stereo layout the host uses. prepareToPlay() sizes the working buffers and must come first,
 * since process() takes an empty chunk buffer as unprepared. process() cuts the host block into
 * chunks, and processChunk() records the dry input, picks bypass, silence or the chain, and writes
 * the result back. Gains, flags and the latency reach the audio thread through atomics. Preparing
 * and releasing the chain take processorLock and, off the message thread, are put off or skipped.
 */
#include "fx/TonvikFxProcessor.h"

#include "fx/TonvikFxEditor.h"
#include "fx/TonvikFxLog.h"

#include <cmath>

namespace
{
// Not lowered on destruction, so the log can tell a new instance from one already removed.
std::atomic<int> instanceCounter{0};

constexpr int maxBypassDelay = 32768;

int ringLengthFor (int blockSize)
{
    // A chunk is written before the delayed read, so the ring must hold a block plus the longest
    // delay. The power of two lets a mask do the wrapping: a block of 512 needs 33281 samples and
    // gets 65536.
    return juce::nextPowerOfTwo (blockSize + maxBypassDelay + 1);
}

float peakOf (const juce::AudioBuffer<float>& buffer, int channels)
{
    if (buffer.hasBeenCleared())
        return 0.0f;
    float peak = 0.0f;
    for (int channel = 0; channel < channels; ++channel)
        peak = juce::jmax (peak, buffer.getMagnitude (channel, 0, buffer.getNumSamples()));
    return peak;
}

// Lock-free maximum. A failed exchange reloads current, so the loop tests again: if the peak is
// reset from 0.4 to 0 while 0.7 is being stored, the retry still stores 0.7.
void raiseTo (std::atomic<float>& target, float value)
{
    auto current = target.load();
    while (value > current && !target.compare_exchange_weak (current, value))
    {
    }
}

// Linear gain change that ends one step short of the target, because the next chunk starts there:
// 0 to 1 over four samples multiplies by 0, 0.25, 0.5 and 0.75. The caller must store the target
// as the applied gain.
void ramp (float* left, float* right, int length, float from, float to)
{
    if (from == to)
    {
        // Unity is the usual gain: nothing to multiply.
        if (to != 1.0f)
        {
            juce::FloatVectorOperations::multiply (left, to, length);
            juce::FloatVectorOperations::multiply (right, to, length);
        }
        return;
    }
    const auto step = (to - from) / (float)length;
    for (int k = 0; k < length; ++k)
    {
        const auto gain = from + (float)k * step;
        left[k] *= gain;
        right[k] *= gain;
    }
}

// Copies between a linear block and a ring of power-of-two length, in at most two runs.
void copyIntoRing (float* ring, int mask, int position, const float* source, int length)
{
    // With a ring of 8, start 6 and length 4, two samples go to 6 and 7 and two to 0 and 1.
    // Without a wrap the second run has length 0.
    const auto start = position & mask;
    const auto first = juce::jmin (length, mask + 1 - start);
    juce::FloatVectorOperations::copy (ring + start, source, first);
    juce::FloatVectorOperations::copy (ring, source + first, length - first);
}

void copyFromRing (float* destination, const float* ring, int mask, int position, int length)
{
    const auto start = position & mask;
    const auto first = juce::jmin (length, mask + 1 - start);
    juce::FloatVectorOperations::copy (destination, ring + start, first);
    juce::FloatVectorOperations::copy (destination + first, ring, length - first);
}
} // namespace

juce::Optional<juce::AudioPlayHead::PositionInfo> TonvikFxProcessor::ForwardingPlayHead::getPosition() const
{
    if (auto* host = owner.getPlayHead())
        return host->getPosition();
    return {};
}

TonvikFxProcessor::TonvikFxProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      instanceNumber (++instanceCounter)
{
    // LV2 stands where the second format of the desktop edition stands, ahead of VST3.
    formatManager.addFormat (new juce::LV2PluginFormat());
    formatManager.addFormat (new juce::VST3PluginFormat());
    chain.setPlayHead (&playHead);

    sceneParameter = new juce::AudioParameterChoice ({"scene", 1}, "Scene", {"A", "B", "C", "D"}, 0);
    addParameter (sceneParameter);
    sceneParameter->addListener (this);

    log ("Tonvik FX " + juce::String (version) + " instantiated (#" + juce::String (instanceNumber) +
         ") in " + juce::PluginHostType().getHostDescription());
    setStatus ("Choose a preset from your Tonvik library.", StatusLevel::normal);

    refreshLastState();
    startTimerHz (30);
}

TonvikFxProcessor::~TonvikFxProcessor()
{
    // Hosts delete a plug-in on their own thread while this plug-in's message thread may be inside
    // handleAsyncUpdate() or timerCallback(), applying a state handed over just before. Holding
    // the message thread lets that callback finish and keeps the next off the members torn down.
    std::unique_ptr<juce::MessageManagerLock> messageThreadHeld;
    if (auto* messages = juce::MessageManager::getInstanceWithoutCreating();
        messages != nullptr && !messages->isThisTheMessageThread())
        messageThreadHeld = std::make_unique<juce::MessageManagerLock>();
    stopTimer();
    cancelPendingUpdate();
    sceneParameter->removeListener (this);
    // Hosted editors belong to plug-ins in the chain, so their windows go before the plug-ins do.
    editorWindows.closeAll();
    {
        const juce::ScopedLock lock (processorLock);
        chain.clear();
    }
    log ("Tonvik FX #" + juce::String (instanceNumber) + " removed");
}

void TonvikFxProcessor::log (const juce::String& text) const
{
    TonvikFxLog::write (text);
}

juce::AudioProcessorEditor* TonvikFxProcessor::createEditor()
{
    return new TonvikFxEditor (*this);
}

bool TonvikFxProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    if (layout.inputBuses.size() != 1 || layout.outputBuses.size() != 1)
        return false;
    const auto in = layout.getMainInputChannelSet();
    const auto out = layout.getMainOutputChannelSet();
    const auto monoOrStereo = [] (const juce::AudioChannelSet& set)
    { return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo(); };
    // Accepts mono to mono, mono to stereo and stereo to stereo; stereo to mono is refused.
    return monoOrStereo (in) && monoOrStereo (out) && in.size() <= out.size();
}

void TonvikFxProcessor::prepareToPlay (double sampleRate, int blockSize)
{
    const juce::ScopedLock lock (processorLock);
    const auto block = juce::jmax (1, blockSize);
    if (chunkBuffer.getNumChannels() != 2 || chunkBuffer.getNumSamples() != block)
    {
        chunkBuffer.setSize (2, block);
        chunkBuffer.clear();
    }
    const auto ringLength = ringLengthFor (block);
    if (dryRing.getNumChannels() != 2 || dryRing.getNumSamples() != ringLength)
        dryRing.setSize (2, ringLength);
    // Old audio left in the ring would be heard through the bypass delay after a restart.
    dryRing.clear();
    dryWritePosition = 0;
    chainMidi.ensureSize (32768);
    chunkMidi.ensureSize (32768);
    appliedInputGain = inputGain.load();
    // Starting from zero makes the first chunk through the chain fade in, while the input gain
    // begins at its target.
    appliedOutputGain = 0.0f;

    if (sampleRate != preparedSampleRate || block != preparedBlockSize)
        log ("#" + juce::String (instanceNumber) + " audio configuration: " + juce::String (sampleRate) +
             " Hz, " + juce::String (block) + " samples, " + juce::String (getTotalNumInputChannels()) +
             " in / " + juce::String (getTotalNumOutputChannels()) + " out");
    preparedSampleRate = sampleRate;
    preparedBlockSize = block;

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        prepareChain();
    }
    else
    {
        // Off the message thread the chain is not prepared here; chunks stay silent, unless
        // bypassed, until prepareChain() clears the flag.
        preparing = true;
        triggerAsyncUpdate();
    }
}

void TonvikFxProcessor::prepareChain()
{
    // The lock is re-entrant, so prepareToPlay() can call this while holding it. The rate and
    // block size must be stored by then.
    const juce::ScopedLock lock (processorLock);
    chain.prepare (preparedSampleRate, preparedBlockSize, 2);
    preparing = false;
    updateLatencyAndTail();
}

void TonvikFxProcessor::releaseResources()
{
    if (!juce::MessageManager::existsAndIsCurrentThread())
        return;
    const juce::ScopedLock lock (processorLock);
    chain.releaseResources();
}

void TonvikFxProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    process (buffer, midi, false);
}

void TonvikFxProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    process (buffer, midi, true);
}

void TonvikFxProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto channels = buffer.getNumChannels();
    const auto samples = buffer.getNumSamples();
    const auto ins = juce::jmin (channels, getTotalNumInputChannels());
    const auto outs = juce::jmin (channels, getTotalNumOutputChannels());
    const auto chunk = chunkBuffer.getNumSamples();

    if (chunk == 0 || ins == 0 || outs == 0)
    {
        // Unprepared or without channels, the input passes through as it is and only channels
        // beyond the inputs are silenced.
        for (int channel = getTotalNumInputChannels(); channel < channels; ++channel)
            buffer.clear (channel, 0, samples);
        midi.clear();
        return;
    }

    const auto inPeak = peakOf (buffer, ins);
    // The host may send more than it announced: prepared for 512, a block of 1200 runs as 512, 512
    // and 176.
    for (int start = 0; start < samples; start += chunk)
        processChunk (buffer, midi, start, juce::jmin (chunk, samples - start), ins, outs, bypassed);

    for (int channel = outs; channel < channels; ++channel)
        buffer.clear (channel, 0, samples);

    raiseTo (inputPeak, inPeak);
    raiseTo (outputPeak, peakOf (buffer, outs));
    midi.clear();
}

void TonvikFxProcessor::processChunk (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int start,
                                      int length, int ins, int outs, bool bypassed)
{
    auto* left = chunkBuffer.getWritePointer (0);
    auto* right = chunkBuffer.getWritePointer (1);
    juce::FloatVectorOperations::copy (left, buffer.getReadPointer (0, start), length);
    juce::FloatVectorOperations::copy (right, buffer.getReadPointer (ins >= 2 ? 1 : 0, start), length);

    const auto ringLength = dryRing.getNumSamples();
    const auto mask = ringLength - 1;
    auto* ringLeft = dryRing.getWritePointer (0);
    auto* ringRight = dryRing.getWritePointer (1);
    // Recorded in all modes, so a switch to bypass finds the dry history already there.
    copyIntoRing (ringLeft, mask, dryWritePosition, left, length);
    copyIntoRing (ringRight, mask, dryWritePosition, right, length);

    if (bypassed)
    {
        const auto delay = juce::jlimit (0, maxBypassDelay, latencySamples.load());
        // Adding the ring length keeps the position from going negative: with a ring of 65536,
        // write position 100 and delay 256 it is 65380, which lies 256 samples back across the
        // wrap.
        const auto readPosition = dryWritePosition - delay + ringLength;
        copyFromRing (left, ringLeft, mask, readPosition, length);
        copyFromRing (right, ringRight, mask, readPosition, length);
        // The next chunk through the chain then fades in from silence.
        appliedOutputGain = 0.0f;
    }
    else if (loading.load() || preparing.load())
    {
        juce::FloatVectorOperations::clear (left, length);
        juce::FloatVectorOperations::clear (right, length);
        appliedOutputGain = 0.0f;
    }
    else
    {
        const auto targetIn = inputGain.load();
        ramp (left, right, length, appliedInputGain, targetIn);
        appliedInputGain = targetIn;

        if (!chainOff.load())
        {
            chunkMidi.clear();
            // Event times count from the start of the host block, but the chain sees only this
            // chunk: with start 512, an event at 700 becomes 188.
            for (const auto event : midi)
                if (event.samplePosition >= start && event.samplePosition < start + length)
                    chunkMidi.addEvent (event.data, event.numBytes, event.samplePosition - start);
            chainMidi.clear();
            float* channelsOfChunk[] = {left, right};
            juce::AudioBuffer<float> view (channelsOfChunk, 2, length);
            chain.process (view, chainMidi, &chunkMidi);
        }

        const auto targetOut = outputGain.load();
        ramp (left, right, length, appliedOutputGain, targetOut);
        appliedOutputGain = targetOut;
    }

    dryWritePosition = (dryWritePosition + length) & mask;

    if (outs >= 2)
    {
        buffer.copyFrom (0, start, left, length);
        buffer.copyFrom (1, start, right, length);
    }
    else
    {
        // Averages the two sides for a mono output, so 0.6 and 0.2 give 0.4 and equal sides keep
        // their level.
        buffer.copyFrom (0, start, left, length, 0.5f);
        buffer.addFrom (0, start, right, length, 0.5f);
    }
}

void TonvikFxProcessor::updateLatencyAndTail()
{
    // With the chain switched off no plug-in delays the audio, so both the host and the bypass
    // delay get 0.
    const auto latency = chainOff.load() ? 0 : chain.getTotalLatencySamples();
    latencySamples = latency;
    if (latency != getLatencySamples())
    {
        if (preparedSampleRate > 0.0)
            log ("#" + juce::String (instanceNumber) + " latency now " + juce::String (latency) + " samples");
        setLatencySamples (latency);
    }

    double tail = 0.0;
    for (int i = 0; i < chain.getNumPlugins(); ++i)
    {
        auto* plugin = chain.getPlugin (i);
        if (plugin == nullptr || chain.isBypassed (i))
            continue;
        const auto seconds = plugin->getTailLengthSeconds();
        // The longest tail counts, not the sum, and each is capped at 60 seconds; an infinite one
        // is ignored. Tails of 2, 90 and infinity give 60.
        if (std::isfinite (seconds))
            tail = juce::jmax (tail, juce::jlimit (0.0, 60.0, seconds));
    }
    tailSeconds = tail;
}

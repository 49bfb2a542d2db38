/*
 * Plays a chain of plug-ins over each audio block and blends out the chain it replaced. On the
 * audio thread, process keeps a copy of the dry input, runs the current slots in place one after
 * another, mixes in the outgoing slots and applies the state-change fade last. Other threads reach
 * it in two ways: through chainLock, which process only tries, and through atomic requests that a
 * later block picks up. swapSlotsWith moves the old slots to outgoingSlots, mixOutgoing raises
 * outgoingFinished once they have died away, and releaseFinishedOutgoing then retires them on the
 * message thread. The crossfade needs the buffers that prepare sizes; a block that does not fit
 * them ends it.
 */
#include "engine/rig/PluginChain.h"

#include "core/ThreadContracts.h"

#include <cmath>
#include <cstring>

namespace
{
// Linear peak below which the outgoing chain counts as silent; 1.0e-4 is -80 dB relative to full
// scale.
constexpr float quietThreshold = 1.0e-4f;
constexpr size_t midiReserveBytes = 32768;

struct CrossfadeTimes
{
    int feed, fade, tailFade, limit, quiet;
};

// Converts the crossfade's timing to samples. At 48000 Hz that gives feed 4800, fade 1440,
// tailFade 2400, limit 240000 and quiet 14400. The two fade lengths are kept at 1 or more because
// mixOutgoing divides by them, even when the sample rate is still 0.
CrossfadeTimes crossfadeTimes (double sampleRate)
{
    const auto sr = juce::jmax (sampleRate, 1.0);
    return {juce::roundToInt (sr * 0.1), juce::jmax (1, juce::roundToInt (sr * 0.03)),
            juce::jmax (1, juce::roundToInt (sr * 0.05)), juce::roundToInt (sr * 5.0),
            juce::roundToInt (sr * 0.3)};
}

// Sizes a work buffer; a changed size is cleared and memory is only reallocated to grow.
void sizeBuffer (juce::AudioBuffer<float>& buffer, int channels, int samples)
{
    if (buffer.getNumChannels() == channels && buffer.getNumSamples() == samples)
        return;
    buffer.setSize (channels, samples, false, true, true);
    buffer.clear();
}

// A request flag is read before it is taken: on most blocks nothing was asked, and a plain load
// costs far less than the exchange the audio thread would otherwise make per slot.
template <typename Value> Value takeRequest (std::atomic<Value>& request, Value idle)
{
    return request.load (std::memory_order_relaxed) == idle ? idle : request.exchange (idle);
}

void addNotesOff (juce::MidiBuffer& midi)
{
    for (int channel = 1; channel <= 16; ++channel)
    {
        // Controller 64 is the sustain pedal. It is lifted first, so that notes it holds are free
        // to end with the messages that follow.
        midi.addEvent (juce::MidiMessage::controllerEvent (channel, 64, 0), 0);
        midi.addEvent (juce::MidiMessage::allSoundOff (channel), 0);
        midi.addEvent (juce::MidiMessage::allNotesOff (channel), 0);
    }
}

// NaN and infinity have every exponent bit set; adding one to such an exponent carries into the
// sign bit. The check runs after every slot, so it works sixteen samples at a time in registers
// (vector types of the compiler, SSE2 on x86-64) and decides once per channel.
bool hasNonFinite (const juce::AudioBuffer<float>& buffer)
{
    using Lanes = uint32_t __attribute__ ((vector_size (16)));
    constexpr uint32_t exponentBits = 0x7f800000u, exponentOne = 0x00800000u, signBit = 0x80000000u;
    constexpr int lanes = (int)(sizeof (Lanes) / sizeof (uint32_t));
    const Lanes exponent = {exponentBits, exponentBits, exponentBits, exponentBits};
    const Lanes one = {exponentOne, exponentOne, exponentOne, exponentOne};
    auto carry = [&] (const float* at)
    {
        Lanes bits;
        std::memcpy (&bits, at, sizeof (bits));
        // The largest finite exponent, 0x7f000000, becomes 0x7f800000 and leaves the sign bit
        // clear, while 0x7f800000 becomes 0x80000000. Masking first removes the sample's own sign,
        // so a negative number is not mistaken for a bad one.
        return (bits & exponent) + one;
    };

    Lanes a{}, b{}, c{}, d{};
    uint32_t rest = 0;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);
        const auto count = buffer.getNumSamples();
        int i = 0;
        for (; i + 4 * lanes <= count; i += 4 * lanes)
        {
            a |= carry (samples + i);
            b |= carry (samples + i + lanes);
            c |= carry (samples + i + 2 * lanes);
            d |= carry (samples + i + 3 * lanes);
        }
        // Takes the samples left over after the groups of sixteen; a block of 100 leaves the last
        // 4 to this loop.
        for (; i < count; ++i)
        {
            uint32_t bits;
            std::memcpy (&bits, samples + i, sizeof (bits));
            rest |= (bits & exponentBits) + exponentOne;
        }
    }
    // OR keeps any sign bit that was set and cannot create one, so the separate sums can be merged
    // in any order before the one test.
    const auto all = a | b | c | d;
    return ((all[0] | all[1] | all[2] | all[3] | rest) & signBit) != 0;
}
} // namespace

void PluginChain::prepare (double newSampleRate, int newBlockSize, int newNumChannels)
{
    sampleRate = newSampleRate;
    blockSize = newBlockSize;
    numChannels = newNumChannels;

    // Reserved here so that adding events on the audio thread does not have to allocate until a
    // block needs more than this.
    slotMidi.ensureSize (midiReserveBytes);
    outgoingMidi.ensureSize (midiReserveBytes);
    sizeBuffer (scratchBuffer, newNumChannels, newBlockSize);
    sizeBuffer (dryInput, newNumChannels, newBlockSize);
    sizeBuffer (outgoingBuffer, newNumChannels, newBlockSize);

    const juce::ScopedLock lock (chainLock);
    for (auto& slot : slots)
        if (slot->instance != nullptr)
            reprepareLoadedSlot (*slot);

    // The outgoing slots are released rather than prepared for the new settings, so the crossfade
    // has to end here as well. They stay in the list until releaseFinishedOutgoing takes them.
    for (auto& slot : outgoingSlots)
        releaseSlot (*slot);
    outgoingFinished = true;
}

void PluginChain::releaseResources()
{
    const juce::ScopedLock lock (chainLock);
    // LV2 plug-ins stay active: JUCE rebuilds one that is prepared again, and a device that comes
    // back with the same settings finds it ready.
    for (auto& slot : slots)
        if (!slot->lv2)
            releaseSlot (*slot);
    for (auto& slot : outgoingSlots)
        releaseSlot (*slot);
    outgoingFinished = true;
}

void PluginChain::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                           const juce::MidiBuffer* routedMidi)
{
    TONVIK_ASSERT_AUDIO_THREAD();
    // Stamped before the lock is tried, so handWritesBeforeStateRead sees a running device even
    // while blocks are being passed over.
    lastProcessMs.store (juce::Time::getMillisecondCounter(), std::memory_order_relaxed);
    const juce::ScopedTryLock lock (chainLock);
    // When another thread holds the lock, the block leaves as it came in, without waiting. Work
    // done under chainLock must therefore stay short, or the chain audibly drops out.
    if (!lock.isLocked())
        return;

    if (takeRequest (midiPanicRequested, false))
        for (auto& slot : slots)
            slot->pendingNotesOff = true;

    const auto channels = buffer.getNumChannels();
    const auto samples = buffer.getNumSamples();
    bool crossfading = false;
    // dryInput and outgoingBuffer have the same prepared size. A block larger than that cannot be
    // crossfaded, so the transition is cut short instead of writing past their end.
    if (outgoingFinished.load() || channels > dryInput.getNumChannels() || samples > dryInput.getNumSamples())
    {
        outgoingFinished = true;
    }
    else
    {
        crossfading = true;
        // The position belongs to the audio thread. swapSlotsWith only asks for a restart, and the
        // reset happens here, before the position is used.
        if (takeRequest (crossfadeRestart, false))
        {
            crossfadePosition = 0;
            quietSamples = 0;
        }
        for (int channel = 0; channel < channels; ++channel)
        {
            if (buffer.hasBeenCleared())
                dryInput.clear (channel, 0, samples);
            else
                dryInput.copyFrom (channel, 0, buffer, channel, 0, samples);
        }
    }

    // The slots overwrite the buffer in place, which is why the dry copy for the outgoing chain
    // had to be taken before this call.
    processSlots (slots, buffer, midi, routedMidi);

    if (crossfading)
        mixOutgoing (buffer);

    applyStateChangeFade (buffer);

    // Counted once per block, however many LV2 slots played, and only after the outgoing slots
    // have run too, because PluginRetirement counts whole blocks.
    if (lv2PlayedThisBlock)
        retirement->noteLv2Block();
    lv2PlayedThisBlock = false;
}

void PluginChain::processSlots (SlotList& list, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                const juce::MidiBuffer* routedMidi)
{
    for (auto& slot : list)
        if (slot->instance != nullptr)
            processOneSlot (*slot, buffer, midi, routedMidi);
}

void PluginChain::processOneSlot (Slot& slot, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                  const juce::MidiBuffer* routedMidi)
{
    auto& plugin = *slot.instance;
    // Taken before the bypass test, so that a bypassed slot also ends its notes and the request is
    // used up exactly once.
    const auto notesOff = takeRequest (slot.pendingNotesOff, false);
    auto play = [&] (juce::AudioBuffer<float>& audio, juce::MidiBuffer& events)
    {
        plugin.processBlock (audio, events);
        if (slot.lv2)
        {
            slot.played.store (true, std::memory_order_relaxed);
            lv2PlayedThisBlock = true;
        }
    };
    const auto samples = buffer.getNumSamples();

    // Silences output that holds NaN or infinity before the next slot can read it. The flag set
    // here sends the slot down the bypassed path in later blocks for as long as it stays set.
    auto markInvalid = [&] (juce::AudioBuffer<float>& processed, juce::MidiBuffer& given)
    {
        for (int channel = 0; channel < processed.getNumChannels(); ++channel)
            processed.clear (channel, 0, processed.getNumSamples());
        given.clear();
        slot.invalidOutput = true;
        invalidOutputPending = true;
    };

    if (slot.bypassed.load() || slot.invalidOutput.load())
    {
        if (!notesOff)
        {
            if (slot.lv2 && slot.writesWanted.load (std::memory_order_relaxed))
                handWritesToBypassed (slot);
            return;
        }
        // A bypassed plug-in still ends its notes, on a buffer nobody hears.
        slotMidi.clear();
        addNotesOff (slotMidi);
        const auto scratchChannels =
            juce::jmin (juce::jmax (slot.busChannels, 1), scratchBuffer.getNumChannels());
        const auto scratchSamples = juce::jmin (samples, scratchBuffer.getNumSamples());
        if (scratchChannels <= 0 || scratchSamples <= 0)
            return;
        // This block hands the plug-in what was written to it as well.
        const auto handsWrites = slot.writesWanted.exchange (false);
        // Always cleared: the plug-in wrote through a view, which leaves the buffer's own silent flag stale.
        for (int channel = 0; channel < scratchChannels; ++channel)
            juce::FloatVectorOperations::clear (scratchBuffer.getWritePointer (channel), scratchSamples);
        juce::AudioBuffer<float> view (scratchBuffer.getArrayOfWritePointers(), scratchChannels,
                                       scratchSamples);
        play (view, slotMidi);
        if (hasNonFinite (view))
            markInvalid (view, slotMidi);
        // Raised only after processBlock has returned. The release pairs with the acquire in
        // handWritesBeforeStateRead, so a waiter that sees the new count knows the call is
        // complete.
        if (handsWrites)
            slot.writesHanded.fetch_add (1, std::memory_order_release);
        return;
    }

    const auto routed = routedMidi != nullptr && !routedMidi->isEmpty() && slot.midiRouted.load();
    auto* midiForSlot = &midi;
    // Merges into slotMidi so that the routed events and the notes-off reach this slot alone.
    // Events at the same sample keep the order in which they were added: a note-on at sample 0 of
    // midi is cut by the notes-off, while a routed one at sample 0 comes after it and sounds.
    if (routed || notesOff)
    {
        slotMidi.clear();
        slotMidi.addEvents (midi, 0, samples, 0);
        if (notesOff)
            addNotesOff (slotMidi);
        if (routed)
            slotMidi.addEvents (*routedMidi, 0, samples, 0);
        midiForSlot = &slotMidi;
    }

    // A one-channel plug-in in a wider chain works on channel 0, and its result is then copied to
    // channel 1. An effect gets the average of both sides, so 0.8 and 0.4 become 0.6; an
    // instrument skips the averaging.
    const auto mono = slot.busChannels == 1 && buffer.getNumChannels() > 1;
    if (mono)
    {
        if (!slot.instrument)
        {
            auto* left = buffer.getWritePointer (0);
            const auto* right = buffer.getReadPointer (1);
            for (int i = 0; i < samples; ++i)
                left[i] = (left[i] + right[i]) * 0.5f;
        }
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 1, samples);
        play (view, *midiForSlot);
        if (hasNonFinite (view))
            markInvalid (view, *midiForSlot);
        // Copied by pointer: the plug-in wrote through a view, so the buffer's silent flag may be stale.
        juce::FloatVectorOperations::copy (buffer.getWritePointer (1), buffer.getReadPointer (0), samples);
    }
    else
    {
        play (buffer, *midiForSlot);
        if (hasNonFinite (buffer))
            markInvalid (buffer, *midiForSlot);
    }

    // The slot was played from the merged copy, so the chain's own events count as consumed and
    // whatever the plug-in left in slotMidi goes no further. Without a merge, the next slot
    // receives what this plug-in left in midi.
    if (midiForSlot == &slotMidi)
        midi.clear();
}

// Keeps the old chain sounding while the new one takes over. The old chain's input is faded rather
// than its output, so its reverbs and delays ring out naturally until they fall quiet or the limit
// is reached. It expects dryInput to hold this block's input and buffer to hold the new chain's
// output.
void PluginChain::mixOutgoing (juce::AudioBuffer<float>& buffer)
{
    const auto times = crossfadeTimes (sampleRate.load());
    const auto channels = buffer.getNumChannels();
    const auto samples = buffer.getNumSamples();
    const auto p = crossfadePosition;

    juce::AudioBuffer<float> outgoing (outgoingBuffer.getArrayOfWritePointers(), channels, samples);
    for (int channel = 0; channel < channels; ++channel)
        outgoing.copyFrom (channel, 0, dryInput, channel, 0, samples);

    // Up to feed the old chain hears the full input, then fade ramps it to nothing. At 48000 Hz
    // the gain is 1 at sample 4800, 0.5 at 5520 and 0 from 6240 on.
    if (p + samples > times.feed)
    {
        for (int i = 0; i < samples; ++i)
        {
            const auto t = p + i;
            const auto gain = juce::jlimit (0.0f, 1.0f, 1.0f - (float)(t - times.feed) / (float)times.fade);
            for (int channel = 0; channel < channels; ++channel)
                outgoing.getWritePointer (channel)[i] *= gain;
        }
    }

    // The old chain gets no new notes; the pendingNotesOff that swapSlotsWith may have set still
    // reaches each slot through slotMidi.
    outgoingMidi.clear();
    processSlots (outgoingSlots, outgoing, outgoingMidi, nullptr);

    float peak = 0.0f;
    for (int i = 0; i < samples; ++i)
    {
        const auto t = p + i;
        // The new chain stays muted during feed, which gives its plug-ins time to settle on real
        // input, and then rises as the old chain's input falls.
        const auto newGain =
            t < times.feed ? 0.0f : juce::jmin (1.0f, (float)(t - times.feed) / (float)times.fade);
        // Stays at 1 until tailFade samples before the limit. At 48000 Hz it starts to fall at
        // 237600, is 0.5 at 238800 and reaches 0 at 240000, so a tail that never falls quiet still
        // ends without a click.
        const auto oldGain = juce::jlimit (0.0f, 1.0f, (float)(times.limit - t) / (float)times.tailFade);
        const auto trackPeak = t >= times.feed + times.fade;
        for (int channel = 0; channel < channels; ++channel)
        {
            const auto weighted = oldGain * outgoing.getReadPointer (channel)[i];
            auto* out = buffer.getWritePointer (channel);
            out[i] = weighted + newGain * out[i];
            if (trackPeak)
                peak = juce::jmax (peak, std::abs (weighted));
        }
    }

    crossfadePosition = p + samples;
    // Silence is only counted once the old input is fully gone, and one louder block starts the
    // count again. With blocks of 512 at 48000 Hz, 29 quiet blocks in a row reach the 14400
    // needed.
    if (crossfadePosition > times.feed + times.fade)
        quietSamples = peak < quietThreshold ? quietSamples + samples : 0;

    if (crossfadePosition >= times.limit || quietSamples >= times.quiet)
        outgoingFinished = true;
}

void PluginChain::applyStateChangeFade (juce::AudioBuffer<float>& buffer)
{
    // Read before the hold request on purpose: endStateChangeFade stores the hold first, so a
    // block that sees the fade-out withdrawn also sees the hold.
    const auto fadingOut = fadeOutRequested.load();
    const auto hold = takeRequest (pendingHoldSamples, 0);
    if (hold >= 1)
        holdSamplesLeft = hold;

    if (!fadingOut && holdSamplesLeft <= 0 && fadeGain >= 1.0f)
        return;

    // A full ramp takes 5 ms, which is 240 samples at 48000 Hz.
    const auto step = 1.0f / (float)juce::jmax (juce::jmax (sampleRate.load(), 1.0) * 0.005, 1.0);
    const auto channels = buffer.getNumChannels();
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        if (fadingOut)
        {
            fadeGain = juce::jmax (fadeGain - step, 0.0f);
        }
        else if (holdSamplesLeft > 0)
        {
            // The hold only runs down while the gain is 0, so a hold that arrives at full gain
            // fades out first and still gets its whole length of silence.
            fadeGain = juce::jmax (fadeGain - step, 0.0f);
            if (fadeGain <= 0.0f)
                --holdSamplesLeft;
        }
        else
        {
            fadeGain = juce::jmin (fadeGain + step, 1.0f);
        }
        for (int channel = 0; channel < channels; ++channel)
            buffer.getWritePointer (channel)[i] *= fadeGain;
    }

    if (fadingOut && fadeGain <= 0.0f)
        fadeSilent = true;
}

// Calls a bypassed LV2 plug-in with a block of zero samples, so that it can take in what was
// written to it without making any sound.
void PluginChain::handWritesToBypassed (Slot& slot)
{
    if (!slot.writesWanted.exchange (false))
        return;
    slotMidi.clear();
    const auto channels = juce::jmin (juce::jmax (slot.busChannels, 1), scratchBuffer.getNumChannels());
    if (channels > 0)
    {
        juce::AudioBuffer<float> none (scratchBuffer.getArrayOfWritePointers(), channels, 0);
        slot.instance->processBlock (none, slotMidi);
        slot.played.store (true, std::memory_order_relaxed);
        lv2PlayedThisBlock = true;
        slotMidi.clear();
    }
    // Counted even when there was no channel to play on, so that the waiting thread is let go.
    slot.writesHanded.fetch_add (1, std::memory_order_release);
}

// Gets pending writes into the plug-in before its state is read. While blocks are running it asks
// the audio thread, whose bypassed path gives the answer; otherwise it makes the call itself.
void PluginChain::handWritesBeforeStateRead (Slot& slot)
{
    TONVIK_ASSERT_NOT_AUDIO_THREAD();
    constexpr uint32_t runningWithinMs = 250, answerWithinMs = 100;
    const auto now = juce::Time::getMillisecondCounter();
    // Unsigned subtraction stays right when the millisecond counter wraps: 10 minus 4294967290
    // gives 16.
    if (now - lastProcessMs.load (std::memory_order_relaxed) < runningWithinMs)
    {
        // Read before the request is raised; an answer that came in between would otherwise be
        // part of the starting count and the loop would wait in vain.
        const auto before = slot.writesHanded.load (std::memory_order_acquire);
        slot.writesWanted = true;
        while (slot.writesHanded.load (std::memory_order_acquire) == before)
        {
            if (juce::Time::getMillisecondCounter() - now > answerWithinMs)
                break;
            juce::Thread::sleep (1);
        }
        if (slot.writesHanded.load (std::memory_order_acquire) != before)
            return;
    }
    // No block comes: the call is made here, under the lock the audio thread only tries, so a
    // device that starts meanwhile lets its first block pass rather than run the plug-in twice.
    const juce::ScopedTryLock lock (chainLock);
    if (!lock.isLocked() || slot.instance == nullptr)
        return;
    slot.writesWanted = false;
    juce::AudioBuffer<float> none (juce::jmax (slot.busChannels, 1), 0);
    juce::MidiBuffer events;
    slot.instance->processBlock (none, events);
}

// Adds up the latency of the slots that are not bypassed, counting a negative report as 0. When
// the lock is busy it returns the last total instead of waiting.
int PluginChain::getTotalLatencySamples()
{
    const juce::ScopedTryLock lock (chainLock);
    if (!lock.isLocked())
        return cachedLatency.load();

    int total = 0;
    for (auto& slot : slots)
        if (slot->instance != nullptr && !slot->bypassed.load())
            total += juce::jmax (0, slot->instance->getLatencySamples());
    cachedLatency = total;
    return total;
}

// Brings in the other chain's slots and starts the crossfade. With A still outgoing, B playing and
// C in other, C ends up playing, B outgoing and A in other.
void PluginChain::swapSlotsWith (PluginChain& other)
{
    // Preparing plug-ins can be slow, so it is done before chainLock is taken and this chain keeps
    // playing meanwhile.
    if (other.sampleRate.load() != sampleRate.load() || other.blockSize.load() != blockSize.load() ||
        other.numChannels.load() != numChannels.load())
    {
        other.configureLike (*this);
        for (auto& slot : other.slots)
            if (slot->instance != nullptr)
                other.reprepareLoadedSlot (*slot);
    }

    SlotList earlierOutgoing;
    {
        const juce::ScopedLock lock (chainLock);
        earlierOutgoing.swap (outgoingSlots);
        outgoingSlots.swap (slots);
        slots.swap (other.slots);
        other.slots.clear();
        if (instrumentChain)
            for (auto& slot : outgoingSlots)
                slot->pendingNotesOff = true;
        crossfadeRestart = true;
        outgoingFinished = false;
    }

    // The caller frees the earlier outgoing rig with its own chain, off the audio thread.
    const juce::ScopedLock otherLock (other.chainLock);
    for (auto& slot : earlierOutgoing)
        other.slots.push_back (std::move (slot));
}

void PluginChain::releaseFinishedOutgoing()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (!outgoingFinished.load())
        return;

    SlotList taken;
    {
        const juce::ScopedLock lock (chainLock);
        // Looked at again under the lock, because a swap since the first test may have put a fresh
        // chain here that is still sounding.
        if (outgoingSlots.empty() || !outgoingFinished.load())
            return;
        taken.swap (outgoingSlots);
    }
    // Retired after the lock is released, so that slow plug-in clean-up does not make process pass
    // over blocks.
    for (auto& slot : taken)
        retireSlot (*slot);
}

// Asks for silence and waits for it, 40 ms at most. If no blocks run it returns all the same, so
// returning is no proof of silence. The output stays muted until endStateChangeFade is called.
void PluginChain::beginStateChangeFade()
{
    if (sampleRate.load() <= 0.0)
        return;

    // Cleared before the request is raised, so that the wait cannot be satisfied by an earlier
    // fade.
    fadeSilent = false;
    fadeOutRequested = true;
    const auto start = juce::Time::getMillisecondCounter();
    if (fadeSilent.load())
        return;
    while (juce::Time::getMillisecondCounter() < start + 40)
    {
        juce::Thread::sleep (1);
        if (fadeSilent.load())
            return;
    }
}

void PluginChain::endStateChangeFade()
{
    // Stored before the request is withdrawn; in the other order a block in between would start to
    // fade in without the hold. 25 ms is 1200 samples at 48000 Hz.
    pendingHoldSamples = juce::roundToInt (sampleRate.load() * 0.025);
    fadeOutRequested = false;
}

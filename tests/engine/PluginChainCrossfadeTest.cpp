/*
 * Checks what is heard while a live PluginChain trades its slots for another chain's, and how the
 * fade around a state change is shaped. A swap test prepares a live chain, fills a second one,
 * swaps the two and feeds blocks of 128 samples, so timing can be checked by sample index. The
 * replaced rig stays inside the live chain as the outgoing one until it falls quiet, is cut or is
 * displaced by another swap. What that next swap hands back tells whether it was still held.
 */
#include "engine/rig/PluginChain.h"
#include "RigFixturePlugins.h"
#include "support/TestSupport.h"

#include <algorithm>

using namespace rigtest;

namespace
{
constexpr int block = 128;
constexpr double rate = 48000.0;

// Feeds the chain a constant input for a number of samples (whole blocks) and keeps channel 0.
std::vector<float> runConstant (PluginChain& chain, float value, int samples)
{
    // The length is rounded up to whole blocks: 8192 gives 64 blocks, while 100 would give 128
    // samples. The buffer is refilled for each block because process works in place.
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (int done = 0; done < samples; done += block)
    {
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), value, block);
        chain.process (buffer, midi, nullptr);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
    }
    return out;
}

// Builds a rig off-line the way the main window does, and swaps it in.
void swapInRig (PluginChain& live, std::initializer_list<juce::MemoryBlock> fxStates, PluginChain& rig)
{
    // Settings are matched before the plug-ins are added. After the swap, rig holds what the live
    // chain gave back: nothing, unless an earlier rig was still outgoing.
    rig.configureLike (live);
    for (const auto& state : fxStates)
        ASSERT_EQ (rig.addPlugin (testFx(), formats(), state, false, -1), "");
    live.swapSlotsWith (rig);
}

// Whether the earlier outgoing rig is still held: a second swap hands it back.
int outgoingSlotsHandedBack (PluginChain& live)
{
    // Finished rigs are dropped first so that they do not count. The probe also puts empty slots
    // live, so the chain is no use for timing afterwards.
    live.releaseFinishedOutgoing();
    PluginChain empty;
    live.swapSlotsWith (empty);
    return empty.getNumPlugins();
}
} // namespace

TEST (PluginChainCrossfade, OldRigFeedsThenFadesAgainstTheNewRig)
{
    PluginChain live;
    live.prepare (rate, block, 2);
    ASSERT_EQ (live.addPlugin (testFx(), formats(), fxState (1.0f), false, -1), "");

    PluginChain rig;
    // The two gains tell the rigs apart in one number: 1.0 is the old rig, 0.5 the new one, and
    // 0.75 the middle of the fade at sample 5520.
    swapInRig (live, {fxState (0.5f)}, rig);
    const auto out = runConstant (live, 1.0f, 8192);

    // 100 ms of the old rig alone, a 30 ms linear crossfade, then the new rig.
    for (int t = 0; t < 4800; ++t)
        ASSERT_FLOAT_EQ (out[(size_t)t], 1.0f) << t;
    // 4800 samples are 37.5 blocks, so the fade has to start in the middle of a block.
    for (int t = 4800; t < 6240; ++t)
    {
        const auto x = (float)(t - 4800) / 1440.0f;
        ASSERT_NEAR (out[(size_t)t], (1.0f - x) * 1.0f + x * 0.5f, 1.0e-5f) << t;
    }
    for (int t = 6240; t < 8192; ++t)
        ASSERT_FLOAT_EQ (out[(size_t)t], 0.5f) << t;
}

TEST (PluginChainCrossfade, QuietTailEndsTheCrossfadeAfter300Ms)
{
    PluginChain live;
    live.prepare (rate, block, 2);
    ASSERT_EQ (live.addPlugin (testFx(), formats(), fxState (1.0f), false, -1), "");
    PluginChain rig;
    swapInRig (live, {}, rig);

    // The old rig's input is silent from 6240 on; 14400 quiet samples of whole blocks end it.
    runConstant (live, 0.5f, 20480);
    // 20480 samples are 160 blocks. Counted from 6144, the start of the block in which the
    // crossfade ends, that makes 112 blocks or 14336 samples, just short of 14400.
    EXPECT_EQ (outgoingSlotsHandedBack (live), 1) << "still fading";

    // The probe has changed the first chain, so a fresh one runs for one block more: 113 blocks
    // from 6144 are 14464 samples, which is past the limit.
    PluginChain live2;
    live2.prepare (rate, block, 2);
    ASSERT_EQ (live2.addPlugin (testFx(), formats(), fxState (1.0f), false, -1), "");
    PluginChain rig2;
    swapInRig (live2, {}, rig2);
    runConstant (live2, 0.5f, 20608);
    EXPECT_EQ (outgoingSlotsHandedBack (live2), 0) << "freed once quiet";
}

TEST (PluginChainCrossfade, RingingTailIsCutAtFiveSecondsWithA50MsFade)
{
    PluginChain live;
    live.prepare (rate, block, 2);
    ASSERT_EQ (live.addPlugin (testFx(), formats(), fxState (1.0f, drone), false, -1), "");
    PluginChain rig;
    swapInRig (live, {}, rig);

    // The input is silent and the new rig empty, so whatever sounds is the old rig's drone.
    const auto out = runConstant (live, 0.0f, 240000 + 1024);
    EXPECT_FLOAT_EQ (out[100000], 0.25f) << "the old rig's tail is heard";
    // The fade takes 2400 samples from 237600 on, so this is the last one at full level. 238800 is
    // halfway: 0.25 * 0.5 = 0.125.
    EXPECT_FLOAT_EQ (out[237599], 0.25f);
    EXPECT_NEAR (out[238800], 0.125f, 1.0e-4f);
    EXPECT_EQ (out[240000], 0.0f);
    EXPECT_EQ (out[240500], 0.0f);
    EXPECT_EQ (outgoingSlotsHandedBack (live), 0);
}

TEST (PluginChainCrossfade, SwapWithoutClickWhileTheOldDelayRingsOut)
{
    PluginChain live;
    live.prepare (rate, block, 2);
    ASSERT_EQ (live.addPlugin (systemLv2 (mdaDelay), formats(), {}, false, -1), "");

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    std::vector<float> out;
    int64_t position = 0;
    // The position runs on from call to call, through silence too, so the sine keeps its phase.
    auto run = [&] (int samples, bool sound)
    {
        for (int done = 0; done < samples; done += block, position += block)
        {
            fillSine (buffer, 220.0, sound ? 0.4f : 0.0f, position);
            live.process (buffer, midi, nullptr);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
        }
    };

    // Lengths are whole blocks that end on the sine's zero crossings (9600 samples = 44 cycles).
    run (19200, true); // 400 ms of guitar into the delay
    const auto swapAt = out.size();
    PluginChain rig;
    rig.configureLike (live);
    ASSERT_EQ (rig.addPlugin (testFx(), formats(), fxState (0.5f), false, -1), "");
    live.swapSlotsWith (rig);
    run (9600, true);
    const auto silenceAt = out.size();
    run (48000, false);

    // No sample-to-sample jump beyond what the signals themselves do before the swap.
    float steadyStep = 0.0f;
    for (size_t i = 4800; i < swapAt; ++i)
        steadyStep = juce::jmax (steadyStep, std::abs (out[i] - out[i - 1]));
    float swapStep = 0.0f;
    size_t worst = 0;
    // The first step measured leads from the last sample before the swap to the first one after
    // it, so a click right at the swap counts.
    for (size_t i = swapAt; i < out.size(); ++i)
    {
        if (std::abs (out[i] - out[i - 1]) > swapStep)
        {
            swapStep = std::abs (out[i] - out[i - 1]);
            worst = i;
        }
    }
    // Without this a silent output would pass, as both steps would be 0.
    EXPECT_GT (steadyStep, 0.0f);
    EXPECT_LE (swapStep, steadyStep * 1.1f)
        << "jump at " << (int)worst - (int)swapAt << " samples after the swap";

    // After the guitar stops, the new rig is silent but the old delay's echoes still sound.
    float tail = 0.0f;
    // This starts 14400 samples after the swap, well past the crossfade's end at 6240.
    for (size_t i = silenceAt + 4800; i < out.size(); ++i)
        tail = juce::jmax (tail, std::abs (out[i]));
    EXPECT_GT (tail, 0.01f);
}

TEST (PluginChainCrossfade, SwappingAgainSilencesTheEarlierOutgoingRigAtOnce)
{
    PluginChain live;
    live.prepare (rate, block, 2);
    ASSERT_EQ (live.addPlugin (testFx(), formats(), fxState (1.0f, drone), false, -1), "");
    PluginChain first, second;
    swapInRig (live, {fxState (0.5f)}, first);
    // 1024 samples are fewer than the 4800 the old rig plays alone, so the drone is still outgoing
    // at the second swap.
    runConstant (live, 0.0f, 1024);
    swapInRig (live, {fxState (0.25f)}, second);

    EXPECT_EQ (second.getNumPlugins(), 1) << "the drone rig comes back to the caller";
    const auto out = runConstant (live, 1.0f, 256);
    EXPECT_FLOAT_EQ (out[0], 0.5f) << "the crossfade restarts with the just-replaced rig as outgoing";
    second.clear();
}

TEST (PluginChainCrossfade, KeysSwapEndsTheOldInstrumentsNotes)
{
    PluginChain keys (true);
    keys.prepare (rate, block, 2);
    ASSERT_EQ (keys.addPlugin (testSynth(), formats(), {}, false, -1), "");
    keys.setMidiRouted (0, true);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi, routed;
    // The test sends no note-off, so the later silence has to come from the swap.
    routed.addEvent (juce::MidiMessage::noteOn (3, 60, (juce::uint8)100), 0);
    buffer.clear();
    keys.process (buffer, midi, &routed);
    ASSERT_GT (buffer.getMagnitude (0, block), 0.1f);

    PluginChain rig (true);
    rig.configureLike (keys);
    keys.swapSlotsWith (rig);
    buffer.clear();
    keys.process (buffer, midi, nullptr);
    EXPECT_EQ (buffer.getMagnitude (0, block), 0.0f);
}

TEST (PluginChainCrossfade, BlockLargerThanPreparedCutsTheOldRig)
{
    PluginChain live;
    live.prepare (rate, block, 2);
    ASSERT_EQ (live.addPlugin (testFx(), formats(), fxState (1.0f, drone), false, -1), "");
    PluginChain rig;
    swapInRig (live, {}, rig);
    EXPECT_FLOAT_EQ (runConstant (live, 0.0f, block)[0], 0.25f);

    // This buffer exceeds the prepared size by its third channel, not by its length. The check
    // after it falls within the first 4800 samples, where the old rig would otherwise still be
    // heard.
    juce::AudioBuffer<float> wide (3, block);
    wide.clear();
    juce::MidiBuffer midi;
    live.process (wide, midi, nullptr);
    EXPECT_FLOAT_EQ (runConstant (live, 1.0f, block)[0], 1.0f) << "the live rig (empty) plays alone";
}

TEST (PluginChainCrossfade, SwapReprepareARigBuiltForOtherSettings)
{
    PluginChain live;
    live.prepare (rate, block, 2);
    // This rig skips configureLike and is prepared for another rate and block size, so the swap
    // itself has to adapt it.
    PluginChain rig;
    rig.prepare (44100.0, 512, 2);
    ASSERT_EQ (rig.addPlugin (testFx ("LV2"), formats(), fxState (0.5f, plainGain, "LV2"), false, -1), "");
    live.swapSlotsWith (rig);
    const auto out = runConstant (live, 1.0f, 8192);
    EXPECT_FLOAT_EQ (out.back(), 0.5f);
}

TEST (PluginChainFade, StateChangeRampsDownHoldsAndRampsUp)
{
    PluginChain chain;
    chain.endStateChangeFade();
    chain.beginStateChangeFade(); // not prepared: returns at once
    chain.prepare (rate, block, 2);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    chain.beginStateChangeFade(); // no audio running: gives up after 40 ms
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - start, 35.0);
    // The wait gave up, but the fade stays pending: the run below still begins with the ramp down,
    // although the end was called before its first block.
    chain.endStateChangeFade();

    // 5 ms down (240 samples), exactly 25 ms of silence (1200 samples), 5 ms up.
    const auto out = runConstant (chain, 1.0f, 2048);
    // Sample n of the ramp is 1 - (n + 1) / 240, so 119 gives 0.5 and 239 is the first zero, give
    // or take one for rounding. With 1200 zeros and 240 samples up, full level is back by 239 +
    // 1200 + 241 = 1680.
    EXPECT_NEAR (out[0], 1.0f - 1.0f / 240.0f, 1.0e-5f);
    EXPECT_NEAR (out[119], 0.5f, 1.0e-2f);
    const auto firstSilent = (int)(std::find (out.begin(), out.end(), 0.0f) - out.begin());
    EXPECT_NEAR (firstSilent, 239, 1);
    EXPECT_EQ (std::count (out.begin(), out.end(), 0.0f), 1200);
    EXPECT_GT (out[(size_t)firstSilent + 1200], 0.0f);
    EXPECT_FLOAT_EQ (out[(size_t)firstSilent + 1200 + 241], 1.0f);
    EXPECT_FLOAT_EQ (out.back(), 1.0f);
}

/*
 * Plays known signals through whole processors and compares the output with what the rig's gains,
 * the fade-in and the reported latency should give. A test usually loads a RigPreset into a
 * prepared processor and sends the signal through fxtest::runBlocks, whose host block may be
 * larger than the prepared one. A rig's output rises from silence over the first prepared chunk,
 * so tests of an exact gain start comparing after it. The test's own thread is the message thread,
 * so work left to that thread waits until the test pumps the loop.
 */
#include "FxTestRig.h"

#include <thread>

namespace
{
using Set = juce::AudioChannelSet;

// Builds a layout with one bus each way; a case with more buses adds them to the result.
juce::AudioProcessor::BusesLayout layoutOf (Set in, Set out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

// Largest difference between two channels' samples over [from, from + count).
float maxDifference (const juce::AudioBuffer<float>& a, int channelA, int fromA,
                     const juce::AudioBuffer<float>& b, int channelB, int fromB, int count)
{
    float worst = 0.0f;
    // The two start positions are separate so that a delayed output can be laid over its input.
    // With fromA 512 and fromB 0, output sample 512 is compared with input sample 0.
    for (int i = 0; i < count; ++i)
        worst = juce::jmax (worst,
                            std::abs (a.getSample (channelA, fromA + i) - b.getSample (channelB, fromB + i)));
    return worst;
}

class FxAudioTest : public TempHomeTest
{
};
} // namespace

TEST_F (FxAudioTest, AcceptsMonoAndStereoWithNoMoreInputsThanOutputs)
{
    TonvikFxProcessor fx;
    struct Case
    {
        juce::AudioProcessor::BusesLayout layout;
        bool accepted;
    };
    // Its main buses are the accepted stereo pair, so the refusal can come only from the second
    // output bus.
    juce::AudioProcessor::BusesLayout twoOutputs = layoutOf (Set::stereo(), Set::stereo());
    twoOutputs.outputBuses.add (Set::stereo());
    const Case cases[] = {
        {layoutOf (Set::mono(), Set::mono()), true},
        {layoutOf (Set::mono(), Set::stereo()), true},
        {layoutOf (Set::stereo(), Set::stereo()), true},
        {layoutOf (Set::stereo(), Set::mono()), false},
        {layoutOf (Set::disabled(), Set::stereo()), false},
        {layoutOf (Set::stereo(), Set::create5point1()), false},
        {twoOutputs, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ (fx.checkBusesLayoutSupported (c.layout), c.accepted)
            << c.layout.getMainInputChannelSet().getDescription() << " -> "
            << c.layout.getMainOutputChannelSet().getDescription();
}

TEST_F (FxAudioTest, BeforeAnyPreparationTheInputPassesUnchanged)
{
    TonvikFxProcessor fx;
    const auto input = fxtest::testSignal (2, 300);
    const auto output = fxtest::runBlocks (fx, input, 300);
    // Zero tolerance: the samples must be passed on untouched, with neither a gain nor a fade.
    EXPECT_EQ (maxDifference (input, 0, 0, output, 0, 0, 300), 0.0f);
    EXPECT_EQ (maxDifference (input, 1, 0, output, 1, 0, 300), 0.0f);
}

TEST_F (FxAudioTest, LargeHostBlocksAreCutIntoPreparedChunksWithTheSameResult)
{
    // A chain with latency shows any chunk that is dropped, repeated or shifted.
    auto fx = fxtest::preparedFx (256);
    auto rig = fxtest::gainRig ({0.5f});
    rig.slots.add (fxtest::slotOf (rigtest::systemLv2 (rigtest::mdaDelay)));
    fx->loadRig (rig, {});
    // Were a plug-in missing from both chains, the two outputs would still agree and the
    // comparison would prove less.
    ASSERT_EQ (fx->getChain().getNumLoadedPlugins(), 2);

    auto reference = fxtest::preparedFx (256);
    reference->loadRig (rig, {});

    const auto input = fxtest::testSignal (2, 4000);
    // 1000 is no multiple of 256: cut at the prepared size, a host block gives three chunks of 256
    // and one of 232. The reference gets 256 at a time, with 160 left at the end of the 4000.
    const auto big = fxtest::runBlocks (*fx, input, 1000);
    const auto small = fxtest::runBlocks (*reference, input, 256);
    EXPECT_LT (maxDifference (big, 0, 0, small, 0, 0, 4000), 1.0e-5f);
    EXPECT_LT (maxDifference (big, 1, 0, small, 1, 0, 4000), 1.0e-5f);
    // Two silent outputs would also match, so the second half must hold real signal.
    EXPECT_GT (big.getMagnitude (0, 2000, 2000), 0.01f);
}

TEST_F (FxAudioTest, OutputFadesInOverTheFirstChunkThenHoldsTheRigGain)
{
    auto fx = fxtest::preparedFx (100);
    auto rig = fxtest::gainRig ({1.0f});
    rig.outputGainDb = -6.0f;
    rig.guitarGainDb = 0.0f;
    fx->loadRig (rig, {});
    // Preparing again after the load puts the processor at the start of its fade, whatever the
    // load did before.
    fx->prepareToPlay (48000.0, 100);

    juce::AudioBuffer<float> ones (2, 200);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (ones.getWritePointer (c), 1.0f, 200);
    // One host block of 200 against a prepared size of 100 makes two chunks, the first with the
    // fade and the second at full level.
    const auto out = fxtest::runBlocks (*fx, ones, 200);
    const auto target = juce::Decibels::decibelsToGain (-6.0f);
    EXPECT_FLOAT_EQ (out.getSample (0, 0), 0.0f);
    // -6 dB is a gain of about 0.501, so halfway through the 100 sample fade the output is about
    // 0.251.
    EXPECT_NEAR (out.getSample (0, 50), target * 0.5f, 1.0e-4f);
    EXPECT_NEAR (out.getSample (0, 150), target, 1.0e-5f);
    EXPECT_NEAR (out.getSample (1, 199), target, 1.0e-5f);
}

TEST_F (FxAudioTest, MonoLayoutsFeedBothSidesAndMixDownToTheMean)
{
    // A rig that treats the sides differently: the first test effect only sees its own gain,
    // so the mean of a mono fed chain equals the mono input times that gain.
    for (const auto outputs : {1, 2})
    {
        // Built here and not by preparedFx, because the bus layout has to be set before the
        // processor is prepared.
        auto fx = std::make_unique<TonvikFxProcessor>();
        ASSERT_TRUE (fx->setBusesLayout (layoutOf (Set::mono(), outputs == 1 ? Set::mono() : Set::stereo())));
        fx->prepareToPlay (48000.0, 64);
        fx->loadRig (fxtest::gainRig ({0.5f}), {});
        fx->prepareToPlay (48000.0, 64);

        // The buffer has as many channels as the output needs, and the mono input sits in channel
        // 0.
        auto input = fxtest::testSignal (outputs, 256);
        // With the second channel silent, whatever comes out there must have been made from the
        // mono input.
        if (outputs == 2)
            input.clear (1, 0, 256);
        const auto output = fxtest::runBlocks (*fx, input, 64);
        for (int channel = 0; channel < outputs; ++channel)
            for (int i = 64; i < 256; ++i)
                ASSERT_NEAR (output.getSample (channel, i), input.getSample (0, i) * 0.5f, 1.0e-5f)
                    << outputs << " outputs, channel " << channel << ", sample " << i;
    }
}

TEST_F (FxAudioTest, HostBypassGivesTheDryInputDelayedByTheReportedLatency)
{
    auto fx = fxtest::preparedFx (128);
    RigPreset rig;
    rig.slots.add (fxtest::slotOf (rigtest::testFx(), rigtest::fxState (0.25f, rigtest::reportsLatency)));
    fx->loadRig (rig, {});
    // The delay is four host blocks of 128, so the dry signal has to be kept from one block to the
    // next.
    ASSERT_EQ (fx->getLatencySamples(), 512);

    const auto input = fxtest::testSignal (2, 2048);
    const auto output = fxtest::runBlocks (*fx, input, 128, true);
    // Output sample 512 + i must equal input sample i exactly, for the 1536 samples that fit. The
    // effect's gain of 0.25 must leave no trace.
    EXPECT_EQ (maxDifference (output, 0, 512, input, 0, 0, 2048 - 512), 0.0f);
    EXPECT_EQ (maxDifference (output, 1, 512, input, 1, 0, 2048 - 512), 0.0f);
    // Until the delay has filled, the bypassed output is silence and not the undelayed input.
    EXPECT_EQ (output.getMagnitude (0, 0, 512), 0.0f);

    // Back from bypass, the rig fades in again.
    juce::AudioBuffer<float> ones (2, 128);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (ones.getWritePointer (c), 1.0f, 128);
    const auto after = fxtest::runBlocks (*fx, ones, 128);
    EXPECT_FLOAT_EQ (after.getSample (0, 0), 0.0f);
}

TEST_F (FxAudioTest, SilentWhileAPreparationFromAnotherThreadWaitsForTheMessageThread)
{
    auto fx = fxtest::preparedFx (128);
    std::thread host ([&] { fx->prepareToPlay (44100.0, 128); });
    // The join blocks the message thread, so prepareToPlay has to return without waiting for it.
    // The chain is still unprepared for 44100 Hz when the thread ends.
    host.join();

    const auto input = fxtest::testSignal (2, 512);
    // No message has been handled since the host's call, so the four blocks must all be silent, on
    // both channels.
    EXPECT_EQ (fxtest::runBlocks (*fx, input, 128).getMagnitude (0, 512), 0.0f);

    // The message loop prepares the chain; then the audio returns.
    ASSERT_TRUE (tonvik::test::pumpUntil (
        [&] { return fxtest::runBlocks (*fx, input, 128).getMagnitude (0, 384, 128) > 0.1f; }, 5000));
}

TEST_F (FxAudioTest, ChainSwitchedOffPlaysTheGainsOnlyWithNoLatency)
{
    auto fx = fxtest::preparedFx (128);
    RigPreset rig;
    rig.guitarBypassed = true;
    rig.inputGainDb = 6.0f;
    rig.outputGainDb = -12.0f;
    rig.slots.add (fxtest::slotOf (rigtest::testFx(), rigtest::fxState (0.25f, rigtest::reportsLatency)));
    fx->loadRig (rig, {});
    // The slot would report 512 samples, but a chain that is switched off adds no delay, and the
    // host must not compensate for one.
    EXPECT_EQ (fx->getLatencySamples(), 0);
    EXPECT_EQ (fx->getStatusText(), "This preset has the guitar chain switched off in Tonvik.");

    const auto input = fxtest::testSignal (2, 512);
    const auto output = fxtest::runBlocks (*fx, input, 128);
    // Input and output gain add up in decibels: 6 - 12 = -6 dB, a gain of about 0.501. The
    // effect's own 0.25 must not be in it.
    const auto gain = juce::Decibels::decibelsToGain (-6.0f);
    for (int i = 128; i < 512; ++i)
        ASSERT_NEAR (output.getSample (0, i), input.getSample (0, i) * gain, 1.0e-4f) << i;
}

TEST_F (FxAudioTest, LatencyIsTheSumOfLiveUnbypassedSlotsAndTailIsTheLongest)
{
    auto fx = fxtest::preparedFx (128);
    RigPreset rig;
    for (int i = 0; i < 3; ++i)
        rig.slots.add (fxtest::slotOf (rigtest::testFx(), rigtest::fxState (1.0f, rigtest::reportsLatency)));
    fx->loadRig (rig, {});
    // Three slots of 512 samples each. Bypassing one leaves 1024, and removing the live slot 0
    // leaves 512, as the bypassed slot moves down to 0 and still counts for nothing.
    EXPECT_EQ (fx->getLatencySamples(), 1536);
    fx->setSlotBypassed (1, true);
    EXPECT_EQ (fx->getLatencySamples(), 1024);
    fx->removeSlot (0);
    EXPECT_EQ (fx->getLatencySamples(), 512);
    EXPECT_EQ (fx->getTailLengthSeconds(), 0.0);
}

TEST_F (FxAudioTest, EveryInstanceGetsTheNextNumber)
{
    int first = 0;
    {
        TonvikFxProcessor a;
        TonvikFxProcessor b;
        // Earlier tests in the same process may have made processors, so the numbers are checked
        // relative to this one.
        first = a.getInstanceNumber();
        EXPECT_EQ (b.getInstanceNumber(), first + 1);
    }
    TonvikFxProcessor c;
    // Both earlier processors are destroyed by now, and their numbers must not be given out again.
    EXPECT_EQ (c.getInstanceNumber(), first + 2);
}

TEST_F (FxAudioTest, HostMidiNeverLeavesThePlugin)
{
    auto fx = fxtest::preparedFx (128);
    juce::AudioBuffer<float> buffer (2, 128);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 3);
    fx->processBlock (buffer, midi);
    // The host takes what is left in this buffer as the plug-in's MIDI output, so the note must
    // have been removed.
    EXPECT_TRUE (midi.isEmpty());
}

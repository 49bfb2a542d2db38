/*
 * Exercises a PluginChain's slots from the outside: their order, the placeholders for plug-ins
 * that are not loaded, saved state, bypass, latency, and how process deals with bad output, held
 * notes and a busy lock. The fixture effect is steered by the state it is given, which sets its
 * gain or makes it throw, prepare slowly, report latency or write NaN. A constant input then shows
 * in one sample which slots took part. Two tests also run process on a second thread while the
 * test's own thread changes or reads the chain.
 */
#include "engine/rig/PluginChain.h"
#include "RigFixturePlugins.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <limits>
#include <thread>

using namespace rigtest;

namespace
{
constexpr int block = 128;

// Runs one block of a constant value through the chain and answers channel 0's first sample.
float runConstant (PluginChain& chain, float value, int channels = 2)
{
    // One sample is enough because the fixture effect is a plain gain: 1.0 in and 0.5 out means
    // that a slot with gain 0.5 took part.
    juce::AudioBuffer<float> buffer (channels, block);
    for (int channel = 0; channel < channels; ++channel)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), value, block);
    juce::MidiBuffer midi;
    chain.process (buffer, midi, nullptr);
    return buffer.getSample (0, 0);
}

juce::MemoryBlock stateOf (PluginChain& chain, int index)
{
    juce::MemoryBlock state;
    chain.getPluginState (index, state);
    return state;
}

juce::PluginDescription missingVst3 (const juce::String& name, bool instrument = false)
{
    // The path leads nowhere, so a reload from this description fails. isInstrument is set by
    // hand, as no plug-in is opened that could tell.
    juce::PluginDescription description;
    description.name = name;
    description.pluginFormatName = "VST3";
    description.fileOrIdentifier = "/nonexistent/" + name + ".vst3";
    description.isInstrument = instrument;
    return description;
}
} // namespace

TEST (PluginChain, InstrumentChainKeepsOneInstrumentFirst)
{
    PluginChain keys (true);
    keys.prepare (48000.0, block, 2);

    // An index of -1 appends. A refused plug-in leaves no slot behind.
    EXPECT_EQ (keys.addPlugin (testFx(), formats(), {}, false, -1),
               "Choose an instrument for the first slot");
    EXPECT_EQ (keys.getNumPlugins(), 0);

    // A placeholder counts as the instrument by its description alone, so the first slot stays
    // taken while the plug-in is missing and a second instrument is refused.
    keys.addMissingPlugin (missingVst3 ("Old Piano", true), {}, false, "", -1);
    EXPECT_TRUE (keys.hasInstrumentPlugin());
    EXPECT_EQ (keys.addPlugin (testSynth(), formats(), {}, false, -1),
               "Add audio effects after the instrument");

    ASSERT_EQ (keys.addPlugin (testFx(), formats(), {}, false, -1), "");
    ASSERT_EQ (keys.addPlugin (testFx(), formats(), {}, false, -1), "");
    keys.removePlugin (0);
    EXPECT_FALSE (keys.hasInstrumentPlugin());

    // An instrument added behind effects still lands first.
    keys.addMissingPlugin (missingVst3 ("Placeholder"), {}, false, "", 0);
    // The placeholder went in at index 0 and comes out again, so the two effects are back at 0 and
    // 1 when the synth is asked for at 2.
    keys.removePlugin (0);
    ASSERT_EQ (keys.addPlugin (testSynth(), formats(), {}, false, 2), "");
    EXPECT_EQ (keys.getPluginName (0), "Tonvik Test Synth");

    // The first move would put an effect before the instrument, the second would send the
    // instrument to the back. It has to be at 0 after both.
    keys.movePlugin (2, 0);
    keys.movePlugin (0, 2);
    EXPECT_EQ (keys.getPluginName (0), "Tonvik Test Synth");
    // The name is trimmed when it is set, and a target of 99 is limited to the last index, 2 with
    // three slots.
    keys.setPluginDisplayName (1, "  first fx ");
    keys.movePlugin (1, 99);
    EXPECT_EQ (keys.getPluginName (2), "first fx");

    // In a guitar chain none of this applies.
    PluginChain guitar;
    // An effect may come first here, and the instrument placeholder stays behind it at index 1
    // without being counted by hasInstrumentPlugin.
    EXPECT_EQ (guitar.addPlugin (testFx(), formats(), {}, false, -1), "");
    guitar.addMissingPlugin (missingVst3 ("Synth", true), {}, false, "", -1);
    EXPECT_FALSE (guitar.hasInstrumentPlugin());
    EXPECT_TRUE (guitar.isMissing (1));
}

TEST (PluginChain, PlaceholderKeepsSettingsThroughUnloadAndReload)
{
    PluginChain chain;
    chain.prepare (48000.0, block, 2);
    ASSERT_EQ (chain.addPlugin (testFx(), formats(), fxState (0.5f), false, -1), "");
    chain.setMidiRouted (0, true);
    chain.setPluginDisplayName (0, "Half");
    chain.setPluginIcon (0, "pedal");
    chain.setBypassed (0, true);
    EXPECT_EQ (runConstant (chain, 1.0f), 1.0f);
    // This is the reference for the unloaded slot, which has to answer with the same bytes
    // although it has no plug-in left to ask.
    const auto stateBeforeUnload = stateOf (chain, 0);

    // An empty reason is replaced by a default text. Unloading the placeholder once more changes
    // its reason and keeps its settings, as the reload below shows.
    chain.unloadToPlaceholder (0, "");
    EXPECT_TRUE (chain.isMissing (0));
    EXPECT_EQ (chain.getMissingReason (0), "Unavailable");
    EXPECT_EQ (chain.getPlugin (0), nullptr);
    EXPECT_EQ (chain.getNumLoadedPlugins(), 0);
    EXPECT_EQ (stateOf (chain, 0), stateBeforeUnload);
    chain.unloadToPlaceholder (0, "Disabled");
    EXPECT_EQ (chain.getMissingReason (0), "Disabled");

    // Reloading opens the plug-in from the kept description and state. Bypass, routing, name and
    // icon belong to the slot and have to survive as well.
    ASSERT_EQ (chain.reloadPlaceholder (0, formats()), "");
    EXPECT_FALSE (chain.isMissing (0));
    EXPECT_EQ (chain.getMissingReason (0), "");
    EXPECT_TRUE (chain.isBypassed (0));
    EXPECT_TRUE (chain.isMidiRouted (0));
    EXPECT_EQ (chain.getPluginName (0), "Half");
    EXPECT_EQ (chain.getPluginIcon (0), "pedal");
    // The gain can be heard only with the bypass off: 0.5 shows that the plug-in's state came back
    // too.
    chain.setBypassed (0, false);
    EXPECT_FLOAT_EQ (runConstant (chain, 1.0f), 0.5f);
    // A slot that is already loaded has nothing to reload, which is not an error.
    EXPECT_EQ (chain.reloadPlaceholder (0, formats()), "");
}

TEST (PluginChain, PlaceholderAnswersWithWhatItKept)
{
    PluginChain chain;
    const auto state = fxState (0.25f);
    chain.addMissingPlugin (missingVst3 ("Gone Amp"), state, true, "", -1);

    EXPECT_EQ (chain.getMissingReason (0), "Unavailable");
    EXPECT_EQ (chain.getPluginName (0), "Gone Amp");
    EXPECT_TRUE (chain.isBypassed (0));
    EXPECT_EQ (stateOf (chain, 0), state);
    juce::PluginDescription description;
    ASSERT_TRUE (chain.getPluginDescription (0, description));
    EXPECT_EQ (description.fileOrIdentifier, "/nonexistent/Gone Amp.vst3");

    // A placeholder takes a new state without a plug-in to check it. An empty one is refused, so
    // it does not wipe the kept settings.
    EXPECT_TRUE (chain.setPluginState (0, fxState (0.75f)));
    EXPECT_EQ (stateOf (chain, 0), fxState (0.75f));
    EXPECT_FALSE (chain.setPluginState (0, {}));
    EXPECT_EQ (stateOf (chain, 0), fxState (0.75f));
    // A failed reload answers with an error text and leaves the placeholder in place.
    EXPECT_FALSE (chain.reloadPlaceholder (0, formats()).isEmpty());
    EXPECT_TRUE (chain.isMissing (0));

    // A blank description counts as none, and index 7 is past the end. Both are answered with
    // false or an empty name.
    juce::PluginDescription nameless;
    chain.addMissingPlugin (nameless, {}, false, "Loading...", -1);
    EXPECT_FALSE (chain.getPluginDescription (1, description));
    EXPECT_FALSE (chain.getPluginDescription (7, description));
    EXPECT_EQ (chain.getPluginName (7), "");
}

TEST (PluginChain, ThrowingRestoreIsCaughtEverywhere)
{
    for (const auto* format : {"VST3", "LV2"})
    {
        SCOPED_TRACE (format);
        PluginChain chain;
        chain.prepare (48000.0, block, 2);
        const auto throwing = fxState (1.0f, throwsOnRestore, format);
        EXPECT_EQ (chain.addPlugin (testFx (format), formats(), throwing, false, -1),
                   "The plugin failed while opening");
        EXPECT_EQ (chain.getNumPlugins(), 0);

        // Unlike a failed add, a failed reload has a slot to preserve: it stays a placeholder and
        // keeps the very state that threw.
        chain.addMissingPlugin (testFx (format), throwing, false, "Loading...", -1);
        EXPECT_EQ (chain.reloadPlaceholder (0, formats()), "The plugin failed while opening");
        EXPECT_TRUE (chain.isMissing (0));
        EXPECT_EQ (stateOf (chain, 0), throwing);

        ASSERT_EQ (chain.addPlugin (testFx (format), formats(), fxState (0.5f, plainGain, format), false, -1),
                   "");
        // The placeholder holds index 0, so the working plug-in is at 1. After the refused state
        // it has to read back as it did before.
        const auto good = stateOf (chain, 1);
        EXPECT_FALSE (chain.setPluginState (1, throwing));
        EXPECT_EQ (stateOf (chain, 1), good);
    }
}

TEST (PluginChain, BlockPassesDryWhileMessageThreadHoldsTheLock)
{
    PluginChain chain;
    chain.prepare (48000.0, block, 2);
    ASSERT_EQ (chain.addPlugin (testFx(), formats(), fxState (0.5f, slowPrepare), false, -1), "");
    ASSERT_EQ (chain.addPlugin (testFx(), formats(), fxState (1.0f, reportsLatency), false, -1), "");
    // The latency may arrive after the add, so it is polled while messages are pumped. The audio
    // thread below compares against this 512.
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return chain.getTotalLatencySamples() == 512; }, 5000));
    ASSERT_FLOAT_EQ (runConstant (chain, 1.0f), 0.5f);

    // Re-preparing holds the chain's lock while the slow plug-in prepares for 300 ms.
    std::atomic<bool> preparing{true};
    std::atomic<int> dryBlocks{0}, wetBlocks{0}, latencyAnswers{0};
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;
            while (preparing.load())
            {
                buffer.clear();
                juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 1.0f, block);
                juce::FloatVectorOperations::fill (buffer.getWritePointer (1), 1.0f, block);
                chain.process (buffer, midi, nullptr);
                // Counted before the dry or wet counter in the same round, so the totals can be
                // compared once the thread has ended.
                if (chain.getTotalLatencySamples() == 512)
                    ++latencyAnswers;
                // Untouched input is still 1.0, while a processed block holds 0.5. Looking at the
                // first sample on the left and the last on the right covers both channels and both
                // ends of the block.
                if (buffer.getSample (0, 0) == 1.0f && buffer.getSample (1, block - 1) == 1.0f)
                    ++dryBlocks;
                else
                    ++wetBlocks;
                juce::Thread::sleep (1);
            }
        });

    // Waiting for a first block makes sure the thread is running before prepare is called.
    // Otherwise its start-up time would eat into the count.
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return dryBlocks.load() + wetBlocks.load() > 0; }, 10000));
    const auto before = dryBlocks.load();
    chain.prepare (48000.0, block, 2);
    // Blocks that finished while the slow prepare held the lock: processing never waited for it.
    const auto duringPrepare = dryBlocks.load() - before;
    // The flag has to fall before the join, since the thread loops until it does.
    preparing = false;
    audio.join();

    // With 1 ms of sleep per round, 300 ms have room for many blocks, so 3 is a low bar that a
    // busy machine can still meet.
    EXPECT_GE (duringPrepare, 3) << "processing waited for the lock";
    // The latency has to read 512 in each round, including those in which the lock was held.
    EXPECT_EQ (latencyAnswers.load(), dryBlocks.load() + wetBlocks.load());
    EXPECT_FLOAT_EQ (runConstant (chain, 1.0f), 0.5f);
}

// One bad sample anywhere, in the last whole group of sixteen samples or past it, is caught; the
// largest finite values and the smallest denormal are not.
TEST (PluginChain, OneNonFiniteSampleAnywhereIsCaughtAndExtremeFiniteValuesAreNot)
{
    // 123 is seven groups of sixteen plus eleven: samples 0 to 111 fill the groups and 112 to 122
    // are left over. Of the positions below, 111 is the last one in a group, and 120 and 122 lie
    // in the remainder.
    constexpr int samples = 123;
    const auto infinity = std::numeric_limits<float>::infinity();
    struct Case
    {
        float value;
        int channel, position;
        bool caught;
    };
    // The largest finite values rule out a check that squares the samples, for instance, since
    // that would overflow to infinity.
    const Case cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), 0, 0, true},
        {infinity, 1, samples - 1, true},
        {-infinity, 0, 60, true},
        {std::numeric_limits<float>::quiet_NaN(), 1, 111, true},
        {std::numeric_limits<float>::max(), 1, samples - 1, false},
        {-std::numeric_limits<float>::max(), 0, 7, false},
        {std::numeric_limits<float>::denorm_min(), 0, 120, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.value) + " at " + juce::String (c.channel) + "/" +
                      juce::String (c.position));
        // Each case gets a fresh chain, because a slot that was caught is passed by afterwards and
        // would hide the next bad sample. The gain of 1.0 hands the planted value on, so it turns
        // up in the plug-in's output.
        PluginChain chain;
        chain.prepare (48000.0, samples, 2);
        ASSERT_EQ (chain.addPlugin (testFx(), formats(), fxState (1.0f), false, -1), "");
        juce::AudioBuffer<float> buffer (2, samples);
        buffer.clear();
        buffer.setSample (c.channel, c.position, c.value);
        juce::MidiBuffer midi;
        chain.process (buffer, midi, nullptr);
        juce::StringArray names;
        EXPECT_EQ (chain.takeInvalidOutputNotice (names), c.caught);
    }
}

TEST (PluginChain, NonFiniteOutputIsSilencedAndReportedOnce)
{
    PluginChain chain;
    chain.prepare (48000.0, block, 2);
    ASSERT_EQ (chain.addPlugin (testFx(), formats(), fxState (1.0f), false, -1), "");
    ASSERT_EQ (chain.addPlugin (testFx(), formats(), fxState (1.0f, writesNaN), false, -1), "");
    ASSERT_EQ (chain.addPlugin (testFx(), formats(), fxState (0.5f), false, -1), "");
    chain.setPluginDisplayName (1, "Broken");

    juce::StringArray names;
    EXPECT_FALSE (chain.takeInvalidOutputNotice (names));

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    // The first slot has sound to pass on, so silence at the end shows that the bad slot's block
    // is replaced by silence and not by its dry input.
    fillSine (buffer, 440.0, 0.5f, 0);
    chain.process (buffer, midi, nullptr);
    EXPECT_EQ (buffer.getMagnitude (0, block), 0.0f) << "the block is silent from the bad slot on";

    // Taking the notice clears it, so the second call answers false. The slot is listed under its
    // display name.
    ASSERT_TRUE (chain.takeInvalidOutputNotice (names));
    EXPECT_EQ (names, juce::StringArray ("Broken"));
    EXPECT_FALSE (chain.takeInvalidOutputNotice (names));
    // The silenced slot has its notice only: the chain keeps no crashed state.
    juce::StringArray crashed;
    EXPECT_FALSE (chain.takeCrashNotice (crashed));
    EXPECT_TRUE (crashed.isEmpty());
    // Slot 3 is one past the end and has to answer false as well.
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_FALSE (chain.isCrashed (slot)) << slot;

    EXPECT_FLOAT_EQ (runConstant (chain, 1.0f), 0.5f) << "later blocks pass the silenced slot by";
    EXPECT_FALSE (chain.takeInvalidOutputNotice (names));

    // Toggling the bypass re-arms the slot; it fails again and is reported again.
    chain.setBypassed (1, true);
    chain.setBypassed (1, false);
    EXPECT_EQ (runConstant (chain, 1.0f), 0.0f);
    EXPECT_FALSE (chain.isCrashed (1));
    // The list still holds the entry from the first notice, so it is emptied to see what this one
    // adds.
    names.clear();
    ASSERT_TRUE (chain.takeInvalidOutputNotice (names));
    EXPECT_EQ (names, juce::StringArray ("Broken"));
}

TEST (PluginChain, MonoOnlyAmpHearsBothChannelsAndFeedsBoth)
{
    PluginChain chain;
    chain.prepare (48000.0, block, 2);
    ASSERT_EQ (chain.addPlugin (systemLv2 (guitarixAmp), formats(), {}, false, -1), "");

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    float loudest = 0.0f;
    for (int n = 0; n < 40; ++n)
    {
        // Advancing the position by n * block keeps the sine continuous over the 40 blocks, about
        // 107 ms in all.
        fillSine (buffer, 220.0, 0.3f, n * block);
        buffer.clear (0, 0, block); // only the right channel carries the guitar
        chain.process (buffer, midi, nullptr);
        // Both channels have to carry the one mono output. As the left input is empty, the level
        // checked at the end also shows that the right one reached the amp.
        for (int i = 0; i < block; ++i)
            ASSERT_EQ (buffer.getSample (0, i), buffer.getSample (1, i));
        loudest = juce::jmax (loudest, buffer.getMagnitude (0, 0, block));
    }
    EXPECT_GT (loudest, 0.01f);
}

TEST (PluginChain, LatencyAddsUpLoadedUnbypassedSlots)
{
    PluginChain chain;
    chain.prepare (48000.0, block, 2);
    ASSERT_EQ (chain.addPlugin (systemLv2 (lspLimiter), formats(), {}, false, -1), "");
    ASSERT_EQ (chain.addPlugin (testFx(), formats(), fxState (1.0f, reportsLatency), false, -1), "");
    chain.addMissingPlugin (missingVst3 ("Gone"), {}, false, "Not installed", -1);
    // An LV2 plug-in reports its latency through a port it writes while running, so one block is
    // processed before the total is polled.
    runConstant (chain, 0.1f);
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return chain.getTotalLatencySamples() >= 512; }, 5000));

    // The limiter is asked for its own figure, so the test does not depend on a fixed number. The
    // placeholder in slot 2 must add nothing to the sum.
    const auto limiterLatency = chain.getPlugin (0)->getLatencySamples();
    EXPECT_GT (limiterLatency, 0);
    EXPECT_EQ (chain.getTotalLatencySamples(), limiterLatency + 512);
    chain.setBypassed (0, true);
    EXPECT_EQ (chain.getTotalLatencySamples(), 512);
}

TEST (PluginChain, PreparationFailureBypassesTheSlotAndLv2KeepsItsState)
{
    PluginChain chain;
    chain.prepare (48000.0, block, 2);
    ASSERT_EQ (chain.addPlugin (testFx ("LV2"), formats(), fxState (0.5f, plainGain, "LV2"), false, -1), "");
    ASSERT_EQ (chain.addPlugin (testFx(), formats(), fxState (1.0f, refusesLayouts), false, -1), "");
    // Refusing layouts does not stop the plug-in from being added. It takes effect at the next
    // prepare.
    EXPECT_FALSE (chain.isBypassed (1));

    // A device restart re-prepares every slot: the LV2 instance is rebuilt and keeps its gain,
    // the plug-in that now refuses every layout is bypassed but stays.
    chain.prepare (48000.0, block, 2);
    EXPECT_TRUE (chain.isBypassed (1));
    EXPECT_EQ (chain.getNumPlugins(), 2);
    EXPECT_FLOAT_EQ (runConstant (chain, 1.0f), 0.5f);

    // A chain that has not been prepared accepts the plug-in too, and its first prepare then sets
    // the bypass.
    PluginChain other;
    EXPECT_EQ (other.addPlugin (testFx(), formats(), fxState (1.0f, refusesLayouts), false, -1), "");
    other.prepare (44100.0, 64, 2);
    EXPECT_TRUE (other.isBypassed (0));
}

TEST (PluginChain, BypassSendsNotesOffToEverySlot)
{
    PluginChain keys (true);
    keys.prepare (48000.0, block, 2);
    ASSERT_EQ (keys.addPlugin (testSynth(), formats(), {}, false, -1), "");
    ASSERT_EQ (keys.addPlugin (testFx(), formats(), fxState (1.0f), false, -1), "");
    keys.setMidiRouted (0, true);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi, routed;
    // The test sends this note-on and no note-off, so when the note stops, the chain has ended it.
    routed.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8)100), 0);
    buffer.clear();
    keys.process (buffer, midi, &routed);
    EXPECT_GT (buffer.getMagnitude (0, block), 0.1f);

    // A bypassed instrument is still sent its notes-off, on a buffer nobody hears.
    keys.setBypassed (0, true);
    buffer.clear();
    keys.process (buffer, midi, nullptr);
    EXPECT_EQ (buffer.getMagnitude (0, block), 0.0f);

    // Silence under bypass proves little. With the bypass lifted, the synth would sound again if
    // it still held the note.
    keys.setBypassed (0, false);
    buffer.clear();
    keys.process (buffer, midi, nullptr);
    EXPECT_EQ (buffer.getMagnitude (0, block), 0.0f) << "the held note was ended";

    // Unrouting ends held notes too.
    keys.process (buffer, midi, &routed);
    EXPECT_GT (buffer.getMagnitude (0, block), 0.1f);
    // The slot is not bypassed here, so the silence comes from the unrouting.
    keys.setMidiRouted (0, false);
    buffer.clear();
    keys.process (buffer, midi, nullptr);
    EXPECT_EQ (buffer.getMagnitude (0, block), 0.0f);
}

// A value written to a bypassed LV2 plug-in (as its editor or a host writes one) reaches it only
// inside a processing call, which a bypassed slot does not get: its state is read with the value,
// with no device running and while another thread runs the blocks, and a rig made from that state
// sounds or reads as one made from a playing slot's state after the same write.
TEST (PluginChain, ABypassedLv2SlotsStateHoldsTheValueWrittenToIt)
{
    // The reloaded test effect as heard (its gain); MDA's first value as the reloaded rig has it.
    const auto heard = [] (PluginChain& chain) { return runConstant (chain, 0.1f); };
    // The rigs are compared by one number: heard gives the gain times its input of 0.1, firstValue
    // the parameter itself.
    const auto firstValue = [] (PluginChain& chain)
    { return chain.getPlugin (0)->getParameters()[0]->getValue(); };
    struct Case
    {
        const char* story;
        juce::PluginDescription plugin;
        // The test effect's gain comes after the wrapper's Bypass.
        int parameterIndex;
        std::function<float (PluginChain&)> reloadedValue;
    } cases[] = {
        {"the test effect (LV2 state)", testFx ("LV2"), 1, heard},
        {"MDA Delay (control ports)", systemLv2 (mdaDelay), 0, firstValue},
    };
    // The slot's state after a value was written to it: bypassed or playing, blocks running on
    // another thread or none; then what a rig made from it has.
    const auto reloadedAfterWrite = [] (const Case& c, bool bypassed, bool blocksRun, float* written)
    {
        PluginChain chain;
        chain.prepare (48000.0, block, 2);
        EXPECT_EQ (chain.addPlugin (c.plugin, formats(), {}, false, -1), "") << c.story;
        runConstant (chain, 0.1f);
        chain.setBypassed (0, bypassed);
        // The value to write lies on the other side of 0.5, so the parameter moves by at least
        // 0.25: from 0.4 to 0.75, or from 0.5 to 0.25.
        auto* parameter = chain.getPlugin (0)->getParameters()[c.parameterIndex];
        *written = parameter->getValue() < 0.5f ? 0.75f : 0.25f;
        // Without blocks the flag starts out false: the thread is still created, leaves its loop
        // at once and can be joined the same way.
        std::atomic<bool> running{blocksRun};
        std::thread audio (
            [&]
            {
                juce::AudioBuffer<float> buffer (2, block);
                juce::MidiBuffer midi;
                while (running.load())
                {
                    buffer.clear();
                    chain.process (buffer, midi, nullptr);
                    juce::Thread::sleep (2);
                }
            });
        parameter->setValueNotifyingHost (*written);
        // A playing slot receives the value in a processing call, so it gets one here. This needs
        // blocksRun to be false, as in the one playing call below, or two threads would process
        // the same chain.
        if (!bypassed)
            runConstant (chain, 0.1f);
        // The state is read before the audio thread is stopped. The other way round, reading it
        // while blocks run would go untested.
        const auto state = stateOf (chain, 0);
        running = false;
        audio.join();
        PluginChain reloaded;
        reloaded.prepare (48000.0, block, 2);
        EXPECT_EQ (reloaded.addPlugin (c.plugin, formats(), state, false, -1), "") << c.story;
        runConstant (reloaded, 0.1f);
        return c.reloadedValue (reloaded);
    };
    for (const auto& c : cases)
    {
        // A rig that was not written to gives the baseline. If the write made no difference, a
        // state that had lost the value would compare equal too, so the assert demands a change
        // above 0.05.
        PluginChain untouched;
        untouched.prepare (48000.0, block, 2);
        ASSERT_EQ (untouched.addPlugin (c.plugin, formats(), {}, false, -1), "") << c.story;
        runConstant (untouched, 0.1f);
        const auto before = c.reloadedValue (untouched);
        float written = 0.0f;
        const auto playing = reloadedAfterWrite (c, false, false, &written);
        ASSERT_GT (std::abs (playing - before), 0.05f) << c.story << ": the write changes nothing";
        // The playing slot's result is the reference. A lost write would give the baseline
        // instead, more than 0.05 away, so the tolerance of 0.01 cannot hide it.
        for (const auto blocksRun : {false, true})
            EXPECT_NEAR (reloadedAfterWrite (c, true, blocksRun, &written), playing, 0.01f)
                << c.story << (blocksRun ? ", blocks running" : ", no device");
    }
}

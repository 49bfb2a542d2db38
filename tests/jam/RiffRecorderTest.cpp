/*
 * Feeds synthetic input block by block through a harness holding a recorder and a transport, then
 * checks the recorder's modes, lengths and audio. The usual path is to set bars and options, call
 * startRecording, run blocks until the mode turns to playing, and copy the part out. The ramp
 * input gives a sample a value that follows from its position, so a copied part shows which input
 * sample it began with. A tempo or meter set on the transport reaches the recorder when a block
 * runs, so tests that change one run a block before relying on it. Sample counts follow from 48
 * kHz, 120 bpm and 4/4 unless a test sets something else: a beat is 24000 samples and a bar 96000.
 */
#include "JamLooperHarness.h"
#include "jam/PartBars.h"
#include "support/TestSupport.h"

#include <thread>

using tonvik::test::JamLooperHarness;
using R = RiffRecorder;

namespace
{
// A snapshot of one part, detached from the recorder, so it can be compared after later takes,
// dubs or undos. The heap blocks make it movable but not copyable.
struct PartAudio
{
    juce::HeapBlock<float> left, right;
    int samples = 0, bars = 0;
};

// Copies the part out through the recorder's own call, which fills in the sizes. Where the length
// is in question, assert samples before indexing left or right.
PartAudio audioOf (RiffRecorder& recorder, R::Section section)
{
    PartAudio a;
    recorder.copySectionContent (section, a.left, a.right, a.samples, a.bars);
    return a;
}

// Silence first, then the ramp from the given absolute sample on.
std::function<float (juce::int64)> loudFrom (juce::int64 start)
{
    // start is captured by value because the returned function outlives this call.
    return [start] (juce::int64 i) { return i < start ? 0.0f : JamLooperHarness::ramp (i); };
}

std::function<float (juce::int64)> constant (float value)
{
    return [value] (juce::int64) { return value; };
}
} // namespace

TEST (RiffRecorderBars, BarArithmeticAtTheGridAndAtSlowTempos)
{
    JamLooperHarness h;
    // 4 bars of 4 beats at 24000 samples each.
    EXPECT_EQ (h.recorder.samplesForBars (4), 384000);
    // A part's bars for its audio: whole bars at 120 in 4/4 (2 s each), rounded up past an eighth
    // of a bar, so a take a sample or a nudge longer keeps its bars.
    EXPECT_EQ (PartBars::barsFor (8.0, 120.0, 4), 4);
    EXPECT_EQ (PartBars::barsFor (8.0 + 1.0 / 48000.0, 120.0, 4), 4);
    // 8.26 s is 4.13 bars, just past the 4.125 that still counts as 4, so it becomes 5.
    EXPECT_EQ (PartBars::barsFor (8.26, 120.0, 4), 5);
    // A part with no audio still has one bar, so a loop length worked out from it is not zero.
    EXPECT_EQ (PartBars::barsFor (0.0, 120.0, 4), 1);
    EXPECT_EQ (h.recorder.samplesForBars (0), h.recorder.samplesForBars (1));

    // 12 bars at 40 bpm are 72 s, more than a part holds.
    h.transport.setBpm (40.0);
    // The new tempo takes effect in the recorder only once a block has run.
    h.run (256);
    EXPECT_EQ (h.recorder.samplesForBars (12), h.recorder.getCapacity());
    EXPECT_EQ (h.recorder.getCapacity(), 48000 * 60);
}

TEST (RiffRecorderTakes, SyncTakeStartsAtTheFirstLoudSampleAndPlaysFromTheNextOne)
{
    JamLooperHarness h;
    h.recorder.startRecording();
    ASSERT_EQ (h.recorder.getMode(), R::waitingForInput);

    // Deliberately not on a block edge: the take has to begin at this very sample, not at the
    // start of the block that holds it.
    const juce::int64 start = 1000; // inside the fourth block
    // The take ends at input sample 385000, so the run goes 2000 samples past it and playback has
    // begun by the time the mode is read.
    juce::AudioBuffer<float> out (2, 384000 + 3000);
    out.clear();
    h.run (out.getNumSamples(), loudFrom (start), &out);

    EXPECT_EQ (h.recorder.getMode(), R::playing);
    EXPECT_EQ (h.recorder.getLoopLength (R::sectionA), 384000);
    EXPECT_EQ (h.recorder.getContentSamples (R::sectionA), 384000);
    EXPECT_EQ (h.recorder.getBars (R::sectionA), 4);
    // Bit 0 stands for part A; a take of both parts gives 3.
    EXPECT_EQ (h.recorder.unsavedMask.load(), 1);

    const auto a = audioOf (h.recorder, R::sectionA);
    ASSERT_EQ (a.samples, 384000);
    EXPECT_EQ (a.left[0], JamLooperHarness::ramp (start));
    EXPECT_EQ (a.left[383999], JamLooperHarness::ramp (start + 383999));
}

TEST (RiffRecorderTakes, LoopPlaysBackSampleExactAfterTheTake)
{
    JamLooperHarness h;
    // With the drums off the output holds nothing but the loop, so it can be compared sample by
    // sample.
    h.recorder.setDrumsEnabled (R::sectionA, false);
    h.recorder.setBars (R::sectionA, 1);
    h.recorder.startRecording();
    const juce::int64 start = 300;
    const auto bar = h.recorder.samplesForBars (1);
    // Room for the wait of 300 samples, the bar recorded, one whole pass of the loop and the first
    // samples of the second pass.
    juce::AudioBuffer<float> out (2, (int)start + 2 * bar + 256);
    out.clear();
    h.run (out.getNumSamples(), loudFrom (start), &out);

    // The loop level in force when none is set: -8 dB, which is 10 to the power of -8/20.
    const auto gain = 0.3981072f;
    const auto takeEnd = (int)start + bar;
    EXPECT_FLOAT_EQ (out.getSample (0, takeEnd - 1), 0.0f) << "nothing is heard while recording";
    // The first two samples, one in the middle and the last one of the pass; a loop shifted by a
    // single sample would fail at each.
    for (int k : {0, 1, 777, bar - 1})
        EXPECT_FLOAT_EQ (out.getSample (0, takeEnd + k), JamLooperHarness::ramp (start + k) * gain) << k;
    // Read from the other channel, so the right side is covered too.
    EXPECT_FLOAT_EQ (out.getSample (1, takeEnd + bar), JamLooperHarness::ramp (start) * gain) << "loops";
}

TEST (RiffRecorderTakes, OneBarCountInInThreeFourStartsThreeBeatsAfterTheAnchorBlock)
{
    JamLooperHarness h;
    h.transport.setTimeSignature (3, 4);
    h.run (512, constant (0.0f)); // the looper learns the meter from the transport
    h.recorder.setCountInBars (1);
    h.recorder.setBars (R::sectionA, 1);
    h.recorder.startRecording();
    ASSERT_EQ (h.recorder.getMode(), R::countingIn);

    // The input position of the next block to run, from which the count-in is measured. Three
    // beats of 24000 samples later, at anchor + 72000, the take begins.
    const auto anchor = h.position;
    h.runUntil ([&] { return h.recorder.getMode() == R::playing; }, 10 * 48000);
    const auto a = audioOf (h.recorder, R::sectionA);
    ASSERT_EQ (a.samples, h.recorder.samplesForBars (1));
    EXPECT_EQ (a.samples, 72000);
    EXPECT_EQ (a.left[0], JamLooperHarness::ramp (anchor + 3 * 24000));
}

TEST (RiffRecorderTakes, ChainedTakesOfAAndBAreConsecutiveInputSamples)
{
    JamLooperHarness h;
    h.recorder.setBars (R::sectionA, 1);
    h.recorder.setBars (R::sectionB, 2);
    h.recorder.setSectionArmed (R::sectionB, true);
    h.recorder.startRecording();
    // One bar of A and two of B are 6 s, so 7 s is enough for both with a little to spare.
    ASSERT_TRUE (h.runUntil ([&] { return h.recorder.getMode() == R::playing; }, 7 * 48000));

    const auto a = audioOf (h.recorder, R::sectionA);
    const auto b = audioOf (h.recorder, R::sectionB);
    ASSERT_EQ (a.samples, 96000);
    ASSERT_EQ (b.samples, 192000);
    const auto first = a.left[0];
    // Reads the ramp backwards to find the input sample A began with: it starts at 0.02 and rises
    // by 0.00001 a sample, so 0.02 gives index 0. Rounding absorbs the float error. B must then
    // begin exactly 96000 samples later, with none lost or repeated at the seam.
    const auto indexOfA = (juce::int64)std::lround ((first - 0.02f) / 1.0e-5f);
    EXPECT_EQ (b.left[0], JamLooperHarness::ramp (indexOfA + 96000));
    EXPECT_EQ (h.recorder.getPlayMode(), R::aThenB);
    EXPECT_EQ (h.recorder.getPlayingSection(), R::sectionA);
    EXPECT_EQ (h.recorder.unsavedMask.load(), 3);
}

TEST (RiffRecorderTakes, FreeModeRecordsOnlyAAndTheLoopIsAsLongAsTheTake)
{
    JamLooperHarness h;
    ASSERT_TRUE (h.recorder.setFreeMode (true, 0));
    // Arming B has no effect on this take: in free mode no B is recorded, as checked below.
    h.recorder.setSectionArmed (R::sectionB, true);
    // Makes the action that ends the take go straight on into an overdub instead of plain
    // playback.
    h.recorder.recEndsInDub.store (true);
    h.recorder.startRecording();
    // Free mode records at once; it does not wait for a loud sample as a synced take does.
    EXPECT_EQ (h.recorder.getMode(), R::recording);
    // Far from a whole bar, so the loop length can only come from the take itself.
    h.run (12345);
    h.recorder.spaceAction();
    EXPECT_EQ (h.recorder.getLoopLength (R::sectionA), 12345);
    EXPECT_EQ (h.recorder.getContentSamples (R::sectionA), 12345);
    EXPECT_FALSE (h.recorder.hasSection (R::sectionB));
    EXPECT_EQ (h.recorder.getMode(), R::overdubbing) << "the take goes on into an overdub";
}

TEST (RiffRecorderTakes, SpaceInTheMiddleOfASyncTakeKeepsItsBarsWithSilenceAfter)
{
    JamLooperHarness h;
    h.recorder.startRecording();
    h.run (h.recorder.samplesForBars (1) + h.recorder.samplesForBars (1) / 2, constant (0.5f));
    // Taken before the stop, because it is the length the content must have afterwards.
    const auto recorded = h.recorder.getWritePosition();
    h.recorder.spaceAction();
    EXPECT_EQ (h.recorder.getMode(), R::playing);
    EXPECT_EQ (h.recorder.getBars (R::sectionA), 4);
    // Content and loop length differ here: about a bar and a half was recorded, while the loop
    // keeps its four bars of 384000 samples.
    EXPECT_EQ (h.recorder.getContentSamples (R::sectionA), recorded);
    EXPECT_EQ (h.recorder.getLoopLength (R::sectionA), 384000);
    const auto a = audioOf (h.recorder, R::sectionA);
    EXPECT_EQ (a.left[recorded - 1], 0.5f);
}

TEST (RiffRecorderTakes, TwelveBarsAtFortyBpmStopAtSixtySecondsAsTenBars)
{
    JamLooperHarness h (48000.0, 4096);
    h.transport.setBpm (40.0);
    // A silent block lets the recorder pick up 40 bpm before the bars are set.
    h.run (4096, constant (0.0f));
    h.recorder.setBars (R::sectionA, 12);
    h.recorder.startRecording();
    h.runUntil ([&] { return h.recorder.getMode() == R::playing; }, 61 * 48000, constant (0.3f));
    EXPECT_EQ (h.recorder.getMode(), R::playing);
    EXPECT_EQ (h.recorder.getContentSamples (R::sectionA), 60 * 48000);
    // A bar at 40 bpm lasts 6 s, so the 60 s that fit are 10 bars and the 12 asked for are cut
    // down to that.
    EXPECT_EQ (h.recorder.getBars (R::sectionA), 10);
    EXPECT_EQ (h.recorder.getLoopLength (R::sectionA), 60 * 48000);
}

TEST (RiffRecorderOverdub, DubsAddClampAtOneAndAHalfAndUndoRestoresExactly)
{
    JamLooperHarness h;
    h.recorder.setDrumsEnabled (R::sectionA, false);
    h.recorder.setBars (R::sectionA, 1);
    const auto bar = h.recorder.samplesForBars (1);
    // Loud from the first sample, so it starts a take at once, and it has both signs, so one dub
    // tests the upper and the lower limit.
    auto signedInput = [bar] (juce::int64 i) { return (i % bar) < bar / 2 ? 0.9f : -0.9f; };
    h.recorder.startRecording();
    h.runUntil ([&] { return h.recorder.getMode() == R::playing; }, 3 * bar, signedInput);
    // Playback is stopped first so that the overdub waits for input; begun during playback it
    // would be scheduled for the part's next pass instead.
    h.recorder.stop();
    const auto before = audioOf (h.recorder, R::sectionA);

    h.recorder.beginOverdub();
    ASSERT_EQ (h.recorder.getMode(), R::waitingForInput);
    EXPECT_TRUE (h.recorder.isOverdubCountIn());
    // The condition is not met during silence, so this runs for the full three bars.
    h.runUntil ([&] { return h.recorder.getMode() == R::playing; }, 3 * bar,
                [] (juce::int64) { return 0.0f; });
    EXPECT_EQ (h.recorder.getMode(), R::waitingForInput) << "silence never starts the dub";

    h.runUntil ([&] { return h.recorder.getMode() == R::playing; }, 3 * bar, signedInput);
    ASSERT_EQ (h.recorder.getMode(), R::playing);
    const auto dubbed = audioOf (h.recorder, R::sectionA);
    ASSERT_EQ (dubbed.samples, bar);
    // The extremes are searched over the whole part, so the dub need not line up with the take
    // sample for sample. Where the signs agree 0.9 + 0.9 is 1.8, which is held at 1.5.
    float highest = 0.0f, lowest = 0.0f;
    for (int i = 0; i < bar; ++i)
    {
        highest = juce::jmax (highest, dubbed.left[i]);
        lowest = juce::jmin (lowest, dubbed.left[i]);
    }
    EXPECT_EQ (highest, 1.5f);
    EXPECT_EQ (lowest, -1.5f);

    ASSERT_TRUE (h.recorder.canUndoLastDub());
    const auto generation = h.recorder.contentGeneration.load();
    h.recorder.undoLastDub();
    // Undo changes the audio, so it has to advance the generation like any other change of
    // content.
    EXPECT_GT (h.recorder.contentGeneration.load(), generation);
    const auto undone = audioOf (h.recorder, R::sectionA);
    ASSERT_EQ (undone.samples, before.samples);
    // Compared bit for bit because undo must bring back the stored audio. Subtracting the dub
    // would not do: a clamped 1.5 less 0.9 gives 0.6, not the original 0.9.
    EXPECT_EQ (std::memcmp (undone.left.get(), before.left.get(), sizeof (float) * (size_t)bar), 0);
    EXPECT_FALSE (h.recorder.canUndoLastDub()) << "one level of undo";
}

TEST (RiffRecorderOverdub, ScheduledDubWaitsForItsPartAndRunsOnePass)
{
    JamLooperHarness h;
    h.recorder.setBars (R::sectionA, 1);
    const auto bar = h.recorder.samplesForBars (1);
    h.recorder.startRecording();
    h.runUntil ([&] { return h.recorder.getMode() == R::playing; }, 3 * bar);
    // Moves playback into the middle of a pass, so the dub has to wait for the part to come round
    // again.
    h.run (1000);
    h.recorder.beginOverdub();
    EXPECT_TRUE (h.recorder.isOverdubPending());
    EXPECT_EQ (h.recorder.getPendingCaptureSection(), R::sectionA);
    h.runUntil ([&] { return h.recorder.getMode() == R::overdubbing; }, 2 * bar);
    EXPECT_FALSE (h.recorder.isOverdubPending());
    // The block in which the dub began has already used some of its one bar, so the check stops
    // 512 samples short to be surely inside the pass. The 512 after it complete the bar.
    h.run (bar - 512);
    EXPECT_EQ (h.recorder.getMode(), R::overdubbing);
    h.run (512);
    EXPECT_EQ (h.recorder.getMode(), R::playing);
    EXPECT_TRUE (h.recorder.canUndoLastDub());
}

TEST (RiffRecorderForm, CaptureWhenReachedRecordsBAfterAsPassThenPlaysBoth)
{
    JamLooperHarness h;
    h.recorder.setBars (R::sectionA, 1);
    h.recorder.setBars (R::sectionB, 1);
    const auto bar = h.recorder.samplesForBars (1);
    h.recorder.startRecording();
    h.runUntil ([&] { return h.recorder.getMode() == R::playing; }, 3 * bar);
    ASSERT_EQ (h.recorder.getPlayMode(), R::onlyA);
    h.run (500);

    ASSERT_TRUE (h.recorder.captureWhenReached (R::sectionB));
    EXPECT_EQ (h.recorder.getPlayMode(), R::aThenB);
    EXPECT_TRUE (h.recorder.isRecordLeadIn());
    // The input position at which the running pass of A ends: the current position plus what is
    // left of the bar. B's first sample must be the input at that point.
    const auto passEnd = h.position + (bar - h.recorder.getPlayPosition());
    // The mode was already playing before the capture, so it cannot show the end by itself; B must
    // have content as well.
    h.runUntil ([&] { return h.recorder.hasSection (R::sectionB) && h.recorder.getMode() == R::playing; },
                4 * bar);
    const auto b = audioOf (h.recorder, R::sectionB);
    ASSERT_EQ (b.samples, bar);
    EXPECT_EQ (b.left[0], JamLooperHarness::ramp (passEnd));
    EXPECT_EQ (h.recorder.getPlayingSection(), R::sectionA) << "playback resumes with A";
}

TEST (RiffRecorderForm, AThenBWithoutLoopingPausesAtTheEnd)
{
    JamLooperHarness h;
    h.recorder.setBars (R::sectionA, 1);
    h.recorder.setBars (R::sectionB, 1);
    h.recorder.setSectionArmed (R::sectionB, true);
    h.recorder.startRecording();
    // Records A and B in one chain, 4 s in all.
    h.runUntil ([&] { return h.recorder.getMode() == R::playing; }, 5 * 48000);
    h.recorder.setLooping (false);
    h.recorder.play();
    h.runUntil ([&] { return h.recorder.getMode() == R::paused; }, 5 * 48000);
    EXPECT_EQ (h.recorder.getMode(), R::paused);
    EXPECT_EQ (h.recorder.getPlayPosition(), 0);
    EXPECT_EQ (h.recorder.getPlayingSection(), R::sectionB);

    h.recorder.setPlayMode (R::aThenB);
    EXPECT_EQ (h.recorder.getMode(), R::playing) << "changing the form while paused resumes";
}

TEST (RiffRecorderForm, SwitchingModesRecomputesBarsFromTheContent)
{
    JamLooperHarness h;
    h.recorder.startRecording();
    h.runUntil ([&] { return h.recorder.getMode() == R::playing; }, 9 * 48000);
    ASSERT_TRUE (h.recorder.setFreeMode (true, 0));
    EXPECT_EQ (h.recorder.getBars (R::sectionA), 4);
    EXPECT_EQ (h.recorder.getLoopLength (R::sectionA), 384000);
    // The tempo is passed in and no block runs in between, so the bars are worked out from 90 bpm
    // and not from the transport's tempo. A bar is then 128000 samples, and 384000 samples fill
    // exactly three.
    ASSERT_TRUE (h.recorder.setFreeMode (false, 90));
    // 8 s at 90 bpm are 3 bars of 2.667 s: the content fills 3 bars.
    EXPECT_EQ (h.recorder.getBars (R::sectionA), 3);
    EXPECT_EQ (h.recorder.getLoopLength (R::sectionA), h.recorder.samplesForBars (3));
}

TEST (RiffRecorderSettings, LevelsAndCountsAreClamped)
{
    RiffRecorder r;
    r.setLoopLevelDb (-60.0f);
    EXPECT_FLOAT_EQ (r.getLoopLevelDb(), -40.0f);
    r.setLoopLevelDb (10.0f);
    EXPECT_NEAR (r.getLoopLevelDb(), 6.0f, 1e-4);
    r.setCountInBars (5);
    EXPECT_EQ (r.getCountInBars(), 2);
    // One value below the range of 1 to 12, one above it and one inside that has to pass
    // unchanged.
    for (auto [asked, stored] : {std::pair{0, 1}, {20, 12}, {7, 7}})
    {
        r.setBars (R::sectionB, asked);
        EXPECT_EQ (r.getBars (R::sectionB), stored);
    }
    r.setDrumKit (4);
    // The number read back is not the one set: asking for kit 4 gives 5.
    EXPECT_EQ (r.getDrumKit(), 5);
    // B has to be disabled before it is armed, since the point is that arming a disabled part is
    // ignored.
    r.setSectionBEnabled (false);
    r.setSectionArmed (R::sectionB, true);
    EXPECT_FALSE (r.isSectionArmed (R::sectionB));
}

TEST (RiffRecorderSettings, CustomBeatIsRefusedWhileCapturing)
{
    JamLooperHarness h;
    EXPECT_TRUE (h.recorder.setCustomBeat (R::sectionA, {}).wasOk());
    EXPECT_EQ (h.recorder.setCustomBeat ((R::Section)3, {}).getErrorMessage(), "Invalid Jam part.");
    // Text that is not complete JSON is refused with the beat project's own message.
    EXPECT_EQ (h.recorder.setCustomBeat (R::sectionA, "{").getErrorMessage(), BeatProject::invalidMessage());
    h.recorder.startRecording();
    // The same call succeeded above. No audio has run since startRecording, so a take still
    // waiting for its first loud sample already blocks the change.
    EXPECT_EQ (h.recorder.setCustomBeat (R::sectionA, {}).getErrorMessage(),
               "Stop recording before changing the beat.");
    EXPECT_EQ (h.recorder.getCustomBeatTitle (R::sectionA), "");
}

TEST (RiffRecorderPrepare, NewRateResamplesTheLoopAndFailedPrepareLeavesItSilent)
{
    JamLooperHarness h;
    h.recorder.setBars (R::sectionA, 1);
    h.recorder.startRecording();
    // A constant stays the same under interpolation, so the resampled audio can be checked for an
    // exact value.
    h.runUntil ([&] { return h.recorder.getMode() == R::playing; }, 3 * 48000, constant (0.25f));
    const auto generation = h.recorder.contentGeneration.load();

    h.recorder.prepare (48000.0, 256, 2);
    EXPECT_EQ (h.recorder.contentGeneration.load(), generation) << "same rate";
    EXPECT_EQ (h.recorder.getLoopLength (R::sectionA), 96000);

    h.recorder.prepare (44100.0, 256, 2);
    EXPECT_GT (h.recorder.contentGeneration.load(), generation);
    // 96000 samples at 48 kHz are 2 s, which is 88200 at 44.1 kHz.
    EXPECT_EQ (h.recorder.getLoopLength (R::sectionA), 88200);
    // Sample 40000 lies far from both ends, where a resampler could mix in silence.
    EXPECT_EQ (audioOf (h.recorder, R::sectionA).left[40000], 0.25f);

    // A rate whose 60 s do not fit the part buffers fails like an allocation.
    h.recorder.prepare (1.0e9, 256, 2);
    EXPECT_TRUE (h.recorder.allocationFailed());
    h.recorder.play();
    juce::AudioBuffer<float> out (2, 4096);
    out.clear();
    h.run (4096, constant (0.0f), &out);
    EXPECT_EQ (out.getMagnitude (0, 4096), 0.0f);
    EXPECT_EQ (h.recorder.getLoopLength (R::sectionA), 88200) << "the old audio stays";

    // Preparing again at a rate that fits clears the failure.
    h.recorder.prepare (44100.0, 256, 2);
    EXPECT_FALSE (h.recorder.allocationFailed());
}

TEST (RiffRecorderGuard, MutationsNestAndABoundedOneGivesUpWhileTheAudioSideIsInside)
{
    JamLooperHarness h;
    {
        // The outer guard holds the buffers until the closing brace, so the second half of the
        // test starts with them free.
        RiffRecorder::SectionBufferMutation outer (h.recorder);
        ASSERT_TRUE (outer.isHeld());
        const auto started = juce::Time::getMillisecondCounter();
        RiffRecorder::SectionBufferMutation inner (h.recorder);
        EXPECT_TRUE (inner.isHeld());
        // A nested guard on the same thread must get in at once instead of waiting for the outer
        // one to let go.
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, 50u);
        // A refused begin takes nothing, so it has no matching end call.
        EXPECT_FALSE (h.recorder.beginSectionBufferAccess()) << "the audio side skips its block";
    }

    // Now the roles are swapped: this thread stands for the audio side and stays inside while
    // another thread tries to change the buffers.
    ASSERT_TRUE (h.recorder.beginSectionBufferAccess());
    // Starts as true, so only the thread's own result can turn it to false.
    bool held = true;
    std::thread message ([&] { held = RiffRecorder::SectionBufferMutation (h.recorder).isHeld(); });
    // Returns although access has not ended yet, which shows that the guard gives up after a
    // limited wait rather than blocking for good.
    message.join();
    h.recorder.endSectionBufferAccess();
    EXPECT_FALSE (held);
    EXPECT_TRUE (RiffRecorder::SectionBufferMutation (h.recorder).isHeld());
}

TEST (RiffRecorderPeaks, PeaksAreSpreadOrMergedOverTheRequestedPoints)
{
    JamLooperHarness h;
    std::vector<float> left (RiffRecorder::peakBins);
    for (int i = 0; i < RiffRecorder::peakBins; ++i)
        left[(size_t)i] = (float)i / RiffRecorder::peakBins;
    // As many samples as there are bins, so each bin holds one sample and bin i has the peak
    // i/512. The right channel may be null.
    h.recorder.accumulateRecordingPeaks (0, 0, left.data(), nullptr, RiffRecorder::peakBins,
                                         RiffRecorder::peakBins);

    std::vector<float> merged (128), spread (1024);
    ASSERT_TRUE (h.recorder.copyRecordingPeaks (0, merged.data(), 128));
    ASSERT_TRUE (h.recorder.copyRecordingPeaks (0, spread.data(), 1024));
    // 512 bins on 128 points put four bins on each; point 10 covers bins 40 to 43 and takes the
    // highest.
    EXPECT_FLOAT_EQ (merged[10], 43.0f / 512);
    // With 1024 points each bin fills two, so points 20 and 21 both show bin 10.
    EXPECT_FLOAT_EQ (spread[20], 10.0f / 512);
    EXPECT_FLOAT_EQ (spread[21], 10.0f / 512);
    EXPECT_FALSE (h.recorder.copyRecordingPeaks (0, nullptr, 4));
}

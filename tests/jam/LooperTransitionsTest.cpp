// The looper's transport as a table: from a state reached through the real recorder, one command
// gives the next state. Then the same commands from another thread while an audio thread runs
// the blocks, as in the app.
#include "JamLooperHarness.h"
#include "support/TestSupport.h"

#include <atomic>
#include <thread>
#include <vector>

using tonvik::test::JamLooperHarness;
using R = RiffRecorder;

namespace
{
// Starting points for the rows, each built by arrange. Several share one mode and differ in what
// surrounds it: playing and playingMidPart are both R::playing, but an overdub asked for at the
// start of A begins at once while one asked for mid-part stays pending.
enum class From
{
    stoppedEmpty,
    stoppedEmptyCountIn,
    stoppedEmptyFree,
    stoppedWithA,
    stoppedWithACountIn,
    stoppedWithAFree,
    playing,
    playingMidPart,
    playingFree,
    paused,
    countingIn,
    waitingForInput,
    recording,
    recordingFree,
    recordingLeadIn,
    overdubbing,
    overdubbingFree
};

// One recorder call per value, made by apply. The trace of a failing row prints these as numbers
// from 0, so inserting a value shifts the numbers after it.
enum class Command
{
    startRecording,
    beginOverdub,
    captureB,
    cancelPendingCapture,
    spaceAction,
    play,
    stop,
    clearA,
    clearAll,
    playOnlyA,
    playOnlyB
};

// One loud bar of A at 120 bpm.
void giveAAudio (RiffRecorder& r)
{
    // The same buffer serves as left and right. A failed assertion here ends this helper but not
    // arrange, which goes on to its next step.
    std::vector<float> take ((size_t)r.samplesForBars (1), 0.1f);
    ASSERT_TRUE (r.restoreSectionContent (R::sectionA, take.data(), take.data(), (int)take.size(), 1));
}

// Brings a fresh harness to the wanted state through the recorder's own calls, with audio blocks
// run just where the state needs time to pass. The test then checks the mode it reached against
// the row's before, so a state that was not reached is not mistaken for a wrong transition.
void arrange (JamLooperHarness& h, From from)
{
    auto& r = h.recorder;
    r.setBars (R::sectionA, 1);
    r.setBars (R::sectionB, 1);
    switch (from)
    {
    case From::stoppedEmpty:
        break;
    case From::stoppedEmptyCountIn:
        // With a count-in set, a take or an overdub from stopped goes to countingIn instead of
        // waitingForInput.
        r.setCountInBars (1);
        break;
    case From::stoppedEmptyFree:
        ASSERT_TRUE (r.setFreeMode (true, 120.0));
        break;
    case From::stoppedWithA:
        giveAAudio (r);
        break;
    case From::stoppedWithACountIn:
        giveAAudio (r);
        r.setCountInBars (1);
        break;
    case From::stoppedWithAFree:
        ASSERT_TRUE (r.setFreeMode (true, 120.0));
        giveAAudio (r);
        break;
    case From::playing:
        giveAAudio (r);
        r.play();
        break;
    case From::playingMidPart:
        giveAAudio (r);
        r.play();
        // Four blocks of 256 samples move playback off the start of A. A beat at 120 bpm is 24000
        // samples at 48000 Hz, so the part is still in its first beat and far from wrapping round.
        h.run (1024);
        break;
    case From::playingFree:
        ASSERT_TRUE (r.setFreeMode (true, 120.0));
        giveAAudio (r);
        r.play();
        break;
    case From::paused:
        giveAAudio (r);
        r.play();
        h.run (1024);
        r.spaceAction();
        break;
    case From::countingIn:
        r.setCountInBars (1);
        // No block runs after this, so the count-in cannot elapse before the row's command.
        r.startRecording();
        break;
    case From::waitingForInput:
        // Without a block there is no input to start the take, so the recorder stays waiting.
        r.startRecording();
        break;
    case From::recording:
        r.startRecording();
        // The harness's default input is a ramp from 0.02 up, loud enough to end the wait, so
        // these 1024 samples turn waitingForInput into recording and leave A with a short,
        // unfinished take.
        h.run (1024);
        break;
    case From::recordingFree:
        ASSERT_TRUE (r.setFreeMode (true, 120.0));
        // Decides what follows the take: with this set, spaceAction ends the recording in
        // overdubbing, where the plain recording row ends in playing. It is stored before the take
        // starts.
        r.recEndsInDub.store (true);
        r.startRecording();
        h.run (1024);
        break;
    case From::recordingLeadIn:
        giveAAudio (r);
        r.play();
        h.run (1024);
        // B is asked for while A is still sounding, so the mode is already recording but with the
        // lead-in flag up. That is why cancelling returns to playing and why A keeps its audio.
        ASSERT_TRUE (r.captureWhenReached (R::sectionB));
        break;
    case From::overdubbing:
        giveAAudio (r);
        r.play();
        r.beginOverdub(); // at the very start of A: at once
        break;
    case From::overdubbingFree:
        ASSERT_TRUE (r.setFreeMode (true, 120.0));
        giveAAudio (r);
        // In free mode an overdub from stopped begins at once, with neither a wait for input nor a
        // count-in, so no play call is needed first.
        r.beginOverdub();
        break;
    }
}

// Results of the calls are ignored on purpose, since some rows expect a refusal: captureB on a
// stopped, empty looper leaves it stopped. The test judges by the state afterwards.
void apply (RiffRecorder& r, Command command)
{
    switch (command)
    {
    case Command::startRecording:
        r.startRecording();
        break;
    case Command::beginOverdub:
        r.beginOverdub();
        break;
    case Command::captureB:
        r.captureWhenReached (R::sectionB);
        break;
    case Command::cancelPendingCapture:
        r.cancelPendingCapture();
        break;
    case Command::spaceAction:
        r.spaceAction();
        break;
    case Command::play:
        r.play();
        break;
    case Command::stop:
        r.stop();
        break;
    case Command::clearA:
        r.clearSection (R::sectionA);
        break;
    case Command::clearAll:
        r.clearAllSections();
        break;
    case Command::playOnlyA:
        r.setPlayMode (R::onlyA);
        break;
    case Command::playOnlyB:
        r.setPlayMode (R::onlyB);
        break;
    }
}

// One line of the table: the state to arrange, the mode that must give, the command, and the mode
// and flags expected right after it.
struct Row
{
    From from;
    R::Mode before;
    Command command;
    R::Mode after;
    // What else the step leaves behind: the part A keeps or loses its audio, a lead-in, a pending
    // dub, an overdub's count-in.
    bool aHasAudio;
    // These default to false and are filled by position, so a row lists values up to the last one
    // that is true. The mid-part overdub ends in "true, false, true": A has audio, no lead-in, a
    // dub pending.
    bool leadIn = false, overdubPending = false, overdubCountIn = false;
};

// A selection of pairs, not the full product of states and commands. Some rows are there for
// commands that change nothing, such as cancelPendingCapture with nothing pending or clearAll
// during a take. Others show a side effect: with audio in A alone, playOnlyB stops free playback
// because B has nothing to play, and stop during a recording keeps the 1024 samples taken so far,
// so A counts as having audio.
const Row rows[] = {
    // Takes begin.
    {From::stoppedEmpty, R::stopped, Command::startRecording, R::waitingForInput, false},
    {From::stoppedEmptyCountIn, R::stopped, Command::startRecording, R::countingIn, false},
    {From::stoppedEmptyFree, R::stopped, Command::startRecording, R::recording, false},
    {From::playing, R::playing, Command::captureB, R::recording, true, true},
    {From::stoppedEmpty, R::stopped, Command::captureB, R::stopped, false},
    // Takes end or are called off.
    {From::countingIn, R::countingIn, Command::stop, R::stopped, false},
    {From::countingIn, R::countingIn, Command::spaceAction, R::stopped, false},
    {From::waitingForInput, R::waitingForInput, Command::spaceAction, R::stopped, false},
    {From::recording, R::recording, Command::spaceAction, R::playing, true},
    {From::recording, R::recording, Command::stop, R::stopped, true},
    {From::recordingFree, R::recording, Command::spaceAction, R::overdubbing, true},
    {From::recordingLeadIn, R::recording, Command::cancelPendingCapture, R::playing, true},
    {From::recordingLeadIn, R::recording, Command::spaceAction, R::playing, true},
    {From::recordingLeadIn, R::recording, Command::stop, R::stopped, true},
    // Playback.
    {From::stoppedWithA, R::stopped, Command::play, R::playing, true},
    {From::playingMidPart, R::playing, Command::play, R::playing, true},
    {From::playing, R::playing, Command::spaceAction, R::paused, true},
    {From::paused, R::paused, Command::spaceAction, R::playing, true},
    {From::paused, R::paused, Command::playOnlyA, R::playing, true},
    {From::playingFree, R::playing, Command::playOnlyB, R::stopped, true},
    {From::playing, R::playing, Command::stop, R::stopped, true},
    // Overdubs.
    {From::stoppedWithA, R::stopped, Command::beginOverdub, R::waitingForInput, true, false, false, true},
    {From::stoppedWithACountIn, R::stopped, Command::beginOverdub, R::countingIn, true, false, false, true},
    {From::stoppedWithAFree, R::stopped, Command::beginOverdub, R::overdubbing, true},
    {From::playing, R::playing, Command::beginOverdub, R::overdubbing, true},
    {From::playingMidPart, R::playing, Command::beginOverdub, R::playing, true, false, true},
    {From::playingMidPart, R::playing, Command::cancelPendingCapture, R::playing, true},
    {From::overdubbing, R::overdubbing, Command::spaceAction, R::playing, true},
    {From::overdubbingFree, R::overdubbing, Command::stop, R::stopped, true},
    {From::stoppedEmpty, R::stopped, Command::beginOverdub, R::stopped, false},
    // Clearing, and what a busy looper refuses.
    {From::playing, R::playing, Command::clearA, R::stopped, false},
    {From::paused, R::paused, Command::clearAll, R::stopped, false},
    {From::recording, R::recording, Command::clearAll, R::recording, false},
    {From::countingIn, R::countingIn, Command::play, R::countingIn, false},
    {From::overdubbing, R::overdubbing, Command::startRecording, R::overdubbing, true},
    {From::waitingForInput, R::waitingForInput, Command::playOnlyB, R::waitingForInput, false},
};

// Polls about once a millisecond and gives up after 10 seconds, so a stuck looper fails the test
// instead of hanging it.
bool waitFor (const std::function<bool()>& condition)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::Thread::sleep (1);
    }
    return true;
}

// Checks the invariants of a whole step on one published state.
bool isWhole (const R::State& s, juce::String& why)
{
    // The caller must pass an empty why, because the result is simply whether it is still empty;
    // the first broken rule fills it. An overdub's wait or count-in shares its modes with a take
    // but lists its parts in dubCount, so overdubCountIn exempts it from the queue rule and puts
    // it under the dub rule instead.
    const auto taking = s.mode == R::countingIn || s.mode == R::waitingForInput || s.mode == R::recording;
    if (taking && !s.overdubCountIn && s.recordQueueCount < 1)
        why = "a take with nothing queued";
    else if ((s.mode == R::overdubbing || s.overdubCountIn) && s.dubCount < 1)
        why = "a dub with no part listed";
    else if (s.leadIn && s.mode != R::recording && s.mode != R::countingIn)
        why = "a lead-in outside a take";
    else if (s.overdubPending && s.mode != R::playing)
        why = "a pending dub while not playing";
    return why.isEmpty();
}
} // namespace

TEST (LooperTransitions, EachCommandTakesTheTransportFromOneStateToTheNext)
{
    // Each row gets its own harness, so no row depends on another. No block runs between the
    // command and the checks, so they see the effect of the command alone.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << "row from " << (int)row.from << " command " << (int)row.command);
        JamLooperHarness h;
        arrange (h, row.from);
        ASSERT_EQ (h.recorder.getMode(), row.before);
        apply (h.recorder, row.command);
        EXPECT_EQ (h.recorder.getMode(), row.after);
        EXPECT_EQ (h.recorder.hasSection (R::sectionA), row.aHasAudio);
        EXPECT_EQ (h.recorder.isRecordLeadIn(), row.leadIn);
        EXPECT_EQ (h.recorder.isOverdubPending(), row.overdubPending);
        EXPECT_EQ (h.recorder.isOverdubCountIn(), row.overdubCountIn);
        juce::String why;
        EXPECT_TRUE (isWhole (h.recorder.snapshot(), why)) << why;
    }
}

// The app's shape: an audio thread runs the blocks while the message side sends commands. Each
// command has taken effect when it returns, and no published state shows half a step.
TEST (LooperTransitions, CommandsFromAnotherThreadTakeEffectWholeWhileTheAudioThreadRuns)
{
    // Once the audio thread starts, it alone runs the harness and moves its transport and
    // position; the other threads touch just the recorder.
    JamLooperHarness h (48000.0, 64);
    auto& r = h.recorder;
    r.setBars (R::sectionA, 12); // long takes: the blocks run faster than real time
    r.setBars (R::sectionB, 12);
    r.setSectionArmed (R::sectionB, true);

    // Input starts silent, so a take stays in waitingForInput until the test raises loud.
    std::atomic<bool> running{true}, loud{false};
    std::atomic<int> blocks{0};
    std::thread audio (
        [&]
        {
            while (running.load())
            {
                // The flag is read per sample, so input may turn loud or silent in the middle of a
                // block.
                h.run (64, [&] (juce::int64) { return loud.load() ? 0.1f : 0.0f; });
                blocks.fetch_add (1);
                std::this_thread::yield();
            }
        });
    // Makes sure blocks are flowing before the first command, so the commands meet a running audio
    // thread.
    ASSERT_TRUE (waitFor ([&] { return blocks.load() > 10; }));

    std::atomic<bool> watching{true};
    // Written by the watcher alone and read here after its join, which is what makes a plain
    // string enough.
    juce::String firstBroken;
    std::thread watcher (
        [&]
        {
            while (watching.load() && firstBroken.isEmpty())
            {
                // Fresh on each pass, as isWhole needs it empty.
                juce::String why;
                if (!isWhole (r.snapshot(), why))
                    firstBroken = why;
            }
        });

    for (int round = 0; round < 20; ++round)
    {
        r.startRecording(); // A and B, one after the other
        EXPECT_EQ (r.getMode(), R::waitingForInput) << "round " << round;
        EXPECT_EQ (r.getRecordingSection(), R::sectionA);
        loud.store (true);
        // The second condition covers a take of A that has already been completed by the time this
        // thread looks, when the write position may belong to another part.
        ASSERT_TRUE (waitFor ([&] { return r.getWritePosition() > 0 || r.hasSection (R::sectionA); }));
        loud.store (false); // silent again well before the next take is asked for
        r.stop();           // keeps what A has so far: a step that pads the take
        EXPECT_EQ (r.getMode(), R::stopped);
        EXPECT_TRUE (r.hasSection (R::sectionA));
        r.play();
        EXPECT_EQ (r.getMode(), R::playing);
        r.spaceAction();
        EXPECT_EQ (r.getMode(), R::paused);
        // Empties A again so the next round starts from the same stopped, empty looper.
        r.clearAllSections();
        EXPECT_EQ (r.getMode(), R::stopped);
        EXPECT_FALSE (r.hasSection (R::sectionA));
    }

    // The watcher ends first, so it observes the recorder while blocks still run. Both threads use
    // h by reference and must be joined before it goes out of scope.
    watching.store (false);
    watcher.join();
    running.store (false);
    audio.join();
    EXPECT_TRUE (firstBroken.isEmpty()) << firstBroken;
}

// With no audio running the message side applies its commands itself, so a looper set up
// before the device starts comes up as set.
TEST (LooperTransitions, CommandsTakeEffectWithNoAudioRunning)
{
    // A bare recorder, set up before prepare has given it a sample rate or block size. The setters
    // must be readable back at once and survive prepare.
    RiffRecorder r;
    r.setBars (R::sectionB, 3);
    r.setSectionBEnabled (false);
    r.setLooping (false);
    EXPECT_EQ (r.getBars (R::sectionB), 3);
    EXPECT_FALSE (r.isSectionBEnabled());
    EXPECT_FALSE (r.isLooping());

    r.prepare (48000.0, 256, 2);
    EXPECT_EQ (r.getBars (R::sectionB), 3) << "prepare keeps the settings";
    // No block is ever pushed here, so the mode can change just through the calling thread.
    r.startRecording();
    EXPECT_EQ (r.getMode(), R::waitingForInput);
    r.stop();
    EXPECT_EQ (r.getMode(), R::stopped);
}

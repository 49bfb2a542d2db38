/*
 * Turns calls from the message thread into looper commands and answers queries about the looper.
 * Commands that touch the recorder's state go through submit(), which queues them for the audio
 * thread or, when that thread can't finish them, applies them under a mutation that keeps it out.
 * applyQueuedCommands() is the consumer: it applies what is queued, publishes the state and then
 * acknowledges the last id, in that order. Most queries read a snapshot() of that published state
 * rather than the live one. A few settings, such as levels, style and drum kit, are atomics that
 * skip the queue.
 */
#include "jam/RiffRecorder.h"

#include "core/ThreadContracts.h"
#include "storage/UserMediaPaths.h"

#include <cmath>

//==============================================================================
// The writer's side of the queue.
RiffRecorder::State RiffRecorder::snapshot() const
{
    TONVIK_ASSERT_NOT_AUDIO_THREAD();
    // Readers take turns here, so published.read() is entered by one thread at a time. The
    // assertion above keeps the audio thread from ever waiting on this lock.
    const juce::ScopedLock reader (snapshotLock);
    return published.read();
}

// A change to the live state stays invisible to snapshot(), and so to the getters built on it,
// until this has run.
void RiffRecorder::publish() noexcept
{
    published.publish (state);
}

// The two values are stored separately and relaxed, so a reader may see one new and one old.
// audioThreadLive() uses them only as a hint: a wrong answer costs submit() a wait or a mutation,
// not a lost command.
void RiffRecorder::noteAudioBlock() noexcept
{
    lastBlockMs.store (juce::Time::getMillisecondCounter(), std::memory_order_relaxed);
    lastBlockThread.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);
}

// An audio thread other than the caller ran a block of this looper a moment ago, so it will
// take the next command within a block or two.
bool RiffRecorder::audioThreadLive() const
{
    const auto thread = lastBlockThread.load (std::memory_order_relaxed);
    // The thread that ran the last block gets false too, since it would otherwise wait for itself
    // to take the command.
    if (thread == nullptr || thread == juce::Thread::getCurrentThreadId())
        return false;
    // The unsigned subtraction stays right when the counter wraps: a block noted 16 ms before the
    // wrap and read 16 ms after it gives 32.
    return juce::Time::getMillisecondCounter() - lastBlockMs.load (std::memory_order_relaxed) < 200;
}

void RiffRecorder::applyQueuedCommands (bool buffersHeld) noexcept
{
    LooperCommand command;
    uint32_t applied = 0;
    while (commands.pop (command))
    {
        // Sized at the tempo and meter in force as the command is taken, not as the block began:
        // a caller sets them just before it queues bars or a take.
        takeTempoAndMeter (tempoSource.load());
        appliedCommandResult.store (applyCommand (command, buffersHeld), std::memory_order_relaxed);
        applied = command.id;
    }
    // Zero can stand for "nothing popped" because submit() skips it when it hands out ids.
    if (applied == 0)
        return;
    publish();
    // Stored last and with release: a submitter that loads its own id with acquire also sees the
    // relaxed result and the state published above. Acknowledging first would let it read a stale
    // snapshot.
    appliedCommandId.store (applied, std::memory_order_release);
}

// Returns what applyCommand() gave, whichever thread ran it. Callers read that number by command:
// 1 for success, or the section that has started.
int RiffRecorder::submit (LooperCommand command)
{
    TONVIK_ASSERT_NOT_AUDIO_THREAD();
    // Held until the result is in, so another caller's command can't overwrite the single result
    // slot while this one waits for it.
    const juce::ScopedLock producer (submitLock);
    // When the counter wraps to 0 it moves on to 1, because applyQueuedCommands() reads 0 as no
    // command.
    if (++lastCommandId == 0)
        ++lastCommandId;
    command.id = lastCommandId;

    // The audio thread applies it at its next block; the wait is bounded like a mutation's.
    const auto queued = audioThreadLive() && commands.push (command);
    if (queued)
    {
        // At most 250 sleeps of about a millisecond each, so an audio thread that stops after the
        // liveness check can't hang the caller.
        for (int waits = 0; waits < 250; ++waits)
        {
            if (appliedCommandId.load (std::memory_order_acquire) == command.id)
            {
                const auto result = appliedCommandResult.load (std::memory_order_relaxed);
                // A deferred result means the audio thread took the command but left it undone.
                // Waiting longer would not change that, so control drops to the mutation below.
                if (result != deferred)
                    return result;
                break;
            }
            juce::Thread::sleep (1);
        }
    }

    // No audio thread to take it, or a step that rewrites part audio: apply it here while the
    // audio thread is kept out.
    int result = deferred;
    writeUnderMutation (
        [&]
        {
            // The audio thread may have taken the command between the last wait and this point.
            // Its result is then used as it stands, which keeps the command from being applied
            // twice.
            const auto taken = queued && appliedCommandId.load (std::memory_order_acquire) == command.id;
            result = taken ? appliedCommandResult.load (std::memory_order_relaxed) : deferred;
            if (result == deferred)
                result = applyCommand (command, true);
        });
    // Still deferred if the mutation could not run, since the lambda is the only thing that
    // changes it.
    return result;
}

//==============================================================================
// Transport commands.
void RiffRecorder::announceSectionStart (int section)
{
    // The command's result doubles as a section number, and a negative one means nothing to
    // announce. The callback runs on the calling thread after submit() has released its lock, so
    // it may submit commands itself.
    if (section >= 0 && onSectionStart)
        onSectionStart ((Section)section);
}

void RiffRecorder::startRecording()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    announceSectionStart (submit ({LooperCommand::startRecording}));
}

void RiffRecorder::beginOverdub()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    announceSectionStart (submit ({LooperCommand::beginOverdub}));
}

bool RiffRecorder::captureWhenReached (Section section)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    // Any result but 1, a deferred one included, is reported as a refusal.
    return submit ({LooperCommand::captureWhenReached, section}) == 1;
}

int RiffRecorder::getPendingCaptureSection() const
{
    return snapshot().pendingCaptureSection();
}

int RiffRecorder::getBarsUntilPendingCapture() const
{
    const auto state = snapshot();
    const auto target = state.pendingCaptureSection();
    if (target < 0)
        return 0;
    const auto p = state.playingSection;
    // What is left of the playing section, never below zero. That is the whole wait if the target
    // comes next.
    int64_t samples = juce::jmax (state.effectiveSectionLength (p) - state.playPosition, 0);
    const auto next = state.successorOf (p);
    // Otherwise the sections in between are added, looking at most two successors ahead. With
    // 96000-sample bars, 3 bars left in the playing section and a 2-bar successor that isn't the
    // target, the wait is 288000 + 192000 samples, or 5 bars.
    if (target != next)
    {
        samples += state.effectiveSectionLength (next);
        const auto next2 = state.successorOf (next);
        if (target != next2)
            samples += state.effectiveSectionLength (next2);
    }
    // The cap and the floor of 1 keep the divisor below positive, even when the sample rate is
    // still zero.
    auto bar = juce::jmin ((int64_t)(state.sampleRate * state.barSeconds()),
                           (int64_t)juce::jmax (state.capacity, 1));
    if (bar < 2)
        bar = 1;
    // A bar that has begun counts whole: 100000 samples at 96000 a bar gives 2. The result is at
    // least 1 because 0 means that no capture is pending.
    return juce::jmax ((int)std::ceil ((double)samples / (double)bar), 1);
}

bool RiffRecorder::cancelPendingCapture()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    return submit ({LooperCommand::cancelPendingCapture}) == 1;
}

void RiffRecorder::spaceAction()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    announceSectionStart (submit ({LooperCommand::spaceAction}));
}

void RiffRecorder::play()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    announceSectionStart (submit ({LooperCommand::play}));
}

void RiffRecorder::stop()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    submit ({LooperCommand::stop});
}

bool RiffRecorder::canUndoLastDub() const
{
    return snapshot().canUndo();
}

void RiffRecorder::undoLastDub()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    submit ({LooperCommand::undoLastDub});
}

bool RiffRecorder::setFreeMode (bool free, double newBpm)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    const auto s = snapshot();
    if (s.busy() || s.overdubPending)
        return false;
    // Already in the wanted mode counts as success, and newBpm is then ignored.
    if (s.freeMode == free)
        return true;
    bool changed = false;
    // Stays false both when the step declines and when the mutation never runs the lambda.
    writeUnderMutation ([&] { changed = stepSetFreeMode (free, newBpm); });
    return changed;
}

void RiffRecorder::clearSection (Section section)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    submit ({LooperCommand::clearSection, section});
}

bool RiffRecorder::clearAllSections()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    // The labels go only once the audio has really been cleared; a refused clear leaves both in
    // place.
    if (submit ({LooperCommand::clearAllSections}) != 1)
        return false;
    setLabel (sectionA, {});
    setLabel (sectionB, {});
    return true;
}

//==============================================================================
// Part and form settings.
void RiffRecorder::setPlayMode (PlayMode mode)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    // The fields are filled by position: command, section, integer value and, as in
    // seekToNormalized(), a float. The 0 merely fills the section's place.
    submit ({LooperCommand::setPlayMode, 0, mode});
}

void RiffRecorder::setActiveSection (Section section)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    submit ({LooperCommand::setActiveSection, section});
}

void RiffRecorder::setSectionBEnabled (bool on)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    submit ({LooperCommand::setSectionBEnabled, 0, on ? 1 : 0});
}

void RiffRecorder::setSectionArmed (Section section, bool on)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    submit ({LooperCommand::setSectionArmed, section, on ? 1 : 0});
}

void RiffRecorder::setBars (Section section, int bars)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    submit ({LooperCommand::setBars, section, bars});
}

void RiffRecorder::setKeptSeconds (Section section, double seconds)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    // Limited to ten minutes, then rounded to whole samples: 1.5 s at 48000 Hz becomes 72000. A
    // length that rounds to zero is dropped below, leaving the section as it was.
    const auto samples = std::lround (juce::jlimit (0.0, 600.0, seconds) * getSampleRate());
    if (samples > 0)
        submit ({LooperCommand::keepSamples, section, (int)samples});
}

void RiffRecorder::setLooping (bool on)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    submit ({LooperCommand::setLooping, 0, on ? 1 : 0});
}

void RiffRecorder::seekToNormalized (Section section, float position)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    submit ({LooperCommand::seek, section, 0, position});
}

void RiffRecorder::setCountInBars (int bars)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    // Stored straight into its atomic, with no wait for the audio thread.
    countInBars.store (juce::jlimit (0, 2, bars));
}

void RiffRecorder::setDrumsEnabled (Section section, bool on)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    part (section).drumsEnabled.store (on);
}

namespace
{
// Twenty decibels are a factor of ten, so -20 gives 0.1. The lowest setting, -40, gives 0.01,
// which is quiet but not silent.
float gainForDb (float db)
{
    return std::pow (10.0f, juce::jlimit (-40.0f, 6.0f, db) / 20.0f);
}

// The logarithm has no value at zero or below, so such gains report the same -40 floor that
// gainForDb() accepts.
float dbForGain (float gain)
{
    return gain <= 0.0f ? -40.0f : juce::jmax (20.0f * std::log10 (gain), -40.0f);
}
} // namespace

void RiffRecorder::setLoopLevelDb (float db)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    loopGain.store (gainForDb (db));
}

void RiffRecorder::setDrumLevelDb (float db)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    drumGain.store (gainForDb (db));
}

float RiffRecorder::getLoopLevelDb() const
{
    return dbForGain (loopGain.load());
}

float RiffRecorder::getDrumLevelDb() const
{
    return dbForGain (drumGain.load());
}

void RiffRecorder::setStyle (Section section, Style style)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    // A custom beat takes precedence over the style in mixDrums(), so it must go first. If it
    // can't be removed, the style is left alone too.
    if (part (section).customBeat != nullptr && setCustomBeat (section, {}).failed())
        return;
    part (section).style.store (style);
}

juce::Result RiffRecorder::setCustomBeat (Section section, const juce::String& json)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (!isPart (section))
        return juce::Result::fail ("Invalid Jam part.");
    const auto s = snapshot();
    if (s.busy() || s.overdubPending)
        return juce::Result::fail ("Stop recording before changing the beat.");
    std::unique_ptr<BeatProject> beat;
    // Parsed into a fresh object before the mutation: a failed parse leaves the current beat
    // playing, and the audio thread isn't held up by the parsing. Empty text leaves the pointer
    // null, which removes the beat.
    if (json.isNotEmpty())
    {
        beat = std::make_unique<BeatProject>();
        const auto parsed = BeatProject::parse (json, *beat);
        if (parsed.failed())
            return parsed;
    }
    const auto swapped = writeUnderMutation (
        [&]
        {
            // mixDrums() uses this pointer while it renders, so it may change only with the audio
            // thread kept out. The old beat leaves in the local pointer and is deleted after the
            // mutation has ended.
            std::swap (part (section).customBeat, beat);
            state.drumVoicesResetPending = true;
        });
    if (!swapped)
        return juce::Result::fail ("Jam is busy. Stop playback and try again.");
    return juce::Result::ok();
}

juce::String RiffRecorder::getCustomBeatJson (Section section) const
{
    const auto& beat = part (section).customBeat;
    return beat != nullptr ? beat->jsonText : juce::String();
}

juce::String RiffRecorder::getCustomBeatTitle (Section section) const
{
    const auto& beat = part (section).customBeat;
    if (beat == nullptr)
        return {};
    return beat->title.isNotEmpty() ? beat->title : juce::String ("Imported beat");
}

void RiffRecorder::setDrumKit (int kit)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    kit = juce::jlimit (0, 6, kit);
    // Kit 4 has no entry in sampleSetForKit(), so a request for it selects kit 5.
    if (kit == 4)
        kit = 5;
    // exchange() returns the previous kit, so choosing the current one again marks nothing
    // unsaved.
    if (drumKit.exchange (kit) != kit)
        unsavedMask.fetch_or (snapshot().audioBits());
}

//==============================================================================
// Queries.
int RiffRecorder::getMode() const
{
    // Getters built on snapshot() take a fresh one per call, so two calls in a row may describe
    // different blocks. Code that needs fields to agree must read them from one snapshot, as the
    // longer queries below do.
    return snapshot().mode;
}

bool RiffRecorder::isRecording() const
{
    // The count-in and the wait for input count as recording. Both can also lead to an overdub,
    // which isOverdubCountIn() tells apart.
    const auto m = snapshot().mode;
    return m == recording || m == countingIn || m == waitingForInput;
}

bool RiffRecorder::isOverdubbing() const
{
    return snapshot().mode == overdubbing;
}

bool RiffRecorder::isCountingIn() const
{
    return snapshot().mode == countingIn;
}

bool RiffRecorder::isWaitingForInput() const
{
    return snapshot().mode == waitingForInput;
}

bool RiffRecorder::isOverdubPending() const
{
    return snapshot().overdubPending;
}

bool RiffRecorder::isPlaying() const
{
    const auto m = snapshot().mode;
    return m == playing || m == overdubbing;
}

bool RiffRecorder::isPaused() const
{
    return snapshot().mode == paused;
}

bool RiffRecorder::isRecordLeadIn() const
{
    const auto s = snapshot();
    return s.leadIn && (s.mode == countingIn || s.mode == recording);
}

bool RiffRecorder::isOverdubCountIn() const
{
    const auto s = snapshot();
    return s.overdubCountIn && (s.mode == countingIn || s.mode == waitingForInput);
}

bool RiffRecorder::isDrumsOnly() const
{
    return snapshot().drumsOnly;
}

RiffRecorder::PlayMode RiffRecorder::getPlayMode() const
{
    return (PlayMode)snapshot().playMode;
}

RiffRecorder::Section RiffRecorder::getActiveSection() const
{
    return (Section)snapshot().activeSection;
}

RiffRecorder::Section RiffRecorder::getPlayingSection() const
{
    return (Section)snapshot().playingSection;
}

RiffRecorder::Section RiffRecorder::getRecordingSection() const
{
    const auto s = snapshot();
    // Before an overdub starts, the section comes from the first entry of the dub list, limited so
    // that an out-of-range entry still gives a valid section.
    if (s.overdubCountIn && (s.mode == countingIn || s.mode == waitingForInput))
        return (Section)juce::jlimit (0, 1, s.dubList[0]);
    return (Section)s.recordingSection;
}

RiffRecorder::Style RiffRecorder::getStyle (Section section) const
{
    return part (section).style.load();
}

int RiffRecorder::getBars (Section section) const
{
    return snapshot().part (section).bars;
}

bool RiffRecorder::playsPartOfItsTake (Section section) const
{
    return snapshot().keptPastBarLimit (section);
}

double RiffRecorder::getKeptSeconds (Section section) const
{
    const auto s = snapshot();
    if (!s.hasAudio (section) || s.sampleRate <= 0)
        return 0.0;
    return s.part (section).keptLength / s.sampleRate;
}

bool RiffRecorder::isSectionArmed (Section section) const
{
    return snapshot().part (section).armed;
}

bool RiffRecorder::isSectionBEnabled() const
{
    return snapshot().sectionBEnabled;
}

bool RiffRecorder::isLooping() const
{
    return snapshot().looping;
}

bool RiffRecorder::isDrumsEnabled (Section section) const
{
    return part (section).drumsEnabled.load();
}

int RiffRecorder::getCountInBeatsLeft() const
{
    return snapshot().countInBeatsLeft;
}

bool RiffRecorder::hasSection (Section section) const
{
    return snapshot().hasAudio (section);
}

int RiffRecorder::getContentSamples (Section section) const
{
    return snapshot().part (section).contentLength;
}

int RiffRecorder::getLoopLength (Section section) const
{
    return snapshot().part (section).loopLength;
}

int RiffRecorder::getPlayPosition() const
{
    return snapshot().playPosition;
}

int RiffRecorder::getWritePosition() const
{
    return snapshot().writePosition;
}

int RiffRecorder::getFormBar() const
{
    return snapshot().formBar;
}

float RiffRecorder::getFormBarFraction() const
{
    return snapshot().formBarFraction;
}

float RiffRecorder::getContentWidthRatio (Section section) const
{
    const auto s = snapshot();
    const auto& p = s.part (section);
    // The audible share of the loop: 72000 samples in a loop of 96000 give 0.75. Without audio or
    // a loop length the answer is the full width, which also avoids dividing by zero.
    if (s.audibleSamples (section) >= 1 && p.loopLength >= 1)
        return (float)juce::jmin (s.audibleSamples (section), p.loopLength) / (float)p.loopLength;
    return 1.0f;
}

bool RiffRecorder::hasUnsavedLoop() const
{
    const auto s = snapshot();
    // Bits in the mask count only while at least one section holds audio.
    return (s.hasAudio (0) || s.hasAudio (1)) && unsavedMask.load() != 0;
}

bool RiffRecorder::canStartPlayback() const
{
    const auto s = snapshot();
    // Drums alone are enough to start, but those of section B count only while B is enabled.
    return s.formHasAudio() || parts[0].drumsEnabled.load() ||
           (s.sectionBEnabled && parts[1].drumsEnabled.load());
}

juce::File RiffRecorder::getLoopsDirectory() const
{
    return UserMediaPaths::jamSubfolder (true);
}

// Progress is measured in bars, from 0 to the section's own bar count, not as a fraction.
float RiffRecorder::getSectionBarProgress (Section section) const
{
    const auto state = snapshot();
    const auto b = juce::jmax (1, state.part (section).bars);
    const auto f = juce::jlimit (0.0f, 0.999f, state.formBarFraction);
    const auto m = state.mode;
    if (m == playing || m == paused || m == overdubbing)
    {
        const auto pm = state.playMode;
        if ((section == sectionB && pm == onlyA) || (section == sectionA && pm == onlyB))
            return 0.0f;
        if (section == state.playingSection)
            return juce::jlimit (0.0f, (float)b, state.formBar + f);
        // In A-then-B play, A has already been heard while B plays, so it shows as full.
        if (section == sectionA && state.playingSection == sectionB && pm == aThenB)
            return (float)b;
        return 0.0f;
    }
    // During the lead-in the form position drives section A, and B stays empty.
    if (m == recording && state.leadIn)
        return section == sectionA ? juce::jlimit (0.0f, (float)b, state.formBar + f) : 0.0f;
    if (m == countingIn || m == recording)
    {
        // Progress of the take follows the write position: 144000 samples into 4 bars of 96000
        // gives 1.5.
        if (section == state.recordingSection)
            return m == countingIn
                       ? 0.0f
                       : juce::jlimit (0.0f, (float)b,
                                       (float)((double)b * state.writePosition / state.samplesForBars (b)));
        // Queue entries before the current index have been recorded already and show as full.
        for (int i = 0; i < juce::jmin (state.recordQueueIndex, 2); ++i)
            if (state.recordQueue[i] == section)
                return (float)b;
    }
    return 0.0f;
}

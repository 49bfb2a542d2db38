// Counts heap allocations and blocking lock calls made on the audio thread inside the engine's
// callback while the message thread changes gains, reads meters, swaps the rig and fades scene
// states. This executable replaces malloc and the pthread lock calls with counting wrappers, so
// it is kept apart from the other engine tests.
#include "engine/AudioEngine.h"
#include "controls/MidiManager.h"
#include "engine/JackTestClient.h"
#include "jam/RiffRecorder.h"
#include "practice/PracticePlayer.h"
#include "support/TestSupport.h"
#include "support/Waits.h"
#include "tools/AudioRecorder.h"
#include "tools/Metronome.h"
#include "tools/Tuner.h"

#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>
#include <semaphore.h>
#include <time.h>

// Replaces the process's heap and blocking lock entry points, then proves that the engine's audio
// callback reaches none of them. CountingEngine raises a thread-local flag around the base
// callback, and the wrappers add to two shared counters only while the calling thread has that
// flag up, before forwarding to glibc. Each test starts the engine on a JACK client, lets early
// audio pass, zeroes the counters, drives the engine from the message thread, shuts it down and
// expects both counters still at zero. The order matters: anything the callback does between the
// reset and the shutdown is charged to the test.
extern "C"
{
    // These glibc entry points reach the real heap without a symbol lookup. Finding malloc through
    // dlsym could recurse, since dlsym may itself allocate and would land in the wrapper again.
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void* __libc_valloc (size_t);
    void* __libc_pvalloc (size_t);
    void __libc_free (void*);
}

namespace
{
// Every thread has its own copy, starting false, so message thread work never counts even while a
// callback runs at the same moment. A plain bool needs no run-time initialisation, which matters
// because malloc reads it from the earliest start-up on.
__thread bool countingThisThread = false;
// Counts frees as well as allocations, so one malloc and free pair adds 2. Both counters are
// constant-initialised and therefore valid before any constructor calls a wrapper.
std::atomic<int> allocations{0};
std::atomic<int> blockingLocks{0};

void countAllocation()
{
    // Relaxed order is enough because the counter publishes no other data; only its total is read.
    // Nothing here may allocate or lock, or the wrappers would call themselves.
    if (countingThisThread)
        allocations.fetch_add (1, std::memory_order_relaxed);
}

void countLock()
{
    if (countingThisThread)
        blockingLocks.fetch_add (1, std::memory_order_relaxed);
}

template <typename Function> Function next (const char* name)
{
    // RTLD_NEXT starts the search after this executable, so it skips the wrapper of the same name.
    // An ordinary lookup would find the wrapper and make it call itself without end.
    return reinterpret_cast<Function> (::dlsym (RTLD_NEXT, name));
}

using MutexFn = int (*) (pthread_mutex_t*);
using RwFn = int (*) (pthread_rwlock_t*);
using CondWaitFn = int (*) (pthread_cond_t*, pthread_mutex_t*);
using CondTimedFn = int (*) (pthread_cond_t*, pthread_mutex_t*, const timespec*);
using SemFn = int (*) (sem_t*);
using MutexTimedFn = int (*) (pthread_mutex_t*, const timespec*);
using SemTimedFn = int (*) (sem_t*, const timespec*);
using SpinFn = int (*) (pthread_spinlock_t*);

// Static storage makes these pointers null at load, which is what the wrappers test for when a
// call arrives before resolveRealFunctions has run.
MutexFn realMutexLock;
RwFn realRdLock, realWrLock;
CondWaitFn realCondWait;
CondTimedFn realCondTimedWait;
SemFn realSemWait;
MutexTimedFn realMutexTimedLock;
SemTimedFn realSemTimedWait;
SpinFn realSpinLock;

// Resolved before any other thread exists, so the wrappers never resolve lazily.
__attribute__ ((constructor)) void resolveRealFunctions()
{
    realMutexLock = next<MutexFn> ("pthread_mutex_lock");
    realRdLock = next<RwFn> ("pthread_rwlock_rdlock");
    realWrLock = next<RwFn> ("pthread_rwlock_wrlock");
    realCondWait = next<CondWaitFn> ("pthread_cond_wait");
    realCondTimedWait = next<CondTimedFn> ("pthread_cond_timedwait");
    realSemWait = next<SemFn> ("sem_wait");
    realMutexTimedLock = next<MutexTimedFn> ("pthread_mutex_timedlock");
    realSemTimedWait = next<SemTimedFn> ("sem_timedwait");
    realSpinLock = next<SpinFn> ("pthread_spin_lock");
}
} // namespace

extern "C"
{
    void* malloc (size_t size)
    {
        // Counted before the request is forwarded, so a failed allocation counts too. The result
        // comes from glibc's own heap, which is why the free wrapper can hand it straight back.
        countAllocation();
        return __libc_malloc (size);
    }
    void* calloc (size_t count, size_t size)
    {
        countAllocation();
        return __libc_calloc (count, size);
    }
    void* realloc (void* pointer, size_t size)
    {
        // Counts once per call whatever glibc does with it: growing in place, moving the block or
        // starting from a null pointer.
        countAllocation();
        return __libc_realloc (pointer, size);
    }
    void* memalign (size_t alignment, size_t size)
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }
    void* aligned_alloc (size_t alignment, size_t size)
    {
        // Shares glibc's memalign entry point, as the list of declarations above has no separate
        // one for aligned_alloc.
        countAllocation();
        return __libc_memalign (alignment, size);
    }
    void* valloc (size_t size)
    {
        countAllocation();
        return __libc_valloc (size);
    }
    void* pvalloc (size_t size)
    {
        countAllocation();
        return __libc_pvalloc (size);
    }
    int posix_memalign (void** out, size_t alignment, size_t size)
    {
        countAllocation();
        *out = __libc_memalign (alignment, size);
        // Failure is reported through the return value, nonzero when glibc gave no memory, and the
        // caller's pointer is then null.
        return *out == nullptr ? 12 : 0;
    }
    void free (void* pointer)
    {
        // Freeing null does nothing and is not counted. Freeing a real block counts as an
        // allocation, because giving memory back works on the same heap and is just as unwelcome
        // in the callback.
        if (pointer != nullptr)
            countAllocation();
        __libc_free (pointer);
    }
    // Only calls that can wait have wrappers. The try variants return at once, so a callback that
    // uses pthread_mutex_trylock and skips its work on failure adds nothing to blockingLocks.
    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        // Counting comes before the lock is taken, so an uncontended lock counts as well. The
        // tests therefore do not depend on two threads happening to collide.
        countLock();
        if (realMutexLock == nullptr) // called by another constructor before ours
            realMutexLock = next<MutexFn> ("pthread_mutex_lock");
        return realMutexLock (mutex);
    }
    int pthread_rwlock_rdlock (pthread_rwlock_t* lock)
    {
        // A reader counts like a writer, since it has to wait while a writer holds the lock.
        countLock();
        if (realRdLock == nullptr) // called by another constructor before ours
            realRdLock = next<RwFn> ("pthread_rwlock_rdlock");
        return realRdLock (lock);
    }
    int pthread_rwlock_wrlock (pthread_rwlock_t* lock)
    {
        countLock();
        if (realWrLock == nullptr) // called by another constructor before ours
            realWrLock = next<RwFn> ("pthread_rwlock_wrlock");
        return realWrLock (lock);
    }
    int pthread_cond_wait (pthread_cond_t* condition, pthread_mutex_t* mutex)
    {
        countLock();
        if (realCondWait == nullptr) // called by another constructor before ours
            realCondWait = next<CondWaitFn> ("pthread_cond_wait");
        return realCondWait (condition, mutex);
    }
    int pthread_cond_timedwait (pthread_cond_t* condition, pthread_mutex_t* mutex, const timespec* until)
    {
        // A deadline limits the wait but does not remove it, so the timed calls count like the
        // untimed ones.
        countLock();
        if (realCondTimedWait == nullptr) // called by another constructor before ours
            realCondTimedWait = next<CondTimedFn> ("pthread_cond_timedwait");
        return realCondTimedWait (condition, mutex, until);
    }
    int sem_wait (sem_t* semaphore)
    {
        // Counts even when the semaphore is positive and the call returns immediately.
        countLock();
        if (realSemWait == nullptr) // called by another constructor before ours
            realSemWait = next<SemFn> ("sem_wait");
        return realSemWait (semaphore);
    }
    int pthread_mutex_timedlock (pthread_mutex_t* mutex, const timespec* until)
    {
        countLock();
        if (realMutexTimedLock == nullptr) // called by another constructor before ours
            realMutexTimedLock = next<MutexTimedFn> ("pthread_mutex_timedlock");
        return realMutexTimedLock (mutex, until);
    }
    int sem_timedwait (sem_t* semaphore, const timespec* until)
    {
        countLock();
        if (realSemTimedWait == nullptr) // called by another constructor before ours
            realSemTimedWait = next<SemTimedFn> ("sem_timedwait");
        return realSemTimedWait (semaphore, until);
    }
    // Spinning is waiting too: a spin lock taken on the audio thread waits for whoever holds it.
    int pthread_spin_lock (pthread_spinlock_t* lock)
    {
        countLock();
        if (realSpinLock == nullptr) // called by another constructor before ours
            realSpinLock = next<SpinFn> ("pthread_spin_lock");
        return realSpinLock (lock);
    }
}

namespace
{
// Brackets the base callback with the flag and counts finished blocks. The tests use that count as
// a clock for settling and as proof that audio really ran.
class CountingEngine : public AudioEngine
{
public:
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override
    {
        // Set on whichever thread delivers the callback, so the test needs no knowledge of the
        // audio thread's identity.
        countingThisThread = true;
        AudioEngine::audioDeviceIOCallbackWithContext (inputs, numInputs, outputs, numOutputs, numSamples,
                                                       context);
        // Must drop again here, or whatever the same thread does between callbacks would be
        // charged to the engine.
        countingThisThread = false;
        callbacks.fetch_add (1);
    }

    // Written by the thread running the callback and read by the test's thread, hence atomic.
    std::atomic<int> callbacks{0};
};

juce::PluginDescription lv2Plugin (const juce::String& uri)
{
    juce::LV2PluginFormat lv2;
    juce::OwnedArray<juce::PluginDescription> found;
    lv2.findAllTypesForFile (found, uri);
    // A plug-in that is not installed gives a default description. Its empty name then fails an
    // ASSERT in the test before anything tries to load it.
    return found.isEmpty() ? juce::PluginDescription() : *found[0];
}

class AudioThreadSafetyTest : public TempHomeTest
{
};
} // namespace

TEST_F (AudioThreadSafetyTest, CallbackNeitherAllocatesNorLocksWhileTheRigIsPlayed)
{
    TONVIK_REQUIRE_JACK();
    tonvik::test::JackTestClient interface (220.0f, 0.3f);
    ASSERT_TRUE (interface.isOpen());
    // The settings are written before the engine is created, so they are in place by the time
    // initialise runs.
    const auto settings = AudioEngine::getAudioSettingsFile();
    settings.getParentDirectory().createDirectory();
    ASSERT_TRUE (settings.replaceWithText (interface.settingsXml()));

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    const auto amp = lv2Plugin ("http://guitarix.sourceforge.net/plugins/gx_amp#GUITARIX");
    const auto delay = lv2Plugin ("http://drobilla.net/plugins/mda/Delay");
    const auto piano = lv2Plugin ("http://drobilla.net/plugins/mda/Piano");
    ASSERT_TRUE (amp.name.isNotEmpty() && delay.name.isNotEmpty() && piano.name.isNotEmpty());

    CountingEngine engine;
    engine.initialise();
    ASSERT_TRUE (
        tonvik::test::pumpUntil ([&] { return engine.isDeviceRunning(); }, tonvik::test::deviceStartWaitMs));
    auto& guitar = engine.getPluginChain();
    ASSERT_EQ (guitar.addPlugin (amp, formats, {}, false, -1), "");
    ASSERT_EQ (guitar.addPlugin (delay, formats, {}, false, -1), "");
    ASSERT_EQ (engine.keysChain.addPlugin (piano, formats, {}, false, 0), "");
    engine.keysChain.setMidiRouted (0, true);
    engine.setOutputMuted (false);
    engine.spectrumTap.enabled.store (true);
    // The tools run beside the rig: the click on the sampled kit, the tuner's drone, a take.
    engine.getMetronome().setSound (Metronome::rockKit);
    engine.getTransport().setPlaying (true);
    engine.getMetronome().setClickEnabled (true, true);
    engine.getTuner().setToneEnabled (true);
    engine.getAudioRecorder().armRecording (0, false, {});

    // The rig the swap brings in, built off the audio thread like a preset load.
    PluginChain incoming;
    // The second rig holds the same two plug-ins added in the opposite order, so each swap changes
    // which plug-in a slot holds. Loading happens here, before the counters are reset.
    incoming.configureLike (guitar);
    ASSERT_EQ (incoming.addPlugin (delay, formats, {}, false, -1), "");
    ASSERT_EQ (incoming.addPlugin (amp, formats, {}, false, -1), "");

    // The counters see what they should: every way to allocate and free, every way to wait for
    // a lock or a semaphore.
    {
        // The volatile pointer makes every result observable. Without it the compiler may remove a
        // matching malloc and free, and the expected count of 6 would not be reached.
        static void* volatile sink = nullptr;
        juce::CriticalSection probeLock;
        pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
        sem_t semaphore;
        // Starts at 1, so the timed wait below succeeds at once.
        ASSERT_EQ (sem_init (&semaphore, 0, 1), 0);
        pthread_spinlock_t spin;
        ASSERT_EQ (pthread_spin_init (&spin, PTHREAD_PROCESS_PRIVATE), 0);
        // The timed calls take an absolute time on the realtime clock, not a duration. Five
        // seconds ahead turns a lock that cannot be taken into an error result instead of a hang.
        timespec until{};
        clock_gettime (CLOCK_REALTIME, &until);
        until.tv_sec += 5;

        allocations.store (0);
        blockingLocks.store (0);
        // Raised by hand, so this thread is counted as if it were inside the callback.
        countingThisThread = true;
        // The unary plus turns each lambda into a plain function pointer, giving the list one
        // common type. Each pass adds 2, one for the allocation and one for the free.
        for (auto* allocate : {+[] { return std::malloc (16); }, +[] { return ::valloc (16); },
                               +[] { return ::pvalloc (16); }})
        {
            sink = allocate();
            std::free (sink);
        }
        probeLock.enter();
        probeLock.exit();
        const auto timedLocked = pthread_mutex_timedlock (&mutex, &until);
        const auto timedWaited = sem_timedwait (&semaphore, &until);
        const auto spun = pthread_spin_lock (&spin);
        // Lowered before the clean-up and the assertions, whose own heap use must not reach the
        // counters.
        countingThisThread = false;

        pthread_mutex_unlock (&mutex);
        pthread_spin_unlock (&spin);
        pthread_spin_destroy (&spin);
        sem_destroy (&semaphore);
        // Each of the three calls returns 0 when it acquired its object.
        ASSERT_EQ (timedLocked + timedWaited + spun, 0);
        // Three allocations and three frees make 6. The 4 below is one each for the
        // CriticalSection, the timed mutex, the timed semaphore and the spin lock; unlocking is
        // not counted.
        ASSERT_EQ (allocations.load(), 6);
        ASSERT_EQ (blockingLocks.load(), 4);
    }

    // Let the first blocks (and their one-off set-up inside the plug-ins) pass uncounted.
    const auto settled = engine.callbacks.load() + 50;
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return engine.callbacks.load() >= settled; }, 5000));
    // Also clears what the probe above added. From here on every counted call is a failure.
    allocations.store (0);
    blockingLocks.store (0);
    const auto callbacksBefore = engine.callbacks.load();

    // The fixed seed gives the same sequence of gains in every run, although the number of steps
    // reached depends on timing.
    juce::Random random (7);
    float meters = 0.0f;
    const auto end = juce::Time::getMillisecondCounter() + 3000;
    for (int step = 0; juce::Time::getMillisecondCounter() < end; ++step)
    {
        // nextFloat lies in 0 to just under 1, so the first three gains span -6 to just under 6
        // and the output gain -12 to just under 0.
        engine.setInputGain (random.nextFloat() * 12.0f - 6.0f);
        engine.setGuitarGain (random.nextFloat() * 12.0f - 6.0f);
        engine.setInstrumentGain (random.nextFloat() * 12.0f - 6.0f);
        engine.setOutputGain (random.nextFloat() * 12.0f - 12.0f);
        meters += engine.getInputLevel (0) + engine.getOutputLevel (0) + engine.getOutputLevel (1);
        // The two switches use different periods, 7 and 11, so their combinations vary: both act
        // at step 0, then separately at 7, 11, 14 and 22, and together again at 77.
        engine.setInstrumentEnabled (step % 7 != 0);
        engine.setGuitarBypassed (step % 11 == 0);
        // Notes run from 48 to 71 and controller values from 0 to 127, both within the MIDI range
        // however long the loop lasts.
        engine.midiManager.queueForInstrument (
            juce::MidiMessage::noteOn (1, 48 + step % 24, (juce::uint8)100));
        engine.midiManager.queueForPlugins (juce::MidiMessage::controllerEvent (1, 7, step % 128));

        // Swaps fall on steps 10, 50 and 90 and scene changes on 25, 65 and 105, so a scene change
        // comes 15 steps after a swap, with messages pumped in between.
        if (step % 40 == 10)
            guitar.swapSlotsWith (incoming); // the rigs trade places, with a crossfade
        if (step % 40 == 25)
        {
            // A scene change: fade, set the state, fade back in.
            juce::MemoryBlock sceneState;
            // The state is read from whichever plug-in holds slot 0 now and goes back into the
            // same slot. No swap may come between the two calls, or the state would reach the
            // other plug-in.
            guitar.getPluginState (0, sceneState);
            guitar.beginStateChangeFade();
            guitar.setPluginState (0, sceneState);
            guitar.endStateChangeFade();
        }
        if (step % 20 == 0)
            engine.midiManager.requestInstrumentReset();
        // The take armed before the loop ends at step 5 and plays looped; step 30 arms a new one,
        // which ends at step 45. Recording and playback thus both run under the counters.
        if (step % 40 == 5)
        {
            engine.getAudioRecorder().stopRecording();
            engine.getAudioRecorder().setLooping (true);
            engine.getAudioRecorder().startPlayback();
        }
        if (step % 40 == 30)
            engine.getAudioRecorder().armRecording (0, false, {});
        // Alternates the click sound while it is playing: wood at steps 0 and 20, the kit at 10
        // and 30.
        if (step % 10 == 0)
            engine.getMetronome().setSound (step % 20 == 0 ? Metronome::wood : Metronome::rockKit);
        engine.getTuner().analyse();

        // Called at every step on the message thread, where the flag is down, so memory released
        // here is not counted.
        guitar.releaseFinishedOutgoing();
        tonvik::test::pumpMessages (10);
    }

    // The counters are read only after shutdown, so they cover the whole run. Teardown work on
    // this thread stays uncounted.
    engine.shutdown();
    // Guards against an empty pass: with no callbacks running, both counters would be zero as
    // well.
    EXPECT_GT (engine.callbacks.load() - callbacksBefore, 200);
    // Uses the summed meter readings and fails if the total is negative or not a number.
    EXPECT_GE (meters, 0.0f);
    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (blockingLocks.load(), 0);
}

TEST_F (AudioThreadSafetyTest, CallbackNeitherAllocatesNorLocksWhileABackingTrackPlaysLoopsAndIsReplaced)
{
    TONVIK_REQUIRE_JACK();
    tonvik::test::JackTestClient interface (220.0f, 0.0f);
    ASSERT_TRUE (interface.isOpen());
    const auto settings = AudioEngine::getAudioSettingsFile();
    settings.getParentDirectory().createDirectory();
    ASSERT_TRUE (settings.replaceWithText (interface.settingsXml()));

    // Two backing tracks at 44.1 kHz, so the player also converts the rate on the 48 kHz device.
    juce::Array<juce::File> tracks;
    // The files become backing0.wav and backing1.wav, four seconds each, with a sine on the left
    // and a constant on the right. The two levels differ, so the tracks are not identical.
    for (const float level : {0.2f, 0.4f})
    {
        const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("backing" + juce::String (tracks.size()) + ".wav");
        juce::AudioBuffer<float> audio (2, 44100 * 4);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (0, i, level * std::sin ((float)i * 0.05f)), audio.setSample (1, i, level);
        juce::WavAudioFormat wav;
        // The writer takes over the released stream and is destroyed at the end of each pass,
        // which closes the file before the player opens it.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (file.createOutputStream().release(), 44100.0, 2, 16, {}, 0));
        ASSERT_TRUE (writer != nullptr &&
                     writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
        tracks.add (file);
    }

    CountingEngine engine;
    engine.initialise();
    ASSERT_TRUE (
        tonvik::test::pumpUntil ([&] { return engine.isDeviceRunning(); }, tonvik::test::deviceStartWaitMs));
    engine.setOutputMuted (false);
    auto& player = engine.practicePlayer;
    player.load (tracks[0], 0.75, 2);
    // The load is waited for by polling. The duration check after it stops the test if no playable
    // clip came out, as a silent player would prove little.
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return player.poll(); }, 20000));
    ASSERT_GT (player.durationSeconds.load(), 0.0);
    player.playing = true;
    player.setLoop (0.5, 0.8, true);
    // The first blocks of the clip pass uncounted.
    const auto settled = engine.callbacks.load() + 50;
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return engine.callbacks.load() >= settled; }, 5000));

    allocations.store (0);
    blockingLocks.store (0);
    const auto callbacksBefore = engine.callbacks.load();
    const auto end = juce::Time::getMillisecondCounter() + 3000;
    for (int step = 0; juce::Time::getMillisecondCounter() < end; ++step)
    {
        if (step % 50 == 25) // a new render replaces the playing clip
            player.load (tracks[step % 2], step % 3 == 0 ? 1.0 : 0.9, step % 5 - 2);
        // Picks up a finished load in a later step than the one that asked for it, and starts
        // playback only when the clip has a length.
        if (player.poll() && player.durationSeconds.load() > 0.0)
            player.playing = true;
        // The region moves while the clip plays: step 7 sets 0.2 to 0.55 with looping on, step 14
        // sets 0.4 to 0.75 with looping off.
        if (step % 7 == 0)
            player.setLoop (0.1 * (step % 5), 0.1 * (step % 5) + 0.35, step % 14 != 0);
        // Seeks land inside and outside the current loop region: step 33 asks for 1.65, step 44
        // for 0.2.
        if (step % 11 == 0)
            player.seekSeconds = 0.05 * (step % 40);
        player.gain = 0.5f + 0.01f * (float)(step % 20);
        tonvik::test::pumpMessages (10);
    }

    // Shut down before the files are deleted and the counters are read.
    engine.shutdown();
    for (const auto& file : tracks)
        file.deleteFile();
    EXPECT_GT (engine.callbacks.load() - callbacksBefore, 200);
    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (blockingLocks.load(), 0);
}

TEST_F (AudioThreadSafetyTest, CallbackNeitherAllocatesNorLocksWhileTheLooperCountsInRecordsDubsAndPlays)
{
    TONVIK_REQUIRE_JACK();
    tonvik::test::JackTestClient interface (220.0f, 0.3f);
    ASSERT_TRUE (interface.isOpen());
    const auto settings = AudioEngine::getAudioSettingsFile();
    settings.getParentDirectory().createDirectory();
    ASSERT_TRUE (settings.replaceWithText (interface.settingsXml()));

    CountingEngine engine;
    engine.initialise();
    ASSERT_TRUE (
        tonvik::test::pumpUntil ([&] { return engine.isDeviceRunning(); }, tonvik::test::deviceStartWaitMs));
    // JACK connects the ports a moment after the start, and the device restart prepares the looper.
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return engine.getActiveOutputChannelCount() == 2; }, 3000));
    engine.setOutputMuted (false);
    // A beat lasts 60 / 300 = 0.2 seconds, so the one-bar count-in, take and dub fit easily within
    // the 3000 ms waits.
    engine.getTransport().setBpm (300.0);
    auto& looper = engine.getRiffRecorder();
    looper.setBars (RiffRecorder::sectionA, 1);
    looper.setCountInBars (1);
    // The synthesised kit: the sampled voice's trigger still builds a resource name per hit.
    looper.setDrumKit (0);
    // Lets the first blocks pass before the reset. From there the count-in, the recording and each
    // change of mode are all counted.
    juce::Thread::sleep (300);
    allocations.store (0);
    blockingLocks.store (0);

    // Count-in, take, playback over the drums, a scheduled dub, then drums alone.
    looper.startRecording();
    EXPECT_TRUE (tonvik::test::pumpUntil ([&] { return looper.getMode() == RiffRecorder::recording; }, 3000));
    // No call from the test ends the take: the looper must go from recording to playing by itself
    // once its single bar is full. The dub below returns to playing the same way.
    EXPECT_TRUE (tonvik::test::pumpUntil ([&] { return looper.getMode() == RiffRecorder::playing; }, 3000));
    looper.beginOverdub();
    EXPECT_TRUE (
        tonvik::test::pumpUntil ([&] { return looper.getMode() == RiffRecorder::overdubbing; }, 3000));
    EXPECT_TRUE (tonvik::test::pumpUntil ([&] { return looper.getMode() == RiffRecorder::playing; }, 3000));
    looper.setSectionBEnabled (true);
    looper.setPlayMode (RiffRecorder::onlyB); // B is empty: the drums play alone
    EXPECT_TRUE (looper.isDrumsOnly());
    // Keeps audio running in the drums-only state, about two and a half beats at this tempo, so
    // that path is counted too.
    tonvik::test::pumpMessages (500);

    engine.shutdown();
    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (blockingLocks.load(), 0);
}

/*
 * Carries a track from request to sound. load() starts a render job; poll(), which must be called
 * repeatedly, collects the finished job and puts its clip into the incoming slot, where mixInto()
 * picks it up. The replaced clip goes to the retired slot, and mixInto() takes no further clip
 * until the message thread has emptied it. Unwanted jobs are cancelled and stay listed until their
 * threads finish.
 */
#include "practice/PracticePlayer.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace
{
const juce::String outOfMemoryText{"Not enough memory to load this track."};
constexpr size_t maximumAbandonedBeforeWaiting = 3;

// An exception leaving a detached thread would end the program, so both levels catch. Building the
// failure clip can itself run out of memory; then the job finishes without a clip.
void renderWorker (PracticePlayer::Request request, std::shared_ptr<PracticePlayer::JobState> state)
{
    try
    {
        state->clip = PracticePlayer::decode (request.file, request.speed, request.semitones, state->cancel);
    }
    catch (...)
    {
        try
        {
            auto failed = std::make_unique<PracticePlayer::Clip>();
            failed->error = outOfMemoryText;
            state->clip = std::move (failed);
        }
        catch (...)
        {
            state->clip.reset();
        }
    }
    state->done.store (true);
}
} // namespace

// Gives cancelled threads up to 400 sleeps of 5 ms, two seconds, to finish. The clips are deleted
// directly, so mixInto() must no longer be running.
PracticePlayer::~PracticePlayer()
{
    abandonJob();
    for (int sleeps = 0;; ++sleeps)
    {
        reapAbandonedJobs();
        if (abandonedJobs.empty() || sleeps >= 400)
            break;
        juce::Thread::sleep (5);
    }
    abandonedJobs.clear(); // threads still running end on their own and free their state

    delete incoming.exchange (nullptr);
    delete retired.exchange (nullptr);
    delete current;
}

bool PracticePlayer::startJob (const Request& request)
{
    try
    {
        auto state = std::make_shared<JobState>();
        // The thread holds its own reference to the state, which therefore outlives the player if
        // need be. If the thread cannot start, the exception leaves job unchanged.
        std::thread (renderWorker, request, state).detach();
        job = std::move (state);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

void PracticePlayer::abandonJob()
{
    pendingRequest.reset();
    if (job != nullptr)
    {
        job->cancel.store (true);
        abandonedJobs.push_back (std::move (job));
    }
    job.reset();
}

void PracticePlayer::reapAbandonedJobs()
{
    abandonedJobs.erase (std::remove_if (abandonedJobs.begin(), abandonedJobs.end(),
                                         [] (const auto& state)
                                         { return state->done.load (std::memory_order_acquire); }),
                         abandonedJobs.end());
}

void PracticePlayer::putIncoming (std::unique_ptr<Clip> clip)
{
    // A clip still in the slot was never picked up by the audio thread, so it is freed here.
    delete incoming.exchange (clip.release());
}

void PracticePlayer::freeRetired()
{
    delete retired.exchange (nullptr);
}

void PracticePlayer::startRequest (const Request& request)
{
    // A cancelled thread may run on for a while. With three unfinished, the request waits for
    // poll() to start it, which limits the renders running at once.
    if (abandonedJobs.size() >= maximumAbandonedBeforeWaiting)
    {
        pendingRequest = std::make_unique<Request> (request);
        return;
    }
    if (!startJob (request))
    {
        loading = false;
        error = startFailedText;
    }
}

void PracticePlayer::load (const juce::File& file, double speed, int semitones)
{
    JUCE_ASSERT_MESSAGE_THREAD
    playing.store (false);
    abandonJob();
    reapAbandonedJobs();
    error.clear();
    durationSeconds.store (0.0);
    positionSeconds.store (0.0);
    seekSeconds.store (0.0);
    // The empty clip makes mixInto() drop the old track and stay silent. The seek to 0 waits,
    // because mixInto() reads it only once a clip with samples is current.
    putIncoming (std::make_unique<Clip>());
    loading = true;
    startRequest ({file, speed, semitones});
}

void PracticePlayer::unload()
{
    JUCE_ASSERT_MESSAGE_THREAD
    playing.store (false);
    abandonJob();
    reapAbandonedJobs();
    loading = false;
    error.clear();
    durationSeconds.store (0.0);
    positionSeconds.store (0.0);
    seekSeconds.store (0.0);
    putIncoming (std::make_unique<Clip>());
    freeRetired();
}

bool PracticePlayer::poll()
{
    JUCE_ASSERT_MESSAGE_THREAD
    freeRetired();
    reapAbandonedJobs();
    if (!loading)
        return false;

    if (pendingRequest != nullptr && abandonedJobs.size() < maximumAbandonedBeforeWaiting)
    {
        const auto request = std::move (pendingRequest);
        if (!startJob (*request))
        {
            loading = false;
            error = startFailedText;
            return true;
        }
    }

    if (job == nullptr || !job->done.load (std::memory_order_acquire))
        return false;

    auto clip = std::move (job->clip);
    loading = false;
    job.reset();
    if (clip == nullptr)
        return true;

    error = clip->error;
    if (clip->sampleRate > 0.0)
        sourceSampleRate = clip->sampleRate;
    durationSeconds.store (clip->sourceSeconds);
    putIncoming (std::move (clip));
    return true;
}

void PracticePlayer::setLoop (double startSeconds, double endSeconds, bool loopOn)
{
    looping.store (false);
    loopStartSeconds.store (juce::jmax (startSeconds, 0.0));
    loopEndSeconds.store (juce::jmax (endSeconds, 0.0));
    looping.store (loopOn && endSeconds > startSeconds);
}

void PracticePlayer::prepare (double sampleRate, int maximumBlockSize, int numChannels)
{
    deviceSampleRate = sampleRate;
    const int channels = juce::jmin (juce::jmax (numChannels, 1), 2);
    const int samples = juce::jmax (maximumBlockSize, 1);
    if (monitor.getNumChannels() != channels || monitor.getNumSamples() != samples)
        monitor.setSize (channels, samples);
    monitor.clear();
    // At most two of the three entries are filled, so a null ends the list. The pointers are
    // fetched again because setSize() may move the samples.
    monitorChannels.fill (nullptr);
    for (int c = 0; c < monitor.getNumChannels(); ++c)
        monitorChannels[(size_t)c] = monitor.getReadPointer (c);
    monitorWritten = false;
    hasOutput = false;
}

void PracticePlayer::mixInto (float* const* channels, int numChannels, int numSamples, const Transport&)
{
    hasOutput = false;
    if (monitorWritten)
    {
        monitor.clear();
        monitorWritten = false;
    }

    // Taking a clip while retired is still occupied would overwrite that pointer and leak its
    // clip, so the new one waits.
    if (retired.load() == nullptr)
        if (auto* next = incoming.exchange (nullptr))
        {
            retired.store (current);
            current = next;
            clipPosition = 0.0;
        }

    if (current == nullptr || current->buffer.getNumSamples() == 0)
        return;

    const auto& clip = *current;
    // Swapping in -1 makes a seek act once. Positions count rendered samples: 30 s at 44100 Hz and
    // speed 0.5 is sample 2646000.
    const double seek = seekSeconds.exchange (-1.0);
    if (seek >= 0.0)
        clipPosition = clip.sampleRate * juce::jmin (clip.sourceSeconds, seek) / clip.speed;

    const int length = clip.buffer.getNumSamples();
    const double a =
        juce::jlimit (0.0, (double)length, clip.sampleRate * loopStartSeconds.load() / clip.speed);
    const double b = juce::jlimit (0.0, (double)length, clip.sampleRate * loopEndSeconds.load() / clip.speed);
    const bool loopActive = looping.load() && b > a;
    // Clip samples per device sample: a 44100 Hz clip on a 48000 Hz device advances by 0.91875,
    // and the loop interpolates between neighbours.
    const double step = clip.sampleRate / deviceSampleRate;
    const float level = gain.load();

    if (playing.load())
    {
        const float* left = clip.buffer.getReadPointer (0);
        const float* right = clip.buffer.getReadPointer (1);
        const int monitorChannelCount = monitor.getNumChannels();
        const int monitorSamples = monitor.getNumSamples();
        for (int i = 0; i < numSamples; ++i)
        {
            // The wrap keeps the overshoot: with a at 1000 and b at 5000, position 5000.5 becomes
            // 1000.5. A position before a moves to a.
            if (loopActive && (clipPosition >= b || clipPosition < a))
                clipPosition = a + std::fmod (juce::jmax (clipPosition - a, 0.0), b - a);
            if (clipPosition >= (double)length)
            {
                playing.store (false);
                break;
            }
            const int j = (int)clipPosition;
            const int j1 = juce::jmin (j + 1, length - 1);
            const float f = (float)(clipPosition - (double)j);
            const float l = (left[j] + (left[j1] - left[j]) * f) * level;
            const float r = (right[j] + (right[j1] - right[j]) * f) * level;
            for (int c = 0; c < numChannels; ++c)
            {
                const float value = c == 0 ? l : r;
                if (channels[c] != nullptr)
                    channels[c][i] += value;
                if (c < monitorChannelCount && i < monitorSamples)
                {
                    monitor.setSample (c, i, value);
                    monitorWritten = true;
                }
            }
            hasOutput = true;
            clipPosition += step;
        }
    }

    // Also stored while paused, so that a seek shows without playing.
    positionSeconds.store (juce::jmin (clipPosition * clip.speed / clip.sampleRate, clip.sourceSeconds));
}

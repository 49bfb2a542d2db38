#pragma once

#include "engine/AudioEngine.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

#include <jack/jack.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <unistd.h>
#include <vector>

namespace tonvik::test
{
// A JACK client of the tests that stands in for the user's interface: its output port "sine"
// plays a sine, its input ports "rec_1" and "rec_2" record what they get. The engine opens it as
// its JACK device by the client's name, so parallel tests never touch each other's ports.
class JackTestClient
{
public:
    // A clientName given names the client (a device that appears later); else a unique one.
    explicit JackTestClient (float frequencyHz = 440.0f, float amplitude = 0.25f, int recordSeconds = 4,
                             const juce::String& clientName = {})
        : frequency (frequencyHz), level (amplitude)
    {
        static std::atomic<int> counter{0};
        name = clientName.isNotEmpty()
                   ? clientName
                   : "tvk" + juce::String ((int)::getpid() % 100000) + "n" + juce::String (counter++);
        jack_status_t status{};
        client = jack_client_open (name.toRawUTF8(), JackNoStartServer, &status);
        if (client == nullptr)
            return;
        sampleRate = (double)jack_get_sample_rate (client);
        for (auto& channel : recorded)
            channel.assign ((size_t)(sampleRate * recordSeconds), 0.0f);

        sinePort = jack_port_register (client, "sine", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        recordPorts[0] = jack_port_register (client, "rec_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        recordPorts[1] = jack_port_register (client, "rec_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback (client, process, this);
        jack_activate (client);
    }

    ~JackTestClient()
    {
        if (client != nullptr)
        {
            jack_deactivate (client);
            jack_client_close (client);
        }
    }

    bool isOpen() const { return client != nullptr; }
    const juce::String& getName() const { return name; }
    double getSampleRate() const { return sampleRate; }
    int getBufferSize() const { return client != nullptr ? (int)jack_get_buffer_size (client) : 0; }

    // The audio_settings.xml that makes the engine use this client for input and output.
    juce::String settingsXml() const
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DEVICESETUP deviceType=\"JACK\" "
               "audioOutputDeviceName=\"" +
               name + "\" audioInputDeviceName=\"" + name + "\"/>\n";
    }

    // Writes that audio_settings.xml, initialises the engine and waits for its device
    // to run with all of this client's ports; a failure says why, with the JACK server's own
    // account when the tests' services keep its log. JACK shows a new connection only after its
    // next cycle, so a loaded server can let the device start with some ports and restart it when
    // the rest appear, which prepares the engine again (and empties the looper) in the middle of
    // a test.
    ::testing::AssertionResult startEngine (AudioEngine& engine) const
    {
        if (client == nullptr)
            return ::testing::AssertionFailure()
                   << "the test's JACK client " << name << " did not open" << jackServerLogTail();
        const auto settings = AudioEngine::getAudioSettingsFile();
        settings.getParentDirectory().createDirectory();
        if (!settings.replaceWithText (settingsXml()))
            return ::testing::AssertionFailure() << "cannot write " << settings.getFullPathName();
        engine.initialise();
        if (pumpUntil (
                [&]
                {
                    return engine.isDeviceRunning() && engine.getActiveInputChannelCount() == 1 &&
                           engine.getActiveOutputChannelCount() == 2;
                },
                deviceStartWaitMs))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the engine's device did not run on " << name << " (device error: \""
               << engine.getAudioDeviceError() << "\", inputs " << engine.getActiveInputChannelCount()
               << ", outputs " << engine.getActiveOutputChannelCount() << ")" << jackServerLogTail();
    }

    // The last lines of the JACK server's log, when the tests' services name it.
    static std::string jackServerLogTail()
    {
        const auto path = juce::SystemStats::getEnvironmentVariable ("TONVIK_JACKD_LOG", {});
        if (path.isEmpty() || !juce::File (path).existsAsFile())
            return {};
        juce::StringArray lines;
        juce::File (path).readLines (lines);
        lines.removeRange (0, lines.size() - 30);
        return "\n--- the JACK server's log (last lines)\n" + lines.joinIntoString ("\n").toStdString();
    }

    // Wires another JACK client (a whole application) to this one: its audio outputs into
    // rec_1 and rec_2, "sine" into its audio inputs. Answers the number of connections made.
    int connectWith (const juce::String& otherClient)
    {
        if (client == nullptr)
            return 0;
        int made = 0;
        const auto pattern = "^" + otherClient + ":";
        if (auto** outputs =
                jack_get_ports (client, pattern.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput))
        {
            for (int i = 0; outputs[i] != nullptr && i < 2; ++i)
                made += jack_connect (client, outputs[i], jack_port_name (recordPorts[i])) == 0 ? 1 : 0;
            jack_free (outputs);
        }
        if (auto** inputs =
                jack_get_ports (client, pattern.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput))
        {
            for (int i = 0; inputs[i] != nullptr; ++i)
                made += jack_connect (client, jack_port_name (sinePort), inputs[i]) == 0 ? 1 : 0;
            jack_free (inputs);
        }
        return made;
    }
    // The peak of channel 0 over what the last recording took.
    float recordedPeak() const
    {
        float peak = 0.0f;
        for (int i = 0; i < juce::jmin (recordedCount.load(), (int)recorded[0].size()); ++i)
            peak = std::max (peak, std::abs (recorded[0][(size_t)i]));
        return peak;
    }
    void setAmplitude (float amplitude) { level.store (amplitude); }

    // Records from now on into the start of the buffer; answers once it is full, or false when a
    // stalled server has not filled it in a generous time.
    bool record (int milliseconds)
    {
        const auto wanted = (int)juce::jmin ((double)recorded[0].size(), sampleRate * milliseconds / 1000.0);
        recordLimit.store (wanted);
        recordedCount.store (0);
        recording.store (true);
        waitUntil ([&] { return recordedCount.load() >= wanted; }, milliseconds);
        recording.store (false);
        return recordedCount.load() >= wanted;
    }

    // Waits until this much audio has passed through the client: JACK's clock, not the wall's,
    // which a loaded machine stretches. False only when a stalled server has not got there in a
    // generous time.
    bool waitForAudio (int milliseconds)
    {
        const auto target = processedFrames.load() + (juce::int64) (sampleRate * milliseconds / 1000.0);
        return waitUntil ([&] { return processedFrames.load() >= target; }, milliseconds);
    }

    // Waits until what the client records has stayed below the threshold for this much audio.
    bool waitForSilence (int milliseconds)
    {
        const auto frames = (juce::int64) (sampleRate * milliseconds / 1000.0);
        return waitUntil ([&] { return silentFrames.load() >= frames; }, milliseconds);
    }

    static constexpr float silenceThreshold = 0.002f;

    // Runs the trigger on the JACK thread at the start of a cycle (the sine restarts at phase 0
    // there) and answers how many samples after that cycle's first one the recording first
    // leaves silence; -1 when it never does.
    int measureOnset (std::function<void()> triggerToRun, float threshold = silenceThreshold)
    {
        trigger = std::move (triggerToRun);
        triggerIndex.store (-1);
        triggerPending.store (true);
        record ((int)(1000.0 * (double)recorded[0].size() / sampleRate) - 100);
        const auto start = triggerIndex.load();
        if (start < 0)
            return -1;
        for (int i = start; i < recordedCount.load(); ++i)
            if (std::abs (recorded[0][(size_t)i]) > threshold)
                return i - start;
        return -1;
    }

    // The amplitude of the frequency in the samples (a single-bin Fourier sum).
    static float amplitudeAt (const std::vector<float>& samples, int from, int count, double frequency,
                              double rate)
    {
        double re = 0.0, im = 0.0;
        for (int i = 0; i < count; ++i)
        {
            const auto phase = 2.0 * M_PI * frequency * i / rate;
            re += samples[(size_t)(from + i)] * std::cos (phase);
            im += samples[(size_t)(from + i)] * std::sin (phase);
        }
        return (float)(2.0 * std::sqrt (re * re + im * im) / count);
    }

    // The median of that amplitude over short windows (2400 samples: whole periods of 440 Hz at
    // 48 kHz). An overloaded dummy server drops cycles, and each drop shifts the phase of all
    // that follows; one sum over a long span would cancel across the shifts.
    static float medianAmplitudeAt (const std::vector<float>& samples, int from, int count, double frequency,
                                    double rate, int window = 2400)
    {
        std::vector<float> levels;
        for (int start = from; start + window <= from + count; start += window)
            levels.push_back (amplitudeAt (samples, start, window, frequency, rate));
        if (levels.empty())
            return 0.0f;
        std::nth_element (levels.begin(), levels.begin() + (long)levels.size() / 2, levels.end());
        return levels[levels.size() / 2];
    }

    int getNumRecorded() const { return recordedCount.load(); }
    const std::vector<float>& channel (int index) const { return recorded[(size_t)index]; }

    float peak (int index, int from = 0) const
    {
        float result = 0.0f;
        for (int i = from; i < recordedCount.load(); ++i)
            result = juce::jmax (result, std::abs (recorded[(size_t)index][(size_t)i]));
        return result;
    }

    // The median of the peaks of 128-sample blocks: the steady level, which a rare glitch of an
    // overloaded machine does not move.
    float medianBlockPeak (int index, int from = 0) const
    {
        std::vector<float> peaks;
        for (int start = from; start + 128 <= recordedCount.load(); start += 128)
        {
            float blockPeak = 0.0f;
            for (int i = start; i < start + 128; ++i)
                blockPeak = juce::jmax (blockPeak, std::abs (recorded[(size_t)index][(size_t)i]));
            peaks.push_back (blockPeak);
        }
        if (peaks.empty())
            return 0.0f;
        std::nth_element (peaks.begin(), peaks.begin() + (long)peaks.size() / 2, peaks.end());
        return peaks[peaks.size() / 2];
    }

    float rms (int index, int from = 0) const
    {
        double sum = 0.0;
        const auto count = recordedCount.load() - from;
        for (int i = from; i < recordedCount.load(); ++i)
            sum += (double)recorded[(size_t)index][(size_t)i] * recorded[(size_t)index][(size_t)i];
        return count > 0 ? (float)std::sqrt (sum / count) : 0.0f;
    }

private:
    // The wall clock only bounds a stalled server: a loaded machine runs the dummy server's clock
    // several times slower than the wall's.
    template <typename Condition> static bool waitUntil (Condition done, int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)milliseconds * 4 + 20000;
        while (!done() && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (5);
        return done();
    }

    static int process (jack_nframes_t frames, void* arg)
    {
        auto& self = *static_cast<JackTestClient*> (arg);
        if (self.triggerPending.load() && self.recording.load() &&
            self.recordedCount.load() > (int)self.sampleRate / 4)
        {
            self.triggerPending.store (false);
            self.phase = 0.0;
            self.trigger();
            self.triggerIndex.store (self.recordedCount.load());
        }
        auto* sine = static_cast<float*> (jack_port_get_buffer (self.sinePort, frames));
        const auto increment = juce::MathConstants<double>::twoPi * self.frequency / self.sampleRate;
        const auto amplitude = self.level.load();
        for (jack_nframes_t i = 0; i < frames; ++i)
        {
            sine[i] = amplitude * (float)std::sin (self.phase);
            self.phase += increment;
        }
        self.phase = std::fmod (self.phase, juce::MathConstants<double>::twoPi);

        if (self.recording.load())
        {
            auto count = self.recordedCount.load();
            const auto take = juce::jmin ((int)frames, self.recordLimit.load() - count);
            for (int c = 0; c < 2 && take > 0; ++c)
            {
                const auto* in =
                    static_cast<const float*> (jack_port_get_buffer (self.recordPorts[c], frames));
                std::copy (in, in + take, self.recorded[(size_t)c].begin() + count);
            }
            if (take > 0)
                self.recordedCount.store (count + take);
        }

        const auto* heard = static_cast<const float*> (jack_port_get_buffer (self.recordPorts[0], frames));
        const auto loudest = std::abs (*std::max_element (
            heard, heard + frames, [] (float a, float b) { return std::abs (a) < std::abs (b); }));
        self.silentFrames.store (loudest < silenceThreshold ? self.silentFrames.load() + frames : 0);
        self.processedFrames.fetch_add (frames);
        return 0;
    }

    juce::String name;
    jack_client_t* client = nullptr;
    jack_port_t* sinePort = nullptr;
    jack_port_t* recordPorts[2]{};
    double sampleRate = 48000.0;
    double frequency;
    double phase = 0.0;
    std::atomic<float> level;
    std::atomic<bool> recording{false};
    std::atomic<int> recordLimit{0};
    std::atomic<int> recordedCount{0};
    std::vector<float> recorded[2];
    std::function<void()> trigger;
    std::atomic<bool> triggerPending{false};
    std::atomic<int> triggerIndex{-1};
    std::atomic<juce::int64> processedFrames{0};
    std::atomic<juce::int64> silentFrames{0};
};
} // namespace tonvik::test

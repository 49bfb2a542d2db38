// How long a footswitch takes to act. First a report over 1000 messages each: from a MIDI
// message entering the manager to a scene switch taking effect on a simulated audio thread
// (128-sample blocks at 48 kHz) and to a preset load starting on the message thread, beside the
// bare cost of the same hand-over without the manager (an async call from the MIDI thread to the
// message thread that sets the scene). Every step starts at a random point of the audio block,
// and the message thread runs JUCE's blocking dispatch loop as the app does. Then benchmarks of
// the manager's own matching per message against a bare queue push.
#include "BenchFigures.h"
#include "controls/MidiManager.h"
#include "controls_window/ShortcutDispatch.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;
const juce::String pedal = "20-0";

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (Clock::now().time_since_epoch()).count();
}

// Reads the scene at the start of every block, as the engine's callback would.
class AudioThread : public juce::Thread
{
public:
    AudioThread() : juce::Thread ("bench audio") {}
    static constexpr int initialScene = 0;
    std::atomic<int> scene{initialScene};
    std::atomic<std::int64_t> seenAt{0};

    void run() override
    {
        const auto period = std::chrono::nanoseconds (128 * 1000000000LL / 48000);
        auto next = Clock::now();
        // Compared with the scene it was made with, not with the first one it reads: on a busy
        // machine the thread can start after the first switch, which it must still see.
        auto last = initialScene;
        while (!threadShouldExit())
        {
            const auto current = scene.load();
            if (current != last)
            {
                last = current;
                seenAt.store (nowNs());
            }
            next += period;
            std::this_thread::sleep_until (next);
        }
    }
};

void learnControls (MidiManager& manager)
{
    manager.setDeviceModes (pedal, true, false);
    auto learn = [&] (MidiManager::Command command, const juce::MidiMessage& message)
    {
        manager.beginLearn (command, MidiManager::press, false, 0);
        manager.processIncoming (pedal, message);
    };
    MidiManager::Command scene;
    scene.action = ShortcutManager::sceneA;
    learn (scene, juce::MidiMessage::controllerEvent (1, 20, 127));
    scene.action = ShortcutManager::sceneB;
    learn (scene, juce::MidiMessage::controllerEvent (1, 21, 127));
    MidiManager::Command preset;
    preset.kind = 1;
    preset.preset = "Lead";
    learn (preset, juce::MidiMessage::programChange (1, 5));
}

struct Figures
{
    std::vector<double> ms;
    void add (std::int64_t from, std::int64_t to) { ms.push_back ((double)(to - from) / 1.0e6); }
    void print (const char* what) const
    {
        auto sorted = ms;
        std::sort (sorted.begin(), sorted.end());
        std::printf ("%-48s median %7.3f ms   worst %7.3f ms   (%zu messages)\n", what,
                     sorted[sorted.size() / 2], sorted.back(), sorted.size());
    }
};

// The manager's median over the bare one's, per stretch of 100 messages.
std::vector<double> stretchRatios (const Figures& manager, const Figures& bare)
{
    std::vector<double> ratios;
    for (size_t from = 0; from + 100 <= std::min (manager.ms.size(), bare.ms.size()); from += 100)
        ratios.push_back (
            benchfigures::median ({manager.ms.begin() + (long)from, manager.ms.begin() + (long)from + 100}) /
            std::max (1.0e-9, benchfigures::median (
                                  {bare.ms.begin() + (long)from, bare.ms.begin() + (long)from + 100})));
    return ratios;
}

void latencyReport()
{
    auto inputs = std::make_shared<InjectedMidiInputs>();
    inputs->plug ("Pedal", pedal);
    MidiManager manager;
    manager.setInputs (inputs);
    manager.refreshDevices();
    learnControls (manager);

    AudioThread audio;
    audio.startThread (juce::Thread::Priority::highest);
    std::atomic<std::int64_t> messageThreadAt{0};

    ShortcutDispatch dispatch (&manager);
    dispatch.actions[ShortcutManager::sceneA] = [&]
    {
        messageThreadAt.store (nowNs());
        audio.scene.store (0);
        return true;
    };
    dispatch.actions[ShortcutManager::sceneB] = [&]
    {
        messageThreadAt.store (nowNs());
        audio.scene.store (1);
        return true;
    };
    dispatch.loadPresetNamed = [&] (const juce::String&) { messageThreadAt.store (nowNs()); };
    manager.onCommand = [&] (const MidiManager::CommandEvent& event)
    {
        // A preset load per message: the 250 ms guard against bouncing switches is not latency.
        if (event.command.kind == 1)
            ShortcutDispatch (dispatch).performMidiCommand (event);
        else
            dispatch.performMidiCommand (event);
    };

    Figures sceneAudio, sceneBareAudio, presetMessage, presetBareMessage;
    std::thread midiThread (
        [&]
        {
            auto waitFor = [] (std::atomic<std::int64_t>& at, std::int64_t after)
            {
                while (at.load() <= after)
                    std::this_thread::sleep_for (std::chrono::microseconds (20));
                return at.load();
            };
            // Each step starts at a random point of the audio block, as a footswitch press would.
            juce::Random random (7);
            auto atRandomPhase = [&] {
                std::this_thread::sleep_for (
                    std::chrono::microseconds (random.nextInt (128 * 1000000 / 48000)));
            };
            for (int i = 0; i < 1000; ++i)
            {
                // Alternating in one loop: the manager, then the bare hand-over.
                // Each step switches to the scene not playing, so the audio thread sees a change.
                const auto controller = audio.scene.load() == 0 ? 21 : 20;
                atRandomPhase();
                auto start = nowNs();
                manager.processIncoming (pedal, juce::MidiMessage::controllerEvent (1, controller, 127));
                manager.processIncoming (pedal, juce::MidiMessage::controllerEvent (1, controller, 0));
                sceneAudio.add (start, waitFor (audio.seenAt, start));

                atRandomPhase();
                start = nowNs();
                juce::MessageManager::callAsync (
                    [&, scene = 1 - audio.scene.load()]
                    {
                        messageThreadAt.store (nowNs());
                        audio.scene.store (scene);
                    });
                sceneBareAudio.add (start, waitFor (audio.seenAt, start));

                atRandomPhase();
                start = nowNs();
                manager.processIncoming (pedal, juce::MidiMessage::programChange (1, 5));
                presetMessage.add (start, waitFor (messageThreadAt, start));

                atRandomPhase();
                start = nowNs();
                juce::MessageManager::callAsync ([&] { messageThreadAt.store (nowNs()); });
                presetBareMessage.add (start, waitFor (messageThreadAt, start));
            }
            juce::MessageManager::getInstance()->stopDispatchLoop();
        });

    // The app's loop: it blocks on the X connection and the message queue until something comes.
    juce::MessageManager::getInstance()->runDispatchLoop();
    midiThread.join();
    audio.stopThread (1000);
    manager.onCommand = nullptr;

    sceneAudio.print ("scene switch heard by the audio thread");
    sceneBareAudio.print ("  bare: async call, then the audio thread");
    presetMessage.print ("preset load started on the message thread");
    presetBareMessage.print ("  bare: async call to the message thread");
    benchfigures::printRatio ("Scene switch heard: manager / bare, per 100 messages",
                              stretchRatios (sceneAudio, sceneBareAudio));
    benchfigures::printRatio ("Preset load started: manager / bare, per 100 messages",
                              stretchRatios (presetMessage, presetBareMessage));
}

// The manager's own work per message: classify, match under the lock, forward.
void MatchAndForward (benchmark::State& state)
{
    MidiManager manager;
    auto inputs = std::make_shared<InjectedMidiInputs>();
    inputs->plug ("Pedal", pedal);
    manager.setInputs (inputs);
    manager.refreshDevices();
    learnControls (manager);
    manager.setDeviceModes (pedal, true, true);
    juce::MidiBuffer buffer;
    auto value = 0;
    for (auto _ : state)
    {
        manager.processIncoming (pedal, juce::MidiMessage::controllerEvent (1, 7, ++value & 127));
        if ((value & 511) == 0)
            manager.drain (buffer), buffer.clear();
    }
}
BENCHMARK (MatchAndForward);

// The bare floor: one push into the plug-in queue.
void BareQueuePush (benchmark::State& state)
{
    MidiManager manager;
    juce::MidiBuffer buffer;
    auto value = 0;
    for (auto _ : state)
    {
        manager.queueForPlugins (juce::MidiMessage::controllerEvent (1, 7, ++value & 127));
        if ((value & 511) == 0)
            manager.drain (buffer), buffer.clear();
    }
}
BENCHMARK (BareQueuePush);
} // namespace

int main (int argc, char** argv)
{
    // JUCE finds the settings folder below HOME: the bench keeps its MIDI settings to itself.
    const auto home = juce::File::createTempFile ("midi-bench");
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    latencyReport();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    home.deleteRecursively();
    return 0;
}

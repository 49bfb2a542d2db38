// Listens to JACK output ports for a while and prints the loudest sample it heard.
//   jack_peak_probe <seconds> <port>...
// It connects one input of its own to each port, counts the frames JACK hands it and keeps the
// peak in the audio callback, so nothing but JACK itself stands between the ports and the
// answer. It prints "frames <n> peak <dB>" once it has heard <seconds> of audio, or, after 30 s
// of wall time, what it heard by then, and answers 1 when JACK gave it less than asked.
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
struct Probe
{
    std::vector<jack_port_t*> inputs;
    std::atomic<unsigned long> frames{0};
    std::atomic<float> peak{0.0f};
    std::atomic<bool> armed{false};
    std::atomic<bool> serverGone{false};
};

int process (jack_nframes_t count, void* arg)
{
    auto& probe = *static_cast<Probe*> (arg);
    if (!probe.armed.load (std::memory_order_acquire))
        return 0;
    auto peak = probe.peak.load (std::memory_order_relaxed);
    for (auto* port : probe.inputs)
    {
        const auto* samples = static_cast<const float*> (jack_port_get_buffer (port, count));
        for (jack_nframes_t i = 0; i < count; ++i)
            peak = std::max (peak, std::fabs (samples[i]));
    }
    probe.peak.store (peak, std::memory_order_relaxed);
    probe.frames.fetch_add (count, std::memory_order_release);
    return 0;
}

void shutdown (void* arg)
{
    static_cast<Probe*> (arg)->serverGone = true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: %s <seconds> <port>...\n", argv[0]);
        return 2;
    }
    const auto seconds = std::atof (argv[1]);
    const auto name = "tonvik-peak-" + std::to_string (getpid());
    jack_status_t status{};
    auto* client = jack_client_open (name.c_str(), JackNoStartServer, &status);
    if (client == nullptr)
    {
        std::fprintf (stderr, "cannot open a JACK client (status 0x%x)\n", static_cast<unsigned> (status));
        return 2;
    }

    Probe probe;
    for (int i = 2; i < argc; ++i)
    {
        const auto portName = "in_" + std::to_string (i - 1);
        auto* port =
            jack_port_register (client, portName.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        if (port == nullptr)
        {
            std::fprintf (stderr, "cannot register %s\n", portName.c_str());
            return 2;
        }
        probe.inputs.push_back (port);
    }
    jack_set_process_callback (client, process, &probe);
    jack_on_shutdown (client, shutdown, &probe);
    if (jack_activate (client) != 0)
    {
        std::fprintf (stderr, "cannot activate the JACK client\n");
        return 2;
    }
    for (int i = 2; i < argc; ++i)
    {
        if (jack_connect (client, argv[i], jack_port_name (probe.inputs[static_cast<size_t> (i - 2)])) != 0)
        {
            std::fprintf (stderr, "cannot connect %s\n", argv[i]);
            return 2;
        }
    }

    // Only frames heard once every connection stands count.
    probe.armed.store (true, std::memory_order_release);
    const auto wanted = static_cast<unsigned long> (seconds * jack_get_sample_rate (client));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    while (probe.frames.load (std::memory_order_acquire) < wanted && !probe.serverGone &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));

    const auto heard = probe.frames.load (std::memory_order_acquire);
    const auto peak = probe.peak.load();
    if (!probe.serverGone)
        jack_client_close (client);
    std::printf ("frames %lu peak %.1f\n", heard, peak > 0.0f ? 20.0 * std::log10 (peak) : -999.0);
    return heard >= wanted ? 0 : 1;
}

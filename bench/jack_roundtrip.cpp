// JACK round trip: how long from a message's due time until it arrives at another JACK client
// through the program's midi_out port. The program's JACK output and a receiving client run in
// this process against a JACK server that runs already (bench/jack_roundtrip.sh starts a
// private dummy one). Messages are sent every 10 ms, each due when it is sent, as a click's
// are; a tick's messages are due slightly earlier still, at the tick's nominal time.
//
// usage: jack_roundtrip [COUNT] [--no-synth]

#include "audio/jack_driver.h"
#include "audio/live_output.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// One received message, stamped on JACK's own microsecond clock; main shifts it to the steady
// clock before comparing it with a due time.
struct Arrival {
    jack_time_t usec = 0;
    std::array<unsigned char, 3> bytes{};
};

// The buffer is sized up front so that the process callback never allocates. Note-ons and
// note-offs each take a slot, and what arrives once it is full is not recorded.
constexpr std::size_t maxArrivals = 1 << 16;
jack_client_t* receiver = nullptr;
jack_port_t* midiIn = nullptr;
std::vector<Arrival> arrivals(maxArrivals);
// Advanced only by the process callback. The release store comes after the entries are written, so
// a reader that sees the count also sees the entries below it.
std::atomic<std::size_t> arrivalCount{0};

// Runs on JACK's process thread, once per cycle. An event's time is a frame offset within the
// cycle, so adding the cycle's first frame gives an absolute frame that JACK can turn into
// microseconds.
int receive(jack_nframes_t frames, void*) {
    const jack_nframes_t first = jack_last_frame_time(receiver);
    void* midi = jack_port_get_buffer(midiIn, frames);
    std::size_t n = arrivalCount.load(std::memory_order_relaxed);
    for (jack_nframes_t i = 0; i < jack_midi_get_event_count(midi) && n < maxArrivals; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, midi, i) == 0 && event.size == 3) {
            arrivals[n].usec = jack_frames_to_time(receiver, first + event.time);
            std::memcpy(arrivals[n].bytes.data(), event.buffer, 3);
            ++n;
        }
    }
    arrivalCount.store(n, std::memory_order_release);
    return 0;
}

std::int64_t steadyMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
        .count();
}

// Takes the sorted value at the truncated index: with 500 values, 0.99 * 499 = 494.01 picks index
// 494. The values must not be empty, since size() - 1 would wrap; main returns before calling it
// in that case.
double percentile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1))];
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 500;
    const bool synth = !(argc > 2 && std::strcmp(argv[2], "--no-synth") == 0);

    jack_status_t status{};
    receiver = jack_client_open("roundtrip_probe", JackNoStartServer, &status);
    if (receiver == nullptr) {
        std::fprintf(stderr, "jack_roundtrip: no JACK server\n");
        return 1;
    }
    std::vector<std::unique_ptr<zumbrel::AudioDriver>> drivers;
    drivers.push_back(std::make_unique<zumbrel::JackDriver>(zumbrel::JackPorts{false, {}}));
    zumbrel::LiveOutputOptions options;
    options.synth = synth;
    zumbrel::LiveOutput output(std::move(drivers), options);
    midiIn = jack_port_register(receiver, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    // The port is registered and the callback set before activation, because receive reads midiIn
    // from its first cycle on.
    jack_set_process_callback(receiver, receive, nullptr);
    jack_activate(receiver);
    output.openDefaultOutput();
    while (!output.connected() || !output.soundReady()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    jack_connect(receiver, "zumbrel:midi_out", "roundtrip_probe:midi_in");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Offset between the two clocks, sampled once: if the steady clock reads 5000000 and JACK's
    // 4999000, 1000 is added to every arrival.
    const std::int64_t jackToSteady = steadyMicros() - static_cast<std::int64_t>(jack_get_time());

    // Each message names itself by key and velocity.
    std::vector<std::int64_t> due(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const auto now = Clock::now();
        due[static_cast<std::size_t>(i)] =
            std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
        output.setDueTime(now);
        // Message 300 gets key 44 and velocity 3, which decodes below as 44 + 128 * 2 = 300.
        // Velocity starts at 1 because a note-on with velocity 0 means note-off. The pairs stay
        // distinct and within MIDI's 7 bits for up to 16256 messages.
        const std::uint32_t key = static_cast<std::uint32_t>(i % 128);
        const std::uint32_t velocity = 1 + static_cast<std::uint32_t>(i / 128);
        output.sendShortMessage(0x90 | (key << 8) | (velocity << 16));
        output.sendShortMessage(0x80 | (key << 8));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Leaves the last messages time to arrive; deactivating then stops the callback, so the
    // arrivals no longer change while they are evaluated.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    jack_deactivate(receiver);

    std::vector<double> latencies;
    for (std::size_t a = 0; a < arrivalCount.load(); ++a) {
        const Arrival& arrival = arrivals[a];
        // Only note-ons carry the number in their velocity, so the note-offs are left out of the
        // figures.
        if ((arrival.bytes[0] & 0xF0) != 0x90) {
            continue;
        }
        const int i = arrival.bytes[1] + 128 * (arrival.bytes[2] - 1);
        if (i < count) {
            latencies.push_back(static_cast<double>(static_cast<std::int64_t>(arrival.usec) +
                                                    jackToSteady -
                                                    due[static_cast<std::size_t>(i)]) /
                                1000.0);
        }
    }
    if (latencies.empty()) {
        std::fprintf(stderr, "jack_roundtrip: nothing arrived\n");
        return 1;
    }
    const int period = output.counters().periodFrames;
    const auto rate = static_cast<int>(jack_get_sample_rate(receiver));
    std::printf("JACK period %d frames at %d Hz (%.2f ms), synthesiser %s\n", period, rate,
                1000.0 * period / rate, synth ? "on" : "off");
    std::printf("%zu of %d messages arrived; due time to arrival: p50 %.2f ms, p99 %.2f ms, "
                "min %.2f ms, max %.2f ms\n",
                latencies.size(), count, percentile(latencies, 0.5), percentile(latencies, 0.99),
                percentile(latencies, 0.0), percentile(latencies, 1.0));
    jack_client_close(receiver);
    return 0;
}

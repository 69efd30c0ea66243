// jack_probe: a JACK client that records what reaches it, for the end-to-end checks of the
// program's JACK ports. It registers midi_in, in_left and in_right, runs until SIGTERM or
// SIGINT and then prints one line per MIDI event, "midi USEC HEXBYTES" (USEC being the
// event's time on the monotonic clock in microseconds), one line per period that carried
// sound, "audio USEC PEAK", one line per stretch of cycles the server ran without it (a
// probe without real-time priority misses some on a busy machine, and their events with
// them), "gap LAST_USEC NEXT_USEC", and the period, "period FRAMES RATE". A MIDI event's time
// is the server's own estimate for its cycle (jack_get_cycle_times), which every client of the
// cycle shares: the program placed its messages by the same times. A MIDI line ends with the
// event's frame, and "cycle FRAME WOKE_USEC START_USEC NEXT_USEC" gives each cycle's first
// frame, when the probe woke for it and the server's estimate of the cycle's start and of the
// next one's: a late cycle of the server shows in the wake-ups. "clock STEADY_USEC JACK_USEC"
// relates JACK's clock to the steady (monotonic) clock, once at the start and once at the
// end: JACK keeps CLOCK_MONOTONIC_RAW, which drifts from the steady clock by some parts per
// million. It also has a MIDI output port, midi_out, that sends Continue on SIGUSR1 and Stop
// on SIGUSR2, as a leader would.
//
// usage: jack_probe CLIENT_NAME

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

struct MidiEvent {
    jack_time_t usec = 0;
    jack_nframes_t frame = 0;
    std::size_t size = 0;
    std::array<unsigned char, 3> bytes{};
};

struct AudioPeriod {
    jack_time_t usec = 0;
    float peak = 0.0f;
};

// A cycle: its first frame, when the probe woke for it and the server's times of it.
struct Cycle {
    jack_nframes_t frame = 0;
    jack_time_t woke = 0;
    jack_time_t start = 0;
    jack_time_t next = 0;
};

constexpr std::size_t maxEvents = 1 << 18;
constexpr float soundFloor = 1e-4f;

jack_client_t* client = nullptr;
jack_port_t* midiIn = nullptr;
jack_port_t* midiOut = nullptr;
// The real-time message to send in the next cycle, or 0.
std::atomic<int> toSend{0};
std::array<jack_port_t*, 2> audioIn{};
std::vector<MidiEvent> events(maxEvents);
std::vector<AudioPeriod> periods(maxEvents);
std::atomic<std::size_t> eventCount{0};
std::atomic<std::size_t> periodCount{0};
std::vector<Cycle> cycles(maxEvents);
std::atomic<std::size_t> cycleCount{0};
// Cycles the server ran without this client: a gap in its cycle times longer than a period.
std::vector<jack_time_t> gaps(maxEvents);
std::atomic<std::size_t> gapCount{0};
jack_time_t lastCycle = 0;
volatile std::sig_atomic_t stopping = 0;

int process(jack_nframes_t frames, void*) {
    const jack_time_t woke = jack_get_time();
    jack_nframes_t first = 0;
    jack_time_t cycle = 0;
    jack_time_t next = 0;
    float periodUsecs = 0.0f;
    if (jack_get_cycle_times(client, &first, &cycle, &next, &periodUsecs) != 0 || next <= cycle) {
        first = jack_last_frame_time(client);
        cycle = jack_frames_to_time(client, first);
        next = cycle + static_cast<jack_time_t>(1e6 * frames / jack_get_sample_rate(client));
    }
    const std::size_t c = cycleCount.load(std::memory_order_relaxed);
    if (c < maxEvents) {
        cycles[c] = {first, woke, cycle, next};
        cycleCount.store(c + 1, std::memory_order_release);
    }
    const std::size_t g = gapCount.load(std::memory_order_relaxed);
    if (lastCycle != 0 && cycle - lastCycle > 1500000ULL * frames / jack_get_sample_rate(client) &&
        g + 1 < maxEvents) {
        gaps[g] = lastCycle;
        gaps[g + 1] = cycle;
        gapCount.store(g + 2, std::memory_order_release);
    }
    lastCycle = cycle;
    void* midi = jack_port_get_buffer(midiIn, frames);
    const jack_nframes_t count = jack_midi_get_event_count(midi);
    std::size_t n = eventCount.load(std::memory_order_relaxed);
    for (jack_nframes_t i = 0; i < count && n < maxEvents; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, midi, i) != 0) {
            continue;
        }
        MidiEvent& out = events[n++];
        // The time of the event's frame on its own cycle's line, as jack_frames_to_time gives it.
        out.usec = cycle + static_cast<jack_time_t>(std::llround(static_cast<double>(event.time) *
                                                                 static_cast<double>(next - cycle) /
                                                                 static_cast<double>(frames)));
        out.frame = first + event.time;
        out.size = std::min<std::size_t>(event.size, 3);
        std::copy_n(event.buffer, out.size, out.bytes.begin());
    }
    eventCount.store(n, std::memory_order_release);

    void* out = jack_port_get_buffer(midiOut, frames);
    jack_midi_clear_buffer(out);
    if (const int status = toSend.exchange(0); status != 0) {
        const auto byte = static_cast<jack_midi_data_t>(status);
        jack_midi_event_write(out, 0, &byte, 1);
    }

    float peak = 0.0f;
    for (jack_port_t* port : audioIn) {
        const auto* samples = static_cast<const float*>(jack_port_get_buffer(port, frames));
        for (jack_nframes_t i = 0; i < frames; ++i) {
            peak = std::max(peak, std::fabs(samples[i]));
        }
    }
    const std::size_t p = periodCount.load(std::memory_order_relaxed);
    if (peak > soundFloor && p < maxEvents) {
        periods[p] = {cycle, peak};
        periodCount.store(p + 1, std::memory_order_release);
    }
    return 0;
}

// JACK's clock against the steady clock, to compare its times with the program's: the reading
// taken between two steady ones that lie closest together.
void printClocks() {
    long long bestSteady = 0;
    jack_time_t bestJack = 0;
    long long narrowest = -1;
    for (int i = 0; i < 100; ++i) {
        const auto before = std::chrono::steady_clock::now();
        const jack_time_t jack = jack_get_time();
        const auto after = std::chrono::steady_clock::now();
        const long long width =
            std::chrono::duration_cast<std::chrono::nanoseconds>(after - before).count();
        if (narrowest < 0 || width < narrowest) {
            narrowest = width;
            bestJack = jack;
            bestSteady = std::chrono::duration_cast<std::chrono::microseconds>(
                             (before + (after - before) / 2).time_since_epoch())
                             .count();
        }
    }
    std::printf("clock %lld %llu\n", bestSteady, static_cast<unsigned long long>(bestJack));
}

void stop(int) {
    stopping = 1;
}

void sendContinue(int) {
    toSend.store(0xFB);
}

void sendStop(int) {
    toSend.store(0xFC);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: jack_probe CLIENT_NAME\n");
        return 2;
    }
    jack_status_t status{};
    client = jack_client_open(argv[1], JackNoStartServer, &status);
    if (client == nullptr) {
        std::fprintf(stderr, "jack_probe: no JACK server\n");
        return 1;
    }
    midiIn = jack_port_register(client, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    midiOut = jack_port_register(client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    audioIn[0] = jack_port_register(client, "in_left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    audioIn[1] =
        jack_port_register(client, "in_right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client, process, nullptr);
    std::signal(SIGTERM, stop);
    std::signal(SIGINT, stop);
    std::signal(SIGUSR1, sendContinue);
    std::signal(SIGUSR2, sendStop);
    if (jack_activate(client) != 0) {
        return 1;
    }
    printClocks();
    std::printf("ready\n");
    std::fflush(stdout);
    while (stopping == 0) {
        ::usleep(10000);
    }
    jack_deactivate(client);
    std::printf("period %u %u\n", jack_get_buffer_size(client), jack_get_sample_rate(client));
    printClocks();
    for (std::size_t i = 0; i < eventCount.load(); ++i) {
        const MidiEvent& event = events[i];
        std::printf("midi %llu ", static_cast<unsigned long long>(event.usec));
        for (std::size_t b = 0; b < event.size; ++b) {
            std::printf("%02X", event.bytes[b]);
        }
        std::printf(" %u\n", event.frame);
    }
    for (std::size_t i = 0; i < cycleCount.load(); ++i) {
        std::printf("cycle %u %llu %llu %llu\n", cycles[i].frame,
                    static_cast<unsigned long long>(cycles[i].woke),
                    static_cast<unsigned long long>(cycles[i].start),
                    static_cast<unsigned long long>(cycles[i].next));
    }
    for (std::size_t i = 0; i < periodCount.load(); ++i) {
        std::printf("audio %llu %.5f\n", static_cast<unsigned long long>(periods[i].usec),
                    static_cast<double>(periods[i].peak));
    }
    for (std::size_t i = 0; i + 1 < gapCount.load(); i += 2) {
        std::printf("gap %llu %llu\n", static_cast<unsigned long long>(gaps[i]),
                    static_cast<unsigned long long>(gaps[i + 1]));
    }
    jack_client_close(client);
    return 0;
}

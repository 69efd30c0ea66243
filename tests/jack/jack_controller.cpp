// jack_controller: a MIDI controller for the end-to-end checks, as a JACK client. It has a
// MIDI output port, midi_out, that sends what each line of its standard input asks
// ("cc CHANNEL NUMBER VALUE" or "note CHANNEL NUMBER VELOCITY", channels from 1), and two MIDI
// input ports: feedback_in, for what the program shows the controller (its control_out), and
// notes_in, for what the program plays (its midi_out). It prints one line a message, each
// with the server's time of its cycle in microseconds (jack_get_cycle_times, which every
// client of the cycle shares) plus its frame: "sent USEC HEXBYTES", "feedback USEC HEXBYTES",
// "note USEC HEXBYTES" (note-ons and program changes only), and "ready" once its ports are there.
// Only the process thread touches the ports; lines travel through lock-free ring buffers both ways.
//
// usage: jack_controller CLIENT_NAME [--woke] ; ends at the end of its input or on SIGTERM
#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

struct Event {
    char kind = 's'; // 's' sent, 'f' feedback, 'n' note
    jack_time_t usec = 0;
    unsigned char bytes[3] = {};
    std::size_t size = 3;
};

jack_client_t* client = nullptr;
jack_port_t* out = nullptr;
jack_port_t* feedbackIn = nullptr;
jack_port_t* notesIn = nullptr;
jack_ringbuffer_t* toSend = nullptr; // 3 bytes a message
jack_ringbuffer_t* heard = nullptr;  // Events
std::atomic<bool> ending{false};
jack_time_t woke = 0; // when the process thread woke for this cycle

jack_time_t frameTime(jack_nframes_t frames, jack_nframes_t frame) {
    jack_nframes_t first = 0;
    jack_time_t start = 0;
    jack_time_t next = 0;
    float period = 0.0f;
    if (jack_get_cycle_times(client, &first, &start, &next, &period) != 0 || frames == 0) {
        return jack_get_time();
    }
    // An estimate of the next cycle that does not follow this one gives no length.
    if (next <= start || frame >= frames) {
        return start;
    }
    return start + (next - start) * frame / frames;
}

// With --woke, each message is stamped with when the process thread woke for its cycle: the
// clock that other programs (an OSC sender, a mouse driver) read too. A dummy server's cycle
// estimates may lag that clock by tens of milliseconds when it runs late.
bool stampWoke = false;

jack_time_t stamp(jack_nframes_t frames, jack_nframes_t frame) {
    return stampWoke ? woke : frameTime(frames, frame);
}

void keep(char kind, jack_time_t usec, const unsigned char* bytes, std::size_t size = 3) {
    Event event;
    event.kind = kind;
    event.usec = usec;
    event.size = size;
    std::memcpy(event.bytes, bytes, size);
    if (jack_ringbuffer_write_space(heard) >= sizeof event) {
        jack_ringbuffer_write(heard, reinterpret_cast<const char*>(&event), sizeof event);
    }
}

void readPort(jack_port_t* port, jack_nframes_t frames, char kind) {
    void* buffer = jack_port_get_buffer(port, frames);
    const jack_nframes_t count = jack_midi_get_event_count(buffer);
    for (jack_nframes_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) != 0 || event.size < 2 || event.size > 3) {
            continue;
        }
        const unsigned char type = event.buffer[0] & 0xF0;
        // Of what the program plays: its note-ons and program changes.
        if (kind == 'n' &&
            !(type == 0xC0 || (type == 0x90 && event.size == 3 && event.buffer[2] != 0))) {
            continue;
        }
        keep(kind, stamp(frames, event.time), event.buffer, event.size);
    }
}

int process(jack_nframes_t frames, void*) {
    woke = jack_get_time();
    void* buffer = jack_port_get_buffer(out, frames);
    jack_midi_clear_buffer(buffer);
    unsigned char bytes[3];
    while (jack_ringbuffer_read_space(toSend) >= 3) {
        jack_ringbuffer_read(toSend, reinterpret_cast<char*>(bytes), 3);
        if (jack_midi_event_write(buffer, 0, bytes, 3) == 0) {
            keep('s', stamp(frames, 0), bytes);
        }
    }
    readPort(feedbackIn, frames, 'f');
    readPort(notesIn, frames, 'n');
    return 0;
}

void print() {
    Event event;
    while (jack_ringbuffer_read_space(heard) >= sizeof event) {
        jack_ringbuffer_read(heard, reinterpret_cast<char*>(&event), sizeof event);
        const char* name = event.kind == 's' ? "sent" : event.kind == 'f' ? "feedback" : "note";
        std::printf("%s %llu ", name, static_cast<unsigned long long>(event.usec));
        for (std::size_t i = 0; i < event.size; ++i) {
            std::printf("%02x", event.bytes[i]);
        }
        std::printf("\n");
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "--woke") != 0)) {
        std::fprintf(stderr, "usage: jack_controller CLIENT_NAME [--woke]\n");
        return 2;
    }
    stampWoke = argc == 3;
    std::signal(SIGTERM, [](int) { ending.store(true); });
    std::signal(SIGINT, [](int) { ending.store(true); });
    client = jack_client_open(argv[1], JackNoStartServer, nullptr);
    if (client == nullptr) {
        std::fprintf(stderr, "jack_controller: no JACK server\n");
        return 1;
    }
    toSend = jack_ringbuffer_create(3 * 65536);
    heard = jack_ringbuffer_create(sizeof(Event) * 65536);
    out = jack_port_register(client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    feedbackIn =
        jack_port_register(client, "feedback_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    notesIn = jack_port_register(client, "notes_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client, process, nullptr);
    if (out == nullptr || feedbackIn == nullptr || notesIn == nullptr ||
        jack_activate(client) != 0) {
        std::fprintf(stderr, "jack_controller: cannot set up the client\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    // Lines of input on a thread of their own, so that the output goes on while it waits.
    std::thread reader([] {
        char line[128];
        while (std::fgets(line, sizeof line, stdin) != nullptr) {
            char kind[8] = {};
            int channel = 0;
            int number = 0;
            int value = 0;
            if (std::sscanf(line, "%7s %d %d %d", kind, &channel, &number, &value) != 4) {
                continue;
            }
            const unsigned char status = std::strcmp(kind, "note") == 0 ? 0x90 : 0xB0;
            const unsigned char bytes[3] = {
                static_cast<unsigned char>(status | ((channel - 1) & 0x0F)),
                static_cast<unsigned char>(number & 0x7F),
                static_cast<unsigned char>(value & 0x7F)};
            while (jack_ringbuffer_write_space(toSend) < 3) {
                usleep(1000);
            }
            jack_ringbuffer_write(toSend, reinterpret_cast<const char*>(bytes), 3);
        }
    });
    reader.detach();
    while (!ending.load()) {
        print();
        usleep(2000);
    }
    jack_deactivate(client);
    print();
    jack_client_close(client);
    return 0;
}

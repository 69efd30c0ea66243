// link_peer: a peer of a shared Link session for the end-to-end checks, built from the same
// library as the program. It joins at the tempo given, takes commands on stdin, one a line:
//   tempo BPM   proposes a new tempo
//   start       starts the session's transport (on the next bar, as Link programs do)
//   stop        stops it
//   quit        leaves (so does the end of stdin)
// and prints what it sees, one line each, on stdout:
//   ready
//   peers N                  the number of other peers changed
//   tempo BPM USEC           the session's tempo changed (USEC: when seen)
//   playing 0|1 USEC         the session's transport started or stopped (USEC: when seen)
//   grid USEC BEAT BPM WIDTH every 10 ms: the session's beat (bar of 4) at USEC, read between
//                            two steady readings WIDTH microseconds apart
// USEC is the monotonic (steady) clock in microseconds, as the program and the JACK probe use.
//
// usage: link_peer BPM [--start-stop]

#include <ableton/Link.hpp>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr double quantum = 4.0;
std::mutex printing;

// One whole line at a time, whichever of Link's threads reports.
__attribute__((format(printf, 1, 2))) void print(const char* format, ...) {
    const std::lock_guard lock(printing);
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

long long steadyMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The session's beat at a steady time: Link's own clock read between two steady readings.
void printGrid(ableton::Link& link) {
    const long long before = steadyMicros();
    const auto linkNow = link.clock().micros();
    const long long after = steadyMicros();
    const auto session = link.captureAppSessionState();
    print("grid %lld %.9f %.6f %lld\n", (before + after) / 2, session.beatAtTime(linkNow, quantum),
          session.tempo(), after - before);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: link_peer BPM [--start-stop]\n");
        return 2;
    }
    const double tempo = std::stod(argv[1]);
    const bool startStop = argc > 2 && std::strcmp(argv[2], "--start-stop") == 0;

    ableton::Link link(tempo);
    link.enableStartStopSync(startStop);
    link.setNumPeersCallback([](std::size_t peers) { print("peers %zu\n", peers); });
    link.setTempoCallback([](double bpm) { print("tempo %.6f %lld\n", bpm, steadyMicros()); });
    link.setStartStopCallback(
        [](bool playing) { print("playing %d %lld\n", playing ? 1 : 0, steadyMicros()); });
    link.enable(true);
    print("ready\n");

    std::atomic<bool> running{true};
    std::thread grid([&] {
        while (running.load()) {
            printGrid(link);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });

    std::string command;
    while (std::cin >> command) {
        auto session = link.captureAppSessionState();
        const auto now = link.clock().micros();
        if (command == "tempo") {
            double bpm = 0;
            std::cin >> bpm;
            session.setTempo(bpm, now);
        } else if (command == "start") {
            session.setIsPlayingAndRequestBeatAtTime(true, now, 0.0, quantum);
        } else if (command == "stop") {
            session.setIsPlaying(false, now);
        } else if (command == "quit") {
            break;
        } else {
            std::fprintf(stderr, "link_peer: unknown command %s\n", command.c_str());
            continue;
        }
        link.commitAppSessionState(session);
    }
    running.store(false);
    grid.join();
    link.enable(false);
    return 0;
}

// Prints the built-in synthesiser's figures: SoundFont load time, output levels at the
// chosen gain, offline rendering speed against real time, and the open time of the live
// output (whatever sound server the environment offers); with "sweep", a sweep through every
// program while three voices play, with the live output's counters and memory.
#include "audio/live_output.h"
#include "audio/pulse_driver.h"
#include "audio/synth_engine.h"
#include "music/midi_out.h"
#include "time/tick_schedule.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using zumbrel::MidiOut;
using zumbrel::SynthEngine;
using Clock = std::chrono::steady_clock;

// Sample rate of the offline measurements only. The sweep converts the live output's period at
// 48000 instead.
constexpr double rate = 44100.0;
// Odd, so that the median is a measured round: of 5 sorted values medianOf takes index 2, the
// third.
constexpr int repeats = 5;

double millisecondsOf(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Sorts its own copy, so the caller's order stays. The list must not be empty; an even count gives
// the upper of the two middle values.
double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Linear amplitudes, where 1.0 is full scale; dbfs turns them into decibels for printing.
struct Levels {
    double peak = 0.0;
    double rms = 0.0;
};

// Peak is the loudest sample of either channel; rms pools both channels, hence the division by
// twice the frame count. The buffers must be non-empty and right at least as long as left.
Levels levelsOf(const std::vector<float>& left, const std::vector<float>& right) {
    Levels levels;
    double sum = 0.0;
    for (std::size_t i = 0; i < left.size(); ++i) {
        levels.peak =
            std::max({levels.peak, double{std::fabs(left[i])}, double{std::fabs(right[i])}});
        sum += double{left[i]} * left[i] + double{right[i]} * right[i];
    }
    levels.rms = std::sqrt(sum / (2.0 * static_cast<double>(left.size())));
    return levels;
}

double dbfs(double value) {
    return 20.0 * std::log10(std::max(value, 1e-9));
}

// One second after playing `notesPerVoice` notes at velocity 90 on each of `voices` channels,
// the voices an octave apart, as the three balls sound when they bounce together.
Levels measureLevels(int program, const std::vector<int>& chord, int voices) {
    // A fresh engine for each measurement, so nothing still ringing from the last program adds to
    // the level.
    SynthEngine engine(rate);
    engine.loadSoundFont();
    for (int voice = 1; voice <= voices; ++voice) {
        // The program change goes ahead of the voice's notes, so that they start with the
        // instrument being measured.
        engine.play(MidiOut::packProgramChange(static_cast<std::int16_t>(program),
                                               static_cast<std::int16_t>(voice)));
        for (int note : chord) {
            // Voice 2 plays the chord as written, voice 1 an octave below and voice 3 an octave
            // above: note 60 becomes 48, 60 and 72. A single voice therefore plays 48.
            engine.play(MidiOut::packNote(note + 12 * (voice - 2), voice, 90, 0));
        }
    }
    std::vector<float> left(static_cast<std::size_t>(rate)), right(left.size());
    engine.render(left.data(), right.data(), static_cast<int>(left.size()));
    return levelsOf(left, right);
}

// Creation and loading are timed apart, so the engine is held by a plain pointer that outlives the
// first timed call; deleting it falls outside both timings.
void printLoadTimes() {
    std::vector<double> times;
    std::vector<double> constructions;
    for (int i = 0; i < repeats; ++i) {
        SynthEngine* engine = nullptr;
        constructions.push_back(millisecondsOf([&] { engine = new SynthEngine(rate); }));
        times.push_back(millisecondsOf([&] { engine->loadSoundFont(); }));
        delete engine;
    }
    std::printf("synth creation:         median %.1f ms of %d\n", medianOf(constructions), repeats);
    std::printf("SoundFont load:         median %.1f ms of %d\n", medianOf(times), repeats);
}

void printLevels() {
    const std::vector<int> single{60};
    const std::vector<int> chord{60, 64, 67, 71, 74};
    std::printf("levels at velocity 90 (dBFS; 0 = full scale):\n");
    std::printf("  program  one note peak/rms   5 notes x 3 voices peak/rms\n");
    for (int program : {0, 16, 24, 40, 48, 73, 80, 88}) {
        const Levels one = measureLevels(program, single, 1);
        const Levels many = measureLevels(program, chord, 3);
        std::printf("  %7d  %6.1f / %6.1f      %6.1f / %6.1f\n", program, dbfs(one.peak),
                    dbfs(one.rms), dbfs(many.peak), dbfs(many.rms));
    }
}

// Loading and starting the notes stay outside the timing. No program change is sent, so the notes
// sound with whatever the engine starts with.
void printRenderSpeed() {
    SynthEngine engine(rate);
    engine.loadSoundFont();
    for (int voice = 1; voice <= 3; ++voice) {
        for (int note : {60, 64, 67, 71, 74}) {
            engine.play(MidiOut::packNote(note, voice, 90, 0));
        }
    }
    constexpr int seconds = 10;
    std::vector<float> left(256), right(256);
    const double spent = millisecondsOf([&] {
        // Whole blocks only: 441000 / 256 gives 1722 blocks, about 9.997 s of sound, which is
        // counted as 10.
        for (int block = 0; block < seconds * static_cast<int>(rate) / 256; ++block) {
            engine.render(left.data(), right.data(), 256);
        }
    });
    // If the ten seconds took 200 ms, this prints 20 ms per second of sound and 50x.
    std::printf("render of 15 notes:     %.1f ms per second of sound (%.1fx faster than real "
                "time)\n",
                spent / seconds, 1000.0 * seconds / spent);
}

// The output takes ownership of its one driver and is returned unopened, so that callers can time
// the opening.
std::unique_ptr<zumbrel::LiveOutput> pulseOutput() {
    std::vector<std::unique_ptr<zumbrel::AudioDriver>> drivers;
    drivers.push_back(std::make_unique<zumbrel::PulseDriver>());
    return std::make_unique<zumbrel::LiveOutput>(std::move(drivers), zumbrel::LiveOutputOptions{});
}

// How long opening the live output holds its caller (the window), and how long until it sounds.
void printLiveOpen() {
    std::vector<double> opens;
    std::vector<double> ready;
    bool connected = false;
    for (int i = 0; i < repeats; ++i) {
        const auto output = pulseOutput();
        // Taken before the opening, so the time to sound includes the time the caller was held.
        const auto start = Clock::now();
        opens.push_back(millisecondsOf([&] { output->openDefaultOutput(); }));
        // Without a sound server the wait ends after 20 s, and that time still enters the median.
        while (!(output->connected() && output->soundReady()) &&
               Clock::now() - start < std::chrono::seconds(20)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Overwritten each round, so the printed state is that of the last one.
        connected = output->connected();
        ready.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::printf("live output open:       median %.1f ms of %d; sound ready after median %.0f ms "
                "(%s)\n",
                medianOf(opens), repeats, medianOf(ready),
                connected ? "audio driver playing" : "no sound server: silent");
    const zumbrel::PulseTiming timing;
    std::printf("audio buffer:           %d frames x %d periods / %d Hz = %.1f ms\n",
                timing.periodFrames, timing.periodCount, timing.sampleRate,
                1000.0 * timing.periodFrames * timing.periodCount / timing.sampleRate);
}

// Reads the resident set from Linux's /proc. The six characters of the label are cut off, and stol
// skips the blanks and stops at the unit. Returns 0 when the file or the line is absent.
long residentKib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

// Every program in turn on each of three voices while they play, a tick every 50 ms: no
// instrument may be read on the render thread, so no block may take longer than a period.
void printProgramSweep() {
    const auto output = pulseOutput();
    output->openDefaultOutput();
    // Unlike printLiveOpen this wait has no deadline: the sweep goes on only with a connected
    // output.
    while (!(output->connected() && output->soundReady())) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A new stream here first stalls for a moment: the sweep starts on a running stream.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const long residentBefore = residentKib();
    // The longest block is a maximum and can't be had by subtraction like the other counters, so
    // it is reset before the sweep.
    output->resetLongestBlock();
    const zumbrel::LiveOutput::Counters before = output->counters();
    constexpr auto tick = std::chrono::milliseconds(50);
    zumbrel::TickSchedule schedule;
    auto next = Clock::now();
    for (int step = 0; step < 3 * 128; ++step) {
        // Steps from the last planned time, not from now, so that the time spent sending doesn't
        // add up over the 384 ticks.
        next += tick;
        std::this_thread::sleep_until(next);
        // One due time covers all seven messages of the tick, and is cleared after them.
        output->setDueTime(schedule.next(Clock::now(), tick));
        // Voices alternate fastest: steps 0, 1 and 2 put program 0 on voices 1, 2 and 3, and step
        // 383 puts program 127 on voice 3.
        const auto voice = static_cast<std::int16_t>(1 + step % 3);
        output->sendShortMessage(
            MidiOut::packProgramChange(static_cast<std::int16_t>(step / 3), voice));
        // All three voices strike again at each tick, on notes 60, 72 and 84, though only one has
        // changed its program.
        for (std::int16_t channel = 1; channel <= 3; ++channel) {
            output->sendShortMessage(MidiOut::packNote(48 + 12 * channel, channel, 0, 1));
            output->sendShortMessage(MidiOut::packNote(48 + 12 * channel, channel, 100, 0));
        }
        output->setDueTime(std::nullopt);
    }
    // Gives the last tick's messages time to be played before the counters are read.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const zumbrel::LiveOutput::Counters after = output->counters();
    // The 384 and the 0.05 s repeat the loop's step count and tick, and must change with them.
    std::printf("program sweep:          384 program changes over 3 voices in %.1f s: underruns "
                "%llu, longest block %.2f ms (a period is %.2f ms), blocks that found the "
                "synthesiser held %llu, late messages %llu, re-locks %llu\n",
                3 * 128 * 0.05, static_cast<unsigned long long>(after.underruns - before.underruns),
                static_cast<double>(after.longestBlockNanos) / 1e6,
                1000.0 * after.periodFrames / 48000.0,
                static_cast<unsigned long long>(after.heldBlocks - before.heldBlocks),
                static_cast<unsigned long long>(after.lateMessages - before.lateMessages),
                static_cast<unsigned long long>(after.relocks - before.relocks));
    std::printf("resident memory:        %ld KiB before the sweep, %ld KiB after\n", residentBefore,
                residentKib());
    output->drain();
}

} // namespace

// The sweep runs alone; any other argument is ignored. The live opening comes last, as the only
// default figure that depends on a sound server.
int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "sweep") {
        printProgramSweep();
        return 0;
    }
    printLoadTimes();
    printLevels();
    printRenderSpeed();
    printLiveOpen();
}

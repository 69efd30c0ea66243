// Run by tests/e2e/sound_output.sh and sound_stall.sh against a private sound server that
// records what it plays; the scripts read the markers printed here to know when to listen
// for what.
#include "audio/live_output.h"
#include "audio/pulse_driver.h"
#include "music/midi_out.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace zumbrel {
namespace {

using namespace std::chrono_literals;

constexpr std::int16_t drawbarOrgan = 16; // holds for as long as the key is held

void mark(const char* phase) {
    std::cout << "live-output: " << phase << std::endl;
}

std::unique_ptr<LiveOutput> pulseOutput(PulseTiming timing = {}) {
    std::vector<std::unique_ptr<AudioDriver>> drivers;
    drivers.push_back(std::make_unique<PulseDriver>(timing));
    LiveOutputOptions options;
    // The small SoundFont loads at once.
    options.soundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    return std::make_unique<LiveOutput>(std::move(drivers), options);
}

bool waitForSound(const LiveOutput& output) {
    for (int i = 0; i < 1000 && !output.soundReady(); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    return output.soundReady() && output.connected();
}

TEST(LiveOutput, PlaysAndFallsSilentAfterTheSweep) {
    const auto output = pulseOutput();
    MidiOut midiOut(*output);
    midiOut.openMidiOut();
    ASSERT_TRUE(waitForSound(*output)) << "no sound server reachable";

    midiOut.sendProgramChange(drawbarOrgan, 1);
    std::this_thread::sleep_for(500ms); // the organ's samples come in
    for (int note : {48, 55, 60, 64}) {
        midiOut.sendNote(note, 1, 90, 0);
    }
    mark("playing");
    std::this_thread::sleep_for(1500ms);

    const auto sweepStart = std::chrono::steady_clock::now();
    midiOut.silenceAll();
    output->drain();
    const auto sweepTime = std::chrono::steady_clock::now() - sweepStart;
    std::cout << "live-output: sweep and drain took "
              << std::chrono::duration<double, std::milli>(sweepTime).count() << " ms" << std::endl;
    // The reverberation fades for a while after the voices have stopped.
    std::this_thread::sleep_for(1000ms);
    mark("swept");
    std::this_thread::sleep_for(2500ms);
}

int bufferPeriods(const LiveOutput::Counters& counters) {
    return counters.leadFrames / counters.periodFrames - 1;
}

int bufferPeriods(const LiveOutput& output) {
    return bufferPeriods(output.counters());
}

void freeze(int serverPid) {
    kill(serverPid, SIGSTOP);
    std::this_thread::sleep_for(150ms);
    kill(serverPid, SIGCONT);
    std::this_thread::sleep_for(1500ms);
}

// The sound server is frozen for a moment, as a busy machine does to a stream: it runs dry.
// While notes sound the buffer stays as it is (a longer one would move every later note, a
// hiccup in the rhythm); in the next pause it grows by a period, and so does the latency.
TEST(LiveOutput, LengthensItsBufferAfterUnderrunsOnlyInAPause) {
    const char* serverPid = std::getenv("ZUMBREL_TEST_SOUND_SERVER_PID");
    if (serverPid == nullptr) {
        GTEST_SKIP() << "run by sound_stall.sh, which names the sound server to freeze";
    }
    const PulseTiming timing;
    const auto output = pulseOutput(timing);
    MidiOut midiOut(*output);
    midiOut.openMidiOut();
    ASSERT_TRUE(waitForSound(*output)) << "no sound server reachable";
    // A new stream's first moments are left alone: a second and a half of it played. An idle
    // server may let its sink sleep on for up to two seconds before it asks for the second
    // block, and what is sent then, already overdue, is not what this test is about.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (output->counters().renderedFrames < 3 * 48000 / 2 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    const LiveOutput::Counters started = output->counters();
    ASSERT_GE(started.renderedFrames, 3 * 48000 / 2) << "the stream did not run";
    // A busy machine may have run the new stream dry already, and in that silence its buffer
    // rightly grew; otherwise it is as long as asked.
    if (started.underruns == 0) {
        ASSERT_EQ(bufferPeriods(started), timing.periodCount);
    } else {
        ASSERT_GE(bufferPeriods(started), timing.periodCount);
    }

    midiOut.sendProgramChange(drawbarOrgan, 1);
    std::this_thread::sleep_for(500ms); // the organ's samples come in
    midiOut.sendNote(60, 1, 90, 0);
    std::this_thread::sleep_for(500ms);
    // A busy machine may already have stalled the stream in the silence before the note, and
    // the buffer rightly grew then: what counts is that it holds while the organ sounds.
    const int beforeStalls = bufferPeriods(*output);
    for (int stall = 0; stall < 2; ++stall) {
        freeze(std::atoi(serverPid));
    }
    const LiveOutput::Counters sounding = output->counters();
    // A machine that stalls on its own may have added an underrun of its own.
    EXPECT_GE(sounding.underruns, 2U);
    EXPECT_EQ(bufferPeriods(*output), beforeStalls) << "grown while the organ sounded";

    midiOut.silenceAll();
    std::this_thread::sleep_for(3s); // the reverberation dies away: a pause
    const int grown = bufferPeriods(*output);
    EXPECT_GT(grown, beforeStalls);
    // Underruns just after a lengthening are left alone; the organ's tail may have put it
    // late in the pause.
    std::this_thread::sleep_for(1200ms);
    freeze(std::atoi(serverPid));
    const LiveOutput::Counters counters = output->counters();
    EXPECT_GT(bufferPeriods(*output), grown);
    EXPECT_EQ(counters.heardLatencyFrames,
              counters.leadFrames + static_cast<int>(48000 * LiveOutput::marginSeconds));
    output->drain();
}

} // namespace
} // namespace zumbrel

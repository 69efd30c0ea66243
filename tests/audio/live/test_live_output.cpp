// Run by tests/e2e/sound_output.sh against a private sound server that records what it
// plays; the script reads the markers printed here to know when to listen for what.
#include "audio/fluid_synth_output.h"
#include "music/midi_out.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace zumbrel {
namespace {

constexpr std::int16_t drawbarOrgan = 16; // holds for as long as the key is held

void mark(const char* phase) {
    std::cout << "live-output: " << phase << std::endl;
}

TEST(LiveOutput, PlaysFromTheFirstMessageAndFallsSilentAfterTheSweep) {
    // The small SoundFont loads at once, so the first notes are heard from the start.
    FluidSynthOutput output("/usr/share/sounds/sf2/TimGM6mb.sf2");
    MidiOut midiOut(output);
    midiOut.openMidiOut();
    ASSERT_TRUE(output.hasAudioDriver()) << "no sound server reachable";

    // Sent at once, while the SoundFont may still be loading: kept and played when it is in.
    midiOut.sendProgramChange(drawbarOrgan, 1);
    for (int note : {48, 55, 60, 64}) {
        midiOut.sendNote(note, 1, 90, 0);
    }
    mark("playing");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(output.isReady());

    const auto sweepStart = std::chrono::steady_clock::now();
    midiOut.silenceAll();
    output.drain();
    const auto sweepTime = std::chrono::steady_clock::now() - sweepStart;
    std::cout << "live-output: sweep and drain took "
              << std::chrono::duration<double, std::milli>(sweepTime).count() << " ms" << std::endl;
    // The reverberation fades for a while after the voices have stopped.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    mark("swept");
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
}

// The sound server is frozen twice for a moment, as a busy machine does to a stream: it runs
// dry each time, and each time the stream's buffer and the latency grow by a period, so that
// the same stall would no longer make a gap.
TEST(LiveOutput, LengthensItsBufferAfterUnderruns) {
    const char* serverPid = std::getenv("ZUMBREL_TEST_SOUND_SERVER_PID");
    if (serverPid == nullptr) {
        GTEST_SKIP() << "run by sound_stall.sh, which names the sound server to freeze";
    }
    const LiveStreamTiming timing;
    FluidSynthOutput output("/usr/share/sounds/sf2/TimGM6mb.sf2", timing);
    MidiOut midiOut(output);
    midiOut.openMidiOut();
    ASSERT_TRUE(output.hasAudioDriver()) << "no sound server reachable";
    midiOut.sendProgramChange(drawbarOrgan, 1);
    midiOut.sendNote(60, 1, 90, 0);
    // A new stream's first moments are left alone; so is the second after each lengthening.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_EQ(output.counters().bufferPeriods, timing.periodCount);

    for (int stall = 0; stall < 2; ++stall) {
        kill(std::atoi(serverPid), SIGSTOP);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        kill(std::atoi(serverPid), SIGCONT);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }
    const FluidSynthOutput::Counters counters = output.counters();
    // A machine that stalls on its own may have added an underrun of its own.
    EXPECT_GE(counters.underruns, 2U);
    EXPECT_GE(counters.bufferPeriods, timing.periodCount + 2);
    EXPECT_EQ(counters.heardLatencyFrames, timing.heardLatencyFrames(counters.bufferPeriods));
    midiOut.silenceAll();
    output.drain();
}

} // namespace
} // namespace zumbrel

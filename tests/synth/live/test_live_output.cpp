// Run by tests/e2e/sound_output.sh against a private sound server that records what it
// plays; the script reads the markers printed here to know when to listen for what.
#include "music/midi_out.h"
#include "music/synth/fluid_synth_output.h"

#include <gtest/gtest.h>

#include <chrono>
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

} // namespace
} // namespace zumbrel

#include "audio/fluid_synth_output.h"
#include "music/midi_out.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zumbrel {
namespace {

// Points the sound server client at a socket that does not exist, so that neither the
// PulseAudio driver nor ALSA's default device (which may route to PulseAudio) can open.
class NoSoundServer : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("PULSE_SERVER", "unix:/nonexistent/zumbrel-no-sound-server", 1);
        setenv("ALSA_CONFIG_PATH", "/nonexistent/zumbrel-no-alsa.conf", 1);
    }
};

TEST_F(NoSoundServer, OpensSilentlyAndIgnoresEveryMessage) {
    FluidSynthOutput output;
    MidiOut midiOut(output);
    ::testing::internal::CaptureStderr();
    midiOut.openMidiOut();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "no sound server: playing silently\n");
    EXPECT_FALSE(output.hasAudioDriver());

    midiOut.sendProgramChange(40, 1);
    midiOut.sendNote(60, 1, 90, 0);
    midiOut.silenceAll();
    output.drain();
    EXPECT_FALSE(output.isReady()) << "nothing should be loaded or kept without a driver";
}

TEST_F(NoSoundServer, OpeningTwiceAndNeverOpeningAreBothHarmless) {
    {
        FluidSynthOutput neverOpened;
        neverOpened.sendShortMessage(MidiOut::packNote(60, 1, 90, 0));
        neverOpened.drain();
        EXPECT_FALSE(neverOpened.hasAudioDriver());
    }
    FluidSynthOutput output;
    ::testing::internal::CaptureStderr();
    output.openDefaultOutput();
    output.openDefaultOutput();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "no sound server: playing silently\n")
        << "said once";
    EXPECT_FALSE(output.hasAudioDriver());
}

} // namespace
} // namespace zumbrel

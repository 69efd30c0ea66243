#pragma once

#include "form/form.h"
#include "music/midi_backend.h"
#include "support/recording_midi_backend.h"

#include <cstdint>
#include <type_traits>
#include <vector>

namespace zumbrel::fixture {

// Keeps the test running where the form ends the program, and counts how often it did.
class StayingHost final : public FormHost {
public:
    void endProgram() override { ++endCalls; }
    int endCalls = 0;
};

// A host may take the back end, to look at what had been sent when the program ended.
template <typename Host> Host makeHost(const RecordingMidiBackend& midi) {
    if constexpr (std::is_constructible_v<Host, const RecordingMidiBackend&>) {
        return Host(midi);
    } else {
        return Host();
    }
}

// A form after start-up on a recording MIDI back end, with everything start-up sent.
template <typename Host> class StartedFormWith {
public:
    StartedFormWith() { form.load(); }

    RecordingMidiBackend midi;
    Host host = makeHost<Host>(midi);
    ZumbrelForm form{midi, host, ZUMBREL_DATA_DIR};
};

using StartedForm = StartedFormWith<StayingHost>;

// A started-up form whose start-up messages are dropped, so that `messages()` holds only
// what the test's own actions sent.
class LoadedForm : public StartedForm {
public:
    LoadedForm() { midi.messages.clear(); }

    const std::vector<std::uint32_t>& messages() const { return midi.messages; }

    // Starts the timer and runs `count` ticks.
    void startAndTick(int count) {
        if (!form.timer().enabled) {
            form.toggleRunning();
        }
        tick(count);
    }

    void tick(int count) {
        for (int i = 0; i < count; ++i) {
            form.tick();
        }
    }
};

} // namespace zumbrel::fixture

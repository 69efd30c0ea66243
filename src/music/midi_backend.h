#pragma once

#include "base/midi_bytes.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace zumbrel {

// A place that MIDI short messages go to. Every back end does two things: open the default
// output, and send one packed short message (status in bits 0-7, data 1 in bits 8-15,
// data 2 in bits 16-23). Neither reports anything: a back end that cannot play stays silent.
//
// A back end that plays in real time may also take the moment the next messages are due (the
// nominal time of the tick that sends them) and is given the chance to finish playing before
// the program ends; the others ignore both.
class MidiBackend {
public:
    using DueTime = std::chrono::steady_clock::time_point;

    virtual ~MidiBackend() = default;
    virtual void openDefaultOutput() = 0;
    virtual void sendShortMessage(std::uint32_t message) = 0;

    // Messages sent from now on are due at `due`; without a due time they play at once.
    virtual void setDueTime(std::optional<DueTime> /*due*/) {}
    // Returns once what was sent so far has been heard (or could never be).
    virtual void drain() {}

    // The toy's transport, for an output that keeps other gear in time (MIDI clock): the balls
    // start or stop moving at `at`; a tick of `interval` is due at `due`.
    virtual void transportChanged(bool /*running*/, DueTime /*at*/) {}
    virtual void tickDue(DueTime /*due*/, std::chrono::nanoseconds /*interval*/) {}

    // For a real-time output: how long after its due time a message is heard, as far as the
    // sound server reports it (what a beat shared with other programs is to be set ahead by);
    // nothing when it is not known or not playing.
    virtual std::optional<std::chrono::nanoseconds> outputLatency() const { return std::nullopt; }
    // For an output with a MIDI port: how long after its due time a message goes out on the
    // port (what a tick is set ahead by to fall on a followed clock); nothing when not known.
    virtual std::optional<std::chrono::nanoseconds> portLatency() const { return std::nullopt; }
    // For a real-time output: how much earlier than usual a message must be sent now to be
    // played at its due time, because the output renders its blocks ahead of the times it
    // gives them (a sound server still finding its own pace after a stall).
    virtual std::chrono::nanoseconds renderedAhead() const { return std::chrono::nanoseconds(0); }

    // Whether the due times are shared with other machines (a beat kept on the wall clock) and
    // so must be met on the wall clock as the sound server estimates it, rather than on the
    // server's own frames, by which the other programs on the same server time what they play.
    virtual void keepToWallClock(bool /*keep*/) {}
};

// Goes nowhere: the output of a machine without any synthesiser.
class NullMidiBackend final : public MidiBackend {
public:
    void openDefaultOutput() override {}
    void sendShortMessage(std::uint32_t) override {}
};

// A decoded channel message; `valid` is false for a word that MIDI cannot express (a data
// byte above 127, a status below 0x80 or bits set above the second data byte).
struct ChannelMessage {
    bool valid = false;
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
    int dataBytes = 0; // how many data bytes MIDI 1.0 gives this status

    std::uint8_t kind() const { return midi::kindOf(status); }
    std::uint8_t channel() const { return status & 0x0F; }
};

ChannelMessage decodeShortMessage(std::uint32_t message);

} // namespace zumbrel

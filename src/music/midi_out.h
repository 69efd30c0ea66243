#pragma once

#include "music/midi_backend.h"

#include <cstdint>

namespace zumbrel {

// The program's MIDI output: packs note-on, note-off and program-change requests into short
// messages by plain arithmetic (nothing is clipped or masked) and hands them to the back end.
class MidiOut {
public:
    explicit MidiOut(MidiBackend& backend) : backend_(backend) {}

    // Opens the default output once; until then nothing is sent anywhere.
    void openMidiOut();
    bool isOpen() const { return midiHandle_ != nullptr; }

    void sendNote(std::int32_t note, std::int32_t channel, std::int32_t velocity,
                  std::int16_t isOff);
    void sendProgramChange(std::int16_t program, std::int16_t channel);
    void releaseLastNote(std::int16_t note, std::int16_t channel);
    // The note-off sweep, then All Notes Off and All Sound Off on every channel, since the
    // sweep stops at note 120 and notes above it would otherwise ring on.
    void silenceAll();

    static std::uint32_t packNote(std::int32_t note, std::int32_t channel, std::int32_t velocity,
                                  std::int16_t isOff);
    static std::uint32_t packProgramChange(std::int16_t program, std::int16_t channel);
    static std::uint32_t packController(std::int32_t controller, std::int32_t value,
                                        std::int32_t channel);

private:
    void send(std::uint32_t message);

    MidiBackend& backend_;
    MidiBackend* midiHandle_ = nullptr;
};

} // namespace zumbrel

#pragma once

#include "music/midi_backend.h"

#include <array>
#include <cstdint>

namespace zumbrel {

// The MIDI channel that each voice's messages leave on, numbered 1 to 16 as synthesisers show
// them. A voice's channel value (1, 2, 3: what is added to the status byte) is channel 2, 3, 4
// unless the player chose otherwise; two voices may share a channel.
struct VoiceChannels {
    static constexpr int voices = 3;
    static constexpr int lowest = 1;
    static constexpr int highest = 16;

    std::array<int, voices> numbers{2, 3, 4};

    // The value added to the status byte for `channel`: a voice's value goes to its chosen
    // channel; any other value is kept as it is.
    std::int32_t wireValue(std::int32_t channel) const;

    bool operator==(const VoiceChannels&) const = default;
};

// The program's MIDI output: packs note-on, note-off and program-change requests into short
// messages by plain arithmetic (nothing is clipped or masked) and hands them to the back end.
// A voice's notes and program changes go out on the channel chosen for it; the Silence sweep
// covers every channel as it stands.
class MidiOut {
public:
    explicit MidiOut(MidiBackend& backend) : backend_(backend) {}

    // Opens the default output once; until then nothing is sent anywhere.
    void openMidiOut();
    bool isOpen() const { return midiHandle_ != nullptr; }

    void setVoiceChannels(const VoiceChannels& channels) { voiceChannels_ = channels; }
    const VoiceChannels& voiceChannels() const { return voiceChannels_; }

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
    VoiceChannels voiceChannels_;
};

} // namespace zumbrel

#pragma once

#include <cstdint>

namespace zumbrel::midi {

// The status bytes of MIDI 1.0, in one place. A channel message's status is its kind (the high
// nibble) plus the channel (0 to 15); a system real-time message is its status byte alone.

// Channel messages (the kind; add the channel).
inline constexpr std::uint8_t noteOff = 0x80;
inline constexpr std::uint8_t noteOn = 0x90;
inline constexpr std::uint8_t polyPressure = 0xA0;
inline constexpr std::uint8_t controlChange = 0xB0;
inline constexpr std::uint8_t programChange = 0xC0;
inline constexpr std::uint8_t channelPressure = 0xD0;
inline constexpr std::uint8_t pitchBend = 0xE0;
// System messages begin here: no channel.
inline constexpr std::uint8_t systemMessages = 0xF0;

// System real-time messages.
inline constexpr std::uint8_t timingClock = 0xF8;
inline constexpr std::uint8_t start = 0xFA;
inline constexpr std::uint8_t resume = 0xFB; // Continue
inline constexpr std::uint8_t stop = 0xFC;
inline constexpr std::uint8_t activeSensing = 0xFE;
inline constexpr std::uint8_t systemReset = 0xFF;

// The lowest status byte (data bytes are below it).
inline constexpr std::uint8_t lowestStatus = 0x80;

// The kind of a channel message's status: its high nibble.
constexpr std::uint8_t kindOf(std::uint32_t status) {
    return static_cast<std::uint8_t>(status & 0xF0);
}

// A real-time message: one status byte, no data.
constexpr bool isRealtime(std::uint32_t word) {
    return word >= timingClock && word <= systemReset;
}

} // namespace zumbrel::midi

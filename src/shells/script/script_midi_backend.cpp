/*
 * Turns each short message into one line of text and, if asked, a stored copy with the same stamp.
 * A due time set beforehand decides that stamp and stays in force until it is replaced or cleared;
 * without one the clock is asked.
 */
#include "shells/script/script_midi_backend.h"

#include "music/session_recorder.h"

#include <array>
#include <charconv>
#include <string>

namespace zumbrel::script {

ScriptMidiBackend::ScriptMidiBackend(std::ostream& out, bool keepMessages,
                                     std::function<DueTime()> clock)
    : out_(out), keepMessages_(keepMessages), clock_(std::move(clock)) {}

std::int64_t virtualMilliseconds(MidiBackend::DueTime time) {
    return recordedMilliseconds(time.time_since_epoch());
}

void ScriptMidiBackend::sendShortMessage(std::uint32_t message) {
    const std::int64_t time = virtualMilliseconds(due_ ? *due_ : clock_());
    if (keepMessages_) {
        messages_.push_back({time, message});
    }
    out_ << formatMidiLine(time, message) << '\n';
}

std::string formatMidiLine(std::int64_t time, std::uint32_t word) {
    // The longest text fits: 5 characters of prefix, up to 20 for the time, a space and 8 digits
    // make 34.
    std::array<char, 40> buffer{};
    char* end = buffer.data();
    for (const char c : std::string_view("midi ")) {
        *end++ = c;
    }
    end = std::to_chars(end, buffer.data() + buffer.size(), time).ptr;
    *end++ = ' ';
    constexpr std::string_view digits = "0123456789ABCDEF";
    // Highest four bits first, keeping leading zeros: 0x7F3C90 becomes 007F3C90.
    for (int shift = 28; shift >= 0; shift -= 4) {
        *end++ = digits[(word >> shift) & 0xF];
    }
    return std::string(buffer.data(), end);
}

} // namespace zumbrel::script

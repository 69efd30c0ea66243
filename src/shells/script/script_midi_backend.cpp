#include "shells/script/script_midi_backend.h"

#include <array>
#include <charconv>
#include <string>

namespace zumbrel::script {

ScriptMidiBackend::ScriptMidiBackend(std::ostream& out, bool keepMessages)
    : out_(out), keepMessages_(keepMessages) {}

void ScriptMidiBackend::sendShortMessage(std::uint32_t message) {
    const std::int64_t time = clock_ ? clock_() : 0;
    if (keepMessages_) {
        messages_.push_back({time, message});
    }
    out_ << formatMidiLine(time, message) << '\n';
}

std::string formatMidiLine(std::int64_t time, std::uint32_t word) {
    std::array<char, 40> buffer{};
    char* end = buffer.data();
    for (const char c : std::string_view("midi ")) {
        *end++ = c;
    }
    end = std::to_chars(end, buffer.data() + buffer.size(), time).ptr;
    *end++ = ' ';
    constexpr std::string_view digits = "0123456789ABCDEF";
    for (int shift = 28; shift >= 0; shift -= 4) {
        *end++ = digits[(word >> shift) & 0xF];
    }
    return std::string(buffer.data(), end);
}

} // namespace zumbrel::script

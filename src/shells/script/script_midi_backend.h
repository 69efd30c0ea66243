#pragma once

#include "music/midi_backend.h"
#include "music/timed_message.h"
#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

namespace zumbrel::script {

// Stamped with virtual milliseconds.
using zumbrel::TimedMessage;

// The driver's MIDI output: prints every message as "midi T HHHHHHHH" at the virtual time of
// the handler that sent it and, when asked, keeps them for the files written after the run.
class ScriptMidiBackend final : public MidiBackend {
public:
    ScriptMidiBackend(std::ostream& out, bool keepMessages);

    // The clock that stamps the messages, in milliseconds; until one is set they carry time 0.
    void setClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }

    void openDefaultOutput() override {}
    void sendShortMessage(std::uint32_t message) override;

    const std::vector<TimedMessage>& messages() const { return messages_; }

private:
    std::ostream& out_;
    bool keepMessages_;
    std::function<std::int64_t()> clock_;
    std::vector<TimedMessage> messages_;
};

// "midi T HHHHHHHH" without the line end.
std::string formatMidiLine(std::int64_t time, std::uint32_t word);

} // namespace zumbrel::script

#pragma once

#include "music/midi_backend.h"
#include "music/timed_message.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

namespace zumbrel::script {

// Stamped with virtual milliseconds.
using zumbrel::TimedMessage;

// The driver's MIDI output: prints every message as "midi T HHHHHHHH", T the milliseconds of
// its due time on the virtual clock (the moment of the action or the tick that sent it, as a
// recording stamps them) and, when asked, keeps them for the files written after the run.
class ScriptMidiBackend final : public MidiBackend {
public:
    // `clock` is the virtual clock, from the steady clock's epoch; it stamps what is sent
    // without a due time (the start-up).
    ScriptMidiBackend(std::ostream& out, bool keepMessages, std::function<DueTime()> clock);

    void openDefaultOutput() override {}
    void sendShortMessage(std::uint32_t message) override;
    void setDueTime(std::optional<DueTime> due) override { due_ = due; }

    const std::vector<TimedMessage>& messages() const { return messages_; }

private:
    std::ostream& out_;
    bool keepMessages_;
    std::function<DueTime()> clock_;
    std::optional<DueTime> due_;
    std::vector<TimedMessage> messages_;
};

// The virtual milliseconds of a moment on the virtual clock, rounded as a recording rounds.
std::int64_t virtualMilliseconds(MidiBackend::DueTime time);

// "midi T HHHHHHHH" without the line end.
std::string formatMidiLine(std::int64_t time, std::uint32_t word);

} // namespace zumbrel::script

#pragma once

#include "music/midi_backend.h"

#include <cstdint>
#include <vector>

namespace zumbrel {

// Keeps every message in order, so that a test can read back what was sent.
class RecordingMidiBackend final : public MidiBackend {
public:
    void openDefaultOutput() override { ++openCount; }
    void sendShortMessage(std::uint32_t message) override { messages.push_back(message); }

    int openCount = 0;
    std::vector<std::uint32_t> messages;
};

} // namespace zumbrel

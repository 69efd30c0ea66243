#pragma once

#include "shells/script/script_midi_backend.h"

#include <string>
#include <vector>

namespace zumbrel::script {

// Writes the messages as a one-track Standard MIDI File, one pulse per virtual millisecond.
// Words that MIDI cannot express are left out. Returns an error text, empty on success.
std::string writeMidiFile(const std::vector<TimedMessage>& messages, const std::string& file);

} // namespace zumbrel::script

#pragma once

#include "music/timed_message.h"

#include <string>
#include <vector>

namespace zumbrel {

// The bytes of a one-track (format 0) Standard MIDI File holding the messages, one pulse per
// millisecond. Words that MIDI cannot express are left out; messages keep their order where
// times are equal. Sets `error` and returns nothing when the times do not fit the format.
std::string encodeMidiFile(const std::vector<TimedMessage>& messages, std::string& error);

// Encodes the messages and replaces `file` with them through a temporary file beside it.
// Returns an error text, empty on success.
std::string writeMidiFile(const std::vector<TimedMessage>& messages, const std::string& file);

} // namespace zumbrel

#pragma once

#include "shells/script/script_midi_backend.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zumbrel::script {

// The live output's rate: the file sounds like what is heard. Every virtual millisecond is a
// whole number of frames, so every message lands on its own frame.
inline constexpr int renderSampleRate = 48000;
// Notes still sounding at the end ring out for this long.
inline constexpr std::int64_t renderTailMilliseconds = 2000;

// Renders the messages through the same renderer as the live output (synthesiser and limiter),
// offline, into a 16-bit stereo WAV file that lasts until `endTime` (virtual milliseconds)
// plus the tail, with the given SoundFont or the default one when the name is empty.
// Returns an error text, empty on success.
std::string renderWav(const std::vector<TimedMessage>& messages, std::int64_t endTime,
                      const std::string& file, const std::string& soundFont = {});

} // namespace zumbrel::script

#pragma once

#include "shells/script/script_midi_backend.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zumbrel::script {

// FluidSynth applies messages only between its 64-frame blocks; at 64,000 frames a second
// every virtual millisecond is exactly one block, so every message starts at its own frame.
inline constexpr int renderSampleRate = 64000;
inline constexpr std::int64_t renderTailMilliseconds = 2000;

// Renders the messages through the built-in synthesiser offline into a 16-bit stereo WAV file
// that lasts until `endTime` (virtual milliseconds) plus two seconds of tail. Returns an error
// text, empty on success.
std::string renderWav(const std::vector<TimedMessage>& messages, std::int64_t endTime,
                      const std::string& file);

} // namespace zumbrel::script

#include "sound_source.h"

namespace zumbrel {

bool isNoteOn(std::uint32_t word) {
    return (word & 0xF0) == 0x90 && ((word >> 16) & 0xFF) != 0;
}

bool isNoteOff(std::uint32_t word) {
    return (word & 0xF0) == 0x80 || ((word & 0xF0) == 0x90 && ((word >> 16) & 0xFF) == 0);
}

void SoundSource::skip(std::uint32_t word) {
    if (!isNoteOn(word)) {
        play(word);
    }
}

} // namespace zumbrel

/*
 * Follows the bank selected on each channel to turn program changes into choices, and keeps one
 * atomic bit per choice for whether it is ready.
 */
#include "audio/program_choice.h"

#include "base/midi_bytes.h"

namespace zumbrel {

namespace {

constexpr std::uint32_t bankSelect = 0;

std::uint32_t dataByte(std::uint32_t word, int which) {
    return (word >> (8 * which)) & 0xFF;
}

} // namespace

void ChannelBanks::see(std::uint32_t word) {
    // With the 7-bit mask in choiceOf, this limit keeps index() inside the bit array: at most (128
    // + 127) * 128 + 127 = 32767.
    if (midi::kindOf(word) == midi::controlChange && dataByte(word, 1) == bankSelect &&
        dataByte(word, 2) < 128 && (word >> 24) == 0) {
        banks_[word & 0x0F] = static_cast<std::uint8_t>(dataByte(word, 2));
    }
}

ProgramChoice ChannelBanks::choiceOf(std::uint32_t programChange) const {
    const auto channel = static_cast<int>(programChange & 0x0F);
    return {channel, banks_[static_cast<std::size_t>(channel)],
            static_cast<int>(dataByte(programChange, 1) & 0x7F)};
}

void ReadyPrograms::mark(const ProgramChoice& choice) {
    const std::size_t index = choice.index();
    // Pairs with the acquire in has(): whoever sees the bit also sees everything written before
    // mark(). Index 16389 is bit 5 of element 256.
    bits_[index / 64].fetch_or(std::uint64_t{1} << (index % 64), std::memory_order_release);
}

bool ReadyPrograms::has(const ProgramChoice& choice) const {
    const std::size_t index = choice.index();
    return (bits_[index / 64].load(std::memory_order_acquire) >> (index % 64) & 1U) != 0;
}

} // namespace zumbrel

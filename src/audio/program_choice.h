#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace zumbrel {

// What a program change chooses: the instrument depends on the channel (General MIDI's drum
// channel has kits of its own) and on the bank selected on it before.
struct ProgramChoice {
    int channel = 0;
    int bank = 0;
    int program = 0;

    static constexpr int drumChannel = 9;
    // One number for each distinct choice: the drum channel or any other, bank, program.
    std::size_t index() const {
        return static_cast<std::size_t>(((channel == drumChannel ? 128 : 0) + bank) * 128 +
                                        program);
    }
    static constexpr std::size_t count = 2 * 128 * 128;
};

// The bank each channel has selected, followed from the words that pass: the sending side and
// the render thread each keep one, and see the same words in the same order.
class ChannelBanks {
public:
    // Notes a bank select (controller 0) among the words seen.
    void see(std::uint32_t word);
    // The choice that a program change word makes now; nothing valid when it is not one.
    ProgramChoice choiceOf(std::uint32_t programChange) const;

private:
    std::array<std::uint8_t, 16> banks_{};
};

// Which choices have their instrument's samples in: marked by the loading thread, read by the
// render thread without waiting.
class ReadyPrograms {
public:
    void mark(const ProgramChoice& choice);
    bool has(const ProgramChoice& choice) const;

private:
    std::array<std::atomic<std::uint64_t>, ProgramChoice::count / 64> bits_{};
};

} // namespace zumbrel

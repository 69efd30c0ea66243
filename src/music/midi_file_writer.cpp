#include "music/midi_file_writer.h"

#include "base/replacing_file.h"
#include "music/midi_backend.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace zumbrel {

namespace {

// 500 pulses to the quarter note at 500,000 microseconds per quarter: one pulse a millisecond.
constexpr int pulsesPerQuarter = 500;
constexpr std::array<unsigned char, 6> tempoEvent{0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
constexpr std::array<unsigned char, 3> endOfTrack{0xFF, 0x2F, 0x00};
// The largest delta time a variable-length quantity of four bytes can hold.
constexpr std::int64_t largestDelta = 0x0FFFFFFF;
constexpr const char* tooLong = "the performance is too long for a MIDI file";

// Built in memory in one appending pass, so the cost grows linearly with the messages.
class TrackBytes {
public:
    void appendDelta(std::uint32_t delta) {
        std::array<unsigned char, 4> groups{};
        std::size_t count = 0;
        do {
            groups[count++] = static_cast<unsigned char>(delta & 0x7F);
            delta >>= 7;
        } while (delta != 0);
        while (count > 1) {
            bytes_.push_back(static_cast<char>(groups[--count] | 0x80));
        }
        bytes_.push_back(static_cast<char>(groups[0]));
    }
    void append(std::initializer_list<unsigned char> values) {
        for (const unsigned char value : values) {
            bytes_.push_back(static_cast<char>(value));
        }
    }
    template <std::size_t N> void append(const std::array<unsigned char, N>& values) {
        bytes_.insert(bytes_.end(), values.begin(), values.end());
    }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

void appendBigEndian(std::string& out, std::uint32_t value, int byteCount) {
    for (int shift = 8 * (byteCount - 1); shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

std::string headerChunk() {
    std::string header = "MThd";
    appendBigEndian(header, 6, 4);
    appendBigEndian(header, 0, 2); // format 0: one track
    appendBigEndian(header, 1, 2);
    appendBigEndian(header, pulsesPerQuarter, 2);
    return header;
}

} // namespace

std::string encodeMidiFile(const std::vector<TimedMessage>& messages, std::string& error) {
    // Live messages are stamped with their due times, which a click between two ticks can put
    // slightly out of order; a stable sort keeps the sending order of equal times.
    std::vector<TimedMessage> ordered = messages;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const TimedMessage& a, const TimedMessage& b) { return a.time < b.time; });

    TrackBytes track;
    track.appendDelta(0);
    track.append(tempoEvent);
    std::int64_t previousTime = 0;
    for (const TimedMessage& timed : ordered) {
        const ChannelMessage message = decodeShortMessage(timed.word);
        if (!message.valid) {
            continue;
        }
        const std::int64_t time = std::max<std::int64_t>(timed.time, 0);
        if (time > std::numeric_limits<int>::max() || time - previousTime > largestDelta) {
            error = tooLong;
            return {};
        }
        track.appendDelta(static_cast<std::uint32_t>(time - previousTime));
        previousTime = time;
        if (message.dataBytes == 2) {
            track.append({message.status, message.data1, message.data2});
        } else {
            track.append({message.status, message.data1});
        }
    }
    track.appendDelta(0);
    track.append(endOfTrack);

    if (track.bytes().size() > std::numeric_limits<std::uint32_t>::max()) {
        error = tooLong;
        return {};
    }
    std::string contents = headerChunk() + "MTrk";
    appendBigEndian(contents, static_cast<std::uint32_t>(track.bytes().size()), 4);
    contents += track.bytes();
    return contents;
}

std::string writeMidiFile(const std::vector<TimedMessage>& messages, const std::string& file) {
    std::string error;
    const std::string contents = encodeMidiFile(messages, error);
    if (!error.empty()) {
        return error;
    }
    ReplacingFile out(file);
    return out.commit(contents);
}

} // namespace zumbrel

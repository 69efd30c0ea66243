#include "shells/script/midi_file_writer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <limits>

namespace zumbrel::script {

namespace {

// 500 pulses to the quarter note at 500,000 microseconds per quarter: one pulse a millisecond.
constexpr int pulsesPerQuarter = 500;
constexpr std::array<unsigned char, 6> tempoEvent{0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
constexpr std::array<unsigned char, 3> endOfTrack{0xFF, 0x2F, 0x00};
// The largest delta time a variable-length quantity of four bytes can hold.
constexpr std::int64_t largestDelta = 0x0FFFFFFF;

// The file is built in memory in one pass, appending only, so its cost grows linearly with
// the number of messages. (The MIDI library at hand deletes its events one by one, each
// deletion searching the whole track, which made long sessions take hours.)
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

std::string writeMidiFile(const std::vector<TimedMessage>& messages, const std::string& file) {
    // Messages arrive in time order; a stable sort keeps equal times in sending order otherwise.
    std::vector<TimedMessage> ordered;
    const std::vector<TimedMessage>* inOrder = &messages;
    const auto byTime = [](const TimedMessage& a, const TimedMessage& b) {
        return a.time < b.time;
    };
    if (!std::is_sorted(messages.begin(), messages.end(), byTime)) {
        ordered = messages;
        std::stable_sort(ordered.begin(), ordered.end(), byTime);
        inOrder = &ordered;
    }

    TrackBytes track;
    track.appendDelta(0);
    track.append(tempoEvent);
    std::int64_t previousTime = 0;
    for (const TimedMessage& timed : *inOrder) {
        const ChannelMessage message = decodeShortMessage(timed.word);
        if (!message.valid) {
            continue;
        }
        if (timed.time > std::numeric_limits<int>::max() || timed.time < 0 ||
            timed.time - previousTime > largestDelta) {
            return "the performance is too long for a MIDI file";
        }
        track.appendDelta(static_cast<std::uint32_t>(timed.time - previousTime));
        previousTime = timed.time;
        if (message.dataBytes == 2) {
            track.append({message.status, message.data1, message.data2});
        } else {
            track.append({message.status, message.data1});
        }
    }
    track.appendDelta(0);
    track.append(endOfTrack);

    std::string contents = headerChunk() + "MTrk";
    if (track.bytes().size() > std::numeric_limits<std::uint32_t>::max()) {
        return "the performance is too long for a MIDI file";
    }
    appendBigEndian(contents, static_cast<std::uint32_t>(track.bytes().size()), 4);
    contents += track.bytes();

    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    out.close();
    if (!out) {
        return "cannot write '" + file + "'";
    }
    return {};
}

} // namespace zumbrel::script

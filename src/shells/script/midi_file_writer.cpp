/*
 * Turns timed MIDI words into a format 0 file through libsmf: a tempo event at pulse 0 fixes the
 * time scale, then each valid message is placed at its time in milliseconds. Nothing reaches the
 * disk before the final save, so an earlier error leaves no partial file.
 */
#include "shells/script/midi_file_writer.h"

#include <smf.h>

#include <array>
#include <limits>
#include <memory>

namespace zumbrel::script {

namespace {

// 500 pulses to the quarter note at 500,000 microseconds per quarter: one pulse a millisecond.
constexpr int pulsesPerQuarter = 500;
constexpr std::array<unsigned char, 6> tempoEvent{0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};

struct SmfDeleter {
    void operator()(smf_t* smf) const { smf_delete(smf); }
};

// The -1 tells libsmf that the message has no second data byte, as for a program change.
smf_event_t* channelEvent(const ChannelMessage& message) {
    return smf_event_new_from_bytes(message.status, message.data1,
                                    message.dataBytes == 2 ? message.data2 : -1);
}

} // namespace

std::string writeMidiFile(const std::vector<TimedMessage>& messages, const std::string& file) {
    const std::unique_ptr<smf_t, SmfDeleter> smf(smf_new());
    if (!smf || smf_set_ppqn(smf.get(), pulsesPerQuarter) != 0 ||
        smf_set_format(smf.get(), 0) != 0) {
        return "cannot set up the MIDI file";
    }
    smf_track_t* track = smf_track_new();
    if (track == nullptr) {
        return "cannot set up the MIDI file";
    }
    // From here the track belongs to the file object and is freed with it.
    smf_add_track(smf.get(), track);

    // A copy, because libsmf takes a pointer to non-const data.
    auto tempo = tempoEvent;
    smf_event_t* tempoMeta = smf_event_new_from_pointer(tempo.data(), tempo.size());
    if (tempoMeta == nullptr) {
        return "cannot set up the MIDI file";
    }
    smf_track_add_event_pulses(track, tempoMeta, 0);

    for (const TimedMessage& timed : messages) {
        const ChannelMessage message = decodeShortMessage(timed.word);
        if (!message.valid) {
            continue;
        }
        // Pulses are ints, so the limit is 2,147,483,647 ms, a little under 25 days; checking here
        // keeps the cast below from changing the value.
        if (timed.time > std::numeric_limits<int>::max()) {
            return "the performance is too long for a MIDI file";
        }
        smf_event_t* event = channelEvent(message);
        if (event == nullptr) {
            return "cannot encode a MIDI message";
        }
        smf_track_add_event_pulses(track, event, static_cast<int>(timed.time));
    }
    if (smf_save(smf.get(), file.c_str()) != 0) {
        return "cannot write '" + file + "'";
    }
    return {};
}

} // namespace zumbrel::script

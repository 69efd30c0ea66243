/*
 * Turns note, program and controller requests into packed 32-bit words and passes them to the back
 * end. Voice notes and program changes first have their channel mapped through the chosen voice
 * channels, while the silencing sweep packs its channels directly. Everything leaves through one
 * send step, which drops messages until the output has been opened.
 */
#include "music/midi_out.h"

#include "base/midi_bytes.h"
#include "playfield/number_rules.h"

namespace zumbrel {

namespace {

constexpr std::int32_t noteOnStatus = midi::noteOn;
constexpr std::int32_t noteOffStatus = midi::noteOff;
constexpr std::int32_t controllerStatus = midi::controlChange;
constexpr std::int32_t programChangeStatus = midi::programChange;
constexpr std::int32_t allSoundOff = 120;
constexpr std::int32_t allNotesOff = 123;

// Sums wrap like 32-bit integers: a negative note borrows from the second data byte.
std::uint32_t wrap32(std::int64_t sum) {
    return static_cast<std::uint32_t>(sum);
}

} // namespace

std::int32_t VoiceChannels::wireValue(std::int32_t channel) const {
    if (channel < 1 || channel > voices) {
        // Not a voice, so there is no entry to look up; this check also keeps the index below
        // within the array.
        return channel;
    }
    // Numbers count from 1 but the status byte counts from 0: by default voice 1 has number 2,
    // giving 1 and a note-on status of 0x91.
    return numbers[static_cast<std::size_t>(channel - 1)] - 1;
}

void MidiOut::openMidiOut() {
    backend_.openDefaultOutput();
    // Set only after the back end has been opened, because a non-null handle is what lets messages
    // through.
    midiHandle_ = &backend_;
}

void MidiOut::send(std::uint32_t message) {
    if (midiHandle_ != nullptr) {
        midiHandle_->sendShortMessage(message);
    }
}

std::uint32_t MidiOut::packNote(std::int32_t note, std::int32_t channel, std::int32_t velocity,
                                std::int16_t isOff) {
    const std::int64_t status = (isOff == 0 ? noteOnStatus : noteOffStatus) + std::int64_t{channel};
    const std::int64_t velocityTerm = roundHalfEven(velocity * 256.0 * 256.0);
    // Note 60 on channel value 1 at velocity 100 gives 0x91 + 60 * 256 + 100 * 65536 = 0x643C91.
    return wrap32(status + std::int64_t{note} * 256 + velocityTerm);
}

std::uint32_t MidiOut::packProgramChange(std::int16_t program, std::int16_t channel) {
    // The product is brought into 16 bits before the status is added, so a program above 127 turns
    // negative here.
    const std::int16_t programTerm = toInt16(program * 256);
    const std::int16_t status = toInt16(programChangeStatus + channel);
    return wrap32(std::int64_t{programTerm} + status);
}

std::uint32_t MidiOut::packController(std::int32_t controller, std::int32_t value,
                                      std::int32_t channel) {
    return wrap32(controllerStatus + std::int64_t{channel} + std::int64_t{controller} * 256 +
                  std::int64_t{value} * 65536);
}

void MidiOut::sendNote(std::int32_t note, std::int32_t channel, std::int32_t velocity,
                       std::int16_t isOff) {
    send(packNote(note, voiceChannels_.wireValue(channel), velocity, isOff));
}

void MidiOut::sendProgramChange(std::int16_t program, std::int16_t channel) {
    send(packProgramChange(program, static_cast<std::int16_t>(voiceChannels_.wireValue(channel))));
}

void MidiOut::releaseLastNote(std::int16_t note, std::int16_t channel) {
    sendNote(note, channel, 100, 1);
}

// The sweep's channel values are not a voice's: they go out as they are, so that the sweep
// reaches every channel whichever ones the voices were given.
void MidiOut::silenceAll() {
    // Channel value 16 carries into the status: 0x80 + 16 is 0x90, a note-on with velocity 0,
    // which MIDI treats as a note-off on the first channel. Values 1 to 16 therefore cover all
    // sixteen channels.
    for (std::int32_t channel = 1; channel <= 16; ++channel) {
        for (std::int32_t note = 0; note <= 120; ++note) {
            send(packNote(note, channel, 0, 1));
        }
    }
    for (std::int32_t channel = 0; channel <= 15; ++channel) {
        send(packController(allNotesOff, 0, channel));
        send(packController(allSoundOff, 0, channel));
    }
}

} // namespace zumbrel

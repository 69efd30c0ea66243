/*
 * Splits a packed short message into status and data bytes and checks them; a word that fails
 * keeps its raw bytes but leaves valid false.
 */
#include "music/midi_backend.h"

#include "base/midi_bytes.h"

namespace zumbrel {

ChannelMessage decodeShortMessage(std::uint32_t message) {
    ChannelMessage decoded;
    decoded.status = static_cast<std::uint8_t>(message & 0xFF);
    decoded.data1 = static_cast<std::uint8_t>((message >> 8) & 0xFF);
    decoded.data2 = static_cast<std::uint8_t>((message >> 16) & 0xFF);
    if ((message >> 24) != 0 || decoded.status < midi::lowestStatus ||
        decoded.status >= midi::systemMessages) {
        return decoded;
    }
    const std::uint8_t kind = decoded.kind();
    decoded.dataBytes = (kind == midi::programChange || kind == midi::channelPressure) ? 1 : 2;
    // A message with one data byte must leave the second at zero: 0x05C1 passes as program 5,
    // 0x0105C1 does not.
    if (decoded.data1 > 127 || (decoded.dataBytes == 2 && decoded.data2 > 127) ||
        (decoded.dataBytes == 1 && decoded.data2 != 0)) {
        return decoded;
    }
    decoded.valid = true;
    return decoded;
}

} // namespace zumbrel

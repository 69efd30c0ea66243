#include "music/midi_backend.h"
#include "music/midi_out.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace zumbrel;

TEST(MidiBackendDecode, SplitsChannelMessagesAndRefusesWordsMidiCannotCarry) {
    struct Case {
        std::uint32_t word;
        bool valid;
        std::uint8_t status;
        std::uint8_t data1;
        std::uint8_t data2;
        int dataBytes; // of a valid word
    };
    const Case cases[] = {
        {0x00643C91, true, 0x91, 0x3C, 0x64, 2}, // note-on
        {0x00643C82, true, 0x82, 0x3C, 0x64, 2}, // note-off
        {0x000005C2, true, 0xC2, 0x05, 0x00, 1}, // program change: one data byte
        {0x000040D1, true, 0xD1, 0x40, 0x00, 1}, // channel pressure: one data byte
        {0x00007BB0, true, 0xB0, 0x7B, 0x00, 2}, // controller
        {0x00410091, true, 0x91, 0x00, 0x41, 2}, // a carried note still forms a valid word
        {0x00408291, false, 0x91, 0x82, 0x40, 0},
        {0x003FFF91, false, 0x91, 0xFF, 0x3F, 0},
        {0x00803C91, false, 0x91, 0x3C, 0x80, 0},
        {0x000105C2, false, 0xC2, 0x05, 0x01, 0}, // a second byte after a one-byte status
        {0x01003C91, false, 0x91, 0x3C, 0x00, 0}, // bits above the second data byte
        {0x00003C40, false, 0x40, 0x3C, 0x00, 0}, // no status byte
        {0x000000F8, false, 0xF8, 0x00, 0x00, 0}, // not a channel message
    };
    for (const Case& c : cases) {
        const ChannelMessage decoded = decodeShortMessage(c.word);
        EXPECT_EQ(decoded.valid, c.valid) << std::hex << c.word;
        EXPECT_EQ(decoded.status, c.status) << std::hex << c.word;
        EXPECT_EQ(decoded.data1, c.data1) << std::hex << c.word;
        EXPECT_EQ(decoded.data2, c.data2) << std::hex << c.word;
        if (c.valid) {
            EXPECT_EQ(decoded.dataBytes, c.dataBytes) << std::hex << c.word;
        }
    }
}

TEST(MidiBackendDecode, ProgramAbove127NeverFormsAValidWord) {
    // No caller passes such a program; whatever the packing gives, a back end must refuse it.
    for (std::int16_t program : {128, 200, 255}) {
        EXPECT_FALSE(decodeShortMessage(MidiOut::packProgramChange(program, 1)).valid) << program;
    }
}

// The OSC receiver on packets as they come off the network: each good one hands its request
// over, and each malformed one (bad padding, cut short, a string without its end, a bundle) is
// ignored with one line for each kind of fault, however many come.
#include "osc/osc_input.h"
#include "session/session.h"
#include "session/stepped_clock.h"
#include "support/recording_midi_backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace zumbrel {
namespace {

using Bytes = std::vector<char>;

Bytes padded(std::string text) {
    text.push_back('\0');
    while (text.size() % 4 != 0) {
        text.push_back('\0');
    }
    return {text.begin(), text.end()};
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

Bytes bigEndian(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    return {static_cast<char>(bits >> 24), static_cast<char>(bits >> 16),
            static_cast<char>(bits >> 8), static_cast<char>(bits)};
}

Bytes floatBytes(float value) {
    std::int32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bigEndian(bits);
}

std::size_t lines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class OscReceiverTest : public ::testing::Test {
protected:
    void handle(Bytes packet) {
        receiver.handlePacket(packet.data(), packet.size(), "127.0.0.1", 9000);
    }
    std::vector<OscRequest> taken() {
        std::vector<OscRequest> all;
        while (const auto request = inbox.take()) {
            all.push_back(*request);
        }
        return all;
    }

    std::ostringstream log;
    OscInbox inbox;
    OscReceiver receiver{inbox, log};
};

TEST_F(OscReceiverTest, AGoodPacketHandsItsRequestOverWithItsSender) {
    handle(join({padded("/zumbrel/tempo"), padded(",f"), floatBytes(0.5f)}));
    handle(join({padded("/zumbrel/subscribe"), padded(",i"), bigEndian(9123)}));
    const std::vector<OscRequest> requests = taken();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].kind, OscRequest::Kind::bar);
    EXPECT_DOUBLE_EQ(requests[0].position, 0.5);
    EXPECT_STREQ(requests[0].host.data(), "127.0.0.1");
    EXPECT_EQ(requests[0].port, 9000);
    EXPECT_EQ(requests[1].port, 9123);
    EXPECT_EQ(log.str(), "");
}

TEST_F(OscReceiverTest, MalformedPacketsAreIgnoredWithOneLineForEachKindOfFault) {
    const Bytes good = join({padded("/zumbrel/tempo"), padded(",f"), floatBytes(0.5f)});
    const std::vector<Bytes> malformed{
        {},
        {'/'},
        Bytes(good.begin(), good.end() - 2),                               // an argument cut short
        join({Bytes{'/', 'z', 'u', 'm'}, padded(",f"), floatBytes(0.5f)}), // no end to the path
        join({padded("/zumbrel/tempo"), Bytes{',', 'f', 0}, floatBytes(0.5f)}), // bad padding
        join({padded("/zumbrel/tempo"), padded(",s"), Bytes(3000, 'x')}),   // a string without end
        join({padded("/zumbrel/tempo"), padded(",ffffffffffffffff")}),      // arguments missing
        join({padded("/zumbrel/tempo"), padded(",b"), bigEndian(1 << 30)}), // a blob too long
        join({padded("/zumbrel/tempo"), padded("f")}),                      // no comma
        join({padded("#bundle"), Bytes(8, '\0'), bigEndian(static_cast<std::int32_t>(good.size())),
              good}),
        join({padded("/zumbrel/tempo"), padded(",f"), floatBytes(0.5f), Bytes{1, 2, 3}}),
    };
    for (int round = 0; round < 50; ++round) {
        for (const Bytes& packet : malformed) {
            handle(packet);
        }
        // Wrong addresses, types and ranges in well-formed packets.
        handle(join({padded("/zumbrel/nothing"), padded(",")}));
        handle(join({padded("/zumbrel/tempo"), padded(",s"), padded("fast")}));
        handle(join({padded("/zumbrel/tempo"), padded(",f"), floatBytes(7.0f)}));
        handle(join({padded("/zumbrel/scale"), padded(",s"), padded(std::string(2000, 'x'))}));
    }
    // At most the tail of the cut-short packet with extra bytes may be taken; nothing else.
    for (const OscRequest& request : taken()) {
        EXPECT_EQ(request.kind, OscRequest::Kind::bar);
    }
    // One line each: malformed, bundle, unknown address, wrong arguments, out of range.
    EXPECT_LE(lines(log.str()), 5u) << log.str();
    EXPECT_GE(lines(log.str()), 4u) << log.str();
    EXPECT_NE(log.str().find("malformed"), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("bundle"), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("out of range"), std::string::npos) << log.str();
}

// The session's side: a flood is taken a bounded number at a time, a bar once a run.
TEST(OscInputTest, AFloodIsTakenABoundedNumberAtATimeAndABarOnceARun) {
    std::ostringstream log;
    SteppedClock clock;
    RecordingMidiBackend midi;
    Session session{midi, ZUMBREL_DATA_DIR, clock.source()};
    session.load();
    OscInbox inbox;
    OscReceiver receiver{inbox, log};
    OscInput input{inbox, receiver, VoiceChannels{}, log};
    session.addInput(&input);
    for (std::size_t n = 0; n + 1 < OscInbox::capacity; ++n) {
        Bytes packet = join({padded("/zumbrel/tempo"), padded(",f"),
                             floatBytes(static_cast<float>(n % 100) / 100.0f)});
        receiver.handlePacket(packet.data(), packet.size(), "127.0.0.1", 9000);
    }
    session.runDue(clock.now());
    const ControlMember tempo{ControlId::tempo, -1};
    const double newest =
        static_cast<double>(static_cast<float>((OscInput::requestsPerRun - 1) % 100) / 100.0f);
    EXPECT_EQ(barValueNow(session.form(), tempo), barValueAt(tempo, newest));
    EXPECT_FALSE(inbox.empty());
    while (!inbox.empty()) {
        session.runDue(clock.now());
    }
    session.removeInput(&input);
}

} // namespace
} // namespace zumbrel

// libFuzzer target: arbitrary datagrams as the OSC receiver takes them off the network (liblo
// reads them, the request table checks them), and every request handed over applied to one
// session on the shipped tables, as its thread would. No socket is opened and nothing is sent.
#include "osc/osc_input.h"
#include "session/session.h"
#include "session/stepped_clock.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <vector>

namespace {

struct Harness {
    Harness() {
        session.load();
        session.addInput(&input);
    }
    std::ostringstream log;
    zumbrel::SteppedClock clock;
    zumbrel::NullMidiBackend midi;
    zumbrel::Session session{midi, ZUMBREL_DATA_DIR, clock.source()};
    zumbrel::OscInbox inbox;
    zumbrel::OscReceiver receiver{inbox, log};
    zumbrel::OscInput input{inbox, receiver, zumbrel::VoiceChannels{}, log};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Harness harness;
    // A copy of exactly the input's size, so that a read beyond it is caught.
    std::vector<std::uint8_t> packet(data, data + size);
    harness.receiver.handlePacket(packet.data(), packet.size(), "127.0.0.1", 9000);
    harness.session.runDue(harness.clock.now());
    // The log only grows by a line for each kind of fault.
    if (harness.log.str().size() > 4096) {
        __builtin_trap();
    }
    return 0;
}

// libFuzzer target: the script driver's runner on arbitrary scripts, on the shipped tables,
// with all output discarded. Ticks and waits are bounded per input so that one input stays
// quick; a line the driver refuses is a correct answer. No files are written or read ("png",
// "save" and "open" lines are skipped: the scene reader has a target of its own).
#include "session/session.h"
#include "session/stepped_clock.h"
#include "shells/script/script_line.h"
#include "shells/script/script_midi_backend.h"
#include "shells/script/script_runner.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>

namespace {

// Ticks per input, "ticks" and "wait" together; a wait counts a tick per millisecond, the
// most the fastest tempo can give.
constexpr std::int64_t tickBudget = 2000;

class NullBuffer final : public std::streambuf {
protected:
    int overflow(int character) override { return traits_type::not_eof(character); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

// The lines worth running: those within the tick budget, without file writes. Lines that do
// not parse are kept, since refusing them is part of what is fuzzed.
std::string boundedScript(std::string_view input) {
    std::string kept;
    std::int64_t ticks = 0;
    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos) {
            end = input.size();
        }
        const std::string_view line = input.substr(start, end - start);
        start = end + 1;
        try {
            const auto command = zumbrel::script::parseScriptLine(line);
            if (command && (command->kind == zumbrel::script::CommandKind::Png ||
                            command->kind == zumbrel::script::CommandKind::Save ||
                            command->kind == zumbrel::script::CommandKind::Open)) {
                continue;
            }
            if (command && command->kind == zumbrel::script::CommandKind::Ticks) {
                ticks += command->amount;
            }
            if (command && command->kind == zumbrel::script::CommandKind::Wait) {
                ticks += command->amount;
            }
        } catch (const zumbrel::script::ScriptError&) {
        }
        if (ticks > tickBudget) {
            break;
        }
        kept.append(line);
        kept.push_back('\n');
    }
    return kept;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zumbrel;
    using namespace zumbrel::script;
    NullBuffer nullBuffer;
    std::ostream nowhere(&nullBuffer);
    SteppedClock clock;
    ScriptMidiBackend midi(nowhere, false, clock.source());
    Session session(midi, ZUMBREL_DATA_DIR, clock.source());
    session.load();
    ScriptRunner runner(session, clock, nowhere);
    std::istringstream script(
        boundedScript(std::string_view(reinterpret_cast<const char*>(data), size)));
    runner.run(script);
    return 0;
}

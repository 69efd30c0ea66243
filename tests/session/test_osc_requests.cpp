// The OSC address table and the checks of each message's arguments: a table of messages the
// toy takes, with what each asks, and of messages it ignores, with the kind of fault.
#include "session/osc_requests.h"
#include "session/session.h"
#include "session/stepped_clock.h"
#include "support/recording_midi_backend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>

namespace zumbrel {
namespace {

using Kind = OscRequest::Kind;

// The tag decides how a number is read, as value is a double for each of them: to the tempo,
// f(0.25) is a place along the bar, while i(120) is the interval itself.
OscArgument i(double value) {
    return {'i', value, {}};
}
OscArgument f(double value) {
    return {'f', value, {}};
}
OscArgument s(std::string_view text) {
    return {'s', 0.0, text};
}

// The result of the lookup is dereferenced unchecked, so name must be one the control table knows.
ControlMember named(const std::string& name) {
    return outsideControlNamed(name)->control;
}

TEST(OscAddresses, EachControlHasTheAddressOfItsName) {
    EXPECT_EQ(oscAddress(*outsideControlNamed("voice 2 speed")), "/zumbrel/voice/2/speed");
    EXPECT_EQ(oscAddress(*outsideControlNamed("conductor mode pitch")),
              "/zumbrel/conductor/mode/pitch");
    // Every address leads back to its control, and no two are alike.
    std::set<std::string> seen;
    for (const OutsideControl& control : outsideControls()) {
        const std::string address = oscAddress(control);
        // insert() gives false in second when the address is already in the set, so two controls
        // sharing an address fail here.
        EXPECT_TRUE(seen.insert(address).second) << address;
        const std::vector<OscArgument> none;
        const std::vector<OscArgument> half{f(0.5)};
        // A bar without an argument is refused as wrongArguments, so bars get 0.5, a place any bar
        // has. The other shapes are sent bare, which asks for a press.
        const OscParse parse =
            parseOscMessage(address, control.shape == ControlShape::bar ? half : none);
        // ASSERT rather than EXPECT, because the next line dereferences the request.
        ASSERT_TRUE(parse.request) << address;
        EXPECT_EQ(parse.request->control, control.control) << address;
    }
}

TEST(OscRequests, MessagesTheToyTakesAskWhatTheySay) {
    struct Case {
        std::string address;
        std::vector<OscArgument> arguments;
        Kind kind;
        std::string control;    // empty: none to check
        // -1 can serve as the mark for "not checked" because a bar's positions run from 0 to 1.
        // Position 0.0 is still checked.
        double position = -1.0; // for a bar; -1: not checked
    };
    const ControlMember instrument = named("voice 1 instrument");
    // The same address can ask for different things: a bare start is a press, which flips the
    // state, while start with a 1 is a toggle to a given state. Seed has no state to set, so its
    // 1.0 is still a press. The tag T is OSC's true and carries no data, hence the 0.0 beside it.
    // A whole number for an instrument must land where barPositionOf puts that program.
    const std::vector<Case> cases{
        {"/zumbrel/start", {}, Kind::press, "start"},
        {"/zumbrel/start", {i(1)}, Kind::toggle, "start"},
        {"/zumbrel/start", {{'T', 0.0, {}}}, Kind::toggle, "start"},
        {"/zumbrel/seed", {}, Kind::press, "seed"},
        {"/zumbrel/seed", {f(1.0)}, Kind::press, "seed"},
        {"/zumbrel/tempo", {f(0.25)}, Kind::bar, "tempo", 0.25},
        {"/zumbrel/voice/2/speed", {{'d', 1.0, {}}}, Kind::bar, "voice 2 speed", 1.0},
        {"/zumbrel/voice/1/instrument",
         {i(40)},
         Kind::bar,
         "voice 1 instrument",
         *barPositionOf(instrument, 40)},
        {"/zumbrel/voice/1/instrument",
         {{'h', 0.0, {}}},
         Kind::bar,
         "voice 1 instrument",
         *barPositionOf(instrument, 0)},
        {"/zumbrel/scale", {s("Minor")}, Kind::press, "scale minor"},
        {"/zumbrel/scale/eastern", {}, Kind::press, "scale eastern"},
        {"/zumbrel/conductor/mode", {s("key")}, Kind::press, "conductor mode key"},
        {"/zumbrel/playfield", {i(10), i(20)}, Kind::field, ""},
        {"/zumbrel/playfield/erase", {f(10.7), f(20.2)}, Kind::field, ""},
        {"/zumbrel/undo", {}, Kind::undo, ""},
        {"/zumbrel/redo", {i(1)}, Kind::redo, ""},
        {"/zumbrel/subscribe", {}, Kind::subscribe, ""},
        {"/zumbrel/subscribe", {i(9001)}, Kind::subscribe, ""},
        {"/zumbrel/unsubscribe", {i(9001)}, Kind::unsubscribe, ""},
        {"/zumbrel/state", {}, Kind::state, ""},
    };
    for (const Case& c : cases) {
        const OscParse parse = parseOscMessage(c.address, c.arguments);
        ASSERT_TRUE(parse.request) << c.address;
        EXPECT_EQ(parse.request->kind, c.kind) << c.address;
        // Field, undo, subscription and state requests are about no single control, so their rows
        // leave the name empty.
        if (!c.control.empty()) {
            EXPECT_EQ(parse.request->control, named(c.control)) << c.address;
        }
        if (c.position >= 0.0) {
            EXPECT_DOUBLE_EQ(parse.request->position, c.position) << c.address;
        }
    }
    // Erasing is a field request like drawing and differs by its button. The fraction is cut
    // before scaling: 10.7 becomes pixel 10, and at 15 twips a pixel that is 150, where rounding
    // to 11 would give 165. Likewise 20.2 gives 20 and 300.
    const OscParse erase = parseOscMessage("/zumbrel/playfield/erase", {{f(10.7), f(20.2)}});
    EXPECT_EQ(erase.request->press.button, rightButton);
    EXPECT_EQ(erase.request->press.x, 150.0f); // whole pixels, in twips
    EXPECT_EQ(erase.request->press.y, 300.0f);
    EXPECT_EQ(parseOscMessage("/zumbrel/subscribe", {{i(9001)}}).request->port, 9001);
}

TEST(OscRequests, MessagesTheToyIgnoresSayWhichKindOfFault) {
    struct Case {
        std::string address;
        std::vector<OscArgument> arguments;
        OscFault fault;
    };
    // Comparisons with NaN are false, so a check that only asks "below 0 or above 1" would let it
    // through. It needs a row of its own beside infinity.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // An argument of a type the address doesn't take is wrongArguments; one of the right type with
    // an impossible value is outOfRange. So scale with a 2 is the first, and scale with an unknown
    // word the second. The tempo has both limits tried in both readings: 1.5 and -0.1 as
    // positions, 5 and 301 as intervals. Port 70000 is past the 65535 a port can hold.
    const std::vector<Case> cases{
        {"/zumbrel/nothing", {}, OscFault::unknownAddress},
        {"/zumbrel", {}, OscFault::unknownAddress},
        {"/other/start", {}, OscFault::unknownAddress},
        {"/zumbrel/quit", {}, OscFault::unknownAddress}, // nothing from outside ends the toy
        {"/zumbrel/voice/4/speed", {f(0.5)}, OscFault::unknownAddress},
        {"/zumbrel/voice/0/speed", {f(0.5)}, OscFault::unknownAddress},
        {"/zumbrel/START", {}, OscFault::unknownAddress},
        {"/zumbrel/start/", {}, OscFault::unknownAddress},
        {"/zumbrel/tempo", {}, OscFault::wrongArguments},
        {"/zumbrel/tempo", {s("fast")}, OscFault::wrongArguments},
        {"/zumbrel/tempo", {f(0.5), f(0.5)}, OscFault::wrongArguments},
        {"/zumbrel/tempo", {f(1.5)}, OscFault::outOfRange},
        {"/zumbrel/tempo", {f(-0.1)}, OscFault::outOfRange},
        {"/zumbrel/tempo", {f(nan)}, OscFault::outOfRange},
        {"/zumbrel/tempo", {f(inf)}, OscFault::outOfRange},
        {"/zumbrel/tempo", {i(5)}, OscFault::outOfRange}, // faster than the bar goes
        {"/zumbrel/tempo", {i(301)}, OscFault::outOfRange},
        {"/zumbrel/voice/1/instrument", {i(127)}, OscFault::outOfRange},
        {"/zumbrel/voice/1/instrument", {i(-1)}, OscFault::outOfRange},
        {"/zumbrel/key", {i(13)}, OscFault::outOfRange},
        {"/zumbrel/start", {i(2)}, OscFault::outOfRange},
        {"/zumbrel/start", {s("on")}, OscFault::wrongArguments},
        {"/zumbrel/start", {i(1), i(1)}, OscFault::wrongArguments},
        {"/zumbrel/seed", {i(0)}, OscFault::none}, // a button's release
        {"/zumbrel/undo", {f(0.0)}, OscFault::none},
        {"/zumbrel/undo", {s("x")}, OscFault::wrongArguments},
        {"/zumbrel/scale", {}, OscFault::wrongArguments},
        {"/zumbrel/scale", {i(2)}, OscFault::wrongArguments},
        {"/zumbrel/scale", {s("lydian")}, OscFault::outOfRange},
        {"/zumbrel/scale", {s(std::string(5000, 'x'))}, OscFault::outOfRange},
        {"/zumbrel/playfield", {i(10)}, OscFault::wrongArguments},
        {"/zumbrel/playfield", {i(10), s("y")}, OscFault::wrongArguments},
        {"/zumbrel/playfield", {i(-1), i(10)}, OscFault::outOfRange},
        {"/zumbrel/playfield", {i(100000), i(10)}, OscFault::outOfRange},
        {"/zumbrel/playfield", {f(nan), i(10)}, OscFault::outOfRange},
        {"/zumbrel/subscribe", {i(0)}, OscFault::outOfRange},
        {"/zumbrel/subscribe", {i(70000)}, OscFault::outOfRange},
        {"/zumbrel/subscribe", {f(9000.0)}, OscFault::wrongArguments},
        {"/zumbrel/state", {s("/etc/passwd")}, OscFault::wrongArguments},
    };
    for (const Case& c : cases) {
        const OscParse parse = parseOscMessage(c.address, c.arguments);
        // No request together with OscFault::none means a message that is understood but asks for
        // nothing, such as a button's release. Checking both keeps it apart from a refused one.
        EXPECT_FALSE(parse.request) << c.address;
        EXPECT_EQ(parse.fault, c.fault) << c.address;
    }
}

// Takes a message the whole way, from parsing through actionOf() to the session, so the tests can
// read the effect off the form. The session is built from midi and clock, so it has to be declared
// after them.
class OscActionsTest : public ::testing::Test {
protected:
    OscActionsTest() { session.load(); }
    // A failed ASSERT here returns from run() only, and the calling test goes on. gtest's ASSERT
    // also requires the function to return void.
    void run(const std::string& address, const std::vector<OscArgument>& arguments) {
        const OscParse parse = parseOscMessage(address, arguments);
        ASSERT_TRUE(parse.request) << address;
        // actionOf() sees the form as it is now and may give no action, as a request can already
        // be met. That is not a failure; the session is just left alone.
        if (const std::optional<Action> action = actionOf(*parse.request, session.form())) {
            session.apply(*action);
        }
    }
    SteppedClock clock;
    RecordingMidiBackend midi;
    Session session{midi, ZUMBREL_DATA_DIR, clock.source()};
};

TEST_F(OscActionsTest, AToggleSetToWhatItIsAlreadyStaysSoAndABarTakesItsOwnValue) {
    run("/zumbrel/start", {i(1)});
    EXPECT_TRUE(session.form().timer().enabled);
    // Were the second 1 handled as a press, it would stop the balls again.
    run("/zumbrel/start", {i(1)});
    EXPECT_TRUE(session.form().timer().enabled);
    run("/zumbrel/start", {f(0.0)});
    EXPECT_FALSE(session.form().timer().enabled);

    run("/zumbrel/scale", {s("pentatonic")});
    const int chosen = session.form().selectedScale();
    run("/zumbrel/scale/pentatonic", {i(0)}); // a choice is never set off
    EXPECT_EQ(session.form().selectedScale(), chosen);

    // Each program goes in as a whole number, becomes a bar position and must come back as the
    // same number. A rounding slip on the way would show a neighbouring program in the caption.
    // Voice 3 is inst[2], as the captions count from 0.
    for (const int program : {0, 40, 120}) {
        run("/zumbrel/voice/3/instrument", {i(program)});
        EXPECT_EQ(session.form().captions().inst[2], std::to_string(program));
    }
    run("/zumbrel/tempo", {i(120)});
    EXPECT_EQ(session.form().timer().interval, 120);
}

TEST_F(OscActionsTest, StateHasEveryControlWithAValueAndTheTableEveryAddress) {
    const std::vector<OscValue> values = oscValues(session.form());
    std::size_t withValues = 0;
    for (const OutsideControl& control : outsideControls()) {
        // A button has nothing to report, so it is left out of the expected count.
        withValues += control.shape != ControlShape::button ? 1 : 0;
    }
    EXPECT_EQ(values.size(), withValues);
    const auto table = oscAddressTable();
    for (const OutsideControl& control : outsideControls()) {
        const std::string address = oscAddress(control);
        // Checked in this direction only: the table may also hold rows for addresses that belong
        // to no control, such as undo.
        EXPECT_TRUE(std::any_of(table.begin(), table.end(), [&](const auto& row) {
            return row[0] == address;
        })) << address;
    }
}

} // namespace
} // namespace zumbrel

namespace zumbrel {
namespace {

// The README's table of addresses is the one the program answers to: between its two markers
// it holds exactly what oscAddressTable() gives, row for row (the failure prints the table).
TEST(OscAddresses, TheReadmesTableIsTheProgramsOwn) {
    std::string table = "| address | arguments | what it does |\n| --- | --- | --- |\n";
    for (const auto& row : oscAddressTable()) {
        table += "| `" + row[0] + "` | " + row[1] + " | " + row[2] + " |\n";
    }
    std::ifstream readme(ZUMBREL_README);
    ASSERT_TRUE(readme) << ZUMBREL_README;
    // The extra parentheses around the first iterator keep this from being read as the declaration
    // of a function.
    const std::string text((std::istreambuf_iterator<char>(readme)),
                           std::istreambuf_iterator<char>());
    // The marker includes its line break, so the text compared starts right at the table's header
    // row.
    const std::string begin = "<!-- osc-table -->\n";
    const std::size_t from = text.find(begin);
    const std::size_t to = text.find("<!-- /osc-table -->");
    // Both positions must be real before the arithmetic below, since npos would make nonsense of
    // the start and the length.
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    // The start skips the 19 characters of the opening marker, and the length leaves them out too:
    // with from at 100 and to at 500, it takes 381 characters from 119. The match is exact, down
    // to spaces and the last line break.
    EXPECT_EQ(text.substr(from + begin.size(), to - from - begin.size()), table);
}

} // namespace
} // namespace zumbrel

#pragma once

#include "form/control_names.h"
#include "form/press.h"
#include "session/action.h"
#include "session/control_surface.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zumbrel {

// OSC messages to the toy, without the library that reads them off the network: the address
// of each control under /zumbrel/ (its name with '/' for each space), the arguments each takes,
// and what a message asks for, checked whole before anything is done.

// One argument as the network gave it.
struct OscArgument {
    char type = 'i'; // 'i', 'h', 'f', 'd', 's', 'T', 'F' or anything else
    double number = 0.0;
    std::string_view text;
};

// What a message asks, fixed in size so that it can wait in an inbox.
struct OscRequest {
    enum class Kind : std::uint8_t {
        press,  // a button or a toggle pressed
        toggle, // a toggle set on (value 1) or off (0)
        bar,    // a bar pressed at `position` (0 to 1)
        field,  // a press on the playfield at (x, y) in twips, with `button`
        undo,
        redo,
        subscribe, // the sender (at `port`, or its own) gets every change from now on
        unsubscribe,
        state, // the sender (at `port`, or its own) gets every control's value now
    };
    Kind kind = Kind::press;
    ControlMember control{ControlId::start, -1};
    double position = 0.0;
    bool on = false;
    Press press;
    int port = 0;                // 0: the sender's own
    std::array<char, 64> host{}; // the sender, as the network names it
};

// Why a message was ignored; each kind is said once.
enum class OscFault : std::uint8_t {
    none, // nothing asked (a button's release), nothing wrong
    unknownAddress,
    wrongArguments,
    outOfRange,
    count,
};
std::string_view describe(OscFault fault);

// The request a message makes, or the fault that makes it ignored.
struct OscParse {
    std::optional<OscRequest> request;
    OscFault fault = OscFault::unknownAddress;
};
OscParse parseOscMessage(std::string_view address, std::span<const OscArgument> arguments);

// The address of a control: "/zumbrel/voice/2/speed".
std::string oscAddress(const OutsideControl& control);

// The action a press, a toggle set, a bar, a field press, an undo or a redo makes on the form
// as it is now; none when it changes nothing (a toggle already so).
std::optional<Action> actionOf(const OscRequest& request, const ZumbrelForm& form);

// A value as subscribers receive it: a bar's position 0 to 1, as control_out's level / 127, or
// a toggle's 0 or 1.
struct OscValue {
    std::string address;
    bool isBar = false;
    double position = 0.0;
    int on = 0;
};
// Every control's value now that has one.
std::vector<OscValue> oscValues(const ZumbrelForm& form);

// One line for each address: the address, its arguments, what it does. The README's table.
std::vector<std::array<std::string, 3>> oscAddressTable();

} // namespace zumbrel

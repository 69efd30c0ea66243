/*
 * Turns an OSC message into one request or a fault, and a request into an action on the form as it
 * stands. The parser tries the fixed paths first, then compares the address with that of each
 * outside control, and hands the arguments to the helper for that kind of control. Nothing here
 * changes the form: the caller gets an action to apply. Parsing, the published values and the
 * address table all build control addresses through the same function, so they agree.
 */
#include "session/osc_requests.h"

#include "form/layout.h"
#include "playfield/twips.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace zumbrel {

namespace {

using Kind = OscRequest::Kind;

// The closing slash is part of the prefix: cutting it off "/zumbrel/undo" leaves "undo", and
// "/zumbrel" alone does not match.
constexpr std::string_view root = "/zumbrel/";
// No name the toy knows is longer; a longer text is no name.
constexpr std::size_t longestName = 32;

// 'T' and 'F' do not count as numbers, so only `pressed`, which looks for them itself, accepts
// them.
bool isNumber(const OscArgument& argument) {
    return argument.type == 'i' || argument.type == 'h' || argument.type == 'f' ||
           argument.type == 'd';
}

// For a bar the type changes the meaning: a whole number is the bar's own value, a fractional type
// a place along it.
bool isWhole(const OscArgument& argument) {
    return argument.type == 'i' || argument.type == 'h';
}

// Leaves the request empty. With OscFault::none it stands for a message that is in order but asks
// for nothing, so callers must look at the request and not at the fault alone.
OscParse fault(OscFault why) {
    return {std::nullopt, why};
}

OscParse asks(OscRequest request) {
    return {request, OscFault::none};
}

// The playfield's inner area in pixels, where a press may fall.
int fieldPixels(bool across) {
    // The border comes off after the division into pixels, and the result is an exclusive limit: a
    // side of 100 pixels gives 96, so 95.9 is inside and 96 is not.
    const Rect& rect = controlLayout(ControlId::playfield).rect;
    return (across ? rect.width : rect.height) / twipsPerPixel - 2 * 2;
}

// A press on a button or a toggle: none, or one number (a button's 1 for a press and 0 for its
// release, as control surfaces send them), or a toggle's true or false.
OscParse pressed(const OutsideControl& control, std::span<const OscArgument> arguments) {
    OscRequest request;
    request.control = control.control;
    // Without an argument a toggle is pressed like a button, whatever its state; only an argument
    // makes it a request for a given state.
    if (arguments.empty()) {
        request.kind = Kind::press;
        return asks(request);
    }
    if (arguments.size() != 1) {
        return fault(OscFault::wrongArguments);
    }
    const OscArgument& argument = arguments[0];
    bool on = false;
    if (argument.type == 'T' || argument.type == 'F') {
        on = argument.type == 'T';
    } else if (isNumber(argument)) {
        // NaN fails both comparisons, so without the finite check it would pass the range and
        // count as off.
        if (!std::isfinite(argument.number) || argument.number < 0.0 || argument.number > 1.0) {
            return fault(OscFault::outOfRange);
        }
        // Values between the ends are split at the middle: 0.5 is on, 0.49 is off.
        on = argument.number >= 0.5;
    } else {
        return fault(OscFault::wrongArguments);
    }
    // The wanted state travels with the request, since only `actionOf` sees the form and can tell
    // whether a press is needed to reach it.
    if (control.shape == ControlShape::toggle) {
        request.kind = Kind::toggle;
        request.on = on;
        return asks(request);
    }
    // The release of a button: no request, and no fault to report either.
    if (!on) {
        return fault(OscFault::none);
    }
    request.kind = Kind::press;
    return asks(request);
}

// Sets a bar from one number and always stores a position from 0 to 1, whichever way the number
// was given.
OscParse barSet(const OutsideControl& control, std::span<const OscArgument> arguments) {
    if (arguments.size() != 1 || !isNumber(arguments[0])) {
        return fault(OscFault::wrongArguments);
    }
    const double number = arguments[0].number;
    if (!std::isfinite(number)) {
        return fault(OscFault::outOfRange);
    }
    OscRequest request;
    request.kind = Kind::bar;
    request.control = control.control;
    if (isWhole(arguments[0])) {
        // The control's own scale decides what is in range here, so an integer 1 is the bar's
        // value 1, while a float 1.0 is position 1, the end of the bar.
        const std::optional<double> position = barPositionOf(control.control, number);
        if (!position) {
            return fault(OscFault::outOfRange);
        }
        request.position = *position;
    } else {
        if (number < 0.0 || number > 1.0) {
            return fault(OscFault::outOfRange);
        }
        request.position = number;
    }
    return asks(request);
}

// A member chosen by its caption: "/zumbrel/scale s major".
OscParse chosen(std::string_view prefix, std::span<const OscArgument> arguments) {
    if (arguments.size() != 1 || arguments[0].type != 's') {
        return fault(OscFault::wrongArguments);
    }
    std::string_view text = arguments[0].text;
    // Checked before the text is copied, so an overlong one from the network costs no allocation.
    // The prefix does not count towards the limit.
    if (text.size() > longestName) {
        return fault(OscFault::outOfRange);
    }
    // Builds the control's full name: prefix "scale" and text "Major" give "scale major".
    std::string name(prefix);
    name += ' ';
    for (const char c : text) {
        // std::tolower is undefined for negative values, which a plain char above 127 can be;
        // hence the cast to unsigned char first.
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const OutsideControl* control = outsideControlNamed(name);
    // A caption nobody has is a bad value, not a bad argument: its type was right.
    if (control == nullptr) {
        return fault(OscFault::outOfRange);
    }
    OscRequest request;
    // A press and not a toggle, so `actionOf` makes the action without comparing it with the
    // present choice.
    request.kind = Kind::press;
    request.control = control->control;
    return asks(request);
}

// Takes exactly x and y, in pixels of the field's inner area; the button tells drawing from
// erasing.
OscParse fieldPress(std::int16_t button, std::span<const OscArgument> arguments) {
    if (arguments.size() != 2 || !isNumber(arguments[0]) || !isNumber(arguments[1])) {
        return fault(OscFault::wrongArguments);
    }
    const double x = arguments[0].number;
    const double y = arguments[1].number;
    // Checked before rounding down: -0.5 is refused here and never becomes pixel -1, and the upper
    // limits themselves are already outside.
    if (!std::isfinite(x) || !std::isfinite(y) || x < 0.0 || y < 0.0 || x >= fieldPixels(true) ||
        y >= fieldPixels(false)) {
        return fault(OscFault::outOfRange);
    }
    OscRequest request;
    request.kind = Kind::field;
    request.control = {ControlId::playfield, -1};
    // Whole pixels, as the mouse presses them.
    request.press = {button, static_cast<float>(std::floor(x) * twipsPerPixel),
                     static_cast<float>(std::floor(y) * twipsPerPixel)};
    return asks(request);
}

// Shared by the requests that name where answers go. Without an argument the port stays 0, which
// stands for the sender's own.
OscParse reply(Kind kind, std::span<const OscArgument> arguments) {
    OscRequest request;
    request.kind = kind;
    if (arguments.empty()) {
        return asks(request);
    }
    if (arguments.size() != 1 || !isWhole(arguments[0])) {
        return fault(OscFault::wrongArguments);
    }
    // The range is tested on the double, because converting one that does not fit an int is
    // undefined. A given 0 is refused, so it cannot be mistaken for the default.
    if (arguments[0].number < 1.0 || arguments[0].number > 65535.0) {
        return fault(OscFault::outOfRange);
    }
    request.port = static_cast<int>(arguments[0].number);
    return asks(request);
}

// For commands that take no value, though a control surface's number is accepted as well.
OscParse noArguments(Kind kind, std::span<const OscArgument> arguments) {
    // A button of a control surface sends 1 on its press and 0 on its release.
    if (arguments.size() == 1 && isNumber(arguments[0])) {
        // Written as a negation so that NaN, for which both comparisons are false, is refused too.
        if (!(arguments[0].number >= 0.0 && arguments[0].number <= 1.0)) {
            return fault(OscFault::outOfRange);
        }
        // Without this, one push of a button would undo twice, on the press and again on the
        // release.
        if (arguments[0].number < 0.5) {
            return fault(OscFault::none);
        }
    } else if (!arguments.empty()) {
        return fault(OscFault::wrongArguments);
    }
    OscRequest request;
    request.kind = kind;
    return asks(request);
}

} // namespace

std::string_view describe(OscFault fault) {
    switch (fault) {
    case OscFault::none:
        return "nothing";
    case OscFault::unknownAddress:
        return "an address the toy does not know";
    case OscFault::wrongArguments:
        return "arguments of the wrong number or type";
    case OscFault::outOfRange:
        return "a value out of range";
    case OscFault::count:
        break;
    }
    // Reached by `count`, which is no real fault, and by a value outside the enumeration.
    return "a fault";
}

// The name "voice 2 speed" becomes "/zumbrel/voice/2/speed".
std::string oscAddress(const OutsideControl& control) {
    std::string address(root);
    for (const char c : control.name) {
        address += c == ' ' ? '/' : c;
    }
    return address;
}

// The fixed paths are tried before the controls, so a control whose address equals one of them
// would never be reached.
OscParse parseOscMessage(std::string_view address, std::span<const OscArgument> arguments) {
    if (!address.starts_with(root)) {
        return fault(OscFault::unknownAddress);
    }
    const std::string_view path = address.substr(root.size());
    if (path == "undo") {
        return noArguments(Kind::undo, arguments);
    }
    if (path == "redo") {
        return noArguments(Kind::redo, arguments);
    }
    if (path == "subscribe") {
        return reply(Kind::subscribe, arguments);
    }
    if (path == "unsubscribe") {
        return reply(Kind::unsubscribe, arguments);
    }
    if (path == "state") {
        return reply(Kind::state, arguments);
    }
    if (path == "playfield") {
        return fieldPress(leftButton, arguments);
    }
    if (path == "playfield/erase") {
        return fieldPress(rightButton, arguments);
    }
    // Here the caption comes as the argument; an address that spells out the member, as in
    // "scale/major", is left to the loop below.
    if (path == "scale") {
        return chosen("scale", arguments);
    }
    if (path == "conductor/mode") {
        return chosen("conductor mode", arguments);
    }
    for (const OutsideControl& control : outsideControls()) {
        if (oscAddress(control) != address) {
            continue;
        }
        // Buttons and toggles share `pressed`, which tells them apart by shape.
        return control.shape == ControlShape::bar ? barSet(control, arguments)
                                                  : pressed(control, arguments);
    }
    return fault(OscFault::unknownAddress);
}

std::optional<Action> actionOf(const OscRequest& request, const ZumbrelForm& form) {
    switch (request.kind) {
    case Kind::press:
        return buttonAction(request.control);
    case Kind::toggle:
        // A scale or a mode set off leaves the choice as it is: one of them is always chosen.
        if (!request.on && (request.control.id == ControlId::scale ||
                            request.control.id == ControlId::conductorMode)) {
            return std::nullopt;
        }
        // A control without a level counts as off. `buttonAction` is not told which state is
        // wanted, so a toggle already there must yield no action.
        if ((controlLevel(form, request.control).value_or(0) > 0) == request.on) {
            return std::nullopt;
        }
        return buttonAction(request.control);
    case Kind::bar:
        return barAction(request.control, request.position);
    case Kind::field:
        return Action::mouseDown(ControlId::playfield, -1, request.press);
    case Kind::undo:
        return Action::undo();
    case Kind::redo:
        return Action::redo();
    // These concern the sender and not the form, so they make no action.
    case Kind::subscribe:
    case Kind::unsubscribe:
    case Kind::state:
        break;
    }
    return std::nullopt;
}

std::vector<OscValue> oscValues(const ZumbrelForm& form) {
    std::vector<OscValue> values;
    for (const OutsideControl& control : outsideControls()) {
        const std::optional<int> level = controlLevel(form, control.control);
        // Controls without a level are left out, so the result can be shorter than the list of
        // controls.
        if (!level) {
            continue;
        }
        OscValue value;
        value.address = oscAddress(control);
        value.isBar = control.shape == ControlShape::bar;
        // Divides as double: level 127 gives 1.0 and 64 about 0.504, where integers would give 0.
        value.position = *level / 127.0;
        // Filled in for bars too; `isBar` tells the reader which of the two values counts.
        value.on = *level > 0 ? 1 : 0;
        values.push_back(std::move(value));
    }
    return values;
}

std::vector<std::array<std::string, 3>> oscAddressTable() {
    std::vector<std::array<std::string, 3>> table;
    for (const OutsideControl& control : outsideControls()) {
        switch (control.shape) {
        case ControlShape::bar: {
            // The limits shown are the bar's values at its two ends, with any fraction cut off by
            // the cast.
            const auto low = static_cast<long>(barValueAt(control.control, 0.0));
            const auto high = static_cast<long>(barValueAt(control.control, 1.0));
            table.push_back({oscAddress(control), "f or i",
                             "the bar at 0 to 1 along it, or at its value " + std::to_string(low) +
                                 " to " + std::to_string(high)});
            break;
        }
        case ControlShape::toggle:
            table.push_back(
                {oscAddress(control), "none, or 0/1 or F/T", "a click, or set off or on"});
            break;
        case ControlShape::button:
            table.push_back({oscAddress(control), "none, or 1", "a click (0 does nothing)"});
            break;
        }
    }
    // The rows from here on are written by hand and match the fixed paths in `parseOscMessage`; a
    // path added there needs its row here.
    table.push_back({"/zumbrel/scale", "s", "choose the scale by its caption (major, ...)"});
    table.push_back({"/zumbrel/conductor/mode", "s", "choose the conductor's mode by its caption"});
    table.push_back({"/zumbrel/playfield", "x y (i or f)",
                     "a left press at a pixel of the field: draws a block"});
    table.push_back({"/zumbrel/playfield/erase", "x y (i or f)",
                     "a right press at a pixel of the field: erases a box"});
    table.push_back({"/zumbrel/undo", "none, or 1", "undo the last edit of the blocks"});
    table.push_back({"/zumbrel/redo", "none, or 1", "redo it"});
    table.push_back({"/zumbrel/subscribe", "none, or i port",
                     "send every change of a value, and every note, to the sender (or its port)"});
    table.push_back({"/zumbrel/unsubscribe", "none, or i port", "stop sending them"});
    table.push_back({"/zumbrel/state", "none, or i port",
                     "send every control's value now to the sender (or its port)"});
    return table;
}

} // namespace zumbrel

#pragma once

#include "form/control_names.h"
#include "form/form.h"
#include "session/action.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zumbrel {

// The controls as a knob, a pad or a network message reaches them: every control that takes a
// click or a press, but the playfield, named by what it is. A knob on a bar becomes a press at
// the place on the bar that the knob's position gives, as the mouse would press there; a pad
// on a button becomes its click. So whatever comes from outside is an Action like a click, and
// is journalled and played back as one.

enum class ControlShape {
    bar,    // pressed at a place along it: speed, instrument, volume, tempo, key, offset, ...
    toggle, // a button with a state that shows: Start/Stop, Solo, Chord, a scale, a mode
    button, // a button that only acts: Seed, Clear, Silence, ...
};

struct OutsideControl {
    ControlMember control;
    ControlShape shape;
    // The name that bindings and network addresses use: "start", "voice 2 speed",
    // "scale major", "conductor mode pitch".
    std::string name;
};

// Every control reachable from outside, in the order of the ids and their members.
std::span<const OutsideControl> outsideControls();
const OutsideControl* outsideControl(ControlMember control);
const OutsideControl* outsideControlNamed(std::string_view name);

// A bar's values: what a press at a fraction f of the bar's length (from its left, or from its
// top for an upright bar) sets, before the handler's rounding: first + f * span.
struct BarScale {
    bool upright = false;
    double first = 0.0;
    double span = 0.0;
    enum class Rounding { none, down, nearest } rounding = Rounding::none;
};

std::optional<BarScale> barScaleOf(ControlId id);
// How far along a bar's inner area the mouse can press, in twips: from its first pixel to its
// last. A knob at 127 presses the last pixel, as the mouse at that end would.
float barReach(ControlMember control);
// The press at `position` (0 to 1, clamped) of the bar's reach: 0 at its left end, or at the
// bottom of an upright bar, whose top is its high end as a fader's is.
Press barPress(ControlMember control, double position);
// The bar's value (in its own unit: a program, a volume, an interval in ms, a shift in
// semitones, a speed in twips per tick) at each end of its reach, as the handler sets it.
double barValueAt(ControlMember control, double position);
// The position (0 to 1) whose press sets `value`, or none for a value outside the bar's range
// (the values between its two ends).
std::optional<double> barPositionOf(ControlMember control, double value);

// The action a controller value (0-127) on a bar makes: a press at value/127 of its reach.
Action barAction(ControlMember control, double position);
// The action of a press on a button or a toggle: its click, or a left press where the control
// takes presses (the instrument number, the volume label).
Action buttonAction(ControlMember control);

// The bar's value now, in its own unit, as the form holds it.
double barValueNow(const ZumbrelForm& form, ControlMember control);
// What a controller shows for the control now, 0 to 127: for a bar, the controller value whose
// press sets the bar's value now (the inverse of barAction); for a toggle, 127 when on and 0
// when off; none for a button, which has no state.
std::optional<int> controlLevel(const ZumbrelForm& form, ControlMember control);

} // namespace zumbrel

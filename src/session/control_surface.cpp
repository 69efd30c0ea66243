/*
 * Lets a knob, key or message from outside work the form's controls as a mouse would. The list of
 * controls is made once from the control names and the routing table. For a bar, a position from 0
 * to 1 becomes a press at a place on it, and the value follows from the scale in barScaleOf; the
 * way back from a value to a position is tested by working out the value of that press. The form
 * is read here and not changed: what comes out is an Action for the caller to apply, or a level
 * from 0 to 127 that shows the present state.
 */
#include "session/control_surface.h"

#include "form/layout.h"
#include "playfield/number_rules.h"
#include "playfield/twips.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace zumbrel {

namespace {

using Rounding = BarScale::Rounding;

// The sunken frame of a picture box, on each side of its inner area.
constexpr int barFrameTwips = 2 * twipsPerPixel;

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    // tolower is undefined for negative values other than EOF, which a plain char above 127 can
    // be, so the characters pass through as unsigned.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Toggles are named here and bars are recognised by having a scale; whatever remains is a button.
// A new toggle also needs its case in controlLevel, or it shows no level.
ControlShape shapeOf(ControlId id) {
    switch (id) {
    case ControlId::start:
    case ControlId::voiceSolo:
    case ControlId::voiceChord:
    case ControlId::scale:
    case ControlId::conductorMode:
        return ControlShape::toggle;
    default:
        return barScaleOf(id) ? ControlShape::bar : ControlShape::button;
    }
}

// Controls with neither a click nor a press route are left out too. A single control gets member
// -1, as routeOf expects, and the others are listed once for each member.
std::vector<OutsideControl> makeOutsideControls() {
    std::vector<OutsideControl> controls;
    for (const ControlNames& names : zumbrel::controlNames()) {
        // The playfield takes presses at a point, which no knob gives; "Bye bye" ends the
        // program and writes the autosave, which nothing from outside may.
        if (names.id == ControlId::playfield || names.id == ControlId::quit ||
            (findRoute(names.id, ControlEvent::Click) == nullptr &&
             findRoute(names.id, ControlEvent::MouseDown) == nullptr)) {
            continue;
        }
        const ControlShape shape = shapeOf(names.id);
        switch (names.members) {
        case MemberNaming::single:
            controls.push_back({{names.id, -1}, shape, std::string(names.name)});
            break;
        case MemberNaming::perVoice:
            for (int voice = 0; voice < memberCount(names.id); ++voice) {
                controls.push_back({{names.id, voice}, shape, controlName(names.id, voice)});
            }
            break;
        case MemberNaming::indexed:
            // Each member by its caption: "scale major", "conductor mode pitch".
            for (int index = 0; index < memberCount(names.id); ++index) {
                controls.push_back({{names.id, index},
                                    shape,
                                    std::string(names.name) + ' ' +
                                        lowerCase(controlLayout(names.id, index).caption)});
            }
            break;
        }
    }
    return controls;
}

// Rounding down turns 63.9 into 63, as a handler that cuts off the fraction does.
double rounded(const BarScale& scale, double value) {
    switch (scale.rounding) {
    case Rounding::down:
        return std::floor(value);
    case Rounding::nearest:
        return roundHalfEven(value);
    case Rounding::none:
        break;
    }
    return value;
}

// The bar functions below get their scale here, so a control that is no bar ends in
// invalid_argument rather than in a made-up value.
BarScale scaleOf(ControlMember control) {
    const std::optional<BarScale> scale = barScaleOf(control.id);
    if (!scale) {
        throw std::invalid_argument(controlName(control.id) + " is no bar");
    }
    return *scale;
}

// The bar's whole length as its handler measures a press against it.
float barLength(ControlMember control) {
    const Rect& rect = controlLayout(control.id, control.member).rect;
    return static_cast<float>(scaleOf(control).upright ? rect.height : rect.width);
}

// The position on the bar's reach (0 to 1) of a place a fraction of its length along it.
double positionOfFraction(ControlMember control, double fraction) {
    // Values are measured along the whole length, but positions along the shorter reach. On a bar
    // 105 pixels long with a reach of 100, the fraction 0.5 lies at 52.5 / 100 = 0.525. Fractions
    // near the end give more than 1, which the callers clamp.
    const double along = fraction * barLength(control) / barReach(control);
    return scaleOf(control).upright ? 1.0 - along : along;
}

} // namespace

std::span<const OutsideControl> outsideControls() {
    // Built on the first call and left unchanged after it, so the span, and the pointers that the
    // two lookups return, stay valid while the program runs.
    static const std::vector<OutsideControl> controls = makeOutsideControls();
    return controls;
}

const OutsideControl* outsideControl(ControlMember control) {
    for (const OutsideControl& outside : outsideControls()) {
        if (outside.control == control) {
            return &outside;
        }
    }
    return nullptr;
}

const OutsideControl* outsideControlNamed(std::string_view name) {
    for (const OutsideControl& outside : outsideControls()) {
        if (outside.name == name) {
            return &outside;
        }
    }
    return nullptr;
}

// The same sums as the handlers (voice_controls.cpp, global_controls.cpp, transport.cpp).
std::optional<BarScale> barScaleOf(ControlId id) {
    // A scale holds whether the bar is upright, the value at its start, the span over its whole
    // length and the rounding. A negative span falls along the bar: the tempo starts at 300 and
    // heads for 0, the key at 12 and heads for -12. A new bar needs a case here and one in
    // barValueNow.
    switch (id) {
    case ControlId::voiceSpeed:
    case ControlId::conductorSpeed:
        return BarScale{false, 5.0, 120.0, Rounding::nearest};
    case ControlId::voiceInstrument:
    case ControlId::voiceVolume:
        return BarScale{false, 0.0, 127.0, Rounding::down};
    case ControlId::tempo:
        return BarScale{false, 300.0, -300.0, Rounding::nearest};
    case ControlId::key:
    case ControlId::offset:
        return BarScale{true, 12.0, -24.0, Rounding::nearest};
    default:
        return std::nullopt;
    }
}

float barReach(ControlMember control) {
    // The frame takes two pixels on either side and one more comes off, five in all, so a bar of
    // 105 pixels can be pressed from 0 to 100.
    return barLength(control) - static_cast<float>(2 * barFrameTwips + twipsPerPixel);
}

Press barPress(ControlMember control, double position) {
    // An upright bar's top is its high end, as a fader's is.
    const double clamped = std::clamp(position, 0.0, 1.0);
    const bool upright = scaleOf(control).upright;
    // Position 1 on an upright bar gives 0, its top, where the scale starts at its highest value;
    // position 0 gives the full reach.
    const auto along = static_cast<float>((upright ? 1.0 - clamped : clamped) * barReach(control));
    return upright ? Press{leftButton, 0.0f, along} : Press{leftButton, along, 0.0f};
}

double barValueAt(ControlMember control, double position) {
    const BarScale scale = scaleOf(control);
    // Going through barPress applies the same clamping and narrowing to float as the real press
    // gets.
    const Press press = barPress(control, position);
    const double along = scale.upright ? press.y : press.x;
    // Divided by the whole length and not the reach, so the last stretch of the scale cannot be
    // pressed: on a bar of 105 pixels the volume ends at 127 * 100 / 105 = 120.95, rounded down to
    // 120.
    return rounded(scale, scale.first + scale.span * along / barLength(control));
}

std::optional<double> barPositionOf(ControlMember control, double value) {
    const BarScale scale = scaleOf(control);
    // The middle of the stretch of the bar that gives this value.
    const double middle = scale.rounding == Rounding::down ? value + 0.5 : value;
    const double position =
        std::clamp(positionOfFraction(control, (middle - scale.first) / scale.span), 0.0, 1.0);
    // Clamping moves a value beyond the reach to the end of the bar, where a press gives a
    // different value. Pressing in theory and comparing catches that, and the caller gets nothing
    // instead of a near miss.
    if (barValueAt(control, position) != rounded(scale, value)) {
        return std::nullopt;
    }
    return position;
}

Action barAction(ControlMember control, double position) {
    return Action::mouseDown(control.id, control.member, barPress(control, position));
}

Action buttonAction(ControlMember control) {
    // A click is preferred where the routing table has one; otherwise the control is pressed with
    // a default Press.
    if (findRoute(control.id, ControlEvent::Click) != nullptr) {
        return Action::click(control.id, control.member);
    }
    return Action::mouseDown(control.id, control.member, Press{});
}

double barValueNow(const ZumbrelForm& form, ControlMember control) {
    // A single control's member is -1, which becomes 0 to keep the index valid. Voices are counted
    // from 1 and captions from 0, so member 2 reads voice(3) but inst.at(2).
    const int voice = std::max(control.member, 0);
    switch (control.id) {
    case ControlId::voiceSpeed:
        return form.voice(voice + 1).speedX;
    case ControlId::conductorSpeed:
        return form.conductor().speedX;
    case ControlId::voiceInstrument:
        return readInstrumentCaption(form.captions().inst.at(static_cast<std::size_t>(voice)));
    case ControlId::voiceVolume:
        return form.voice(voice + 1).volume;
    case ControlId::tempo:
        return form.timer().interval;
    case ControlId::key:
        return form.music().keyBarShift;
    case ControlId::offset:
        return form.music().offsetBarShift;
    default:
        throw std::invalid_argument(controlName(control.id) + " is no bar");
    }
}

std::optional<int> controlLevel(const ZumbrelForm& form, ControlMember control) {
    const int voice = std::max(control.member, 0);
    // A control that is not in the outside list is treated as a button, which has no state to
    // show.
    switch (outsideControl(control) != nullptr ? outsideControl(control)->shape
                                               : ControlShape::button) {
    case ControlShape::button:
        return std::nullopt;
    case ControlShape::toggle:
        switch (control.id) {
        case ControlId::start:
            return form.timer().enabled ? 127 : 0;
        case ControlId::voiceSolo:
            return form.voice(voice + 1).solo != 0 ? 127 : 0;
        case ControlId::voiceChord:
            return form.voice(voice + 1).chordMode != 0 ? 127 : 0;
        case ControlId::scale:
            // The members of a group are compared with the one selected, so choosing another scale
            // turns one member's level to 127 and the former one's to 0.
            return form.selectedScale() == control.member ? 127 : 0;
        case ControlId::conductorMode:
            return static_cast<int>(form.music().conductorMode) == control.member ? 127 : 0;
        default:
            return std::nullopt;
        }
    case ControlShape::bar:
        break;
    }
    const BarScale scale = scaleOf(control);
    const double value = barValueNow(form, control);
    // With rounding down, a volume of 64 covers 64 up to 65, so the middle, 64.5, is aimed at. The
    // edge itself could slip to 63 through a tiny rounding error.
    const double middle = scale.rounding == Rounding::down ? value + 0.5 : value;
    const double position = positionOfFraction(control, (middle - scale.first) / scale.span);
    const int nearest = std::clamp(static_cast<int>(std::lround(position * 127.0)), 0, 127);
    // The controller value nearest the bar's place whose press sets this very value; a value
    // no press gives (a fade to the top) shows at the nearest end.
    for (int distance = 0; distance <= 2; ++distance) {
        // Tries the nearest level, then one and two steps away, the lower one first. The exact
        // comparison works because the bars' scales round to whole numbers.
        for (const int level : {nearest - distance, nearest + distance}) {
            if (level >= 0 && level <= 127 && barValueAt(control, level / 127.0) == value) {
                return level;
            }
        }
    }
    return nearest;
}

} // namespace zumbrel

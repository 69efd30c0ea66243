/*
 * Ties each control id to a readable name and to the name kept in stored files, through a single
 * table that the functions here read. Lookups by id index the table directly, while lookups by
 * either name scan it and return nothing when no row fits. controlName puts a voice's number into
 * the readable name and controlNamed takes it out again, accepting only the voices that the layout
 * has.
 */
#include "form/control_names.h"

#include "form/layout.h"

#include <array>
#include <charconv>

namespace zumbrel {

namespace {

using enum ControlId;
using enum MemberNaming;

// Rows that give no naming keep the default, single.
constexpr std::array<ControlNames, 30> names{{
    {playfield, "playfield", "Picture1"},
    {intro, "intro", "Label2"},
    {start, "start", "Command1"},
    {clear, "clear", "Command2"},
    {border, "border", "Command4"},
    {seed, "seed", "Command8"},
    {silence, "silence", "Command5"},
    {tempo, "tempo", "Picture12"},
    {quit, "quit", "Command10"},
    {voiceSpeed, "voice speed", "Picture2", perVoice},
    {voiceInstrument, "voice instrument", "Picture3", perVoice},
    {voiceInstrumentStep, "voice instrument step", "Inst", perVoice},
    {voiceVolume, "voice volume", "Picture4", perVoice},
    {voiceFade, "voice fade", "vol", perVoice},
    {voiceSolo, "voice solo", "Command3", perVoice},
    {voiceChord, "voice chord", "Command7", perVoice},
    {scale, "scale", "option1", indexed},
    {key, "key", "Picture5"},
    {offset, "offset", "Picture6"},
    {offsetReset, "offset reset", "Command9"},
    {conductorMode, "conductor mode", "Command6", indexed},
    {conductorSpeed, "conductor speed", "Picture7"},
    {keyShown, "key shown", "trans"},
    {offsetShown, "offset shown", "off"},
    {spareText, "spare text", "Text3"},
    {masterVolumeBox, "master volume box", "Picture9"},
    {masterVolume, "master volume", "MVol"},
    {blank1, "blank 1", "Picture8"},
    {blank2, "blank 2", "Picture10"},
    {blank3, "blank 3", "Picture11"},
}};

// namesOf uses the id as an index, so a row out of place would give a control another one's names.
// A row moved, doubled or dropped stops the build here.
constexpr bool inIdOrder() {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (static_cast<std::size_t>(names[i].id) != i) {
            return false;
        }
    }
    return true;
}
static_assert(inIdOrder(), "the table lists the controls in the order of their ids");

} // namespace

std::span<const ControlNames> controlNames() {
    return names;
}

const ControlNames& namesOf(ControlId id) {
    return names[static_cast<std::size_t>(id)];
}

std::string_view formName(ControlId id) {
    return namesOf(id).formName;
}

std::optional<ControlId> controlOfFormName(std::string_view formName) {
    for (const ControlNames& control : names) {
        if (control.formName == formName) {
            return control.id;
        }
    }
    return std::nullopt;
}

std::string controlName(ControlId id, int member) {
    const ControlNames& control = namesOf(id);
    // An indexed control never shows its index: member 3 of scale is still "scale".
    if (control.members != perVoice || member < 0) {
        return std::string(control.name);
    }
    // The space stays with the second part: "voice speed" with member 1 is cut into "voice" and "
    // speed" and comes out as "voice 2 speed".
    const std::size_t space = control.name.find(' ');
    return std::string(control.name.substr(0, space)) + ' ' + std::to_string(member + 1) +
           std::string(control.name.substr(space));
}

std::optional<ControlMember> controlNamed(std::string_view name) {
    for (const ControlNames& control : names) {
        if (control.members != perVoice) {
            if (control.name == name) {
                return ControlMember{control.id, -1};
            }
            continue;
        }
        // "voice 2 speed": the first word, the voice's number, the rest.
        const std::size_t space = control.name.find(' ');
        const std::string_view first = control.name.substr(0, space + 1);
        const std::string_view rest = control.name.substr(space);
        // Exactly one character is left for the number, so "voice 2 instrument step" cannot match
        // the row "voice instrument", and "voice speed" without a number matches nothing.
        if (name.size() != first.size() + 1 + rest.size() || !name.starts_with(first) ||
            !name.ends_with(rest)) {
            continue;
        }
        int voice = 0;
        const char* digit = name.data() + first.size();
        // A letter fails the parse, and 0 or a number past the laid-out voices is refused; "voice
        // 2 speed" reads 2 and gives member 1.
        if (std::from_chars(digit, digit + 1, voice).ec == std::errc{} && voice >= 1 &&
            voice <= memberCount(control.id)) {
            return ControlMember{control.id, voice - 1};
        }
    }
    return std::nullopt;
}

} // namespace zumbrel

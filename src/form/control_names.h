#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zumbrel {

// Every control of the window, named by what it is. The code names controls by these ids; the
// original form's names ("Command1", "Picture12") stay only where stored files need them:
// scene files, journals and script lines already written read exactly as before.
enum class ControlId : std::uint8_t {
    // The playfield and what lies on it.
    playfield,
    intro,
    // Transport and tools.
    start,
    clear,
    border,
    seed,
    silence,
    tempo,
    quit,
    // Each voice's row: a member for each voice.
    voiceSpeed,
    voiceInstrument,
    voiceInstrumentStep,
    voiceVolume,
    voiceFade,
    voiceSolo,
    voiceChord,
    // The music as a whole.
    scale,
    key,
    offset,
    offsetReset,
    conductorMode,
    conductorSpeed,
    // Shown only: they take no clicks.
    keyShown,
    offsetShown,
    spareText,
    masterVolumeBox,
    masterVolume,
    blank1,
    blank2,
    blank3,
};

// How the members of a control are named.
enum class MemberNaming {
    single,   // no members
    perVoice, // one a voice: "voice 2 speed" is member 1 of `voice speed`
    indexed,  // members chosen by their index after the name: "scale 3"
};

struct ControlNames {
    ControlId id;
    // Words from the most general to the most particular, so that each becomes a level of an
    // address; a control of each voice has the voice's number after its first word.
    std::string_view name;
    std::string_view formName; // the original form's name, kept in stored files
    MemberNaming members = MemberNaming::single;
};

// The one table of control names, in the order of the ids.
std::span<const ControlNames> controlNames();
const ControlNames& namesOf(ControlId id);

// The control's original form name; what scene files, journals and script lines say.
std::string_view formName(ControlId id);
// The control with that original form name.
std::optional<ControlId> controlOfFormName(std::string_view formName);

// A control and one of its members (-1 for a single control or for a whole control array).
struct ControlMember {
    ControlId id;
    int member = -1;

    bool operator==(const ControlMember&) const = default;
};

// The name of a control or of one of its members: "start", "voice 2 speed", "scale".
std::string controlName(ControlId id, int member = -1);
// The control a name names: a whole control ("scale") or a voice's member ("voice 2 speed").
std::optional<ControlMember> controlNamed(std::string_view name);

} // namespace zumbrel

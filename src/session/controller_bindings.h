#pragma once

#include "form/control_names.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zumbrel {

// What on a MIDI controller a control is bound to: a controller (CC) or a note, on a channel.
struct MidiSource {
    enum class Kind { controller, note };
    Kind kind = Kind::controller;
    int channel = 0; // 0-15; the file and the messages on stderr count from 1
    int number = 0;  // 0-127

    bool operator==(const MidiSource&) const = default;
};

// "CC 7 on channel 1", "note 36 on channel 10".
std::string describe(const MidiSource& source);

struct ControllerBinding {
    ControlMember control;
    MidiSource source;

    bool operator==(const ControllerBinding&) const = default;
};

// The controls bound to a MIDI controller: one knob or pad for each control at most, and each
// knob or pad moves one control, so that learning a knob anew moves it to the new control.
class ControllerBindings {
public:
    // What binding a control took the place of.
    struct Replaced {
        std::optional<MidiSource> source;   // the control's own binding before
        std::optional<ControlMember> other; // the control the source moved from
    };

    Replaced bind(ControlMember control, MidiSource source);
    // Whether the control had a binding.
    bool unbind(ControlMember control);
    std::optional<MidiSource> sourceOf(ControlMember control) const;
    std::optional<ControlMember> controlOf(MidiSource source) const;
    const std::vector<ControllerBinding>& all() const { return bindings_; }
    bool empty() const { return bindings_.empty(); }

    bool operator==(const ControllerBindings&) const = default;

private:
    std::vector<ControllerBinding> bindings_;
};

// A controller file that cannot be used; the message names the file and what is wrong.
class ControllerFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The bindings as the file keeps them, and back; decoding checks every field and throws
// ControllerFileError (without the file's name) for the first thing wrong, so that a file is
// taken whole or not at all.
std::string encodeBindings(const ControllerBindings& bindings);
ControllerBindings decodeBindings(std::string_view text);

// $XDG_CONFIG_HOME/zumbrel/controller.json, or ~/.config/zumbrel/controller.json; empty when
// neither is known.
std::filesystem::path defaultControllerFile();
// No file is no bindings. Throws ControllerFileError naming the file.
ControllerBindings readControllerFile(const std::filesystem::path& file);
// Writes the file whole, making its folder; an error text naming the file, empty on success.
std::string writeControllerFile(const std::filesystem::path& file,
                                const ControllerBindings& bindings);

} // namespace zumbrel

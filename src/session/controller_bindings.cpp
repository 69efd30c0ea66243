/*
 * Keeps controls and MIDI sources paired one to one and carries the pairs to and from a JSON file.
 * Reading goes from readControllerFile through decodeBindings to decodeBinding, and a mistake
 * found in the text leaves as a ControllerFileError; writing goes through encodeBindings, and a
 * failure comes back as text. The list of pairs changes through bind and unbind, which keep the
 * pairing. Channels run from 0 to 15 in memory and from 1 to 16 in the file and in messages.
 */
#include "session/controller_bindings.h"

#include "base/regular_file.h"
#include "base/replacing_file.h"
#include "session/control_surface.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace zumbrel {

namespace {

using Json = nlohmann::json;

constexpr std::size_t controllerFileLimit = 256 * 1024;

ControllerFileError wrong(const std::string& what) {
    return ControllerFileError(what);
}

// The field must be present, which decodeBinding checks first: at() would otherwise throw the JSON
// library's own exception, which readControllerFile does not catch. `index` counts from 0, the
// message from 1.
int numberField(const Json& entry, const char* field, int low, int high, std::size_t index) {
    const Json& value = entry.at(field);
    // Compared as 64 bits before the cast to int: 4294967303 is refused here, where narrowing
    // first could turn it into 7. A number written as 7.0 is not an integer to the library and is
    // refused too.
    if (!value.is_number_integer() || value.get<std::int64_t>() < low ||
        value.get<std::int64_t>() > high) {
        throw wrong("binding " + std::to_string(index + 1) + ": \"" + field +
                    "\" is not a whole number from " + std::to_string(low) + " to " +
                    std::to_string(high));
    }
    return static_cast<int>(value.get<std::int64_t>());
}

ControllerBinding decodeBinding(const Json& entry, std::size_t index) {
    const std::string which = "binding " + std::to_string(index + 1);
    if (!entry.is_object()) {
        throw wrong(which + " is not an object");
    }
    // A misspelt field stops the file here instead of being passed over.
    for (const auto& [key, value] : entry.items()) {
        if (key != "control" && key != "channel" && key != "cc" && key != "note") {
            throw wrong(which + ": unknown field \"" + key + "\"");
        }
    }
    if (!entry.contains("control") || !entry.at("control").is_string()) {
        throw wrong(which + ": \"control\" is missing or not a text");
    }
    const std::string name = entry.at("control").get<std::string>();
    const OutsideControl* control = outsideControlNamed(name);
    if (control == nullptr) {
        throw wrong(which + ": no control is named \"" + name + "\"");
    }
    // Equal when both are there or neither is, so exactly one of them gets past.
    if (entry.contains("cc") == entry.contains("note")) {
        throw wrong(which + ": give either \"cc\" or \"note\"");
    }
    if (!entry.contains("channel")) {
        throw wrong(which + ": \"channel\" is missing");
    }
    MidiSource source;
    source.kind = entry.contains("cc") ? MidiSource::Kind::controller : MidiSource::Kind::note;
    source.number = numberField(entry, entry.contains("cc") ? "cc" : "note", 0, 127, index);
    // "channel": 10 in the file is channel 9 in memory.
    source.channel = numberField(entry, "channel", 1, 16, index) - 1;
    return {control->control, source};
}

} // namespace

std::string describe(const MidiSource& source) {
    return std::string(source.kind == MidiSource::Kind::controller ? "CC " : "note ") +
           std::to_string(source.number) + " on channel " + std::to_string(source.channel + 1);
}

// Both sides are freed before the new pair goes in at the end of the list. With A on CC 7 and B on
// CC 8, binding A to CC 8 reports CC 7 as `source` and B as `other`, and leaves B unbound.
ControllerBindings::Replaced ControllerBindings::bind(ControlMember control, MidiSource source) {
    Replaced replaced;
    // Read before the unbind below, which would leave nothing to report.
    replaced.source = sourceOf(control);
    if (const std::optional<ControlMember> other = controlOf(source); other && *other != control) {
        replaced.other = other;
        unbind(*other);
    }
    unbind(control);
    bindings_.push_back({control, source});
    return replaced;
}

// The first match is enough, since bind leaves at most one entry for a control. The others keep
// their order.
bool ControllerBindings::unbind(ControlMember control) {
    const auto found =
        std::find_if(bindings_.begin(), bindings_.end(),
                     [&](const ControllerBinding& b) { return b.control == control; });
    if (found == bindings_.end()) {
        return false;
    }
    bindings_.erase(found);
    return true;
}

std::optional<MidiSource> ControllerBindings::sourceOf(ControlMember control) const {
    for (const ControllerBinding& binding : bindings_) {
        if (binding.control == control) {
            return binding.source;
        }
    }
    return std::nullopt;
}

// Kind, channel and number must all agree: CC 36 and note 36 on one channel are two sources.
std::optional<ControlMember> ControllerBindings::controlOf(MidiSource source) const {
    for (const ControllerBinding& binding : bindings_) {
        if (binding.source == source) {
            return binding.control;
        }
    }
    return std::nullopt;
}

std::string encodeBindings(const ControllerBindings& bindings) {
    Json list = Json::array();
    for (const ControllerBinding& binding : bindings.all()) {
        const OutsideControl* control = outsideControl(binding.control);
        // Without a name the entry could not be written in a form that decodeBinding takes back.
        if (control == nullptr) {
            continue;
        }
        Json entry = Json::object();
        entry["control"] = control->name;
        entry[binding.source.kind == MidiSource::Kind::controller ? "cc" : "note"] =
            binding.source.number;
        entry["channel"] = binding.source.channel + 1;
        list.push_back(entry);
    }
    Json file = Json::object();
    file["bindings"] = list;
    return file.dump(2) + '\n';
}

ControllerBindings decodeBindings(std::string_view text) {
    // The last argument turns parse exceptions off; bad text gives a discarded value instead.
    const Json file = Json::parse(text.begin(), text.end(), nullptr, false);
    if (file.is_discarded()) {
        throw wrong("not valid JSON");
    }
    if (!file.is_object() || !file.contains("bindings") || !file.at("bindings").is_array()) {
        throw wrong("no list of \"bindings\"");
    }
    for (const auto& [key, value] : file.items()) {
        if (key != "bindings") {
            throw wrong("unknown field \"" + key + "\"");
        }
    }
    ControllerBindings bindings;
    const Json& list = file.at("bindings");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const ControllerBinding binding = decodeBinding(list[i], i);
        // Both checks come before bind, which would quietly replace the earlier pair and so hide a
        // duplicate in the file.
        if (bindings.sourceOf(binding.control)) {
            throw wrong("binding " + std::to_string(i + 1) + ": " +
                        outsideControl(binding.control)->name + " is bound twice");
        }
        if (bindings.controlOf(binding.source)) {
            throw wrong("binding " + std::to_string(i + 1) + ": " + describe(binding.source) +
                        " is bound twice");
        }
        bindings.bind(binding.control, binding.source);
    }
    return bindings;
}

std::filesystem::path defaultControllerFile() {
    std::filesystem::path config;
    // A relative or empty value counts as unset and falls through to HOME.
    if (const char* configHome = std::getenv("XDG_CONFIG_HOME");
        configHome != nullptr && std::filesystem::path(configHome).is_absolute()) {
        config = configHome;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        config = std::filesystem::path(home) / ".config";
    } else {
        // ControllerInput takes an empty path as no file to write.
        return {};
    }
    return config / "zumbrel" / "controller.json";
}

ControllerBindings readControllerFile(const std::filesystem::path& file) {
    std::error_code error;
    // The link itself is looked at, not its target, so a dangling link does not pass for a missing
    // file; it goes on to the reader, as does a path whose status cannot be had.
    if (std::filesystem::symlink_status(file, error).type() ==
        std::filesystem::file_type::not_found) {
        return {};
    }
    try {
        const std::string text =
            readRegularFile(file, {"controller file " + file.string(), controllerFileLimit,
                                   "for a controller file"});
        return decodeBindings(text);
    } catch (const FileReadError& failure) {
        throw ControllerFileError(failure.what());
    } catch (const ControllerFileError& failure) {
        // decodeBindings leaves the file's name out, so it is put in front here. What the handler
        // above throws does not come through this one, so its text gets no second prefix.
        throw ControllerFileError("controller file " + file.string() + ": " + failure.what());
    }
}

std::string writeControllerFile(const std::filesystem::path& file,
                                const ControllerBindings& bindings) {
    std::error_code error;
    if (file.has_parent_path()) {
        // With the error_code a folder that cannot be made does not throw; the caller hears of
        // trouble from open() or commit() below.
        std::filesystem::create_directories(file.parent_path(), error);
    }
    ReplacingFile replacing(file.string());
    if (std::string failure = replacing.open(); !failure.empty()) {
        return failure;
    }
    return replacing.commit(encodeBindings(bindings));
}

} // namespace zumbrel

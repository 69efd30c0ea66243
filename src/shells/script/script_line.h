#pragma once

#include "shells/script/script_controls.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zumbrel::script {

// A line that cannot be run; the message says what is wrong, without the line number.
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class CommandKind { Click, MouseDown, Wait, Ticks, Dump, Pixel, Png, Save, Open, Undo, Redo };

struct ScriptCommand {
    CommandKind kind = CommandKind::Dump;
    const EventRoute* route = nullptr; // Click, MouseDown
    int index = -1;                    // member of a control array, or -1
    Press press{0, 0.0f, 0.0f};        // MouseDown
    float x = 0.0f;                    // Pixel: twips
    float y = 0.0f;
    std::int64_t amount = 0; // Wait: milliseconds; Ticks: count
    std::string file;        // Png, Save, Open
};

// Parses one script line; nothing for a blank or comment-only line. Throws ScriptError.
std::optional<ScriptCommand> parseScriptLine(std::string_view line);

} // namespace zumbrel::script

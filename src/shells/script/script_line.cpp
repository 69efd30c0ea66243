/*
 * Turns one line of text into a ScriptCommand: the line is cut into words, the first word picks a
 * parser, and that parser checks the word count before it reads any argument. Commands on controls
 * also resolve the name to an event route and read an optional index, which decides where the
 * remaining arguments start. Every refusal is thrown as ScriptError, so a returned command has
 * passed all the checks made here.
 */
#include "shells/script/script_line.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace zumbrel::script {

namespace {

// Splits at blanks after dropping everything from the first '#', even one in the middle of a word:
// "png a#b" gives "png" and "a". The words are views into the caller's line and must not outlive
// it.
std::vector<std::string_view> splitWords(std::string_view line) {
    if (const auto comment = line.find('#'); comment != std::string_view::npos) {
        line = line.substr(0, comment);
    }
    std::vector<std::string_view> words;
    constexpr std::string_view blanks = " \t\r\v\f";
    std::size_t start = line.find_first_not_of(blanks);
    while (start != std::string_view::npos) {
        const std::size_t end = line.find_first_of(blanks, start);
        // For the last word, end is npos; substr() cuts the oversized length to what is left, and
        // the next search from npos finds nothing, which ends the loop.
        words.push_back(line.substr(start, end - start));
        start = line.find_first_not_of(blanks, end);
    }
    return words;
}

std::string quoted(std::string_view word) {
    return "'" + std::string(word) + "'";
}

std::int64_t parseWhole(std::string_view word, std::int64_t low, std::int64_t high) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // The whole word must be used up, so "12x" is refused although from_chars reads 12 from it.
    // Values too large for 64 bits arrive as an error, and a leading '+' is not accepted.
    if (error != std::errc{} || end != word.data() + word.size() || value < low || value > high) {
        throw ScriptError("malformed number " + quoted(word) + ": expected a whole number from " +
                          std::to_string(low) + " to " + std::to_string(high));
    }
    return value;
}

float parseReal(std::string_view word) {
    float value = 0.0f;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // from_chars also reads "inf" and "nan", so a finite value has to be asked for separately.
    if (error != std::errc{} || end != word.data() + word.size() || !std::isfinite(value)) {
        throw ScriptError("malformed number " + quoted(word) + ": expected a real number");
    }
    return value;
}

// A position in twips. Positions are 16-bit in the toy; anything beyond is refused here, before
// it is ever converted to an integer.
float parseCoordinate(std::string_view word) {
    constexpr float lowest = std::numeric_limits<std::int16_t>::min();
    constexpr float highest = std::numeric_limits<std::int16_t>::max();
    const float value = parseReal(word);
    // Both limits are allowed: -32768 and 32767 pass, 32767.5 does not.
    if (value < lowest || value > highest) {
        throw ScriptError("coordinate " + quoted(word) + " out of range: expected twips from " +
                          std::to_string(static_cast<int>(lowest)) + " to " +
                          std::to_string(static_cast<int>(highest)));
    }
    return value;
}

void expectWordCount(const std::vector<std::string_view>& words, std::size_t count,
                     std::string_view usage) {
    if (words.size() != count) {
        throw ScriptError("expected '" + std::string(usage) + "'");
    }
}

// Reads the member index of a control array, or checks that a single control has none.
// Returns the position of the first word after the control name and index.
std::size_t readIndex(const std::vector<std::string_view>& words, std::string_view name,
                      int members, std::size_t wordsAfterIndex, int& index) {
    // Counts the verb, the control name, the index and what follows. For mousedown, with three
    // words after the index, six words mean an index is present and five mean it is not; for click
    // it is three and two.
    const bool hasIndex = words.size() == 2 + wordsAfterIndex + 1;
    if (members == 0) {
        if (hasIndex) {
            throw ScriptError("wrong index: " + std::string(name) + " is not a control array");
        }
        // No member index, and the arguments start right after the control name.
        index = -1;
        return 2;
    }
    // Has to be checked before words[2] is read: "click NAME" has no such word, and in a mousedown
    // it would be the button.
    if (words.size() < 2 + wordsAfterIndex + 1) {
        throw ScriptError("wrong index: " + std::string(name) + " needs an index from 0 to " +
                          std::to_string(members - 1));
    }
    std::int64_t value = 0;
    const std::string_view word = words[2];
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc{} || end != word.data() + word.size()) {
        throw ScriptError("malformed number " + quoted(word) + ": expected an index");
    }
    // With 4 members, 0 to 3 pass; 4 and -1 are refused.
    if (value < 0 || value >= members) {
        throw ScriptError("wrong index " + std::string(word) + ": " + std::string(name) +
                          " has members 0 to " + std::to_string(members - 1));
    }
    index = static_cast<int>(value);
    return 3;
}

// A command on a control's event: its route and the member index. Returns the position of the
// first word after the control name and index.
std::size_t readRoute(const std::vector<std::string_view>& words, ControlEvent event,
                      std::string_view verb, std::size_t wordsAfterIndex, ScriptCommand& command) {
    // Scripts name the controls as the original form did, as journals do.
    const std::optional<ControlId> control = controlOfFormName(words[1]);
    // An unknown name and a control without a route for this event both end as null, so they share
    // one error.
    command.route = control ? findRoute(*control, event) : nullptr;
    if (command.route == nullptr) {
        throw ScriptError("wrong control name " + quoted(words[1]) + " for " + std::string(verb));
    }
    return readIndex(words, words[1], command.route->members(), wordsAfterIndex, command.index);
}

ScriptCommand parseClick(const std::vector<std::string_view>& words) {
    // Only the outer limits are checked here; whether the index is wanted depends on the control,
    // so readIndex() decides that.
    if (words.size() < 2 || words.size() > 3) {
        throw ScriptError("expected 'click CONTROL [INDEX]'");
    }
    ScriptCommand command;
    command.kind = CommandKind::Click;
    readRoute(words, ControlEvent::Click, "click", 0, command);
    return command;
}

ScriptCommand parseMouseDown(const std::vector<std::string_view>& words) {
    if (words.size() < 5 || words.size() > 6) {
        throw ScriptError("expected 'mousedown CONTROL [INDEX] BUTTON X Y'");
    }
    ScriptCommand command;
    command.kind = CommandKind::MouseDown;
    // The button is at words[2] or words[3], depending on whether an index came before it.
    const std::size_t next = readRoute(words, ControlEvent::MouseDown, "mousedown", 3, command);
    Press& press = command.press;
    // The range is checked before the cast, so the button value cannot change in it.
    press.button =
        static_cast<std::int16_t>(parseWhole(words[next], std::numeric_limits<std::int16_t>::min(),
                                             std::numeric_limits<std::int16_t>::max()));
    press.x = parseCoordinate(words[next + 1]);
    press.y = parseCoordinate(words[next + 2]);
    // Needs the route and index found above, since the allowed area depends on the control and its
    // member.
    if (!positionOnControl(command.route->control, command.index, press.x, press.y)) {
        throw ScriptError("position " + std::string(words[next + 1]) + " " +
                          std::string(words[next + 2]) + " lies outside " + std::string(words[1]));
    }
    return command;
}

ScriptCommand parseAmount(const std::vector<std::string_view>& words, CommandKind kind,
                          std::string_view usage) {
    expectWordCount(words, 2, usage);
    ScriptCommand command;
    command.kind = kind;
    // Zero is accepted; negative amounts are not, and the upper limit is 2,147,483,647 for both
    // milliseconds and tick counts.
    command.amount = parseWhole(words[1], 0, std::numeric_limits<std::int32_t>::max());
    return command;
}

ScriptCommand parsePixel(const std::vector<std::string_view>& words) {
    expectWordCount(words, 3, "pixel X Y");
    ScriptCommand command;
    command.kind = CommandKind::Pixel;
    // Only the 16-bit range is checked; unlike a mouse press, the position is not tested against
    // any control.
    command.x = parseCoordinate(words[1]);
    command.y = parseCoordinate(words[2]);
    return command;
}

ScriptCommand parseFileCommand(const std::vector<std::string_view>& words, CommandKind kind,
                               std::string_view usage) {
    expectWordCount(words, 2, usage);
    ScriptCommand command;
    command.kind = kind;
    // The file name is a single word, so it can hold neither blanks nor '#'. It is copied because
    // the command may outlive the line.
    command.file = std::string(words[1]);
    return command;
}

ScriptCommand parseBareCommand(const std::vector<std::string_view>& words, CommandKind kind,
                               std::string_view usage) {
    expectWordCount(words, 1, usage);
    ScriptCommand command;
    command.kind = kind;
    return command;
}

} // namespace

// Verbs are matched exactly, including case. An empty result means there is nothing to run, which
// is not an error.
std::optional<ScriptCommand> parseScriptLine(std::string_view line) {
    const std::vector<std::string_view> words = splitWords(line);
    if (words.empty()) {
        return std::nullopt;
    }
    const std::string_view verb = words[0];
    if (verb == "click") {
        return parseClick(words);
    }
    if (verb == "mousedown") {
        return parseMouseDown(words);
    }
    if (verb == "wait") {
        return parseAmount(words, CommandKind::Wait, "wait MS");
    }
    if (verb == "ticks") {
        return parseAmount(words, CommandKind::Ticks, "ticks N");
    }
    if (verb == "dump") {
        return parseBareCommand(words, CommandKind::Dump, "dump");
    }
    if (verb == "pixel") {
        return parsePixel(words);
    }
    if (verb == "png") {
        return parseFileCommand(words, CommandKind::Png, "png FILE");
    }
    if (verb == "save") {
        return parseFileCommand(words, CommandKind::Save, "save FILE");
    }
    if (verb == "open") {
        return parseFileCommand(words, CommandKind::Open, "open FILE");
    }
    if (verb == "undo") {
        return parseBareCommand(words, CommandKind::Undo, "undo");
    }
    if (verb == "redo") {
        return parseBareCommand(words, CommandKind::Redo, "redo");
    }
    throw ScriptError("unknown command " + quoted(verb));
}

} // namespace zumbrel::script

/*
 * Records a session as lines of JSON and reads them back for replay. The first line holds the
 * format name, the version and the starting scene; each later line is one entry with its tick,
 * time and kind. A writer is used in the order open, begin, write; a reader needs begin first,
 * since that opens the stream, and then next until it returns nothing. Bad input reaches the
 * caller as a SceneFileError naming the file and, once a line has been read, its number.
 */
#include "scene/journal.h"

#include "scene/json_fields.h"
#include "scene/scene_json.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace zumbrel {

namespace {

constexpr std::string_view journalFormatName = "zumbrel-journal";
constexpr int journalVersion = 1;
// A line holds at most one scene and a few numbers.
constexpr std::size_t longestLine = sceneFileSizeLimit + 4096;
// Far beyond any session (a month of the fastest ticks), low enough to end a replay in time.
constexpr std::int64_t mostTicks = 200'000'000;

struct KindName {
    JournalEntry::Kind kind;
    std::string_view name;
};

// Used in both directions, by kindName when writing and by next() when reading. Route has no row,
// because its name depends on the event.
constexpr KindName kindNames[] = {
    {JournalEntry::Kind::Undo, "undo"},         {JournalEntry::Kind::Redo, "redo"},
    {JournalEntry::Kind::Open, "open"},         {JournalEntry::Kind::Quit, "quit"},
    {JournalEntry::Kind::Schedule, "schedule"}, {JournalEntry::Kind::Ticks, "ticks"},
    {JournalEntry::Kind::End, "end"},
};

std::string_view kindName(const JournalEntry& entry) {
    if (entry.kind == JournalEntry::Kind::Route) {
        return entry.input.event == ControlEvent::Click ? "click" : "mousedown";
    }
    for (const KindName& known : kindNames) {
        if (known.kind == entry.kind) {
            return known.name;
        }
    }
    // A kind missing from the table would be written as this, and next() refuses it, so a new kind
    // needs its row.
    return "?";
}

OrderedJson entryToJson(const JournalEntry& entry) {
    OrderedJson json{{"tick", entry.tick}, {"at", entry.at}, {"kind", kindName(entry)}};
    if (entry.kind == JournalEntry::Kind::Route) {
        json["control"] = formName(entry.input.control);
        json["index"] = entry.input.member;
        // Clicks carry no button or position, and readRoute asks for them only on a mouse press;
        // the two must change together.
        if (entry.input.event == ControlEvent::MouseDown) {
            json["button"] = entry.input.press.button;
            json["x"] = entry.input.press.x;
            json["y"] = entry.input.press.y;
        }
    } else if (entry.kind == JournalEntry::Kind::Open) {
        json["file"] = entry.file;
        json["scene"] = sceneToJson(entry.scene);
    }
    return json;
}

float coordinate(const JsonFields& fields, std::string_view key) {
    constexpr double largest = 32767.0;
    return static_cast<float>(fields.real(key, -largest, largest));
}

// The caller must set entry.input.event beforehand: it selects the route to look up and decides
// which fields are required.
void readRoute(const JsonFields& fields, JournalEntry& entry) {
    // Journals name the controls as the original form did.
    const std::string name = fields.text("control", 64);
    const std::optional<ControlId> control = controlOfFormName(name);
    const EventRoute* route = control ? findRoute(*control, entry.input.event) : nullptr;
    // An unknown control name and a known control that does not take this event end in the same
    // error.
    if (route == nullptr) {
        throw FieldError(fields.pathOf("control"),
                         "\"" + name + "\" takes no " +
                             (entry.input.event == ControlEvent::Click ? "click" : "mouse press"));
    }
    entry.input.control = *control;
    const int members = route->members();
    // A route with 8 members accepts 0 to 7; one without members accepts only -1, so the index
    // can't go astray in a replay.
    entry.input.member = static_cast<int>(members > 0 ? fields.integer("index", 0, members - 1)
                                                      : fields.integer("index", -1, -1));
    if (entry.input.event == ControlEvent::MouseDown) {
        entry.input.press.button = static_cast<std::int16_t>(fields.integer("button", 1, 4));
        entry.input.press.x = coordinate(fields, "x");
        entry.input.press.y = coordinate(fields, "y");
    }
}

} // namespace

JournalWriter::JournalWriter(std::filesystem::path file, Clock::time_point sessionStart)
    : lines_(std::move(file)), sessionStart_(sessionStart) {}

JournalWriter::~JournalWriter() = default;

std::string JournalWriter::open() {
    return lines_.create();
}

// Must come before any write(), since the reader accepts these fields on the first line only.
void JournalWriter::begin(const SceneState& scene) {
    writeLine(OrderedJson{
        {"format", journalFormatName}, {"version", journalVersion}, {"scene", sceneToJson(scene)}}
                  .dump());
}

void JournalWriter::write(const JournalEntry& entry) {
    writeLine(entryToJson(entry).dump());
}

// Negative for a time before the session start, which is why next() accepts the full 64-bit range
// for "at".
std::int64_t JournalWriter::nanosecondsAt(Clock::time_point time) const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time - sessionStart_).count();
}

void JournalWriter::writeLine(const std::string& text) {
    // Returning early after a failure keeps the message below from being printed more than once.
    if (lines_.failed()) {
        return;
    }
    if (lines_.writeLine(text) || !lines_.failed()) {
        return; // written, or there is no file to write to
    }
    // The session goes on; the journal says once where it stopped.
    std::fprintf(stderr, "zumbrel: --journal: cannot write '%s' (%s); the journal ends here\n",
                 lines_.file().c_str(), std::strerror(lines_.failure()));
}

JournalReader::JournalReader(std::filesystem::path file, const SceneGeometry& geometry)
    : file_(std::move(file)), geometry_(geometry) {}

// Does not return. The functions below rely on that and have no return statement after calling it.
void JournalReader::fail(const std::string& problem) const {
    throw SceneFileError(file_.string() + ": " +
                         (lineNumber_ > 0 ? "line " + std::to_string(lineNumber_) + ": " : "") +
                         problem);
}

// Returns false only at the end of the input. A last line without a newline still counts: "a",
// newline, "b" gives "a", then "b", then false. An empty line in between is returned as a line and
// then fails to parse.
bool JournalReader::readLine(std::string& line) {
    line.clear();
    char c = 0;
    while (input_.get(c)) {
        if (c == '\n') {
            ++lineNumber_;
            return true;
        }
        // Checked for each character, so a file without newlines is stopped at the limit instead
        // of filling memory. The count goes up first so that the message names this line.
        if (line.size() >= longestLine) {
            ++lineNumber_;
            fail("the line is longer than " + std::to_string(longestLine / 1024) + " KiB");
        }
        line += c;
    }
    if (line.empty()) {
        return false;
    }
    ++lineNumber_;
    return true;
}

SceneState JournalReader::begin() {
    struct stat status {};
    // The type is checked before opening, because opening a named pipe for reading can block until
    // a writer appears. stat follows symbolic links, so a link to a regular file passes.
    if (::stat(file_.c_str(), &status) != 0) {
        fail(std::string("cannot be opened (") + std::strerror(errno) + ")");
    }
    if (!S_ISREG(status.st_mode)) {
        fail("cannot be read (it is not a regular file)");
    }
    input_.open(file_, std::ios::binary);
    if (!input_) {
        fail(std::string("cannot be opened (") + std::strerror(errno) + ")");
    }
    std::string line;
    if (!readLine(line)) {
        fail("the journal is empty");
    }
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(line);
    } catch (const nlohmann::json::exception&) {
        // Null is not an object, so a line that is not JSON gets the same message as JSON of
        // another sort.
        json = nullptr;
    }
    const auto format = json.is_object() ? json.find("format") : json.end();
    // The order of these tests matters: the iterator is dereferenced only once it is known to
    // point at a member.
    if (!json.is_object() || format == json.end() || !format->is_string() ||
        format->get_ref<const std::string&>() != journalFormatName) {
        fail("not a Zumbrel journal (its first line does not start one)");
    }
    try {
        const JsonFields fields(json, "");
        // The wide upper bound lets a later version through to the clearer message below; 0 and
        // negative numbers are out of range.
        const auto version = fields.integer("version", 1, INT32_MAX);
        if (version > journalVersion) {
            throw FieldError("version",
                             "the journal is of version " + std::to_string(version) +
                                 ", written by a later Zumbrel; this one reads version " +
                                 std::to_string(journalVersion));
        }
        return sceneFromJson(fields.value("scene"), geometry_);
    } catch (const FieldError& error) {
        fail(error.what());
    }
}

std::optional<JournalEntry> JournalReader::next() {
    std::string line;
    // Once a torn last line has been met, later calls end here as well.
    if (truncated_ || !readLine(line)) {
        return std::nullopt;
    }
    // Reading a line that ends in a newline stops before the end of the file is noticed, so this
    // is true only for a last line without one. A broken line that does have its newline is
    // therefore an error, not a torn ending.
    const bool lastLine = input_.eof();
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(line);
    } catch (const nlohmann::json::parse_error& error) {
        if (lastLine) {
            // What was written when the session ended without warning.
            truncated_ = true;
            return std::nullopt;
        }
        fail(std::string("not a journal line (") + error.what() + ")");
    } catch (const nlohmann::json::out_of_range& error) {
        // A number beyond what the parser holds: the line is whole, but wrong.
        fail(std::string("not a journal line (") + error.what() + ")");
    }
    try {
        const JsonFields fields(json, "");
        JournalEntry entry;
        // Ticks may repeat but not go back: after 120, another 120 is accepted and 119 is refused.
        entry.tick = fields.integer("tick", lastTick_, mostTicks);
        entry.at = fields.integer("at", INT64_MIN, INT64_MAX);
        const std::string kind = fields.text("kind", 16);
        if (kind == "click" || kind == "mousedown") {
            entry.kind = JournalEntry::Kind::Route;
            // Set before readRoute, which reads it.
            entry.input.event = kind == "click" ? ControlEvent::Click : ControlEvent::MouseDown;
            readRoute(fields, entry);
        } else {
            const auto* known = std::find_if(std::begin(kindNames), std::end(kindNames),
                                             [&](const KindName& k) { return k.name == kind; });
            if (known == std::end(kindNames)) {
                throw FieldError("kind", "\"" + kind + "\" is not an entry of a journal");
            }
            entry.kind = known->kind;
        }
        // The kinds from the table other than this one have no fields beyond tick, at and kind.
        if (entry.kind == JournalEntry::Kind::Open) {
            entry.file = fields.text("file", 4096);
            entry.scene = sceneFromJson(fields.value("scene"), geometry_);
        }
        // Becomes the lower bound for the next entry, and moves only when this one has been read
        // whole.
        lastTick_ = entry.tick;
        return entry;
    } catch (const FieldError& error) {
        fail(error.what());
    }
}

} // namespace zumbrel

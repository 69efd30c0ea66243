#pragma once

#include "base/line_file.h"
#include "form/event_routes.h"
#include "form/press.h"
#include "form/scene_state.h"
#include "scene/scene_file.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace zumbrel {

// One line of a session's journal after the first: an action of the player, or a note of the
// tick clock. `tick` counts the ticks run before it; times are nanoseconds from the session's
// start, the same origin as a recording of the session.
struct JournalEntry {
    enum class Kind {
        Route,    // a click or press on a control, through the routing table
        Undo,     // Ctrl+Z
        Redo,     // Ctrl+Shift+Z, Ctrl+Y
        Open,     // a scene opened (from a file, a drop, the command line)
        Quit,     // an ending from outside the window: the window manager or a signal
        Schedule, // the tick numbered `tick` is due at `at`: the schedule started over
        Ticks,    // `tick` ticks had run at `at`, so that a journal cut short keeps them
        End,      // the session ended at `at` after `tick` ticks
    };

    Kind kind = Kind::Route;
    std::int64_t tick = 0;
    std::int64_t at = 0;
    // Route: the control, its member ("index" in the file), the event and the press.
    ControlInput input;
    // Open.
    std::string file;
    SceneState scene;
};

// Writes a journal as a session goes: a line at a time, each handed to the system at once, so
// that an ending by a crash keeps every line before it.
class JournalWriter {
public:
    using Clock = std::chrono::steady_clock;

    JournalWriter(std::filesystem::path file, Clock::time_point sessionStart);
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // Creates the file; an error text naming it, empty on success.
    std::string open();
    // The first line: the scene the session starts from.
    void begin(const SceneState& scene);
    void write(const JournalEntry& entry);

    std::int64_t nanosecondsAt(Clock::time_point time) const;
    const std::filesystem::path& file() const { return lines_.file(); }

private:
    void writeLine(const std::string& line);

    LineFile lines_;
    Clock::time_point sessionStart_;
};

// Reads a journal line by line: the starting scene first, then each entry in order. A bad line
// throws SceneFileError naming the file and the line; a last line cut short by a crash ends the
// journal there, with `truncated` set.
class JournalReader {
public:
    JournalReader(std::filesystem::path file, const SceneGeometry& geometry);

    // The starting scene; throws SceneFileError.
    SceneState begin();
    // The next entry, nothing at the end.
    std::optional<JournalEntry> next();
    bool truncated() const { return truncated_; }
    const std::filesystem::path& file() const { return file_; }
    int lineNumber() const { return lineNumber_; }

private:
    // The next line, without its line break; false at the end of the file.
    bool readLine(std::string& line);
    [[noreturn]] void fail(const std::string& problem) const;

    std::filesystem::path file_;
    SceneGeometry geometry_;
    std::ifstream input_;
    int lineNumber_ = 0;
    std::int64_t lastTick_ = 0;
    bool truncated_ = false;
};

} // namespace zumbrel

/*
 * Executes a text script against the session: run reads and parses one line at a time and hands
 * any command to execute, which turns it into a session action, a move of the clock, a line of
 * output or a file. Failures raised here travel as ScriptError, which run converts into a result
 * carrying the line number; a direct caller of execute has to catch it. The session, clock and
 * stream are held by reference, so they must outlive the runner.
 */
#include "shells/script/script_runner.h"

#include "scene/scene_file.h"
#include "shells/script/png_writer.h"
#include "shells/script/state_dump.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace zumbrel::script {

namespace {

std::string formatReal(float value) {
    std::array<char, 32> buffer{};
    // Without a precision, to_chars gives the shortest text that reads back as the same float and
    // ignores the locale: 0.1f prints as 0.1.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

} // namespace

ScriptRunner::ScriptRunner(Session& session, SteppedClock& clock, std::ostream& out)
    : session_(session), clock_(clock), out_(out) {}

RunResult ScriptRunner::run(std::istream& script) {
    std::string line;
    int lineNumber = 0;
    while (std::getline(script, line)) {
        ++lineNumber;
        try {
            // A line that yields no command is skipped but still counted, so a reported number
            // matches the script's own lines.
            if (const auto command = parseScriptLine(line)) {
                execute(*command);
            }
        } catch (const ScriptError& error) {
            return {RunOutcome::Failed, lineNumber, error.what()};
        }
        if (session_.form().ended()) {
            return {RunOutcome::Ended, 0, {}};
        }
    }
    return {};
}

void ScriptRunner::execute(const ScriptCommand& command) {
    switch (command.kind) {
    case CommandKind::Click:
        session_.apply(Action::click(command.route->control, command.index));
        break;
    case CommandKind::MouseDown:
        // A press that the intro label takes is dropped here and never becomes a session action.
        if (!takenByIntroLabel(session_.form(), command.route->control, command.press.x,
                               command.press.y)) {
            session_.apply(Action::mouseDown(command.route->control, command.index, command.press));
        }
        break;
    case CommandKind::Wait:
        // The target is absolute: a wait of 100 at 250 ms runs the clock until 350 ms.
        clock_.runUntil(session_, clock_.now() + std::chrono::milliseconds(command.amount));
        break;
    case CommandKind::Ticks:
        runTicks(command.amount);
        break;
    case CommandKind::Dump:
        // The indent of -1 keeps the JSON on one line, and the replace handler substitutes invalid
        // UTF-8, which would otherwise throw an exception that run does not catch.
        out_ << "state "
             << stateToJson(session_.form())
                    .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
             << '\n';
        break;
    case CommandKind::Pixel:
        printPixel(command.x, command.y);
        break;
    case CommandKind::Png:
        if (const std::string error = writePlayfieldPng(session_.form().playfield(), command.file);
            !error.empty()) {
            throw ScriptError("cannot write PNG file '" + command.file + "': " + error);
        }
        break;
    case CommandKind::Save:
        if (const std::string error = writeSceneFile(command.file, session_.form().scene());
            !error.empty()) {
            throw ScriptError(error);
        }
        break;
    case CommandKind::Open:
        openScene(command.file);
        break;
    case CommandKind::Undo:
        session_.apply(Action::undo());
        break;
    case CommandKind::Redo:
        session_.apply(Action::redo());
        break;
    }
}

void ScriptRunner::runTicks(std::int64_t count) {
    const TimerState& timer = session_.form().timer();
    if (!timer.enabled) {
        throw ScriptError("ticks: the timer is disabled");
    }
    if (timer.interval <= 0) {
        throw ScriptError("ticks: the timer's interval is " + std::to_string(timer.interval) +
                          " ms, which gives no ticks");
    }
    // The checks above cover only the state at the start; the timer can still stop partway, and
    // the ticks fired by then are not undone.
    if (!clock_.runTicks(session_, count)) {
        throw ScriptError("ticks: the timer stopped before all ticks fired");
    }
}

void ScriptRunner::openScene(const std::string& file) {
    // The file is read completely into a local scene before the session is touched, so a read
    // error leaves the session as it was.
    SceneState scene;
    try {
        scene = readSceneFile(file, sceneGeometry(session_.form().playfield()));
    } catch (const SceneFileError& error) {
        throw ScriptError(error.what());
    }
    session_.apply(Action::open(std::move(scene), file));
}

void ScriptRunner::printPixel(float x, float y) {
    out_ << "pixel " << formatReal(x) << ' ' << formatReal(y) << ' '
         << session_.form().playfield().readPoint(x, y) << '\n';
}

} // namespace zumbrel::script

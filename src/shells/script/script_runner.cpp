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
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

} // namespace

ScriptRunner::ScriptRunner(ZumbrelForm& form, VirtualTimer& timer, std::ostream& out)
    : form_(form), timer_(timer), out_(out) {}

RunResult ScriptRunner::run(std::istream& script) {
    std::string line;
    int lineNumber = 0;
    while (std::getline(script, line)) {
        ++lineNumber;
        try {
            if (const auto command = parseScriptLine(line)) {
                execute(*command);
            }
        } catch (const ScriptError& error) {
            return {RunOutcome::Failed, lineNumber, error.what()};
        }
        if (form_.ended()) {
            return {RunOutcome::Ended, 0, {}};
        }
    }
    return {};
}

void ScriptRunner::execute(const ScriptCommand& command) {
    switch (command.kind) {
    case CommandKind::Click:
        command.route->run(form_, std::max(command.index, 0));
        timer_.followSettings();
        break;
    case CommandKind::MouseDown:
        if (!takenByIntroLabel(form_, command.route->control, command.press.x, command.press.y)) {
            command.route->run(form_, std::max(command.index, 0), command.press);
        }
        timer_.followSettings();
        break;
    case CommandKind::Wait:
        timer_.advanceBy(command.amount);
        break;
    case CommandKind::Ticks:
        runTicks(command.amount);
        break;
    case CommandKind::Dump:
        out_ << "state "
             << stateToJson(form_).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
             << '\n';
        break;
    case CommandKind::Pixel:
        printPixel(command.x, command.y);
        break;
    case CommandKind::Png:
        if (const std::string error = writePlayfieldPng(form_.playfield(), command.file);
            !error.empty()) {
            throw ScriptError("cannot write PNG file '" + command.file + "': " + error);
        }
        break;
    case CommandKind::Save:
        if (const std::string error = writeSceneFile(command.file, form_.scene()); !error.empty()) {
            throw ScriptError(error);
        }
        break;
    case CommandKind::Open:
        openScene(command.file);
        break;
    case CommandKind::Undo:
        form_.undoEdit();
        break;
    case CommandKind::Redo:
        form_.redoEdit();
        break;
    }
}

void ScriptRunner::runTicks(std::int64_t count) {
    timer_.followSettings();
    if (!form_.timer().enabled) {
        throw ScriptError("ticks: the timer is disabled");
    }
    if (form_.timer().interval <= 0) {
        throw ScriptError("ticks: the timer's interval is " +
                          std::to_string(form_.timer().interval) + " ms, which gives no ticks");
    }
    if (!timer_.advanceTicks(count)) {
        throw ScriptError("ticks: the timer stopped before all ticks fired");
    }
}

void ScriptRunner::openScene(const std::string& file) {
    SceneState scene;
    try {
        scene = readSceneFile(file, sceneGeometry(form_.playfield()));
    } catch (const SceneFileError& error) {
        throw ScriptError(error.what());
    }
    form_.openScene(scene);
    timer_.followSettings();
}

void ScriptRunner::printPixel(float x, float y) {
    out_ << "pixel " << formatReal(x) << ' ' << formatReal(y) << ' '
         << form_.playfield().readPoint(x, y) << '\n';
}

} // namespace zumbrel::script

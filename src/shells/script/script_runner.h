#pragma once

#include "session/session.h"
#include "session/stepped_clock.h"
#include "shells/script/script_line.h"

#include <istream>
#include <ostream>
#include <string>

namespace zumbrel::script {

enum class RunOutcome {
    Completed, // every line ran
    Ended,     // "Bye bye" ended the program; later lines were not run
    Failed,    // a line could not be run
};

struct RunResult {
    RunOutcome outcome = RunOutcome::Completed;
    int failedLine = 0;
    std::string error;
};

// Runs script commands against a started session on the virtual clock: each click, press,
// undo, redo and opening is an action at the clock's moment, and a wait or a number of ticks
// moves the clock on through the ticks that fall in it.
class ScriptRunner {
public:
    ScriptRunner(Session& session, SteppedClock& clock, std::ostream& out);

    // Reads and runs the script line by line until its end, "Bye bye" or the first bad line.
    RunResult run(std::istream& script);

    // Runs one command; throws ScriptError.
    void execute(const ScriptCommand& command);

private:
    void runTicks(std::int64_t count);
    void printPixel(float x, float y);
    // A bad scene changes nothing and stops the script.
    void openScene(const std::string& file);

    Session& session_;
    SteppedClock& clock_;
    std::ostream& out_;
};

} // namespace zumbrel::script

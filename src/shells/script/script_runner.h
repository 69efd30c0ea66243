#pragma once

#include "form/form.h"
#include "shells/script/script_line.h"
#include "shells/script/virtual_timer.h"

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

// Runs script commands against a started form on the virtual clock.
class ScriptRunner {
public:
    ScriptRunner(ZumbrelForm& form, VirtualTimer& timer, std::ostream& out);

    // Reads and runs the script line by line until its end, "Bye bye" or the first bad line.
    RunResult run(std::istream& script);

    // Runs one command; throws ScriptError.
    void execute(const ScriptCommand& command);

private:
    void runTicks(std::int64_t count);
    void printPixel(float x, float y);
    // A bad scene changes nothing and stops the script.
    void openScene(const std::string& file);

    ZumbrelForm& form_;
    VirtualTimer& timer_;
    std::ostream& out_;
};

} // namespace zumbrel::script

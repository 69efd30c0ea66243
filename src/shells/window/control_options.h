#pragma once

#include <optional>
#include <string>

namespace CLI {
class App;
}

namespace zumbrel {

// How the toy is reached from outside: a MIDI controller's bindings, and OSC.
struct ControlOptions {
    std::string controllerFile; // empty: the one in the user's configuration folder
    std::optional<int> oscPort; // none: no OSC
    std::string oscHost = "127.0.0.1";
};

// --controller, --osc and --osc-host.
void addControlOptions(CLI::App& app, ControlOptions& options);

} // namespace zumbrel

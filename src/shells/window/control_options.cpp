/*
 * Binds three command-line options to the fields of a caller's struct. CLI11 writes to those
 * fields while parsing, so the struct must outlive the parse; an option not given leaves its
 * default.
 */
#include "shells/window/control_options.h"

#include <CLI/CLI.hpp>

namespace zumbrel {

void addControlOptions(CLI::App& app, ControlOptions& options) {
    app.add_option("--controller", options.controllerFile,
                   "keep the MIDI controller's bindings (learnt with Ctrl+M) in this file instead "
                   "of $XDG_CONFIG_HOME/zumbrel/controller.json")
        ->type_name("FILE");
    // Port 0 is rejected. The empty description keeps the range out of the help text.
    app.add_option("--osc", options.oscPort,
                   "listen for OSC messages on this UDP port (on 127.0.0.1 unless --osc-host "
                   "says otherwise); every control has an address under /zumbrel/")
        ->type_name("PORT")
        ->check(CLI::Range(1, 65535).description(""));
    app.add_option("--osc-host", options.oscHost,
                   "with --osc: listen on this address instead (OSC has no authentication: "
                   "anyone who reaches the port plays the toy)")
        ->type_name("ADDR");
}

} // namespace zumbrel

/*
 * Ties two command-line flags to fields of the caller's LinkOptions: parsing writes through these
 * references, so the options object has to live until the command line has been parsed.
 */
#include "shells/window/link_options.h"

#include <CLI/CLI.hpp>

namespace zumbrel {

void addLinkOptions(CLI::App& app, LinkOptions& options) {
    app.add_flag("--link", options.join,
                 "play in time with other programs on the local network (Ableton Link): join "
                 "their session at the start and follow its tempo and beat; Ctrl+L joins and "
                 "leaves while the toy runs");
    app.add_flag("--link-start-stop", options.startStop,
                 "with Link: Start and Stop follow the session's start and stop, and set it");
}

} // namespace zumbrel

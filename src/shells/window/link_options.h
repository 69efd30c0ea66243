#pragma once

#include "session/link_timing.h"

namespace CLI {
class App;
}

namespace zumbrel {

// The window program's options for playing in time with other programs over the network:
// --link and --link-start-stop (the ticks to a beat come from the sound options).
void addLinkOptions(CLI::App& app, LinkOptions& options);

} // namespace zumbrel

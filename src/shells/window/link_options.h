#pragma once

namespace CLI {
class App;
}

namespace zumbrel {

// The window program's options for playing in time with other programs over the network.
struct LinkOptions {
    bool join = false;      // join the shared session at the start
    bool startStop = false; // Start and Stop follow the session's and set it
    int ticksPerBeat = 4;   // taken from the sound options
};

void addLinkOptions(CLI::App& app, LinkOptions& options);

} // namespace zumbrel

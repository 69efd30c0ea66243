#pragma once

#include <string>

namespace CLI {
class App;
}

namespace zumbrel {

// The window program's options for the scene it starts from and the journal it keeps.
struct SceneOptions {
    std::string sceneFile;   // empty: start as the toy always starts
    bool resume = false;     // start from the autosave
    std::string journalFile; // empty: no journal
};

void addSceneOptions(CLI::App& app, SceneOptions& options);

} // namespace zumbrel

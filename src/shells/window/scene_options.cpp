/*
 * Binds the scene and journal options to the caller's SceneOptions, which parsing fills in and
 * which must therefore outlive the parse.
 */
#include "shells/window/scene_options.h"

#include <CLI/CLI.hpp>

namespace zumbrel {

void addSceneOptions(CLI::App& app, SceneOptions& options) {
    // Kept in a variable so that --resume can exclude it: giving both fails the parse.
    auto* file = app.add_option("SCENE", options.sceneFile, "open this scene file at start")
                     ->type_name("FILE.zumbrel");
    app.add_flag("--resume", options.resume,
                 "start from the scene autosaved when the last session ended")
        ->excludes(file);
    app.add_option("--journal", options.journalFile,
                   "write every action of the session, as it comes, to this file, for "
                   "'zumbrel-script --replay'")
        ->type_name("FILE");
}

} // namespace zumbrel

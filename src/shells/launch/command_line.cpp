#include "shells/launch/command_line.h"

#include "music/data_folder.h"

#include <ostream>
#include <system_error>

namespace zumbrel {

namespace {

constexpr int exitUsageError = 2;

// Where the running program lies, so that an installed or unpacked copy finds the data
// installed beside it wherever its prefix is.
std::filesystem::path thisProgram() {
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program;
}

std::filesystem::path currentDirectory() {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::filesystem::path(".") : folder;
}

} // namespace

std::string versionText(const std::string& programName) {
    return programName + " " + ZUMBREL_VERSION;
}

void addCommonOptions(CLI::App& app, CommonOptions& options) {
    app.set_version_flag("--version", versionText(app.get_name()), "print the version and exit");
    app.add_option("--data", options.dataFolder,
                   "read scales.dat and chords.dat from DIR and no other folder")
        ->type_name("DIR")
        ->check(CLI::Validator(CLI::ExistingDirectory).description(""));
    app.failure_message([](const CLI::App* failed, const CLI::Error& error) {
        return failed->get_name() + ": " + error.what() + "\nTry '" + failed->get_name() +
               " --help' for more information.\n";
    });
}

std::optional<int> parseCommandLine(CLI::App& app, int argc, const char* const* argv,
                                    std::ostream& out, std::ostream& err) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int status = app.exit(error, out, err);
        return status == 0 ? 0 : exitUsageError;
    }
    return std::nullopt;
}

std::filesystem::path findDataFolderOfThisProgram(const CommonOptions& options) {
    std::optional<std::filesystem::path> given;
    if (!options.dataFolder.empty()) {
        given = options.dataFolder;
    }
    return findDataFolder(dataFolderPlaces(given, currentDirectory(), thisProgram(),
                                           ZUMBREL_INSTALLED_DATA_FROM_BIN, ZUMBREL_BUILD_BIN_DIR,
                                           ZUMBREL_SOURCE_DATA_DIR));
}

} // namespace zumbrel

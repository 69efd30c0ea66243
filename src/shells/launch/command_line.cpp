/*
 * Registers the shared options, parses the command line and looks for the data folder.
 * addCommonOptions ties the options to the caller's CommonOptions, parseCommandLine fills that in,
 * and findDataFolderOfThisProgram reads it, so they are called in this order. The channel list
 * goes through readVoiceChannels twice, once to check it and once to store it.
 */
#include "shells/launch/command_line.h"

#include "shells/launch/data_folder.h"

#include <CLI/CLI.hpp>

#include <charconv>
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

// One channel number, digits alone; empty when the item is not one from 1 to 16.
std::optional<int> readChannelNumber(std::string_view item) {
    int number = 0;
    const char* end = item.data() + item.size();
    const auto [stop, error] = std::from_chars(item.data(), end, number);
    // from_chars skips no spaces and stops at the first character that is not a digit, so "2x"
    // fails because stop is short of the end. "-3" is read as a number and then refused by the
    // range, and a number too large for int sets the error.
    if (error != std::errc() || stop != end || number < VoiceChannels::lowest ||
        number > VoiceChannels::highest) {
        return std::nullopt;
    }
    return number;
}

} // namespace

std::optional<VoiceChannels> readVoiceChannels(std::string_view text, std::string& problem) {
    VoiceChannels channels;
    std::size_t count = 0;
    std::string_view rest = text;
    while (true) {
        const std::size_t comma = rest.find(',');
        // Without a comma, find gives npos and substr takes all that is left. "2,3," leaves an
        // empty rest after its last comma, which the next round refuses as an empty item.
        const std::string_view item = rest.substr(0, comma);
        if (item.empty()) {
            problem =
                "'" + std::string(text) + "' has an empty item; give three channels, as in 2,3,4";
            return std::nullopt;
        }
        const std::optional<int> number = readChannelNumber(item);
        if (!number) {
            problem = "'" + std::string(item) + "' is not a MIDI channel from 1 to 16";
            return std::nullopt;
        }
        // Items past the third are checked and counted but not stored, so "2,3,4,5" stays inside
        // the array and is reported below as 4 channels.
        if (count < channels.numbers.size()) {
            channels.numbers[count] = *number;
        }
        ++count;
        if (comma == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(comma + 1);
    }
    if (count != channels.numbers.size()) {
        problem = "'" + std::string(text) + "' gives " + std::to_string(count) +
                  (count == 1 ? " channel" : " channels") +
                  "; give three, one for each voice, as in 2,3,4";
        return std::nullopt;
    }
    return channels;
}

std::string versionText(const std::string& programName) {
    return programName + " " + ZUMBREL_VERSION;
}

// The callbacks keep a reference to `options`, which must therefore live until parsing is over.
// The version text takes the app's name now, so a later change of name would not show in it.
void addCommonOptions(CLI::App& app, CommonOptions& options) {
    app.set_version_flag("--version", versionText(app.get_name()), "print the version and exit");
    app.add_option("--data", options.dataFolder,
                   "read scales.dat and chords.dat from DIR and no other folder")
        ->type_name("DIR")
        ->check(CLI::Validator(CLI::ExistingDirectory).description(""));
    app.add_option_function<std::string>(
           "--channels",
           [&options](const std::string& text) {
               std::string problem;
               // CLI11 runs the check below before this function, so the text is known to be good
               // here and the fallback value is not used.
               options.voiceChannels = readVoiceChannels(text, problem).value_or(VoiceChannels{});
           },
           "the MIDI channels (1 to 16) of voices 1, 2 and 3 (default 2,3,4)")
        ->type_name("A,B,C")
        ->check(CLI::Validator(
            [](const std::string& text) {
                // CLI11 takes an empty string from a check as success and any other as the error
                // text. `problem` stays empty when the channels are good, so it serves as the
                // answer itself.
                std::string problem;
                readVoiceChannels(text, problem);
                return problem;
            },
            ""));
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
        // CLI11 throws for --help and --version too; exit() prints their text and returns 0. Its
        // various codes for real errors all become exitUsageError.
        const int status = app.exit(error, out, err);
        return status == 0 ? 0 : exitUsageError;
    }
    return std::nullopt;
}

std::filesystem::path findDataFolderOfThisProgram(const CommonOptions& options) {
    std::optional<std::filesystem::path> given;
    // An empty path passed on as given would count as the only folder to try, so the option's
    // absence has to become an empty optional.
    if (!options.dataFolder.empty()) {
        given = options.dataFolder;
    }
    return findDataFolder(dataFolderPlaces(given, currentDirectory(), thisProgram(),
                                           ZUMBREL_INSTALLED_DATA_FROM_BIN, ZUMBREL_BUILD_BIN_DIR,
                                           ZUMBREL_SOURCE_DATA_DIR));
}

} // namespace zumbrel

#pragma once

#include "music/midi_out.h"

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace CLI {
class App;
}

namespace zumbrel {

// What both programs accept besides their own options.
struct CommonOptions {
    std::string dataFolder; // empty when --data was not given
    VoiceChannels voiceChannels;
};

// "NAME VERSION", the version being the project's.
std::string versionText(const std::string& programName);

// Reads "A,B,C": the MIDI channels (1 to 16) of voices 1, 2 and 3. Empty, with what is wrong
// in `problem`, when the text is not three such numbers.
std::optional<VoiceChannels> readVoiceChannels(std::string_view text, std::string& problem);

// Adds --version, --data DIR and --channels A,B,C to `app`, whose name must be the program's.
void addCommonOptions(CLI::App& app, CommonOptions& options);

// Parses the command line before anything else happens. Empty when the program goes on;
// otherwise the exit status: 0 after printing the help or the version on `out`, 2 after a
// one-line error and a hint at --help on `err`.
std::optional<int> parseCommandLine(CLI::App& app, int argc, const char* const* argv,
                                    std::ostream& out, std::ostream& err);

// The folder this process reads its data files from: the one given with --data alone, or else
// the first of the current directory, the installed data folder and, for a build-tree program,
// the source tree. Throws DataFileError naming what is missing where.
std::filesystem::path findDataFolderOfThisProgram(const CommonOptions& options);

} // namespace zumbrel

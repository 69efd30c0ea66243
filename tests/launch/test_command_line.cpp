// The command line both programs share: what each outcome prints, where, and the exit status.
#include "shells/launch/command_line.h"

#include <CLI/CLI.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

using namespace zumbrel;

namespace {

// One row of the table below. The arguments leave out the program name, which parse() puts in
// front, and the name becomes part of the test's name, so it must be unique and hold only letters,
// digits or underscores.
struct CommandLineCase {
    const char* name;
    std::vector<std::string> arguments;
    std::optional<int> status; // empty: the program goes on
    const char* expectedOut;   // a piece of standard output, "" for none at all
    const char* expectedErr;   // a piece of standard error, "" for none at all
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CommandLineCase. Without it a failure would show the row as raw bytes.
void PrintTo(const CommandLineCase& c, std::ostream* os) {
    *os << c.name;
}

struct Outcome {
    std::optional<int> status;
    std::string out;
    std::string err;
    CommonOptions options;
};

// Runs one command line in-process with a fresh app and fresh options, so no case sees what
// another one set. String streams stand in for the standard ones, which lets both texts be
// compared afterwards.
Outcome parse(const std::vector<std::string>& arguments) {
    Outcome outcome;
    CLI::App app{"A test program.", "zumbrel"};
    addCommonOptions(app, outcome.options);
    // These pointers borrow from the caller's strings, which outlive the call. The program name
    // counts too: {"--data", "/"} gives an argc of 3.
    std::vector<const char*> argv{"zumbrel"};
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    std::ostringstream out;
    std::ostringstream err;
    outcome.status = parseCommandLine(app, static_cast<int>(argv.size()), argv.data(), out, err);
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
}

// An empty expectation needs a branch of its own: find("") succeeds at position 0 in any text, so
// a plain search would let unwanted output pass.
void expectText(const std::string& text, const char* expected, const char* stream) {
    if (*expected == '\0') {
        EXPECT_EQ(text, "") << stream;
    } else {
        EXPECT_NE(text.find(expected), std::string::npos) << stream << ": " << text;
    }
}

class CommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, OutcomeAndStatus) {
    const CommandLineCase& c = GetParam();
    const Outcome outcome = parse(c.arguments);
    // Both sides are optionals, so a program that goes on (empty) is told apart from one that ends
    // with status 0.
    EXPECT_EQ(outcome.status, c.status);
    expectText(outcome.out, c.expectedOut, "out");
    expectText(outcome.err, c.expectedErr, "err");
    // An empty optional never equals 2, so cases that go on skip this block without a separate
    // check.
    if (c.status == 2) {
        // One line saying what is wrong, one pointing at the help.
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 2) << outcome.err;
        EXPECT_NE(outcome.err.find("zumbrel --help"), std::string::npos) << outcome.err;
    }
}

// ChannelHuge gives a number too large for a 32-bit int, and expects only the start of it to be
// quoted back.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, CommandLineTest,
    testing::Values(CommandLineCase{"Nothing", {}, std::nullopt, "", ""},
                    CommandLineCase{"DataFolder", {"--data", "/"}, std::nullopt, "", ""},
                    CommandLineCase{"Help", {"--help"}, 0, "--data DIR", ""},
                    CommandLineCase{"ShortHelp", {"-h"}, 0, "--version", ""},
                    CommandLineCase{"Version", {"--version"}, 0, "zumbrel " ZUMBREL_VERSION, ""},
                    CommandLineCase{"HelpBeforeBadOption", {"--help", "--bogus"}, 0, "Usage", ""},
                    CommandLineCase{"UnknownOption", {"--bogus"}, 2, "", "--bogus"},
                    CommandLineCase{"StrayArgument", {"extra"}, 2, "", "extra"},
                    CommandLineCase{
                        "MissingFolder", {"--data", "/no/such/folder"}, 2, "", "/no/such/folder"},
                    CommandLineCase{"FileNotFolder", {"--data", "/proc/self/exe"}, 2, "", "--data"},
                    CommandLineCase{"DataWithoutValue", {"--data"}, 2, "", "--data"},
                    CommandLineCase{"Channels", {"--channels", "10,11,12"}, std::nullopt, "", ""},
                    CommandLineCase{"HelpNamesChannels", {"--help"}, 0, "--channels A,B,C", ""},
                    CommandLineCase{"ChannelZero", {"--channels", "0,3,4"}, 2, "", "'0'"},
                    CommandLineCase{"ChannelSeventeen", {"--channels", "2,17,4"}, 2, "", "'17'"},
                    CommandLineCase{"ChannelLetters", {"--channels", "2,3,x"}, 2, "", "'x'"},
                    CommandLineCase{"ChannelSigned", {"--channels", "+2,3,4"}, 2, "", "'+2'"},
                    CommandLineCase{"ChannelHuge", {"--channels=99999999999,3,4"}, 2, "", "'99"},
                    CommandLineCase{"TwoChannels", {"--channels", "2,3"}, 2, "", "gives 2"},
                    CommandLineCase{"FourChannels", {"--channels", "2,3,4,5"}, 2, "", "gives 4"},
                    CommandLineCase{"EmptyChannel", {"--channels", "2,,4"}, 2, "", "empty"},
                    CommandLineCase{"NoChannels", {"--channels="}, 2, "", "--channels"}),
    [](const testing::TestParamInfo<CommandLineCase>& info) {
        return std::string(info.param.name);
    });

TEST(CommandLineOptions, DataFolderIsKept) {
    // The folder has to exist on the test machine, since a missing one is refused with status 2.
    EXPECT_EQ(parse({"--data", "/tmp"}).options.dataFolder, "/tmp");
    EXPECT_EQ(parse({}).options.dataFolder, "");
}

TEST(CommandLineOptions, ChannelsAreKeptInOrderAndMayBeShared) {
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(parse({}).options.voiceChannels, (VoiceChannels{{2, 3, 4}}));
    EXPECT_EQ(parse({"--channels", "10,11,12"}).options.voiceChannels,
              (VoiceChannels{{10, 11, 12}}));
    // 1 and 16 are the ends of the accepted range; the table above has 0 and 17 refused.
    EXPECT_EQ(parse({"--channels=16,1,16"}).options.voiceChannels, (VoiceChannels{{16, 1, 16}}));
    // A leading zero is accepted and "02" reads as 2, whereas the sign in "+2" is refused.
    EXPECT_EQ(parse({"--channels", "02,3,4"}).options.voiceChannels, (VoiceChannels{{2, 3, 4}}));
}

} // namespace

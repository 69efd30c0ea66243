/*
 * Checks how one line of a script is read: parseScriptLine returns a command, returns nothing for
 * a line without one, or throws a ScriptError that says what is wrong. Accepted lines are checked
 * field by field, refused ones through a table of lines and message parts. Each call gets a single
 * line and the tests share no state, so their order does not matter.
 */
#include "shells/script/script_line.h"

#include <gtest/gtest.h>

namespace zumbrel::script {
namespace {

TEST(ScriptLine, BlankAndCommentLinesHoldNoCommand) {
    // The lone "\r" is what an empty line with a Windows line ending leaves once it is split at
    // the newline.
    for (const char* line : {"", "   \t ", "# a comment", "   # indented comment", "\r"}) {
        EXPECT_FALSE(parseScriptLine(line).has_value()) << line;
    }
}

TEST(ScriptLine, ReadsEveryCommandWithItsArguments) {
    // Runs of blanks and tabs separate words, and a # after the arguments starts a comment.
    const auto click = parseScriptLine("click  Command3\t2  # third row");
    ASSERT_TRUE(click.has_value());
    EXPECT_EQ(click->kind, CommandKind::Click);
    EXPECT_EQ(click->route->control, ControlId::voiceSolo);
    EXPECT_EQ(click->index, 2);

    const auto single = parseScriptLine("click Command10");
    ASSERT_TRUE(single.has_value());
    // An index of -1 marks a control that is named without one.
    EXPECT_EQ(single->index, -1);

    // The words after the name are index, button, x and y. The trailing "\r" must not make "20" a
    // malformed number.
    const auto press = parseScriptLine("mousedown vol 1 4 10.5 20\r");
    ASSERT_TRUE(press.has_value());
    EXPECT_EQ(press->kind, CommandKind::MouseDown);
    EXPECT_EQ(press->route->control, ControlId::voiceFade);
    EXPECT_EQ(press->route->event, ControlEvent::MouseDown);
    EXPECT_EQ(press->index, 1);
    EXPECT_EQ(press->press.button, 4);
    EXPECT_FLOAT_EQ(press->press.x, 10.5f);
    EXPECT_FLOAT_EQ(press->press.y, 20.0f);

    // Picture1 takes no index, so the 2 is the button, and 3e2 is read as 300.
    const auto playfieldPress = parseScriptLine("mousedown Picture1 2 -0 3e2");
    ASSERT_TRUE(playfieldPress.has_value());
    EXPECT_EQ(playfieldPress->index, -1);
    EXPECT_FLOAT_EQ(playfieldPress->press.y, 300.0f);

    EXPECT_EQ(parseScriptLine("wait 250")->amount, 250);
    EXPECT_EQ(parseScriptLine("ticks 7")->kind, CommandKind::Ticks);
    EXPECT_EQ(parseScriptLine("dump")->kind, CommandKind::Dump);
    EXPECT_FLOAT_EQ(parseScriptLine("pixel -15 7.25")->x, -15.0f);
    // Both ends of the accepted range; the table below has -32769 refused.
    EXPECT_FLOAT_EQ(parseScriptLine("pixel 32767 -32768")->y, -32768.0f);
    EXPECT_EQ(parseScriptLine("png out/field.png")->file, "out/field.png");
}

struct BadLine {
    const char* line;
    // Only a part of the message, so the wording around it can change without breaking the table.
    const char* messagePart;
};

void PrintTo(const BadLine& bad, std::ostream* out) {
    *out << '"' << bad.line << '"';
}

class ScriptLineErrors : public ::testing::TestWithParam<BadLine> {};

// An exception of another type is not caught here, and Google Test reports it as a failure.
TEST_P(ScriptLineErrors, NameWhatIsWrong) {
    try {
        parseScriptLine(GetParam().line);
        FAIL() << "accepted: " << GetParam().line;
    } catch (const ScriptError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().messagePart), std::string::npos)
            << error.what();
    }
}

// Names are case-sensitive and tied to their command: click refuses Picture1 and mousedown refuses
// Command1. An index is refused when missing, out of range or given to a control without one. In
// "mousedown Inst 1 10 10" one number is missing, and the error is about the index.
INSTANTIATE_TEST_SUITE_P(
    Table, ScriptLineErrors,
    ::testing::Values(
        BadLine{"jump 3", "unknown command 'jump'"},
        BadLine{"Click Command1", "unknown command 'Click'"},
        BadLine{"click command1", "wrong control name 'command1'"},
        BadLine{"click Picture1", "wrong control name 'Picture1'"},
        BadLine{"mousedown Command1 1 0 0", "wrong control name 'Command1'"},
        BadLine{"click Command3", "wrong index"}, BadLine{"click Command3 3", "wrong index 3"},
        BadLine{"click option1 -1", "wrong index -1"}, BadLine{"click Command6 5", "wrong index 5"},
        BadLine{"click Command1 0", "wrong index"},
        BadLine{"mousedown Inst 3 1 10 10", "wrong index 3"},
        BadLine{"mousedown Picture5 0 1 10 10", "wrong index"},
        BadLine{"mousedown Inst 1 10 10", "wrong index"},
        BadLine{"click Command3 one", "malformed number 'one'"},
        BadLine{"wait 1.5", "malformed number '1.5'"}, BadLine{"wait -5", "malformed number '-5'"},
        BadLine{"wait", "expected 'wait MS'"}, BadLine{"ticks 3 4", "expected 'ticks N'"},
        BadLine{"mousedown Picture12 1 1.2.3 0", "malformed number '1.2.3'"},
        BadLine{"mousedown Picture12 1 nan 0", "malformed number 'nan'"},
        BadLine{"mousedown Picture12 x 10 0", "malformed number 'x'"},
        BadLine{"mousedown Picture12 70000 10 0", "malformed number '70000'"},
        BadLine{"mousedown Picture2 0 1 -1 0", "outside Picture2"},
        BadLine{"mousedown Picture12 1 1395 0", "outside Picture12"},
        BadLine{"mousedown Inst 0 1 372 0", "outside Inst"},
        // Coordinates are range-checked before anything converts them to integers.
        BadLine{"pixel 0 55530555530", "coordinate '55530555530' out of range"},
        BadLine{"pixel -32769 0", "coordinate '-32769' out of range"},
        BadLine{"pixel 1e30 0", "coordinate '1e30' out of range"},
        BadLine{"mousedown Picture1 1 0 -4e9", "coordinate '-4e9' out of range"},
        BadLine{"pixel 0 inf", "malformed number 'inf'"},
        BadLine{"pixel 1", "expected 'pixel X Y'"}, BadLine{"dump now", "expected 'dump'"},
        BadLine{"png", "expected 'png FILE'"}));

TEST(ScriptLine, LabelsHaveNoFrameSoTheirWholeWidthTakesPresses) {
    // A picture box's inner area is 60 twips narrower than its outer width; a label is not.
    EXPECT_TRUE(parseScriptLine("mousedown Inst 0 1 371 251").has_value());
    // The limit itself is refused, as 1395 is in the table, while 1394.5 still lies inside;
    // rounding the coordinate up before the check would refuse it.
    EXPECT_TRUE(parseScriptLine("mousedown Picture12 1 1394.5 74").has_value());
}

} // namespace
} // namespace zumbrel::script

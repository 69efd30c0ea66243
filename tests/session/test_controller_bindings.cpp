// The bindings of a MIDI controller and the small file that keeps them: taken whole or not at
// all, with one line naming the file and what is wrong.
#include "session/control_surface.h"
#include "session/controller_bindings.h"
#include "support/temporary_directory.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zumbrel {
namespace {

// The name must be one that outsideControlNamed knows: its null result for others is not checked
// here.
ControlMember named(const std::string& name) {
    return outsideControlNamed(name)->control;
}

// Channels count from 0 here and from 1 in the file, so the 9 of note36 is written as 10.
constexpr MidiSource cc7{MidiSource::Kind::controller, 0, 7};
constexpr MidiSource note36{MidiSource::Kind::note, 9, 36};

TEST(ControllerBindings, OneBindingAControlAndOneControlAKnob) {
    ControllerBindings bindings;
    // bind() returns what it displaced: source is the control's former knob, other the control
    // that lost the knob. A first binding displaces nothing.
    EXPECT_FALSE(bindings.bind(named("tempo"), cc7).source);
    // The same control learns another knob: the old one is replaced.
    const auto replaced = bindings.bind(named("tempo"), note36);
    EXPECT_EQ(replaced.source, cc7);
    EXPECT_EQ(bindings.all().size(), 1u);
    // The knob learnt by another control moves there.
    const auto moved = bindings.bind(named("voice 1 volume"), note36);
    EXPECT_EQ(moved.other, named("tempo"));
    // Tempo had only note36 left, so losing it leaves tempo unbound; cc7 does not come back.
    EXPECT_FALSE(bindings.sourceOf(named("tempo")));
    EXPECT_EQ(bindings.controlOf(note36), named("voice 1 volume"));
    // The result tells whether there was a binding to remove.
    EXPECT_TRUE(bindings.unbind(named("voice 1 volume")));
    EXPECT_FALSE(bindings.unbind(named("voice 1 volume")));
    EXPECT_TRUE(bindings.empty());
}

TEST(ControllerBindings, TheFileKeepsEveryBindingAsWritten) {
    ControllerBindings bindings;
    bindings.bind(named("voice 2 speed"), cc7);
    bindings.bind(named("start"), note36);
    // The highest channel and number, 15 and 127, which the file holds as 16 and 127.
    bindings.bind(named("scale pentatonic"), {MidiSource::Kind::controller, 15, 127});
    const std::string text = encodeBindings(bindings);
    EXPECT_NE(text.find("\"control\": \"voice 2 speed\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"channel\": 10"), std::string::npos) << text;
    EXPECT_EQ(decodeBindings(text), bindings);

    TemporaryDirectory folder;
    // Neither config nor zumbrel exists yet in the new folder, so the write has to make them.
    const auto file = folder.path() / "config" / "zumbrel" / "controller.json";
    EXPECT_EQ(writeControllerFile(file, bindings), "");
    EXPECT_EQ(readControllerFile(file), bindings);
    // A missing file reads as no bindings, where a path that is not a regular file throws.
    EXPECT_TRUE(readControllerFile(folder.path() / "none.json").empty());
}

TEST(ControllerBindings, ABadFileGivesOneLineNamingItAndWhatIsWrong) {
    struct Case {
        std::string text;
        std::string says;
    };
    // A valid binding, spliced into the cases below whose fault lies in what follows it. Twice
    // over, it repeats both control and knob, and the error expected is the control's; the knob's
    // needs a second control.
    const std::string good = R"({"control": "tempo", "cc": 1, "channel": 1})";
    const std::vector<Case> cases{
        {"", "not valid JSON"},
        {"{\"bindings\": [", "not valid JSON"},
        {"[]", "no list of \"bindings\""},
        {R"({"bindings": {}})", "no list of \"bindings\""},
        {R"({"bindings": [], "extra": 1})", "unknown field \"extra\""},
        {R"({"bindings": [)" + good + R"(, 3]})", "binding 2 is not an object"},
        {R"({"bindings": [{"cc": 1, "channel": 1}]})", "\"control\" is missing"},
        {R"({"bindings": [{"control": "tempo", "cc": 1}]})", "\"channel\" is missing"},
        {R"({"bindings": [{"control": "playfield", "cc": 1, "channel": 1}]})",
         "no control is named \"playfield\""},
        {R"({"bindings": [{"control": "tempo", "channel": 1}]})", "either \"cc\" or \"note\""},
        {R"({"bindings": [{"control": "tempo", "cc": 1, "note": 2, "channel": 1}]})",
         "either \"cc\" or \"note\""},
        {R"({"bindings": [{"control": "tempo", "cc": 128, "channel": 1}]})",
         "\"cc\" is not a whole number from 0 to 127"},
        {R"({"bindings": [{"control": "tempo", "cc": 1.5, "channel": 1}]})",
         "\"cc\" is not a whole number"},
        {R"({"bindings": [{"control": "tempo", "note": -1, "channel": 1}]})",
         "\"note\" is not a whole number"},
        {R"({"bindings": [{"control": "tempo", "cc": 1, "channel": 0}]})",
         "\"channel\" is not a whole number from 1 to 16"},
        {R"({"bindings": [{"control": "tempo", "cc": 1, "channel": "1"}]})",
         "\"channel\" is not a whole number"},
        {R"({"bindings": [{"control": "tempo", "cc": 1, "channel": 1, "x": 0}]})",
         "unknown field \"x\""},
        {R"({"bindings": [)" + good + "," + good + "]}", "tempo is bound twice"},
        {R"({"bindings": [)" + good + R"(, {"control": "key", "cc": 1, "channel": 1}]})",
         "CC 1 on channel 1 is bound twice"},
    };
    TemporaryDirectory folder;
    const auto file = folder.path() / "controller.json";
    for (const Case& c : cases) {
        // The unnamed stream truncates the old text and is closed at the end of this statement, so
        // the read sees this case whole.
        std::ofstream(file) << c.text;
        try {
            readControllerFile(file);
            // Reached only when nothing was thrown; it does not end the test, so the remaining
            // cases still run. An exception of another type passes the catch and fails the test.
            ADD_FAILURE() << "taken: " << c.text;
        } catch (const ControllerFileError& error) {
            const std::string line = error.what();
            EXPECT_NE(line.find(file.string()), std::string::npos) << line;
            // Only a fragment is compared, so the wording around it is free to change.
            EXPECT_NE(line.find(c.says), std::string::npos) << line;
            EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        }
    }
    // Not a regular file.
    EXPECT_THROW(readControllerFile(folder.path()), ControllerFileError);
}

} // namespace
} // namespace zumbrel

/*
 * Checks the text form of a scene: that it reads back without loss, that its layout stays fixed,
 * and that damaged input is refused with a message naming the file and the place. Scenes come from
 * a form, go through encodeScene and return through decodeScene, which also takes the geometry of
 * the form that is to receive them. Two tables drive the refusals. One edits the parsed JSON to
 * spoil a single field, the other edits the raw text for faults that a JSON value cannot express.
 * The last test goes through real files, where the kind and size of the file matter as well.
 */
#include "form_fixture.h"
#include "scene/scene_file.h"
#include "scene/scene_json.h"
#include "scene_play.h"
#include "support/temporary_directory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <clocale>
#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace zumbrel {
namespace {

using fixture::click;
using fixture::geometryOf;
using fixture::LoadedForm;
using fixture::press;
using fixture::RandomPlayer;

// A scene with something in every part: blocks, moved balls, a fade, changed controls.
SceneState playedScene() {
    // The player's seed is fixed, so the tests that call this work on a repeatable scene. The fade
    // is pressed after the random actions and followed by a single tick, so that it is still under
    // way when the scene is taken.
    LoadedForm played;
    click(played.form, ControlId::start);
    RandomPlayer(7).play(played.form, 600);
    press(played.form, ControlId::voiceFade, 1, {leftButton, 5, 5});
    played.form.tick();
    return played.form.scene();
}

TEST(SceneFile, ReadsBackFieldForFieldAndWritesTheSameText) {
    const SceneState scene = playedScene();
    LoadedForm form;
    const std::string text = encodeScene(scene);
    const SceneState read = decodeScene(text, geometryOf(form.form), "scene.zumbrel");
    EXPECT_EQ(read, scene);
    // Encoding what was read must give the identical text, so opening a scene and saving it
    // unplayed leaves the file's contents as they were.
    EXPECT_EQ(encodeScene(read), text);
}

TEST(SceneFile, StartsWithItsFormatAndVersionAndKeepsItsKeysInOrder) {
    const std::string text = encodeScene(playedScene());
    // rfind with position 0 can match at the start only, so a result of 0 means the text begins
    // with these lines.
    EXPECT_EQ(text.rfind("{\n  \"format\": \"zumbrel-scene\",\n  \"version\": 1,\n", 0), 0u);
    // ordered_json keeps the keys as they stand in the text; plain nlohmann::json would sort them
    // and hide a change of order.
    const auto json = nlohmann::ordered_json::parse(text);
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"format", "version", "randomDraws", "timer", "music",
                                              "selectedScale", "introLabel", "captions", "balls",
                                              "playfield"}));
}

TEST(SceneFile, WritesTheSameTextUnderADecimalCommaLocale) {
    const SceneState scene = playedScene();
    const std::string inC = encodeScene(scene);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "the de_DE.UTF-8 locale is missing: scripts/setup.sh test generates it";
    // Encoding and decoding both run while the locale has a decimal comma. Number formatting that
    // followed the locale would write 13,5 here, which is not a JSON number.
    const std::string inGerman = encodeScene(scene);
    LoadedForm form;
    const SceneState read = decodeScene(inGerman, geometryOf(form.form), "scene.zumbrel");
    // The locale belongs to the whole process, so it is put back before the checks and does not
    // leak into later tests.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(inGerman, inC);
    EXPECT_EQ(read, scene);
    EXPECT_NE(inC.find("\"fontPoints\": 13.5"), std::string::npos);
}

TEST(SceneFile, ManyColoursTakeIndicesOfSeveralDigitsAndFullPaletteLines) {
    LoadedForm form;
    SceneState scene = form.form.scene();
    // Pixel i gets the colour value i + 1. Red is the low byte of a Colour but is written first,
    // so the value 1 appears in the palette as 010000.
    for (std::size_t i = 0; i < 100; ++i) {
        scene.pixels[i] = static_cast<Colour>(i + 1); // 100 colours, then black
    }
    const auto json = sceneToJson(scene);
    const auto& palette = json["playfield"]["palette"];
    ASSERT_EQ(palette.size(), 9u); // 101 colours, a dozen to a line
    EXPECT_EQ(palette[0].get<std::string>().substr(0, 13), "010000 020000");
    // The hundred coloured pixels all lie in the first row. Indices are written in base 62 with
    // the digits 0-9, a-z and A-Z, so 99 = 1 * 62 + 37 is "1B". Black gets the last index because
    // colours enter the palette in the order they first appear.
    const std::string row = json["playfield"]["rows"][0];
    // Index 61 is "Z", 62 is "10", 99 is "1B" and black, the 101st colour, is "1C".
    EXPECT_EQ(row.substr(0, 6), "0 1 2 ");
    EXPECT_NE(row.find(" Y Z 10 11 "), std::string::npos) << row;
    EXPECT_NE(row.find(" 1B 1C*"), std::string::npos) << row;
    EXPECT_EQ(decodeScene(encodeScene(scene), geometryOf(form.form), "x.zumbrel"), scene);
}

TEST(SceneFile, RowsAreRunsOfPaletteColours) {
    LoadedForm form;
    SceneState scene = form.form.scene();
    const int width = scene.rasterWidth;
    // An offset of width + 3 is column 3 of the second row, as pixels are stored row after row.
    scene.pixels[static_cast<std::size_t>(width) + 3] = rgb(255, 128, 0);
    scene.pixels[static_cast<std::size_t>(width) + 4] = rgb(255, 128, 0);
    scene.pixels[static_cast<std::size_t>(width) + 5] = white;
    const auto json = sceneToJson(scene);
    EXPECT_EQ(json["playfield"]["palette"], (nlohmann::ordered_json{"000000 ff8000 ffffff"}));
    EXPECT_EQ(json["playfield"]["rows"][0], "0*" + std::to_string(width));
    // Three black pixels, two of colour 1, then one of colour 2, written without a count because
    // it is a run of one. That makes 6 pixels, and the last run fills the row with the other width
    // - 6.
    EXPECT_EQ(json["playfield"]["rows"][1], "0*3 1*2 2 0*" + std::to_string(width - 6));
}

// A valid scene file's JSON, changed by one case of the table.
struct BadSceneCase {
    const char* name;
    // Edits a valid scene in place, and should spoil one thing only, since the message is expected
    // to name that field.
    std::function<void(nlohmann::json&)> change;
    const char* field;   // where the message says the fault is
    const char* problem; // part of what it says
};

// Runs are counted from 1 in messages, while rows, balls and palette lines are counted from 0: in
// "0*300 #*33" the bad index is in run 2 of rows[3]. Derived values are checked against the fields
// they come from, so changing speedX alone is refused although 9 may be a sensible number by
// itself.
const BadSceneCase badSceneCases[] = {
    {"WrongFormat", [](auto& j) { j["format"] = "zumbrel-journal"; }, "format",
     "not a Zumbrel scene"},
    {"LaterVersion", [](auto& j) { j["version"] = 2; }, "version", "version 2"},
    {"MissingField", [](auto& j) { j["balls"][2].erase("volume"); }, "balls[2].volume", "missing"},
    {"RasterOfAnotherSize", [](auto& j) { j["playfield"]["width"] = 100; }, "playfield", "100 x"},
    {"TooFewRows", [](auto& j) { j["playfield"]["rows"].erase(3); }, "playfield.rows", "must hold"},
    {"RunsTooShort", [](auto& j) { j["playfield"]["rows"][3] = "0*5"; }, "playfield.rows[3]",
     "cover 5 pixels"},
    {"RunsTooLong", [](auto& j) { j["playfield"]["rows"][3] = "0*99999"; }, "playfield.rows[3]",
     "more than the row's"},
    {"RunNotANumber", [](auto& j) { j["playfield"]["rows"][3] = "0*x"; }, "playfield.rows[3]",
     "run 1"},
    {"RunOfAMissingColour", [](auto& j) { j["playfield"]["rows"][3] = "9*332"; },
     "playfield.rows[3]", "palette entry 9"},
    {"PaletteNotAColour", [](auto& j) { j["playfield"]["palette"][0] = "black"; },
     "playfield.palette[0]", "six hexadecimal digits"},
    {"PaletteLineShort",
     [](auto& j) {
         j["playfield"]["palette"] = {"000000 ffffff", "ff0000"};
     },
     "playfield.palette[0]", "fewer than 12"},
    {"RunIndexNotADigit", [](auto& j) { j["playfield"]["rows"][3] = "0*300 #*33"; },
     "playfield.rows[3]", "run 2"},
    {"ProgramOutOfRange", [](auto& j) { j["captions"]["Inst"][1] = "128"; }, "captions.Inst[1]",
     "0 to 127"},
    {"VolumeOutOfRange", [](auto& j) { j["balls"][0]["volume"] = 300; }, "balls[0].volume",
     "0 to 127"},
    {"ScaleOutOfRange", [](auto& j) { j["music"]["currentScale"] = 9; }, "music.currentScale",
     "0 to 5"},
    {"SpeedOutOfRange", [](auto& j) { j["balls"][1]["dx"] = 500; }, "balls[1].dx", "-125 to 125"},
    {"StandingBall", [](auto& j) { j["balls"][1]["dy"] = 0; }, "balls[1].dy", "speed from 5"},
    {"DerivedFieldDisagrees", [](auto& j) { j["balls"][3]["speedX"] = 9; }, "balls[3].speedX",
     "does not match"},
    {"WrongChannel", [](auto& j) { j["balls"][0]["channel"] = 16; }, "balls[0].channel", "1 to 1"},
    {"ChannelBelowItsOwn", [](auto& j) { j["balls"][1]["channel"] = 0; }, "balls[1].channel",
     "2 to 2"},
    {"HugeNumber", [](auto& j) { j["randomDraws"] = 1e300; }, "randomDraws", "whole number"},
    {"HugeWholeNumber", [](auto& j) { j["balls"][0]["x"] = 18446744073709551615u; }, "balls[0].x",
     "whole number"},
    {"FractionForAWholeNumber", [](auto& j) { j["timer"]["interval"] = 50.5; }, "timer.interval",
     "whole number"},
    {"TextForANumber", [](auto& j) { j["music"]["keyShift"] = "3"; }, "music.keyShift",
     "whole number"},
    {"WrongWord", [](auto& j) { j["introLabel"]["alignment"] = "right"; }, "introLabel.alignment",
     "\"left\", \"centre\""},
    {"ToggleCaption", [](auto& j) { j["captions"]["Command1"] = "Go"; }, "captions.Command1",
     "\"Start\", \"Stop\""},
    {"NotAnObject",
     [](auto& j) {
         j = nlohmann::json::array({1, 2});
     },
     "the file", "JSON object"},
};

class BadScene : public testing::TestWithParam<BadSceneCase> {};

TEST_P(BadScene, IsRefusedNamingTheFileAndTheField) {
    LoadedForm form;
    // nlohmann::json sorts its keys, so the text given to decodeScene has them in another order
    // than encodeScene writes. The refusal must still name the changed field and not complain
    // about the order.
    auto json = nlohmann::json::parse(encodeScene(form.form.scene()));
    GetParam().change(json);
    try {
        decodeScene(json.dump(2), geometryOf(form.form), "party.zumbrel");
        // Reached only if decodeScene did not throw. An exception of another type is not caught
        // here and fails the test too.
        FAIL() << "the scene was taken";
    } catch (const SceneFileError& error) {
        const std::string message = error.what();
        // The field must follow directly after the file name, while the description of the problem
        // may stand anywhere in the message.
        EXPECT_EQ(message.rfind(std::string("party.zumbrel: ") + GetParam().field, 0), 0u)
            << message;
        EXPECT_NE(message.find(GetParam().problem), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadScene, testing::ValuesIn(badSceneCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadTextCase {
    const char* name;
    // Receives the complete encoded text and returns the spoiled one. It works on text because a
    // JSON value cannot hold a cut-off file or a bare NaN.
    std::function<std::string(const std::string&)> change;
    const char* problem;
};

const BadTextCase badTextCases[] = {
    {"NotJson", [](const std::string&) { return std::string("hello\n"); }, "line 1, column 1"},
    {"Truncated", [](const std::string& text) { return text.substr(0, text.size() / 2); },
     "incomplete"},
    {"NaN",
     [](const std::string& text) {
         std::string changed = text;
         // 13.5 is the label's font size in a fresh form. If the text no longer contained it, find
         // would return npos and replace would throw, so the case cannot pass unnoticed with
         // unchanged text.
         changed.replace(changed.find("13.5"), 4, "NaN");
         return changed;
     },
     "line "},
    {"Empty", [](const std::string&) { return std::string(); }, "incomplete"},
    {"NumberBeyondADouble",
     [](const std::string& text) {
         std::string changed = text;
         // 167e1960 is correct JSON syntax, but a double ends near 1.8e308. The parser therefore
         // fails on the value and not on the grammar, and the message must still give line and
         // column.
         changed.replace(changed.find("13.5"), 4, "167e1960");
         return changed;
     },
     "line 22, column 19: the number 167e1960 is too large to read"},
};

class BadSceneText : public testing::TestWithParam<BadTextCase> {};

TEST_P(BadSceneText, IsRefusedWithItsPlace) {
    LoadedForm form;
    const std::string text = GetParam().change(encodeScene(form.form.scene()));
    try {
        decodeScene(text, geometryOf(form.form), "party.zumbrel");
        FAIL() << "the text was taken";
    } catch (const SceneFileError& error) {
        const std::string message = error.what();
        // Only the file name is fixed at the start here. Text that does not parse has no field to
        // name, so the place is given as a line and column or as "incomplete".
        EXPECT_EQ(message.rfind("party.zumbrel: ", 0), 0u) << message;
        EXPECT_NE(message.find(GetParam().problem), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadSceneText, testing::ValuesIn(badTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SceneFile, WritesAndReadsAFileAndRefusesWhatIsNotARegularSmallFile) {
    const TemporaryDirectory folder;
    LoadedForm form;
    const SceneState scene = playedScene();
    const auto file = folder.path() / "kept.zumbrel";
    // Writing reports a failure as text, and the empty string means success; reading throws
    // SceneFileError instead.
    ASSERT_EQ(writeSceneFile(file, scene), "");
    EXPECT_EQ(readSceneFile(file, geometryOf(form.form)), scene);

    const auto pipe = folder.path() / "pipe.zumbrel";
    // A plain open of a named pipe waits for a writer, and none ever comes here. A reader that did
    // not look at the kind of file would hang this test instead of failing it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const auto large = folder.path() / "large.zumbrel";
    // One byte over the limit, the smallest size that must be refused. The unnamed stream closes
    // at the end of the statement, so the whole file is on disk before it is read.
    std::ofstream(large) << std::string(sceneFileSizeLimit + 1, ' ');
    const std::pair<std::filesystem::path, std::string> refused[] = {
        {pipe, "named pipe"},
        {folder.path(), "directory"},
        {large, "larger than"},
        {folder.path() / "missing.zumbrel", "cannot be opened"},
    };
    for (const auto& [path, problem] : refused) {
        try {
            readSceneFile(path, geometryOf(form.form));
            // ADD_FAILURE records the fault and lets the loop go on, so one path that is wrongly
            // accepted does not hide the others.
            ADD_FAILURE() << path << " was read";
        } catch (const SceneFileError& error) {
            const std::string message = error.what();
            EXPECT_EQ(message.rfind(path.string() + ": ", 0), 0u) << message;
            EXPECT_NE(message.find(problem), std::string::npos) << message;
        }
    }
}

} // namespace
} // namespace zumbrel

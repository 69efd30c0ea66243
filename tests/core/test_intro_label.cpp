/*
 * Checks the intro label from its start-up text through three pages to hidden, and that starting
 * the form hides it for good. The tests step it with nextIntroPage or toggleRunning and then read
 * introLabel, the label2 caption and introClicks. The counter goes up only for clicks taken while
 * the label is visible, and the caption keeps its last text once the label is hidden.
 */
#include "form_fixture.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace zumbrel {
namespace {

using fixture::LoadedForm;

TEST(IntroLabel, StartUpShowsTheIntroLeftAlignedAtTheLayoutSize) {
    LoadedForm f;
    const std::string& caption = f.form.captions().label2;
    EXPECT_TRUE(f.form.introLabel().visible);
    EXPECT_EQ(f.form.introLabel().alignment, TextAlignment::Left);
    EXPECT_DOUBLE_EQ(f.form.introLabel().fontPoints, 13.5);
    EXPECT_EQ(f.form.introClicks(), 0);
    // Four names separated by commas, "and" before the last, then an empty line.
    const std::regex intro("Once upon a time there was a pinball machine that wanted to be "
                           "[A-Z][a-z]+ [A-Z][a-z]+, [A-Z][a-z]+ [A-Z][a-z]+, "
                           "[A-Z][a-z]+ [A-Z][a-z]+ and [A-Z][a-z]+ [A-Z][a-z]+"
                           "\r\rAll at the same time \\.\\.\\.");
    EXPECT_TRUE(std::regex_match(caption, intro)) << caption;
}

// The caption pattern has to match the whole text, line breaks included, so a literal dot is
// escaped.
struct Page {
    TextAlignment alignment;
    double fontPoints;
    std::string caption; // a regular expression
};

// The pages after one, two and three clicks; the owner line is free wording on one line.
const Page pages[] = {
    {TextAlignment::Centre, 18.0, "\r\rMorvantide Presents"},
    {TextAlignment::Centre, 18.0, "\r\rZumbrel!"},
    {TextAlignment::Left, 13.8,
     "Zumbrel! : A Sound Toy \r[^\r\n]+\r\rRelease 1\\.5\rNow fixed for 32 bit win 9X"},
};

TEST(IntroLabel, ClicksStepThroughThreePagesThenHideIt) {
    LoadedForm f;
    for (int click = 1; click <= 3; ++click) {
        f.form.nextIntroPage();
        // The first click leads to pages[0]; the start-up text is checked by the test above and
        // has no entry here.
        const Page& page = pages[click - 1];
        const std::string& caption = f.form.captions().label2;
        EXPECT_EQ(f.form.introClicks(), click);
        EXPECT_TRUE(f.form.introLabel().visible);
        EXPECT_EQ(f.form.introLabel().alignment, page.alignment) << "click " << click;
        EXPECT_DOUBLE_EQ(f.form.introLabel().fontPoints, page.fontPoints) << "click " << click;
        EXPECT_TRUE(std::regex_match(caption, std::regex(page.caption))) << "click " << click;
    }
    const std::string credits = f.form.captions().label2;
    f.form.nextIntroPage();
    // The click that hides the label still counts, although it shows no new page.
    EXPECT_EQ(f.form.introClicks(), 4);
    EXPECT_FALSE(f.form.introLabel().visible);

    // A hidden label takes no more clicks.
    f.form.nextIntroPage();
    EXPECT_EQ(f.form.introClicks(), 4);
    EXPECT_FALSE(f.form.introLabel().visible);
    EXPECT_EQ(f.form.captions().label2, credits);
}

TEST(IntroLabel, ClicksDrawNothingAndSendNothing) {
    LoadedForm f;
    // An unchanged draw count means the clicks leave the random sequence where it was, so they
    // cannot alter what is played later.
    const std::uint64_t draws = f.form.random().drawCount();
    for (int click = 0; click < 4; ++click) {
        f.form.nextIntroPage();
    }
    EXPECT_EQ(f.form.random().drawCount(), draws);
    for (const Colour c : f.form.playfield().pixels()) {
        // Stops at the first wrong pixel instead of reporting every one.
        ASSERT_EQ(c, backgroundColour);
    }
    EXPECT_TRUE(f.messages().empty());
}

struct StartCase {
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char* name;
    int clicksBefore;
};

void PrintTo(const StartCase& c, std::ostream* out) {
    *out << c.name;
}

class StartHidesTheLabel : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartHidesTheLabel, ForGood) {
    LoadedForm f;
    for (int click = 0; click < GetParam().clicksBefore; ++click) {
        f.form.nextIntroPage();
    }
    const std::string caption = f.form.captions().label2;
    f.form.toggleRunning();
    EXPECT_FALSE(f.form.introLabel().visible);
    // Start hides the label without counting as a click: after 2 clicks the counter still reads 2.
    EXPECT_EQ(f.form.introClicks(), GetParam().clicksBefore);

    // Neither stopping nor starting again may bring the label back, and the click that follows
    // must find it hidden and change nothing.
    f.form.toggleRunning(); // Stop
    f.form.toggleRunning(); // Start again
    f.form.nextIntroPage();
    EXPECT_FALSE(f.form.introLabel().visible);
    EXPECT_EQ(f.form.introClicks(), GetParam().clicksBefore);
    EXPECT_EQ(f.form.captions().label2, caption);
}

INSTANTIATE_TEST_SUITE_P(Pages, StartHidesTheLabel,
                         ::testing::Values(StartCase{"OnTheIntro", 0},
                                           StartCase{"OnTheTitlePage", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zumbrel

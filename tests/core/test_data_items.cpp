/*
 * Checks the two steps that turn the text of a data file into values. splitDataItems cuts the text
 * into strings, treating commas and line ends alike and honouring quotes, and throws when a quote
 * stays open. parseInt16Item then reads one such string as a number and reports a bad one by an
 * empty optional instead of an exception.
 */
#include "music/data_items.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace zumbrel;

using Items = std::vector<std::string>;

TEST(DataItems, CommasAndLineEndsSeparateItemsAlike) {
    struct Case {
        std::string text;
        Items expected;
    };
    // An empty item counts when a separator follows it, so "Major,1,\n0" has one between the comma
    // and the line end. A separator at the very end adds nothing, and CR LF is a single line end.
    // Blanks around an item are dropped, those inside it stay.
    const Case cases[] = {
        {"Major,1,0", {"Major", "1", "0"}},
        {"Major\n1\n0\n", {"Major", "1", "0"}},
        {"Major\r\n1,0\r\n", {"Major", "1", "0"}},
        {"Major\r1\r0\r", {"Major", "1", "0"}}, // a CR alone ends a line as well
        {"Major,1,\n0", {"Major", "1", "", "0"}},
        {"Major,,0", {"Major", "", "0"}},
        {"  Major ,\t1 ,  0  \n", {"Major", "1", "0"}},
        {"Two words , 1", {"Two words", "1"}},
        {"Major,1,0,", {"Major", "1", "0"}},
        {"", {}},
        {"\xEF\xBB\xBFMajor,1", {"Major", "1"}}, // byte order mark of UTF-8 editors
    };
    for (const Case& c : cases) {
        EXPECT_EQ(splitDataItems(c.text), c.expected) << '"' << c.text << '"';
    }
}

TEST(DataItems, QuotedItemsKeepCommasLineEndsAndBlanks) {
    struct Case {
        std::string text;
        Items expected;
    };
    // A quote opens a quoted item only at its start, after any blanks. Blanks outside the quotes
    // are dropped and those inside are kept, and "" is an item of its own.
    const Case cases[] = {
        {"\"Major, bright\",1", {"Major, bright", "1"}},
        {"  \"Major, bright\"  ,1", {"Major, bright", "1"}},
        {"\" padded \",1", {" padded ", "1"}},
        {"\"two\nlines\",1", {"two\nlines", "1"}},
        {"\"\",1", {"", "1"}},
        {"\"1\",\"2\"", {"1", "2"}},
        {"ab\"c,1", {"ab\"c", "1"}}, // a quote inside an item is an ordinary character
    };
    for (const Case& c : cases) {
        EXPECT_EQ(splitDataItems(c.text), c.expected) << '"' << c.text << '"';
    }
}

TEST(DataItems, AQuoteThatIsNeverClosedIsAnError) {
    try {
        splitDataItems("Major,1\n\"Minor,1,0\n");
        FAIL() << "an unclosed quote was accepted";
    } catch (const std::invalid_argument& error) {
        // Items are counted from 1 across lines: Major, 1, and then the open quote before Minor as
        // item 3.
        EXPECT_NE(std::string(error.what()).find("item 3"), std::string::npos) << error.what();
    }
}

TEST(DataItems, NumbersAreDecimalIntegersInTheSixteenBitRange) {
    struct Case {
        std::string item;
        std::optional<std::int16_t> expected;
    };
    // The whole item has to be a number, with at most one sign. Leading zeros do not mean octal,
    // so "007" is 7. A value out of range is refused and not wrapped: 32768 gives nothing, where a
    // plain conversion to 16 bits would give -32768.
    const Case cases[] = {
        {"0", 0},
        {"1", 1},
        {"-1", -1},
        {"+5", 5},
        {"-0", 0},
        {"007", 7},
        {"32767", 32767},
        {"-32768", -32768},
        {"32768", std::nullopt},
        {"-32769", std::nullopt},
        {"99999999999", std::nullopt},
        {"", std::nullopt},
        {"x", std::nullopt},
        {"1x", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {"+-1", std::nullopt},
        {"--1", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"1 2", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseInt16Item(c.item), c.expected) << '"' << c.item << '"';
    }
}

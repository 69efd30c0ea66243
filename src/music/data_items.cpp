/*
 * Splits a data file's text into items and converts single items to 16-bit numbers. The splitter
 * makes one pass, gathering characters in `current` until a separator ends the item. Two flags
 * steer it: inQuotes while between quotes, and quoted from the opening quote until the item is
 * finished.
 */
#include "music/data_items.h"

#include <charconv>
#include <stdexcept>

namespace zumbrel {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

std::vector<std::string> splitDataItems(std::string_view text) {
    // Editors that save UTF-8 may put a byte order mark first; it is not part of the first name.
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(byteOrderMark)) {
        text.remove_prefix(byteOrderMark.size());
    }
    std::vector<std::string> items;
    std::string current;
    bool inQuotes = false;
    bool quoted = false; // the current item was written in quotes: keep its inner blanks
    // Empty items are kept, so "1,,2" gives three and a blank line counts as one.
    auto finishItem = [&] {
        items.push_back(quoted ? current : std::string(trimBlanks(current)));
        current.clear();
        quoted = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inQuotes) {
            if (c == '"') {
                inQuotes = false;
            } else {
                current += c;
            }
        } else if (c == '"' && trimBlanks(current).empty()) {
            // A quote opens an item only when nothing but blanks stand before it, and those are
            // dropped here; in ab"c it is an ordinary character.
            inQuotes = true;
            quoted = true;
            current.clear();
        } else if (c == ',' || c == '\n') {
            finishItem();
        } else if (c == '\r') {
            // Looking ahead keeps CRLF from ending two items: "a\r\nb" gives a and b with no empty
            // item between.
            if (i + 1 == text.size() || text[i + 1] != '\n') {
                finishItem(); // a CR alone ends a line too
            }
            // in CRLF the LF ends the item
        } else if (!(quoted && isBlank(c))) {
            // Blanks after a closing quote are skipped, since finishItem does not trim quoted
            // items.
            current += c;
        }
    }
    if (inQuotes) {
        throw std::invalid_argument("item " + std::to_string(items.size() + 1) +
                                    " opens a double quote that is never closed");
    }
    // A closing separator adds no empty item: "1,2" with a line end gives two. An empty pair of
    // quotes at the end still counts as an item.
    if (quoted || !trimBlanks(current).empty()) {
        finishItem();
    }
    return items;
}

std::optional<std::int16_t> parseInt16Item(std::string_view item) {
    // std::from_chars accepts a minus but no plus, so the plus is removed here. Without the second
    // test "+-5" would then pass as -5.
    if (!item.empty() && item.front() == '+') {
        item.remove_prefix(1);
        if (!item.empty() && item.front() == '-') {
            return std::nullopt;
        }
    }
    if (item.empty()) {
        return std::nullopt;
    }
    std::int16_t value = 0;
    const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), value);
    // The whole item must be used up: "12x" stops at the x and gives nothing, as does "40000",
    // which is out of range.
    if (error != std::errc{} || end != item.data() + item.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace zumbrel

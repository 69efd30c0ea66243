/*
 * Converts a raster between a flat, row-by-row pixel vector and text made of palette lines and
 * run-length rows. Encoding is a single pass: each finished run looks up its colour, and a new
 * colour joins the palette at that moment. Decoding needs the whole palette first, as one flat
 * list of colours, and then expands the rows against it. The small readers consume a string_view
 * from the front, so what is left of the view is the parser's position. Malformed text ends in a
 * FieldError that names the palette line or row.
 */
#include "scene/raster_rows.h"

#include "scene/json_fields.h"

#include <charconv>
#include <unordered_map>

namespace zumbrel {

namespace {

constexpr std::string_view hexDigits = "0123456789abcdef";
// A digit's position is its value, so the order is part of the file format: 'a' is 10 and 'A' is
// 36.
constexpr std::string_view indexDigits =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

int indexDigitValue(char digit) {
    const std::size_t value = indexDigits.find(digit);
    return value == std::string_view::npos ? -1 : static_cast<int>(value);
}
int hexValue(char digit) {
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'a' && digit <= 'f') {
        return digit - 'a' + 10;
    }
    if (digit >= 'A' && digit <= 'F') {
        return digit - 'A' + 10;
    }
    return -1;
}

// "rrggbb" as a colour value 0x00BBGGRR; -1 when it is not six hexadecimal digits.
Colour colourFromHex(std::string_view text) {
    // The caller takes a negative result as failure, so one bad digit in any component gives up
    // the whole colour.
    if (text.size() != 6) {
        return -1;
    }
    int components[3] = {};
    for (std::size_t i = 0; i < 3; ++i) {
        const int high = hexValue(text[2 * i]);
        const int low = hexValue(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            return -1;
        }
        components[i] = high * 16 + low;
    }
    return rgb(components[0], components[1], components[2]);
}

void appendNumber(std::string& text, std::size_t number) {
    // 24 characters hold the 20 digits of the largest 64-bit number, so the conversion cannot run
    // out of room.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    text.append(buffer, result.ptr);
}

// Division yields the lowest digit first, so the digits are buffered and then copied backwards: 62
// gives '0', then '1', and is written "10". The do-while makes index 0 write a digit as well. A
// 64-bit index needs at most 11 digits.
void appendIndex(std::string& text, std::size_t index) {
    char digits[16];
    std::size_t count = 0;
    do {
        digits[count++] = indexDigits[index % indexDigits.size()];
        index /= indexDigits.size();
    } while (index > 0);
    while (count > 0) {
        text += digits[--count];
    }
}

// A run of one pixel leaves out its count: index 7 is written "7" for one pixel and "7*3" for
// three.
void appendRun(std::string& row, std::size_t index, std::size_t length) {
    if (!row.empty()) {
        row += ' ';
    }
    appendIndex(row, index);
    if (length > 1) {
        row += '*';
        appendNumber(row, length);
    }
}

// Reads a palette index at the start of `text`, moving past it; false when none is there.
bool readIndex(std::string_view& text, std::size_t& index) {
    constexpr std::size_t largest = std::size_t{1} << 40;
    std::size_t digits = 0;
    index = 0;
    while (!text.empty() && indexDigitValue(text.front()) >= 0) {
        index =
            index * indexDigits.size() + static_cast<std::size_t>(indexDigitValue(text.front()));
        text.remove_prefix(1);
        // A seventh digit fails the read, which keeps the arithmetic far from 64-bit overflow; six
        // digits reach at most 62^6 - 1 = 56800235583. `text` has already moved on by then, so the
        // caller keeps its own copy of the start for the message.
        if (++digits > 6 || index > largest) {
            return false;
        }
    }
    return digits > 0;
}

// Reads a whole number at the start of `text`, moving past it; false when none is there.
bool readCount(std::string_view& text, std::size_t& number) {
    // from_chars accepts no leading space or sign for an unsigned number, and reports a count too
    // large for size_t as an error. `text` moves only on success.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), number);
    if (result.ec != std::errc{} || result.ptr == text.data()) {
        return false;
    }
    text.remove_prefix(static_cast<std::size_t>(result.ptr - text.data()));
    return true;
}

std::string quoted(std::string_view text) {
    constexpr std::size_t longest = 24;
    return "\"" + std::string(text.substr(0, longest)) + (text.size() > longest ? "...\"" : "\"");
}

} // namespace

std::string colourToHex(Colour colour) {
    // Red sits in the lowest byte, so 0x000000FF becomes "ff0000".
    const int components[3] = {colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF};
    std::string text;
    for (const int component : components) {
        text += hexDigits[static_cast<std::size_t>(component >> 4)];
        text += hexDigits[static_cast<std::size_t>(component & 0xF)];
    }
    return text;
}

RasterRows encodeRasterRows(const std::vector<Colour>& pixels, int width) {
    RasterRows raster;
    std::unordered_map<Colour, std::size_t> indexOf;
    const auto paletteIndex = [&](Colour colour) {
        // The size is taken before the insertion, so a new colour gets the next free index.
        // Indices 0 to 11 fill the first palette line, and index 12 starts the second.
        const auto [entry, added] = indexOf.try_emplace(colour, indexOf.size());
        if (added) {
            if (entry->second % coloursPerPaletteLine == 0) {
                raster.palette.emplace_back();
            } else {
                raster.palette.back() += ' ';
            }
            raster.palette.back() += colourToHex(colour);
        }
        return entry->second;
    };
    // A width of zero or less gives no rows. Otherwise `pixels` must hold whole rows, because each
    // row is read to its full length.
    const std::size_t rowLength = static_cast<std::size_t>(std::max(width, 0));
    for (std::size_t start = 0; rowLength > 0 && start < pixels.size(); start += rowLength) {
        std::string row;
        std::size_t run = 1;
        // The loop goes one step past the row so that the last run is written by the same code as
        // the others. Testing px < rowLength first keeps a run from joining the next row. With an
        // empty palette, a row of colours A A B becomes "0*2 1".
        for (std::size_t px = 1; px <= rowLength; ++px) {
            if (px < rowLength && pixels[start + px] == pixels[start + px - 1]) {
                ++run;
                continue;
            }
            appendRun(row, paletteIndex(pixels[start + px - 1]), run);
            run = 1;
        }
        raster.rows.push_back(std::move(row));
    }
    return raster;
}

std::vector<Colour> decodeRasterRows(const std::vector<std::string_view>& palette,
                                     const std::vector<std::string_view>& rows, int width,
                                     const std::string& path) {
    std::vector<Colour> colours;
    for (std::size_t line = 0; line < palette.size(); ++line) {
        const std::string linePath = path + ".palette[" + std::to_string(line) + "]";
        std::string_view text = palette[line];
        for (std::size_t entry = 1; entry <= coloursPerPaletteLine; ++entry) {
            // Without a further space, find gives npos and min turns it into the end of the text.
            // An empty line or a doubled space produces an empty entry, which fails the colour
            // check.
            const std::size_t end = std::min(text.find(' '), text.size());
            const Colour colour = colourFromHex(text.substr(0, end));
            if (colour < 0) {
                throw FieldError(linePath, "colour " + std::to_string(entry) +
                                               " must be six hexadecimal digits (rrggbb), not " +
                                               quoted(text.substr(0, end)));
            }
            colours.push_back(colour);
            if (end == text.size()) {
                text = {};
                break;
            }
            text.remove_prefix(end + 1);
        }
        // Text is left over only when the loop used up its twelve entries before reaching the end
        // of the line.
        if (!text.empty()) {
            throw FieldError(linePath, "holds more than " + std::to_string(coloursPerPaletteLine) +
                                           " colours, or more than one space between them");
        }
        // Every line but the last is full, so that an index always names the same entry.
        if (colours.size() != (line + 1) * coloursPerPaletteLine && line + 1 < palette.size()) {
            throw FieldError(linePath, "holds fewer than " + std::to_string(coloursPerPaletteLine) +
                                           " colours, though another line follows");
        }
    }
    const auto rowLength = static_cast<std::size_t>(std::max(width, 0));
    std::vector<Colour> pixels;
    pixels.reserve(rowLength * rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::string rowPath = path + ".rows[" + std::to_string(r) + "]";
        std::string_view text = rows[r];
        std::size_t covered = 0;
        std::size_t runNumber = 0;
        // The runNumber test sends an empty row through the loop once, so it is reported as a
        // malformed run.
        while (!text.empty() || runNumber == 0) {
            ++runNumber;
            const std::string_view runStart = text;
            std::size_t index = 0;
            std::size_t length = 1;
            // For "7*3 z", readIndex takes "7", the star and readCount take "*3", and the space is
            // dropped, leaving "z" for the next round. A count of 0 is refused, and so is a space
            // with nothing after it.
            bool wellFormed = readIndex(text, index);
            if (wellFormed && !text.empty() && text.front() == '*') {
                text.remove_prefix(1);
                wellFormed = readCount(text, length) && length > 0;
            }
            if (wellFormed && !text.empty()) {
                wellFormed = text.front() == ' ' && text.size() > 1;
                text.remove_prefix(1);
            }
            if (!wellFormed) {
                throw FieldError(rowPath, "run " + std::to_string(runNumber) + " at " +
                                              quoted(runStart) +
                                              " is not a palette index (digits 0-9, a-z, A-Z) "
                                              "with an optional \"*count\", runs separated by "
                                              "single spaces");
            }
            if (index >= colours.size()) {
                throw FieldError(rowPath, "run " + std::to_string(runNumber) +
                                              " names palette entry " + std::to_string(index) +
                                              ", but the palette has " +
                                              std::to_string(colours.size()) + " colours");
            }
            // Comparing with the remaining room avoids overflow in covered + length. This check
            // also keeps covered within rowLength, so the subtraction cannot wrap. It must come
            // before the insert, or a huge count would be allocated first. With 10 pixels and 8
            // covered, a run of 3 fails because only 2 remain.
            if (length > rowLength - covered) {
                throw FieldError(rowPath, "the runs cover more than the row's " +
                                              std::to_string(rowLength) + " pixels");
            }
            covered += length;
            pixels.insert(pixels.end(), length, colours[index]);
        }
        // Together with the check in the loop, this makes each row add exactly rowLength pixels.
        if (covered != rowLength) {
            throw FieldError(rowPath, "the runs cover " + std::to_string(covered) +
                                          " pixels, not the row's " + std::to_string(rowLength));
        }
    }
    return pixels;
}

} // namespace zumbrel

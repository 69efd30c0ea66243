#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zumbrel {

// The items of a data file in order. A comma and a line end (LF, CRLF or CR) separate items alike;
// blanks around an item are dropped; an item written in double quotes may hold commas and line
// ends. Throws std::invalid_argument when a quote is never closed.
std::vector<std::string> splitDataItems(std::string_view text);

// A decimal integer in the 16-bit signed range, with an optional sign, or nothing.
std::optional<std::int16_t> parseInt16Item(std::string_view item);

} // namespace zumbrel

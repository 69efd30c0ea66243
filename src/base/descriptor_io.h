#pragma once

#include <string_view>

namespace zumbrel {

// Writes all of `data` to an open file descriptor, going on after a write that was cut short
// or interrupted by a signal; false when the system refused (errno says why).
bool writeAll(int descriptor, std::string_view data);

} // namespace zumbrel

#pragma once

#include "app/form.h"

#include <cstdint>
#include <string_view>

namespace zumbrel {

// The form's event handlers by control name: every shell (the window, the script driver) routes
// its events through this one table.

// A control with a Click handler: its name, how many members its array has (0 for a single
// control) and the handler, which gets the member's index (0 for a single control).
struct ClickRoute {
    std::string_view name;
    int members;
    void (*click)(ZumbrelForm& form, int index);
};

// A control with a MouseDown handler: button code and position in twips from its inner area.
struct MouseDownRoute {
    std::string_view name;
    int members;
    void (*mouseDown)(ZumbrelForm& form, int index, std::int16_t button, float x, float y);
};

// Nullptr for a name that has no such handler.
const ClickRoute* findClickRoute(std::string_view name);
const MouseDownRoute* findMouseDownRoute(std::string_view name);

} // namespace zumbrel

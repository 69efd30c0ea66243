#pragma once

#include "app/form.h"

#include <cstdint>
#include <string_view>

namespace zumbrel::script {

// A control that a script can click: its window name, how many members its array has (0 for
// a single control) and the Click handler it runs.
struct ClickControl {
    std::string_view name;
    int members;
    void (*click)(ZumbrelForm& form, int index);
};

// A control that a script can press the mouse on, with its MouseDown handler.
struct MouseControl {
    std::string_view name;
    int members;
    void (*mouseDown)(ZumbrelForm& form, int index, std::int16_t button, float x, float y);
};

// Nullptr for a name that has no such handler.
const ClickControl* findClickControl(std::string_view name);
const MouseControl* findMouseControl(std::string_view name);

// Whether (x, y) lies in the control's inner area as the window lays it out; the window can
// deliver no other position, and the handlers rely on it (a speed bar far off its left end
// would give a speed of 0).
bool positionOnControl(std::string_view name, int index, float x, float y);

} // namespace zumbrel::script

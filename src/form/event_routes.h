#pragma once

#include "form/form.h"

#include <string_view>
#include <variant>

namespace zumbrel {

// The one place that translates a control's name and event into the form's handler: every shell
// (the window, the script driver) routes its events through this table.

enum class ControlEvent { Click, MouseDown };

// A handler of a single control or of a control array's member, with or without the press.
using FormHandler = std::variant<void (ZumbrelForm::*)(), void (ZumbrelForm::*)(int),
                                 void (ZumbrelForm::*)(Press), void (ZumbrelForm::*)(int, Press)>;

struct EventRoute {
    std::string_view control;
    ControlEvent event;
    FormHandler handler;
    // Presses with any other button do nothing (and stay on the control).
    bool leftButtonOnly = false;

    // How many members the control array has as laid out, 0 for a single control.
    int members() const;
    // Runs the handler for member `index` (0 for a single control), unless the press is of a
    // button the route does not take; a Click handler is otherwise blind to the press.
    void run(ZumbrelForm& form, int index, Press press = {}) const;
};

// Nullptr for a control that has no handler for the event.
const EventRoute* findRoute(std::string_view control, ControlEvent event);

} // namespace zumbrel

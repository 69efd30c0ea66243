#pragma once

#include "form/control_names.h"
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
    ControlId control;
    ControlEvent event;
    FormHandler handler;
    // Presses with any other button do nothing (and stay on the control).
    bool leftButtonOnly = false;

    // How many members the control array has as laid out, 0 for a single control.
    int members() const;
    // Whether a press with this button does anything here.
    bool takes(Press press) const { return !leftButtonOnly || press.button == leftButton; }
    // Runs the handler for member `index` (0 for a single control), unless the press is of a
    // button the route does not take; a Click handler is otherwise blind to the press.
    void run(ZumbrelForm& form, int index, Press press = {}) const;
};

// A click or a press on a control, or on one member of a control array, as a shell hands it
// over: the member is -1 for a single control; a button's click carries a left press, a
// label's the press that clicked it.
struct ControlInput {
    ControlId control = ControlId::start;
    int member = -1;
    ControlEvent event = ControlEvent::Click;
    Press press;
};

// Nullptr for a control that has no handler for the event.
const EventRoute* findRoute(ControlId control, ControlEvent event);

} // namespace zumbrel

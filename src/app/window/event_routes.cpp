/*
 * Turns a control from the layout into a callable that runs its handler on a given form. Four
 * tables hold member function pointers, split by event and by whether the handler takes an index,
 * because those signatures are different types. The sign of the control's index picks the table,
 * and a name that is not in it yields an empty route, which a caller has to test for before
 * calling.
 */
#include "app/window/event_routes.h"

#include <array>
#include <string_view>
#include <utility>

namespace zumbrel {

namespace {

using SingleMouseDown = void (ZumbrelForm::*)(std::int16_t, std::int16_t, float, float);
using ArrayMouseDown = void (ZumbrelForm::*)(int, std::int16_t, std::int16_t, float, float);
using SingleClick = void (ZumbrelForm::*)();
using ArrayClick = void (ZumbrelForm::*)(int);

constexpr std::array<std::pair<std::string_view, SingleMouseDown>, 5> singleMouseDowns{{
    {"Picture1", &ZumbrelForm::picture1MouseDown},
    {"Picture5", &ZumbrelForm::picture5MouseDown},
    {"Picture6", &ZumbrelForm::picture6MouseDown},
    {"Picture7", &ZumbrelForm::picture7MouseDown},
    {"Picture12", &ZumbrelForm::picture12MouseDown},
}};

constexpr std::array<std::pair<std::string_view, ArrayMouseDown>, 5> arrayMouseDowns{{
    {"Picture2", &ZumbrelForm::picture2MouseDown},
    {"Picture3", &ZumbrelForm::picture3MouseDown},
    {"Picture4", &ZumbrelForm::picture4MouseDown},
    {"Inst", &ZumbrelForm::instMouseDown},
    {"vol", &ZumbrelForm::volMouseDown},
}};

constexpr std::array<std::pair<std::string_view, SingleClick>, 7> singleClicks{{
    {"Command1", &ZumbrelForm::command1Click},
    {"Command2", &ZumbrelForm::command2Click},
    {"Command4", &ZumbrelForm::command4Click},
    {"Command5", &ZumbrelForm::command5Click},
    {"Command8", &ZumbrelForm::command8Click},
    {"Command9", &ZumbrelForm::command9Click},
    {"Command10", &ZumbrelForm::command10Click},
}};

constexpr std::array<std::pair<std::string_view, ArrayClick>, 4> arrayClicks{{
    {"Command3", &ZumbrelForm::command3Click},
    {"Command6", &ZumbrelForm::command6Click},
    {"Command7", &ZumbrelForm::command7Click},
    {"option1", &ZumbrelForm::option1Click},
}};

// The handler type and table size are deduced from the argument, so one search fits all four
// tables. A miss returns a null member pointer, which the callers' if conditions treat as false.
template <typename Handler, std::size_t N>
Handler find(const std::array<std::pair<std::string_view, Handler>, N>& table,
             std::string_view name) {
    for (const auto& [routeName, handler] : table) {
        if (routeName == name) {
            return handler;
        }
    }
    return nullptr;
}

} // namespace

MouseDownRoute mouseDownRoute(const ControlLayout& control) {
    // A negative index marks a single control. The name alone is not enough: "Picture2" with index
    // -1 is looked up among the single controls and gets an empty route.
    if (control.index < 0) {
        if (const SingleMouseDown handler = find(singleMouseDowns, control.name)) {
            // The closure copies the member pointer and keeps no reference to the control, so the
            // route may outlive it. The 0 it passes stands for the shift state.
            return [handler](ZumbrelForm& form, std::int16_t button, float x, float y) {
                (form.*handler)(button, 0, x, y);
            };
        }
        return {};
    }
    if (const ArrayMouseDown handler = find(arrayMouseDowns, control.name)) {
        // The index is fixed in the closure by value: the route for "vol" with index 2 calls
        // volMouseDown with 2 at each press.
        return
            [handler, index = control.index](ZumbrelForm& form, std::int16_t button, float x,
                                             float y) { (form.*handler)(index, button, 0, x, y); };
    }
    return {};
}

// Works like mouseDownRoute, but the resulting callable needs only the form.
ClickRoute clickRoute(const ControlLayout& control) {
    if (control.index < 0) {
        if (const SingleClick handler = find(singleClicks, control.name)) {
            return [handler](ZumbrelForm& form) { (form.*handler)(); };
        }
        return {};
    }
    if (const ArrayClick handler = find(arrayClicks, control.name)) {
        return [handler, index = control.index](ZumbrelForm& form) { (form.*handler)(index); };
    }
    return {};
}

} // namespace zumbrel

#include "form/event_routes.h"

#include "form/layout.h"

#include <algorithm>
#include <array>

namespace zumbrel {

namespace {

using enum ControlEvent;
using Form = ZumbrelForm;

const std::array routes{
    EventRoute{"Command1", Click, &Form::toggleRunning},
    EventRoute{"Picture12", MouseDown, &Form::setTempo},
    EventRoute{"Command5", Click, &Form::silence},
    EventRoute{"Command10", Click, &Form::quit},

    EventRoute{"Picture1", MouseDown, &Form::drawOrErase},
    EventRoute{"Command8", Click, &Form::scatterBlocks},
    EventRoute{"Command4", Click, &Form::drawBorder},
    EventRoute{"Command2", Click, &Form::clearField},

    EventRoute{"Picture2", MouseDown, &Form::setVoiceSpeed},
    EventRoute{"Picture3", MouseDown, &Form::setVoiceProgram},
    EventRoute{"Inst", MouseDown, &Form::stepVoiceProgram},
    EventRoute{"Picture4", MouseDown, &Form::setVoiceVolume},
    EventRoute{"vol", MouseDown, &Form::startFade},
    EventRoute{"Command3", Click, &Form::toggleSolo},
    EventRoute{"Command7", Click, &Form::toggleChord},

    EventRoute{"option1", Click, &Form::chooseScale},
    EventRoute{"Command6", Click, &Form::setConductorMode},
    EventRoute{"Picture5", MouseDown, &Form::setKeyBarShift},
    EventRoute{"Picture6", MouseDown, &Form::setOffsetBarShift},
    EventRoute{"Command9", Click, &Form::resetOffset},
    EventRoute{"Picture7", MouseDown, &Form::setConductorSpeed},

    // Only a left click steps the intro pages.
    EventRoute{"Label2", Click, &Form::nextIntroPage, true},
};

// Calls a handler with the arguments its signature takes.
struct HandlerCall {
    ZumbrelForm& form;
    int index;
    Press press;

    void operator()(void (ZumbrelForm::*handler)()) const { (form.*handler)(); }
    void operator()(void (ZumbrelForm::*handler)(int)) const { (form.*handler)(index); }
    void operator()(void (ZumbrelForm::*handler)(Press)) const { (form.*handler)(press); }
    void operator()(void (ZumbrelForm::*handler)(int, Press)) const {
        (form.*handler)(index, press);
    }
};

} // namespace

int EventRoute::members() const {
    const auto laidOut = controlLayouts();
    return static_cast<int>(std::count_if(laidOut.begin(), laidOut.end(), [&](const auto& c) {
        return c.name == control && c.index >= 0;
    }));
}

void EventRoute::run(ZumbrelForm& form, int index, Press press) const {
    if (leftButtonOnly && press.button != leftButton) {
        return;
    }
    std::visit(HandlerCall{form, index, press}, handler);
}

const EventRoute* findRoute(std::string_view control, ControlEvent event) {
    const auto found = std::find_if(routes.begin(), routes.end(), [&](const EventRoute& route) {
        return route.control == control && route.event == event;
    });
    return found == routes.end() ? nullptr : &*found;
}

} // namespace zumbrel

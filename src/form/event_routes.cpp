/*
 * Looks up the form's handler for a control and event, then calls it with as much of the index and
 * press as its signature wants. A shell finds a route with findRoute and calls run on it, which
 * drops the presses the route does not take before anything reaches the form.
 */
#include "form/event_routes.h"

#include "form/layout.h"

#include <algorithm>
#include <array>

namespace zumbrel {

namespace {

using enum ControlEvent;
using Form = ZumbrelForm;
using Id = ControlId;

// Each control appears once, with one event, so a MouseDown on start finds no route. The order of
// the rows does not matter while the pairs of control and event stay unique, as findRoute returns
// the first match.
const std::array routes{
    EventRoute{Id::start, Click, &Form::toggleRunning},
    EventRoute{Id::tempo, MouseDown, &Form::setTempo},
    EventRoute{Id::silence, Click, &Form::silence},
    EventRoute{Id::quit, Click, &Form::quit},

    EventRoute{Id::playfield, MouseDown, &Form::drawOrErase},
    EventRoute{Id::seed, Click, &Form::scatterBlocks},
    EventRoute{Id::border, Click, &Form::drawBorder},
    EventRoute{Id::clear, Click, &Form::clearField},

    EventRoute{Id::voiceSpeed, MouseDown, &Form::setVoiceSpeed},
    EventRoute{Id::voiceInstrument, MouseDown, &Form::setVoiceProgram},
    EventRoute{Id::voiceInstrumentStep, MouseDown, &Form::stepVoiceProgram},
    EventRoute{Id::voiceVolume, MouseDown, &Form::setVoiceVolume},
    EventRoute{Id::voiceFade, MouseDown, &Form::startFade},
    EventRoute{Id::voiceSolo, Click, &Form::toggleSolo},
    EventRoute{Id::voiceChord, Click, &Form::toggleChord},

    EventRoute{Id::scale, Click, &Form::chooseScale},
    EventRoute{Id::conductorMode, Click, &Form::setConductorMode},
    EventRoute{Id::key, MouseDown, &Form::setKeyBarShift},
    EventRoute{Id::offset, MouseDown, &Form::setOffsetBarShift},
    EventRoute{Id::offsetReset, Click, &Form::resetOffset},
    EventRoute{Id::conductorSpeed, MouseDown, &Form::setConductorSpeed},

    // Only a left click steps the intro pages.
    EventRoute{Id::intro, Click, &Form::nextIntroPage, true},
};

// Calls a handler with the arguments its signature takes.
struct HandlerCall {
    ZumbrelForm& form;
    int index;
    Press press;

    // std::visit needs an overload for each alternative of FormHandler; a new signature there does
    // not compile until one is added here.
    void operator()(void (ZumbrelForm::*handler)()) const { (form.*handler)(); }
    void operator()(void (ZumbrelForm::*handler)(int)) const { (form.*handler)(index); }
    void operator()(void (ZumbrelForm::*handler)(Press)) const { (form.*handler)(press); }
    void operator()(void (ZumbrelForm::*handler)(int, Press)) const {
        (form.*handler)(index, press);
    }
};

} // namespace

int EventRoute::members() const {
    return memberCount(control);
}

void EventRoute::run(ZumbrelForm& form, int index, Press press) const {
    if (!takes(press)) {
        return;
    }
    std::visit(HandlerCall{form, index, press}, handler);
}

const EventRoute* findRoute(ControlId control, ControlEvent event) {
    const auto found = std::find_if(routes.begin(), routes.end(), [&](const EventRoute& route) {
        return route.control == control && route.event == event;
    });
    // The pointer leads into the static table: it stays valid while the program runs, and the
    // caller must not free it.
    return found == routes.end() ? nullptr : &*found;
}

} // namespace zumbrel

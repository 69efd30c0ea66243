/*
 * Checks the event routes against the form's layout and against the handlers they run. The first
 * test goes through a list of control and event pairs, finds each route with findRoute and
 * compares its member count with the layout by way of expectLaidOut. The other tests run routes on
 * a started form and read captions, voices or the intro click count, so a route wired to the wrong
 * handler or member shows up as a wrong value.
 */
#include "form/event_routes.h"
#include "form/layout.h"
#include "form_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zumbrel;

namespace {

// Every routed control is laid out, with exactly as many members as its route takes.
void expectLaidOut(ControlId name, int members) {
    // A count of 0 means a single control, which is asked for without an index and has no end to
    // probe.
    if (members == 0) {
        EXPECT_NO_THROW(controlLayout(name)) << controlName(name);
        return;
    }
    for (int index = 0; index < members; ++index) {
        EXPECT_NO_THROW(controlLayout(name, index)) << controlName(name) << " " << index;
    }
    // Members count from 0, so the count itself is the first index past the end: with 3 members, 0
    // to 2 are laid out and 3 must throw.
    EXPECT_THROW(controlLayout(name, members), std::out_of_range) << controlName(name);
}

// Whether the route's handler takes the member of a control array.
bool takesMember(const EventRoute& route) {
    return std::holds_alternative<void (ZumbrelForm::*)(int)>(route.handler) ||
           std::holds_alternative<void (ZumbrelForm::*)(int, Press)>(route.handler);
}

struct RoutedControl {
    ControlId name;
    ControlEvent event;
    int members;
};

} // namespace

TEST(EventRoutes, EveryRoutedControlIsLaidOutWithItsMembers) {
    using enum ControlEvent;
    for (const RoutedControl& control : {
             // The first element names its type because the loop deduces the list's element type
             // from it; the bare braces after it cannot supply one.
             RoutedControl{ControlId::start, Click, 0},
             {ControlId::clear, Click, 0},
             {ControlId::border, Click, 0},
             {ControlId::silence, Click, 0},
             {ControlId::seed, Click, 0},
             {ControlId::offsetReset, Click, 0},
             {ControlId::quit, Click, 0},
             {ControlId::intro, Click, 0},
             {ControlId::voiceSolo, Click, 3},
             {ControlId::conductorMode, Click, 5},
             {ControlId::voiceChord, Click, 3},
             {ControlId::scale, Click, 6},
             {ControlId::playfield, MouseDown, 0},
             {ControlId::key, MouseDown, 0},
             {ControlId::offset, MouseDown, 0},
             {ControlId::conductorSpeed, MouseDown, 0},
             {ControlId::tempo, MouseDown, 0},
             {ControlId::voiceSpeed, MouseDown, 3},
             {ControlId::voiceInstrument, MouseDown, 3},
             {ControlId::voiceVolume, MouseDown, 3},
             {ControlId::voiceInstrumentStep, MouseDown, 3},
             {ControlId::voiceFade, MouseDown, 3},
         }) {
        const EventRoute* route = findRoute(control.name, control.event);
        // This has to stop the test, since the checks below dereference the route.
        ASSERT_NE(route, nullptr) << controlName(control.name);
        EXPECT_EQ(route->members(), control.members) << controlName(control.name);
        EXPECT_EQ(takesMember(*route), control.members > 0) << controlName(control.name);
        expectLaidOut(control.name, route->members());
    }
    // A route belongs to the pair of control and event: both of these controls have a route above,
    // but for the other event.
    EXPECT_EQ(findRoute(ControlId::playfield, Click), nullptr);
    EXPECT_EQ(findRoute(ControlId::start, MouseDown), nullptr);
    EXPECT_EQ(findRoute(ControlId::masterVolumeBox, Click), nullptr);
}

// A route reaches the handler of the member it is given.
TEST(EventRoutes, RoutesReachTheMembersHandler) {
    fixture::StartedForm started;
    ZumbrelForm& form = started.form;

    findRoute(ControlId::voiceChord, ControlEvent::Click)->run(form, 2);
    EXPECT_EQ(form.captions().command7[2], "Chord");
    EXPECT_EQ(form.captions().command7[0], "Note");

    // The start control has no members, so the 0 only fills the parameter.
    findRoute(ControlId::start, ControlEvent::Click)->run(form, 0);
    EXPECT_EQ(form.captions().command1, "Stop");

    findRoute(ControlId::voiceInstrumentStep, ControlEvent::MouseDown)
        ->run(form, 1, Press{rightButton, 10.0f, 10.0f});
    EXPECT_EQ(form.captions().inst[1], "1");
    EXPECT_EQ(form.captions().inst[0], " 0");

    findRoute(ControlId::voiceSpeed, ControlEvent::MouseDown)
        ->run(form, 1, Press{leftButton, 726.0f, 10.0f});
    // Members count from 0 and voices from 1, so member 1 is voice 2, and voice 1 keeps its 60.
    EXPECT_EQ(form.voice(2).speedX, 65);
    EXPECT_EQ(form.voice(1).speedX, 60);
}

// The intro label's route takes only the left button; other presses reach no handler.
TEST(EventRoutes, LeftButtonOnlyRouteIgnoresOtherButtons) {
    fixture::StartedForm started;
    const EventRoute* label = findRoute(ControlId::intro, ControlEvent::Click);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->leftButtonOnly);
    for (const std::int16_t button : {rightButton, middleButton}) {
        label->run(started.form, 0, Press{button, 100.0f, 100.0f});
        EXPECT_EQ(started.form.introClicks(), 0) << "button " << button;
    }
    // The same route does run for the left button, so the zeros above come from the button filter
    // and not from a dead route.
    label->run(started.form, 0, Press{leftButton, 100.0f, 100.0f});
    EXPECT_EQ(started.form.introClicks(), 1);
}

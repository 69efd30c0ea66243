#include "form/event_routes.h"
#include "form/layout.h"
#include "form_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zumbrel;

namespace {

// Every routed control is laid out, with exactly as many members as its route takes.
void expectLaidOut(std::string_view name, int members) {
    if (members == 0) {
        EXPECT_NO_THROW(controlLayout(name)) << name;
        return;
    }
    for (int index = 0; index < members; ++index) {
        EXPECT_NO_THROW(controlLayout(name, index)) << name << " " << index;
    }
    EXPECT_THROW(controlLayout(name, members), std::out_of_range) << name;
}

// Whether the route's handler takes the member of a control array.
bool takesMember(const EventRoute& route) {
    return std::holds_alternative<void (ZumbrelForm::*)(int)>(route.handler) ||
           std::holds_alternative<void (ZumbrelForm::*)(int, Press)>(route.handler);
}

struct RoutedControl {
    std::string_view name;
    ControlEvent event;
    int members;
};

} // namespace

TEST(EventRoutes, EveryRoutedControlIsLaidOutWithItsMembers) {
    using enum ControlEvent;
    for (const RoutedControl& control : {
             RoutedControl{"Command1", Click, 0},
             {"Command2", Click, 0},
             {"Command4", Click, 0},
             {"Command5", Click, 0},
             {"Command8", Click, 0},
             {"Command9", Click, 0},
             {"Command10", Click, 0},
             {"Label2", Click, 0},
             {"Command3", Click, 3},
             {"Command6", Click, 5},
             {"Command7", Click, 3},
             {"option1", Click, 6},
             {"Picture1", MouseDown, 0},
             {"Picture5", MouseDown, 0},
             {"Picture6", MouseDown, 0},
             {"Picture7", MouseDown, 0},
             {"Picture12", MouseDown, 0},
             {"Picture2", MouseDown, 3},
             {"Picture3", MouseDown, 3},
             {"Picture4", MouseDown, 3},
             {"Inst", MouseDown, 3},
             {"vol", MouseDown, 3},
         }) {
        const EventRoute* route = findRoute(control.name, control.event);
        ASSERT_NE(route, nullptr) << control.name;
        EXPECT_EQ(route->members(), control.members) << control.name;
        EXPECT_EQ(takesMember(*route), control.members > 0) << control.name;
        expectLaidOut(control.name, route->members());
    }
    EXPECT_EQ(findRoute("Picture1", Click), nullptr);
    EXPECT_EQ(findRoute("Command1", MouseDown), nullptr);
    EXPECT_EQ(findRoute("Picture9", Click), nullptr);
}

// A route reaches the handler of the member it is given.
TEST(EventRoutes, RoutesReachTheMembersHandler) {
    fixture::StartedForm started;
    ZumbrelForm& form = started.form;

    findRoute("Command7", ControlEvent::Click)->run(form, 2);
    EXPECT_EQ(form.captions().command7[2], "Chord");
    EXPECT_EQ(form.captions().command7[0], "Note");

    findRoute("Command1", ControlEvent::Click)->run(form, 0);
    EXPECT_EQ(form.captions().command1, "Stop");

    findRoute("Inst", ControlEvent::MouseDown)->run(form, 1, Press{rightButton, 10.0f, 10.0f});
    EXPECT_EQ(form.captions().inst[1], "1");
    EXPECT_EQ(form.captions().inst[0], " 0");

    findRoute("Picture2", ControlEvent::MouseDown)->run(form, 1, Press{leftButton, 726.0f, 10.0f});
    EXPECT_EQ(form.voice(2).speedX, 65);
    EXPECT_EQ(form.voice(1).speedX, 60);
}

// The intro label's route takes only the left button; other presses reach no handler.
TEST(EventRoutes, LeftButtonOnlyRouteIgnoresOtherButtons) {
    fixture::StartedForm started;
    const EventRoute* label = findRoute("Label2", ControlEvent::Click);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->leftButtonOnly);
    for (const std::int16_t button : {rightButton, middleButton}) {
        label->run(started.form, 0, Press{button, 100.0f, 100.0f});
        EXPECT_EQ(started.form.introClicks(), 0) << "button " << button;
    }
    label->run(started.form, 0, Press{leftButton, 100.0f, 100.0f});
    EXPECT_EQ(started.form.introClicks(), 1);
}

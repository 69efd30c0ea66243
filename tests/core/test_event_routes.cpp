#include "app/event_routes.h"
#include "app/layout.h"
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

} // namespace

TEST(EventRoutes, EveryRoutedControlIsLaidOutWithItsMembers) {
    for (std::string_view name :
         {"Command1", "Command2", "Command4", "Command5", "Command8", "Command9", "Command10",
          "Label2", "Command3", "Command6", "Command7", "option1"}) {
        const ClickRoute* route = findClickRoute(name);
        ASSERT_NE(route, nullptr) << name;
        expectLaidOut(name, route->members);
    }
    for (std::string_view name : {"Picture1", "Picture5", "Picture6", "Picture7", "Picture12",
                                  "Picture2", "Picture3", "Picture4", "Inst", "vol"}) {
        const MouseDownRoute* route = findMouseDownRoute(name);
        ASSERT_NE(route, nullptr) << name;
        expectLaidOut(name, route->members);
    }
    EXPECT_EQ(findClickRoute("Picture1"), nullptr);
    EXPECT_EQ(findMouseDownRoute("Command1"), nullptr);
    EXPECT_EQ(findClickRoute("Picture9"), nullptr);
}

// A route reaches the handler of the member it is given.
TEST(EventRoutes, RoutesReachTheMembersHandler) {
    fixture::StartedForm started;
    ZumbrelForm& form = started.form;

    findClickRoute("Command7")->click(form, 2);
    EXPECT_EQ(form.captions().command7[2], "Chord");
    EXPECT_EQ(form.captions().command7[0], "Note");

    findClickRoute("Command1")->click(form, 0);
    EXPECT_EQ(form.captions().command1, "Stop");

    findMouseDownRoute("Inst")->mouseDown(form, 1, rightButton, 10.0f, 10.0f);
    EXPECT_EQ(form.captions().inst[1], "1");
    EXPECT_EQ(form.captions().inst[0], " 0");

    findMouseDownRoute("Picture2")->mouseDown(form, 1, leftButton, 726.0f, 10.0f);
    EXPECT_EQ(form.voice(2).speedX, 65);
    EXPECT_EQ(form.voice(1).speedX, 60);
}

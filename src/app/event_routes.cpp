/*
 * Maps control names to ZumbrelForm handlers through two constant tables, one for clicks and one
 * for mouse presses. A caller looks a name up, takes the index range from the entry's member count
 * and calls the stored function with a form and an index. The form is passed in at each call, so
 * the tables hold no form state themselves.
 */
#include "app/event_routes.h"

#include <algorithm>
#include <array>

namespace zumbrel {

namespace {

// The lambdas capture nothing, which lets them convert to the plain function pointers of
// ClickRoute. Entries with 0 members drop the index; the others pass it on without checking it.
// option1 has 6 members, for example, so its caller must keep to 0 through 5.
const std::array clickRoutes{
    ClickRoute{"Command1", 0, [](ZumbrelForm& f, int) { f.command1Click(); }},
    ClickRoute{"Command2", 0, [](ZumbrelForm& f, int) { f.command2Click(); }},
    ClickRoute{"Command4", 0, [](ZumbrelForm& f, int) { f.command4Click(); }},
    ClickRoute{"Command5", 0, [](ZumbrelForm& f, int) { f.command5Click(); }},
    ClickRoute{"Command8", 0, [](ZumbrelForm& f, int) { f.command8Click(); }},
    ClickRoute{"Command9", 0, [](ZumbrelForm& f, int) { f.command9Click(); }},
    ClickRoute{"Command10", 0, [](ZumbrelForm& f, int) { f.command10Click(); }},
    ClickRoute{"Label2", 0, [](ZumbrelForm& f, int) { f.label2Click(); }},
    ClickRoute{"Command3", 3, [](ZumbrelForm& f, int i) { f.command3Click(i); }},
    ClickRoute{"Command6", 5, [](ZumbrelForm& f, int i) { f.command6Click(i); }},
    ClickRoute{"Command7", 3, [](ZumbrelForm& f, int i) { f.command7Click(i); }},
    ClickRoute{"option1", 6, [](ZumbrelForm& f, int i) { f.option1Click(i); }},
};

// Every MouseDown handler ignores the shift state, which no shell reports.
const std::array mouseDownRoutes{
    MouseDownRoute{"Picture1", 0,
                   [](ZumbrelForm& f, int, std::int16_t b, float x, float y) {
                       f.picture1MouseDown(b, 0, x, y);
                   }},
    MouseDownRoute{"Picture5", 0,
                   [](ZumbrelForm& f, int, std::int16_t b, float x, float y) {
                       f.picture5MouseDown(b, 0, x, y);
                   }},
    MouseDownRoute{"Picture6", 0,
                   [](ZumbrelForm& f, int, std::int16_t b, float x, float y) {
                       f.picture6MouseDown(b, 0, x, y);
                   }},
    MouseDownRoute{"Picture7", 0,
                   [](ZumbrelForm& f, int, std::int16_t b, float x, float y) {
                       f.picture7MouseDown(b, 0, x, y);
                   }},
    MouseDownRoute{"Picture12", 0,
                   [](ZumbrelForm& f, int, std::int16_t b, float x, float y) {
                       f.picture12MouseDown(b, 0, x, y);
                   }},
    MouseDownRoute{"Picture2", 3,
                   [](ZumbrelForm& f, int i, std::int16_t b, float x, float y) {
                       // Index, button and shift are all integers, so swapped arguments would
                       // still compile; the index goes first.
                       f.picture2MouseDown(i, b, 0, x, y);
                   }},
    MouseDownRoute{"Picture3", 3,
                   [](ZumbrelForm& f, int i, std::int16_t b, float x, float y) {
                       f.picture3MouseDown(i, b, 0, x, y);
                   }},
    MouseDownRoute{"Picture4", 3,
                   [](ZumbrelForm& f, int i, std::int16_t b, float x, float y) {
                       f.picture4MouseDown(i, b, 0, x, y);
                   }},
    MouseDownRoute{"Inst", 3,
                   [](ZumbrelForm& f, int i, std::int16_t b, float x, float y) {
                       f.instMouseDown(i, b, 0, x, y);
                   }},
    MouseDownRoute{"vol", 3,
                   [](ZumbrelForm& f, int i, std::int16_t b, float x, float y) {
                       f.volMouseDown(i, b, 0, x, y);
                   }},
};

// One search serves both tables, since the return type follows the table's element type: a pointer
// to a const entry.
template <typename Table>
auto findByName(const Table& table, std::string_view name) -> decltype(&table[0]) {
    // The match is exact and case-sensitive: "option1" is found, "Option1" is not.
    const auto found = std::find_if(table.begin(), table.end(),
                                    [&](const auto& route) { return route.name == name; });
    return found == table.end() ? nullptr : &*found;
}

} // namespace

// The result points into the static table, so the caller must not free it.
const ClickRoute* findClickRoute(std::string_view name) {
    return findByName(clickRoutes, name);
}

const MouseDownRoute* findMouseDownRoute(std::string_view name) {
    return findByName(mouseDownRoutes, name);
}

} // namespace zumbrel

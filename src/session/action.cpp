/*
 * Builds actions, finds the route that handles a control action, and translates between actions
 * and journal entries. One table pairs the kinds of both sides and is searched in either
 * direction, so a new kind of action needs its pair there. The remaining fields are copied over
 * whatever the kind is.
 */
#include "session/action.h"

#include <stdexcept>

namespace zumbrel {

namespace {

using ActionKind = Action::Kind;
using EntryKind = JournalEntry::Kind;

// The journal's kind of each action's kind, in one place both ways.
constexpr std::pair<ActionKind, EntryKind> kinds[] = {
    {ActionKind::Control, EntryKind::Route}, {ActionKind::Undo, EntryKind::Undo},
    {ActionKind::Redo, EntryKind::Redo},     {ActionKind::Open, EntryKind::Open},
    {ActionKind::Quit, EntryKind::Quit},     {ActionKind::End, EntryKind::End},
};

} // namespace

Action Action::of(Kind kind) {
    Action action;
    action.kind = kind;
    return action;
}

Action Action::click(ControlId control, int member, Press press) {
    Action action = of(Kind::Control);
    action.input = {control, member, ControlEvent::Click, press};
    return action;
}

Action Action::mouseDown(ControlId control, int member, Press press) {
    // Built as a click first, so control, member and press are filled in one place and just the
    // event differs.
    Action action = click(control, member, press);
    action.input.event = ControlEvent::MouseDown;
    return action;
}

Action Action::open(SceneState scene, std::string file) {
    Action action = of(Kind::Open);
    action.scene = std::move(scene);
    action.file = std::move(file);
    return action;
}

const EventRoute& routeOf(const Action& action) {
    const ControlInput& input = action.input;
    // The route is looked up before the member is judged, since the route knows how many members
    // there are.
    const EventRoute* route = findRoute(input.control, input.event);
    if (route == nullptr) {
        throw std::invalid_argument(controlName(input.control) + " takes no " +
                                    (input.event == ControlEvent::Click ? "click" : "press"));
    }
    const int members = route->members();
    // A single control has 0 members and must be given -1. With three members, 0, 1 and 2 pass,
    // while -1 and 3 throw.
    if (members == 0 ? input.member != -1 : (input.member < 0 || input.member >= members)) {
        throw std::invalid_argument(controlName(input.control) + " has no member " +
                                    std::to_string(input.member));
    }
    return *route;
}

JournalEntry journalEntryOf(const Action& action, std::int64_t tick, std::int64_t at) {
    JournalEntry entry;
    for (const auto& [actionKind, entryKind] : kinds) {
        if (actionKind == action.kind) {
            entry.kind = entryKind;
        }
    }
    entry.tick = tick;
    entry.at = at;
    entry.input = action.input;
    entry.file = action.file;
    entry.scene = action.scene;
    return entry;
}

std::optional<Action> actionOf(const JournalEntry& entry) {
    for (const auto& [actionKind, entryKind] : kinds) {
        // An entry kind without a pair in the table runs through the whole loop and ends at
        // nullopt.
        if (entryKind != entry.kind) {
            continue;
        }
        Action action = Action::of(actionKind);
        action.input = entry.input;
        action.file = entry.file;
        action.scene = entry.scene;
        return action;
    }
    return std::nullopt;
}

} // namespace zumbrel

#pragma once

#include "form/control_names.h"
#include "form/event_routes.h"
#include "form/press.h"
#include "form/scene_state.h"
#include "scene/journal.h"

#include <cstdint>
#include <string>

namespace zumbrel {

// Something done to the toy, whoever does it: a mouse, a key, a script line, a journal line,
// and, through the same door, a knob or a network message. The session applies each at a
// moment, notes it in the journal and makes its messages due then.
struct Action {
    enum class Kind {
        Control, // a click or a press on a control, through the routing table
        Undo,
        Redo,
        Open, // a scene opened (from a file, a drop, the command line, a script)
        Quit, // an ending from outside the window: the window manager or a signal
        End,  // the session ended; nothing more comes
    };

    Kind kind = Kind::Control;
    ControlInput input; // Control

    // Open: the scene and the file it came from.
    SceneState scene;
    std::string file;

    static Action click(ControlId control, int member = -1, Press press = {});
    static Action mouseDown(ControlId control, int member, Press press);
    static Action undo() { return of(Kind::Undo); }
    static Action redo() { return of(Kind::Redo); }
    static Action open(SceneState scene, std::string file);
    static Action quit() { return of(Kind::Quit); }
    static Action end() { return of(Kind::End); }
    // An action of a kind that carries nothing more.
    static Action of(Kind kind);
};

// The route of a control action; throws std::invalid_argument for a control, event or member
// that the routing table has no handler for.
const EventRoute& routeOf(const Action& action);

// The journal's line of an action taken after `tick` ticks, `at` nanoseconds into the session.
JournalEntry journalEntryOf(const Action& action, std::int64_t tick, std::int64_t at);
// The action of a journal's line; none for a note of the tick clock (a schedule, ticks run).
std::optional<Action> actionOf(const JournalEntry& entry);

} // namespace zumbrel

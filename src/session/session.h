#pragma once

#include "form/form.h"
#include "session/action.h"
#include "session/session_journal.h"
#include "session/tick_clock.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace zumbrel {

// What the program around the session does for it: shows the state, wakes the session up when
// it asks, and ends the program. Every call but wakeSoon comes on the session's thread.
class SessionShell {
public:
    virtual ~SessionShell() = default;
    // The form's state may have changed (an action, a tick, a tempo followed from outside).
    virtual void stateChanged() {}
    // When the session next wants runDue to be called may have changed: nextWakeUp says.
    virtual void wakeUpChanged() {}
    // From any thread: call runDue on the session's thread soon (news came in).
    virtual void wakeSoon() {}
    // "Bye bye" is about to silence and end the session, with the scene as the player left it.
    virtual void sessionEnding() {}
    // The session has ended: the program ends.
    virtual void endProgram() {}
};

class Session;

// A way in from outside the session (a MIDI controller, the network) whose messages arrive on
// threads of their own and wait in an inbox: the session asks it to apply them on its own
// thread, through its door, before the tick due, and tells it whenever the form changed.
class SessionInput {
public:
    virtual ~SessionInput() = default;
    // Applies what came in, a bounded amount at a time; asks session.wakeSoon() for more.
    virtual void takeNews(Session& session) = 0;
    // The form may have changed (an action from anywhere, a tick, a scene opened).
    virtual void stateChanged(const ZumbrelForm& /*form*/) {}
};

// One session of the toy: the form, the MIDI output it plays through, when its ticks are due
// and who places them, and the journal. Everything done to the toy comes through one door,
// apply: an action at a moment, noted in the journal, its messages due at that moment. The
// ticks run when the shell calls runDue at the time nextWakeUp gives. Toolkit-free and
// single-threaded: a shell calls it on one thread, with time from the clock it was given (the
// steady clock, or one that a script or a test moves).
class Session final : private FormHost {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;
    using ClockSource = std::function<TimePoint()>;

    // Data files are read from `dataDirectory`, the current directory when empty.
    Session(MidiBackend& midiBackend, std::filesystem::path dataDirectory, ClockSource clock);
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The shell, which outlives the session or is taken away first; nullptr for none.
    void setShell(SessionShell* shell) { shell_ = shell; }
    // The MIDI channels the voices play on.
    void setVoiceChannels(const VoiceChannels& channels) { form_.setVoiceChannels(channels); }
    // Start-up. Throws DataFileError.
    void load();

    const ZumbrelForm& form() const { return form_; }
    // What the actions and ticks painted since the last call, for a view to repaint.
    PixelArea takePaintedArea() { return form_.takePaintedArea(); }
    TimePoint now() const { return clock_(); }
    std::int64_t ticksRun() const { return ticksRun_; }

    // The one door: applies `action` at `at`. Throws std::invalid_argument for a control
    // action the routing table has no handler for.
    void apply(const Action& action, TimePoint at);
    void apply(const Action& action) { apply(action, now()); }

    // Puts a kept scene in place quietly, as the scene a session starts from (a journal played
    // back): nothing is sent, and it is no action.
    void restoreScene(const SceneState& scene);

    // For a transport and tempo kept outside the toy. Starts or stops the balls as the
    // Start/Stop button does, unless they already are so; at `at`, for an outside time that
    // runs apart from the session's clock (a MIDI clock's time line behind it).
    void setRunning(bool running) { setRunning(running, now()); }
    void setRunning(bool running, TimePoint at);
    // Sets the form's tick interval to follow a tempo kept outside the toy; unlike a click on
    // the tempo strip, it is not passed back to the tick timing as the player's choice.
    void setTickInterval(std::int32_t interval);

    // When runDue is next wanted; nothing while nothing is due to happen.
    std::optional<TimePoint> nextWakeUp() const;
    // Takes the tick timing's news and runs the tick due at `now`, if any.
    void runDue(TimePoint now);
    // From any thread: asks the shell to call runDue soon.
    void wakeSoon();

    // From now on `input` (which outlives its time here) is asked for its news at each run
    // and told of each change, until it is taken away.
    void addInput(SessionInput* input);
    void removeInput(SessionInput* input);

    // From now on `timing` (which outlives its time here) places the ticks whenever it says so;
    // nullptr for the own timer alone.
    void setTickTiming(TickTiming* timing);
    // The tick timing began or ceased to place the ticks: the next tick follows the change.
    void tickTimingChanged();

    // From now on every action and the tick clock go to `journal`, which starts with the scene
    // as it stands.
    void startJournal(JournalWriter& journal);

    // For a driver that knows when the timer's ticks fired, a journal played back: runs the
    // tick that fired at `firedAt`, due on the tick schedule.
    void runTimerTick(TimePoint firedAt);
    const TickClock& tickClock() const { return tickClock_; }
    TickClock& tickClock() { return tickClock_; }

private:
    void endProgram() override;
    void sessionEnding() override;

    void run(const Action& action);
    void runTick(const TickClock::DueTick& tick);
    // After the form changed at `now`: the ticks follow its timer and the shell shows it.
    void changed(TimePoint now);
    void wakeUpChanged();

    MidiBackend& midiBackend_;
    ZumbrelForm form_;
    ClockSource clock_;
    TickClock tickClock_;
    SessionJournal journal_;
    SessionShell* shell_ = nullptr;
    std::int64_t ticksRun_ = 0;
    std::optional<TimePoint> nextNews_; // when the tick timing wants to be asked for news
    std::vector<SessionInput*> inputs_;
};

} // namespace zumbrel

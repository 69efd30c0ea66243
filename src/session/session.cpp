/*
 * Carries out actions and ticks on the form and keeps the tick clock, the journal, the shell and
 * the inputs in step with it. A run takes outside news first, then at most one due tick; actions
 * and ticks both set the output's due time around the form's work and end in `changed`, which
 * passes the new state on. The shell then asks when to call again.
 */
#include "session/session.h"

#include <algorithm>

namespace zumbrel {

// The tick clock is built from the form's timer, so `form_` must stay declared before `tickClock_`
// in the class.
Session::Session(MidiBackend& midiBackend, std::filesystem::path dataDirectory, ClockSource clock)
    : midiBackend_(midiBackend), form_(midiBackend, *this, std::move(dataDirectory)),
      clock_(std::move(clock)), tickClock_(form_.timer(), midiBackend) {}

Session::~Session() = default;

void Session::load() {
    form_.load();
    changed(now());
}

void Session::apply(const Action& action, TimePoint at) {
    // A control action is checked before anything is noted; a press its control does not take
    // does nothing at all, and a journal played back must not find it either.
    if (action.kind == Action::Kind::Control && !routeOf(action).takes(action.input.press)) {
        return;
    }
    // Noted before it runs, with the number of ticks run so far, which places the action between
    // two ticks.
    journal_.action(action, ticksRun_, at);
    // An action's messages are due at the moment it came, as a recording stamps them.
    midiBackend_.setDueTime(at);
    run(action);
    midiBackend_.setDueTime(std::nullopt);
    changed(at);
}

void Session::run(const Action& action) {
    switch (action.kind) {
    case Action::Kind::Control:
        // A control without members carries -1, which becomes 0 for the handler.
        routeOf(action).run(form_, std::max(action.input.member, 0), action.input.press);
        break;
    case Action::Kind::Undo:
        form_.undoEdit();
        break;
    case Action::Kind::Redo:
        form_.redoEdit();
        break;
    case Action::Kind::Open:
        form_.openScene(action.scene);
        break;
    case Action::Kind::Quit:
        form_.quit();
        break;
    case Action::Kind::End:
        break;
    }
}

void Session::restoreScene(const SceneState& scene) {
    form_.restoreScene(scene);
    changed(now());
}

void Session::setRunning(bool running, TimePoint at) {
    // The click flips the state, so a repeated start without this check would stop the balls.
    if (form_.ended() || form_.timer().enabled == running) {
        return;
    }
    // As the player's click: journaled and played back as one.
    apply(Action::click(ControlId::start), at);
}

void Session::setTickInterval(std::int32_t interval) {
    if (form_.ended() || form_.timer().interval == interval) {
        return;
    }
    // The tick clock hears of the interval before the form changes, so that it does not take the
    // change for the player's choice when `changed` has it follow the timer.
    tickClock_.intervalFollowed(interval);
    form_.setTimerInterval(interval);
    changed(now());
}

// The tick clock comes first, so that `nextWakeUp` is up to date when the shell asks. An input
// must not add or remove inputs from its `stateChanged`, as that would upset the loop over the
// list.
void Session::changed(TimePoint now) {
    tickClock_.follow(now);
    if (shell_ != nullptr) {
        shell_->stateChanged();
    }
    for (SessionInput* input : inputs_) {
        input->stateChanged(form_);
    }
    wakeUpChanged();
}

void Session::addInput(SessionInput* input) {
    inputs_.push_back(input);
    // A new input learns the present state at once, without waiting for a change.
    input->stateChanged(form_);
}

void Session::removeInput(SessionInput* input) {
    inputs_.erase(std::remove(inputs_.begin(), inputs_.end(), input), inputs_.end());
}

void Session::wakeUpChanged() {
    if (shell_ != nullptr) {
        shell_->wakeUpChanged();
    }
}

// The earlier of the next tick and the next news: a tick in 40 ms and news in 25 ms give 25 ms.
std::optional<Session::TimePoint> Session::nextWakeUp() const {
    std::optional<TimePoint> wake = tickClock_.nextWakeUp();
    if (nextNews_ && (!wake || *nextNews_ < *wake)) {
        wake = nextNews_;
    }
    return wake;
}

void Session::runDue(TimePoint now) {
    // What came from outside goes first: a knob turned before a tick sounds in it.
    for (std::size_t i = 0; i < inputs_.size(); ++i) {
        inputs_[i]->takeNews(*this);
    }
    if (TickTiming* timing = tickClock_.timing()) {
        timing->takeNews(now);
        // The timing may have gone while it took its news.
        if (tickClock_.timing() == timing) {
            const auto every = timing->newsInterval();
            nextNews_ = every ? std::optional<TimePoint>(now + *every) : std::nullopt;
        }
    }
    if (const std::optional<TickClock::DueTick> tick = tickClock_.takeDue(now)) {
        runTick(*tick);
    }
    wakeUpChanged();
}

// For playback: neither news nor `takeDue` is consulted, as the caller already knows that the tick
// fired.
void Session::runTimerTick(TimePoint firedAt) {
    runTick(tickClock_.timerTick(firedAt));
}

// The journal gets the count before this tick when a schedule starts, and the count including it
// once it has run.
void Session::runTick(const TickClock::DueTick& tick) {
    if (tick.startsSchedule) {
        journal_.tickScheduled(ticksRun_, tick.due);
    }
    midiBackend_.tickDue(tick.due, tick.interval);
    midiBackend_.setDueTime(tick.due);
    form_.tick();
    midiBackend_.setDueTime(std::nullopt);
    ++ticksRun_;
    const TimePoint ran = now();
    journal_.ticksRan(ticksRun_, ran);
    changed(ran);
    // Comes after `changed`, so the timing picks the following tick with this one's effects
    // already in place.
    if (tick.placed) {
        tickClock_.placedTickRan(*tick.placed, now());
    }
}

// May be called from any thread, so it touches nothing but the shell pointer.
void Session::wakeSoon() {
    if (shell_ != nullptr) {
        shell_->wakeSoon();
    }
}

void Session::setTickTiming(TickTiming* timing) {
    const auto every = timing != nullptr ? timing->newsInterval() : std::nullopt;
    nextNews_ = every ? std::optional<TimePoint>(now() + *every) : std::nullopt;
    tickClock_.setTiming(timing, now());
    wakeUpChanged();
}

void Session::tickTimingChanged() {
    tickClock_.timingChanged(now());
    wakeUpChanged();
}

void Session::startJournal(JournalWriter& journal) {
    journal_.start(journal, form_.scene(), now());
}

void Session::endProgram() {
    // The clock ends before the shell is told.
    tickClock_.end();
    if (shell_ != nullptr) {
        shell_->endProgram();
    }
}

void Session::sessionEnding() {
    if (shell_ != nullptr) {
        shell_->sessionEnding();
    }
}

} // namespace zumbrel

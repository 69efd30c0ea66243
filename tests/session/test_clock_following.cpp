// The session following a MIDI clock from the inbox that the JACK input fills, on a clock the
// test moves: Start, Stop and Continue move the balls, every tick is due so that its notes go
// out on its clock, a clock that stops coming stops the toy with one line, and without a JACK
// server the toy keeps its own time.
#include "base/midi_bytes.h"
#include "session/clock_following.h"
#include "session/session.h"
#include "session/stepped_clock.h"
#include "tick_recorder.h"
#include "time/steady_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <sstream>
#include <vector>

namespace zumbrel {
namespace {

using namespace std::chrono_literals;
using TimePoint = Session::TimePoint;

constexpr auto portLead = 10ms;

// A leader at 150 beats a minute: its clocks land in the inbox a few milliseconds before their
// time, as a sound server's period brings them, each stamped with its time on the grid.
class Leader {
public:
    static constexpr std::chrono::nanoseconds period{
        std::chrono::nanoseconds(60'000'000'000 / 150 / 24)};

    Leader(ClockInbox& inbox, const SteppedClock& clock) : inbox_(inbox), clock_(clock) {}

    void send(std::uint8_t status) {
        inbox_.push({steadyNanos(clock_.now() - lineBehind), status, lineBehind.count()});
    }
    // Starts a run of clocks whose first comes 30 ms from now.
    void startClocks() {
        next_ = clock_.now() + 30ms;
        running_ = true;
        firstOfRun_ = next_;
    }
    void stopClocks() { running_ = false; }
    // From the next clock on, clocks `spacing` apart; the next one comes `shift` earlier or
    // later than it would have.
    void changeClocks(std::chrono::nanoseconds spacing, std::chrono::nanoseconds shift = {}) {
        spacing_ = spacing;
        next_ += shift;
    }
    // Hands over the clocks due within the next 5 ms.
    void feed() {
        while (running_ && next_ - 5ms <= clock_.now()) {
            inbox_.push({steadyNanos(next_ - lineBehind), midi::timingClock, lineBehind.count()});
            times.push_back(next_);
            next_ += spacing_;
        }
    }
    TimePoint firstOfRun() const { return firstOfRun_; }

    std::vector<TimePoint> times;
    // How far the time line that stamps the messages runs behind the steady clock, as a JACK
    // server's frames do for a while after it stalled.
    std::chrono::nanoseconds lineBehind{};

private:
    ClockInbox& inbox_;
    const SteppedClock& clock_;
    bool running_ = false;
    TimePoint next_;
    TimePoint firstOfRun_;
    std::chrono::nanoseconds spacing_ = period;
};

// How far `time` lies from the nearest of every `step`th clock of the run that began at
// `first`, in microseconds.
double microsOffGrid(TimePoint time, TimePoint first, int step = 6) {
    const double clocks = std::chrono::duration<double>(time - first).count() /
                          std::chrono::duration<double>(Leader::period).count();
    const double steps = clocks / step;
    return std::fabs(steps - std::round(steps)) * step *
           std::chrono::duration<double, std::micro>(Leader::period).count();
}

class ClockFollowingTest : public ::testing::Test {
protected:
    ClockFollowingTest() {
        clock.set(TimePoint(10s));
        midi.port = portLead;
        session.load();
    }
    ~ClockFollowingTest() override { following.reset(); }

    void follow(bool saysNoServer) {
        following = std::make_unique<ClockFollowing>(inbox, midi, 4, saysNoServer, messages);
        following->attach(session);
    }

    // Moves the clock on a millisecond at a time, as a shell's millisecond timers wake the
    // session, feeding the leader's clocks on the way, until `done` or for at most `span`.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds span) {
        const TimePoint end = clock.now() + span;
        while (!done()) {
            if (clock.now() >= end) {
                return false;
            }
            clock.set(clock.now() + 1ms);
            leader.feed();
            if (const auto wake = session.nextWakeUp(); wake && *wake <= clock.now()) {
                session.runDue(clock.now());
            }
        }
        return true;
    }
    void runFor(std::chrono::milliseconds span) {
        runUntil([] { return false; }, span);
    }

    SteppedClock clock;
    testing::TickRecorder midi{clock};
    Session session{midi, ZUMBREL_DATA_DIR, clock.source()};
    ClockInbox inbox;
    std::ostringstream messages;
    Leader leader{inbox, clock};
    std::unique_ptr<ClockFollowing> following;
};

TEST_F(ClockFollowingTest, FollowsStartStopAndContinueWithTicksOnTheClocks) {
    follow(false);
    leader.send(midi::start);
    leader.startClocks();
    ASSERT_TRUE(runUntil([this] { return session.form().timer().enabled; }, 1000ms));
    ASSERT_TRUE(runUntil([this] { return midi.dues.size() >= 8; }, 3000ms));
    const TimePoint first = leader.firstOfRun();
    for (std::size_t i = 0; i < midi.dues.size(); ++i) {
        // Due a port's lead before its clock, which falls on a multiple of six clocks.
        EXPECT_LT(microsOffGrid(midi.dues[i] + portLead, first), 2.0) << i;
        // Run ahead of its due time, so that a late wake-up still finds it on time, but never
        // earlier than that.
        EXPECT_GE(midi.ranAt[i], midi.dues[i] - placedTickRunAhead) << i;
        EXPECT_LT(std::chrono::abs(midi.intervals[i] - 6 * Leader::period), 2us) << i;
    }
    // The tempo strip changes the form's interval, not the ticks.
    session.apply(Action::mouseDown(ControlId::tempo, -1, {leftButton, 30.0f, 30.0f}));
    const std::size_t beforePress = midi.dues.size();
    ASSERT_TRUE(runUntil([&] { return midi.dues.size() >= beforePress + 3; }, 2000ms));
    EXPECT_LT(std::chrono::abs(midi.intervals.back() - 6 * Leader::period), 2us);

    leader.send(midi::stop);
    ASSERT_TRUE(runUntil([this] { return !session.form().timer().enabled; }, 1000ms));
    EXPECT_EQ(session.form().captions().command1, "Start");
    const std::size_t ticksAtStop = midi.dues.size();
    runFor(200ms);
    EXPECT_LE(midi.dues.size(), ticksAtStop + 1); // at most the tick placed already

    leader.send(midi::resume);
    ASSERT_TRUE(runUntil([this] { return session.form().timer().enabled; }, 1000ms));
    const std::size_t ticksAtContinue = midi.dues.size();
    ASSERT_TRUE(runUntil([&] { return midi.dues.size() >= ticksAtContinue + 3; }, 3000ms));
    // The clocks never paused, so the ticks are still on them; the clocks heard while stopped
    // did not move the song position, so not on every sixth of the first run.
    EXPECT_LT(microsOffGrid(midi.dues.back() + portLead, first, 1), 2.0);
    EXPECT_EQ(messages.str(), "");
}

// How far ahead of its clock a tick is due: until its messages leave on the MIDI port with the
// synthesiser muted, until they are heard with it (the sound server's playback latency, which
// the port's lead leaves out, included). Nothing known: due on the clock itself.
TEST_F(ClockFollowingTest, TicksAreDueWhatLiesBetweenThemAndWhereTheyLand) {
    struct Output {
        std::optional<std::chrono::nanoseconds> heard; // nothing with the synthesiser muted
        std::optional<std::chrono::nanoseconds> port;
        std::chrono::nanoseconds lead;
    };
    follow(false);
    for (const Output output :
         {Output{std::nullopt, portLead, portLead}, Output{21ms, portLead, 21ms},
          Output{21ms, std::nullopt, 21ms}, Output{std::nullopt, std::nullopt, 0ms}}) {
        midi.output = output.heard;
        midi.port = output.port;
        midi.dues.clear();
        leader.send(midi::start);
        leader.startClocks();
        ASSERT_TRUE(runUntil([this] { return midi.dues.size() >= 6; }, 3000ms));
        for (std::size_t i = 1; i < midi.dues.size(); ++i) {
            EXPECT_LT(microsOffGrid(midi.dues[i] + output.lead, leader.firstOfRun()), 2.0)
                << "lead " << output.lead.count() << " ns, tick " << i;
        }
        leader.send(midi::stop);
        leader.stopClocks();
        ASSERT_TRUE(runUntil([this] { return !session.form().timer().enabled; }, 1000ms));
        runFor(500ms);
    }
}

// The output sends what a tick's messages are due at in the order the ticks run, each only
// after all sent before it (a port's events go out in order). A tick runs ahead of its time,
// so the tick after it, placed anew when the clocks move (a leader that jumps ahead or
// suddenly runs faster), may fall before the one that has just run: its notes would then wait
// for that tick's and go out as late as the run-ahead. Each tick is due after the one before
// it, at least half a tick later.
TEST_F(ClockFollowingTest, ATickIsNeverDueBeforeTheOneThatRanBeforeIt) {
    struct Move {
        const char* what;
        std::chrono::nanoseconds spacing;
        std::chrono::nanoseconds shift;
    };
    follow(false);
    for (const Move move : {Move{"twice as fast", Leader::period / 2, 0ms},
                            Move{"jumps ahead", Leader::period, -45ms},
                            Move{"three times as fast, late", Leader::period / 3, 9ms}}) {
        midi.dues.clear();
        midi.intervals.clear();
        leader.send(midi::start);
        leader.startClocks();
        ASSERT_TRUE(runUntil([this] { return midi.dues.size() >= 6; }, 3000ms)) << move.what;
        for (int moment = 0; moment < 12; ++moment) {
            // The clocks move at every moment of a tick, a millisecond apart.
            runFor(1ms);
            const std::size_t before = midi.dues.size();
            leader.changeClocks(move.spacing, move.shift);
            ASSERT_TRUE(runUntil([&] { return midi.dues.size() >= before + 12; }, 3000ms))
                << move.what;
            leader.changeClocks(Leader::period);
        }
        for (std::size_t i = 1; i < midi.dues.size(); ++i) {
            EXPECT_GE(midi.dues[i] - midi.dues[i - 1], midi.intervals[i - 1] / 2)
                << move.what << ", tick " << i;
        }
        leader.send(midi::stop);
        leader.stopClocks();
        ASSERT_TRUE(runUntil([this] { return !session.form().timer().enabled; }, 1000ms));
        runFor(500ms);
    }
}

// The leader starts its song again while the toy plays, its Start heard while a tick runs:
// the next tick is the new run's first, on the first clock after the Start, not the one after.
TEST_F(ClockFollowingTest, AStartHeardWhileATickRunsBeginsTheNewRunAtItsFirstTick) {
    follow(false);
    leader.send(midi::start);
    leader.startClocks();
    ASSERT_TRUE(runUntil([this] { return midi.dues.size() >= 6; }, 3000ms));
    std::size_t clocksBeforeStart = 0;
    midi.whileTicking = [&] {
        leader.send(midi::start);
        clocksBeforeStart = leader.times.size();
        midi.whileTicking = nullptr;
    };
    const std::size_t before = midi.dues.size();
    ASSERT_TRUE(runUntil([&] { return midi.dues.size() >= before + 3; }, 3000ms));
    ASSERT_GT(leader.times.size(), clocksBeforeStart);
    // The tick that was running is the old run's last.
    EXPECT_LT(std::chrono::abs(midi.dues[before + 1] + portLead - leader.times[clocksBeforeStart]),
              2us);
}

TEST_F(ClockFollowingTest, StopsOnceWhenTheClocksStopComing) {
    follow(false);
    leader.send(midi::start);
    leader.startClocks();
    ASSERT_TRUE(runUntil([this] { return midi.dues.size() >= 3; }, 3000ms));
    leader.stopClocks();
    const TimePoint cut = clock.now();
    ASSERT_TRUE(runUntil([this] { return !session.form().timer().enabled; }, 1500ms));
    const auto stoppedAfter = clock.now() - cut;
    EXPECT_GE(stoppedAfter, 450ms);
    EXPECT_LT(stoppedAfter, 650ms);
    runFor(100ms);
    EXPECT_EQ(messages.str(), "zumbrel: the MIDI clock stopped coming; stopping\n");
    // No tick is run long after the last clock.
    EXPECT_LT(midi.dues.back() - leader.times.back(), 250ms);
}

// On a time line that runs behind the steady clock, the Stop is due at once on that line, the
// one the output places its messages on: due at the steady clock's now, it would go out as late
// as the line runs behind.
TEST_F(ClockFollowingTest, StopsAtOnceOnTheClocksTimeLine) {
    constexpr auto behind = 150ms;
    leader.lineBehind = behind;
    follow(false);
    leader.send(midi::start);
    leader.startClocks();
    ASSERT_TRUE(runUntil([this] { return midi.dues.size() >= 3; }, 3000ms));
    const TimePoint stopSent = clock.now();
    leader.send(midi::stop);
    ASSERT_TRUE(runUntil([this] { return !session.form().timer().enabled; }, 100ms));
    ASSERT_EQ(midi.transport.back(), false);
    // When the Stop was heard, on the line.
    EXPECT_EQ(midi.transportAt.back(), stopSent - behind);

    leader.send(midi::resume);
    ASSERT_TRUE(runUntil([this] { return midi.dues.size() >= 6; }, 3000ms));
    leader.stopClocks();
    ASSERT_TRUE(runUntil([this] { return !session.form().timer().enabled; }, 1500ms));
    ASSERT_EQ(midi.transport.back(), false);
    // When the follower found the clocks gone, on the line.
    EXPECT_EQ(midi.transportAt.back(), clock.now() - behind);
}

TEST_F(ClockFollowingTest, StartedByHandWithoutAClockStopsAndSaysSo) {
    follow(false);
    session.setRunning(true);
    ASSERT_TRUE(runUntil([this] { return !session.form().timer().enabled; }, 1500ms));
    EXPECT_TRUE(midi.dues.empty());
    EXPECT_EQ(messages.str(), "zumbrel: no MIDI clock came in on midi_in; stopping\n");
}

TEST_F(ClockFollowingTest, WithoutAJackServerTheOwnTimerTicks) {
    follow(true);
    inbox.setPort(ClockInbox::Port::noServer);
    ASSERT_TRUE(runUntil([this] { return !following->placesTicks(); }, 1000ms));
    session.setRunning(true);
    ASSERT_TRUE(runUntil([this] { return midi.dues.size() >= 3; }, 2000ms));
    EXPECT_EQ(midi.intervals.back(), std::chrono::nanoseconds(50ms)); // the form's interval
    inbox.setPort(ClockInbox::Port::closed);
    inbox.setPort(ClockInbox::Port::noServer); // tried again: said only once
    runFor(50ms);
    EXPECT_EQ(messages.str(),
              "zumbrel: --follow-clock: no JACK server, so no MIDI clock can be followed\n");
    inbox.setPort(ClockInbox::Port::open); // a JACK server after all
    EXPECT_TRUE(runUntil([this] { return following->placesTicks(); }, 1000ms));
}

} // namespace
} // namespace zumbrel

// The session's ticks on a beat shared over the network, against a shared beat of the test's
// own and a clock the test moves: nothing is built before the first join, a start waits for
// the next bar and each tick is heard on its beat, the shared tempo is followed once the news
// from the sharing's thread has woken the session, a tempo chosen on the strip is proposed,
// and with start and stop shared the toy starts and stops with the others.
#include "session/link_timing.h"
#include "session/session.h"
#include "session/stepped_clock.h"
#include "tick_recorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <sstream>
#include <thread>
#include <vector>

namespace zumbrel {
namespace {

using namespace std::chrono_literals;
using TimePoint = Session::TimePoint;

constexpr auto outputLatency = 20ms;

// The other programs' side: a tempo, a transport and a beat timeline that has beat 0 at
// `origin`.
struct Others {
    double tempo = 0.0;
    bool playing = false;
    TimePoint origin = TimePoint(10s);
    int built = 0;
    bool joined = false;
    std::vector<double> proposed;
    std::vector<std::pair<bool, TimePoint>> setPlaying;
    SharedBeatEvents* events = nullptr;

    double secondsPerBeat() const { return 60.0 / tempo; }
};

class OthersSnapshot final : public BeatSnapshot {
public:
    explicit OthersSnapshot(const Others& others) : others_(others) {}
    double tempo() const override { return others_.tempo; }
    bool playing() const override { return others_.playing; }
    double beatAt(Clock::time_point time) const override {
        return std::chrono::duration<double>(time - others_.origin).count() /
               others_.secondsPerBeat();
    }
    Clock::time_point timeAt(double beat) const override {
        return others_.origin + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(beat * others_.secondsPerBeat()));
    }

private:
    Others others_; // as captured
};

class OthersBeat final : public SharedBeat {
public:
    explicit OthersBeat(Others& others) : others_(others) {}
    void join() override { others_.joined = true; }
    void leave() override { others_.joined = false; }
    bool joined() const override { return others_.joined; }
    std::unique_ptr<BeatSnapshot> capture() override {
        return std::make_unique<OthersSnapshot>(others_);
    }
    void proposeTempo(double tempo, Clock::time_point) override {
        others_.proposed.push_back(tempo);
    }
    void setPlaying(bool playing, Clock::time_point at) override {
        others_.setPlaying.emplace_back(playing, at);
    }

private:
    Others& others_;
};

// Counts the wake-ups asked for, from whichever thread.
class WakeCounter final : public SessionShell {
public:
    void wakeSoon() override { ++wakes; }
    std::atomic<int> wakes{0};
};

class LinkTimingTest : public ::testing::Test {
protected:
    LinkTimingTest() {
        clock.set(TimePoint(20s));
        midi.output = outputLatency;
        session.setShell(&shell);
        session.load();
    }

    void makeTiming(LinkOptions options) {
        options.ticksPerBeat = 4;
        timing = std::make_unique<LinkTiming>(
            session, midi, options,
            [this](double tempo, bool, SharedBeatEvents& events) {
                ++others.built;
                // A session already running keeps its own tempo; a lone one takes the toy's.
                if (others.tempo == 0.0) {
                    others.tempo = tempo;
                }
                others.events = &events;
                return std::unique_ptr<SharedBeat>(std::make_unique<OthersBeat>(others));
            },
            messages);
    }

    void runFor(std::chrono::nanoseconds span) { clock.runUntil(session, clock.now() + span); }

    SteppedClock clock;
    testing::TickRecorder midi{clock};
    Session session{midi, ZUMBREL_DATA_DIR, clock.source()};
    WakeCounter shell;
    Others others;
    std::ostringstream messages;
    std::unique_ptr<LinkTiming> timing;
};

TEST_F(LinkTimingTest, NothingIsBuiltBeforeTheFirstJoinWhichOffersTheToysTempo) {
    makeTiming({});
    EXPECT_EQ(others.built, 0);
    EXPECT_FALSE(timing->placesTicks());
    EXPECT_FALSE(midi.wallClock);
    timing->setJoined(true);
    EXPECT_EQ(others.built, 1);
    // 50 ms ticks, four to a beat.
    EXPECT_DOUBLE_EQ(others.tempo, 300.0);
    EXPECT_TRUE(timing->placesTicks());
    // The shared beat is on the wall clock; the output meets it there while joined.
    EXPECT_TRUE(midi.wallClock);
    timing->setJoined(false);
    EXPECT_FALSE(timing->placesTicks());
    EXPECT_FALSE(midi.wallClock);
    EXPECT_EQ(messages.str(), "zumbrel: Link: joined\nzumbrel: Link: left\n");
}

TEST_F(LinkTimingTest, AStartWaitsForTheNextBarAndEachTickIsHeardOnItsBeat) {
    others.tempo = 120.0; // half a second a beat, two seconds a bar
    makeTiming({.join = true});
    session.setRunning(true);
    runFor(5s);
    ASSERT_EQ(midi.dues.size(), 25u); // from 22 s to 25 s, eight to a second
    // Started at 20 s, ten seconds into the others' beat: the next bar is beat 24, at 22 s.
    EXPECT_EQ(midi.dues.front() + outputLatency, TimePoint(22s));
    for (std::size_t i = 0; i < midi.dues.size(); ++i) {
        const auto heard = midi.dues[i] + outputLatency;
        const double beat = std::chrono::duration<double>(heard - others.origin).count() / 0.5;
        EXPECT_NEAR(beat * 4, std::round(beat * 4), 1e-6) << i; // on a quarter of a beat
        EXPECT_LE(midi.ranAt[i], midi.dues[i]);
        EXPECT_GE(midi.ranAt[i], midi.dues[i] - placedTickRunAhead);
    }
    EXPECT_EQ(midi.intervals.back(), 125ms);
}

TEST_F(LinkTimingTest, TheSharedTempoIsFollowedOnceItsNewsHasWokenTheSession) {
    others.tempo = 120.0;
    makeTiming({.join = true});
    EXPECT_EQ(session.form().timer().interval, 50); // the toy's own until news comes
    others.tempo = 100.0;
    const int wakesBefore = shell.wakes;
    std::thread sharing([this] { others.events->tempoChanged(100.0); });
    sharing.join();
    EXPECT_EQ(shell.wakes, wakesBefore + 1);
    EXPECT_EQ(session.form().timer().interval, 50); // nothing changes on the other thread
    session.runDue(clock.now());
    EXPECT_EQ(session.form().timer().interval, 150); // 60000 / (100 x 4)
    // Followed, not chosen: nothing is proposed back.
    EXPECT_TRUE(others.proposed.empty());
}

TEST_F(LinkTimingTest, ATempoChosenOnTheStripIsProposedToTheOthers) {
    others.tempo = 120.0;
    makeTiming({.join = true});
    session.setRunning(true);
    runFor(3s);
    // The middle of the strip: 150 ms ticks, 100 beats a minute.
    session.apply(Action::mouseDown(ControlId::tempo, -1, {leftButton, 727.5f, 50.0f}));
    ASSERT_EQ(others.proposed.size(), 1u);
    EXPECT_DOUBLE_EQ(others.proposed.back(), 100.0);
    EXPECT_GE(shell.wakes, 1);
}

TEST_F(LinkTimingTest, WithStartAndStopSharedTheToyStartsAndStopsWithTheOthers) {
    others.tempo = 120.0;
    makeTiming({.join = true, .startStop = true});
    others.playing = true;
    std::thread([this] { others.events->playingChanged(true); }).join();
    session.runDue(clock.now());
    EXPECT_TRUE(session.form().timer().enabled);
    EXPECT_TRUE(others.setPlaying.empty()); // their own start, followed

    // The toy's own stop is shared at once; its start from the next bar.
    session.setRunning(false);
    ASSERT_EQ(others.setPlaying.size(), 1u);
    EXPECT_FALSE(others.setPlaying.back().first);
    others.playing = false;
    session.setRunning(true);
    ASSERT_EQ(others.setPlaying.size(), 2u);
    EXPECT_TRUE(others.setPlaying.back().first);
    EXPECT_EQ(others.setPlaying.back().second, TimePoint(22s));
}

} // namespace
} // namespace zumbrel

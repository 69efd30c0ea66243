// Ticks placed from outside the window's own timer: each runs at its placed time with its
// messages due then, Start and Stop can come from outside, and the window's own timer takes
// over again when nothing places the ticks.
#include "shells/window/tick_timing.h"
#include "shells/window/zumbrel_window.h"

#include <QTest>

#include <chrono>
#include <deque>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace zumbrel {
namespace {

class TickRecordingBackend final : public MidiBackend {
public:
    void openDefaultOutput() override {}
    void sendShortMessage(std::uint32_t) override {}
    void tickDue(DueTime due, std::chrono::nanoseconds interval) override {
        ticks.push_back({due, interval});
        ranAt.push_back(Clock::now());
    }
    void transportChanged(bool running, DueTime) override { transport.push_back(running); }

    std::vector<PlacedTick> ticks;
    std::vector<Clock::time_point> ranAt;
    std::vector<bool> transport;
};

// Places ticks `step` apart from a start `delay` after the balls start moving; withholds the
// next tick while `withhold` is set, as a clock that has not come yet.
class FakeTiming final : public TickTiming {
public:
    bool placesTicks() const override { return places; }
    std::optional<PlacedTick> firstTick(Clock::time_point now) override {
        if (withhold) {
            return std::nullopt;
        }
        return remember({now + delay, step, ahead});
    }
    std::optional<PlacedTick> tickAfter(const PlacedTick& previous, Clock::time_point) override {
        if (withhold) {
            return std::nullopt;
        }
        return remember({previous.due + previous.interval, step, ahead});
    }
    void intervalChosen(std::chrono::milliseconds interval) override { chosen.push_back(interval); }
    void transportChanged(bool running, Clock::time_point) override {
        transport.push_back(running);
    }

    PlacedTick remember(PlacedTick tick) {
        placed.push_back(tick);
        return tick;
    }

    bool places = true;
    bool withhold = false;
    std::chrono::nanoseconds delay = 30ms;
    std::chrono::nanoseconds step = 20ms;
    std::chrono::nanoseconds ahead{};
    std::vector<PlacedTick> placed;
    std::vector<std::chrono::milliseconds> chosen;
    std::vector<bool> transport;
};

bool sameTicks(const std::vector<PlacedTick>& a, const std::vector<PlacedTick>& b,
               std::size_t count) {
    if (a.size() < count || b.size() < count) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (a[i].due != b[i].due || a[i].interval != b[i].interval) {
            return false;
        }
    }
    return true;
}

} // namespace

class WindowTickTimingTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        midi_ = std::make_unique<TickRecordingBackend>();
        window_ = std::make_unique<ZumbrelWindow>(*midi_, ZUMBREL_WINDOW_FIXTURE_DIR);
        window_->setEndProgram([] {});
        window_->load();
        timing_ = std::make_unique<FakeTiming>();
        window_->setTickTiming(timing_.get());
    }
    void cleanup() {
        window_.reset();
        timing_.reset();
        midi_.reset();
    }

    void ticksRunAtTheirPlacedTimesWithTheirDueTimes() {
        window_->setRunning(true);
        QVERIFY(window_->form().timer().enabled);
        QCOMPARE(timing_->transport, std::vector<bool>{true});
        QTRY_VERIFY_WITH_TIMEOUT(midi_->ticks.size() >= 5, 2000);
        QVERIFY(sameTicks(midi_->ticks, timing_->placed, 5));
        for (std::size_t i = 0; i < 5; ++i) {
            // Never early: a timer that fired before the placed time would rush the beat.
            QVERIFY(midi_->ranAt[i] >= midi_->ticks[i].due);
        }
        window_->setRunning(true); // already running: nothing changes
        QCOMPARE(timing_->transport, std::vector<bool>{true});
        window_->setRunning(false);
        QCOMPARE(window_->form().captions().command1, std::string("Start"));
        const std::size_t ticksAtStop = midi_->ticks.size();
        QTest::qWait(100);
        QCOMPARE(midi_->ticks.size(), ticksAtStop);
        QCOMPARE(midi_->transport, (std::vector<bool>{true, false}));
    }

    void aTickRunsAheadOfItsDueTimeWhenPlacedSo() {
        // Its messages stay due at the placed time; they only reach the output earlier.
        timing_->ahead = 40ms;
        timing_->step = 100ms;
        window_->setRunning(true);
        QTRY_VERIFY_WITH_TIMEOUT(midi_->ticks.size() >= 4, 2000);
        QVERIFY(sameTicks(midi_->ticks, timing_->placed, 4));
        int early = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            QVERIFY(midi_->ranAt[i] >= midi_->ticks[i].due - timing_->ahead);
            early += midi_->ranAt[i] < midi_->ticks[i].due ? 1 : 0;
        }
        QVERIFY(early > 0);
    }

    void aTickNotYetKnownIsAskedForAgain() {
        timing_->withhold = true;
        window_->setRunning(true);
        QTest::qWait(80);
        QVERIFY(midi_->ticks.empty());
        timing_->withhold = false;
        QTRY_VERIFY_WITH_TIMEOUT(midi_->ticks.size() >= 2, 2000);
        QVERIFY(sameTicks(midi_->ticks, timing_->placed, 2));
    }

    void theOwnTimerTakesOverWhenNothingPlacesTheTicks() {
        window_->setRunning(true);
        QTRY_VERIFY_WITH_TIMEOUT(midi_->ticks.size() >= 2, 2000);
        timing_->places = false;
        window_->tickTimingChanged();
        const std::size_t placedSoFar = timing_->placed.size();
        const std::size_t ticksSoFar = midi_->ticks.size();
        QTRY_VERIFY_WITH_TIMEOUT(midi_->ticks.size() >= ticksSoFar + 3, 2000);
        QCOMPARE(timing_->placed.size(), placedSoFar);
        // The form's interval, 50 ms at start-up.
        QCOMPARE(midi_->ticks.back().interval, std::chrono::nanoseconds(50ms));
    }

    void theChosenIntervalIsPassedOn() {
        // A click on the tempo strip's middle gives 150 ms, whether or not the balls move.
        auto* strip = window_->findChild<QWidget*>(QStringLiteral("Picture12"));
        QVERIFY(strip != nullptr);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->rect().center());
        QCOMPARE(timing_->chosen.size(), std::size_t{1});
        QVERIFY(timing_->chosen.back() ==
                std::chrono::milliseconds(window_->form().timer().interval));
        QVERIFY(timing_->chosen.back() > 140ms && timing_->chosen.back() < 160ms);
    }

    void anIntervalFollowedFromOutsideIsNotPassedBackAsAChoice() {
        // A shared tempo sets the form's interval; proposing it back would feed the session
        // its own tempo, rounded.
        window_->setTickInterval(155);
        QCOMPARE(window_->form().timer().interval, 155);
        window_->setRunning(true);
        window_->setRunning(false);
        QVERIFY(timing_->chosen.empty());
        // With nothing placing the ticks, the own timer ticks at the followed interval.
        timing_->places = false;
        window_->tickTimingChanged();
        window_->setRunning(true);
        QCOMPARE(window_->tickTimer().interval(), 155);
    }

private:
    std::unique_ptr<TickRecordingBackend> midi_;
    std::unique_ptr<ZumbrelWindow> window_;
    std::unique_ptr<FakeTiming> timing_;
};

} // namespace zumbrel

QTEST_MAIN(zumbrel::WindowTickTimingTest)
#include "test_window_tick_timing.moc"

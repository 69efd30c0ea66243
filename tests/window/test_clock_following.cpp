// The window following a MIDI clock from the inbox that the JACK input fills: Start, Stop and
// Continue move the balls, every tick is due so that its notes go out on its clock, a clock
// that stops coming stops the toy with one line, and without a JACK server the toy keeps its
// own time.
#include "shells/window/clock_following.h"
#include "shells/window/zumbrel_window.h"

#include <QTest>

#include <chrono>
#include <cmath>
#include <sstream>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace zumbrel {
namespace {

constexpr auto portLead = 10ms;

class PortBackend final : public MidiBackend {
public:
    void openDefaultOutput() override {}
    void sendShortMessage(std::uint32_t) override {}
    void tickDue(DueTime due, std::chrono::nanoseconds interval) override {
        dues.push_back(due);
        intervals.push_back(interval);
        ranAt.push_back(Clock::now());
    }
    std::optional<std::chrono::nanoseconds> portLatency() const override { return portLead; }

    std::vector<DueTime> dues;
    std::vector<std::chrono::nanoseconds> intervals;
    std::vector<Clock::time_point> ranAt;
};

// A leader at 150 beats a minute: its clocks land in the inbox a few milliseconds before their
// time, as a sound server's period brings them, each stamped with its time on the grid.
class Leader {
public:
    static constexpr std::chrono::nanoseconds period{
        std::chrono::nanoseconds(60'000'000'000 / 150 / 24)};

    explicit Leader(ClockInbox& inbox) : inbox_(inbox) {}

    void send(std::uint8_t status) {
        inbox_.push(
            {std::chrono::duration_cast<std::chrono::nanoseconds>((Clock::now()).time_since_epoch())
                 .count(),
             status});
    }
    // Starts a run of clocks whose first comes 30 ms from now.
    void startClocks() {
        next_ = Clock::now() + 30ms;
        running_ = true;
        firstOfRun_ = next_;
    }
    void stopClocks() { running_ = false; }
    // Hands over the clocks due within the next 5 ms.
    void feed() {
        while (running_ && next_ - 5ms <= Clock::now()) {
            inbox_.push(
                {std::chrono::duration_cast<std::chrono::nanoseconds>(next_.time_since_epoch())
                     .count(),
                 0xF8});
            times.push_back(next_);
            next_ += period;
        }
    }
    Clock::time_point firstOfRun() const { return firstOfRun_; }

    std::vector<Clock::time_point> times;

private:
    ClockInbox& inbox_;
    bool running_ = false;
    Clock::time_point next_;
    Clock::time_point firstOfRun_;
};

// How far `time` lies from the nearest of every `step`th clock of the run that began at
// `first`, in microseconds.
double microsOffGrid(Clock::time_point time, Clock::time_point first, int step = 6) {
    const double clocks = std::chrono::duration<double>(time - first).count() /
                          std::chrono::duration<double>(Leader::period).count();
    const double steps = clocks / step;
    return std::fabs(steps - std::round(steps)) * step *
           std::chrono::duration<double, std::micro>(Leader::period).count();
}

} // namespace

class ClockFollowingTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        midi_ = std::make_unique<PortBackend>();
        window_ = std::make_unique<ZumbrelWindow>(*midi_, ZUMBREL_WINDOW_FIXTURE_DIR);
        window_->setEndProgram([] {});
        window_->load();
        inbox_ = std::make_unique<ClockInbox>();
        messages_ = std::make_unique<std::ostringstream>();
        leader_ = std::make_unique<Leader>(*inbox_);
        feeder_ = std::make_unique<QTimer>();
        feeder_->setTimerType(Qt::PreciseTimer);
        connect(feeder_.get(), &QTimer::timeout, [this] { leader_->feed(); });
        feeder_->start(1);
    }
    void cleanup() {
        following_.reset();
        feeder_.reset();
        window_.reset();
        leader_.reset();
        inbox_.reset();
        midi_.reset();
    }

    void followsStartStopAndContinueWithTicksOnTheClocks() {
        follow(false);
        leader_->send(0xFA);
        leader_->startClocks();
        QTRY_VERIFY_WITH_TIMEOUT(window_->form().timer().enabled, 1000);
        QTRY_VERIFY_WITH_TIMEOUT(midi_->dues.size() >= 8, 3000);
        const Clock::time_point first = leader_->firstOfRun();
        for (std::size_t i = 0; i < midi_->dues.size(); ++i) {
            // Due a port's lead before its clock, which falls on a multiple of six clocks.
            QVERIFY2(microsOffGrid(midi_->dues[i] + portLead, first) < 2.0,
                     qPrintable(QString::number(microsOffGrid(midi_->dues[i] + portLead, first))));
            // Run ahead of its due time, so that a late wake-up still finds it on time, but
            // never earlier than that.
            QVERIFY(midi_->ranAt[i] >= midi_->dues[i] - placedTickRunAhead);
            QVERIFY(std::chrono::abs(midi_->intervals[i] - 6 * Leader::period) < 2us);
        }
        // The tempo strip changes the form's interval, not the ticks.
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        auto* strip = window_->findChild<QWidget*>(QStringLiteral("Picture12"));
        QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(2, 2));
        const std::size_t beforeClick = midi_->dues.size();
        QTRY_VERIFY_WITH_TIMEOUT(midi_->dues.size() >= beforeClick + 3, 2000);
        QVERIFY(std::chrono::abs(midi_->intervals.back() - 6 * Leader::period) < 2us);

        leader_->send(0xFC);
        QTRY_VERIFY_WITH_TIMEOUT(!window_->form().timer().enabled, 1000);
        QCOMPARE(window_->form().captions().command1, std::string("Start"));
        const std::size_t ticksAtStop = midi_->dues.size();
        QTest::qWait(200);
        QVERIFY(midi_->dues.size() <= ticksAtStop + 1); // at most the tick placed already

        leader_->send(0xFB);
        QTRY_VERIFY_WITH_TIMEOUT(window_->form().timer().enabled, 1000);
        const std::size_t ticksAtContinue = midi_->dues.size();
        QTRY_VERIFY_WITH_TIMEOUT(midi_->dues.size() >= ticksAtContinue + 3, 3000);
        // The clocks never paused, so the ticks are still on them; the clocks heard while
        // stopped did not move the song position, so not on every sixth of the first run.
        QVERIFY(microsOffGrid(midi_->dues.back() + portLead, first, 1) < 2.0);
        QVERIFY(messages_->str().empty());
    }

    void stopsOnceWhenTheClocksStopComing() {
        follow(false);
        leader_->send(0xFA);
        leader_->startClocks();
        QTRY_VERIFY_WITH_TIMEOUT(midi_->dues.size() >= 3, 3000);
        leader_->stopClocks();
        const auto cut = Clock::now();
        QTRY_VERIFY_WITH_TIMEOUT(!window_->form().timer().enabled, 1500);
        const auto stoppedAfter = Clock::now() - cut;
        QVERIFY(stoppedAfter >= 450ms);
        QVERIFY(stoppedAfter < 650ms);
        QTest::qWait(100);
        QCOMPARE(QString::fromStdString(messages_->str()),
                 QStringLiteral("zumbrel: the MIDI clock stopped coming; stopping\n"));
        // No tick is run long after the last clock.
        QVERIFY(midi_->dues.back() - leader_->times.back() < 250ms);
    }

    void startedByHandWithoutAClockStopsAndSaysSo() {
        follow(false);
        window_->setRunning(true);
        QTRY_VERIFY_WITH_TIMEOUT(!window_->form().timer().enabled, 1500);
        QVERIFY(midi_->dues.empty());
        QCOMPARE(QString::fromStdString(messages_->str()),
                 QStringLiteral("zumbrel: no MIDI clock came in on midi_in; stopping\n"));
    }

    void withoutAJackServerTheOwnTimerTicks() {
        follow(true);
        inbox_->setPort(ClockInbox::Port::noServer);
        QTRY_VERIFY_WITH_TIMEOUT(!following_->placesTicks(), 1000);
        window_->setRunning(true);
        QTRY_VERIFY_WITH_TIMEOUT(midi_->dues.size() >= 3, 2000);
        QCOMPARE(midi_->intervals.back(), std::chrono::nanoseconds(50ms)); // the form's interval
        inbox_->setPort(ClockInbox::Port::closed);
        inbox_->setPort(ClockInbox::Port::noServer); // tried again: said only once
        QTest::qWait(50);
        QCOMPARE(QString::fromStdString(messages_->str()),
                 QStringLiteral("zumbrel: --follow-clock: no JACK server, so no MIDI clock can "
                                "be followed\n"));
        inbox_->setPort(ClockInbox::Port::open); // a JACK server after all
        QTRY_VERIFY_WITH_TIMEOUT(following_->placesTicks(), 1000);
    }

private:
    void follow(bool saysNoServer) {
        following_ = std::make_unique<ClockFollowing>(*inbox_, *midi_, 4, saysNoServer, *messages_);
        following_->attach(*window_);
    }

    std::unique_ptr<PortBackend> midi_;
    std::unique_ptr<ZumbrelWindow> window_;
    std::unique_ptr<ClockInbox> inbox_;
    std::unique_ptr<std::ostringstream> messages_;
    std::unique_ptr<Leader> leader_;
    std::unique_ptr<QTimer> feeder_;
    std::unique_ptr<ClockFollowing> following_;
};

} // namespace zumbrel

QTEST_MAIN(zumbrel::ClockFollowingTest)
#include "test_clock_following.moc"

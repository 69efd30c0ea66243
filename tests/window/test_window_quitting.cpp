/*
 * Checks that every way of ending tried here, whether by button, window close or quit signal,
 * sends the closing sweep before the end is reported, and that ticks and messages stop afterwards.
 * The shared window counts its ends and notes how many messages had been sent at that moment, so
 * the tests can tell the order of sweep and end. The last test builds its own window and runs the
 * real event loop to check the exit status.
 */
#include "window_test_support.h"

#include "music/midi_backend.h"
#include "shells/window/quit_signals.h"
#include "support/recording_midi_backend.h"

#include <QSignalSpy>
#include <QTimer>

#include <csignal>

using namespace zumbrel;
using zumbrel::testing::ShownWindow;
using zumbrel::testing::ShownWindowTest;

namespace {

// The closing sweep ends with "all sound off" on the last channel.
bool endsWithTheSweep(const std::vector<std::uint32_t>& messages, std::size_t count) {
    // count is the number of messages sent when the end was reported. Zero has to be refused
    // before the subtraction below, which would wrap around for an unsigned value.
    if (count == 0 || count > messages.size()) {
        return false;
    }
    const ChannelMessage last = decodeShortMessage(messages[count - 1]);
    return last.valid && last.kind() == 0xB0 && last.data1 == 120 && last.channel() == 15;
}

} // namespace

class WindowQuittingTest : public ShownWindowTest {
    Q_OBJECT

private slots:
    void byeByeWhileRunningSweepsThenEndsAndTicksNoMore() {
        ShownWindow& s = *shown_;
        // The strip is 97 pixels wide, so x = 92 is near its right end. With quick ticks, one that
        // came after the end would show within the short wait below.
        s.clickInside(ControlId::tempo, -1, QPoint(92, 2)); // fastest ticks
        s.clickCentre(ControlId::start);
        QTRY_VERIFY(!s.rasterIsBlack());

        s.clickCentre(ControlId::quit);
        QCOMPARE(s.ends, 1);
        QVERIFY(endsWithTheSweep(s.midi.messages, s.messagesAtEnd));
        QVERIFY(!s.window.wakeTimer().isActive());
        const Ball afterEnd = s.window.form().voice(1);
        // qWait() keeps the event loop running, so a timer still alive would fire and move the
        // ball.
        QTest::qWait(100);
        QVERIFY(s.window.form().voice(1) == afterEnd);
        QCOMPARE(s.midi.messages.size(), s.messagesAtEnd);
    }

    void byeByeBeforeStartAlsoSweeps() {
        ShownWindow& s = *shown_;
        s.clickCentre(ControlId::quit);
        QCOMPARE(s.ends, 1);
        QVERIFY(endsWithTheSweep(s.midi.messages, s.messagesAtEnd));
    }

    void closingTheWindowIsByeBye() {
        ShownWindow& s = *shown_;
        s.clickCentre(ControlId::start);
        QVERIFY(s.window.close());
        QCOMPARE(s.ends, 1);
        QVERIFY(endsWithTheSweep(s.midi.messages, s.messagesAtEnd));
        QVERIFY(!s.window.wakeTimer().isActive());
    }

    void quitSignalsAreByeBye_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }
    void quitSignalsAreByeBye() {
        QFETCH(int, signalNumber);
        ShownWindow& s = *shown_;
        // The handler object must exist before the signal is raised, as the default action of both
        // signals ends the process.
        QuitSignals quitSignals;
        QSignalSpy received(&quitSignals, &QuitSignals::received);
        connect(&quitSignals, &QuitSignals::received, &s.window, &ZumbrelWindow::sayByeBye);
        QCOMPARE(std::raise(signalNumber), 0);
        // The signal arrives through the event loop, so the test polls for it before looking at
        // the results.
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.front().front().toInt(), signalNumber);
        QCOMPARE(s.ends, 1);
        QVERIFY(endsWithTheSweep(s.midi.messages, s.messagesAtEnd));

        // A second request finds the program already ending and sends nothing more.
        QCOMPARE(std::raise(signalNumber), 0);
        QTRY_COMPARE(received.size(), 2);
        QCOMPARE(s.midi.messages.size(), s.messagesAtEnd);
    }

    void byeByeEndsTheEventLoopWithStatusZero() {
        // Declared before the window that takes it, so it is destroyed after the window.
        RecordingMidiBackend midi;
        ZumbrelWindow window(midi, ZUMBREL_WINDOW_FIXTURE_DIR);
        window.load();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The click is queued and runs once exec() has started; quitting before that would not end
        // the loop.
        QTimer::singleShot(0, &window, [&window] {
            QWidget* bye = window.findChild<QWidget*>(controlObjectName(ControlId::quit));
            QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                              bye->mapTo(&window, bye->rect().center()));
        });
        // Guards the test against a loop that never ends.
        QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
        // The guard exits with 99, so a loop that had to be broken off cannot pass for a normal
        // end.
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(window.isHidden());
        QVERIFY(!midi.messages.empty());
    }
};

QTEST_MAIN(WindowQuittingTest)
#include "test_window_quitting.moc"

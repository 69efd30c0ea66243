/*
 * Clicks on the controls of the shown window and checks both ends of the path: the state that the
 * form keeps, and what the widgets, the wake timer and the recorded MIDI messages show afterwards.
 * Positions are in pixels of a control's inner area, while the form reckons in twips, 15 to a
 * pixel, which is where the expected numbers come from. Many expectations, such as an interval of
 * 50 or exactly one message, hold only for a window in its opening state. Control indexes count
 * from 0 but voices from 1, so index 0 belongs to voice 1.
 */
#include "window_test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

using namespace zumbrel;
using zumbrel::testing::ShownWindow;
using zumbrel::testing::ShownWindowTest;

class WindowEventsTest : public ShownWindowTest {
    Q_OBJECT

private slots:
    void startAndStopByMouse() {
        ShownWindow& s = *shown_;
        s.clickCentre(ControlId::start);
        QCOMPARE(s.control<QPushButton>(ControlId::start)->text(), QStringLiteral("Stop"));
        QVERIFY(s.window.wakeTimer().isActive());
        QCOMPARE(s.tickInterval(), 50);
        QVERIFY(s.control(ControlId::intro)->isHidden());
        // Ticks run: the balls appear and move.
        QTRY_VERIFY(!s.rasterIsBlack());
        // Taken only once the balls are on the raster, so the change waited for next is a movement
        // and not their first appearance.
        const std::int16_t firstX = s.window.form().voice(1).x;
        QTRY_VERIFY(s.window.form().voice(1).x != firstX);

        s.clickCentre(ControlId::start);
        QCOMPARE(s.control<QPushButton>(ControlId::start)->text(), QStringLiteral("Start"));
        QVERIFY(!s.window.wakeTimer().isActive());
        // A copy of the whole ball, so that any field changed by a stray tick shows up. The wait
        // after it spans four intervals of 50 ms.
        const Ball stopped = s.window.form().voice(1);
        QTest::qWait(200);
        QVERIFY(s.window.form().voice(1) == stopped);
        // Stopping does not bring the intro back.
        QVERIFY(s.control(ControlId::intro)->isHidden());
    }

    void tempoStripSetsTheInterval_data() {
        QTest::addColumn<int>("innerX");
        QTest::addColumn<int>("interval");
        // interval = 300 - (x / 1455) * 300 with x = 15 twips per pixel of the inner area.
        QTest::newRow("left end") << 0 << 300;
        // 46 pixels are 690 twips: 300 - 690 / 1455 * 300 = 157.7, rounded to 158.
        QTest::newRow("middle") << 46 << 158;
        // 92 pixels are 1380 twips, which gives 15.5 before rounding, or 15.46 more closely, hence
        // 15.
        QTest::newRow("right end") << 92 << 15;
        // One pixel left of the inner area is the frame, so the interval keeps its opening value
        // of 50.
        QTest::newRow("on the frame: no event") << -1 << 50;
    }
    void tempoStripSetsTheInterval() {
        QFETCH(int, innerX);
        QFETCH(int, interval);
        ShownWindow& s = *shown_;
        s.clickInside(ControlId::tempo, -1, QPoint(innerX, 2));
        QCOMPARE(s.window.form().timer().interval, interval);
        // Choosing a tempo while stopped must not set the ticks going.
        QVERIFY(!s.window.wakeTimer().isActive());

        // While running the new interval drives the timer.
        s.clickCentre(ControlId::start);
        QCOMPARE(s.tickInterval(), interval);
        s.clickInside(ControlId::tempo, -1, QPoint(0, 2));
        // The running timer takes the new interval at once, without a stop and start between.
        QCOMPARE(s.tickInterval(), 300);
        QVERIFY(s.window.wakeTimer().isActive());
    }

    void speedBarMiddleGivesSixtyFive() {
        ShownWindow& s = *shown_;
        // 48 inner pixels are 720 twips of 1452: speed 5 + 120 * 720 / 1452 = 64.5 -> 65.
        s.clickInside(ControlId::voiceSpeed, 0, QPoint(48, 8));
        // One bar sets both parts of the speed; voice 2 keeps its 60, which shows that the index
        // picked the right voice.
        QCOMPARE(s.window.form().voice(1).dx, std::int16_t{65});
        QCOMPARE(s.window.form().voice(1).dy, std::int16_t{65});
        QCOMPARE(s.window.form().voice(2).dx, std::int16_t{60});
    }

    // The low byte of each message is a MIDI program change, 0xC0 plus the channel, here the
    // voice's number; the next byte is the program, the same number as the caption shows. A right
    // press steps up from 0 to 1. A left press at 0 stays there, and a middle press changes
    // nothing, yet both still send their message.
    void instrumentLabelButtons_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<quint32>("message");
        QTest::newRow("right on voice 1") << 0 << Qt::RightButton << "1" << quint32{0x000001C1};
        QTest::newRow("left at 0 on voice 2") << 1 << Qt::LeftButton << "0" << quint32{0x000000C2};
        QTest::newRow("middle on voice 3") << 2 << Qt::MiddleButton << "0" << quint32{0x000000C3};
    }
    void instrumentLabelButtons() {
        QFETCH(int, index);
        QFETCH(Qt::MouseButton, button);
        QFETCH(QString, caption);
        QFETCH(quint32, message);
        ShownWindow& s = *shown_;
        s.clickCentre(ControlId::voiceInstrumentStep, index, button);
        QCOMPARE(s.control<QLabel>(ControlId::voiceInstrumentStep, index)->text(), caption);
        // One press sends one message, whether or not the number changed.
        QCOMPARE(s.midi.messages.size(), std::size_t{1});
        QCOMPARE(s.midi.messages.front(), message);
    }

    void volumeBarShowsTheVolume() {
        ShownWindow& s = *shown_;
        // 40 inner pixels are 600 twips of 1332: floor(127 * 600 / 1332) = 57.
        s.clickInside(ControlId::voiceVolume, 2, QPoint(40, 8));
        QCOMPARE(s.control<QLabel>(ControlId::voiceFade, 2)->text(), QStringLiteral("57"));
        QCOMPARE(s.window.form().voice(3).volume, std::int16_t{57});
    }

    void buttonsAndScalesReachTheirHandlers() {
        ShownWindow& s = *shown_;
        s.clickCentre(ControlId::voiceSolo, 1);
        QCOMPARE(s.control<QPushButton>(ControlId::voiceSolo, 1)->text(), QStringLiteral("Solo"));
        QCOMPARE(s.window.form().voice(2).solo, std::int16_t{1});

        s.clickCentre(ControlId::voiceChord, 0);
        QCOMPARE(s.control<QPushButton>(ControlId::voiceChord, 0)->text(), QStringLiteral("Chord"));

        s.clickCentre(ControlId::conductorMode, 3);
        QCOMPARE(s.window.form().music().conductorMode, ConductorMode::Mode);

        s.clickCentre(ControlId::scale, 4);
        QCOMPARE(s.window.form().music().currentScale, std::int16_t{4});
        QVERIFY(s.control<QRadioButton>(ControlId::scale, 4)->isChecked());
        // Choosing one scale must also clear the button of another, so that the buttons agree with
        // the form.
        QVERIFY(!s.control<QRadioButton>(ControlId::scale, 1)->isChecked());

        s.clickInside(ControlId::offset, -1, QPoint(10, 10));
        // Read through the text property, so the check does not depend on the widget's class.
        QCOMPARE(s.control(ControlId::spareText)->property("text").toString(),
                 QStringLiteral("Offset = 0"));
    }

    void introLabelTakesItsClicksAndStepsThePages() {
        ShownWindow& s = *shown_;
        auto* label = s.control<QLabel>(ControlId::intro);
        const QPoint onLabel = label->rect().center();

        s.clickAt(label, onLabel, Qt::RightButton);
        // Only the left button turns the pages.
        QCOMPARE(s.window.form().introClicks(), std::int16_t{0});

        s.clickAt(label, onLabel);
        QCOMPARE(s.window.form().introClicks(), std::int16_t{1});
        QCOMPARE(label->text(), QStringLiteral("\n\nMorvantide Presents"));
        QVERIFY(label->alignment().testFlag(Qt::AlignHCenter));
        QCOMPARE(label->font().pointSizeF(), 18.0);

        s.clickAt(label, onLabel);
        s.clickAt(label, onLabel);
        // Two presses on, the third page is set to the left and in smaller type, unlike the
        // centred first page.
        QVERIFY(label->alignment().testFlag(Qt::AlignLeft));
        QCOMPARE(label->font().pointSizeF(), 13.8);
        QVERIFY(label->text().startsWith("Zumbrel! : A Sound Toy \n"));
        // The presses went to the label alone; none drew a block on the playfield beneath.
        QVERIFY(s.rasterIsBlack());

        s.clickAt(label, onLabel);
        // The fourth press hides the label but draws nothing itself.
        QVERIFY(label->isHidden());
        QVERIFY(s.rasterIsBlack());

        // Hidden, the label lets the press through to the playfield.
        s.clickAt(label, onLabel);
        // The count stays at 4 while the raster gains a block, so this press reached the playfield
        // and not the label.
        QCOMPARE(s.window.form().introClicks(), std::int16_t{4});
        QVERIFY(!s.rasterIsBlack());
    }

    // Quick presses arrive as double clicks; each still counts as a press of its own.
    void quickSecondPressStepsTheNextPage() {
        ShownWindow& s = *shown_;
        auto* label = s.control<QLabel>(ControlId::intro);
        const QPoint onLabel = label->rect().center();
        s.clickAt(label, onLabel);
        QTest::mouseDClick(label, Qt::LeftButton, Qt::NoModifier, onLabel);
        // One plain press and one double click make two; a label that handled only plain presses
        // would stay on the first page.
        QCOMPARE(s.window.form().introClicks(), std::int16_t{2});
        QCOMPARE(label->text(), QStringLiteral("\n\nZumbrel!"));
    }

    void playfieldMarginDrawsWhileTheIntroShows() {
        ShownWindow& s = *shown_;
        const Playfield& playfield = s.window.form().playfield();
        // Above the label: inner pixel (100, 5) is 1500, 75 twips.
        s.clickInside(ControlId::playfield, -1, QPoint(100, 5));
        // A colour other than 0 at the clicked point means that a block was drawn, while the count
        // of intro presses stays untouched.
        QVERIFY(playfield.readPoint(1500, 75) != 0);
        QCOMPARE(s.window.form().introClicks(), std::int16_t{0});
    }
};

QTEST_MAIN(WindowEventsTest)
#include "test_window_events.moc"

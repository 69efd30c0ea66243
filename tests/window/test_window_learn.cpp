// MIDI learn in the window, through real mouse events and keys on the offscreen platform:
// Ctrl+M shows learn mode in the title; a click on a control chooses it and does nothing to the
// toy; the next CC binds it; another button removes the binding; Escape leaves learn mode
// without silencing anything, and after it a click acts again.
#include "window_test_support.h"

#include "base/midi_bytes.h"
#include "session/controller_input.h"
#include "support/temporary_directory.h"

#include <QPushButton>

#include <sstream>

using namespace zumbrel;
using zumbrel::testing::ShownWindow;

class WindowLearnTest : public QObject {
    Q_OBJECT

    struct Learning {
        ShownWindow shown;
        TemporaryDirectory folder;
        std::ostringstream log;
        MidiMessageInbox in;
        MidiMessageInbox feedback;
        ControllerInput input{in, &feedback, {}, folder.path() / "controller.json", log};

        Learning() {
            shown.window.session().addInput(&input);
            shown.window.setControllerInput(&input);
            shown.window.answerDoorbell(in.doorbell());
        }
        ~Learning() {
            shown.window.setControllerInput(nullptr);
            shown.window.session().removeInput(&input);
        }
        void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            QTest::keyClick(shown.window.windowHandle(), key, modifiers);
        }
    };

private slots:
    void aClickInLearnModeChoosesAndTheNextCcBinds() {
        Learning l;
        QVERIFY(l.shown.exposed());
        ShownWindow& s = l.shown;
        l.press(Qt::Key_M, Qt::ControlModifier);
        QVERIFY(s.window.learning());
        QVERIFY(s.window.windowTitle().startsWith(QStringLiteral("MIDI learn: click a control")));

        const std::size_t sent = s.midi.messages.size();
        s.clickCentre(ControlId::voiceChord, 1);
        QCOMPARE(s.control<QPushButton>(ControlId::voiceChord, 1)->text(), QStringLiteral("Note"));
        QCOMPARE(s.midi.messages.size(), sent);
        QVERIFY(s.window.windowTitle().contains(QStringLiteral("voice 2 chord")));

        // The CC comes in from another thread; the doorbell wakes the window.
        QVERIFY(l.in.push({0, midi::controlChange | 2, 33, 127}));
        QTRY_VERIFY(l.input.bindings().sourceOf({ControlId::voiceChord, 1}).has_value());
        QCOMPARE(s.control<QPushButton>(ControlId::voiceChord, 1)->text(), QStringLiteral("Note"));

        // Another button removes it.
        s.clickCentre(ControlId::voiceChord, 1, Qt::RightButton);
        QVERIFY(!l.input.bindings().sourceOf({ControlId::voiceChord, 1}).has_value());
        QVERIFY(l.log.str().find("voice 2 chord is no longer bound") != std::string::npos);

        // Escape leaves learn mode and silences nothing; a click acts again.
        l.press(Qt::Key_Escape);
        QVERIFY(!s.window.learning());
        QCOMPARE(s.midi.messages.size(), sent);
        QVERIFY(!s.window.windowTitle().contains(QStringLiteral("MIDI learn")));
        s.clickCentre(ControlId::voiceChord, 1);
        QCOMPARE(s.control<QPushButton>(ControlId::voiceChord, 1)->text(), QStringLiteral("Chord"));
    }

    void aBoundCcPlaysTheControlThroughTheWindow() {
        Learning l;
        QVERIFY(l.shown.exposed());
        ShownWindow& s = l.shown;
        l.press(Qt::Key_M, Qt::ControlModifier);
        s.clickCentre(ControlId::start);
        QVERIFY(l.in.push({0, midi::controlChange, 64, 0}));
        QTRY_VERIFY(l.input.bindings().sourceOf({ControlId::start, -1}).has_value());
        l.press(Qt::Key_M, Qt::ControlModifier);
        QVERIFY(!s.window.learning());
        QVERIFY(l.in.push({0, midi::controlChange, 64, 127}));
        QTRY_COMPARE(s.control<QPushButton>(ControlId::start)->text(), QStringLiteral("Stop"));
    }
};

QTEST_MAIN(WindowLearnTest)
#include "test_window_learn.moc"

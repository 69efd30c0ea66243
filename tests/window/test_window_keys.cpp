// Keyboard shortcuts act wherever the focus is and take the same path as the buttons they
// stand for; every control that takes clicks explains them in its tooltip.
#include "window_test_support.h"

#include "form/control_hints.h"
#include "form/layout.h"
#include "music/midi_backend.h"

#include <QPushButton>

using namespace zumbrel;
using zumbrel::testing::ShownWindow;
using zumbrel::testing::ShownWindowTest;

namespace {

// The note-off sweep ends with "all sound off" on the last channel.
bool endsWithTheSweep(const std::vector<std::uint32_t>& messages) {
    // back() on an empty vector is undefined, so silence must be ruled out first.
    if (messages.empty()) {
        return false;
    }
    const ChannelMessage last = decodeShortMessage(messages.back());
    // Channels count from 0, so 15 is the sixteenth: a closing status byte of 0xBF gives kind 0xB0
    // and channel 15.
    return last.valid && last.kind() == 0xB0 && last.data1 == 120 && last.channel() == 15;
}

} // namespace

class WindowKeysTest : public ShownWindowTest {
    Q_OBJECT

    // Puts the keyboard focus on a control that would itself react to Space.
    QPushButton* focusOnAToggle() {
        ShownWindow& s = *shown_;
        s.window.activateWindow();
        // A widget in an inactive window gets no real focus, so activation is awaited first.
        // Failure comes back as nullptr because QVERIFY returns void and cannot stand in a
        // function with a result; callers do the check.
        if (!QTest::qWaitForWindowActive(&s.window)) {
            return nullptr;
        }
        auto* toggle = s.control<QPushButton>(ControlId::voiceChord, 0);
        toggle->setFocus();
        return toggle->hasFocus() ? toggle : nullptr;
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The key goes to the native window, not to a chosen widget, so Qt decides between
        // shortcut and focused control as it does for a real keyboard.
        QTest::keyClick(shown_->window.windowHandle(), key, modifiers);
    }

private slots:
    void spaceStartsAndStopsWhereverTheFocusIs() {
        ShownWindow& s = *shown_;
        QPushButton* toggle = focusOnAToggle();
        QVERIFY(toggle != nullptr);

        press(Qt::Key_Space);
        QCOMPARE(s.control<QPushButton>(ControlId::start)->text(), QStringLiteral("Stop"));
        QVERIFY(s.window.wakeTimer().isActive());
        // Ticks need a running event loop, so this polls until something has been painted.
        QTRY_VERIFY(!s.rasterIsBlack());

        press(Qt::Key_Space);
        QCOMPARE(s.control<QPushButton>(ControlId::start)->text(), QStringLiteral("Start"));
        QVERIFY(!s.window.wakeTimer().isActive());
        // The focused button kept its own state: Space went to Start/Stop alone.
        QCOMPARE(toggle->text(), QStringLiteral("Note"));
        QVERIFY(toggle->hasFocus());
    }

    void escapeSendsTheSilenceWords() {
        ShownWindow& s = *shown_;
        QVERIFY(focusOnAToggle() != nullptr);
        s.clickCentre(ControlId::silence);
        const std::vector<std::uint32_t> byClick = s.midi.messages;
        QVERIFY(endsWithTheSweep(byClick));

        // The button's messages were copied above; clearing lets the key's list be compared from
        // its first word.
        s.midi.messages.clear();
        press(Qt::Key_Escape);
        QCOMPARE(s.midi.messages, byClick);
        // Escape closes an ordinary dialog, so both the end count and the visibility are checked.
        QCOMPARE(s.ends, 0);
        QVERIFY(s.window.isVisible());
    }

    void ctrlQIsByeByeWithItsSweep() {
        ShownWindow& s = *shown_;
        QVERIFY(focusOnAToggle() != nullptr);
        s.clickCentre(ControlId::start);
        QTRY_VERIFY(!s.rasterIsBlack());

        press(Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(s.ends, 1);
        // Equal counts mean that nothing was sent after the end was reported.
        QCOMPARE(s.messagesAtEnd, s.midi.messages.size());
        QVERIFY(endsWithTheSweep(s.midi.messages));
        QVERIFY(!s.window.wakeTimer().isActive());
    }

    void everyClickableControlExplainsItsClicks() {
        ShownWindow& s = *shown_;
        int hinted = 0;
        for (const ControlLayout& control : controlLayouts()) {
            QWidget* widget = s.control(control.id, control.index);
            QVERIFY2(widget != nullptr, controlName(control.id, control.index).c_str());
            // The hint is a string view, which need not end in a null, so its size is passed
            // along.
            const QString hint =
                QString::fromUtf8(controlHint(control.id).data(), controlHint(control.id).size());
            QCOMPARE(widget->toolTip(), hint);
            hinted += hint.isEmpty() ? 0 : 1;
        }
        // Two empty texts also compare equal; this count keeps the loop from passing with hints
        // missing everywhere.
        QVERIFY(hinted > 40);
    }
};

QTEST_MAIN(WindowKeysTest)
#include "test_window_keys.moc"

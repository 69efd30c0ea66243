#pragma once

#include "music/midi_backend.h"
#include "shells/window/control_widgets.h"
#include "shells/window/widget_style.h"
#include "shells/window/zumbrel_window.h"
#include "support/recording_midi_backend.h"

#include <QObject>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <vector>

namespace zumbrel::testing {

// A loaded, shown window that plays into a recorder and counts the ends of the program
// instead of ending the test.
struct ShownWindow {
    RecordingMidiBackend midi;
    ZumbrelWindow window{midi, ZUMBREL_WINDOW_FIXTURE_DIR};
    int ends = 0;
    std::size_t messagesAtEnd = 0;

    ShownWindow() {
        window.setEndProgram([this] {
            ++ends;
            messagesAtEnd = midi.messages.size();
        });
        window.load();
        window.show();
    }

    bool exposed() { return QTest::qWaitForWindowExposed(&window); }

    template <typename Widget = QWidget> Widget* control(ControlId id, int index = -1) {
        return window.findChild<Widget*>(controlObjectName(id, index));
    }

    // The own timer's interval while it ticks, in milliseconds; -1 while it does not.
    int tickInterval() const {
        const auto interval = window.session().tickClock().ownTimerInterval();
        return interval ? static_cast<int>(interval->count()) : -1;
    }

    // A click as the user makes it: delivered to the window at the point, so that whichever
    // widget lies on top there receives it.
    void clickAt(QWidget* target, QPoint local, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(window.windowHandle(), button, {}, target->mapTo(&window, local));
    }

    // A click on a picture box at a pixel of its inner area.
    void clickInside(ControlId name, int index, QPoint inner,
                     Qt::MouseButton button = Qt::LeftButton) {
        auto* box = control<QFrame>(name, index);
        clickAt(box, box->contentsRect().topLeft() + inner, button);
    }

    void clickCentre(ControlId name, int index = -1, Qt::MouseButton button = Qt::LeftButton) {
        QWidget* widget = control(name, index);
        clickAt(widget, widget->rect().center(), button);
    }

    bool rasterIsBlack() const {
        const auto& pixels = window.form().playfield().pixels();
        return std::all_of(pixels.begin(), pixels.end(), [](Colour c) { return c == 0; });
    }
};

// Gives every test function a window of its own, loaded and shown.
class ShownWindowTest : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<ShownWindow> shown_;

private slots:
    void init() {
        shown_ = std::make_unique<ShownWindow>();
        QVERIFY(shown_->exposed());
    }
    void cleanup() { shown_.reset(); }
};

} // namespace zumbrel::testing

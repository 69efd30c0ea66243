/*
 * Compares what the playfield widget paints with the raster the form holds, and checks how much of
 * the widget a change repaints. Clicks on the shown window change the raster; the result is read
 * back either by grabbing the frame as an image or by recording the regions of its paint events.
 * Ticks change the raster while the toy runs, so the pixel comparison stops it first.
 */
#include "window_test_support.h"

#include <QPaintEvent>

using namespace zumbrel;
using zumbrel::testing::ShownWindow;
using zumbrel::testing::ShownWindowTest;

namespace {

// A Colour keeps red in its lowest byte, whereas QRgb keeps blue there, so the channels are taken
// apart and put together again: 0x0000FF becomes opaque red.
QRgb shownColour(Colour colour) {
    return qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// Records the areas that a widget repaints.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
    QRegion painted;

protected:
    // Adds up the regions of successive paint events until the test clears them. Returning false
    // lets the event go on to the widget, which still paints as usual.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

} // namespace

class PlayfieldViewTest : public ShownWindowTest {
    Q_OBJECT

private slots:
    // Every raster pixel shows as a solid square of whole device pixels in its own colour:
    // at twice the density too, where smoothing would blend neighbouring colours.
    void everyRasterPixelIsShownUnblended() {
        ShownWindow& s = *shown_;
        s.clickCentre(ControlId::seed); // Seed: many colours side by side
        const std::int16_t startX = s.window.form().voice(1).x;
        s.clickCentre(ControlId::start); // balls on top of the blocks
        // A changed position proves that at least one tick has moved the balls.
        QTRY_VERIFY(s.window.form().voice(1).x != startX);
        // The second press stops the toy, so the raster cannot change between the grab and the
        // reading of its pixels.
        s.clickCentre(ControlId::start);

        auto* box = s.control<QFrame>(ControlId::playfield);
        const QImage image = box->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        // The raster begins inside the frame, so its pixel 0,0 lies at the top left of the
        // contents.
        const QPoint inner = box->contentsRect().topLeft();
        const Playfield& playfield = s.window.form().playfield();
        const auto& pixels = playfield.pixels();
        int nonBlack = 0;
        for (int y = 0; y < playfield.rasterHeight(); ++y) {
            for (int x = 0; x < playfield.rasterWidth(); ++x) {
                const Colour colour =
                    pixels[static_cast<std::size_t>(y * playfield.rasterWidth() + x)];
                nonBlack += colour != 0 ? 1 : 0;
                // Both edges come from the same formula, so neighbouring squares meet without a
                // gap or an overlap even at a fractional ratio: at 1.5 with no inset, pixel 0
                // takes column 0 and pixel 1 takes columns 1 and 2.
                const int left = qFloor((inner.x() + x) * ratio);
                const int top = qFloor((inner.y() + y) * ratio);
                const int right = qFloor((inner.x() + x + 1) * ratio);
                const int bottom = qFloor((inner.y() + y + 1) * ratio);
                for (int dy = top; dy < bottom; ++dy) {
                    for (int dx = left; dx < right; ++dx) {
                        if (image.pixel(dx, dy) != shownColour(colour)) {
                            QFAIL(qPrintable(QStringLiteral("raster pixel %1,%2 shows %3, not %4")
                                                 .arg(x)
                                                 .arg(y)
                                                 .arg(image.pixel(dx, dy), 8, 16)
                                                 .arg(shownColour(colour), 8, 16)));
                        }
                    }
                }
            }
        }
        // An empty raster shown as black would pass the loop above, so a good number of coloured
        // pixels is required.
        QVERIFY(nonBlack > 1000);
    }

    void aBlockRepaintsOnlyItsOwnPart() {
        ShownWindow& s = *shown_;
        auto* box = s.control<QFrame>(ControlId::playfield);
        PaintRecorder recorder(box);
        // Margin above the intro label, at inner pixel (200, 5).
        s.clickInside(ControlId::playfield, -1, QPoint(200, 5));
        // The repaint arrives through the event loop after the click, so it is waited for.
        QTRY_VERIFY(!recorder.painted.isEmpty());
        const QRect painted = recorder.painted.boundingRect();
        // A block reaches at most 300 twips (20 pixels) from its centre on each side.
        const QRect blockReach(box->contentsRect().topLeft() + QPoint(180, 0), QSize(42, 27));
        // Across, 200 - 20 = 180 to 200 + 20 = 220 fits in the 42 columns with one to spare; down,
        // the reach is cut off at the top edge and ends at 5 + 20 = 25, within 27 rows.
        QVERIFY2(blockReach.contains(painted), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                              .arg(painted.x())
                                                              .arg(painted.y())
                                                              .arg(painted.width())
                                                              .arg(painted.height())));
        // Showing the same raster again repaints nothing.
        recorder.painted = {};
        s.clickInside(ControlId::tempo, -1, QPoint(10, 2));
        // Gives a needless repaint time to arrive before the region is found empty.
        QTest::qWait(50);
        QVERIFY(recorder.painted.isEmpty());
    }
};

QTEST_MAIN(PlayfieldViewTest)
#include "test_playfield_view.moc"

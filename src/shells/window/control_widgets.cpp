/*
 * Supplies the framed boxes of the window and the filter that turns mouse events on them into
 * presses. Raw positions are shifted past the frame and scaled to twips before the signal goes
 * out. The playfield box paints straight from the playfield's own pixels, so a change there needs
 * only a refresh call to reach the screen.
 */
#include "shells/window/control_widgets.h"

#include "form/layout.h"

#include <QMouseEvent>
#include <QPainter>
#include <QtEndian>

#include <algorithm>

namespace zumbrel {

namespace {

constexpr int sunkenFramePixels = Playfield::framePixels;

// Colour values are 0x00BBGGRR integers; in little-endian memory that is R, G, B, 0, which
// the toolkit reads directly as RGBX.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the raster is shown without conversion");

// The image wraps the pixel memory without copying it, so the playfield must outlive the image and
// must not move or resize its raster meanwhile.
QImage rasterImage(const Playfield& playfield) {
    const auto* bits = reinterpret_cast<const uchar*>(playfield.pixels().data());
    return QImage(bits, playfield.rasterWidth(), playfield.rasterHeight(),
                  static_cast<qsizetype>(playfield.rasterWidth()) * sizeof(Colour),
                  QImage::Format_RGBX8888);
}

} // namespace

std::int16_t mouseButtonCode(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return leftButton;
    case Qt::RightButton:
        return rightButton;
    case Qt::MiddleButton:
        return middleButton;
    default:
        return 0;
    }
}

PressReporter::PressReporter(QFrame* widget) : QObject(widget), widget_(widget) {
    // The widget is also this object's parent, so the filter is deleted together with what it
    // watches.
    widget->installEventFilter(this);
}

bool PressReporter::eventFilter(QObject* watched, QEvent* event) {
    // A second press soon after the first arrives as a double click: it is a press all the same.
    const bool press =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (watched != widget_ || !press) {
        return false;
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const std::int16_t button = mouseButtonCode(mouse->button());
    const QRectF inner = widget_->contentsRect();
    const QPointF position = mouse->position();
    // Right and bottom edges are exclusive: with an inner area starting at 2 and 100 wide, x
    // counts from 2 up to but not including 102.
    if (button == 0 || position.x() < inner.left() || position.y() < inner.top() ||
        position.x() >= inner.left() + inner.width() ||
        position.y() >= inner.top() + inner.height()) {
        return false;
    }
    const QPointF inside = position - inner.topLeft();
    emit pressed(Press{button, static_cast<float>(inside.x() * twipsPerPixel),
                       static_cast<float>(inside.y() * twipsPerPixel)});
    // Returning true consumes the event, so neither the widget nor its parents see it.
    return true;
}

PictureBox::PictureBox(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(sunkenFramePixels);
    setAutoFillBackground(true);
}

PlayfieldBox::PlayfieldBox(const Playfield& playfield, QWidget* parent)
    : PictureBox(parent), image_(rasterImage(playfield)) {}

void PlayfieldBox::refresh(const PixelArea& painted) {
    if (painted.empty()) {
        return;
    }
    const QRect inner = contentsRect();
    if (inner.size() == image_.size()) {
        // A QRect built from two points includes both corners, so left 3 and right 5 cover three
        // columns.
        const QRect area(QPoint(painted.left, painted.top), QPoint(painted.right, painted.bottom));
        update(area.translated(inner.topLeft()));
    } else {
        // At another size the image is stretched when painted, so raster coordinates no longer
        // match widget pixels and the whole area is repainted.
        update(inner);
    }
}

void PlayfieldBox::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    // Scaling for high-density screens keeps whole pixels: no smoothing.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(contentsRect(), image_);
}

} // namespace zumbrel

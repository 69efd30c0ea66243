#pragma once

#include "form/press.h"
#include "playfield/playfield.h"

#include <QFrame>
#include <QImage>
#include <QLabel>

#include <cstdint>
#include <vector>

namespace zumbrel {

// The handlers' code for a mouse button: left, right or middle; 0 for any other.
std::int16_t mouseButtonCode(Qt::MouseButton button);

// Reports the mouse presses on a widget in twips from the top-left of its inner area (inside
// any frame) and keeps them from reaching the widgets below. Presses on a frame and of other
// buttons go on as if it were not there.
class PressReporter final : public QObject {
    Q_OBJECT
public:
    // Watches `widget`, which owns the reporter.
    explicit PressReporter(QFrame* widget);

signals:
    void pressed(zumbrel::Press press);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QFrame* widget_;
};

// A picture box: a plain coloured area inside a two-pixel sunken frame.
class PictureBox : public QFrame {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);
};

// The playfield box: shows the playfield's raster in its inner area, pixel for pixel.
class PlayfieldBox final : public PictureBox {
    Q_OBJECT
public:
    PlayfieldBox(const Playfield& playfield, QWidget* parent = nullptr);

    // Schedules a repaint of the part of the raster that was painted.
    void refresh(const PixelArea& painted);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_; // shares the raster's memory
};

} // namespace zumbrel

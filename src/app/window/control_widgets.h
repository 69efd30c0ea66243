#pragma once

#include "playfield/playfield.h"

#include <QFrame>
#include <QImage>
#include <QLabel>

#include <cstdint>
#include <vector>

namespace zumbrel {

// The handlers' code for a mouse button: 1 left, 2 right, 4 middle; 0 for any other.
std::int16_t mouseButtonCode(Qt::MouseButton button);

// A picture box: a plain coloured area inside a two-pixel sunken frame that reports mouse
// presses in twips from the top-left of its inner area. Presses on the frame are not reported.
class PictureBox : public QFrame {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

signals:
    void pressed(std::int16_t button, float x, float y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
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

// A label that reports mouse presses (button code and position in twips).
class PressLabel final : public QLabel {
    Q_OBJECT
public:
    explicit PressLabel(QWidget* parent = nullptr);

signals:
    void pressed(std::int16_t button, float x, float y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace zumbrel

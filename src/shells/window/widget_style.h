#pragma once

#include "form/layout.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <string>
#include <string_view>

namespace zumbrel {

// UTF-8 text from the core as the toolkit's string.
QString toQString(std::string_view text);

// Twips are laid out at 15 to a logical pixel; every edge is rounded the way the playfield's
// raster is, so the painted raster fits the playfield box exactly.
int twipsToPixels(int twips);
QRect pixelRect(const Rect& twips);

// A colour value 0x00BBGGRR as the toolkit's colour.
QColor toQColor(Colour colour);

// The family named by the layout when the system has it, else a metric-compatible sans serif.
QString availableFamily(std::string_view family);
QFont controlFont(std::string_view family, double points);

// How a label of the layout aligns its text.
Qt::Alignment labelAlignment(TextAlignment alignment);

// Captions break lines with a carriage return alone; labels break on a line feed.
QString displayText(const std::string& caption);

// The object name of a control's widget: its name ("tempo", "voice 1 speed"), and for a member
// chosen by its index the index after an underscore ("scale_2").
QString controlObjectName(ControlId control, int index = -1);

} // namespace zumbrel

/*
 * Converts the core's layout values, text and control ids into Qt's types for the window's
 * widgets. The functions keep no state; pixelRect builds on twipsToPixels, and controlFont on
 * availableFamily.
 */
#include "shells/window/widget_style.h"

#include <QFontDatabase>

#include <cmath>

namespace zumbrel {

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Rounds to the nearest pixel, halves away from zero: 100 twips at 15 to a pixel are 6.67 and give
// 7, where integer division would give 6.
int twipsToPixels(int twips) {
    return static_cast<int>(std::lround(static_cast<double>(twips) / twipsPerPixel));
}

QRect pixelRect(const Rect& twips) {
    return {twipsToPixels(twips.left), twipsToPixels(twips.top), twipsToPixels(twips.width),
            twipsToPixels(twips.height)};
}

// Red is the lowest byte: 0x000000FF gives (255, 0, 0).
QColor toQColor(Colour colour) {
    return {colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF};
}

QString availableFamily(std::string_view family) {
    const QString wanted = toQString(family);
    if (QFontDatabase::families().contains(wanted, Qt::CaseInsensitive)) {
        return wanted;
    }
    return QStringLiteral("Liberation Sans");
}

QFont controlFont(std::string_view family, double points) {
    QFont font(availableFamily(family));
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

Qt::Alignment labelAlignment(TextAlignment alignment) {
    return (alignment == TextAlignment::Centre ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop;
}

QString displayText(const std::string& caption) {
    QString text = QString::fromStdString(caption);
    // The pair goes first; otherwise the next replacement would turn it into two line feeds and
    // show an empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QString controlObjectName(ControlId control, int index) {
    QString objectName = QString::fromStdString(controlName(control, index));
    if (index >= 0 && namesOf(control).members == MemberNaming::indexed) {
        objectName += QLatin1Char('_') + QString::number(index);
    }
    return objectName;
}

} // namespace zumbrel

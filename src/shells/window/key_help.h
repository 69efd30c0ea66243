#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

#include <span>

class QWidget;

namespace zumbrel {

// A key (or several) of the window and what it does.
struct KeyBinding {
    QList<QKeySequence> keys;
    QString meaning;
};

// The window has no menu, so one small dialog lists every key and what it does.
void showKeyHelpDialog(QWidget* parent, std::span<const KeyBinding> bindings);

// The keys as the dialog shows them: "Ctrl+Shift+Z or Ctrl+Y".
QString keysText(const QList<QKeySequence>& keys);

} // namespace zumbrel

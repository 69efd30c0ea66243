/*
 * Shows the key bindings as a two-column table in a dialog that does not block the window. Its
 * object name is how a later call finds the open dialog, so at most one exists per parent.
 */
#include "shells/window/key_help.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zumbrel {

QString keysText(const QList<QKeySequence>& keys) {
    QStringList names;
    for (const QKeySequence& key : keys) {
        names << key.toString(QKeySequence::NativeText);
    }
    // Two keys for one action read as "F1 or Ctrl+H"; an empty list gives an empty string.
    return names.join(QStringLiteral(" or "));
}

void showKeyHelpDialog(QWidget* parent, std::span<const KeyBinding> bindings) {
    if (auto* shown = parent->findChild<QDialog*>(QStringLiteral("keyHelp"))) {
        shown->raise();
        shown->activateWindow();
        return;
    }
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("keyHelp"));
    dialog->setWindowTitle(QStringLiteral("Zumbrel keys"));
    // Closing deletes the dialog, so the next request builds a new one from the bindings passed
    // then.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* table = new QGridLayout;
    int row = 0;
    for (const KeyBinding& binding : bindings) {
        // Escaped because the label is rich text, where a key such as < would be read as markup.
        auto* keys =
            new QLabel(QStringLiteral("<b>%1</b>").arg(keysText(binding.keys).toHtmlEscaped()));
        table->addWidget(keys, row, 0);
        table->addWidget(new QLabel(binding.meaning), row, 1);
        ++row;
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(table);
    layout->addWidget(new QLabel(
        QStringLiteral("A scene file (.zumbrel) can also be dropped on the window to open it.")));
    layout->addWidget(buttons);
    dialog->show();
}

} // namespace zumbrel

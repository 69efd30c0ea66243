#include "shells/window/desktop_identity.h"

#include <QApplication>
#include <QIcon>

namespace zumbrel {

void presentAsDesktopApplication() {
    // The class name is the application name, fixed here whatever the program file is called.
    QCoreApplication::setApplicationName(QStringLiteral("zumbrel"));
    QGuiApplication::setDesktopFileName(QStringLiteral(ZUMBREL_APP_ID));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/zumbrel/icon.svg")));
}

} // namespace zumbrel

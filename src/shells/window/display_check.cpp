/*
 * Looks for a display in the environment and, while the watch is on, filters the toolkit's
 * messages. Start the watch before the application object is created, since that is when Qt
 * connects to the display.
 */
#include "shells/window/display_check.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace zumbrel {

namespace {

QtMessageHandler previousHandler = nullptr;

// A variable that is set but empty counts as not set.
bool isSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

void onToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", noDisplayMessage);
        // Qt aborts once a handler returns from a fatal message, so the process leaves here,
        // without running destructors or exit handlers.
        std::_Exit(1);
    }
    if (previousHandler != nullptr) {
        previousHandler(type, context, text);
    }
}

} // namespace

bool displayAvailable() {
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM");
}

void reportUnreachableDisplay() {
    previousHandler = qInstallMessageHandler(onToolkitMessage);
}

void endDisplayWatch() {
    qInstallMessageHandler(previousHandler);
}

} // namespace zumbrel

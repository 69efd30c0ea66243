/*
 * Carries a signal to the event loop through a pipe: onSignal writes its number as one byte, the
 * notifier wakes, and readPending emits received for each byte. The handlers find the pipe through
 * the file-wide writeEnd, so it is set before they are installed.
 */
#include "shells/window/quit_signals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace zumbrel {

namespace {

constexpr std::array<int, 2> handledSignals{SIGTERM, SIGINT};

volatile std::sig_atomic_t writeEnd = -1;

void onSignal(int signalNumber) {
    // The signal may land between a failed call and its look at errno, which the write could
    // change.
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a request; dropping this one loses nothing.
    [[maybe_unused]] const auto written = ::write(writeEnd, &byte, 1);
    errno = savedErrno;
}

void setHandler(int signalNumber, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signalNumber, &action, nullptr);
}

} // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error("cannot create the pipe for quit signals");
    }
    readEnd_ = ends[0];
    writeEnd = ends[1];
    notifier_ = new QSocketNotifier(readEnd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::readPending);
    for (const int signalNumber : handledSignals) {
        setHandler(signalNumber, onSignal);
    }
}

QuitSignals::~QuitSignals() {
    // The default actions come back before the pipe closes, so that a later signal does not write
    // to a closed descriptor.
    for (const int signalNumber : handledSignals) {
        setHandler(signalNumber, SIG_DFL);
    }
    ::close(writeEnd);
    writeEnd = -1;
    ::close(readEnd_);
}

void QuitSignals::readPending() {
    unsigned char bytes[16];
    ssize_t count = 0;
    // The pipe does not block: once it is empty, read gives -1 and the loop ends instead of
    // holding up the event loop.
    while ((count = ::read(readEnd_, bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            emit received(bytes[i]);
        }
    }
}

} // namespace zumbrel

#pragma once

#include <QObject>

class QSocketNotifier;

namespace zumbrel {

// Turns SIGTERM and SIGINT into a Qt signal on the event thread, so that a request to end
// from outside takes the same way out as the window's own button. The handler only writes
// one byte to a pipe; everything else happens on the event loop. One instance at a time.
class QuitSignals final : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

signals:
    void received(int signalNumber);

private:
    void readPending();

    int readEnd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace zumbrel

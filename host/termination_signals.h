#pragma once

#include <QObject>

class QSocketNotifier;

namespace dovetrail {

// SIGTERM, SIGINT and SIGHUP (a logout or shutdown, Ctrl+C, the session's terminal going) reach
// the event loop as received(), so the program ends the way the tray's exit ends it instead of
// being cut off mid-write. One instance at a time; the signals' default actions come back when
// it goes. Without POSIX signals it never reports.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void received(int signalNumber);

private:
    QSocketNotifier* notifier_ = nullptr;
};

}

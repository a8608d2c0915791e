#pragma once

#include <QObject>
#include <QString>

namespace dovetrail {

// Raised once when the owner of running work goes away, or the member stops it: requests in
// flight are aborted and no new one is sent.
class Cancellation : public QObject {
    Q_OBJECT
public:
    // With a parent, raised with it too: one operation's stop under the controller's own.
    explicit Cancellation(const Cancellation* parent = nullptr);

    bool isCancelled() const { return cancelled_; }
    // why is the line the stopped operation ends with; none for the owner's going away.
    void cancel(const QString& why = {});
    // Throws OperationCancelled with the reason once raised.
    void throwIfCancelled() const;

signals:
    void cancelled();

private:
    bool cancelled_ = false;
    QString why_;
};

}

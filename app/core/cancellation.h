#pragma once

#include <QObject>

namespace dovetrail {

// Raised once when the owner of running work goes away: requests in flight are aborted and no
// new one is sent.
class Cancellation : public QObject {
    Q_OBJECT
public:
    bool isCancelled() const { return cancelled_; }
    void cancel();

signals:
    void cancelled();

private:
    bool cancelled_ = false;
};

}

#pragma once

#include "service/direct_route.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSslSocket>
#include <QTimer>

#include <memory>
#include <vector>

class QNetworkAccessManager;

namespace dovetrail {

// The direct uploads' connections kept open between uploads: at most one idle per route, closed
// after a short idle time or as soon as the server closes it. A child of its network manager,
// so no connection outlives the manager's owner.
class DirectConnectionPool : public QObject {
    Q_OBJECT
public:
    // Below the keep-alive time of common servers, so that a reused connection is rarely one the
    // server is closing; one that is anyway costs one resend.
    static constexpr int idleLimitMs = 4000;

    // The manager's pool, made on first use.
    static DirectConnectionPool* of(QNetworkAccessManager* network);

    explicit DirectConnectionPool(QObject* parent = nullptr);
    ~DirectConnectionPool() override;

    // An open, encrypted connection on the route, taken out of the pool; none when there is none.
    std::unique_ptr<QSslSocket> take(const DirectRoute& route);
    // Keeps a connection whose last answer was read whole, for the route's next upload.
    void keep(const DirectRoute& route, std::unique_ptr<QSslSocket> socket);

private:
    struct Idle {
        QString key;
        std::unique_ptr<QSslSocket> socket;
        QElapsedTimer since;
    };

    void drop(QSslSocket* socket);
    void dropExpired();

    std::vector<Idle> idle_;
    QTimer expiry_;
};

}

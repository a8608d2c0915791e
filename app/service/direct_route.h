#pragma once

#include <QByteArray>
#include <QNetworkProxy>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QSslSocket;

namespace dovetrail {

// Where a connection of the client's own (not through the network manager) goes for a URL, with
// the trust and the proxy the manager would give the same request. Without secure, the socket keeps
// the system's default trust and verifies its peer, as the manager's requests do.
struct DirectRoute {
    QString host;
    quint16 port = 443;
    // The name the server's certificate must carry.
    QString peerName;
    // The Host header's value.
    QByteArray hostHeader;
    QNetworkProxy proxy;
    // Sets the trust of a router that keeps its own, before the socket connects.
    std::function<void(QSslSocket&)> secure;
};

// Implemented by a network manager that routes its requests itself, so that a direct connection
// follows the same route. None: a direct connection must not be made; use the manager.
class DirectRouter {
public:
    virtual ~DirectRouter() = default;
    virtual std::optional<DirectRoute> directRoute(const QUrl& url) const = 0;
};

// The route for an https URL: the injected manager's own when it is a DirectRouter; none for any
// other subclass of the manager, which may route its requests itself; for a plain manager the
// host itself and the proxy the manager or the application's proxy settings give. None for any
// other URL, and for a proxy a plain socket cannot go through (a caching proxy, an HTTP proxy
// without tunnelling): the manager then sends the request.
std::optional<DirectRoute> directRouteFor(QNetworkAccessManager* network, const QUrl& url);

}

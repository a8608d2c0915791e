#include "sync/direct_connection_pool.h"

#include <QNetworkAccessManager>

#include <algorithm>
#include <utility>

namespace dovetrail {

namespace {

QString routeKey(const DirectRoute& route)
{
    return route.host + QLatin1Char(':') + QString::number(route.port) + QLatin1Char('/') + route.peerName
           + QLatin1Char('/') + QString::number(int(route.proxy.type())) + QLatin1Char('@')
           + route.proxy.hostName() + QLatin1Char(':') + QString::number(route.proxy.port()) + QLatin1Char('/')
           + route.proxy.user();
}

}

DirectConnectionPool* DirectConnectionPool::of(QNetworkAccessManager* network)
{
    if (auto* pool = network->findChild<DirectConnectionPool*>(QString(), Qt::FindDirectChildrenOnly))
        return pool;
    return new DirectConnectionPool(network);
}

DirectConnectionPool::DirectConnectionPool(QObject* parent)
    : QObject(parent)
{
    expiry_.setSingleShot(true);
    connect(&expiry_, &QTimer::timeout, this, &DirectConnectionPool::dropExpired);
}

DirectConnectionPool::~DirectConnectionPool()
{
    for (Idle& connection : idle_) {
        connection.socket->disconnect(this);
        connection.socket->abort();
    }
}

std::unique_ptr<QSslSocket> DirectConnectionPool::take(const DirectRoute& route)
{
    dropExpired();
    const QString key = routeKey(route);
    const auto found = std::find_if(idle_.begin(), idle_.end(), [&](const Idle& connection) { return connection.key == key; });
    if (found == idle_.end())
        return nullptr;
    std::unique_ptr<QSslSocket> socket = std::move(found->socket);
    idle_.erase(found);
    socket->disconnect(this);
    if (socket->state() != QAbstractSocket::ConnectedState || !socket->isEncrypted() || socket->bytesAvailable() > 0) {
        socket->abort();
        return nullptr;
    }
    return socket;
}

void DirectConnectionPool::keep(const DirectRoute& route, std::unique_ptr<QSslSocket> socket)
{
    const QString key = routeKey(route);
    const auto old = std::find_if(idle_.begin(), idle_.end(), [&](const Idle& connection) { return connection.key == key; });
    if (old != idle_.end()) {
        old->socket->disconnect(this);
        old->socket->abort();
        idle_.erase(old);
    }
    QSslSocket* kept = socket.get();
    // A server closing its side, or sending what no request asked for, ends the connection's use.
    connect(kept, &QSslSocket::disconnected, this, [this, kept] { drop(kept); });
    connect(kept, &QSslSocket::errorOccurred, this, [this, kept] { drop(kept); });
    connect(kept, &QSslSocket::readyRead, this, [this, kept] { drop(kept); });
    Idle connection{key, std::move(socket), {}};
    connection.since.start();
    idle_.push_back(std::move(connection));
    if (!expiry_.isActive())
        expiry_.start(idleLimitMs);
}

void DirectConnectionPool::drop(QSslSocket* socket)
{
    const auto found = std::find_if(idle_.begin(), idle_.end(),
                                    [&](const Idle& connection) { return connection.socket.get() == socket; });
    if (found == idle_.end())
        return;
    // Called from the socket's own signal: it goes once that signal has returned.
    QSslSocket* closing = found->socket.release();
    idle_.erase(found);
    closing->disconnect(this);
    closing->abort();
    closing->deleteLater();
}

void DirectConnectionPool::dropExpired()
{
    std::erase_if(idle_, [this](Idle& connection) {
        if (connection.since.elapsed() < idleLimitMs)
            return false;
        connection.socket->disconnect(this);
        connection.socket->abort();
        return true;
    });
    if (!idle_.empty() && !expiry_.isActive())
        expiry_.start(idleLimitMs);
}

}

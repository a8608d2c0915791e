#include "service/direct_route.h"

#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>

#include <typeinfo>

namespace dovetrail {

namespace {

QNetworkProxy resolvedProxy(QNetworkAccessManager* network, const QUrl& url)
{
    QNetworkProxy proxy = network->proxy();
    if (proxy.type() == QNetworkProxy::DefaultProxy) {
        const QNetworkProxyQuery query(url);
        const QList<QNetworkProxy> proxies = network->proxyFactory() ? network->proxyFactory()->queryProxy(query)
                                                                     : QNetworkProxyFactory::proxyForQuery(query);
        proxy = proxies.value(0, QNetworkProxy(QNetworkProxy::NoProxy));
    }
    if (proxy.type() == QNetworkProxy::DefaultProxy)
        proxy = QNetworkProxy::applicationProxy();
    return proxy;
}

bool socketCanUse(const QNetworkProxy& proxy)
{
    switch (proxy.type()) {
    case QNetworkProxy::NoProxy:
    case QNetworkProxy::Socks5Proxy:
        return true;
    case QNetworkProxy::HttpProxy:
        return proxy.capabilities().testFlag(QNetworkProxy::TunnelingCapability);
    default:
        return false;
    }
}

}

std::optional<DirectRoute> directRouteFor(QNetworkAccessManager* network, const QUrl& url)
{
    if (!network || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || url.host().isEmpty())
        return std::nullopt;
    if (const auto* router = dynamic_cast<const DirectRouter*>(network))
        return router->directRoute(url);
    // A manager of another kind may send its requests elsewhere than their URL says.
    if (typeid(*network) != typeid(QNetworkAccessManager))
        return std::nullopt;
    DirectRoute route;
    route.host = url.host();
    route.port = quint16(url.port(443));
    route.peerName = route.host;
    route.hostHeader = QUrl::toAce(route.host);
    if (route.port != 443)
        route.hostHeader += ':' + QByteArray::number(route.port);
    route.proxy = resolvedProxy(network, url);
    if (!socketCanUse(route.proxy))
        return std::nullopt;
    return route;
}

}

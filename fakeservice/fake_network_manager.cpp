/*
 * Rewrites requests for the test service so that they connect to the loopback address while the
 * Host header and the name checked in the certificate stay those of the test host. createRequest
 * does this for transfers through the manager, and directRoute packs the same parts into a route
 * for callers that open a socket of their own. Both ask isTestService first and share hostHeader
 * and testTls, so the two ways agree on which addresses count and which certificates are accepted.
 */
#include "fakeservice/fake_network_manager.h"

#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QUrl>

namespace dovetrail::test {

FakeNetworkManager::FakeNetworkManager(int port, QList<QSslCertificate> trustedCas, QObject* parent)
    : QNetworkAccessManager(parent)
    , port_(port)
    , trustedCas_(std::move(trustedCas))
{
    setProxy(QNetworkProxy::NoProxy);
}

QString FakeNetworkManager::hostName()
{
    return QStringLiteral("api.dovetrail.test");
}

bool FakeNetworkManager::isTestService(const QUrl& url) const
{
    // QUrl::port() is -1 when the address names no port, so a URL without an explicit port does
    // not match.
    return url.host().compare(hostName(), Qt::CaseInsensitive) == 0 && url.port() == port_;
}

QByteArray FakeNetworkManager::hostHeader() const
{
    return QStringLiteral("%1:%2").arg(hostName()).arg(port_).toLatin1();
}

QSslConfiguration FakeNetworkManager::testTls(QSslConfiguration tls) const
{
    tls.setCaCertificates(trustedCas_);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return tls;
}

std::optional<DirectRoute> FakeNetworkManager::directRoute(const QUrl& url) const
{
    if (!directRoutes_ || !isTestService(url))
        return std::nullopt;
    // The route is handed out by a const look-up; telling of a handshake changes nothing of it.
    auto* self = const_cast<FakeNetworkManager*>(this);
    return DirectRoute{QStringLiteral("127.0.0.1"), quint16(port_), hostName(), hostHeader(),
                       QNetworkProxy(QNetworkProxy::NoProxy),
                       [tls = testTls(QSslConfiguration::defaultConfiguration()), self](QSslSocket& socket) {
                           socket.setSslConfiguration(tls);
                           QObject::connect(&socket, &QSslSocket::encrypted, self, &FakeNetworkManager::directEncrypted);
                       }};
}

QNetworkReply* FakeNetworkManager::createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoingData)
{
    QNetworkRequest routed(request);
    QUrl url = request.url();
    if (!isTestService(url)) {
        // An unknown scheme makes the manager fail the reply without touching the network.
        url.setScheme(QStringLiteral("blocked-outside-test-service"));
        routed.setUrl(url);
        return QNetworkAccessManager::createRequest(op, routed, outgoingData);
    }
    routed.setRawHeader("Host", hostHeader());
    url.setHost(QStringLiteral("127.0.0.1"));
    routed.setUrl(url);
    routed.setPeerVerifyName(hostName());
    routed.setSslConfiguration(testTls(routed.sslConfiguration()));
    return QNetworkAccessManager::createRequest(op, routed, outgoingData);
}

}

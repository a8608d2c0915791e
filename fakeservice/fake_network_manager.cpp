/*
 * Redirects requests for one test host name to the loopback address while keeping that name for
 * the Host header and the certificate check. createRequest decides for each request whether to
 * reroute or block it.
 */
#include "fakeservice/fake_network_manager.h"

#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>

namespace dovetrail::test {

FakeNetworkManager::FakeNetworkManager(int port, QList<QSslCertificate> trustedCas, QObject* parent)
    : QNetworkAccessManager(parent)
    , port_(port)
    , trustedCas_(std::move(trustedCas))
{
    // A proxy would otherwise receive the requests in place of the local port.
    setProxy(QNetworkProxy::NoProxy);
}

QString FakeNetworkManager::hostName()
{
    return QStringLiteral("api.dovetrail.test");
}

QNetworkReply* FakeNetworkManager::createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoingData)
{
    QNetworkRequest routed(request);
    QUrl url = request.url();
    // The port must be written out in the URL: without one url.port() is -1, so the request is
    // blocked.
    if (url.host().compare(hostName(), Qt::CaseInsensitive) != 0 || url.port() != port_) {
        // An unknown scheme makes the manager fail the reply without touching the network.
        url.setScheme(QStringLiteral("blocked-outside-test-service"));
        routed.setUrl(url);
        return QNetworkAccessManager::createRequest(op, routed, outgoingData);
    }
    routed.setRawHeader("Host", QStringLiteral("%1:%2").arg(hostName()).arg(port_).toLatin1());
    url.setHost(QStringLiteral("127.0.0.1"));
    routed.setUrl(url);
    routed.setPeerVerifyName(hostName());
    QSslConfiguration tls = routed.sslConfiguration();
    tls.setCaCertificates(trustedCas_);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    routed.setSslConfiguration(tls);
    return QNetworkAccessManager::createRequest(op, routed, outgoingData);
}

}

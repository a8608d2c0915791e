/*
 * Redirects by rewriting: createRequest compares the host first, then scheme and port, and changes
 * a copy of the request before the base class sends it. The URL then holds the loopback address,
 * while the Host header and the certificate check keep the sandbox name.
 */
#include "sandbox_network_manager.h"

#include "sandbox_address.h"

#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>

namespace dovetrail {

SandboxNetworkManager::SandboxNetworkManager(int port, QList<QSslCertificate> trustedCas, QObject* parent)
    : QNetworkAccessManager(parent)
    , port_(port)
    , trustedCas_(std::move(trustedCas))
{
    // A proxy taken from the environment would carry the requests for 127.0.0.1 elsewhere.
    setProxy(QNetworkProxy::NoProxy);
}

QNetworkReply* SandboxNetworkManager::createRequest(Operation op, const QNetworkRequest& request,
                                                    QIODevice* outgoingData)
{
    QUrl url = request.url();
    if (url.host().compare(sandboxHostName(), Qt::CaseInsensitive) != 0)
        return QNetworkAccessManager::createRequest(op, request, outgoingData);
    QNetworkRequest routed(request);
    // port() is -1 for a URL that names no port, so such a URL fails here even if port_ is 443.
    if (url.scheme() != QLatin1String("https") || url.port() != port_) {
        // An unknown scheme makes the manager fail the reply without touching the network.
        url.setScheme(QStringLiteral("blocked-not-the-sandbox-service"));
        routed.setUrl(url);
        return QNetworkAccessManager::createRequest(op, routed, outgoingData);
    }
    routed.setRawHeader("Host", QStringLiteral("%1:%2").arg(sandboxHostName()).arg(port_).toLatin1());
    url.setHost(QStringLiteral("127.0.0.1"));
    routed.setUrl(url);
    routed.setPeerVerifyName(sandboxHostName());
    // Changes this request's own copy of the TLS settings, so requests for other hosts keep their
    // usual CAs.
    QSslConfiguration tls = routed.sslConfiguration();
    tls.setCaCertificates(trustedCas_);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    routed.setSslConfiguration(tls);
    return QNetworkAccessManager::createRequest(op, routed, outgoingData);
}

}

#pragma once

#include "service/direct_route.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QSslCertificate>

namespace dovetrail::test {

// Sends requests for api.dovetrail.test to a port on 127.0.0.1, verifying the server's
// certificate for that name against the given CA certificates only. Requests to any other
// host fail at once, so no test reaches past this machine. Direct connections take the same route.
class FakeNetworkManager : public QNetworkAccessManager, public DirectRouter {
    Q_OBJECT
public:
    FakeNetworkManager(int port, QList<QSslCertificate> trustedCas, QObject* parent = nullptr);

    static QString hostName();

    std::optional<DirectRoute> directRoute(const QUrl& url) const override;
    // Without direct routes, every transfer goes through the manager, as on a route a socket of
    // the client's own cannot take.
    void setDirectRoutes(bool given) { directRoutes_ = given; }

signals:
    // A direct connection on this manager's route finished its handshake; the manager's own
    // connections tell theirs with encrypted().
    void directEncrypted();

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoingData) override;

private:
    bool isTestService(const QUrl& url) const;
    QByteArray hostHeader() const;
    QSslConfiguration testTls(QSslConfiguration tls) const;

    int port_;
    QList<QSslCertificate> trustedCas_;
    bool directRoutes_ = true;
};

}

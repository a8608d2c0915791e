#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QSslCertificate>

namespace dovetrail {

// The sandbox client's network: requests for https://sandbox.dovetrail.test:<port> go to that
// port on 127.0.0.1, and the server must present a certificate for sandbox.dovetrail.test that one
// of the given CAs (the reference service's development CA) signed; no other CA is trusted for it.
// Requests for that name on another port fail at once; requests for any other host go out
// unchanged (without a proxy), under the usual checks.
class SandboxNetworkManager : public QNetworkAccessManager {
    Q_OBJECT
public:
    SandboxNetworkManager(int port, QList<QSslCertificate> trustedCas, QObject* parent = nullptr);

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoingData) override;

private:
    int port_;
    QList<QSslCertificate> trustedCas_;
};

}

#pragma once

#include <QList>
#include <QSslCertificate>

#include <memory>
#include <vector>

class QNetworkAccessManager;

namespace dovetrail::test {

// Where a fake service answers and whom a client must trust to reach it, with the network
// managers handed out without a parent, which live as long as the service. Shared by the service
// in this process and the stand-in that drives one in fake_service_host.
struct FakeServiceAddress {
    int port = 0;
    QList<QSslCertificate> trustedCas;
    std::vector<std::unique_ptr<QNetworkAccessManager>> ownedManagers;
};

}

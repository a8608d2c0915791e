/*
 * Serves the port, the base URL and the network managers from the one FakeServiceAddress behind
 * address().
 */
#include "fakeservice/fake_service_address.h"

#include "fakeservice/fake_network_manager.h"
#include "fakeservice/fake_service.h"

namespace dovetrail::test {

int FakeService::port() const
{
    return address().port;
}

QString FakeService::baseUrl() const
{
    return QStringLiteral("https://%1:%2").arg(FakeNetworkManager::hostName()).arg(address().port);
}

QNetworkAccessManager* FakeService::networkManager(QObject* parent) const
{
    FakeServiceAddress& service = address();
    auto manager = std::make_unique<FakeNetworkManager>(service.port, service.trustedCas, parent);
    if (parent)
        return manager.release();
    // The move leaves manager empty, so the pointer is read back from the vector; later growth
    // moves only the unique_ptrs and keeps it valid.
    service.ownedManagers.push_back(std::move(manager));
    return service.ownedManagers.back().get();
}

}

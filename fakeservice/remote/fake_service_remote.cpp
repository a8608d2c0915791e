// FakeService for the tests built as Windows programs: the service itself (cpp-httplib and OpenSSL,
// on threads of the test program) is not built for Windows, so each FakeService here drives one in
// fake_service_host, a Linux program on 127.0.0.1 that the test run starts and names in
// DOVETRAIL_FAKE_SERVICE_HOST (its control port). Each object holds one control connection; every
// call is one command over it and waits for the answer, so the calls keep the in-process service's
// order and effects. edit() fetches the model while the host holds the service's lock, runs the
// change here and sends the model back before the lock is let go. The model's functions
// (hashPassword, verifyPassword) and Setup::afterChange do not travel: a test that sets them fails
// with a message saying so.
#include "fakeservice/fake_network_manager.h"
#include "fakeservice/fake_service.h"
#include "fakeservice/fake_service_address.h"
#include "fakeservice/remote/fake_service_json.h"

#include <QSslCertificate>
#include <QTcpSocket>

#include <mutex>
#include <stdexcept>
#include <string>

#ifndef DOVETRAIL_TEST_TLS_DIR
#error "DOVETRAIL_TEST_TLS_DIR must name the folder of the test certificates"
#endif

namespace dovetrail::test {

using remote::Json;

namespace {

// Generous: the host answers at once, but a busy machine may keep it off the processor, and
// destroying a service waits for the requests it still serves.
constexpr int commandTimeoutMs = 120000;

std::string text(const QString& value)
{
    return value.toStdString();
}

void refuseFunctions(const FakeModel& model)
{
    if (model.hashPassword || model.verifyPassword)
        throw std::logic_error("the model's password functions do not reach fake_service_host");
}

}

struct FakeService::Impl {
    // Connects to the host and creates the service there from the create command.
    explicit Impl(Json create, const QString& caPath);
    Json call(Json command);
    void send(const Json& command);
    Json receive();

    std::mutex mutex;  // one command at a time on the connection
    QTcpSocket socket;
    FakeServiceAddress address;
};

FakeService::Impl::Impl(Json create, const QString& caPath)
{
    address.trustedCas = QSslCertificate::fromPath(caPath);
    if (address.trustedCas.isEmpty())
        throw std::runtime_error("fake service: cannot load the CA " + text(caPath));
    bool numeric = false;
    const int controlPort = qEnvironmentVariable("DOVETRAIL_FAKE_SERVICE_HOST").toInt(&numeric);
    if (!numeric)
        throw std::runtime_error("fake service: DOVETRAIL_FAKE_SERVICE_HOST names no control port of "
                                 "fake_service_host (tests/windows/run_windows_programs.sh starts one)");
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(controlPort));
    if (!socket.waitForConnected(commandTimeoutMs))
        throw std::runtime_error("fake service: cannot reach fake_service_host on port " + std::to_string(controlPort)
                                 + ": " + text(socket.errorString()));
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    create["op"] = "create";
    address.port = call(std::move(create)).at("port").get<int>();
}

void FakeService::Impl::send(const Json& command)
{
    socket.write(QByteArray::fromStdString(command.dump() + '\n'));
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(commandTimeoutMs))
            throw std::runtime_error("fake service: the host took no command: " + text(socket.errorString()));
    }
}

Json FakeService::Impl::receive()
{
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(commandTimeoutMs))
            throw std::runtime_error("fake service: no answer from the host: " + text(socket.errorString()));
    }
    Json answer = Json::parse(socket.readLine().toStdString());
    if (!answer.at("ok").get<bool>())
        throw std::runtime_error("fake service host: " + answer.at("error").get<std::string>());
    return answer;
}

Json FakeService::Impl::call(Json command)
{
    send(command);
    return receive();
}

FakeService::FakeService()
    : FakeService(Certificate::Trusted)
{
}

FakeService::FakeService(Certificate certificate)
    : FakeService(certificate, 1)
{
}

FakeService::FakeService(Certificate certificate, int requestsPerConnection)
    : impl_(std::make_unique<Impl>(
          Json{{"certificate", certificate == Certificate::Trusted ? "trusted" : "untrusted"},
               {"requestsPerConnection", requestsPerConnection}},
          QStringLiteral(DOVETRAIL_TEST_TLS_DIR "/test-ca.pem")))
{
}

FakeService::FakeService(Setup setup)
{
    refuseFunctions(setup.model);
    if (setup.afterChange)
        throw std::logic_error("Setup::afterChange does not reach fake_service_host");
    const Json given{{"certificatePath", text(setup.certificatePath)},
                     {"keyPath", text(setup.keyPath)},
                     {"caPath", text(setup.caPath)},
                     {"port", setup.port},
                     {"requestsPerConnection", setup.requestsPerConnection},
                     {"model", remote::modelJson(setup.model)}};
    impl_ = std::make_unique<Impl>(Json{{"setup", given}}, setup.caPath);
}

FakeService::~FakeService()
{
    impl_->address.ownedManagers.clear();
    std::lock_guard lock(impl_->mutex);
    try {
        impl_->call({{"op", "destroy"}});
    } catch (const std::exception&) {
        // The host ends the service with the connection anyway.
    }
}

FakeServiceAddress& FakeService::address() const
{
    return impl_->address;
}

void FakeService::edit(const std::function<void(FakeModel&)>& change)
{
    std::lock_guard lock(impl_->mutex);
    FakeModel model;
    remote::readModel(impl_->call({{"op", "edit"}}).at("model"), model);
    try {
        change(model);
        refuseFunctions(model);
    } catch (...) {
        // The host keeps the model as it was and lets its lock go.
        impl_->call(Json::object());
        throw;
    }
    impl_->call({{"model", remote::modelJson(model)}});
}

FakeModel FakeService::model() const
{
    std::lock_guard lock(impl_->mutex);
    FakeModel model;
    remote::readModel(impl_->call({{"op", "model"}}).at("model"), model);
    return model;
}

qint64 FakeService::addMember(const QString& loginId, const QString& password, const QString& name)
{
    std::lock_guard lock(impl_->mutex);
    return impl_->call({{"op", "addMember"}, {"loginId", text(loginId)}, {"password", text(password)},
                        {"name", text(name)}})
        .at("id")
        .get<qint64>();
}

qint64 FakeService::addGroup(const QString& name, std::map<qint64, QString> roles, std::optional<qint64> parentId)
{
    Json roleList = Json::array();
    for (const auto& [memberId, role] : roles)
        roleList.push_back({memberId, text(role)});
    std::lock_guard lock(impl_->mutex);
    return impl_->call({{"op", "addGroup"}, {"name", text(name)}, {"roles", roleList},
                        {"parentId", parentId ? Json(*parentId) : Json()}})
        .at("id")
        .get<qint64>();
}

qint64 FakeService::addFile(qint64 folderId, const QString& relativePath, qint64 uploaderId, const QByteArray& bytes)
{
    std::lock_guard lock(impl_->mutex);
    return impl_->call({{"op", "addFile"}, {"folderId", folderId}, {"relativePath", text(relativePath)},
                        {"uploaderId", uploaderId}, {"bytes", bytes.toBase64().toStdString()}})
        .at("id")
        .get<qint64>();
}

QStringList FakeService::relativePaths(qint64 folderId) const
{
    std::lock_guard lock(impl_->mutex);
    const Json answer = impl_->call({{"op", "relativePaths"}, {"folderId", folderId}});
    QStringList paths;
    for (const Json& path : answer.at("paths"))
        paths << QString::fromStdString(path.get<std::string>());
    return paths;
}

void FakeService::setListShape(ListShape shape)
{
    std::lock_guard lock(impl_->mutex);
    impl_->call({{"op", "setListShape"}, {"shape", int(shape)}});
}

void FakeService::setNumbersAsText(bool asText)
{
    std::lock_guard lock(impl_->mutex);
    impl_->call({{"op", "setNumbersAsText"}, {"asText", asText}});
}

void FakeService::injectFault(const QString& method, const QString& path, Fault fault)
{
    std::lock_guard lock(impl_->mutex);
    impl_->call({{"op", "injectFault"}, {"method", text(method)}, {"path", text(path)},
                 {"fault", remote::faultJson(fault)}});
}

void FakeService::clearFaults()
{
    std::lock_guard lock(impl_->mutex);
    impl_->call({{"op", "clearFaults"}});
}

void FakeService::releaseHeld()
{
    std::lock_guard lock(impl_->mutex);
    impl_->call({{"op", "releaseHeld"}});
}

std::vector<RecordedRequest> FakeService::requests() const
{
    std::lock_guard lock(impl_->mutex);
    const Json answer = impl_->call({{"op", "requests"}});
    std::vector<RecordedRequest> log;
    for (const Json& request : answer.at("requests"))
        log.push_back(remote::readRequest(request));
    return log;
}

std::vector<RecordedRequest> FakeService::requests(const QString& method, const std::optional<QString>& path) const
{
    std::vector<RecordedRequest> matching;
    for (RecordedRequest& request : requests()) {
        if (request.method == method && (!path || request.path == *path))
            matching.push_back(std::move(request));
    }
    return matching;
}

void FakeService::clearRequests()
{
    std::lock_guard lock(impl_->mutex);
    impl_->call({{"op", "clearRequests"}});
}

}

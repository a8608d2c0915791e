#include "support/fake_service.h"

#include "support/fake_network_manager.h"
#include "support/fake_routes.h"

#include <QNetworkAccessManager>
#include <QSslCertificate>

#include <httplib.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#ifndef DOVETRAIL_TEST_TLS_DIR
#error "DOVETRAIL_TEST_TLS_DIR must name the folder of the test certificates"
#endif

namespace dovetrail::test {

namespace {

const QString tlsDir = QStringLiteral(DOVETRAIL_TEST_TLS_DIR);

// Form decoding: "+" is a blank, "%XX" a byte; the bytes are UTF-8.
QString decodeFormComponent(const std::string& text)
{
    QByteArray bytes = QByteArray::fromStdString(text);
    // Blanks must be put in before the percent decoding, or an encoded plus would be lost:
    // "a%2Bb+c" gives "a+b c".
    bytes.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

// Reads the raw target rather than the library's parsed parameters, so that pairs keep their order
// and repeated keys stay separate. For "/f?a=1&&b" the loop cuts "a=1", an empty piece that is
// skipped, and "b", giving ("a", "1") and ("b", "").
std::vector<std::pair<QString, QString>> parseQuery(const std::string& target)
{
    std::vector<std::pair<QString, QString>> query;
    const auto mark = target.find('?');
    if (mark == std::string::npos)
        return query;
    const std::string text = target.substr(mark + 1);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string pair = text.substr(start, end - start);
        if (!pair.empty()) {
            // Only the first equals sign divides, so "a=b=c" is key "a" with value "b=c". Without
            // one, find gives npos and substr takes the whole piece as the key.
            const auto equals = pair.find('=');
            const std::string key = pair.substr(0, equals);
            const std::string value = equals == std::string::npos ? std::string() : pair.substr(equals + 1);
            query.emplace_back(decodeFormComponent(key), decodeFormComponent(value));
        }
        // After the last piece this moves start past the end of the text, which ends the loop.
        start = end + 1;
    }
    return query;
}

RecordedRequest record(const httplib::Request& req)
{
    RecordedRequest request;
    request.method = QString::fromStdString(req.method);
    request.path = QString::fromStdString(req.path);
    request.query = parseQuery(req.target);
    for (const auto& [name, value] : req.headers) {
        // The server library adds the connection's addresses as headers of its own.
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT")
            continue;
        request.headers.emplace_back(QString::fromStdString(name), QString::fromStdString(value));
    }
    request.body = QByteArray::fromStdString(req.body);
    return request;
}

int socketOf(const httplib::Request& req)
{
    // A request without TLS state gives -1, which peerClosed counts as closed, so a hang cannot
    // wait on a socket it does not have.
    return req.ssl ? SSL_get_fd(req.ssl) : -1;
}

// Asks without waiting, as the poll timeout is 0. POLLRDHUP has to be requested to notice a client
// that closed its side; POLLHUP and POLLERR are reported in any case.
bool peerClosed(int socket)
{
    pollfd watch{socket, POLLRDHUP, 0};
    return socket < 0 || (::poll(&watch, 1, 0) > 0 && (watch.revents & (POLLRDHUP | POLLHUP | POLLERR)));
}

struct InjectedFault {
    QString method;
    QString path;
    Fault fault;
};

}

struct FakeService::Impl {
    explicit Impl(Certificate certificate);
    void handle(const httplib::Request& req, httplib::Response& res);
    // Must be called with the mutex held, since it counts down the faults in place.
    std::optional<Fault> takeFault(const RecordedRequest& request);

    mutable std::mutex mutex;  // guards everything below it that the server threads touch
    std::condition_variable wake;
    // Set once, by the destructor, under the mutex; handlers that wait on wake test it to end
    // early.
    bool stopping = false;
    FakeModel model;
    fake::AnswerOptions options;
    std::vector<InjectedFault> faults;
    std::vector<RecordedRequest> log;

    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;
    QList<QSslCertificate> trustedCas;
    // Managers handed out without a parent. They are reached without the mutex, from
    // networkManager and the destructor, so those calls must not overlap.
    mutable std::vector<std::unique_ptr<QNetworkAccessManager>> ownedManagers;
};

FakeService::Impl::Impl(Certificate certificate)
{
    const QString prefix = certificate == Certificate::Trusted ? QStringLiteral("test") : QStringLiteral("untrusted");
    const QString certPath = tlsDir + QLatin1Char('/') + prefix + QStringLiteral("-server.pem");
    const QString keyPath = tlsDir + QLatin1Char('/') + prefix + QStringLiteral("-server.key");
    // The same authority is loaded for both kinds of certificate; only what the server presents
    // differs.
    trustedCas = QSslCertificate::fromPath(tlsDir + QStringLiteral("/test-ca.pem"));
    server
        = std::make_unique<httplib::SSLServer>(certPath.toLocal8Bit().constData(), keyPath.toLocal8Bit().constData());
    // A missing or unreadable certificate file is reported here, instead of surfacing later as a
    // failed handshake in some test.
    if (!server->is_valid() || trustedCas.isEmpty())
        throw std::runtime_error("fake service: cannot load the test certificates from " + tlsDir.toStdString());

    // A hung request holds one thread; the others keep serving.
    server->new_task_queue = [] { return new httplib::ThreadPool(8); };
    // One request per connection: no idle connection holds a thread or delays the shutdown.
    server->set_keep_alive_max_count(1);
    // The handler keeps a pointer to this Impl, which stays valid because the destructor joins the
    // server's thread before the Impl goes away.
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
    server->Get(".*", handler);
    server->Post(".*", handler);
    server->Put(".*", handler);
    server->Delete(".*", handler);

    // The system picks a free port, so several services can run side by side.
    port = server->bind_to_any_port("127.0.0.1");
    if (port <= 0)
        throw std::runtime_error("fake service: cannot listen on 127.0.0.1");
    thread = std::thread([this] { server->listen_after_bind(); });
    // Stopping a server that has not started its accept loop yet does nothing, and the loop
    // would then wait for ever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!server->is_running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            // Left running: a server that never started cannot be stopped and joined.
            thread.detach();
            (void)server.release();
            throw std::runtime_error("fake service: the server did not start");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The first fault in order of injection with this method and path wins. A positive count is used
// up: with times 2, two requests get the fault and the third goes on to a later match or a normal
// answer. A negative count never runs out and hides later faults for the same request. Spent
// faults stay in the list, passed over, until clearFaults.
std::optional<Fault> FakeService::Impl::takeFault(const RecordedRequest& request)
{
    for (auto& injected : faults) {
        if (injected.method == request.method && injected.path == request.path && injected.fault.times != 0) {
            if (injected.fault.times > 0)
                --injected.fault.times;
            return injected.fault;
        }
    }
    return std::nullopt;
}

void FakeService::Impl::handle(const httplib::Request& req, httplib::Response& res)
{
    RecordedRequest request = record(req);
    // A unique_lock, because the waits below must release the mutex; otherwise one delayed or hung
    // request would block the other handlers and the test's own calls.
    std::unique_lock lock(mutex);
    // Logged before any fault applies, so a test also sees the requests that failed, hung or were
    // dropped.
    log.push_back(request);
    const std::optional<Fault> fault = takeFault(request);
    if (fault) {
        switch (fault->kind) {
        case Fault::Kind::Status:
            res.status = fault->status;
            res.set_content(fault->body.constData(), size_t(fault->body.size()), fault->contentType.constData());
            return;
        case Fault::Kind::Delay:
            // A delay that runs its full time falls through to the normal answer, built from the
            // model as it is then; one cut short by the shutdown ends at the check for stopping.
            wake.wait_for(lock, fault->delay, [this] { return stopping; });
            break;
        case Fault::Kind::Hang:
            // Until the service goes away, or the client gives up and closes the connection.
            while (!stopping && !peerClosed(socketOf(req)))
                wake.wait_for(lock, std::chrono::milliseconds(50));
            ::shutdown(socketOf(req), SHUT_RDWR);
            return;
        case Fault::Kind::DropConnection:
            // Headers that promise a body which never comes. A connection that closed before any
            // byte of an answer would make the client's network stack resend the request.
            res.status = 200;
            res.set_content_provider(
                1024, "application/octet-stream", [](size_t, size_t, httplib::DataSink&) { return false; });
            return;
        }
    }
    if (stopping) {
        ::shutdown(socketOf(req), SHUT_RDWR);
        return;
    }
    // The mutex is still held, so requests are answered one at a time and never see a half-done
    // edit.
    const fake::Answer answer = fake::answerRequest(model, request, options);
    res.status = answer.status;
    res.set_content(answer.body.constData(), size_t(answer.body.size()), answer.contentType.constData());
}

FakeService::FakeService()
    : FakeService(Certificate::Trusted)
{
}

FakeService::FakeService(Certificate certificate)
    : impl_(std::make_unique<Impl>(certificate))
{
}

FakeService::~FakeService()
{
    // Client managers go first, while the server still runs. Then stopping is set under the mutex,
    // so that a handler about to wait cannot miss it, and the handlers are woken before stop and
    // join; the server's thread ends only when its workers have finished.
    impl_->ownedManagers.clear();
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->wake.notify_all();
    impl_->server->stop();
    impl_->thread.join();
}

int FakeService::port() const
{
    return impl_->port;
}

QString FakeService::baseUrl() const
{
    // The URL carries FakeNetworkManager's host name instead of the address the server is bound
    // to.
    return QStringLiteral("https://%1:%2").arg(FakeNetworkManager::hostName()).arg(impl_->port);
}

// With a parent, the parent owns the manager and deletes it. Without one, the service keeps it,
// and the pointer is dead once the service is destroyed.
QNetworkAccessManager* FakeService::networkManager(QObject* parent) const
{
    auto manager = std::make_unique<FakeNetworkManager>(impl_->port, impl_->trustedCas, parent);
    if (parent)
        return manager.release();
    impl_->ownedManagers.push_back(std::move(manager));
    return impl_->ownedManagers.back().get();
}

void FakeService::edit(const std::function<void(FakeModel&)>& change)
{
    std::lock_guard lock(impl_->mutex);
    // The change runs with the mutex held, so it must work on the model it is given: calling
    // addFile, model or another locking method of this service from inside it would deadlock.
    change(impl_->model);
}

// Gives a copy taken under the mutex; changes to it do not reach the server, for which edit is
// needed.
FakeModel FakeService::model() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->model;
}

qint64 FakeService::addMember(const QString& loginId, const QString& password, const QString& name)
{
    std::lock_guard lock(impl_->mutex);
    FakeMember member;
    // Members, groups and files draw from one counter, so their ids do not collide: starting from
    // 5, a member, a group and a file get 5, 6 and 7.
    member.id = impl_->model.nextId++;
    member.loginId = loginId;
    member.password = password;
    member.name = name;
    member.token = fake::newToken();
    impl_->model.members.push_back(member);
    return member.id;
}

qint64 FakeService::addGroup(const QString& name, std::map<qint64, QString> roles, std::optional<qint64> parentId)
{
    std::lock_guard lock(impl_->mutex);
    FakeGroup group;
    group.id = impl_->model.nextId++;
    group.name = name;
    group.parentId = parentId;
    group.roles = std::move(roles);
    impl_->model.groups.push_back(group);
    return group.id;
}

// Adds the file as given, without checking that the folder or uploader exists or that the path is
// still free.
qint64 FakeService::addFile(qint64 folderId, const QString& relativePath, qint64 uploaderId, const QByteArray& bytes)
{
    std::lock_guard lock(impl_->mutex);
    FakeFile file;
    file.id = impl_->model.nextId++;
    file.folderId = folderId;
    file.relativePath = relativePath;
    file.uploaderId = uploaderId;
    file.bytes = bytes;
    impl_->model.files.push_back(file);
    return file.id;
}

void FakeService::setListShape(ListShape shape)
{
    std::lock_guard lock(impl_->mutex);
    impl_->options.listShape = shape;
}

void FakeService::setNumbersAsText(bool asText)
{
    std::lock_guard lock(impl_->mutex);
    impl_->options.numbersAsText = asText;
}

// The path is compared exactly with the request's path, which excludes the query. Faults are tried
// in the order they were added.
void FakeService::injectFault(const QString& method, const QString& path, Fault fault)
{
    std::lock_guard lock(impl_->mutex);
    impl_->faults.push_back({method, path, std::move(fault)});
}

void FakeService::clearFaults()
{
    std::lock_guard lock(impl_->mutex);
    impl_->faults.clear();
}

// Returns a copy in the order the handlers logged the requests, so later traffic does not change
// what the test is looking at.
std::vector<RecordedRequest> FakeService::requests() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->log;
}

std::vector<RecordedRequest> FakeService::requests(const QString& method, const QString& path) const
{
    std::lock_guard lock(impl_->mutex);
    std::vector<RecordedRequest> matching;
    for (const auto& request : impl_->log) {
        if (request.method == method && request.path == path)
            matching.push_back(request);
    }
    return matching;
}

void FakeService::clearRequests()
{
    std::lock_guard lock(impl_->mutex);
    impl_->log.clear();
}

// Header names are compared without regard to case, as HTTP requires; of a repeated header, the
// first one recorded is returned.
std::optional<QString> RecordedRequest::header(const QString& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

// Unlike headers, keys must match in case. A key given without a value yields an empty string,
// while nullopt means the key was absent.
std::optional<QString> RecordedRequest::queryValue(const QString& key) const
{
    for (const auto& [name, value] : query) {
        if (name == key)
            return value;
    }
    return std::nullopt;
}

}

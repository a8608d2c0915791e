#include "fakeservice/fake_service.h"

#include "fakeservice/fake_network_manager.h"
#include "fakeservice/fake_routes.h"
#include "fakeservice/fake_service_address.h"

#include <QNetworkAccessManager>
#include <QSslCertificate>

#include <httplib.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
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
    // The blanks come first: once "%2B" is decoded, its plus could not be told from one that
    // stands for a blank. "a+b%2Bc" becomes "a b+c".
    QByteArray bytes = QByteArray::fromStdString(text);
    bytes.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

// Keeps the pairs in their order, repeated keys included, and skips empty ones: "/x?a=1&&b" gives
// a with "1" and b with an empty value. Splitting comes before decoding, so an encoded "&" or "="
// stays part of its text.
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
            // Only the first "=" separates, so "k=a=b" has the value "a=b". Without one, find
            // gives npos and substr takes the whole pair as the key.
            const auto equals = pair.find('=');
            const std::string key = pair.substr(0, equals);
            const std::string value = equals == std::string::npos ? std::string() : pair.substr(equals + 1);
            query.emplace_back(decodeFormComponent(key), decodeFormComponent(value));
        }
        start = end + 1;
    }
    return query;
}

RecordedRequest record(const httplib::Request& req, QByteArray body)
{
    RecordedRequest request;
    request.method = QString::fromStdString(req.method);
    request.path = QString::fromStdString(req.path);
    // Taken from the raw target, which is still encoded, so that parseQuery does the decoding
    // once.
    request.query = parseQuery(req.target);
    for (const auto& [name, value] : req.headers) {
        // The server library adds the connection's addresses as headers of its own.
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT")
            continue;
        request.headers.emplace_back(QString::fromStdString(name), QString::fromStdString(value));
    }
    request.body = std::move(body);
    return request;
}

// Without a TLS session the result is -1, which peerClosed counts as closed, so that no wait goes
// on for a connection that cannot be watched.
int socketOf(const httplib::Request& req)
{
    return req.ssl ? SSL_get_fd(req.ssl) : -1;
}

// Asks without waiting, as the poll timeout is 0, so it may be called with the lock held. A client
// that has closed only its sending side counts as gone too.
bool peerClosed(int socket)
{
    pollfd watch{socket, POLLRDHUP, 0};
    return socket < 0 || (::poll(&watch, 1, 0) > 0 && (watch.revents & (POLLRDHUP | POLLHUP | POLLERR)));
}

// The test certificates: the server's signed by the test CA, or by another CA.
FakeService::Setup testSetup(FakeService::Certificate certificate, int requestsPerConnection)
{
    const QString prefix
        = certificate == FakeService::Certificate::Trusted ? QStringLiteral("test") : QStringLiteral("untrusted");
    FakeService::Setup setup;
    setup.certificatePath = tlsDir + QLatin1Char('/') + prefix + QStringLiteral("-server.pem");
    setup.keyPath = tlsDir + QLatin1Char('/') + prefix + QStringLiteral("-server.key");
    // The CA is the same for both certificates, so a client that trusts only this one refuses the
    // server with the untrusted certificate.
    setup.caPath = tlsDir + QStringLiteral("/test-ca.pem");
    setup.requestsPerConnection = requestsPerConnection;
    return setup;
}

// The answer's bytes as they are: served from the shared buffer without a copy (a download may
// be 1 GiB), and never compressed (the server library would compress JSON for a client that
// accepts it, which takes seconds for a listing of 100,000 files).
void sendAnswer(httplib::Response& res, const fake::Answer& answer)
{
    res.status = answer.status;
    if (answer.body.isEmpty()) {
        res.set_content("", 0, answer.contentType.constData());
        return;
    }
    // This copy shares the buffer, and the provider's capture keeps it alive after the handler's
    // own answer is gone.
    const QByteArray body = answer.body;
    res.set_content_provider(size_t(body.size()), answer.contentType.constData(),
                             [body](size_t offset, size_t length, httplib::DataSink& sink) {
                                 // At most 1 MiB goes out per call, and the library calls again
                                 // with the next offset: a body of 2.5 MiB takes three calls.
                                 return sink.write(body.constData() + offset, std::min<size_t>(length, 1 << 20));
                             });
}

struct InjectedFault {
    QString method;
    QString path;
    Fault fault;
};

// A "*" segment of a fault's path matches any one segment of the request's.
bool pathMatches(QStringView pattern, QStringView path)
{
    if (!pattern.contains(u'*'))
        return pattern == path;
    const QList<QStringView> wanted = pattern.split(u'/');
    const QList<QStringView> got = path.split(u'/');
    if (wanted.size() != got.size())
        return false;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        if (wanted[i] != u"*" && wanted[i] != got[i])
            return false;
    }
    return true;
}

}

struct FakeService::Impl {
    Impl(Certificate certificate, int requestsPerConnection);
    explicit Impl(Setup setup);
    void handle(const httplib::Request& req, httplib::Response& res, QByteArray body);
    // The body faults: the answer's body sent in part, in pieces or with a pause.
    void answerBodyFault(const httplib::Request& req, httplib::Response& res, const fake::Answer& answer,
                         const Fault& fault);
    // A Status fault's body padded with blanks to its paddedSize, generated piece by piece.
    void answerPadded(httplib::Response& res, const Fault& fault);
    // Waits (without the lock held on entry) until the service stops or the peer goes.
    void waitForPeerOrStop(int socket);
    std::optional<Fault> takeFault(const RecordedRequest& request);

    mutable std::mutex mutex;  // guards everything below it that the server threads touch
    std::condition_variable wake;
    bool stopping = false;
    // How often releaseHeld() was called; a held request waits for the next call.
    int releases = 0;
    FakeModel model;
    std::function<void(const FakeModel&)> afterChange;
    fake::AnswerOptions options;
    std::vector<InjectedFault> faults;
    std::vector<RecordedRequest> log;

    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    FakeServiceAddress address;
};

FakeService::Impl::Impl(Certificate certificate, int requestsPerConnection)
    : Impl(testSetup(certificate, requestsPerConnection))
{
}

FakeService::Impl::Impl(Setup setup)
    : model(std::move(setup.model))
    , afterChange(std::move(setup.afterChange))
{
    address.trustedCas = QSslCertificate::fromPath(setup.caPath);
    server = std::make_unique<httplib::SSLServer>(setup.certificatePath.toLocal8Bit().constData(),
                                                  setup.keyPath.toLocal8Bit().constData());
    // Checked before the port is bound and the thread started, so a failure here leaves nothing to
    // stop or join.
    if (!server->is_valid() || address.trustedCas.isEmpty())
        throw std::runtime_error("fake service: cannot load the certificates " + setup.certificatePath.toStdString()
                                 + " and " + setup.caPath.toStdString());

    // A hung request holds one thread; the others keep serving.
    server->new_task_queue = [] { return new httplib::ThreadPool(8); };
    // With 1, the count the shorter constructors pass, the connection closes after each answer and
    // the next request needs a new handshake.
    server->set_keep_alive_max_count(size_t(setup.requestsPerConnection));
    // Without it each answer whose body follows its headers in a second small write waits for the
    // client's delayed acknowledgement, some 40 ms.
    server->set_tcp_nodelay(true);
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        handle(req, res, QByteArray::fromStdString(req.body));
    };
    server->Get(".*", handler);
    server->Post(".*", handler);
    // An upload's body is read straight into one buffer of its announced size: read whole into the
    // library's string first, a 1 GiB body would be copied as the string grows and once more.
    server->Put(".*", [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& read) {
        QByteArray body;
        // The leading "0" makes a missing header read as 0 instead of throwing, and leaves a given
        // number as it is: "0512" is 512.
        const qsizetype announced = qsizetype(std::stoll("0" + req.get_header_value("Content-Length")));
        body.reserve(announced);
        const bool whole = read([&body](const char* data, size_t length) {
            body.append(data, qsizetype(length));
            return true;
        });
        // A client killed mid-body stored nothing, as with any service that keeps whole uploads.
        if (!whole || body.size() != announced) {
            res.status = 400;
            return;
        }
        handle(req, res, std::move(body));
    });
    server->Delete(".*", handler);

    // Binding happens here and not on the thread, so the port is known and a port already taken is
    // reported before the constructor returns.
    if (setup.port == 0)
        address.port = server->bind_to_any_port("127.0.0.1");
    else if (server->bind_to_port("127.0.0.1", setup.port))
        address.port = setup.port;
    if (address.port <= 0)
        throw std::runtime_error("fake service: cannot listen on 127.0.0.1"
                                 + (setup.port == 0 ? std::string() : " port " + std::to_string(setup.port)));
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

// The caller holds the lock, since this counts the fault's uses down. The earliest injected fault
// that matches and has uses left wins. One with times 2 serves two requests and is then passed
// over at 0; a negative count is never lowered, so that fault lasts until clearFaults.
std::optional<Fault> FakeService::Impl::takeFault(const RecordedRequest& request)
{
    for (auto& injected : faults) {
        if (injected.method == request.method && pathMatches(injected.path, request.path) && injected.fault.times != 0) {
            if (injected.fault.times > 0)
                --injected.fault.times;
            return injected.fault;
        }
    }
    return std::nullopt;
}

void FakeService::Impl::handle(const httplib::Request& req, httplib::Response& res, QByteArray body)
{
    RecordedRequest request = record(req, std::move(body));
    std::unique_lock lock(mutex);
    // Logged before any fault is looked up, so requests() also shows those that are refused,
    // dropped or left hanging.
    log.push_back(request);
    const std::optional<Fault> fault = takeFault(request);
    if (fault) {
        switch (fault->kind) {
        // The route functions are not called for this kind, so the model stays as it was.
        case Fault::Kind::Status:
            res.status = fault->status;
            for (const auto& [name, value] : fault->headers)
                res.set_header(name.toStdString(), value.toStdString());
            if (fault->paddedSize > fault->body.size())
                answerPadded(res, *fault);
            else
                res.set_content(fault->body.constData(), size_t(fault->body.size()), fault->contentType.constData());
            return;
        case Fault::Kind::Delay:
            // The wait gives up the lock, so other requests are served meanwhile. Only stopping
            // ends it early: a call to releaseHeld wakes it, but the predicate sends it back to
            // sleep. Afterwards the request is answered as usual.
            wake.wait_for(lock, fault->delay, [this] { return stopping; });
            break;
        case Fault::Kind::Hold: {
            // The count at arrival is the ticket. A request that arrives when releases is 3 goes
            // on once it is 4, so a release made before it came does not let it through.
            const int ticket = releases;
            wake.wait(lock, [this, ticket] { return stopping || releases > ticket; });
            break;
        }
        // Nothing signals the condition variable when a client closes its connection, hence the
        // look every 50 ms. The lock is free between looks, and the request never reaches the
        // model.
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
        case Fault::Kind::DropMidBody:
        case Fault::Kind::StallMidBody:
        case Fault::Kind::SlowBody:
            // The route function runs in full before the body is cut, stalled or slowed, so a
            // change it makes to the model stands even if the client never sees the whole answer.
            answerBodyFault(req, res, fake::answerRequest(model, request, options), *fault);
            return;
        }
    }
    // Reached after a delay or hold that the shutdown ended, or by a request that came during it;
    // the connection is closed and the model left alone.
    if (stopping) {
        ::shutdown(socketOf(req), SHUT_RDWR);
        return;
    }
    fake::Answer answer = fake::answerRequest(model, request, options);
    // The callback runs with the lock held, so it sees the model just as this request left it. It
    // must not call the service's locking methods, as the mutex is not recursive. Reads and
    // refused requests do not trigger it.
    if (afterChange && request.method != QLatin1String("GET") && answer.status >= 200 && answer.status < 300) {
        try {
            afterChange(model);
        } catch (const std::exception& e) {
            answer = fake::detailAnswer(500, QStringLiteral("The service could not keep the change: %1")
                                                 .arg(QString::fromLocal8Bit(e.what())));
        }
    }
    sendAnswer(res, answer);
}

void FakeService::Impl::answerBodyFault(const httplib::Request& req, httplib::Response& res,
                                        const fake::Answer& answer, const Fault& fault)
{
    res.status = answer.status;
    const auto body = std::make_shared<QByteArray>(answer.body);
    const size_t size = size_t(body->size());
    const int socket = socketOf(req);
    // The provider runs after the handler has returned, without the lock.
    res.set_content_provider(size, answer.contentType.constData(),
                             [this, body, size, fault, socket](size_t offset, size_t, httplib::DataSink& sink) {
        if (fault.kind == Fault::Kind::SlowBody) {
            // The first piece goes at once and the pause comes before each later one. When the
            // service stops, the pauses end and the rest follows without them.
            if (offset > 0) {
                std::unique_lock lock(mutex);
                wake.wait_for(lock, fault.delay, [this] { return stopping; });
            }
            // Rounded up, so that no more than ten pieces are needed: 95 bytes go as nine pieces
            // of 10 and one of 5. A body of 3 bytes goes as three pieces of 1.
            const size_t piece = std::max<size_t>(1, (size + 9) / 10);
            return sink.write(body->constData() + offset, std::min(piece, size - offset));
        }
        // The headers promise the full size but only the first half is sent: of 101 bytes, 50 go
        // out. The call at offset 50 then fails, and the client is left with a body that is too
        // short.
        if (offset < size / 2)
            return sink.write(body->constData() + offset, size / 2 - offset);
        // A stalled body keeps the connection open and silent until the client leaves or the
        // service stops, then ends like a dropped one.
        if (fault.kind == Fault::Kind::StallMidBody)
            waitForPeerOrStop(socket);
        return false;
    });
}

// Sends the fault's own body first and then blanks in pieces of up to 64 KiB, so a huge answer
// needs no buffer of its size. With a body of 10 bytes and a paddedSize of 70000 the pieces are
// 10, 65536 and 4454 bytes. handle calls this only when paddedSize exceeds the body's size.
void FakeService::Impl::answerPadded(httplib::Response& res, const Fault& fault)
{
    const auto body = std::make_shared<QByteArray>(fault.body);
    const size_t size = size_t(fault.paddedSize);
    res.set_chunked_content_provider(fault.contentType.constData(),
                                     [body, size](size_t offset, httplib::DataSink& sink) {
        static const std::string blanks(size_t(64) << 10, ' ');
        const size_t bodySize = size_t(body->size());
        const char* piece = offset < bodySize ? body->constData() + offset : blanks.data();
        const size_t length = offset < bodySize ? bodySize - offset : std::min(blanks.size(), size - offset);
        if (!sink.write(piece, length))
            return false;
        // A chunked answer announces no length, so the library keeps asking for more until it is
        // told that the body is complete.
        if (offset + length >= size)
            sink.done();
        return true;
    });
}

// Called from a body provider, which does not hold the lock. The timed wait frees it between
// looks, so other requests go on while this one stalls.
void FakeService::Impl::waitForPeerOrStop(int socket)
{
    std::unique_lock lock(mutex);
    while (!stopping && !peerClosed(socket))
        wake.wait_for(lock, std::chrono::milliseconds(50));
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
    : impl_(std::make_unique<Impl>(certificate, requestsPerConnection))
{
}

FakeService::FakeService(Setup setup)
    : impl_(std::make_unique<Impl>(std::move(setup)))
{
}

// The flag is set under the lock so that a waiting request cannot test it and then miss the
// wake-up. Waiting requests must be woken before the join, because the server thread ends only
// when its workers have finished. After the join no server thread uses the Impl any more.
FakeService::~FakeService()
{
    impl_->address.ownedManagers.clear();
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->wake.notify_all();
    impl_->server->stop();
    impl_->thread.join();
}

FakeServiceAddress& FakeService::address() const
{
    return impl_->address;
}

// The change runs under the lock, so no request sees it half made. It must not call the service's
// other locking methods, and afterChange is not told of it.
void FakeService::edit(const std::function<void(FakeModel&)>& change)
{
    std::lock_guard lock(impl_->mutex);
    change(impl_->model);
}

// The result is a copy taken under the lock, so later requests do not alter it.
FakeModel FakeService::model() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->model;
}

// Members, groups and files added through these methods draw their ids from one counter, so an id
// used for one kind is not given to another. The member gets a token at once and needs no sign-in
// request first.
qint64 FakeService::addMember(const QString& loginId, const QString& password, const QString& name)
{
    std::lock_guard lock(impl_->mutex);
    FakeMember member;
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

// The folder and uploader ids are stored as given, without a check that they exist.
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

QStringList FakeService::relativePaths(qint64 folderId) const
{
    std::lock_guard lock(impl_->mutex);
    QStringList paths;
    for (const FakeFile& file : impl_->model.files)
        if (file.folderId == folderId)
            paths << file.relativePath;
    // Sorted, so that a comparison does not depend on the order in which the files were added.
    paths.sort();
    return paths;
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

// Faults are tried in the order of injection, so an earlier one for the same request hides a later
// one until its uses run out.
void FakeService::injectFault(const QString& method, const QString& path, Fault fault)
{
    std::lock_guard lock(impl_->mutex);
    impl_->faults.push_back({method, path, std::move(fault)});
}

// A request already under a fault is not affected, as it works on its own copy; a held one still
// needs releaseHeld.
void FakeService::clearFaults()
{
    std::lock_guard lock(impl_->mutex);
    impl_->faults.clear();
}

// Lets go all requests held at this moment. The count changes under the lock, so a request about
// to wait either sees the new count as its ticket or is woken by it.
void FakeService::releaseHeld()
{
    {
        std::lock_guard lock(impl_->mutex);
        ++impl_->releases;
    }
    impl_->wake.notify_all();
}

std::vector<RecordedRequest> FakeService::requests() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->log;
}

// The path must be equal as it stands: a "*" is no wildcard here, unlike in a fault's path.
// Without a path, all requests of the method are returned, in order of arrival.
std::vector<RecordedRequest> FakeService::requests(const QString& method, const std::optional<QString>& path) const
{
    std::lock_guard lock(impl_->mutex);
    std::vector<RecordedRequest> matching;
    for (const auto& request : impl_->log) {
        if (request.method == method && (!path || request.path == *path))
            matching.push_back(request);
    }
    return matching;
}

void FakeService::clearRequests()
{
    std::lock_guard lock(impl_->mutex);
    impl_->log.clear();
}

}

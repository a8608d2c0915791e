// Runs fake services for test programs that cannot run one themselves: the tests built as Windows
// programs, under Wine on this machine. It listens for control connections on 127.0.0.1 and
// prints "control port <port>" once it does. Each connection drives one FakeService, created by
// its first command and gone when the connection ends; a command is one line of JSON and gets one
// line back: {"ok": true, ...} or {"ok": false, "error": "..."}. The Windows side is
// remote/fake_service_remote.cpp, which documents the commands.
// Usage: fake_service_host [--port PORT]
#include "fakeservice/fake_service.h"
#include "fakeservice/remote/fake_service_json.h"

#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace dovetrail::test::remote {
namespace {

// Owns the socket and closes it once, hence no copying. The buffer keeps what arrived beyond the
// line last returned, so all reading of one connection must go through the same object, the nested
// read during an edit included.
class LineConnection {
public:
    explicit LineConnection(int socket) : socket_(socket) {}
    ~LineConnection() { ::close(socket_); }
    LineConnection(const LineConnection&) = delete;
    LineConnection& operator=(const LineConnection&) = delete;

    // The next line without its end; none once the peer has closed the connection.
    std::optional<std::string> readLine()
    {
        // One recv may bring part of a line or several lines. With "a\nb" buffered, this call
        // returns "a" and "b" waits for its newline in a later call.
        for (;;) {
            const auto end = buffer_.find('\n');
            if (end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            char chunk[1 << 16];
            const ssize_t got = ::recv(socket_, chunk, sizeof chunk, 0);
            // Zero is an orderly close and a negative result an error; both end the reading, and
            // an unfinished last line is dropped.
            if (got <= 0)
                return std::nullopt;
            buffer_.append(chunk, size_t(got));
        }
    }

    void writeLine(const Json& json)
    {
        // dump() without an indent writes no raw newline, and escapes those inside strings as \n,
        // so the one added here is the only line end the peer sees.
        const std::string line = json.dump() + '\n';
        size_t sent = 0;
        while (sent < line.size()) {
            // send may take fewer bytes than offered, hence the loop. MSG_NOSIGNAL makes a
            // vanished peer an error result here; the SIGPIPE it would otherwise raise ends the
            // whole process by default, with every other connection's service.
            const ssize_t wrote = ::send(socket_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
            if (wrote <= 0)
                throw std::runtime_error("the control connection closed");
            sent += size_t(wrote);
        }
    }

private:
    int socket_;
    std::string buffer_;
};

// get throws when the value is no string, null included; during a command that becomes an error
// reply.
QString qtext(const Json& json)
{
    return QString::fromStdString(json.get<std::string>());
}

std::unique_ptr<FakeService> createService(const Json& command)
{
    // A command with "certificate" uses the constructor with the test certificates, and any value
    // but "untrusted" means Trusted. Without that key a full "setup" is required.
    if (command.contains("certificate")) {
        const auto certificate = command.at("certificate") == "untrusted" ? FakeService::Certificate::Untrusted
                                                                           : FakeService::Certificate::Trusted;
        return std::make_unique<FakeService>(certificate, command.at("requestsPerConnection").get<int>());
    }
    const Json& given = command.at("setup");
    FakeService::Setup setup;
    setup.certificatePath = qtext(given.at("certificatePath"));
    setup.keyPath = qtext(given.at("keyPath"));
    setup.caPath = qtext(given.at("caPath"));
    setup.port = given.at("port").get<int>();
    setup.requestsPerConnection = given.at("requestsPerConnection").get<int>();
    // Functions cannot travel as JSON, so afterChange stays empty and the model keeps its default
    // password handling.
    readModel(given.at("model"), setup.model);
    return std::make_unique<FakeService>(std::move(setup));
}

// The answer to one command; edit also trades the model with the peer while it holds the lock.
Json answer(std::unique_ptr<FakeService>& service, const Json& command, LineConnection& connection)
{
    const std::string op = command.at("op").get<std::string>();
    if (op == "create") {
        // The new service is built before the assignment drops an earlier one, so a create that
        // throws leaves the earlier one in place.
        service = createService(command);
        return {{"port", service->port()}};
    }
    // This also holds after destroy, until another create.
    if (!service)
        throw std::runtime_error("no service yet: the first command must be create");
    if (op == "destroy") {
        service.reset();
        return Json::object();
    }
    if (op == "edit") {
        // The peer changes the model while the service holds its lock, as edit does in-process.
        service->edit([&connection](FakeModel& model) {
            // An edit takes four lines: the command, this model, the peer's answer and the final
            // reply that serve writes. The next line read is taken as the answer, so the peer must
            // not send another command in between.
            connection.writeLine({{"ok", true}, {"model", modelJson(model)}});
            const std::optional<std::string> line = connection.readLine();
            if (!line)
                throw std::runtime_error("the control connection closed during an edit");
            const Json changed = Json::parse(*line);
            // An answer without "model" leaves the model as it is, which still ends the edit
            // normally.
            if (changed.contains("model"))
                readModel(changed.at("model"), model);
        });
        return Json::object();
    }
    if (op == "model")
        return {{"model", modelJson(service->model())}};
    if (op == "addMember")
        return {{"id", service->addMember(qtext(command.at("loginId")), qtext(command.at("password")),
                                          qtext(command.at("name")))}};
    if (op == "addGroup") {
        std::map<qint64, QString> roles;
        // Roles come as pairs, such as [[7,"owner"],[8,"member"]], because JSON object keys can
        // only be strings. An id given twice keeps its last role.
        for (const Json& role : command.at("roles"))
            roles[role[0].get<qint64>()] = qtext(role[1]);
        // The key must be there even for a group without a parent, which sends null.
        const Json& parent = command.at("parentId");
        return {{"id", service->addGroup(qtext(command.at("name")), std::move(roles),
                                         parent.is_null() ? std::nullopt : std::optional(parent.get<qint64>()))}};
    }
    if (op == "addFile")
        return {{"id", service->addFile(command.at("folderId").get<qint64>(), qtext(command.at("relativePath")),
                                        command.at("uploaderId").get<qint64>(),
                                        QByteArray::fromBase64(QByteArray::fromStdString(command.at("bytes").get<std::string>())))}};
    if (op == "relativePaths") {
        Json paths = Json::array();
        for (const QString& path : service->relativePaths(command.at("folderId").get<qint64>()))
            paths.push_back(path.toStdString());
        return {{"paths", paths}};
    }
    if (op == "setListShape") {
        // The shape travels as the enumerator's number (BareList 0, UnderGroups 1, UnderDataItems
        // 2), so both ends must be built with the same order.
        service->setListShape(ListShape(command.at("shape").get<int>()));
        return Json::object();
    }
    if (op == "setNumbersAsText") {
        service->setNumbersAsText(command.at("asText").get<bool>());
        return Json::object();
    }
    if (op == "injectFault") {
        service->injectFault(qtext(command.at("method")), qtext(command.at("path")), readFault(command.at("fault")));
        return Json::object();
    }
    if (op == "clearFaults") {
        service->clearFaults();
        return Json::object();
    }
    if (op == "releaseHeld") {
        service->releaseHeld();
        return Json::object();
    }
    if (op == "requests") {
        // The whole log goes to the peer; filtering by method or path has no command here.
        Json requests = Json::array();
        for (const RecordedRequest& request : service->requests())
            requests.push_back(requestJson(request));
        return {{"requests", requests}};
    }
    if (op == "clearRequests") {
        service->clearRequests();
        return Json::object();
    }
    throw std::runtime_error("unknown command " + op);
}

// One connection's commands, until it closes; its service goes with it.
void serve(int socket)
{
    // Locals are destroyed in reverse order: the service goes first and the socket closes after
    // it, so the peer sees the close only when the service's destructor has returned.
    LineConnection connection(socket);
    std::unique_ptr<FakeService> service;
    try {
        while (const std::optional<std::string> line = connection.readLine()) {
            Json reply;
            // A command that fails, malformed JSON included, costs only an error reply, and the
            // connection and its service carry on. The outer try is for a failed write: an
            // exception leaving a detached thread would terminate the whole host.
            try {
                reply = answer(service, Json::parse(*line), connection);
                // Works because answer returns a JSON object for each command, an empty one where
                // there is nothing to report.
                reply["ok"] = true;
            } catch (const std::exception& e) {
                reply = {{"ok", false}, {"error", e.what()}};
            }
            connection.writeLine(reply);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fake_service_host: %s\n", e.what());
    }
}

int listenOn(int port)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // Lets a restarted host bind a fixed port while old connections on it are still in TIME_WAIT.
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener, 64) != 0)
        throw std::runtime_error(std::string("cannot listen on 127.0.0.1: ") + std::strerror(errno));
    // With port 0 the kernel chose the port at bind, so the address is read back to print the real
    // one.
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::printf("control port %d\n", ntohs(address.sin_port));
    // Output to a pipe is buffered in full and main goes on to loop without end, so without the
    // flush the program waiting for this line would not get it.
    std::fflush(stdout);
    return listener;
}

}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int port = 0;
    // No arguments leave the port at 0, any free one; anything but "--port" with one value prints
    // the usage.
    if (argc == 3 && std::strcmp(argv[1], "--port") == 0) {
        port = std::atoi(argv[2]);
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: fake_service_host [--port PORT]\n");
        return 2;
    }
    try {
        const int listener = dovetrail::test::remote::listenOn(port);
        for (;;) {
            const int socket = ::accept(listener, nullptr, nullptr);
            if (socket < 0)
                continue;
            // Both ends wait for short lines, which Nagle's algorithm could hold back, so it is
            // turned off.
            const int on = 1;
            ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            // The thread owns the connection and its service, and ends with the connection; the
            // host runs until the test run that started it stops it.
            std::thread(dovetrail::test::remote::serve, socket).detach();
        }
    } catch (const std::exception& e) {
        // Reached when listening fails or a thread cannot be started. Returning from main also
        // ends the detached threads.
        std::fprintf(stderr, "fake_service_host: %s\n", e.what());
        return 1;
    }
}

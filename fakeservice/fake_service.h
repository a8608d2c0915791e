#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QNetworkAccessManager;
class QObject;

namespace dovetrail::test {

struct FakeServiceAddress;

// The service's data, as plain values. Tests change it through FakeService::edit.
struct FakeMember {
    qint64 id = 0;
    QString loginId;
    QString password;
    QString name;
    QString email;
    QString token;  // the bearer token sign-in hands out
};

struct FakeGroup {
    qint64 id = 0;
    QString name;
    std::optional<qint64> parentId;
    std::optional<qint64> syncFolderId;
    std::map<qint64, QString> roles;  // member id -> role ("owner", "admin", "manager", "member")
};

struct FakeFile {
    qint64 id = 0;
    qint64 folderId = 0;
    QString relativePath;
    qint64 uploaderId = 0;
    QByteArray bytes;
    QString modifiedAt;  // as the upload's "modified_at" gave it
};

// How the service checks access: every request needs "X-API-Key" equal to apiKey (no check when
// it is empty); all but sign-in, sign-up and password reset need "Bearer " + a member's token, and
// a "member_id" or "actor_member_id" they send must be that member (403 otherwise). A member sees
// the groups it has a role in and the files of their sync folders; a file whose folderId is no
// group's syncFolderId is found by nobody. A member with an empty token signs in without "token".
struct FakeModel {
    QString apiKey = QStringLiteral("swap-this");
    std::vector<FakeMember> members;
    std::vector<FakeGroup> groups;
    std::vector<FakeFile> files;
    std::optional<qint64> currentGroupId;  // answered as "current_group" of the group listing
    qint64 quotaBytes = 1073741824;
    qint64 nextId = 1000;
    // The password-reset paths this service offers; the other reset paths answer 404.
    std::vector<QString> passwordResetPaths{QStringLiteral("/auth/forgot-password")};
    // The group that sign-up adds a new member to as a plain member; none by default.
    std::optional<qint64> signUpGroupId;
    // How a member's password is kept: by default as given and compared as text; a service that
    // keeps only a hash sets both.
    std::function<QString(const QString& password)> hashPassword;
    std::function<bool(const QString& kept, const QString& given)> verifyPassword;
};

// The shapes a group or member listing can take; the client accepts them all. UnderGroups (the
// default) puts the list under its own key, "groups" or "members", beside "current_group";
// a bare list cannot carry "current_group". The file listing is always a bare list.
enum class ListShape { BareList, UnderGroups, UnderDataItems };

struct RecordedRequest {
    QString method;
    QString path;
    std::vector<std::pair<QString, QString>> query;  // in the order sent
    std::vector<std::pair<QString, QString>> headers;
    QByteArray body;

    std::optional<QString> header(const QString& name) const;  // case-insensitive
    // The value of the first query parameter with this key.
    std::optional<QString> queryValue(const QString& key) const;
};

// What a matching request (same method, same path, where a "*" segment matches any one) gets instead of the normal answer. The request
// is logged either way. Status: this status, body and content type. Delay: the normal answer after
// the delay. Hang: no answer until the client closes the connection or the service goes away.
// DropConnection: the status line and headers arrive, then the connection closes before the body
// they announce (a connection closed before any byte would make the client's network stack resend
// the request a varying number of times); the client sees QNetworkReply::RemoteHostClosedError.
// The body faults send the normal answer's status and headers and then: DropMidBody the first half
// of the body and a closed connection; StallMidBody the first half and nothing more until the
// client closes the connection or the service goes away; SlowBody the whole body in ten pieces
// with the delay before each piece after the first. Hold: the normal answer once the test calls
// releaseHeld(), so that it can act while the client waits for exactly this request.
struct Fault {
    enum class Kind { Status, Delay, Hang, DropConnection, DropMidBody, StallMidBody, SlowBody, Hold };
    Kind kind = Kind::Status;
    int status = 500;
    QByteArray body{};  // for Status: any bytes, malformed or wrongly shaped JSON included
    QByteArray contentType = "application/json";
    std::chrono::milliseconds delay{0};  // for Delay: then the normal answer; for SlowBody: between pieces
    int times = -1;                      // how many requests it hits; -1 for all
    // For Status: headers added to the answer, such as a redirect's "Location".
    std::vector<std::pair<QByteArray, QByteArray>> headers{};
    // For Status: when above the body's size, the body is followed by blanks up to this many bytes,
    // made as they are sent (so a huge answer costs no memory here) in chunks without a length, so
    // the client learns the size only by reading.
    qint64 paddedSize = 0;
};

// A real HTTPS service on 127.0.0.1, on its own thread, reached as
// https://api.dovetrail.test:<port> through networkManager().
class FakeService {
public:
    // Which server certificate the service presents: one the test CA signed, or one that it did not.
    enum class Certificate { Trusted, Untrusted };

    FakeService();
    explicit FakeService(Certificate certificate);
    // By default a connection carries one request, so no idle connection holds a server thread;
    // more lets a client reuse its connection (the benchmarks count handshakes).
    FakeService(Certificate certificate, int requestsPerConnection);

    // A service for a program of its own rather than a test. afterChange runs under the model's
    // lock after every request that may have changed the model (any method but GET answered with
    // a 2xx status); when it throws, that request is answered with status 500.
    struct Setup {
        QString certificatePath;  // the PEM files of the certificate it presents and of its key
        QString keyPath;
        QString caPath;  // the CA that networkManager() trusts
        int port = 0;    // on 127.0.0.1; 0 for any free port
        int requestsPerConnection = 1;
        FakeModel model;
        std::function<void(const FakeModel&)> afterChange;
    };
    explicit FakeService(Setup setup);
    ~FakeService();
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    int port() const;
    QString baseUrl() const;  // "https://api.dovetrail.test:<port>"

    // Routes api.dovetrail.test to 127.0.0.1 and trusts only the test CA for that name;
    // requests to any other host fail at once. Without a parent the service owns the manager.
    QNetworkAccessManager* networkManager(QObject* parent = nullptr) const;

    // Changes or reads the model under the server's lock.
    void edit(const std::function<void(FakeModel&)>& change);
    FakeModel model() const;
    // Convenience: adds a member with a token, returns its id.
    qint64 addMember(const QString& loginId, const QString& password, const QString& name = {});
    // Adds a group with these members (member id -> role), returns its id.
    qint64 addGroup(const QString& name, std::map<qint64, QString> roles, std::optional<qint64> parentId = {});
    // Adds a file to a sync folder (a group's syncFolderId), returns its id.
    qint64 addFile(qint64 folderId, const QString& relativePath, qint64 uploaderId, const QByteArray& bytes);
    // The relative paths of a sync folder's files, sorted.
    QStringList relativePaths(qint64 folderId) const;

    void setListShape(ListShape shape);
    void setNumbersAsText(bool asText);

    void injectFault(const QString& method, const QString& path, Fault fault);
    void clearFaults();
    // Lets every request that a Hold fault holds now go on to its answer.
    void releaseHeld();

    std::vector<RecordedRequest> requests() const;
    // Those of this method, to this exact path or to any.
    std::vector<RecordedRequest> requests(const QString& method, const std::optional<QString>& path) const;
    void clearRequests();

private:
    struct Impl;
    // The address part of the service (fake_service_address.cpp serves port() and the rest from it).
    FakeServiceAddress& address() const;

    std::unique_ptr<Impl> impl_;
};

}

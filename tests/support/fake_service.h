#pragma once

#include <QByteArray>
#include <QString>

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
};

struct FakeModel {
    QString apiKey = QStringLiteral("swap-this");
    std::vector<FakeMember> members;
    std::vector<FakeGroup> groups;
    std::vector<FakeFile> files;
    std::optional<qint64> currentGroupId;  // answered as "current_group" of the group listing
    qint64 quotaBytes = 1073741824;
    qint64 nextId = 1000;
};

// The shapes a list answer can take; the client accepts them all.
enum class ListShape { BareList, UnderGroups, UnderDataItems };

struct RecordedRequest {
    QString method;
    QString path;
    std::vector<std::pair<QString, QString>> query;  // in the order sent
    std::vector<std::pair<QString, QString>> headers;
    QByteArray body;

    std::optional<QString> header(const QString& name) const;  // case-insensitive
};

// What a matching request gets instead of the normal answer.
struct Fault {
    enum class Kind { Status, Delay, Hang, DropConnection };
    Kind kind = Kind::Status;
    int status = 500;
    QByteArray body;  // for Status: any bytes, malformed or wrongly shaped JSON included
    QByteArray contentType = "application/json";
    std::chrono::milliseconds delay{0};  // for Delay: then the normal answer
    int times = -1;                      // how many requests it hits; -1 for all
};

// A real HTTPS service on 127.0.0.1, on its own thread, reached as
// https://api.dovetrail.test:<port> through networkManager().
class FakeService {
public:
    FakeService();
    ~FakeService();
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    int port() const;
    QString baseUrl() const;  // "https://api.dovetrail.test:<port>"

    // Routes api.dovetrail.test to 127.0.0.1 and trusts only the test CA for that name.
    QNetworkAccessManager* networkManager(QObject* parent = nullptr) const;

    // Changes or reads the model under the server's lock.
    void edit(const std::function<void(FakeModel&)>& change);
    FakeModel model() const;
    // Convenience: adds a member with a token, returns its id.
    qint64 addMember(const QString& loginId, const QString& password, const QString& name = {});

    void setListShape(ListShape shape);
    void setNumbersAsText(bool asText);

    void injectFault(const QString& method, const QString& path, Fault fault);
    void clearFaults();

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requests(const QString& method, const QString& path) const;
    void clearRequests();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}

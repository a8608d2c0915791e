/*
 * Starts DevService objects in the test process on a temporary data directory and sends them
 * requests over TLS, checking what outlives a restart and what stops a start. Signing in and
 * listing groups both go through send(), which turns one request into a status and a JSON body.
 * The tests end one service's scope before they open the next on the same directory, so what
 * passes between the two services is what the first left on disk; ids, tokens and certificate
 * bytes kept in locals are then compared with what the second one answers.
 */
#include "dev_service.h"
#include "sandbox_network_manager.h"
#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <stdexcept>

namespace dovetrail::devservice {
namespace {

using Json = nlohmann::json;

// Used at both ends: options() gives it to the service and send() puts it in the request header,
// so the two agree.
const QString apiKey = QStringLiteral("sandbox-test-key");

struct Reply {
    int status = 0;  // 0: no HTTP answer (a connection or TLS failure)
    Json body;
};

// A file that can't be opened reads as empty, the same as an empty file, so a comparison of two
// results proves something only once one of them is known not to be empty.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps only the permission bits; a failed stat gives -1, which equals no mode, so a missing file
// fails the check.
int fileMode(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// GoogleTest builds a new fixture for each test, so each test begins with an empty data directory
// of its own.
class DevServiceTest : public ::testing::Test {
protected:
    // Gives the same values at each call, so a second service opens the data the first one left.
    // Clients ask the running service for its port.
    DevServiceOptions options() const { return {directory.path(), 0, apiKey, QStringLiteral("demo1234")}; }

    // Talks to the service as the sandbox client does: by name, trusting only these CAs.
    Reply send(const DevService& service, const QByteArray& method, const QString& path, const QUrlQuery& query = {},
               const QByteArray& body = {}, const QString& token = {}, const QString& caPath = {})
    {
        // A manager for each request, so the CA certificates chosen here decide this request and
        // no connection opened under another CA is reused. An empty caPath means the service's own
        // CA.
        SandboxNetworkManager network(
            service.port(),
            QSslCertificate::fromPath(caPath.isEmpty() ? service.certificates().caCertificatePath : caPath));
        QUrl url(service.baseUrl() + path);
        url.setQuery(query);
        QNetworkRequest request(url);
        request.setRawHeader("X-API-Key", apiKey.toUtf8());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        // Declared after the manager so that it is destroyed first: the manager is the reply's
        // parent and would otherwise delete it a second time.
        std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, method, body));
        // Without the throw, an unfinished reply would read as status 0 and pass for a TLS
        // failure.
        if (!test::waitUntil([&] { return reply->isFinished(); }, std::chrono::seconds(60)))
            throw std::runtime_error("no answer in time");
        Reply answer;
        // With no HTTP answer the attribute is an invalid QVariant, and toInt() makes that 0.
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray bytes = reply->readAll();
        // The last argument turns exceptions off, so bytes that are no JSON give a discarded
        // value, replaced below by a JSON string of the raw bytes. A downloaded text such as
        // "written before the restart\n" arrives that way, but a file holding 42 would arrive as a
        // number.
        answer.body = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
        if (answer.body.is_discarded())
            answer.body = Json(bytes.toStdString());
        return answer;
    }

    struct Session {
        qint64 memberId = 0;
        QString token;
    };

    std::optional<Session> signIn(const DevService& service, const char* loginId, const char* password)
    {
        const Json body = {{"login_id", loginId}, {"password", password}};
        const Reply reply
            = send(service, "POST", QStringLiteral("/auth/login"), {}, QByteArray::fromStdString(body.dump()));
        // Must come before the fields are read: [] on a const Json requires the key to exist.
        if (reply.status != 200)
            return std::nullopt;
        return Session{reply.body["member"]["id"].get<qint64>(),
                       QString::fromStdString(reply.body["token"].get<std::string>())};
    }

    // An answer object without "groups" gives null, which has size 0 and loops zero times, so
    // callers check what they found.
    Json groupsOf(const DevService& service, const Session& session)
    {
        const QUrlQuery query{{QStringLiteral("member_id"), QString::number(session.memberId)}};
        return send(service, "GET", QStringLiteral("/groups"), query, {}, session.token).body["groups"];
    }

    QTemporaryDir directory;
};

TEST_F(DevServiceTest, RestartKeepsAccountsFilesAndTheCertificates)
{
    const QByteArray content = "written before the restart\n";
    qint64 demoId = 0;
    qint64 folderId = 0;
    QByteArray ca;
    QByteArray serverCertificate;
    QString oldToken;
    {
        DevService service(options());
        ca = fileBytes(service.certificates().caCertificatePath);
        serverCertificate = fileBytes(service.certificates().serverCertificatePath);
        // Two unreadable files would compare equal after the restart, so the first reading must
        // hold something.
        ASSERT_FALSE(ca.isEmpty());
        // The service's certificate is checked: a client trusting another CA gets no answer.
        const QString otherCa = QStringLiteral(DOVETRAIL_TEST_TLS_DIR "/test-ca.pem");
        EXPECT_EQ(send(service, "POST", QStringLiteral("/auth/login"), {}, "{}", {}, otherCa).status, 0);

        const auto demo = signIn(service, "demo", "demo1234");
        ASSERT_TRUE(demo);
        demoId = demo->memberId;
        oldToken = demo->token;
        // The upload needs a folder of a group that demo owns; folderId stays 0 when there is
        // none, which the assertion below catches.
        for (const Json& group : groupsOf(service, *demo)) {
            if (group["role"] == "owner")
                folderId = group["folder_id"].get<qint64>();
        }
        ASSERT_NE(folderId, 0);
        const QUrlQuery upload{{QStringLiteral("folder_id"), QString::number(folderId)},
                               {QStringLiteral("relative_path"), QStringLiteral("notes/today.txt")},
                               {QStringLiteral("member_id"), QString::number(demoId)}};
        EXPECT_EQ(send(service, "PUT", QStringLiteral("/sync/files"), upload, content, demo->token).status, 201);

        const Json newcomer = {{"login_id", "newcomer"},
                               {"password", "newcomer-secret"},
                               {"name", "Newcomer"},
                               {"email", "newcomer@example.test"}};
        const QByteArray signUp = QByteArray::fromStdString(newcomer.dump());
        EXPECT_EQ(send(service, "POST", QStringLiteral("/auth/register"), {}, signUp).status, 201);
    }
    // Read after the first service has gone, so these are the modes it leaves behind: keys and
    // state for the owner alone.
    EXPECT_EQ(fileMode(directory.filePath(QStringLiteral("ca.key"))), 0600);
    EXPECT_EQ(fileMode(directory.filePath(QStringLiteral("server.key"))), 0600);
    EXPECT_EQ(fileMode(directory.filePath(QStringLiteral("state.json"))), 0600);
    EXPECT_EQ(fileMode(directory.path()), 0700);
    // The mode check above has already shown that the file exists, so an absent file can't make
    // this pass unnoticed.
    EXPECT_FALSE(fileBytes(directory.filePath(QStringLiteral("state.json"))).contains("newcomer-secret"));

    // Can start only because the block above has ended and released the directory.
    DevService service(options());
    EXPECT_EQ(fileBytes(service.certificates().caCertificatePath), ca);
    EXPECT_EQ(fileBytes(service.certificates().serverCertificatePath), serverCertificate);

    const auto newcomer = signIn(service, "newcomer", "newcomer-secret");
    ASSERT_TRUE(newcomer);
    EXPECT_FALSE(signIn(service, "newcomer", "wrong-secret"));
    // Sign-up put the newcomer into the parent group as a plain member.
    const Json newcomerGroups = groupsOf(service, *newcomer);
    ASSERT_EQ(newcomerGroups.size(), 1u);
    EXPECT_TRUE(newcomerGroups[0]["parent_id"].is_null());
    EXPECT_EQ(newcomerGroups[0]["role"], "member");

    const auto demo = signIn(service, "demo", "demo1234");
    ASSERT_TRUE(demo);
    EXPECT_EQ(demo->memberId, demoId);
    const QUrlQuery member{{QStringLiteral("member_id"), QString::number(demoId)}};
    // Accounts outlive the restart but sessions don't: the token from before is refused even with
    // the right member id.
    EXPECT_EQ(send(service, "GET", QStringLiteral("/groups"), member, {}, oldToken).status, 401);
    const QUrlQuery folder{{QStringLiteral("folder_id"), QString::number(folderId)}};
    const Json files = send(service, "GET", QStringLiteral("/sync/files"), folder, {}, demo->token).body;
    std::optional<qint64> fileId;
    // Found by its path, since the upload's answer was not kept for its id.
    for (const Json& file : files) {
        if (file["relative_path"] == "notes/today.txt") {
            fileId = file["id"].get<qint64>();
            EXPECT_EQ(file["uploader_member_id"], demoId);
        }
    }
    ASSERT_TRUE(fileId);
    const Reply download = send(service, "GET", QStringLiteral("/sync/files/%1/download").arg(*fileId), {}, {},
                                demo->token);
    EXPECT_EQ(download.status, 200);
    EXPECT_EQ(download.body, Json(content.toStdString()));
}

TEST_F(DevServiceTest, ADamagedStateOrABusyDirectoryStopsTheStart)
{
    {
        DevService service(options());
        // One service a data directory.
        EXPECT_THROW(DevService second(options()), std::runtime_error);
    }
    // The first service must be gone by now, or the throw expected below could come from the busy
    // directory instead of the damaged file.
    const QString state = directory.filePath(QStringLiteral("state.json"));
    const QByteArray damaged = fileBytes(state).left(40);
    {
        // The inner block closes the file, so the cut bytes are written out before the service
        // reads them.
        QFile file(state);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(damaged);
    }
    // Starting afresh would replace every account and file with the first run's.
    EXPECT_THROW(DevService service(options()), std::runtime_error);
    // The refused start must also leave the damaged file as it was, not overwrite it.
    EXPECT_EQ(fileBytes(state), damaged);
}

}
}

#pragma once

#include "fakeservice/fake_service.h"
#include "home/desktop_home_state.h"
#include "support/test_home.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace dovetrail::test {

// Short enough that a hung request ends soon, long enough for a slow answer (ten pieces 40 ms
// apart) and the handshakes on a busy machine.
RequestTimeouts faultTimeouts();
extern const QString requestTimeoutText;    // a whole request past its time-out
extern const QString stallText;             // a transfer without a byte moving, before "업로드 ..."
extern const QString connectionFailedText;  // a connection that broke before the answer was complete
extern const QString parseErrorText;        // the start of the JSON parser's complaint
// The product's text for a failed answer without a message of its own.
QString statusText(int status);

// How a fault must show: the operation works, or fails on the answer (a refusal, or a body it
// cannot use), on a broken connection, or on a time-out.
enum class Failure { None, Answer, Connection, Timeout };

// One fault of the matrix and what it must lead to.
struct FaultRow {
    std::string name;
    Fault fault;
    Failure failure = Failure::None;
    QString error;  // the start of the error's text; empty when the operation works
};

// What sets one operation family's rows apart.
struct FamilyTraits {
    // A 200 answer of valid JSON in the wrong shape for the operation, and the error it gives.
    QByteArray wrongShape;
    QString wrongShapeError;
    // False where a successful answer's body is not read as JSON (uploads and deletions ignore
    // it, downloads keep it as the file's content): 200 answers of any body work there.
    bool readsBody = true;
    QString timeoutError = requestTimeoutText;
    // The text the operation reports for a refused status, where it words some of its own.
    std::function<QString(int status, const QString& serviceText)> refusal;
    // Whether the requests are sent on the member's behalf: their 401 ends the session rather than
    // failing the operation (tests/unit/session_rejected_test.cpp), so the rows leave it out.
    bool signedIn = true;
};

// Every refusing status (401 only where the requests are not signed in), 200 answers with an HTML page, an empty, a truncated and a wrongly shaped
// body, a redirect to http, a connection broken after the headers and inside the body, a hang and a
// stall inside the body past the time-out, and a slow answer within it.
std::vector<FaultRow> faultRows(const FamilyTraits& traits);

// The download's time-outs for a row: the stall limit of faultTimeouts() where the row makes a
// download stall, and otherwise limits that no request reaches on a busy machine unless the
// service stops answering, so the listing and the downloads the row does not stall never race them.
RequestTimeouts downloadTimeouts(const FaultRow& row);

// Runs check for each row (which builds its own fixtures), naming the row in any failure.
void forEachRow(const std::vector<FaultRow>& rows, const std::function<void(const FaultRow&)>& check);

// The test certificates: the service's certificate (file prefix in tests/tls) and the CA the
// client trusts.
FakeService::Setup serviceSetup(const QString& certificate = QStringLiteral("test-server"),
                                const QString& trustedCa = QStringLiteral("test-ca.pem"));

// The member "kim" (password "pw") in the group "Team" whose server sync folder is known, and a
// controller (with the short time-outs unless given others); signed in as kim, with the group selected and a local
// folder of its own, unless built signed out.
class FaultBench {
public:
    enum class Start { SignedIn, SignedOut };
    explicit FaultBench(Start start = Start::SignedIn, FakeService::Setup setup = serviceSetup(),
                        RequestTimeouts timeouts = faultTimeouts());

    DesktopHomeState& home() { return *t.home; }
    // Sets the fields a sign-in and a group selection leave.
    void signIn();
    QString local(const QString& relPath) const;
    // A file of the group's folder on the server, uploaded by kim; its id.
    qint64 addServerFile(const QString& relPath, const QByteArray& bytes);
    QStringList serverPaths() const;
    void inject(const QString& method, const QString& path, const FaultRow& row);
    // Transfers go through the network manager from now on, not over connections of the client's own.
    void sendThroughManager();
    // Runs a user-started operation as the screens do: under the busy guard.
    void runGuarded(std::function<QCoro::Task<>()> operation);
    // Activity lines without their time, newest first; the notices requested (presented or still
    // waiting for their turn), in order.
    QStringList activity() const;
    QStringList notices() const;
    // The fixture's HOME, where a group's default folder would be made.
    QString homeDirectory() const;

    static constexpr qint64 folderId = 50;
    FakeService service;
    qint64 kim = 0;
    qint64 group = 0;
    QTemporaryDir folder;
    TestHome t;
};

// A file's bytes and modification time.
struct FileState {
    QByteArray bytes;
    QDateTime modified;
    bool operator==(const FileState&) const = default;
};
// Every file under the folder by relative path, the ".dovetrail" metadata left out.
std::map<QString, FileState> folderState(const QString& folder);
QByteArray readBytes(const QString& path);

// The lines one a line, for a failure's message.
std::string joined(const QStringList& lines);
// Passes when one of the lines starts with start; shows the lines otherwise.
testing::AssertionResult hasLineStarting(const QStringList& lines, const QString& start);

}

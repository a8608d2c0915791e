/*
 * Turns the traits of an operation family into a table of refused, malformed, broken and slow
 * answers, and provides the bench that plays them against a fake service. faultRows pairs each
 * fault with the kind of failure and the error text it must lead to. A check run by forEachRow can
 * build a FaultBench, arm the row with inject and start an operation. What happened is then read
 * back through activity, notices, serverPaths and folderState. The expected texts are built from
 * the limits in faultTimeouts, so the two have to agree.
 */
#include "faults/fault_bench.h"

#include "core/fixed_texts.h"
#include "fakeservice/fake_network_manager.h"
#include "support/home_state_test_access.h"
#include "support/run_task.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#ifndef DOVETRAIL_TEST_TLS_DIR
#error "DOVETRAIL_TEST_TLS_DIR must name the folder of the test certificates"
#endif

namespace dovetrail::test {

using namespace std::chrono_literals;

namespace {

// Serves both as the gateway's page for 500 and 503 and as the body of a 200 answer. It starts
// with "<", which no JSON value does, so a JSON parser refuses it.
const QByteArray htmlPage = "<!DOCTYPE html><html><body><h1>Bad Gateway</h1></body></html>";

Fault faultOf(Fault::Kind kind)
{
    Fault fault;
    fault.kind = kind;
    return fault;
}

// The kind stays at Fault's default, unlike in faultOf, which sets nothing but the kind.
Fault statusFault(int status, QByteArray body, QByteArray contentType)
{
    Fault fault;
    fault.status = status;
    fault.body = std::move(body);
    fault.contentType = std::move(contentType);
    return fault;
}

}

RequestTimeouts faultTimeouts()
{
    return {2000ms, 2000ms, 2000ms};
}

// Only the stall limit is shortened, and only for rows that expect a time-out: a hang row gets
// 2000 ms in transferStall and keeps 60 s in the other two fields.
RequestTimeouts downloadTimeouts(const FaultRow& row)
{
    RequestTimeouts timeouts{60s, 60s, 60s};
    if (row.failure == Failure::Timeout)
        timeouts.transferStall = faultTimeouts().transferStall;
    return timeouts;
}

// The 2 here and the "2" in stallText are the 2000 ms of faultTimeouts in seconds. A change to
// those limits has to be made here too, or the time-out rows expect the wrong text.
const QString requestTimeoutText = fixedTexts::serviceTimedOut.arg(2);
const QString stallText = fixedTexts::transferStalled.arg(QStringLiteral("2"), QString());
const QString connectionFailedText = fixedTexts::connectionFailed.arg(QStringLiteral("api.dovetrail.test"), QString());
// Stops just before the byte position, so as a prefix it matches a syntax error at any offset.
const QString parseErrorText = QStringLiteral("FormatException: the answer is not valid JSON (syntax error at byte ");

QString statusText(int status)
{
    return fixedTexts::apiErrorPrefix + QString::number(status) + fixedTexts::apiErrorSuffix;
}

// Status rows pass their text through the family's own wording, body rows depend on whether the
// family reads the body, and the two time-out rows take the family's timeoutError. The connection
// rows and the slow row are the same for every family.
std::vector<FaultRow> faultRows(const FamilyTraits& traits)
{
    // An empty traits.refusal means that the family has no wording of its own, and the text passes
    // through unchanged.
    const auto refusal = [&traits](int status, const QString& text) {
        return traits.refusal ? traits.refusal(status, text) : text;
    };
    std::vector<FaultRow> rows;
    for (const int status : {400, 401, 403, 404, 409, 413, 429, 500, 503, 507}) {
        if (status == 401 && traits.signedIn)
            continue;
        // A gateway in front of the service answers with a page of its own; the service with a detail.
        const bool gateway = status == 500 || status == 503;
        const Fault fault = gateway ? statusFault(status, htmlPage, "text/html")
                                    : statusFault(status, QStringLiteral(R"({"detail": "refused with %1"})")
                                                              .arg(status)
                                                              .toUtf8(),
                                                  "application/json");
        // The expected text follows from the body: 404 carries {"detail": "refused with 404"} and
        // must show "refused with 404", while 503 carries the HTML page, has no detail to quote
        // and must show statusText(503).
        const QString text = gateway ? statusText(status) : QStringLiteral("refused with %1").arg(status);
        rows.push_back({"status " + std::to_string(status), fault, Failure::Answer, refusal(status, text)});
    }
    // The redirect has to surface as a failed answer with status 302 instead of being followed to
    // plain http. Its body is empty, so the expected text is the one made from the status.
    Fault redirect = statusFault(302, {}, "text/html");
    redirect.headers = {{"Location", "http://api.dovetrail.test/moved"}};
    rows.push_back({"redirect to http", redirect, Failure::Answer, refusal(302, statusText(302))});

    // Where the body is not read, the same answer becomes a row that must succeed, and the given
    // error is replaced by an empty one. So "200 with an HTML page" is a parse error for a listing
    // but a success for a deletion.
    const auto answer = [&](const std::string& name, QByteArray body, QByteArray contentType, const QString& error) {
        const Failure failure = traits.readsBody ? Failure::Answer : Failure::None;
        rows.push_back({"200 with " + name, statusFault(200, std::move(body), std::move(contentType)), failure,
                        traits.readsBody ? error : QString()});
    };
    answer("an HTML page", htmlPage, "text/html", parseErrorText);
    answer("an empty body", {}, "application/json", parseErrorText);
    // Ends in the middle of the relative_path string, leaving the string, the object and the array
    // all unclosed.
    answer("truncated JSON", R"([{"id": 1, "relative_path": "a.t)", "application/json", parseErrorText);
    answer("the wrong shape", traits.wrongShape, "application/json", traits.wrongShapeError);

    rows.push_back({"connection dropped after the headers", faultOf(Fault::Kind::DropConnection), Failure::Connection,
                    connectionFailedText});
    rows.push_back({"connection dropped inside the body", faultOf(Fault::Kind::DropMidBody), Failure::Connection,
                    connectionFailedText});
    // The text comes from the traits because a transfer that stalls is reported differently from a
    // whole request that runs out of time.
    rows.push_back({"hang past the time-out", faultOf(Fault::Kind::Hang), Failure::Timeout, traits.timeoutError});
    rows.push_back({"stall inside the body past the time-out", faultOf(Fault::Kind::StallMidBody), Failure::Timeout,
                    traits.timeoutError});
    // Ten pieces 40 ms apart take about 400 ms, well inside the 2000 ms limit, so this row must
    // succeed.
    Fault slow = faultOf(Fault::Kind::SlowBody);
    slow.delay = 40ms;
    rows.push_back({"slow answer within the time-out", slow, Failure::None, {}});
    return rows;
}

// A failed ASSERT inside check returns from check alone, so the remaining rows still run.
void forEachRow(const std::vector<FaultRow>& rows, const std::function<void(const FaultRow&)>& check)
{
    for (const FaultRow& row : rows) {
        SCOPED_TRACE(row.name);
        check(row);
    }
}

// The certificate is a prefix that gives two files, "test-server" becoming test-server.pem and
// test-server.key, while trustedCa is a full file name with its extension.
FakeService::Setup serviceSetup(const QString& certificate, const QString& trustedCa)
{
    const QString tls = QStringLiteral(DOVETRAIL_TEST_TLS_DIR "/");
    FakeService::Setup setup;
    setup.certificatePath = tls + certificate + QStringLiteral(".pem");
    setup.keyPath = tls + certificate + QStringLiteral(".key");
    setup.caPath = tls + trustedCa;
    return setup;
}

// Members are initialised in the order the class declares them: the service first, then kim, who
// must exist before the group can name an owner, and the controller last, since it takes the
// service. Reordering the declarations would break this.
FaultBench::FaultBench(Start start, FakeService::Setup setup, RequestTimeouts timeouts)
    : service(std::move(setup))
    , kim(service.addMember(QStringLiteral("kim"), QStringLiteral("pw")))
    , group(service.addGroup(QStringLiteral("Team"), {{kim, QStringLiteral("owner")}}))
    , t(service, timeouts)
{
    service.edit([](FakeModel& model) { model.groups[0].syncFolderId = folderId; });
    if (start == Start::SignedIn)
        signIn();
}

// Writes the session, group and folder fields directly, so no sign-in request is sent. The token
// is taken from the first member of the service's model, so kim has to stay the first one added.
void FaultBench::signIn()
{
    DesktopHomeState& state = home();
    testAccess(state).session().memberId = kim;
    testAccess(state).session().apiToken = service.model().members.front().token;
    testAccess(state).session().loggedIn = true;
    testAccess(state).group().selectedGroupId = group;
    testAccess(state).group().selectedGroupName = QStringLiteral("Team");
    testAccess(state).group().syncFolderId = folderId;
    testAccess(state).folder().localFolderPath = folder.path();
}

QString FaultBench::local(const QString& relPath) const
{
    return folder.filePath(relPath);
}

qint64 FaultBench::addServerFile(const QString& relPath, const QByteArray& bytes)
{
    return service.addFile(folderId, relPath, kim, bytes);
}

// Sorted, so a comparison does not depend on the order in which files reached the server.
QStringList FaultBench::serverPaths() const
{
    QStringList paths;
    for (const FakeFile& file : service.model().files)
        paths << file.relativePath;
    paths.sort();
    return paths;
}

void FaultBench::inject(const QString& method, const QString& path, const FaultRow& row)
{
    service.injectFault(method, path, row.fault);
}

// ASSERT_TRUE leaves only this function when the cast fails: the failure is recorded, but the
// caller carries on.
void FaultBench::sendThroughManager()
{
    auto* network = qobject_cast<FakeNetworkManager*>(t.network);
    ASSERT_TRUE(network);
    network->setDirectRoutes(false);
}

void FaultBench::runGuarded(std::function<QCoro::Task<>()> operation)
{
    runTask(home().runBusy(std::move(operation)));
}

QStringList FaultBench::activity() const
{
    QStringList lines;
    // Cuts everything up to and including the first double space, so "10:15  done" becomes "done".
    // This relies on each line having that separator after its time.
    for (const QString& line : activityLines(*t.home))
        lines << line.mid(line.indexOf(QStringLiteral("  ")) + 2);
    return lines;
}

// Presented notices are recovered from the view's event log by stripping the "present:" mark, then
// the queued ones are appended, which keeps the order of the requests.
QStringList FaultBench::notices() const
{
    const QString presented = QStringLiteral("present:");
    QStringList shown;
    for (const QString& event : t.view.events) {
        if (event.startsWith(presented))
            shown << event.mid(presented.size());
    }
    // Those still waiting for the one on screen to close.
    for (const QString& waiting : t.home->notices().waiting())
        shown << waiting;
    return shown;
}

QString FaultBench::homeDirectory() const
{
    return t.environment.at(QStringLiteral("HOME"));
}

// Meant for comparing two snapshots: because the modification time counts as well as the bytes, a
// file rewritten with identical content still shows as a difference. Folders without files leave
// no trace in the map.
std::map<QString, FileState> folderState(const QString& folder)
{
    std::map<QString, FileState> files;
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relPath = root.relativeFilePath(path);
        // The trailing slash limits the exclusion to the metadata folder at the root; a file named
        // ".dovetrail-notes" would still be listed.
        if (relPath.startsWith(QStringLiteral(".dovetrail/")))
            continue;
        files[relPath] = {readBytes(path), QFileInfo(path).lastModified()};
    }
    return files;
}

// A file that cannot be opened gives an empty array, the same as an empty file, so check for
// existence separately where that matters.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

std::string joined(const QStringList& lines)
{
    return lines.join(u'\n').toStdString();
}

testing::AssertionResult hasLineStarting(const QStringList& lines, const QString& start)
{
    for (const QString& line : lines) {
        if (line.startsWith(start))
            return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "no line starts with \"" << start.toStdString() << "\" among:\n"
                                       << joined(lines);
}

}

// After a sign-in, a sync and a sign-out, the password, the token and the API key appear in the
// clear nowhere the program writes: the preference store's files, the sync folder (manifest
// included), the activity lines, standard output, standard error and Qt's messages.

#include "core/fixed_texts.h"
#include "core/preference_keys.h"
#include "core/preference_store.h"
#include "faults/fault_bench.h"
#include "support/file_tree.h"
#include "support/run_task.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace dovetrail::test {
namespace {

// Standard output, standard error and Qt's messages (the network's debug messages switched on),
// captured from construction until finish().
class OutputCapture {
public:
    // Points both descriptors at one temporary file. They share its write position, so the two
    // streams follow each other instead of overwriting.
    OutputCapture()
    {
        file_.open();
        // Text buffered before the capture must go to the old destinations first, or it would end
        // up in the file.
        std::fflush(stdout);
        std::fflush(stderr);
        savedOut_ = ::dup(STDOUT_FILENO);
        savedErr_ = ::dup(STDERR_FILENO);
        ::dup2(file_.handle(), STDOUT_FILENO);
        ::dup2(file_.handle(), STDERR_FILENO);
        // The list is static and outlives each capture, so it is emptied before the handler goes
        // in; otherwise one test would see the messages of the one before.
        messages().clear();
        previous_ = qInstallMessageHandler(&OutputCapture::keep);
        QLoggingCategory::setFilterRules(QStringLiteral("qt.network.*=true"));
    }
    // Restores the streams and the message handler even when a test leaves before calling finish.
    ~OutputCapture() { finish(); }
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    // Can be called again: the first call restores everything and keeps the result, and later
    // calls, the destructor's included, return that result.
    QByteArray finish()
    {
        if (savedOut_ < 0)
            return captured_;
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(previous_);
        // Flushed while the descriptors still point to the file; after the dup2 calls the buffered
        // rest would go to the real output and be missing from the capture.
        std::fflush(stdout);
        std::fflush(stderr);
        ::dup2(savedOut_, STDOUT_FILENO);
        ::dup2(savedErr_, STDERR_FILENO);
        ::close(savedOut_);
        ::close(savedErr_);
        // Marks the capture as finished, which is what the check at the top looks for.
        savedOut_ = savedErr_ = -1;
        // Writing left the shared position at the end of the file, so reading has to start again
        // from the beginning.
        file_.seek(0);
        captured_ = file_.readAll();
        std::lock_guard lock(mutex());
        captured_ += messages().join(u'\n').toUtf8();
        return captured_;
    }

private:
    // The mutex and the list are static because Qt takes a plain function as message handler, with
    // no object to pass along. Two captures at the same time would therefore mix their messages.
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static QStringList& messages()
    {
        static QStringList kept;
        return kept;
    }
    // Qt may call the handler from any thread, hence the lock. The category is put in front of the
    // message, and a null one becomes an empty string.
    static void keep(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        std::lock_guard lock(mutex());
        messages() << QString::fromUtf8(context.category ? context.category : "") + QLatin1Char(' ') + message;
    }

    QTemporaryFile file_;
    int savedOut_ = -1;
    int savedErr_ = -1;
    QtMessageHandler previous_ = nullptr;
    QByteArray captured_;
};

// Every file under the folder, by path, with its bytes.
std::map<QString, QByteArray> filesUnder(const QString& folder)
{
    // Unlike folderState, this keeps the ".dovetrail" folder, because the manifest must be
    // searched as well.
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[path] = readBytes(path);
    }
    return files;
}

TEST(Secrets, NoPasswordTokenOrApiKeyInTheClearAfterSignInSyncAndSignOut)
{
    // The password and the key are long and distinctive, so finding one in a file or a message is
    // no coincidence.
    const QString password = QStringLiteral("pw-Fault-Secret-7Qx");
    const QString apiKey = QStringLiteral("key-Fault-Secret-93Zt");
    FakeService::Setup setup = serviceSetup();
    setup.model.apiKey = apiKey;
    FaultBench bench(FaultBench::Start::SignedOut, std::move(setup));
    // The bench created kim with the password "pw"; it is replaced on the service before the
    // sign-in uses the new one.
    bench.service.edit([&](FakeModel& model) { model.members[0].password = password; });
    const QString token = bench.service.model().members[0].token;
    DesktopHomeState& home = bench.home();
    home.apiKeyInput.setText(apiKey);
    home.loginIdInput.setText(QStringLiteral("kim"));
    home.passwordInput.setText(password);

    OutputCapture capture;
    runTask(home.login());
    // Taken before the sign-out changes the session, and kept in a variable because an assertion
    // failing during the capture would print into the temporary file instead of the test's output.
    const bool signedIn = home.session().loggedIn && home.session().apiToken == token && home.folder().localFolderPath;
    const QString folder = home.folder().localFolderPath.value_or(QString());
    if (signedIn) {
        writeFile(folder + QStringLiteral("/notes.txt"), "notes");
        bench.runGuarded([&home] { return home.syncNow(); });
        runTask(home.logout());
    }
    // One marker for each channel. Without them a capture that recorded nothing would pass the
    // search for secrets.
    qWarning("capture check: Qt");
    std::fprintf(stderr, "capture check: stderr\n");
    std::printf("capture check: stdout\n");
    const QByteArray output = capture.finish();

    ASSERT_TRUE(signedIn) << joined(bench.notices()) << joined(bench.activity());
    const QStringList lines = bench.activity();
    EXPECT_TRUE(lines.contains(fixedTexts::signedOut)) << joined(lines);
    EXPECT_TRUE(lines.contains(fixedTexts::signedIn + QStringLiteral("kim")));
    // Takes the part of the text before its first placeholder, since the counts that follow vary.
    EXPECT_TRUE(hasLineStarting(lines, fixedTexts::syncDone.section(u'%', 0, 0)));
    EXPECT_EQ(bench.serverPaths(), QStringList{"notes.txt"});
    for (const char* check : {"capture check: Qt", "capture check: stderr", "capture check: stdout"})
        EXPECT_TRUE(output.contains(check)) << check;
    // The key is kept, protected; the token is gone with the sign-out.
    EXPECT_EQ(bench.t.temp.store->getCredential(prefKeys::apiKey), apiKey);
    EXPECT_FALSE(bench.t.temp.store->getCredential(prefKeys::apiToken));

    // The store's folder holds the sync folder too (HOME is inside it).
    std::map<QString, QByteArray> written = filesUnder(bench.t.temp.dir.path());
    // This check and the next prove that the walk reached the preference file and the manifest; a
    // search that missed them would find no secret either.
    EXPECT_TRUE(written.count(bench.t.temp.filePath()));
    // The folder is named with the platform's separators, the iterator's paths with "/".
    EXPECT_TRUE(written.count(QDir::cleanPath(folder + QStringLiteral("/.dovetrail/manifest.json"))));
    // The activity lines and the captured output join the map under descriptive names, so the loop
    // below searches them just like files.
    written[QStringLiteral("activity lines")] = lines.join(u'\n').toUtf8();
    written[QStringLiteral("standard output, standard error and Qt's messages")] = output;
    for (const QString& secret : {password, token, apiKey}) {
        for (const auto& [where, bytes] : written) {
            EXPECT_FALSE(bytes.contains(secret.toUtf8())) << secret.toStdString() << " in " << where.toStdString();
            // The file's path is searched too, since a secret could end up in a name as well as in
            // the content.
            EXPECT_FALSE(where.contains(secret)) << secret.toStdString() << " names " << where.toStdString();
        }
    }
}

// A sign-in answer cut off inside the token: the JSON parser's own complaint would quote the token
// as the text it read last.
TEST(Secrets, CutSignInAnswerIsReportedWithoutItsBytes)
{
    FaultBench bench(FaultBench::Start::SignedOut);
    const QString token = bench.service.model().members[0].token;
    // The raw string stops right after the token, with neither the closing quote nor the last
    // brace, so the parser reaches the end of the input while still inside the token.
    const QByteArray body = QStringLiteral(R"({"member": {"id": %1, "name": "Kim"}, "token": "%2)")
                                .arg(bench.kim)
                                .arg(token)
                                .toUtf8();
    bench.service.injectFault(QStringLiteral("POST"), QStringLiteral("/auth/login"),
                              {Fault::Kind::Status, 200, body});
    DesktopHomeState& home = bench.home();
    home.loginIdInput.setText(QStringLiteral("kim"));
    home.passwordInput.setText(QStringLiteral("pw"));

    OutputCapture capture;
    runTask(home.login());
    const QByteArray output = capture.finish();

    // Status 200 alone must not sign the member in when the body cannot be parsed.
    EXPECT_FALSE(home.session().loggedIn);
    const QStringList notices = bench.notices();
    ASSERT_EQ(notices.size(), 1) << joined(notices);
    EXPECT_TRUE(notices[0].startsWith(parseErrorText)) << notices[0].toStdString();
    // Gathers each place where the parser's complaint could surface: the notice, the activity
    // lines and the captured output.
    const QStringList seen = notices + bench.activity() + QStringList{QString::fromUtf8(output)};
    for (const QString& text : seen)
        EXPECT_FALSE(text.contains(token)) << text.toStdString();
}

}
}

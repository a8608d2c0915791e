/*
 * Checks how errors become text for the user and for diagnostics, and how a failure's number is
 * read. An error carries a code made of a domain and a value. That pair, or the words of an error
 * without one, decides whether it counts as a permission error, and this in turn picks the
 * diagnostic prefix. One test makes real connections on the loopback address to see how network
 * failures are worded.
 */
#include "core/app_error.h"
#include "core/app_strings.h"
#include "core/last_file_error.h"
#include "service/error_text.h"
#include "service/reply_outcome.h"
#include "support/run_task.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <ios>
#include <ostream>
#include <stdexcept>

namespace dovetrail {

// googletest finds this by argument-dependent lookup, so it has to stand in the namespace of
// ErrorCode and not in the unnamed one below.
void PrintTo(const ErrorCode& code, std::ostream* out)
{
    *out << "domain " << int(code.domain) << ", code " << code.value;
}

namespace test {
namespace {

// The user's text is the error's own message without a prefix. The diagnostic text adds one for
// file system errors, timeouts and anything judged a permission error, and leaves the other
// messages alone.
TEST(ErrorText, UserAndDiagnosticTexts)
{
    struct Case {
        std::exception_ptr error;
        QString user;
        QString diagnostic;
    };
    // Takes the error by its own static type, which make_exception_ptr stores; through a base
    // class reference the derived part would be cut off.
    const auto ptr = [](auto e) { return std::make_exception_ptr(e); };
    // ENOSPC and EACCES arrive in the same error type and differ only in the code, which picks the
    // prefix. The runtime_error has no code and is judged by its words, whatever their case. The
    // thrown 42 has no message, so both texts fall back to the unknown error.
    const Case cases[] = {
        {ptr(UserError(QStringLiteral("Bad state: kept"))), QStringLiteral("Bad state: kept"),
         QStringLiteral("Bad state: kept")},
        {ptr(std::runtime_error("Exception: Bad state: once")), QStringLiteral("Exception: Bad state: once"),
         QStringLiteral("Exception: Bad state: once")},
        {ptr(NetworkError(QStringLiteral("Bad state: Exception: x"))), QStringLiteral("Bad state: Exception: x"),
         QStringLiteral("Bad state: Exception: x")},
        {ptr(FileSystemError(QStringLiteral("disk full"), {ErrorDomain::posix, ENOSPC})), QStringLiteral("disk full"),
         fixedTexts::fileSystemErrorPrefix + QStringLiteral("disk full")},
        {ptr(FileSystemError(QStringLiteral("cannot open"), {ErrorDomain::posix, EACCES})),
         QStringLiteral("cannot open"), fixedTexts::permissionErrorPrefix + QStringLiteral("cannot open")},
        {ptr(TimeoutError(QStringLiteral("slow"))), QStringLiteral("slow"), fixedTexts::timeoutPrefix + QStringLiteral("slow")},
        {ptr(std::runtime_error("Access is DENIED")), QStringLiteral("Access is DENIED"),
         fixedTexts::permissionErrorPrefix + QStringLiteral("Access is DENIED")},
        {ptr(42), fixedTexts::unknownError, fixedTexts::unknownError},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(userErrorMessage(c.error), c.user);
        EXPECT_EQ(diagnosticErrorMessage(c.error), c.diagnostic);
    }
}

// The words of a failed call, with the path as it stands, placeholders and all.
TEST(ErrorText, FileErrorText)
{
    const std::error_code full(ENOSPC, std::generic_category());
    // Taken from the same error code, so that the test holds whatever wording the system's library
    // uses.
    const QString reason = QString::fromLocal8Bit(full.message().c_str());
    // The "%1" in the path catches a text built by chained arg() calls: a later one would fill it,
    // and on Linux, where ENOSPC is 28, "100%1 done" would become "10028 done".
    const QString path = QStringLiteral("/folder/100%1 done.txt");
    const QString action = fixedTexts::cannotWriteFile;
    EXPECT_EQ(fileErrorText(action, path, full),
              action + QStringLiteral(", path = '/folder/100%1 done.txt' (OS Error: ") + reason
                  + QStringLiteral(", errno = %1)").arg(ENOSPC));
    // Without the number only the ", errno = ..." part goes; the closing bracket stays.
    EXPECT_EQ(fileErrorText(action, path, full, ErrorNumber::omitted),
              action + QStringLiteral(", path = '/folder/100%1 done.txt' (OS Error: ") + reason + u')');
}

// A connection refused or closed by the other end is told in the product's own words, never the
// toolkit's English.
TEST(ErrorText, ConnectionFailuresAreToldInTheProductsWords)
{
    const AppStrings ko(QStringLiteral("ko"));
    QTcpServer closing;
    ASSERT_TRUE(closing.listen(QHostAddress::LocalHost));
    QObject::connect(&closing, &QTcpServer::newConnection, &closing, [&closing] {
        while (QTcpSocket* socket = closing.nextPendingConnection()) {
            // Closed as soon as the request has arrived, with no answer.
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->close(); });
        }
    });
    // Listens just long enough to be given a free port. Once it is closed nobody listens there,
    // and a connection is refused.
    QTcpServer gone;
    ASSERT_TRUE(gone.listen(QHostAddress::LocalHost));
    // Has to be read before close(): a server that is not listening reports port 0.
    const quint16 refusingPort = gone.serverPort();
    gone.close();

    const struct {
        const char* name;
        quint16 port;
        QString reason;
    } cases[] = {
        {"refused", refusingPort, ko.connectionRefused()},
        {"closed", closing.serverPort(), ko.connectionClosed()},
    };
    QNetworkAccessManager network;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QUrl url(QStringLiteral("http://127.0.0.1:%1/groups").arg(c.port));
        OwnedReply reply(network.get(QNetworkRequest(url)));
        // The wait turns the event loop, which the closing server needs as well: it lives in this
        // thread and could not answer a blocking wait.
        ASSERT_TRUE(waitUntil([&reply] { return reply->isFinished(); }));
        try {
            requireCompleteReply(*reply, url, {});
            // Reached only when the reply was accepted, which would otherwise let the test pass
            // without checking a text.
            ADD_FAILURE() << "no error";
        } catch (const NetworkError& error) {
            // The message names the host without its port, then the reason in the chosen language.
            EXPECT_EQ(error.text(), fixedTexts::connectionFailed.arg(QStringLiteral("127.0.0.1"), c.reason));
        }
    }
}

TEST(ErrorText, PermissionMessages)
{
    // These are judged by their words alone, in Korean too; fromUtf8 is needed to keep that last
    // text intact.
    for (const char* text : {"Operation not permitted", "open: permission denied", "Access is denied.",
                             "missing entitlement", "권한 없음"})
        EXPECT_TRUE(isPermissionErrorMessage(QString::fromUtf8(text))) << text;
    EXPECT_FALSE(isPermissionErrorMessage(QStringLiteral("No such file or directory")));
    const FileSystemError missing(QStringLiteral("gone"), {ErrorDomain::posix, ENOENT});
    EXPECT_FALSE(isPermissionError(std::make_exception_ptr(missing)));
}

// The same number means different things in different domains: 5 is EIO on POSIX (also what
// transfers report when the call left no code), SQLITE_BUSY for a locked store, access denied on
// Windows and an open failure in Qt.
TEST(ErrorText, PermissionIsJudgedWithinTheCodesDomain)
{
    struct Case {
        ErrorCode code;
        bool permission;
    };
    // The pairs that share a number matter most: 5 is no permission error on POSIX but is one on
    // Windows, and 13, EACCES on Linux, is none on Windows. Extended SQLite codes keep the primary
    // code in their low byte: SQLITE_READONLY_DBMOVED is 1032, and 1032 & 0xff = 8,
    // SQLITE_READONLY. A number without a domain proves nothing, even EACCES.
    const Case cases[] = {
        {{ErrorDomain::posix, EIO}, false},
        {{ErrorDomain::posix, ENOENT}, false},
        {{ErrorDomain::posix, EACCES}, true},
        {{ErrorDomain::posix, EPERM}, true},
        {{ErrorDomain::windows, 5}, true},    // ERROR_ACCESS_DENIED
        {{ErrorDomain::windows, 2}, false},   // ERROR_FILE_NOT_FOUND
        {{ErrorDomain::windows, 13}, false},  // ERROR_INVALID_DATA
        {{ErrorDomain::windows, 32}, false},  // ERROR_SHARING_VIOLATION: another program has it open
        {{ErrorDomain::sqlite, SQLITE_BUSY}, false},
        {{ErrorDomain::sqlite, SQLITE_BUSY_SNAPSHOT}, false},
        {{ErrorDomain::sqlite, SQLITE_PERM}, true},
        {{ErrorDomain::sqlite, SQLITE_READONLY}, true},
        {{ErrorDomain::sqlite, SQLITE_READONLY_DBMOVED}, true},
        {{ErrorDomain::qtFile, QFileDevice::PermissionsError}, true},
        {{ErrorDomain::qtFile, QFileDevice::OpenError}, false},
        {{ErrorDomain::none, EACCES}, false},
    };
    // Holds none of the words that mark a permission error, so the code alone decides each row.
    const QString text = QStringLiteral("cannot open");
    for (const Case& c : cases) {
        const auto error = std::make_exception_ptr(FileSystemError(text, c.code));
        const QString where = QStringLiteral("domain %1, code %2").arg(int(c.code.domain)).arg(c.code.value);
        EXPECT_EQ(isPermissionError(error), c.permission) << where.toStdString();
        const QString prefix = c.permission ? fixedTexts::permissionErrorPrefix : fixedTexts::fileSystemErrorPrefix;
        EXPECT_EQ(diagnosticErrorMessage(error), prefix + text) << where.toStdString();
    }
}

// A failed call's code is read as the platform reports it, in its domain.
TEST(ErrorText, FileErrorsKeepTheirDomain)
{
    QTemporaryDir dir;
    QFile missing(dir.filePath(QStringLiteral("missing.txt")));
    // Drops any code left by earlier calls, so that the one read below comes from the failed open.
    clearLastFileError();
    ASSERT_FALSE(missing.open(QIODevice::ReadOnly));
#ifdef Q_OS_WIN
    EXPECT_EQ(errorCodeOf(lastFileError(EIO)), (ErrorCode{ErrorDomain::windows, 2}));  // ERROR_FILE_NOT_FOUND
#else
    EXPECT_EQ(errorCodeOf(lastFileError(EIO)), (ErrorCode{ErrorDomain::posix, ENOENT}));
#endif
    // A call that left no code gets the fallback, never a code from before it.
    clearLastFileError();
    EXPECT_EQ(errorCodeOf(lastFileError(EIO)), (ErrorCode{ErrorDomain::posix, EIO}));

    // The generic category holds POSIX numbers on every platform, while the system category holds
    // the platform's own, hence the two branches below.
    EXPECT_EQ(errorCodeOf(std::error_code(EACCES, std::generic_category())), (ErrorCode{ErrorDomain::posix, EACCES}));
#ifdef Q_OS_WIN
    EXPECT_EQ(errorCodeOf(std::error_code(5, std::system_category())), (ErrorCode{ErrorDomain::windows, 5}));
#else
    EXPECT_EQ(errorCodeOf(std::error_code(EIO, std::system_category())), (ErrorCode{ErrorDomain::posix, EIO}));
#endif
    // The iostream category is neither of the two, so its value must not be taken for a POSIX
    // number.
    EXPECT_EQ(errorCodeOf(std::make_error_code(std::io_errc::stream)).domain, ErrorDomain::none);
}

}
}
}

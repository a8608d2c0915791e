// Certificates the client must refuse: self-signed, signed by a CA it does not trust, for another
// host name, expired. Each refusal names the reason, and no request reaches the service.

#include "core/fixed_texts.h"
#include "faults/fault_bench.h"
#include "support/file_tree.h"
#include "support/home_state_test_access.h"
#include "support/run_task.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSslError>

#include <gtest/gtest.h>

namespace dovetrail::test {
namespace {

struct CertificateCase {
    std::string name;
    QString certificate;  // file prefix in tests/tls
    QString trustedCa;
    QSslError::SslError reason;
};

TEST(Tls, FlawedCertificatesFailSignInListingUploadAndDownload)
{
    const std::vector<CertificateCase> cases{
        {"self-signed", QStringLiteral("self-signed-server"), QStringLiteral("test-ca.pem"),
         QSslError::SelfSignedCertificate},
        // The service sends its certificate alone: OpenSSL finds no issuer in the local store, Schannel
        // (Windows) ends the chain it builds without one.
        {"signed by a CA the client does not trust", QStringLiteral("untrusted-server"), QStringLiteral("test-ca.pem"),
#ifdef Q_OS_WIN
         QSslError::UnableToGetIssuerCertificate},
#else
         QSslError::UnableToGetLocalIssuerCertificate},
#endif
        {"for another host name", QStringLiteral("other-host-server"), QStringLiteral("second-ca.pem"),
         QSslError::HostNameMismatch},
        {"expired", QStringLiteral("expired-server"), QStringLiteral("second-ca.pem"), QSslError::CertificateExpired},
    };
    for (const CertificateCase& flawed : cases) {
        SCOPED_TRACE(flawed.name);
        FaultBench bench(FaultBench::Start::SignedOut, serviceSetup(flawed.certificate, flawed.trustedCa));
        DesktopHomeState& home = bench.home();
        bench.addServerFile(QStringLiteral("a.txt"), "server alpha");
        writeFile(bench.local(QStringLiteral("a.txt")), "local alpha", QDateTime::currentDateTime().addSecs(-600));
        const auto before = folderState(bench.folder.path());
        const QString refused = fixedTexts::secureConnectionRefused.arg(QStringLiteral("api.dovetrail.test"), QString());
        const QString reason = QSslError(flawed.reason).errorString();

        home.loginIdInput.setText(QStringLiteral("kim"));
        home.passwordInput.setText(QStringLiteral("pw"));
        runTask(home.login());
        ASSERT_EQ(bench.notices().size(), 1);
        EXPECT_TRUE(bench.notices()[0].startsWith(refused)) << bench.notices()[0].toStdString();
        EXPECT_TRUE(bench.notices()[0].contains(reason)) << bench.notices()[0].toStdString();
        EXPECT_FALSE(home.session().loggedIn);

        bench.signIn();
        runTask(testAccess(home).refreshRemoteFiles(true));
        EXPECT_TRUE(hasLineStarting(bench.activity(), fixedTexts::listingFailed + refused));
        bench.runGuarded([&home] { return home.syncNow(); });
        ASSERT_EQ(bench.notices().size(), 2) << joined(bench.activity());
        EXPECT_TRUE(bench.notices()[1].startsWith(refused)) << bench.notices()[1].toStdString();
        EXPECT_TRUE(bench.notices()[1].contains(reason));
        bench.runGuarded([&home] { return home.downloadRemoteFilesToLocal(); });
        EXPECT_TRUE(hasLineStarting(bench.activity(), fixedTexts::downloadFailed + refused));
        EXPECT_TRUE(bench.activity().first().contains(reason)) << bench.activity().first().toStdString();

        EXPECT_TRUE(bench.service.requests().empty());
        EXPECT_EQ(folderState(bench.folder.path()), before);
        EXPECT_EQ(bench.service.model().files.size(), 1u);
    }
}

// The second CA on its own is accepted, so the refusals above come from the flaws alone.
TEST(Tls, CertificateOfTheSecondCaIsAccepted)
{
    FaultBench bench(FaultBench::Start::SignedOut,
                     serviceSetup(QStringLiteral("second-server"), QStringLiteral("second-ca.pem")));
    DesktopHomeState& home = bench.home();
    home.loginIdInput.setText(QStringLiteral("kim"));
    home.passwordInput.setText(QStringLiteral("pw"));
    runTask(home.login());
    EXPECT_TRUE(home.session().loggedIn);
    EXPECT_TRUE(bench.notices().isEmpty()) << joined(bench.notices());
}

// No product code turns certificate checks off or loosens them: there is no call that would.
TEST(Tls, NoProductCodeLoosensCertificateChecks)
{
    const QDir project(QStringLiteral(DOVETRAIL_TEST_TLS_DIR "/../.."));
    const QStringList loosening{QStringLiteral("ignoreSslErrors"), QStringLiteral("setPeerVerifyMode"),
                                QStringLiteral("VerifyNone"), QStringLiteral("QueryPeer"),
                                QStringLiteral("setSslConfiguration"), QStringLiteral("setDefaultConfiguration")};
    int files = 0;
    for (const QString& folder : {QStringLiteral("app"), QStringLiteral("host")}) {
        QDirIterator it(project.filePath(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            const QString text = QString::fromUtf8(file.readAll());
            ++files;
            for (const QString& call : loosening)
                EXPECT_FALSE(text.contains(call)) << call.toStdString() << " in " << path.toStdString();
        }
    }
    EXPECT_GT(files, 50);
}

}
}

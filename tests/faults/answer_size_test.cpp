// An answer larger than any the service sends is cut off at the limit with a clear error, however
// large it is, instead of being read whole into memory. The answers here are valid JSON padded
// with blanks and sent in chunks without a length, so only the limit can make them fail.

#include "core/fixed_texts.h"
#include "core/preference_store.h"
#include "faults/fault_bench.h"
#include "support/file_tree.h"
#include "support/home_state_test_access.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace dovetrail::test {
namespace {

using namespace std::chrono_literals;

Fault paddedAnswer(int status, QByteArray body, qint64 size)
{
    Fault fault;
    fault.status = status;
    fault.body = std::move(body);
    fault.paddedSize = size;
    // Sent as it is: the server compresses only answers of a plain "application/json" type.
    fault.contentType = "application/json; charset=utf-8";
    return fault;
}

const QString tooLarge = fixedTexts::answerTooLarge.arg(QStringLiteral("api.dovetrail.test")).arg(64);

// Time for 64 MiB through TLS and its parsing on a busy machine.
RequestTimeouts roomyTimeouts()
{
    return {60000ms, 60000ms, 60000ms};
}

TEST(AnswerSize, ListingPastTheLimitFailsAndOneWithinItIsRead)
{
    struct Case {
        std::string name;
        qint64 size;
        bool fits;
    };
    for (const Case& size : {Case{"just within the limit", maxApiAnswerBytes - 1024, true},
                             Case{"just past the limit", maxApiAnswerBytes + 1024, false},
                             Case{"of 512 MiB", qint64(512) << 20, false}}) {
        SCOPED_TRACE(size.name);
        FaultBench bench(FaultBench::Start::SignedIn, serviceSetup(), roomyTimeouts());
        DesktopHomeState& home = bench.home();
        const QByteArray listing = QStringLiteral(R"([{"id": 7, "relative_path": "a.txt", "uploader_member_id": %1}])")
                                       .arg(bench.kim)
                                       .toUtf8();
        bench.service.injectFault(QStringLiteral("GET"), QStringLiteral("/sync/files"),
                                  paddedAnswer(200, listing, size.size));
        runTask(testAccess(home).refreshRemoteFiles(true), 120s);

        if (size.fits) {
            EXPECT_TRUE(home.activityLog().isEmpty()) << joined(bench.activity());
            ASSERT_EQ(home.folder().remoteFiles.size(), 1u);
            EXPECT_EQ(home.folder().remoteFiles[0].relPath, QStringLiteral("a.txt"));
        } else {
            EXPECT_EQ(bench.activity(), QStringList{fixedTexts::listingFailed + tooLarge});
            EXPECT_TRUE(home.folder().remoteFiles.empty());
        }
    }
}

TEST(AnswerSize, HugeErrorBodyFailsTheSignInWithTheLimitsError)
{
    FaultBench bench(FaultBench::Start::SignedOut, serviceSetup(), roomyTimeouts());
    DesktopHomeState& home = bench.home();
    home.loginIdInput.setText(QStringLiteral("kim"));
    home.passwordInput.setText(QStringLiteral("pw"));
    bench.service.injectFault(QStringLiteral("POST"), QStringLiteral("/auth/login"),
                              paddedAnswer(500, R"({"detail": "overloaded"})", qint64(512) << 20));
    runTask(home.login(), 120s);
    EXPECT_EQ(bench.notices(), QStringList{tooLarge});
    EXPECT_FALSE(home.session().loggedIn);
}

// The answer to an upload is read like any other: a huge one ends the sync with the limit's error,
// and no upload record is kept.
TEST(AnswerSize, HugeAnswerToAnUploadEndsTheSync)
{
    FaultBench bench(FaultBench::Start::SignedIn, serviceSetup(), roomyTimeouts());
    writeFile(bench.local(QStringLiteral("a.txt")), "alpha", QDateTime::currentDateTime().addSecs(-600));
    bench.service.injectFault(QStringLiteral("PUT"), QStringLiteral("/sync/files"),
                              paddedAnswer(500, R"({"detail": "overloaded"})", qint64(512) << 20));
    DesktopHomeState& home = bench.home();
    bench.runGuarded([&home] { return home.syncNow(); });
    EXPECT_EQ(bench.notices(), QStringList{tooLarge});
    EXPECT_TRUE(bench.t.temp.store->getStringsWithPrefix(QStringLiteral("uploaded_file_")).isEmpty());
}

}
}

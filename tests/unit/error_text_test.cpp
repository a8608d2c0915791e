#include "core/app_error.h"
#include "service/error_text.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace dovetrail::test {
namespace {

TEST(ErrorText, UserAndDiagnosticTexts)
{
    struct Case {
        std::exception_ptr error;
        QString user;
        QString diagnostic;
    };
    const auto ptr = [](auto e) { return std::make_exception_ptr(e); };
    const Case cases[] = {
        {ptr(UserError(QStringLiteral("Bad state: kept"))), QStringLiteral("Bad state: kept"),
         QStringLiteral("Bad state: kept")},
        {ptr(std::runtime_error("Exception: Bad state: once")), QStringLiteral("Bad state: once"),
         QStringLiteral("Bad state: once")},
        {ptr(NetworkError(QStringLiteral("Bad state: Exception: x"))), QStringLiteral("Exception: x"),
         QStringLiteral("Exception: x")},
        {ptr(FileSystemError(QStringLiteral("disk full"), 28)), QStringLiteral("disk full"),
         QStringLiteral("파일 시스템 오류: disk full")},
        {ptr(FileSystemError(QStringLiteral("cannot open"), 13)), QStringLiteral("cannot open"),
         QStringLiteral("권한 오류: cannot open")},
        {ptr(FileSystemError(QStringLiteral("cannot open"), 5)), QStringLiteral("cannot open"),
         QStringLiteral("권한 오류: cannot open")},
        {ptr(TimeoutError(QStringLiteral("slow"))), QStringLiteral("slow"), QStringLiteral("시간 초과: slow")},
        {ptr(std::runtime_error("Access is DENIED")), QStringLiteral("Access is DENIED"),
         QStringLiteral("권한 오류: Access is DENIED")},
        {ptr(42), QStringLiteral("알 수 없는 오류"), QStringLiteral("알 수 없는 오류")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(userErrorMessage(c.error), c.user);
        EXPECT_EQ(diagnosticErrorMessage(c.error), c.diagnostic);
    }
}

TEST(ErrorText, PermissionMessages)
{
    for (const char* text : {"Operation not permitted", "open: permission denied", "Access is denied.",
                             "missing entitlement", "권한 없음"})
        EXPECT_TRUE(isPermissionErrorMessage(QString::fromUtf8(text))) << text;
    EXPECT_FALSE(isPermissionErrorMessage(QStringLiteral("No such file or directory")));
    EXPECT_FALSE(isPermissionError(std::make_exception_ptr(FileSystemError(QStringLiteral("gone"), 2))));
}

}
}

/*
 * Checks how fileRefusalFor sorts a failure: into a refusal of the one file, or into no refusal,
 * which ends the plan. A table pairs sample exceptions with the outcome expected under each
 * ConnectionLoss policy, and one loop runs each row under both. Only the network errors and the
 * time-out differ between the policies; the other rows expect the same answer twice.
 */
#include "core/fixed_texts.h"
#include "sync/file_failure.h"

#include "core/app_error.h"
#include "core/operation_stop.h"
#include "support/qt_printers.h"
#include "sync/download_transfer.h"
#include "sync/upload_transfer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <exception>
#include <optional>
#include <stdexcept>

namespace dovetrail {
namespace {

// The failure, and what each policy for a lost connection makes of it: the file refused, or none
// when the plan ends.
struct Case {
    const char* what;
    std::exception_ptr failure;
    std::optional<FileRefusal> whenConnectionLossEndsPlan;
    std::optional<FileRefusal> whenConnectionLossRefusesFile;
};

TEST(FileFailure, EachKindRefusesItsFileOrEndsThePlanUnderEitherPolicy)
{
    const auto posix = [](int code) { return ErrorCode{ErrorDomain::posix, code}; };
    // This and the next refusal start from the same words, so only the error code can make the
    // difference: EACCES brings the permission prefix and true, ENAMETOOLONG the file system
    // prefix and false.
    const FileRefusal unreadable{fixedTexts::permissionErrorPrefix + QStringLiteral("cannot open a.txt"), true};
    const FileRefusal unreadableName{fixedTexts::fileSystemErrorPrefix + QStringLiteral("cannot open a.txt"), false};
    // The expected reason is the fixed text alone, so the exception's own words, "too long" in the
    // table, are dropped. The link and connection refusals below keep theirs.
    const FileRefusal badName{fixedTexts::nameRefused};
    const FileRefusal throughFile{fixedTexts::fileInFolderPlace};
    const FileRefusal outside{QStringLiteral("link leads out")};
    const FileRefusal lost{QStringLiteral("connection closed")};
    const FileRefusal lostWithPermissionWords{fixedTexts::permissionErrorPrefix + QStringLiteral("Permission denied by proxy")};
    const FileRefusal stalled{fixedTexts::timeoutPrefix + QStringLiteral("stalled")};
    // The type alone doesn't settle a row: a FileSystemError refuses its file with ENAMETOOLONG or
    // ENOTDIR but ends the plan with ENOSPC.
    const Case cases[] = {
        {"unreadable file", std::make_exception_ptr(FileReadError(QStringLiteral("cannot open a.txt"), posix(EACCES))),
         unreadable, unreadable},
        // Read first: its own words, not the name refusal its code also means.
        {"unreadable name",
         std::make_exception_ptr(FileReadError(QStringLiteral("cannot open a.txt"), posix(ENAMETOOLONG))),
         unreadableName, unreadableName},
        {"name refusal", std::make_exception_ptr(FileSystemError(QStringLiteral("too long"), posix(ENAMETOOLONG))),
         badName, badName},
        {"path through file", std::make_exception_ptr(FileSystemError(QStringLiteral("not a dir"), posix(ENOTDIR))),
         throughFile, throughFile},
        {"outside folder", std::make_exception_ptr(OutsideFolderError(QStringLiteral("link leads out"))), outside,
         outside},
        {"network error", std::make_exception_ptr(NetworkError(QStringLiteral("connection closed"))), std::nullopt,
         lost},
        // The access rules refuse no connection, whatever its words.
        {"network error in permission words",
         std::make_exception_ptr(NetworkError(QStringLiteral("Permission denied by proxy"))), std::nullopt,
         lostWithPermissionWords},
        {"time-out", std::make_exception_ptr(TimeoutError(QStringLiteral("stalled"))), std::nullopt, stalled},
        {"stop", std::make_exception_ptr(OperationCancelled()), std::nullopt, std::nullopt},
        {"full disk", std::make_exception_ptr(FileSystemError(QStringLiteral("no space"), posix(ENOSPC))),
         std::nullopt, std::nullopt},
        {"unknown error", std::make_exception_ptr(std::runtime_error("boom")), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // Eleven rows under two policies make 22 passes through the same assertions, so the trace
        // has to name both the row and the policy.
        for (const auto& [policy, expected] :
             {std::pair{ConnectionLoss::endsPlan, c.whenConnectionLossEndsPlan},
              std::pair{ConnectionLoss::refusesFile, c.whenConnectionLossRefusesFile}}) {
            SCOPED_TRACE(testing::Message() << c.what << ", lost connection "
                                            << (policy == ConnectionLoss::endsPlan ? "ends plan" : "refuses file"));
            const std::optional<FileRefusal> refusal = fileRefusalFor(c.failure, policy);
            // This has to be an ASSERT: given a refusal where none was expected, the comparisons
            // below would read through an empty expected. A mismatch here therefore also ends the
            // test before the remaining rows.
            ASSERT_EQ(refusal.has_value(), expected.has_value());
            if (!refusal)
                continue;
            EXPECT_EQ(refusal->reason, expected->reason);
            EXPECT_EQ(refusal->permissionProblem, expected->permissionProblem);
        }
    }
}

}
}

/*
 * Fills the account and group storage figures held in DesktopHomeState, for which a member id must
 * be set, and for the group figures a sync folder id too. Each refresh first asks a storage
 * endpoint for ready totals. If that attempt throws, a second method requests the file listing and
 * adds up the sizes itself. Answers are checked for their outer shape, while a single missing or
 * unreadable figure is replaced by a default.
 */
#include "core/app_error.h"
#include "core/desktop_home_state.h"
#include "service/error_text.h"
#include "service/json_readers.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <optional>

namespace dovetrail {

namespace {

// The entry's text form as a decimal integer; none when it is absent, null or not an
// integer (2048.0 included).
std::optional<qint64> intEntry(const nlohmann::json& object, const char* key)
{
    const auto entry = object.find(key);
    return entry != object.end() ? readInt(*entry) : std::nullopt;
}

// An entry that is there but unreadable gets the fallback too: with fallback 0, a "size_bytes" of
// 2048.0 counts as 0 bytes.
qint64 figure(const nlohmann::json& object, const char* key, qint64 fallback)
{
    return intEntry(object, key).value_or(fallback);
}

// Hands back the reference it was given, so the body must outlive the result. The throw lands in
// the caller's try block and so leads to the file list attempt.
const nlohmann::json& requireObject(const nlohmann::json& body)
{
    if (!readMap(body))
        throw FormatError(QStringLiteral("The usage answer is not a JSON object"));
    return body;
}

// The file listing's entries; the listing must be a list of objects.
const nlohmann::json& requireFileList(const nlohmann::json& body)
{
    if (!body.is_array())
        throw FormatError(QStringLiteral("The file list is not a JSON list"));
    for (const nlohmann::json& element : body) {
        if (!element.is_object())
            throw FormatError(QStringLiteral("An entry of the file list is not a JSON object"));
    }
    return body;
}

}

QCoro::Task<> DesktopHomeState::refreshStorageUsage()
{
    // One after the other; a failed account request is handled inside its own method, so the group
    // figures are still requested.
    co_await refreshAccountStorageUsage();
    co_await refreshGroupStorageUsage();
}

QCoro::Task<> DesktopHomeState::refreshAccountStorageUsage()
{
    if (!memberId)
        co_return;
    // C++ allows no co_await inside a catch handler, so the handler only sets this flag and the
    // second request starts after it.
    bool fallBack = false;
    try {
        QString path = QStringLiteral("/members/%1/storage").arg(*memberId);
        const nlohmann::json body = co_await getApiJson(std::move(path), {});
        const nlohmann::json& usage = requireObject(body);
        redraw([&] {
            accountUsedBytes = figure(usage, "used_bytes", 0);
            accountQuotaBytes = figure(usage, "quota_bytes", defaultAccountQuotaBytes);
            accountFileCount = figure(usage, "file_count", 0);
        });
    } catch (...) {
        fallBack = true;
    }
    if (fallBack)
        co_await refreshAccountStorageUsageFromFileList();
}

QCoro::Task<> DesktopHomeState::refreshAccountStorageUsageFromFileList()
{
    if (!memberId)
        co_return;
    try {
        // Copied before the wait, so that the query and the uploader filter below use the same id
        // even if memberId changes meanwhile.
        const qint64 member = *memberId;
        QueryItems query{{QStringLiteral("member_id"), QString::number(member)}};
        const nlohmann::json body = co_await getApiJson(QStringLiteral("/sync/files"), std::move(query));
        qint64 bytes = 0;
        qint64 files = 0;
        for (const nlohmann::json& entry : requireFileList(body)) {
            // An entry without a readable uploader id yields an empty optional, which equals no
            // number, so it is left out of the account's total.
            if (intEntry(entry, "uploader_member_id") != member)
                continue;
            bytes += figure(entry, "size_bytes", 0);
            ++files;
        }
        if (!attached_)
            co_return;
        // The sums are kept in locals until the whole list has been read; a malformed list throws
        // earlier and leaves the previous figures standing. The listing carries no quota, hence
        // the default.
        redraw([&] {
            accountUsedBytes = bytes;
            accountQuotaBytes = defaultAccountQuotaBytes;
            accountFileCount = files;
        });
        log(QStringLiteral("내 계정 용량 조회 완료: 기존 파일 목록 기준"));
    } catch (...) {
        // The last attempt ends here: the error is logged rather than passed on to the caller.
        log(QStringLiteral("내 계정 용량 조회 실패: ") + userErrorMessage(std::current_exception()));
    }
}

QCoro::Task<> DesktopHomeState::refreshGroupStorageUsage()
{
    if (!memberId || !syncFolderId)
        co_return;
    bool fallBack = false;
    try {
        QueryItems query{{QStringLiteral("member_id"), QString::number(*memberId)},
                         {QStringLiteral("folder_id"), QString::number(*syncFolderId)}};
        const nlohmann::json body = co_await getApiJson(QStringLiteral("/sync/files/storage"), std::move(query));
        const nlohmann::json& usage = requireObject(body);
        redraw([&] {
            groupUsedBytes = figure(usage, "used_bytes", 0);
            groupFileCount = figure(usage, "file_count", 0);
        });
    } catch (...) {
        fallBack = true;
    }
    if (fallBack)
        co_await refreshGroupStorageUsageFromFileList();
}

QCoro::Task<> DesktopHomeState::refreshGroupStorageUsageFromFileList()
{
    // Checked again because the wait for the first request lies in between.
    if (!memberId || !syncFolderId)
        co_return;
    try {
        QueryItems query{{QStringLiteral("member_id"), QString::number(*memberId)},
                         {QStringLiteral("folder_id"), QString::number(*syncFolderId)}};
        const nlohmann::json body = co_await getApiJson(QStringLiteral("/sync/files"), std::move(query));
        qint64 bytes = 0;
        qint64 files = 0;
        // No uploader filter here: the query is already narrowed to the folder, and files of all
        // its members count.
        for (const nlohmann::json& entry : requireFileList(body)) {
            bytes += figure(entry, "size_bytes", 0);
            ++files;
        }
        if (!attached_)
            co_return;
        redraw([&] {
            groupUsedBytes = bytes;
            groupFileCount = files;
        });
        log(QStringLiteral("선택 그룹 용량 조회 완료: 기존 파일 목록 기준"));
    } catch (...) {
        log(QStringLiteral("선택 그룹 용량 조회 실패: ") + userErrorMessage(std::current_exception()));
    }
}

}

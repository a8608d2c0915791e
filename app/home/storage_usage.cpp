#include "core/app_error.h"
#include "core/operation_stop.h"
#include "home/desktop_home_state.h"
#include "service/error_text.h"
#include "service/json_readers.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <limits>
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

qint64 figure(const nlohmann::json& object, const char* key, qint64 fallback)
{
    return intEntry(object, key).value_or(fallback);
}

// A listing's sizes are the server's word: a sum past 64 bits shows as the largest figure (or
// the smallest, for sizes that are negative) instead of wrapping to a nonsense one.
qint64 addSaturating(qint64 total, qint64 size)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(total, size, &sum))
        return size > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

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
    const auto hold = holdTask();
    co_await refreshStorageUsage(syncContext());
}

QCoro::Task<> DesktopHomeState::refreshStorageUsage(SyncContext context)
{
    const auto hold = holdTask();
    co_await refreshAccountStorageUsage(context);
    co_await refreshGroupStorageUsage(context);
}

QCoro::Task<> DesktopHomeState::refreshAccountStorageUsage(SyncContext context)
{
    const auto hold = holdTask();
    if (!context.memberId)
        co_return;
    bool fallBack = false;
    try {
        QString path = QStringLiteral("/members/%1/storage").arg(*context.memberId);
        const nlohmann::json body = co_await context.service.getJson(std::move(path), {});
        const nlohmann::json& usage = requireObject(body);
        // The member's own figures: another group chosen meanwhile changes nothing of them.
        redraw([&] {
            accountUsedBytes = figure(usage, "used_bytes", 0);
            accountQuotaBytes = figure(usage, "quota_bytes", defaultAccountQuotaBytes);
            accountFileCount = figure(usage, "file_count", 0);
        });
    } catch (...) {
        rethrowIfStopped(std::current_exception());
        fallBack = true;
    }
    if (fallBack)
        co_await refreshAccountStorageUsageFromFileList(context);
}

QCoro::Task<> DesktopHomeState::refreshAccountStorageUsageFromFileList(SyncContext context)
{
    const auto hold = holdTask();
    if (!context.memberId)
        co_return;
    try {
        const qint64 member = *context.memberId;
        QueryItems query{{QStringLiteral("member_id"), QString::number(member)}};
        const nlohmann::json body = co_await context.service.getJson(QStringLiteral("/sync/files"), std::move(query));
        qint64 bytes = 0;
        qint64 files = 0;
        for (const nlohmann::json& entry : requireFileList(body)) {
            if (intEntry(entry, "uploader_member_id") != member)
                continue;
            bytes = addSaturating(bytes, figure(entry, "size_bytes", 0));
            ++files;
        }
        if (!attached_)
            co_return;
        redraw([&] {
            accountUsedBytes = bytes;
            accountQuotaBytes = defaultAccountQuotaBytes;
            accountFileCount = files;
        });
        log(QStringLiteral("내 계정 용량 조회 완료: 기존 파일 목록 기준"));
    } catch (...) {
        rethrowIfStopped(std::current_exception());
        log(QStringLiteral("내 계정 용량 조회 실패: ") + userErrorMessage(std::current_exception()));
    }
}

QCoro::Task<> DesktopHomeState::refreshGroupStorageUsage(SyncContext context)
{
    const auto hold = holdTask();
    if (!context.memberId || !context.folderId)
        co_return;
    bool fallBack = false;
    try {
        QueryItems query{{QStringLiteral("member_id"), QString::number(*context.memberId)},
                         {QStringLiteral("folder_id"), QString::number(*context.folderId)}};
        const nlohmann::json body =
            co_await context.service.getJson(QStringLiteral("/sync/files/storage"), std::move(query));
        const nlohmann::json& usage = requireObject(body);
        if (!showsGroupOf(context))
            co_return;
        redraw([&] {
            groupUsedBytes = figure(usage, "used_bytes", 0);
            groupFileCount = figure(usage, "file_count", 0);
        });
    } catch (...) {
        rethrowIfStopped(std::current_exception());
        fallBack = true;
    }
    if (fallBack)
        co_await refreshGroupStorageUsageFromFileList(context);
}

QCoro::Task<> DesktopHomeState::refreshGroupStorageUsageFromFileList(SyncContext context)
{
    const auto hold = holdTask();
    if (!context.memberId || !context.folderId)
        co_return;
    try {
        QueryItems query{{QStringLiteral("member_id"), QString::number(*context.memberId)},
                         {QStringLiteral("folder_id"), QString::number(*context.folderId)}};
        const nlohmann::json body = co_await context.service.getJson(QStringLiteral("/sync/files"), std::move(query));
        qint64 bytes = 0;
        qint64 files = 0;
        for (const nlohmann::json& entry : requireFileList(body)) {
            bytes = addSaturating(bytes, figure(entry, "size_bytes", 0));
            ++files;
        }
        if (!showsGroupOf(context))
            co_return;
        redraw([&] {
            groupUsedBytes = bytes;
            groupFileCount = files;
        });
        log(QStringLiteral("선택 그룹 용량 조회 완료: 기존 파일 목록 기준"));
    } catch (...) {
        rethrowIfStopped(std::current_exception());
        log(QStringLiteral("선택 그룹 용량 조회 실패: ") + userErrorMessage(std::current_exception()));
    }
}

}

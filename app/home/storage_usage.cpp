/*
 * Refreshes the storage figures of the account and of the group. Each asks the server for its
 * totals first and, if that fails, adds up a file listing instead; if the listing fails too, the
 * shown figures stay as they were and the failure is logged. A stop is passed on instead of
 * starting the second attempt. Group figures are shown only while the screen still shows the
 * context's group.
 */
#include "core/app_error.h"
#include "core/app_strings.h"
#include "core/operation_stop.h"
#include "home/desktop_home_state.h"
#include "service/error_text.h"

#include <exception>
#include <limits>
#include <optional>

namespace dovetrail {

namespace {

// A listing's sizes are the server's word: a sum past 64 bits shows as the largest figure (or
// the smallest, for sizes that are negative) instead of wrapping to a nonsense one.
qint64 addSaturating(qint64 total, qint64 size)
{
    qint64 sum = 0;
    // The builtin returns true on overflow. Only two numbers of the same sign can overflow, so the
    // sign of size tells which end was passed: the largest value plus 1 stays the largest, the
    // smallest plus -1 stays the smallest.
    if (__builtin_add_overflow(total, size, &sum))
        return size > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

struct ListedUsage {
    qint64 bytes = 0;
    qint64 files = 0;
};

// The sizes of the listed files (of one uploader's only, when given); the listing must be a
// list of objects.
ListedUsage listedUsage(const FileListing& listing, std::optional<qint64> uploader)
{
    // Throws rather than counting nothing, so that an unusable answer is logged as a failure and
    // does not show as zero usage.
    if (!listing.list)
        throw FormatError(QStringLiteral("The file list is not a JSON list"));
    ListedUsage usage;
    for (const ListingItem& item : listing.items) {
        if (!item.object)
            throw FormatError(QStringLiteral("An entry of the file list is not a JSON object"));
        if (uploader && item.uploaderId.value != uploader)
            continue;
        // An entry without a size adds no bytes but still counts as a file: sizes of 5, none and 7
        // give 12 bytes in 3 files.
        usage.bytes = addSaturating(usage.bytes, item.sizeBytes.value.value_or(0));
        ++usage.files;
    }
    return usage;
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
    // The account's step deals with its own failures, so the group's figures are refreshed even
    // when the account's could not be.
    co_await refreshAccountStorageUsage(context);
    co_await refreshGroupStorageUsage(context);
}

QCoro::Task<> DesktopHomeState::refreshAccountStorageUsage(SyncContext context)
{
    const auto hold = holdTask();
    if (!context.memberId)
        co_return;
    // C++ allows no co_await inside a catch block, so the handler just sets this flag and the
    // fallback runs after it.
    bool fallBack = false;
    try {
        const StorageFigures usage = co_await context.service.memberStorage(*context.memberId);
        // The member's own figures: another group chosen meanwhile changes nothing of them.
        redraw([&] {
            // Figures missing from the answer show as 0, and a missing quota as the default.
            storageState_.accountUsedBytes = usage.usedBytes.value_or(0);
            storageState_.accountQuotaBytes = usage.quotaBytes.value_or(defaultAccountQuotaBytes);
            storageState_.accountFileCount = usage.fileCount.value_or(0);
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
        // Asks for files without naming a folder and counts those this member uploaded.
        const ListedUsage usage = listedUsage(co_await context.service.listFiles(member, std::nullopt), member);
        if (!attached_)
            co_return;
        redraw([&] {
            storageState_.accountUsedBytes = usage.bytes;
            // A listing carries no quota, so the default is shown.
            storageState_.accountQuotaBytes = defaultAccountQuotaBytes;
            storageState_.accountFileCount = usage.files;
        });
        log(fixedTexts::accountUsageFromListing);
    } catch (...) {
        rethrowIfStopped(std::current_exception());
        log(fixedTexts::accountUsageFailed + userErrorMessage(std::current_exception()));
    }
}

QCoro::Task<> DesktopHomeState::refreshGroupStorageUsage(SyncContext context)
{
    const auto hold = holdTask();
    // Without a folder there is nothing to ask about, and the shown group figures stay.
    if (!context.memberId || !context.folderId)
        co_return;
    bool fallBack = false;
    try {
        const StorageFigures usage = co_await context.service.folderStorage(*context.memberId, *context.folderId);
        // Checked after the wait: the answer may arrive when the screen already shows another
        // group.
        if (!showsGroupOf(context))
            co_return;
        redraw([&] {
            storageState_.groupUsedBytes = usage.usedBytes.value_or(0);
            storageState_.groupFileCount = usage.fileCount.value_or(0);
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
        const ListedUsage usage =
            listedUsage(co_await context.service.listFiles(*context.memberId, context.folderId), std::nullopt);
        if (!showsGroupOf(context))
            co_return;
        redraw([&] {
            storageState_.groupUsedBytes = usage.bytes;
            storageState_.groupFileCount = usage.files;
        });
        // Reached only when the listing could be read and its figures were shown.
        log(fixedTexts::groupUsageFromListing);
    } catch (...) {
        rethrowIfStopped(std::current_exception());
        log(fixedTexts::groupUsageFailed + userErrorMessage(std::current_exception()));
    }
}

}

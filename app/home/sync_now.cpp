#include "core/preference_keys.h"
#include "core/preference_store.h"
#include "home/desktop_home_state.h"
#include "service/api_request.h"
#include "service/error_text.h"
#include "sync/file_signature.h"
#include "sync/file_upload.h"
#include "sync/reconcile.h"

#include <QFileInfo>

namespace dovetrail {

QString DesktopHomeState::uploadRecordKey(qint64 folderId, const QString& fullPath)
{
    return prefKeys::uploadRecord(folderId, fullPath);
}

QCoro::Task<> DesktopHomeState::syncNow()
{
    const auto hold = holdTask();
    if (!selectedGroupId) {
        log(QStringLiteral("그룹을 먼저 선택해야 동기화할 수 있습니다."));
        co_return;
    }
    SyncContext context = syncContext();
    context.localFolder = co_await ensureSharedFolder(context);
    context.folderId = co_await ensureRemoteSyncFolder(context);
    const QString& folder = context.localFolder;
    const std::optional<qint64> folderId = context.folderId;
    log(QStringLiteral("지금 동기화 시작: ") + folder);
    const std::vector<LocalFileEntry> local = co_await scanFolder(folder);
    const LocalSyncManifest stored = co_await loadLocalSyncManifest(folder);
    LocalSyncManifest current = buildLocalSyncManifest(local);
    QSet<QString> onServer;
    if (folderId)
        onServer = co_await fetchRemoteRelativePaths(context, *folderId);
    const std::vector<LocalFileEntry> changed = changedEntries(local, stored, current, onServer);

    int uploaded = 0;
    if (folderId) {
        uploaded = co_await uploadChangedFiles(context, changed, missingPaths(local, onServer));
        co_await saveLocalSyncManifest(folder, std::move(current));
        co_await refreshRemoteFiles(context, true);
    }
    co_await scanFolder(folder);
    const QString outcome = folderId ? QStringLiteral("업로드 %1개").arg(uploaded)
                                     : QStringLiteral("서버 업로드는 폴더 등록 실패로 건너뜀");
    log(QStringLiteral("지금 동기화 완료: 로컬 파일 %1개, 변경 %2개, ").arg(local.size()).arg(changed.size()) + outcome);
}

QCoro::Task<int> DesktopHomeState::uploadChangedFiles(std::vector<LocalFileEntry> changed, QSet<QString> missing)
{
    const auto hold = holdTask();
    co_return co_await uploadChangedFiles(syncContext(), std::move(changed), std::move(missing));
}

QCoro::Task<int> DesktopHomeState::uploadChangedFiles(SyncContext context, std::vector<LocalFileEntry> changed,
                                                      QSet<QString> missing)
{
    const auto hold = holdTask();
    if (!context.memberId || !context.folderId) {
        log(QStringLiteral("업로드 불가: 로그인 또는 그룹 공유폴더 ID가 없습니다."));
        co_return 0;
    }
    if (context.localFolder.isEmpty()) {
        log(QStringLiteral("업로드 불가: 로컬 폴더가 지정되지 않았습니다."));
        co_return 0;
    }
    const qint64 member = *context.memberId;
    const qint64 folderId = *context.folderId;
    const ServiceAccess& service = context.service;
    const auto store = services_.preferences;
    // Upload records of this folder by full path, read with one query, and only when a file is
    // to be checked against them: a large folder holds a hundred thousand records.
    const QHash<QString, QString> records =
        changed.empty() ? QHash<QString, QString>() : store->getStringsWithPrefix(prefKeys::uploadRecordPrefix(folderId));
    int count = 0;
    for (const LocalFileEntry& entry : changed) {
        const QString signature = localFileSignature(entry);
        const QString key = uploadRecordKey(folderId, entry.fullPath);
        const auto record = records.constFind(entry.fullPath);
        if (!needsUpload(signature, missing.contains(entry.relPath),
                         record == records.cend() ? std::nullopt : std::optional(*record)))
            continue;
        if (!QFileInfo::exists(entry.fullPath))
            continue;
        const QUrl url = withQuery(service.uri(QStringLiteral("/sync/files")),
                                   {{QStringLiteral("member_id"), QString::number(member)},
                                    {QStringLiteral("folder_id"), QString::number(folderId)},
                                    {QStringLiteral("relative_path"), entry.relPath},
                                    {QStringLiteral("modified_at"), isoUtc(entry.lastModified)}});
        service.requireOpen();
        std::optional<ApiResponse> response;
        try {
            response = co_await uploadFile(service.network, url, service.binaryHeaders, entry.fullPath,
                                           service.timeouts.transferStall, service.cancellation);
        } catch (const FileReadError&) {
            const std::exception_ptr error = std::current_exception();
            log(QStringLiteral("파일 읽기 실패: ") + entry.relPath + QLatin1Char(' ') + diagnosticErrorMessage(error));
            if (isPermissionError(error))
                log(permissionHintMessage());
            continue;
        }
        if (!response->succeeded()) {
            log(QStringLiteral("파일 업로드 실패: ") + entry.relPath + QLatin1Char(' ') + apiErrorMessage(*response));
            continue;
        }
        store->setString(key, signature);
        ++count;
    }
    if (count > 0)
        log(QStringLiteral("비동기 업로드 완료: %1개").arg(count));
    co_await refreshRemoteFiles(context, false);
    co_await refreshStorageUsage(context);
    co_return count;
}

}

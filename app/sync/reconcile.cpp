/*
 * Compares three views of the sync folder, the local scan, the manifests and the server listing,
 * to plan transfers and deletions. For uploads, changedEntries and missingPaths feed planUploads,
 * whose plan takeUploadsToHeldPaths then thins out. For downloads, planDownloads gives each listed
 * file a local target and settles clashes between them. The predicates between them judge single
 * files by the uploader and file id read from recorded versions. The functions keep no state
 * between calls.
 */
#include "sync/reconcile.h"

#include "sync/file_signature.h"
#include "sync/path_rules.h"
#include "sync/safe_local_path.h"
#include "sync/server_version.h"

namespace dovetrail {

namespace {

// Looks files up in a manifest that mostly lists them in the scan's order, as the current one
// built from the scan and the last sync's do: each file is first looked for just after the one
// found before it, which spares a hash look-up for each of 100,000 files.
class InScanOrder {
public:
    explicit InScanOrder(const LocalSyncManifest& manifest) : manifest_(manifest) {}

    // A miss leaves next_ where it was, so a file the manifest lacks does not cost the place. With
    // a, c recorded and a, b, c scanned, b is not found, next_ stays at 1 and c matches there
    // without a look-up.
    const QString* find(const QString& relPath)
    {
        const auto& entries = manifest_.entries();
        if (next_ < entries.size() && entries[next_].first == relPath)
            return &entries[next_++].second;
        const std::optional<std::size_t> at = manifest_.position(relPath);
        if (!at)
            return nullptr;
        next_ = *at + 1;
        return &entries[*at].second;
    }

private:
    const LocalSyncManifest& manifest_;
    std::size_t next_ = 0;
};

}

std::vector<LocalFileEntry> changedEntries(const std::vector<LocalFileEntry>& local, const LocalSyncManifest& stored,
                                           const LocalSyncManifest& current, const ListedPaths& onServer)
{
    std::vector<LocalFileEntry> changed;
    // Each manifest has its own cursor, because a file added or removed since the last sync shifts
    // the two against each other.
    InScanOrder inStored(stored);
    InScanOrder inCurrent(current);
    for (const LocalFileEntry& entry : local) {
        const QString* before = inStored.find(entry.relPath);
        const QString* now = inCurrent.find(entry.relPath);
        if (!before || !now || *before != *now || !onServer.contains(entry.relPath))
            changed.push_back(entry);
    }
    return changed;
}

QSet<QString> missingPaths(const std::vector<LocalFileEntry>& local, const ListedPaths& onServer)
{
    QSet<QString> missing;
    for (const LocalFileEntry& entry : local) {
        if (!onServer.contains(entry.relPath))
            missing.insert(entry.relPath);
    }
    return missing;
}

bool needsUpload(const QString& signature, bool missingOnServer, const std::optional<QString>& record)
{
    // An empty record compares unequal to every signature, so a file with no recorded upload goes
    // up.
    return missingOnServer || record != signature;
}

ListedPaths::ListedPaths(const QHash<QString, QString>& versions, const LocalSyncManifest& manifest)
    : versions_(&versions)
{
    const QHash<QString, QString>& serverPaths = manifest.serverPaths();
    for (auto it = serverPaths.cbegin(); it != serverPaths.cend(); ++it) {
        // Only files whose server path is still listed count. If a_b.txt is recorded as coming
        // from a:b.txt, contains("a_b.txt") holds while the listing has a:b.txt and stops holding
        // once that is gone.
        if (versions.contains(it.value()))
            localNames_.insert(it.key());
    }
}

std::vector<PlannedUpload> planUploads(const std::vector<LocalFileEntry>& changed, const QSet<QString>& missing,
                                       const QHash<QString, QString>& records, const LocalSyncManifest& manifest)
{
    std::vector<PlannedUpload> plan;
    for (const LocalFileEntry& entry : changed) {
        QString signature = localFileSignature(entry);
        // Records are keyed by full path, whereas missing is keyed by relative path. A changed
        // file whose signature equals its record is dropped here unless the server lacks it.
        const auto record = records.constFind(entry.fullPath());
        if (needsUpload(signature, missing.contains(entry.relPath),
                        record == records.cend() ? std::nullopt : std::optional(*record)))
            plan.push_back({entry, std::move(signature), manifest.serverPathOf(entry.relPath)});
    }
    return plan;
}

std::vector<PlannedUpload> takeUploadsToHeldPaths(std::vector<PlannedUpload>& plan, const LocalSyncManifest& manifest)
{
    std::vector<PlannedUpload> taken;
    std::erase_if(plan, [&](const PlannedUpload& planned) {
        // An upload under the file's own path always stays. One of a_b.txt to a:b.txt is taken out
        // only if the manifest also lists a local a:b.txt.
        if (planned.serverPath == planned.entry.relPath || !manifest.find(planned.serverPath))
            return false;
        taken.push_back(planned);
        return true;
    });
    return taken;
}

bool anotherMembersUnseenUpload(const LocalSyncManifest& lastSync, const QString& relPath, const QString* listed,
                                qint64 memberId)
{
    // With no listed version, or one that names no uploader, nothing shows another member's work,
    // and the answer is false.
    const std::optional<qint64> uploader = listed ? versionUploader(*listed) : std::nullopt;
    if (!uploader || *uploader == memberId)
        return false;
    if (!lastSync.find(relPath))
        return true;
    const QString* recorded = lastSync.serverVersion(relPath);
    return recorded && !sameServerVersion(*recorded, *listed);
}

bool ownUploadGoneFromServer(const LocalSyncManifest& lastSync, const QString& relPath, qint64 listedId,
                             qint64 memberId)
{
    const QString* version = lastSync.serverVersion(relPath);
    // A version without a readable uploader also differs from memberId, so only a recorded upload
    // of this member gets past here.
    if (!version || versionUploader(*version) != memberId)
        return false;
    const std::optional<qint64> recordedId = versionFileId(*version);
    // Compares file ids, not whole versions: a listed file with the recorded id is still the same
    // server file, even if its version has moved on.
    return recordedId && *recordedId != listedId;
}

bool deletedUploadOfAnother(const LocalSyncManifest& lastSync, const QString& relPath, const QString& signature,
                            qint64 memberId)
{
    const QString* recorded = lastSync.find(relPath);
    const QString* version = lastSync.serverVersion(relPath);
    const std::optional<qint64> uploader = version ? versionUploader(*version) : std::nullopt;
    // An unknown uploader gives false, so the file is not held back as someone else's.
    return recorded && *recorded == signature && uploader && *uploader != memberId;
}

QSet<QString> serverPathsOfLocalFiles(const std::vector<LocalFileEntry>& local, const LocalSyncManifest& manifest)
{
    QSet<QString> paths;
    paths.reserve(qsizetype(local.size()));
    for (const LocalFileEntry& entry : local) {
        // The local path goes in even when a server path is recorded, so a server file under
        // either name counts as held.
        paths.insert(entry.relPath);
        if (const QString* serverPath = manifest.serverPath(entry.relPath))
            paths.insert(*serverPath);
    }
    return paths;
}

std::vector<ListedFile> remoteFilesMissingLocally(const std::vector<ListedFile>& listed, const QSet<QString>& localPaths,
                                                  const QString& folder)
{
    const auto heldUnderSafeName = [&](const QString& serverPath) {
        // The safe path comes back with the folder in front and native separators; it is made
        // relative and put in the service's form to be comparable with localPaths.
        const QString safe = serviceRelativePath(relativePath(folder, safeLocalPathForRelativePath(folder, serverPath)));
        return safe != QString(serverPath).replace(u'/', servicePathSeparator) && localPaths.contains(safe);
    };
    std::vector<ListedFile> missing;
    for (const ListedFile& file : listed) {
        if (!localPaths.contains(file.relPath) && !heldUnderSafeName(file.relPath))
            missing.push_back(file);
    }
    return missing;
}

std::vector<PlannedDownload> planDownloads(const std::vector<ListedFile>& listed, const QString& folder,
                                           NameComparison comparison,
                                           const std::function<bool(const QString&)>& holdsFile)
{
    std::vector<PlannedDownload> plan;
    plan.reserve(listed.size());
    for (const ListedFile& file : listed) {
        PlannedDownload planned{file, safeLocalPathForRelativePath(folder, file.relPath), std::nullopt};
        if (holdsFile) {
            // The safe name is the default, and the server's own name replaces it only when a file
            // is found there. Where the platform allows a colon, an existing a:b.txt stays the
            // target instead of a_b.txt.
            const std::optional<QString> named = localPathAsNamed(folder, file.relPath, comparison);
            if (named && *named != planned.target && holdsFile(*named))
                planned.target = *named;
        }
        const QString local = relativePath(folder, planned.target);
        // Judged on the final target, after the choice between the two names.
        planned.intoMetaDirectory = liesInLocalSyncMetaDirectory(local, nativePathSeparator, comparison);
        plan.push_back(std::move(planned));
    }
    const auto exact = [&folder](const PlannedDownload& planned) {
        return serviceRelativePath(relativePath(folder, planned.target)) == planned.file.relPath;
    };
    // Owners are settled in a full pass before any file is marked, since a later exact match can
    // displace an earlier owner. If a:b.txt and a_b.txt are listed in that order and both lead to
    // a_b.txt, index 0 owns the place first, index 1 takes it over, and the second loop sets
    // takenBy of a:b.txt to a_b.txt.
    QHash<QString, std::size_t> owners;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        if (plan[i].intoMetaDirectory)
            continue;
        const QString key = nameComparisonKey(plan[i].target, comparison);
        const auto owner = owners.constFind(key);
        // An exact owner is never displaced, so of a.txt and A.txt under Windows comparison, both
        // exact, the first listed keeps the place.
        if (owner == owners.cend() || (!exact(plan[*owner]) && exact(plan[i])))
            owners.insert(key, i);
    }
    for (std::size_t i = 0; i < plan.size(); ++i) {
        if (plan[i].intoMetaDirectory)
            continue;
        // The key is always present, because the first pass entered one for every file not skipped
        // here and targets have not changed since.
        const std::size_t owner = owners.value(nameComparisonKey(plan[i].target, comparison));
        if (owner != i)
            plan[i].takenBy = plan[owner].file.relPath;
    }
    return plan;
}

}

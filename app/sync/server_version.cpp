/*
 * Builds the colon-separated text that stands for one upload of a server file, reads its parts
 * back and compares two such texts, the id being an optional third part.
 */
#include "sync/server_version.h"

namespace dovetrail {

QString serverVersion(qint64 uploaderId, qint64 sizeBytes, std::optional<qint64> fileId)
{
    QString version = QString::number(uploaderId) + u':' + QString::number(sizeBytes);
    if (fileId)
        version += u':' + QString::number(*fileId);
    return version;
}

std::optional<qint64> versionUploader(const QString& version)
{
    bool read = false;
    const qint64 uploader = version.section(u':', 0, 0).toLongLong(&read);
    // Empty or non-numeric text leaves read false and gives none, not uploader 0.
    return read ? std::optional(uploader) : std::nullopt;
}

std::optional<qint64> versionFileId(const QString& version)
{
    bool read = false;
    const qint64 id = version.section(u':', 2, 2).toLongLong(&read);
    return read ? std::optional(id) : std::nullopt;
}

bool sameServerVersion(const QString& recorded, const QString& listed)
{
    if (recorded.section(u':', 0, 1) != listed.section(u':', 0, 1))
        return false;
    // A recorded 7:120 matches a listed 7:120:9, while 7:120:8 does not.
    const std::optional<qint64> recordedId = versionFileId(recorded);
    const std::optional<qint64> listedId = versionFileId(listed);
    return !recordedId || !listedId || *recordedId == *listedId;
}

}

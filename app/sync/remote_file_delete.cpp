/*
 * Builds the path and the DELETE request for one server file; the caller resolves the path to a
 * full address, and the member travels in the query, not in a body.
 */
#include "sync/remote_file_delete.h"

#include <utility>

namespace dovetrail {

QString remoteFilePath(qint64 fileId)
{
    return QStringLiteral("/sync/files/%1").arg(fileId);
}

ApiRequest remoteFileDeleteRequest(const QUrl& fileUri, qint64 memberId, ApiHeaders headers,
                                   std::chrono::milliseconds timeout)
{
    const QUrl url = withQuery(fileUri, {{QStringLiteral("member_id"), QString::number(memberId)}});
    return ApiRequest{"DELETE", url, std::move(headers), {}, timeout};
}

}

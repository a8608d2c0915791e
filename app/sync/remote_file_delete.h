#pragma once

#include "service/api_request.h"

#include <QString>
#include <QUrl>

#include <chrono>

namespace dovetrail {

// The service path of one file of a server sync folder.
QString remoteFilePath(qint64 fileId);

// The request that removes one file from its server sync folder on the member's behalf. Only
// its status matters: the body of a successful answer is not used.
ApiRequest remoteFileDeleteRequest(const QUrl& fileUri, qint64 memberId, ApiHeaders headers,
                                   std::chrono::milliseconds timeout);

}

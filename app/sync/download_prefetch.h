#pragma once

#include "service/service_client.h"
#include "sync/download_transfer.h"
#include "sync/reconcile.h"

#include <deque>
#include <vector>

namespace dovetrail {

// Sends the request of a plan's next small download while the one before is being received, so
// that the service is already answering it: a folder of many small files then does not wait a
// round trip for each. Files are taken in the plan's order; whatever was sent ahead and not taken
// is aborted when the prefetch goes.
class DownloadPrefetch {
public:
    // Files at most this big are sent ahead: their content waits whole in memory until taken.
    static constexpr qint64 smallFileBytes = TemporaryDownload::heldLimit;
    // Requests sent ahead of the one being received. One more connection at most: HTTP/1.1 takes
    // one request at a time on a connection.
    static constexpr std::size_t depth = 1;

    DownloadPrefetch(ServiceClient client, qint64 memberId, const std::vector<PlannedDownload>& plan);
    DownloadPrefetch(const DownloadPrefetch&) = delete;
    DownloadPrefetch& operator=(const DownloadPrefetch&) = delete;

    // The file's download, sent ahead or sent now; then the next small files' requests go ahead.
    StartedDownload take(const ListedFile& file);

private:
    StartedDownload start(const ListedFile& file) const;

    ServiceClient client_;
    qint64 memberId_;
    // The plan's small files in order; those from next_ up to sent_ are in ahead_.
    std::vector<ListedFile> small_;
    std::size_t next_ = 0;
    std::size_t sent_ = 0;
    std::deque<StartedDownload> ahead_;
};

}

/*
 * Hands out a plan's downloads while keeping the next small file's request already sent; take
 * matches each file against the small ones in order, and a file that does not match is simply
 * started.
 */
#include "sync/download_prefetch.h"

#include <utility>

namespace dovetrail {

namespace {

bool isSmall(const ListedFile& file)
{
    return file.sizeBytes <= DownloadPrefetch::smallFileBytes;
}

}

DownloadPrefetch::DownloadPrefetch(ServiceClient client, qint64 memberId, const std::vector<PlannedDownload>& plan)
    : client_(std::move(client)), memberId_(memberId)
{
    for (const PlannedDownload& planned : plan) {
        if (planned.fetched() && isSmall(planned.file))
            small_.push_back(planned.file);
    }
}

StartedDownload DownloadPrefetch::take(const ListedFile& file)
{
    StartedDownload download;
    const bool expected = next_ < small_.size() && small_[next_].id == file.id && small_[next_].relPath == file.relPath;
    if (expected && !ahead_.empty()) {
        download = std::move(ahead_.front());
        ahead_.pop_front();
    } else {
        download = start(file);
        // Counted as sent, or the loop below would request this file again.
        if (expected)
            ++sent_;
    }
    if (expected)
        ++next_;
    // With small files A, B and C, take(A) starts A and sends B ahead; take(B) returns B from
    // ahead_ and sends C.
    for (; ahead_.size() < depth && sent_ < small_.size(); ++sent_) {
        ahead_.push_back(start(small_[sent_]));
        ahead_.back().sentAhead = true;
    }
    return download;
}

StartedDownload DownloadPrefetch::start(const ListedFile& file) const
{
    return startDownload({client_.network, client_.fileDownloadUrl(file.id, memberId_), client_.jsonHeaders,
                          client_.timeouts.transferStall, client_.cancellation},
                         isSmall(file));
}

}

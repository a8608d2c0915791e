#pragma once

#include <QNetworkReply>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace dovetrail {

// How every reply of the service is judged, whether a JSON request, an upload or a download.

// Aborts a reply that is still running and deletes it once the event loop is back: a request may
// end inside one of the reply's own signals, where deleting it at once is not allowed, and a late
// answer then has nothing left to reach.
struct ReplyDisposer {
    void operator()(QNetworkReply* reply) const;
};
using OwnedReply = std::unique_ptr<QNetworkReply, ReplyDisposer>;

// The largest answer read whole into memory (every answer but a download's content). A listing of
// 100,000 files is about 10 MiB; a larger answer is a fault, and reading it could exhaust the memory.
constexpr qint64 maxApiAnswerBytes = qint64(64) << 20;

// Aborts the reply once its answer grows past maxApiAnswerBytes. The flag tells afterwards whether
// that happened; pass it to requireAnswerWithinLimit.
std::shared_ptr<bool> limitAnswerSize(QNetworkReply* reply);
// Throws NetworkError naming the limit when the answer was aborted there.
void requireAnswerWithinLimit(bool exceeded, const QUrl& url);

// Keeps the certificate problems the reply's connection reports in problems, while context lives,
// so that the outcome can be told apart once the reply has finished.
void collectCertificateProblems(QNetworkReply* reply, const QObject* context, QStringList& problems);

// Throws NetworkError unless the finished reply carries a complete response: the secure connection
// was refused (a certificate problem or a failed handshake), the connection failed or broke before
// the response was complete, or a success's body broke off or could not be decoded (Qt gives up on
// a compressed body that expands too far), so that what it holds is not the answer.
void requireCompleteReply(const QNetworkReply& reply, const QUrl& url, const QStringList& certificateProblems);

// The NetworkErrors of requireCompleteReply: the secure connection was refused (the certificate
// problems, or the failure's text when there are none), or the connection failed.
[[noreturn]] void throwSecureConnectionRefused(const QUrl& url, const QStringList& certificateProblems,
                                               QNetworkReply::NetworkError error, const QString& toolkitText);
[[noreturn]] void throwConnectionFailed(const QUrl& url, QNetworkReply::NetworkError error, const QString& toolkitText);

}

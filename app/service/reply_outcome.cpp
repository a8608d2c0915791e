#include "service/reply_outcome.h"

#include "core/app_error.h"
#include "core/fixed_texts.h"
#include "service/api_response.h"
#include "service/error_text.h"

#include <QNetworkRequest>
#include <QSslError>

namespace dovetrail {

void ReplyDisposer::operator()(QNetworkReply* reply) const
{
    reply->disconnect();
    if (!reply->isFinished())
        reply->abort();
    reply->deleteLater();
}

std::shared_ptr<bool> limitAnswerSize(QNetworkReply* reply)
{
    auto exceeded = std::make_shared<bool>(false);
    const auto watch = [exceeded, reply](qint64 received, qint64 announced) {
        if (*exceeded || (received <= maxApiAnswerBytes && announced <= maxApiAnswerBytes))
            return;
        *exceeded = true;
        // Queued: the abort finishes the reply, which resumes its awaiting coroutine; not inside this
        // signal. A reply that failed meanwhile (a body it could not decode) is left alone: aborted
        // as well, it was seen never to finish.
        QMetaObject::invokeMethod(
            reply,
            [reply] {
                if (!reply->isFinished() && reply->error() == QNetworkReply::NoError)
                    reply->abort();
            },
            Qt::QueuedConnection);
    };
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, watch);
    return exceeded;
}

void requireAnswerWithinLimit(bool exceeded, const QUrl& url)
{
    if (exceeded)
        throw NetworkError(fixedTexts::answerTooLarge
                               .arg(url.host())
                               .arg(maxApiAnswerBytes >> 20));
}


void collectCertificateProblems(QNetworkReply* reply, const QObject* context, QStringList& problems)
{
    QObject::connect(reply, &QNetworkReply::sslErrors, context, [&problems](const QList<QSslError>& errors) {
        for (const QSslError& error : errors)
            problems << error.errorString();
    });
}

void requireCompleteReply(const QNetworkReply& reply, const QUrl& url, const QStringList& certificateProblems)
{
    const QNetworkReply::NetworkError error = reply.error();
    if (!certificateProblems.isEmpty() || error == QNetworkReply::SslHandshakeFailedError)
        throwSecureConnectionRefused(url, certificateProblems, error, reply.errorString());
    // Qt numbers the errors below the content, protocol and server groups by layer: 1-99 the
    // connection, 101-199 the proxy. Such a reply has no complete response even when a status line
    // arrived before the connection broke.
    const bool connectionFailed = error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (connectionFailed || !status.isValid())
        throwConnectionFailed(url, error, reply.errorString());
    if (isSuccessStatus(status.toInt()) && error != QNetworkReply::NoError)
        throw NetworkError(
            fixedTexts::answerUnreadable.arg(url.host(), networkFailureText(error, reply.errorString())));
}

void throwSecureConnectionRefused(const QUrl& url, const QStringList& certificateProblems,
                                  QNetworkReply::NetworkError error, const QString& toolkitText)
{
    const QString detail = certificateProblems.isEmpty() ? networkFailureText(error, toolkitText)
                                                         : certificateProblems.join(QStringLiteral("; "));
    throw NetworkError(fixedTexts::secureConnectionRefused.arg(url.host(), detail));
}

void throwConnectionFailed(const QUrl& url, QNetworkReply::NetworkError error, const QString& toolkitText)
{
    throw NetworkError(fixedTexts::connectionFailed.arg(url.host(), networkFailureText(error, toolkitText)));
}

}

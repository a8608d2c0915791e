#include "service/api_request.h"

#include "core/app_error.h"
#include "core/cancellation.h"
#include "core/operation_stop.h"
#include "service/api_base_url.h"
#include "service/json_readers.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QStringList>

#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace dovetrail {

namespace {

// Aborts a reply that is still running and deletes it once the event loop is back, so a
// late answer has nothing left to reach.
struct ReplyDisposer {
    void operator()(QNetworkReply* reply) const
    {
        reply->disconnect();
        if (!reply->isFinished())
            reply->abort();
        reply->deleteLater();
    }
};

using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDisposer>;

QNetworkReply* startRequest(QNetworkAccessManager& network, const QNetworkRequest& request, const ApiRequest& api)
{
    if (api.method == "GET")
        return network.get(request);
    if (api.method == "POST")
        return network.post(request, api.body);
    if (api.method == "PUT")
        return network.put(request, api.body);
    if (api.method == "DELETE")
        return network.deleteResource(request);
    return network.sendCustomRequest(request, api.method, api.body);
}

QString secondsText(std::chrono::milliseconds timeout)
{
    return QString::number(double(timeout.count()) / 1000.0, 'g', 6);
}

bool isConnectionError(QNetworkReply::NetworkError error)
{
    // Qt numbers the errors below the content, protocol and server groups by layer: 1-99
    // the connection, 101-199 the proxy. Such a reply has no complete response even when
    // a status line arrived before the connection broke.
    return error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

}

ApiHeaders apiHeaders(const QString& apiKey, const std::optional<QString>& token, const QString& contentType)
{
    ApiHeaders headers;
    const QString key = apiKey.trimmed();
    if (!key.isEmpty())
        headers.emplace_back(QStringLiteral("X-API-Key"), key);
    const QString bearer = token ? token->trimmed() : QString();
    if (!bearer.isEmpty())
        headers.emplace_back(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + bearer);
    headers.emplace_back(QStringLiteral("Content-Type"), contentType);
    return headers;
}

QByteArray formEncode(const QString& text)
{
    QByteArray encoded = text.toUtf8().toPercentEncoding(" *");
    encoded.replace(' ', '+');
    return encoded;
}

QUrl withQuery(QUrl url, const QueryItems& items)
{
    if (items.empty()) {
        url.setQuery(QString());
        return url;
    }
    QByteArray query;
    for (const auto& [key, value] : items) {
        if (!query.isEmpty())
            query += '&';
        query += formEncode(key) + '=' + formEncode(value);
    }
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

void ApiRequest::setJsonBody(QByteArray utf8Json)
{
    body = std::move(utf8Json);
    for (auto& [name, value] : headers) {
        if (name.compare(QStringLiteral("Content-Type"), Qt::CaseInsensitive) == 0)
            value = QStringLiteral("application/json; charset=utf-8");
    }
}

QCoro::Task<ApiResponse> sendApiRequest(QNetworkAccessManager* network, ApiRequest api,
                                        const Cancellation* cancellation)
{
    if (cancellation && cancellation->isCancelled())
        throw OperationCancelled();
    if (!network)
        throw NetworkError(QStringLiteral("No network connection is set up"));
    QNetworkRequest request(api.url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [name, value] : api.headers)
        request.setRawHeader(name.toUtf8(), value.toUtf8());

    QStringList certificateProblems;
    ReplyPtr reply(startRequest(*network, request, api));
    QObject::connect(reply.get(), &QNetworkReply::sslErrors, reply.get(),
                     [&certificateProblems](const QList<QSslError>& errors) {
                         for (const QSslError& error : errors)
                             certificateProblems << error.errorString();
                     });
    const std::shared_ptr<bool> tooLarge = limitAnswerSize(reply.get());
    if (cancellation) {
        QObject::connect(cancellation, &Cancellation::cancelled, reply.get(), &QNetworkReply::abort,
                         Qt::QueuedConnection);
    }

    const bool finished = co_await qCoro(reply.get()).waitForFinished(api.timeout);
    if (cancellation && cancellation->isCancelled())
        throw OperationCancelled();
    if (!finished)
        throw TimeoutError(
            QStringLiteral("No complete answer from the service within %1 s").arg(secondsText(api.timeout)));

    requireAnswerWithinLimit(*tooLarge, api.url);

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    if (!certificateProblems.isEmpty() || error == QNetworkReply::SslHandshakeFailedError) {
        const QString detail =
            certificateProblems.isEmpty() ? reply->errorString() : certificateProblems.join(QStringLiteral("; "));
        throw NetworkError(QStringLiteral("Secure connection to %1 refused: %2").arg(api.url.host(), detail));
    }
    if (isConnectionError(error) || !status.isValid())
        throw NetworkError(QStringLiteral("Connection to %1 failed: %2").arg(api.url.host(), reply->errorString()));
    requireReadableSuccess(*reply, api.url);

    co_return ApiResponse{status.toInt(), reply->rawHeader("Content-Type"), reply->readAll()};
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
        throw NetworkError(QStringLiteral("The answer from %1 is larger than %2 MiB; it was not read")
                               .arg(url.host())
                               .arg(maxApiAnswerBytes >> 20));
}

void requireReadableSuccess(const QNetworkReply& reply, const QUrl& url)
{
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 200 && status <= 299 && reply.error() != QNetworkReply::NoError)
        throw NetworkError(
            QStringLiteral("The answer from %1 could not be read: %2").arg(url.host(), reply.errorString()));
}

void requireSuccess(const ApiResponse& response)
{
    if (!response.succeeded())
        throw UserError(apiErrorMessage(response));
}

}

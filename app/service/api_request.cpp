#include "service/api_request.h"

#include "core/app_error.h"
#include "core/cancellation.h"
#include "core/fixed_texts.h"
#include "service/api_base_url.h"
#include "service/json_readers.h"
#include "service/reply_outcome.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringList>

#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace dovetrail {

namespace {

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
    // Six significant digits without trailing zeros: 1500 ms reads "1.5" and 30000 ms reads "30".
    return QString::number(double(timeout.count()) / 1000.0, 'g', 6);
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
    // Blanks are left unescaped here so that the next step can turn them into "+". A literal plus
    // is already "%2B" by then, so the two stay distinct: "a b+c" becomes "a+b%2Bc".
    QByteArray encoded = text.toUtf8().toPercentEncoding(" *");
    encoded.replace(' ', '+');
    return encoded;
}

QUrl withQuery(QUrl url, const QueryItems& items)
{
    if (items.empty()) {
        // A null query removes the "?" as well.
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
    // Only a content type already in the list is rewritten and none is added, so the headers must
    // be filled in before this call.
    for (auto& [name, value] : headers) {
        if (name.compare(QStringLiteral("Content-Type"), Qt::CaseInsensitive) == 0)
            value = QStringLiteral("application/json; charset=utf-8");
    }
}

QCoro::Task<ApiResponse> sendApiRequest(QNetworkAccessManager* network, ApiRequest api,
                                        const Cancellation* cancellation)
{
    if (cancellation)
        cancellation->throwIfCancelled();
    if (!network)
        throw NetworkError(QStringLiteral("No network connection is set up"));
    QNetworkRequest request(api.url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [name, value] : api.headers)
        request.setRawHeader(name.toUtf8(), value.toUtf8());

    QStringList certificateProblems;
    OwnedReply reply(startRequest(*network, request, api));
    collectCertificateProblems(reply.get(), reply.get(), certificateProblems);
    const std::shared_ptr<bool> tooLarge = limitAnswerSize(reply.get());
    if (cancellation) {
        QObject::connect(cancellation, &Cancellation::cancelled, reply.get(), &QNetworkReply::abort,
                         Qt::QueuedConnection);
    }

    const bool finished = co_await qCoro(reply.get()).waitForFinished(api.timeout);
    if (cancellation)
        cancellation->throwIfCancelled();
    if (!finished)
        throw TimeoutError(
            fixedTexts::serviceTimedOut.arg(secondsText(api.timeout)));

    requireAnswerWithinLimit(*tooLarge, api.url);

    requireCompleteReply(*reply, api.url, certificateProblems);
    co_return ApiResponse{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                          reply->rawHeader("Content-Type"), reply->readAll()};
}

void requireSuccess(const ApiResponse& response)
{
    if (!response.succeeded())
        throw UserError(apiErrorMessage(response));
}

}

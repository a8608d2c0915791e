#pragma once

#include "service/api_response.h"
#include "service/reply_outcome.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace dovetrail {

class Cancellation;

// Header names and values in the order they are sent.
using ApiHeaders = std::vector<std::pair<QString, QString>>;
// Query parameters in the order the operation lists them.
using QueryItems = std::vector<std::pair<QString, QString>>;

// "X-API-Key" (when the trimmed key is not empty), "Authorization" (when the trimmed token
// is not empty), then "Content-Type".
ApiHeaders apiHeaders(const QString& apiKey, const std::optional<QString>& token, const QString& contentType);

// HTML form encoding of one key or value: UTF-8, letters, digits and "*-._~" as they are,
// blanks as "+", every other byte percent-escaped. ("~" stays as it is because the URL
// would decode its escape anyway; both forms mean the same to a server.)
QByteArray formEncode(const QString& text);
// The URL with its query replaced by the items, form-encoded, in their order.
QUrl withQuery(QUrl url, const QueryItems& items);

struct ApiRequest {
    QByteArray method;  // "GET", "POST", "PUT" or "DELETE"
    QUrl url;
    ApiHeaders headers;
    QByteArray body;
    // The whole request, from sending to the complete response.
    std::chrono::milliseconds timeout{0};

    // Sets a JSON body (UTF-8 text) and makes the content type carry the charset.
    void setJsonBody(QByteArray utf8Json);
};

// Sends the request and returns the complete response, whatever its status; redirects are
// not followed. Throws TimeoutError when the response is not complete within the time-out
// (the request is then aborted and a later answer ignored) and NetworkError when no
// response arrives: the connection failed, was dropped, or the certificate was refused, or
// when the answer grows past maxApiAnswerBytes (it is aborted there), or a success's body could
// not be read (requireCompleteReply). A raised cancellation
// aborts it, or keeps it from being sent, with OperationCancelled.
QCoro::Task<ApiResponse> sendApiRequest(QNetworkAccessManager* network, ApiRequest request,
                                        const Cancellation* cancellation = nullptr);

// Throws UserError with apiErrorMessage unless the status is from 200 to 299.
void requireSuccess(const ApiResponse& response);

}

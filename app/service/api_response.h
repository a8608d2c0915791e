#pragma once

#include <QByteArray>
#include <QString>

namespace dovetrail {

// Whether an HTTP status is a success (2xx).
constexpr bool isSuccessStatus(int status)
{
    return status >= 200 && status <= 299;
}

// A complete answer of the service: its status, its Content-Type and its whole body.
struct ApiResponse {
    int status = 0;
    QByteArray contentType;
    QByteArray body;

    bool succeeded() const { return isSuccessStatus(status); }
    // The body as text, decoded by decodeResponseText.
    QString text() const;
    // text() in UTF-8: the body itself when text() decodes it unchanged (UTF-8 read as UTF-8),
    // so that a large answer is not converted twice.
    QByteArray utf8Text() const;
};

// The body as text: the charset of the content type decides; JSON without a charset is
// UTF-8, anything else without one Latin-1. A charset this build cannot decode reads as UTF-8.
QString decodeResponseText(const QByteArray& body, const QByteArray& contentType);

// The message for a failed response: the service's "detail" or "message" when the body
// carries one, otherwise "API <status> ..." in the product's words.
QString apiErrorMessage(const ApiResponse& response);

}

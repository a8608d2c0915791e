#pragma once

#include "service/api_request.h"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <exception>
#include <memory>

class QNetworkAccessManager;

namespace dovetrail {

class Cancellation;

// How long a request may take. The product's values; tests shorten them.
struct RequestTimeouts {
    std::chrono::milliseconds account{15000};
    std::chrono::milliseconds listing{20000};
    // For uploads and downloads: the longest time without a byte moving.
    std::chrono::milliseconds transferStall{30000};
};

// One signed-in session. Signing out ends it; work started in it stops at its next request.
struct SessionLease {
    bool ended = false;
};

// What a request of one operation is sent with, taken once when the operation starts: the
// base URL, the key and token in the headers, and the session they belong to. Changing the
// inputs, or signing in again, never redirects requests already under way.
struct ServiceAccess {
    QNetworkAccessManager* network = nullptr;
    // Normalised; when the input was not a usable address, uri() throws that error instead.
    QString baseUrl;
    std::exception_ptr baseUrlError;
    ApiHeaders jsonHeaders;
    ApiHeaders binaryHeaders;
    RequestTimeouts timeouts;
    std::shared_ptr<const SessionLease> session;
    const Cancellation* cancellation = nullptr;

    QUrl uri(const QString& path) const;
    // Throws SessionEndedError once the session has ended, OperationCancelled once cancelled.
    void requireOpen() const;
    // sendApiRequest under this access's session and cancellation.
    QCoro::Task<ApiResponse> send(ApiRequest request) const;
    // GET of uri(path) with the query under the listing time-out; the parsed body. A failed
    // status throws UserError with apiErrorMessage.
    QCoro::Task<nlohmann::json> getJson(QString path, QueryItems query) const;
};

}

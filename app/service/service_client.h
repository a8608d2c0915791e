#pragma once

#include "core/operation_stop.h"
#include "service/api_request.h"
#include "service/file_listing.h"
#include "service/sync_group.h"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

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

// What sign-in and sign-up send; name and email only for a sign-up.
struct SignInForm {
    bool signUp = false;
    QString loginId;
    QString password;
    QString name;
    QString email;
};

// Who a successful sign-in made the client.
struct SignedIn {
    qint64 memberId = 0;
    std::optional<QString> token;
    std::optional<QString> label;
};

// The answer to a sign-in: the response whatever its status, and for a success what it says.
struct SignInAnswer {
    ApiResponse response;
    std::optional<SignedIn> signedIn;
};

// The member's groups as listed, with the group the service names as current (first in the
// list when it was not listed) and the id the service chose, if any.
struct GroupListing {
    std::vector<SyncGroup> groups;
    std::optional<qint64> serviceChoice;
};

// A new server sync folder for a group, as the registration sends it.
struct FolderRegistration {
    qint64 memberId = 0;
    qint64 groupId = 0;
    QString groupName;
    std::optional<QString> localFolder;
};

// A usage answer's figures, each none when absent or not an integer.
struct StorageFigures {
    std::optional<qint64> usedBytes;
    std::optional<qint64> quotaBytes;
    std::optional<qint64> fileCount;
};

// What a request of one operation is sent with, taken once when the operation starts: the
// base URL, the key and token in the headers, and the session they belong to. Changing the
// inputs, or signing in again, never redirects requests already under way.
struct ServiceClient {
    QNetworkAccessManager* network = nullptr;
    // Normalised; when the input was not a usable address, uri() throws that error instead.
    QString baseUrl;
    std::exception_ptr baseUrlError;
    ApiHeaders jsonHeaders;
    ApiHeaders binaryHeaders;
    RequestTimeouts timeouts;
    std::shared_ptr<const SessionLease> session;
    const Cancellation* cancellation = nullptr;
    // An operation's record that the service is out of reach: once one of its requests could not
    // connect or timed out, the next ones fail at once with that error instead of waiting out
    // time-outs of their own. None outside an operation.
    std::shared_ptr<std::exception_ptr> unreachable;

    QUrl uri(const QString& path) const;
    // Throws SessionEndedError once the session has ended, OperationCancelled once cancelled.
    void requireOpen() const;
    // Throws SessionRejectedError for this client's session when the service refused the
    // member's sign-in (401). For every answer to a request sent on the member's behalf.
    void requireAcceptedSession(const ApiResponse& response) const;
    // sendApiRequest under this client's session and cancellation, on the member's behalf: a 401
    // throws SessionRejectedError.
    QCoro::Task<ApiResponse> send(ApiRequest request) const;
    // The same for a request that does not rest on a sign-in (signing in or up, a password
    // reset), whose 401 is the service's answer to what was sent; the response whatever its status.
    QCoro::Task<ApiResponse> sendSignedOut(ApiRequest request) const;
    // GET of uri(path) with the query under the listing time-out; the parsed body. A failed
    // status throws UserError with apiErrorMessage.
    QCoro::Task<nlohmann::json> getJson(QString path, QueryItems query) const;

    // The service's endpoints for the account and the groups (account_endpoints.cpp).

    // POST /auth/login or /auth/register. Throws FormatError when a success says no member id.
    QCoro::Task<SignInAnswer> signIn(SignInForm form) const;
    // POST to the password-reset paths in turn until one is offered (not 404 or 405); that
    // response, whatever its status.
    QCoro::Task<ApiResponse> requestPasswordReset(QString loginId, QString email) const;
    // GET /groups, on the member's behalf.
    QCoro::Task<GroupListing> listGroups(qint64 memberId) const;
    // GET /groups/{id}/members, on the member's behalf.
    QCoro::Task<std::vector<SyncGroupMember>> listGroupMembers(qint64 groupId, qint64 memberId) const;

    // The service's endpoints for a group's sync folder (sync_endpoints.cpp). A failed status
    // throws UserError with apiErrorMessage, unless the call returns the response.

    // POST /folders; the new folder's id. Throws UserError when the answer names none.
    QCoro::Task<qint64> registerFolder(FolderRegistration registration) const;
    // GET /sync/files: the member's files in every folder, or in one.
    QCoro::Task<FileListing> listFiles(qint64 memberId, std::optional<qint64> folderId) const;
    // PUT /sync/files, where the bytes of one file go.
    QUrl fileUploadUrl(qint64 memberId, qint64 folderId, const QString& relPath, const QString& modifiedAt) const;
    // GET /sync/files/{id}/download, where the bytes of one file come from.
    QUrl fileDownloadUrl(qint64 fileId, qint64 memberId) const;
    // DELETE /sync/files/{id}: removes one file on the member's behalf; the response, whatever
    // its status.
    QCoro::Task<ApiResponse> deleteFile(qint64 fileId, qint64 memberId) const;
    // GET /members/{id}/storage and GET /sync/files/storage. Throws FormatError when the answer
    // is not an object.
    QCoro::Task<StorageFigures> memberStorage(qint64 memberId) const;
    QCoro::Task<StorageFigures> folderStorage(qint64 memberId, qint64 folderId) const;
};

}

/*
 * Gathers what a request needs from the inputs and the home's state. syncContext fixes the member,
 * group and folders at the moment of the call, and showsGroupOf later tells whether the screen
 * still shows that group.
 */
#include "home/desktop_home_state.h"
#include "service/api_base_url.h"

namespace dovetrail {

ServiceClient DesktopHomeState::serviceClient()
{
    ServiceClient client;
    client.network = services_.network;
    try {
        client.baseUrl = normalizeRemoteApiBaseUrl(apiBaseUrlInput.text());
        apiBaseUrlInput.setText(client.baseUrl);
    } catch (...) {
        // A bad address does not throw here; the client carries the error along, and the input
        // keeps the text as typed.
        client.baseUrlError = std::current_exception();
    }
    client.jsonHeaders = headers(QStringLiteral("application/json"));
    client.binaryHeaders = headers(QStringLiteral("application/octet-stream"));
    client.timeouts = services_.timeouts;
    // Shares the present lease, which endSession marks as ended, so clients made before a sign-out
    // can be told from later ones.
    client.session = session_;
    client.cancellation = &cancellation_;
    return client;
}

SyncContext DesktopHomeState::syncContext()
{
    return SyncContext{serviceClient(),
                       sessionState_.memberId,
                       groupState_.selectedGroupId,
                       groupState_.selectedGroupName,
                       groupState_.syncFolderId,
                       folderState_.localFolderPath.value_or(QString())};
}

bool DesktopHomeState::showsGroupOf(const SyncContext& context) const
{
    // Two unset groups are equal, so a context without a group matches a screen without one.
    return attached_ && groupState_.selectedGroupId == context.groupId;
}

QUrl DesktopHomeState::apiUri(const QString& path)
{
    return serviceClient().uri(path);
}

ApiHeaders DesktopHomeState::headers(const QString& contentType) const
{
    return apiHeaders(apiKeyInput.text(), sessionState_.apiToken, contentType);
}

}

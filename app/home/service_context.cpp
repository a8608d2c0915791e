#include "home/desktop_home_state.h"
#include "service/api_base_url.h"

#include <nlohmann/json.hpp>

namespace dovetrail {

ServiceAccess DesktopHomeState::serviceAccess()
{
    ServiceAccess access;
    access.network = services_.network;
    try {
        access.baseUrl = normalizeRemoteApiBaseUrl(apiBaseUrlInput.text());
        apiBaseUrlInput.setText(access.baseUrl);
    } catch (...) {
        access.baseUrlError = std::current_exception();
    }
    access.jsonHeaders = headers();
    access.binaryHeaders = binaryHeaders();
    access.timeouts = services_.timeouts;
    access.session = session_;
    access.cancellation = &cancellation_;
    return access;
}

SyncContext DesktopHomeState::syncContext()
{
    return SyncContext{serviceAccess(), memberId, selectedGroupId, selectedGroupName, syncFolderId,
                       localFolderPath.value_or(QString())};
}

bool DesktopHomeState::showsGroupOf(const SyncContext& context) const
{
    return attached_ && selectedGroupId == context.groupId;
}

QUrl DesktopHomeState::apiUri(const QString& path)
{
    return serviceAccess().uri(path);
}

ApiHeaders DesktopHomeState::headers() const
{
    return apiHeaders(apiKeyInput.text(), apiToken, QStringLiteral("application/json"));
}

ApiHeaders DesktopHomeState::binaryHeaders() const
{
    return apiHeaders(apiKeyInput.text(), apiToken, QStringLiteral("application/octet-stream"));
}

QCoro::Task<nlohmann::json> DesktopHomeState::getApiJson(QString path, QueryItems query)
{
    const auto hold = holdTask();
    const ServiceAccess access = serviceAccess();
    co_return co_await access.getJson(std::move(path), std::move(query));
}

}
